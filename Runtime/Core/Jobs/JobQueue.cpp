#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Jobs/JobRecords.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/AtomicQueue.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/SpinWait.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Core/Kernel/Threads/WorkStealingQueue.h"
#include "Runtime/Core/Kernel/Time/Clock.h"

#include <algorithm>
#include <new>

namespace JobQueueDetail
{
// Rounds an idle worker looks for work before it sleeps (a few tenths of a millisecond, see
// IdleWait): long enough for the next job of a stream of jobs, short enough that a burst of jobs
// once a frame does not keep every worker busy looking for the next one for a millisecond.
const int kWorkerSpinRounds = 80;

// Stealing policy of idle workers (see JobQueue::WorkerLoop).
const UInt64 kSmallStolenGroupNanoseconds = 1000;
const UInt64 kMinStealPauseNanoseconds = 1000;
const UInt64 kMaxStealPauseNanoseconds = 64000;

// An idle worker's pause between two looks for work doubles every 16 rounds, from 16 pauses to
// 256: each look reads the other threads' deques, and every such read makes the owner's next push
// or pop wait for its cache line to come back, which a thread that schedules and waits in a tight
// loop pays on every job. Every 64th round gives the processor away.
inline void IdleWait(int round)
{
    if ((round & 63) == 0)
    {
        YieldToOtherThreads();
        return;
    }
    const int pauses = 16 << std::min(round / 16, 4);
    for (int i = 0; i < pauses; ++i)
        SpinPause();
}

inline bool IsPendingOrRunning(UInt64 tag, UInt64 fenceId)
{
    return tag == fenceId - 2 || tag == fenceId - 1;
}

inline JobEntry* FirstEntry(const JobGroup* group)
{
    return static_cast<JobEntry*>(group->jobList.Peek());
}

// The deques a thread owns, by the serial of their queue. A worker owns one deque of its queue
// for its life; other threads give theirs back when they end.
struct DequeBinding
{
    UInt64 serial;
    WorkStealingQueue* deque;
    int slot;
    bool external;
};
const int kMaxDequeBindings = 8;
thread_local constinit DequeBinding t_DequeBindings[kMaxDequeBindings] = {};

// Queues that exist, so that an ending thread gives its deques back only to those.
Mutex s_LiveQueuesMutex;
JobQueue* s_LiveQueues = nullptr;
std::atomic<UInt64> s_NextSerial{1};

// Where idle workers start looking for groups to steal, different for every attempt.
thread_local UInt32 t_StealCursor = 0;
}

struct alignas(64) JobQueue::DequeSlot
{
    WorkStealingQueue queue;
    // Set while an external deque has an owner.
    std::atomic<bool> claimed{false};
};

struct JobQueueThreadExit
{
    ~JobQueueThreadExit() { JobQueue::ReleaseDequesOfExitingThread(); }
};

namespace JobQueueDetail
{
thread_local JobQueueThreadExit t_JobQueueThreadExit;
}

JobQueue::JobQueue(int workerCount, const char* threadName, const char* poolName)
    : m_ReadyStack(nullptr), m_GroupQueue(nullptr), m_MainThreadQueue(nullptr), m_WorkerCount(0), m_Workers(nullptr),
      m_WorkerSlots(std::max(workerCount, 0)), m_WakeCount(0), m_WakeMaximum(0), m_Quit(0), m_Busy(0),
      m_PoolName(poolName), m_Deques(nullptr), m_DequeCount(0), m_NextWorkerDeque(0),
      m_Serial(JobQueueDetail::s_NextSerial.fetch_add(1)), m_NextLive(nullptr)
{
    RetainJobRecordPools();
    m_ReadyStack = ORVEX_NEW(AtomicStack, kMemThread)();
    m_GroupQueue = ORVEX_NEW(AtomicQueue, kMemThread)(NewJobQueueNode());
    m_MainThreadQueue = ORVEX_NEW(AtomicQueue, kMemThread)(NewJobQueueNode());
    const int dequeCount = m_WorkerSlots + kExternalDeques;
    m_Deques = static_cast<DequeSlot*>(
        ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(DequeSlot) * size_t(dequeCount), alignof(DequeSlot)));
    for (int i = 0; i < dequeCount; ++i)
        new (&m_Deques[i]) DequeSlot();
    m_DequeCount = dequeCount;
    {
        ScopedMutexLock lock(JobQueueDetail::s_LiveQueuesMutex);
        m_NextLive = JobQueueDetail::s_LiveQueues;
        JobQueueDetail::s_LiveQueues = this;
    }
    if (m_WorkerSlots == 0)
        return;

    m_Workers = static_cast<Thread*>(ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * m_WorkerSlots, alignof(Thread)));
    for (int i = 0; i < m_WorkerSlots; ++i)
        new (&m_Workers[i]) Thread();
    // A worker that cannot be started is left out: the queue runs with the ones that started.
    int started = 0;
    for (int i = 0; i < m_WorkerSlots; ++i)
    {
        m_Workers[started].SetName(threadName);
        if (m_Workers[started].Run(WorkerLoop, this))
            ++started;
    }
    m_WakeMaximum.store(started);
    m_WorkerCount.store(started);
}

