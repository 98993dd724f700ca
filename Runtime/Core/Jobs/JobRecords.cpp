#include "Runtime/Core/Jobs/JobRecords.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Threads/AtomicStack.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <atomic>

namespace JobRecordsDetail
{
// Queue nodes change places between queues and the pool; the job system frees them all at the
// end from one list of every node it made.
struct TrackedNode : AtomicNode
{
    TrackedNode* allocationNext = nullptr;
};

// Entries beyond a group's first one, each made on its own.
struct TrackedEntry : JobEntry
{
    TrackedEntry* allocationNext = nullptr;
};

constinit AtomicStack s_GroupPool;
constinit AtomicStack s_EntryPool;

// Guards the retain count and the lists of every record made (allocation is rare: pools only
// grow when empty).
Mutex s_Mutex;
int s_RetainCount = 0;
TrackedNode* s_AllNodes = nullptr;
JobGroup* s_AllGroups = nullptr;
TrackedEntry* s_AllEntries = nullptr;

// Every thread keeps a few recycled records of each kind for itself, so that scheduling and
// finishing a job touch no shared pool; it exchanges them with the shared pools in batches. The
// generation changes whenever the records are freed, which makes every thread's cache stale.
std::atomic<UInt64> s_Generation{1};
const UInt32 kCacheBatch = 32;

// A thread's free records of one kind: the ones it recycled itself (counted, newest first, at
// most two batches) and a spare chain taken from the shared pool in one step (not counted, so
// that taking it costs no walk over records that other processors wrote last).
struct RecordCache
{
    AtomicNode* head;
    UInt32 count;
    AtomicNode* spare;
};

struct ThreadRecords
{
    UInt64 generation;
    RecordCache groups; // free groups, by their first entries
    RecordCache entries;
};
thread_local constinit ThreadRecords t_Records = {};

void ReturnCachesAtThreadExit();
struct ThreadRecordsExit
{
    ~ThreadRecordsExit() { ReturnCachesAtThreadExit(); }
};
thread_local ThreadRecordsExit t_RecordsExit;

ThreadRecords& LocalRecords()
{
    ThreadRecords& local = t_Records;
    const UInt64 generation = s_Generation.load(std::memory_order_acquire);
    if (ORVEX_UNLIKELY(local.generation != generation))
    {
        // First use on this thread, or the records it cached were freed with the pools.
        (void)&t_RecordsExit;
        local = ThreadRecords{generation, {}, {}};
    }
    return local;
}

AtomicNode* TakeCached(RecordCache& cache, AtomicStack& pool)
{
    AtomicNode* node = cache.head;
    if (ORVEX_LIKELY(node != nullptr))
    {
        cache.head = node->Next();
        cache.count -= 1;
        return node;
    }
    node = cache.spare != nullptr ? cache.spare : pool.PopAll();
    if (node == nullptr)
        return nullptr;
    cache.spare = node->Next();
    // The spare records come from other processors: ask for the next one ahead of its use.
    if (cache.spare != nullptr)
        __builtin_prefetch(cache.spare, 1);
    return node;
}

// The end of a chain of nodes.
AtomicNode* LastOfChain(AtomicNode* node)
{
    while (AtomicNode* next = node->Next())
        node = next;
    return node;
}

void PutCached(RecordCache& cache, AtomicStack& pool, AtomicNode* node)
{
    node->SetNext(cache.head);
    cache.head = node;
    if (ORVEX_LIKELY(++cache.count <= 2 * kCacheBatch))
        return;
    // Keeps the newest batch (still in this processor's cache) and hands the older one over.
    AtomicNode* last = cache.head;
    for (UInt32 i = 1; i < kCacheBatch; ++i)
        last = last->Next();
    AtomicNode* first = last->Next();
    last->SetNext(nullptr);
    cache.count = kCacheBatch;
    pool.PushAll(first, LastOfChain(first));
}

void ReturnCache(RecordCache& cache, AtomicStack& pool)
{
    for (AtomicNode* chain : {cache.head, cache.spare})
        if (chain != nullptr)
            pool.PushAll(chain, LastOfChain(chain));
    cache = RecordCache{};
}

TrackedNode* NewTrackedNode()
{
    TrackedNode* node = ORVEX_NEW(TrackedNode, kMemThread)();
    ScopedMutexLock lock(s_Mutex);
    node->allocationNext = s_AllNodes;
    s_AllNodes = node;
    return node;
}

template<typename T>
void FreeAll(T*& list)
{
    while (list != nullptr)
    {
        T* next = list->allocationNext;
        ORVEX_DELETE(list, kMemThread);
        list = next;
    }
}

// Gives a thread's cached records back to the shared pools when the thread ends.
void ReturnCachesAtThreadExit()
{
    ThreadRecords& local = t_Records;
    ScopedMutexLock lock(s_Mutex);
    if (s_RetainCount > 0 && local.generation == s_Generation.load(std::memory_order_relaxed))
    {
        ReturnCache(local.groups, s_GroupPool);
        ReturnCache(local.entries, s_EntryPool);
    }
    local = ThreadRecords{};
}
}

