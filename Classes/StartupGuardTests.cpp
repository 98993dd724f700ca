#include "Classes/StartupGuard.h"

#include "Classes/UncaughtExceptionHandler.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>

namespace StartupGuardTests
{
void* Idle(void*)
{
    return nullptr;
}

// The console's lines go to the error stream, which the death test reads.
void Guarded(void (*failure)())
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    InstallUncaughtExceptionHandler();
    BeginStartupGuard();
    failure();
}

void ThreadWithoutRoom()
{
    Thread thread;
    thread.SetName("Huge");
    // No system gives a thread a 64 TiB stack.
    thread.Run(&Idle, nullptr, size_t(1) << 46);
}

void MemoryWithoutRoom()
{
    GetMemoryManager().ReportOutOfMemory(1000, 16, kMemFile, 42, "Runtime/Foo.cpp");
}

void ExceptionOnAnotherThread()
{
    std::thread([] { throw std::bad_alloc(); }).join();
}
} // namespace StartupGuardTests

// Each failure the start-up cannot go on without ends it with one message and exit status 1.
TEST(StartupGuard, AFailureDuringTheStartupEndsItWithOneMessageAndStatusOne)
{
    using namespace StartupGuardTests;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        void (*failure)();
        std::string message;
    };
    const Case cases[] = {
        {&ThreadWithoutRoom, "^Could not create thread 'Huge': error " + std::to_string(EAGAIN) +
                                 "\\. The player cannot start, quitting player!\n$"},
        {&MemoryWithoutRoom, "^Could not allocate memory: System out of memory! Trying to allocate: 1000B with 16 "
                             "alignment\\. MemoryLabel: File Allocation happend at: Line:42 in Runtime/Foo\\.cpp The "
                             "player cannot start, quitting player!\n$"},
        {&ExceptionOnAnotherThread,
         "^Uncaught exception: std::bad_alloc: std::bad_alloc\\. The player cannot start, quitting player!\n$"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        EXPECT_EXIT(Guarded(c.failure), ::testing::ExitedWithCode(1), c.message);
    }
}

// Once the start-up is over the same failures are the engine's again: a thread is refused with its
// error logged.
TEST(StartupGuard, AfterTheStartupAThreadThatCannotBeMadeIsOnlyRefused)
{
    using namespace StartupGuardTests;
    BeginStartupGuard();
    EXPECT_TRUE(IsStartupGuarded());
    EndStartupGuard();
    EXPECT_FALSE(IsStartupGuarded());
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            Thread thread;
            thread.SetName("Huge");
            if (!thread.Run(&Idle, nullptr, size_t(1) << 46))
                std::abort();
        },
        "Could not create thread 'Huge'");
}
