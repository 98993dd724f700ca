#pragma once
// The Metal layer behind a view: it hands out drawables (a texture of the layer's pixel size and
// format each) and shows the one a command buffer presents once that buffer has completed. This
// platform has no compositor for Metal layers: the presented texture is kept, for the shell to
// read back what the display shows. Main thread, except presentation, which completes on the
// command queue's thread.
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
    CAMetalDrawable(std::shared_ptr<CAMetalLayerPresentation> shown, std::shared_ptr<MTLTexture> texture)
        : m_Shown(std::move(shown)), m_Texture(std::move(texture))
    {
    }
    const std::shared_ptr<MTLTexture>& texture() const override { return m_Texture; }
    void OnPresented() override;

private:
    std::shared_ptr<CAMetalLayerPresentation> m_Shown;
    std::shared_ptr<MTLTexture> m_Texture;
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
};
