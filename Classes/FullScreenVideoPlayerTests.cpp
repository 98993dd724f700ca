/*
 * Plays generated clips through both full-screen players and judges them by the engine's pause
 * state, which InitAndPlay sets and the end, failure or cancelling of the movie clears. Starting a
 * movie is deferred to the main run loop, so the tests turn that loop by hand until a condition
 * holds. Playing time comes from a host clock the tests own: a movie runs to its end when a test
 * moves the clock past it and turns the loop again. The first fixture has the engine without an
 * application; the second launches one, so that the movies have a root view and controller to show
 * over.
 */
#include "Classes/FullScreenVideoPlayer.h"
#include "Classes/OrvexAppController.h"
#include "Classes/Testing/AppControllerTestSupport.h"
#include "Platform/AVFoundation/MediaPlayer.h"
#include "Platform/AVFoundation/Testing/TestClips.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Touch.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Platform/iPhone/Shell/Testing/ShellTestSupport.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>

namespace FullScreenVideoPlayerTests
{

// Read by the host clock set in SetUp. It stands still until a test moves it, so a movie cannot
// run out while its state is being checked.
double s_Now = 100.0;

// Turns the main run loop until the condition holds or 2000 turns are spent, about 10 seconds if
// each turn waits its full 0.005. The condition is asked before the first turn, so one that
// already holds turns nothing.
bool RunMainLoopUntil(const std::function<bool()>& condition)
{
    for (int turn = 0; turn < 2000 && !condition(); ++turn)
        RunLoop::Main().RunTurn(0.005);
    // Asked once more so that a condition met by the last turn still counts. It is therefore
    // called again after it has held, and must not change anything.
    return condition();
}

// Full-screen movies of a clip made at test time, on the test's clock, with the engine unpaused.
class FullScreenMovieTest : public ShellEngineFixture
{
protected:
    void SetUp() override
    {
        // The base comes first, since the settings object and the manager table below need the
        // engine it sets up.
        ShellEngineFixture::SetUp();
        // The player pauses only with build settings in place.
        m_Settings = Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(BuildSettings::kManagerTableSlot, m_Settings);
        // The clock is shared by all the tests here, and those that play a movie to its end leave
        // it moved.
        s_Now = 100.0;
        Player::SetHostClock([] { return s_Now; });
        m_Context = EAGLContext::Create(3, nullptr);
        // A fatal failure here skips the test body but not TearDown, which then runs with whatever
        // was set up so far.
        ASSERT_NE(nullptr, m_Context);
        EAGLContext::SetCurrent(m_Context);
        m_Clip = MakeFourColourClip(m_Folder.Path());
        ASSERT_FALSE(m_Clip.empty());
    }
    void TearDown() override
    {
        // The movie layer switch and the class lookup outlast a test. Both are put back, or the
        // next test would start with this one's answer.
        AVKitBundle::SetMovieLayerEnabled(true);
        AVKitVideoPlayback::ResetClass();
        EAGLContext::SetCurrent(nullptr);
        Player::SetHostClock(nullptr);
        // A test may stop with its movie still playing, by a failed assertion or because it has
        // seen enough, and the next one must find the engine unpaused.
        SetPlayerPauseStateDirectly(0);
        // The slot is emptied before the object is destroyed, so the table never points at a
        // destroyed manager.
        SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Settings);
        ShellEngineFixture::TearDown();
    }

    TestTemporaryFolder m_Folder;
    // Owned by the fixture: produced in SetUp, destroyed in TearDown.
    Object* m_Settings = nullptr;
    std::shared_ptr<EAGLContext> m_Context;
    std::string m_Clip;
};

