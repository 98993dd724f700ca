#pragma once
// The plain functions through which the application shell drives the engine: start it in its
// phases, run one frame per display refresh, report focus and pause, and end it. The shell calls
// only these (and the render-surface functions of the display code); it never reaches the
// engine's managers itself. All of them run on the main thread.
//
// Order over the process:
//   InitShellBuildOptions(); InitEngineCommandLine(argc, argv);     // process entry
//   LaunchEngineFromBundle(bundlePath);                              // launch finished
//   StartEngineGraphics(); RefreshDisplayList(); LoadFirstSceneAndStartStats();   // first activation
//   UpdateInputForFrame(); RunFrame();                               // every display refresh
//   ShutdownEngine();                                                // termination, or a script quit
//
// A launch or graphics phase that fails prints its fixed line ("   engine intialization failed",
// ...) and ends the process with status 1 at once, cleaning nothing up.
//
// UIKit-side events never call scripts: they raise deferred notifications, which the frame turns
// into script calls at its stage for messages from native code (FlushDeferredScriptEvents).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

// Starts the engine's process-wide runtime once (a second call does nothing), then reads the
// command line.
void InitEngineCommandLine(int argc, const char* const* argv);
// Switches the shell's two build options off: device-motion sensors and precise touch positions.
void InitShellBuildOptions();
bool IsDeviceMotionBuildOptionOn();
bool IsPreciseTouchBuildOptionOn();

// The launch phase without graphics: the script runtime over "<data>/Managed", the engine without
// graphics on the data folder, then the screen's orientation set-up from the player settings. The
// data folder is the application folders' answer: "<bundle>/Data", unless the command line
// (-dataFolder) or ORVEX_DATA_PATH moved it.
void LaunchEngineFromBundle(const std::string& bundlePath);
// The graphics phase: the graphics device, the shell's graphics set-up, the engine's graphics
// initialisation, then the motion sensors and a fresh input state.
void StartEngineGraphics();
// Loads the first scene, then starts the device's frame statistics.
void LoadFirstSceneAndStartStats();
// One frame: RunPlayerLoopFrame(false).
void RunFrame();
// The player loop with the flag (the loop's own stage delivers the deferred notifications; until
// the loop is installed a frame delivers only them); then, when a quit was requested during the
// frame, ShutdownEngine and the shell's QuitApplication. Nothing once the engine was shut down.
void RunPlayerLoopFrame(bool flag);
// Ends the engine: the player's clean-up, then the process-wide runtime. Only once, and only when
// the engine was launched; later calls do nothing.
void ShutdownEngine();
bool IsEngineLaunched();

// Focus and pause as the shell sees them. SetPlayerPaused also writes the preferences out.
void SetApplicationFocus(bool focused);
void SetPlayerPaused(bool paused);
// True only while the engine is paused by the application (state 2).
bool IsPlayerPaused();

// The input step of a frame: nothing while the engine is paused in any way; otherwise the shell's
// motion sensors, then the frame's touches (with the emulated mouse and the game controllers).
void UpdateInputForFrame();
// The input state after graphics start: frame counter 1, no touches, no acceleration events.
void ResetInputState();
// Touches and acceleration events forgotten (the engine's shutdown).
void CleanupInputState();
int GetInputFrameCount();

// Deferred notifications: each raises its flag; FlushDeferredScriptEvents performs the raised
// ones in this order and clears them: displays updated, banner clicked, banner loaded, banner
// failed, interstitial loaded, interstitial viewed, pause ("OnApplicationPause" true), resume
// ("OnApplicationPause" false).
void QueueDisplaysUpdated();
void QueueBannerClicked();
void QueueBannerLoaded();
void QueueBannerFailed();
void QueueInterstitialLoaded();
void QueueInterstitialViewed();
void QueuePauseNotification();
void QueueResumeNotification();
void FlushDeferredScriptEvents();

