/*
 * Turns the application's delegate messages into the life of the player. Launching installs the
 * shell services, loads the engine and builds the interface behind a splash screen; the first
 * activation posts the actual engine start to the main loop. Later activations and resignations
 * resume and pause the player, guided by a few static flags that outlive any single controller.
 * The engine calls back through one static services object, which forwards to the display, sensor
 * and location code. Notifications and opened addresses are posted to observers as maps of texts,
 * and quitting ends the process unless a quit handler is set.
 */
#include "Classes/OrvexAppController.h"

#include "Classes/DisplayManager.h"
#include "Classes/GlesHelper.h"
#include "Classes/NotificationsBridge.h"
#include "Classes/ShellSensors.h"
#include "Classes/StartupGuard.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBase.h"
#include "Classes/UI/SplashScreen.h"
#include "Classes/UncaughtExceptionHandler.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SystemLog.h"
#include "Platform/QuartzCore/DisplayLink.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/HardwareKeyboard.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <unistd.h>

namespace OrvexAppControllerDetail
{
// The controller constructed last, not owned. Its destructor clears this only if no newer
// controller has taken the place.
OrvexAppController* s_Controller = nullptr;

// Main thread only.
bool s_EngineReady = false;
// Set on resigning and on quitting, cleared at the end of every activation.
bool s_Inactive = false;
// Stays true after the start has run. It keeps a second activation, arriving before the posted
// start runs, from posting another one, which would abort the process in StartOrvex.
bool s_StartScheduled = false;
// Whether the player was already paused when the application last resigned. Activation resumes
// only a pause that the resignation itself made.
bool s_PausedBeforeResign = false;

// All false until InitPlatformVersionFlags runs, so an earlier version check answers false.
bool s_VersionFlags[kPlatformVersionCount] = {};

// Messages of the controller go to the console, one line each.
void PrintLine(const char* text)
{
    PrintConsole("%s\n", text);
}

int LogToSystemLog(int, const char* format, va_list arguments)
{
    SystemLogV(format, arguments);
    return 1;
}

// What the engine asks of the shell, answered by the running controller.
class ControllerShellServices : public ShellServices
{
public:
    // The leading :: is needed: without it the method would call itself without end. The same
    // holds for StartDisplaysFrameRendering below.
    void QuitApplication() override { ::QuitApplication(); }

    // The stand-in screen is the one display.
    int GetDisplayCount() override { return int(Screen::GetScreens().size()); }
    // An index outside the screen list, negative ones included, gives null.
    const void* GetDisplayHandle(int display) override
    {
        const std::vector<Screen*> screens = Screen::GetScreens();
        return display >= 0 && display < int(screens.size()) ? screens[size_t(display)]->GetNativeHandle() : nullptr;
    }
    // The size is in pixels. Both outputs are left untouched when the index is out of range, so a
    // caller must check the answer before using them.
    bool GetDisplaySurfaceSize(int display, int& width, int& height) override
    {
        const std::vector<Screen*> screens = Screen::GetScreens();
        if (display < 0 || display >= int(screens.size()))
            return false;
        width = screens[size_t(display)]->GetPixelWidth();
        height = screens[size_t(display)]->GetPixelHeight();
        return true;
    }

    // The device exists: the display code sets rendering up when it is the OpenGL ES device (a
    // headless run on the null device has no display surfaces).
    void GraphicsDeviceCreated() override
    {
        if (GetDisplaySurfacesForShell() != nullptr)
            OrvexGfxInitedCallback();
    }

    // Answers false when the set-up produced no main context; the current context is then not
    // changed, although the shared context has already been set.
    bool InitMainDisplayRenderingGLES() override
    {
        SetMainSharedContextGLES(OrvexGetSelectionContextGLES());
        OrvexInitMainDisplayRendering();
        std::shared_ptr<EAGLContext> context = GetMainDisplayContextGLES();
        if (context == nullptr)
            return false;
        SetCurrentContextGLES(context);
        return true;
    }
    // Without a main context this does nothing, and whatever context is current stays so.
    void MakeMainDisplayContextCurrent() override
    {
        if (std::shared_ptr<EAGLContext> context = GetMainDisplayContextGLES())
            SetCurrentContextGLES(context);
    }
    void ReleaseCurrentContext() override { SetCurrentContextGLES(nullptr); }
    void PresentFrame(const GfxFrameStatistics& statistics) override { OrvexPresentCallback(&statistics); }
    void StartDisplaysFrameRendering() override { ::StartDisplaysFrameRendering(); }