TEST_F(FullScreenMovieTest, TheMoviePlayerPlaysToItsEndAndTheEngineResumes)
{
    std::shared_ptr<MPVideoPlayback> movie = MPVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(m_Clip), MediaColour(), 1, kMovieScalingModeAspectFit, false);
    // No loop turn has run yet: the pause comes from InitAndPlay itself, before there is a movie
    // player.
    EXPECT_TRUE(IsPlayerPaused());
    EXPECT_EQ(movie.get(), MPVideoPlayback::Current());
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetMoviePlayer() != nullptr && movie->GetMoviePlayer()->IsPlaying(); }));
    EXPECT_EQ(kMovieSourceTypeFile, movie->GetMoviePlayer()->GetMovieSourceType());
    EXPECT_EQ(64.0F, movie->GetMoviePlayer()->GetNaturalSize().width);
    EXPECT_TRUE(IsPlayerPaused());
    // Moves the clock past the clip's end in one step. The engine resumes during the loop turns
    // that follow, not here.
    s_Now += 2.5;
    ASSERT_TRUE(RunMainLoopUntil([] { return !IsPlayerPaused(); }));
    EXPECT_EQ(nullptr, movie->GetMoviePlayer());
    EXPECT_EQ(nullptr, MPVideoPlayback::Current());
    // Finishing again changes nothing.
    movie->Finish();
    EXPECT_FALSE(IsPlayerPaused());
}

// A movie no player can be made for ends at once: the engine does not stay paused behind it.
TEST_F(FullScreenMovieTest, AMoviePlayerThatCannotBeMadeResumesTheEngineAtOnce)
{
    std::shared_ptr<MPVideoPlayback> movie = MPVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(m_Folder.Path() + "/missing.mkv"), MediaColour(), 1, 1, true);
    EXPECT_TRUE(IsPlayerPaused());
    // One turn without waiting is enough, because the deferred start runs in it and fails within
    // the same turn.
    RunLoop::Main().RunTurn(0.0);
    EXPECT_FALSE(IsPlayerPaused());
    EXPECT_EQ(nullptr, movie->GetMoviePlayer());
    EXPECT_EQ(nullptr, MPVideoPlayback::Current());
}

// With cancelOnTouch a lifted finger ends the movie; touching down alone does not.
TEST_F(FullScreenMovieTest, ALiftedFingerOnTheCancelViewEndsTheMovie)
{
    std::shared_ptr<MPVideoPlayback> movie = MPVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(m_Clip), MediaColour(), 1, 1, true);
    ASSERT_TRUE(RunMainLoopUntil([&] { return movie->GetCancelOnTouchView() != nullptr; }));
    CancelOnTouchView* cancel = movie->GetCancelOnTouchView();
    // The movie's view lies inside the cancel view, not beside it.
    ASSERT_EQ(1u, cancel->GetSubviews().size());
    EXPECT_EQ(movie->GetMoviePlayer()->GetView(), cancel->GetSubviews()[0]);
    const TouchEvent event({});
    cancel->TouchesBegan({}, event);
    cancel->TouchesMoved({}, event);
    EXPECT_TRUE(IsPlayerPaused());
    EXPECT_NE(nullptr, movie->GetMoviePlayer());
    // Finishes within the call, so the checks below need no loop turn. The playback gives up its
    // cancel view here, so the local pointer must not be used afterwards.
    cancel->TouchesEnded({}, event);
    EXPECT_FALSE(IsPlayerPaused());
    EXPECT_EQ(nullptr, movie->GetMoviePlayer());
    EXPECT_EQ(nullptr, movie->GetCancelOnTouchView());
}

TEST_F(FullScreenMovieTest, ThePlayerViewControllerIsFoundUnlessTheMovieLayerIsOff)
{
    // Must come before the first IsSupported, whose answer is kept until ResetClass.
    AVKitBundle::SetMovieLayerEnabled(false);
    EXPECT_FALSE(AVKitVideoPlayback::IsSupported());
    EXPECT_FALSE(AVKitBundle::IsLoaded());
    // The lookup is made once.
    AVKitBundle::SetMovieLayerEnabled(true);
    EXPECT_FALSE(AVKitVideoPlayback::IsSupported());
    AVKitVideoPlayback::ResetClass();
    EXPECT_TRUE(AVKitVideoPlayback::IsSupported());
    EXPECT_TRUE(AVKitBundle::IsLoaded());

    // Without the class a movie started anyway ends at once.
    AVKitVideoPlayback::ResetClass();
    AVKitBundle::SetMovieLayerEnabled(false);
    std::shared_ptr<AVKitVideoPlayback> movie = AVKitVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(m_Clip), MediaColour(), true, kVideoGravityResizeAspect, false);
    // The engine is paused even though the class is missing; the failure shows when the deferred
    // start runs in the next turn.
    EXPECT_TRUE(IsPlayerPaused());
    RunLoop::Main().RunTurn(0.0);
    EXPECT_FALSE(IsPlayerPaused());
}

