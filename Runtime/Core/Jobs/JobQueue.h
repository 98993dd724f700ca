#pragma once
// A pool of worker threads that run jobs, and the lock-free scheduler in front of it.
//
// Every scheduling call makes one job group of one or more jobs and hands back one JobFence for
// the whole group; a group may depend on one other group and then starts only after that group
// completed. A thread that waits for a fence runs ready jobs meanwhile and never blocks on the
// operating system; only idle workers sleep. After warm-up nothing allocates: groups, entries
// and queue nodes are recycled through pools.
//
// Every scheduling call takes the fence that receives the new group by reference; when that
// fence still names an unfinished group, the call first waits for it.
//
// Queued groups go to the scheduling thread's own deque: every worker has one, and up to
// kExternalDeques other threads (the main thread, loading threads) get one the first time they
// schedule; a thread that ends leaves its deque, with the groups still in it, to the next.
// Threads without a deque, and batches, use one shared group queue. A thread that waits for a
// pending group of its own takes it from either end of its deque; any other pending group it
// releases directly. While others run the group it waits for, it runs ready jobs and its own
// queued groups, newest first. Idle workers steal the oldest groups of the other deques, but
// hold back for a while after stolen groups that ran for less than the steal cost (see
// WorkerLoop): their owner runs such groups faster from its own cache.
//
// Order of completion of a group: its last job returns, then its combine function runs, then its
// fences pass, then the groups waiting for it are released. Code that sees a fence done therefore
// sees the combine function's results.
//
// Main-thread groups run only when the main thread calls ExecuteMainThreadJob or waits for that
// group's own fence; waiting for any other fence does not run them. A worker job that waits for a
// main-thread job therefore deadlocks while the main thread waits for that worker job: schedule
// such work so that the main thread never waits on a job that waits on the main thread.

#include "Platform/Posix/Semaphore.h"
#include "Runtime/Core/Jobs/JobFence.h"

#include <atomic>

class AtomicNode;
class AtomicQueue;
class AtomicStack;
class Thread;
class WorkStealingQueue;
struct JobEntry;

// One job of ScheduleJobList.
struct JobListItem
{
    JobFunc* job;
    void* userData;
};

class JobQueue
{
public:
    // Starts the workers (named threadName; fewer when a thread cannot be created). With no
    // workers, jobs run on the threads that wait for their fences.
    JobQueue(int workerCount, const char* threadName, const char* poolName);
    // Shuts the queue down first when that has not happened yet.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void ScheduleJob(JobFence& fence, JobFunc* job, void* userData, int flags = kJobModeQueued);
    // Runs after the dependency's group completed; an empty dependency means none.
    void ScheduleJobDepends(JobFence& fence, JobFunc* job, void* userData, const JobFence& dependency,
                            int flags = kJobModeQueued);
    // A parallel loop: job(userData, i) for i in 0 .. count - 1, then combine(userData) once
    // (combine may be null). A count of 0 schedules nothing: the fence is left empty.
    void ScheduleJobForEach(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                            int flags = kJobModeQueued);
    void ScheduleJobForEachDepends(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                                   const JobFence& dependency, int flags = kJobModeQueued);
    // count different jobs in one group; a count of 0 returns without touching the fence.
    void ScheduleJobList(JobFence& fence, const JobListItem* jobs, int count, int flags = kJobModeQueued);
    void ScheduleJobListDepends(JobFence& fence, const JobListItem* jobs, int count, const JobFence& dependency,
                                int flags = kJobModeQueued);

    // Returns when the fenced group is done (running jobs meanwhile), then clears the fence.
    void SyncFence(JobFence& fence);
    // True when the fence is empty or done; never waits.
    static bool IsFenceDone(const JobFence& fence);

    // Runs one ready job, or else releases one queued group; false when there was nothing to do.
    bool ExecuteOneJob();
    // Runs at most one main-thread group on the calling (main) thread; false when none waited.
    bool ExecuteMainThreadJob();

    int GetWorkerCount() const { return m_WorkerCount.load(std::memory_order_relaxed); }
    // The calling thread's place among the threads that run jobs: its worker's number (0 to the
    // worker count - 1) on a worker of this queue, the worker count on any other thread. The same
    // worker keeps its number for its life, so that a loop that gives every thread the same part
    // of its items each time finds them in that thread's cache.
    int GetCurrentThreadNumber() const;
    const char* GetPoolName() const { return m_PoolName; }
    // One of ThreadPriority, for every worker.
    void SetWorkerPriority(int priority);

    // Stops and joins the workers and runs the main-thread groups left; groups still queued are
    // dropped without running. Only the first call counts.
    void Shutdown();

    // Deques for threads other than the workers, given out on first scheduling.
    enum
    {
        kExternalDeques = 8
    };

private:
    friend class JobBatchDispatcher;
    friend struct JobQueueThreadExit;
    struct DequeSlot;

    JobGroup* CreateGroup(int jobCount, const JobFence& dependency);
    void ScheduleGroup(JobGroup* group, int flags, JobFence& fence);
    void PrepareFence(JobFence& fence);
    void WaitForFence(const JobFence& fence);
    bool ReleaseGroup(JobGroup* group, AtomicNode* head, UInt64 tag, UInt32 amount);
    void AttachChain(JobEntry* first, JobEntry* last, UInt32 count, JobGroup* dependency, UInt64 dependencyId);
    bool ExecuteJob(JobEntry* entry, UInt64 nextTag, UInt32 amount);
    bool ExecuteReadyJob();
    bool TakeQueuedGroup();
    bool RunOwnGroup(WorkStealingQueue* own);
    struct StealState;
    bool StealGroup(const WorkStealingQueue* own, StealState* state = nullptr);
    void RunTakenGroup(JobGroup* group);
    void DrainOneQueuedGroup();
    void DropQueuedReference(JobGroup* group);
    void PushReady(JobEntry* first, JobEntry* last, UInt32 count);
    void EnqueueGroups(AtomicNode* first, AtomicNode* last, UInt32 jobCount);

    // The calling thread's deque in this queue; null when it has none (and, with claim, when
    // none is free for it either). Only scheduling claims one: waiting needs none.
    WorkStealingQueue* OwnDeque(bool claim = false);
    WorkStealingQueue* ClaimExternalDeque();
    static void ReleaseDequesOfExitingThread();

    void WakeWorkers(UInt32 count);
    void WaitForWake();
    static void* WorkerLoop(void* queue);

    AtomicStack* m_ReadyStack;
    AtomicQueue* m_GroupQueue;
    AtomicQueue* m_MainThreadQueue;

    // Atomic: the workers start while the constructor still counts them.
    std::atomic<int> m_WorkerCount;
    Thread* m_Workers;
    int m_WorkerSlots;

    // Positive: stored wake-ups; negative: sleeping workers. At most the worker count.
    std::atomic<int> m_WakeCount;
    std::atomic<int> m_WakeMaximum;
    Semaphore m_WakeSemaphore;

    std::atomic<int> m_Quit;
    // Workers in the middle of releasing a group taken from the group queue.
    std::atomic<int> m_Busy;
    const char* m_PoolName;

    // One per worker slot, then kExternalDeques for other threads.
    DequeSlot* m_Deques;
    int m_DequeCount;
    std::atomic<int> m_NextWorkerDeque;
    // Tells this queue from an earlier one at the same address in threads' deque bindings.
    UInt64 m_Serial;
    JobQueue* m_NextLive; // in the list of live queues
};
