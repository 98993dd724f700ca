#pragma once
// A frame source tied to the screen's refresh: it calls its target once every `frame interval`
// refreshes of a 60 Hz screen, on the run loop it was added to. On this machine the refresh is a
// run-loop timer paced to the interval.
//
//   DisplayLink link([] { RunOneFrame(); });
//   link.SetFrameInterval(2);          // 30 frames a second
//   link.AddToRunLoop(RunLoop::Main());
//   ...
//   link.Invalidate();

#include <functional>

class RunLoop;

class DisplayLink
{
public:
    static constexpr double kRefreshRate = 60.0;

    explicit DisplayLink(std::function<void()> target);
    ~DisplayLink();
    DisplayLink(const DisplayLink&) = delete;
    DisplayLink& operator=(const DisplayLink&) = delete;

    // Refreshes per call, at least 1 (smaller values are taken as 1).
    void SetFrameInterval(int interval);
    int GetFrameInterval() const { return m_FrameInterval; }

    // Starts calling the target on that loop; a link is on one loop at most.
    void AddToRunLoop(RunLoop& loop);
    // A paused link stays on its loop without calling its target.
    void SetPaused(bool paused) { m_Paused = paused; }
    bool IsPaused() const { return m_Paused; }
    // Leaves the loop for good.
    void Invalidate();
    bool IsValid() const { return !m_Invalidated; }

    // Seconds between two refreshes, and the monotonic time (seconds) of the last call.
    double GetDuration() const { return 1.0 / kRefreshRate; }
    double GetTimestamp() const { return m_Timestamp; }

private:
    void Fire();

    std::function<void()> m_Target;
    RunLoop* m_Loop = nullptr;
    int m_Timer = 0;
    int m_FrameInterval = 1;
    bool m_Paused = false;
    bool m_Invalidated = false;
    double m_Timestamp = 0.0;
};
