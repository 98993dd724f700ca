/*
 * Checks that queued calls run in order on the draining thread and are destroyed exactly once,
 * whether they ran or not. RecordingCall reports both events to a Journal, which must outlive
 * every call that points to it. The calls are made under kMemMessageLoop because the queue frees
 * them under that label.
 */
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace MainThreadCallQueueTestsDetail
{
// Plain fields are enough because a single thread, the one that drains or destroys the queue, runs
// and deletes the calls.
struct Journal
{
    std::vector<int> runs;
    int destroyed = 0;
};

struct RecordingCall : MainThreadCall
{
    RecordingCall(Journal* journal, int value) : journal(journal), value(value) {}
    ~RecordingCall() override { ++journal->destroyed; }
    void Run() override { journal->runs.push_back(value); }

    Journal* journal;
    int value;
};
}

// Calls queued from several threads run on the draining thread, each once and in the order each
// thread queued them, and are destroyed after they ran.
TEST(MainThreadCallQueue, RunsCallsFromAnyThreadInQueueOrder)
{
    const int kThreads = 4;
    const int kCallsPerThread = 50;
    MainThreadCallQueueTestsDetail::Journal journal;
    MainThreadCallQueue queue;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            // The value holds both thread and order: call 7 of thread 2 is 2007. This works while
            // a thread queues fewer than 1000 calls.
            for (int i = 0; i < kCallsPerThread; ++i)
                queue.Enqueue(
                    ORVEX_NEW(MainThreadCallQueueTestsDetail::RecordingCall, kMemMessageLoop)(&journal, t * 1000 + i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    RunMainThreadCalls(queue);
    ASSERT_EQ(size_t(kThreads * kCallsPerThread), journal.runs.size());
    EXPECT_EQ(kThreads * kCallsPerThread, journal.destroyed);
    // Calls of different threads may interleave freely, so the order is checked per thread:
    // next[t] is the value expected next from thread t.
    int next[kThreads] = {};
    for (int value : journal.runs)
        EXPECT_EQ(next[value / 1000]++, value % 1000);

    RunMainThreadCalls(queue);
    EXPECT_EQ(size_t(kThreads * kCallsPerThread), journal.runs.size());
}

TEST(MainThreadCallQueue, DestroyingTheQueueDropsCallsWithoutRunningThem)
{
    MainThreadCallQueueTestsDetail::Journal journal;
    {
        MainThreadCallQueue queue;
        // Twenty calls exceed the 8 nodes made in advance, so the destructor also has to free
        // nodes that AcquireNode allocated later.
        for (int i = 0; i < 20; ++i)
            queue.Enqueue(ORVEX_NEW(MainThreadCallQueueTestsDetail::RecordingCall, kMemMessageLoop)(&journal, i));
    }
    EXPECT_TRUE(journal.runs.empty());
    EXPECT_EQ(20, journal.destroyed);
}

// This queue is shared by the whole process, and draining it also runs whatever else is waiting
// there.
TEST(MainThreadCallQueue, ProcessQueueExistsOnceTheRuntimeIsInitialized)
{
    MainThreadCallQueue* queue = GetMainThreadCallQueue();
    ASSERT_NE(nullptr, queue);
    MainThreadCallQueueTestsDetail::Journal journal;
    queue->Enqueue(ORVEX_NEW(MainThreadCallQueueTestsDetail::RecordingCall, kMemMessageLoop)(&journal, 7));
    RunMainThreadCalls(*queue);
    EXPECT_EQ(std::vector<int>{7}, journal.runs);
}
