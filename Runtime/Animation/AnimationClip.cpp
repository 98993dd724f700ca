/*
 * Holds an animation clip's curves, events and muscle data and keeps everyone who uses them up to
 * date. Changes end in PostLoad, which tells the motion's users, drops the cached time range and
 * reports to the linked animation states through a process-wide callback. GetRange then recomputes
 * the range when next asked. FireAnimationEvents sends the events between two sample times to the
 * registered dispatch function. The muscle clip lives in the clip's own arena and is created and
 * released together with it.
 */
#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace AnimationClipDetail
{
// Both hooks are process-wide, and while one is null its notifications or events are silently
// dropped.
AnimationClip::ClipChangedCallback s_ClipChangedCallback = nullptr;
AnimationEventDispatch s_EventDispatch = nullptr;

const float kInfinity = std::numeric_limits<float>::infinity();
const int kAnimatorClassID = 95;
const int kTransformClassID = 4;

// A null clip tells the callback that the clip is going away; PrepareForDestroy passes that.
void NotifyClipChanged(AnimationClip* clip, AnimationClipStateList& states)
{
    if (s_ClipChangedCallback != nullptr)
        s_ClipChangedCallback(clip, states);
}

// Only ever widens the range, so the caller has to start from (+infinity, -infinity) or from a
// real range.
template<typename Curves>
void WidenRangeByKeys(const Curves& curves, float& start, float& stop)
{
    for (const auto& record : curves)
    {
        if (record.curve.GetKeyCount() == 0)
            continue;
        const std::pair<float, float> range = record.curve.GetRange();
        start = std::min(start, range.first);
        stop = std::max(stop, range.second);
    }
}
} // namespace AnimationClipDetail

void SetAnimationEventDispatch(AnimationEventDispatch dispatch)
{
    AnimationClipDetail::s_EventDispatch = dispatch;
}

AnimationEventDispatch GetAnimationEventDispatch()
{
    return AnimationClipDetail::s_EventDispatch;
}

// A null m_Next means the node is in no list, so unlinking twice does nothing. The list is a ring
// through its root node, so a linked node always has both neighbours and no end needs special
// handling.
void AnimationClipStateNode::Unlink()
{
    if (m_Next == nullptr)
        return;
    m_Previous->m_Next = m_Next;
    m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
}

void AnimationClipStateList::PushBack(AnimationClipStateNode& node)
{
    // A node can be in one list only; this takes it out of its old one, or moves it to the end of
    // this one.
    node.Unlink();
    // The old last node is read from the root here and again two lines on, so the root's
    // m_Previous must be overwritten last.
    node.m_Previous = m_Root.m_Previous;
    node.m_Next = &m_Root;
    m_Root.m_Previous->m_Next = &node;
    m_Root.m_Previous = &node;
}

void AnimationClipStateList::UnlinkAll()
{
    // Each Unlink moves the root on to the next node, which ends the loop. The nodes are detached,
    // not deleted.
    while (!IsEmpty())
        m_Root.m_Next->Unlink();
}

int AnimationClipStateList::Count() const
{
    int count = 0;
    for (const AnimationClipStateNode* node = m_Root.m_Next; node != &m_Root; node = node->m_Next)
        ++count;
    return count;
}

// The cached range starts as (0, 0), which counts as a known range. GetRange computes from the
// keys only once InvalidateRange has run, as it does in PostLoad.
AnimationClip::AnimationClip(MemoryLabel label)
    : Motion(label), m_ClipAllocator(kArenaBlockSize), m_SampleRate(60.0F), m_Compressed(false),
      m_UseHighQualityCurve(true), m_WrapMode(0), m_RotationCurves(label), m_EulerCurves(label),
      m_PositionCurves(label), m_ScaleCurves(label), m_FloatCurves(label), m_PPtrCurves(label), m_Events(label),
      m_Legacy(false), m_MuscleClip(nullptr), m_MuscleClipSize(0), m_CachedRange(0.0F, 0.0F),
      m_Bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
{
}

