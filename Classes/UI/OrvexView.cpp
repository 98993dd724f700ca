/*
 * Gives the game its main view: picks the layer class for the graphics API, passes touches to the
 * engine and keeps the render surface in step with the view's size and orientation. Layout and
 * rotation callbacks record the new values, and a size change raises m_RecreateView. DidRotate or
 * RecreateGLESSurfaceIfNeeded then rebuilds the surface through RecreateGLESSurface, which lowers
 * the flag. The layer API is one value for all views and has to be set before a view's layer is
 * created.
 */
#include "Classes/UI/OrvexView.h"

#include "Platform/QuartzCore/MetalLayer.h"

#include "Classes/DisplayManager.h"
#include "Classes/FullScreenVideoPlayer.h"
#include "Classes/OrvexAppController.h"
#include "Classes/RenderPluginDelegate.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/EAGL/EAGLLayer.h"
#include "Platform/UIKit/Screen.h"
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/RenderSurfaceGlue.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/TouchInput.h"

namespace OrvexViewDetail
{
int s_LayerAPI = 0;

// What the settings ask of the main display's surface.
RenderingSurfaceParams WantedSurface()
{
    RenderingSurfaceParams params;
    GetSurfaceSizeForRendering(params.renderW, params.renderH);
    params.msaaSampleCount = GetMainSurfaceSampleCount(0);
    params.srgb = GetActiveColorSpace() == kLinearColorSpace ? 1 : 0;
    params.disableDepthAndStencil = GetDisableDepthAndStencil() ? 1 : 0;
    params.useCVTextureCache = 0;
    return params;
}

// Without multisampling a request's sample count changes nothing.
bool MultisampleSupported()
{
    IDisplaySurfaces* surfaces = GetDisplaySurfaces();
    return surfaces != nullptr && surfaces->IsMultisampleSupported();
}
} // namespace OrvexViewDetail

void OrvexRenderingView::InitializeForAPI(int api)
{
    OrvexViewDetail::s_LayerAPI = api;
}

int OrvexRenderingView::GetLayerAPI()
{
    return OrvexViewDetail::s_LayerAPI;
}

Layer* OrvexRenderingView::CreateLayer()
{
    const int api = OrvexViewDetail::s_LayerAPI;
    if (api == 2 || api == 3)
        return new EAGLLayer();
    if (api == 4)
        return new CAMetalLayer();
    return View::CreateLayer();
}

OrvexView::OrvexView(const Rect& frame, float scaleFactor) : OrvexRenderingView(frame)
{
    SetMultipleTouchEnabled(true);
    SetExclusiveTouch(true);
    // The scale has to be set before OnUpdateSurfaceSize, which multiplies the frame by it to get
    // pixels.
    SetContentScaleFactor(scaleFactor);
    OnUpdateSurfaceSize(frame.width, frame.height);
    SetMainGameView(this);
}

OrvexView::~OrvexView()
{
    // Another view may have registered itself since; its registration is left in place.
    if (GetMainGameView() == this)
        SetMainGameView(nullptr);
}

void OrvexView::TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    ProcessTouches(touches, event);
}

void OrvexView::TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    ProcessTouches(touches, event);
}

void OrvexView::TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    ProcessTouches(touches, event);
}

void OrvexView::TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event)
{
    ProcessTouches(touches, event);
}

OrvexView* OrvexView::CreateFromMainScreen()
{
    Screen& screen = Screen::Main();
    return new OrvexView(Rect{0.0F, 0.0F, screen.GetWidth(), screen.GetHeight()}, ScreenScaleFactor(screen));
}

void OrvexView::OnUpdateSurfaceSize(float width, float height)
{
    m_SurfaceWidth = width;
    m_SurfaceHeight = height;
    const float scale = GetContentScaleFactor();
    // Sizes go from points to whole pixels with the fraction cut off: 333.5 at scale 3 gives 1000.
    // The returned value becomes the current orientation, so it may differ from the one passed in.
    m_CurOrientation = UpdateSurfaceSize(int(unsigned(width * scale)), int(unsigned(height * scale)), m_CurOrientation);
}

