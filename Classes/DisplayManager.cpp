/*
 * Gives each screen a connection with its window, view, drawable and render surface, and drives
 * the surfaces through the frame. The manager registers the known screens when it is built and
 * then follows the connect and disconnect notifications. A surface is made lazily: RecreateSurface
 * calls InitRendering, measures the view, lets DecideSurfaceRecreation compare the request with
 * the surface record, and passes the result to the device's IDisplaySurfaces. That interface may
 * be null, in which case a connection still gets a plain record and the frame steps do nothing.
 * The frame steps skip connections without a surface.
 */
#include "Classes/DisplayManager.h"

#include "Classes/MetalHelper.h"
#include "Classes/OrvexAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/OrvexView.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Platform/EAGL/MetalLayerWindow.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/QuartzCore/MetalLayer.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace DisplayManagerDetail
{
// Made by Initialize or by the first Instance call, and owned here until Destroy.
DisplayManager* s_Instance = nullptr;
// Holds a reference of its own, so the context lives at least until another one, or null, is set.
std::shared_ptr<EAGLContext> s_MainSharedContext;

} // namespace DisplayManagerDetail

// The comparisons must come before the assignments, because the record still describes the
// existing buffers at that point. Example: system and target are 1000x500 and the request has
// renderW 500 and renderH -1. The width differs from 500 and the height still equals the system's,
// so target and depth are re-created and the record's target becomes 500x500. The system buffer
// stays if it exists and the screen size is unchanged.
SurfaceRecreation DecideSurfaceRecreation(OrvexDisplaySurfaceBase& record, const RenderingSurfaceParams& request,
                                          float systemWidth, float systemHeight, bool multisampleSupported,
                                          bool systemBufferExists)
{
    const bool systemSizeChanged =
        float(record.systemWidth) != systemWidth || float(record.systemHeight) != systemHeight;
    // Without multisample support the requested count is ignored here and stored as 0 below, so
    // asking for samples does not re-create the buffers on each request.
    const bool msaaChanged = multisampleSupported && record.msaaSampleCount != request.msaaSampleCount;
    const bool widthMismatch = request.renderW > 0 ? record.targetWidth != unsigned(request.renderW)
                                                   : record.targetWidth != record.systemWidth;
    const bool heightMismatch = request.renderH > 0 ? record.targetHeight != unsigned(request.renderH)
                                                    : record.targetHeight != record.systemHeight;
    SurfaceRecreation result;
    if (widthMismatch || heightMismatch || systemSizeChanged)
    {
        result.target = result.depth = true;
    }
    else
    {
        // At an unchanged size the two buffers are judged apart: a new sample count affects both,
        // the texture cache choice only the target, and the depth switch only the depth buffer.
        result.target = msaaChanged || record.useCVTextureCache != request.useCVTextureCache;
        result.depth = msaaChanged || record.disableDepthAndStencil != request.disableDepthAndStencil;
    }

    record.disableDepthAndStencil = request.disableDepthAndStencil;
    record.systemWidth = unsigned(systemWidth);
    record.systemHeight = unsigned(systemHeight);
    record.targetWidth = request.renderW > 0 ? unsigned(request.renderW) : record.systemWidth;
    record.targetHeight = request.renderH > 0 ? unsigned(request.renderH) : record.systemHeight;
    record.msaaSampleCount = multisampleSupported ? request.msaaSampleCount : 0;
    record.useCVTextureCache = request.useCVTextureCache;
    record.srgb = request.srgb;

    // A missing system buffer forces its creation even when no size changed, as on a display's
    // first request.
    result.system = systemSizeChanged || !systemBufferExists;
    result.buffers = result.system || result.target || result.depth;
    return result;
}

// --- DisplayConnection -----------------------------------------------------------------------

DisplayConnection::DisplayConnection(Screen* screen) : m_Screen(screen)
{
    // The stand-in screen has one mode, its preferred one, and no overscan.
    if (screen != nullptr)
    {
        m_ScreenWidth = float(screen->GetPixelWidth());
        m_ScreenHeight = float(screen->GetPixelHeight());
    }
}

