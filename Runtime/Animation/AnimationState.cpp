/*
 * Plays one clip for an Animation: advances its time, fires the events passed on the way and fades
 * its weight. UpdateAnimation drives a step. It adds to m_Time, the unwrapped total, derives
 * m_WrappedTime, the place within the clip, fires the events between the old and new place, then
 * starts or continues a fade. Setters that move the time mark the event cursor for a new search,
 * which FireEvents makes from the wrapped time. A fade that stops the state saves its last place,
 * which BeginFinalSample and EndFinalSample swap in and out for one more sample.
 */
#include "Runtime/Animation/AnimationState.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Managers/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace AnimationStateDetail
{
const float kInfinity = std::numeric_limits<float>::infinity();
// One function serves all states. While it is null, ReleaseScriptHandle just forgets the handle.
AnimationStateWrapperRelease s_WrapperRelease = nullptr;

int SignOf(float value)
{
    return value > 0.0F ? 1 : (value < 0.0F ? -1 : 0);
}

// Half cycles before the range start have negative numbers, so the sign is dropped first: -1
// counts as odd like 1, and -2 as even like 0.
bool IsOdd(double halfCycle)
{
    return std::fmod(std::fabs(halfCycle), 2.0) >= 1.0;
}

// A time a whisker before the loop's end rounds to the end in float: that instant is the next
// loop's start, or the events of the whole loop would fire again from there.
float LoopTimeBeforeEnd(float wrapped, float start, float end)
{
    return wrapped >= end || wrapped < start ? start : wrapped;
}
} // namespace AnimationStateDetail

double GetAnimationGlobalTime()
{
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

void SetAnimationStateWrapperRelease(AnimationStateWrapperRelease release)
{
    AnimationStateDetail::s_WrapperRelease = release;
}

// A time within the range comes back as it is. Outside it, Once and ClampForever hold the nearer
// end, Loop and PingPong fold the time back in, and another mode returns it unwrapped. A time
// exactly at the end gives the start in Loop but the end in PingPong.
float WrapAnimationTime(float time, std::pair<float, float> range, int wrapMode)
{
    const float start = range.first;
    const float end = range.second;
    if (time >= end)
    {
        if (wrapMode == kWrapModeOnce || wrapMode == kWrapModeClampForever)
            return end;
    }
    else if (time < start)
    {
        if (wrapMode == kWrapModeOnce || wrapMode == kWrapModeClampForever)
            return start;
    }
    else
        return time;

    const float offset = time - start;
    const float length = end - start;
    if (wrapMode == kWrapModeLoop || wrapMode == kWrapModePingPong)
    {
        // A range of one instant (a clip of one event) has nowhere to go but its start.
        if (!(length > 0.0F))
            return start;
    }
    // With the range 1 to 3 and time 6.5, the offset is 5.5, two whole loops of 2 are taken off
    // and the result is 2.5. As floor rounds down, a time before the start works too: 0.5 also
    // gives 2.5.
    if (wrapMode == kWrapModeLoop)
        return AnimationStateDetail::LoopTimeBeforeEnd(start + (offset - length * std::floor(offset / length)), start,
                                                       end);
    if (wrapMode == kWrapModePingPong)
    {
        // b is the signed distance from the turn at the end. With the range 1 to 3 and time 4, the
        // offset is 3, b is 3 - 0 - 2 = 1 and the result is 2, on the way back.
        const float b = offset - 2.0F * length * std::floor(offset / (2.0F * length)) - length;
        return start + (length - std::fabs(b));
    }
    return time;
}

AnimationState::AnimationState()
    : m_ScriptHandle(0), m_Curves(nullptr), m_Weight(0.0F), m_WrappedTime(0.0F), m_Time(0.0), m_LastGlobalTime(0.0),
      m_Layer(0), m_Speed(1.0F), m_EffectiveSpeed(1.0F), m_StopTime(0.0F), m_StopFadeLength(0.0F), m_FadeTarget(0.0F),
      m_StateFlags(0), m_EventCursor(-1), m_StateDirty(0), m_WrapMode(0), m_BlendMode(kBlend), m_FadeSpeed(0.0F),
      m_StoppedWrappedTime(0.0F), m_SavedWeight(0.0F), m_ClipRange(0.0F, 0.0F), m_Clip(nullptr), m_ClipUserNode(this)
{
}

// Unlinking takes the state out of its clip's list, which would otherwise keep a node inside a
// destroyed object.
AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    ReleaseCurves();
    m_ClipUserNode.Unlink();
    ReleaseScriptHandle();
}

