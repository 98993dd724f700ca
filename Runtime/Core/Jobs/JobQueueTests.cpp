#include "Runtime/Core/Jobs/JobQueue.h"

#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace JobQueueTestsDetail
{
void CountJob(void* userData, UInt32)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}

struct Loop
{
    std::vector<std::atomic<int>> hits;
    std::atomic<int> combines{0};
    std::atomic<int> hitsSeenByCombine{-1};

    explicit Loop(int count) : hits(count) {}
};

void LoopJob(void* userData, UInt32 index)
{
    static_cast<Loop*>(userData)->hits[index].fetch_add(1);
}

void LoopCombine(void* userData)
{
    Loop* loop = static_cast<Loop*>(userData);
    int total = 0;
    for (std::atomic<int>& hit : loop->hits)
        total += hit.load();
    loop->hitsSeenByCombine.store(total);
    loop->combines.fetch_add(1);
}

// Each job of a chain writes its place; a job that runs before its predecessor is out of order.
struct Chain
{
    std::atomic<int> next{0};
    std::atomic<int> outOfOrder{0};
};

struct ChainLink
{
    Chain* chain;
    int place;
};

void ChainJob(void* userData, UInt32)
{
    ChainLink* link = static_cast<ChainLink*>(userData);
    if (link->chain->next.exchange(link->place + 1) != link->place)
        link->chain->outOfOrder.fetch_add(1);
}

void RecordThread(void* userData, UInt32)
{
    *static_cast<ThreadId*>(userData) = GetCurrentThreadID();
}

// Per job: the thread that ran it and the number the queue gave that thread.
struct ThreadNumbers
{
    JobQueue* queue = nullptr;
    std::vector<ThreadId> threads;
    std::vector<int> numbers;
    explicit ThreadNumbers(int count) : threads(size_t(count)), numbers(size_t(count), -1) {}
};

void RecordThreadNumber(void* userData, UInt32 index)
{
    ThreadNumbers* record = static_cast<ThreadNumbers*>(userData);
    record->threads[index] = GetCurrentThreadID();
    record->numbers[index] = record->queue->GetCurrentThreadNumber();
    // Long enough for the jobs to spread over the workers.
    std::this_thread::sleep_for(std::chrono::microseconds(20));
}
}

class JobQueueTest : public testing::TestWithParam<int>
{
protected:
    JobQueueTest() : queue(GetParam(), "Test Worker", "Test Jobs") {}
    JobQueue queue;
};

INSTANTIATE_TEST_SUITE_P(Workers, JobQueueTest, testing::Values(0, 3), [](const testing::TestParamInfo<int>& info) {
    return info.param == 0 ? std::string("NoWorkers") : std::to_string(info.param) + "Workers";
});

TEST_P(JobQueueTest, ForEachOverNoItemsLeavesAnEmptyFenceAndNeverCombines)
{
    JobQueueTestsDetail::Loop loop(1);
    std::atomic<int> earlier(0);
    JobFence fence;
    queue.ScheduleJob(fence, JobQueueTestsDetail::CountJob, &earlier);
    queue.ScheduleJobForEach(fence, JobQueueTestsDetail::LoopJob, &loop, 0, JobQueueTestsDetail::LoopCombine);
    EXPECT_TRUE(fence.IsEmpty());
    EXPECT_EQ(1, earlier.load()); // the fence's previous job was waited for
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
    queue.SyncFence(fence);
    EXPECT_EQ(0, loop.combines.load());
}

TEST_P(JobQueueTest, JobListOfNoJobsLeavesTheFenceUntouched)
{
    std::atomic<int> count(0);
    JobFence fence;
    queue.ScheduleJob(fence, JobQueueTestsDetail::CountJob, &count);
    JobFence before = fence;
    queue.ScheduleJobList(fence, nullptr, 0);
    EXPECT_EQ(before.group, fence.group);
    EXPECT_EQ(before.id, fence.id);
    queue.SyncFence(fence);
    EXPECT_EQ(1, count.load());
}

