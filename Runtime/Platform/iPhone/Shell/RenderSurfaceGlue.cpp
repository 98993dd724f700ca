/*
 * Joins the shell's display surfaces to the graphics device in both directions. Calls from the
 * shell go through one lookup that answers null unless the surfaces serve the current device, and
 * the surface work is skipped on null. Calls from the device arrive through a static table of
 * function pointers whose entries forward to the shell services.
 */
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"

#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"

#include <cstring>

namespace RenderSurfaceGlueDetail
{
bool InitContext(int)
{
    return GetShellServices().InitMainDisplayRenderingGLES();
}

void AcquireContext()
{
    GetShellServices().MakeMainDisplayContextCurrent();
}

void ReleaseContext()
{
    GetShellServices().ReleaseCurrentContext();
}

void Present(const GfxFrameStatistics& statistics)
{
    GetShellServices().PresentFrame(statistics);
}

bool HandleInvalidState(bool* contextLost)
{
    // The shell's contexts are never lost on this platform: the frame is not skipped.
    if (contextLost != nullptr)
        *contextLost = false;
    return true;
}

// The device's own blit program is released with the device.
const GfxDevicePlatformGlue kGlue = {&InitContext, &AcquireContext,     &ReleaseContext,
                                     &Present,     &HandleInvalidState, nullptr};
} // namespace RenderSurfaceGlueDetail

IDisplaySurfaces* GetDisplaySurfacesForShell()
{
    // Surfaces may exist while another device is the current one, so both conditions are tested
    // here and callers need a single null check.
    IDisplaySurfaces* surfaces = GetDisplaySurfaces();
    return surfaces != nullptr && surfaces->ServesCurrentDevice() ? surfaces : nullptr;
}

void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    (void)color;
    (void)depth;
    if (GetDisplaySurfacesForShell() != nullptr)
        GetGfxDevice()->FinishRendering();
    // Cameras with these surfaces as targets go back to the back buffer here once cameras exist.
}

void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    IDisplaySurfaces* surfaces = GetDisplaySurfacesForShell();
    // With either surface missing, the back buffer, the screen size and the render target all stay
    // as they were.
    if (surfaces == nullptr || color == nullptr || depth == nullptr)
        return;
    surfaces->OnMainSurfaceRecreated(color, depth);
    // Sets the size past any requested resolution, so the screen manager reports the dimensions of
    // the surface really in use.
    SetCurrentScreenSize(color->width, color->height);
    SetRenderTargetsFromSurfaces(*GetGfxDevice(), 1, &color, depth, 0, -1, 0);
}

void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (IDisplaySurfaces* surfaces = GetDisplaySurfacesForShell())
        surfaces->BindMainDisplaySurface(color, depth);
    // Stands outside the test above, so it runs without display surfaces too; when there are some,
    // the main surface is bound first.
    GetShellServices().StartDisplaysFrameRendering();
}

void CommitMetalFrame()
{
    if (IDisplaySurfaces* surfaces = GetDisplaySurfacesForShell())
        surfaces->CommitFrame();
}

void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (IDisplaySurfaces* surfaces = GetDisplaySurfacesForShell())
        surfaces->SetRenderTargetToSurfaces(color, depth);
}

void CapturePendingScreenshot(RenderSurfaceBase* color)
{
    // Without a pending request the current render target is left alone.
    if (GetDisplaySurfacesForShell() == nullptr || color == nullptr || !IsScreenshotRequested())
        return;
    RenderTargetSetup setup;
    // The whole struct goes to the device, so fields not assigned below must not hold leftover
    // stack bytes.
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    // Behind the threaded client this runs on its worker, which presents: with the device it owns.
    GetGfxDeviceOfThisThread()->SetRenderTargets(setup);
    CaptureScreenshotIfRequested();
}

void InstallGfxDevicePlatformGlue()
{
    // The table has static storage, so the pointer handed over stays valid until it is replaced.
    SetGfxDevicePlatformGlue(&RenderSurfaceGlueDetail::kGlue);
}

void RemoveGfxDevicePlatformGlue()
{
    SetGfxDevicePlatformGlue(nullptr);
}
