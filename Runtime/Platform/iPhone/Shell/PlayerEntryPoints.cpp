/*
 * Lets the application shell start, step and stop the engine. Launch goes in steps: process and
 * command line, LaunchEngineFromBundle, StartEngineGraphics, the first scene, then one frame at a
 * time through RunPlayerLoopFrame until a quit shuts the engine down. The heavy steps go through a
 * replaceable table of phase functions, so this control flow can run with others in their place.
 * Notifications and keyboard requests only set flags, which FlushDeferredScriptEvents and
 * ShowPendingKeyboard act on later. Settings come through one function, from an installed reader
 * or from the loaded managers.
 */
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Loading/IPlayerSceneServices.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Managers/IPlayerPreferences.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Scenes/RuntimeSceneManager.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Runtime/Platform/iPhone/Shell/AssetCatalogFileSystem.h"
#include "Runtime/Platform/iPhone/Shell/HardwareInfoReporter.h"
#include "Runtime/Platform/iPhone/Shell/NativeMessageQueue.h"
#include "Runtime/Platform/iPhone/Shell/PlayerScreenshotServices.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/SensorInput.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"
#include "Runtime/Player/PlayerInitProcess.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerStartup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace PlayerEntryPointsDetail
{
// Both options start on and are switched off together by InitShellBuildOptions; nothing here turns
// them on again.
bool s_DeviceMotionBuildOption = true;
bool s_PreciseTouchBuildOption = true;

// Together these give the engine's life: not launched, launched, shut down. Shutting down leaves
// the launched flag set, so "running" means launched and not shut down, as IsEngineLaunched tests.
// Only ResetPlayerEntryPointsState goes back to the start.
bool s_EngineLaunched = false;
bool s_EngineShutDown = false;

// The deferred notification flags, in the order FlushDeferredScriptEvents performs them.
enum DeferredEvent
{
    kDisplaysUpdated,
    kBannerClicked,
    kBannerLoaded,
    kBannerFailed,
    kInterstitialLoaded,
    kInterstitialViewed,
    kPause,
    kResume,
    kDeferredEventCount
};
// One flag for each event, not a queue: an event queued three times before a flush is delivered
// once.
UInt8 s_Deferred[kDeferredEventCount] = {};
UInt8 s_KeyboardRequested = 0;

const int kDisplaySizeRecords = 8;
DisplaySurfaceSize s_DisplaySizes[kDisplaySizeRecords] = {};

// While set, this replaces the managers as the source of the settings altogether; the two are not
// merged.
ShellPlayerSettingsReader s_SettingsReader = nullptr;

// A phase that failed leaves the engine half started: its fixed line, then the end of the
// process without the clean-up.
[[noreturn]] void EndAfterFailedPhase(const char* what)
{
    PrintConsole("   %s\n", what);
    // _Exit need not write out buffered streams, so they are flushed first or the line above could
    // be lost.
    std::fflush(nullptr);
    std::_Exit(1);
}

bool InitializeScriptingPhase(const char* managedFolder)
{
    // The runtime gets no command line of its own: one empty argument.
    static const char* const kArguments[] = {""};
    return InitializeScriptingRuntime(managedFolder, managedFolder, 1, kArguments);
}

bool InitEngineNoGraphicsPhase(const std::string& dataFolder, const std::string& bundleFolder)
{
    return PlayerInitEngineNoGraphics(dataFolder, bundleFolder);
}

// Without a renderer the shell could select (no back end serves any API of the list), the engine
// runs on the null device: the run is headless. A selected device that fails ends the launch.
bool CreateGraphicsDevicePhase()
{
    const UInt32 flags = GetSelectedRenderingAPI() == 0 ? UInt32(kGfxCreateFallBackToNull) : 0U;
    return CreateGfxDevice(flags) != nullptr;
}

bool InitEngineGraphicsPhase()
{
    return PlayerInitEngineGraphics();
}

void LoadFirstScenePhase()
{
    LoadFirstScene();
}

// What makes the player draw a frame whatever the engine's own changes say: a screenshot waiting
// for the frame (the frame it captures must be drawn) and touches on the screen.
bool PlatformNeedsFrame()
{
    return IsScreenshotRequested() || GetTouchCount() > 0;
}

// The player's frames leave out those whose picture would not change, unless "-renderEveryFrame"
// asks for every frame to be drawn.
void PlayerLoopPhase(bool noGraphics, bool performRendering)
{
    // Evaluated once, at the first frame, so the command line must have been parsed by then;
    // parsing it later has no effect here.
    static const bool s_SkipUnchanged = !HasCommandLineArgument("renderEveryFrame");
    // The setting is compared on each frame and written only when it differs, so a change made
    // elsewhere is put back before the next loop runs.
    if (GetSkipUnchangedFrames() != s_SkipUnchanged)
        SetSkipUnchangedFrames(s_SkipUnchanged, &PlatformNeedsFrame);
    PlayerLoop(noGraphics, performRendering, nullptr);
}

void CleanupPhase()
{
    PlayerCleanup(true);
}

// The table the entry points call through. It starts with the real engine phases;
// SetPlayerEnginePhases replaces it as a whole, so a caller that wants to change one phase starts
// from the defaults.
PlayerEnginePhases s_Phases = GetDefaultPlayerEnginePhases();

void InvokeStaticScriptMethod(ScriptingMethodPtr method)
{
    // A method the class list did not find stays empty and is skipped.
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.Invoke(nullptr);
}

// The engine's script classes exist once the global managers loaded the script assemblies.
const MonoManager* GetLoadedMonoManager()
{
    // The cast gives null both for an empty slot and for a manager of another type, so callers
    // need only a null check.
    return dynamic_cast<const MonoManager*>(PeekManagerTable(kMonoManagerSlot));
}

// The settings managers read the player preferences through this.
class StoredPlayerPreferences : public IPlayerPreferences
{
public:
    int GetInt(const char* key, int defaultValue) override { return PlayerPrefs::GetInt(key, defaultValue); }
    // A table without a sync phase counts as a successful sync.
    bool Sync() override { return s_Phases.syncPreferences == nullptr || s_Phases.syncPreferences(); }
};
StoredPlayerPreferences s_StoredPreferences;

// The settings as the loaded managers give them; the defaults before they are loaded.
void ReadSettingsFromManagers(ShellPlayerSettings& settings)
{
    // The two managers are checked separately, because either may be absent; the fields of a
    // missing one keep the values the caller passed in.
    if (const PlayerSettings* player = GetPlayerSettingsIfExists())
    {
        settings.defaultScreenOrientation = player->GetDefaultScreenOrientation();
        settings.allowedAutorotateToPortrait = player->IsOrientationAllowed(PlayerSettings::kPortrait);
        settings.allowedAutorotateToPortraitUpsideDown =
            player->IsOrientationAllowed(PlayerSettings::kPortraitUpsideDown);
        settings.allowedAutorotateToLandscapeRight = player->IsOrientationAllowed(PlayerSettings::kLandscapeRight);
        settings.allowedAutorotateToLandscapeLeft = player->IsOrientationAllowed(PlayerSettings::kLandscapeLeft);
        settings.accelerometerFrequency = player->GetAccelerometerFrequency();
        settings.iosAppInBackgroundBehavior = player->GetIOSAppInBackgroundBehavior();
        settings.useOSAutorotation = player->GetUseOSAutorotation();
        settings.disableDepthAndStencilBuffers = player->GetDisableDepthAndStencilBuffers();
        settings.submitAnalytics = player->GetSubmitAnalytics();
        settings.bundleIdentifier = player->GetBundleIdentifier().c_str();
        settings.cloudProjectId = player->GetCloudProjectId().c_str();
    }
    if (const QualitySettings* quality = PeekQualitySettings())
        settings.antiAliasing = quality->GetCurrent().antiAliasing;
}

// The player loop's stage for messages from native code.
void DeliverNativeMessages()
{
    // Flags go before messages: a pause or display notification reaches the scripts ahead of the
    // messages delivered in the same stage.
    FlushDeferredScriptEvents();
    DeliverQueuedMessages(GetNativeMessageQueue());
}

void BroadcastPause(bool paused)
{
    // The message carries 1 for a pause and 0 for a resume. Without scene services it is dropped,
    // since the flush has already cleared its flag.
    if (IPlayerSceneServices* services = GetIPlayerSceneServices())
        services->BroadcastMessageToAllGameObjects(kOnApplicationPause, paused ? 1 : 0);
}
} // namespace PlayerEntryPointsDetail

