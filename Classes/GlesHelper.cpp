#include "Classes/GlesHelper.h"

#include "Classes/DisplayManager.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"

#include <cstdio>
#include <cstdlib>

namespace GlesHelperDetail
{
bool s_DiscardSupported = false;
bool s_MultisampleSupported = false;
bool s_PackedDepthStencilSupported = false;

// The GL entry points of the OpenGL ES device; null before it exists.
GLEntryPointsGLES* GL()
{
    GLWrapperGLES* wrapper = GetCurrentGLWrapper();
    return wrapper != nullptr ? &wrapper->gl : nullptr;
}

bool UsesMultisampling(const OrvexDisplaySurfaceGLES* surface)
{
    return s_MultisampleSupported && surface->msaaSampleCount > 1;
}

// Multisampled storage for the bound renderbuffer. An OpenGL ES 2 context would need the driver's
// multisample extension with discard too; no driver of this platform offers it, so multisampling
// stays off there (InitRenderingGLES).
void MultisampleStorage(GLEntryPointsGLES& gl, const OrvexDisplaySurfaceGLES* surface, GLenum format)
{
    if (surface->context != nullptr && surface->context->GetAPI() >= apiOpenGLES3)
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, surface->msaaSampleCount, format,
                                            GLsizei(surface->targetWidth), GLsizei(surface->targetHeight));
}

// The entry-point table falls back to the discard extension's name where the core call is missing.
void Invalidate(GLEntryPointsGLES& gl, GLenum target, GLsizei count, const GLenum* attachments)
{
    gl.glInvalidateFramebuffer(target, count, attachments);
}

RenderSurfaceDescription TargetDescription(const OrvexDisplaySurfaceBase* surface)
{
    RenderSurfaceDescription description;
    description.width = surface->targetWidth;
    description.height = surface->targetHeight;
    description.samples = unsigned(surface->msaaSampleCount > 1 ? surface->msaaSampleCount : 1);
    return description;
}

RenderSurfaceDescription SystemDescription(const OrvexDisplaySurfaceBase* surface)
{
    RenderSurfaceDescription description;
    description.width = surface->systemWidth;
    description.height = surface->systemHeight;
    return description;
}

void DestroySurface(RenderSurfaceBase*& surface)
{
    if (surface != nullptr)
        DestroyRenderSurface(surface);
    surface = nullptr;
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
} // namespace GlesHelperDetail

// Every GL call of the display code is checked where it is made.
#define GLES_CHK(call)                      \
    do                                      \
    {                                       \
        call;                               \
        CheckGLESError(__FILE__, __LINE__); \
    } while (0)

bool ContextRenderbufferStorageFromDrawable(EAGLContext& context, EAGLLayer* layer)
{
    return context.RenderbufferStorageFromDrawable(layer);
}

bool ContextDetachDrawable(EAGLContext& context)
{
    return context.RenderbufferStorageFromDrawable(nullptr);
}

std::shared_ptr<EAGLContext> CreateContextGLES(const EAGLContext* share, int api)
{
    return EAGLContext::Create(api, share);
}

void SetCurrentContextGLES(const std::shared_ptr<EAGLContext>& context)
{
    EAGLContext::SetCurrent(context);
}

std::shared_ptr<EAGLContext> GetCurrentContextGLES()
{
    return EAGLContext::GetCurrent();
}

ScopedContextGLES::ScopedContextGLES(const std::shared_ptr<EAGLContext>& context)
{
    Enter(context);
}

ScopedContextGLES::ScopedContextGLES(const OrvexDisplaySurfaceBase* surface)
{
    // Metal surfaces switch nothing.
    if (surface != nullptr && surface->api != apiMetal)
        Enter(static_cast<const OrvexDisplaySurfaceGLES*>(surface)->context);
}

void ScopedContextGLES::Enter(const std::shared_ptr<EAGLContext>& context)
{
    m_Previous = EAGLContext::GetCurrent();
    m_Context = context;
    if (m_Context != nullptr && m_Context != m_Previous)
        EAGLContext::SetCurrent(m_Context);
}

ScopedContextGLES::~ScopedContextGLES()
{
    if (m_Context != nullptr && m_Context != m_Previous)
        EAGLContext::SetCurrent(m_Previous);
}

void CheckGLESError(const char* file, int line)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr)
        return;
    const GLenum error = gl->glGetError();
    if (error != GL_NO_ERROR)
        PrintConsole("OpenGLES error 0x%04X in %s:%i\n", unsigned(error), file, line);
}

