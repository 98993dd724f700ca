#pragma once
// OrvexAppController: the application delegate the process entry names to the application main
// loop. It turns the application's events into the engine's phases: launch without graphics when
// launching finishes; graphics, the first scene and the frame source on the first activation;
// focus and pause as the application becomes active or resigns; shutdown at termination. System
// events that observers may follow (opened URLs) are re-posted through the notification centre.
//
// The frame source is a display link on the main run loop, paced to the target frame rate; while
// the application is inactive it repaints nothing. Rendering (OrvexAppControllerRendering.cpp):
// the API is chosen once at launch, the window and the main view are made with the display
// manager, and every refresh runs OrvexRepaint on the main display's surfaces.

#include "Platform/UIKit/Application.h"

#include <functional>
#include <memory>
#include <string>

class DisplayConnection;
class DisplayLink;
class EAGLContext;
class OrvexView;
class OrvexViewControllerBase;
class RenderDelegate;
class View;
class ViewController;
class Window;
struct GfxFrameStatistics;
struct RenderSurfaceBase;

class OrvexAppController : public ApplicationDelegate
{
public:
    OrvexAppController();
    ~OrvexAppController() override;

    // The controller of the running application (the most recently created one), or null.
    static OrvexAppController* Get();

    bool WillFinishLaunching(Application& application) override;
    bool DidFinishLaunching(Application& application) override;
    void DidBecomeActive(Application& application) override;
    void WillResignActive(Application& application) override;
    void DidEnterBackground(Application& application) override;
    void WillEnterForeground(Application& application) override;
    void DidReceiveMemoryWarning(Application& application) override;
    void WillTerminate(Application& application) override;
    // Re-posted with this controller as object and the payload as user info: the local and remote
    // notifications ("kOrvexDidReceiveLocalNotification", "kOrvexDidReceiveRemoteNotification";
    // the fetch variant then calls its handler once with 1, no new data), the device token under
    // "deviceToken" ("kOrvexDidRegisterForRemoteNotificationsWithDeviceToken") and the failure
    // under "error" ("kOrvexDidFailToRegisterForRemoteNotificationsWithError").
    void DidReceiveLocalNotification(Application& application, const LocalNotification& notification) override;
    void DidReceiveRemoteNotification(Application& application, const PropertyList& payload) override;
    void DidReceiveRemoteNotificationForFetch(Application& application, const PropertyList& payload,
                                              const std::function<void(int)>& completion) override;
    void DidRegisterForRemoteNotifications(Application& application, const std::string& deviceToken) override;
    void DidFailToRegisterForRemoteNotifications(Application& application, const std::string& error) override;
    // Posts "kOrvexOnOpenURL" with the present values under "url", "sourceApplication" and
    // "annotation"; answers true.
    bool OpenURL(Application& application, const std::string& url, const std::string* sourceApplication,
                 const std::string* annotation) override;

    // Every interface orientation (mask 30).
    int SupportedInterfaceOrientations() const { return 30; }

    // The first-activation start, scheduled by the first DidBecomeActive on the next run-loop turn.
    void StartOrvex();

    // The root view controller for the engine's orientation request with the main view as its
    // view; the window shown with the launch image and, when the information list asks for one,
    // the activity indicator.
    virtual void CreateUI();
    // Hook for subclasses, run after CreateUI.
    virtual void PreStartOrvex() {}
    // Hides the launch image and indicator, makes the main surface again, puts the root view in
    // the window under the root controller, marks the engine ready, runs one frame unless the
    // engine is paused (not presented), then repaints.
    virtual void ShowGameUI();
    // Takes a picture of the game view to show while inactive; none before the views exist.
    virtual void CreateSnapshotView() {}

