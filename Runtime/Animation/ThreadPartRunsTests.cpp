#include "Runtime/Animation/ThreadPartRuns.h"

#include "Runtime/Core/Jobs/JobSystem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace ThreadPartRunsTests
{
void CountItem(void* userData, UInt32 index)
{
    (*static_cast<std::vector<std::atomic<int>>*>(userData))[index].fetch_add(1);
}

// Every item runs once, whatever the count against the threads' parts and runs, with the job
// system and without it.
TEST(ThreadPartRuns, RunEveryItemOnce)
{
    for (bool jobs : {true, false})
    {
        if (jobs)
            CreateJobSystem();
        for (UInt32 count : {0U, 1U, 2U, 7U, 63U, 1000U, 4099U})
        {
            std::vector<std::atomic<int>> runs(count);
            for (int frame = 0; frame < 3; ++frame)
            {
                ThreadPartRuns loop(&CountItem, &runs, count);
                JobFence fence;
                loop.Schedule(fence);
                SyncFence(fence);
            }
            for (UInt32 i = 0; i < count; ++i)
                ASSERT_EQ(3, runs[i].load()) << "item " << i << " of " << count << (jobs ? " in jobs" : "");
        }
        if (jobs)
            DestroyJobSystem();
    }
}
} // namespace ThreadPartRunsTests
