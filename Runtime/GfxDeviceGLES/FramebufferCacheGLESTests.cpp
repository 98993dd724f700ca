#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace FramebufferCacheTestsDetail
{
std::vector<GLenum> s_Invalidated;
void GL_APIENTRY RecordInvalidate(GLenum, GLsizei count, const GLenum* attachments)
{
    s_Invalidated.assign(attachments, attachments + count);
}

struct BlitCall
{
    GLint source[4];
    GLint destination[4];
    GLenum filter;
};
std::vector<BlitCall> s_Blits;
PFNGLBLITFRAMEBUFFERPROC s_RealBlit = nullptr;
void GL_APIENTRY RecordBlit(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0, GLint dy0, GLint dx1, GLint dy1,
                            GLbitfield mask, GLenum filter)
{
    s_Blits.push_back(BlitCall{{sx0, sy0, sx1, sy1}, {dx0, dy0, dx1, dy1}, filter});
    s_RealBlit(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
}

class FramebufferCacheOnDriver : public GLESDeviceTest
{
protected:
    int ColorRow() { return m_Wrapper->GetTranslate().RenderTextureFormatRow(0, false); }
    int DepthRow() { return m_Wrapper->GetTranslate().DepthBufferFormatRow(2); }

    RenderSurfaceGLES* Color(int width, int height, bool texture = true, int dimension = 2, UInt32 flags = 0,
                             int samples = 1)
    {
        return m_Device->NewColorSurface(width, height, texture, dimension, flags, samples);
    }
    RenderSurfaceGLES* Depth(int width, int height) { return m_Device->NewDepthSurface(width, height); }
};
} // namespace FramebufferCacheTestsDetail
using FramebufferCacheTestsDetail::FramebufferCacheOnDriver;

TEST_F(FramebufferCacheOnDriver, EqualSetupsShareOneFramebufferWhileMipLevelAndFaceMakeOthers)
{
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    RenderSurfaceGLES* color = Color(16, 16, true, 2, kSurfaceCreateMipmap);
    RenderSurfaceGLES* depth = Depth(16, 16);
    GLCallCounter calls(device.GL().gl);
    const RenderTargetSetup setup = MakeRenderTargetSetup(color, depth);
    const GLuint framebuffer = cache.GetFramebuffer(setup);
    RenderTargetSetup same = MakeRenderTargetSetup(color, depth);
    same.colorLoadAction[0] = 2;
    same.depthStoreAction = 1;
    EXPECT_EQ(framebuffer, cache.GetFramebuffer(same)) << "load and store actions are not part of the key";
    EXPECT_EQ(1, calls.Created(GLCallCounter::kFramebuffer));

    RenderTargetSetup mip = setup;
    mip.mipLevel = 1;
    RenderTargetSetup face = setup;
    face.cubemapFace = 2;
    RenderTargetSetup colorOnly = MakeRenderTargetSetup(color, nullptr);
    for (const RenderTargetSetup* other : {&mip, &face, &colorOnly})
        EXPECT_NE(framebuffer, cache.GetFramebuffer(*other));
    EXPECT_EQ(4, calls.Created(GLCallCounter::kFramebuffer));
    EXPECT_EQ(0, device.GL().GetInteger(GL_FRAMEBUFFER_BINDING)) << "making one leaves the binding as it was";

    device.GL().BindFramebuffer(0, framebuffer);
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), device.GL().gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    GLint info[10];
    device.GL().GetFramebufferInfo(info);
    EXPECT_EQ(std::vector<GLint>({8, 8, 8, 8, 24, 8, 0, 0, 0, 0}), std::vector<GLint>(info, info + 10));
    device.GL().BindFramebuffer(0, 0);
}