TEST_P(JobQueueTest, ForEachRunsEveryIndexOnceThenCombines)
{
    for (int mode : {kJobModeQueued, kJobModeImmediate})
    {
        JobQueueTestsDetail::Loop loop(100);
        JobFence fence;
        queue.ScheduleJobForEach(fence, JobQueueTestsDetail::LoopJob, &loop, 100, JobQueueTestsDetail::LoopCombine,
                                 mode);
        queue.SyncFence(fence);
        EXPECT_TRUE(fence.IsEmpty());
        for (std::atomic<int>& hit : loop.hits)
            ASSERT_EQ(1, hit.load()) << "mode " << mode;
        EXPECT_EQ(1, loop.combines.load());
        EXPECT_EQ(100, loop.hitsSeenByCombine.load());
    }
}

TEST_P(JobQueueTest, JobListRunsEachJob)
{
    std::atomic<int> a(0);
    std::atomic<int> b(0);
    const JobListItem jobs[] = {
        {JobQueueTestsDetail::CountJob, &a}, {JobQueueTestsDetail::CountJob, &b}, {JobQueueTestsDetail::CountJob, &a}};
    JobFence fence;
    queue.ScheduleJobList(fence, jobs, 3);
    queue.SyncFence(fence);
    EXPECT_EQ(2, a.load());
    EXPECT_EQ(1, b.load());
}

// Each group depends on the one scheduled before it, in alternating modes: they run in order.
TEST_P(JobQueueTest, DependencyChainRunsInOrder)
{
    const int kLinks = 200;
    JobQueueTestsDetail::Chain chain;
    std::vector<JobQueueTestsDetail::ChainLink> links(kLinks);
    std::vector<JobFence> fences(kLinks);
    for (int i = 0; i < kLinks; ++i)
    {
        links[i] = {&chain, i};
        JobFence previous = i > 0 ? fences[i - 1] : JobFence();
        queue.ScheduleJobDepends(fences[i], JobQueueTestsDetail::ChainJob, &links[i], previous,
                                 i % 3 == 1 ? kJobModeImmediate : kJobModeQueued);
    }
    queue.SyncFence(fences[kLinks - 1]);
    EXPECT_EQ(kLinks, chain.next.load());
    EXPECT_EQ(0, chain.outOfOrder.load());
    for (JobFence& fence : fences)
        EXPECT_TRUE(JobQueue::IsFenceDone(fence));
}

TEST_P(JobQueueTest, DependencyOnACompletedGroupRunsAtOnce)
{
    std::atomic<int> count(0);
    JobFence first;
    queue.ScheduleJob(first, JobQueueTestsDetail::CountJob, &count);
    JobFence kept = first;
    queue.SyncFence(first);
    JobFence second;
    queue.ScheduleJobDepends(second, JobQueueTestsDetail::CountJob, &count, kept, kJobModeImmediate);
    queue.SyncFence(second);
    EXPECT_EQ(2, count.load());
}

// A fence kept after its group was recycled stays done, even while the group runs again.
TEST_P(JobQueueTest, FenceKeptAfterItsGroupWasRecycledReportsDone)
{
    std::atomic<int> count(0);
    JobFence fence;
    // A main-thread group completes on this thread, which then holds the group in its own cache.
    queue.ScheduleJob(fence, JobQueueTestsDetail::CountJob, &count, kJobModeMainThread);
    JobFence kept = fence;
    queue.SyncFence(fence);
    EXPECT_TRUE(JobQueue::IsFenceDone(kept));

    // A thread's record cache hands out the group it recycled last first.
    bool reused = false;
    for (int attempt = 0; attempt < 100 && !reused; ++attempt)
    {
        JobFence later;
        queue.ScheduleJobForEach(later, JobQueueTestsDetail::CountJob, &count, 4, nullptr, kJobModeQueued);
        reused = later.group == kept.group;
        EXPECT_TRUE(JobQueue::IsFenceDone(kept));
        queue.SyncFence(later);
    }
    EXPECT_TRUE(reused);
    EXPECT_TRUE(JobQueue::IsFenceDone(kept));
}

