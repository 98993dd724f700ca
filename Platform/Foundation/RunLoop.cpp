/*
 * Builds each turn from a poll on an eventfd, a swap of the posted queue, a sorted pass over the
 * due timers and a pass over a copy of the observers. Other threads reach the loop through the
 * mutex-guarded queue, the atomic stop flag and the descriptor; the timer and observer maps have
 * no lock and belong to the loop's thread. Perform and Stop change their state first and write the
 * descriptor second, so a loop about to sleep either sees the change or is woken by it.
 */
#include "Platform/Foundation/RunLoop.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace RunLoopDetail
{
RunLoop::Clock::duration ToDuration(double seconds)
{
    // Written as a negated comparison so that NaN, which fails every comparison, also ends up as a
    // microsecond.
    if (!(seconds >= 1e-6))
        seconds = 1e-6;
    // A day is far beyond any interval the application asks for and keeps the arithmetic safe.
    seconds = std::min(seconds, 86400.0);
    return std::chrono::duration_cast<RunLoop::Clock::duration>(std::chrono::duration<double>(seconds));
}
} // namespace RunLoopDetail

RunLoop& RunLoop::Main()
{
    // Never destroyed: timers and work may still be posted while the process exits.
    static RunLoop* s_Main = new RunLoop();
    return *s_Main;
}

// Non-blocking, so neither the write in Wake nor the read in Sleep can hang a thread.
RunLoop::RunLoop() : m_WakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

RunLoop::~RunLoop()
{
    if (m_WakeFd >= 0)
        close(m_WakeFd);
}

void RunLoop::Perform(std::function<void()> work)
{
    {
        std::lock_guard<std::mutex> lock(m_PostedMutex);
        m_Posted.push_back(std::move(work));
    }
    // Called after the lock is released, so the woken thread does not run straight into a held
    // mutex.
    Wake();
}

int RunLoop::AddTimer(double intervalSeconds, bool repeats, std::function<void()> callback)
{
    Timer timer;
    timer.callback = std::make_shared<std::function<void()>>(std::move(callback));
    timer.interval = RunLoopDetail::ToDuration(intervalSeconds);
    timer.nextFire = Clock::now() + timer.interval;
    timer.repeats = repeats;
    const int id = m_NextTimerId++;
    m_Timers.emplace(id, std::move(timer));
    return id;
}

void RunLoop::SetTimerInterval(int timer, double intervalSeconds)
{
    auto found = m_Timers.find(timer);
    if (found == m_Timers.end())
        return;
    found->second.interval = RunLoopDetail::ToDuration(intervalSeconds);
    found->second.nextFire = Clock::now() + found->second.interval;
}

void RunLoop::InvalidateTimer(int timer)
{
    m_Timers.erase(timer);
}

bool RunLoop::IsTimerValid(int timer) const
{
    return m_Timers.count(timer) != 0;
}

int RunLoop::AddTurnObserver(std::function<void()> observer)
{
    const int id = m_NextObserverId++;
    m_Observers.emplace(id, std::make_shared<std::function<void()>>(std::move(observer)));
    return id;
}

void RunLoop::RemoveTurnObserver(int observer)
{
    m_Observers.erase(observer);
}

void RunLoop::Run()
{
    // A day per sleep at most: every wake-up source interrupts it anyway.
    const double kLongestSleep = 86400.0;
    // The exchange consumes the stop request, so a later Run starts afresh instead of ending on an
    // old Stop.
    do
        RunTurn(kLongestSleep);
    while (!m_Stopped.exchange(false));
}

void RunLoop::RunTurn(double maxWaitSeconds)
{
    Sleep(maxWaitSeconds);
    RunPostedWork();
    FireDueTimers();
    RunObservers();
}

void RunLoop::Stop()
{
    m_Stopped.store(true);
    Wake();
}

void RunLoop::Wake()
{
    const uint64_t one = 1;
    // A full counter (never in practice) already means "awake"; nothing else can fail here.
    [[maybe_unused]] ssize_t written = write(m_WakeFd, &one, sizeof(one));
}