PlayerEnginePhases GetDefaultPlayerEnginePhases()
{
    using namespace PlayerEntryPointsDetail;
    PlayerEnginePhases phases;
    phases.initializeScripting = &InitializeScriptingPhase;
    phases.initEngineNoGraphics = &InitEngineNoGraphicsPhase;
    phases.createGraphicsDevice = &CreateGraphicsDevicePhase;
    phases.initEngineGraphics = &InitEngineGraphicsPhase;
    phases.loadFirstScene = &LoadFirstScenePhase;
    phases.playerLoop = &PlayerLoopPhase;
    phases.cleanup = &CleanupPhase;
    phases.syncPreferences = &PlayerPrefs::Sync;
    return phases;
}

const PlayerEnginePhases& GetPlayerEnginePhases()
{
    return PlayerEntryPointsDetail::s_Phases;
}

void SetPlayerEnginePhases(const PlayerEnginePhases& phases)
{
    PlayerEntryPointsDetail::s_Phases = phases;
}

// Resets the life cycle and the pending requests only. The phase table, the settings reader, the
// build options and the display size records stay as they are, so a caller that replaced any of
// them must restore it separately.
void ResetPlayerEntryPointsState()
{
    using namespace PlayerEntryPointsDetail;
    s_EngineLaunched = false;
    s_EngineShutDown = false;
    std::fill(std::begin(s_Deferred), std::end(s_Deferred), UInt8(0));
    s_KeyboardRequested = 0;
}

