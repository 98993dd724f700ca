#include "Runtime/Player/PlayerLoop.h"

#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"
#include "Runtime/Core/Kernel/Threads/MainThreadCallQueue.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/Core/Kernel/Time/FramePhases.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/StreamedBundlePump.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/Behaviour/BehaviourManager.h"
#include "Runtime/Objects/Loading/PreloadManager.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Managers/DelayedCallManager.h"
#include "Runtime/Objects/Managers/GUIEventManager.h"
#include "Runtime/Objects/Managers/InputManager.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Rendering/GUIDrawRecording.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Rendering/RenderingScreen.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"

#include <cmath>
#include <optional>

namespace PlayerLoopDetail
{
PlayerLoopCallbacks& s_Callbacks = GetPlayerLoopCallbacks();
PlayerLoopTimings s_Timings = {};
PlayerLoopPlatformHooks s_PlatformHooks = {};
bool s_InsideFrame = false;
bool s_FrameRendered = false;
bool s_FramePresented = false;

// Leaving out unchanged frames (SetSkipUnchangedFrames).
constexpr int kFramesDrawnAfterStart = 3;
bool s_SkipUnchanged = false;
bool (*s_PlatformNeedsFrame)() = nullptr;
int s_FramesDrawnSinceReset = 0;
UInt64 s_ChangeCountAtLastDraw = 0;
UInt64 s_GUIHashAtLastDraw = 0;
int s_ScreenWidthAtLastDraw = -1;
int s_ScreenHeightAtLastDraw = -1;
Vector2f s_MouseAtLastDraw(0.0F, 0.0F);
UInt64 s_SkippedFrames = 0;
// The frame replays the GUI draws its recording pass kept instead of running the repaint again.
bool s_ReplayGUI = false;
// A repaint drew on the device past the GUI's own draws, which a recording cannot keep: from then
// on every frame draws with its repaint in place.
bool s_GUIDrawsDirectly = false;

// The table's order of the seven director entries: stages 2, 5, 0, 3, 4, 1, 6.
constexpr int kDirectorEntryOfStage[7] = {2, 5, 0, 3, 4, 1, 6};

void Call(PlayerLoopCallbacks::Callback callback)
{
    if (callback != nullptr)
        callback();
}

void CallInPhase(PlayerLoopCallbacks::Callback callback, FramePhase phase)
{
    if (callback != nullptr)
    {
        ScopedFramePhase timing(phase);
        callback();
    }
}

void CallHook(void (*hook)())
{
    if (hook != nullptr)
        hook();
}

// The pointer as messages to game objects: one pass of the script side's mouse events (cameras
// rendering into textures skipped), while the data says its scripts use them and a program's
// scripts offer the class.
void SendMouseEventsToScripts()
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    if (settings == nullptr || !settings->GetUsesOnMouseEvents() || PeekMonoManager() == nullptr)
        return;
    ScriptingMethodPtr method = GetCoreModuleClassList().sendMouseEvents_DoSendMouseEvents;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddInt(1);
    invocation.Invoke(nullptr);
}

// Adds the ticks from construction to destruction to one timing field.
class ScopedTiming
{
public:
    explicit ScopedTiming(UInt64& field) : m_Field(field), m_Start(GetAbsoluteTicks()) {}
    ~ScopedTiming() { m_Field += GetAbsoluteTicks() - m_Start; }
    ScopedTiming(const ScopedTiming&) = delete;
    ScopedTiming& operator=(const ScopedTiming&) = delete;

private:
    UInt64& m_Field;
    UInt64 m_Start;
};

// The recursion guard's owner: set for the frame, cleared when it ends, also by an exception.
class FrameGuard
{
public:
    FrameGuard() { s_InsideFrame = true; }
    ~FrameGuard() { s_InsideFrame = false; }
    FrameGuard(const FrameGuard&) = delete;
    FrameGuard& operator=(const FrameGuard&) = delete;
};

void UpdateDelayedCalls(int mask)
{
    ScopedTiming timing(s_Timings.delayedCallsTime);
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->Update(mask);
}

