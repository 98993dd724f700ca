/*
 * Answers the Metal device's requests to the shell through a table of plain functions, and decides
 * whether this run asks for Metal at all. InstallMetalShellServices keeps the device it is given
 * in shared state and publishes the table; installing null withdraws both. The table's functions
 * that need the main display look it up on every call, so a missing or replaced surface shows at
 * once as an empty result.
 */
#include "Classes/MetalHelper.h"

#include "Classes/DisplayManager.h"
#include "Classes/OrvexAppController.h"
#include "Platform/QuartzCore/MetalLayer.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDeviceMetal/DisplaySurfacesMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"

#include <cstdlib>
#include <cstring>

namespace MetalHelperDetail
{
std::shared_ptr<MTLDevice> s_Device;

OrvexDisplaySurfaceMTL* MainSurface()
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    // The cast gives null for a surface of another kind as well as for none, so one null test in
    // the callers covers both.
    return main != nullptr ? dynamic_cast<OrvexDisplaySurfaceMTL*>(main->GetSurface()) : nullptr;
}

const MetalShellServices kServices = {
    [](unsigned& width, unsigned& height) {
        // Rendering is initialised before the size is read, so the size reflects what that call
        // set up.
        OrvexInitMainDisplayRendering();
        DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
        width = main != nullptr ? unsigned(main->GetScreenWidth()) : 0;
        height = main != nullptr ? unsigned(main->GetScreenHeight()) : 0;
    },
    []() { return s_Device; },
    []() {
        OrvexDisplaySurfaceMTL* surface = MainSurface();
        return surface != nullptr ? surface->commandQueue : std::shared_ptr<MTLCommandQueue>();
    },
    []() { StartDisplaysFrameRendering(); },
    []() {
        OrvexDisplaySurfaceMTL* surface = MainSurface();
        return surface != nullptr ? surface->orvexColorBuffer : nullptr;
    },
    []() {
        OrvexDisplaySurfaceMTL* surface = MainSurface();
        return surface != nullptr ? surface->orvexDepthBuffer : nullptr;
    },
    [](const GfxFrameStatistics& statistics) { OrvexPresentCallback(&statistics); },
    []() { return IsPlatformVersionAtLeast(kPlatformVersion8_1); },
};
} // namespace MetalHelperDetail

void* DisplayDrawableMTL::GetNativeLayer() const
{
    // Cast to the base first: a void pointer keeps no type, so the receiver must get the address
    // of the MTLDrawableSource part.
    return m_Layer != nullptr ? static_cast<MTLDrawableSource*>(m_Layer) : nullptr;
}

void DisplayDrawableMTL::CaptureScreenshot(RenderSurfaceBase* color)
{
    CapturePendingScreenshot(color);
}

bool IsMetalRequested()
{
    const char* setting = std::getenv("ORVEX_FORCE_METAL");
    // The value must be exactly "1"; "true" or "01" does not count.
    return HasCommandLineArgument("force-metal") || (setting != nullptr && std::strcmp(setting, "1") == 0);
}

std::shared_ptr<MTLDevice> ProbeShellMetalDevice()
{
    if (!IsMetalRequested())
        return nullptr;
    std::shared_ptr<MTLDevice> device = MTLCreateSystemDefaultDevice();
    if (device == nullptr)
        PrintConsole("Metal: no Vulkan device; rendering with OpenGL ES.\n");
    return device;
}

void InstallMetalShellServices(const std::shared_ptr<MTLDevice>& device)
{
    // Stored before the table is published, so the table's device function already has it to
    // return.
    MetalHelperDetail::s_Device = device;
    SetMetalShellServices(device != nullptr ? &MetalHelperDetail::kServices : nullptr);
}

void RemoveMetalShellServices()
{
    InstallMetalShellServices(nullptr);
}