void InitEngineCommandLine(int argc, const char* const* argv)
{
    PlayerInitProcess();
    ParseCommandLine(argc, argv);
}

void InitShellBuildOptions()
{
    PlayerEntryPointsDetail::s_DeviceMotionBuildOption = false;
    PlayerEntryPointsDetail::s_PreciseTouchBuildOption = false;
}

bool IsDeviceMotionBuildOptionOn()
{
    return PlayerEntryPointsDetail::s_DeviceMotionBuildOption;
}

bool IsPreciseTouchBuildOptionOn()
{
    return PlayerEntryPointsDetail::s_PreciseTouchBuildOption;
}

void LaunchEngineFromBundle(const std::string& bundlePath)
{
    using namespace PlayerEntryPointsDetail;
    // Relative folders are taken from the working directory the application started in.
    const std::string bundle = std::filesystem::absolute(bundlePath).lexically_normal().generic_string();
    const std::string data = std::filesystem::absolute(GetDataPath()).lexically_normal().generic_string();
    const std::string managed = AppendPathName(data, "Managed");
    // The factory, preferences, device query and loop hooks are all installed before the first
    // phase runs, so that engine start-up can already find them.
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    SetIPlayerPreferences(&s_StoredPreferences);
    SetGraphicsDeviceQuery(&IsGfxDeviceCreated);
    InstallPlayerScreenshotServices();
    RegisterHardwareReporterCallbacks();
    PlayerLoopPlatformHooks hooks = {};
    hooks.deliverQueuedNotifications = &DeliverNativeMessages;
    SetPlayerLoopPlatformHooks(hooks);

    // Scripting starts before the engine. A failure here or in the next phase ends the process, so
    // the code after each check can rely on its phase having succeeded.
    if (!s_Phases.initializeScripting(managed.c_str()))
        EndAfterFailedPhase("Kestro intialization failed");
    MountAssetCatalogFileSystem(bundle);
    if (!s_Phases.initEngineNoGraphics(data, bundle))
        EndAfterFailedPhase("engine intialization failed");
    // Set only after both phases succeeded. Until then ShutdownEngine does nothing.
    s_EngineLaunched = true;

    // Reads the settings after the engine phase, because without an installed reader they come
    // from the managers and would be plain defaults before those are loaded.
    if (ScreenManagerIPhone* screen = GetScreenManagerIPhone())
        ConfigureScreenFromPlayerSettings(*screen, ReadShellPlayerSettings());
}

