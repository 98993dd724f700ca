#include "Classes/OrvexAppController.h"

#include "Classes/NotificationsBridge.h"
#include "Classes/ProcessEntry.h"
#include "Classes/Testing/AppControllerTestSupport.h"
#include "Classes/Testing/DesktopNotificationServer.h"
#include "Classes/UI/Keyboard.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/Shell/Testing/ShellTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace OrvexAppControllerTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

typedef std::vector<std::string> Log;

class CountingController : public OrvexAppController
{
public:
    void CreateSnapshotView() override { ShellTestLog().push_back("snapshot"); }
};

// A controller driven as the application would drive it, on the recording engine phases, with
// build settings loaded so that the player's pause state can change.
class AppControllerTest : public ShellEngineFixture
{
protected:
    void SetUp() override
    {
        ShellEngineFixture::SetUp();
        OrvexAppController::ResetShellState();
        m_Settings = Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(BuildSettings::kManagerTableSlot, m_Settings);
        m_Controller = std::make_unique<CountingController>();
        m_Application = std::make_unique<Application>(m_Controller.get());
        m_Controller->SetQuitHandler([] { ShellTestLog().push_back("quit handler"); });
    }
    void TearDown() override
    {
        RunPendingWork();
        m_Application.reset();
        m_Controller.reset();
        SetShellKeyboard(nullptr);
        SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Settings);
        OrvexAppController::ResetShellState();
        ShellEngineFixture::TearDown();
    }

    // Runs the main loop's posted work (the scheduled start, snapshots).
    void RunPendingWork()
    {
        if (m_Controller != nullptr)
            RunPendingMainLoopWork(*m_Controller);
    }

    // Launched and started: the engine is ready and the log is cleared.
    void Start()
    {
        LaunchAndStartApplication(*m_Application, *m_Controller);
        ASSERT_TRUE(OrvexAppController::IsEngineReady());
        ShellTestLog().clear();
    }

    Object* m_Settings = nullptr;
    std::unique_ptr<CountingController> m_Controller;
    std::unique_ptr<Application> m_Application;
    LogCapture m_Console;
};

TEST_F(AppControllerTest, LaunchThenTheFirstActivationStartsThePlayerOnceOnTheNextTurn)
{
    m_Application->Launch();
    EXPECT_EQ((Log{"scripting starts", "engine starts"}), ShellTestLog());
    ShellTestLog().clear();
    m_Controller->DidBecomeActive(*m_Application);
    m_Controller->DidBecomeActive(*m_Application);
    EXPECT_TRUE(ShellTestLog().empty());
    RunPendingWork();
    // One start: graphics, the first scene, the frame of the game view and the repaint after it.
    EXPECT_EQ((Log{"device created", "graphics started", "first scene", "frame", "frame"}), ShellTestLog());
    ASSERT_NE(nullptr, m_Controller->GetDisplayLink());
    EXPECT_EQ(2, m_Controller->GetDisplayLink()->GetFrameInterval());
    // The line naming the display depends on the machine (a window, a pbuffer or none).
    std::string console = m_Console.ConsoleText();
    const size_t display = console.find("Display: ");
    ASSERT_NE(std::string::npos, display);
    console.erase(display, console.find('\n', display) + 1 - display);
    EXPECT_EQ("-> applicationDidFinishLaunching()\n-> applicationDidBecomeActive()\n-> applicationDidBecomeActive()\n",
              console);
}

TEST_F(AppControllerTest, ResigningPausesAfterOneMoreFrameAndBecomingActiveResumes)
{
    Start();
    m_Application->ResignActive();
    EXPECT_TRUE(IsPlayerPaused());
    EXPECT_TRUE(OrvexAppController::IsInactive());
    m_Controller->Repaint();
    RunPendingWork();
    m_Application->BecomeActive();
    EXPECT_FALSE(IsPlayerPaused());
    m_Controller->Repaint();
    EXPECT_EQ((Log{"frame", "OnApplicationPause true", "preferences synced", "snapshot", "preferences synced", "frame",
                   "OnApplicationPause false"}),
              ShellTestLog());
}

TEST_F(AppControllerTest, ResigningWhilePausedQueuesNothingAndBecomingActiveLeavesThePlayerPaused)
{
    Start();
    SetPlayerPaused(true);
    ShellTestLog().clear();
    m_Application->ResignActive();
    RunPendingWork();
    EXPECT_TRUE(OrvexAppController::WasPausedBeforeResign());
    m_Application->BecomeActive();
    m_Controller->Repaint();
    EXPECT_TRUE(IsPlayerPaused());
    EXPECT_TRUE(ShellTestLog().empty());
}

