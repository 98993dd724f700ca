#include "Runtime/GfxDeviceGLES/DisplaySurfacesGLES.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/RenderSurfaceGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"

#include <cstdio>
#include <cstdlib>

namespace DisplaySurfacesGLESDetail
{
// The texture ID that stands for the display's final image while it is drawn onto the back buffer.
TextureID s_DisplayTexture = 0;
const UInt8 kActionDontCare = 2;

// The GL entry points of the OpenGL ES device; null before it exists.
GLEntryPointsGLES* GL()
{
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    return wrapper != nullptr ? &wrapper->gl : nullptr;
}

OrvexDisplaySurfaceGLES& AsGLES(OrvexDisplaySurfaceBase& surface)
{
    return static_cast<OrvexDisplaySurfaceGLES&>(surface);
}

const OrvexDisplaySurfaceGLES& AsGLES(const OrvexDisplaySurfaceBase& surface)
{
    return static_cast<const OrvexDisplaySurfaceGLES&>(surface);
}

// The display's context (or the main display's) for a scope.
class ContextScope
{
public:
    ContextScope(IDisplayDrawable* drawable, bool main) : m_Drawable(drawable)
    {
        if (m_Drawable != nullptr)
            m_Drawable->EnterContext(main);
    }
    ~ContextScope()
    {
        if (m_Drawable != nullptr)
            m_Drawable->LeaveContext();
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    IDisplayDrawable* m_Drawable;
};

// Behind the threaded client the worker thread owns the OpenGL ES device and its context. A display
// call made on another thread (the shell's, for surfaces it makes, resizes, binds or reads) takes the
// device for its length: the worker finishes what it was given and lets go, and takes it back after.
// On the owning thread (the worker presenting a frame, or a device without the client) nothing
// changes hands.
class ScopedDisplayDevice
{
public:
    ScopedDisplayDevice()
    {
        GfxDevice* front = GetGfxDevice();
        if (front != nullptr && front != GetRealGfxDevice() && !IsRealGfxDeviceThreadOwner())
        {
            m_Front = front;
            m_Front->AcquireThreadOwnership();
        }
    }
    ~ScopedDisplayDevice()
    {
        if (m_Front != nullptr)
            m_Front->ReleaseThreadOwnership();
    }
    ScopedDisplayDevice(const ScopedDisplayDevice&) = delete;
    ScopedDisplayDevice& operator=(const ScopedDisplayDevice&) = delete;

private:
    GfxDevice* m_Front = nullptr;
};

// Whether a client stands in front of the OpenGL ES device: what the engine renders with goes
// through it, so the client knows the targets it answers for.
bool BehindClient()
{
    return GetGfxDevice() != nullptr && GetGfxDevice() != GetRealGfxDevice();
}

// Prints a pending GL error with the place it was found at.
void CheckError(const char* file, int line)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr)
        return;
    const GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}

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

// Before a surface's GL objects go or change: the device's framebuffers for them and the record of
// its texture ID go (not the display's GL texture).
void ForgetSurfaceObjects(GfxDeviceGLES& device, RenderSurfaceGLES& surface, bool forgetTexture)
{
    device.GetFramebufferCache().ForgetSurface(surface);
    if (forgetTexture && surface.textureID != 0)
        ForgetTextureRecordGLES(surface.textureID);
}

// Wraps a GL texture (with a texture ID, the surface's own or a new one, that names it from now on)
// or a GL renderbuffer of the given internal format. The surface is allocated through the device
// when null, else re-initialised in place (keeping its texture ID); framebuffers the device made
// for its previous GL objects are dropped. The sample count is clamped to the device's maximum.
RenderSurfaceBase* WrapGLObject(RenderSurfaceBase* surface, bool color, UInt32 texture, UInt32 renderbuffer,
                                UInt32 glFormat, const RenderSurfaceDescription& description)
{
    GfxDeviceGLES* device = GetGLESDeviceForDisplays();
    if (device == nullptr)
        return surface;
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    // Framebuffers made for the old GL objects would attach storage that is gone, or whatever
    // later reuses its names.
    if (gles != nullptr)
        ForgetSurfaceObjects(*device, *gles, false);
    const TextureID id = texture != 0 || (gles != nullptr && gles->textureID != 0)
                             ? RegisterExternalTexture(*device, gles, GLuint(texture))
                             : 0;
    return InitSurfaceFromGLObject(*device, gles, !color, 2, id, GLuint(renderbuffer), GLenum(glFormat), 0,
                                   ToGLES(description));
}

