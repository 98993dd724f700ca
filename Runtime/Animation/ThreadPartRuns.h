#pragma once
// A parallel loop over a list in runs of consecutive items, a few runs per thread (the waiting one
// helps), so that every thread gets a fair share without a job entry for each item. The runs are
// dealt into one part per thread, in order: each thread takes the runs of the part of its own number
// first, so that the loops over the same lists in every frame find the same items in the same
// thread's cache, and then helps with the runs the other parts have left.
//
//   ThreadPartRuns runs(&Body, userData, count);   // Body(userData, i) for i in 0 .. count - 1
//   JobFence fence;
//   runs.Schedule(fence);                          // read until the fence is synced
//   SyncFence(fence);
// Without a job system, Schedule runs every item at once.

#include "Runtime/Core/Jobs/JobSystem.h"

#include <algorithm>
#include <atomic>

class ThreadPartRuns
{
public:
    ThreadPartRuns(JobFunc* body, void* userData, UInt32 count) : m_Body(body), m_UserData(userData), m_Count(count) {}
    ThreadPartRuns(const ThreadPartRuns&) = delete;
    ThreadPartRuns& operator=(const ThreadPartRuns&) = delete;

    void Schedule(JobFence& fence)
    {
        if (m_Count == 0)
            return;
        if (GetJobQueue() == nullptr)
        {
            for (UInt32 i = 0; i < m_Count; ++i)
                m_Body(m_UserData, i);
            return;
        }
        const UInt32 kRunsPerThread = 8;
        m_PartCount = std::min(UInt32(std::max(1, GetJobQueueThreadCount() + 1)), kMaxParts);
        const UInt32 runCount = std::min(m_Count, m_PartCount * kRunsPerThread);
        m_PerRun = (m_Count + runCount - 1) / runCount;
        m_RunCount = (m_Count + m_PerRun - 1) / m_PerRun;
        ScheduleJobForEach(fence, &ThreadPartRuns::Job, this, int(m_PartCount), nullptr);
    }

private:
    // Every worker and the main thread.
    static constexpr UInt32 kMaxParts = 129;

    // One job per thread; any of them runs every run left, so the loop is done whoever runs them.
    static void Job(void* self, UInt32)
    {
        ThreadPartRuns& runs = *static_cast<ThreadPartRuns*>(self);
        const UInt32 home = UInt32(GetJobQueueCurrentThreadNumber()) % runs.m_PartCount;
        for (UInt32 k = 0; k < runs.m_PartCount; ++k)
        {
            const UInt32 part = (home + k) % runs.m_PartCount;
            const UInt32 first = UInt32(UInt64(part) * runs.m_RunCount / runs.m_PartCount);
            const UInt32 size = UInt32(UInt64(part + 1) * runs.m_RunCount / runs.m_PartCount) - first;
            std::atomic<UInt32>& taken = runs.m_Taken[part];
            while (taken.load(std::memory_order_relaxed) < size)
            {
                const UInt32 run = taken.fetch_add(1, std::memory_order_relaxed);
                if (run >= size)
                    break;
                const UInt32 begin = (first + run) * runs.m_PerRun;
                const UInt32 end = std::min(runs.m_Count, begin + runs.m_PerRun);
                for (UInt32 i = begin; i < end; ++i)
                    runs.m_Body(runs.m_UserData, i);
            }
        }
    }

    JobFunc* m_Body;
    void* m_UserData;
    UInt32 m_Count;
    UInt32 m_PerRun = 1;
    UInt32 m_RunCount = 0;
    UInt32 m_PartCount = 1;
    // The runs taken of each part so far.
    std::atomic<UInt32> m_Taken[kMaxParts] = {};
};
