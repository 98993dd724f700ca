#pragma once
// A view controller: the view it manages (not owned), the orientations it supports and how the
// window's interface is turned. Interface orientations: 1 portrait, 2 portrait upside down,
// 3 landscape right, 4 landscape left; masks use bit 1 << orientation (all four: 30).

#include "Platform/UIKit/View.h"

#include <functional>
#include <vector>

// What a size transition tells the controller: the rotation it applies, and work to run when it
// has finished.
class TransitionCoordinator
{
public:
    explicit TransitionCoordinator(const AffineTransform& target) : m_Target(target) {}
    const AffineTransform& GetTargetTransform() const { return m_Target; }
    void AnimateAlongsideTransition(std::function<void()> completion)
    {
        m_Completions.push_back(std::move(completion));
    }
    // Runs the completions in the order they were added.
    void Complete();

private:
    AffineTransform m_Target;
    std::vector<std::function<void()>> m_Completions;
};

class ViewController
{
public:
    ViewController() = default;
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    View* GetView() const { return m_View; }
    // The controller hears when its view has laid out its subviews (ViewDidLayoutSubviews).
    void SetView(View* view);

    // The orientation the window's interface has while this controller is its root; before and
    // after that, the one it would be shown in (PreferredInterfaceOrientation).
    int GetInterfaceOrientation() const
    {
        return m_InterfaceOrientation != 0 ? m_InterfaceOrientation : PreferredInterfaceOrientation();
    }
    // Set by the window (0: not shown; tests may set any value).
    void SetInterfaceOrientation(int orientation) { m_InterfaceOrientation = orientation; }
    // The status bar's orientation when supported, else the first supported of 1 to 4, else 1.
    int PreferredInterfaceOrientation() const;

    virtual int SupportedInterfaceOrientations() const { return 30; }
    virtual bool ShouldAutorotate() const { return true; }
    virtual bool PrefersStatusBarHidden() const { return false; }
    virtual int PreferredStatusBarStyle() const { return 0; }
    bool WantsFullScreenLayout() const { return m_FullScreenLayout; }
    void SetWantsFullScreenLayout(bool fullScreen) { m_FullScreenLayout = fullScreen; }

    virtual void ViewWillAppear(bool animated) {}
    virtual void ViewDidAppear(bool animated) {}
    virtual void ViewWillDisappear(bool animated) {}
    virtual void ViewDidDisappear(bool animated) {}
    virtual void ViewDidLayoutSubviews() {}
    virtual void ViewWillTransitionToSize(float width, float height, TransitionCoordinator* coordinator) {}

    // Shows another controller over this one (one at a time): it hears that it will appear and has
    // appeared. Presenting while one is shown does nothing. The presented controller is not owned.
    void PresentViewController(ViewController* controller, bool animated);
    // Takes the presented controller away (it hears that it will disappear and has disappeared).
    void DismissViewController(bool animated);
    ViewController* GetPresentedViewController() const { return m_Presented; }
    ViewController* GetPresentingViewController() const { return m_Presenting; }

    // At the main run loop's next turn, turns the key window's interface to the device's
    // orientation when its root controller autorotates and supports it (Window::RotateInterfaceTo).
    static void AttemptRotationToDeviceOrientation();

private:
    View* m_View = nullptr;
    ViewController* m_Presented = nullptr;
    ViewController* m_Presenting = nullptr;
    int m_InterfaceOrientation = 0;
    bool m_FullScreenLayout = false;
};