JobQueue::~JobQueue()
{
    Shutdown();
    for (int i = 0; i < m_WorkerSlots; ++i)
        m_Workers[i].~Thread();
    ORVEX_FREE(kMemThread, m_Workers);
    {
        ScopedMutexLock lock(JobQueueDetail::s_LiveQueuesMutex);
        JobQueue** link = &JobQueueDetail::s_LiveQueues;
        while (*link != this)
            link = &(*link)->m_NextLive;
        *link = m_NextLive;
    }
    // Groups still in the deques are dropped like those left in the group queue.
    for (int i = 0; i < m_DequeCount; ++i)
        m_Deques[i].~DequeSlot();
    ORVEX_FREE(kMemThread, m_Deques);
    // The queues' dummy nodes are job records: the record pools free them.
    ORVEX_DELETE(m_MainThreadQueue, kMemThread);
    ORVEX_DELETE(m_GroupQueue, kMemThread);
    ORVEX_DELETE(m_ReadyStack, kMemThread);
    ReleaseJobRecordPools();
}

void JobQueue::Shutdown()
{
    int running = 0;
    if (!m_Quit.compare_exchange_strong(running, 1))
        return;
    int workers = m_WorkerCount.load();
    WakeWorkers(UInt32(workers));
    for (int i = 0; i < workers; ++i)
        m_Workers[i].WaitForExit(true);
    // From here on, waits release queued groups themselves.
    m_WorkerCount.store(0);
    m_WakeMaximum.store(0);
    while (ExecuteMainThreadJob())
    {
    }
}

void JobQueue::SetWorkerPriority(int priority)
{
    for (int i = 0, count = m_WorkerCount.load(); i < count; ++i)
        m_Workers[i].SetPriority(priority);
}

// ---- scheduling

void JobQueue::PrepareFence(JobFence& fence)
{
    if (!fence.IsEmpty())
        WaitForFence(fence);
    fence.Clear();
}

JobGroup* JobQueue::CreateGroup(int jobCount, const JobFence& dependency)
{
    JobGroup* group = AcquireJobGroup();
    JobEntry* first = &group->firstEntry;
    JobEntry* last = first;
    for (int i = 1; i < jobCount; ++i)
    {
        JobEntry* entry = AcquireJobEntry();
        entry->group = group;
        last->SetNext(entry);
        last = entry;
    }
    last->SetNext(nullptr);
    group->lastEntry = last;
    group->count.store(UInt32(jobCount), std::memory_order_relaxed);
    group->combine = nullptr;
    group->combineData = nullptr;
    // A dependency that is already done is no dependency (it stays done).
    bool waits = !IsFenceDone(dependency);
    group->dependency = waits ? dependency.group : nullptr;
    group->dependencyId = waits ? dependency.id : 0;
    // No other thread changes the list of a recycled group: the tag stays, the head is set. The
    // group's fields reach other threads with the queue or fence that hands the group over.
    group->jobList.SetHead(first);
    return group;
}

