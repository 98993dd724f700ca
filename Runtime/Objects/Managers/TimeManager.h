#pragma once
// TimeManager: game time. Once per frame Update advances the frame clock from the platform's
// monotonic clock, bounded below and above and scaled by the time scale; inside the frame
// StepFixedTime grants the fixed steps that physics and FixedUpdate run in. Everyone reads the
// active clock, which is the fixed clock from a granted fixed step until the StepFixedTime call
// that answers false, and the frame clock otherwise:
//   GetTimeManager().Update();
//   while (GetTimeManager().StepFixedTime())
//       RunFixedStep();                    // GetCurTime() and GetDeltaTime() are fixed time here
//
// The first Update after a reset advances nothing, the second advances by the default step of
// 0.02 s times the scale, the later ones by the real time elapsed. A frame that took longer than
// the maximum allowed timestep advances by that maximum only, and the real time skipped is never
// caught up. Serialized: the fixed timestep, the maximum allowed timestep and the time scale.
//
// A frame grants at most kMaximumFixedStepsPerFrame fixed steps: settings within their clamps (a
// fixed step of 0.0001 s, a maximum step of 10 s, a scale of 100) would otherwise grant ten
// million. The fixed time the frame could not step through is skipped, as a long frame's is.

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

// One clock; the three clocks share this layout and are copied as a whole.
struct TimeState
{
    double time = 0.0;
    double previousTime = 0.0;
    float deltaTime = 0.0F;
    float smoothDeltaTime = 0.0F;
    // Weight of the smoothing filter: from 0 towards 1.
    float smoothingWeight = 0.0F;
    // 1 / deltaTime (the frame rate).
    float inverseDeltaTime = 0.0F;
};

class TimeManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(TimeManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(TimeManager))
    };

    // The platform clock the manager reads: seconds on a monotonic clock.
    typedef double (*RealtimeClock)();
    // Null restores GetRealtimeSeconds. Tests install their own clock before making a manager.
    static void SetRealtimeClock(RealtimeClock clock);

    explicit TimeManager(MemoryLabel label);

    // Fixed timestep 0.02, time scale 1, maximum allowed timestep one third.
    void InitializeDefaults() override;
    // The fixed timestep is kept within [0.0001, 10], the maximum allowed timestep within [fixed
    // timestep, 10], and the time scale within [0, 100] (1 for one that is not a number).
    void CheckConsistency() override;
    // The fixed clock's smoothed and inverse delta follow the loaded fixed timestep.
    void PostLoad(int mode) override;

    // Advances the frame clock; once per frame.
    void Update();
    // Grants one fixed step and makes the fixed clock active (true), or makes the frame clock
    // active (false). The first fixed step after a reset is always granted and does not advance
    // the fixed clock. Past the frame's cap of fixed steps the fixed clock skips to the last whole
    // step before the frame clock.
    bool StepFixedTime();
    enum
    {
        kMaximumFixedStepsPerFrame = 10000
    };
    // Resets every clock (player start, first scene). `playing` gives the frame clock a delta of
    // 0.02 (else 0).
    void ResetTime(bool playing);
    // The next Update advances by the default step (pause and resume).
    void ResetFrameStep() { m_UseDefaultStep = true; }
    // After a scene load: the time since the load counts from here, and the next Update advances
    // nothing.
    void OnSceneLoaded();

    // The active clock.
    double GetCurTime() const { return m_ActiveTime.time; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    float GetInverseDeltaTime() const { return m_ActiveTime.inverseDeltaTime; }
    const TimeState& GetActiveTime() const { return m_ActiveTime; }
    // The frame clock and the fixed clock, whichever is active.
    const TimeState& GetDynamicTime() const { return m_DynamicTime; }
    const TimeState& GetFixedTime() const { return m_FixedTime; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }
    double GetTimeSinceSceneLoad() const { return m_ActiveTime.time + m_SceneLoadOffset; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    // Real seconds since the last reset as sampled by Update, and between the last two Updates.
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    // Real seconds since the last reset, read live from the clock.
    double GetRealtimeSinceStartup() const;

    float GetFixedTimestep() const { return m_FixedTime.deltaTime; }
    float GetMaximumTimestep() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    // The three settings; a fixed or maximum step out of range is brought back by CheckConsistency.
    void SetFixedTimestep(float step);
    void SetMaximumTimestep(float step);
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    // At 1 or more each frame advances by exactly 1 / rate times the time scale; 0 turns it off.
    void SetCaptureFramerate(int rate) { m_CaptureFramerate = rate; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    double ReadClock() const;

    TimeState m_FixedTime;
    TimeState m_DynamicTime;
    TimeState m_ActiveTime;
    bool m_FirstFrame;
    bool m_UseDefaultStep;
    bool m_FirstFixedFrame;
    int m_FrameCount;
    int m_RenderFrameCount;
    int m_CaptureFramerate;
    // Platform seconds at which the frame clock read zero.
    double m_ZeroTime;
    // Platform seconds at the last reset.
    double m_RealtimeStartup;
    // Minus the frame time at the last scene load.
    double m_SceneLoadOffset;
    double m_UnscaledTime;
    double m_UnscaledDeltaTime;
    // Update only counts frames; nothing in the engine sets it.
    bool m_TimeFrozen;
    bool m_InFixedStep;
    // Fixed steps granted since the last Update.
    int m_FixedStepsThisFrame = 0;
    float m_TimeScale;
    float m_MaximumTimestep;
};

// The manager of manager-table slot 7; it must be loaded.
TimeManager& GetTimeManager();
// The same, or null before the managers are loaded.
TimeManager* GetTimeManagerIfExists();
