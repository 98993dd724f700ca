#pragma once
// A stand-in shell for the Metal device's tests: it hands over the system's device (or none, when
// a test asks), counts what the device asks of it and keeps a colour and depth surface pair as
// the main display's. Installed for the fixture's lifetime.

#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"

struct MetalTestShell
{
    bool withDevice = true;
    int initCalls = 0;
    int startFrameCalls = 0;
    int presentCalls = 0;
    unsigned screenWidth = 480;
    unsigned screenHeight = 320;
    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;

    static MetalTestShell*& Current()
    {
        static MetalTestShell* s_Shell = nullptr;
        return s_Shell;
    }

    MetalTestShell()
    {
        Current() = this;
        static const MetalShellServices kServices = {
            [](unsigned& width, unsigned& height) {
                ++Current()->initCalls;
                width = Current()->screenWidth;
                height = Current()->screenHeight;
            },
            []() { return Current()->withDevice ? MTLCreateSystemDefaultDevice() : std::shared_ptr<MTLDevice>(); },
            []() { return std::shared_ptr<MTLCommandQueue>(); },
            []() { ++Current()->startFrameCalls; },
            []() { return Current()->color; },
            []() { return Current()->depth; },
            [](const GfxFrameStatistics&) { ++Current()->presentCalls; },
            []() { return true; },
        };
        SetMetalShellServices(&kServices);
    }
    ~MetalTestShell()
    {
        SetMetalShellServices(nullptr);
        Current() = nullptr;
    }
    MetalTestShell(const MetalTestShell&) = delete;
    MetalTestShell& operator=(const MetalTestShell&) = delete;
};