void JobQueue::ScheduleGroup(JobGroup* group, int flags, JobFence& fence)
{
    int mode = flags & ~kJobNoImplicitDependency;
    TaggedNodePointer list = group->jobList.Load();
    JobEntry* first = static_cast<JobEntry*>(list.node);
    fence.group = group;
    fence.id = list.tag + 2;
    group->mode.store(mode, std::memory_order_relaxed);
    UInt32 jobCount = group->PendingJobCount();

    switch (mode)
    {
        case kJobModeImmediate:
            group->jobList.Reset(nullptr, list.tag + 1);
            if (group->dependency != nullptr)
                AttachChain(first, group->lastEntry, jobCount, group->dependency, group->dependencyId);
            else
                PushReady(first, group->lastEntry, jobCount);
            break;
        case kJobModeMainThread:
            // Marked running at once and its entries kept on its node: no other thread may
            // release a main-thread group, and groups that depend on it wait in its list.
            group->jobList.Reset(nullptr, list.tag + 1);
            group->queueNode->SetData(1, first);
            group->count.store(jobCount | kJobQueuedReference, std::memory_order_relaxed);
            m_MainThreadQueue->Enqueue(group->queueNode);
            break;
        default:
            // Not visible to any other thread yet: the queued reference needs no atomic change.
            group->count.store(jobCount | kJobQueuedReference, std::memory_order_relaxed);
            if (WorkStealingQueue* own = OwnDeque(true); own != nullptr && own->Push(group))
                WakeWorkers(jobCount);
            else
                EnqueueGroups(group->queueNode, group->queueNode, jobCount);
            break;
    }
}

void JobQueue::EnqueueGroups(AtomicNode* first, AtomicNode* last, UInt32 jobCount)
{
    m_GroupQueue->EnqueueAll(first, last);
    WakeWorkers(jobCount);
}

void JobQueue::ScheduleJob(JobFence& fence, JobFunc* job, void* userData, int flags)
{
    ScheduleJobDepends(fence, job, userData, JobFence(), flags);
}