    void StartMotionSensors() override { StartShellMotionSensors(); }
    void UpdateMotionSensors() override { UpdateShellMotionSensors(); }
    void StopMotionSensors() override { StopShellMotionSensors(); }
    void UpdateGameControllers() override { UpdateShellJoysticks(); }
    bool IsLocationServiceEnabledByUser() override { return IsShellLocationServiceEnabledByUser(); }
    // Accuracy and filter are set before the start, so the service begins with the requested
    // values.
    void StartLocationService(float desiredAccuracy, float distanceFilter) override
    {
        SetShellLocationDesiredAccuracy(desiredAccuracy);
        SetShellLocationDistanceFilter(distanceFilter);
        StartShellLocationService();
    }
    void StopLocationService() override { StopShellLocationService(); }
    void SetCompassEnabled(bool enabled) override { SetShellHeadingUpdatesEnabled(enabled); }
    int GetLocationServiceStatus() override { return GetShellLocationServiceStatus(); }
};
ControllerShellServices s_ShellServices;
} // namespace OrvexAppControllerDetail

OrvexAppController::OrvexAppController()
{
    OrvexAppControllerDetail::s_Controller = this;
}

// Takes down the process-wide state that points at this controller or its views. If a newer
// controller has registered itself, that state belongs to the newer one and is left alone.
OrvexAppController::~OrvexAppController()
{
    using namespace OrvexAppControllerDetail;
    if (s_Controller != this)
        return;
    s_Controller = nullptr;
    // The display link goes before the displays, so no frame can be driven while the window and
    // view are being taken down.
    m_DisplayLink.reset();
    // The displays hold this controller's window and view.
    if (m_MainDisplay != nullptr)
        DisplayManager::Destroy();
    // Services that someone else has installed in the meantime stay in place.
    if (&GetShellServices() == &s_ShellServices)
        SetShellServices(nullptr);
    SetHardwareKeyHandler(nullptr);
    SetTypedTextHandler(nullptr);
    SetScrollWheelHandler(nullptr);
}

OrvexAppController* OrvexAppController::Get()
{
    return OrvexAppControllerDetail::s_Controller;
}

bool OrvexAppController::WillFinishLaunching(Application&)
{
    return true;
}

// Prepares everything up to the splash screen, but does not start the engine's graphics or load a
// scene; that waits for the first activation. The order matters: CreateUI needs the window and the
// view to exist already.
bool OrvexAppController::DidFinishLaunching(Application&)
{
    using namespace OrvexAppControllerDetail;
    PrintLine("-> applicationDidFinishLaunching()");
    // Installed before the engine is launched, so that the engine finds the shell's answers from
    // its first request on.
    SetShellServices(&s_ShellServices);

    Device& device = Device::Current();
    if (!device.IsGeneratingDeviceOrientationNotifications())
        device.BeginGeneratingDeviceOrientationNotifications();

    // Until the first frame is drawn, a thread or memory the start-up cannot have ends it.
    BeginStartupGuard();
    LaunchEngineFromBundle(GetBundlePath());

    SelectRenderingAPI();
    CreateWindowAndViews();
    CreateUI();
    PreStartOrvex();
    SetShellKeyboard(&KeyboardDelegate::Instance());
    // Keys of a hardware keyboard are the input manager's keys, as a game controller's buttons are.
    // While the on-screen keyboard is up, the hardware keyboard types into it instead (key releases
    // still reach the input manager, so no key stays down).
    SetHardwareKeyHandler([](const char* keyName, bool down) {
        // Only presses are offered to the on-screen keyboard, and one that it takes stops here. A
        // release skips this test and goes on to the input manager.
        if (down && KeyboardDelegate::Instance().TakeHardwareKey(keyName))
            return;
        // A key code of 0 means that the name is unknown, and the key is dropped.
        if (const int key = KeyCodeForName(keyName))
            SetJoystickButton(key, down);
    });
    SetTypedTextHandler([](const char* text) { KeyboardDelegate::Instance().TakeTypedText(text); });
    // The mouse wheel is the input manager's scroll delta.
    SetScrollWheelHandler(&AddMouseScroll);
    return true;
}