void AnimationState::ReleaseScriptHandle()
{
    if (m_ScriptHandle == 0)
        return;
    if (AnimationStateDetail::s_WrapperRelease != nullptr)
        AnimationStateDetail::s_WrapperRelease(m_ScriptHandle);
    m_ScriptHandle = 0;
}

void AnimationState::ReleaseCurves()
{
    // A shared array is left to its owner; an owned one is freed under kMemAnimation and so must
    // have been allocated under that label.
    if (HasFlag(kOwnsCurves))
        ORVEX_FREE(kMemAnimation, m_Curves);
    m_Curves = nullptr;
    SetFlag(kOwnsCurves, false);
}

void AnimationState::SetOwnedCurves(const void** curves)
{
    // The array held so far goes first, so the one passed in must not be the array this state
    // already owns.
    ReleaseCurves();
    m_Curves = curves;
    SetFlag(kOwnsCurves, true);
}

void AnimationState::ShareCurves(const void** curves)
{
    ReleaseCurves();
    m_Curves = curves;
}

void AnimationState::Init(const CoreString& name, AnimationClip* clip, double now, int wrapMode, bool clone)
{
    // The state may still be in the list of an earlier clip, so it leaves that list before it can
    // join another.
    m_ClipUserNode.Unlink();
    m_Clip = clip;
    SetFlag(kQueuedClone, clone);
    SetFlag(kHasEvents, false);
    m_Name = name;
    if (clip != nullptr)
    {
        // Without a clip the range keeps its former value.
        m_ClipRange = clip->GetRange();
        clip->GetStateList().PushBack(m_ClipUserNode);
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = kBlend;
    m_Weight = 0.0F;
    m_StopFadeLength = 0.0F;
    m_WrappedTime = 0.0F;
    m_EventCursor = -1;
    m_Time = 0.0;
    m_LastGlobalTime = now;
    m_Layer = 0;
    m_Speed = 1.0F;
    m_EffectiveSpeed = 1.0F;
    // Bits not listed here survive, kOwnsCurves among them, so a curve array owned from before is
    // still freed later.
    m_StateFlags &= UInt16(
        ~(kFading | kEnabled | kFadeStops | kRemoveWhenStopped | kEndFadeStarted | kRemoveAtUpdate | kCursorNoneAhead));
    m_StateFlags |= kCursorRefind;
    // This comes after the range and the speed are set, because the stop time is derived from
    // both.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(0.0F, m_ClipRange, m_WrapMode);
    m_StateFlags = UInt16((m_StateFlags & ~kCursorBits) | kCursorRefind);
    m_StateDirty = Animation::kRebindDirtyMask | Animation::kLayersDirtyMask;
}

void AnimationState::SetTime(float time)
{
    // The total stays unwrapped, so the number of loops played is kept. The cursor is searched
    // anew from the new place, and the events jumped over do not fire.
    m_Time = time;
    m_WrappedTime = WrapAnimationTime(time, m_ClipRange, m_WrapMode);
    m_StateFlags = UInt16((m_StateFlags & ~kCursorBits) | kCursorRefind);
}

void AnimationState::SetWrapMode(int mode)
{
    using AnimationStateDetail::kInfinity;
    m_WrapMode = mode;
    m_WrappedTime = WrapAnimationTime(float(m_Time), m_ClipRange, mode);
    // The unsigned comparison puts negative modes with those that do not stop. For modes 0 and 1
    // with the range 1 to 3, the stop time is 3 when playing forward and 1 when playing backward.
    if (UInt32(mode) >= 2)
        m_StopTime = m_Speed >= 0.0F ? kInfinity : -kInfinity;
    else
        m_StopTime = m_Speed >= 0.0F ? m_ClipRange.second : m_ClipRange.first;
}

void AnimationState::SetSpeed(float speed)
{
    m_Speed = speed;
    m_EffectiveSpeed = speed;
    // The end a state of wrap mode 0 or 1 stops at follows the direction.
    const float wrapped = m_WrappedTime;
    SetWrapMode(m_WrapMode);
    m_WrappedTime = wrapped;
}

void AnimationState::SetLayer(int layer)
{
    if (layer != m_Layer)
        m_StateDirty |= Animation::kLayersDirtyMask;
    m_Layer = layer;
}

void AnimationState::SetEnabled(bool enabled)
{
    // Time spent disabled must not count. A state enabled at 25 after a pause since 10 advances
    // from 25 at its next update. Enabling one that is already enabled leaves the clock alone, so
    // no pending time is lost.
    if (enabled && !IsEnabled())
        m_LastGlobalTime = GetAnimationGlobalTime();
    SetFlag(kEnabled, enabled);
}

void AnimationState::Stop()
{
    // This has to be read before kEnabled is cleared: a state that was not enabled is not marked
    // for removal.
    if (HasFlag(kEnabled) && HasFlag(kRemoveWhenStopped))
        SetFlag(kRemoveAtUpdate, true);
    SetFlag(kEnabled, false);
    m_Time = 0.0;
    m_WrappedTime = WrapAnimationTime(0.0F, m_ClipRange, m_WrapMode);
    SetFlag(kFading, false);
    SetFlag(kFadeStops, false);
    m_StateFlags = UInt16((m_StateFlags & ~kCursorBits) | kCursorRefind);
}

void AnimationState::StartFade(float target, float length, bool stop)
{
    // The speed is weight per second: from 0.25 to 1 over 0.5 seconds it is 1.5. Very short
    // lengths use a huge factor in place of a division by nearly zero.
    const float speed = length > 0.001F ? (target - m_Weight) / length : (target - m_Weight) * 100000.0F;
    // A running fade to the same target goes on at its own speed if that is faster, so repeated
    // calls do not stretch it out.
    const bool keep =
        HasFlag(kFading) && std::fabs(m_FadeTarget - target) <= 0.0001F && std::fabs(m_FadeSpeed) > std::fabs(speed);
    if (!keep)
        m_FadeSpeed = speed;
    // With the weight already at the target the speed would be zero and the fade could not pass
    // its target to complete. The large value ends it at the next update with time in it.
    if (std::fabs(m_FadeSpeed) <= 0.0001F)
        m_FadeSpeed = 100000.0F;
    m_FadeTarget = target;
    SetFlag(kEndFadeStarted, false);
    SetFlag(kFading, true);
    SetFlag(kFadeStops, stop);
}

void AnimationState::SetWeightImmediate(float weight, bool stop)
{
    m_Weight = weight;
    SetFlag(kFading, false);
    SetFlag(kEndFadeStarted, false);
    SetFlag(kFadeStops, stop);
}

// Returns true when a completed fade has also stopped the state. Completion needs the weight to
// pass the target, not just reach it, unless forced; the weight is then set to the target exactly.
bool AnimationState::UpdateFade(float deltaTime, bool force)
{
    m_Weight += m_FadeSpeed * deltaTime;
    const bool complete =
        force || (m_FadeSpeed > 0.0F && m_Weight > m_FadeTarget) || (m_FadeSpeed <= 0.0F && m_Weight < m_FadeTarget);
    if (!complete)
        return false;
    m_Weight = m_FadeTarget;
    const bool stops = HasFlag(kFadeStops);
    SetFlag(kFading, false);
    SetFlag(kEndFadeStarted, false);
    if (!stops)
        return false;
    // Stop moves the wrapped time back to the beginning, so the last place is saved first for
    // BeginFinalSample.
    m_StoppedWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

// Expects m_Time to have been advanced already. The modes that clamp or fold work from this double
// total, while a step that stays inside a loop takes the cheaper tentative time.
float AnimationState::WrapAdvancedTime(float tentative) const
{
    const float start = m_ClipRange.first;
    const float end = m_ClipRange.second;
    const float length = end - start;
    switch (m_WrapMode)
    {
        case kWrapModeDefault: return tentative;
        case kWrapModeOnce:
        case kWrapModeClampForever:
        {
            const double clamped = std::min(std::max(m_Time, double(start)), double(end));
            return float(clamped);
        }
        case kWrapModeLoop:
        {
            if (tentative < end && tentative >= start)
                return tentative;
            if (!(length > 0.0F))
                return start;
            const double offset = m_Time - double(start);
            return AnimationStateDetail::LoopTimeBeforeEnd(
                float(double(start) + (offset - double(length) * std::floor(offset / double(length)))), start, end);
        }
        case kWrapModePingPong:
        {
            if (!(length > 0.0F))
                return start;
            // The wrapped time alone does not tell whether the clip is on its way out or back, so
            // the place is derived from the total.
            const float offset = float(m_Time - double(start));
            const float b = offset - 2.0F * length * std::floor(offset / (2.0F * length)) - length;
            return start + (length - std::fabs(b));
        }
        default: ErrorString("Unknown wrapMode"); return tentative;
    }
}

bool AnimationState::UpdateAnimation(double now, Animation& owner)
{
    bool stopped = false;
    const float deltaTime = float(now - m_LastGlobalTime);
    m_LastGlobalTime = now;
    const float advance = m_EffectiveSpeed * deltaTime;
    if (advance != 0.0F)
    {
        const float previousWrapped = m_WrappedTime;
        const double previousTime = m_Time;
        m_Time += double(advance);
        const float tentative = previousWrapped + advance;
        const float newWrapped = WrapAdvancedTime(tentative);
        // Events fire while m_WrappedTime still holds the old place, because a cursor search in
        // FireEvents begins there.
        if (HasFlag(kHasEvents))
            FireEventsOfUpdate(previousWrapped, newWrapped, previousTime, owner);
        // An event function that set the time keeps its time.
        if (m_WrappedTime == previousWrapped)
            m_WrappedTime = newWrapped;
    }

    if (!HasFlag(kEndFadeStarted) && (m_WrapMode == kWrapModeDefault || m_WrapMode == kWrapModeOnce))
    {
        // This is how far the time has gone past the point where the closing fade begins. With a
        // stop time of 2 and a fade length of 0.5, a time of 1.6 is 0.1 past it. Backward play
        // measures from the other side.
        const double overTime = m_Speed >= 0.0F ? m_Time - (double(m_StopTime) - double(m_StopFadeLength))
                                                : (double(m_StopTime) + double(m_StopFadeLength)) - m_Time;
        const float over = float(overTime);
        if (over > 0.0F)
        {
            StartFade(0.0F, m_StopFadeLength, true);
            // Set after StartFade, which clears it; otherwise the closing fade would be started
            // again at the next update.
            SetFlag(kEndFadeStarted, true);
            stopped = UpdateFade(over, m_StopFadeLength == 0.0F);
        }
    }
    if (HasFlag(kFading) && UpdateFade(deltaTime, false))
        stopped = true;
    return stopped;
}

void AnimationState::FireEventsOfUpdate(float previousWrapped, float newWrapped, double previousTime, Animation& owner)
{
    (void)previousWrapped;
    const float start = m_ClipRange.first;
    const float end = m_ClipRange.second;
    const float length = end - start;
    const bool forward = m_EffectiveSpeed >= 0.0F;
    // The total time at which the current loop began. For the range 0 to 2, a step from 3.5 to 4.5
    // gives 4.5 - 0.5 = 4.
    const double loopStart = m_Time - double(newWrapped - start);
    const float tentative = previousWrapped + float(m_Time - previousTime);
    auto eventCount = [this] { return m_Clip != nullptr ? int(m_Clip->GetEvents().size()) : 0; };
    auto restartAt = [this](int cursor) {
        m_EventCursor = cursor;
        m_StateFlags = UInt16(m_StateFlags & ~kCursorBits);
    };

    switch (m_WrapMode)
    {
        case kWrapModeDefault: FireEvents(newWrapped, forward, owner, start, start, false); return;
        case kWrapModeOnce:
        case kWrapModeClampForever: FireEvents(float(m_Time), forward, owner, start, start, false); return;
        case kWrapModeLoop:
            if (tentative >= end)
            {
                // The step is split at the end: first the rest of the old loop, then the new one
                // from its first event. The first part is anchored one length earlier, so in a
                // step from 3.5 to 4.5 over the range 0 to 2 an event at 1.8 maps to 2 + 1.8 =
                // 3.8.
                if (FireEvents(end, forward, owner, start, loopStart - double(length), false))
                {
                    restartAt(0);
                    FireEvents(newWrapped, forward, owner, start, loopStart, false);
                }
            }
            else if (tentative < start)
            {
                // The total time of the boundary crossed backward. Over the range 0 to 2, a step
                // from 2.5 to 1.5 gives 1.5 + 0.5 = 2.
                const double anchor = m_Time + double(end - newWrapped);
                if (FireEvents(start, forward, owner, start, anchor, false))
                {
                    restartAt(eventCount() - 1);
                    FireEvents(newWrapped, forward, owner, start, anchor - double(length), false);
                }
            }
            else
                FireEvents(newWrapped, forward, owner, start, loopStart, false);
            return;
        case kWrapModePingPong:
        {
            double before = 0.0;
            double after = 0.0;
            if (length > 0.0F)
            {
                // Numbers the passes through the range. For a range of length 2 starting at 0, a
                // step from 3.5 to 4.5 goes from pass 1, which runs backward, to pass 2, which
                // runs forward.
                before = std::floor((previousTime - double(start)) / double(length));
                after = std::floor((m_Time - double(start)) / double(length));
            }
            const bool oddAfter = AnimationStateDetail::IsOdd(after);
            // The direction in clip time after the advance.
            const bool clipForward = forward != oddAfter;
            if (before == after)
            {
                FireEvents(newWrapped, clipForward, owner, start, loopStart, false);
                return;
            }
            if (clipForward)
            {
                // Turned at the range start.
                if (FireEvents(start, false, owner, end, m_Time, !forward))
                {
                    const int count = eventCount();
                    if (count == 0)
                        return;
                    // An event exactly at the turn has fired on the way in, so the way out begins
                    // after it.
                    restartAt(m_Clip->GetEvents()[0].time == start ? 1 : 0);
                    FireEvents(newWrapped, true, owner, start, loopStart, false);
                }
            }
            else
            {
                // Turned at the range end.
                if (FireEvents(end, true, owner, start, loopStart, false))
                {
                    const int count = eventCount();
                    if (count == 0)
                        return;
                    // With a lone event at the end this gives -1, which FireEvents takes as
                    // nothing left to fire.
                    restartAt(m_Clip->GetEvents()[size_t(count - 1)].time == end ? count - 2 : count - 1);
                    FireEvents(newWrapped, false, owner, end, m_Time, true);
                }
            }
            return;
        }
        default: FireEvents(newWrapped, forward, owner, start, start, false); return;
    }
}

// Fires the events from the cursor up to and including the time given, in the direction given,
// relying on events sorted by time. True means the caller may go on with the next part of its
// step; false means an event function changed the state and the rest must not fire. Reference and
// anchor are a clip time and its matching total time, used to turn an event's time back into a
// total.
bool AnimationState::FireEvents(float to, bool forward, Animation& owner, float reference, double anchor, bool reversed)
{
    if (m_Clip == nullptr)
        return true;
    AnimationEventDispatch dispatch = GetAnimationEventDispatch();
    const float wrappedAtBegin = m_WrappedTime;
    if ((m_StateFlags & kCursorBits) == kCursorRefind)
    {
        const AnimationClip::Events& events = m_Clip->GetEvents();
        const int count = int(events.size());
        int found = -1;
        if (forward)
        {
            for (int i = 0; i < count && found < 0; ++i)
                if (events[size_t(i)].time >= m_WrappedTime)
                    found = i;
        }
        else
        {
            for (int i = count - 1; i >= 0 && found < 0; --i)
                if (events[size_t(i)].time <= m_WrappedTime)
                    found = i;
        }
        if (found >= 0)
        {
            m_EventCursor = found;
            m_StateFlags = UInt16(m_StateFlags & ~kCursorBits);
        }
        else
        {
            // Nothing ahead: the cursor goes past the end it faces, so events the time jumped
            // over do not fire.
            m_EventCursor = forward ? count : -1;
            m_StateFlags = UInt16((m_StateFlags & ~kCursorBits) | kCursorNoneAhead);
        }
    }
    // The loop below checks the upper bound alone, so a cursor before the first event has to leave
    // here.
    if (m_EventCursor < 0)
        return true;

    while (m_Clip != nullptr && m_EventCursor < int(m_Clip->GetEvents().size()))
    {
        // A copy: the function may change the clip's events.
        AnimationEvent event = m_Clip->GetEvents()[size_t(m_EventCursor)];
        if ((forward && event.time > to) || (!forward && event.time < to))
            return true;
        const int signBefore = AnimationStateDetail::SignOf(m_EffectiveSpeed);
        if (dispatch != nullptr)
        {
            event.state = this;
            event.stateInfo = nullptr;
            event.clipInfo = nullptr;
            dispatch(*m_Clip, event, &owner);
        }
        // Replaced by its owner while its function ran (see Animation::AddClip): nothing more.
        if (HasFlag(kDetached) || m_Clip == nullptr)
            return false;
        if ((m_StateFlags & kCursorBits) == kCursorRefind)
        {
            // Unless the sign of the speed changed and the place stayed, what the function set
            // stands as it is.
            if (AnimationStateDetail::SignOf(m_EffectiveSpeed) == signBefore || m_WrappedTime != wrappedAtBegin)
                return false;
            // The function reversed or stopped the speed and left the time: go on from the event.
            const double offset = double(event.time) - double(reference);
            m_Time = reversed ? anchor - offset : anchor + offset;
            m_WrappedTime = event.time;
            if (m_EffectiveSpeed == 0.0F)
                m_StateFlags |= kCursorBits;
            else
            {
                // The cursor steps against the old direction, so the event that just fired is not
                // next: after event 2 going forward, event 1 follows.
                m_EventCursor += forward ? -1 : 1;
                m_StateFlags = UInt16(m_StateFlags & ~kCursorBits);
            }
            return false;
        }
        m_EventCursor += forward ? 1 : -1;
        if (m_EventCursor == -1)
            return true;
    }
    return true;
}

void AnimationState::BeginFinalSample()
{
    // The swap keeps the current time in m_StoppedWrappedTime, so EndFinalSample must follow to
    // restore it, the weight and the disabled state.
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_SavedWeight = m_Weight;
    m_Weight = 1.001e-4F;
    SetFlag(kEnabled, true);
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_StoppedWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

// A clip that is not null refreshes the range and the event flag without being stored in m_Clip.
// Null detaches the state from its clip, after which FireEvents has nothing to fire.
void AnimationState::OnClipChanged(AnimationClip* clip)
{
    if (clip != nullptr)
    {
        m_ClipRange = clip->GetRange();
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    else
    {
        m_Clip = nullptr;
        SetFlag(kHasEvents, false);
    }
    m_StateDirty |= Animation::kRebindDirtyMask;
}

// An empty list lets every transform through. Otherwise a transform passes if it is listed itself
// or lies below one listed as recursive. Entries whose transform no longer exists are skipped, but
// they still keep the list from being empty.
bool AnimationState::ShouldMixTransform(Transform& transform) const
{
    if (m_MixingTransforms.empty())
        return true;
    for (const auto& entry : m_MixingTransforms)
    {
        Transform* mixing = CastObjectTo<Transform>(Object::IDToPointer(entry.first));
        if (mixing == nullptr)
            continue;
        if (mixing == &transform)
            return true;
        if (entry.second && transform.IsChildOf(*mixing))
            return true;
    }
    return false;
}

void AnimationState::AddMixingTransform(Transform& transform, bool recursive)
{
    // Keyed by instance ID, so adding a transform again replaces its recursive setting.
    m_MixingTransforms[transform.GetInstanceID()] = recursive;
    m_StateDirty |= Animation::kRebindDirtyMask;
}

void AnimationState::RemoveMixingTransform(Transform& transform)
{
    // Removing the last entry empties the list, which makes the state apply to every transform
    // again.
    m_MixingTransforms.erase(transform.GetInstanceID());
    m_StateDirty |= Animation::kRebindDirtyMask;
}