void JobQueue::ScheduleJobDepends(JobFence& fence, JobFunc* job, void* userData, const JobFence& dependency, int flags)
{
    // Copied first: the dependency may be the very fence that receives the new group.
    JobFence dependsOn = dependency;
    PrepareFence(fence);
    JobGroup* group = CreateGroup(1, dependsOn);
    group->firstEntry.Set(job, userData, 0);
    ScheduleGroup(group, flags, fence);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                                  int flags)
{
    ScheduleJobForEachDepends(fence, job, userData, count, combine, JobFence(), flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobFunc* job, void* userData, int count,
                                         JobCombineFunc* combine, const JobFence& dependency, int flags)
{
    JobFence dependsOn = dependency;
    PrepareFence(fence);
    if (count <= 0)
        return;
    JobGroup* group = CreateGroup(count, dependsOn);
    UInt32 index = 0;
    for (JobEntry* entry = JobQueueDetail::FirstEntry(group); entry != nullptr; entry = entry->NextEntry())
    {
        entry->Set(job, userData, index++ | kJobLoopIndexBit);
    }
    group->combine = combine;
    group->combineData = userData;
    ScheduleGroup(group, flags, fence);
}

void JobQueue::ScheduleJobList(JobFence& fence, const JobListItem* jobs, int count, int flags)
{
    ScheduleJobListDepends(fence, jobs, count, JobFence(), flags);
}

void JobQueue::ScheduleJobListDepends(JobFence& fence, const JobListItem* jobs, int count, const JobFence& dependency,
                                      int flags)
{
    if (count <= 0)
        return;
    JobFence dependsOn = dependency;
    PrepareFence(fence);
    JobGroup* group = CreateGroup(count, dependsOn);
    const JobListItem* item = jobs;
    for (JobEntry* entry = JobQueueDetail::FirstEntry(group); entry != nullptr; entry = entry->NextEntry(), ++item)
    {
        entry->Set(item->job, item->userData, 0);
    }
    ScheduleGroup(group, flags, fence);
}

// ---- releasing and running

// Moves a pending group to running on this thread. Without a dependency its first job runs here
// and the others go to the ready stack; with one, its jobs wait in the dependency's list.
// amount is what a finished job subtracts from the count: one job, plus the queued reference
// when the caller took the group from the group queue. True when this completed the group.
bool JobQueue::ReleaseGroup(JobGroup* group, AtomicNode* head, UInt64 tag, UInt32 amount)
{
    if (head != nullptr && group->jobList.Take(head, tag) != nullptr)
    {
        JobEntry* first = static_cast<JobEntry*>(head);
        UInt32 jobCount = group->PendingJobCount();
        if (group->dependency != nullptr)
        {
            AttachChain(first, group->lastEntry, jobCount, group->dependency, group->dependencyId);
        }
        else
        {
            if (JobEntry* second = first->NextEntry())
                PushReady(second, group->lastEntry, jobCount - 1);
            return ExecuteJob(first, tag + 2, amount);
        }
    }
    // Another thread released the group, or its jobs now wait for the dependency.
    if (amount & kJobQueuedReference)
        DropQueuedReference(group);
    return false;
}

// Places a released chain of entries: on the ready stack when the dependency is done, else in
// the dependency's list, whence its completion releases them. A pending dependency is released
// on the way, its own chain placed the same way against its own dependency.
void JobQueue::AttachChain(JobEntry* first, JobEntry* last, UInt32 count, JobGroup* dependency, UInt64 dependencyId)
{
    while (dependency != nullptr)
    {
        TaggedNodePointer list = dependency->jobList.Load();
        UInt64 tag = list.tag;
        if (tag == dependencyId - 2)
        {
            if (list.node != nullptr && dependency->jobList.Take(list.node, tag) != nullptr)
            {
                // The dependency cannot complete while its jobs are in our hands: the add holds.
                dependency->jobList.Add(first, last, tag + 1);
                first = static_cast<JobEntry*>(list.node);
                last = dependency->lastEntry;
                count = dependency->PendingJobCount();
                dependencyId = dependency->dependencyId;
                dependency = dependency->dependency;
                continue;
            }
            tag = dependencyId - 1;
        }
        if (tag == dependencyId - 1 && dependency->jobList.Add(first, last, dependencyId - 1))
            return;
        break;
    }
    PushReady(first, last, count);
}

bool JobQueue::ExecuteJob(JobEntry* entry, UInt64 nextTag, UInt32 amount)
{
    JobGroup* group = entry->group;
    JobFunc* job = entry->GetJob();
    void* userData = entry->GetUserData();
    UInt32 index = entry->GetIndex() & ~kJobLoopIndexBit;
    // The first entry lives in the group and is recycled with it.
    if (entry != &group->firstEntry)
        RecycleJobEntry(entry);

    if (group->dependency != nullptr)
        WaitForFence(JobFence{group->dependency, group->dependencyId});

    job(userData, index);

    // Only holders of a part of the count change it: a thread that holds all of it (the last job
    // and the queued reference) is alone and needs no locked instruction.
    UInt32 remaining;
    if (group->count.load(std::memory_order_acquire) == amount)
    {
        group->count.store(0, std::memory_order_relaxed);
        remaining = 0;
    }
    else
        remaining = group->count.fetch_sub(amount) - amount;
    if ((remaining & ~kJobQueuedReference) != 0)
        return false;

    // The group's last job: combine, let the fences pass, release the groups that waited.
    if (group->combine != nullptr)
        group->combine(group->combineData);
    AtomicNode* waiting = group->jobList.Clear(nextTag);
    if (waiting != nullptr)
    {
        UInt32 waitingCount = 1;
        AtomicNode* last = waiting;
        for (AtomicNode* next = last->Next(); next != nullptr; next = next->Next(), ++waitingCount)
            last = next;
        PushReady(static_cast<JobEntry*>(waiting), static_cast<JobEntry*>(last), waitingCount);
    }
    // With the queued reference still held, whoever drops it recycles the group.
    if (remaining == 0)
        RecycleJobGroup(group);
    return true;
}

void JobQueue::DropQueuedReference(JobGroup* group)
{
    UInt32 remaining = group->count.fetch_add(kJobQueuedReference) + kJobQueuedReference;
    if (remaining != 0)
        return;
    // The completing thread may not have moved the tag on yet.
    while (group->jobList.Tag() & 1)
        SpinPause();
    RecycleJobGroup(group);
}

void JobQueue::PushReady(JobEntry* first, JobEntry* last, UInt32 count)
{
    m_ReadyStack->PushAll(first, last);
    WakeWorkers(count);
}

bool JobQueue::ExecuteReadyJob()
{
    JobEntry* entry = static_cast<JobEntry*>(m_ReadyStack->Pop());
    if (entry == nullptr)
        return false;
    // The entry's group is running (odd tag) until this entry finished.
    ExecuteJob(entry, entry->group->jobList.Tag() + 1, 1);
    return true;
}

// A group taken from a queue or deque comes with its queued reference: release it when it is
// still pending, else just drop the reference.
void JobQueue::RunTakenGroup(JobGroup* group)
{
    TaggedNodePointer list = group->jobList.Load();
    if (list.node != nullptr && (list.tag & 1) == 0)
        ReleaseGroup(group, list.node, list.tag, 1 | kJobQueuedReference);
    else
        DropQueuedReference(group);
}

bool JobQueue::TakeQueuedGroup()
{
    // Idle workers poll here: an empty queue is seen without writing shared state.
    if (m_GroupQueue->IsEmpty())
        return false;
    m_Busy.fetch_add(1);
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node != nullptr)
    {
        JobGroup* group = GroupOfNode(node);
        group->queueNode = node;
        RunTakenGroup(group);
    }
    m_Busy.fetch_sub(1);
    return node != nullptr;
}

