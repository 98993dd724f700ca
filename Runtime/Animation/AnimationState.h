#pragma once
// AnimationState: one clip playing inside a legacy Animation component: its time (unwrapped, and
// wrapped into the clip's range for sampling), wrap mode, speed, weight and weight fade, layer and
// blend mode, and the cursor of the clip events it fires.
//
//   state.Init("Walk", clip, now, kWrapModeLoop, false);
//   state.SetEnabled(true);                      // the component cross-fades and stops states
//   bool stopped = state.UpdateAnimation(now, animation);
//
// Main thread only; states are owned by their component.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

#include <map>
#include <utility>

class Animation;
class Transform;

// The time wrapped into the range [start, end] by the wrap mode: modes 1 and 8 clamp, 2 loops and
// 4 goes back and forth; 0 and other modes leave the time. A range of no length wraps every time
// outside it to its start.
float WrapAnimationTime(float time, std::pair<float, float> range, int wrapMode);

class AnimationState
{
public:
    enum Flags : UInt16
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kFadeStops = 0x4,
        kRemoveWhenStopped = 0x8,
        kOwnsCurves = 0x10,
        kEndFadeStarted = 0x20,
        kRemoveAtUpdate = 0x40,
        kHasEvents = 0x80,
        kQueuedClone = 0x100,
        // Event cursor: kCursorRefind alone: find it again from the wrapped time before firing;
        // kCursorNoneAhead alone: no event was ahead; both: an event function stopped the speed.
        kCursorRefind = 0x200,
        kCursorNoneAhead = 0x400,
        kCursorBits = kCursorRefind | kCursorNoneAhead,
        // Taken out of its owner's list while one of its event functions ran; deleted after the
        // owner's update.
        kDetached = 0x800,
    };
    enum BlendMode
    {
        kBlend = 0,
        kAdditive = 1,
    };

    AnimationState();
    // Releases what it owns, unlinks from its clip and detaches its script wrapper.
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    // A fresh state of the clip at time 0, disabled, weight 0, layer 0, speed 1.
    void Init(const CoreString& name, AnimationClip* clip, double now, int wrapMode, bool clone);

    // Sets the unwrapped time and wraps it; the event cursor is found again.
    void SetTime(float time);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    void SetWrapMode(int mode);
    int GetWrapMode() const { return m_WrapMode; }
    // Enabling a disabled state restarts its frame clock at the current global time.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return (m_StateFlags & kEnabled) != 0; }
    // Disabled, back at time 0, no fade; a queued clone is marked for removal. The weight stays.
    void Stop();

    // Fades the weight towards the target over the length in seconds (at once below 0.001 s); with
    // stop the state stops when the fade completes.
    void StartFade(float target, float length, bool stop);
    void SetWeightImmediate(float weight, bool stop);
    // Advances the fade; true when it completed with its stop flag and stopped the state.
    bool UpdateFade(float deltaTime, bool force);
    // Advances the time, fires the events passed and runs the automatic end and the fade; true when
    // the state stopped. Only enabled states are updated.
    bool UpdateAnimation(double now, Animation& owner);
    void SetStopFadeLength(float length) { m_StopFadeLength = length; }

    // Whether this state animates the transform (the mixing transforms; all when there are none).
    bool ShouldMixTransform(Transform& transform) const;
    void AddMixingTransform(Transform& transform, bool recursive);
    void RemoveMixingTransform(Transform& transform);

    // Fires the clip's events up to the target time in the direction (see the .cpp); false when an
    // event function moved the state's time.
    bool FireEvents(float to, bool forward, Animation& owner, float reference, double anchor, bool reversed);

    // The sample after a stopping fade: its stopped time with a weight just above the threshold.
    void BeginFinalSample();
    void EndFinalSample();

    // Clip changes (load, cleared curves, destruction): the range and event flag follow the clip.
    void OnClipChanged(AnimationClip* clip);

    const CoreString& GetName() const { return m_Name; }
    void SetName(const CoreString& name) { m_Name = name; }
    const CoreString& GetParentName() const { return m_ParentName; }
    void SetParentName(const CoreString& name) { m_ParentName = name; }
    AnimationClip* GetClip() const { return m_Clip; }
    std::pair<float, float> GetClipRange() const { return m_ClipRange; }
    float GetWeight() const { return m_Weight; }
    void SetWeight(float weight) { m_Weight = weight; }
    float GetSpeed() const { return m_Speed; }
    void SetSpeed(float speed);
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    void SetEffectiveSpeed(float speed) { m_EffectiveSpeed = speed; }
    int GetLayer() const { return m_Layer; }
    void SetLayer(int layer);
    int GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    float GetFadeTarget() const { return m_FadeTarget; }
    float GetFadeSpeed() const { return m_FadeSpeed; }
    float GetStopTime() const { return m_StopTime; }
    UInt16 GetFlags() const { return m_StateFlags; }
    bool HasFlag(UInt16 flag) const { return (m_StateFlags & flag) != 0; }
    void SetFlag(UInt16 flag, bool on)
    {
        m_StateFlags = on ? UInt16(m_StateFlags | flag) : UInt16(m_StateFlags & ~flag);
    }
    int GetEventCursor() const { return m_EventCursor; }
    // Dirty bits handed to the owner at its next update (1 re-bind, 2 state set changed).
    int TakeStateDirty()
    {
        const int dirty = m_StateDirty;
        m_StateDirty = 0;
        return dirty;
    }
    void MarkStateDirty(int bits) { m_StateDirty |= bits; }
    void ClearStateDirty() { m_StateDirty = 0; }

    // The clip curve that drives each of the owner's bound curves, or null. The array is owned when
    // kOwnsCurves is set; queued clones share their source's until the next re-binding.
    const void** GetCurves() const { return m_Curves; }
    void SetOwnedCurves(const void** curves);
    void ShareCurves(const void** curves);

    // The GC handle of the state's script wrapper (made by the script layer on demand).
    ScriptingGCHandle& GetScriptHandle() { return m_ScriptHandle; }

