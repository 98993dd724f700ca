#pragma once
// What the OpenGL ES device asks of the application shell, which owns the GL contexts and the
// displays: making the main display's context current, handing a finished frame over to be
// presented, and telling whether the context survived. The shell installs its functions once
// (SetGLESPlatformGlue); until it does, the device renders with the context the caller made
// current on its thread and presents nothing, which is what tests and headless runs want.
//
//   static const GLESPlatformGlue kGlue = {&InitContext, &Acquire, &Release, &Present, nullptr, nullptr};
//   SetGLESPlatformGlue(&kGlue);

#include "Runtime/Core/Kernel/BaseTypes.h"

// The counters of one frame the shell's present callback receives.
struct GLESFrameStatistics
{
    UInt32 drawCalls;
    UInt32 batches;
    UInt32 triangles;
    UInt32 vertices;
    float renderTime;
    float workerTime;
};

// Any entry may be null: the default behaviour of its function below applies.
struct GLESPlatformGlue
{
    // Makes the main display's context current for an OpenGL ES major version (2 or 3); false when
    // the shell has no context.
    bool (*initContext)(int glesMajorVersion);
    void (*acquireContext)();
    void (*releaseContext)();
    void (*present)(const GLESFrameStatistics& statistics);
    // False: the frame is skipped. Sets the flag when the context was lost and made again.
    bool (*handleInvalidState)(bool* contextLost);
    // Releases what the shell drew its displays with.
    void (*releaseBlitter)();
};

// Null restores the defaults. The record must outlive its installation.
void SetGLESPlatformGlue(const GLESPlatformGlue* glue);

// Default: true when a GL context is current on the calling thread.
bool InitGLESContextGlue(int glesMajorVersion);
// Defaults: nothing.
void AcquireGLESContext();
void ReleaseGLESContext();
void PresentGLESFrame(const GLESFrameStatistics& statistics);
void ReleaseGLESBlitter();
// Always true.
bool IsGLESDeviceStateValid();
// Default: true, and the context was not lost.
bool HandleInvalidGLESState(bool* contextLost);
