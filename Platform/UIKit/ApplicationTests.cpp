/*
 * Runs the application's life cycle against delegates that record what they are told, then checks
 * the device identifier, the screen settings and the display link on their own. Life-cycle tests
 * build an Application on the stack and call its steps directly. The two ApplicationMain tests
 * need a real process end, so they run in a child process and judge it by its exit status and its
 * standard error. The URL opener and the main screen are shared by the whole process, so a test
 * that changes one puts it back before it ends.
 */
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/WriterTemporaryFile.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/Screen.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace ApplicationTests
{
class RecordingDelegate : public ApplicationDelegate
{
public:
    bool WillFinishLaunching(Application&) override { return Record("will finish launching"); }
    bool DidFinishLaunching(Application&) override { return Record("did finish launching"); }
    void DidBecomeActive(Application&) override { Record("did become active"); }
    void WillResignActive(Application&) override { Record("will resign active"); }
    void DidEnterBackground(Application&) override { Record("did enter background"); }
    void WillEnterForeground(Application&) override { Record("will enter foreground"); }
    void WillTerminate(Application&) override { Record("will terminate"); }

    // Answers true so that the two launching overrides can record and return in one expression;
    // Launch ignores the answer.
    bool Record(const char* event)
    {
        events.emplace_back(event);
        return true;
    }
    std::vector<std::string> events;
};

// The state starts inactive, so the first BecomeActive brings no foreground message, while the one
// after EnterBackground passes through EnterForeground first. Terminate resigns and enters the
// background by itself, and from then on m_Terminating blocks the second Terminate and the last
// BecomeActive.
TEST(Application, LifeCycleStepsReachTheDelegateOnlyWhenTheStateChanges)
{
    RecordingDelegate delegate;
    Application application(&delegate);
    EXPECT_EQ(&application, Application::Shared());
    application.Launch();
    application.Launch();
    application.BecomeActive();
    application.BecomeActive();
    application.EnterBackground();
    application.BecomeActive();
    application.Terminate();
    application.Terminate();
    application.BecomeActive();
    EXPECT_EQ(
        (std::vector<std::string>{"will finish launching", "did finish launching", "did become active",
                                  "will resign active", "did enter background", "will enter foreground",
                                  "did become active", "will resign active", "did enter background", "will terminate"}),
        delegate.events);
    EXPECT_EQ(Application::kStateBackground, application.GetState());
}

// URLOpener is a plain function pointer and cannot carry captures, so the recorder keeps its list
// at namespace scope.
std::vector<std::string> s_Opened;
bool RecordURL(const std::string& url)
{
    s_Opened.push_back(url);
    return true;
}

TEST(Application, OnlyAbsoluteWebAndMailURLsAreHandedOn)
{
    RecordingDelegate delegate;
    Application application(&delegate);
    // Must come before the first OpenURL: without it the accepted addresses would start the
    // desktop's handler.
    Application::SetURLOpener(&RecordURL);
    s_Opened.clear();
    const struct
    {
        const char* url;
        bool opened;
    } kCases[] = {
        {"https://example.org/a?b=c", true},     {"http://example.org", true},  {"mailto:someone@example.org", true},
        {"-x https://example.org", false},       {"file:///etc/passwd", false}, {"https://example.org/a b", false},
        {"https://example.org/\n--help", false}, {"https://", false},           {"", false},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(c.opened, application.OpenURL(c.url)) << c.url;
    Application::SetURLOpener(nullptr);
    // Three of the nine cases are accepted, so a refused address never reached the opener.
    EXPECT_EQ(3U, s_Opened.size());
}

class TerminatingDelegate : public RecordingDelegate
{
public:
    void DidBecomeActive(Application& application) override
    {
        RecordingDelegate::DidBecomeActive(application);
        // As a user's Ctrl-C would, while the main loop runs.
        RunLoop::Main().Perform([] { std::raise(SIGTERM); });
    }
    // Prints the steps recorded so far instead of recording this one. The process exits soon
    // after, so standard error is the only way the list reaches the parent test.
    void WillTerminate(Application& application) override
    {
        std::string line;
        for (const std::string& event : events)
            line += event + ", ";
        std::fprintf(stderr, "%swill terminate\n", line.c_str());
    }
};

// Does not return once the delegate is found, since ApplicationMain ends in std::exit; call it
// only inside a death test.
void RunTerminatingApplication()
{
    RegisterApplicationDelegateClass("TerminatingDelegate", [] { return new TerminatingDelegate(); });
    char name[] = "test";
    char* argv[] = {name, nullptr};
    ApplicationMain(1, argv, nullptr, "TerminatingDelegate");
}

TEST(ApplicationMain, ATerminationSignalEndsTheApplicationCleanlyWithStatusZero)
{
    // In this style the child starts the test binary afresh and runs this test up to the
    // EXPECT_EXIT, so it inherits no threads. The signal handlers and the termination flag it sets
    // stay out of the test process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunTerminatingApplication(), ::testing::ExitedWithCode(0),
                "will finish launching, did finish launching, did become active, will resign active, did enter "
                "background, will terminate");
    // Runs in the test process itself: an unknown name returns before an Application is made or a
    // signal handler installed.
    EXPECT_EQ(1, ApplicationMain(0, nullptr, nullptr, "NoSuchDelegate"));
}

// Launching never ends, as a first scene stuck on damaged data would: the main loop never turns.
class StuckDelegate : public RecordingDelegate
{
public:
    bool DidFinishLaunching(Application&) override
    {
        // The handler runs before raise returns and starts the 5-second alarm. Launch comes before
        // loop.Run, so no turn observer can mark the request as taken up or cancel that alarm.
        std::raise(SIGTERM);
        // Bounded, so that a broken build fails instead of hanging: every signal ends one sleep.
        for (int second = 0; second < 600; ++second)
            sleep(1);
        std::fprintf(stderr, "still launching after ten minutes\n");
        // A status of its own, without exit handlers, so that this path cannot pass for death by
        // SIGTERM.
        std::_Exit(3);
    }
};

void RunStuckApplication()
{
    RegisterApplicationDelegateClass("StuckDelegate", [] { return new StuckDelegate(); });
    char name[] = "test";
    char* argv[] = {name, nullptr};
    ApplicationMain(1, argv, nullptr, "StuckDelegate");
}

TEST(ApplicationMain, ATerminationSignalEndsAnApplicationWhoseMainLoopNeverComesBack)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The alarm handler restores the default action and raises SIGTERM again, so the parent sees a
    // signal and not an exit code. Expect this test to take about 5 seconds.
    EXPECT_EXIT(RunStuckApplication(), ::testing::KilledBySignal(SIGTERM),
                "did not come back to its main loop within 5 seconds of the request to quit");
}

