/*
 * Plays a movie over the game while the engine is paused, either in a movie player's view
 * (MPVideoPlayback) or in a presented player view controller (AVKitVideoPlayback). In both,
 * InitAndPlay pauses the engine, makes the instance the current one and queues
 * ActuallyStartTheMovie on the main run loop. The ways a movie ends, such as a failed start, a
 * touch or a dismissal, lead to Finish, which takes the views down, releases the player and lets
 * the engine run again. Queued work and observers hold weak references, so they do nothing once
 * the playback object is gone.
 */
#include "Classes/FullScreenVideoPlayer.h"

#include "Classes/OrvexAppController.h"
#include "Platform/AVFoundation/MediaPlayer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"

namespace FullScreenVideoPlayerDetail
{
// Neither pointer owns its playback. InitAndPlay sets it and Finish, which the destructor also
// runs, clears it, so it does not outlive the object.
MPVideoPlayback* s_CurrentMPVideoPlayback = nullptr;
AVKitVideoPlayback* s_CurrentAVKitVideoPlayback = nullptr;
// The class lookup of the player view controller: not yet, found, not found.
enum
{
    kClassNotLooked,
    kClassFound,
    kClassMissing
};
// A failed lookup is remembered like a successful one, so the framework is not loaded again for
// each movie; only ResetClass allows another try.
int s_PlayerViewControllerClass = kClassNotLooked;

View* RootView()
{
    OrvexAppController* controller = OrvexAppController::Get();
    return controller != nullptr ? controller->GetRootView() : nullptr;
}

// Without a root view the result is an empty rectangle, so callers can lay out without a check of
// their own.
Rect RootBounds()
{
    View* root = RootView();
    return root != nullptr ? root->GetBounds() : Rect{};
}

ViewController* TopMostController()
{
    OrvexAppController* controller = OrvexAppController::Get();
    return controller != nullptr ? controller->TopMostController() : nullptr;
}

// Finish can run more than once for one playback, for instance on a touch and again from the
// destructor, so this acts only while there is a pause to lift.
void ResumeEngineWhenPaused()
{
    if (IsPlayerPaused())
        SetPlayerPaused(false);
}
} // namespace FullScreenVideoPlayerDetail

// --- CancelOnTouchView ------------------------------------------------------------------------

CancelOnTouchView::CancelOnTouchView(std::function<void()> onTouch)
    : View(FullScreenVideoPlayerDetail::RootBounds()), m_OnTouch(std::move(onTouch))
{
    SetMultipleTouchEnabled(true);
}

void CancelOnTouchView::TouchesEnded(const std::vector<Touch*>&, const TouchEvent&)
{
    if (m_OnTouch)
        m_OnTouch();
}

void CancelOnTouchView::OnOrvexUpdateViewLayout()
{
    const Rect bounds = FullScreenVideoPlayerDetail::RootBounds();
    SetFrame(bounds);
    // The movie's view is a child of this one when a touch may cancel it, so it has to follow the
    // new bounds too.
    for (View* child : GetSubviews())
        child->SetFrame(bounds);
}

// --- MPVideoPlayback --------------------------------------------------------------------------

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::Create()
{
    // The object must be owned by a shared_ptr, because InitAndPlay calls shared_from_this.
    return std::shared_ptr<MPVideoPlayback>(new MPVideoPlayback());
}

MPVideoPlayback::~MPVideoPlayback()
{
    // No queued call or observer can reach the object any more at this point, as their weak
    // references have expired; Finish itself needs no shared reference.
    Finish();
}

MPVideoPlayback* MPVideoPlayback::Current()
{
    return FullScreenVideoPlayerDetail::s_CurrentMPVideoPlayback;
}

void MPVideoPlayback::InitAndPlay(const std::string& url, const MediaColour& bgColor, int controls, int scaling,
                                  bool cancelOnTouch)
{
    // The engine pauses at once, although the movie starts only in a later turn of the run loop.
    SetPlayerPaused(true);
    m_BgColor = bgColor;
    m_ControlMode = controls;
    m_ScalingMode = scaling;
    m_CancelOnTouch = cancelOnTouch;
    FullScreenVideoPlayerDetail::s_CurrentMPVideoPlayback = this;
    // A strong reference would keep the playback alive through its own m_Listener, and the
    // destructor would never run.
    std::weak_ptr<MPVideoPlayback> weak = shared_from_this();
    m_Listener.viewDidLayoutSubviews = [weak](const Notification&) {
        if (std::shared_ptr<MPVideoPlayback> self = weak.lock())
            self->ViewDidLayoutSubviews();
    };
    AddViewControllerListener(m_Listener);
    m_Listening = true;
    // The address is copied into the task, since the caller's string may be gone when it runs.
    RunLoop::Main().Perform([weak, url] {
        if (std::shared_ptr<MPVideoPlayback> self = weak.lock())
            self->ActuallyStartTheMovie(url);
    });
}

