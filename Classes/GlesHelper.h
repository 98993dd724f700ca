#pragma once
// The shell's side of an OpenGL ES display: the EAGL context helpers (context creation with a
// share group, current-context switching, drawable storage) and the drawable through which the
// device's back end reaches a display's window layer and context. The render surface itself (its
// framebuffers, renderbuffers, target texture and the engine's surfaces around them) is the
// back end's, made and presented through IDisplaySurfaces (Runtime/GfxDevice/DisplaySurfaces.h).
// Main thread only.

#include "Runtime/GfxDevice/DisplaySurfaces.h"

#include <memory>
#include <utility>
#include <vector>

class EAGLContext;
class EAGLLayer;

// --- Context helpers -------------------------------------------------------------------------
bool ContextRenderbufferStorageFromDrawable(EAGLContext& context, EAGLLayer* layer);
bool ContextDetachDrawable(EAGLContext& context);
// With a share context: its API and share group; otherwise the API in a new group.
std::shared_ptr<EAGLContext> CreateContextGLES(const EAGLContext* share, int api);
void SetCurrentContextGLES(const std::shared_ptr<EAGLContext>& context);
std::shared_ptr<EAGLContext> GetCurrentContextGLES();

// Makes a context current for a scope and restores the previous one when they differ.
class ScopedContextGLES
{
public:
    explicit ScopedContextGLES(const std::shared_ptr<EAGLContext>& context);
    ~ScopedContextGLES();
    ScopedContextGLES(const ScopedContextGLES&) = delete;
    ScopedContextGLES& operator=(const ScopedContextGLES&) = delete;

private:
    std::shared_ptr<EAGLContext> m_Previous;
    std::shared_ptr<EAGLContext> m_Context;
};

// A display's window layer (the view keeps it) and its context, as the back end draws into them.
class DisplayDrawableGLES : public IDisplayDrawable
{
public:
    DisplayDrawableGLES(EAGLLayer* layer, std::shared_ptr<EAGLContext> context, int api);

    int GetAPI() const override { return m_API; }
    void* GetNativeLayer() const override { return m_Layer; }
    void EnterContext(bool main) override;
    void LeaveContext() override;
    // The layer is opaque, not retained and RGBA8 before its storage is attached.
    bool AttachColorStorage() override;
    bool DetachColorStorage() override;
    void PresentColorStorage() override;
    void CaptureScreenshot(RenderSurfaceBase* color) override;

    EAGLLayer* GetLayer() const { return m_Layer; }
    const std::shared_ptr<EAGLContext>& GetContext() const { return m_Context; }

private:
    EAGLLayer* m_Layer;
    std::shared_ptr<EAGLContext> m_Context;
    int m_API;
    // Per entered scope: the context current before it and the one it made current.
    std::vector<std::pair<std::shared_ptr<EAGLContext>, std::shared_ptr<EAGLContext>>> m_Entered;
};