TEST_F(FullScreenMovieTest, TheViewControllerMoviePlaysThroughTheVideoPlayerToItsEnd)
{
    std::shared_ptr<AVKitVideoPlayback> movie = AVKitVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(m_Clip), MediaColour(), false, kVideoGravityResizeAspect, true);
    EXPECT_TRUE(IsPlayerPaused());
    EXPECT_EQ(movie.get(), AVKitVideoPlayback::Current());
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetVideoPlayer() != nullptr && movie->GetVideoPlayer()->IsPlaying(); }));
    PlayerViewController* controller = movie->GetVideoViewController();
    ASSERT_NE(nullptr, controller);
    EXPECT_EQ(movie->GetVideoPlayer()->GetPlayer(), controller->GetPlayer());
    EXPECT_FALSE(controller->ShowsPlaybackControls());
    ASSERT_NE(nullptr, movie->GetCancelOnTouchView());
    // The other way round from MPVideoPlayback: here the cancel view lies inside the movie
    // controller's view.
    EXPECT_EQ(controller->GetView(), movie->GetCancelOnTouchView()->GetSuperview());
    // A tap that has not ended does nothing.
    movie->HandleTap(1);
    EXPECT_TRUE(IsPlayerPaused());
    s_Now += 2.5;
    ASSERT_TRUE(RunMainLoopUntil([] { return !IsPlayerPaused(); }));
    EXPECT_EQ(nullptr, movie->GetVideoPlayer());
    EXPECT_EQ(nullptr, movie->GetVideoViewController());
    EXPECT_EQ(nullptr, AVKitVideoPlayback::Current());

    // Started again, an ended tap cancels it.
    movie->InitAndPlay(FileURLWithPath(m_Clip), MediaColour(), false, kVideoGravityResizeAspect, true);
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetVideoPlayer() != nullptr && movie->GetVideoPlayer()->IsPlaying(); }));
    // Acts at once, without a loop turn, and needs the cancelOnTouch given above. The same object
    // could be started again because Finish had cleared its player and controller.
    movie->HandleTap(3);
    EXPECT_FALSE(IsPlayerPaused());
    EXPECT_EQ(nullptr, movie->GetVideoPlayer());
}

// With the application running: the movies show over its root view and controller.
class FullScreenMovieInApplicationTest : public FullScreenMovieTest
{
protected:
    void SetUp() override
    {
        FullScreenMovieTest::SetUp();
        // A failed assertion in the base SetUp returns from that function alone, so without this
        // check the application would be launched on a half-made fixture.
        if (HasFatalFailure())
            return;
        OrvexAppController::ResetShellState();
        // The controller is made first because the application is given a bare pointer to it.
        m_Controller = std::make_unique<OrvexAppController>();
        m_Application = std::make_unique<Application>(m_Controller.get());
        m_Controller->SetQuitHandler([] {});
        LaunchAndStartApplication(*m_Application, *m_Controller);
        ASSERT_TRUE(OrvexAppController::IsEngineReady());
        ASSERT_NE(nullptr, m_Controller->GetRootView());
    }
    void TearDown() override
    {
        // The reverse of SetUp: the application goes before the controller it points to, and both
        // before the base's graphics context and settings.
        m_Application.reset();
        m_Controller.reset();
        OrvexAppController::ResetShellState();
        FullScreenMovieTest::TearDown();
    }

    // A clip of half the root view's size: the same aspect ratio.
    std::string MatchingClip()
    {
        // A root view of 1024 by 768 gives "512x384". Halves are cut to whole numbers, so 375 by
        // 667 gives "187x333", a shape about 0.1 percent off.
        const Rect& bounds = m_Controller->GetRootView()->GetBounds();
        return MakeFourColourClip(m_Folder.Path(), "matching.mkv", "0.5",
                                  std::to_string(int(bounds.width / 2)) + "x" + std::to_string(int(bounds.height / 2)));
    }

    std::unique_ptr<OrvexAppController> m_Controller;
    std::unique_ptr<Application> m_Application;
};