// The device destroys the surface's buffers first, while the drawable they belong to still exists.
// m_Window and m_View are not deleted through these pointers; only the owned pair is, the view
// before its window.
DisplayConnection::~DisplayConnection()
{
    IDisplaySurfaces* surfaces = GetDisplaySurfaces();
    if (m_Surface != nullptr && surfaces != nullptr)
        surfaces->DestroyDisplaySurface(*m_Surface);
    // The context goes with the drawable, after the objects it owned.
    m_Surface.reset();
    m_Drawable.reset();
    m_MetalDrawable.reset();
    m_OwnedView.reset();
    m_OwnedWindow.reset();
}

void DisplayConnection::CreateWithWindowAndView(Window* window, View* view)
{
    m_Window = window;
    m_View = view;
    if (view != nullptr)
    {
        // Rounds in points before scaling, so the pixel size is a whole number of points: a width
        // of 99.6 at scale 2 gives 200, not 199.2.
        const float scale = view->GetContentScaleFactor();
        m_ScreenWidth = std::round(view->GetBounds().width) * scale;
        m_ScreenHeight = std::round(view->GetBounds().height) * scale;
    }
}

void DisplayConnection::CreateView(bool useForRendering, bool showRightAway)
{
    if (m_Screen == &Screen::Main())
    {
        ReportShellAssertion("DisplayConnection for mainScreen should be created with createWithWindow:andView:");
        return;
    }
    // A connection that already has a view keeps it, so repeated calls make no second window.
    if (m_View != nullptr)
        return;
    const Rect bounds{0.0F, 0.0F, m_Screen->GetWidth(), m_Screen->GetHeight()};
    m_OwnedWindow = std::make_unique<Window>(bounds, m_Screen);
    if (useForRendering)
        m_OwnedView = std::make_unique<OrvexRenderingView>(bounds);
    else
        m_OwnedView = std::make_unique<View>(bounds);
    // Must precede CreateWithWindowAndView, which reads the view's scale to work out the size in
    // pixels.
    m_OwnedView->SetContentScaleFactor(ScreenScaleFactor(*m_Screen));
    CreateWithWindowAndView(m_OwnedWindow.get(), m_OwnedView.get());
    if (showRightAway)
    {
        m_OwnedWindow->AddSubview(m_OwnedView.get());
        m_OwnedWindow->MakeKeyAndVisible();
    }
}

void DisplayConnection::ShouldShowWindow(bool show)
{
    if (m_Window == nullptr)
        return;
    // Hidden before it loses its screen below.
    if (!show)
        m_Window->SetHidden(true);
    m_Window->SetScreen(show ? m_Screen : nullptr);
}

void DisplayConnection::InitRendering()
{
    // The surface marks rendering as initialised, which lets RecreateSurface call this each time
    // without replacing the drawable or its context.
    if (m_Surface != nullptr)
        return;
    const int api = GetSelectedRenderingAPI();
    if (api == apiMetal)
    {
        // Metal displays have no context: the device draws into the view's Metal layer, shown in
        // a window of its own on an X server (the main display's; headless, it is read back).
        CAMetalLayer* metalLayer = m_View != nullptr ? dynamic_cast<CAMetalLayer*>(&m_View->GetLayer()) : nullptr;
        if (metalLayer != nullptr)
        {
            m_MetalDrawable = std::make_unique<DisplayDrawableMTL>(metalLayer);
            if (m_Screen == &Screen::Main() && metalLayer->GetWindow() == nullptr)
                AttachMetalLayerWindow(*metalLayer);
        }
        // m_MetalDrawable is still null here when the view has no Metal layer, and the device is
        // then asked for a surface without a drawable.
        IDisplaySurfaces* surfaces = GetDisplaySurfaces();
        m_Surface = surfaces != nullptr ? surfaces->CreateDisplaySurface(m_MetalDrawable.get())
                                        : std::make_unique<OrvexDisplaySurfaceBase>();
        m_Surface->api = api;
        return;
    }
    EAGLLayer* layer = m_View != nullptr ? dynamic_cast<EAGLLayer*>(&m_View->GetLayer()) : nullptr;
    // All display contexts share one group, and so one API.
    const std::shared_ptr<EAGLContext>& shared = GetMainSharedContextGLES();
    m_Drawable = std::make_unique<DisplayDrawableGLES>(layer, CreateContextGLES(shared.get(), api), api);
    // If no context could be created, the device gets a null drawable, though m_Drawable itself is
    // kept and GetContext returns null.
    IDisplayDrawable* drawable = m_Drawable->GetContext() != nullptr ? m_Drawable.get() : nullptr;
    if (IDisplaySurfaces* surfaces = GetDisplaySurfaces())
        m_Surface = surfaces->CreateDisplaySurface(drawable);
    else
        m_Surface = std::make_unique<OrvexDisplaySurfaceBase>();
    m_Surface->api = api;
}