AnimationClip::~AnimationClip()
{
    ReleaseMuscleClip();
}

void AnimationClip::PrepareForDestroy()
{
    // The callback has to run while the states are still linked, since the list is how it learns
    // which ones are affected. After UnlinkAll no state node points into this clip.
    AnimationClipDetail::NotifyClipChanged(nullptr, m_StateList);
    m_StateList.UnlinkAll();
    NotifyUsers(kOnDidDeleteMotion);
    Super::PrepareForDestroy();
}

void AnimationClip::PostLoad(int mode)
{
    Super::PostLoad(mode);
    NotifyUsers(kOnDidModifyMotion);
    // The range is dropped before the states are told, so a callback that asks for it gets the new
    // one.
    InvalidateRange();
    AnimationClipDetail::NotifyClipChanged(this, m_StateList);
}

void AnimationClip::SetName(const char* name)
{
    // Compared before the base class stores the new name; afterwards the two would always be
    // equal. Setting the same name again notifies nobody.
    const bool changed = std::strcmp(GetName(), name) != 0;
    Super::SetName(name);
    if (changed)
        NotifyUsers(kOnDidModifyMotion);
}

void AnimationClip::InvalidateRange()
{
    // Start above stop cannot come from real keys, so this pair can stand for "not computed".
    m_CachedRange = std::make_pair(AnimationClipDetail::kInfinity, -AnimationClipDetail::kInfinity);
}

void AnimationClip::SetClipChangedCallback(ClipChangedCallback callback)
{
    AnimationClipDetail::s_ClipChangedCallback = callback;
}

// The clip's own flag decides first. Otherwise the answer depends on the file the clip was loaded
// from, so a clip that exists only in memory is not restricted.
bool AnimationClip::AreEventsRestricted() const
{
    if (m_EventsRestricted)
        return true;
    if (!IsPersistent())
        return false;
    PersistentManager* manager = GetPersistentManager();
    FileObjectID identity;
    if (manager == nullptr || !manager->InstanceIDToFileObject(GetInstanceID(), identity))
        return false;
    return manager->IsExternalStreamPath(manager->GetFilePath(identity.fileIndex));
}

float AnimationClip::GetAverageDuration()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_StopTime - m_MuscleClip->m_StartTime : 0.0F;
}

float AnimationClip::GetAverageAngularSpeed()
{
    return m_MuscleClip != nullptr ? m_MuscleClip->m_AverageAngularSpeed : 0.0F;
}

Vector3f AnimationClip::GetAverageSpeed()
{
    if (m_MuscleClip == nullptr)
        return Vector3f(0.0F, 0.0F, 0.0F);
    const kinovar::float4& speed = m_MuscleClip->m_AverageSpeed;
    return Vector3f(speed.x, speed.y, speed.z);
}

// The length of the average velocity times (w / 2) squared plus 1, where w is the angular speed.
// Velocity (3, 0, 4) with w = 2 gives 5 * (1 + 1) = 10; without turning it is just the length.
float AnimationClip::GetApparentSpeed()
{
    const Vector3f speed = GetAverageSpeed();
    const float length = std::sqrt(speed.x * speed.x + speed.y * speed.y + speed.z * speed.z);
    const double halfAngular = 0.5 * double(GetAverageAngularSpeed());
    return float(double(length) * (halfAngular * halfAngular + 1.0));
}

// Reads the muscle clip's loop flag only; m_WrapMode has no say here.
bool AnimationClip::IsLooping()
{
    return m_MuscleClip != nullptr && m_MuscleClip->m_LoopTime;
}