TEST_F(FullScreenMovieInApplicationTest, AMovieOfTheScreensAspectFillsItAndTheCancelViewCoversTheRootView)
{
    const std::string clip = MatchingClip();
    ASSERT_FALSE(clip.empty());
    std::shared_ptr<MPVideoPlayback> movie = MPVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(clip), MediaColour(), 1, kMovieScalingModeAspectFit, true);
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetMoviePlayer() != nullptr && movie->GetMoviePlayer()->IsPlaying(); }));
    // Aspect fit was asked for; a movie of the root view's shape is switched to aspect fill.
    EXPECT_EQ(kMovieScalingModeAspectFill, movie->GetMoviePlayer()->GetScalingMode());
    View* root = m_Controller->GetRootView();
    ASSERT_NE(nullptr, movie->GetCancelOnTouchView());
    EXPECT_EQ(root, movie->GetCancelOnTouchView()->GetSuperview());
    EXPECT_EQ(root->GetBounds().width, movie->GetMoviePlayer()->GetView()->GetFrame().width);
    movie->Finish();
    EXPECT_EQ(nullptr, movie->GetCancelOnTouchView());
    // The playback's pointer being null does not show that the view left the hierarchy, so the
    // root's children are searched too.
    for (View* child : root->GetSubviews())
        EXPECT_EQ(nullptr, dynamic_cast<CancelOnTouchView*>(child));
    EXPECT_FALSE(IsPlayerPaused());

    // A movie of another shape keeps aspect fit.
    movie->InitAndPlay(FileURLWithPath(m_Clip), MediaColour(), 1, kMovieScalingModeAspectFit, false);
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetMoviePlayer() != nullptr && movie->GetMoviePlayer()->IsPlaying(); }));
    // The test ends with this movie still playing.
    EXPECT_EQ(kMovieScalingModeAspectFit, movie->GetMoviePlayer()->GetScalingMode());
}

TEST_F(FullScreenMovieInApplicationTest, ThePlayerViewControllerIsPresentedOverTheTopMostControllerAndDismissedAtTheEnd)
{
    const std::string clip = MatchingClip();
    ASSERT_FALSE(clip.empty());
    // Taken before the movie starts, because the presented player controller then becomes the
    // topmost one.
    ViewController* root = m_Controller->TopMostController();
    ASSERT_NE(nullptr, root);
    std::shared_ptr<AVKitVideoPlayback> movie = AVKitVideoPlayback::Create();
    movie->InitAndPlay(FileURLWithPath(clip), MediaColour(), true, kVideoGravityResizeAspect, false);
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetVideoPlayer() != nullptr && movie->GetVideoPlayer()->IsPlaying(); }));
    PlayerViewController* controller = movie->GetVideoViewController();
    EXPECT_EQ(controller, m_Controller->TopMostController());
    EXPECT_EQ(root, controller->GetPresentingViewController());
    // The gravity is switched from the aspect asked for to aspect fill, as the scaling mode is in
    // the other player.
    EXPECT_EQ(kVideoGravityResizeAspectFill, controller->GetVideoGravity());
    EXPECT_EQ(m_Controller->GetRootViewController()->SupportedInterfaceOrientations(),
              controller->SupportedInterfaceOrientations());
    s_Now += 2.5;
    ASSERT_TRUE(RunMainLoopUntil([] { return !IsPlayerPaused(); }));
    EXPECT_EQ(root, m_Controller->TopMostController());
    EXPECT_EQ(nullptr, root->GetPresentedViewController());

    // Dismissed from outside, the movie finishes.
    movie->InitAndPlay(FileURLWithPath(clip), MediaColour(), true, kVideoGravityResizeAspect, false);
    ASSERT_TRUE(
        RunMainLoopUntil([&] { return movie->GetVideoPlayer() != nullptr && movie->GetVideoPlayer()->IsPlaying(); }));
    // The clock is not moved this time, so the movie cannot have reached its end: the engine
    // resumes because of the dismissal.
    root->DismissViewController(false);
    ASSERT_TRUE(RunMainLoopUntil([] { return !IsPlayerPaused(); }));
    EXPECT_EQ(nullptr, movie->GetVideoViewController());
}

} // namespace FullScreenVideoPlayerTests
