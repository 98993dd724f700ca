#include "Runtime/Objects/Managers/TimeManager.h"

#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>
#include <cmath>

ORVEX_IMPLEMENT_CLASS(TimeManager, TimeManager, nullptr, nullptr, nullptr)

namespace TimeManagerDetail
{
constexpr float kDefaultFixedTimestep = 0.02F;
// The step of the first timed frame after a reset or a pause, before real time is trusted.
constexpr float kDefaultFrameStep = 0.02F;
constexpr float kDefaultMaximumTimestep = 1.0F / 3.0F;
constexpr double kMinimumFrameStep = 0.00001;
constexpr float kMinimumFixedTimestep = 0.0001F;
constexpr float kMaximumFixedTimestep = 10.0F;
constexpr float kMaximumTimeScale = 100.0F;

TimeManager::RealtimeClock s_Clock = nullptr;

// Steps the smoothing filter once: from a weight of 0 the first factor is 1, so the smoothed
// delta starts at the delta and settles to a 0.2 filter.
void SmoothDeltaTime(TimeState& state)
{
    state.smoothingWeight = state.smoothingWeight * 0.8F + 0.2F;
    const float factor = 0.2F / state.smoothingWeight;
    state.smoothDeltaTime = factor * state.deltaTime + (1.0F - factor) * state.smoothDeltaTime;
}
} // namespace TimeManagerDetail

void TimeManager::SetRealtimeClock(RealtimeClock clock)
{
    TimeManagerDetail::s_Clock = clock;
}

double TimeManager::ReadClock() const
{
    return TimeManagerDetail::s_Clock != nullptr ? TimeManagerDetail::s_Clock() : GetRealtimeSeconds();
}

TimeManager::TimeManager(MemoryLabel label)
    : GlobalGameManager(label), m_FirstFrame(true), m_UseDefaultStep(true), m_FirstFixedFrame(true), m_FrameCount(0),
      m_RenderFrameCount(0), m_CaptureFramerate(0), m_ZeroTime(0.0), m_RealtimeStartup(0.0), m_SceneLoadOffset(0.0),
      m_UnscaledTime(0.0), m_UnscaledDeltaTime(0.0), m_TimeFrozen(false), m_InFixedStep(false), m_TimeScale(1.0F),
      m_MaximumTimestep(TimeManagerDetail::kDefaultMaximumTimestep)
{
    m_FixedTime.deltaTime = TimeManagerDetail::kDefaultFixedTimestep;
    ResetTime(IsPlaying());
}

void TimeManager::InitializeDefaults()
{
    m_FixedTime.deltaTime = TimeManagerDetail::kDefaultFixedTimestep;
    m_TimeScale = 1.0F;
    m_MaximumTimestep = TimeManagerDetail::kDefaultMaximumTimestep;
}

void TimeManager::CheckConsistency()
{
    using namespace TimeManagerDetail;
    float& fixedTimestep = m_FixedTime.deltaTime;
    // A NaN step fails both comparisons of a clamp; it is taken as too small.
    if (!(fixedTimestep >= kMinimumFixedTimestep))
        fixedTimestep = kMinimumFixedTimestep;
    else if (fixedTimestep > kMaximumFixedTimestep)
        fixedTimestep = kMaximumFixedTimestep;
    if (!(m_MaximumTimestep >= fixedTimestep))
        m_MaximumTimestep = fixedTimestep;
    // A frame grants the maximum step times the scale over the fixed step in fixed steps: endless
    // or unbounded settings would let that loop never end. The maximum step is kept at most 10 s
    // and the scale within [0, 100].
    if (m_MaximumTimestep > kMaximumFixedTimestep)
        m_MaximumTimestep = kMaximumFixedTimestep;
    if (std::isnan(m_TimeScale))
        m_TimeScale = 1.0F;
    m_TimeScale = std::clamp(m_TimeScale, 0.0F, kMaximumTimeScale);
}

void TimeManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    m_FixedTime.smoothDeltaTime = m_FixedTime.deltaTime;
    m_FixedTime.inverseDeltaTime = 1.0F / m_FixedTime.deltaTime;
}

void TimeManager::SetFixedTimestep(float step)
{
    m_FixedTime.deltaTime = step;
    CheckConsistency();
    PostLoad(kPostLoadCreatedFromCode);
}

void TimeManager::SetMaximumTimestep(float step)
{
    m_MaximumTimestep = step;
    CheckConsistency();
}

