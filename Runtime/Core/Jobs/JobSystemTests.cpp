/*
 * Checks the global job system, fence arrays and the background queue through their public calls.
 * Tests on the JobSystem fixture get a new global queue each; the others either need no global
 * queue or create and destroy it themselves. Jobs report through counters or a vector passed as
 * user data, which the tests read after syncing the fence or running the completions.
 */
#include "Runtime/Core/Jobs/JobSystem.h"

#include "Platform/Posix/ProcessorCount.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobFenceArray.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

namespace JobSystemTestsDetail
{
struct Loops
{
    // Atomic because the iterations of one loop may run on several threads at once.
    std::atomic<int> hits[3] = {};
};

// Ignores the index: the tests count how often a job ran, not which iteration it was. This also
// lets one function serve single jobs and loops.
void HitLoop(void* userData, UInt32)
{
    std::atomic<int>* hits = static_cast<std::atomic<int>*>(userData);
    hits->fetch_add(1);
}

// Appends the size the vector had before the call, so three calls on an empty vector leave 0, 1,
// 2.
void AppendValue(void* userData)
{
    static_cast<std::vector<int>*>(userData)->push_back(int(static_cast<std::vector<int>*>(userData)->size()));
}
}

// Creates and destroys the queue around each test, so that no test inherits jobs or a worker count
// from another.
class JobSystem : public testing::Test
{
protected:
    void SetUp() override { CreateJobSystem(); }
    void TearDown() override { DestroyJobSystem(); }
};

TEST_F(JobSystem, HasTheConfiguredWorkerCount)
{
    ASSERT_NE(nullptr, GetJobQueue());
    // Both sides follow the current environment, so this holds on any machine and with any setting
    // of the variable.
    EXPECT_EQ(ConfiguredJobWorkerCount(), GetJobQueueThreadCount());
    EXPECT_STREQ("Orvex Job System", GetJobQueue()->GetPoolName());
}

TEST(JobSystemWorkers, OnePerProcessorButOneUnlessTheSettingSaysOtherwise)
{
    const char* before = std::getenv("ORVEX_JOB_WORKERS");
    // Copied because the setenv and unsetenv calls below may invalidate the text getenv returned;
    // afterwards the old pointer is only compared with null.
    const std::string saved = before != nullptr ? before : "";
    const int processors = std::min(QueryProcessorCount() - 1, 128);
    struct Case
    {
        const char* setting; // nullptr: unset
        int workers;
        bool warned;
    };
    // Covers both ends of the range and the first value beyond each. Unset and empty both mean the
    // default without a warning; rejected text gives the same count but must warn.
    const Case cases[] = {
        {nullptr, processors, false},
        {"", processors, false},
        {"0", 0, false},
        {"1", 1, false},
        {"32", 32, false},
        {"128", 128, false},
        {"129", processors, true},
        {"-1", processors, true},
        {"2x", processors, true},
        {"many", processors, true},
        {"99999999999999999999", processors, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting != nullptr ? c.setting : "(unset)");
        if (c.setting != nullptr)
            setenv("ORVEX_JOB_WORKERS", c.setting, 1);
        else
            unsetenv("ORVEX_JOB_WORKERS");
        LogCapture log;
        EXPECT_EQ(c.workers, ConfiguredJobWorkerCount());
        const std::vector<LogCapture::Entry> entries = log.Entries();
        // The message must start with this text, so other log output neither satisfies a case that
        // expects the warning nor fails one that does not.
        EXPECT_EQ(c.warned, std::any_of(entries.begin(), entries.end(), [](const LogCapture::Entry& entry) {
                      return entry.message.find("ORVEX_JOB_WORKERS needs a worker count from 0 to 128") == 0;
                  }));
    }
    // Set before the queue is made, because CreateJobSystem reads the variable only then.
    setenv("ORVEX_JOB_WORKERS", "3", 1);
    CreateJobSystem();
    EXPECT_EQ(3, GetJobQueueThreadCount());
    DestroyJobSystem();
    // Restores the variable for later tests, keeping unset apart from set but empty.
    if (before != nullptr)
        setenv("ORVEX_JOB_WORKERS", saved.c_str(), 1);
    else
        unsetenv("ORVEX_JOB_WORKERS");
}

// The owner's fence completes only after every loop of its array.
TEST_F(JobSystem, FenceArrayCompletesAfterEveryLoop)
{
    JobSystemTestsDetail::Loops loops;
    JobFence owner;
    JobFence before;
    // This job adds one hit to the first counter and is the dependency of all three loops, hence 1
    // + 10 = 11 below; the other two counters get only their loops' 20 and 30.
    ScheduleJob(before, JobSystemTestsDetail::HitLoop, &loops.hits[0]);
    JobFenceArray::Create(owner, 3);
    for (int i = 0; i < 3; ++i)
        JobFenceArray::ScheduleForEach(owner, JobSystemTestsDetail::HitLoop, &loops.hits[i], 10 * (i + 1), before,
                                       nullptr, kJobModeQueued);
    JobFenceArray::SyncAll(owner, kJobModeQueued);
    // The counters live on this stack frame, so the owner must be synced before they are read or
    // go out of scope.
    SyncFence(owner);
    EXPECT_EQ(11, loops.hits[0].load());
    EXPECT_EQ(20, loops.hits[1].load());
    EXPECT_EQ(30, loops.hits[2].load());
}

TEST_F(JobSystem, FenceArrayOfNoCapacityLeavesTheOwnerEmpty)
{
    // With a capacity of 0 there is nothing to wait for: SyncAll must accept the empty owner and
    // leave it empty.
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

// Uses no fixture, so it relies on every earlier test having destroyed the queue it created.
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
    // One worker per processor here, without the one that the global job system leaves out.
    EXPECT_EQ(QueryProcessorCount(), background.GetQueue()->GetWorkerCount());

    std::vector<int> values;
    for (int i = 0; i < 3; ++i)
        background.AddMainThreadCompletion(JobSystemTestsDetail::AppendValue, &values);
    background.RunMainThreadCompletions();
    EXPECT_EQ((std::vector<int>{0, 1, 2}), values);
    // The second run finds nothing left, so the size stays at 3.
    background.RunMainThreadCompletions();
    EXPECT_EQ(3u, values.size());

    background.Cleanup();
    EXPECT_EQ(nullptr, background.GetQueue());
    // After Cleanup a completion can still be added without a queue, but the run that follows does
    // not execute it.
    background.AddMainThreadCompletion(JobSystemTestsDetail::AppendValue, &values);
    background.RunMainThreadCompletions();
    EXPECT_EQ(3u, values.size());
}

TEST(BackgroundJobQueue, ProcessQueueIsMadeOnFirstUse)
{
    BackgroundJobQueue& background = GetBackgroundJobQueue();
    // Repeated calls must return the same object, not a new queue each time.
    EXPECT_EQ(&background, &GetBackgroundJobQueue());
    ASSERT_NE(nullptr, background.GetQueue());
    EXPECT_STREQ("Background Workers", background.GetQueue()->GetPoolName());
}