TEST(Device, TheVendorIdentifierIsRandomAndKeptInItsFile)
{
    TestTemporaryFolder folder;
    const std::string path = folder.Path() + "/Library/VendorIdentifier";
    const std::string first = LoadOrCreateVendorIdentifier(path);
    // 32 hexadecimal digits and 4 hyphens. Fatal on failure, because the next check indexes into
    // the string; the version digit follows 8 + 1 + 4 + 1 = 14 characters.
    ASSERT_EQ(36U, first.size());
    EXPECT_EQ('4', first[14]); // a version 4 (random) identifier
    EXPECT_EQ(first, LoadOrCreateVendorIdentifier(path));

    // A damaged file is replaced; without a file the identifier lasts for the call only.
    std::ofstream(path) << "not an identifier\n";
    const std::string replaced = LoadOrCreateVendorIdentifier(path);
    EXPECT_NE(first, replaced);
    EXPECT_EQ(replaced, LoadOrCreateVendorIdentifier(path));
    EXPECT_NE(LoadOrCreateVendorIdentifier(""), LoadOrCreateVendorIdentifier(""));
}

TEST(Device, TheVendorIdentifierSweepsWhatKilledWritersLeftButNotALiveWritersFile)
{
    TestTemporaryFolder folder;
    const std::string library = folder.Path() + "/Library";
    const std::string path = library + "/VendorIdentifier";
    ASSERT_EQ(36U, LoadOrCreateVendorIdentifier(path).size());
    // Named like a writer's temporary: the identifier's path, a dot and six characters. They
    // appear after the identifier was first stored, so a later call has to sweep them, not just
    // the one that creates the file.
    const std::string left[] = {path + ".a8Xk2Q", path + ".000000", path + ".Zzzzzz"};
    for (const std::string& file : left)
        std::ofstream(file) << "0123";
    // Has to stay in scope until the checks below, as it stands for a writer that has not
    // finished.
    WriterTemporaryFile live;
    ASSERT_TRUE(live.Create(path + "."));
    std::ofstream(path + ".notes") << "not a temporary";

    const std::string stored = LoadOrCreateVendorIdentifier(path);
    EXPECT_EQ(stored, LoadOrCreateVendorIdentifier(path));
    for (const std::string& file : left)
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    EXPECT_TRUE(std::filesystem::exists(live.GetPath())) << "another writer is still at work";
    EXPECT_TRUE(std::filesystem::exists(path + ".notes"));
}