// Either resumes a running engine or schedules its first start; when a start is scheduled but has
// not run yet, it does neither. A repeated activation is therefore harmless.
void OrvexAppController::DidBecomeActive(Application&)
{
    using namespace OrvexAppControllerDetail;
    PrintLine("-> applicationDidBecomeActive()");
    // After a script quit (with a quit handler the process goes on) there is no engine to resume.
    if (s_EngineReady && IsEngineLaunched())
    {
        // A game that ran before resigning has the saved flag false and is resumed here. A game
        // that its scripts had paused has it true and stays paused, yet still gets the focus
        // below.
        if (IsPlayerPaused() && !s_PausedBeforeResign)
        {
            SetPlayerPaused(false);
            QueueResumeNotification();
        }
        SetApplicationFocus(true);
    }
    else if (!s_EngineReady && !s_StartScheduled)
    {
        s_StartScheduled = true;
        // Posted rather than called, so the activation message returns before the long start-up
        // work begins. The controller must still exist when the loop runs it.
        RunLoop::Main().Perform([this] { StartOrvex(); });
    }
    s_Inactive = false;
}

// Runs once per engine start, from the main loop. Graphics come first and the scene is loaded
// before ShowGameUI draws the first frame; the display link is created only after that, so regular
// frames cannot begin on a half-loaded scene.
void OrvexAppController::StartOrvex()
{
    // The flag is set in ShowGameUI, so this catches a second call after a completed start and
    // ends the process.
    if (OrvexAppControllerDetail::s_EngineReady)
    {
        std::fprintf(stderr,
                     "Assertion failed: [OrvexAppController startOrvex:] called after Orvex has been initialized\n");
        std::abort();
    }
    StartEngineGraphics();
    RefreshDisplayList();
    LoadFirstSceneAndStartStats();
    ShowGameUI();
    CreateDisplayLink();
    // The activation that scheduled the start gave no focus, because the engine was not ready
    // then; it is given here instead.
    SetApplicationFocus(true);
    // The first frame is drawn: the start-up is over.
    EndStartupGuard();
}

// Builds the root controller and covers the window with the splash screen and activity indicator.
// An assertion report does not stop the code, so the missing view and window are both reported
// before the early return.
void OrvexAppController::CreateUI()
{
    if (m_OrvexView == nullptr)
        ReportShellAssertion("_orvexView should be inited at this point");
    if (m_Window == nullptr)
        ReportShellAssertion("_window should be inited at this point");
    if (m_OrvexView == nullptr || m_Window == nullptr)
        return;
    // The root view is checked only after WillStartWithViewController, the step expected to
    // provide it.
    m_RootController = CreateRootViewController();
    WillStartWithViewController(m_RootController);
    if (m_RootView == nullptr)
        ReportShellAssertion("_rootView  should be inited at this point");
    if (m_RootController == nullptr)
        ReportShellAssertion("_rootController should be inited at this point");
    m_Window->MakeKeyAndVisible();
    // Animations stay off through the start-up; ShowGameUI turns them on again once the first
    // frame is out.
    View::SetAnimationsEnabled(false);

    Screen& screen = Screen::Main();
    LaunchImageQuery splash;
    splash.screenWidth = screen.GetWidth();
    splash.screenHeight = screen.GetHeight();
    splash.screenScale = screen.GetScale();
    // Taking the longer side makes the test independent of orientation: 400 x 736 and 736 x 400
    // both pass.
    splash.rotatesWithDevice = std::max(splash.screenWidth, splash.screenHeight) == 736.0F;
    ShowSplashScreen(splash);
    const std::optional<std::string> style = GetMainBundleInfoValue("Orvex_LoadingActivityIndicatorStyle");
    // A missing setting gives -1. A setting that is present but not a number gives 0, because atoi
    // answers 0 for such text, so the two cases differ.
    ShowActivityIndicator(style.has_value() ? std::atoi(style->c_str()) : -1);
}

