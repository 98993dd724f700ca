/*
 * Checks that shutdown reports leftover job-temporary memory, and reports nothing when the block
 * was freed.
 */
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Testing/MemoryTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

// Shutdown tears the process's runtime down, so it runs in a child process of its own.
TEST(RuntimeCleanupDeathTest, ReportsJobTemporaryMemoryLeftOver)
{
    // This style runs the test program anew for each child instead of continuing from a plain
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto shutDownWith = [](bool leak) {
        void* block = MallocWithLabel(64, 16, kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
        if (!leak)
            FreeWithLabel(block, kMemTempJobAlloc);
        // Capturing starts before the cleanup, whose final maintenance makes the report.
        CapturedMemoryMessages messages;
        RuntimeCleanup();
        const size_t reports = messages.Count(
            "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance", kError);
        // The exit code carries the count to the parent. Unlike exit, _exit runs no static
        // destructors, which would follow the runtime's teardown.
        _exit(int(reports));
    };
    EXPECT_EXIT(shutDownWith(true), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(shutDownWith(false), ::testing::ExitedWithCode(0), "");
}
