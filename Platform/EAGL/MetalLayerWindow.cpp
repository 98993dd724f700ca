#include "Platform/EAGL/MetalLayerWindow.h"

#include "Platform/EAGL/EGLDisplayConnection.h"
#include "Platform/Metal/MTLWindowPresenter.h"
#include "Platform/QuartzCore/MetalLayer.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"

#include <cstdlib>

namespace MetalLayerWindowDetail
{
class MetalLayerWindowX11 : public CAMetalLayerWindow
{
public:
    explicit MetalLayerWindowX11(const CAMetalLayer& layer) : m_Layer(layer) {}
    ~MetalLayerWindowX11() override
    {
        // The swapchain goes before the window whose surface it presents to.
        m_Presenter.reset();
        if (EGLDisplayConnection* egl = EGLDisplayConnection::Get())
            egl->DestroyLayerWindow(m_Window, m_Colormap);
    }

    std::shared_ptr<MTLWindowPresenter> Prepare(const std::shared_ptr<MTLDevice>& device, int width,
                                                int height) override
    {
        EGLDisplayConnection* egl = EGLDisplayConnection::Get();
        if (egl == nullptr || device == nullptr || m_Failed)
            return nullptr;
        // A window another client destroyed, or a display that went away, shows nothing more: the
        // application is ending.
        if (m_Window != 0 && !egl->IsWindowAlive(m_Window))
        {
            m_Presenter.reset();
            return nullptr;
        }
        if (m_Window == 0)
        {
            m_Window = egl->CreateLayerWindow(&m_Layer, width, height, false, m_Colormap);
            if (m_Window == 0)
                return Fail("the window could not be made");
            std::string why;
            m_Presenter = MTLWindowPresenter::Create(device, egl->GetNativeDisplay(), m_Window, why);
            if (m_Presenter == nullptr)
                return Fail(why.c_str());
            PrintConsole("Display: Metal in an %s\n", egl->Describe().c_str());
            m_Width = width;
            m_Height = height;
        }
        else if (width != m_Width || height != m_Height)
        {
            // The swapchain follows the window's size at the next present.
            egl->ResizeWindow(m_Window, width, height);
            m_Width = width;
            m_Height = height;
        }
        return m_Presenter;
    }

    unsigned long GetWindow() const { return m_Window; }

private:
    std::shared_ptr<MTLWindowPresenter> Fail(const char* why)
    {
        // Said once: the layer goes on headless, its pictures read back as without a display.
        PrintConsole("Metal: the frames cannot be shown in a window (%s); rendering off-screen.\n", why);
        m_Failed = true;
        m_Presenter.reset();
        if (EGLDisplayConnection* egl = EGLDisplayConnection::Get())
            egl->DestroyLayerWindow(m_Window, m_Colormap);
        m_Window = 0;
        return nullptr;
    }

    const CAMetalLayer& m_Layer;
    std::shared_ptr<MTLWindowPresenter> m_Presenter;
    unsigned long m_Window = 0;
    unsigned long m_Colormap = 0;
    int m_Width = 0;
    int m_Height = 0;
    bool m_Failed = false;
};
} // namespace MetalLayerWindowDetail

bool AttachMetalLayerWindow(CAMetalLayer& layer)
{
    // Without an X server nothing is opened: a headless Metal run has no use for EGL.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || display[0] == '\0')
        return false;
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    if (egl == nullptr || egl->GetDrawableKind() != EGLDisplayConnection::kWindow)
        return false;
    layer.SetWindow(std::make_unique<MetalLayerWindowDetail::MetalLayerWindowX11>(layer));
    return true;
}

unsigned long GetMetalLayerWindow(const CAMetalLayer& layer)
{
    const auto* window = dynamic_cast<const MetalLayerWindowDetail::MetalLayerWindowX11*>(layer.GetWindow());
    return window != nullptr ? window->GetWindow() : 0;
}
