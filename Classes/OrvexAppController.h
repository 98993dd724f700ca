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
class Window;
struct GLESFrameStatistics;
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
    // Posts "kOrvexOnOpenURL" with the present values under "url", "sourceApplication" and
    // "annotation"; answers true.
    bool OpenURL(Application& application, const std::string& url, const std::string* sourceApplication,
                 const std::string* annotation) override;

    // Every interface orientation (mask 30).
    int SupportedInterfaceOrientations() const { return 30; }

    // The first-activation start, scheduled by the first DidBecomeActive on the next run-loop turn.
    void StartOrvex();

    // Hooks for subclasses, in the order the controller runs them.
    virtual void CreateUI() {}
    virtual void PreStartOrvex() {}
    // Marks the engine ready, runs one frame unless the engine is paused, then repaints.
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
    void CallbackPresent(const GLESFrameStatistics* statistics);
    void CallbackFramerateChange(int rate);

    // Called instead of ending the process when the engine quits.
    void SetQuitHandler(std::function<void()> handler) { m_QuitHandler = std::move(handler); }
    const std::function<void()>& GetQuitHandler() const { return m_QuitHandler; }

    int GetInterfaceOrientation() const { return m_CurrentOrientation; }

    // The process-wide shell flags.
    static bool IsEngineReady();
    static bool IsInactive();
    static bool IsStartScheduled();
    static bool WasPausedBeforeResign();
    // Clears them (tests that drive several controllers in one process).
    static void ResetShellState();

private:
    std::unique_ptr<DisplayLink> m_DisplayLink;
    std::function<void()> m_QuitHandler;
    std::unique_ptr<Window> m_Window;
    std::unique_ptr<OrvexView> m_OrvexView;
    DisplayConnection* m_MainDisplay = nullptr;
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
void OrvexPresentCallback(const GLESFrameStatistics* statistics);
void OrvexInitMainDisplayRendering();
const std::shared_ptr<EAGLContext>& OrvexGetSelectionContextGLES();
RenderSurfaceBase* OrvexGetMainDisplayColorBuffer();
RenderSurfaceBase* OrvexGetMainDisplayDepthBuffer();
// No Metal on this platform: always null.
void* OrvexGetMetalBundle();
void* OrvexGetMetalDevice();
void* OrvexGetMetalCommandQueue();

// The end of the application after the engine quit: marks the shell inactive, then calls the
// controller's quit handler when it has one, else ends the process with status 0.
void QuitApplication();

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
