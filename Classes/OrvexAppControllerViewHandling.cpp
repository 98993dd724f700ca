// The application controller's view handling: the root view controllers, one per fixed interface
// orientation plus the autorotating one, swapped when the engine's orientation request changes;
// the main view and the status bar turned with the interface.
#include "Classes/OrvexAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBase.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"

#include <cmath>

namespace OrvexAppControllerViewHandlingDetail
{
// An engine orientation as an interface orientation: the codes agree for 1 to 4.
int InterfaceOrientationFromRequest(int orientation)
{
    // Anything else becomes portrait: the automatic request 5 gives 1, and so does an unset 0.
    return orientation >= 1 && orientation <= 4 ? orientation : 1;
}
} // namespace OrvexAppControllerViewHandlingDetail

OrvexView* OrvexAppController::CreateOrvexView()
{
    return OrvexView::CreateFromMainScreen();
}

OrvexViewControllerBase* OrvexAppController::CreateAutorotatingOrvexViewController()
{
    return new OrvexDefaultViewController();
}

// The caller owns the new controller; an unknown code is reported and gives null.
OrvexViewControllerBase* OrvexAppController::CreateOrvexViewControllerForOrientation(int orientation)
{
    switch (orientation)
    {
        case 1: return new OrvexPortraitOnlyViewController();
        case 2: return new OrvexPortraitUpsideDownOnlyViewController();
        case 3: return new OrvexLandscapeRightOnlyViewController();
        case 4: return new OrvexLandscapeLeftOnlyViewController();
        default: ReportShellAssertion("bad UIInterfaceOrientation provided"); return nullptr;
    }
}

// Builds the controller for an orientation on first use and keeps it in its slot. Later calls
// return the same object, so the plain pointers held in m_RootController and by the window stay
// good across swaps. The range check guards the array index and keeps callers away from slot 0,
// which belongs to the autorotating controller.
ViewController* OrvexAppController::CreateRootViewControllerForOrientation(int orientation)
{
    if (orientation < 1 || orientation > 4)
    {
        ReportShellAssertion("Bad UIInterfaceOrientation provided");
        return nullptr;
    }
    std::unique_ptr<OrvexViewControllerBase>& kept = m_ViewControllerForOrientation[orientation];
    if (kept == nullptr)
        kept.reset(CreateOrvexViewControllerForOrientation(orientation));
    return kept.get();
}

ViewController* OrvexAppController::CreateRootViewController()
{
    using namespace OrvexAppControllerViewHandlingDetail;
    ViewController* controller = nullptr;
    if (IsAutorotationRequested())
    {
        if (m_ViewControllerForOrientation[0] == nullptr)
            m_ViewControllerForOrientation[0].reset(CreateAutorotatingOrvexViewController());
        controller = m_ViewControllerForOrientation[0].get();
    }
    else
    {
        controller =
            CreateRootViewControllerForOrientation(InterfaceOrientationFromRequest(GetEffectiveOrientationRequest()));
    }
    // 0 means that no orientation has been set yet, so the first controller made decides the
    // starting one. Later calls leave it alone: going back to automatic rotation does not by
    // itself turn the interface.
    if (m_CurrentOrientation == 0 && controller != nullptr)
        UpdateAppOrientation(InterfaceOrientationFromRequest(controller->GetInterfaceOrientation()));
    return controller;
}

void OrvexAppController::WillStartWithViewController(ViewController* controller)
{
    const float scale = Screen::Main().GetScale();
    // A scale that is not a number would spoil the sizes computed from it, so 1 takes its place.
    m_OrvexView->SetContentScaleFactor(std::isnan(scale) ? 1.0F : scale);
    m_OrvexView->SetFlexibleSize(true);
    // Set before the null check, so the main view becomes the root view even when there is no
    // controller to carry it.
    m_RootView = m_OrvexView.get();
    if (controller == nullptr)
        return;
    controller->SetView(m_RootView);
    controller->SetWantsFullScreenLayout(true);
}

// Takes the view from the old controller before the new one gets it, so that two controllers never
// hold it at once. The order also makes a transition from a controller to itself end with the view
// in place.
void OrvexAppController::WillTransitionToViewController(ViewController* to, ViewController* from)
{
    if (from != nullptr)
        from->SetView(nullptr);
    if (to != nullptr)
        to->SetView(m_RootView);
}