    // The rendering API chosen at launch, once: the first of the build settings' list whose
    // context can be made and whose back end is linked (2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal), or
    // 0 when none can (the player then runs headless on the null device). A second call is a
    // programming error (abort).
    void SelectRenderingAPI();
    int GetRenderingAPI() const { return m_RenderingAPI; }
    // The window, the main view (its layer for the selected API) and the display manager with the
    // main display; made at launch.
    void CreateWindowAndViews();
    Window* GetWindow() const { return m_Window.get(); }
    OrvexView* GetOrvexView() const { return m_OrvexView.get(); }
    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }

    // The frame source's repaint: the orientation request, the main surface when it must be made
    // again, the pending keyboard, then a frame unless the engine is paused. Nothing while the
    // application is inactive.
    void Repaint();
    // The display link's tick: the link is paused around the repaint, so a slow frame never gets a
    // nested tick.
    void RepaintDisplayLink();
    // One frame: OrvexRepaint.
    void RunFrameFunction();
    // The display link at the target frame rate, on the main loop (FrameIntervalForRate).
    void CreateDisplayLink();
    DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }
    // Whether the frame reads pending window-system input after it (interval 1 on a machine with
    // more than one processor).
    bool ReadsInputAfterFrame() const { return m_RunLoopInput; }

    // The graphics device's callbacks: graphics initialised (rendering set up for the API, the
    // main surface made at its real size), a frame to present (every display, unless inactive or
    // the present is to be skipped), and a new target frame rate.
    void CallbackGfxInited();
    void CallbackPresent(const GfxFrameStatistics* statistics);
    void CallbackFramerateChange(int rate);

    // Called instead of ending the process when the engine quits.
    // The rendering plug-ins' delegate (none unless set): told when the main display's surface
    // exists, is made again, and when a frame is resolved.
    void SetRenderDelegate(std::shared_ptr<RenderDelegate> delegate) { m_RenderDelegate = std::move(delegate); }
    RenderDelegate* GetRenderDelegate() const { return m_RenderDelegate.get(); }
    // The controller's render delegate when it implements the call, else null.
    static RenderDelegate* RenderDelegateFor(unsigned call);

    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }

    // --- View handling (OrvexAppControllerViewHandling.cpp) ---------------------------------
    // One root view controller per fixed interface orientation (1 to 4) and one that rotates
    // automatically, each made on first use and kept; switching moves the one root view between
    // them. Interface orientations: 1 portrait, 2 portrait upside down, 3 landscape right,
    // 4 landscape left; an engine request outside 1 to 4 counts as 1.

    // Factories subclasses may replace: the main view from the main screen, the autorotating
    // controller, the controller of a fixed orientation (anything outside 1 to 4 is a programming
    // error: reported, null).
    virtual OrvexView* CreateOrvexView();
    virtual OrvexViewControllerBase* CreateAutorotatingOrvexViewController();
    virtual OrvexViewControllerBase* CreateOrvexViewControllerForOrientation(int orientation);
    // The kept controller of the orientation (0 is a programming error: reported, null).
    ViewController* CreateRootViewControllerForOrientation(int orientation);
    // The kept autorotating controller while the engine asks for automatic rotation, else the one
    // of the effective requested orientation; the first call also sets the interface orientation.
    ViewController* CreateRootViewController();
    // The main view at the main screen's scale, following its superview's size, becomes the root
    // view and the controller's view.
    virtual void WillStartWithViewController(ViewController* controller);
    // The root view moves from the old controller to the new one.
    virtual void WillTransitionToViewController(ViewController* to, ViewController* from);
    // The new controller becomes the root and the window's root controller; the root view lays out.
    void TransitionToViewController(ViewController* controller);
    // The interface orientation becomes o; the main view turns its content to it from none.
    void UpdateAppOrientation(int orientation);
    // Around a change of the interface orientation: the main view turns its content.
    void InterfaceWillChangeOrientationTo(int orientation);
    void InterfaceDidChangeOrientationFrom(int orientation);
    // Turns the interface to a fixed orientation: rendering finished, the controller of that
    // orientation made the root, the status bar turned. Nothing when the interface has it already
    // under a fixed controller.
    void OrientOrvex(int orientation) { OrientInterface(orientation); }
    void OrientInterface(int orientation);
    // Applies the engine's orientation request; run at the start of every repaint.
    void CheckOrientationRequest();
    // From the window's root controller along presented controllers: the last one.
    ViewController* TopMostController() const;

    ViewController* GetRootViewController() const { return m_RootController; }
    View* GetRootView() const { return m_RootView; }
    // The controller kept for an orientation (0: the autorotating one), or null.
    ViewController* GetKeptViewController(int index) const;
    int GetInterfaceOrientation() const { return m_CurrentOrientation; }

    // The process-wide shell flags.
    static bool IsEngineReady();
    static bool IsInactive();
    static bool IsStartScheduled();
    static bool WasPausedBeforeResign();
    // Clears them, the rendering state, the status bar's orientation and the screen manager's
    // process-wide values (tests that drive several controllers in one process).
    static void ResetShellState();