void InitRenderingGLES()
{
    using namespace GlesHelperDetail;
    const int api = GetSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        std::fprintf(stderr,
                     "Assertion failed: (api == apiOpenGLES2 || api == apiOpenGLES3), function InitRenderingGLES\n");
        std::abort();
    }
    if (api == apiOpenGLES3)
    {
        s_DiscardSupported = s_MultisampleSupported = s_PackedDepthStencilSupported = true;
        return;
    }
    s_DiscardSupported = QueryGLESExtension("GL_EXT_discard_framebuffer");
    s_MultisampleSupported = QueryGLESExtension("GL_APPLE_framebuffer_multisample");
    s_PackedDepthStencilSupported = QueryGLESExtension("GL_OES_packed_depth_stencil");
}

bool IsGLESDiscardSupported()
{
    return GlesHelperDetail::s_DiscardSupported;
}

bool IsGLESMultisampleSupported()
{
    return GlesHelperDetail::s_MultisampleSupported;
}

bool IsGLESPackedDepthStencilSupported()
{
    return GlesHelperDetail::s_PackedDepthStencilSupported;
}

void SetGLESMultisampleSupported(bool supported)
{
    GlesHelperDetail::s_MultisampleSupported = supported;
}

void CreateSystemRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    DestroySystemRenderingSurfaceGLES(surface);
    if (surface->layer != nullptr)
    {
        surface->layer->SetOpaque(true);
        surface->layer->SetRetainedBacking(false);
        surface->layer->SetColorFormat("RGBA8");
    }
    surface->colorFormat = GL_RGBA8;
    GLES_CHK(gl->glGenRenderbuffers(1, &surface->systemColorRenderbuffer));
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
    ContextRenderbufferStorageFromDrawable(*surface->context, surface->layer);
    GLES_CHK(gl->glGenFramebuffers(1, &surface->systemFramebuffer));
    GLES_CHK(BindGLFramebuffer(0, surface->systemFramebuffer));
    GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                           surface->systemColorRenderbuffer));
}

void DestroySystemRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, 0));
    GLES_CHK(BindGLFramebuffer(0, 0));
    if (surface->systemColorRenderbuffer != 0)
    {
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
        ContextDetachDrawable(*surface->context);
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, 0));
        GLES_CHK(GlesHelperDetail::DeleteRenderbuffer(*gl, surface->systemColorRenderbuffer));
    }
    // Without a target or multisample framebuffer the depth renderbuffer was the system
    // framebuffer's.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        GLES_CHK(GlesHelperDetail::DeleteRenderbuffer(*gl, surface->depthRenderbuffer));
    GLES_CHK(GlesHelperDetail::DeleteFramebuffer(*gl, surface->systemFramebuffer));
}

void CreateRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    DestroyRenderingSurfaceGLES(surface);
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight ||
        surface->useCVTextureCache != 0)
    {
        // No video texture cache exists here: the target is always a texture of our own.
        GLES_CHK(gl->glGenTextures(1, &surface->targetColorTexture));
        GLint previous = 0;
        GLES_CHK(gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous));
        GLES_CHK(gl->glBindTexture(GL_TEXTURE_2D, surface->targetColorTexture));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
        GLES_CHK(gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
        GLES_CHK(gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, GLsizei(surface->targetWidth),
                                  GLsizei(surface->targetHeight), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
        GLES_CHK(gl->glGenFramebuffers(1, &surface->targetFramebuffer));
        GLES_CHK(BindGLFramebuffer(0, surface->targetFramebuffer));
        GLES_CHK(gl->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                            surface->targetColorTexture, 0));
        GLES_CHK(gl->glBindTexture(GL_TEXTURE_2D, GLuint(previous)));
    }
    if (GlesHelperDetail::UsesMultisampling(surface))
    {
        GLES_CHK(gl->glGenRenderbuffers(1, &surface->msaaColorRenderbuffer));
        GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->msaaColorRenderbuffer));
        GLES_CHK(gl->glGenFramebuffers(1, &surface->msaaFramebuffer));
        GLES_CHK(BindGLFramebuffer(0, surface->msaaFramebuffer));
        GLES_CHK(GlesHelperDetail::MultisampleStorage(*gl, surface, surface->colorFormat));
        GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                               surface->msaaColorRenderbuffer));
    }
}

void DestroyRenderingSurfaceGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    if (surface->targetColorTexture != 0)
        GLES_CHK(gl->glDeleteTextures(1, &surface->targetColorTexture));
    surface->targetColorTexture = 0;
    GLES_CHK(BindGLFramebuffer(0, 0));
    GLES_CHK(BindGLFramebuffer(1, 0));
    surface->cvTextureCacheTexture = nullptr;
    surface->cvPixelBuffer = nullptr;
    surface->cvTextureCache = nullptr;
    GLES_CHK(GlesHelperDetail::DeleteFramebuffer(*gl, surface->targetFramebuffer));
    GLES_CHK(GlesHelperDetail::DeleteRenderbuffer(*gl, surface->msaaColorRenderbuffer));
    GLES_CHK(GlesHelperDetail::DeleteFramebuffer(*gl, surface->msaaFramebuffer));
}

void CreateDepthSurfaceGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    DestroyDepthSurfaceGLES(surface);
    if (surface->disableDepthAndStencil != 0)
        return;
    const bool packed = IsGLESPackedDepthStencilSupported();
    surface->depthFormat = packed ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24;
    GLES_CHK(gl->glGenRenderbuffers(1, &surface->depthRenderbuffer));
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->depthRenderbuffer));
    if (GlesHelperDetail::UsesMultisampling(surface))
        GLES_CHK(GlesHelperDetail::MultisampleStorage(*gl, surface, surface->depthFormat));
    else
        GLES_CHK(gl->glRenderbufferStorage(GL_RENDERBUFFER, surface->depthFormat, GLsizei(surface->targetWidth),
                                           GLsizei(surface->targetHeight)));
    const unsigned framebuffer = surface->msaaFramebuffer != 0     ? surface->msaaFramebuffer
                                 : surface->targetFramebuffer != 0 ? surface->targetFramebuffer
                                                                   : surface->systemFramebuffer;
    GLES_CHK(BindGLFramebuffer(0, framebuffer));
    GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                           surface->depthRenderbuffer));
    if (packed)
        GLES_CHK(gl->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                               surface->depthRenderbuffer));
}

void DestroyDepthSurfaceGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    GLES_CHK(GlesHelperDetail::DeleteRenderbuffer(*gl, surface->depthRenderbuffer));
}

void CreateOrvexRenderBuffersGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    if (GL() == nullptr || surface->context == nullptr)
        return;
    ScopedContextGLES scope(surface->context);
    unsigned framebuffer = surface->systemFramebuffer;
    unsigned texture = 0;
    unsigned renderbuffer = surface->systemColorRenderbuffer;
    if (surface->msaaFramebuffer != 0)
    {
        framebuffer = surface->msaaFramebuffer;
        renderbuffer = surface->msaaColorRenderbuffer;
    }
    else if (surface->targetFramebuffer != 0)
    {
        framebuffer = surface->targetFramebuffer;
        texture = surface->targetColorTexture;
        renderbuffer = 0;
    }
    const RenderSurfaceDescription target = TargetDescription(surface);
    surface->orvexColorBuffer =
        CreateGLESRenderSurface(surface->orvexColorBuffer, true, texture, renderbuffer, surface->colorFormat, target);
    if (surface->depthRenderbuffer != 0)
        surface->orvexDepthBuffer = CreateGLESRenderSurface(surface->orvexDepthBuffer, false, 0,
                                                            surface->depthRenderbuffer, surface->depthFormat, target);
    else
        surface->orvexDepthBuffer = ResetRenderSurface(surface->orvexDepthBuffer, false, target);
    RegisterGLESFramebuffer(surface->orvexColorBuffer, surface->orvexDepthBuffer, framebuffer);

    DestroySurface(surface->systemColorBuffer);
    DestroySurface(surface->systemDepthBuffer);
    if (surface->msaaFramebuffer != 0 || surface->targetFramebuffer != 0)
    {
        const RenderSurfaceDescription system = SystemDescription(surface);
        surface->systemColorBuffer =
            CreateGLESRenderSurface(nullptr, true, 0, surface->systemColorRenderbuffer, surface->colorFormat, system);
        surface->systemDepthBuffer = ResetRenderSurface(nullptr, false, system);
        RegisterGLESFramebuffer(surface->systemColorBuffer, surface->systemDepthBuffer, surface->systemFramebuffer);
    }

    DestroySurface(surface->resolvedColorBuffer);
    if (surface->msaaFramebuffer != 0 && surface->targetFramebuffer != 0)
    {
        // The resolved image is single-sampled whatever the target's rendering uses.
        RenderSurfaceDescription resolved = target;
        resolved.samples = 1;
        surface->resolvedColorBuffer =
            CreateGLESRenderSurface(nullptr, true, surface->targetColorTexture, 0, surface->colorFormat, resolved);
        RegisterGLESFramebuffer(surface->resolvedColorBuffer, nullptr, surface->targetFramebuffer);
    }
}

