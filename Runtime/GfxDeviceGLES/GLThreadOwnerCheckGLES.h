#pragma once
// The OpenGL ES device's thread-owner check: with it installed, every GL call through the
// device's entry-point table first asks whether the calling thread owns the real device
// (IsRealGfxDeviceThreadOwner), and a call from any other thread is reported as an error naming the
// GL function. When the threaded device runs, its worker thread owns the device and the context,
// so a GL call on the main thread is a fault the check shows at once.
//
// The device installs it at start-up in builds with ORVEX_GL_THREAD_CHECKS (every build type but
// Release); the calls then pass through one more function each.

#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.h"

// Puts the checking entry in front of every filled slot of the table.
void InstallGLThreadOwnerCheck(GLEntryPointsGLES& table);
// GL calls reported so far from threads that did not own the device.
int GetGLCallsOffOwnerThread();