// A surface without storage (null: a new one). An existing one loses its texture ID's record.
RenderSurfaceBase* ResetSurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDescription& description)
{
    GfxDeviceGLES* device = GetGLESDeviceForDisplays();
    if (device == nullptr)
        return surface;
    RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(surface);
    if (gles != nullptr)
        ForgetSurfaceObjects(*device, *gles, true);
    // Neither a texture nor a renderbuffer: a placeholder, made or re-initialised in place.
    return InitSurfaceFromGLObject(*device, gles, !color, 2, 0, 0, 0, 0, ToGLES(description));
}

// Forgets the device's framebuffers for the surface and frees it; the GL objects are the record's.
void DestroySurface(RenderSurfaceBase*& surface)
{
    GfxDeviceGLES* device = GetGLESDeviceForDisplays();
    if (device != nullptr && surface != nullptr)
    {
        ForgetSurfaceObjects(*device, *static_cast<RenderSurfaceGLES*>(surface), true);
        device->DeallocRenderSurface(surface);
    }
    surface = nullptr;
}

// The framebuffer made for a colour and depth pair: the device renders into it for that pair and
// never deletes it.
void RegisterFramebuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth, UInt32 framebuffer)
{
    if (GfxDeviceGLES* device = GetGLESDeviceForDisplays())
        device->GetFramebufferCache().RegisterExternalFramebuffer(MakeRenderTargetSetup(color, depth), framebuffer);
}

// Binds through the device's GL state cache: 0 draw (GL_FRAMEBUFFER: draw and read), 1 read.
void BindFramebuffer(int which, UInt32 framebuffer)
{
    if (GfxDeviceGLES* device = GetGLESDeviceForDisplays())
        device->GetGL().BindFramebuffer(which, framebuffer);
}

// Copies the colour of one framebuffer onto another of the same size (resolving a multisampled
// one) through the device's GL state cache; the bindings are what they were afterwards.
void BlitFramebuffer(UInt32 source, UInt32 destination, int width, int height)
{
    const int kReadColorAttachment0 = 3;
    const int kCopyColor = 0;
    if (GfxDeviceGLES* device = GetGLESDeviceForDisplays())
        device->GetGL().BlitFramebuffer(source, kReadColorAttachment0, destination, 0, 0, 0, width, height, 0, 0, width,
                                        height, kCopyColor);
}

bool QueryExtension(const char* name)
{
    GfxDeviceGLES* device = GetGLESDeviceForDisplays();
    return device != nullptr && device->GetGL().HasExtension(name);
}