void UpdateCursorInsideWindow()
{
    ScreenManager* screen = GetScreenManagerPtr();
    const InputManager* input = GetInputManagerIfExists();
    if (screen == nullptr || input == nullptr)
        return;
    const Vector2f& position = input->GetMousePosition();
    const bool inside = position.x >= 0.0F && position.y >= 0.0F && position.x <= screen->GetWidth() &&
                        position.y <= screen->GetHeight();
    screen->SetCursorInsideWindow(inside);
}

bool IsDeviceValid(bool performRendering)
{
    GfxDevice* device = GetGfxDevice();
    return performRendering && device != nullptr && device->IsValidState();
}

void RunFixedSteps(bool playing)
{
    int steps = 0;
    TimeManager* time = GetTimeManagerIfExists();
    while (time != nullptr && time->StepFixedTime())
    {
        if (playing)
        {
            Call(s_Callbacks.directorFixedStep);
            if (steps == 0)
                Call(s_Callbacks.physicsFirstFixedStep);
            if (IAudio* audio = GetIAudio())
                audio->FixedUpdate();
            {
                ScopedTiming timing(s_Timings.fixedBehaviourTime);
                GetFixedBehaviourManager().Update();
                CallDirectorStage(0);
            }
            {
                ScopedTiming timing(s_Timings.animationTime);
                Call(s_Callbacks.animationUpdate);
            }
            Call(s_Callbacks.fixedBeforePhysics);
            {
                ScopedTiming timing(s_Timings.physicsTime);
                Call(s_Callbacks.physicsFixedSimulate);
                Call(s_Callbacks.physics2DFixedSimulate);
            }
            CallDirectorStage(1);
            UpdateDelayedCalls(kDelayedCallFixedStep);
        }
        ++steps;
    }
    s_Timings.fixedUpdateCount = steps;
}

// Whether the frame may show something else than the last drawn frame, the GUI aside.
bool SceneMayHaveChanged(bool deviceMode)
{
    if (!deviceMode || s_FramesDrawnSinceReset < kFramesDrawnAfterStart)
        return true;
    if (GetPictureChangeCount() != s_ChangeCountAtLastDraw)
        return true;
    if (s_PlatformNeedsFrame != nullptr && s_PlatformNeedsFrame())
        return true;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || !device->IsValidState())
        return true;
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->IsStereoscopic())
        return true;
    int width = 0;
    int height = 0;
    GetRenderingScreen().GetScreenSize(width, height);
    if (width != s_ScreenWidthAtLastDraw || height != s_ScreenHeightAtLastDraw)
        return true;
    if (GetGUIEventManager().GetCount() > 0)
        return true;
    if (const InputManager* input = GetInputManagerIfExists())
    {
        if (input->HasActivity() || input->GetMousePosition().x != s_MouseAtLastDraw.x ||
            input->GetMousePosition().y != s_MouseAtLastDraw.y)
            return true;
    }
    return false;
}

// The GUI's repaint of every renderable display with its draws recorded; true when they equal
// those of the last drawn frame (and nothing else changed meanwhile), so that the frame is left out.
bool RecordGUIAndCompare()
{
    s_ReplayGUI = false;
    if (s_Callbacks.imguiRepaint == nullptr)
        return true;
    if (s_GUIDrawsDirectly)
        return false;
    const UInt64 changesBefore = GetPictureChangeCount();
    GfxDevice& device = *GetGfxDevice();
    IRenderingScreen& displays = GetRenderingScreen();
    // The repaint sees what it sees in a drawn frame: the back buffer bound, its display active.
    RenderTexture::BindTarget(nullptr, 0, -1, 0);
    {
        GUIDrawPassScope pass(true);
        for (int display = 0; display < displays.GetDisplayCount(); ++display)
        {
            if (!displays.IsDisplayRenderable(display))
                continue;
            device.SetActiveDisplay(display);
            SetGUIDrawDisplay(display);
            PlayerRenderOverlays(display);
        }
    }
    device.SetActiveDisplay(0);
    s_ReplayGUI = true;
    if (GUIDrawPassDrewDirectly())
    {
        s_GUIDrawsDirectly = true;
        return false;
    }
    return GetGUIDrawPassHash() == s_GUIHashAtLastDraw && GetPictureChangeCount() == changesBefore;
}

