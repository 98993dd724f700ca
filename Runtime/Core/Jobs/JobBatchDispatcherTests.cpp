/*
 * Observes when batched jobs become visible to the queue and that each runs exactly once. The
 * first two tests use a queue without workers, where a false ExecuteOneJob means nothing has been
 * handed over; the last has two workers and waits on a fence before the kick.
 */
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"

#include "Runtime/Core/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace JobBatchDispatcherTestsDetail
{
// The counter is atomic because worker threads may run this in the last test.
void Count(void* userData, UInt32)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
}

// Without workers, queued groups only run when someone takes them from the group queue, so
// ExecuteOneJob shows whether a batch was handed over.
TEST(JobBatchDispatcher, BatchOf64IsHandedOverWithTheSixtyFourthJob)
{
    JobQueue queue(0, "Test Worker", "Test Jobs");
    std::atomic<int> count(0);
    std::vector<JobFence> fences(64);
    {
        JobBatchDispatcher dispatcher(queue, kJobModeQueued, 64);
        for (int i = 0; i < 63; ++i)
            dispatcher.ScheduleJobDepends(fences[i], JobBatchDispatcherTestsDetail::Count, &count, JobFence());
        // 63 jobs are below the batch size of 64, so the chain is still private to the dispatcher.
        EXPECT_FALSE(queue.ExecuteOneJob());
        dispatcher.ScheduleJobDepends(fences[63], JobBatchDispatcherTestsDetail::Count, &count, JobFence());
        EXPECT_TRUE(queue.ExecuteOneJob());
    }
    // One job has run by now; waiting on the fences runs the other 63 on this thread.
    for (JobFence& fence : fences)
        queue.SyncFence(fence);
    EXPECT_EQ(64, count.load());
}

TEST(JobBatchDispatcher, UnlimitedBatchWaitsForKickOrDestruction)
{
    JobQueue queue(0, "Test Worker", "Test Jobs");
    std::atomic<int> count(0);
    JobFence fences[3];
    {
        JobBatchDispatcher dispatcher(queue, kJobModeQueued, JobBatchDispatcher::kUnlimitedBatch);
        dispatcher.ScheduleJobDepends(fences[0], JobBatchDispatcherTestsDetail::Count, &count, JobFence());
        EXPECT_FALSE(queue.ExecuteOneJob());
        dispatcher.KickJobs();
        EXPECT_TRUE(queue.ExecuteOneJob());
        EXPECT_EQ(1, count.load());

        // fences[0] is already done and so adds no dependency, while fences[2] has to wait for
        // fences[1].
        dispatcher.ScheduleJobDepends(fences[1], JobBatchDispatcherTestsDetail::Count, &count, fences[0]);
        dispatcher.ScheduleJobDepends(fences[2], JobBatchDispatcherTestsDetail::Count, &count, fences[1]);
        EXPECT_FALSE(queue.ExecuteOneJob());
    }
    // The dispatcher's destructor has just kicked both jobs.
    while (queue.ExecuteOneJob())
    {
    }
    EXPECT_EQ(3, count.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(fences[2]));
}

// Waiting on a batched fence before the kick runs the job; the later kick leaves it alone.
TEST(JobBatchDispatcher, WaitingBeforeTheKickRunsTheJob)
{
    JobQueue queue(2, "Test Worker", "Test Jobs");
    std::atomic<int> count(0);
    JobFence fence;
    // Two workers make the batch size 2, so a single job does not trigger a kick. Declared after
    // the queue, the dispatcher is destroyed first, while its final kick can still reach the
    // queue.
    JobBatchDispatcher dispatcher(queue, kJobModeQueued, JobBatchDispatcher::kBatchPerWorker);
    dispatcher.ScheduleJobDepends(fence, JobBatchDispatcherTestsDetail::Count, &count, JobFence());
    // SyncFence clears the fence it is given, and an empty fence counts as done; the copy still
    // names the group.
    JobFence kept = fence;
    queue.SyncFence(fence);
    EXPECT_EQ(1, count.load());
    // The group's job list is empty by now, so a worker that dequeues it only drops the queued
    // reference.
    dispatcher.KickJobs();
    EXPECT_TRUE(JobQueue::IsFenceDone(kept));
    EXPECT_EQ(1, count.load());
}