// Draws the source surface's texture over the whole back buffer (after clearing it).
void BlitDisplayToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* backColor, RenderSurfaceBase* backDepth)
{
    GfxDeviceGLES* device = GetGLESDeviceForDisplays();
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

RenderSurfaceDescription TargetDescription(const OrvexDisplaySurfaceBase& surface)
{
    RenderSurfaceDescription description;
    description.width = surface.targetWidth;
    description.height = surface.targetHeight;
    description.samples = unsigned(surface.msaaSampleCount > 1 ? surface.msaaSampleCount : 1);
    return description;
}

RenderSurfaceDescription SystemDescription(const OrvexDisplaySurfaceBase& surface)
{
    RenderSurfaceDescription description;
    description.width = surface.systemWidth;
    description.height = surface.systemHeight;
    return description;
}

void DeleteRenderbuffer(GLEntryPointsGLES& gl, unsigned& name)
{
    if (name != 0)
        gl.glDeleteRenderbuffers(1, &name);
    name = 0;
}

void DeleteFramebuffer(GLEntryPointsGLES& gl, unsigned& name)
{
    if (name != 0)
        gl.glDeleteFramebuffers(1, &name);
    name = 0;
}

// Every GL call of the display code is checked where it is made.
#define GLES_CHK(call)                                             \
    do                                                             \
    {                                                              \
        call;                                                      \
        DisplaySurfacesGLESDetail::CheckError(__FILE__, __LINE__); \
    } while (0)

class DisplaySurfacesGLES : public IDisplaySurfaces
{
public:
    bool ServesCurrentDevice() const override { return GetGLESDeviceForDisplays() != nullptr; }

    void InitRendering() override
    {
        ScopedDisplayDevice access;
        const int api = GetSelectedRenderingAPI();
        if (api != apiOpenGLES2 && api != apiOpenGLES3)
        {
            std::fprintf(
                stderr, "Assertion failed: (api == apiOpenGLES2 || api == apiOpenGLES3), function InitRenderingGLES\n");
            std::abort();
        }
        if (api == apiOpenGLES3)
        {
            m_DiscardSupported = m_MultisampleSupported = m_PackedDepthStencilSupported = true;
            return;
        }
        m_DiscardSupported = QueryExtension("GL_EXT_discard_framebuffer");
        m_MultisampleSupported = QueryExtension("GL_APPLE_framebuffer_multisample");
        m_PackedDepthStencilSupported = QueryExtension("GL_OES_packed_depth_stencil");
    }

    bool IsMultisampleSupported() const override { return m_MultisampleSupported; }

    std::unique_ptr<OrvexDisplaySurfaceBase> CreateDisplaySurface(IDisplayDrawable* drawable) override
    {
        auto surface = std::make_unique<OrvexDisplaySurfaceGLES>();
        surface->drawable = drawable;
        surface->api = drawable != nullptr ? drawable->GetAPI() : GetSelectedRenderingAPI();
        return surface;
    }

    bool HasSystemBuffer(const OrvexDisplaySurfaceBase& surface) const override
    {
        return AsGLES(surface).systemFramebuffer != 0;
    }

    bool UsesSeparateTarget(const OrvexDisplaySurfaceBase& surface) const override
    {
        return AsGLES(surface).targetColorTexture != 0;
    }

    bool UsesMultisampledTarget(const OrvexDisplaySurfaceBase& surface) const override
    {
        return AsGLES(surface).msaaFramebuffer != 0;
    }

    void RecreateDisplaySurface(OrvexDisplaySurfaceBase& record, const SurfaceRecreation& what) override
    {
        ScopedDisplayDevice access;
        OrvexDisplaySurfaceGLES& surface = AsGLES(record);
        if (what.system)
            CreateSystemSurface(surface);
        if (what.target)
            CreateRenderingSurface(surface);
        if (what.depth)
            CreateDepthSurface(surface);
        if (what.buffers)
            CreateEngineSurfaces(surface);
    }

    void DestroyDisplaySurface(OrvexDisplaySurfaceBase& record) override
    {
        ScopedDisplayDevice access;
        OrvexDisplaySurfaceGLES& surface = AsGLES(record);
        ContextScope scope(surface.drawable, false);
        DestroySystemSurface(surface);
        DestroyRenderingSurface(surface);
        DestroyDepthSurface(surface);
        DestroyEngineSurfaces(surface);
    }

    void PreparePresent(OrvexDisplaySurfaceBase& record) override;

    void Present(OrvexDisplaySurfaceBase& record) override
    {
        ScopedDisplayDevice access;
        OrvexDisplaySurfaceGLES& surface = AsGLES(record);
        GLEntryPointsGLES* gl = GL();
        if (gl == nullptr || surface.drawable == nullptr || surface.systemColorRenderbuffer == 0)
            return;
        ContextScope scope(surface.drawable, false);
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer));
        surface.drawable->PresentColorStorage();
    }

    void StartFrameRendering(OrvexDisplaySurfaceBase&) override {}
    void EndFrameRendering(OrvexDisplaySurfaceBase&) override {}
    void CommitFrame() override {}

    bool ReadDisplayPixels(const OrvexDisplaySurfaceBase& record, int x, int y, int width, int height,
                           UInt8* rgba) override
    {
        ScopedDisplayDevice access;
        const OrvexDisplaySurfaceGLES& surface = AsGLES(record);
        GfxDeviceGLES* device = GetGLESDeviceForDisplays();
        if (device == nullptr || surface.drawable == nullptr || surface.systemFramebuffer == 0 || width <= 0 ||
            height <= 0 || x < 0 || y < 0 || unsigned(x + width) > surface.systemWidth ||
            unsigned(y + height) > surface.systemHeight)
            return false;
        ContextScope scope(surface.drawable, false);
        GLWrapperGLES& gl = device->GetGL();
        gl.BindFramebuffer(1, surface.systemFramebuffer);
        gl.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return gl.gl.glGetError() == GL_NO_ERROR;
    }

    void BindMainDisplaySurface(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        GfxDeviceGLES* device = GetGLESDeviceForDisplays();
        if (device == nullptr || color == nullptr || depth == nullptr)
            return;
        if (BehindClient())
        {
            // Every frame: the pair becomes the target through the client, in the frame's order;
            // only a new pair takes the device, to make it the default framebuffer's.
            if (color != m_BoundColor || depth != m_BoundDepth)
            {
                ScopedDisplayDevice access;
                MakeDefaultSurfaces(*device, color, depth);
                m_BoundColor = color;
                m_BoundDepth = depth;
            }
            GetGfxDevice()->SetRenderTargets(MakeRenderTargetSetup(color, depth));
            return;
        }
        FramebufferCacheGLES& cache = device->GetFramebufferCache();
        const RenderTargetSetup setup = MakeRenderTargetSetup(color, depth);
        const GLuint framebuffer = cache.GetFramebuffer(setup);
        cache.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color), *static_cast<RenderSurfaceGLES*>(depth),
                                 framebuffer);
        cache.SetRenderTarget(setup);
    }

    void OnMainSurfaceRecreated(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        GfxDeviceGLES* device = GetGLESDeviceForDisplays();
        if (device == nullptr || color == nullptr || depth == nullptr)
            return;
        // The pair's framebuffer becomes the default one before the device copies the pair as its
        // back buffer (which registers the pair with the default framebuffer).
        {
            ScopedDisplayDevice access;
            MakeDefaultSurfaces(*device, color, depth);
        }
        m_BoundColor = color;
        m_BoundDepth = depth;
        // Behind the client the back buffer is set through it, so it answers for it.
        if (BehindClient())
            GetGfxDevice()->SetBackBufferColorDepthSurface(color, depth);
        else
            device->SetBackBufferColorDepthSurface(color, depth);
    }

    void SetRenderTargetToSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override
    {
        GfxDeviceGLES* device = GetGLESDeviceForDisplays();
        if (device == nullptr)
            return;
        if (BehindClient())
            GetGfxDevice()->SetRenderTargets(MakeRenderTargetSetup(color, depth));
        else
            device->GetFramebufferCache().SetRenderTarget(MakeRenderTargetSetup(color, depth));
    }