// Either source is enough: a float curve on a human muscle channel, or an Animator binding. The
// bindings are looked at only while a muscle clip exists.
bool AnimationClip::IsHumanMotion()
{
    for (const FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID == AnimationClipDetail::kAnimatorClassID &&
            kinovar::FindMuscleChannel(CRC32OfText(curve.attribute.c_str())) >= kinovar::kFirstHumanMuscleChannel)
            return true;
    }
    if (m_MuscleClip != nullptr)
    {
        for (const GenericBinding& binding : m_ClipBindingConstant.genericBindings)
        {
            if (binding.classID == AnimationClipDetail::kAnimatorClassID)
                return true;
        }
    }
    return false;
}

dynamic_array<AnimationClip*> AnimationClip::GetAnimationClips()
{
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    clips.push_back(this);
    return clips;
}

std::pair<float, float> AnimationClip::GetRange()
{
    using AnimationClipDetail::kInfinity;
    // Exact comparison with infinity is fine here, as InvalidateRange stores these very values.
    if (!(m_CachedRange.first == kInfinity && m_CachedRange.second == -kInfinity))
        return m_CachedRange;
    float start = kInfinity;
    float stop = -kInfinity;
    AnimationClipDetail::WidenRangeByKeys(m_RotationCurves, start, stop);
    AnimationClipDetail::WidenRangeByKeys(m_EulerCurves, start, stop);
    AnimationClipDetail::WidenRangeByKeys(m_PositionCurves, start, stop);
    AnimationClipDetail::WidenRangeByKeys(m_ScaleCurves, start, stop);
    AnimationClipDetail::WidenRangeByKeys(m_FloatCurves, start, stop);
    // An object reference holds its last value for one frame.
    for (const PPtrCurve& record : m_PPtrCurves)
    {
        if (record.curve.empty())
            continue;
        start = std::min(start, record.curve.front().time);
        // At 60 samples per second a last key at 2.0 extends the range to about 2.0167, so the
        // final object is shown at all.
        stop = std::max(stop, record.curve.back().time + 1.0F / m_SampleRate);
    }
    if (!m_Events.empty())
    {
        // Reading just the first and last element relies on the events being sorted by time.
        start = std::min(start, m_Events.front().time);
        stop = std::max(stop, m_Events.back().time);
    }
    // A clip with no keys and no events gets a length of one second. This also keeps the "not
    // computed" pair out of the cache.
    if (start == kInfinity && stop == -kInfinity)
    {
        start = 0.0F;
        stop = 1.0F;
    }
    m_CachedRange = std::make_pair(start, stop);
    return m_CachedRange;
}

// The index must be below the event count; FireAnimationEvents checks it right before each call.
void AnimationClip::DispatchEvent(size_t index, Orvex::Component* component, const void* stateInfo,
                                  const void* clipInfo)
{
    AnimationEventDispatch dispatch = AnimationClipDetail::s_EventDispatch;
    if (dispatch == nullptr)
        return;
    // The handler may change the list: it gets a copy, not an element.
    AnimationEvent event = m_Events[index];
    event.state = nullptr;
    event.stateInfo = stateInfo;
    event.clipInfo = clipInfo;
    dispatch(*this, event, component);
}