bool JobQueue::RunOwnGroup(WorkStealingQueue* own)
{
    JobGroup* group = own != nullptr ? static_cast<JobGroup*>(own->Pop()) : nullptr;
    if (group == nullptr)
        return false;
    RunTakenGroup(group);
    return true;
}

// What an idle worker remembers of its last steal (see WorkerLoop).
struct JobQueue::StealState
{
    int victim = -1;
    SInt64 top = 0;
    SInt64 bottom = 0;
    // Took the group from a deque that nobody else had touched since the worker's previous steal.
    bool quietVictim = false;
};

// Takes the oldest group of another thread's deque, trying every deque once from a place that
// changes with every attempt, so that thieves spread over their victims.
bool JobQueue::StealGroup(const WorkStealingQueue* own, StealState* state)
{
    const UInt32 count = UInt32(m_DequeCount);
    UInt32 index = (JobQueueDetail::t_StealCursor += 0x9E3779B9u) % count;
    for (UInt32 i = 0; i < count; ++i, index = index + 1 == count ? 0 : index + 1)
    {
        WorkStealingQueue& victim = m_Deques[index].queue;
        if (&victim == own || victim.IsEmpty())
            continue;
        const SInt64 top = victim.GetTop();
        const SInt64 bottom = victim.GetBottom();
        if (JobGroup* group = static_cast<JobGroup*>(victim.Steal()))
        {
            if (state != nullptr)
            {
                const bool quiet = state->victim == int(index) && state->top == top && state->bottom == bottom;
                *state = StealState{int(index), top + 1, bottom, quiet};
            }
            RunTakenGroup(group);
            return true;
        }
    }
    return false;
}

// Without workers nobody takes queued groups; each wait takes one, so that groups nobody waits
// for still run and their records come back. Its jobs go to the ready stack, not run here.
void JobQueue::DrainOneQueuedGroup()
{
    JobGroup* group = nullptr;
    if (AtomicNode* node = m_GroupQueue->Dequeue())
    {
        group = GroupOfNode(node);
        group->queueNode = node;
    }
    WorkStealingQueue* own = OwnDeque();
    if (group == nullptr && own != nullptr)
        group = static_cast<JobGroup*>(own->Pop());
    for (int i = 0; i < m_DequeCount && group == nullptr; ++i)
        group = static_cast<JobGroup*>(m_Deques[i].queue.Steal());
    if (group == nullptr)
        return;
    TaggedNodePointer list = group->jobList.Load();
    if (list.node != nullptr && (list.tag & 1) == 0 && group->jobList.Take(list.node, list.tag) != nullptr)
    {
        JobEntry* first = static_cast<JobEntry*>(list.node);
        if (group->dependency != nullptr)
            AttachChain(first, group->lastEntry, group->PendingJobCount(), group->dependency, group->dependencyId);
        else
            PushReady(first, group->lastEntry, group->PendingJobCount());
    }
    DropQueuedReference(group);
}

bool JobQueue::ExecuteOneJob()
{
    WorkStealingQueue* own = OwnDeque();
    return ExecuteReadyJob() || RunOwnGroup(own) || TakeQueuedGroup() || StealGroup(own);
}

bool JobQueue::ExecuteMainThreadJob()
{
    AtomicNode* node = m_MainThreadQueue->Dequeue();
    if (node == nullptr)
        return false;
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    UInt64 nextTag = group->jobList.Tag() + 1;
    JobEntry* entry = static_cast<JobEntry*>(node->Data(1));
    while (entry != nullptr)
    {
        JobEntry* next = entry->NextEntry();
        ExecuteJob(entry, nextTag, next != nullptr ? 1 : 1 | kJobQueuedReference);
        entry = next;
    }
    return true;
}

// ---- waiting

void JobQueue::SyncFence(JobFence& fence)
{
    WaitForFence(fence);
    fence.Clear();
}

