#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/GLESPlatformGlue.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/ShellServices.h"

#include <cstring>

namespace RenderSurfaceGlueDetail
{
// The texture ID that stands for the display's final image while it is drawn onto the back buffer.
TextureID s_DisplayTexture = 0;
const UInt8 kActionDontCare = 2;

SurfaceDescriptionGLES ToGLES(const RenderSurfaceDescription& description)
{
    SurfaceDescriptionGLES gles;
    gles.width = int(description.width);
    gles.height = int(description.height);
    gles.depth = int(description.depth);
    gles.samples = int(description.samples);
    gles.backBuffer = description.backBuffer;
    return gles;
}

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

void Present(const GLESFrameStatistics& statistics)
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

// Before a surface's GL objects go or change: the device's framebuffers for them and the record of
// its texture ID go (not the shell's GL texture).
void ForgetSurfaceObjects(GfxDeviceGLES& device, RenderSurfaceGLES& surface, bool forgetTexture)
{
    device.GetFramebufferCache().ForgetSurface(surface);
    if (forgetTexture && surface.textureID != 0)
        ForgetTextureRecordGLES(surface.textureID);
}

// The framebuffer cache owns the blit program and releases it with the device.
const GLESPlatformGlue kGlue = {&InitContext, &AcquireContext, &ReleaseContext, &Present, &HandleInvalidState, nullptr};
} // namespace RenderSurfaceGlueDetail

GfxDeviceGLES* GetGLESDeviceForShell()
{
    return dynamic_cast<GfxDeviceGLES*>(GetGfxDevice());
}

RenderSurfaceBase* CreateGLESRenderSurface(RenderSurfaceBase* surface, bool color, UInt32 texture, UInt32 renderbuffer,
                                           UInt32 glFormat, const RenderSurfaceDescription& description)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device == nullptr)
        return surface;
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    // Framebuffers made for the old GL objects would attach storage that is gone, or whatever
    // later reuses its names.
    if (gles != nullptr)
        RenderSurfaceGlueDetail::ForgetSurfaceObjects(*device, *gles, false);
    const TextureID id = texture != 0 || (gles != nullptr && gles->textureID != 0)
                             ? RegisterExternalTexture(*device, gles, GLuint(texture))
                             : 0;
    return InitSurfaceFromGLObject(*device, gles, !color, 2, id, GLuint(renderbuffer), GLenum(glFormat), 0,
                                   RenderSurfaceGlueDetail::ToGLES(description));
}

RenderSurfaceBase* ResetRenderSurface(RenderSurfaceBase* surface, bool color,
                                      const RenderSurfaceDescription& description)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device == nullptr)
        return surface;
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles != nullptr)
        RenderSurfaceGlueDetail::ForgetSurfaceObjects(*device, *gles, true);
    // Neither a texture nor a renderbuffer: a placeholder, made or re-initialised in place.
    return InitSurfaceFromGLObject(*device, gles, !color, 2, 0, 0, 0, 0, RenderSurfaceGlueDetail::ToGLES(description));
}

void DestroyRenderSurface(RenderSurfaceBase* surface)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device == nullptr || surface == nullptr)
        return;
    RenderSurfaceGlueDetail::ForgetSurfaceObjects(*device, *static_cast<RenderSurfaceGLES*>(surface), true);
    device->DeallocRenderSurface(surface);
}

void RegisterGLESFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, UInt32 framebuffer)
{
    if (GfxDeviceGLES* device = GetGLESDeviceForShell())
        device->GetFramebufferCache().RegisterExternalFramebuffer(MakeRenderTargetSetup(color, depth), framebuffer);
}

void BindGLFramebuffer(int which, UInt32 framebuffer)
{
    if (GfxDeviceGLES* device = GetGLESDeviceForShell())
        device->GetGL().BindFramebuffer(which, framebuffer);
}

void BlitGLFramebuffer(UInt32 source, UInt32 destination, int width, int height)
{
    const int kReadColorAttachment0 = 3;
    const int kCopyColor = 0;
    if (GfxDeviceGLES* device = GetGLESDeviceForShell())
        device->GetGL().BlitFramebuffer(source, kReadColorAttachment0, destination, 0, 0, 0, width, height, 0, 0, width,
                                        height, kCopyColor);
}