// Fires the events passed on the way from one time to the other, in the order they are met. Which
// of from and to is larger, taken with reverse, tells a plain step from one that wrapped around
// the loop. The events must be sorted by time, since several loops stop at the first one out of
// range.
void AnimationClip::FireAnimationEvents(float from, float to, Orvex::Component* component, const void* stateInfo,
                                        const void* clipInfo, bool reverse, KeepFiring keepFiring)
{
    if (from == to)
        return;
    // Every step re-reads the count: handlers may add or remove events of this clip.
    auto count = [this] { return int(m_Events.size()); };
    // Callers test the index against count() first, as a handler may have shortened the list since
    // the last step.
    auto timeAt = [this](int index) { return m_Events[size_t(index)].time; };
    bool stopped = false;
    auto fire = [&](int index) {
        DispatchEvent(size_t(index), component, stateInfo, clipInfo);
        // Asked after each event, so the event that ends the firing has itself been delivered.
        // Without a component or a callback firing goes on to the end.
        stopped = keepFiring != nullptr && component != nullptr && !keepFiring(*component);
    };
    if (!reverse)
    {
        if (from < to)
        {
            // The start is excluded and the end included, so steps that follow one another do not
            // repeat an event: one at 0.5 fires in 0.2 to 0.5, but not in 0.5 to 0.8.
            for (int i = 0; !stopped && i < count() && timeAt(i) <= to; ++i)
            {
                if (timeAt(i) > from)
                    fire(i);
            }
            return;
        }
        // Wrapped past the end: the rest of the loop, then its start.
        for (int i = 0; !stopped && i < count(); ++i)
        {
            if (timeAt(i) > from)
                fire(i);
        }
        for (int i = 0; !stopped && i < count() && timeAt(i) < to; ++i)
            fire(i);
        return;
    }
    // Below the count as it now stands after each step.
    auto next = [&](int index) { return std::min(index - 1, count() - 1); };
    if (to < from)
    {
        // Mirrors the forward step: the end is included and the start excluded. If a handler at
        // index 4 cuts the list to two events, the next index is min(3, 1) = 1, so the walk stays
        // inside the list.
        for (int i = count() - 1; !stopped && i >= 0 && timeAt(i) >= to; i = next(i))
        {
            if (timeAt(i) < from)
                fire(i);
        }
        return;
    }
    // Wrapped backwards past the start: the rest down to the start, then from the end.
    for (int i = count() - 1; !stopped && i >= 0; i = next(i))
    {
        if (timeAt(i) < from)
            fire(i);
    }
    for (int i = count() - 1; !stopped && i >= 0 && timeAt(i) > to; i = next(i))
        fire(i);
}

kinovar::ClipMuscleConstant* AnimationClip::GetRuntimeAsset()
{
    // A muscle clip whose size is still 0, as after EnsureMuscleClip alone, is not handed out.
    return m_MuscleClip != nullptr && m_MuscleClipSize != 0 ? m_MuscleClip : nullptr;
}

void AnimationClip::EnsureMuscleClip(UInt32 reserve)
{
    if (m_MuscleClip != nullptr)
        return;
    // Space is reserved before the first allocation; if a muscle clip exists already, the amount
    // is ignored.
    m_ClipAllocator.Reserve(reserve);
    m_MuscleClip = kinovar::CreateClipMuscleConstant(m_ClipAllocator);
}

void AnimationClip::ReleaseMuscleClip()
{
    // The muscle clip is arena memory, so it is not deleted: the pointer is dropped and Reset
    // reclaims the block. The bindings describe that clip and go with it.
    m_MuscleClip = nullptr;
    m_MuscleClipSize = 0;
    m_ClipAllocator.Reset();
    m_ClipBindingConstant.genericBindings.clear_dealloc();
    m_ClipBindingConstant.pptrCurveMapping.clear_dealloc();
}

void AnimationClip::ClearCurves()
{
    m_RotationCurves.clear();
    m_EulerCurves.clear();
    m_PositionCurves.clear();
    m_ScaleCurves.clear();
    m_FloatCurves.clear();
    m_PPtrCurves.clear();
    ReleaseMuscleClip();
    // The states' arrays hold pointers into the lists just emptied, so the change has to be
    // announced. Events are kept, and the next range comes from them or from the default.
    PostLoad(kPostLoadCreatedFromCode);
}

// Handles rotation curves only; entry i of the result belongs to rotation curve i.
void AnimationClip::CompressCurves(dynamic_array<CompressedAnimationCurve>& compressed)
{
    compressed.resize(m_RotationCurves.size());
    bool warned = false;
    for (size_t i = 0; i < m_RotationCurves.size(); ++i)
    {
        const QuaternionCurve& record = m_RotationCurves[i];
        compressed[i].CompressQuaternionCurve(record.curve, record.path.c_str());
        // Looking at the first key is enough when keys are in time order. The small tolerance lets
        // rounding errors around 0 pass, and the flag limits the message to one per call.
        if (!warned && record.curve.GetKeyCount() != 0 && record.curve.GetKey(0).time < -1e-5F)
        {
            warned = true;
            const std::string message =
                FormatString("Animation Clip %s contains negative time keys. This may cause your animation to look "
                             "wrong, as negative time keys are not supported in compressed animation clips!",
                             GetName());
            LogEntryToConsole(message.c_str(), 0, "", 2323, kLog, GetInstanceID());
        }
    }
}

