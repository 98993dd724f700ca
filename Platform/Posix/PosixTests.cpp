#include "Platform/Posix/ProcessorCount.h"
#include "Platform/Posix/Semaphore.h"
#include "Platform/Posix/SystemQueries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

namespace PosixTests
{
int s_Answers[] = {0, -1, 6, 9};
int s_Asked = 0;
int FlakyCount()
{
    return s_Answers[s_Asked++];
}

TEST(ProcessorCount, IsAskedAgainUntilThePlatformAnswersAPositiveNumberThenKept)
{
    s_Asked = 0; // the answers start over when the test runs again (--gtest_repeat)
    ProcessorCountCache cache(&FlakyCount);
    EXPECT_EQ(1, cache.Get());
    EXPECT_EQ(1, cache.Get());
    EXPECT_EQ(6, cache.Get());
    EXPECT_EQ(6, cache.Get());
    EXPECT_EQ(3, s_Asked);

    EXPECT_GE(QueryProcessorCount(), 1);
    EXPECT_LE(QueryProcessorCount(), int(sysconf(_SC_NPROCESSORS_ONLN)));
}

// A process confined to some processors (taskset, a container's cpuset) counts only those; a
// thread of its own kept to one processor does not change the answer.
TEST(ProcessorCount, CountsOnlyTheProcessorsTheProcessMayRunOn)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(0, sched_getaffinity(getpid(), sizeof(allowed), &allowed));
    EXPECT_EQ(CPU_COUNT(&allowed), ProcessorCountDetail::QuerySystem());

    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
        {
            CPU_SET(cpu, &one);
            break;
        }
    int threadAnswer = 0;
    std::thread pinned([&] {
        if (pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0)
            threadAnswer = ProcessorCountDetail::QuerySystem();
    });
    pinned.join();
    EXPECT_EQ(CPU_COUNT(&allowed), threadAnswer);

    // The process's own set is its main thread's: this test runs on it.
    ASSERT_EQ(getpid(), pid_t(gettid()));
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(one), &one));
    const int confinedAnswer = ProcessorCountDetail::QuerySystem();
    ASSERT_EQ(0, sched_setaffinity(0, sizeof(allowed), &allowed));
    EXPECT_EQ(1, confinedAnswer);
}

TEST(SystemQueries, MemoryAndMachineComeFromTheHost)
{
    const std::uint64_t expected =
        (std::uint64_t(sysconf(_SC_PHYS_PAGES)) * std::uint64_t(sysconf(_SC_PAGESIZE))) >> 20;
    EXPECT_EQ(expected, QueryPhysicalMemoryMB());
    EXPECT_GT(QueryPhysicalMemoryMB(), 0U);
    EXPECT_FALSE(QueryMachineName().empty());
}

TEST(Semaphore, SignalsAreCountedAndResetDropsTheOnesNotTaken)
{
    Semaphore semaphore;
    semaphore.Signal();
    semaphore.Signal();
    semaphore.WaitForSignal();
    semaphore.WaitForSignal();

    semaphore.Signal();
    semaphore.Reset();
    std::atomic<bool> passed{false};
    std::thread waiter([&] {
        semaphore.WaitForSignal();
        passed = true;
    });
    // The signal given before the reset must not let the waiter through.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(passed);
    semaphore.Signal();
    waiter.join();
    EXPECT_TRUE(passed);
}
} // namespace PosixTests
