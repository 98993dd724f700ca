/*
 * Checks the run loop's ordering and wake-up rules, the notification center's removal rules and
 * the path of an uncaught exception. Each loop test makes its own RunLoop and drives it by hand
 * with RunTurn or RunUntil, so no state passes between tests; the one that needs a second thread
 * uses Run. The exception test has to end its process, so it runs as a death test and is judged by
 * what the child prints.
 */
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UncaughtException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace RunLoopTests
{
// Runs turns until the condition holds; each turn sleeps at most until the next timer.
template<typename Condition>
void RunUntil(RunLoop& loop, Condition condition)
{
    // The condition is tested before each turn, so none runs when it already holds.
    while (!condition())
        loop.RunTurn(1.0);
}

TEST(RunLoop, WorkPostedDuringATurnRunsAtTheNextTurnInPostingOrder)
{
    RunLoop loop;
    std::vector<std::string> order;
    // The inner post happens while the first turn is running its batch, so "c" must be missing
    // after that turn even though the queue was not idle.
    loop.Perform([&] {
        order.push_back("a");
        loop.Perform([&] { order.push_back("c"); });
    });
    loop.Perform([&] { order.push_back("b"); });
    loop.RunTurn(0.0);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), order);
    loop.RunTurn(0.0);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), order);
}

TEST(RunLoop, TimersFireEarliestFirstAndRepeatUntilInvalidatedEvenFromTheirOwnCallback)
{
    RunLoop loop;
    std::vector<std::string> fired;
    int repeating = 0;
    int repeats = 0;
    // An interval well above the time between the two AddTimer calls, also on a slow sanitized build.
    repeating = loop.AddTimer(0.05, true, [&] {
        fired.push_back("repeating");
        if (++repeats == 3)
            loop.InvalidateTimer(repeating);
    });
    // An interval of 0.0 is raised to a microsecond, far below the other timer's 50 ms, so this
    // one comes first although it was added second.
    loop.AddTimer(0.0, false, [&] { fired.push_back("once"); });
    RunUntil(loop, [&] { return repeats == 3; });
    // The shortest interval fires first; the one-shot timer is gone after its firing.
    EXPECT_EQ("once", fired.front());
    // Three repeating firings and the single one-shot.
    EXPECT_EQ(4U, fired.size());
    EXPECT_FALSE(loop.IsTimerValid(repeating));
    loop.RunTurn(0.01);
    EXPECT_EQ(4U, fired.size());
}

TEST(RunLoop, ATimerInvalidatedByAnEarlierCallbackOfTheSameTurnDoesNotFire)
{
    RunLoop loop;
    int second = 0;
    bool secondFired = false;
    // Captures the id by reference because the second timer does not exist yet. This timer is due
    // no later and has the smaller id, so it runs first whether or not both come due in the same
    // turn.
    loop.AddTimer(0.0, false, [&] { loop.InvalidateTimer(second); });
    second = loop.AddTimer(0.0, false, [&] { secondFired = true; });
    RunUntil(loop, [&] { return !loop.IsTimerValid(second); });
    EXPECT_FALSE(secondFired);
}

TEST(RunLoop, StopAndWorkFromAnotherThreadEndTheSleepAndTheRun)
{
    RunLoop loop;
    std::atomic<bool> ran{false};
    int observed = 0;
    loop.AddTurnObserver([&] { ++observed; });
    std::thread other([&] {
        // The work is queued before either wake-up is written, so the turn that wakes finds it.
        loop.Perform([&] { ran = true; });
        loop.Stop();
    });
    // Without the wake-ups this run would sleep for a day.
    loop.Run();
    // Run can return while Stop is still writing to the loop's descriptor; the join keeps the loop
    // alive until that is over.
    other.join();
    EXPECT_TRUE(ran);
    // How many turns run depends on how the two wake-ups fall, so only a lower bound holds.
    EXPECT_GE(observed, 1);
}

TEST(NotificationCenter, ObserversHearTheirNamesUntilRemovedAlsoWhenRemovedDuringAPost)
{
    NotificationCenter center;
    int a = 0;
    int b = 0;
    std::vector<std::string> heard;
    // Registered before b's observer, so b is removed while "first" is still being delivered and
    // must not hear it.
    center.AddObserver(&a, "first", [&](const Notification& n) {
        heard.push_back("a " + n.name + " " + n.userInfo.at("key"));
        center.RemoveObserver(&b);
    });
    center.AddObserver(&b, "first", [&](const Notification&) { heard.push_back("b first"); });
    center.AddObserver(&b, "second", [&](const Notification&) { heard.push_back("b second"); });
    EXPECT_EQ(2U, center.CountRegistrations(&b));

    const std::map<std::string, std::string> info = {{"key", "value"}};
    center.Post("first", &a, &info);
    // The only registration for this name was b's, so the post must add nothing to the list.
    center.Post("second");
    EXPECT_EQ((std::vector<std::string>{"a first value"}), heard);
    EXPECT_EQ(0U, center.CountRegistrations(&b));
    center.RemoveObserver(&a, "first");
    EXPECT_EQ(0U, center.CountRegistrations(&a));
}

void PreviousTerminate()
{
    std::fprintf(stderr, "previous terminate handler ran\n");
    std::abort();
}

void PrintException(const PlatformException& exception)
{
    std::fprintf(stderr, "handler: %s: %s (%s)\n", exception.name.c_str(), exception.reason.c_str(),
                 exception.callStackSymbols.empty() ? "no stack" : "with stack");
}

// An exception that leaves a thread's outermost frame is uncaught.
void ThrowOnAThread()
{
    // Must come before the handler is installed, because that call remembers the terminate handler
    // it finds.
    std::set_terminate(&PreviousTerminate);
    SetUncaughtExceptionHandler(&PrintException);
    std::thread([] { throw std::runtime_error("boom"); }).join();
}

TEST(UncaughtException, TheHandlerSeesTheExceptionThenTheEarlierTerminateHandlerRuns)
{
    // This style starts the test program anew for the child instead of continuing in a bare fork,
    // which suits code that makes threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The line feed in the pattern fixes the order: the handler's line first, then the earlier
    // terminate handler's.
    EXPECT_DEATH(ThrowOnAThread(),
                 "handler: std::runtime_error: boom \\(with stack\\)\nprevious terminate handler ran");
}
} // namespace RunLoopTests
