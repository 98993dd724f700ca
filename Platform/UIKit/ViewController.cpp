/*
 * Links controllers to their views and to one another, and picks the orientation an interface
 * should have. A presentation is a pair of pointers, one on each side, which are set and cleared
 * together. Turning the interface is left to the key window, which is asked from the main run
 * loop.
 */
#include "Platform/UIKit/ViewController.h"

#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Device.h"

void TransitionCoordinator::Complete()
{
    // Swapped out first, so a completion that adds another one does not disturb this loop; the new
    // one waits for the next Complete.
    std::vector<std::function<void()>> completions;
    completions.swap(m_Completions);
    for (const std::function<void()>& completion : completions)
        completion();
}

ViewController::~ViewController()
{
    if (m_Presented != nullptr)
        m_Presented->m_Presenting = nullptr;
    if (m_Presenting != nullptr)
        m_Presenting->m_Presented = nullptr;
    SetView(nullptr);
}

void ViewController::PresentViewController(ViewController* controller, bool animated)
{
    if (controller == nullptr || controller == this || m_Presented != nullptr || controller->m_Presenting != nullptr)
        return;
    m_Presented = controller;
    controller->m_Presenting = this;
    controller->ViewWillAppear(animated);
    controller->ViewDidAppear(animated);
}

void ViewController::DismissViewController(bool animated)
{
    ViewController* presented = m_Presented;
    if (presented == nullptr)
        return;
    presented->ViewWillDisappear(animated);
    m_Presented = nullptr;
    presented->m_Presenting = nullptr;
    presented->ViewDidDisappear(animated);
}

void ViewController::SetView(View* view)
{
    // Another controller may have taken the old view by now, so its link is cleared only if it
    // still points here.
    if (m_View != nullptr && m_View->GetViewController() == this)
        m_View->SetViewController(nullptr);
    m_View = view;
    if (view != nullptr)
        view->SetViewController(this);
}

int ViewController::PreferredInterfaceOrientation() const
{
    // With mask 24 (3 and 4) and status bar 1, 24 & 2 is 0, so the loop returns 3.
    const int mask = SupportedInterfaceOrientations();
    const int statusBar = Application::GetStatusBarOrientation();
    if (statusBar >= 1 && statusBar <= 4 && (mask & (1 << statusBar)) != 0)
        return statusBar;
    for (int orientation = 1; orientation <= 4; ++orientation)
    {
        if ((mask & (1 << orientation)) != 0)
            return orientation;
    }
    return 1;
}

void ViewController::AttemptRotationToDeviceOrientation()
{
    // Never inside the caller: a script that changes the allowed orientations runs in the middle
    // of a frame, and the turn draws frames of its own.
    RunLoop::Main().Perform([] {
        if (Window* window = Window::GetKeyWindow())
            window->RotateInterfaceTo(Device::Current().GetOrientation());
    });
}
