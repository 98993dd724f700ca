#pragma once
// The player view controller shape of the full-screen movies, loaded at run time: its framework
// bundle is opened by path and the controller class found in it by name. The movie layer can be
// switched off (SetMovieLayerEnabled(false), or ORVEX_MOVIE_LAYER=0 in the environment): the bundle
// then holds no such class, as on a system without it.
//
//   if (AVKitBundle::Load("/System/Library/Frameworks/AVKit.framework") &&
//       AVKitBundle::HasClass("AVPlayerViewController")) { auto controller = AVKitBundle::MakePlayerViewController(); }

#include "Platform/UIKit/ViewController.h"

#include <functional>
#include <memory>
#include <string>

class Player;
class View;

extern const char* const kVideoGravityResize;
extern const char* const kVideoGravityResizeAspect;
extern const char* const kVideoGravityResizeAspectFill;

struct MediaColour
{
    float r = 0.0F, g = 0.0F, b = 0.0F, a = 1.0F;
};

class PlayerViewController;

// Hears that a presented controller is being dismissed.
class ViewControllerTransitioningDelegate
{
public:
    virtual ~ViewControllerTransitioningDelegate() = default;
    // Answers the animation to use; null: the default one.
    virtual void* AnimationControllerForDismissedController(ViewController* dismissed) = 0;
};

class PlayerViewController : public ViewController
{
public:
    PlayerViewController();
    ~PlayerViewController() override;

    const std::shared_ptr<Player>& GetPlayer() const { return m_Player; }
    void SetPlayer(const std::shared_ptr<Player>& player) { m_Player = player; }
    bool ShowsPlaybackControls() const { return m_ShowsControls; }
    void SetShowsPlaybackControls(bool shows) { m_ShowsControls = shows; }
    const std::string& GetVideoGravity() const { return m_VideoGravity; }
    void SetVideoGravity(const std::string& gravity) { m_VideoGravity = gravity; }
    const MediaColour& GetBackgroundColour() const { return m_Background; }
    void SetBackgroundColour(const MediaColour& colour) { m_Background = colour; }
    // Not owned.
    void SetTransitioningDelegate(ViewControllerTransitioningDelegate* delegate) { m_Transitioning = delegate; }

    // True while it appears or disappears.
    bool IsBeingPresented() const { return m_BeingPresented; }
    bool IsBeingDismissed() const { return m_BeingDismissed; }

    int SupportedInterfaceOrientations() const override;
    void ViewWillAppear(bool animated) override { m_BeingPresented = true; }
    void ViewDidAppear(bool animated) override { m_BeingPresented = false; }
    void ViewWillDisappear(bool animated) override;
    void ViewDidDisappear(bool animated) override { m_BeingDismissed = false; }

    // What SupportedInterfaceOrientations answers when the shell replaced it (null: every orientation).
    static void ReplaceSupportedInterfaceOrientations(std::function<int()> answer);

private:
    std::unique_ptr<View> m_OwnView;
    std::shared_ptr<Player> m_Player;
    std::string m_VideoGravity;
    MediaColour m_Background;
    bool m_ShowsControls = true;
    bool m_BeingPresented = false;
    bool m_BeingDismissed = false;
    ViewControllerTransitioningDelegate* m_Transitioning = nullptr;
};

class AVKitBundle
{
public:
    // Opens the bundle at the path (only the AVKit framework's exists); false when there is none.
    static bool Load(const std::string& path);
    static void Unload();
    static bool IsLoaded();
    // Whether the loaded bundle has the class.
    static bool HasClass(const std::string& name);
    static std::unique_ptr<PlayerViewController> MakePlayerViewController();

    static void SetMovieLayerEnabled(bool enabled);
    static bool IsMovieLayerEnabled();
};
