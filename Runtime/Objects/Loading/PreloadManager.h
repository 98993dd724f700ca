#pragma once
// Runs every background loading job of the engine. Operations wait in a queue; the loading thread
// "OrvexPreload" performs them one at a time, highest priority first (equal priorities in queue
// order), and the main thread integrates them strictly in the order the thread picked them,
// within a per-frame time budget set by the loading thread's priority. A caller that needs the
// loading done at once blocks the main thread until everything is integrated.
//
//   GetPreloadManager().AddToQueue(operation);      // main thread, by the operation's creator
//   GetPreloadManager().UpdatePreloading();         // main thread, once per frame (player loop)
//   StopPreloadManager();                           // quit request: picked operations finish,
//                                                   // queued ones are dropped
//   ReleasePreloadManager();                        // player clean-up
//
// The thread is started by the first integration step after something was queued, and lives
// until the stop. Each of the two lists holds one reference to each of its operations.

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

class PreloadManagerOperation;

class PreloadManager
{
public:
    PreloadManager();
    // Stops the thread (see Stop) before the lists go.
    ~PreloadManager();
    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes a reference to the operation, appends it to the queue and wakes the loading thread.
    void AddToQueue(PreloadManagerOperation* operation);

    // The per-frame integration. Blocks until everything is integrated when any listed operation
    // must complete next frame; otherwise integrates within the budget of the thread's priority
    // and never waits for the loading thread.
    void UpdatePreloading();
    // Blocks until the queue and the in-progress list are empty, integrating as it goes (scene
    // activations held back are forced). The loading thread runs at high priority meanwhile.
    void WaitForAllAsyncOperationsToComplete();
    // True while an operation is queued or not yet integrated.
    bool IsLoading();

    // Ends the loading thread: the operations it already picked are performed and integrated
    // (held-back activations forced); those still queued are dropped: they never become done,
    // their waiter is cleaned up without being resumed. An operation queued afterwards starts the
    // thread again.
    void Stop();

    // The per-frame budget in whole milliseconds for a loading-thread priority (ThreadPriority).
    static int GetIntegrationBudgetForPriority(int priority);

    // Below normal from construction.
    int GetLoadingThreadPriority() const { return m_Thread.GetPriority(); }
    void SetLoadingThreadPriority(int priority) { m_Thread.SetPriority(priority); }
    bool IsLoadingThreadRunning() const { return m_Thread.IsRunning(); }

private:
    enum StepFlags
    {
        kStepStopping = 1 << 0,
        // Integrates a scene even while its activation is held back.
        kStepForced = 1 << 1,
    };

    // Integrates the first picked operation once it is ready; true when it completed.
    bool UpdatePreloadingSingleStep(int flags, int budgetMilliseconds);
    void StartThreadIfNeeded(bool stopping);

    // The loading thread's side.
    static void* LoadingThreadMain(void* userData);
    PreloadManagerOperation* PopNextOperation();
    void RunOneOperation();

    Thread m_Thread;
    // One signal per queued operation and one for the stop.
    Semaphore m_WakeSemaphore;
    // Signalled after integrating an operation that holds the loading thread.
    Semaphore m_IntegrationSemaphore;
    // Guards the two lists only; never held while an operation works.
    Mutex m_Mutex;
    // Not yet picked by the loading thread.
    dynamic_array<PreloadManagerOperation*> m_Queue;
    // Picked, in picking order, until the main thread has integrated them.
    dynamic_array<PreloadManagerOperation*> m_InProgress;
    // Taken on the main thread at thread start; the loading thread attaches with it.
    ScriptingDomainPtr m_RootDomain;
};

// The process's manager, created on first use (its thread is not started until work is queued).
PreloadManager& GetPreloadManager();
// Stops the manager when it exists.
void StopPreloadManager();
// Destroys the manager and forgets it.
void ReleasePreloadManager();