TEST(Screen, RefusesSizesThatAreNotPositive)
{
    Screen& screen = Screen::Main();
    // Kept so that the last line can restore the shared main screen for other tests.
    const int width = screen.GetPixelWidth();
    const int height = screen.GetPixelHeight();
    const float scale = screen.GetScale();
    EXPECT_FALSE(screen.SetSize(0, 100, 1.0F));
    EXPECT_FALSE(screen.SetSize(100, 100, 0.0F));
    EXPECT_TRUE(screen.SetSize(1136, 640, 2.0F));
    // Width in points is pixels divided by scale: 1136 / 2 = 568.
    EXPECT_FLOAT_EQ(568.0F, screen.GetWidth());
    EXPECT_TRUE(screen.SetSize(width, height, scale));
}

// The screen's settings: a size and a scale in range are taken; anything else leaves the screen
// as it was and says what was wanted.
TEST(ScreenSettings, ASizeOrScaleOutOfRangeOrMalformedLeavesTheScreenAndSaysSo)
{
    struct Case
    {
        const char* size;
        const char* scale;
        int width, height;
        float factor;
        bool taken;
    };
    // The two settings are taken together or not at all: a good "1024x768" beside scale "0" still
    // leaves 640 by 1136. 16384 and 16 are the largest values taken, and "1e40" is beyond what a
    // float can hold.
    const Case cases[] = {
        {nullptr, nullptr, 640, 1136, 2.0F, true},     {"", "", 640, 1136, 2.0F, true},
        {"1024x768", nullptr, 1024, 768, 2.0F, true},  {nullptr, "3", 640, 1136, 3.0F, true},
        {"16384x1", "16", 16384, 1, 16.0F, true},      {"0x5", nullptr, 640, 1136, 2.0F, false},
        {"16385x10", nullptr, 640, 1136, 2.0F, false}, {"99999999999x5", nullptr, 640, 1136, 2.0F, false},
        {"-5x3", nullptr, 640, 1136, 2.0F, false},     {"100x", nullptr, 640, 1136, 2.0F, false},
        {"100x200 ", nullptr, 640, 1136, 2.0F, false}, {"wide", nullptr, 640, 1136, 2.0F, false},
        {"1024x768", "0", 640, 1136, 2.0F, false},     {"1024x768", "nan", 640, 1136, 2.0F, false},
        {"1024x768", "1e40", 640, 1136, 2.0F, false},  {"1024x768", "2x", 640, 1136, 2.0F, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.size ? c.size : "(none)") + " at " + (c.scale ? c.scale : "(none)"));
        // Set afresh for each case, since ReadSettings writes its results here and a refusal must
        // leave these very values.
        int width = 640, height = 1136;
        float factor = 2.0F;
        const std::string error = Screen::ReadSettings(c.size, c.scale, width, height, factor);
        EXPECT_EQ(c.taken, error.empty()) << error;
        EXPECT_EQ(c.width, width);
        EXPECT_EQ(c.height, height);
        EXPECT_EQ(c.factor, factor);
    }
    int width = 640, height = 1136;
    float factor = 2.0F;
    // Compares the whole message, so a change to its wording or to the limits must be made here
    // too.
    EXPECT_EQ("ORVEX_SCREEN_SIZE needs <width>x<height>, each from 1 to 16384 pixels, not \"0x5\".",
              Screen::ReadSettings("0x5", nullptr, width, height, factor));
    EXPECT_EQ("ORVEX_SCREEN_SCALE needs a number above 0 and at most 16, not \"-1\".",
              Screen::ReadSettings(nullptr, "-1", width, height, factor));
}

TEST(DisplayLink, CallsItsTargetOnItsLoopUntilPausedOrInvalidated)
{
    // Declared before the link, as is the counter, so both outlive the link that uses them.
    RunLoop loop;
    int calls = 0;
    DisplayLink link([&] { ++calls; });
    link.SetFrameInterval(0);
    EXPECT_EQ(1, link.GetFrameInterval());
    link.AddToRunLoop(loop);
    // Waits for a number of calls, not turns, as a turn need not bring a call.
    while (calls < 3)
        loop.RunTurn(1.0);
    link.SetPaused(true);
    const int pausedAt = calls;
    loop.RunTurn(0.05);
    EXPECT_EQ(pausedAt, calls);
    link.Invalidate();
    // Lifting the pause must not revive a link that was invalidated.
    link.SetPaused(false);
    loop.RunTurn(0.05);
    EXPECT_EQ(pausedAt, calls);
    EXPECT_FALSE(link.IsValid());
}
} // namespace ApplicationTests