bool JobQueue::IsFenceDone(const JobFence& fence)
{
    return fence.IsEmpty() || !JobQueueDetail::IsPendingOrRunning(fence.group->jobList.Tag(), fence.id);
}

// Runs ready jobs (and, for a main-thread group on the main thread, main-thread groups) until the
// group is done; releases the group itself when nobody did yet. While others run it, the waiting
// thread also runs the groups it queued itself, newest first.
void JobQueue::WaitForFence(const JobFence& fence)
{
    JobGroup* group = fence.group;
    if (group == nullptr)
        return;
    WorkStealingQueue* own = nullptr;
    bool ownLooked = false;
    int idleRounds = 0;
    for (;;)
    {
        TaggedNodePointer list = group->jobList.Load();
        if (!JobQueueDetail::IsPendingOrRunning(list.tag, fence.id))
            break;
        if (!ownLooked)
        {
            own = OwnDeque();
            ownLooked = true;
        }
        if (group->mode.load(std::memory_order_relaxed) == kJobModeMainThread)
        {
            // Only the main thread may run it; others run ready jobs until it did.
            if (CurrentThreadIsMainThread() && ExecuteMainThreadJob())
                continue;
        }
        else if (list.tag == fence.id - 2)
        {
            // Usually a group this thread queued itself, its newest or its oldest: taken from its
            // deque, it comes with its queued reference and leaves no slot behind for others to
            // drop. (A group that a thief takes first is run or dropped by the thief.)
            if (own != nullptr && own->PeekBottom() == group)
            {
                if (JobGroup* taken = static_cast<JobGroup*>(own->Pop()))
                    RunTakenGroup(taken);
                continue;
            }
            if (own != nullptr && own->PeekTop() == group)
            {
                if (JobGroup* taken = static_cast<JobGroup*>(own->Steal()))
                {
                    // Waits in the order of scheduling come for the next oldest group next.
                    if (const void* next = own->PeekTop())
                        __builtin_prefetch(next, 1);
                    RunTakenGroup(taken);
                }
                continue;
            }
            ReleaseGroup(group, list.node, list.tag, 1);
            continue;
        }
        if (ExecuteReadyJob() || RunOwnGroup(own))
            continue;
        SpinWait(++idleRounds);
    }
    if (m_WorkerCount.load(std::memory_order_relaxed) == 0)
        DrainOneQueuedGroup();
}

// ---- workers

void JobQueue::WakeWorkers(UInt32 count)
{
    int maximum = m_WakeMaximum.load(std::memory_order_relaxed);
    for (UInt32 i = 0; i < count && int(i) < maximum; ++i)
    {
        int current = m_WakeCount.load();
        do
        {
            if (current >= maximum)
                return;
        } while (!m_WakeCount.compare_exchange_weak(current, current + 1));
        if (current < 0)
            m_WakeSemaphore.Signal();
    }
}

void JobQueue::WaitForWake()
{
    int current = m_WakeCount.load();
    while (!m_WakeCount.compare_exchange_weak(current, current - 1))
    {
    }
    if (current <= 0)
        m_WakeSemaphore.WaitForSignal();
}

