#pragma once
// Parallel loops of culling on the job system, or on the calling thread while there is none
// (tools and tests that never start it): the jobs then run at once, in order, and the combine
// function after them.

#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"

inline void ScheduleCullingJobs(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                                const JobFence* dependency = nullptr)
{
    if (GetJobQueue() == nullptr)
    {
        for (int i = 0; i < count; ++i)
            job(userData, UInt32(i));
        if (combine != nullptr)
            combine(userData);
        return;
    }
    if (dependency != nullptr)
        ScheduleJobForEachDepends(fence, job, userData, count, combine, *dependency);
    else
        ScheduleJobForEach(fence, job, userData, count, combine);
}

inline void SyncCullingJobs(JobFence& fence)
{
    if (GetJobQueue() != nullptr)
        SyncFence(fence);
    fence.Clear();
}
