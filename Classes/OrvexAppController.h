#pragma once
// OrvexAppController: the application delegate the process entry names to the application main
// loop. It turns the application's events into the engine's phases: launch without graphics when
// launching finishes; graphics, the first scene and the frame source on the first activation;
// focus and pause as the application becomes active or resigns; shutdown at termination. System
// events that observers may follow (opened URLs) are re-posted through the notification centre.
//
// The frame source is a display link on the main run loop; while the application is inactive it
// repaints nothing. The window, views and display surfaces join with the display code.

#include "Platform/UIKit/Application.h"

#include <functional>
#include <memory>
#include <string>

class DisplayLink;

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

    // The rendering API chosen at launch: the first of the build settings' list that a graphics
    // back end serves (2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal), or 0 when none does.
    void SelectRenderingAPI();
    int GetRenderingAPI() const { return m_RenderingAPI; }

    // The frame source's repaint: pending keyboard, then a frame unless the engine is paused.
    // Nothing while the application is inactive.
    void Repaint();
    // One frame: the input step, then the engine's frame.
    void RunFrameFunction();
    // The display link at the target frame rate (interval 60 / rate, at least 1), on the main loop.
    void CreateDisplayLink();
    DisplayLink* GetDisplayLink() const { return m_DisplayLink.get(); }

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
    int m_RenderingAPI = 0;
    int m_CurrentOrientation = 0;
};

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
