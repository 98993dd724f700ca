#pragma once
// The shell's view controllers. The application controller keeps one root controller per fixed
// interface orientation and one that rotates automatically, and swaps them when the engine's
// orientation request changes. Every one of them answers the status bar settings of the
// application's information list, posts its view's appear, disappear and layout events as
// notifications (with the application controller's root controller as object), and follows a
// size transition that turns the interface by telling the application controller, the keyboard
// and the observers.
//
// Interface orientations: 1 portrait, 2 portrait upside down, 3 landscape right, 4 landscape
// left; masks use bit 1 << orientation.

#include "Platform/UIKit/ViewController.h"

class OrvexViewControllerBase : public ViewController
{
public:
    bool ShouldAutorotate() const override { return true; }
    bool PrefersStatusBarHidden() const override;
    int PreferredStatusBarStyle() const override;

    void ViewWillAppear(bool animated) override;
    void ViewDidAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override;
    void ViewDidLayoutSubviews() override;
    // The interface turns from the controller's orientation to the one the coordinator's target
    // transform gives; a target the controller does not support changes nothing.
    void ViewWillTransitionToSize(float width, float height, TransitionCoordinator* coordinator) override;
};

// Used only while the engine asks for automatic rotation: the orientations the screen manager
// allows.
class OrvexDefaultViewController : public OrvexViewControllerBase
{
public:
    int SupportedInterfaceOrientations() const override;
};

// A controller that supports one orientation and, when its view is about to appear, tells the
// application controller that the interface has it.
class OrvexSingleOrientationViewController : public OrvexViewControllerBase
{
public:
    explicit OrvexSingleOrientationViewController(int orientation) : m_Orientation(orientation) {}
    int SupportedInterfaceOrientations() const override { return 1 << m_Orientation; }
    void ViewWillAppear(bool animated) override;
    int GetFixedOrientation() const { return m_Orientation; }

private:
    int m_Orientation;
};

class OrvexPortraitOnlyViewController : public OrvexSingleOrientationViewController
{
public:
    OrvexPortraitOnlyViewController() : OrvexSingleOrientationViewController(1) {}
};

class OrvexPortraitUpsideDownOnlyViewController : public OrvexSingleOrientationViewController
{
public:
    OrvexPortraitUpsideDownOnlyViewController() : OrvexSingleOrientationViewController(2) {}
};

class OrvexLandscapeLeftOnlyViewController : public OrvexSingleOrientationViewController
{
public:
    OrvexLandscapeLeftOnlyViewController() : OrvexSingleOrientationViewController(4) {}
};

class OrvexLandscapeRightOnlyViewController : public OrvexSingleOrientationViewController
{
public:
    OrvexLandscapeRightOnlyViewController() : OrvexSingleOrientationViewController(3) {}
};

// The status bar settings of the main bundle's information list, read on first use and kept:
// "UIStatusBarHidden" (hidden when absent; a value counts as true when its first non-blank
// character is one of "YyTt1-9"), "UIStatusBarStyle" (1 for "UIStatusBarStyleBlackOpaque" and
// "UIStatusBarStyleBlackTranslucent", else 0).
struct StatusBarSettings
{
    bool hidden = true;
    int style = 0;
};
const StatusBarSettings& GetStatusBarSettings();
// Forgets the kept settings, so that the next use reads them again (tests).
void ResetStatusBarSettings();