void RetainJobRecordPools()
{
    ScopedMutexLock lock(JobRecordsDetail::s_Mutex);
    ++JobRecordsDetail::s_RetainCount;
}

void ReleaseJobRecordPools()
{
    ScopedMutexLock lock(JobRecordsDetail::s_Mutex);
    if (--JobRecordsDetail::s_RetainCount != 0)
        return;
    JobRecordsDetail::s_GroupPool.PopAll();
    JobRecordsDetail::s_EntryPool.PopAll();
    JobRecordsDetail::s_Generation.fetch_add(1, std::memory_order_acq_rel);
    JobRecordsDetail::FreeAll(JobRecordsDetail::s_AllNodes);
    JobRecordsDetail::FreeAll(JobRecordsDetail::s_AllGroups);
    JobRecordsDetail::FreeAll(JobRecordsDetail::s_AllEntries);
}

JobGroup* AcquireJobGroup()
{
    if (AtomicNode* node =
            JobRecordsDetail::TakeCached(JobRecordsDetail::LocalRecords().groups, JobRecordsDetail::s_GroupPool))
        return static_cast<JobEntry*>(node)->group;
    JobGroup* group = ORVEX_NEW(JobGroup, kMemThread)();
    group->firstEntry.group = group;
    AtomicNode* node = JobRecordsDetail::NewTrackedNode();
    node->SetData(0, group);
    group->queueNode = node;
    ScopedMutexLock lock(JobRecordsDetail::s_Mutex);
    group->allocationNext = JobRecordsDetail::s_AllGroups;
    JobRecordsDetail::s_AllGroups = group;
    return group;
}

void RecycleJobGroup(JobGroup* group)
{
    JobRecordsDetail::PutCached(JobRecordsDetail::LocalRecords().groups, JobRecordsDetail::s_GroupPool,
                                &group->firstEntry);
}

JobEntry* AcquireJobEntry()
{
    if (AtomicNode* node =
            JobRecordsDetail::TakeCached(JobRecordsDetail::LocalRecords().entries, JobRecordsDetail::s_EntryPool))
        return static_cast<JobEntry*>(node);
    JobRecordsDetail::TrackedEntry* entry = ORVEX_NEW(JobRecordsDetail::TrackedEntry, kMemThread)();
    ScopedMutexLock lock(JobRecordsDetail::s_Mutex);
    entry->allocationNext = JobRecordsDetail::s_AllEntries;
    JobRecordsDetail::s_AllEntries = entry;
    return entry;
}

void RecycleJobEntry(JobEntry* entry)
{
    JobRecordsDetail::PutCached(JobRecordsDetail::LocalRecords().entries, JobRecordsDetail::s_EntryPool, entry);
}

AtomicNode* NewJobQueueNode()
{
    return JobRecordsDetail::NewTrackedNode();
}