int s_Behavior = 0;
void ReadBehavior(ShellPlayerSettings& settings)
{
    settings.iosAppInBackgroundBehavior = s_Behavior;
}

TEST_F(AppControllerTest, OnlyBackgroundBehaviorsZeroAndOnePause)
{
    Start();
    SetShellPlayerSettingsReader(&ReadBehavior);
    for (int behavior : {-1, 2, 1})
    {
        s_Behavior = behavior;
        m_Application->ResignActive();
        EXPECT_EQ(behavior == 1, IsPlayerPaused()) << behavior;
        m_Application->BecomeActive();
    }
    SetShellPlayerSettingsReader(nullptr);
}

TEST_F(AppControllerTest, AScriptQuitEndsTheEngineAndCallsTheQuitHandlerInsteadOfExiting)
{
    Start();
    ShellTestSupportDetail::s_QuitInFrame = true;
    m_Controller->Repaint();
    EXPECT_TRUE(OrvexAppController::IsInactive());
    // Nothing runs once the engine is gone, and termination finds it ended already.
    m_Controller->Repaint();
    m_Application->Terminate();
    EXPECT_EQ((Log{"frame", "engine cleaned up", "quit handler"}), ShellTestLog());
}

TEST_F(AppControllerTest, OpenedURLsArePostedWithTheValuesThatArePresent)
{
    std::map<std::string, std::string> posted;
    int observer = 0;
    NotificationCenter::Default().AddObserver(&observer, "kOrvexOnOpenURL",
                                              [&](const Notification& n) { posted = n.userInfo; });
    const std::string annotation = "note";
    EXPECT_TRUE(m_Controller->OpenURL(*m_Application, "orvex://open", nullptr, &annotation));
    NotificationCenter::Default().RemoveObserver(&observer);
    EXPECT_EQ((std::map<std::string, std::string>{{"annotation", "note"}, {"url", "orvex://open"}}), posted);
    EXPECT_EQ(30, m_Controller->SupportedInterfaceOrientations());
}

TEST_F(AppControllerTest, SystemNotificationsArePostedWithTheirPayloadsAndAFetchIsAnsweredOnce)
{
    std::vector<Notification> posted;
    const char* const kNames[] = {"kOrvexDidReceiveLocalNotification", "kOrvexDidReceiveRemoteNotification",
                                  "kOrvexDidRegisterForRemoteNotificationsWithDeviceToken",
                                  "kOrvexDidFailToRegisterForRemoteNotificationsWithError"};
    int observer = 0;
    for (const char* name : kNames)
        NotificationCenter::Default().AddObserver(&observer, name, [&](const Notification& n) { posted.push_back(n); });
    const ApplicationDelegate::Payload alert = {{"alertBody", "tile ready"}};
    LocalNotification local;
    local.alertBody = "tile ready";
    PropertyList remote = PropertyList::Dictionary();
    remote.Set("alertBody", PropertyList::String("tile ready"));
    remote.Set("aps", PropertyList::Dictionary());
    m_Controller->DidReceiveLocalNotification(*m_Application, local);
    m_Controller->DidReceiveRemoteNotification(*m_Application, remote);
    std::vector<int> results;
    m_Controller->DidReceiveRemoteNotificationForFetch(*m_Application, remote,
                                                       [&](int result) { results.push_back(result); });
    m_Controller->DidReceiveRemoteNotificationForFetch(*m_Application, remote, nullptr);
    m_Controller->DidRegisterForRemoteNotifications(*m_Application, "0a1b");
    m_Controller->DidFailToRegisterForRemoteNotifications(*m_Application, "no network");
    NotificationCenter::Default().RemoveObserver(&observer);

    EXPECT_EQ(std::vector<int>{1}, results);
    // The bridge keeps what arrived.
    EXPECT_EQ(1U, GetReceivedLocalNotifications().size());
    ASSERT_EQ(3U, GetReceivedRemoteNotifications().size());
    EXPECT_TRUE(GetReceivedRemoteNotifications()[0].userInfo.Find("alertBody") != nullptr);
    EXPECT_EQ("0a1b", GetRemoteNotificationDeviceToken());
    EXPECT_EQ("no network", GetRemoteNotificationRegistrationError());
    ClearReceivedNotifications();
    const std::pair<const char*, ApplicationDelegate::Payload> expected[] = {
        {kNames[0], alert},
        {kNames[1], alert},
        {kNames[1], alert},
        {kNames[1], alert},
        {kNames[2], {{"deviceToken", "0a1b"}}},
        {kNames[3], {{"error", "no network"}}},
    };
    ASSERT_EQ(std::size(expected), posted.size());
    for (size_t i = 0; i < posted.size(); ++i)
    {
        EXPECT_EQ(expected[i].first, posted[i].name) << i;
        EXPECT_EQ(expected[i].second, posted[i].userInfo) << i;
        EXPECT_EQ(m_Controller.get(), posted[i].object) << i;
    }
}