TEST_F(FramebufferCacheOnDriver, APlaceholderColourSurfaceMakesADepthOnlyKey)
{
    GLESTestDevice& device = MakeDevice();
    RenderSurfaceGLES* depth = Depth(8, 8);
    RenderSurfaceGLES* placeholder = device.NewSurface(true);
    SurfaceDescriptionGLES description;
    description.width = 8;
    description.height = 8;
    GLCallCounter calls(device.GL().gl);
    RenderSurfaceGLES* made = CreatePlaceholderSurface(device, false, description);
    EXPECT_TRUE(IsPlaceholderSurface(made));
    EXPECT_EQ(8, made->width);
    device.DeallocRenderSurface(made);
    InitSurfaceFromGLObject(device, placeholder, false, 2, 0, 0, 0, 0, description);
    EXPECT_TRUE(IsPlaceholderSurface(placeholder));
    CreateColorSurfaceGLES(device.State(), placeholder, ColorRow());
    EXPECT_EQ(0, calls.Created(GLCallCounter::kRenderbuffer) + calls.Created(GLCallCounter::kTexture))
        << "a placeholder never gets storage";
    EXPECT_EQ(RenderTargetKeyGLES::FromSetup(MakeRenderTargetSetup(nullptr, depth)),
              RenderTargetKeyGLES::FromSetup(MakeRenderTargetSetup(placeholder, depth)));
}

TEST_F(FramebufferCacheOnDriver, ACubeFaceBeyond5AttachesTheLastFace)
{
    GLESTestDevice& device = MakeDevice();
    RenderSurfaceGLES* cube = Color(16, 16, true, 4);
    RenderTargetSetup setup = MakeRenderTargetSetup(cube, nullptr);
    setup.cubemapFace = 7;
    device.GL().BindFramebuffer(0, device.Cache().GetFramebuffer(setup));
    GLint face = 0;
    device.GL().gl.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                         GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
    EXPECT_EQ(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, face);
    device.GL().BindFramebuffer(0, 0);
}

TEST_F(FramebufferCacheOnDriver, ReleasingASurfaceDeletesEveryFramebufferUsingItAndFallsBackToTheDefault)
{
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    RenderSurfaceGLES* released = Color(16, 16, true, 2, kSurfaceCreateMipmap);
    RenderSurfaceGLES* other = Color(16, 16);
    RenderSurfaceGLES* depth = Depth(16, 16);
    RenderTargetSetup withMip = MakeRenderTargetSetup(released, nullptr);
    withMip.mipLevel = 1;
    cache.GetFramebuffer(withMip);
    cache.GetFramebuffer(MakeRenderTargetSetup(released, nullptr));
    cache.GetFramebuffer(MakeRenderTargetSetup(other, depth));
    cache.SetRenderTarget(MakeRenderTargetSetup(released, depth));
    cache.PrepareTarget();
    const GLuint bound = cache.GetCurrentFramebuffer();
    ASSERT_NE(0u, bound);
    ASSERT_EQ(GLint(bound), device.GL().GetInteger(GL_FRAMEBUFFER_BINDING));
    const size_t before = cache.GetFramebufferCount();

    LogCapture log;
    log.ExpectError("RenderTexture warning: Destroying active render texture. Switching to main context.");
    GLCallCounter calls(device.GL().gl);
    cache.ReleaseSurface(released, &device.Contexts());
    EXPECT_EQ(3, calls.Count(kGLSlot_glDeleteFramebuffers));
    EXPECT_EQ(before - 3, cache.GetFramebufferCount());
    EXPECT_EQ(0, device.GL().GetInteger(GL_FRAMEBUFFER_BINDING)) << "the default framebuffer";
    EXPECT_EQ(1, calls.Count(kGLSlot_glDeleteTextures));
    EXPECT_TRUE(cache.IsActiveSetupValid());
    EXPECT_EQ(&cache.DefaultColor(), cache.GetActiveSetup().color[0]);
    EXPECT_EQ(&cache.DefaultColor(), cache.GetPendingSetup().color[0]);

    // A surface no setup uses goes quietly.
    cache.ReleaseSurface(other, &device.Contexts());
}