void MPVideoPlayback::ActuallyStartTheMovie(const std::string& url)
{
    m_MoviePlayer = MoviePlayerController::Create(url);
    if (m_MoviePlayer == nullptr)
    {
        // Nothing will ever end this movie: the engine must not stay paused behind it.
        Finish();
        return;
    }
    m_MoviePlayer->SetBackgroundColour(m_BgColor);
    m_MoviePlayer->PrepareToPlay();
    m_MoviePlayer->SetControlStyle(m_ControlMode);
    m_MoviePlayer->SetScalingMode(m_ScalingMode);

    std::weak_ptr<MPVideoPlayback> weak = shared_from_this();
    const void* sender = m_MoviePlayer.get();
    // Makes an observer out of a member function. It ignores notifications sent by any other movie
    // player and those arriving after this playback is gone.
    auto from = [weak, sender](void (MPVideoPlayback::*handler)()) {
        return [weak, sender, handler](const Notification& notification) {
            std::shared_ptr<MPVideoPlayback> self = weak.lock();
            if (self != nullptr && notification.object == sender)
                ((*self).*handler)();
        };
    };
    NotificationCenter& centre = NotificationCenter::Default();
    centre.AddObserver(this, kMoviePlayerPlaybackDidFinishNotification, from(&MPVideoPlayback::MoviePlayBackDidFinish));
    centre.AddObserver(this, kMoviePlayerDidExitFullscreenNotification, from(&MPVideoPlayback::MoviePlayBackDidFinish));
    centre.AddObserver(this, kMovieSourceTypeAvailableNotification,
                       from(&MPVideoPlayback::MoviePlayBackSourceTypeAvailable));
    centre.AddObserver(this, kMovieMediaTypesAvailableNotification,
                       from(&MPVideoPlayback::MoviePlayBackMediaTypesAvailable));
    centre.AddObserver(this, kMovieNaturalSizeAvailableNotification,
                       from(&MPVideoPlayback::MoviePlayBackNaturalSizeAvailable));
    // Not filtered by sender, because a route change concerns the audio session and not this movie
    // player.
    centre.AddObserver(this, kAudioSessionRouteChangeNotification, [weak](const Notification&) {
        if (std::shared_ptr<MPVideoPlayback> self = weak.lock())
            self->AudioRouteChanged();
    });

    View* movieView = m_MoviePlayer->GetView();
    movieView->SetFrame(FullScreenVideoPlayerDetail::RootBounds());
    View* root = FullScreenVideoPlayerDetail::RootView();
    if (m_CancelOnTouch)
    {
        // Looks up the current playback when the touch comes instead of holding a pointer to this
        // one.
        m_CancelOnTouchView.reset(new CancelOnTouchView([] {
            if (MPVideoPlayback* current = MPVideoPlayback::Current())
                current->Finish();
        }));
        m_CancelOnTouchView->AddSubview(movieView);
        if (root != nullptr)
            root->AddSubview(m_CancelOnTouchView.get());
    }
    else if (root != nullptr)
        root->AddSubview(movieView);
}

void MPVideoPlayback::MoviePlayBackDidFinish()
{
    Finish();
}

// A source whose type stays unknown cannot be played, so the movie ends here instead of leaving
// the engine paused behind it.
void MPVideoPlayback::MoviePlayBackSourceTypeAvailable()
{
    if (m_MoviePlayer != nullptr && m_MoviePlayer->GetMovieSourceType() == kMovieSourceTypeUnknown)
        Finish();
}

void MPVideoPlayback::MoviePlayBackMediaTypesAvailable()
{
    if (m_MoviePlayer != nullptr && m_MoviePlayer->GetMovieMediaTypes() == kMovieMediaTypeNone)
        Finish();
}

void MPVideoPlayback::MoviePlayBackNaturalSizeAvailable()
{
    if (m_MoviePlayer == nullptr)
        return;
    const Rect bounds = FullScreenVideoPlayerDetail::RootBounds();
    // Only the aspect fit mode is widened to fill; any other mode the caller asked for is left as
    // it is.
    if (VideoPlayer::CheckScalingModeAspectFill(m_MoviePlayer->GetNaturalSize(),
                                                MediaSize{bounds.width, bounds.height}) &&
        m_MoviePlayer->GetScalingMode() == kMovieScalingModeAspectFit)
        m_MoviePlayer->SetScalingMode(kMovieScalingModeAspectFill);
}

