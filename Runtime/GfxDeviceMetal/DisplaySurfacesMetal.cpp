/*
 * Gives each display its Metal textures and the engine surfaces wrapped around them, and drives
 * the display's part of a frame. Recreation makes the textures first and then points the engine's
 * surfaces at them. In a frame, StartFrameRendering acquires the drawable and puts its texture
 * into one of those surfaces, the engine draws, PreparePresent blits when there is a separate
 * target, and Present, EndFrameRendering and CommitFrame follow in that order. One shared object
 * serves every display: the state of a display is in its record, while the object itself holds the
 * last committed command buffer and a blit count.
 */
#include "Runtime/GfxDeviceMetal/DisplaySurfacesMetal.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/MetalContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace DisplaySurfacesMetalDetail
{
// The cast is unchecked, so these methods must be given records that are OrvexDisplaySurfaceMTL,
// as CreateDisplaySurface makes them.
OrvexDisplaySurfaceMTL& AsMTL(OrvexDisplaySurfaceBase& surface)
{
    return static_cast<OrvexDisplaySurfaceMTL&>(surface);
}

const OrvexDisplaySurfaceMTL& AsMTL(const OrvexDisplaySurfaceBase& surface)
{
    return static_cast<const OrvexDisplaySurfaceMTL&>(surface);
}

// The samples of the display's target: the count asked for when the device makes textures of it,
// else 1. A count the device cannot make renders without multisampling: the surfaces never describe
// more samples than their textures have (pipelines of another count than their attachments draw
// garbage), and the request stays as it was, so the display is not made again for it every frame.
int TargetSampleCount(const OrvexDisplaySurfaceMTL& surface)
{
    // The device is tested before it is asked, so a record without one gets 1. A request for 8 on
    // a device that makes only 2 and 4 also returns 1, while msaaSampleCount stays 8.
    if (surface.msaaSampleCount <= 1 || surface.device == nullptr ||
        !surface.device->supportsTextureSampleCount(uint32_t(surface.msaaSampleCount)))
        return 1;
    return surface.msaaSampleCount;
}

// Every surface that takes part in the engine's pass is described through this, so colour and
// depth report the same size and the same usable sample count.
RenderSurfaceDescription TargetDescription(const OrvexDisplaySurfaceBase& surface)
{
    RenderSurfaceDescription description;
    description.width = surface.targetWidth;
    description.height = surface.targetHeight;
    description.samples = unsigned(TargetSampleCount(AsMTL(surface)));
    return description;
}

// No sample count is set here: the drawable is never multisampled itself, it only receives a
// resolve, a blit or direct drawing.
RenderSurfaceDescription SystemDescription(const OrvexDisplaySurfaceBase& surface)
{
    RenderSurfaceDescription description;
    description.width = surface.systemWidth;
    description.height = surface.systemHeight;
    return description;
}

// The pointer is taken by reference and cleared, so destroying the same slot twice, or one that
// was never filled, does nothing.
void DestroySurface(RenderSurfaceBase*& surface)
{
    if (surface != nullptr)
    {
        if (GfxDeviceMetal* device = GetMetalDevice())
            device->DeallocRenderSurface(surface);
    }
    surface = nullptr;
}

// Returns what the device gives, which the callers store unchecked; the later steps test the
// stored pointers for null.
std::shared_ptr<MTLTexture> NewTexture(MTLDevice& device, MTLPixelFormat format, unsigned width, unsigned height,
                                       int samples, const char* label)
{
    MTLTextureDescriptor descriptor;
    descriptor.pixelFormat = format;
    // Metal does not accept a texture with a zero side, so a target of 0x0 becomes 1x1 here.
    descriptor.width = std::max(width, 1U);
    descriptor.height = std::max(height, 1U);
    // The type and the count have to change together: a plain 2D texture may have only one sample.
    if (samples > 1)
    {
        descriptor.textureType = MTLTextureType2DMultisample;
        descriptor.sampleCount = uint32_t(samples);
    }
    std::shared_ptr<MTLTexture> texture = device.newTexture(descriptor);
    if (texture != nullptr && label != nullptr)
        texture->setLabel(label);
    return texture;
}

class DisplaySurfacesMetal : public IDisplaySurfaces
{
public:
    bool ServesCurrentDevice() const override { return GetMetalDevice() != nullptr; }
    // This flag only says that multisampling may be asked for. Whether a given count is usable is
    // decided for each display in TargetSampleCount.
    void InitRendering() override { m_MultisampleSupported = true; }
    bool IsMultisampleSupported() const override { return m_MultisampleSupported; }

    // Makes the record but no textures; those come with RecreateDisplaySurface. A null window
    // leaves the layer null, and then StartFrameRendering acquires nothing. If the context has no
    // device yet, CreateSystemSurface looks for the device and makes the queue later.
    std::unique_ptr<OrvexDisplaySurfaceBase> CreateDisplaySurface(IDisplayDrawable* window) override
    {
        auto surface = std::make_unique<OrvexDisplaySurfaceMTL>();
        surface->window = window;
        surface->layer = window != nullptr ? static_cast<MTLDrawableSource*>(window->GetNativeLayer()) : nullptr;
        surface->api = apiMetal;
        surface->device = MetalContext::Get().GetDevice();
        if (surface->device != nullptr)
            surface->commandQueue = surface->device->newCommandQueue();
        return surface;
    }

    bool HasSystemBuffer(const OrvexDisplaySurfaceBase& surface) const override
    {
        // The drawable's texture exists only inside a frame: every re-creation configures the
        // layer again.
        return AsMTL(surface).systemColorTexture != nullptr;
    }
    bool UsesSeparateTarget(const OrvexDisplaySurfaceBase& surface) const override
    {
        return AsMTL(surface).targetColorTexture != nullptr;
    }
    bool UsesMultisampledTarget(const OrvexDisplaySurfaceBase& surface) const override
    {
        return AsMTL(surface).targetMsaaTexture != nullptr;
    }

    // The order matters. The system step may fill in the device, without which the target and
    // depth steps make nothing, and the buffers step wraps the textures the other steps have just
    // made, so it comes last.
    void RecreateDisplaySurface(OrvexDisplaySurfaceBase& record, const SurfaceRecreation& what) override
    {
        OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        if (what.system)
            CreateSystemSurface(surface);
        if (what.target)
            CreateRenderingSurface(surface);
        if (what.depth)
            CreateDepthSurface(surface);
        if (what.buffers)
            CreateEngineSurfaces(surface);
    }

    // The textures are shared pointers that the engine's surfaces also hold, so they are really
    // released only once DestroyEngineSurfaces has deleted those surfaces. The record itself stays
    // with its owner.
    void DestroyDisplaySurface(OrvexDisplaySurfaceBase& record) override
    {
        OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        surface.systemColorTexture.reset();
        surface.targetColorTexture.reset();
        surface.targetMsaaTexture.reset();
        surface.depthTexture.reset();
        surface.stencilTexture.reset();
        DestroyEngineSurfaces(surface);
    }

    // Runs after the engine's last pass and before Present. Without a separate target the image is
    // already in the drawable and only the screenshot is left to do.
    void PreparePresent(OrvexDisplaySurfaceBase& record) override
    {
        OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        // The screenshot is taken from the engine's own colour buffer, so it has the target's size
        // and not the screen's.
        if (surface.allowScreenshot != 0 && surface.window != nullptr)
            surface.window->CaptureScreenshot(surface.orvexColorBuffer);
        if (surface.targetColorTexture == nullptr)
            return;
        // CreateEngineSurfaces makes both system surfaces whenever a target texture exists, so a
        // missing one means the buffers were not recreated along with the target.
        if (surface.systemColorBuffer == nullptr || surface.systemDepthBuffer == nullptr)
        {
            std::fprintf(stderr,
                         "Assertion failed: (surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0), "
                         "function PreparePresentMTL\n");
            std::abort();
        }
        // The multisampled image was resolved into the target by its pass.
        if (static_cast<RenderSurfaceMetal*>(surface.systemColorBuffer)->texture == nullptr)
            return; // no drawable this frame
        if (PrepareMetalBlit(surface.systemColorBuffer))
            MetalBlitTexture(surface.targetColorTexture);
        ++m_Blits;
    }

    // Only records the presentation in the frame's command buffer. It has to come before
    // EndFrameRendering, which drops the drawable, and before CommitFrame, because a committed
    // buffer takes no more commands.
    void Present(OrvexDisplaySurfaceBase& record) override
    {
        OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        if (surface.drawable == nullptr)
            return;
        if (MTLCommandBuffer* commands = MetalContext::Get().EnsureCommandBuffer())
            commands->presentDrawable(surface.drawable);
    }

    void StartFrameRendering(OrvexDisplaySurfaceBase& record) override
    {
        OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        if (surface.drawable != nullptr || surface.layer == nullptr)
            return; // already acquired this frame
        // The layer may have no drawable to give. The frame then goes on with surfaces that hold
        // no drawable texture, and PreparePresent and Present both return early.
        surface.drawable = surface.layer->NextDrawable();
        if (surface.drawable == nullptr)
            return;
        surface.systemColorTexture = surface.drawable->texture();
        if (surface.systemColorTexture == nullptr)
        {
            // A drawable without a texture is given back at once, so a non-null drawable always
            // comes with a non-null systemColorTexture inside the frame.
            surface.drawable.reset();
            return;
        }
        // The drawable goes where the frame's image ends up. With a 32x16 screen, an 8x8 target
        // puts it in systemColorBuffer for the later blit; a 32x16 target with 4 samples makes it
        // the resolve texture of the engine's colour buffer; a 32x16 target without multisampling
        // makes it that buffer's main texture. Existing surfaces are refilled in place, so
        // pointers the engine holds to them stay good.
        if (surface.targetColorTexture != nullptr)
            surface.systemColorBuffer = CreateExternalColorSurfaceMTL(
                surface.systemColorBuffer, surface.systemColorTexture, nullptr, SystemDescription(surface));
        else if (surface.targetMsaaTexture != nullptr)
            surface.orvexColorBuffer =
                CreateExternalColorSurfaceMTL(surface.orvexColorBuffer, surface.targetMsaaTexture,
                                              surface.systemColorTexture, TargetDescription(surface));
        else
            surface.orvexColorBuffer = CreateExternalColorSurfaceMTL(
                surface.orvexColorBuffer, surface.systemColorTexture, nullptr, TargetDescription(surface));
    }

    // Undoes what StartFrameRendering set up, taking the same three cases. A reference left in a
    // wrapper would keep the drawable alive beyond its frame, and a layer has only a few of them
    // to hand out.
    void EndFrameRendering(OrvexDisplaySurfaceBase& record) override
    {
        OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        surface.systemColorTexture.reset();
        surface.drawable.reset();
        // The engine's wrappers of the drawable let it go too.
        if (surface.targetColorTexture != nullptr && surface.systemColorBuffer != nullptr)
            static_cast<RenderSurfaceMetal*>(surface.systemColorBuffer)->texture.reset();
        else if (surface.orvexColorBuffer != nullptr)
        {
            RenderSurfaceMetal* color = static_cast<RenderSurfaceMetal*>(surface.orvexColorBuffer);
            // With multisampling the main texture belongs to the display and must stay; only the
            // resolve texture is the drawable's.
            if (surface.targetMsaaTexture != nullptr)
                color->second.reset();
            else
                color->texture.reset();
        }
    }

    void CommitFrame() override
    {
        std::shared_ptr<MTLCommandBuffer> commands = MetalEndFrame();
        // With no commands this frame, m_LastCommitted keeps the previous buffer, which is still
        // the right one to wait for.
        if (commands == nullptr)
            return;
        commands->commit();
        m_LastCommitted = commands;
    }

    // Reads a rectangle whose origin is the bottom left corner of the display. The caller's rgba
    // must have room for width * height * 4 bytes, and it is left untouched when the result is
    // false.
    bool ReadDisplayPixels(const OrvexDisplaySurfaceBase& record, int x, int y, int width, int height,
                           UInt8* rgba) override
    {
        const OrvexDisplaySurfaceMTL& surface = AsMTL(record);
        if (surface.layer == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
            return false;
        // getBytes copies on the CPU without waiting for the GPU, so the last committed frame has
        // to be finished first.
        if (m_LastCommitted != nullptr)
            m_LastCommitted->waitUntilCompleted();
        std::shared_ptr<MTLTexture> shown = surface.layer->GetPresentedTexture();
        // This check also keeps the subtraction below from wrapping. On a display 16 high, y = 2
        // and height = 1 give top = 16 - 3 = 13, counted from the top as Metal does.
        if (shown == nullptr || unsigned(x + width) > shown->width() || unsigned(y + height) > shown->height())
            return false;
        // Rows from the bottom up, as the OpenGL ES displays give them, in RGBA order.
        const uint32_t top = shown->height() - uint32_t(y + height);
        std::vector<UInt8> rows(size_t(width) * size_t(height) * 4);
        shown->getBytes(rows.data(), size_t(width) * 4,
                        MTLRegion{{uint32_t(x), top, 0}, {uint32_t(width), uint32_t(height), 1}}, 0);
        // The layer is set up as BGRA, where red is the third byte; formats other than these two
        // are copied without a swap.
        const bool bgra =
            shown->pixelFormat() == MTLPixelFormatBGRA8Unorm || shown->pixelFormat() == MTLPixelFormatBGRA8Unorm_sRGB;
        for (int row = 0; row < height; ++row)
        {
            // The last row read is the lowest on the screen, so it becomes row 0 of the result.
            const UInt8* from = rows.data() + size_t(height - 1 - row) * size_t(width) * 4;
            UInt8* to = rgba + size_t(row) * size_t(width) * 4;
            for (int i = 0; i < width; ++i)
            {
                to[4 * i + 0] = from[4 * i + (bgra ? 2 : 0)];
                to[4 * i + 1] = from[4 * i + 1];
                to[4 * i + 2] = from[4 * i + (bgra ? 0 : 2)];
                to[4 * i + 3] = from[4 * i + 3];
            }
        }
        return true;
    }

    void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        MetalStartFrame(color, depth);
    }

    // Unlike BindMainDisplaySurface this starts no frame: it only replaces the back buffer
    // surfaces that the device holds.
    void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        MetalSetBackBufferSurfaces(color, depth);
    }

    void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        RenderTargetSetup setup;
        // The device compares setups byte by byte, so the padding and unused slots must be zero,
        // or equal setups would look different.
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = color;
        setup.colorCount = color != nullptr ? 1 : 0;
        setup.depth = depth;
        // -1 stands for no cube face; BeginRenderPass turns it into slice 0.
        setup.cubemapFace = -1;
        if (GfxDeviceMetal* device = GetMetalDevice())
            device->SetRenderTargets(setup);
    }

    int GetBlitCount() const { return m_Blits; }