private:
    // The pair's framebuffer is the framebuffer cache's default one, for the pair.
    static void MakeDefaultSurfaces(GfxDeviceGLES& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
    {
        FramebufferCacheGLES& cache = device.GetFramebufferCache();
        cache.SetDefaultSurfaces(*static_cast<RenderSurfaceGLES*>(color), *static_cast<RenderSurfaceGLES*>(depth),
                                 cache.GetFramebuffer(MakeRenderTargetSetup(color, depth)));
    }

    bool UsesMultisampling(const OrvexDisplaySurfaceGLES& surface) const
    {
        return m_MultisampleSupported && surface.msaaSampleCount > 1;
    }

    // Multisampled storage for the bound renderbuffer. An OpenGL ES 2 context would need the
    // driver's multisample extension with discard too; no driver of this platform offers it, so
    // multisampling stays off there (InitRendering).
    static void MultisampleStorage(GLEntryPointsGLES& gl, const OrvexDisplaySurfaceGLES& surface, GLenum format)
    {
        if (surface.drawable != nullptr && surface.drawable->GetAPI() >= apiOpenGLES3)
            gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface.msaaSampleCount, format,
                                                GLsizei(surface.targetWidth), GLsizei(surface.targetHeight));
    }

    // The entry-point table falls back to the discard extension's name where the core call is
    // missing.
    static void Invalidate(GLEntryPointsGLES& gl, GLenum target, GLsizei count, const GLenum* attachments)
    {
        gl.glInvalidateFramebuffer(target, count, attachments);
    }

    void CreateSystemSurface(OrvexDisplaySurfaceGLES& surface);
    void DestroySystemSurface(OrvexDisplaySurfaceGLES& surface);
    void CreateRenderingSurface(OrvexDisplaySurfaceGLES& surface);
    void DestroyRenderingSurface(OrvexDisplaySurfaceGLES& surface);
    void CreateDepthSurface(OrvexDisplaySurfaceGLES& surface);
    void DestroyDepthSurface(OrvexDisplaySurfaceGLES& surface);
    void CreateEngineSurfaces(OrvexDisplaySurfaceGLES& surface);
    void DestroyEngineSurfaces(OrvexDisplaySurfaceGLES& surface);

    bool m_DiscardSupported = false;
    bool m_MultisampleSupported = false;
    bool m_PackedDepthStencilSupported = false;
    // The main display's pair last made the default surfaces (the shell's thread's view of it).
    RenderSurfaceBase* m_BoundColor = nullptr;
    RenderSurfaceBase* m_BoundDepth = nullptr;
};

