#pragma once
// Parallel loops of culling on the job system, or on the calling thread while there is none
// (tools and tests that never start it): the jobs then run at once, in order, and the combine
// function after them.

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"

#include <algorithm>

// A culling loop over one list is cut into at most this many ranges.
const int kMaxCullingRangesPerList = 128;
// Ranges a culling loop gives every thread that runs jobs (the workers and the thread that waits):
// the threads take ranges one at a time, so that one that starts late, is interrupted or meets
// slower memory leaves its part of the loop to the others instead of holding up the fence. Eight:
// the threads that run out of ranges wait for the ones still being culled, and with eight a range is
// short enough that this wait is a small part of the loop (four took about a tenth longer on eight
// cores; sixteen was slower again, from the cost of each range).
const int kCullingRangesPerThread = 8;

// Ranges of at least minPerRange items (fewer items: one range), and all items in one range
// without a job system, whose jobs run one after the other on the calling thread anyway; 0 for no
// items.
inline int CalculateCullingRangeCount(int count, int minPerRange)
{
    if (count <= 0)
        return 0;
    const int workers = GetJobQueueThreadCount();
    if (workers <= 0)
        return 1;
    const int byItems = std::max(count / minPerRange, 1);
    return std::min({byItems, (workers + 1) * kCullingRangesPerThread, kMaxCullingRangesPerList});
}

// Jobs for a loop whose jobs take its ranges one at a time from a shared counter: one for every
// thread that runs jobs, never more than ranges (one without a job system).
inline int CalculateCullingJobCount(int rangeCount)
{
    const int workers = GetJobQueueThreadCount();
    return std::min(rangeCount, workers > 0 ? workers + 1 : 1);
}

// ranges must hold kMaxCullingRangesPerList entries; returns how many it filled.
inline int ConfigureCullingRanges(BlockRange* ranges, int count, int minPerRange)
{
    return ConfigureBlockRanges(ranges, count, CalculateCullingRangeCount(count, minPerRange));
}

// The jobs of a loop run at once on the calling thread, in order, and the combine function after
// them (also for no jobs).
inline void RunCullingJobsHere(JobFunc* job, void* userData, int count, JobCombineFunc* combine)
{
    for (int i = 0; i < count; ++i)
        job(userData, UInt32(i));
    if (combine != nullptr)
        combine(userData);
}

// flags: kJobModeImmediate for jobs that every worker should start on at once (the calling thread
// waits for them soon), instead of waiting for a thread to release them.
inline void ScheduleCullingJobs(JobFence& fence, JobFunc* job, void* userData, int count, JobCombineFunc* combine,
                                const JobFence* dependency = nullptr, int flags = kJobModeQueued)
{
    if (GetJobQueue() == nullptr)
    {
        RunCullingJobsHere(job, userData, count, combine);
        return;
    }
    if (dependency != nullptr)
        ScheduleJobForEachDepends(fence, job, userData, count, combine, *dependency, flags);
    else
        ScheduleJobForEach(fence, job, userData, count, combine, flags);
}

inline void SyncCullingJobs(JobFence& fence)
{
    if (GetJobQueue() != nullptr)
        SyncFence(fence);
    fence.Clear();
}