// A local notification scheduled 2 s ahead reaches the bridge's list at its fire date, once, and
// is shown through the desktop's notification service when the process has a session bus (CTest
// runs this case again under dbus-run-session, with a notification server of the test's own).
TEST_F(AppControllerTest, AScheduledLocalNotificationArrivesOnceAtItsFireDate)
{
    ResetDesktopNotificationServiceForTests();
    DesktopNotificationServer server;
    // The run under dbus-run-session says that it has a bus: then the server must stand.
    if (std::getenv("ORVEX_EXPECT_SESSION_BUS") != nullptr)
    {
        ASSERT_TRUE(server.IsRunning());
    }
    const int shownBefore = GetDesktopNotificationsShown();
    LocalNotification notification;
    const double now = 400000000.0;
    notification.fireDate = now + 2;
    notification.alertAction = "Map";
    notification.alertBody = "Tiles are ready";
    m_Application->ScheduleLocalNotification(notification);
    {
        // Without a session bus the log says so once; that is no failure.
        LogCapture log;
        EXPECT_EQ(0, m_Application->DeliverDueLocalNotifications(now + 1.999));
        EXPECT_TRUE(GetReceivedLocalNotifications().empty());
        EXPECT_EQ(1, m_Application->DeliverDueLocalNotifications(now + 2));
        EXPECT_EQ(0, m_Application->DeliverDueLocalNotifications(now + 60));
    }
    ASSERT_EQ(1U, GetReceivedLocalNotifications().size());
    EXPECT_EQ("Tiles are ready", GetReceivedLocalNotifications()[0].alertBody.value_or(""));
    EXPECT_TRUE(m_Application->GetScheduledLocalNotifications().empty());
    ClearReceivedNotifications();
    if (server.IsRunning())
    {
        // The service is asked on a thread of its own.
        EXPECT_EQ(std::vector<std::string>{"Map|Tiles are ready"}, server.WaitForNotifications(1));
        EXPECT_TRUE(WaitForDesktopNotificationsIdle(10));
        EXPECT_EQ(shownBefore + 1, GetDesktopNotificationsShown());
    }
    else
    {
        EXPECT_EQ(shownBefore, GetDesktopNotificationsShown());
    }
}