void OrvexAppController::TransitionToViewController(ViewController* controller)
{
    if (controller == nullptr)
        return;
    // Must come before the assignment below, because m_RootController still names the outgoing
    // controller here.
    WillTransitionToViewController(controller, m_RootController);
    m_RootController = controller;
    if (m_Window != nullptr)
        m_Window->SetRootViewController(controller);
    if (m_RootView != nullptr)
    {
        // Marks the view and lays it out at once, so a caller finds the new layout when this
        // returns.
        m_RootView->SetNeedsLayout();
        m_RootView->LayoutIfNeeded();
    }
}

// Sets an orientation outright: the view is told of a turn from 0, that is from none, and the turn
// ends immediately. The root controller, the keyboard and the status bar are not touched.
void OrvexAppController::UpdateAppOrientation(int orientation)
{
    m_CurrentOrientation = orientation;
    if (m_OrvexView != nullptr)
    {
        m_OrvexView->WillRotateToOrientation(orientation, 0);
        m_OrvexView->DidRotate();
    }
}

// First half of a turn. The new orientation is stored before the view is told, and the view gets
// the old one as an argument; InterfaceDidChangeOrientationFrom() is the second half.
void OrvexAppController::InterfaceWillChangeOrientationTo(int orientation)
{
    const int old = m_CurrentOrientation;
    m_CurrentOrientation = orientation;
    if (m_OrvexView != nullptr)
        m_OrvexView->WillRotateToOrientation(orientation, old);
}

void OrvexAppController::InterfaceDidChangeOrientationFrom(int)
{
    if (m_OrvexView != nullptr)
        m_OrvexView->DidRotate();
}

void OrvexAppController::OrientInterface(int orientation)
{
    // An equal orientation is not enough to stop here. If the autorotating controller is the root
    // and the interface is already at 1, a request for 1 must still swap in the fixed controller,
    // or the interface would go on following the device.
    if (orientation == m_CurrentOrientation && m_RootController != m_ViewControllerForOrientation[0].get())
        return;
    // Rendering is finished before the view under it changes; before the engine is ready there is
    // none to finish.
    if (IsEngineReady())
        FinishRenderingBeforeReorientation();
    KeyboardDelegate& keyboard = KeyboardDelegate::Instance();
    keyboard.StartReorientation();
    // Saved now, since the next call overwrites m_CurrentOrientation.
    const int old = m_CurrentOrientation;
    InterfaceWillChangeOrientationTo(orientation);
    TransitionToViewController(CreateRootViewControllerForOrientation(orientation));
    InterfaceDidChangeOrientationFrom(old);
    Application::SetStatusBarOrientation(orientation);
    keyboard.FinishReorientation();
}

void OrvexAppController::CheckOrientationRequest()
{
    if (IsAutorotationRequested())
    {
        // Before the first controller is made, the root and slot 0 are both null and would compare
        // equal; the null test lets that case go on and create one.
        if (m_RootController != nullptr && m_RootController == m_ViewControllerForOrientation[0].get())
            return;
        TransitionToViewController(CreateRootViewController());
        // The interface may have been held in a fixed orientation while the device was turned, so
        // the new controller is asked to catch up.
        ViewController::AttemptRotationToDeviceOrientation();
        return;
    }
    OrientOrvex(
        OrvexAppControllerViewHandlingDetail::InterfaceOrientationFromRequest(GetEffectiveOrientationRequest()));
}

// Follows the chain of presented controllers from the window's root to its end. Without a window
// or a root controller the result is null.
ViewController* OrvexAppController::TopMostController() const
{
    ViewController* top = m_Window != nullptr ? m_Window->GetRootViewController() : nullptr;
    while (top != nullptr && top->GetPresentedViewController() != nullptr)
        top = top->GetPresentedViewController();
    return top;
}

// Index 0 is the autorotating controller and 1 to 4 the fixed ones. Nothing is created here: a
// slot not used so far gives null, as does an index out of range. The application controller keeps
// ownership.
ViewController* OrvexAppController::GetKeptViewController(int index) const
{
    return index >= 0 && index <= 4 ? m_ViewControllerForOrientation[index].get() : nullptr;
}

// The notification's object is the root controller at the moment of posting, or null when there is
// no application controller.
void PostViewNotification(const char* name)
{
    OrvexAppController* controller = OrvexAppController::Get();
    NotificationCenter::Default().Post(name, controller != nullptr ? controller->GetRootViewController() : nullptr);
}

// Gives 0, which is none of the orientations 1 to 4, while there is no application controller or
// no main view.
int GetContentOrientation()
{
    OrvexAppController* controller = OrvexAppController::Get();
    return controller != nullptr && controller->GetOrvexView() != nullptr
               ? controller->GetOrvexView()->GetContentOrientation()
               : 0;
}