bool QueryGLESExtension(const char* name)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    return device != nullptr && device->GetGL().HasExtension(name);
}

void DetachCamerasFromSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    (void)color;
    (void)depth;
    if (GfxDeviceGLES* device = GetGLESDeviceForShell())
        device->FinishRendering();
    // Cameras with these surfaces as targets go back to the back buffer here once cameras exist.
}

void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device == nullptr || color == nullptr || depth == nullptr)
        return;
    // The pair's framebuffer becomes the default one before the device copies the pair as its back
    // buffer (which registers the pair with the default framebuffer).
    FramebufferCacheGLES& cache = device->GetFramebufferCache();
    const RenderTargetSetup setup = MakeRenderTargetSetup(color, depth);
    cache.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color), *static_cast<RenderSurfaceGLES*>(depth),
                             cache.GetFramebuffer(setup));
    device->SetBackBufferColorDepthSurface(color, depth);
    SetCurrentScreenSize(color->width, color->height);
    SetRenderTargetsFromSurfaces(*device, 1, &color, depth, 0, -1, 0);
}

void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device != nullptr && color != nullptr && depth != nullptr)
    {
        FramebufferCacheGLES& cache = device->GetFramebufferCache();
        const RenderTargetSetup setup = MakeRenderTargetSetup(color, depth);
        const GLuint framebuffer = cache.GetFramebuffer(setup);
        cache.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color), *static_cast<RenderSurfaceGLES*>(depth),
                                 framebuffer);
        cache.SetRenderTarget(setup);
    }
    GetShellServices().StartDisplaysFrameRendering();
}

void CommitMetalFrame() {}

void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceGLES* device = GetGLESDeviceForShell())
        device->GetFramebufferCache().SetRenderTarget(MakeRenderTargetSetup(color, depth));
}

void BlitDisplayToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* backColor, RenderSurfaceBase* backDepth)
{
    using namespace RenderSurfaceGlueDetail;
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device == nullptr || source == nullptr || backColor == nullptr)
        return;
    const TextureRecordGLES* sourceRecord = FindTextureGLES(source->textureID);
    if (sourceRecord == nullptr || sourceRecord->texture == 0)
        return;
    if (s_DisplayTexture == 0)
        s_DisplayTexture = device->CreateTextureID();
    if (TextureRecordGLES* display = GetOrCreateTextureRecordGLES(s_DisplayTexture))
    {
        display->texture = sourceRecord->texture;
        display->dimension = 2;
    }

    RenderTargetSetup setup = MakeRenderTargetSetup(backColor, backDepth);
    setup.colorLoadAction[0] = kActionDontCare;
    setup.colorStoreAction[0] = kActionDontCare;
    device->SetRenderTargets(setup);
    FramebufferCacheGLES& cache = device->GetFramebufferCache();
    device->SetViewport(RectInt{0, 0, backColor->width, backColor->height});
    device->DisableScissor();
    cache.PrepareTarget();
    device->ClearWithStateOverride(true, true, true, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    TextureBlitGLES& blit = cache.GetTextureBlit(*device);
    if (blit.Prepare(*device, 0, false))
        blit.Blit(*device, device->GetState(), s_DisplayTexture);
    // The display texture only borrows the source's GL texture.
    if (TextureRecordGLES* display = FindTextureGLES(s_DisplayTexture))
        display->texture = 0;
}

void CapturePendingScreenshot(RenderSurfaceBase* color)
{
    GfxDeviceGLES* device = GetGLESDeviceForShell();
    if (device == nullptr || color == nullptr || !IsScreenshotRequested())
        return;
    device->SetRenderTargets(MakeRenderTargetSetup(color, nullptr));
    CaptureScreenshotIfRequested();
}

void InstallGLESPlatformGlue()
{
    SetGLESPlatformGlue(&RenderSurfaceGlueDetail::kGlue);
}

void RemoveGLESPlatformGlue()
{
    SetGLESPlatformGlue(nullptr);
}
