#pragma once
// One fence standing for several parallel loops (the per-light loops of shadow rendering). The
// array lives in its owner's JobFence while loops are added; SyncAll turns the owner's fence back
// into a real fence that completes after every loop of the array.
//
//   JobFenceArray::Create(m_Fence, lightCount);
//   for (...) JobFenceArray::ScheduleForEach(m_Fence, RenderLight, &light, jobs, cullingFence, nullptr, 0);
//   JobFenceArray::SyncAll(m_Fence, 0);
//   ...
//   SyncFence(m_Fence);
//
// Uses the global job queue. Between Create and SyncAll the owner's fence must not be waited on
// or tested directly.

#include "Runtime/Core/Jobs/JobFence.h"

class JobFenceArray
{
public:
    // Waits on the owner's fence when it names a group; then, unless capacity is 0, puts an
    // array of capacity fences in its place.
    static void Create(JobFence& owner, int capacity);
    // Schedules a parallel loop into the next fence of the owner's array (which must have room).
    static void ScheduleForEach(JobFence& owner, JobFunc* job, void* userData, int count, const JobFence& dependency,
                                JobCombineFunc* combine, int flags);
    // Replaces the owner's array by the fence of a job that waits for every loop of the array
    // and then frees it. Nothing happens when the owner holds no array.
    static void SyncAll(JobFence& owner, int flags);

private:
    static JobFenceArray* FromOwner(const JobFence& owner);
    static void WaitAndFree(void* array, UInt32);
    // The capacity fences that follow the header in the same allocation.
    JobFence* Fences();

    int m_Capacity;
    int m_Used;
};