// The keyboard request of the on-screen keyboard's entry points: raised by them, consumed by the
// shell's repaint.
void RequestKeyboard();
// When the request is raised: shows the shell's keyboard and clears it. Answers whether it was.
bool ShowPendingKeyboard();

// The shell's rendering API codes (2 OpenGL ES 2, 3 OpenGL ES 3, 4 Metal) for the first
// min(maxCount, list length) entries of the renderer list (16 -> 4, 11 -> 3, 8 -> 2, others
// skipped); when none was written, writes 2 and answers 1. Answers how many were written.
int SelectRenderingAPIsFromList(const SInt32* renderers, int rendererCount, int maxCount, int* output);
// The same over the build settings' graphics API list (an empty list without build settings).
int SelectRenderingAPIs(int maxCount, int* output);

// The device finishes its work before the screen turns.
void FinishRenderingBeforeReorientation();

// Tells the scripts about the displays: queues the displays-updated notification, then hands
// "OrvexEngine.Display.RecreateDisplayList" an array with the native handle of every screen with
// a usable display.
void RefreshDisplayList();
// Only display 0 is rendered.
bool IsDisplayRenderable(int display);
// The main render surface size of the display, asked from the shell; null for an index above 7 or
// at or past the number of displays.
struct DisplaySurfaceSize
{
    int width;
    int height;
};
const DisplaySurfaceSize* GetDisplaySurfaceSize(int display);

// The player settings the shell reads, as the player and quality settings give them each time they
// are asked for. Until the settings are read from the data, the reader answers their defaults.
struct ShellPlayerSettings
{
    int defaultScreenOrientation = 4;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    int accelerometerFrequency = 60;
    int iosAppInBackgroundBehavior = 0;
    bool useOSAutorotation = true;
    bool disableDepthAndStencilBuffers = false;
    // The quality level's anti-aliasing; -1 when there are no quality settings.
    int antiAliasing = -1;
    // The frame rate scripts asked for; -1 when they did not.
    int targetFrameRate = -1;
    // What the hardware statistics report may send and names.
    bool submitAnalytics = true;
    std::string bundleIdentifier = "com.Company.ProductName";
    std::string cloudProjectId;
};
typedef void (*ShellPlayerSettingsReader)(ShellPlayerSettings& settings);
// Null goes back to reading the loaded settings managers.
void SetShellPlayerSettingsReader(ShellPlayerSettingsReader reader);
ShellPlayerSettings ReadShellPlayerSettings();

int GetAccelerometerFrequency();
int GetBackgroundBehavior();
bool GetUseOSAutorotation();
bool GetDisableDepthAndStencil();
// The anti-aliasing sample count, the shell's default without quality settings; clamped to 0..4.
int GetMainSurfaceSampleCount(int shellDefault);
// The target frame rate for the display link: 30 when it is 0 or less, 60 when above 60.
int GetDisplayLinkFrameRate();

// The engine phases the entry points run: the engine's own by default. Tests replace them to drive
// the entry points and the shell without an engine.
struct PlayerEnginePhases
{
    bool (*initializeScripting)(const char* managedFolder);
    bool (*initEngineNoGraphics)(const std::string& dataFolder, const std::string& bundleFolder);
    bool (*createGraphicsDevice)();
    bool (*initEngineGraphics)();
    void (*loadFirstScene)();
    // One frame of the player loop (PlayerLoop; its stage for the platform's queued notifications
    // runs FlushDeferredScriptEvents).
    void (*playerLoop)(bool flag, bool notFlag);
    // The player's clean-up after a forced quit (PlayerCleanup with true).
    void (*cleanup)();
    // Writes the player preferences out (PlayerPrefs::Sync).
    bool (*syncPreferences)();
};
const PlayerEnginePhases& GetPlayerEnginePhases();
void SetPlayerEnginePhases(const PlayerEnginePhases& phases);
PlayerEnginePhases GetDefaultPlayerEnginePhases();
// Forgets that the engine was launched or shut down (tests that drive several launches).
void ResetPlayerEntryPointsState();