void StartEngineGraphics()
{
    using namespace PlayerEntryPointsDetail;
    if (!s_Phases.createGraphicsDevice())
        EndAfterFailedPhase("gfx device intialization failed");
    // The shell hears of the device after it exists and before the engine's graphics start.
    GetShellServices().GraphicsDeviceCreated();
    if (!s_Phases.initEngineGraphics())
        EndAfterFailedPhase("gfx intialization failed");
    GetShellServices().StartMotionSensors();
    // Comes last, so touches and acceleration events collected during start-up are dropped and the
    // first frame starts with empty input.
    ResetInputState();
}

void LoadFirstSceneAndStartStats()
{
    PlayerEntryPointsDetail::s_Phases.loadFirstScene();
    // Frame statistics begin after the scene has loaded, which keeps the loading time out of the
    // first frame. Without a device they are skipped.
    if (GfxDevice* device = GetGfxDevice())
        device->BeginFrameStats();
}

void RunFrame()
{
    RunPlayerLoopFrame(false);
}

void RunPlayerLoopFrame(bool flag)
{
    using namespace PlayerEntryPointsDetail;
    // A frame source may fire once more after a quit ended the engine (a quit handler kept the
    // process): there is nothing left to run.
    if (s_EngineShutDown)
        return;
    // The flag means "no graphics", and rendering is its opposite: RunFrame passes false, so the
    // loop gets noGraphics false and performRendering true.
    if (s_Phases.playerLoop != nullptr)
        s_Phases.playerLoop(flag, !flag);
    else
        FlushDeferredScriptEvents();
    // Checked after the frame, so a quit requested by a script during it takes effect at once. The
    // engine shuts down before the application is told to quit, as that call may end the process.
    if (IsPlayerQuitRequested())
    {
        ShutdownEngine();
        GetShellServices().QuitApplication();
    }
}

void ShutdownEngine()
{
    using namespace PlayerEntryPointsDetail;
    // Makes the call harmless before launch and when repeated, so more than one quit path may call
    // it.
    if (!s_EngineLaunched || s_EngineShutDown)
        return;
    // Set before the clean-up, so a frame or a second shutdown started from inside it returns at
    // once.
    s_EngineShutDown = true;
    s_Phases.cleanup();
    CleanupInputState();
    if (IsPlayerProcessInitialized())
        PlayerCleanupProcess();
}

bool IsEngineLaunched()
{
    using namespace PlayerEntryPointsDetail;
    return s_EngineLaunched && !s_EngineShutDown;
}

void SetApplicationFocus(bool focused)
{
    SetPlayerFocus(focused);
}

void SetPlayerPaused(bool paused)
{
    // State 2 is the full pause that IsPlayerPaused looks for, and 0 is running. Preferences are
    // then synced on resume as well as on pause.
    SetPlayerPause(paused ? 2 : 0, true);
    if (PlayerEntryPointsDetail::s_Phases.syncPreferences != nullptr)
        PlayerEntryPointsDetail::s_Phases.syncPreferences();
}

bool IsPlayerPaused()
{
    return GetPlayerPause() == 2;
}

void UpdateInputForFrame()
{
    // Any non-zero pause state stops input, not only the 2 that IsPlayerPaused reports.
    if (GetPlayerPause() != 0)
        return;
    GetShellServices().UpdateMotionSensors();
    UpdateTouchesForFrame();
}

void ResetInputState()
{
    // Frame numbers restart at 1 here; CleanupInputState clears the same events but leaves the
    // number alone.
    SetInputFrameNumber(1);
    ClearTouches();
    ClearAccelerationEvents();
}

void CleanupInputState()
{
    ClearTouches();
    ClearAccelerationEvents();
}

int GetInputFrameCount()
{
    return int(GetInputFrameNumber());
}

// This and the Queue functions below only mark their event. No script code runs until
// FlushDeferredScriptEvents, so they can be called while no script classes are loaded yet.
void QueueDisplaysUpdated()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kDisplaysUpdated] = 1;
}
void QueueBannerClicked()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kBannerClicked] = 1;
}
void QueueBannerLoaded()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kBannerLoaded] = 1;
}
void QueueBannerFailed()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kBannerFailed] = 1;
}
void QueueInterstitialLoaded()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kInterstitialLoaded] = 1;
}
void QueueInterstitialViewed()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kInterstitialViewed] = 1;
}
void QueuePauseNotification()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kPause] = 1;
}
void QueueResumeNotification()
{
    PlayerEntryPointsDetail::s_Deferred[PlayerEntryPointsDetail::kResume] = 1;
}

