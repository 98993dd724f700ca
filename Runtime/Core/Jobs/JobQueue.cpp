#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Jobs/JobRecords.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/AtomicQueue.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Threads/ThreadId.h"

#include <algorithm>
#include <new>
#include <sched.h>

namespace JobQueueDetail
{
// Waiting threads give the processor to others when they find nothing to run.
inline void YieldToOtherThreads()
{
    sched_yield();
}

inline void SpinPause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Rounds an idle worker looks for work before it sleeps.
const int kWorkerSpinRounds = 2000;

// Pauses a little between two looks for work; every 64th round gives the processor away.
inline void SpinWait(int round)
{
    if ((round & 63) == 0)
    {
        YieldToOtherThreads();
        return;
    }
    for (int i = 0; i < 16; ++i)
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
}

JobQueue::JobQueue(int workerCount, const char* threadName, const char* poolName)
    : m_ReadyStack(nullptr)
    , m_GroupQueue(nullptr)
    , m_MainThreadQueue(nullptr)
    , m_WorkerCount(0)
    , m_Workers(nullptr)
    , m_WorkerSlots(std::max(workerCount, 0))
    , m_WakeCount(0)
    , m_WakeMaximum(0)
    , m_Quit(0)
    , m_Busy(0)
    , m_PoolName(poolName)
{
    RetainJobRecordPools();
    m_ReadyStack = ORVEX_NEW(AtomicStack, kMemThread)();
    m_GroupQueue = ORVEX_NEW(AtomicQueue, kMemThread)(NewJobQueueNode());
    m_MainThreadQueue = ORVEX_NEW(AtomicQueue, kMemThread)(NewJobQueueNode());
    if (m_WorkerSlots == 0)
        return;

    m_Workers = static_cast<Thread*>(ORVEX_MALLOC_ALIGNED(kMemThread, sizeof(Thread) * m_WorkerSlots, alignof(Thread)));
    for (int i = 0; i < m_WorkerSlots; ++i)
        new(&m_Workers[i]) Thread();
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
    AtomicNode* node = AcquireGroupNode();
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
    node->SetNext(nullptr);

    JobEntry* first = nullptr;
    JobEntry* last = nullptr;
    for (int i = 0; i < jobCount; ++i)
    {
        JobEntry* entry = AcquireJobEntry();
        entry->group = group;
        if (last != nullptr)
            last->SetNext(entry);
        else
            first = entry;
        last = entry;
    }
    last->SetNext(nullptr);
    group->lastEntry = last;
    group->count.store(UInt32(jobCount));
    group->combine = nullptr;
    group->combineData = nullptr;
    // A dependency that is already done is no dependency (it stays done).
    bool waits = !IsFenceDone(dependency);
    group->dependency = waits ? dependency.group : nullptr;
    group->dependencyId = waits ? dependency.id : 0;
    // Publishes the group's fields to whoever reads its list: the tag does not change.
    group->jobList.Reset(first, group->jobList.Tag());
    return group;
}

void JobQueue::ScheduleGroup(JobGroup* group, int flags, JobFence& fence)
{
    int mode = flags & ~kJobNoImplicitDependency;
    TaggedNodePointer list = group->jobList.Load();
    JobEntry* first = static_cast<JobEntry*>(list.node);
    fence.group = group;
    fence.id = list.tag + 2;
    group->mode.store(mode);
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
            group->count.fetch_or(kJobQueuedReference);
            m_MainThreadQueue->Enqueue(group->queueNode);
            break;
        default:
            group->count.fetch_or(kJobQueuedReference);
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
    JobEntry* entry = group->lastEntry;
    entry->job = job;
    entry->userData = userData;
    entry->index = 0;
    ScheduleGroup(group, flags, fence);
}

void JobQueue::ScheduleJobForEach(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine, int flags)
{
    ScheduleJobForEachDepends(fence, job, userData, count, combine, JobFence(), flags);
}

void JobQueue::ScheduleJobForEachDepends(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine, const JobFence& dependency, int flags)
{
    JobFence dependsOn = dependency;
    PrepareFence(fence);
    if (count <= 0)
        return;
    JobGroup* group = CreateGroup(count, dependsOn);
    UInt32 index = 0;
    for (JobEntry* entry = JobQueueDetail::FirstEntry(group); entry != nullptr; entry = entry->NextEntry())
    {
        entry->job = job;
        entry->userData = userData;
        entry->index = index++ | kJobLoopIndexBit;
    }
    group->combine = combine;
    group->combineData = userData;
    ScheduleGroup(group, flags, fence);
}

void JobQueue::ScheduleJobList(JobFence& fence, const JobListItem* jobs, int count, int flags)
{
    ScheduleJobListDepends(fence, jobs, count, JobFence(), flags);
}

void JobQueue::ScheduleJobListDepends(JobFence& fence, const JobListItem* jobs, int count, const JobFence& dependency, int flags)
{
    if (count <= 0)
        return;
    JobFence dependsOn = dependency;
    PrepareFence(fence);
    JobGroup* group = CreateGroup(count, dependsOn);
    const JobListItem* item = jobs;
    for (JobEntry* entry = JobQueueDetail::FirstEntry(group); entry != nullptr; entry = entry->NextEntry(), ++item)
    {
        entry->job = item->job;
        entry->userData = item->userData;
        entry->index = 0;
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
    JobFunc* job = entry->job;
    void* userData = entry->userData;
    UInt32 index = entry->index & ~kJobLoopIndexBit;
    RecycleJobEntry(entry);

    if (group->dependency != nullptr)
        WaitForFence(JobFence{group->dependency, group->dependencyId});

    job(userData, index);

    UInt32 remaining = group->count.fetch_sub(amount) - amount;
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
        RecycleGroupNode(group->queueNode);
    return true;
}

void JobQueue::DropQueuedReference(JobGroup* group)
{
    UInt32 remaining = group->count.fetch_add(kJobQueuedReference) + kJobQueuedReference;
    if (remaining != 0)
        return;
    // The completing thread may not have moved the tag on yet.
    while (group->jobList.Tag() & 1)
        JobQueueDetail::SpinPause();
    RecycleGroupNode(group->queueNode);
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
        TaggedNodePointer list = group->jobList.Load();
        if (list.node != nullptr && (list.tag & 1) == 0)
            ReleaseGroup(group, list.node, list.tag, 1 | kJobQueuedReference);
        else
            DropQueuedReference(group);
    }
    m_Busy.fetch_sub(1);
    return node != nullptr;
}

// Without workers nobody takes groups off the group queue; each wait takes one, so that groups
// nobody waits for still run and their records come back.
void JobQueue::DrainOneQueuedGroup()
{
    AtomicNode* node = m_GroupQueue->Dequeue();
    if (node == nullptr)
        return;
    JobGroup* group = GroupOfNode(node);
    group->queueNode = node;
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
    return ExecuteReadyJob() || TakeQueuedGroup();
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
// group is done; releases the group itself when nobody did yet.
void JobQueue::WaitForFence(const JobFence& fence)
{
    JobGroup* group = fence.group;
    if (group == nullptr)
        return;
    int idleRounds = 0;
    for (;;)
    {
        TaggedNodePointer list = group->jobList.Load();
        if (!JobQueueDetail::IsPendingOrRunning(list.tag, fence.id))
            break;
        if (group->mode.load() == kJobModeMainThread)
        {
            // Only the main thread may run it; others run ready jobs until it did.
            if (CurrentThreadIsMainThread() && ExecuteMainThreadJob())
                continue;
        }
        else if (list.tag == fence.id - 2)
        {
            ReleaseGroup(group, list.node, list.tag, 1);
            continue;
        }
        if (!ExecuteReadyJob())
            JobQueueDetail::SpinWait(++idleRounds);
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
    int idleRounds = 0;
    while (queue->m_Quit.load(std::memory_order_relaxed) == 0)
    {
        if (queue->ExecuteReadyJob() || queue->TakeQueuedGroup())
        {
            idleRounds = 0;
            continue;
        }
        // Jobs come in bursts: an idle worker keeps looking for a short while (a few tens of
        // microseconds) before it sleeps, so that the next burst finds it awake and scheduling
        // needs no system call to wake it.
        if (++idleRounds < JobQueueDetail::kWorkerSpinRounds)
        {
            JobQueueDetail::SpinWait(idleRounds);
            continue;
        }
        idleRounds = 0;
        // A worker that is releasing a group may be about to push ready jobs.
        if (queue->m_Busy.load() == 0)
            queue->WaitForWake();
        else
            JobQueueDetail::YieldToOtherThreads();
    }
    return nullptr;
}
