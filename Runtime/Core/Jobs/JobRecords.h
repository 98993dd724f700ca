#pragma once
// The records of the job system (internal to Runtime/Core/Jobs).
//
// A JobGroup is made by every scheduling call and holds one or more JobEntries. Its version tag
// (the tag of its job list) moves through three values per use: T pending (jobs not released
// yet), T + 1 running (jobs released to the workers), T + 2 done. The fence of a use carries
// T + 2, and a fence {group, id} is done unless the group's tag is id - 2 or id - 1; reuse
// continues from T + 2, so old fences stay done.
//
// Groups travel through the queues and the group pool on queue nodes (data word 0: the group;
// data word 1: the entry of a main-thread group). A group's node changes whenever it passes
// through an AtomicQueue, because dequeuing hands out the previous dummy.
//
// Records are recycled through two process-wide pools shared by all job queues and are freed
// only when the last queue is destroyed, so that a fence kept after its group was recycled can
// always be tested.

#include "Runtime/Core/Jobs/JobFence.h"
#include "Runtime/Core/Threads/AtomicNode.h"
#include "Runtime/Core/Threads/TaggedList.h"

#include <atomic>

// One job; linked through the AtomicNode's next.
struct JobEntry : AtomicNode
{
    JobFunc* job;
    void* userData;
    UInt32 index; // top bit set for the entries of a parallel loop
    JobGroup* group;
    JobEntry* allocationNext;

    JobEntry* NextEntry() const { return static_cast<JobEntry*>(Next()); }
};

// Set in a group's count while the group also sits in a queue (or a batch).
const UInt32 kJobQueuedReference = 0x80000000u;
const UInt32 kJobLoopIndexBit = 0x80000000u;

struct alignas(16) JobGroup
{
    // Pending: the group's own entries. Running: entries of groups waiting for this one.
    TaggedList jobList;
    // Low 31 bits: jobs not finished yet; top bit: the queued reference.
    std::atomic<UInt32> count{0};
    JobEntry* lastEntry = nullptr;
    JobCombineFunc* combine = nullptr;
    void* combineData = nullptr;
    AtomicNode* queueNode = nullptr;
    JobGroup* dependency = nullptr;
    UInt64 dependencyId = 0;
    // Atomic: a thread holding an old fence may read it while the group is reused.
    std::atomic<int> mode{0};
    JobGroup* allocationNext = nullptr;

    UInt32 PendingJobCount() const { return count.load() & ~kJobQueuedReference; }
};

inline JobGroup* GroupOfNode(const AtomicNode* node)
{
    return static_cast<JobGroup*>(node->Data(0));
}

// Pool lifetime: every job queue retains the pools while it lives; the last release frees every
// record ever made.
void RetainJobRecordPools();
void ReleaseJobRecordPools();

// A queue node carrying a group (recycled or new); the node's other data words are cleared.
AtomicNode* AcquireGroupNode();
void RecycleGroupNode(AtomicNode* node);
JobEntry* AcquireJobEntry();
void RecycleJobEntry(JobEntry* entry);
// A spare node for the dummy of a job queue's AtomicQueue.
AtomicNode* NewJobQueueNode();
