/*
 * Turns a repeating run-loop timer into paced calls of the target. The timer's callback holds this
 * object's address, so the destructor takes the timer off the loop.
 */
#include "Platform/QuartzCore/DisplayLink.h"

#include "Platform/Foundation/RunLoop.h"

#include <chrono>

DisplayLink::DisplayLink(std::function<void()> target) : m_Target(std::move(target)) {}

DisplayLink::~DisplayLink()
{
    Invalidate();
}

void DisplayLink::SetFrameInterval(int interval)
{
    // An interval of 2 gives 2 / 60, a call every thirtieth of a second.
    m_FrameInterval = interval < 1 ? 1 : interval;
    if (m_Loop != nullptr)
        m_Loop->SetTimerInterval(m_Timer, m_FrameInterval / kRefreshRate);
}

void DisplayLink::AddToRunLoop(RunLoop& loop)
{
    if (m_Invalidated || m_Loop != nullptr)
        return;
    m_Loop = &loop;
    m_Timer = loop.AddTimer(m_FrameInterval / kRefreshRate, true, [this] { Fire(); });
}

void DisplayLink::Invalidate()
{
    if (m_Loop != nullptr)
        m_Loop->InvalidateTimer(m_Timer);
    m_Loop = nullptr;
    m_Timer = 0;
    m_Invalidated = true;
}

void DisplayLink::Fire()
{
    if (m_Paused)
        return;
    // Stamped before the call, so the target reads its own frame's time.
    m_Timestamp = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    m_Target();
}