private:
    void CreateSystemSurface(OrvexDisplaySurfaceMTL& surface)
    {
        surface.systemColorTexture.reset();
        if (surface.device == nullptr)
            surface.device = MetalContext::Get().GetDevice();
        if (surface.commandQueue == nullptr && surface.device != nullptr)
            surface.commandQueue = surface.device->newCommandQueue();
        // The drawable has the same format that CreateRenderingSurface picks for its textures,
        // which a resolve straight into the drawable needs.
        surface.colorFormat = surface.srgb != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
        if (surface.layer == nullptr)
            return;
        surface.layer->SetPresentsWithTransaction(false);
        surface.layer->SetDrawsAsynchronously(true);
        surface.layer->SetDevice(surface.device);
        surface.layer->SetPixelFormat(MTLPixelFormat(surface.colorFormat));
        // The engine reads back and blits from the drawable.
        surface.layer->SetFramebufferOnly(false);
    }

    // The two textures are independent of each other. An 8x8 target with 4 samples on a 32x16
    // screen gets both: the multisample texture resolves into the target, and the target is
    // blitted to the drawable. At the screen's size without multisampling neither is made.
    void CreateRenderingSurface(OrvexDisplaySurfaceMTL& surface)
    {
        surface.targetColorTexture.reset();
        surface.targetMsaaTexture.reset();
        // The old textures are already gone at this point, so a record without a device ends up
        // with none.
        if (surface.device == nullptr)
            return;
        const MTLPixelFormat format = surface.srgb != 0 ? MTLPixelFormatBGRA8Unorm_sRGB : MTLPixelFormatBGRA8Unorm;
        // No video texture cache exists here: the target is always a texture of our own.
        if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight ||
            surface.useCVTextureCache != 0)
            surface.targetColorTexture =
                NewTexture(*surface.device, format, surface.targetWidth, surface.targetHeight, 1, "targetColorRT");
        if (TargetSampleCount(surface) > 1)
            surface.targetMsaaTexture = NewTexture(*surface.device, format, surface.targetWidth, surface.targetHeight,
                                                   TargetSampleCount(surface), "targetAAColorRT");
    }

    // Size and sample count come from the same source as the colour textures', because all
    // attachments of a Metal pass must have the same number of samples.
    void CreateDepthSurface(OrvexDisplaySurfaceMTL& surface)
    {
        surface.depthTexture.reset();
        surface.stencilTexture.reset();
        if (surface.device == nullptr)
            return;
        // Both are made whatever the request says of depth and stencil.
        surface.depthTexture = NewTexture(*surface.device, MTLPixelFormatDepth32Float, surface.targetWidth,
                                          surface.targetHeight, TargetSampleCount(surface), nullptr);
        surface.stencilTexture = NewTexture(*surface.device, MTLPixelFormatStencil8, surface.targetWidth,
                                            surface.targetHeight, TargetSampleCount(surface), nullptr);
    }

    void CreateEngineSurfaces(OrvexDisplaySurfaceMTL& surface)
    {
        // The surfaces are allocated by the device, so nothing can be wrapped before it is the
        // current one.
        if (GetMetalDevice() == nullptr)
            return;
        const RenderSurfaceDescription target = TargetDescription(surface);
        // When no separate target exists, the slot for the drawable is left null here, the main
        // texture in the last case and the resolve texture in the first; StartFrameRendering fills
        // it each frame.
        if (surface.targetMsaaTexture != nullptr)
            surface.orvexColorBuffer = CreateExternalColorSurfaceMTL(
                surface.orvexColorBuffer, surface.targetMsaaTexture, surface.targetColorTexture, target);
        else if (surface.targetColorTexture != nullptr)
            surface.orvexColorBuffer =
                CreateExternalColorSurfaceMTL(surface.orvexColorBuffer, surface.targetColorTexture, nullptr, target);
        else
            surface.orvexColorBuffer =
                CreateExternalColorSurfaceMTL(surface.orvexColorBuffer, nullptr, nullptr, SystemDescription(surface));
        surface.orvexDepthBuffer = CreateExternalDepthSurfaceMTL(surface.orvexDepthBuffer, surface.depthTexture,
                                                                 surface.stencilTexture, target);
        // The system surfaces are made anew, not refilled, because a display that has lost its
        // separate target must not keep them. They start without textures, and only the colour one
        // is ever given any.
        DestroySurface(surface.systemColorBuffer);
        DestroySurface(surface.systemDepthBuffer);
        if (surface.targetColorTexture != nullptr)
        {
            surface.systemColorBuffer =
                CreateExternalColorSurfaceMTL(nullptr, nullptr, nullptr, SystemDescription(surface));
            surface.systemDepthBuffer =
                CreateExternalDepthSurfaceMTL(nullptr, nullptr, nullptr, SystemDescription(surface));
        }
    }

    void DestroyEngineSurfaces(OrvexDisplaySurfaceMTL& surface)
    {
        DestroySurface(surface.orvexColorBuffer);
        DestroySurface(surface.systemColorBuffer);
        DestroySurface(surface.orvexDepthBuffer);
        DestroySurface(surface.systemDepthBuffer);
        DestroySurface(surface.resolvedColorBuffer);
    }

    bool m_MultisampleSupported = false;
    // Kept after the commit so that ReadDisplayPixels has something to wait for. It is the last
    // buffer of any display, not of one record.
    std::shared_ptr<MTLCommandBuffer> m_LastCommitted;
    // Only grows; it is never reset between frames or displays.
    int m_Blits = 0;
};