EAGLLayer* DisplayConnection::GetLayer() const
{
    return m_Drawable != nullptr ? m_Drawable->GetLayer() : nullptr;
}

std::shared_ptr<EAGLContext> DisplayConnection::GetContext() const
{
    return m_Drawable != nullptr ? m_Drawable->GetContext() : nullptr;
}

void DisplayConnection::RecreateSurface(const RenderingSurfaceParams& request)
{
    InitRendering();
    OrvexDisplaySurfaceBase* surface = m_Surface.get();
    IDisplaySurfaces* surfaces = GetDisplaySurfaces();
    const float scale = m_Screen != nullptr ? ScreenScaleFactor(*m_Screen) : 1.0F;
    // Measured again on each call, so a layer resized since the last one shows up as a changed
    // system size. Without a view the last known size is used.
    const float width = m_View != nullptr ? m_View->GetLayer().GetWidth() * scale : m_ScreenWidth;
    const float height = m_View != nullptr ? m_View->GetLayer().GetHeight() * scale : m_ScreenHeight;
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    const SurfaceRecreation what = DecideSurfaceRecreation(*surface, request, width, height,
                                                           surfaces != nullptr && surfaces->IsMultisampleSupported(),
                                                           surfaces != nullptr && surfaces->HasSystemBuffer(*surface));
    if (surfaces != nullptr)
        surfaces->RecreateDisplaySurface(*surface, what);
}

// With no surface or no device this returns early, and a requested resolution stays pending until
// a later call gets through.
void DisplayConnection::Present()
{
    IDisplaySurfaces* surfaces = GetDisplaySurfaces();
    if (m_Surface == nullptr || surfaces == nullptr)
        return;
    surfaces->PreparePresent(*m_Surface);
    // The delegate hears of the main display's frame between its preparation and its presentation,
    // and of no other display's.
    if (this == DisplayManager::Instance().GetMainDisplay())
    {
        if (RenderDelegate* delegate = OrvexAppController::RenderDelegateFor(RenderDelegate::kFrameResolved))
            delegate->OnFrameResolved();
    }
    surfaces->Present(*m_Surface);
    // Applied after presenting, so the finished frame is still shown from the buffers it was drawn
    // into.
    if (m_NeedRecreateSurface)
    {
        RenderingSurfaceParams request;
        // The other settings are copied from the current surface, so that the request changes the
        // size alone.
        request.msaaSampleCount = m_Surface->msaaSampleCount;
        request.srgb = m_Surface->srgb;
        request.disableDepthAndStencil = m_Surface->disableDepthAndStencil;
        request.renderW = int(m_RequestedWidth);
        request.renderH = int(m_RequestedHeight);
        request.useCVTextureCache = m_Surface->cvTextureCache != nullptr ? 1 : 0;
        RecreateSurface(request);
        m_NeedRecreateSurface = false;
        // Stores the size really in use: a request of -1 by -1 on a 1920x1080 screen leaves 1920
        // and 1080 here.
        m_RequestedWidth = float(m_Surface->targetWidth);
        m_RequestedHeight = float(m_Surface->targetHeight);
    }
}

