/*
 * Supplies tests with a real OpenGL ES context through EGL, a framebuffer to draw into and read
 * back, a temporary command line, and the fixture that ties context and wrapper together. One EGL
 * display is opened on first use and shared by every context. The fixture checks the display,
 * creates the context, and only then can InitWrapper load and reset a wrapper on it. Teardown runs
 * the other way, since GL calls need the context to be current.
 */
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"

#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Tools/TestSupport/LogCapture.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace GLESTestContextDetail
{
// The display stays initialised for the life of the test process: initialising it loads the
// driver, which is slow, and the driver keeps what it allocated for the display until then.
std::once_flag s_DisplayOnce;
// Written only inside the call_once, as is s_DisplayError. It stays EGL_NO_DISPLAY when both
// attempts fail.
EGLDisplay s_Display = EGL_NO_DISPLAY;
std::string s_DisplayError;

void OpenDisplay()
{
    // Headless first: Mesa's surfaceless platform needs no window system.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // Both tests are needed: eglGetProcAddress may return a pointer for a function whose platform
    // is not supported, so the pointer alone proves nothing.
    if (getPlatformDisplay != nullptr && HasBlankSeparatedName(clientExtensions, "EGL_MESA_platform_surfaceless"))
    {
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
        {
            s_Display = display;
            return;
        }
    }
    // Reached also when the surfaceless platform is listed but its display does not initialise.
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr))
    {
        s_Display = display;
        return;
    }
    s_DisplayError = "no EGL display could be opened (neither Mesa's surfaceless platform nor the default "
                     "display); install the EGL and Mesa driver packages of Tools/setup/install-deps.sh";
}

// A failed opening is remembered like a successful one: later calls do not try again but report
// the same reason. whyNot is left alone on success.
EGLDisplay Display(std::string& whyNot)
{
    std::call_once(s_DisplayOnce, OpenDisplay);
    if (s_Display == EGL_NO_DISPLAY)
        whyNot = s_DisplayError;
    return s_Display;
}

// Asks for one config with at least these channel sizes. A surfaceType of 0 asks for no surface
// support at all and replaces EGL's default, which demands window support.
bool ChooseConfig(EGLDisplay display, EGLint renderableType, EGLint surfaceType, EGLConfig& config)
{
    const EGLint attributes[] = {EGL_RENDERABLE_TYPE,
                                 renderableType,
                                 EGL_SURFACE_TYPE,
                                 surfaceType,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_STENCIL_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked before
    // config is used.
    return eglChooseConfig(display, attributes, &config, 1, &count) && count > 0;
}
} // namespace GLESTestContextDetail

bool GLESTestContext::IsDisplayAvailable(std::string& whyNot)
{
    return GLESTestContextDetail::Display(whyNot) != EGL_NO_DISPLAY;
}

std::unique_ptr<GLESTestContext> GLESTestContext::Create(std::string& whyNot)
{
    using namespace GLESTestContextDetail;
    EGLDisplay display = Display(whyNot);
    if (display == EGL_NO_DISPLAY)
        return nullptr;
    // The bound API is a per-thread setting that decides which kind of context eglCreateContext
    // makes, so it has to be set first.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
    {
        whyNot = "EGL cannot bind the OpenGL ES API";
        return nullptr;
    }

    std::unique_ptr<GLESTestContext> context(new GLESTestContext());
    // Set before anything can fail, because the destructor does nothing without a display. From
    // here each early return releases what was made so far.
    context->m_Display = display;
    for (int major : {3, 2})
    {
        const EGLint renderable = major == 3 ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_ES2_BIT;
        EGLConfig config = nullptr;
        const bool withSurface = ChooseConfig(display, renderable, EGL_PBUFFER_BIT, config);
        // Falls back in steps: a config with pbuffer support, then one with any surface support,
        // then no config at all. Only the first leads to a pbuffer.
        if (!withSurface && !ChooseConfig(display, renderable, 0, config))
            config = EGL_NO_CONFIG_KHR;
        // The version is a minimum: asked for 3, a driver may return a later compatible version
        // such as 3.2.
        const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, major, EGL_NONE};
        EGLContext handle = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
        if (handle == EGL_NO_CONTEXT)
            continue;
        context->m_Context = handle;
        if (withSurface)
        {
            const EGLint size[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_NONE};
            EGLSurface surface = eglCreatePbufferSurface(display, config, size);
            // A pbuffer that cannot be made is not an error. The context is then made current
            // without a surface, and HasDefaultFramebuffer answers false.
            context->m_Surface = surface != EGL_NO_SURFACE ? surface : nullptr;
        }
        if (!eglMakeCurrent(display, context->m_Surface, context->m_Surface, handle))
        {
            whyNot = "the OpenGL ES context could not be made current";
            return nullptr;
        }
        return context;
    }
    whyNot = "EGL created no OpenGL ES 3 or 2 context";
    return nullptr;
}

