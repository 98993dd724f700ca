#pragma once
// The table of GL entry points through which the OpenGL ES layer makes every GL call, generated
// from GLEntryPointsGLES.def, and the lookup that fills it by name.
//
//   GLEntryPointsGLES gl = {};
//   gl.glClear = reinterpret_cast<decltype(gl.glClear)>(ResolveGLEntryPoint("glClear"));
//
// Names are resolved through EGL's eglGetProcAddress (libEGL is opened once, on the first lookup).
// On this platform EGL answers most "gl" names with a dispatch entry even when the driver lacks
// the function (calling such an entry does nothing), so a slot is empty only when EGL itself is
// missing; every optional call stays behind the capability that says the feature is present.

#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <cstddef>

struct GLEntryPointsGLES
{
#define GLES_ENTRY_POINT(Return, name, parameters, kind) Return(GL_APIENTRYP name) parameters;
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
};

// Slot numbers, in table order.
enum GLEntryPointSlot : int
{
#define GLES_ENTRY_POINT(Return, name, parameters, kind) kGLSlot_##name,
#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.def"
    kGLEntryPointCount
};

// The slot names, in table order (a slot's name is its core name when it has one).
extern const char* const kGLEntryPointNames[kGLEntryPointCount];
// The core names come first in the table: slots 0 to kGLCoreEntryPointCount - 1.
extern const int kGLCoreEntryPointCount;

// Reads and writes a slot by number (for loading the core names in order, and for tests that
// count or intercept calls).
void* GetGLEntryPoint(const GLEntryPointsGLES& table, int slot);
void SetGLEntryPoint(GLEntryPointsGLES& table, int slot, void* function);

// The one lookup used for every name: the address, or null when it cannot be found.
void* ResolveGLEntryPoint(const char* name);

// Replaces the lookup (tests stand in for a GL implementation with a known set of names); null
// restores EGL's.
typedef void* (*GLEntryPointResolver)(const char* name);
void SetGLEntryPointResolver(GLEntryPointResolver resolver);

// The EGL context current on the calling thread, or null (also when EGL cannot be opened).
void* GetCurrentGLContext();
