#pragma once
// The shell's two full-screen movie players: MPVideoPlayback over the platform's movie player
// controller and AVKitVideoPlayback over the player view controller (loaded at run time, playing
// through VideoPlayer). Both pause the engine while the movie runs and resume it when the movie
// ends, fails or is cancelled; with cancelOnTouch a transparent CancelOnTouchView over the movie
// ends it when a finger lifts.
//
//   std::shared_ptr<AVKitVideoPlayback> movie = AVKitVideoPlayback::Create();
//   movie->InitAndPlay("file:///movies/intro.mkv", black, true, kVideoGravityResizeAspect, true);
//
// A player being started becomes the current one of its kind (what the cancel views end); Finish
// clears it. Everything runs on the main thread; Finish may run more than once.

#include "Classes/UI/ViewControllerListeners.h"
#include "Classes/VideoPlayer.h"
#include "Platform/AVFoundation/AVKit.h"
#include "Platform/UIKit/View.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

class MoviePlayerController;

// A clear view over the movie with the root view's bounds; a lifted finger calls its block.
class CancelOnTouchView : public View
{
public:
    explicit CancelOnTouchView(std::function<void()> onTouch);

    void TouchesBegan(const std::vector<Touch*>& touches, const TouchEvent& event) override {}
    void TouchesMoved(const std::vector<Touch*>& touches, const TouchEvent& event) override {}
    void TouchesEnded(const std::vector<Touch*>& touches, const TouchEvent& event) override;
    void TouchesCancelled(const std::vector<Touch*>& touches, const TouchEvent& event) override {}
    // The view and each subview take the root view's bounds (the main view's layout sends it).
    void OnOrvexUpdateViewLayout();

private:
    std::function<void()> m_OnTouch;
};

class MPVideoPlayback : public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    static std::shared_ptr<MPVideoPlayback> Create();
    ~MPVideoPlayback();

    // Pauses the engine, keeps the settings, listens to the view controllers and starts the movie
    // on the main run loop's next turn.
    void InitAndPlay(const std::string& url, const MediaColour& bgColor, int controls, int scaling, bool cancelOnTouch);
    // Makes the movie player and shows its view; a URL no movie player can be made for ends the
    // playback at once (the engine resumes).
    void ActuallyStartTheMovie(const std::string& url);
    void MoviePlayBackDidFinish();
    void MoviePlayBackSourceTypeAvailable();
    void MoviePlayBackMediaTypesAvailable();
    void MoviePlayBackNaturalSizeAvailable();
    void AudioRouteChanged();
    void ViewDidLayoutSubviews();
    void Finish();

    static MPVideoPlayback* Current();
    const std::shared_ptr<MoviePlayerController>& GetMoviePlayer() const { return m_MoviePlayer; }
    CancelOnTouchView* GetCancelOnTouchView() const { return m_CancelOnTouchView.get(); }

private:
    MPVideoPlayback() = default;

    std::shared_ptr<MoviePlayerController> m_MoviePlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
    MediaColour m_BgColor;
    int m_ControlMode = 0;
    int m_ScalingMode = 1;
    bool m_CancelOnTouch = false;
    ViewControllerListener m_Listener;
    bool m_Listening = false;
    std::recursive_mutex m_FinishMutex;
};

class AVKitVideoPlayback : public std::enable_shared_from_this<AVKitVideoPlayback>,
                           public VideoPlayerDelegate,
                           public ViewControllerTransitioningDelegate
{
public:
    static std::shared_ptr<AVKitVideoPlayback> Create();
    ~AVKitVideoPlayback() override;

    // Once: the framework bundle and its player view controller class; the class's orientations
    // become the root view controller's. Without the class the bundle is unloaded.
    static void InitClass();
    static bool IsSupported();
    // Forgets what InitClass found (tests).
    static void ResetClass();

    void InitAndPlay(const std::string& url, const MediaColour& bgColor, bool showControls,
                     const std::string& videoGravity, bool cancelOnTouch);
    void ActuallyStartTheMovie(const std::string& url);
    void OnPlayerReady() override;
    void OnPlayerDidFinishPlayingVideo() override { Finish(); }
    void OnPlayerError(const MediaErrorPtr&) override { Finish(); }
    // A tap that ended (state 3) finishes the movie when cancelOnTouch is set.
    void HandleTap(int recogniserState);
    void* AnimationControllerForDismissedController(ViewController* dismissed) override;
    void Finish();

    static AVKitVideoPlayback* Current();
    PlayerViewController* GetVideoViewController() const { return m_VideoViewController.get(); }
    const std::shared_ptr<VideoPlayer>& GetVideoPlayer() const { return m_VideoPlayer; }
    CancelOnTouchView* GetCancelOnTouchView() const { return m_CancelOnTouchView.get(); }

private:
    AVKitVideoPlayback() = default;

    std::unique_ptr<PlayerViewController> m_VideoViewController;
    std::shared_ptr<VideoPlayer> m_VideoPlayer;
    std::unique_ptr<CancelOnTouchView> m_CancelOnTouchView;
    MediaColour m_BgColor;
    std::string m_VideoGravity;
    bool m_ShowControls = false;
    bool m_CancelOnTouch = false;
    std::recursive_mutex m_FinishMutex;
};
