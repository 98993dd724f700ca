/*
 * Checks emoji detection, listener registration and the handling of uncaught exceptions. The first
 * two run in the test process, the second against the shared default notification centre, from
 * which it removes its listeners again. The exception tests end their process, so they run as
 * death tests whose standard error is matched.
 */
#include "Classes/UI/StringContainsEmoji.h"
#include "Classes/UI/ViewControllerListeners.h"
#include "Classes/UncaughtExceptionHandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace ShellUITests
{
TEST(StringContainsEmoji, CountsTheSequencesTheKeyboardCodeTreatsAsEmoji)
{
    // The rows sit on the edges of the ranges. 0x2600 alone would count, but with 0xFE0F the
    // sequence has two units, the second is not 0x20E3 and 0x2600 lies outside 0x270A..0x270D, so
    // the answer is false. 0xD83E, 0xDE00 gives 0x10000 + 0xF800 + 0x200 = 0x1FA00, one past the
    // upper limit.
    const struct
    {
        std::vector<UInt16> text;
        bool emoji;
    } kCases[] = {
        {{'a', 'b', 'c'}, false},
        {{0xD83D, 0xDE00}, true},  // U+1F600
        {{'1', 0x20E3}, true},     // keycap
        {{0x2122}, true},          // a single unit in 0x2100..0x27FF
        {{'a', 0xD83D}, false},    // a lone high surrogate at the end
        {{0xDE00, 'a'}, false},    // a lone low surrogate
        {{0x270B, 0xFE0F}, true},  // a raised hand with its presentation selector
        {{0x2600, 0xFE0F}, false}, // two units: only keycaps and 0x270A..0x270D count
        {{0x2935}, true},          // 0x2900..0x297F
        {{0x2B50}, true},          // 0x2B05..0x2BFF
        {{0xD834, 0xDD1E}, true},  // U+1D11E, the lowest block that counts
        {{0xD83E, 0xDE00}, false}, // U+1FA00, past 0x1F9FF
        {{'e', 0x0301, 'x', 0xD83D, 0xDE00}, true},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.emoji, StringContainsEmoji(c.text.data(), c.text.size())) << c.text.size() << " units";
    EXPECT_TRUE(StringContainsEmoji(std::string("hi \xF0\x9F\x98\x80")));
    EXPECT_FALSE(StringContainsEmoji(std::string("plain")));
    // The same bytes as the emoji above without the last one: invalid UTF-8 is rejected as a
    // whole.
    EXPECT_FALSE(StringContainsEmoji(std::string("\xF0\x9F\x98")));
}

TEST(ViewControllerListeners, AListenerIsRegisteredForTheEventsItAnswersAndRemovedFromAll)
{
    NotificationCenter& center = NotificationCenter::Default();
    std::vector<std::string> heard;
    ViewControllerListener listener;
    listener.viewWillAppear = [&](const Notification& n) { heard.push_back(n.name); };
    AddViewControllerListener(listener);
    // One handler set out of seven must give exactly one registration, found by the listener's
    // address.
    EXPECT_EQ(1U, center.CountRegistrations(&listener));
    EXPECT_EQ(1U, center.CountRegistrations(&listener, "kOrvexViewWillAppear"));

    ViewControllerListener layout;
    layout.viewDidLayoutSubviews = [&](const Notification& n) { heard.push_back(n.name); };
    AddViewControllerListener(layout);
    center.Post("kOrvexViewWillAppear");
    center.Post("kOrvexViewDidLayoutSubviews");
    RemoveViewControllerListener(listener);
    RemoveViewControllerListener(layout);
    // Posted after both removals, so a leftover registration would show up as a third entry in the
    // list.
    center.Post("kOrvexViewDidLayoutSubviews");
    EXPECT_EQ((std::vector<std::string>{"kOrvexViewWillAppear", "kOrvexViewDidLayoutSubviews"}), heard);
    EXPECT_EQ(0U, center.CountRegistrations(&listener));
    EXPECT_EQ(0U, center.CountRegistrations(&layout));
}

void CrashReporter(const PlatformException& exception)
{
    std::fprintf(stderr, "crash reporter saw %s\n", exception.reason.c_str());
}

void ThrowUncaught(bool withEarlierHandler)
{
    // The earlier handler has to be in place before the installation, which is the moment it is
    // read and kept.
    if (withEarlierHandler)
        SetUncaughtExceptionHandler(&CrashReporter);
    InstallUncaughtExceptionHandler();
    // An exception that leaves a thread's function reaches std::terminate, whereas one thrown
    // directly in the test statement would be caught by the test framework.
    std::thread([] { throw std::logic_error("nobody caught this"); }).join();
}

TEST(UncaughtExceptionHandler, LogsTheExceptionWithItsStackThenHandsItOn)
{
    // In this style the child process runs the test binary afresh, so the installed handler and
    // its once-only flag do not carry over between the cases.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(ThrowUncaught(true),
                 "Uncaught exception: std::logic_error: nobody caught this\n.*\ncrash reporter saw nobody caught this");
    // With no earlier handler the exception is only logged.
    EXPECT_DEATH(ThrowUncaught(false), "Uncaught exception: std::logic_error: nobody caught this\n");
    // EXPECT_DEATH accepts any failing exit, so the precise status needs EXPECT_EXIT.
    EXPECT_EXIT(EndProcessWithFailure(), ::testing::ExitedWithCode(EXIT_FAILURE), "");
}
} // namespace ShellUITests