void RunLoop::RunPostedWork()
{
    std::vector<std::function<void()>> work;
    {
        // The lock covers just the swap. Work runs unlocked and may call Perform itself; what it
        // posts lands in the emptied queue and waits for the next turn.
        std::lock_guard<std::mutex> lock(m_PostedMutex);
        work.swap(m_Posted);
    }
    for (std::function<void()>& item : work)
        item();
}

void RunLoop::FireDueTimers()
{
    // One reading of the clock serves the whole pass. Ids are collected first because callbacks
    // may change the map, and a timer added by a callback waits for a later turn.
    const Clock::time_point now = Clock::now();
    std::vector<std::pair<Clock::time_point, int>> due;
    for (const auto& [id, timer] : m_Timers)
    {
        if (timer.nextFire <= now)
            due.emplace_back(timer.nextFire, id);
    }
    // Equal times fall back to the smaller id, so timers due at the same instant fire in the order
    // they were added.
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due)
    {
        auto found = m_Timers.find(id);
        if (found == m_Timers.end())
            continue; // invalidated by an earlier callback of this turn
        // The callback may invalidate its own timer: keep the function alive across the call.
        std::shared_ptr<std::function<void()>> callback = found->second.callback;
        if (found->second.repeats)
        {
            Timer& timer = found->second;
            // Stepping from the planned time avoids drift: with a 10 ms interval, a timer planned
            // for 100 and fired at 103 is next due at 110. Fired at 125, it would still be overdue
            // at 110, so it moves to 135.
            timer.nextFire += timer.interval;
            if (timer.nextFire <= now)
                timer.nextFire = now + timer.interval;
        }
        else
        {
            // Erased before the call, so a one-shot timer is already invalid inside its own
            // callback.
            m_Timers.erase(found);
        }
        (*callback)();
    }
}

void RunLoop::RunObservers()
{
    // The copy shares ownership of the functions, so an observer may remove itself while it runs.
    // One added now is first called next turn.
    std::vector<std::pair<int, std::shared_ptr<std::function<void()>>>> observers(m_Observers.begin(),
                                                                                  m_Observers.end());
    for (auto& [id, observer] : observers)
    {
        if (m_Observers.count(id) != 0)
            (*observer)();
    }
}

void RunLoop::Sleep(double maxWaitSeconds)
{
    {
        std::lock_guard<std::mutex> lock(m_PostedMutex);
        if (!m_Posted.empty())
            maxWaitSeconds = 0.0;
    }
    if (m_Stopped.load())
        maxWaitSeconds = 0.0;
    Clock::duration wait = RunLoopDetail::ToDuration(std::max(maxWaitSeconds, 0.0));
    // ToDuration raises zero to a microsecond, which the rounding below would turn into a 1 ms
    // sleep.
    if (maxWaitSeconds <= 0.0)
        wait = Clock::duration::zero();
    const Clock::time_point now = Clock::now();
    for (const auto& [id, timer] : m_Timers)
        wait = std::min(wait, std::max(timer.nextFire - now, Clock::duration::zero()));

    // Round up so that a timer is due when the sleep ends.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    // 1,200 microseconds become 2 ms; truncating to 1 ms would wake the loop too early and cost an
    // extra turn. The overdue timers clamped to zero above matter here too, since poll takes a
    // negative timeout as endless.
    const int timeoutMs = int(std::min<long long>((micros + 999) / 1000, 24LL * 3600 * 1000));
    pollfd wake = {m_WakeFd, POLLIN, 0};
    int ready = poll(&wake, 1, timeoutMs);
    if (ready > 0)
    {
        uint64_t count = 0;
        // Reading resets the eventfd's counter, so any number of earlier wake-ups costs one short
        // sleep. Left unread, it would make every later poll return at once.
        [[maybe_unused]] ssize_t got = read(m_WakeFd, &count, sizeof(count));
    }
}
