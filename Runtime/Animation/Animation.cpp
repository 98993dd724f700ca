/*
 * Plays legacy clips on a game object's hierarchy: it turns the attached clips into states,
 * advances them and blends their curves into transforms and properties. States are made from the
 * clip list on first need; playing, fading and queueing then work on their weights, enabled flags
 * and clones. UpdateAnimation advances the states, sweeps out those marked for removal, starts
 * queued clones that are due and has BlendAndApply write the result. Changes to states or curves
 * set bits in m_DirtyMask, so rebinding and sorting wait for the next sample. Activity, enabling
 * and renderer visibility decide whether the component is in an update list.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/AnimatedRendererServices.h"
#include "Runtime/Animation/AnimationUpdateLists.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/EulerRotation.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace AnimationDetail
{
// Weights at or below this count as zero, both when states are chosen and before dividing by a sum
// of weights.
const float kWeightEpsilon = 0.0001F;
const float kDegreesToRadians = 0.017453292F;

// The cast is right only while every owner registered in the list is an AnimationState.
void OnAnimationClipChanged(AnimationClip* clip, AnimationClipStateList& states)
{
    states.ForEachOwner([clip](void* owner) { static_cast<AnimationState*>(owner)->OnClipChanged(clip); });
}

void InitializeAnimationClass()
{
    AnimationClip::SetClipChangedCallback(&OnAnimationClipChanged);
    InitializeAnimationModule();
}

void CleanupAnimationClass()
{
    // The callback goes first, so a clip that changes during the rest of the cleanup no longer
    // reaches any state.
    AnimationClip::SetClipChangedCallback(nullptr);
    CleanupAnimationModule();
    ReleaseCurveTypeTrees();
}

// Both ways of blending use this test: UpdateBlendSet to pick the active set, and CalculateWeights
// when there are too many states for one. Additive states fail it, as ApplyAdditiveStates handles
// them.
bool IsBlendCandidate(const AnimationState& state)
{
    return state.GetClip() != nullptr && state.IsEnabled() && state.GetWeight() > kWeightEpsilon &&
           state.GetBlendMode() == AnimationState::kBlend;
}

Quaternionf EulerDegreesToQuaternion(const Vector3f& degrees)
{
    Quaternionf q = Quaternionf::identity;
    EulerToQuaternion(degrees * kDegreesToRadians, kRotationOrderDefault, q);
    return q;
}

// A weighted sum of rotations can come out close to zero length, where dividing by the length
// would give huge or undefined values; identity is returned instead.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    if (length < 0.00001F)
        return Quaternionf::identity;
    return q * (1.0F / length);
}

// The samples of one state's curve for a bound curve of the kind.
Vector3f SampleVector(const void* curve, float time)
{
    return const_cast<AnimationCurveVec3*>(static_cast<const AnimationCurveVec3*>(curve))->EvaluateClamp(time);
}

// The curve pointer carries no type, so the kind must be the one the curve was bound with: Euler
// curves hold vectors in degrees, the others quaternions. A wrong kind would read one curve type
// as the other.
Quaternionf SampleRotation(const void* curve, UInt32 kind, float time)
{
    if (kind == kBindTransformEuler)
        return EulerDegreesToQuaternion(SampleVector(curve, time));
    return const_cast<AnimationCurveQuat*>(static_cast<const AnimationCurveQuat*>(curve))->EvaluateClamp(time);
}

float SampleFloat(const void* curve, float time)
{
    return const_cast<AnimationCurve*>(static_cast<const AnimationCurve*>(curve))->Evaluate(time);
}

Transform& BoundTransform(const BoundCurve& bound)
{
    return *static_cast<Transform*>(bound.targetObject);
}

// Only for position and scale: whatever is not position is written as scale. Transforms are told
// of the change later, by NotifyTransforms at the end of BlendAndApply.
void WriteVector(const BoundCurve& bound, const Vector3f& value)
{
    Transform& transform = BoundTransform(bound);
    if (bound.GetKind() == kBindTransformPosition)
        transform.SetLocalPositionPending(value);
    else
        transform.SetLocalScalePending(value);
}

// Sends PostLoad once per run of float writes into the same object.
struct PostLoadRun
{
    Object* pending = nullptr;
    // Writes to A, A and B send one PostLoad to A when B is first written, and one to B in Finish.
    // Transform kinds return early and do not end a run. Going back to A after B starts a new run,
    // so A is told twice.
    void Wrote(const BoundCurve& bound)
    {
        if (bound.kindWord != kBindFloat && bound.kindWord != kBindFloatToBool && bound.kindWord != kBindCustom)
            return;
        if (pending != nullptr && pending != bound.targetObject)
            pending->PostLoad(kPostLoadSceneCreated);
        pending = bound.targetObject;
    }
    void Finish()
    {
        if (pending != nullptr)
            pending->PostLoad(kPostLoadSceneCreated);
        pending = nullptr;
    }
};

// Writes from the blend may run code of their targets (post-load, activation): nothing may be
// destroyed at once meanwhile.
struct ScopedNoImmediateDestroy
{
    // Read before the constructor body sets the flag, since member initialisers run first.
    // Restoring the old value instead of false lets these scopes nest.
    bool previous = IsImmediateDestroyDisallowed();
    ScopedNoImmediateDestroy() { SetImmediateDestroyDisallowed(true); }
    ~ScopedNoImmediateDestroy() { SetImmediateDestroyDisallowed(previous); }
};
} // namespace AnimationDetail

ORVEX_IMPLEMENT_CLASS(Animation, Animation, &AnimationDetail::InitializeAnimationClass, nullptr,
                      &AnimationDetail::CleanupAnimationClass)
ORVEX_IMPLEMENT_SERIALIZE(Animation)

Animation::Animation(MemoryLabel label)
    : Behaviour(label), m_WrapMode(0), m_PlayAutomatically(true), m_AnimatePhysics(false), m_Visible(false),
      m_CullingType(kAlwaysAnimate), m_TransformChannelMask(0), m_BoundCurves(kMemAnimation), m_ActiveStates{},
      m_ActiveStateCount(0), m_DirtyMask(0), m_UpdateListNode(this), m_UpdateDepth(0)
{
}

Animation::~Animation()
{
    m_UpdateListNode.RemoveFromList();
    ClearCullingRenderers();
    DeleteAllStates();
    // Detached states are no longer in m_AnimationStates, so DeleteAllStates does not reach them.
    for (AnimationState* state : m_DetachedStates)
        ORVEX_DELETE(state, kMemAnimation);
    m_DetachedStates.clear();
}

// Detached states are left alone here: an event function of one may still be running. The end of
// the outermost UpdateAnimation deletes them, or else the destructor.
void Animation::PrepareForDestroy()
{
    Super::PrepareForDestroy();
    m_UpdateListNode.RemoveFromList();
    ClearCullingRenderers();
    DeleteAllStates();
    ReleaseBoundCurves();
    m_DirtyMask |= kRebindDirtyMask;
}

void Animation::PostLoad(int mode)
{
    Super::PostLoad(mode);
    // The callbacks are dropped whatever the culling type is now, since loading may have changed
    // it. Renderers are collected only when there are states; otherwise BuildStatesIfNeeded does
    // it.
    ClearCullingRenderers();
    if (m_CullingType == kBasedOnRenderers && !m_AnimationStates.empty())
        CollectCullingRenderers();
    // A PostLoad in any other mode leaves playback as it is.
    const bool loadedOrActivated = (mode & (1 | kPostLoadCreatedFromCode | kPostLoadActivated)) != 0;
    if (loadedOrActivated && m_PlayAutomatically && GetGameObjectPtr() != nullptr &&
        GetGameObject().IsActiveInHierarchy() && IsPlaying())
        PlayDefaultAnimation(kStopAll);
}

void Animation::Deactivate(int operation)
{
    Super::Deactivate(operation);
    Stop();
    // The hierarchy may change while the object is inactive, so the bindings are dropped and made
    // again before the next sample.
    ReleaseBoundCurves();
    m_DirtyMask |= kRebindDirtyMask;
}

void Animation::AddToManager()
{
    RefreshUpdateListMembership();
}

void Animation::RemoveFromManager()
{
    m_UpdateListNode.RemoveFromList();
}

// Unlinks first and links again only if the conditions hold, so it can be called after any change
// without linking twice. While IsPlaying, the component must be enabled, have states, and be
// visible unless it always animates; otherwise an active game object is enough.
void Animation::RefreshUpdateListMembership()
{
    m_UpdateListNode.RemoveFromList();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    if (!IsPlaying())
    {
        LinkAnimationIntoUpdateList(*this, false);
        return;
    }
    if (!GetEnabled() || !(m_Visible || m_CullingType == kAlwaysAnimate) || m_AnimationStates.empty())
        return;
    LinkAnimationIntoUpdateList(*this, m_AnimatePhysics);
}

void Animation::SetAnimatePhysics(bool animatePhysics)
{
    m_AnimatePhysics = animatePhysics;
    // A component outside the lists needs no relinking: the flag is read when it is next linked.
    if (IsInUpdateList())
        RefreshUpdateListMembership();
}

void Animation::SetCullingType(int type)
{
    // Types 2 and 3 are folded into kBasedOnRenderers, so the test below needs only one value.
    m_CullingType = (type == 2 || type == 3) ? kBasedOnRenderers : type;
    ClearCullingRenderers();
    if (m_CullingType == kBasedOnRenderers && !m_AnimationStates.empty())
        CollectCullingRenderers();
    if (IsAddedToManager())
        RefreshUpdateListMembership();
}

void Animation::SetClips(const Animations& clips)
{
    m_Animations = clips;
}

// --- States ---------------------------------------------------------------------------------------

AnimationClip* Animation::CheckLegacyClip(AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    if (!clip->IsLegacy())
    {
        WarningStringObject(
            FormatString("The AnimationClip '%s' used by the Animation component '%s' must be marked as Legacy.",
                         clip->GetName(), GetName()),
            clip);
        return nullptr;
    }
    return clip;
}

// Does nothing once any state exists, so every lookup can start with it. Later changes of the clip
// list therefore make no states here: AddClip adds its own, while SetClips only replaces the list.
void Animation::BuildStatesIfNeeded()
{
    if (!m_AnimationStates.empty() || m_Animations.empty())
        return;
    DeleteAllStates();
    m_AnimationStates.reserve(m_Animations.size());
    const double now = GetAnimationGlobalTime();
    for (size_t i = 0; i < m_Animations.size(); ++i)
    {
        AnimationClip* clip = CheckLegacyClip(m_Animations[i]);
        if (clip == nullptr)
            continue;
        AnimationState* state = ORVEX_NEW(AnimationState, kMemAnimation)();
        m_AnimationStates.push_back(state);
        // A clip's own wrap mode wins; 0 means it has none and takes the component's.
        const int wrapMode = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
        state->Init(CoreString(clip->GetName()), clip, now, wrapMode, false);
    }
    if (m_CullingType == kBasedOnRenderers)
        CollectCullingRenderers();
    m_DirtyMask |= kRebindDirtyMask;
    RefreshUpdateListMembership();
}

void Animation::DeleteAllStates()
{
    for (AnimationState* state : m_AnimationStates)
        ORVEX_DELETE(state, kMemAnimation);
    m_AnimationStates.clear();
    // The queue and the active set hold bare pointers to the states just deleted, so both are
    // emptied with them.
    m_Queue.clear();
    m_ActiveStateCount = 0;
}

void Animation::RemoveStateAt(size_t index)
{
    AnimationState* state = m_AnimationStates[index];
    m_AnimationStates.erase(m_AnimationStates.begin() + std::ptrdiff_t(index));
    // Makes UpdateBlendSet rebuild its set. Otherwise a new state allocated at the freed address
    // could compare equal to the old pointer and inherit its masks.
    m_ActiveStateCount = 0;
    // Queued clones may share the state's curves: they are re-bound before the next sample.
    m_DirtyMask |= kRebindDirtyMask | kLayersDirtyMask;
    if (m_UpdateDepth > 0)
    {
        // One of its event functions may be running: it goes after the update.
        state->SetFlag(AnimationState::kDetached, true);
        m_DetachedStates.push_back(state);
        return;
    }
    ORVEX_DELETE(state, kMemAnimation);
}

// With duplicate names the first state in the list wins, and SortStates may change which that is.
// Queued clones carry a suffix, so the plain name finds the original.
AnimationState* Animation::GetState(const CoreString& name)
{
    BuildStatesIfNeeded();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetName() == name)
            return state;
    }
    return nullptr;
}

AnimationState* Animation::FindStateByClip(const AnimationClip& clip)
{
    BuildStatesIfNeeded();
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetClip() == &clip)
            return state;
    }
    return nullptr;
}

int Animation::GetStateCount()
{
    BuildStatesIfNeeded();
    return int(m_AnimationStates.size());
}

// Indices shift when SortStates or RemoveStateAt runs, so an index must not be kept across
// updates.
AnimationState* Animation::GetStateAtIndex(int index)
{
    BuildStatesIfNeeded();
    if (index < 0 || size_t(index) >= m_AnimationStates.size())
        return nullptr;
    return m_AnimationStates[size_t(index)];
}

bool Animation::Play(const CoreString& name, int mode)
{
    AnimationState* state = GetState(name);
    if (state == nullptr)
    {
        ErrorStringObject(FormatString("The animation state %s could not be played because it couldn't be found!\n"
                                       "Please attach an animation clip with the name '%s' or call this function "
                                       "only for existing animations.",
                                       name.c_str(), name.c_str()),
                          this);
        return false;
    }
    // Mode 1 queues a clone that waits for the playing states of its layer. Any other mode plays
    // the state itself at once and clears the queue of its layer, or the whole queue with
    // kStopAll.
    if (mode == 1)
        QueueCrossFade(*state, 0.0F, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(*state, 0.0F, mode, true);
    return true;
}

bool Animation::PlayDefaultAnimation(int mode)
{
    AnimationClip* clip = m_Animation;
    if (clip == nullptr)
        return false;
    // Looked up by clip, not by name. A clip that is not in the clip list, or that CheckLegacyClip
    // refused, has no state and ends in the message below.
    AnimationState* state = FindStateByClip(*clip);
    if (state == nullptr)
    {
        LogStringObject("Default clip could not be found in attached animations list.", this);
        return false;
    }
    if (mode == 1)
        QueueCrossFade(*state, 0.0F, kCompleteOthers, kStopSameLayer);
    else
        CrossFade(*state, 0.0F, mode, true);
    return true;
}

// Marks the clone for the removal sweep of UpdateAnimation, which tests kRemoveAtUpdate. The entry
// itself stays in m_Queue; the callers erase it.
void Animation::StopQueueEntry(const QueuedAnimation& entry)
{
    entry.state->Stop();
    entry.state->SetFlag(AnimationState::kRemoveWhenStopped, true);
    entry.state->SetFlag(AnimationState::kRemoveAtUpdate, true);
}

void Animation::Stop()
{
    for (AnimationState* state : m_AnimationStates)
        state->Stop();
    // Clones still waiting need more than a stop: without the removal flags they would stay in the
    // state list with no queue entry left to start them.
    for (const QueuedAnimation& entry : m_Queue)
        StopQueueEntry(entry);
    m_Queue.clear();
}

// Overrides every existing state, even one whose clip has a wrap mode of its own. States made
// later go by the clip first.
void Animation::SetWrapMode(int mode)
{
    m_WrapMode = mode;
    for (AnimationState* state : m_AnimationStates)
        state->SetWrapMode(mode);
}

// Makes the target the state that plays, in its layer or, with kStopAll, in all layers. A fade of
// 0.001 or less switches at once; with 0.3, the target fades to weight 1 and the others to 0 over
// the same 0.3 seconds.
void Animation::CrossFade(AnimationState& target, float fadeLength, int mode, bool clearQueue)
{
    const bool allLayers = (mode & kStopAll) != 0;
    bool found = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!allLayers && state->GetLayer() != target.GetLayer())
            continue;
        if (state == &target)
        {
            state->SetEnabled(true);
            if (fadeLength > 0.001F)
                state->StartFade(1.0F, fadeLength, false);
            else
                state->SetWeightImmediate(1.0F, false);
            state->SetStopFadeLength(fadeLength);
            found = true;
        }
        else if (fadeLength > 0.001F)
            state->StartFade(0.0F, fadeLength, true);
        else
        {
            state->Stop();
            state->SetWeightImmediate(0.0F, false);
        }
    }
    // UpdateQueuedAnimations passes false: it is walking the queue itself, and the later entries
    // must stay for their own turn.
    if (clearQueue)
    {
        for (size_t i = 0; i < m_Queue.size();)
        {
            if (allLayers || m_Queue[i].state->GetLayer() == target.GetLayer())
            {
                // Passed by reference, so the entry has to be stopped before the erase moves the
                // next one into its place.
                StopQueueEntry(m_Queue[i]);
                m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            }
            else
                ++i;
        }
    }
    if (!found)
    {
        ErrorStringObject(
            FormatString("The animation state %s could not be played because it is not attached to the animation "
                         "component!\nYou have to provide an animation state that is attached to the same animation "
                         "component.",
                         target.GetName().c_str()),
            this);
    }
}

// Plays a clone, so the source can go on playing and several runs of one clip can wait in line.
// The component owns the clone and removes it after it has stopped, so the returned pointer must
// not be kept beyond that.
AnimationState* Animation::QueueCrossFade(AnimationState& source, float fadeLength, int queueMode, int mode)
{
    BuildStatesIfNeeded();
    if (std::find(m_AnimationStates.begin(), m_AnimationStates.end(), &source) == m_AnimationStates.end())
    {
        ErrorStringObject(
            FormatString("The animation state %s could not be played because it is not attached to the animation "
                         "component!\nYou have to provide an animation state that is attached to the same animation "
                         "component.",
                         source.GetName().c_str()),
            this);
        return nullptr;
    }
    AnimationState* clone = CloneStateForQueue(source);
    clone->SetFlag(AnimationState::kRemoveWhenStopped, true);
    // Any other queue mode starts now. The clone is already in the state list, so CrossFade finds
    // it there.
    if (queueMode != kCompleteOthers)
    {
        CrossFade(*clone, fadeLength, mode, true);
        return clone;
    }
    m_Queue.push_back(QueuedAnimation{mode, fadeLength, clone});
    return clone;
}

AnimationState* Animation::CloneStateForQueue(AnimationState& source)
{
    AnimationState* clone = ORVEX_NEW(AnimationState, kMemAnimation)();
    CoreString name = source.GetName();
    name += " - Queued Clone";
    clone->Init(name, source.GetClip(), GetAnimationGlobalTime(), source.GetWrapMode(), true);
    clone->SetParentName(source.GetName());
    clone->SetLayer(source.GetLayer());
    clone->ShareCurves(source.GetCurves());
    // Comes after the setup calls, to drop any dirty bits they left, which UpdateAnimation would
    // otherwise pass on to m_DirtyMask. The clone samples through the source's bound curves, so it
    // needs sorting but no rebinding.
    clone->ClearStateDirty();
    m_AnimationStates.push_back(clone);
    m_DirtyMask |= kLayersDirtyMask;
    return clone;
}

// Starts an entry once its fade is at least as long as the time left to the states it waits for.
// With a clip that ends at 2.0, a time of 1.8 and a fade of 0.3, about 0.2 is left and the clone
// starts; with a fade of 0 it waits until nothing is left. A looping state gives infinity and
// holds the entry back while it is enabled.
void Animation::UpdateQueuedAnimations(bool& needsSampling)
{
    const float kUnknown = -1.0F;
    float allLayers = kUnknown;
    float layerRemaining = kUnknown;
    int lastLayer = 0;
    bool haveLastLayer = false;
    // The longest time an enabled state of the scope still plays; looping ones play forever.
    auto remaining = [this](bool all, int layer) {
        float longest = 0.0F;
        for (AnimationState* state : m_AnimationStates)
        {
            if (!state->IsEnabled() || (!all && state->GetLayer() != layer))
                continue;
            const int wrap = state->GetWrapMode();
            const float left = (wrap == kWrapModeDefault || wrap == kWrapModeOnce)
                                   ? state->GetClipRange().second - float(state->GetTime())
                                   : std::numeric_limits<float>::infinity();
            longest = std::max(longest, left);
        }
        return longest;
    };
    for (size_t i = 0; i < m_Queue.size();)
    {
        // Copied, because the entry is erased before CrossFade uses it.
        const QueuedAnimation entry = m_Queue[i];
        const int layer = entry.state->GetLayer();
        float limit;
        if (entry.mode & kStopAll)
        {
            if (allLayers == kUnknown)
                allLayers = remaining(true, 0);
            limit = allLayers;
        }
        else
        {
            // The last result is reused while neighbouring entries share a layer. The marker -1
            // cannot be a real result, since the longest time starts from 0.
            if (!haveLastLayer || layer != lastLayer || layerRemaining == kUnknown)
            {
                layerRemaining = remaining(false, layer);
                lastLayer = layer;
                haveLastLayer = true;
            }
            limit = layerRemaining;
        }
        if (entry.fadeTime >= limit)
        {
            m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(i));
            CrossFade(*entry.state, entry.fadeTime, entry.mode, false);
            needsSampling = true;
            // The clone just started now counts as playing, so both cached times are out of date.
            // The next entry for the layer is measured against this clone and does not start on
            // the old value.
            allLayers = kUnknown;
            layerRemaining = kUnknown;
        }
        else
            ++i;
    }
}

// --- Update ---------------------------------------------------------------------------------------

void Animation::SyncLayerTime(int layer)
{
    float weightSum = 0.0F;
    float speedSum = 0.0F;
    float timeSum = 0.0F;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float w = std::max(0.0F, state->GetWeight());
        const float end = state->GetClipRange().second;
        weightSum += w;
        speedSum += w * state->GetSpeed() / end;
        timeSum += w * float(state->GetTime()) / end;
    }
    // Without weight there is nothing to average, and the states keep their own time and speed.
    // The negated test also returns when the sum is not a number.
    if (!(weightSum > AnimationDetail::kWeightEpsilon))
        return;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!state->IsEnabled() || state->GetLayer() != layer)
            continue;
        const float end = state->GetClipRange().second;
        state->SetEffectiveSpeed(speedSum / weightSum * end);
        state->SetTime(timeSum / weightSum * end);
    }
}

void Animation::UpdateAnimation(double now)
{
    // Counts nested calls, since event functions may lead back here. While it is above 0,
    // RemoveStateAt only detaches, and the outermost call deletes the detached states at its end,
    // so a state it removes stays valid in the copy below.
    ++m_UpdateDepth;
    // Runs before the states advance, so that those of a synced layer move on from the shared
    // position.
    for (int layer : m_SyncedLayers)
        SyncLayerTime(layer);

    bool needsSampling = false;
    std::vector<AnimationState*> stopped;
    // Event functions may add, replace and remove states while they advance.
    const AnimationStates states = m_AnimationStates;
    for (AnimationState* state : states)
    {
        if (state->HasFlag(AnimationState::kDetached))
            continue;
        if (state->IsEnabled())
        {
            const bool didStop = state->UpdateAnimation(now, *this);
            // Tested again because the state's own event function may have removed it during the
            // call.
            if (state->HasFlag(AnimationState::kDetached))
                continue;
            if (didStop && !state->HasFlag(AnimationState::kRemoveAtUpdate))
                stopped.push_back(state);
        }
        if (state->GetClip() != nullptr && state->IsEnabled() && state->GetWeight() > AnimationDetail::kWeightEpsilon)
            needsSampling = true;
        m_DirtyMask |= state->TakeStateDirty();
    }
    // Walks the live list and not the copy, so states added by event functions are seen too. A
    // state that goes must also leave the stopped list and m_Queue, which hold bare pointers to
    // it. The index stays put after a removal, as the next state has moved into its place.
    for (size_t i = 0; i < m_AnimationStates.size();)
    {
        AnimationState* state = m_AnimationStates[i];
        if (!state->HasFlag(AnimationState::kRemoveAtUpdate))
        {
            ++i;
            continue;
        }
        stopped.erase(std::remove(stopped.begin(), stopped.end(), state), stopped.end());
        for (size_t q = 0; q < m_Queue.size();)
        {
            if (m_Queue[q].state == state)
                m_Queue.erase(m_Queue.begin() + std::ptrdiff_t(q));
            else
                ++q;
        }
        RemoveStateAt(i);
    }

    // After the sweep, so that a removed clone cannot be started, and before the blend, so that a
    // clone that starts is sampled in this same update.
    UpdateQueuedAnimations(needsSampling);

    if (!stopped.empty())
    {
        // States that stopped in this update still take part in one blend, which is forced for
        // them. Without it the targets would keep the values of the update before the stop.
        for (AnimationState* state : stopped)
            state->BeginFinalSample();
        needsSampling = true;
    }
    if (needsSampling)
        BlendAndApply();
    for (AnimationState* state : stopped)
        state->EndFinalSample();

    if (--m_UpdateDepth == 0)
    {
        for (AnimationState* state : m_DetachedStates)
            ORVEX_DELETE(state, kMemAnimation);
        m_DetachedStates.clear();
    }
}

// CalculateWeights relies on this order: it treats neighbours of one layer as a group and serves
// higher layers first. Names, in descending order, only settle the order within a layer.
void Animation::SortStates()
{
    std::stable_sort(m_AnimationStates.begin(), m_AnimationStates.end(),
                     [](const AnimationState* a, const AnimationState* b) {
                         if (a->GetLayer() != b->GetLayer())
                             return a->GetLayer() > b->GetLayer();
                         return std::strcmp(a->GetName().c_str(), b->GetName().c_str()) > 0;
                     });
}

// The order of steps matters. Curves are bound before masks are made from them, and states are
// sorted before the set is gathered, since mask bits follow list order. Additive states come after
// the blend because they build on the values it wrote, and transforms are told once all their
// values are final.
void Animation::BlendAndApply()
{
    ValidateBoundCurves();
    if (m_DirtyMask & kRebindDirtyMask)
        RebindCurves();
    if (m_DirtyMask & kLayersDirtyMask)
    {
        SortStates();
        m_ActiveStateCount = 0;
        m_DirtyMask &= ~kLayersDirtyMask;
    }
    if (m_BoundCurves.empty())
        return;
    AnimationDetail::ScopedNoImmediateDestroy noDestroy;
    bool overflow = false;
    UpdateBlendSet(overflow);
    if (overflow)
        BlendAllStates();
    else if (m_ActiveStateCount > 0)
        BlendActiveStates();
    ApplyAdditiveStates();
    NotifyTransforms();
}

// Gathers the states to blend and gives each bound curve a mask of those that drive it: curves in
// candidates 0 and 2 give 1 + 4 = 5. With too many candidates the old set and masks stay as they
// are, and the overflow sends the caller to BlendAllStates.
void Animation::UpdateBlendSet(bool& overflow)
{
    AnimationState* candidates[kMaxActiveStates];
    int count = 0;
    overflow = false;
    for (AnimationState* state : m_AnimationStates)
    {
        if (!AnimationDetail::IsBlendCandidate(*state))
            continue;
        if (count == kMaxActiveStates)
        {
            overflow = true;
            return;
        }
        candidates[count++] = state;
    }
    // The masks follow from the states and their order, so an unchanged set saves the walk over
    // all bound curves.
    if (count == m_ActiveStateCount && std::equal(candidates, candidates + count, m_ActiveStates))
        return;
    std::copy(candidates, candidates + count, m_ActiveStates);
    m_ActiveStateCount = count;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        UInt32 mask = 0;
        for (int k = 0; k < count; ++k)
        {
            const void** curves = candidates[k]->GetCurves();
            if (curves != nullptr && curves[i] != nullptr)
                mask |= 1u << k;
        }
        m_BoundCurves[i].stateMask = mask;
    }
}

// Higher layers take their share first and the layers below divide what is left. For one state of
// weight 0.25 above two of weight 1, the sums are 0.25 and 2, the factors 1 and 0.75 / 2 = 0.375,
// and the weights 0.25, 0.375 and 0.375. The states must come sorted by layer, because a group
// ends where the layer changes.
void Animation::CalculateWeights(AnimationState* const* states, size_t count, UInt32 mask, int boundIndex,
                                 float* weights)
{
    // With a negative boundIndex, bit k of the mask says whether state k counts. Otherwise the
    // mask is ignored and each state is tested directly, which works for more states than a mask
    // has bits.
    auto included = [&](size_t k) {
        const AnimationState& state = *states[k];
        if (boundIndex < 0)
            return ((mask >> k) & 1) != 0;
        const void** curves = state.GetCurves();
        return AnimationDetail::IsBlendCandidate(state) && curves != nullptr && curves[boundIndex] != nullptr;
    };
    // Group sums: a group is a run of included states of one layer.
    float groupSums[kMaxActiveStates + 1];
    // There are at most as many groups as states, so count entries are enough when the fixed array
    // is too small.
    std::vector<float> manySums;
    float* sums = groupSums;
    if (count > kMaxActiveStates)
    {
        manySums.assign(count, 0.0F);
        sums = manySums.data();
    }
    int groups = 0;
    bool first = true;
    int previousLayer = 0;
    std::vector<int> groupOf(count, -1);
    for (size_t k = 0; k < count; ++k)
    {
        if (!included(k))
            continue;
        const int layer = states[k]->GetLayer();
        if (first || layer != previousLayer)
        {
            sums[groups] = 0.0F;
            ++groups;
        }
        first = false;
        previousLayer = layer;
        groupOf[k] = groups - 1;
        sums[groups - 1] += states[k]->GetWeight();
    }
    float factors[kMaxActiveStates + 1];
    std::vector<float> manyFactors;
    float* groupFactors = factors;
    if (count > kMaxActiveStates)
    {
        manyFactors.assign(count, 0.0F);
        groupFactors = manyFactors.data();
    }
    float left = 1.0F;
    for (int g = 0; g < groups; ++g)
    {
        // A group whose weights add up to less than 1 keeps them in proportion and passes the rest
        // down; a larger sum is scaled to fit. A sum of 1 or more leaves nothing for the layers
        // below.
        groupFactors[g] = left / std::max(1.0F, sums[g]);
        left = std::max(0.0F, left - sums[g] * left);
    }
    float total = 0.0F;
    for (size_t k = 0; k < count; ++k)
    {
        weights[k] = groupOf[k] < 0 ? 0.0F : states[k]->GetWeight() * groupFactors[groupOf[k]];
        total += weights[k];
    }
    // Brings the total to 1, so a lone state of weight 0.5 still drives its curve in full. With a
    // total near zero all weights become 0, and the curve is not written.
    for (size_t k = 0; k < count; ++k)
        weights[k] = total > AnimationDetail::kWeightEpsilon ? weights[k] / total : 0.0F;
}

namespace AnimationDetail
{
// Blends one bound curve from the states whose weight is above the threshold and whose curve is
// set; false when none contributed.
bool BlendBoundCurve(const BoundCurve& bound, size_t index, AnimationState* const* states, size_t count,
                     const float* weights, PostLoadRun& postLoad)
{
    const UInt32 kind = bound.GetKind();
    if (kind == kUnbound)
        return false;
    bool contributed = false;
    if (kind == kBindTransformPosition || kind == kBindTransformScale)
    {
        // The sum is an average only because CalculateWeights made the weights add up to 1.
        Vector3f sum(0.0F, 0.0F, 0.0F);
        for (size_t k = 0; k < count; ++k)
        {
            const void** curves = states[k]->GetCurves();
            if (weights[k] <= kWeightEpsilon || curves == nullptr || curves[index] == nullptr)
                continue;
            sum += SampleVector(curves[index], states[k]->GetWrappedTime()) * weights[k];
            contributed = true;
        }
        if (contributed)
            WriteVector(bound, sum);
        return contributed;
    }
    if (kind == kBindTransformRotation || kind == kBindTransformEuler)
    {
        Quaternionf sum(0.0F, 0.0F, 0.0F, 0.0F);
        for (size_t k = 0; k < count; ++k)
        {
            const void** curves = states[k]->GetCurves();
            if (weights[k] <= kWeightEpsilon || curves == nullptr || curves[index] == nullptr)
                continue;
            // Euler samples become quaternions before they are mixed: 350 and 10 degrees about one
            // axis at equal weight meet at 0, where averaging the angles would give 180.
            const Quaternionf q = SampleRotation(curves[index], kind, states[k]->GetWrappedTime());
            // q and -q are the same rotation, so a sample pointing away from the sum is negated;
            // otherwise equal poses of opposite sign would cancel out. The first sample meets a
            // zero sum, whose dot product of 0 takes it as it is.
            sum += q * (Dot(sum, q) >= 0.0F ? weights[k] : -weights[k]);
            contributed = true;
        }
        if (contributed)
            BoundTransform(bound).SetLocalRotationPending(NormalizeOrIdentity(sum));
        return contributed;
    }
    float value = 0.0F;
    for (size_t k = 0; k < count; ++k)
    {
        const void** curves = states[k]->GetCurves();
        if (weights[k] <= kWeightEpsilon || curves == nullptr || curves[index] == nullptr)
            continue;
        value += SampleFloat(curves[index], states[k]->GetWrappedTime()) * weights[k];
        contributed = true;
    }
    if (contributed)
    {
        // The kinds that are neither vector nor rotation are written by the bound curve itself,
        // and PostLoadRun then decides whether their object has to be told.
        bound.SetFloatValue(value);
        postLoad.Wrote(bound);
    }
    return contributed;
}
} // namespace AnimationDetail

void Animation::BlendActiveStates()
{
    float weights[kMaxActiveStates];
    UInt32 weightsMask = 0;
    bool haveWeights = false;
    AnimationDetail::PostLoadRun postLoad;
    const size_t count = size_t(m_ActiveStateCount);
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        if (bound.stateMask == 0)
            continue;
        // Within one call the weights depend on the mask alone, so neighbouring curves with the
        // same mask share them.
        if (!haveWeights || bound.stateMask != weightsMask)
        {
            CalculateWeights(m_ActiveStates, count, bound.stateMask, -1, weights);
            weightsMask = bound.stateMask;
            haveWeights = true;
        }
        AnimationDetail::BlendBoundCurve(bound, i, m_ActiveStates, count, weights, postLoad);
    }
    // Wrote tells an object only when the next one is written, so the last object is still waiting
    // here.
    postLoad.Finish();
}

// Used when there are more candidates than the active set can hold. It passes in all states; those
// that are not candidates get weight 0. The weights are worked out again for each curve, as there
// is no mask to compare.
void Animation::BlendAllStates()
{
    const size_t count = m_AnimationStates.size();
    std::vector<float> weights(count, 0.0F);
    AnimationDetail::PostLoadRun postLoad;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        CalculateWeights(m_AnimationStates.data(), count, 0, int(i), weights.data());
        AnimationDetail::BlendBoundCurve(m_BoundCurves[i], i, m_AnimationStates.data(), count, weights.data(),
                                         postLoad);
    }
    postLoad.Finish();
}

// Adds each state's change since its first key to the transform's current value. Weights are
// limited to 0 to 1 but not shared out, so several states add up in full. Float and custom curves
// are not touched by additive states.
void Animation::ApplyAdditiveStates()
{
    using namespace AnimationDetail;
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_AnimationStates)
    {
        if (state->GetBlendMode() == AnimationState::kAdditive && state->GetClip() != nullptr && state->IsEnabled() &&
            state->GetWeight() > kWeightEpsilon)
            additive.push_back(state);
    }
    if (additive.empty())
        return;
    for (size_t i = 0; i < m_BoundCurves.size(); ++i)
    {
        const BoundCurve& bound = m_BoundCurves[i];
        const UInt32 kind = bound.GetKind();
        // The test relies on the transform kinds forming one unbroken run from position to Euler.
        if (kind < kBindTransformPosition || kind > kBindTransformEuler)
            continue;
        Transform& transform = BoundTransform(bound);
        bool contributed = false;
        if (kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            Vector3f value = kind == kBindTransformPosition ? transform.GetLocalPosition() : transform.GetLocalScale();
            for (AnimationState* state : additive)
            {
                const void** curves = state->GetCurves();
                if (curves == nullptr || curves[i] == nullptr)
                    continue;
                const AnimationCurveVec3& curve = *static_cast<const AnimationCurveVec3*>(curves[i]);
                // The first key is the reference, so an empty curve must be skipped before
                // GetKey(0).
                if (curve.GetKeyCount() == 0)
                    continue;
                const float a = std::min(1.0F, std::max(0.0F, state->GetWeight()));
                // With a first key of 1, a sample of 3 and a weight of 0.5, (3 - 1) * 0.5 adds 1.
                // Scale works the same way: the difference is added, not multiplied.
                value += (SampleVector(curves[i], state->GetWrappedTime()) - curve.GetKey(0).value) * a;
                contributed = true;
            }
            if (contributed)
                WriteVector(bound, value);
            continue;
        }
        Quaternionf q = transform.GetLocalRotation();
        for (AnimationState* state : additive)
        {
            const void** curves = state->GetCurves();
            if (curves == nullptr || curves[i] == nullptr)
                continue;
            Quaternionf reference;
            if (kind == kBindTransformEuler)
            {
                const AnimationCurveVec3& curve = *static_cast<const AnimationCurveVec3*>(curves[i]);
                if (curve.GetKeyCount() == 0)
                    continue;
                reference = EulerDegreesToQuaternion(curve.GetKey(0).value);
            }
            else
            {
                const AnimationCurveQuat& curve = *static_cast<const AnimationCurveQuat*>(curves[i]);
                if (curve.GetKeyCount() == 0)
                    continue;
                reference = curve.GetKey(0).value;
            }
            const float a = std::min(1.0F, std::max(0.0F, state->GetWeight()));
            // The turn that leads from the first key to the sample. Negating it when w is below 0
            // keeps the same rotation but makes the scaling below go the shorter way round.
            Quaternionf d = Conjugate(reference) * SampleRotation(curves[i], kind, state->GetWrappedTime());
            if (d.w < 0.0F)
                d = -d;
            // Goes from identity toward d by the fraction a. A turn of 90 degrees about z is (0,
            // 0, 0.707, 0.707); with a at 0.5 this gives (0, 0, 0.354, 0.854), which normalised is
            // a turn of 45 degrees.
            const Quaternionf scaled(a * d.x, a * d.y, a * d.z, 1.0F + a * (d.w - 1.0F));
            // Multiplied on the right, so the turn happens in the transform's own axes. Products
            // of rotations depend on their order, so with several states the list order affects
            // the result.
            q = q * NormalizeOrIdentity(scaled);
            contributed = true;
        }
        if (contributed)
            transform.SetLocalRotationPending(NormalizeOrIdentity(q));
    }
}

void Animation::NotifyTransforms()
{
    // Settled once before the loop, so every transform of this round is told the same channels.
    const UInt32 mask = UInt32(m_TransformChannelMask) | (m_AnimatePhysics ? 16u : 0u);
    // Change receivers may run code: each transform is checked before it is told.
    for (size_t i = 0; i < m_NotifyTransforms.size(); ++i)
        m_NotifyTransforms[i]->NotifyTransformChanged(mask);
}

// --- Clips ----------------------------------------------------------------------------------------

namespace AnimationDetail
{
// Copies the part of each curve between begin and end into the destination; a record whose
// CopyRange returns false is left out.
template<typename Record>
void CopyCurveRanges(const dynamic_array<Record>& source, dynamic_array<Record>& destination, float begin, float end,
                     bool addLoopFrame, float sampleInterval)
{
    for (const Record& record : source)
    {
        Record copy;
        // The whole record is copied first because CopyRange fills only the curve, and the other
        // fields have to come along.
        copy = record;
        if (!record.curve.CopyRange(copy.curve, begin, end))
            continue;
        copy.curve.SetPreInfinity(kWrapModeOnce);
        copy.curve.SetPostInfinity(kWrapModeOnce);
        // The loop key goes one sample after the last key copied, not after the requested end. At
        // 30 samples per second, a last key at 1.0 puts it at about 1.033.
        if (addLoopFrame && copy.curve.GetKeyCount() != 0)
            copy.curve.AddLoopKey(copy.curve.GetRange().second + sampleInterval);
        destination.push_back(copy);
    }
}
} // namespace AnimationDetail

void Animation::AddClip(AnimationClip& source, const CoreString& newName, int firstFrame, int lastFrame,
                        bool addLoopFrame)
{
    AnimationClip* clip = CheckLegacyClip(&source);
    if (clip == nullptr)
        return;
    const bool rangeRequested = addLoopFrame || firstFrame != kNoFirstFrame || lastFrame != kNoLastFrame;
    // Without a range and under its own name the source itself is attached. Otherwise a copy is
    // made, so the renaming and cutting do not change the source.
    if (rangeRequested || newName != CoreString(source.GetName()))
    {
        AnimationClip* copy = static_cast<AnimationClip*>(
            Object::Produce(ClassID(AnimationClip), 0, kMemBaseObject, kCreateObjectDefault));
        CopySerializedObject(source, *copy);
        copy->SetName(newName.c_str());
        // A copy keeps the restriction of the events it copied.
        copy->SetEventsRestricted(source.AreEventsRestricted());
        if (rangeRequested)
        {
            // The copy holds the full curves at this point; they are cleared and filled again from
            // the source, while its other data stays.
            copy->ClearCurves();
            // A rate of 0 or less falls back to 60, which keeps the divisions below defined. At a
            // rate of 30, frames 15 to 45 become 0.5 to 1.5 seconds; a reversed pair is swapped.
            const float rate = source.GetSampleRate() > 0.0F ? source.GetSampleRate() : 60.0F;
            float begin = float(firstFrame) / rate;
            float end = float(lastFrame) / rate;
            if (begin > end)
                std::swap(begin, end);
            const float interval = 1.0F / rate;
            using AnimationDetail::CopyCurveRanges;
            CopyCurveRanges(source.GetRotationCurves(), copy->GetRotationCurves(), begin, end, addLoopFrame, interval);
            CopyCurveRanges(source.GetEulerCurves(), copy->GetEulerCurves(), begin, end, addLoopFrame, interval);
            CopyCurveRanges(source.GetPositionCurves(), copy->GetPositionCurves(), begin, end, addLoopFrame, interval);
            CopyCurveRanges(source.GetScaleCurves(), copy->GetScaleCurves(), begin, end, addLoopFrame, interval);
            CopyCurveRanges(source.GetFloatCurves(), copy->GetFloatCurves(), begin, end, addLoopFrame, interval);
            // The range follows the new curves.
            copy->PostLoad(kPostLoadCreatedFromCode);
        }
        clip = copy;
    }

    bool replaced = false;
    // Only the first clip with the name is replaced, and it keeps its place in the list.
    for (PPtr<AnimationClip>& entry : m_Animations)
    {
        AnimationClip* existing = entry;
        if (existing != nullptr && newName == CoreString(existing->GetName()))
        {
            entry = clip;
            replaced = true;
            break;
        }
    }
    if (!replaced)
        m_Animations.push_back(PPtr<AnimationClip>(clip));

    // With no states yet there is nothing to update: BuildStatesIfNeeded makes them from the clip
    // list later.
    if (m_AnimationStates.empty())
        return;
    m_DirtyMask |= kRebindDirtyMask;
    for (size_t i = 0; i < m_AnimationStates.size(); ++i)
    {
        if (m_AnimationStates[i]->GetName() == newName)
        {
            RemoveStateAt(i);
            break;
        }
    }
    // The new state starts afresh; the layer, weight and time of a state it replaces are not
    // carried over.
    AnimationState* state = ORVEX_NEW(AnimationState, kMemAnimation)();
    m_AnimationStates.push_back(state);
    const int wrapMode = clip->GetWrapMode() != 0 ? clip->GetWrapMode() : m_WrapMode;
    state->Init(newName, clip, GetAnimationGlobalTime(), wrapMode, false);
}

// --- Culling --------------------------------------------------------------------------------------

void Animation::ClearCullingRenderers()
{
    // Each renderer holds this component as user data, so a callback left behind could reach it
    // after it is gone.
    for (Object* renderer : m_CullingRenderers)
        renderer->RemoveEventCallback(&Animation::OnRendererEvent, this);
    m_CullingRenderers.clear();
}

void Animation::CollectCullingRenderers()
{
    ClearCullingRenderers();
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (root != nullptr)
    {
        // Walks the hierarchy with a stack instead of recursion. Children are pushed last to
        // first, so they are visited in their own order.
        std::vector<Transform*> open{root};
        while (!open.empty())
        {
            Transform* transform = open.back();
            open.pop_back();
            if (Orvex::GameObject* owner = transform->GetGameObjectPtr())
            {
                if (Orvex::Component* renderer = owner->QueryComponentDerived(ClassID(Renderer)))
                {
                    m_CullingRenderers.push_back(renderer);
                    renderer->AddEventCallback(&Animation::OnRendererEvent, this);
                }
            }
            for (int i = transform->GetChildCount(); i-- > 0;)
                open.push_back(&transform->GetChild(i));
        }
    }
    RecomputeVisibility();
}

// Without services or renderers the result is not visible, which keeps a component culled by its
// renderers out of the update list while IsPlaying.
void Animation::RecomputeVisibility()
{
    const AnimatedRendererServices* services = GetAnimatedRendererServices();
    bool visible = false;
    for (Object* renderer : m_CullingRenderers)
    {
        if (services != nullptr && services->isVisible(*renderer))
        {
            visible = true;
            break;
        }
    }
    SetVisible(visible);
}

void Animation::OnRendererEvent(void* userData, Object* sender, int eventKind)
{
    Animation& animation = *static_cast<Animation*>(userData);
    switch (eventKind)
    {
        // One visible renderer is enough, so this needs no search. When one turns invisible
        // another may still be seen, so all are asked again.
        case 0: animation.SetVisible(true); break;
        case 1: animation.RecomputeVisibility(); break;
        case 2:
        {
            std::vector<Object*>& renderers = animation.m_CullingRenderers;
            // The sender is being destroyed, so its pointer must go before ClearCullingRenderers
            // could use it. The order of the list does not matter, so the last entry fills the
            // gap.
            auto found = std::find(renderers.begin(), renderers.end(), sender);
            if (found != renderers.end())
            {
                *found = renderers.back();
                renderers.pop_back();
            }
            break;
        }
        default: break;
    }
}

void Animation::SetVisible(bool visible)
{
    m_Visible = visible;
    if (!IsPlaying())
        return;
    // Only a change from unlisted to listed updates at once, so an object coming into view shows
    // its present pose and not the one from before it was culled. Further visible events find it
    // listed and do not sample again.
    const bool wasListed = IsInUpdateList();
    RefreshUpdateListMembership();
    if (!wasListed && IsInUpdateList())
        UpdateAnimation(GetAnimationGlobalTime());
}
