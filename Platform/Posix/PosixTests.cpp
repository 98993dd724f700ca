#include "Platform/Posix/ProcessorCount.h"
#include "Platform/Posix/Semaphore.h"
#include "Platform/Posix/SystemQueries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

    EXPECT_EQ(int(sysconf(_SC_NPROCESSORS_ONLN)), QueryProcessorCount());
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
