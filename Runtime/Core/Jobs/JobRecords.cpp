#include "Runtime/Core/Jobs/JobRecords.h"

#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/AtomicStack.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace JobRecordsDetail
{
// Queue nodes change places between queues and the pool; the job system frees them all at the
// end from one list of every node it made.
struct TrackedNode : AtomicNode
{
    TrackedNode* allocationNext = nullptr;
};

constinit AtomicStack s_GroupPool;
constinit AtomicStack s_EntryPool;

// Guards the retain count and the lists of every record made (allocation is rare: pools only
// grow when empty).
Mutex s_Mutex;
int s_RetainCount = 0;
TrackedNode* s_AllNodes = nullptr;
JobGroup* s_AllGroups = nullptr;
JobEntry* s_AllEntries = nullptr;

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
    JobRecordsDetail::FreeAll(JobRecordsDetail::s_AllNodes);
    JobRecordsDetail::FreeAll(JobRecordsDetail::s_AllGroups);
    JobRecordsDetail::FreeAll(JobRecordsDetail::s_AllEntries);
}

AtomicNode* AcquireGroupNode()
{
    AtomicNode* node = JobRecordsDetail::s_GroupPool.Pop();
    if (node == nullptr)
    {
        JobGroup* group = ORVEX_NEW(JobGroup, kMemThread)();
        {
            ScopedMutexLock lock(JobRecordsDetail::s_Mutex);
            group->allocationNext = JobRecordsDetail::s_AllGroups;
            JobRecordsDetail::s_AllGroups = group;
        }
        node = JobRecordsDetail::NewTrackedNode();
        node->SetData(0, group);
    }
    node->SetData(1, nullptr);
    node->SetData(2, nullptr);
    return node;
}

void RecycleGroupNode(AtomicNode* node)
{
    JobRecordsDetail::s_GroupPool.Push(node);
}

JobEntry* AcquireJobEntry()
{
    if (AtomicNode* node = JobRecordsDetail::s_EntryPool.Pop())
        return static_cast<JobEntry*>(node);
    JobEntry* entry = ORVEX_NEW(JobEntry, kMemThread)();
    ScopedMutexLock lock(JobRecordsDetail::s_Mutex);
    entry->allocationNext = JobRecordsDetail::s_AllEntries;
    JobRecordsDetail::s_AllEntries = entry;
    return entry;
}

void RecycleJobEntry(JobEntry* entry)
{
    JobRecordsDetail::s_EntryPool.Push(entry);
}

AtomicNode* NewJobQueueNode()
{
    return JobRecordsDetail::NewTrackedNode();
}
