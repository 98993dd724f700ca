#pragma once
// The records of the job system (internal to Runtime/Core/Jobs).
//
// A JobGroup is made by every scheduling call and holds one or more JobEntries. Its version tag
// (the tag of its job list) moves through three values per use: T pending (jobs not released
// yet), T + 1 running (jobs released to the workers), T + 2 done. The fence of a use carries
// T + 2, and a fence {group, id} is done unless the group's tag is id - 2 or id - 1; reuse
// continues from T + 2, so old fences stay done.
//
// Groups travel through the AtomicQueues on queue nodes (data word 0: the group; data word 1:
// the entry of a main-thread group). A group's node changes whenever it passes through an
// AtomicQueue, because dequeuing hands out the previous dummy; the group keeps the node it has.
//
// A group carries its first entry inside, so that a one-job group is one record of two cache
// lines: the scheduling thread writes it, the running thread reads and completes it, and nothing
// else is touched. Further entries come from the entry pool. Free groups wait in the pools on
// their first entries.
//
// Records are recycled through per-thread caches and two process-wide pools shared by all job
// queues, and are freed only when the last queue is destroyed, so that a fence kept after its
// group was recycled can always be tested.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Kernel/Threads/AtomicNode.h"
#include "Runtime/Core/Kernel/Threads/TaggedList.h"

#include <atomic>
#include <cstdint>

// One job; linked through the AtomicNode's next, its three data words holding the job function,
// the user data and the index.
struct JobEntry : AtomicNode
{
    JobGroup* group;

    JobFunc* GetJob() const { return reinterpret_cast<JobFunc*>(Data(0)); }
    void* GetUserData() const { return Data(1); }
    UInt32 GetIndex() const { return UInt32(reinterpret_cast<uintptr_t>(Data(2))); }
    void Set(JobFunc* job, void* userData, UInt32 index)
    {
        SetData(0, reinterpret_cast<void*>(job));
        SetData(1, userData);
        SetData(2, reinterpret_cast<void*>(uintptr_t(index)));
    }
    JobEntry* NextEntry() const { return static_cast<JobEntry*>(Next()); }
};

// Set in a group's count while the group also sits in a queue (or a batch).
const UInt32 kJobQueuedReference = 0x80000000u;
const UInt32 kJobLoopIndexBit = 0x80000000u;

// Aligned to both its lines, which processors fetch together.
struct alignas(128) JobGroup
{
    // Pending: the group's own entries. Running: entries of groups waiting for this one.
    TaggedList jobList;
    // Low 31 bits: jobs not finished yet; top bit: the queued reference.
    std::atomic<UInt32> count{0};
    // Atomic: a thread holding an old fence may read it while the group is reused.
    std::atomic<int> mode{0};
    JobEntry* lastEntry = nullptr;
    JobGroup* dependency = nullptr;
    UInt64 dependencyId = 0;
    AtomicNode* queueNode = nullptr;
    JobCombineFunc* combine = nullptr;
    // Second cache line: the combine data and the first entry.
    void* combineData = nullptr;
    JobGroup* allocationNext = nullptr;
    // Also links the group in the pools while it is free.
    JobEntry firstEntry;

    UInt32 PendingJobCount() const { return count.load() & ~kJobQueuedReference; }
};
static_assert(sizeof(JobGroup) == 128, "a job group is two cache lines");

inline JobGroup* GroupOfNode(const AtomicNode* node)
{
    return static_cast<JobGroup*>(node->Data(0));
}

// Pool lifetime: every job queue retains the pools while it lives; the last release frees every
// record ever made.
void RetainJobRecordPools();
void ReleaseJobRecordPools();

// A free group (recycled or new) with its queue node; its first entry names the group.
JobGroup* AcquireJobGroup();
void RecycleJobGroup(JobGroup* group);
// An entry beyond a group's first one.
JobEntry* AcquireJobEntry();
void RecycleJobEntry(JobEntry* entry);
// A spare node for the dummy of a job queue's AtomicQueue.
AtomicNode* NewJobQueueNode();
