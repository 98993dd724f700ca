/*
 * A device for tests that turns a small set of state calls into real GL calls, while surfaces and
 * framebuffer handling go through the same functions as the OpenGL ES layer. Clears and mipmap
 * generations are also noted in fields that tests can read. Surfaces and texture IDs made through
 * the New functions are kept in lists, and the destructor frees them. The wrapper and its context
 * must therefore outlive the device.
 */
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"

GLESTestDevice::GLESTestDevice(GLWrapperGLES& gl, void* contextKey) : m_GL(gl), m_State(gl)
{
    m_Renderer = kGfxRendererOpenGLES3x;
    // Set before the first MakeCurrent, so the contexts already have their device when the first
    // one is taken up.
    m_Contexts.SetFramebufferDevice(this);
    MakeContextCurrent(contextKey);
}

GLESTestDevice::~GLESTestDevice()
{
    m_Contexts.Destroy(m_GL);
    m_State.DeleteSamplers();
    m_State.constantBuffers.Clear();
    DataBufferPoolGLES::Destroy();
    ClearSparseTexturesGLES();
    for (TextureID texture : m_TextureIDs)
        DeleteTextureGLES(m_State, texture);
    // Covers textures hanging on a surface as well as its render buffers. The names are read from
    // the record, so the record is freed last.
    for (RenderSurfaceGLES* surface : m_Surfaces)
    {
        DeleteTextureGLES(m_State, surface->textureID);
        m_GL.DeleteRenderbuffer(surface->renderbuffer);
        m_GL.DeleteRenderbuffer(surface->stencilRenderbuffer);
        DeallocRenderSurface(surface);
    }
    m_GL.ResetState(nullptr);
}

void GLESTestDevice::MakeContextCurrent(void* contextKey)
{
    m_Contexts.MakeCurrent(m_GL, contextKey);
    // Texture bindings belong to a GL context, so what was tracked for the previous one no longer
    // holds after a switch.
    m_State.ResetTextureUnits();
    RenderSurfaceGLES* color = nullptr;
    RenderSurfaceGLES* depth = nullptr;
    Cache().OnContextCurrent(color, depth);
}

void GLESTestDevice::SetBlendState(const DeviceBlendState* state)
{
    const GfxBlendState& blend = state->sourceState;
    const UInt32 mask = blend.renderTargetWriteMask;
    // The mask runs from red in bit 8 down to alpha in bit 1: 15 writes everything, 14 everything
    // but alpha.
    m_GL.gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
    // All four factors have to match. When only the alpha pair differs, blending stays on for
    // colour too.
    const bool off = blend.srcBlend == 1 && blend.dstBlend == 0 && blend.srcBlendAlpha == 1 && blend.dstBlendAlpha == 0;
    if (off)
    {
        m_GL.Disable(kGLCapBlend);
        return;
    }
    m_GL.Enable(kGLCapBlend);
    m_GL.gl.glBlendFuncSeparate(
        GLTranslateGLES::BlendFactor(blend.srcBlend), GLTranslateGLES::BlendFactor(blend.dstBlend),
        GLTranslateGLES::BlendFactor(blend.srcBlendAlpha), GLTranslateGLES::BlendFactor(blend.dstBlendAlpha));
}

// With the test disabled GL writes no depth either, so the depth mask set at the end matters only
// while depthFunc is not 0.
void GLESTestDevice::SetDepthState(const DeviceDepthState* state)
{
    const GfxDepthState& depth = state->sourceState;
    if (depth.depthFunc == 0)
    {
        m_GL.Disable(kGLCapDepthTest);
    }
    else
    {
        m_GL.Enable(kGLCapDepthTest);
        m_GL.gl.glDepthFunc(GLTranslateGLES::CompareFunction(depth.depthFunc));
    }
    m_GL.gl.glDepthMask(depth.depthWrite != 0 ? GL_TRUE : GL_FALSE);
}

void GLESTestDevice::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    if (state->sourceState.stencilEnable != 0)
        m_GL.Enable(kGLCapStencilTest);
    else
        m_GL.Disable(kGLCapStencilTest);
    (void)stencilRef;
}

void GLESTestDevice::SetRasterState(const DeviceRasterState* state)
{
    m_GL.SetCullMode(state->sourceState.cullMode);
}

void GLESTestDevice::SetViewport(const RectInt& rect)
{
    GfxDeviceNull::SetViewport(rect);
    Cache().SetViewport(rect);
}