GLESTestContext::~GLESTestContext()
{
    if (m_Display == nullptr)
        return;
    // Released first because EGL puts off destroying a context while it is current. Another
    // context current on this thread is left in place.
    if (eglGetCurrentContext() == m_Context)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_Surface != nullptr)
        eglDestroySurface(m_Display, m_Surface);
    if (m_Context != nullptr)
        eglDestroyContext(m_Display, m_Context);
}

void GLESTestContext::MakeCurrent()
{
    eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context);
}

void GLESTestContext::ReleaseCurrent()
{
    if (eglGetCurrentContext() == m_Context)
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// Needs the wrapper's context to be current, as do reading and destruction.
GLESOffscreenTarget::GLESOffscreenTarget(GLWrapperGLES& gl, int width, int height)
    : m_GL(gl), m_Width(width), m_Height(height)
{
    GLEntryPointsGLES& api = gl.gl;
    api.glGenRenderbuffers(1, &m_Color);
    api.glBindRenderbuffer(GL_RENDERBUFFER, m_Color);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api.glGenRenderbuffers(1, &m_DepthStencil);
    api.glBindRenderbuffer(GL_RENDERBUFFER, m_DepthStencil);
    api.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    api.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_Framebuffer = gl.CreateFramebuffer();
    // Bound before attaching, because GL_FRAMEBUFFER in the calls below means the draw framebuffer
    // binding. Index 1 is the read binding that ReadPixels uses.
    gl.BindFramebuffer(0, m_Framebuffer);
    gl.BindFramebuffer(1, m_Framebuffer);
    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Color);
    api.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_DepthStencil);
    // An incomplete framebuffer does not stop construction; a test has to ask IsComplete.
    m_Complete = api.glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // The viewport belongs to the context, not to the framebuffer, so it does not follow the new
    // size by itself.
    api.glViewport(0, 0, width, height);
}

GLESOffscreenTarget::~GLESOffscreenTarget()
{
    m_GL.DeleteFramebuffer(m_Framebuffer, 0);
    m_GL.gl.glDeleteRenderbuffers(1, &m_Color);
    m_GL.gl.glDeleteRenderbuffers(1, &m_DepthStencil);
}

std::vector<UInt8> GLESOffscreenTarget::ReadPixels()
{
    // Four bytes a pixel, so an 8 by 4 target gives 128 bytes. Widening before the multiplication
    // keeps it out of int range limits.
    std::vector<UInt8> pixels(size_t(m_Width) * size_t(m_Height) * 4);
    m_GL.BindFramebuffer(1, m_Framebuffer);
    // Rows must be packed without gaps to fit the vector. With an alignment of 8 left by a test, a
    // row of 3 pixels would take 16 bytes instead of 12 and run past the end.
    m_GL.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_GL.gl.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// x and y count from the bottom left corner and are not checked against the size.
std::vector<UInt8> GLESOffscreenTarget::ReadPixel(int x, int y)
{
    std::vector<UInt8> pixel(4);
    m_GL.BindFramebuffer(1, m_Framebuffer);
    m_GL.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_GL.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

ScopedCommandLine::ScopedCommandLine(std::vector<std::string> arguments) : m_Arguments(std::move(arguments))
{
    m_Arguments.insert(m_Arguments.begin(), "test");
    // Pointers are taken only after the insertion above, which moves the strings. They point into
    // m_Arguments, so that vector must not change afterwards.
    for (const std::string& argument : m_Arguments)
        m_Pointers.push_back(argument.c_str());
    ParseCommandLine(int(m_Pointers.size()), m_Pointers.data());
}

ScopedCommandLine::~ScopedCommandLine()
{
    ParseCommandLine(0, nullptr);
}

void GLESContextTest::SetUp()
{
    std::string whyNot;
    // The skip returns from SetUp. GoogleTest then leaves out the test body but still runs
    // TearDown, which copes because resetting an empty pointer does nothing.
    if (!GLESTestContext::IsDisplayAvailable(whyNot))
        GTEST_SKIP() << "OpenGL ES tests skipped: " << whyNot;
    m_Context = GLESTestContext::Create(whyNot);
    ASSERT_NE(nullptr, m_Context) << whyNot;
    m_SavedCaps = std::make_unique<ScopedGraphicsCaps>();
}

void GLESContextTest::TearDown()
{
    // The wrapper goes before the context, so that any GL call made while destroying it still has
    // one.
    m_Wrapper.reset();
    m_Context.reset();
    m_SavedCaps.reset();
}

// A second call in a test replaces the wrapper, and references from the first call then dangle.
GLWrapperGLES& GLESContextTest::InitWrapper(int apiLevel, bool reset)
{
    m_Wrapper = std::make_unique<GLWrapperGLES>();
    m_ApiLevel = apiLevel;
    // The detection's console lines are the subject of their own tests, not of every test.
    LogCapture quiet;
    m_Wrapper->Init(m_ApiLevel);
    if (reset)
        m_Wrapper->ResetState(nullptr);
    return *m_Wrapper;
}
