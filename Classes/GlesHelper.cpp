/*
 * Forwards the shell's context and drawable calls to EAGL and keeps track of which context to go
 * back to. Switching comes in two forms: ScopedContextGLES ties it to a C++ scope, while
 * EnterContext and LeaveContext keep a stack, so that separate calls can nest. Attaching,
 * detaching and presenting go to the drawable's own context, whichever context was entered.
 */
#include "Classes/GlesHelper.h"

#include "Classes/DisplayManager.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"

bool ContextRenderbufferStorageFromDrawable(EAGLContext& context, EAGLLayer* layer)
{
    return context.RenderbufferStorageFromDrawable(layer);
}

// A null drawable is EAGL's way to release the storage bound from a layer.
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
    : m_Previous(EAGLContext::GetCurrent()), m_Context(context)
{
    // A null context, or one already current, makes the scope do nothing; the destructor repeats
    // the same test so that it undoes only a switch made here.
    if (m_Context != nullptr && m_Context != m_Previous)
        EAGLContext::SetCurrent(m_Context);
}

ScopedContextGLES::~ScopedContextGLES()
{
    if (m_Context != nullptr && m_Context != m_Previous)
        EAGLContext::SetCurrent(m_Previous);
}

DisplayDrawableGLES::DisplayDrawableGLES(EAGLLayer* layer, std::shared_ptr<EAGLContext> context, int api)
    : m_Layer(layer), m_Context(std::move(context)), m_API(api)
{
}

void DisplayDrawableGLES::EnterContext(bool main)
{
    std::shared_ptr<EAGLContext> context = main ? GetMainDisplayContextGLES() : m_Context;
    std::shared_ptr<EAGLContext> previous = EAGLContext::GetCurrent();
    if (context != nullptr && context != previous)
        EAGLContext::SetCurrent(context);
    // Pushed even when nothing was switched, so that each LeaveContext pops the entry of its own
    // EnterContext. Entering A while A is current stores (A, A), and leaving then switches
    // nothing.
    m_Entered.emplace_back(std::move(previous), std::move(context));
}

void DisplayDrawableGLES::LeaveContext()
{
    // A leave without a matching enter is ignored.
    if (m_Entered.empty())
        return;
    // The pair is moved out before pop_back destroys its element.
    auto [previous, context] = std::move(m_Entered.back());
    m_Entered.pop_back();
    // The previous context may be null, and then no context is current afterwards, as before the
    // enter.
    if (context != nullptr && context != previous)
        EAGLContext::SetCurrent(previous);
}

bool DisplayDrawableGLES::AttachColorStorage()
{
    if (m_Layer != nullptr)
    {
        m_Layer->SetOpaque(true);
        m_Layer->SetRetainedBacking(false);
        m_Layer->SetColorFormat("RGBA8");
    }
    return m_Context != nullptr && ContextRenderbufferStorageFromDrawable(*m_Context, m_Layer);
}

bool DisplayDrawableGLES::DetachColorStorage()
{
    return m_Context != nullptr && ContextDetachDrawable(*m_Context);
}

void DisplayDrawableGLES::PresentColorStorage()
{
    if (m_Context != nullptr)
        m_Context->PresentRenderbuffer();
}

void DisplayDrawableGLES::CaptureScreenshot(RenderSurfaceBase* color)
{
    CapturePendingScreenshot(color);
}
