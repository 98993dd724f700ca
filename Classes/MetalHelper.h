#pragma once
// The shell's side of a Metal display: the drawable through which the Metal device's display
// surfaces reach the window's Metal layer, and the services the Metal device asks of the shell
// (its device, the main display's command queue and surfaces, frame start and present). Main
// thread only.

#include "Runtime/GfxDevice/DisplaySurfaces.h"

#include <memory>

class CAMetalLayer;
class MTLDevice;

class DisplayDrawableMTL : public IDisplayDrawable
{
public:
    explicit DisplayDrawableMTL(CAMetalLayer* layer) : m_Layer(layer) {}

    int GetAPI() const override { return apiMetal; }
    // The layer as the device's display surfaces take it (its drawable source).
    void* GetNativeLayer() const override;
    // Metal displays have no context.
    void EnterContext(bool) override {}
    void LeaveContext() override {}
    bool AttachColorStorage() override { return m_Layer != nullptr; }
    bool DetachColorStorage() override { return m_Layer != nullptr; }
    void PresentColorStorage() override {}
    void CaptureScreenshot(RenderSurfaceBase* color) override;

    CAMetalLayer* GetLayer() const { return m_Layer; }

private:
    CAMetalLayer* m_Layer;
};

// The system's Metal device when the run asks for Metal ("-force-metal" on the command line, or
// the environment setting ORVEX_FORCE_METAL=1); null otherwise or when there is none, which the
// shell then says once ("Metal: no Vulkan device; rendering with OpenGL ES.").
bool IsMetalRequested();
std::shared_ptr<MTLDevice> ProbeShellMetalDevice();
// Hands the Metal device the shell's services (before the device is made); null removes them.
void InstallMetalShellServices(const std::shared_ptr<MTLDevice>& device);
void RemoveMetalShellServices();