void DisplaySurfacesGLES::CreateSystemSurface(OrvexDisplaySurfaceGLES& surface)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    DestroySystemSurface(surface);
    surface.colorFormat = GL_RGBA8;
    GLES_CHK(gl->glGenRenderbuffers(1, &surface.systemColorRenderbuffer));
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer));
    surface.drawable->AttachColorStorage();
    GLES_CHK(gl->glGenFramebuffers(1, &surface.systemFramebuffer));
    GLES_CHK(BindFramebuffer(0, surface.systemFramebuffer));
    GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                           surface.systemColorRenderbuffer));
}

void DisplaySurfacesGLES::DestroySystemSurface(OrvexDisplaySurfaceGLES& surface)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GLES_CHK(BindFramebuffer(0, 0));
    if (surface.systemColorRenderbuffer != 0)
    {
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface.systemColorRenderbuffer));
        surface.drawable->DetachColorStorage();
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, 0));
        GLES_CHK(DeleteRenderbuffer(*gl, surface.systemColorRenderbuffer));
    }
    // Without a target or multisample framebuffer the depth renderbuffer was the system
    // framebuffer's.
    if (surface.targetFramebuffer == 0 && surface.msaaFramebuffer == 0)
        GLES_CHK(DeleteRenderbuffer(*gl, surface.depthRenderbuffer));
    GLES_CHK(DeleteFramebuffer(*gl, surface.systemFramebuffer));
}

void DisplaySurfacesGLES::CreateRenderingSurface(OrvexDisplaySurfaceGLES& surface)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    DestroyRenderingSurface(surface);
    if (surface.targetWidth != surface.systemWidth || surface.targetHeight != surface.systemHeight ||
        surface.useCVTextureCache != 0)
    {
        // No video texture cache exists here: the target is always a texture of our own.
        GLES_CHK(gl->glGenTextures(1, &surface.targetColorTexture));
        GLint previous = 0;
        GLES_CHK(gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        GLES_CHK(gl->glBindTexture(GL_TEXTURE_2D, surface.targetColorTexture));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLES_CHK(gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(surface.targetWidth),
                                  GLsizei(surface.targetHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(gl->glGenFramebuffers(1, &surface.targetFramebuffer));
        GLES_CHK(BindFramebuffer(0, surface.targetFramebuffer));
        GLES_CHK(gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                            surface.targetColorTexture, 0));
        GLES_CHK(gl->glBindTexture(GL_TEXTURE_2D, GLuint(previous)));
    }
    if (UsesMultisampling(surface))
    {
        GLES_CHK(gl->glGenRenderbuffers(1, &surface.msaaColorRenderbuffer));
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface.msaaColorRenderbuffer));
        GLES_CHK(gl->glGenFramebuffers(1, &surface.msaaFramebuffer));
        GLES_CHK(BindFramebuffer(0, surface.msaaFramebuffer));
        GLES_CHK(MultisampleStorage(*gl, surface, surface.colorFormat));
        GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                               surface.msaaColorRenderbuffer));
    }
}

