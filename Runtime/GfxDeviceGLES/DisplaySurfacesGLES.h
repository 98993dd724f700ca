#pragma once
// The OpenGL ES side of a display's render surface: the system framebuffer whose colour
// renderbuffer has the display's window storage, an optional target texture when the engine
// renders at another size than the display, an optional multisample framebuffer, a depth (and
// stencil) renderbuffer, and the engine's render surfaces around them. Preparing a present
// resolves the multisampled image, serves a pending screenshot, draws the target onto the system
// buffer and drops what need not be kept; presenting shows the system renderbuffer in the window.
//
// Every operation makes the display's context current for its duration (through its drawable)
// and checks each GL call: an error prints "OpenGLES error 0x%04X in <file>:<line>" and the
// sequence goes on. Nothing happens while the current device is not the OpenGL ES device (its GL
// entry points are used). Main thread only.

#include "Runtime/GfxDevice/DisplaySurfaces.h"

class GfxDeviceGLES;

struct OrvexDisplaySurfaceGLES : OrvexDisplaySurfaceBase
{
    // The window's side (not owned); null when the display has no context.
    IDisplayDrawable* drawable = nullptr;
    unsigned systemFramebuffer = 0;
    unsigned systemColorRenderbuffer = 0;
    unsigned targetFramebuffer = 0;
    unsigned targetColorTexture = 0;
    unsigned msaaFramebuffer = 0;
    unsigned msaaColorRenderbuffer = 0;
    unsigned depthRenderbuffer = 0;
    unsigned colorFormat = 0;
    unsigned depthFormat = 0;
};

// The OpenGL ES device the displays draw with (the current device, or the one behind the threaded
// client), else null.
GfxDeviceGLES* GetGLESDeviceForDisplays();

// The OpenGL ES device's display surfaces, registered for its renderers.
IDisplaySurfaces& GetDisplaySurfacesGLES();
