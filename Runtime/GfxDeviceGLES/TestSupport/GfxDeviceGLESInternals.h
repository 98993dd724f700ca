#pragma once
// Test support: the OpenGL ES device's own headers for the tests and benchmarks of other libraries
// that reach beside the graphics device interface: the device class with its GL wrapper and
// framebuffer cache (a raw GL baseline beside the device, its framebuffers), the capability
// detection over a wrapper, the texture internals and the GL thread check. They are the device's
// private headers: a test or benchmark outside the device names this header, never them.
//   GfxDeviceGLES* device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
//   GLWrapperGLES& gl = device->GetGL();

#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDeviceGLES/GLThreadOwnerCheckGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GraphicsCapsGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
