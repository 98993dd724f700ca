/*
 * Turns view events into notifications, and a size transition into an orientation change announced
 * to the application controller and the keyboard. The target orientation is worked out from the
 * current one and the coordinator's transform, then checked against the concrete controller's
 * mask. The change is announced in two halves: one straight away, the other in the block handed to
 * the coordinator. The status bar answers come from one shared copy of the bundle's settings,
 * filled on first use.
 */
#include "Classes/UI/OrvexViewControllerBase.h"

#include "Classes/OrvexAppController.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Foundation/Bundle.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"

#include <cctype>
#include <optional>

namespace OrvexViewControllerBaseDetail
{
// Main thread only.
std::optional<StatusBarSettings> s_StatusBar;

// The first non-blank character decides alone: "  yes" gives true at 'y', "0123" gives false at
// '0', and empty or blank text leaves the loop as false.
bool InfoValueIsTrue(const std::string& text)
{
    for (char c : text)
    {
        // std::isspace is undefined for negative values other than EOF, and a plain char above
        // 0x7F can be negative, hence the cast.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
    }
    return false;
}
} // namespace OrvexViewControllerBaseDetail

const StatusBarSettings& GetStatusBarSettings()
{
    using namespace OrvexViewControllerBaseDetail;
    if (!s_StatusBar.has_value())
    {
        StatusBarSettings settings;
        // An absent key keeps the struct's default of hidden, while a key with blank text goes
        // through the parser and yields not hidden.
        if (const std::optional<std::string> hidden = GetMainBundleInfoValue("UIStatusBarHidden"))
            settings.hidden = InfoValueIsTrue(*hidden);
        const std::optional<std::string> style = GetMainBundleInfoValue("UIStatusBarStyle");
        settings.style = style.has_value() && (*style == "UIStatusBarStyleBlackOpaque" ||
                                               *style == "UIStatusBarStyleBlackTranslucent")
                             ? 1
                             : 0;
        s_StatusBar = settings;
    }
    // The reference points into the kept value, so it must not be held across
    // ResetStatusBarSettings.
    return *s_StatusBar;
}

void ResetStatusBarSettings()
{
    OrvexViewControllerBaseDetail::s_StatusBar.reset();
}

bool OrvexViewControllerBase::PrefersStatusBarHidden() const
{
    return GetStatusBarSettings().hidden;
}

int OrvexViewControllerBase::PreferredStatusBarStyle() const
{
    return GetStatusBarSettings().style;
}

void OrvexViewControllerBase::ViewWillAppear(bool animated)
{
    ViewController::ViewWillAppear(animated);
    PostViewNotification("kOrvexViewWillAppear");
}

void OrvexViewControllerBase::ViewDidAppear(bool animated)
{
    ViewController::ViewDidAppear(animated);
    PostViewNotification("kOrvexViewDidAppear");
}

void OrvexViewControllerBase::ViewWillDisappear(bool animated)
{
    ViewController::ViewWillDisappear(animated);
    PostViewNotification("kOrvexViewWillDisappear");
}

void OrvexViewControllerBase::ViewDidDisappear(bool animated)
{
    ViewController::ViewDidDisappear(animated);
    PostViewNotification("kOrvexViewDidDisappear");
}

void OrvexViewControllerBase::ViewDidLayoutSubviews()
{
    ViewController::ViewDidLayoutSubviews();
    PostViewNotification("kOrvexViewDidLayoutSubviews");
}

void OrvexViewControllerBase::ViewWillTransitionToSize(float width, float height, TransitionCoordinator* coordinator)
{
    const int current = GetInterfaceOrientation();
    const int from = current >= 1 && current <= 4 ? current : 1;
    // Without a coordinator the target transform is all zeros: no turn.
    AffineTransform target;
    target.a = target.d = 0.0;
    if (coordinator != nullptr)
        target = coordinator->GetTargetTransform();
    const int to = OrientationAfterTransform(from, target);
    // A portrait-only controller has the mask 1 << 1 = 2. A target of 3 gives bit 8, the two share
    // nothing, and the call ends before animations, keyboard or base class are touched.
    if ((SupportedInterfaceOrientations() & (1 << to)) == 0)
        return;

    View::SetAnimationsEnabled(GetUseOSAutorotation());
    KeyboardDelegate::Instance().StartReorientation();
    OrvexAppController* app = OrvexAppController::Get();
    if (app != nullptr)
        app->InterfaceWillChangeOrientationTo(to);
    if (coordinator != nullptr)
    {
        // The starting orientation is captured by value because the block may run after this call
        // has returned. The controller itself is captured as a bare pointer and has to outlive the
        // block.
        coordinator->AnimateAlongsideTransition([this, from] {
            if (View* view = GetView())
            {
                // Layout is forced now, so the view is laid out before the application controller
                // hears that the turn is over.
                view->SetNeedsLayout();
                view->LayoutIfNeeded();
            }
            if (OrvexAppController* controller = OrvexAppController::Get())
                controller->InterfaceDidChangeOrientationFrom(from);
            KeyboardDelegate::Instance().FinishReorientation();
            View::SetAnimationsEnabled(true);
        });
    }
    ViewController::ViewWillTransitionToSize(width, height, coordinator);
}

int OrvexDefaultViewController::SupportedInterfaceOrientations() const
{
    if (!IsAutorotationRequested())
        ReportShellAssertion("OrvexDefaultViewController should be used only if orvex is set to autorotate");
    int mask = 0;
    // With orientations 1 and 3 allowed the mask becomes 2 | 8 = 10; bit 0 stays clear.
    for (int orientation = 1; orientation <= 4; ++orientation)
    {
        if (IsOrientationAllowed(orientation))
            mask |= 1 << orientation;
    }
    return mask;
}

void OrvexSingleOrientationViewController::ViewWillAppear(bool animated)
{
    // The application controller is told first, because the base class then posts
    // kOrvexViewWillAppear and its observers should run after the orientation update.
    if (OrvexAppController* app = OrvexAppController::Get())
        app->UpdateAppOrientation(m_Orientation);
    OrvexViewControllerBase::ViewWillAppear(animated);
}