void DisplayConnection::RequestRenderingResolution(float width, float height)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_NeedRecreateSurface = true;
}

// --- DisplayManager --------------------------------------------------------------------------

DisplayManager::DisplayManager()
{
    // The callbacks capture this, so the destructor has to remove the observers before the object
    // is gone.
    NotificationCenter& center = NotificationCenter::Default();
    center.AddObserver(this, "UIScreenDidConnectNotification", [this](const Notification& notification) {
        ScreenDidConnect(static_cast<Screen*>(const_cast<void*>(notification.object)));
    });
    center.AddObserver(this, "UIScreenDidDisconnectNotification", [this](const Notification& notification) {
        ScreenDidDisconnect(static_cast<Screen*>(const_cast<void*>(notification.object)));
    });
    for (Screen* screen : Screen::GetScreens())
        RegisterScreen(screen);
    // Has to follow the loop, since it looks up a connection the loop registers; it stays null if
    // the main screen was not listed.
    m_MainDisplay = GetDisplay(&Screen::Main());
}

DisplayManager::~DisplayManager()
{
    NotificationCenter::Default().RemoveObserver(this);
}

void DisplayManager::Initialize()
{
    if (DisplayManagerDetail::s_Instance != nullptr)
    {
        ReportShellAssertion("[DisplayManager Initialize] called after creating handler");
        return;
    }
    DisplayManagerDetail::s_Instance = new DisplayManager();
}

DisplayManager& DisplayManager::Instance()
{
    if (DisplayManagerDetail::s_Instance == nullptr)
        DisplayManagerDetail::s_Instance = new DisplayManager();
    return *DisplayManagerDetail::s_Instance;
}

DisplayManager* DisplayManager::InstanceIfMade()
{
    return DisplayManagerDetail::s_Instance;
}

void DisplayManager::Destroy()
{
    delete DisplayManagerDetail::s_Instance;
    // Cleared after the delete, so a later Instance or Initialize builds a new manager.
    DisplayManagerDetail::s_Instance = nullptr;
}

DisplayConnection* DisplayManager::GetDisplay(const Screen* screen) const
{
    // Uses find because operator[] would add an empty entry for an unknown screen, and
    // GetDisplayCount would then count it.
    auto found = m_Connections.find(screen);
    return found != m_Connections.end() ? found->second.get() : nullptr;
}

void DisplayManager::RegisterScreen(Screen* screen)
{
    if (screen == nullptr)
        return;
    std::unique_ptr<DisplayConnection>& entry = m_Connections[screen];
    // Read before the entry is replaced: the old connection is destroyed by the assignment below,
    // and m_MainDisplay would otherwise point at it. Pointers that callers got from GetDisplay for
    // this screen become invalid too.
    const bool wasMain = entry != nullptr && entry.get() == m_MainDisplay;
    entry = std::make_unique<DisplayConnection>(screen);
    if (wasMain)
        m_MainDisplay = entry.get();
}

void DisplayManager::UpdateDisplayListInOrvex()
{
    RefreshDisplayList();
}

// The first pass follows the system's list and the second takes connections whose screen is not in
// it, so no connection is visited twice while that list stays the same. The visitor must not add
// or remove connections, as the second pass is iterating over the map.
void DisplayManager::EnumerateDisplays(const std::function<void(DisplayConnection&)>& visit)
{
    // Screens in the order the system lists them, then any others.
    for (Screen* screen : Screen::GetScreens())
    {
        DisplayConnection* connection = GetDisplay(screen);
        if (connection != nullptr && connection->GetSurface() != nullptr)
            visit(*connection);
    }
    for (auto& entry : m_Connections)
    {
        const std::vector<Screen*> screens = Screen::GetScreens();
        if (std::find(screens.begin(), screens.end(), entry.first) == screens.end() &&
            entry.second->GetSurface() != nullptr)
            visit(*entry.second);
    }
}

void DisplayManager::StartFrameRendering()
{
    if (IDisplaySurfaces* surfaces = GetDisplaySurfaces())
        EnumerateDisplays(
            [surfaces](DisplayConnection& display) { surfaces->StartFrameRendering(*display.GetSurface()); });
}