private:
    std::unique_ptr<DisplayLink> m_DisplayLink;
    std::function<void()> m_QuitHandler;
    std::shared_ptr<RenderDelegate> m_RenderDelegate;
    std::unique_ptr<Window> m_Window;
    std::unique_ptr<OrvexView> m_OrvexView;
    DisplayConnection* m_MainDisplay = nullptr;
    std::unique_ptr<OrvexViewControllerBase> m_ViewControllerForOrientation[5];
    ViewController* m_RootController = nullptr;
    View* m_RootView = nullptr;
    int m_RenderingAPI = 0;
    int m_CurrentOrientation = 0;
    bool m_RunLoopInput = false;
};

// --- Rendering --------------------------------------------------------------------------------

// One engine frame on the main display: its context current, the input step, its surfaces bound
// as the back buffer, the player loop (which presents through the device), the end of the
// displays' frame, then pending window-system input when the controller reads it.
void OrvexRepaint();

// The display link's frame interval for a target frame rate: 60 / rate, whole refreshes; rates
// below 1 count as 30 and above 60 as 60.
int FrameIntervalForRate(int rate);

// What choosing a rendering API may try, so that the choice can be shown without a device.
struct RenderingAPIProbes
{
    bool systemAtLeast7;
    bool systemAtLeast8;
    // A context of the OpenGL ES API (2 or 3) can be made (and is kept as the selection's).
    bool (*createGLESContext)(int api);
    // A Metal device exists.
    bool (*createMetalDevice)();
};
// The first candidate that succeeds (2 and 3 through contexts, 3 only from 7.0, 4 only from 8.0),
// or 0. Other values are skipped.
int SelectRenderingAPIFromCandidates(const int* candidates, int count, const RenderingAPIProbes& probes);

// The process-wide rendering state.
int OrvexSelectedRenderingAPI();
bool IsRenderingInitialized();
bool IsSkipPresent();
void SetSkipPresent(bool skip);
// Forgets the selected API, the selection's context and the flags (tests, with ResetShellState).
void ResetRenderingState();

// The shell's interface to the engine's rendering.
void OrvexGfxInitedCallback();
void OrvexPresentCallback(const GfxFrameStatistics* statistics);
void OrvexInitMainDisplayRendering();
const std::shared_ptr<EAGLContext>& OrvexGetSelectionContextGLES();
RenderSurfaceBase* OrvexGetMainDisplayColorBuffer();
RenderSurfaceBase* OrvexGetMainDisplayDepthBuffer();
// The Metal device and the main display's command queue when the run renders with Metal, else
// null; there is no framework bundle on this platform.
void* OrvexGetMetalBundle();
void* OrvexGetMetalDevice();
void* OrvexGetMetalCommandQueue();

// A programming error of the shell, reported on the console the way the platform's assertion
// handler reports it ("Assertion failure: <description>"); the caller goes on.
void ReportShellAssertion(const char* description);

// Posts the view notification with the running controller's root view controller as object.
void PostViewNotification(const char* name);
// The running controller's main view's content orientation (0 without one).
int GetContentOrientation();

// The end of the application after the engine quit: marks the shell inactive, then calls the
// controller's quit handler when it has one, else ends the process with status 0
// (EndProcessAfterQuit).
void QuitApplication();
// Ends the process with the status once the engine's shutdown has written what it keeps: every
// output stream is flushed, and no exit handler or static destructor runs. Helper threads that
// live on after the engine (detached ones, writers, the collector's) may still wait on statics,
// which static destruction would take from under them (a wait that never ends, or a crash).
[[noreturn]] void EndProcessAfterQuit(int status);

// Process entry support, before the application main loop: installs the uncaught-exception
// handler, sets the platform version flags, writes one line feed to the standard output and, when
// the standard output is closed, sends the console output to the system log.
void InitPlatformVersionFlags();
// The version flags (7.0, 8.0, 8.1, 8.2, 9.0, 9.1 or later). This platform offers every feature
// they gate: all are true once set.
enum PlatformVersion
{
    kPlatformVersion7_0,
    kPlatformVersion8_0,
    kPlatformVersion8_1,
    kPlatformVersion8_2,
    kPlatformVersion9_0,
    kPlatformVersion9_1,
    kPlatformVersionCount
};
bool IsPlatformVersionAtLeast(PlatformVersion version);