// What the next frames compare with: taken just before the frame draws.
void RememberDrawnFrame()
{
    ++s_FramesDrawnSinceReset;
    s_ChangeCountAtLastDraw = GetPictureChangeCount();
    GetRenderingScreen().GetScreenSize(s_ScreenWidthAtLastDraw, s_ScreenHeightAtLastDraw);
    if (const InputManager* input = GetInputManagerIfExists())
        s_MouseAtLastDraw = input->GetMousePosition();
}

// What one frame of the player loop works with, from its start to its end.
struct FrameState
{
    bool noGraphics;
    bool performRendering;
    PlayerLoopFrameHook* frameHook;
    GfxDevice* device = nullptr;
    // The device can draw this frame.
    bool deviceMode = false;
    bool playing = false;
    InputManager* input = nullptr;
    // A text field took the keyboard before the GUI pass of this frame.
    bool textFieldInputBefore = false;
};

// The frame's start: the early stages, streamed bundles and preloading, the text and canvas
// updates; a device that cannot draw presents what the last frame drew.
void BeginFrame(FrameState& frame)
{
    s_ReplayGUI = false;
    Call(s_Callbacks.loopEntered);
    frame.device = GetGfxDevice();
    frame.deviceMode = frame.device != nullptr && frame.device->IsDeviceUsable();
    Call(s_Callbacks.earlyFrame);
    Call(s_Callbacks.earlyFrameSecond);
    // Renderers no camera saw last frame hear of it before this frame renders.
    if (frame.performRendering)
    {
        if (RendererScene* scene = GetRendererScenePtr())
            scene->NotifyInvisible();
    }

    GetBackgroundJobQueue().RunMainThreadCompletions();
    if (!frame.noGraphics)
        UpdateCursorInsideWindow();
    frame.playing = IsPlaying();

    if (!frame.deviceMode)
    {
        if (!frame.noGraphics && s_FrameRendered)
            PresentFrame();
        if (frame.device != nullptr)
            frame.device->ResetFrameStats();
    }

    PumpStreamedBundles();
    GetPreloadManager().UpdatePreloading();
    if (TempBufferPool* pool = GetTempBufferPool())
        pool->ReleaseStale(15);

    Call(s_Callbacks.textRenderingUpdate);
    CallInPhase(s_Callbacks.canvasUpdateAll, kFramePhaseCanvas);
}

// Input, the delayed calls of once a frame, queued notifications and main-thread calls, the
// fixed steps with the physics after them.
void RunInputAndFixedSteps(FrameState& frame)
{
    frame.input = GetInputManagerIfExists();
    if (frame.playing && frame.input != nullptr)
        frame.input->ProcessInput();
    UpdateDelayedCalls(kDelayedCallOncePerFrame);
    if (TimeManager* time = GetTimeManagerIfExists(); time != nullptr && std::fabs(time->GetTimeScale()) <= 0.000001F)
        Call(s_Callbacks.physicsWhileTimePaused);

    CallHook(s_PlatformHooks.deliverQueuedNotifications);
    if (MainThreadCallQueue* calls = GetMainThreadCallQueue())
        RunMainThreadCalls(*calls);

    Call(s_Callbacks.directorPrepareFrame);
    RunFixedSteps(frame.playing);
    if (frame.playing)
    {
        Call(s_Callbacks.physicsAfterFixedSteps);
        Call(s_Callbacks.physics2DAfterFixedSteps);
    }
}

