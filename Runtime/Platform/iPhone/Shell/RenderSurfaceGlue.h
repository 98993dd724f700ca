#pragma once
// The engine's side of the display surfaces: the shell keeps a render surface record per display
// that the device's back end made and fills (DisplaySurfaces.h), and calls these to make the main
// display's surfaces the back buffer of each frame and to serve a pending screenshot before
// present. It also installs the device's platform glue, which hands context and present requests
// back to the shell (ShellServices). Main thread only.
//
//   InstallGfxDevicePlatformGlue();                    // before the device is created
//   OnMainSurfaceRecreated(color, depth);              // the back buffer, the screen size
//   BindMainDisplaySurface(color, depth);              // at the start of every frame
//
// Every function does nothing while the current device draws into no displays: a headless run on
// the null device has no display surfaces.

#include "Runtime/GfxDevice/DisplaySurfaces.h"

// The selected device's display surfaces when that device is the current one, else null.
IDisplaySurfaces* GetDisplaySurfacesForShell();

// A display goes: the GPU finishes its work first; cameras rendering into its surfaces go back to
// the back buffer once cameras exist.
void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The main display's surfaces were made anew: they become the device's back buffer and current
// target, and the screen size follows the colour surface.
void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth);

// Per frame: the main display's surfaces become the back buffer and pending target, then every
// display begins its frame.
void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// The frame's commands go to the GPU where the device batches them (nothing on OpenGL ES).
void CommitMetalFrame();
// The pair becomes the current target (colour may be null).
void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
// When a screenshot is pending: the surface becomes the target and is captured.
void CapturePendingScreenshot(RenderSurfaceBase* color);

// Installs the device's platform glue (context start, acquire and release, present) over the
// shell's services; null-safe to call again.
void InstallGfxDevicePlatformGlue();
void RemoveGfxDevicePlatformGlue();