void* JobQueue::WorkerLoop(void* self)
{
    JobQueue* queue = static_cast<JobQueue*>(self);
    const int slot = queue->m_NextWorkerDeque.fetch_add(1);
    WorkStealingQueue* own = &queue->m_Deques[slot].queue;
    for (JobQueueDetail::DequeBinding& binding : JobQueueDetail::t_DequeBindings)
    {
        if (binding.serial == 0)
        {
            binding = JobQueueDetail::DequeBinding{queue->m_Serial, own, slot, false};
            break;
        }
    }
    int idleRounds = 0;
    // Stealing a group costs both sides cache misses worth about a microsecond, and its owner
    // runs it from its own cache when it waits for it. A worker whose stolen group ran for less
    // than that therefore waits before it steals again, twice as long after each such group (up
    // to a bound), unless nobody but itself had touched the deque since its previous steal: an
    // owner busy elsewhere leaves its small groups to the thieves.
    StealState stealState;
    UInt64 stealPause = 0;
    UInt64 stealAfter = 0;
    while (queue->m_Quit.load(std::memory_order_relaxed) == 0)
    {
        if (queue->ExecuteReadyJob() || queue->RunOwnGroup(own) || queue->TakeQueuedGroup())
        {
            idleRounds = 0;
            continue;
        }
        const UInt64 now = GetAbsoluteTicks();
        if (now >= stealAfter && queue->StealGroup(own, &stealState))
        {
            const UInt64 end = GetAbsoluteTicks();
            if (TicksToNanoseconds(end - now) < JobQueueDetail::kSmallStolenGroupNanoseconds && !stealState.quietVictim)
            {
                stealPause = std::clamp<UInt64>(2 * stealPause, JobQueueDetail::kMinStealPauseNanoseconds,
                                                JobQueueDetail::kMaxStealPauseNanoseconds);
                stealAfter = end + stealPause;
            }
            else
            {
                stealPause = 0;
                stealAfter = 0;
            }
            idleRounds = 0;
            continue;
        }
        // Jobs come in bursts: an idle worker keeps looking for a while (about a millisecond,
        // less and less often) before it sleeps, so that the next burst finds it awake and
        // scheduling needs no system call to wake it.
        if (++idleRounds < JobQueueDetail::kWorkerSpinRounds)
        {
            JobQueueDetail::IdleWait(idleRounds);
            continue;
        }
        idleRounds = 0;
        // A worker that is releasing a group may be about to push ready jobs.
        if (queue->m_Busy.load() == 0)
        {
            queue->WaitForWake();
            // Woken (or passed by a wake left from jobs others already ran): one more look, and
            // without work straight back to the wait instead of a new round of looking.
            idleRounds = JobQueueDetail::kWorkerSpinRounds - 1;
        }
        else
            YieldToOtherThreads();
    }
    return nullptr;
}

// ---- deques of the threads

int JobQueue::GetCurrentThreadNumber() const
{
    for (const JobQueueDetail::DequeBinding& binding : JobQueueDetail::t_DequeBindings)
        if (binding.serial == m_Serial && !binding.external)
            return binding.slot;
    return GetWorkerCount();
}

WorkStealingQueue* JobQueue::OwnDeque(bool claim)
{
    for (const JobQueueDetail::DequeBinding& binding : JobQueueDetail::t_DequeBindings)
        if (binding.serial == m_Serial)
            return binding.deque;
    return claim ? ClaimExternalDeque() : nullptr;
}

WorkStealingQueue* JobQueue::ClaimExternalDeque()
{
    JobQueueDetail::DequeBinding* free = nullptr;
    for (JobQueueDetail::DequeBinding& binding : JobQueueDetail::t_DequeBindings)
        if (binding.serial == 0 && free == nullptr)
            free = &binding;
    if (free == nullptr)
    {
        // Forget the bindings of queues that no longer exist.
        ScopedMutexLock lock(JobQueueDetail::s_LiveQueuesMutex);
        for (JobQueueDetail::DequeBinding& binding : JobQueueDetail::t_DequeBindings)
        {
            bool live = false;
            for (JobQueue* queue = JobQueueDetail::s_LiveQueues; queue != nullptr && !live; queue = queue->m_NextLive)
                live = queue->m_Serial == binding.serial;
            if (!live)
            {
                binding = JobQueueDetail::DequeBinding{};
                if (free == nullptr)
                    free = &binding;
            }
        }
        if (free == nullptr)
            return nullptr;
    }
    for (int slot = m_WorkerSlots; slot < m_DequeCount; ++slot)
    {
        std::atomic<bool>& claimed = m_Deques[slot].claimed;
        if (claimed.load(std::memory_order_relaxed) || claimed.exchange(true, std::memory_order_acquire))
            continue;
        (void)&JobQueueDetail::t_JobQueueThreadExit; // gives the deque back when the thread ends
        *free = JobQueueDetail::DequeBinding{m_Serial, &m_Deques[slot].queue, slot, true};
        return free->deque;
    }
    return nullptr;
}

// The next owner of a deque takes over the groups left in it; until then idle workers steal them.
void JobQueue::ReleaseDequesOfExitingThread()
{
    ScopedMutexLock lock(JobQueueDetail::s_LiveQueuesMutex);
    for (JobQueueDetail::DequeBinding& binding : JobQueueDetail::t_DequeBindings)
    {
        if (binding.external)
        {
            for (JobQueue* queue = JobQueueDetail::s_LiveQueues; queue != nullptr; queue = queue->m_NextLive)
                if (queue->m_Serial == binding.serial)
                    queue->m_Deques[binding.slot].claimed.store(false, std::memory_order_release);
        }
        binding = JobQueueDetail::DequeBinding{};
    }
}
