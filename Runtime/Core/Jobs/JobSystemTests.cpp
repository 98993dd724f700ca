#include "Runtime/Core/Jobs/JobSystem.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobFenceArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace JobSystemTestsDetail
{
struct Loops
{
    std::atomic<int> hits[3] = {};
};

void HitLoop(void* userData, UInt32)
{
    std::atomic<int>* hits = static_cast<std::atomic<int>*>(userData);
    hits->fetch_add(1);
}

void AppendValue(void* userData)
{
    static_cast<std::vector<int>*>(userData)->push_back(int(static_cast<std::vector<int>*>(userData)->size()));
}
}

class JobSystem : public testing::Test
{
protected:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }
};

TEST_F(JobSystem, HasOneWorkerPerProcessorButOne)
{
    ASSERT_NE(nullptr, GetJobQueue());
    EXPECT_EQ(std::min(QueryProcessorCount() - 1, 128), GetJobQueueThreadCount());
    EXPECT_STREQ("Orvex Job System", GetJobQueue()->GetPoolName());
}

// The owner's fence completes only after every loop of its array.
TEST_F(JobSystem, FenceArrayCompletesAfterEveryLoop)
{
    JobSystemTestsDetail::Loops loops;
    JobFence owner;
    JobFence before;
    ScheduleJob(before, JobSystemTestsDetail::HitLoop, &loops.hits[0]);
    JobFenceArray::Create(owner, 3);
    for (int i = 0; i < 3; ++i)
        JobFenceArray::ScheduleForEach(owner, JobSystemTestsDetail::HitLoop, &loops.hits[i], 10 * (i + 1), before,
                                       nullptr, kJobModeQueued);
    JobFenceArray::SyncAll(owner, kJobModeQueued);
    SyncFence(owner);
    EXPECT_EQ(11, loops.hits[0].load());
    EXPECT_EQ(20, loops.hits[1].load());
    EXPECT_EQ(30, loops.hits[2].load());
}

TEST_F(JobSystem, FenceArrayOfNoCapacityLeavesTheOwnerEmpty)
{
    JobFence owner;
    JobFenceArray::Create(owner, 0);
    EXPECT_TRUE(owner.IsEmpty());
    JobFenceArray::SyncAll(owner, kJobModeQueued);
    EXPECT_TRUE(owner.IsEmpty());
}

TEST_F(JobSystem, ExecuteOneJobQueueJobHasNothingToDoWhenIdle)
{
    EXPECT_FALSE(ExecuteOneJobQueueJob());
}

TEST(JobSystemLifetime, NoQueueOutsideCreateAndDestroy)
{
    EXPECT_EQ(nullptr, GetJobQueue());
    EXPECT_EQ(0, GetJobQueueThreadCount());
    EXPECT_FALSE(ExecuteOneJobQueueJob());
}

// Completions run on the main thread in the order they were added; one added while they run
// waits for the next run.
TEST(BackgroundJobQueue, RunsCompletionsInOrderOncePerRun)
{
    BackgroundJobQueue background;
    ASSERT_NE(nullptr, background.GetQueue());
    EXPECT_EQ(QueryProcessorCount(), background.GetQueue()->GetWorkerCount());

    std::vector<int> values;
    for (int i = 0; i < 3; ++i)
        background.AddMainThreadCompletion(JobSystemTestsDetail::AppendValue, &values);
    background.RunMainThreadCompletions();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), values);
    background.RunMainThreadCompletions();
    EXPECT_EQ(3u, values.size());

    background.Cleanup();
    EXPECT_EQ(nullptr, background.GetQueue());
    background.AddMainThreadCompletion(JobSystemTestsDetail::AppendValue, &values);
    background.RunMainThreadCompletions();
    EXPECT_EQ(3u, values.size());
}

TEST(BackgroundJobQueue, ProcessQueueIsMadeOnFirstUse)
{
    BackgroundJobQueue& background = GetBackgroundJobQueue();
    EXPECT_EQ(&background, &GetBackgroundJobQueue());
    ASSERT_NE(nullptr, background.GetQueue());
    EXPECT_STREQ("Background Workers", background.GetQueue()->GetPoolName());
}
