#pragma once
// What a device that draws into the shell's displays asks of the application shell, which owns
// the contexts and the displays: making the main display's context current, handing a finished
// frame over to be presented, and telling whether the context survived. The shell installs its
// functions once (SetGfxDevicePlatformGlue); until it does, a device renders with whatever the
// caller made current on its thread and presents nothing, which is what tests and headless runs
// want.
//
//   static const GfxDevicePlatformGlue kGlue = {&InitContext, &Acquire, &Release, &Present, nullptr, nullptr};
//   SetGfxDevicePlatformGlue(&kGlue);

#include "Runtime/Core/Kernel/BaseTypes.h"

// The counters of one frame the shell's present callback receives.
struct GfxFrameStatistics
{
    UInt32 drawCalls;
    UInt32 batches;
    UInt32 triangles;
    UInt32 vertices;
    float renderTime;
    float workerTime;
};

// Any entry may be null: the device's default applies.
struct GfxDevicePlatformGlue
{
    // Makes the main display's context current for the API's major version (OpenGL ES 2 or 3);
    // false when the shell has no context.
    bool (*initContext)(int apiMajorVersion);
    void (*acquireContext)();
    void (*releaseContext)();
    void (*present)(const GfxFrameStatistics& statistics);
    // False: the frame is skipped. Sets the flag when the context was lost and made again.
    bool (*handleInvalidState)(bool* contextLost);
    // Releases what the shell drew its displays with.
    void (*releaseBlitter)();
};

// Null restores the defaults. The record must outlive its installation.
void SetGfxDevicePlatformGlue(const GfxDevicePlatformGlue* glue);
const GfxDevicePlatformGlue* GetGfxDevicePlatformGlue();