TEST_F(FramebufferCacheOnDriver, ASurfaceReleasedInAnotherContextLeavesThisContextsFramebuffersAtItsNextTurn)
{
    GLESTestDevice& device = MakeDevice();
    void* first = m_Context->Handle();
    void* second = static_cast<char*>(first) + 1; // a second record on the same GL context
    RenderSurfaceGLES* color = Color(8, 8);
    device.MakeContextCurrent(second);
    FramebufferCacheGLES& secondCache = device.Cache();
    secondCache.GetFramebuffer(MakeRenderTargetSetup(color, nullptr));
    device.MakeContextCurrent(first);
    device.Cache().GetFramebuffer(MakeRenderTargetSetup(color, nullptr));
    const size_t secondCount = secondCache.GetFramebufferCount();

    device.Cache().ReleaseSurface(color, &device.Contexts());
    EXPECT_EQ(secondCount, secondCache.GetFramebufferCount()) << "not while another context is current";
    GLCallCounter calls(device.GL().gl);
    device.MakeContextCurrent(second);
    EXPECT_EQ(secondCount - 1, secondCache.GetFramebufferCount());
    EXPECT_EQ(1, calls.Count(kGLSlot_glDeleteFramebuffers));
}

TEST_F(FramebufferCacheOnDriver, TheTargetIsBoundLazilyWithItsViewportAndScissor)
{
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    RenderSurfaceGLES* color = Color(32, 16);
    cache.GetColorFramebuffer(color); // made before: making it binds it for a moment
    GLCallCounter calls(device.GL().gl);
    cache.SetRenderTarget(MakeRenderTargetSetup(color, nullptr));
    EXPECT_EQ(RectInt({0, 0, 32, 16}), cache.GetRequestedViewport());
    cache.SetViewport(RectInt{2, 3, 4, 5});
    EXPECT_EQ(0, calls.Count(kGLSlot_glViewport) + calls.Count(kGLSlot_glBindFramebuffer));
    cache.PrepareTarget();
    EXPECT_EQ(1, calls.Count(kGLSlot_glViewport));
    EXPECT_EQ(1, calls.Count(kGLSlot_glScissor));
    GLint viewport[4] = {};
    device.GL().gl.glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(2, viewport[0]);
    EXPECT_EQ(5, viewport[3]);
    calls.Reset();
    cache.SetViewport(RectInt{2, 3, 4, 5});
    cache.PrepareTarget();
    EXPECT_EQ(0, calls.Total()) << "nothing pending, nothing changed";
    cache.SetViewport(RectInt{0, 0, 8, 8});
    EXPECT_EQ(1, calls.Count(kGLSlot_glViewport)) << "applied at once once the target is bound";
}

TEST_F(FramebufferCacheOnDriver, AFirstColourSurfaceWithoutASizeRendersIntoTheDefaultColour)
{
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    cache.DefaultColor().width = 24;
    cache.DefaultColor().height = 12;
    RenderSurfaceGLES* empty = device.NewSurface(true);
    cache.SetRenderTarget(MakeRenderTargetSetup(empty, nullptr));
    EXPECT_EQ(&cache.DefaultColor(), cache.GetPendingSetup().color[0]);
    EXPECT_EQ(RectInt({0, 0, 24, 12}), cache.GetRequestedViewport());
}

TEST_F(FramebufferCacheOnDriver, InvalidationNamesTheAttachmentsOfTheBoundFramebuffer)
{
    using namespace FramebufferCacheTestsDetail;
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    ScopedGLEntryPoint invalidate(device.GL().gl.glInvalidateFramebuffer, RecordInvalidate);
    const std::vector<GLenum> none;

    // The window-system framebuffer: depth and stencil only with a depth format.
    cache.PrepareTarget();
    ASSERT_EQ(0u, cache.GetCurrentFramebuffer());
    cache.Invalidate(1, true);
    EXPECT_EQ(std::vector<GLenum>({GL_COLOR}), s_Invalidated);
    cache.DefaultDepth().formatRow = DepthRow();
    cache.BindSetup(0, false);
    cache.PrepareTarget();
    cache.Invalidate(1, true);
    EXPECT_EQ(std::vector<GLenum>({GL_COLOR, GL_DEPTH, GL_STENCIL}), s_Invalidated);

    RenderSurfaceGLES* first = Color(8, 8);
    RenderSurfaceGLES* second = Color(8, 8);
    RenderTargetSetup setup = MakeRenderTargetSetup(first, Depth(8, 8));
    setup.color[1] = second;
    setup.colorCount = 2;
    cache.SetRenderTarget(setup);
    cache.PrepareTarget();
    cache.Invalidate(2, true);
    EXPECT_EQ(std::vector<GLenum>({GL_COLOR_ATTACHMENT1, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}), s_Invalidated);

    // Contents marked for discard go at the next switch.
    s_Invalidated.clear();
    MarkSurfaceForDiscard(cache, second);
    EXPECT_EQ(2, second->loadAction);
    cache.SetRenderTarget(MakeRenderTargetSetup(first, nullptr));
    EXPECT_EQ(std::vector<GLenum>({GL_COLOR_ATTACHMENT1}), s_Invalidated);
}