void DisplaySurfacesGLES::DestroyRenderingSurface(OrvexDisplaySurfaceGLES& surface)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    if (surface.targetColorTexture != 0)
        GLES_CHK(gl->glDeleteTextures(1, &surface.targetColorTexture));
    surface.targetColorTexture = 0;
    GLES_CHK(BindFramebuffer(0, 0));
    GLES_CHK(BindFramebuffer(1, 0));
    surface.cvTextureCacheTexture = nullptr;
    surface.cvPixelBuffer = nullptr;
    surface.cvTextureCache = nullptr;
    GLES_CHK(DeleteFramebuffer(*gl, surface.targetFramebuffer));
    GLES_CHK(DeleteRenderbuffer(*gl, surface.msaaColorRenderbuffer));
    GLES_CHK(DeleteFramebuffer(*gl, surface.msaaFramebuffer));
}

void DisplaySurfacesGLES::CreateDepthSurface(OrvexDisplaySurfaceGLES& surface)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    DestroyDepthSurface(surface);
    if (surface.disableDepthAndStencil != 0)
        return;
    const bool packed = m_PackedDepthStencilSupported;
    surface.depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    GLES_CHK(gl->glGenRenderbuffers(1, &surface.depthRenderbuffer));
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface.depthRenderbuffer));
    if (UsesMultisampling(surface))
        GLES_CHK(MultisampleStorage(*gl, surface, surface.depthFormat));
    else
        GLES_CHK(gl->glRenderbufferStorage(GL_RENDERBUFFER, surface.depthFormat, GLsizei(surface.targetWidth),
                                           GLsizei(surface.targetHeight)));
    const unsigned framebuffer = surface.msaaFramebuffer != 0     ? surface.msaaFramebuffer
                                 : surface.targetFramebuffer != 0 ? surface.targetFramebuffer
                                                                  : surface.systemFramebuffer;
    GLES_CHK(BindFramebuffer(0, framebuffer));
    GLES_CHK(
        gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, surface.depthRenderbuffer));
    if (packed)
        GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                               surface.depthRenderbuffer));
}

void DisplaySurfacesGLES::DestroyDepthSurface(OrvexDisplaySurfaceGLES& surface)
{
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    GLES_CHK(DeleteRenderbuffer(*gl, surface.depthRenderbuffer));
}

void DisplaySurfacesGLES::CreateEngineSurfaces(OrvexDisplaySurfaceGLES& surface)
{
    if (GL() == nullptr || surface.drawable == nullptr)
        return;
    ContextScope scope(surface.drawable, false);
    unsigned framebuffer = surface.systemFramebuffer;
    unsigned texture = 0;
    unsigned renderbuffer = surface.systemColorRenderbuffer;
    if (surface.msaaFramebuffer != 0)
    {
        framebuffer = surface.msaaFramebuffer;
        renderbuffer = surface.msaaColorRenderbuffer;
    }
    else if (surface.targetFramebuffer != 0)
    {
        framebuffer = surface.targetFramebuffer;
        texture = surface.targetColorTexture;
        renderbuffer = 0;
    }
    const RenderSurfaceDescription target = TargetDescription(surface);
    surface.orvexColorBuffer =
        WrapGLObject(surface.orvexColorBuffer, true, texture, renderbuffer, surface.colorFormat, target);
    if (surface.depthRenderbuffer != 0)
        surface.orvexDepthBuffer =
            WrapGLObject(surface.orvexDepthBuffer, false, 0, surface.depthRenderbuffer, surface.depthFormat, target);
    else
        surface.orvexDepthBuffer = ResetSurface(surface.orvexDepthBuffer, false, target);
    RegisterFramebuffer(surface.orvexColorBuffer, surface.orvexDepthBuffer, framebuffer);

    DestroySurface(surface.systemColorBuffer);
    DestroySurface(surface.systemDepthBuffer);
    if (surface.msaaFramebuffer != 0 || surface.targetFramebuffer != 0)
    {
        const RenderSurfaceDescription system = SystemDescription(surface);
        surface.systemColorBuffer =
            WrapGLObject(nullptr, true, 0, surface.systemColorRenderbuffer, surface.colorFormat, system);
        surface.systemDepthBuffer = ResetSurface(nullptr, false, system);
        RegisterFramebuffer(surface.systemColorBuffer, surface.systemDepthBuffer, surface.systemFramebuffer);
    }

    DestroySurface(surface.resolvedColorBuffer);
    if (surface.msaaFramebuffer != 0 && surface.targetFramebuffer != 0)
    {
        // The resolved image is single-sampled whatever the target's rendering uses.
        RenderSurfaceDescription resolved = target;
        resolved.samples = 1;
        surface.resolvedColorBuffer =
            WrapGLObject(nullptr, true, surface.targetColorTexture, 0, surface.colorFormat, resolved);
        RegisterFramebuffer(surface.resolvedColorBuffer, nullptr, surface.targetFramebuffer);
    }
}

