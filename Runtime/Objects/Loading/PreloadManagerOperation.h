#pragma once
// An asynchronous operation run by the preload manager: Perform on the loading thread, then the
// integration steps on the main thread. Its state is the hand-over between the two threads:
// queued (also while Perform runs) -> performed (published by the loading thread after Perform)
// -> done (published by the main thread after the integration).

#include "Runtime/Objects/Loading/AsyncOperation.h"

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State
    {
        kStateQueued = 0,
        kStatePerformed = 1,
        kStateDone = 2,
    };

    State GetState() const { return State(m_State.load()); }

    bool IsDone() const override { return GetState() == kStateDone; }
    float GetProgress() const override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() const override { return m_Priority.load(std::memory_order_relaxed); }
    void SetPriority(int priority) override { m_Priority.store(priority, std::memory_order_relaxed); }

    // The work of the loading thread.
    virtual void Perform() = 0;
    // Main-thread work that may be spread over several frames, and may run while Perform is still
    // under way; true once nothing is left. The budget is in whole milliseconds.
    virtual bool IntegrateTimeSliced(int budgetMilliseconds) { return true; }
    // The last main-thread step, run once after IntegrateTimeSliced answered true.
    virtual void IntegrateMainThread() {}
    // True makes the next per-frame integration block until every queued operation is done.
    virtual bool MustCompleteNextFrame() { return false; }
    // False holds the loading thread after this operation's Perform until the main thread has
    // integrated it. Must answer the same on both threads.
    virtual bool CanLoadingThreadContinue() { return true; }

protected:
    PreloadManagerOperation() : m_State(kStateQueued), m_Priority(0), m_Progress(0.0f) {}

    void SetProgress(float progress) { m_Progress.store(progress, std::memory_order_relaxed); }

private:
    friend class PreloadManager;

    // Sequentially consistent: everything written before the store is seen by the thread that
    // reads the new state.
    void SetState(State state) { m_State.store(state); }

    std::atomic<SInt32> m_State;
    // Set by the main thread, read by the loading thread when it picks the next operation.
    std::atomic<SInt32> m_Priority;
    // Written by the loading thread while it performs, read by the main thread.
    std::atomic<float> m_Progress;
};