// The immediate-mode GUI's events, the script updates, animation and networking, the late updates.
void RunUpdates(FrameState& frame)
{
    frame.textFieldInputBefore = frame.input != nullptr && frame.input->GetTextFieldInput();
    CallInPhase(s_Callbacks.imguiProcessEvents, kFramePhaseGUI);
    SendMouseEventsToScripts();
    Call(s_Callbacks.beforeUpdate);
    Call(s_Callbacks.windUpdate);
    {
        ScopedTiming timing(s_Timings.behaviourTime);
        GetBehaviourManager().Update();
        CallDirectorStage(2);
    }
    UpdateDelayedCalls(kDelayedCallFrame);
    Call(s_Callbacks.afterUpdate);

    if (frame.playing)
    {
        {
            ScopedTiming timing(s_Timings.animationTime);
            CallDirectorStage(3);
            Call(s_Callbacks.animationUpdate);
            CallDirectorStage(4);
        }
        // The network managers' updates (manager-table slots 13 and 14).
        for (int slot : {ManagerSlotOf(ClassID(NetworkManager)), ManagerSlotOf(ClassID(MasterServerInterface))})
            if (auto* manager = static_cast<GameManager*>(PeekManagerTable(slot)))
                manager->FrameUpdate();
        Call(s_Callbacks.afterNetworkUpdate);
    }

    Call(s_Callbacks.beforeLateUpdate);
    {
        ScopedTiming timing(s_Timings.behaviourTime);
        GetLateBehaviourManager().Update();
        Call(s_Callbacks.afterLateUpdate);
        Call(s_Callbacks.afterLateUpdateSecond);
        CallDirectorStage(5);
    }
    UpdateDelayedCalls(kDelayedCallFrame);
}

// The canvases, audio, the stages before rendering, skinning, the update manager and the job sync.
void PrepareRendering(FrameState& frame)
{
    {
        ScopedFramePhase phase(kFramePhaseCanvas);
        Call(s_Callbacks.canvasUpdateAll);
        if (s_Callbacks.canvasRenderForCamera != nullptr)
            s_Callbacks.canvasRenderForCamera(0);
        Call(s_Callbacks.canvasWillRender);
    }
    if (IAudio* audio = GetIAudio())
        audio->Update();
    Call(s_Callbacks.afterAudioUpdate);

    if (IsDeviceValid(frame.performRendering))
        Call(s_Callbacks.physicsBeforeRendering);
    Call(s_Callbacks.beforeRendererUpdate);
    // The procedural materials and the renderer scene's update join here.
    Call(s_Callbacks.giUpdate);
    if (frame.frameHook != nullptr)
        frame.frameHook->OnFrameStage();
    {
        ScopedTiming timing(s_Timings.skinningTime);
        if (IsDeviceValid(frame.performRendering))
            UpdateSkinnedMeshes(false, nullptr);
    }

    CallHook(s_PlatformHooks.deliverNativeMessages);
    GetUpdateManager().Update();
    if (frame.frameHook != nullptr)
        frame.frameHook->OnFrameStage();
    if (IsDeviceValid(frame.performRendering))
    {
        if (IAudio* audio = GetIAudio())
            audio->PauseVideoTextures();
        CallDirectorStage(6);
    }

    CallInPhase(s_Callbacks.canvasBeforeJobSync, kFramePhaseCanvas);
    if (JobQueue* jobs = GetJobQueue())
        jobs->ExecuteMainThreadJob();
    CallInPhase(s_Callbacks.canvasAfterJobSync, kFramePhaseCanvas);
}

// The frame drawn and presented, or left out when its picture would equal the last one.
void RenderOrLeaveOut(FrameState& frame)
{
    // A frame whose picture would equal the last drawn one takes the path of a frame without
    // rendering: no drawing, no present.
    bool leaveOut = false;
    if (s_SkipUnchanged && frame.performRendering && !frame.noGraphics)
    {
        ScopedTiming timing(s_Timings.renderTime);
        s_ReplayGUI = false;
        leaveOut = !SceneMayHaveChanged(frame.deviceMode) && RecordGUIAndCompare();
        if (leaveOut)
            ++s_SkippedFrames;
        else
            RememberDrawnFrame();
    }

    if (frame.performRendering && !leaveOut)
    {
        ScopedTiming timing(s_Timings.renderTime);
        if (!frame.noGraphics)
        {
            ScopedFramePhase phase(kFramePhaseRender);
            PlayerRender(false);
        }
        else if (RenderManager* cameras = GetRenderManagerPtr())
            cameras->UpdateWithoutRendering();
        RunEndOfFrameCalls();
        if (!frame.noGraphics && frame.device != nullptr)
        {
            frame.device->EndFrame();
            PresentFrameIfNeeded(frame.deviceMode);
        }
    }
    else
    {
        // A frame without rendering still ends: its immediate draws go and its end-of-frame calls run.
        if (RenderManager* cameras = GetRenderManagerPtr())
            cameras->UpdateWithoutRendering();
        RunEndOfFrameCalls();
        // A frame left out counts its own work only.
        if (leaveOut)
            s_Timings = {};
    }
    s_ReplayGUI = false;
}