TEST_P(JobQueueTest, SchedulingIntoAnUnfinishedFenceWaitsForItFirst)
{
    std::atomic<int> first(0);
    std::atomic<int> second(0);
    JobFence fence;
    queue.ScheduleJob(fence, JobQueueTestsDetail::CountJob, &first);
    queue.ScheduleJob(fence, JobQueueTestsDetail::CountJob, &second);
    EXPECT_EQ(1, first.load());
    queue.SyncFence(fence);
    EXPECT_EQ(1, second.load());
}

// A main-thread group runs only when the main thread serves its queue; a group that depends
// on it waits for it.
TEST_P(JobQueueTest, MainThreadGroupRunsOnTheMainThread)
{
    ASSERT_TRUE(CurrentThreadIsMainThread());
    ThreadId ranOn = {};
    JobQueueTestsDetail::Chain chain;
    JobQueueTestsDetail::ChainLink links[2] = {{&chain, 0}, {&chain, 1}};
    JobFence mainFence;
    queue.ScheduleJob(mainFence, JobQueueTestsDetail::RecordThread, &ranOn, kJobModeMainThread);
    JobFence chainFirst;
    queue.ScheduleJobDepends(chainFirst, JobQueueTestsDetail::ChainJob, &links[0], mainFence);
    JobFence chainSecond;
    queue.ScheduleJobDepends(chainSecond, JobQueueTestsDetail::ChainJob, &links[1], chainFirst);
    EXPECT_FALSE(JobQueue::IsFenceDone(mainFence));

    EXPECT_TRUE(queue.ExecuteMainThreadJob());
    EXPECT_FALSE(queue.ExecuteMainThreadJob());
    EXPECT_TRUE(pthread_equal(ranOn, GetCurrentThreadID()));
    EXPECT_TRUE(JobQueue::IsFenceDone(mainFence));
    queue.SyncFence(chainSecond);
    EXPECT_EQ(2, chain.next.load());
    EXPECT_EQ(0, chain.outOfOrder.load());
}

