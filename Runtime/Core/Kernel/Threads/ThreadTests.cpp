/*
 * Runs real threads through start, quit, join, self-join and failed creation, and checks the flags
 * and log messages each leaves behind. The entry functions get their shared data through the user
 * pointer and use semaphores to fix the order of steps between the two threads. Priority mapping
 * is checked as plain arithmetic, with no thread at all.
 */
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include "Platform/Posix/Semaphore.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace ThreadTestsDetail
{
// Gets the Thread itself as user data and ends only on a quit request, so a test that starts it
// must signal one before or while it joins.
void* RunUntilQuit(void* userData)
{
    Thread* thread = static_cast<Thread*>(userData);
    while (!thread->IsQuitSignaled())
        Thread::Sleep(0.0001);
    return userData;
}

struct NameProbe
{
    Semaphore done;
    // Larger than the 16 bytes Linux keeps for a name, so this array is not what cuts it.
    char name[32] = {};
};

void* ReadOwnName(void* userData)
{
    NameProbe* probe = static_cast<NameProbe*>(userData);
    pthread_getname_np(pthread_self(), probe->name, sizeof(probe->name));
    probe->done.Signal();
    return nullptr;
}

// Shared by the test and the thread that joins itself. The test signals started after Run has
// returned; an earlier WaitForExit could find no handle yet and return without logging the error
// the test expects.
struct SelfJoin
{
    Thread thread;
    Semaphore started;
    Semaphore joined;
};

void* JoinSelf(void* userData)
{
    SelfJoin* self = static_cast<SelfJoin*>(userData);
    self->started.WaitForSignal(); // Run has stored the handle
    self->thread.WaitForExit(false);
    self->joined.Signal();
    return nullptr;
}
}

TEST(Thread, RunsUntilAskedToQuit)
{
    Thread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Run(ThreadTestsDetail::RunUntilQuit, &thread));
    // Cannot race with the new thread: Run sets the flag before creating it, and the entry stays
    // until asked to quit.
    EXPECT_TRUE(thread.IsRunning());
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(thread.IsQuitSignaled());

    // Joined threads may run again; Run clears the quit request.
    ASSERT_TRUE(thread.Run(ThreadTestsDetail::RunUntilQuit, &thread, 256 * 1024));
    EXPECT_FALSE(thread.IsQuitSignaled());
    thread.SignalQuit();
    // Called without a quit request of its own, so the SignalQuit before it is what lets this join
    // return.
    thread.WaitForExit();
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, JoiningAnIdleThreadDoesNothing)
{
    LogCapture log;
    Thread thread;
    thread.WaitForExit(true);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_TRUE(log.Entries().empty());
}

TEST(Thread, OperatingSystemGetsNameCutTo15Characters)
{
    ThreadTestsDetail::NameProbe probe;
    Thread thread;
    // Sixteen letters, one more than the system keeps, so the last one is lost there but not in
    // GetName.
    thread.SetName("BackgroundWorker");
    ASSERT_TRUE(thread.Run(ThreadTestsDetail::ReadOwnName, &probe));
    probe.done.WaitForSignal();
    thread.WaitForExit();
    EXPECT_STREQ("BackgroundWorke", probe.name);
    EXPECT_STREQ("BackgroundWorker", thread.GetName());
}

TEST(Thread, SelfJoinLogsAndDoesNotBlock)
{
    LogCapture log;
    log.ExpectError("***Thread 'Joiner' tried to join itself!***");
    ThreadTestsDetail::SelfJoin self;
    self.thread.SetName("Joiner");
    ASSERT_TRUE(self.thread.Run(ThreadTestsDetail::JoinSelf, &self));
    self.started.Signal();
    // Reaching this signal shows that WaitForExit returned on the thread itself. The thread is
    // detached by then and can no longer be joined, so the test has to watch the running flag
    // before self goes out of scope.
    self.joined.WaitForSignal();
    // The thread clears its running flag on its way out: after that it no longer touches `self`.
    while (self.thread.IsRunning())
        Thread::Sleep(0.0001);
}

TEST(Thread, FailedCreationReportsFailureAndStaysIdle)
{
    LogCapture log;
    // Creation fails for want of address space for the stack.
    log.ExpectError(FormatString("Could not create thread 'Huge': error %d.", EAGAIN));
    Thread thread;
    thread.SetName("Huge");
    // No system gives a thread a 64 TiB stack.
    EXPECT_FALSE(thread.Run(ThreadTestsDetail::RunUntilQuit, &thread, size_t(1) << 46));
    EXPECT_FALSE(thread.IsRunning());
    // Nothing to join: no "Error joining threads".
    thread.WaitForExit(true);

    // A handler takes the message in place of the logged error.
    static std::string s_Handled;
    // Static, because a lambda converts to a plain function pointer only if it captures nothing.
    // It keeps its text between runs of the test in one process, hence the clear.
    s_Handled.clear();
    Thread::SetCreationFailureHandler([](const char* message) { s_Handled = message; });
    EXPECT_FALSE(thread.Run(ThreadTestsDetail::RunUntilQuit, &thread, size_t(1) << 46));
    // The handler is shared by the whole process; left in place, it would swallow the errors that
    // later tests expect in the log.
    Thread::SetCreationFailureHandler(nullptr);
    EXPECT_EQ(FormatString("Could not create thread 'Huge': error %d.", EAGAIN), s_Handled);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(Thread, PriorityMapsIntoTheSchedulerRange)
{
    struct Case
    {
        int priority;
        int initial;
        int minimum;
        int maximum;
        int expected;
    };
    // The negative case works out as -20 + (-5 + 20) / 2 = -20 + 7 = -13. The value 3 lies between
    // the normal and high priorities but names neither, so it falls to the default.
    const Case cases[] = {
        {kHighPriority, 10, 1, 99, 99},       {kNormalPriority, 10, 1, 99, 10},
        {kBelowNormalPriority, 10, 1, 99, 5}, {kBelowNormalPriority, -5, -20, 19, -13}, // halfway, rounded toward zero
        {kLowPriority, 10, 1, 99, 1},         {3, 10, 1, 99, 1}, // any other value is the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Thread::MapPriority(c.priority, c.initial, c.minimum, c.maximum))
            << "priority " << c.priority;
}

TEST(Thread, PriorityBeforeRunIsKeptForTheStart)
{
    Thread thread;
    thread.SetPriority(kLowPriority);
    // Only stored so far, as there is no thread to apply it to. Run applies it because it differs
    // from normal. The test checks the stored value, not what the scheduler made of it, which
    // depends on the system's policy and the rights of the process.
    EXPECT_EQ(kLowPriority, thread.GetPriority());
    ASSERT_TRUE(thread.Run(ThreadTestsDetail::RunUntilQuit, &thread));
    EXPECT_EQ(kLowPriority, thread.GetPriority());
    thread.WaitForExit(true);
}