private:
    // The new wrapped time for the advanced time (step 3 of the update).
    float WrapAdvancedTime(float tentative) const;
    void FireEventsOfUpdate(float previousWrapped, float newWrapped, double previousTime, Animation& owner);
    void ReleaseCurves();
    void ReleaseScriptHandle();

    ScriptingGCHandle m_ScriptHandle;
    const void** m_Curves;
    float m_Weight;
    float m_WrappedTime;
    double m_Time;
    double m_LastGlobalTime;
    int m_Layer;
    float m_Speed;
    float m_EffectiveSpeed;
    float m_StopTime;
    float m_StopFadeLength;
    float m_FadeTarget;
    UInt16 m_StateFlags;
    int m_EventCursor;
    int m_StateDirty;
    int m_WrapMode;
    int m_BlendMode;
    float m_FadeSpeed;
    float m_StoppedWrappedTime;
    float m_SavedWeight;
    std::pair<float, float> m_ClipRange;
    AnimationClip* m_Clip;
    AnimationClipStateNode m_ClipUserNode;
    CoreString m_Name;
    CoreString m_ParentName;
    // Transform instance ID -> recursive.
    std::map<SInt32, bool> m_MixingTransforms;
};

// The current global time: the time manager's active time (0 without one).
double GetAnimationGlobalTime();

// How a state lets go of its script wrapper when it is destroyed: the script layer clears the
// wrapper's native pointer (when the wrapper is still alive) and frees the handle. Installed by the
// script layer; without it the handle is only forgotten.
typedef void (*AnimationStateWrapperRelease)(ScriptingGCHandle handle);
void SetAnimationStateWrapperRelease(AnimationStateWrapperRelease release);