void DestroyOrvexRenderBuffersGLES(OrvexDisplaySurfaceGLES* surface)
{
    using GlesHelperDetail::DestroySurface;
    ScopedContextGLES scope(surface->context);
    DestroySurface(surface->orvexColorBuffer);
    DestroySurface(surface->systemColorBuffer);
    DestroySurface(surface->orvexDepthBuffer);
    DestroySurface(surface->systemDepthBuffer);
    DestroySurface(surface->resolvedColorBuffer);
}

void PreparePresentGLES(OrvexDisplaySurfaceGLES* surface)
{
    using namespace GlesHelperDetail;
    GLEntryPointsGLES* gl = GL();
    if (gl == nullptr || surface->context == nullptr)
        return;
    const bool hasTarget = surface->targetFramebuffer != 0;
    {
        ScopedContextGLES scope(surface->context);
        if (UsesMultisampling(surface))
        {
            // The multisampled depth and stencil are not needed any more.
            const GLenum depthAndStencil[] = {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
            GLES_CHK(BindGLFramebuffer(0, surface->msaaFramebuffer));
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 2, depthAndStencil));
            // A scissor the frame left on would cut the resolve short.
            const GLboolean scissor = gl->glIsEnabled(GL_SCISSOR_TEST);
            if (scissor)
                GLES_CHK(gl->glDisable(GL_SCISSOR_TEST));
            GLES_CHK(BlitGLFramebuffer(surface->msaaFramebuffer,
                                       hasTarget ? surface->targetFramebuffer : surface->systemFramebuffer,
                                       int(surface->targetWidth), int(surface->targetHeight)));
            if (scissor)
                GLES_CHK(gl->glEnable(GL_SCISSOR_TEST));
        }
        if (surface->allowScreenshot != 0)
        {
            RenderSurfaceBase* captured = surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                          : UsesMultisampling(surface)            ? surface->systemColorBuffer
                                                                                  : surface->orvexColorBuffer;
            CapturePendingScreenshot(captured);
        }
    }
    if (hasTarget && surface->targetColorTexture != 0)
    {
        ScopedContextGLES scope(GetMainDisplayContextGLES());
        if (surface->systemColorBuffer == nullptr || surface->systemDepthBuffer == nullptr)
        {
            std::fprintf(stderr,
                         "Assertion failed: (surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0), "
                         "function PreparePresentGLES\n");
            std::abort();
        }
        BlitDisplayToBackBuffer(surface->resolvedColorBuffer != nullptr ? surface->resolvedColorBuffer
                                                                        : surface->orvexColorBuffer,
                                surface->systemColorBuffer, surface->systemDepthBuffer);
    }
    if (IsGLESDiscardSupported())
    {
        ScopedContextGLES scope(surface->context);
        const GLenum all[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        if (surface->msaaFramebuffer != 0)
        {
            GLES_CHK(BindGLFramebuffer(0, surface->msaaFramebuffer));
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 3, all));
        }
        if (surface->targetFramebuffer != 0)
        {
            GLES_CHK(BindGLFramebuffer(0, surface->targetFramebuffer));
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 3, all));
        }
        GLES_CHK(BindGLFramebuffer(0, surface->systemFramebuffer));
        // Only where the system framebuffer has the depth renderbuffer: Mesa's software driver
        // drops the colour of a framebuffer whose missing attachments are invalidated.
        if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
            GLES_CHK(Invalidate(*gl, GL_FRAMEBUFFER, 2, all + 1));
    }
}

void PresentGLES(OrvexDisplaySurfaceGLES* surface)
{
    GLEntryPointsGLES* gl = GlesHelperDetail::GL();
    if (gl == nullptr || surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    ScopedContextGLES scope(surface->context);
    GLES_CHK(gl->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer));
    surface->context->PresentRenderbuffer();
}

void StartFrameRenderingGLES(OrvexDisplaySurfaceGLES*) {}

void EndFrameRenderingGLES(OrvexDisplaySurfaceGLES*) {}
