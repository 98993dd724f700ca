#pragma once
// A thread's run loop. The main thread's loop drives the whole application: its timers fire there
// (the frame source among them), work posted from any thread runs there, and it sleeps while
// nothing is due.
//
// One turn runs, in order: the work posted before the turn began (in posting order), the timers
// that are due (earliest first), then the turn observers. The loop then sleeps until the next
// timer is due, work is posted, or Wake is called.
//
//   RunLoop& loop = RunLoop::Main();
//   int frames = loop.AddTimer(1.0 / 60.0, true, [] { RunOneFrame(); });
//   loop.Perform([] { StartLater(); });
//   loop.Run();                                   // until loop.Stop()

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class RunLoop
{
public:
    typedef std::chrono::steady_clock Clock;

    // The main thread's loop, made on first use.
    static RunLoop& Main();

    RunLoop();
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // Runs the work on the loop's thread at its next turn. Any thread.
    void Perform(std::function<void()> work);

    // A timer that fires first after the interval (seconds, at least a microsecond) and then every
    // interval while it repeats. A repeating timer that fell behind fires once and keeps its pace
    // from then on; missed firings are not made up. Answers the timer's id (never 0). Loop thread.
    int AddTimer(double intervalSeconds, bool repeats, std::function<void()> callback);
    // Changes a timer's interval; its next firing is one new interval from now.
    void SetTimerInterval(int timer, double intervalSeconds);
    // Stops a timer; an id that is gone or 0 is ignored. Safe inside the timer's own callback.
    void InvalidateTimer(int timer);
    bool IsTimerValid(int timer) const;

    // Called at the end of every turn. Answers an id for RemoveTurnObserver.
    int AddTurnObserver(std::function<void()> observer);
    void RemoveTurnObserver(int observer);

    // Runs turns until Stop is called; a Stop before Run makes Run return after one turn.
    void Run();
    // One turn; when nothing is due it first sleeps at most maxWaitSeconds (0: no sleep).
    void RunTurn(double maxWaitSeconds);
    // Ends Run after the current turn. Any thread.
    void Stop();
    bool IsStopped() const { return m_Stopped.load(); }

    // Ends the current or next sleep. Async-signal-safe (a signal handler may call it).
    void Wake();

private:
    struct Timer
    {
        std::shared_ptr<std::function<void()>> callback;
        Clock::duration interval;
        Clock::time_point nextFire;
        bool repeats;
    };

    void RunPostedWork();
    void FireDueTimers();
    void RunObservers();
    void Sleep(double maxWaitSeconds);

    int m_WakeFd;
    std::atomic<bool> m_Stopped{false};

    std::mutex m_PostedMutex;
    std::vector<std::function<void()>> m_Posted;

    std::map<int, Timer> m_Timers;
    int m_NextTimerId = 1;

    std::map<int, std::shared_ptr<std::function<void()>>> m_Observers;
    int m_NextObserverId = 1;
};