void TimeManager::Update()
{
    using namespace TimeManagerDetail;
    ++m_FrameCount;
    ++m_RenderFrameCount;
    m_FixedStepsThisFrame = 0;
    if (m_TimeFrozen)
        return;

    const double now = ReadClock();
    const double unscaled = now - m_RealtimeStartup;
    m_UnscaledDeltaTime = unscaled - m_UnscaledTime;
    m_UnscaledTime = unscaled;

    const double current = m_DynamicTime.time;
    const float scale = m_TimeScale;
    double next;
    if (m_CaptureFramerate >= 1)
        next = current + double((1.0F / float(m_CaptureFramerate)) * scale);
    else if (m_FirstFrame)
    {
        // The first frame after a reset has no time step.
        m_FirstFrame = false;
        return;
    }
    else if (m_UseDefaultStep)
        next = current + double(kDefaultFrameStep * scale);
    else
    {
        const double elapsed = (now - m_ZeroTime) - current;
        if (elapsed > double(m_MaximumTimestep))
            next = current + double(m_MaximumTimestep * scale);
        else if (elapsed < kMinimumFrameStep)
            next = current + kMinimumFrameStep * double(scale);
        else if (std::fabs(scale - 1.0F) > 0.000001F)
            next = current + double(float(elapsed) * scale);
        else
            // At scale 1 game time is real time since the zero point, so that it never drifts.
            next = now - m_ZeroTime;
    }

    m_DynamicTime.previousTime = current;
    m_DynamicTime.time = next;
    m_DynamicTime.deltaTime = float(next - current);
    m_DynamicTime.inverseDeltaTime = m_DynamicTime.deltaTime > 0.00001F ? 1.0F / m_DynamicTime.deltaTime : 1.0F;
    SmoothDeltaTime(m_DynamicTime);
    m_ActiveTime = m_DynamicTime;
    // Time lost to clamping is skipped for good.
    m_ZeroTime = now - next;
    if (m_UseDefaultStep)
    {
        m_UseDefaultStep = false;
        m_DynamicTime.smoothingWeight = 0.0F;
    }
}

bool TimeManager::StepFixedTime()
{
    const double next = m_FixedTime.time + double(m_FixedTime.deltaTime);
    if (next > m_DynamicTime.time && !m_FirstFixedFrame)
    {
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    if (m_FixedStepsThisFrame >= kMaximumFixedStepsPerFrame && !m_FirstFixedFrame)
    {
        const double step = double(m_FixedTime.deltaTime);
        m_FixedTime.time += std::floor((m_DynamicTime.time - m_FixedTime.time) / step) * step;
        m_ActiveTime = m_DynamicTime;
        m_InFixedStep = false;
        return false;
    }
    ++m_FixedStepsThisFrame;
    m_FixedTime.previousTime = m_FixedTime.time;
    if (!m_FirstFixedFrame)
        m_FixedTime.time = next;
    m_ActiveTime = m_FixedTime;
    m_InFixedStep = true;
    m_FirstFixedFrame = false;
    return true;
}

void TimeManager::ResetTime(bool playing)
{
    m_DynamicTime.time = 0.0;
    m_DynamicTime.previousTime = 0.0;
    m_DynamicTime.smoothDeltaTime = 0.0F;
    m_DynamicTime.smoothingWeight = 0.0F;
    m_DynamicTime.deltaTime = playing ? TimeManagerDetail::kDefaultFrameStep : 0.0F;
    m_DynamicTime.inverseDeltaTime = playing ? 1.0F / TimeManagerDetail::kDefaultFrameStep : 0.0F;

    m_FixedTime.time = 0.0;
    m_FixedTime.previousTime = 0.0;
    m_FixedTime.inverseDeltaTime = 1.0F / m_FixedTime.deltaTime;

    m_ActiveTime = m_DynamicTime;
    m_FirstFrame = true;
    m_UseDefaultStep = true;
    m_FirstFixedFrame = true;
    m_InFixedStep = false;
    m_FixedStepsThisFrame = 0;
    m_FrameCount = 0;
    m_RenderFrameCount = 0;

    const double now = ReadClock();
    m_ZeroTime = now;
    m_RealtimeStartup = now;
    m_CaptureFramerate = 0;
    m_SceneLoadOffset = 0.0;
    m_UnscaledTime = 0.0;
    m_UnscaledDeltaTime = 0.0;
}

void TimeManager::OnSceneLoaded()
{
    m_SceneLoadOffset = -m_DynamicTime.time;
    m_FirstFrame = true;
    m_UseDefaultStep = true;
}

double TimeManager::GetRealtimeSinceStartup() const
{
    return ReadClock() - m_RealtimeStartup;
}

template<typename TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep", kNotEditableMetaFlag);
        transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", kNotEditableMetaFlag);
        transfer.Transfer(m_TimeScale, "m_TimeScale", kNotEditableMetaFlag);
    }
}

ORVEX_IMPLEMENT_SERIALIZE(TimeManager)

TimeManager& GetTimeManager()
{
    return *static_cast<TimeManager*>(GetManagerFromTable(TimeManager::kManagerTableSlot));
}

TimeManager* GetTimeManagerIfExists()
{
    return static_cast<TimeManager*>(PeekManagerTable(TimeManager::kManagerTableSlot));
}
