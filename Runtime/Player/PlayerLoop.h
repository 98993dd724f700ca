#pragma once
// One frame of the engine, run by the platform on the main thread once per display refresh:
//   PlayerLoop(false, true, nullptr);
// Time, input, delayed calls, the fixed steps, Update, LateUpdate, rendering through the graphics
// device, the end-of-frame calls, present and housekeeping (input, GUI events, pending shaders,
// memory, dynamic vertex buffers), in one fixed order. Optional modules (physics, animation,
// canvases, text, director, wind, GI, immediate-mode GUI) join the frame through the entries of
// PlayerLoopCallbacks (PlayerLoopCallbacks.h), filled once when they register; an empty entry is skipped. The platform
// joins through PlayerLoopPlatformHooks (its queued notifications, from above this library), the web requests through
// the streamed-download pump (StreamedBundlePump.h).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"

// Calls director stage `stage` (0..6) when a director filled it.
void CallDirectorStage(int stage);

// Elapsed platform ticks (GetAbsoluteTicks) per part of the frame; zeroed whenever a frame is
// presented.
struct PlayerLoopTimings
{
    UInt64 fixedBehaviourTime;
    UInt64 physicsTime;
    UInt64 behaviourTime;
    UInt64 delayedCallsTime;
    UInt64 skinningTime;
    UInt64 animationTime;
    UInt64 renderTime;
    SInt32 fixedUpdateCount;
};
PlayerLoopTimings& GetPlayerLoopTimings();

// What the platform contributes to the frame; each empty hook is skipped. (The streamed
// asset-bundle downloads are finished through their own slot, StreamedBundlePump.h.)
struct PlayerLoopPlatformHooks
{
    // Delivers the platform's queued notifications to scripts.
    void (*deliverQueuedNotifications)();
    // Delivers the messages native code queued for scripts.
    void (*deliverNativeMessages)();
};
void SetPlayerLoopPlatformHooks(const PlayerLoopPlatformHooks& hooks);

// Called twice per frame when given to PlayerLoop (after the renderer update and after the
// messages from native code).
class PlayerLoopFrameHook
{
public:
    virtual ~PlayerLoopFrameHook() = default;
    virtual void OnFrameStage() = 0;
};

// One frame. noGraphics skips the cursor, rendering (the cameras' data is still refreshed), the
// frame's end and present; performRendering gates every rendering stage. A call from inside a frame
// logs an error and returns at once. An exception from a stage clears the guard and leaves the
// frame.
void PlayerLoop(bool noGraphics = false, bool performRendering = true, PlayerLoopFrameHook* frameHook = nullptr);

// Renders the cameras that have a target texture, then, with the back buffer bound, every
// renderable display: its cameras, its canvases and its GUI overlay. A device that stays in an
// invalid state skips the drawing with a log line. presentImmediately also ends and presents the
// frame.
void PlayerRender(bool presentImmediately);
void PlayerRenderOverlays(int display);
// The end-of-frame delayed calls (waiting for the frame's end), then the endOfFrame entry.
void RunEndOfFrameCalls();
void PresentFrame();
// Mode true presents always; false only when no frame was presented since the flags were cleared.
void PresentFrameIfNeeded(bool mode);
// The frame-rendered and frame-presented flags (tests, the screen manager's resolution change).
bool IsFrameRendered();
bool IsFramePresented();
void ClearFramePresentationFlags();

// Frames whose picture would equal the last drawn one are left out while this is on: they run
// everything but the drawing (scripts, the GUI's repaint with its draws recorded, canvases, audio,
// the end-of-frame calls and housekeeping) and present nothing, so the display keeps the last
// picture. A frame draws when anything it shows may have changed (PictureChanges.h counts those
// changes), in its first frames and after a resize, while input is active, while the platform's
// check says so (a screenshot to take, touches), or when the GUI's draws differ from the last
// drawn frame's (then the recorded GUI draws are replayed after the cameras). The platform shell
// turns it on for the player's frames; PlayerLoop called directly (tests) draws every frame.
void SetSkipUnchangedFrames(bool skip, bool (*platformNeedsFrame)() = nullptr);
bool GetSkipUnchangedFrames();
// Frames left out since the start (tests, statistics).
UInt64 GetSkippedFrameCount();

// The frame rate scripts asked for; -1 (nothing here changes it).
int GetTargetFrameRate();
