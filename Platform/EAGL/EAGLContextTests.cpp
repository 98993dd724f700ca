/*
 * Runs contexts against a real EGL display: the rules of share groups, a frame's way from
 * renderbuffer to drawable, and the refusals when no renderbuffer is bound. GL calls act on the
 * thread's current context, so the tests that use GL make theirs current first. The fixture skips
 * a test when there is no display and leaves no context current after it.
 */
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EAGLGLFunctions.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Platform/EAGL/EGLDisplayConnection.h"

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include <vector>

namespace EAGLContextTests
{
class EAGLTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (EGLDisplayConnection::Get() == nullptr)
            GTEST_SKIP() << "No EGL display: " << EGLDisplayConnection::GetOpenError();
    }
    // The thread's current context is held by a shared pointer, so without this it would outlive
    // its test and still be current in the next. It also runs after a failed ASSERT has left the
    // test body early.
    void TearDown() override { EAGLContext::SetCurrent(nullptr); }
};

TEST_F(EAGLTest, ContextsOfOneGroupShareItsAPIAndOtherAPIsAreRefused)
{
    std::shared_ptr<EAGLContext> first = EAGLContext::Create(2, nullptr);
    ASSERT_NE(nullptr, first);
    // The share context's API replaces the requested one, so asking for 3 here succeeds and gives
    // 2.
    std::shared_ptr<EAGLContext> second = EAGLContext::Create(3, first.get());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(2, second->GetAPI());
    EXPECT_EQ(first->GetSharegroup(), second->GetSharegroup());
    // The same API without a share context still starts a new group.
    std::shared_ptr<EAGLContext> other = EAGLContext::Create(2, nullptr);
    ASSERT_NE(nullptr, other);
    EXPECT_NE(first->GetSharegroup(), other->GetSharegroup());
    for (int api : {0, 1, 4})
        EXPECT_EQ(nullptr, EAGLContext::Create(api, nullptr)) << api;

    EXPECT_TRUE(EAGLContext::SetCurrent(second));
    EXPECT_EQ(second, EAGLContext::GetCurrent());
    EXPECT_TRUE(EAGLContext::SetCurrent(nullptr));
    EXPECT_EQ(nullptr, EAGLContext::GetCurrent());
}

// The renderbuffer takes the layer's pixel size; what is drawn into it reaches the layer's
// drawable when presented, and the engine's framebuffer bindings are what they were.
TEST_F(EAGLTest, APresentedRenderbufferReachesTheDrawable)
{
    std::shared_ptr<EAGLContext> context = EAGLContext::Create(3, nullptr);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context));
    const EAGLGLFunctions& gl = GetEAGLGLFunctions();
    // The shared function table has no entries for the clear and renderbuffer creation calls, so
    // the test looks these up itself.
    auto clear = reinterpret_cast<PFNGLCLEARPROC>(eglGetProcAddress("glClear"));
    auto clearColor = reinterpret_cast<PFNGLCLEARCOLORPROC>(eglGetProcAddress("glClearColor"));
    auto genRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(eglGetProcAddress("glGenRenderbuffers"));

    EAGLLayer layer;
    layer.SetContentsScale(2.0F);
    // 12 x 8 at scale 2 gives 24 x 16 pixels, the size expected of both the storage and the
    // drawable.
    layer.SetBoundsSize(12.0F, 8.0F);
    GLuint renderbuffer = 0;
    genRenderbuffers(1, &renderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Storage goes to whichever renderbuffer is bound, so the bind above must come first; with
    // none bound the call returns false.
    ASSERT_TRUE(context->RenderbufferStorageFromDrawable(&layer));
    GLint width = 0;
    auto getParameter =
        reinterpret_cast<PFNGLGETRENDERBUFFERPARAMETERIVPROC>(eglGetProcAddress("glGetRenderbufferParameteriv"));
    getParameter(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(24, width);

    GLuint framebuffer = 0;
    gl.glGenFramebuffers(1, &framebuffer);
    gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    clearColor(0.0F, 1.0F, 0.0F, 1.0F);
    clear(GL_COLOR_BUFFER_BIT);
    // The layer is found through the GL_RENDERBUFFER binding, which attaching to the framebuffer
    // left in place.
    ASSERT_TRUE(context->PresentRenderbuffer());
    // The present is counted before the drawable is looked at, so this holds even when there is
    // none.
    EXPECT_EQ(1, layer.GetPresentCount());
    GLint bound = 0;
    // Presenting binds a framebuffer of its own for the copy, so the test's binding must have been
    // put back.
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(framebuffer), bound);

    std::vector<unsigned char> pixels;
    int drawableWidth = 0, drawableHeight = 0;
    // Skipping only here lets the size, count and binding checks run without a drawable too.
    if (EGLDisplayConnection::Get()->GetDrawableKind() == EGLDisplayConnection::kNone)
        GTEST_SKIP() << "Headless without pbuffers: the frame stays in the renderbuffer.";
    ASSERT_TRUE(layer.ReadDrawablePixels(pixels, drawableWidth, drawableHeight));
    EXPECT_EQ(24, drawableWidth);
    EXPECT_EQ(16, drawableHeight);
    // The clear colour (0, 1, 0, 1) reads back as opaque green; the first pixel stands for the
    // frame.
    EXPECT_EQ((std::vector<unsigned char>{0, 255, 0, 255}),
              std::vector<unsigned char>(pixels.begin(), pixels.begin() + 4));
    gl.glDeleteFramebuffers(1, &framebuffer);
}

TEST_F(EAGLTest, APresentWithoutAStorageBoundRenderbufferPresentsNothing)
{
    std::shared_ptr<EAGLContext> context = EAGLContext::Create(2, nullptr);
    ASSERT_NE(nullptr, context);
    ASSERT_TRUE(EAGLContext::SetCurrent(context));
    GetEAGLGLFunctions().glBindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(context->PresentRenderbuffer());
    // The check for a bound renderbuffer comes before the null layer is handled, so even detaching
    // fails here.
    EXPECT_FALSE(context->RenderbufferStorageFromDrawable(nullptr));
}
} // namespace EAGLContextTests