void DisplaySurfacesGLES::DestroyEngineSurfaces(OrvexDisplaySurfaceGLES& surface)
{
    ContextScope scope(surface.drawable, false);
    DestroySurface(surface.orvexColorBuffer);
    DestroySurface(surface.systemColorBuffer);
    DestroySurface(surface.orvexDepthBuffer);
    DestroySurface(surface.systemDepthBuffer);
    DestroySurface(surface.resolvedColorBuffer);
}

void DisplaySurfacesGLES::PreparePresent(OrvexDisplaySurfaceBase& record)
{
    ScopedDisplayDevice access;
    OrvexDisplaySurfaceGLES& surface = AsGLES(record);
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface.drawable == nullptr)
        return;
    const bool hasTarget = surface.targetFramebuffer != 0;
    {
        ContextScope scope(surface.drawable, false);
        if (UsesMultisampling(surface))
        {
            // The multisampled depth and stencil are not needed any more.
            const GLenum depthAndStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            GLES_CHK(BindFramebuffer(0, surface.msaaFramebuffer));
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 2, depthAndStencil));
            // A scissor the frame left on would cut the resolve short.
            const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
            if (scissor)
                GLES_CHK(gl->glDisable(GL_SCISSOR_TEST));
            GLES_CHK(BlitFramebuffer(surface.msaaFramebuffer,
                                     hasTarget ? surface.targetFramebuffer : surface.systemFramebuffer,
                                     int(surface.targetWidth), int(surface.targetHeight)));
            if (scissor)
                GLES_CHK(gl->glEnable(GL_SCISSOR_TEST));
        }
        if (surface.allowScreenshot != 0)
        {
            RenderSurfaceBase* captured = surface.resolvedColorBuffer != nullptr ? surface.resolvedColorBuffer
                                          : UsesMultisampling(surface)           ? surface.systemColorBuffer
                                                                                 : surface.orvexColorBuffer;
            surface.drawable->CaptureScreenshot(captured);
        }
    }
    if (hasTarget && surface.targetColorTexture != 0)
    {
        ContextScope scope(surface.drawable, true);
        if (surface.systemColorBuffer == nullptr || surface.systemDepthBuffer == nullptr)
        {
            std::fprintf(stderr,
                         "Assertion failed: (surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0), "
                         "function PreparePresentGLES\n");
            std::abort();
        }
        BlitDisplayToBackBuffer(surface.resolvedColorBuffer != nullptr ? surface.resolvedColorBuffer
                                                                       : surface.orvexColorBuffer,
                                surface.systemColorBuffer, surface.systemDepthBuffer);
    }
    if (m_DiscardSupported)
    {
        ContextScope scope(surface.drawable, false);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface.msaaFramebuffer != 0)
        {
            GLES_CHK(BindFramebuffer(0, surface.msaaFramebuffer));
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 3, all));
        }
        if (surface.targetFramebuffer != 0)
        {
            GLES_CHK(BindFramebuffer(0, surface.targetFramebuffer));
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 3, all));
        }
        GLES_CHK(BindFramebuffer(0, surface.systemFramebuffer));
        // Only where the system framebuffer has the depth renderbuffer: Mesa's software driver
        // drops the colour of a framebuffer whose missing attachments are invalidated.
        if (surface.targetFramebuffer == 0 && surface.msaaFramebuffer == 0)
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 2, all + 1));
    }
}
#undef GLES_CHK
} // namespace DisplaySurfacesGLESDetail

GfxDeviceGLES* GetGLESDeviceForDisplays()
{
    return dynamic_cast<GfxDeviceGLES*>(GetRealGfxDevice());
}

IDisplaySurfaces& GetDisplaySurfacesGLES()
{
    static DisplaySurfacesGLESDetail::DisplaySurfacesGLES s_Surfaces;
    return s_Surfaces;
}