void OrvexView::LayoutSubviews()
{
    const Rect& bounds = GetBounds();
    // This comparison must precede OnUpdateSurfaceSize, which overwrites the stored size; after it
    // a change could no longer be seen. The surface itself is not rebuilt during layout.
    if (m_SurfaceWidth != bounds.width || m_SurfaceHeight != bounds.height)
        m_RecreateView = true;
    OnUpdateSurfaceSize(bounds.width, bounds.height);
    // A movie's cancel view over the game view follows its size.
    for (View* child : GetSubviews())
        if (CancelOnTouchView* cancel = dynamic_cast<CancelOnTouchView*>(child))
            cancel->OnOrvexUpdateViewLayout();
}

void OrvexView::WillRotateToOrientation(int to, int from)
{
    to = NormalizeInterfaceOrientation(to);
    from = NormalizeInterfaceOrientation(from);
    // With no previous orientation there is no turn to work out, so the new one is taken as it is.
    // Otherwise the current orientation is turned by the same angle: a current 4 with a change
    // from 1 to 3, a turn of 90, becomes 1.
    if (from == 0)
        m_CurOrientation = to;
    else
        m_CurOrientation = OrientationAfterTransform(m_CurOrientation, TransformBetweenOrientations(from, to));
}

void OrvexView::DidRotate()
{
    if (!m_RecreateView)
        return;
    RecreateGLESSurface();
    // A repaint inside RecreateGLESSurface ran with presenting switched off; this one runs with it
    // on again.
    if (OrvexAppController::IsEngineReady() && !IsPlayerPaused())
        OrvexRepaint();
}

void OrvexView::RecreateGLESSurfaceIfNeeded()
{
    DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
    const OrvexDisplaySurfaceBase* surface = main != nullptr ? main->GetSurface() : nullptr;
    const RenderingSurfaceParams wanted = OrvexViewDetail::WantedSurface();
    // The surface is kept when the settings compared here match and no layout asked for a rebuild.
    // With no main display, surface is null and the rebuild path is taken.
    if (!m_RecreateView && surface != nullptr && unsigned(wanted.renderW) == surface->targetWidth &&
        unsigned(wanted.renderH) == surface->targetHeight &&
        wanted.disableDepthAndStencil == surface->disableDepthAndStencil &&
        (!OrvexViewDetail::MultisampleSupported() || wanted.msaaSampleCount == surface->msaaSampleCount) &&
        wanted.srgb == surface->srgb)
        return;
    RecreateGLESSurface();
}

void OrvexView::RecreateGLESSurface()
{
    if (IsRenderingInitialized())
    {
        DisplayConnection* main = DisplayManager::Instance().GetMainDisplay();
        if (main != nullptr)
        {
            const RenderingSurfaceParams wanted = OrvexViewDetail::WantedSurface();
            // The delegate is told before the old surface is replaced and again after the engine
            // has been given the new buffers; a null delegate skips the callback.
            if (RenderDelegate* delegate =
                    OrvexAppController::RenderDelegateFor(RenderDelegate::kBeforeMainDisplaySurfaceRecreate))
                delegate->OnBeforeMainDisplaySurfaceRecreate(wanted);
            main->RecreateSurface(wanted);
            const OrvexDisplaySurfaceBase* surface = main->GetSurface();
            OnMainSurfaceRecreated(surface->orvexColorBuffer, surface->orvexDepthBuffer);
            if (RenderDelegate* delegate =
                    OrvexAppController::RenderDelegateFor(RenderDelegate::kAfterMainDisplaySurfaceRecreate))
                delegate->OnAfterMainDisplaySurfaceRecreate();
        }
        if (OrvexAppController::IsEngineReady())
        {
            // The new buffers get contents without the frame reaching the screen.
            SetSkipPresent(true);
            if (!IsPlayerPaused())
                OrvexRepaint();
            // Presenting must come back on even when a paused player skipped the repaint, or later
            // frames would not be presented.
            SetSkipPresent(false);
        }
    }
    // Cleared even when rendering is not initialized and nothing was rebuilt.
    m_RecreateView = false;
}