// Describes a surface and replaces both of its texture references; passing null drops the old one.
// A null surface is allocated first, a given one is changed in place and returned. Without a Metal
// device the argument comes back unchanged, so null stays null.
RenderSurfaceBase* InitSurface(RenderSurfaceBase* surface, bool color, const std::shared_ptr<MTLTexture>& main,
                               const std::shared_ptr<MTLTexture>& second, const RenderSurfaceDescription& description)
{
    GfxDeviceMetal* device = GetMetalDevice();
    if (device == nullptr)
        return surface;
    if (surface == nullptr)
        surface = device->AllocRenderSurface(color);
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    metal->width = int(description.width);
    metal->height = int(description.height);
    metal->depth = int(description.depth);
    metal->samples = int(description.samples);
    metal->backBuffer = description.backBuffer ? 1 : 0;
    metal->colorSurface = color ? 1 : 0;
    metal->dim = kTexDim2D;
    metal->texture = main;
    metal->second = second;
    return surface;
}
} // namespace DisplaySurfacesMetalDetail

// The second texture of a colour surface is its resolve target, which BeginRenderPass uses only
// when the surface has two or more samples.
RenderSurfaceBase* CreateExternalColorSurfaceMTL(RenderSurfaceBase* surface, const std::shared_ptr<MTLTexture>& texture,
                                                 const std::shared_ptr<MTLTexture>& resolve,
                                                 const RenderSurfaceDescription& description)
{
    return DisplaySurfacesMetalDetail::InitSurface(surface, true, texture, resolve, description);
}

// For a depth surface the second texture is the stencil, the meaning StencilFormat and
// BeginRenderPass rely on.
RenderSurfaceBase* CreateExternalDepthSurfaceMTL(RenderSurfaceBase* surface, const std::shared_ptr<MTLTexture>& depth,
                                                 const std::shared_ptr<MTLTexture>& stencil,
                                                 const RenderSurfaceDescription& description)
{
    return DisplaySurfacesMetalDetail::InitSurface(surface, false, depth, stencil, description);
}

// A local static is built on the first call, so this can be used while other files' globals are
// still being initialised, as the registration in GfxDeviceMetal.cpp does.
IDisplaySurfaces& GetDisplaySurfacesMetal()
{
    static DisplaySurfacesMetalDetail::DisplaySurfacesMetal s_Surfaces;
    return s_Surfaces;
}