void FlushDeferredScriptEvents()
{
    using namespace PlayerEntryPointsDetail;
    // Delivery follows the enum, not the order of queueing: with a resume queued first and a pause
    // second, scripts still get the pause first and the resume last.
    for (int event = 0; event < kDeferredEventCount; ++event)
    {
        if (s_Deferred[event] == 0)
            continue;
        // Cleared before the event is delivered, so a handler that queues the same event again
        // leaves it for the next flush instead of losing it. An event later in the enum that a
        // handler queues is still delivered in this pass.
        s_Deferred[event] = 0;
        // Pause and resume go to the game objects as messages, not to a static script method, so
        // they do not need the script classes checked below.
        if (event == kPause || event == kResume)
        {
            BroadcastPause(event == kPause);
            continue;
        }
        // The flag is already cleared, so an event that finds no script manager is dropped, not
        // kept for later.
        if (GetLoadedMonoManager() == nullptr)
            continue;
        const CoreModuleClassList& classes = GetCoreModuleClassList();
        switch (event)
        {
            case kDisplaysUpdated: InvokeStaticScriptMethod(classes.display_FireDisplaysUpdated); break;
            case kBannerClicked: InvokeStaticScriptMethod(classes.adBannerView_FireBannerWasClicked); break;
            case kBannerLoaded: InvokeStaticScriptMethod(classes.adBannerView_FireBannerWasLoaded); break;
            case kBannerFailed: InvokeStaticScriptMethod(classes.adBannerView_FireBannerFailedToLoad); break;
            case kInterstitialLoaded:
                InvokeStaticScriptMethod(classes.adInterstitialAd_FireInterstitialWasLoaded);
                break;
            case kInterstitialViewed:
                InvokeStaticScriptMethod(classes.adInterstitialAd_FireInterstitialWasViewed);
                break;
            default: break;
        }
    }
}

void RequestKeyboard()
{
    PlayerEntryPointsDetail::s_KeyboardRequested = 1;
}

bool ShowPendingKeyboard()
{
    using namespace PlayerEntryPointsDetail;
    if (s_KeyboardRequested == 0)
        return false;
    // The request is used up, and true returned, even when the shell has no keyboard to show; the
    // result means "a request was pending", not "a keyboard is visible".
    if (ShellKeyboard* keyboard = GetShellKeyboard())
        keyboard->Show();
    s_KeyboardRequested = 0;
    return true;
}

int SelectRenderingAPIsFromList(const SInt32* renderers, int rendererCount, int maxCount, int* output)
{
    int written = 0;
    // The limit counts the entries looked at, not those written. With the list 16, 5, 8 and a
    // limit of 2, only 16 and 5 are read: 16 gives 4, 5 gives nothing, and the 8 is never reached.
    // Negative counts are taken as 0.
    const int examined = std::min(std::max(maxCount, 0), std::max(rendererCount, 0));
    for (int i = 0; i < examined; ++i)
    {
        switch (renderers[i])
        {
            case 16: output[written++] = 4; break;
            case 11: output[written++] = 3; break;
            case 8: output[written++] = 2; break;
            default: break;
        }
    }
    // The result is never empty: a list with no entry known here, or no list at all, gives the
    // single value 2. The output therefore needs room for at least one value.
    if (written == 0)
    {
        output[0] = 2;
        written = 1;
    }
    return written;
}

int SelectRenderingAPIs(int maxCount, int* output)
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    // No build settings are handled as an empty list, which leads to the fallback value.
    if (settings == nullptr)
        return SelectRenderingAPIsFromList(nullptr, 0, maxCount, output);
    const dynamic_array<SInt32>& list = settings->GetGraphicsAPIs();
    return SelectRenderingAPIsFromList(list.data(), int(list.size()), maxCount, output);
}

void FinishRenderingBeforeReorientation()
{
    // Waits on the device only if there is one, so a reorientation before graphics start is
    // allowed.
    if (GfxDevice* device = GetGfxDevice())
        device->FinishRendering();
}