// The frame's end: a pending resolution, the input's frame, shaders, memory and the dynamic vertex
// buffer's frame.
void EndFrame(FrameState& frame)
{
    if (ScreenManager* screen = GetScreenManagerPtr(); screen != nullptr && screen->ApplyPendingResolution())
    {
        ClearFramePresentationFlags();
        s_FramesDrawnSinceReset = 0;
    }

    if (frame.input != nullptr)
        frame.input->EndFrame();
    GetGUIEventManager().Clear();
    if (frame.input != nullptr && !frame.textFieldInputBefore && frame.input->GetTextFieldInput())
        frame.input->ResetInputAxes();
    // Shaders whose programs failed on the frame.device this frame are checked again or retired.
    Shader::ProcessPendingShaders();

    GetMemoryManager().FrameMaintenance(false);
    const UInt32 vboFrame = DynamicVBO::AdvanceFrame();
    if (frame.device != nullptr)
    {
        frame.device->DynamicVBOFrameUpdate(static_cast<int>(vboFrame));
        if (frame.deviceMode)
            frame.device->ResetFrameStats();
    }
}

void RunFrame(bool noGraphics, bool performRendering, PlayerLoopFrameHook* frameHook)
{
    FrameState frame{noGraphics, performRendering, frameHook};
    BeginFrame(frame);
    RunInputAndFixedSteps(frame);
    RunUpdates(frame);
    PrepareRendering(frame);
    RenderOrLeaveOut(frame);
    EndFrame(frame);
}
} // namespace PlayerLoopDetail

void CallDirectorStage(int stage)
{
    PlayerLoopDetail::Call(PlayerLoopDetail::s_Callbacks.directorStage[PlayerLoopDetail::kDirectorEntryOfStage[stage]]);
}

PlayerLoopTimings& GetPlayerLoopTimings()
{
    return PlayerLoopDetail::s_Timings;
}

void SetPlayerLoopPlatformHooks(const PlayerLoopPlatformHooks& hooks)
{
    PlayerLoopDetail::s_PlatformHooks = hooks;
}

void PlayerLoop(bool noGraphics, bool performRendering, PlayerLoopFrameHook* frameHook)
{
    using namespace PlayerLoopDetail;
    if (TimeManager* time = GetTimeManagerIfExists())
        time->Update();
    AsyncUploadTimeSliceUpdate();
    Call(s_Callbacks.frameStart);
    Call(s_Callbacks.frameStartSecond);
    if (s_InsideFrame)
    {
        ErrorString("An abnormal situation has occurred: the PlayerLoop internal function has been called recursively. "
                    "Please contact Customer Support with a sample project so that we can reproduce the problem and "
                    "troubleshoot it.");
        return;
    }
    FrameGuard guard;
    RunFrame(noGraphics, performRendering, frameHook);
}

