#include "Platform/EAGL/EAGLContext.h"

#include "Platform/EAGL/EAGLGLFunctions.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Platform/EAGL/EGLDisplayConnection.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace EAGLContextDetail
{
thread_local std::shared_ptr<EAGLContext> t_Current;

template<typename Function>
void Resolve(Function& slot, const char* name)
{
    slot = reinterpret_cast<Function>(eglGetProcAddress(name));
}

EAGLGLFunctions LoadFunctions()
{
    EAGLGLFunctions f = {};
    Resolve(f.glGetIntegerv, "glGetIntegerv");
    Resolve(f.glBindRenderbuffer, "glBindRenderbuffer");
    Resolve(f.glRenderbufferStorage, "glRenderbufferStorage");
    Resolve(f.glGenFramebuffers, "glGenFramebuffers");
    Resolve(f.glDeleteFramebuffers, "glDeleteFramebuffers");
    Resolve(f.glBindFramebuffer, "glBindFramebuffer");
    Resolve(f.glFramebufferRenderbuffer, "glFramebufferRenderbuffer");
    Resolve(f.glBlitFramebuffer, "glBlitFramebuffer");
    Resolve(f.glIsEnabled, "glIsEnabled");
    Resolve(f.glEnable, "glEnable");
    Resolve(f.glDisable, "glDisable");
    Resolve(f.glFlush, "glFlush");
    Resolve(f.glFinish, "glFinish");
    Resolve(f.glReadPixels, "glReadPixels");
    Resolve(f.glPixelStorei, "glPixelStorei");
    Resolve(f.glReadBuffer, "glReadBuffer");
    return f;
}

GLuint BoundRenderbuffer()
{
    GLint name = 0;
    GetEAGLGLFunctions().glGetIntegerv(GL_RENDERBUFFER_BINDING, &name);
    return GLuint(name);
}
} // namespace EAGLContextDetail

const EAGLGLFunctions& GetEAGLGLFunctions()
{
    static const EAGLGLFunctions s_Functions = EAGLContextDetail::LoadFunctions();
    return s_Functions;
}

std::shared_ptr<EAGLContext> EAGLContext::Create(int api, const EAGLContext* share)
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    if (egl == nullptr)
        return nullptr;
    if (share != nullptr)
        api = share->m_API;
    if (api != 2 && api != 3)
        return nullptr;
    if (api == 3 && !egl->SupportsES3())
        return nullptr;
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return nullptr;
    std::shared_ptr<EAGLSharegroup> group =
        share != nullptr ? share->m_Sharegroup : std::make_shared<EAGLSharegroup>(api);
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, api, EGL_NONE};
    EGLContext handle = eglCreateContext(egl->GetDisplay(), egl->GetConfig(),
                                         static_cast<EGLContext>(group->GetShareContext()), attributes);
    if (handle == EGL_NO_CONTEXT)
        return nullptr;
    if (group->GetShareContext() == nullptr)
        group->SetShareContext(handle);
    std::shared_ptr<EAGLContext> context(new EAGLContext());
    context->m_API = api;
    context->m_Context = handle;
    context->m_Sharegroup = std::move(group);
    return context;
}

EAGLContext::~EAGLContext()
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    if (egl == nullptr || m_Context == nullptr)
        return;
    // The share group's first context may go while others still share with it: EGL keeps the
    // shared objects alive, but later contexts must not name it any more.
    if (m_Sharegroup != nullptr && m_Sharegroup->GetShareContext() == m_Context)
        m_Sharegroup->SetShareContext(nullptr);
    eglDestroyContext(egl->GetDisplay(), m_Context);
}

bool EAGLContext::SetCurrent(const std::shared_ptr<EAGLContext>& context)
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    if (egl == nullptr)
        return context == nullptr;
    if (context == nullptr)
    {
        eglMakeCurrent(egl->GetDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        EAGLContextDetail::t_Current.reset();
        return true;
    }
    if (!context->MakeCurrentWith(egl->GetIdleSurface()))
        return false;
    EAGLContextDetail::t_Current = context;
    return true;
}

const std::shared_ptr<EAGLContext>& EAGLContext::GetCurrent()
{
    return EAGLContextDetail::t_Current;
}

bool EAGLContext::MakeCurrentWith(void* surface)
{
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    EGLSurface eglSurface = surface != nullptr ? static_cast<EGLSurface>(surface) : EGL_NO_SURFACE;
    if (eglGetCurrentContext() == m_Context && eglGetCurrentSurface(EGL_DRAW) == eglSurface)
        return true;
    return eglMakeCurrent(egl->GetDisplay(), eglSurface, eglSurface, static_cast<EGLContext>(m_Context)) == EGL_TRUE;
}