void GLESTestDevice::SetScissorRect(const RectInt& rect)
{
    // The state is asked before the base class call, which may change it, so GL is switched only
    // when scissoring was off. DisableScissor keeps the same order.
    if (!IsScissorEnabled())
        m_GL.Enable(kGLCapScissorTest);
    GfxDeviceNull::SetScissorRect(rect);
    Cache().SetScissor(rect);
}

void GLESTestDevice::DisableScissor()
{
    if (IsScissorEnabled())
        m_GL.Disable(kGLCapScissorTest);
    GfxDeviceNull::DisableScissor();
}

void GLESTestDevice::DeleteTexture(TextureID texture)
{
    DeleteTextureGLES(m_State, texture);
}

void GLESTestDevice::GenerateMipsOfPendingSurfaces()
{
    for (RenderSurfaceGLES* surface : pendingMipSurfaces)
    {
        if (const TextureRecordGLES* record = FindTextureGLES(surface->textureID))
            m_GL.GenerateMipmaps(record->texture, surface->dim);
        // Counts surfaces handled, not GL calls: of three pending surfaces with one lacking a
        // texture record, two get mipmaps and the counter rises by 3. A surface added twice is
        // handled twice.
        ++mipGenerations;
    }
    pendingMipSurfaces.clear();
}

void GLESTestDevice::AddPendingMipSurface(RenderSurfaceGLES* surface)
{
    pendingMipSurfaces.push_back(surface);
}

void GLESTestDevice::ClearWithStateOverride(bool color, bool depth, bool stencil, const ColorRGBA& colorValue,
                                            float depthValue, int stencilValue)
{
    // Recorded even when no buffer is chosen; the wrapper is then called with no bits set.
    clears.push_back(ClearRecord{color, depth, stencil});
    GLbitfield bits = 0;
    if (color)
    {
        // glClear obeys the write masks, so a mask left closed by an earlier state would keep old
        // contents. The masks are not put back here; the next SetBlendState or SetDepthState sets
        // colour and depth again.
        m_GL.gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth)
    {
        m_GL.gl.glDepthMask(GL_TRUE);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        m_GL.gl.glStencilMask(255);
        bits |= GL_STENCIL_BUFFER_BIT;
    }
    m_GL.Clear(bits, colorValue, depthValue, stencilValue);
}

void GLESTestDevice::DeleteSurfaceTexture(TextureID texture)
{
    DeleteTextureGLES(m_State, texture);
}

// The device owns the result, so a test must not free it. The cast relies on AllocRenderSurface
// providing room for a whole RenderSurfaceGLES, 44 bytes.
RenderSurfaceGLES* GLESTestDevice::NewSurface(bool color)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(AllocRenderSurface(color));
    m_Surfaces.push_back(surface);
    return surface;
}

TextureID GLESTestDevice::NewTextureID()
{
    m_TextureIDs.push_back(CreateTextureID());
    return m_TextureIDs.back();
}

RenderSurfaceGLES* GLESTestDevice::NewColorSurface(int width, int height, bool texture, int dimension, UInt32 flags,
                                                   int samples)
{
    RenderSurfaceGLES* surface = NewSurface(true);
    // With ID 0 the surface is backed by a render buffer instead of a texture.
    surface->textureID = texture ? NewTextureID() : 0;
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    surface->samples = samples;
    surface->dim = dimension;
    surface->flags = flags;
    // Comes last because the storage is made from the size, samples, dimension and flags set
    // above.
    CreateColorSurfaceGLES(m_State, surface, m_GL.GetTranslate().RenderTextureFormatRow(0, false));
    return surface;
}

RenderSurfaceGLES* GLESTestDevice::NewDepthSurface(int width, int height)
{
    RenderSurfaceGLES* surface = NewSurface(false);
    surface->width = width;
    surface->height = height;
    surface->depth = 1;
    surface->samples = 1;
    surface->dim = 2;
    CreateDepthSurfaceGLES(m_State, surface, m_GL.GetTranslate().DepthBufferFormatRow(2));
    return surface;
}

// Meant to be called once a test: InitWrapper replaces the wrapper that an earlier device still
// uses.
GLESTestDevice& GLESDeviceTest::MakeDevice()
{
    GLWrapperGLES& gl = InitWrapper(4);
    m_Device = std::make_unique<GLESTestDevice>(gl, m_Context->Handle());
    return *m_Device;
}

void GLESDeviceTest::TearDown()
{
    // The device's destructor makes GL calls through the wrapper, so it has to run before the base
    // class drops wrapper and context.
    m_Device.reset();
    GLESContextTest::TearDown();
}