// Replaces the splash screen with the game view and produces the first picture. The surface is
// recreated before the root view enters the window, and the layout is settled before any frame
// runs.
void OrvexAppController::ShowGameUI()
{
    HideSplashScreen();
    HideActivityIndicator();
    if (m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurface();
    if (m_RootView != nullptr)
    {
        m_Window->AddSubview(m_RootView);
        m_Window->SetRootViewController(m_RootController);
        // The window may have turned the root view to the controller's orientation.
        m_RootView->LayoutIfNeeded();
    }

    // Set before the first frame, so that code running inside it already sees the engine as ready.
    OrvexAppControllerDetail::s_EngineReady = true;
    // The first frame runs without being presented, and Repaint then follows with presenting
    // allowed. A paused player skips that extra frame but is still repainted.
    SetSkipPresent(true);
    if (!IsPlayerPaused())
        RunFrameFunction();
    SetSkipPresent(false);
    Repaint();
    View::SetAnimationsEnabled(true);
}

// Takes the focus away and, where the background setting asks for it, pauses the player. An engine
// that is not ready or has been shut down is left alone, and only the inactive flag changes.
void OrvexAppController::WillResignActive(Application&)
{
    using namespace OrvexAppControllerDetail;
    PrintLine("-> applicationWillResignActive()");
    if (s_EngineReady && IsEngineLaunched())
    {
        SetApplicationFocus(false);
        // Read before the pause below; read afterwards, it would always be true for a paused game
        // and activation would never resume it.
        s_PausedBeforeResign = IsPlayerPaused();
        // Only the behaviours 0 and 1 pause in the background; the setting is read as unsigned, so
        // negative values keep running too.
        const unsigned behavior = static_cast<unsigned>(GetBackgroundBehavior());
        // For example, -1 becomes 4294967295 as unsigned, which is above 1, so the player keeps
        // running.
        if (!s_PausedBeforeResign && behavior <= 1)
        {
            QueuePauseNotification();
            // One more frame, so that the scripts receive "OnApplicationPause" with true.
            Repaint();
            SetPlayerPaused(true);
            // Posted to the main loop, so the snapshot is made after this message has returned.
            RunLoop::Main().Perform([this] { CreateSnapshotView(); });
        }
    }
    // Set last, so the extra frame above still runs with the application counted as active.
    s_Inactive = true;
}

void OrvexAppController::DidEnterBackground(Application&)
{
    OrvexAppControllerDetail::PrintLine("-> applicationDidEnterBackground()");
}

void OrvexAppController::WillEnterForeground(Application&)
{
    OrvexAppControllerDetail::PrintLine("-> applicationWillEnterForeground()");
    // Before the engine is ready there is nothing to restore; ShowGameUI creates the surface anew
    // anyway.
    if (OrvexAppControllerDetail::s_EngineReady && m_OrvexView != nullptr)
        m_OrvexView->RecreateGLESSurfaceIfNeeded();
}

void OrvexAppController::DidReceiveMemoryWarning(Application&)
{
    OrvexAppControllerDetail::PrintLine("WARNING -> applicationDidReceiveMemoryWarning()");
}

void OrvexAppController::WillTerminate(Application&)
{
    OrvexAppControllerDetail::PrintLine("-> applicationWillTerminate()");
    // The engine shuts down while the shell services are still installed; the sensors are then
    // stopped through those same services.
    ShutdownEngine();
    GetShellServices().StopMotionSensors();
}

namespace OrvexAppControllerDetail
{
// What observers see of a notification: its texts.
ApplicationDelegate::Payload TextsOf(const LocalNotification& notification)
{
    ApplicationDelegate::Payload texts;
    // The table holds pointers to the optional texts, so nothing is copied until a text proves to
    // be present.
    const std::pair<const char*, const std::optional<std::string>*> kTexts[] = {
        {"alertBody", &notification.alertBody},
        {"alertAction", &notification.alertAction},
        {"alertLaunchImage", &notification.alertLaunchImage},
        {"soundName", &notification.soundName},
    };
    // An absent text leaves no key at all, while an empty one keeps its key with an empty value.
    // Observers can tell the two apart.
    for (const auto& [name, text] : kTexts)
    {
        if (*text)
            texts[name] = **text;
    }
    return texts;
}

// Keeps only top-level entries whose key and value are both strings. A payload with "id" = "7" and
// a nested dictionary under "aps" gives just "id" = "7".
ApplicationDelegate::Payload TextsOf(const PropertyList& payload)
{
    ApplicationDelegate::Payload texts;
    for (const auto& [key, value] : payload.GetEntries())
    {
        if (key.Is(PropertyList::kString) && value.Is(PropertyList::kString))
            texts[key.GetText()] = value.GetText();
    }
    return texts;
}
} // namespace OrvexAppControllerDetail

// Recorded before it is posted, so an observer that asks for the recorded notifications already
// finds this one. The texts are a local map, so observers must copy what they want to keep.
void OrvexAppController::DidReceiveLocalNotification(Application&, const LocalNotification& notification)
{
    RecordLocalNotification(notification);
    const Payload texts = OrvexAppControllerDetail::TextsOf(notification);
    NotificationCenter::Default().Post("kOrvexDidReceiveLocalNotification", this, &texts);
}

void OrvexAppController::DidReceiveRemoteNotification(Application&, const PropertyList& payload)
{
    // The whole payload is recorded, including the nested values that observers do not receive.
    RecordRemoteNotification(payload);
    const Payload texts = OrvexAppControllerDetail::TextsOf(payload);
    NotificationCenter::Default().Post("kOrvexDidReceiveRemoteNotification", this, &texts);
}

void OrvexAppController::DidReceiveRemoteNotificationForFetch(Application& application, const PropertyList& payload,
                                                              const std::function<void(int)>& completion)
{
    // The completion is called after the observers have been told, and an empty one is skipped.
    DidReceiveRemoteNotification(application, payload);
    // Nothing is fetched for a notification here.
    const int kNoData = 1;
    if (completion)
        completion(kNoData);
}

void OrvexAppController::DidRegisterForRemoteNotifications(Application&, const std::string& deviceToken)
{
    RecordDeviceToken(deviceToken);
    const Payload values = {{"deviceToken", deviceToken}};
    NotificationCenter::Default().Post("kOrvexDidRegisterForRemoteNotificationsWithDeviceToken", this, &values);
}

void OrvexAppController::DidFailToRegisterForRemoteNotifications(Application&, const std::string& error)
{
    RecordRegistrationError(error);
    const Payload values = {{"error", error}};
    NotificationCenter::Default().Post("kOrvexDidFailToRegisterForRemoteNotificationsWithError", this, &values);
}

// Source application and annotation appear in the map only when given, so a missing key means null
// and not empty text. The answer is true whether or not an observer handles the address.
bool OrvexAppController::OpenURL(Application&, const std::string& url, const std::string* sourceApplication,
                                 const std::string* annotation)
{
    std::map<std::string, std::string> values;
    values["url"] = url;
    if (sourceApplication != nullptr)
        values["sourceApplication"] = *sourceApplication;
    if (annotation != nullptr)
        values["annotation"] = *annotation;
    NotificationCenter::Default().Post("kOrvexOnOpenURL", this, &values);
    return true;
}

// Stays true after a script quit, because only ResetShellState clears it. The pause and resume
// code therefore also asks IsEngineLaunched.
bool OrvexAppController::IsEngineReady()
{
    return OrvexAppControllerDetail::s_EngineReady;
}

bool OrvexAppController::IsInactive()
{
    return OrvexAppControllerDetail::s_Inactive;
}

bool OrvexAppController::IsStartScheduled()
{
    return OrvexAppControllerDetail::s_StartScheduled;
}

bool OrvexAppController::WasPausedBeforeResign()
{
    return OrvexAppControllerDetail::s_PausedBeforeResign;
}

// Returns the process-wide flags to their state before launch, so that a start can be scheduled
// again. The registered controller and the version flags are kept.
void OrvexAppController::ResetShellState()
{
    using namespace OrvexAppControllerDetail;
    EndStartupGuard();
    s_EngineReady = false;
    s_Inactive = false;
    s_StartScheduled = false;
    s_PausedBeforeResign = false;
    ResetRenderingState();
    // The interface starts upright, and the screen's values come from the next main view.
    Application::SetStatusBarOrientation(1);
    ResetScreenState();
}

// With a quit handler set, this returns to its caller and the process goes on; callers must not
// rely on it ending. Without a controller or handler the process ends with status 0.
void QuitApplication()
{
    OrvexAppControllerDetail::s_Inactive = true;
    OrvexAppController* controller = OrvexAppController::Get();
    if (controller != nullptr && controller->GetQuitHandler())
    {
        controller->GetQuitHandler()();
        return;
    }
    EndProcessAfterQuit(0);
}

void EndProcessAfterQuit(int status)
{
    // _Exit skips static destructors and exit handlers and need not write buffered output, so all
    // open output streams are flushed first.
    std::fflush(nullptr);
    std::_Exit(status);
}

// Marks every listed version as reached and prepares error and console output. The descriptor
// query answers -1 only when standard output is closed; output sent to a file or a pipe still
// counts as open and keeps the normal console.
void InitPlatformVersionFlags()
{
    using namespace OrvexAppControllerDetail;
    InstallUncaughtExceptionHandler();
    std::fill(std::begin(s_VersionFlags), std::end(s_VersionFlags), true);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    // Console lines that would go nowhere go to the system log instead.
    if (fcntl(STDOUT_FILENO, F_GETFD) == -1)
        SetPrintConsoleOverride(&LogToSystemLog);
}

// Only prints and returns, so the caller has to deal with the failed condition itself.
void ReportShellAssertion(const char* description)
{
    PrintConsole("Assertion failure: %s\n", description);
}

// The range is tested before the array is read: a negative value or kPlatformVersionCount itself
// answers false instead of indexing outside it.
bool IsPlatformVersionAtLeast(PlatformVersion version)
{
    return version >= 0 && version < kPlatformVersionCount && OrvexAppControllerDetail::s_VersionFlags[version];
}