bool EAGLContext::RenderbufferStorageFromDrawable(EAGLLayer* layer)
{
    const EAGLGLFunctions& gl = GetEAGLGLFunctions();
    const GLuint renderbuffer = EAGLContextDetail::BoundRenderbuffer();
    if (renderbuffer == 0)
        return false;
    if (layer == nullptr)
    {
        if (EAGLLayer* owner = EAGLLayer::FindByRenderbuffer(m_Sharegroup.get(), renderbuffer))
            owner->UnbindRenderbuffer();
        return true;
    }
    const int width = layer->GetPixelWidth();
    const int height = layer->GetPixelHeight();
    if (width < 1 || height < 1)
        return false;
    if (!layer->EnsureDrawable())
        return false;
    // Another layer that had this renderbuffer lets it go.
    if (EAGLLayer* owner = EAGLLayer::FindByRenderbuffer(m_Sharegroup.get(), renderbuffer))
        owner->UnbindRenderbuffer();
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    layer->BindRenderbuffer(m_Sharegroup, renderbuffer);
    return true;
}

bool EAGLContext::PresentRenderbuffer()
{
    const EAGLGLFunctions& gl = GetEAGLGLFunctions();
    EGLDisplayConnection* egl = EGLDisplayConnection::Get();
    EAGLLayer* layer = EAGLLayer::FindByRenderbuffer(m_Sharegroup.get(), EAGLContextDetail::BoundRenderbuffer());
    if (layer == nullptr || egl == nullptr)
        return false;
    // A window that is gone, or a display that went away, shows nothing more: EGL could wait for
    // ever on a dead connection. The application is ending.
    if (layer->GetWindow() != 0 && !(egl->CheckConnection() && egl->IsWindowAlive(layer->GetWindow())))
    {
        gl.glFlush();
        return false;
    }
    layer->CountPresent();
    if (layer->GetSurface() == nullptr)
    {
        // Headless without a drawable: the frame stays in the renderbuffer.
        gl.glFlush();
        return true;
    }

    GLint drawFramebuffer = 0, readFramebuffer = 0;
    gl.glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    gl.glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    const GLboolean scissor = gl.glIsEnabled(GL_SCISSOR_TEST);
    const GLboolean discard = gl.glIsEnabled(GL_RASTERIZER_DISCARD);

    // For the copy the drawable becomes this context's default framebuffer; framebuffer objects
    // are context state, so the engine's bindings survive the switches.
    if (!MakeCurrentWith(layer->GetSurface()))
        return false;
    GLuint source = 0;
    gl.glGenFramebuffers(1, &source);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    gl.glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, layer->GetRenderbuffer());
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (scissor)
        gl.glDisable(GL_SCISSOR_TEST);
    if (discard)
        gl.glDisable(GL_RASTERIZER_DISCARD);
    const int width = layer->GetDrawableWidth();
    const int height = layer->GetDrawableHeight();
    gl.glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Making the window current asked the server for its size, the call that most often meets a
    // server that just died. The driver's present never returns once its connection has failed
    // before it starts (it spins resending the image), so the connection is looked at once more;
    // a server dying during the present itself only fails that present.
    const bool connected = layer->GetWindow() == 0 || egl->CheckConnection();
    if (connected && !eglSwapBuffers(egl->GetDisplay(), static_cast<EGLSurface>(layer->GetSurface())))
    {
        const EGLint error = eglGetError();
        // The surface or its display cannot show frames any more (a lost context or display, a
        // window that is gone): for the application, the window closed.
        if (layer->GetWindow() != 0 && egl->CheckConnection() &&
            (error == EGL_BAD_NATIVE_WINDOW || error == EGL_BAD_SURFACE || error == EGL_CONTEXT_LOST ||
             error == EGL_BAD_DISPLAY || error == EGL_BAD_ALLOC))
            egl->MarkWindowUnusable(layer->GetWindow(), error);
    }

    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    gl.glDeleteFramebuffers(1, &source);
    if (scissor)
        gl.glEnable(GL_SCISSOR_TEST);
    if (discard)
        gl.glEnable(GL_RASTERIZER_DISCARD);
    // Between presents the context has no drawable: a layer may resize or go at any time.
    MakeCurrentWith(egl->GetIdleSurface());
    egl->ProcessEvents();
    return true;
}
