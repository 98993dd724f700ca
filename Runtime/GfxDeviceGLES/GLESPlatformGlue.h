#pragma once
// What the OpenGL ES device asks of the application shell, which owns the GL contexts and the
// displays: the device layer's platform glue (GfxDevicePlatformGlue.h), which the shell installs;
// until it does, the device renders with the context the caller made current on its thread and
// presents nothing, which is what tests and headless runs want.
//
//   static const GLESPlatformGlue kGlue = {&InitContext, &Acquire, &Release, &Present, nullptr, nullptr};
//   SetGLESPlatformGlue(&kGlue);

#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"

// The OpenGL ES device's names for the device layer's platform glue.
typedef GfxFrameStatistics GLESFrameStatistics;
typedef GfxDevicePlatformGlue GLESPlatformGlue;

// Null restores the defaults. The record must outlive its installation.
inline void SetGLESPlatformGlue(const GLESPlatformGlue* glue)
{
    SetGfxDevicePlatformGlue(glue);
}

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