TEST_F(FramebufferCacheOnDriver, ContentsThatAreNotNeededAreInvalidatedOrClearedWhenTheTargetIsBound)
{
    using namespace FramebufferCacheTestsDetail;
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    ScopedGLEntryPoint invalidate(device.GL().gl.glInvalidateFramebuffer, RecordInvalidate);
    RenderSurfaceGLES* color = Color(8, 8);
    RenderSurfaceGLES* depth = Depth(8, 8);

    s_Invalidated.clear();
    color->loadAction = 2;
    depth->loadAction = 2;
    cache.SetRenderTarget(MakeRenderTargetSetup(color, depth));
    cache.PrepareTarget();
    EXPECT_EQ(std::vector<GLenum>({GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}), s_Invalidated);
    EXPECT_TRUE(device.clears.empty());
    EXPECT_EQ(0, color->loadAction) << "used once";

    // Without invalidation the contents are cleared instead, unless a clear of the whole target
    // is what comes first anyway.
    GetGraphicsCaps().gles.hasInvalidateFramebuffer = false;
    s_Invalidated.clear();
    color->loadAction = 2;
    depth->loadAction = 2;
    cache.SetRenderTarget(MakeRenderTargetSetup(color, depth));
    cache.PrepareTarget();
    ASSERT_EQ(1u, device.clears.size());
    EXPECT_TRUE(device.clears[0].color && device.clears[0].depth && device.clears[0].stencil);
    color->loadAction = 2;
    cache.SetRenderTarget(MakeRenderTargetSetup(color, depth));
    cache.Clear(kGfxClearColor, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    ASSERT_EQ(2u, device.clears.size()) << "one clear: the one asked for";
    EXPECT_TRUE(device.clears[1].color);
    EXPECT_FALSE(device.clears[1].depth);
    EXPECT_TRUE(s_Invalidated.empty());
}

TEST_F(FramebufferCacheOnDriver, SurfaceStorageFollowsTheDevicesSamplesAndStencilSupport)
{
    MakeDevice();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.maxSamples = 4;
    RenderSurfaceGLES* multisampled = Color(8, 8, false, 2, 0, 8);
    EXPECT_EQ(4, multisampled->samples);
    EXPECT_NE(0u, multisampled->renderbuffer);

    for (bool packed : {true, false})
    {
        caps.gles.hasPackedDepthStencil = packed;
        RenderSurfaceGLES* depth = Depth(8, 8);
        EXPECT_NE(0u, depth->renderbuffer);
        EXPECT_EQ(packed, depth->stencilRenderbuffer == 0) << "packed " << packed;
    }
}

TEST_F(FramebufferCacheOnDriver, SurfacesAroundGLObjectsAndSampledShadowMaps)
{
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    // The display's render buffer, made elsewhere: wrapped, nothing allocated.
    GLuint renderbuffer = gl.CreateRenderbuffer(1, ColorRow(), 8, 8);
    SurfaceDescriptionGLES description;
    description.width = 8;
    description.height = 8;
    description.samples = 16;
    description.backBuffer = true;
    GLCallCounter calls(gl.gl);
    RenderSurfaceGLES* display =
        InitSurfaceFromGLObject(device, nullptr, false, 2, 0, renderbuffer, GL_RGBA8, 0, description);
    EXPECT_EQ(0, calls.Created(GLCallCounter::kRenderbuffer) + calls.Created(GLCallCounter::kTexture));
    EXPECT_EQ(renderbuffer, display->renderbuffer);
    EXPECT_EQ(gl.GetTranslate().FormatFromInternalFormat(GL_RGBA8), display->formatRow);
    EXPECT_EQ(GetGraphicsCaps().gles.maxSamples, display->samples);
    EXPECT_EQ(1, display->backBuffer);
    device.DeallocRenderSurface(display);

    // An external texture gets a texture ID that names it.
    const GLuint external = gl.CreateTexture(2, ColorRow(), 1, 8, 8, 1);
    const TextureID id = RegisterExternalTexture(device, nullptr, external);
    ASSERT_NE(nullptr, FindTextureGLES(id));
    EXPECT_EQ(external, FindTextureGLES(id)->texture);
    EXPECT_EQ(0, RegisterExternalTexture(device, nullptr, 0)) << "no name, no ID";
    DeleteTextureGLES(device.State(), id);
    gl.DeleteRenderbuffer(renderbuffer);

    // A depth texture sampled as a shadow map compares with less-or-equal.
    RenderSurfaceGLES* shadow = device.NewSurface(false);
    shadow->textureID = device.NewTextureID();
    shadow->width = shadow->height = 8;
    shadow->samples = 1;
    shadow->dim = 2;
    shadow->flags = kSurfaceShadowMap;
    CreateDepthSurfaceGLES(device.State(), shadow, DepthRow());
    const TextureRecordGLES* record = FindTextureGLES(shadow->textureID);
    ASSERT_NE(nullptr, record);
    gl.BindTexture(record->texture, 2);
    GLint mode = 0;
    gl.gl.glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
    EXPECT_EQ(GL_COMPARE_REF_TO_TEXTURE, mode);
    gl.BindFramebuffer(0, device.Cache().GetDepthFramebuffer(shadow));
    EXPECT_EQ(GLenum(GL_FRAMEBUFFER_COMPLETE), gl.gl.glCheckFramebufferStatus(GL_FRAMEBUFFER));
    gl.BindFramebuffer(0, 0);
}

TEST_F(FramebufferCacheOnDriver, FramebufferBlitsCopyBetweenFramebuffersAndResolveBeforeScaling)
{
    using namespace FramebufferCacheTestsDetail;
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    FramebufferCacheGLES& cache = device.Cache();
    RenderSurfaceGLES* source = Color(8, 8);
    RenderSurfaceGLES* destination = Color(8, 8);
    const GLuint sourceFramebuffer = cache.GetColorFramebuffer(source);
    const GLuint destinationFramebuffer = cache.GetColorFramebuffer(destination);
    gl.BindFramebuffer(0, sourceFramebuffer);
    gl.Clear(GL_COLOR_BUFFER_BIT, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
    gl.BindFramebuffer(0, destinationFramebuffer);
    gl.Clear(GL_COLOR_BUFFER_BIT, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
    gl.BindFramebuffer(0, 0);

    s_RealBlit = gl.gl.glBlitFramebuffer;
    ScopedGLEntryPoint blit(gl.gl.glBlitFramebuffer, RecordBlit);
    s_Blits.clear();
    gl.CopyFramebuffer(sourceFramebuffer, 3, destinationFramebuffer, 8, 8, 0);
    ASSERT_EQ(1u, s_Blits.size());
    EXPECT_EQ(GLenum(GL_NEAREST), s_Blits[0].filter);
    EXPECT_EQ(0, gl.GetInteger(GL_DRAW_FRAMEBUFFER_BINDING)) << "bindings as they were";
    EXPECT_EQ(0, gl.GetInteger(GL_READ_FRAMEBUFFER_BINDING));
    gl.BindFramebuffer(0, destinationFramebuffer);
    std::vector<UInt8> pixel(4);
    gl.gl.glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    EXPECT_EQ(std::vector<UInt8>({255, 0, 0, 255}), pixel) << "the source's content, not the destination's own";
    gl.BindFramebuffer(0, 0);

    // A multisampled source scaled without scaled-resolve support: resolve, then scale.
    GetGraphicsCaps().gles.hasMSAABlitScaled = false;
    RenderSurfaceGLES* multisampled = Color(8, 8, false, 2, 0, 4);
    ASSERT_EQ(4, multisampled->samples);
    RenderSurfaceGLES* intermediate = Color(8, 8);
    RenderSurfaceGLES* large = Color(16, 16);
    s_Blits.clear();
    gl.BlitFramebuffer(cache.GetColorFramebuffer(multisampled), 3, cache.GetColorFramebuffer(large),
                       cache.GetColorFramebuffer(intermediate), 0, 0, 8, 8, 0, 0, 16, 16, 0);
    ASSERT_EQ(2u, s_Blits.size());
    EXPECT_EQ(GLenum(GL_NEAREST), s_Blits[0].filter);
    EXPECT_EQ(8, s_Blits[0].destination[2]);
    EXPECT_EQ(GLenum(GL_LINEAR), s_Blits[1].filter);
    EXPECT_EQ(16, s_Blits[1].destination[2]);

    s_Blits.clear();
    gl.BlitFramebuffer(cache.GetColorFramebuffer(multisampled), 3, cache.GetColorFramebuffer(intermediate), 0, 0, 0, 8,
                       8, 0, 0, 8, 8, 0);
    ASSERT_EQ(1u, s_Blits.size());
    EXPECT_EQ(GLenum(GL_NEAREST), s_Blits[0].filter) << "equal rectangles: a plain resolve";
}

TEST_F(FramebufferCacheOnDriver, TheContextTableReleasesEveryFramebufferItsCachesMade)
{
    GLWrapperGLES& gl = InitWrapper(4);
    GLCallCounter calls(gl.gl);
    {
        GLESTestDevice device(gl, m_Context->Handle());
        RenderSurfaceGLES* color = device.NewColorSurface(8, 8);
        device.Cache().SetRenderTarget(MakeRenderTargetSetup(color, nullptr));
        device.Cache().PrepareTarget();
        RenderSurfaceGLES* defaultColor = nullptr;
        RenderSurfaceGLES* defaultDepth = nullptr;
        device.Cache().SetupDefault(defaultColor, defaultDepth, kGLUnsetName);
        EXPECT_NE(0u, device.Cache().GetDefaultFramebuffer());
        device.Cache().GetTextureBlit(device);
    }
    EXPECT_EQ(0, calls.LiveObjects());
}

// A display's own framebuffer is handed out for its surfaces but stays its owner's: forgetting the
// surfaces drops the framebuffers the cache made for them and only forgets the external one.
TEST_F(FramebufferCacheOnDriver, ExternalFramebuffersAreHandedOutAndForgottenButNeverDeleted)
{
    GLESTestDevice& device = MakeDevice();
    FramebufferCacheGLES& cache = device.Cache();
    auto isFramebuffer = reinterpret_cast<PFNGLISFRAMEBUFFERPROC>(ResolveGLEntryPoint("glIsFramebuffer"));
    auto isRenderbuffer = reinterpret_cast<PFNGLISRENDERBUFFERPROC>(ResolveGLEntryPoint("glIsRenderbuffer"));
    RenderSurfaceGLES* color = Color(8, 8, false);
    RenderSurfaceGLES* depth = Depth(8, 8);
    const GLuint external = device.GL().CreateFramebuffer();
    // A name becomes a framebuffer object when it is first bound.
    device.GL().BindFramebuffer(0, external);
    device.GL().BindFramebuffer(0, 0);
    cache.RegisterExternalFramebuffer(MakeRenderTargetSetup(color, depth), external);
    EXPECT_TRUE(cache.IsExternalFramebuffer(external));
    EXPECT_EQ(external, cache.GetFramebuffer(MakeRenderTargetSetup(color, depth)));
    const GLuint made = cache.GetFramebuffer(MakeRenderTargetSetup(color, nullptr));
    ASSERT_NE(external, made);

    cache.ForgetSurface(*color);
    EXPECT_FALSE(cache.IsExternalFramebuffer(external));
    EXPECT_TRUE(isFramebuffer(external));
    EXPECT_FALSE(isFramebuffer(made));
    // The surface's own GL objects are left to their owner.
    EXPECT_TRUE(isRenderbuffer(color->renderbuffer));
    EXPECT_NE(external, cache.GetFramebuffer(MakeRenderTargetSetup(color, depth)));

    cache.RegisterExternalFramebuffer(MakeRenderTargetSetup(color, nullptr), external);
    cache.Destroy();
    EXPECT_TRUE(isFramebuffer(external));
    GLuint name = external;
    device.GL().DeleteFramebuffer(name, 0);
}
