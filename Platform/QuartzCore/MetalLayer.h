#pragma once
// The Metal layer behind a view: it hands out drawables (a texture of the layer's pixel size and
// format each) and shows the one a command buffer presents once that buffer has completed. The
// presented texture is kept, for the shell to read back what the display shows; a layer given a
// window (the shell's, on an X server) is shown there too, as the command buffer is committed.
// Main thread, except presentation, which completes on the command queue's thread.
//
//   layer.SetDevice(device);
//   layer.SetPixelFormat(MTLPixelFormatBGRA8Unorm);
//   std::shared_ptr<CAMetalDrawable> drawable = layer.NextDrawable();   // null without a device
//   commands->presentDrawable(drawable);                                 // shown on completion

#include "Platform/Metal/MTLCommandBuffer.h"
#include "Platform/QuartzCore/Layer.h"

#include <memory>
#include <mutex>

// What a layer shows, shared with its drawables in flight (which may complete after it went).
struct CAMetalLayerPresentation
{
    std::mutex mutex;
    std::shared_ptr<MTLTexture> texture;
    int count = 0;
};

class CAMetalDrawable : public MTLDrawable
{
public:
    CAMetalDrawable(std::shared_ptr<CAMetalLayerPresentation> shown, std::shared_ptr<MTLTexture> texture,
                    std::weak_ptr<MTLWindowPresenter> window = {})
        : m_Shown(std::move(shown)), m_Texture(std::move(texture)), m_Window(std::move(window))
    {
    }
    const std::shared_ptr<MTLTexture>& texture() const override { return m_Texture; }
    void OnPresented() override;
    std::shared_ptr<MTLWindowPresenter> GetWindowPresenter() const override { return m_Window.lock(); }

private:
    std::shared_ptr<CAMetalLayerPresentation> m_Shown;
    std::shared_ptr<MTLTexture> m_Texture;
    // The window's presenter when the drawable was handed out (gone with the window).
    std::weak_ptr<MTLWindowPresenter> m_Window;
};

// A window a layer's drawables are shown in, sized to the layer (the shell makes it).
class CAMetalLayerWindow
{
public:
    virtual ~CAMetalLayerWindow() = default;
    // Makes the window, or sizes it, to the layer's pixel size; what shows the drawables there,
    // or null when the window cannot show them (it is gone, or its surface cannot be made).
    virtual std::shared_ptr<MTLWindowPresenter> Prepare(const std::shared_ptr<MTLDevice>& device, int width,
                                                        int height) = 0;
};

class CAMetalLayer : public Layer, public MTLDrawableSource
{
public:
    void SetDevice(std::shared_ptr<MTLDevice> device) override { m_Device = std::move(device); }
    const std::shared_ptr<MTLDevice>& GetDevice() const { return m_Device; }
    void SetPixelFormat(MTLPixelFormat format) override { m_PixelFormat = format; }
    MTLPixelFormat GetPixelFormat() const { return m_PixelFormat; }
    void SetFramebufferOnly(bool only) override { m_FramebufferOnly = only; }
    bool IsFramebufferOnly() const { return m_FramebufferOnly; }
    void SetPresentsWithTransaction(bool value) override { m_PresentsWithTransaction = value; }
    bool GetPresentsWithTransaction() const { return m_PresentsWithTransaction; }
    void SetDrawsAsynchronously(bool value) override { m_DrawsAsynchronously = value; }
    bool GetDrawsAsynchronously() const { return m_DrawsAsynchronously; }
    // Drawables are made at the layer's pixel size (at least 1 by 1). Null without a device, or
    // while the layer withholds drawables (a display that lost its surface; tests).
    std::shared_ptr<MTLDrawable> NextDrawable() override;
    void SetDrawablesAvailable(bool available) { m_Available = available; }
    // The window the drawables are shown in (null: none, what the layer shows is only read back).
    void SetWindow(std::unique_ptr<CAMetalLayerWindow> window) { m_Window = std::move(window); }
    CAMetalLayerWindow* GetWindow() const { return m_Window.get(); }

    // What the display shows: the texture of the last drawable presented (null before any).
    std::shared_ptr<MTLTexture> GetPresentedTexture() const override;
    int GetPresentCount() const;

private:
    std::shared_ptr<MTLDevice> m_Device;
    MTLPixelFormat m_PixelFormat = MTLPixelFormatBGRA8Unorm;
    bool m_FramebufferOnly = true;
    bool m_PresentsWithTransaction = false;
    bool m_DrawsAsynchronously = false;
    bool m_Available = true;
    std::shared_ptr<CAMetalLayerPresentation> m_Shown = std::make_shared<CAMetalLayerPresentation>();
    std::shared_ptr<MTLTexture> m_Pool[3];
    int m_Next = 0;
    std::unique_ptr<CAMetalLayerWindow> m_Window;
};
