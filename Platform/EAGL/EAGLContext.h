#pragma once
// OpenGL ES contexts of the application, over EGL. A context is made for an API (2: OpenGL ES 2,
// 3: OpenGL ES 3) in a share group: contexts made with another context share its group and API,
// and with it textures, buffers and renderbuffers. One context is current per thread.
//
// The layer's drawable stands behind a renderbuffer: RenderbufferStorageFromDrawable gives the
// bound renderbuffer the layer's size and makes the layer's drawable, and PresentRenderbuffer
// shows the bound renderbuffer's contents on that drawable (a window, or a pbuffer when
// headless). Every context is made on the one EGL connection (EGLDisplayConnection).
//
//   std::shared_ptr<EAGLContext> context = EAGLContext::Create(3, nullptr);
//   EAGLContext::SetCurrent(context);
//   glBindRenderbuffer(GL_RENDERBUFFER, colour);
//   context->RenderbufferStorageFromDrawable(&layer);
//   ... draw into a framebuffer with `colour` attached ...
//   context->PresentRenderbuffer();

#include <memory>

class EAGLLayer;

// The objects a group of contexts shares; its identity is all the shell needs.
class EAGLSharegroup
{
public:
    explicit EAGLSharegroup(int api) : m_API(api) {}
    int GetAPI() const { return m_API; }
    // The first context made in the group: the one later contexts share with.
    void* GetShareContext() const { return m_ShareContext; }
    void SetShareContext(void* context) { m_ShareContext = context; }

private:
    int m_API;
    void* m_ShareContext = nullptr;
};

class EAGLContext
{
public:
    // A new context: with a share context, in its group and of its API; otherwise of the API in a
    // new group. Null when the API is not 2 or 3, or EGL cannot make such a context.
    static std::shared_ptr<EAGLContext> Create(int api, const EAGLContext* share);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    int GetAPI() const { return m_API; }
    const std::shared_ptr<EAGLSharegroup>& GetSharegroup() const { return m_Sharegroup; }
    void* GetHandle() const { return m_Context; }

    // Makes the context current on the calling thread (null: none) and keeps it alive while it is.
    static bool SetCurrent(const std::shared_ptr<EAGLContext>& context);
    static const std::shared_ptr<EAGLContext>& GetCurrent();

    // Gives the renderbuffer bound to GL_RENDERBUFFER the layer's pixel size as RGBA8 storage and
    // makes the layer's drawable; null detaches the bound renderbuffer from its layer. The context
    // must be current. False when nothing is bound or the drawable cannot be made.
    bool RenderbufferStorageFromDrawable(EAGLLayer* layer);
    // Shows the bound renderbuffer on its layer's drawable. The context must be current; the GL
    // bindings it touches are what they were afterwards. False when the bound renderbuffer has no
    // layer.
    bool PresentRenderbuffer();

private:
    EAGLContext() = default;
    // Current with the surface as its default framebuffer (EGL_NO_SURFACE: none).
    bool MakeCurrentWith(void* surface);

    int m_API = 0;
    void* m_Context = nullptr;
    std::shared_ptr<EAGLSharegroup> m_Sharegroup;
};