// Several threads schedule loops and dependent jobs and wait for them at once.
TEST_P(JobQueueTest, ConcurrentSchedulersAllComplete)
{
    const int kThreads = 4;
    const int kRounds = 150;
    std::atomic<int> loopJobs(0);
    std::atomic<int> followers(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                JobFence loop;
                queue.ScheduleJobForEach(loop, JobQueueTestsDetail::CountJob, &loopJobs, 5, nullptr, (round + t) % 2);
                JobFence follower;
                queue.ScheduleJobDepends(follower, JobQueueTestsDetail::CountJob, &followers, loop,
                                         (round + t + 1) % 2);
                if (round % 2 == 0)
                    queue.SyncFence(loop);
                queue.SyncFence(follower);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(kThreads * kRounds * 5, loopJobs.load());
    EXPECT_EQ(kThreads * kRounds, followers.load());
}

namespace JobQueueTestsDetail
{
// Every job of the stress test has an id and counts its runs; a job that depends on another
// checks that the other ran first.
struct Ledger
{
    explicit Ledger(int jobs) : runs(jobs), outOfOrder(0) {}
    std::vector<std::atomic<int>> runs;
    std::atomic<int> outOfOrder;
};

struct StressJob
{
    Ledger* ledger;
    int id;
    int after; // the id that must have run before, or -1
    JobQueue* queue;
    StressJob* child; // scheduled from inside this job, or null
    bool waitForChild;
    JobFence childFence;
};

void RunStressJob(void* userData, UInt32)
{
    StressJob* job = static_cast<StressJob*>(userData);
    if (job->after >= 0 && job->ledger->runs[job->after].load() != 1)
        job->ledger->outOfOrder.fetch_add(1);
    if (job->child != nullptr)
    {
        // Scheduled from a worker or a waiting thread: into that thread's own deque.
        job->queue->ScheduleJob(job->childFence, RunStressJob, job->child);
        if (job->waitForChild)
            job->queue->SyncFence(job->childFence);
    }
    job->ledger->runs[job->id].fetch_add(1);
}

void RunStressLoop(void* userData, UInt32 index)
{
    StressJob* jobs = static_cast<StressJob*>(userData);
    RunStressJob(&jobs[index], 0);
}
}

// More scheduling threads than there are deques for them, each queueing chains, loops and jobs
// that queue jobs of their own (waited for or not), while workers steal and threads come and go:
// every job runs exactly once, and no job runs before the one it depends on.
TEST_P(JobQueueTest, ManyProducersWithStealingAndDependenciesRunEveryJobOnce)
{
    using JobQueueTestsDetail::StressJob;
    const int kThreads = JobQueue::kExternalDeques + 3;
    const int kRounds = 60;
    const int kLoop = 6;
    // Per round: a chain head, a dependent job, a loop after it, and two parents with a child each.
    const int kJobsPerRound = 2 + kLoop + 4;
    const int kJobs = kThreads * kRounds * kJobsPerRound;
    JobQueueTestsDetail::Ledger ledger(kJobs);
    std::vector<StressJob> jobs(kJobs);
    for (int i = 0; i < kJobs; ++i)
        jobs[i] = StressJob{&ledger, i, -1, &queue, nullptr, false, JobFence()};

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round)
            {
                StressJob* base = &jobs[(t * kRounds + round) * kJobsPerRound];
                StressJob& head = base[0];
                StressJob& second = base[1];
                StressJob* loop = &base[2];
                StressJob& waitingParent = base[2 + kLoop];
                StressJob& leavingParent = base[3 + kLoop];
                second.after = head.id;
                for (int i = 0; i < kLoop; ++i)
                    loop[i].after = second.id;
                waitingParent.child = &base[4 + kLoop];
                waitingParent.waitForChild = true;
                leavingParent.child = &base[5 + kLoop];

                JobFence headFence;
                JobFence secondFence;
                JobFence loopFence;
                JobFence parentFences[2];
                queue.ScheduleJob(headFence, JobQueueTestsDetail::RunStressJob, &head, round % 2);
                queue.ScheduleJobDepends(secondFence, JobQueueTestsDetail::RunStressJob, &second, headFence);
                queue.ScheduleJobForEachDepends(loopFence, JobQueueTestsDetail::RunStressLoop, loop, kLoop, nullptr,
                                                secondFence);
                queue.ScheduleJob(parentFences[0], JobQueueTestsDetail::RunStressJob, &waitingParent);
                queue.ScheduleJob(parentFences[1], JobQueueTestsDetail::RunStressJob, &leavingParent);
                // Some rounds leave their fences to others (the queue runs those groups anyway).
                if (round % 3 != 0)
                {
                    queue.SyncFence(loopFence);
                    queue.SyncFence(parentFences[0]);
                    queue.SyncFence(parentFences[1]);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    // Groups nobody waited for: run by the workers, or here when there are none.
    auto allRan = [&] {
        for (const std::atomic<int>& runs : ledger.runs)
            if (runs.load() == 0)
                return false;
        return true;
    };
    for (int spins = 0; !allRan() && spins < 1000000; ++spins)
    {
        if (!queue.ExecuteOneJob())
            std::this_thread::yield();
    }
    for (int i = 0; i < kJobs; ++i)
        ASSERT_EQ(1, ledger.runs[i].load()) << "job " << i;
    EXPECT_EQ(0, ledger.outOfOrder.load());
    // Children left behind are done too; their fences can be waited for from here.
    for (StressJob& job : jobs)
        queue.SyncFence(job.childFence);
}

// A worker's number is its own, the same for every job it runs, below the worker count; every other
// thread's is the worker count.
TEST_P(JobQueueTest, EveryWorkerKeepsANumberOfItsOwnAndOtherThreadsShareTheWorkerCount)
{
    const int workers = queue.GetWorkerCount();
    EXPECT_EQ(workers, queue.GetCurrentThreadNumber());
    const int jobs = 200;
    JobQueueTestsDetail::ThreadNumbers record(jobs);
    record.queue = &queue;
    JobFence fence;
    queue.ScheduleJobForEach(fence, JobQueueTestsDetail::RecordThreadNumber, &record, jobs, nullptr);
    queue.SyncFence(fence);
    std::vector<ThreadId> threadOfNumber(static_cast<size_t>(workers), ThreadId{});
    std::vector<bool> seen(size_t(workers), false);
    for (int i = 0; i < jobs; ++i)
    {
        const int number = record.numbers[size_t(i)];
        if (pthread_equal(record.threads[size_t(i)], GetCurrentThreadID()))
        {
            EXPECT_EQ(workers, number);
            continue;
        }
        ASSERT_GE(number, 0);
        ASSERT_LT(number, workers);
        if (!seen[size_t(number)])
        {
            seen[size_t(number)] = true;
            threadOfNumber[size_t(number)] = record.threads[size_t(i)];
        }
        EXPECT_TRUE(pthread_equal(threadOfNumber[size_t(number)], record.threads[size_t(i)])) << "number " << number;
    }
    // To this queue, a worker of another queue is one of the other threads.
    JobQueue other(1, "Other Worker", "Other Jobs");
    JobQueueTestsDetail::ThreadNumbers otherRecord(1);
    otherRecord.queue = &queue;
    JobFence otherFence;
    other.ScheduleJobForEach(otherFence, JobQueueTestsDetail::RecordThreadNumber, &otherRecord, 1, nullptr);
    other.SyncFence(otherFence);
    EXPECT_EQ(workers, otherRecord.numbers[0]);
}

TEST(JobQueue, WithoutWorkersSyncFenceRunsJobsOnTheWaitingThread)
{
    JobQueue queue(0, "Test Worker", "Test Jobs");
    EXPECT_EQ(0, queue.GetWorkerCount());
    ThreadId ranOn = {};
    JobFence fence;
    queue.ScheduleJob(fence, JobQueueTestsDetail::RecordThread, &ranOn);
    EXPECT_FALSE(JobQueue::IsFenceDone(fence));
    queue.SyncFence(fence);
    EXPECT_TRUE(pthread_equal(ranOn, GetCurrentThreadID()));
}

TEST(JobQueue, ExecuteOneJobRunsQueuedWork)
{
    JobQueue queue(0, "Test Worker", "Test Jobs");
    EXPECT_FALSE(queue.ExecuteOneJob());
    std::atomic<int> count(0);
    JobFence fence;
    queue.ScheduleJobForEach(fence, JobQueueTestsDetail::CountJob, &count, 3, nullptr);
    while (queue.ExecuteOneJob())
    {
    }
    EXPECT_EQ(3, count.load());
    EXPECT_TRUE(JobQueue::IsFenceDone(fence));
}

// Groups still queued at shutdown are dropped; main-thread groups run on the shutting thread.
TEST(JobQueue, ShutdownRunsMainThreadGroupsAndDropsQueuedOnes)
{
    std::atomic<int> mainJobs(0);
    std::atomic<int> queuedJobs(0);
    {
        JobQueue queue(0, "Test Worker", "Test Jobs");
        JobFence mainFence;
        queue.ScheduleJob(mainFence, JobQueueTestsDetail::CountJob, &mainJobs, kJobModeMainThread);
        JobFence queuedFence;
        queue.ScheduleJob(queuedFence, JobQueueTestsDetail::CountJob, &queuedJobs);
        queue.Shutdown();
        EXPECT_EQ(1, mainJobs.load());
        queue.Shutdown();
    }
    EXPECT_EQ(0, queuedJobs.load());
}