void DisplayManager::EndFrameRendering()
{
    if (IDisplaySurfaces* surfaces = GetDisplaySurfaces())
        EnumerateDisplays(
            [surfaces](DisplayConnection& display) { surfaces->EndFrameRendering(*display.GetSurface()); });
}

void DisplayManager::Present()
{
    EnumerateDisplays([](DisplayConnection& display) { display.Present(); });
}

void DisplayManager::ScreenDidConnect(Screen* screen)
{
    RegisterScreen(screen);
    UpdateDisplayListInOrvex();
}

void DisplayManager::ScreenDidDisconnect(Screen* screen)
{
    auto found = m_Connections.find(screen);
    if (found != m_Connections.end())
    {
        // Cameras must let go of these buffers before the erase below, which destroys the
        // connection and its surface.
        if (OrvexDisplaySurfaceBase* surface = found->second->GetSurface())
            DetachCamerasFromSurfaces(surface->orvexColorBuffer, surface->orvexDepthBuffer);
        // From here GetMainDisplay returns null until a main display is set again, so callers have
        // to check it.
        if (found->second.get() == m_MainDisplay)
            m_MainDisplay = nullptr;
        m_Connections.erase(found);
    }
    UpdateDisplayListInOrvex();
}

// --- C interface -----------------------------------------------------------------------------

unsigned GetDisplayCount()
{
    return unsigned(DisplayManager::Instance().GetDisplayCount());
}

int IsDisplayAvailable(const Screen* screen)
{
    return DisplayManager::Instance().IsDisplayAvailable(screen) ? 1 : 0;
}

void ActivateDisplay(Screen* screen, unsigned& width, unsigned& height)
{
    DisplayManager& manager = DisplayManager::Instance();
    DisplayConnection* display = manager.GetDisplay(screen);
    // Returns without writing width or height, so the caller should set them beforehand.
    if (display == nullptr)
        return;
    if (display->GetView() == nullptr)
        display->CreateView(true);
    OrvexDisplaySurfaceBase* surface = display->GetSurface();
    IDisplaySurfaces* surfaces = GetDisplaySurfaces();
    // An already usable surface is left as it is, so activating a display twice does not rebuild
    // its buffers or change its rendering size.
    if (surface == nullptr || surfaces == nullptr || !surfaces->HasSystemBuffer(*surface))
    {
        // The width and height keep their default of -1, so the display renders at its screen's
        // own size.
        RenderingSurfaceParams request;
        request.disableDepthAndStencil = GetDisableDepthAndStencil() ? 1 : 0;
        display->RecreateSurface(request);
        // Fetched again because the surface may not have existed before RecreateSurface, which
        // makes one.
        surface = display->GetSurface();
        // Setting up another display can leave its context current, so the main display's is
        // selected again for the code that follows.
        SetCurrentContextGLES(GetMainDisplayContextGLES());
    }
    width = surface->targetWidth;
    height = surface->targetHeight;
}

std::shared_ptr<EAGLContext> GetMainDisplayContextGLES()
{
    // Asking makes no manager: one made early would stand in the way of the shell's Initialize.
    DisplayManager* manager = DisplayManager::InstanceIfMade();
    DisplayConnection* main = manager != nullptr ? manager->GetMainDisplay() : nullptr;
    return main != nullptr ? main->GetContext() : nullptr;
}

void StartDisplaysFrameRendering()
{
    DisplayManager::Instance().StartFrameRendering();
}

float ScreenScaleFactor(const Screen& screen)
{
    const float scale = screen.GetScale();
    // A scale that is not a number would spread into the pixel sizes computed from it, so it
    // counts as 1.
    return std::isnan(scale) ? 1.0F : scale;
}

void SetMainSharedContextGLES(const std::shared_ptr<EAGLContext>& context)
{
    DisplayManagerDetail::s_MainSharedContext = context;
}

const std::shared_ptr<EAGLContext>& GetMainSharedContextGLES()
{
    return DisplayManagerDetail::s_MainSharedContext;
}