void RefreshDisplayList()
{
    using namespace PlayerEntryPointsDetail;
    // Queued before the early returns, so scripts hear of the change even if the list cannot be
    // rebuilt now. When it can, the rebuild below runs at once and the event follows at a later
    // flush, when the new list is in place.
    QueueDisplaysUpdated();
    const MonoManager* mono = GetLoadedMonoManager();
    if (mono == nullptr)
        return;
    const CoreModuleClassList& classes = GetCoreModuleClassList();
    ScriptingClassPtr intPtrClass = mono->GetCommonClasses().systemIntPtr;
    if (classes.display_RecreateDisplayList == nullptr || intPtrClass == nullptr)
        return;
    ShellServices& shell = GetShellServices();
    // A negative count from the shell becomes 0, which passes an empty array.
    const int count = std::max(shell.GetDisplayCount(), 0);
    // Native handles are pointer sized: 8 bytes an element on this platform.
    ScriptingArrayPtr handles = ScriptingArrayNew(intPtrClass, count);
    for (int i = 0; i < count; ++i)
        *ScriptingArrayElementAddress<intptr_t>(handles, i) = reinterpret_cast<intptr_t>(shell.GetDisplayHandle(i));
    void* arguments[] = {handles};
    // The method is static, so it gets no instance. An exception it throws is logged here and goes
    // no further, which keeps a failing script from disturbing the shell's call.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvokeMethod(classes.display_RecreateDisplayList, nullptr, arguments, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, 0, "");
}

bool IsDisplayRenderable(int display)
{
    // Only the main display, number 0, is drawn to, although RefreshDisplayList passes the handles
    // of all displays.
    return display == 0;
}

const DisplaySurfaceSize* GetDisplaySurfaceSize(int display)
{
    using namespace PlayerEntryPointsDetail;
    // Checked against the fixed records first, so displays 0 to 7 are possible; the shell's
    // current count may lower that further.
    if (display < 0 || display >= kDisplaySizeRecords)
        return nullptr;
    ShellServices& shell = GetShellServices();
    if (display >= shell.GetDisplayCount())
        return nullptr;
    // The result points into a static record: it stays valid, but the next call for the same
    // display writes over its values.
    DisplaySurfaceSize& record = s_DisplaySizes[display];
    if (!shell.GetDisplaySurfaceSize(display, record.width, record.height))
        return nullptr;
    return &record;
}

void SetShellPlayerSettingsReader(ShellPlayerSettingsReader reader)
{
    PlayerEntryPointsDetail::s_SettingsReader = reader;
}

ShellPlayerSettings ReadShellPlayerSettings()
{
    // Starts from the defaults, so a field that the reader or the managers do not set keeps its
    // default. The settings are built anew on each call, and the small getters below therefore see
    // changes without any cache to refresh.
    ShellPlayerSettings settings;
    if (PlayerEntryPointsDetail::s_SettingsReader != nullptr)
        PlayerEntryPointsDetail::s_SettingsReader(settings);
    else
        PlayerEntryPointsDetail::ReadSettingsFromManagers(settings);
    return settings;
}

int GetAccelerometerFrequency()
{
    return ReadShellPlayerSettings().accelerometerFrequency;
}

int GetBackgroundBehavior()
{
    return ReadShellPlayerSettings().iosAppInBackgroundBehavior;
}

bool GetUseOSAutorotation()
{
    return ReadShellPlayerSettings().useOSAutorotation;
}

bool GetDisableDepthAndStencil()
{
    return ReadShellPlayerSettings().disableDepthAndStencilBuffers;
}

int GetMainSurfaceSampleCount(int shellDefault)
{
    const int antiAliasing = ReadShellPlayerSettings().antiAliasing;
    // A negative setting means "not chosen" and takes the shell's default; 0 is a real choice.
    // With a default of 2, a setting of -1 gives 2, 0 gives 0, and 8 is cut to 4. The default is
    // held to the same range.
    return std::clamp(antiAliasing >= 0 ? antiAliasing : shellDefault, 0, 4);
}

int GetDisplayLinkFrameRate()
{
    // ReadSettingsFromManagers does not fill this field, so only an installed reader can move it
    // from its default.
    const int rate = ReadShellPlayerSettings().targetFrameRate;
    // Zero and negative rates mean no rate was set and give 30. Others are capped: 45 stays 45 and
    // 120 becomes 60.
    if (rate <= 0)
        return 30;
    return std::min(rate, 60);
}
