#pragma once
// The engine's side of the display surfaces: the shell creates the native drawing objects of
// every display (framebuffers, renderbuffers, target textures) and calls these to wrap them as
// render surfaces of the graphics device, to make the main display's surfaces the back buffer of
// each frame, to show a separately rendered target on the display's own buffer, and to serve a
// pending screenshot before present. It also installs the OpenGL ES device's platform glue, which
// hands context and present requests back to the shell (ShellServices). Main thread only.
//
//   InstallGLESPlatformGlue();                         // before the device is created
//   color = CreateGLESRenderSurface(color, true, 0, renderbuffer, 0x8058, description);
//   RegisterGLESFramebuffer(color, depth, framebuffer);
//   OnMainSurfaceRecreated(color, depth);              // the back buffer, the screen size
//   BindMainDisplaySurface(color, depth);              // at the start of every frame
//
// Every function does nothing (or answers null) while the current device is not the OpenGL ES
// device: a headless run on the null device has no display surfaces.

#include "Runtime/Core/Kernel/BaseTypes.h"

struct RenderSurfaceBase;
class GfxDeviceGLES;

// What the shell tells the device about a surface it wraps.
struct RenderSurfaceDescription
{
    unsigned width = 0;
    unsigned height = 0;
    unsigned depth = 1;
    unsigned samples = 1;
    bool backBuffer = true;
};

// The current device when it is the OpenGL ES device, else null.
GfxDeviceGLES* GetGLESDeviceForShell();

// Wraps a GL texture (with a texture ID, the surface's own or a new one, that names it from now on)
// or a GL renderbuffer of the given internal format. The surface is allocated through the device
// when null, else re-initialised in place (keeping its texture ID); framebuffers the device made
// for its previous GL objects are dropped. The sample count is clamped to the device's maximum.
RenderSurfaceBase* CreateGLESRenderSurface(RenderSurfaceBase* surface, bool color, UInt32 texture, UInt32 renderbuffer,
                                           UInt32 glFormat, const RenderSurfaceDescription& description);
// A surface without storage (null: a new one). An existing one loses its texture ID's record.
RenderSurfaceBase* ResetRenderSurface(RenderSurfaceBase* surface, bool color,
                                      const RenderSurfaceDescription& description);
// Forgets the device's framebuffers for the surface and frees it; the shell deletes the GL objects.
void DestroyRenderSurface(RenderSurfaceBase* surface);
// The framebuffer the shell made for a colour and depth pair; the device renders into it for that
// pair and never deletes it.
void RegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, UInt32 framebuffer);
// Binds through the device's GL state cache: 0 draw (GL_FRAMEBUFFER: draw and read), 1 read.
void BindGLFramebuffer(int which, UInt32 framebuffer);
// Copies the colour of one framebuffer onto another of the same size (resolving a multisampled
// one) through the device's GL state cache; the bindings are what they were afterwards.
void BlitGLFramebuffer(UInt32 source, UInt32 destination, int width, int height);
// Whether the driver lists the extension ("-no-extensions" answers no to all).
bool QueryGLESExtension(const char* name);

// A display goes: the GPU finishes its work first; cameras rendering into its surfaces go back to
// the back buffer once cameras exist.
void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The main display's surfaces were made anew: they become the device's back buffer and current
// target, and the screen size follows the colour surface.
void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth);

// Per frame: the main display's surfaces become the back buffer and pending target, then every
// display begins its frame.
void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Nothing on OpenGL ES.
void CommitMetalFrame();
// The pair becomes the current target (colour may be null).
void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// Draws the source surface's texture over the whole back buffer (after clearing it).
void BlitDisplayToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* backColor, RenderSurfaceBase* backDepth);
// When a screenshot is pending: the surface becomes the target and is captured.
void CapturePendingScreenshot(RenderSurfaceBase* color);

// Installs the OpenGL ES device's platform glue (context start, acquire and release, present)
// over the shell's services; null-safe to call again.
void InstallGLESPlatformGlue();
void RemoveGLESPlatformGlue();