void AnimationClip::DecompressCurves(const dynamic_array<CompressedAnimationCurve>& compressed)
{
    // Replaces whatever rotation curves the clip had. The cached range is not dropped here.
    m_RotationCurves.resize(compressed.size());
    for (size_t i = 0; i < compressed.size(); ++i)
    {
        QuaternionCurve& record = m_RotationCurves[i];
        compressed[i].DecompressQuaternionCurve(record.curve, record.path);
    }
}

void AnimationClip::RenameOldRootMotionCurves()
{
    static const char* const kOldNames[] = {"MotionT.x", "MotionT.y", "MotionT.z", "MotionQ.x",
                                            "MotionQ.y", "MotionQ.z", "MotionQ.w"};
    // Tested once before any renaming, since the test reads the attributes that the loop changes.
    if (IsHumanMotion())
        return;
    for (FloatCurve& curve : m_FloatCurves)
    {
        if (curve.classID != AnimationClipDetail::kAnimatorClassID)
            continue;
        for (const char* name : kOldNames)
        {
            if (curve.attribute == name)
            {
                // Keeps what follows "Motion": "MotionT.x" becomes "RootT.x".
                curve.attribute = CoreString("Root") + (name + std::strlen("Motion"));
                break;
            }
        }
    }
}

// Rebuilds one binding per animated property from the muscle clip's flat list of values. It
// appends, so bindings already present stay and a second call would add them again.
void AnimationClip::AppendBindingsOfMuscleClip()
{
    if (m_MuscleClip == nullptr || m_MuscleClip->m_Clip.IsNull())
        return;
    const kinovar::ValueArrayConstant* values = m_MuscleClip->m_Clip->m_Binding.Get();
    if (values == nullptr)
        return;
    static const UInt32 kPositionX = CRC32OfText("PositionX");
    static const UInt32 kQuaternionX = CRC32OfText("QuaternionX");
    static const UInt32 kScaleX = CRC32OfText("ScaleX");
    const kinovar::ValueConstant* entries = values->m_ValueArray.Get();
    for (UInt32 i = 0; i < values->m_ValueArraySize;)
    {
        const kinovar::ValueConstant& entry = entries[i];
        GenericBinding binding;
        binding.path = entry.m_ID;
        binding.classID = AnimationClipDetail::kTransformClassID;
        // Number of consecutive values that belong to one binding: three for position and scale,
        // four for a quaternion, one for anything else.
        UInt32 group = 1;
        if (entry.m_TypeID == kPositionX)
        {
            binding.attribute = 1;
            group = 3;
        }
        else if (entry.m_TypeID == kQuaternionX)
        {
            binding.attribute = 2;
            group = 4;
        }
        else if (entry.m_TypeID == kScaleX)
        {
            binding.attribute = 3;
            group = 3;
        }
        else
        {
            // Not a transform value: the ID names the attribute instead of the path, and the
            // binding goes to the Animator class.
            binding.path = 0;
            binding.attribute = entry.m_ID;
            binding.classID = AnimationClipDetail::kAnimatorClassID;
        }
        m_ClipBindingConstant.genericBindings.push_back(binding);
        // Skips the rest of the group. Position, quaternion and scale of one transform take 10
        // values, so i goes 0, 3, 7, 10 and three bindings result. The clamp makes a group cut
        // short at the end stop exactly at the array size.
        i += std::min(group, values->m_ValueArraySize - i);
    }
}

ORVEX_IMPLEMENT_CLASS(AnimationClip, AnimationClip, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(AnimationClip)