void MPVideoPlayback::AudioRouteChanged()
{
    // A change of route pauses the movie; it plays on.
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->Play();
}

void MPVideoPlayback::ViewDidLayoutSubviews()
{
    // The listener is registered in InitAndPlay, so a layout can arrive before the player has been
    // created.
    if (m_MoviePlayer != nullptr)
        m_MoviePlayer->GetView()->SetFrame(FullScreenVideoPlayerDetail::RootBounds());
}

void MPVideoPlayback::Finish()
{
    // The mutex is recursive, so a step below that leads back into Finish on the same thread does
    // not deadlock.
    std::lock_guard<std::recursive_mutex> lock(m_FinishMutex);
    if (m_MoviePlayer != nullptr)
    {
        // The observers go first, so that stopping the player below cannot report an end and start
        // Finish again.
        NotificationCenter::Default().RemoveObserver(this);
        // The view comes out of its parent while the player that supplies it still exists.
        m_MoviePlayer->GetView()->RemoveFromSuperview();
        if (m_CancelOnTouchView != nullptr)
            m_CancelOnTouchView->RemoveFromSuperview();
        m_CancelOnTouchView.reset();
        m_MoviePlayer->Pause();
        m_MoviePlayer->Stop();
        m_MoviePlayer.reset();
    }
    // A newer playback may have become the current one in the meantime, and its entry must stay.
    if (FullScreenVideoPlayerDetail::s_CurrentMPVideoPlayback == this)
        FullScreenVideoPlayerDetail::s_CurrentMPVideoPlayback = nullptr;
    // The flag makes the removal happen once, however often Finish runs. It stands outside the
    // player check because the listener exists even when the movie never started.
    if (m_Listening)
    {
        RemoveViewControllerListener(m_Listener);
        m_Listening = false;
    }
    FullScreenVideoPlayerDetail::ResumeEngineWhenPaused();
}

// --- AVKitVideoPlayback -----------------------------------------------------------------------

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::Create()
{
    return std::shared_ptr<AVKitVideoPlayback>(new AVKitVideoPlayback());
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    Finish();
}

AVKitVideoPlayback* AVKitVideoPlayback::Current()
{
    return FullScreenVideoPlayerDetail::s_CurrentAVKitVideoPlayback;
}

void AVKitVideoPlayback::InitClass()
{
    using namespace FullScreenVideoPlayerDetail;
    if (s_PlayerViewControllerClass != kClassNotLooked)
        return;
    AVKitBundle::Load("/System/Library/Frameworks/AVKit.framework");
    if (AVKitBundle::HasClass("AVPlayerViewController"))
    {
        s_PlayerViewControllerClass = kClassFound;
        // The player allows the orientations that the game's root controller allows. Without a
        // root controller it falls back to 30 = 2 + 4 + 8 + 16, the bits of orientations 1 to 4.
        PlayerViewController::ReplaceSupportedInterfaceOrientations([] {
            OrvexAppController* controller = OrvexAppController::Get();
            ViewController* root = controller != nullptr ? controller->GetRootViewController() : nullptr;
            return root != nullptr ? root->SupportedInterfaceOrientations() : 30;
        });
    }
    else
    {
        s_PlayerViewControllerClass = kClassMissing;
        AVKitBundle::Unload();
    }
}

bool AVKitVideoPlayback::IsSupported()
{
    InitClass();
    return FullScreenVideoPlayerDetail::s_PlayerViewControllerClass == FullScreenVideoPlayerDetail::kClassFound;
}

void AVKitVideoPlayback::ResetClass()
{
    FullScreenVideoPlayerDetail::s_PlayerViewControllerClass = FullScreenVideoPlayerDetail::kClassNotLooked;
    // The replacement is withdrawn before the framework is unloaded, and the next InitClass
    // installs it again.
    PlayerViewController::ReplaceSupportedInterfaceOrientations(nullptr);
    AVKitBundle::Unload();
}

void AVKitVideoPlayback::InitAndPlay(const std::string& url, const MediaColour& bgColor, bool showControls,
                                     const std::string& videoGravity, bool cancelOnTouch)
{
    SetPlayerPaused(true);
    m_BgColor = bgColor;
    m_ShowControls = showControls;
    m_VideoGravity = videoGravity;
    m_CancelOnTouch = cancelOnTouch;
    FullScreenVideoPlayerDetail::s_CurrentAVKitVideoPlayback = this;
    std::weak_ptr<AVKitVideoPlayback> weak = shared_from_this();
    RunLoop::Main().Perform([weak, url] {
        if (std::shared_ptr<AVKitVideoPlayback> self = weak.lock())
            self->ActuallyStartTheMovie(url);
    });
}

