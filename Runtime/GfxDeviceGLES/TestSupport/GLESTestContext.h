#pragma once
// Test support for the OpenGL ES layer: a real GL context made current on the calling thread
// (Mesa renders it in software, headless), an offscreen framebuffer with pixel read-back, and a
// fixture that skips its tests when no EGL display can be opened at all.
//
//   class MyTest : public GLESContextTest {};
//   TEST_F(MyTest, Draws)
//   {
//       GLWrapperGLES& gl = InitWrapper(4);                      // ES 3.1 with extensions
//       GLESOffscreenTarget target(gl, 8, 8);
//       gl.Clear(GL_COLOR_BUFFER_BIT, ColorRGBA(1, 0, 0, 1), 1.0F, 0);
//       EXPECT_EQ(255, target.ReadPixels()[0]);
//   }

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h" // ScopedGraphicsCaps
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class GLESTestContext
{
public:
    // The newest OpenGL ES 3 context the driver has (else ES 2), current on this thread, with a
    // small pbuffer as its default framebuffer when the driver offers one. Null with the reason
    // when it cannot be made.
    static std::unique_ptr<GLESTestContext> Create(std::string& whyNot);
    // Whether some EGL display can be opened and initialised at all.
    static bool IsDisplayAvailable(std::string& whyNot);

    ~GLESTestContext();
    GLESTestContext(const GLESTestContext&) = delete;
    GLESTestContext& operator=(const GLESTestContext&) = delete;

    // Whether framebuffer 0 is a real (pbuffer) surface.
    bool HasDefaultFramebuffer() const { return m_Surface != nullptr; }
    void* Handle() const { return m_Context; }
    void MakeCurrent();
    // Leaves the calling thread without a current context, so that another thread can make this
    // one current.
    void ReleaseCurrent();

private:
    GLESTestContext() = default;

    void* m_Display = nullptr;
    void* m_Context = nullptr;
    void* m_Surface = nullptr;
};

// A framebuffer object of the given size with an RGBA8 colour and a depth-stencil renderbuffer, bound as the draw
// and read framebuffer through the wrapper while it lives. Deletes everything it made.
class GLESOffscreenTarget
{
public:
    GLESOffscreenTarget(GLWrapperGLES& gl, int width, int height);
    ~GLESOffscreenTarget();
    GLESOffscreenTarget(const GLESOffscreenTarget&) = delete;
    GLESOffscreenTarget& operator=(const GLESOffscreenTarget&) = delete;

    bool IsComplete() const { return m_Complete; }
    GLuint Framebuffer() const { return m_Framebuffer; }
    // RGBA bytes, bottom row first.
    std::vector<UInt8> ReadPixels();
    // The RGBA bytes of one pixel.
    std::vector<UInt8> ReadPixel(int x, int y);

private:
    GLWrapperGLES& m_GL;
    int m_Width, m_Height;
    GLuint m_Framebuffer = 0;
    GLuint m_Color = 0;
    GLuint m_DepthStencil = 0;
    bool m_Complete = false;
};

// Makes the process's command line the given switches (after a program name) while it lives;
// the command line is empty again afterwards.
//   ScopedCommandLine line({"-force-clamped"});
class ScopedCommandLine
{
public:
    explicit ScopedCommandLine(std::vector<std::string> arguments);
    ~ScopedCommandLine();
    ScopedCommandLine(const ScopedCommandLine&) = delete;
    ScopedCommandLine& operator=(const ScopedCommandLine&) = delete;

private:
    std::vector<std::string> m_Arguments;
    std::vector<const char*> m_Pointers;
};

// Creates an OpenGL ES context for each test and makes it current; skips the test, saying why,
// when no EGL display can be opened. A context that cannot be made on an open display fails.
// The capabilities record is restored after each test.
class GLESContextTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A wrapper initialised at the API level on the test's context (and reset, unless asked not
    // to), published as the current wrapper. What the initialisation prints is not shown.
    GLWrapperGLES& InitWrapper(int apiLevel, bool reset = true);

    std::unique_ptr<GLESTestContext> m_Context;
    std::unique_ptr<GLWrapperGLES> m_Wrapper;
    int m_ApiLevel = 0;

private:
    std::unique_ptr<ScopedGraphicsCaps> m_SavedCaps;
};