void PlayerRender(bool presentImmediately)
{
    using namespace PlayerLoopDetail;
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    while (!device->IsValidState())
    {
        // A device that was lost draws its next frames whole.
        s_FramesDrawnSinceReset = 0;
        if (!device->HandleInvalidState())
        {
            LogString("Skipped rendering frame because GfxDevice is in invalid state (device lost)");
            return;
        }
    }
    // Cameras with a target texture render first, into their own targets; the screen's cameras
    // then draw into the back buffer, display by display.
    RenderManager* cameras = GetRenderManagerPtr();
    if (cameras != nullptr)
        cameras->RenderOffscreenCameras();
    RenderTexture::BindTarget(nullptr, 0, -1, 0);
    if (!device->IsInsideFrame())
        device->BeginFrame();
    ScreenManager* screen = GetScreenManagerPtr();
    IRenderingScreen& displays = GetRenderingScreen();
    // While unchanged frames are left out, the GUI draws of a drawn frame are fingerprinted: the
    // next frames compare theirs with them.
    std::optional<GUIDrawPassScope> fingerprint;
    if (s_SkipUnchanged && !s_ReplayGUI)
        fingerprint.emplace(false);
    for (int display = 0; display < displays.GetDisplayCount(); ++display)
    {
        // Only display 0 is renderable on this platform.
        if (!displays.IsDisplayRenderable(display))
            continue;
        device->SetActiveDisplay(display);
        SetGUIDrawDisplay(display);
        if (cameras != nullptr)
            cameras->RenderCameras(display);
        if (s_Callbacks.canvasRenderOverlays != nullptr)
        {
            ScopedFramePhase phase(kFramePhaseCanvas);
            s_Callbacks.canvasRenderOverlays(display);
        }
        if (screen != nullptr && screen->IsStereoscopic())
        {
            device->SetStereoTarget(1);
            PlayerRenderOverlays(display);
            device->SetStereoTarget(0);
        }
        PlayerRenderOverlays(display);
    }
    fingerprint.reset();
    if (s_SkipUnchanged)
        s_GUIHashAtLastDraw = GetGUIDrawPassHash();
    device->SyncAllGeometryJobs();
    s_FrameRendered = true;
    if (presentImmediately)
    {
        device->EndFrame();
        device->SetInvertProjectionMatrix(false);
        device->PresentFrame(0);
        s_FrameRendered = false;
    }
    device->SetActiveDisplay(0);
}

void PlayerRenderOverlays(int display)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || PlayerLoopDetail::s_Callbacks.imguiRepaint == nullptr)
        return;
    ScopedFramePhase phase(kFramePhaseGUI);
    const bool sRGBWrite = device->GetSRGBWrite();
    device->SetSRGBWrite(false);
    // The frame's repaint already ran with its draws recorded: they are made here, in its place.
    if (PlayerLoopDetail::s_ReplayGUI && !IsGUIDrawPassOpen())
        ReplayGUIDraws(display);
    else
        PlayerLoopDetail::s_Callbacks.imguiRepaint(display);
    device->SetSRGBWrite(sRGBWrite);
}

void RunEndOfFrameCalls()
{
    if (DelayedCallManager* calls = GetDelayedCallManagerIfExists())
        calls->Update(kDelayedCallEndOfFrame);
    PlayerLoopDetail::Call(PlayerLoopDetail::s_Callbacks.endOfFrame);
    // The frame's immediate draws and canvas batches are done.
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers(0);
}

void PresentFrame()
{
    using namespace PlayerLoopDetail;
    if (GfxDevice* device = GetGfxDevice())
    {
        ScopedFramePhase phase(kFramePhasePresent);
        device->SetInvertProjectionMatrix(false);
        device->PresentFrame(0);
    }
    s_FrameRendered = false;
    s_Timings = {};
}

void PresentFrameIfNeeded(bool mode)
{
    using namespace PlayerLoopDetail;
    if (mode || !s_FramePresented)
        PresentFrame();
    s_FramePresented = true;
}

bool IsFrameRendered()
{
    return PlayerLoopDetail::s_FrameRendered;
}

bool IsFramePresented()
{
    return PlayerLoopDetail::s_FramePresented;
}

void ClearFramePresentationFlags()
{
    PlayerLoopDetail::s_FrameRendered = false;
    PlayerLoopDetail::s_FramePresented = false;
}

void SetSkipUnchangedFrames(bool skip, bool (*platformNeedsFrame)())
{
    using namespace PlayerLoopDetail;
    s_SkipUnchanged = skip;
    s_PlatformNeedsFrame = platformNeedsFrame;
    s_FramesDrawnSinceReset = 0;
    s_ReplayGUI = false;
    s_GUIDrawsDirectly = false;
}

bool GetSkipUnchangedFrames()
{
    return PlayerLoopDetail::s_SkipUnchanged;
}

UInt64 GetSkippedFrameCount()
{
    return PlayerLoopDetail::s_SkippedFrames;
}

int GetTargetFrameRate()
{
    return -1;
}