void AVKitVideoPlayback::ActuallyStartTheMovie(const std::string& url)
{
    // Repeated here because a movie can be started without IsSupported having been called first;
    // after the first lookup it costs nothing.
    InitClass();
    m_VideoViewController = AVKitBundle::MakePlayerViewController();
    if (m_VideoViewController == nullptr)
    {
        // No player view controller on this system: the movie cannot start, so it ends.
        Finish();
        return;
    }
    m_VideoViewController->SetShowsPlaybackControls(m_ShowControls);
    m_VideoViewController->SetBackgroundColour(m_BgColor);
    m_VideoViewController->SetVideoGravity(m_VideoGravity);
    m_VideoViewController->SetTransitioningDelegate(this);
    if (m_CancelOnTouch)
    {
        m_CancelOnTouchView.reset(new CancelOnTouchView([] {
            if (AVKitVideoPlayback* current = AVKitVideoPlayback::Current())
                current->Finish();
        }));
        m_VideoViewController->GetView()->AddSubview(m_CancelOnTouchView.get());
    }
    m_VideoPlayer = VideoPlayer::Create();
    // Set before loading, so that a player that becomes ready quickly still finds its delegate.
    // Nothing is presented until OnPlayerReady.
    m_VideoPlayer->delegate = this;
    if (!m_VideoPlayer->LoadVideo(url))
        Finish();
}

void AVKitVideoPlayback::OnPlayerReady()
{
    // Finish may have released both objects before the player reports that it is ready.
    if (m_VideoViewController == nullptr || m_VideoPlayer == nullptr)
        return;
    m_VideoViewController->SetPlayer(m_VideoPlayer->GetPlayer());
    const Rect bounds = FullScreenVideoPlayerDetail::RootBounds();
    if (VideoPlayer::CheckScalingModeAspectFill(m_VideoPlayer->VideoSize(), MediaSize{bounds.width, bounds.height}) &&
        m_VideoViewController->GetVideoGravity() == kVideoGravityResizeAspect)
        m_VideoViewController->SetVideoGravity(kVideoGravityResizeAspectFill);
    m_VideoPlayer->PlayVideoPlayer();
    ViewController* top = FullScreenVideoPlayerDetail::TopMostController();
    // Presents once only: a second ready report finds the controller on top already or on its way
    // there.
    if (top != nullptr && top != m_VideoViewController.get() && !m_VideoViewController->IsBeingPresented())
        top->PresentViewController(m_VideoViewController.get(), false);
}

void AVKitVideoPlayback::HandleTap(int recogniserState)
{
    // State 3 is the ended state of a UIKit gesture recogniser, so earlier stages of a tap do not
    // cancel the movie.
    if (m_CancelOnTouch && recogniserState == 3)
        Finish();
}

void* AVKitVideoPlayback::AnimationControllerForDismissedController(ViewController* dismissed)
{
    if (dismissed != nullptr && dismissed == m_VideoViewController.get())
    {
        // Finishing dismisses nothing more: the controller is on its way out already.
        RunLoop::Main().Perform([weak = std::weak_ptr<AVKitVideoPlayback>(shared_from_this())] {
            if (std::shared_ptr<AVKitVideoPlayback> self = weak.lock())
                self->Finish();
        });
    }
    // Null asks UIKit for its standard dismissal.
    return nullptr;
}

void AVKitVideoPlayback::Finish()
{
    std::lock_guard<std::recursive_mutex> lock(m_FinishMutex);
    if (m_VideoViewController != nullptr)
    {
        ViewController* presenting = m_VideoViewController->GetPresentingViewController();
        // There is no presenting controller when the movie failed before it was shown, and a
        // dismissal already under way must not be started twice.
        if (presenting != nullptr && !m_VideoViewController->IsBeingDismissed())
        {
            // Cleared before the dismissal, which would otherwise come back through
            // AnimationControllerForDismissedController and queue another Finish.
            m_VideoViewController->SetTransitioningDelegate(nullptr);
            presenting->DismissViewController(false);
        }
    }
    if (m_CancelOnTouchView != nullptr)
        m_CancelOnTouchView->RemoveFromSuperview();
    if (m_VideoPlayer != nullptr)
    {
        m_VideoPlayer->UnloadPlayer();
        m_VideoPlayer->delegate = nullptr;
    }
    // The touch view is released before the controller whose view it was placed in.
    m_CancelOnTouchView.reset();
    m_VideoPlayer.reset();
    m_VideoViewController.reset();
    if (FullScreenVideoPlayerDetail::s_CurrentAVKitVideoPlayback == this)
        FullScreenVideoPlayerDetail::s_CurrentAVKitVideoPlayback = nullptr;
    FullScreenVideoPlayerDetail::ResumeEngineWhenPaused();
}