// A notification service that takes the notification and never answers: the frames go on, each
// within 50 ms, the service is given up once it has not answered in time (said once), and the
// notifications after that reach the application only (CTest runs this case under
// dbus-run-session; without a session bus there is no service to wait for).
TEST_F(AppControllerTest, ANotificationServiceThatNeverAnswersIsGivenUpWithoutStoppingTheFrames)
{
    ResetDesktopNotificationServiceForTests();
    LogCapture log;
    {
        DesktopNotificationServer server(DesktopNotificationServer::kNeverAnswers);
        if (!server.IsRunning())
        {
            if (std::getenv("ORVEX_EXPECT_SESSION_BUS") != nullptr)
                FAIL() << "the run under dbus-run-session has no notification service";
            GTEST_SKIP() << "no session bus";
        }
        const double now = 400000000.0;
        for (int i = 0; i < 12; ++i)
        {
            LocalNotification notification;
            notification.fireDate = now + 0.5 * i;
            notification.alertBody = "Notice " + std::to_string(i);
            m_Application->ScheduleLocalNotification(notification);
        }
        // The frame loop: a frame every 20 ms delivering what is due, 6 seconds of frames.
        double longestFrame = 0;
        int delivered = 0;
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (elapsed > 6.0)
                break;
            const auto before = std::chrono::steady_clock::now();
            delivered += m_Application->DeliverDueLocalNotifications(now + elapsed);
            CheckDesktopNotifications();
            longestFrame = std::max(longestFrame,
                                    std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(12, delivered);
        EXPECT_LT(longestFrame, 0.05) << "a frame waited for the notification service";
        EXPECT_EQ(12U, GetReceivedLocalNotifications().size()) << "the application heard of every one";
        EXPECT_EQ(1U, server.WaitForNotifications(1).size()) << "the service was asked once, then given up";
        ClearReceivedNotifications();
    }
    int givenUp = 0;
    for (const LogCapture::ConsoleLine& line : log.ConsoleLines())
        givenUp += line.text.find("given up") != std::string::npos ? 1 : 0;
    EXPECT_EQ(1, givenUp) << log.ConsoleText();
    // The server answered its last call with an error when it went: the worker is free again.
    EXPECT_TRUE(WaitForDesktopNotificationsIdle(10));
    ResetDesktopNotificationServiceForTests();
}

// The whole application in a child process, ended by SIGTERM once it runs.
class SignalledController : public OrvexAppController
{
public:
    void ShowGameUI() override
    {
        OrvexAppController::ShowGameUI();
        RunLoop::Main().Perform([] { std::raise(SIGTERM); });
    }
    void WillTerminate(Application& application) override
    {
        OrvexAppController::WillTerminate(application);
        for (const std::string& line : ShellTestLog())
            std::fprintf(stderr, "%s\n", line.c_str());
    }
};

void RunUntilSignalled()
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    SetPrintConsoleOverride(nullptr);
    SetPlayerEnginePhases(RecordingEnginePhases());
    RegisterApplicationDelegateClass("OrvexAppController", [] { return new SignalledController(); });
    char name[] = "player";
    char* argv[] = {name, nullptr};
    ApplicationMain(1, argv, nullptr, "OrvexAppController");
}

TEST_F(AppControllerTest, SIGTERMShutsTheEngineDownCleanlyWithThePreferencesSynced)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RunUntilSignalled(), ::testing::ExitedWithCode(0),
                "-> applicationWillResignActive\\(\\)\n"
                "-> applicationDidEnterBackground\\(\\)\n"
                "-> applicationWillTerminate\\(\\)\n"
                ".*frame\nOnApplicationPause true\npreferences synced\nengine cleaned up\n");
}

void WriteToAClosedSocket()
{
    PrepareProcess(0, nullptr);
    int sockets[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        std::_Exit(2);
    close(sockets[1]);
    const ssize_t written = write(sockets[0], "x", 1);
    std::fprintf(stderr, "%s\n", written == -1 && errno == EPIPE ? "EPIPE" : "something else");
    std::_Exit(0);
}

// What detached helper threads wait on: statics, as a script runtime's helpers have.
std::mutex s_HelperLock;
std::condition_variable s_HelperSignal;

// Forked: helpers that wait for ever on the statics, a buffered line, then the quit's end.
[[noreturn]] void QuitWithWaitingHelpers(int output)
{
    dup2(output, STDOUT_FILENO);
    for (int i = 0; i < 4; ++i)
    {
        std::thread([] {
            std::unique_lock<std::mutex> lock(s_HelperLock);
            s_HelperSignal.wait(lock, [] { return false; });
        }).detach();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::printf("Frames run: 120\n");
    EndProcessAfterQuit(0);
}

TEST(ProcessEntry, AQuitEndsTheProcessWithItsOutputWhileDetachedHelpersStillWaitOnStatics)
{
    for (int run = 0; run < 3; ++run)
    {
        int pipeEnds[2];
        ASSERT_EQ(0, pipe(pipeEnds));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(pipeEnds[0]);
            QuitWithWaitingHelpers(pipeEnds[1]);
        }
        close(pipeEnds[1]);
        // Bounded, so that a process that never ends fails the test instead of hanging it.
        int status = 0;
        pid_t ended = 0;
        for (int i = 0; i < 2000 && ended == 0; ++i)
        {
            ended = waitpid(child, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0)
        {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        std::string output;
        char buffer[256];
        for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
            output.append(buffer, size_t(got));
        close(pipeEnds[0]);
        ASSERT_EQ(child, ended) << "the process did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ("Frames run: 120\n", output);
    }
}

TEST(ProcessEntry, WritingToAClosedSocketAnswersEPIPEAndTheProcessGoesOn)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(WriteToAClosedSocket(), ::testing::ExitedWithCode(0), "EPIPE");
}
} // namespace OrvexAppControllerTests
