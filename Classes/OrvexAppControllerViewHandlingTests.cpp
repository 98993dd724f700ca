/*
 * Checks how root view controllers are swapped and how the main view, the status bar and the
 * engine's screen state turn with them. The fixture launches an application and then records view
 * notifications in m_Posted. A test either makes a request through Screen() and applies it with
 * Repaint(), or turns the Device and runs the main loop, and then compares the results. Screen,
 * device, status bar and animation settings are shared by the whole process, so TearDown() puts
 * them back, and the tests without the fixture undo their own changes.
 */
#include "Classes/OrvexAppController.h"

#include "Classes/Testing/AppControllerTestSupport.h"
#include "Classes/UI/Keyboard.h"
#include "Classes/UI/OrvexView.h"
#include "Classes/UI/OrvexViewControllerBase.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UIKit/Application.h"
#include "Platform/UIKit/Device.h"
#include "Platform/UIKit/Screen.h"
#include "Platform/UIKit/View.h"
#include "Platform/UIKit/ViewController.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Platform/iPhone/Shell/Testing/ShellTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace OrvexAppControllerViewHandlingTests
{
// Initialized before main(), so the environment is registered by the time the tests are run.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

typedef std::vector<std::string> Names;

// A test that expects no notifications speaks for these seven names; others would go unnoticed.
const char* const kViewNotifications[] = {
    "kOrvexViewWillAppear",
    "kOrvexViewDidAppear",
    "kOrvexViewWillDisappear",
    "kOrvexViewDidDisappear",
    "kOrvexViewDidLayoutSubviews",
    "kOrvexInterfaceWillChangeOrientation",
    "kOrvexInterfaceDidChangeOrientation",
};

// The application launched and started on the recording engine phases, with this platform's
// screen manager on the default player settings (automatic rotation among all four orientations)
// and the stand-in screen of 640 x 1136 pixels at scale 2, held upright.
class ViewHandlingTest : public ShellEngineFixture
{
protected:
    void SetUp() override
    {
        ShellEngineFixture::SetUp();
        // The controller's state is static and may still say that the engine is ready from an
        // earlier test.
        OrvexAppController::ResetShellState();
        ResetScreenState();
        // The factory has to be in place before the manager is initialized on the next line.
        SetScreenManagerFactory(&CreateScreenManagerIPhone);
        InitializeScreenManager();
        Application::SetStatusBarOrientation(1);
        // Set before the launch, because the main view is created from the main screen. 640 x 1136
        // pixels at scale 2 are the 320 x 568 points that the tests expect.
        ASSERT_TRUE(Screen::Main().SetSize(640, 1136, 2.0F));
        m_Controller = std::make_unique<OrvexAppController>();
        m_Application = std::make_unique<Application>(m_Controller.get());
        // A quit calls this empty handler instead of ending the test process.
        m_Controller->SetQuitHandler([] {});
        LaunchAndStartApplication(*m_Application, *m_Controller);
        ASSERT_TRUE(OrvexAppController::IsEngineReady());
        // Observing begins after the launch, so the notifications of the start are not recorded.
        for (const char* name : kViewNotifications)
            NotificationCenter::Default().AddObserver(this, name, [this](const Notification& n) {
                m_Posted.push_back(n.name);
                // Holds for the disappearing notifications too: TransitionToViewController()
                // stores the new root before it hands it to the window, so what the old controller
                // posts on leaving already carries the new one.
                EXPECT_EQ(m_Controller->GetRootViewController(), n.object) << n.name;
            });
        ShellTestLog().clear();
    }

    void TearDown() override
    {
        // Goes first, since the observers use m_Controller and must not run once it is being
        // destroyed.
        NotificationCenter::Default().RemoveObserver(this);
        // The application was built on a plain pointer to the controller, so it is destroyed
        // before it.
        m_Application.reset();
        m_Controller.reset();
        Device::Current().EndGeneratingDeviceOrientationNotifications();
        Device::Current().SetOrientation(1);
        Application::SetStatusBarOrientation(1);
        View::SetAnimationsEnabled(true);
        // The manager is released before its factory is taken away, the reverse of SetUp().
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        ResetScreenState();
        OrvexAppController::ResetShellState();
        ShellEngineFixture::TearDown();
    }

    // Shares its name with the class Screen. Screen::Main() in this fixture still finds the class,
    // because a name before :: is not looked up among functions.
    ScreenManager& Screen() { return GetScreenManager(); }
    OrvexView& MainView() { return *m_Controller->GetOrvexView(); }
    // A repaint, with what it posted.
    Names Repaint()
    {
        // Drops what earlier steps posted, so the result belongs to this repaint alone.
        m_Posted.clear();
        m_Controller->Repaint();
        return m_Posted;
    }

    std::unique_ptr<OrvexAppController> m_Controller;
    std::unique_ptr<Application> m_Application;
    Names m_Posted;
    LogCapture m_Console;
};

TEST(OrvexViewControllers, MasksFollowTheAllowedOrientationsOrTheirOneOrientation)
{
    ResetScreenState();
    SetScreenManagerFactory(&CreateScreenManagerIPhone);
    InitializeScreenManager();
    // 5 is the automatic request. The default controller reports an assertion under a fixed one,
    // as the end of this test shows.
    GetScreenManager().RequestOrientation(5);
    struct Case
    {
        bool portrait, upsideDown, landscapeRight, landscapeLeft;
        int mask;
    };
    // The engine's landscape right is the interface's landscape left (bit 16), and the other way round.
    const Case cases[] = {
        {true, true, true, true, 30},       {false, false, true, true, 24},  {true, false, false, false, 2},
        {false, true, true, false, 4 | 16}, {false, false, false, false, 0},
    };
    OrvexDefaultViewController automatic;
    for (const Case& c : cases)
    {
        // A mask has the bit 1 << orientation for each interface orientation. Upside down (2)
        // gives 4, and the engine's landscape right, being interface orientation 4, gives 16, so
        // the fourth row expects 4 | 16 = 20. All four give 2 + 4 + 8 + 16 = 30.
        GetScreenManager().SetAllowedAutorotations(c.portrait, c.upsideDown, c.landscapeRight, c.landscapeLeft);
        EXPECT_EQ(c.mask, automatic.SupportedInterfaceOrientations())
            << c.portrait << c.upsideDown << c.landscapeRight << c.landscapeLeft;
    }

    // These answer with the bit of their own orientation, although the last row above left nothing
    // allowed in the screen manager.
    const OrvexPortraitOnlyViewController portrait;
    const OrvexPortraitUpsideDownOnlyViewController upsideDown;
    const OrvexLandscapeLeftOnlyViewController landscapeLeft;
    const OrvexLandscapeRightOnlyViewController landscapeRight;
    EXPECT_EQ(2, portrait.SupportedInterfaceOrientations());
    EXPECT_EQ(4, upsideDown.SupportedInterfaceOrientations());
    EXPECT_EQ(16, landscapeLeft.SupportedInterfaceOrientations());
    EXPECT_EQ(8, landscapeRight.SupportedInterfaceOrientations());
    EXPECT_EQ(4, landscapeLeft.GetInterfaceOrientation());
    EXPECT_EQ(3, landscapeRight.GetInterfaceOrientation());

    // Used while the engine asks for a fixed orientation: reported, and the answer stays the mask.
    LogCapture console;
    GetScreenManager().RequestOrientation(1);
    // 0 is the mask of the last row of the table, where no orientation is allowed; the fixed
    // request adds a message but does not change the number.
    EXPECT_EQ(0, automatic.SupportedInterfaceOrientations());
    EXPECT_NE(std::string::npos, console.ConsoleText().find(
                                     "OrvexDefaultViewController should be used only if orvex is set to autorotate"));
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
    ResetScreenState();
}

TEST(OrvexViewControllers, StatusBarSettingsComeFromTheInformationListOnce)
{
    struct Case
    {
        const char* hidden; // null: absent
        const char* style;
        bool expectHidden;
        int expectStyle;
    };
    // An absent value means a hidden bar and style 0. The two black styles both give 1, light
    // content gives 0 like the default, and the space before YES does not matter.
    const Case cases[] = {
        {nullptr, nullptr, true, 0},
        {"NO", "UIStatusBarStyleBlackTranslucent", false, 1},
        {"false", "UIStatusBarStyleBlackOpaque", false, 1},
        {" YES", "UIStatusBarStyleDefault", true, 0},
        {"1", "UIStatusBarStyleLightContent", true, 0},
        {"0", nullptr, false, 0},
    };
    OrvexPortraitOnlyViewController controller;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << (c.hidden ? c.hidden : "(absent)") << ", " << (c.style ? c.style : "(absent)"));
        // Clears the values of the previous row, which would otherwise show through in a row that
        // leaves one absent.
        RemoveMainBundleInfoValue("UIStatusBarHidden");
        RemoveMainBundleInfoValue("UIStatusBarStyle");
        if (c.hidden != nullptr)
            SetMainBundleInfoValue("UIStatusBarHidden", c.hidden);
        if (c.style != nullptr)
            SetMainBundleInfoValue("UIStatusBarStyle", c.style);
        // Forgets the settings already read; without this the second row would still get the
        // answers of the first.
        ResetStatusBarSettings();
        EXPECT_EQ(c.expectHidden, controller.PrefersStatusBarHidden());
        EXPECT_EQ(c.expectStyle, controller.PreferredStatusBarStyle());
        // Read once: a later change of the list is not seen.
        SetMainBundleInfoValue("UIStatusBarHidden", c.expectHidden ? "NO" : "YES");
        // The list now says the opposite of c.expectHidden, so an answer that has not changed must
        // come from the stored setting.
        EXPECT_EQ(c.expectHidden, controller.PrefersStatusBarHidden());
    }
    RemoveMainBundleInfoValue("UIStatusBarHidden");
    RemoveMainBundleInfoValue("UIStatusBarStyle");
    ResetStatusBarSettings();
}

// Looks at the state that the launch left, before any request. The root is the controller in slot
// 0, and application controller, window and TopMostController() must agree on it. The main view
// must be both the root view and the view of that controller.
TEST_F(ViewHandlingTest, AutomaticRotationStartsOnTheAutorotatingControllerWithTheMainViewAsRootView)
{
    ViewController* root = m_Controller->GetRootViewController();
    ASSERT_NE(nullptr, root);
    EXPECT_EQ(m_Controller->GetKeptViewController(0), root);
    EXPECT_EQ(root, m_Controller->GetWindow()->GetRootViewController());
    EXPECT_EQ(root, m_Controller->TopMostController());
    EXPECT_EQ(m_Controller->GetRootView(), root->GetView());
    // The cast brings the main view to the base type, so that both sides are compared as View
    // pointers.
    EXPECT_EQ(static_cast<View*>(&MainView()), m_Controller->GetRootView());
    EXPECT_EQ(m_Controller->GetWindow(), MainView().GetSuperview());
    EXPECT_EQ(1, m_Controller->GetInterfaceOrientation());
    EXPECT_EQ(1, MainView().GetContentOrientation());
    EXPECT_TRUE(root->WantsFullScreenLayout());
    EXPECT_TRUE(View::AreAnimationsEnabled());
    // Nothing to do while the autorotating controller is the root already.
    EXPECT_TRUE(Repaint().empty());
    EXPECT_EQ(root, m_Controller->GetRootViewController());
}

// Each row is an orientation request applied by the next repaint, from the state the rows before
// left.
TEST_F(ViewHandlingTest, ARequestChangesTheRootControllerOnlyWhenTheInterfaceMustChange)
{
    // Both "will" notifications come before both "did" ones, and the layout that
    // TransitionToViewController() forces comes last. The interface orientation notifications are
    // observed as well, so their absence here means that a swap through a request does not post
    // them.
    const Names kSwapped = {"kOrvexViewWillDisappear", "kOrvexViewWillAppear", "kOrvexViewDidDisappear",
                            "kOrvexViewDidAppear", "kOrvexViewDidLayoutSubviews"};
    struct Case
    {
        const char* what;
        int request;
        int root; // index of the kept controller
        int orientation;
        float width, height; // the main view's points
        Names posted;
    };
    // The order of the rows matters. The first asks for the orientation the interface already has
    // and still swaps, because the root is the autorotating controller; the second asks for the
    // same and does nothing, because the root is now the fixed one. The last goes back to slot 0
    // and keeps orientation 1.
    const Case cases[] = {
        {"automatic to the fixed current orientation", 1, 1, 1, 320.0F, 568.0F, kSwapped},
        {"the current fixed orientation again", 1, 1, 1, 320.0F, 568.0F, {}},
        {"landscape", 3, 3, 3, 568.0F, 320.0F, kSwapped},
        {"the other landscape", 4, 4, 4, 568.0F, 320.0F, kSwapped},
        {"upside down", 2, 2, 2, 320.0F, 568.0F, kSwapped},
        {"back to the kept portrait controller", 1, 1, 1, 320.0F, 568.0F, kSwapped},
        {"automatic again: the interface stays", 5, 0, 1, 320.0F, 568.0F, kSwapped},
    };
    // Indexed like the kept controllers, 0 to 4, with null for a slot not visited yet. Slot 1 is
    // visited in rows one, two and six, so the comparison below runs in the last two of these.
    std::vector<ViewController*> seen(5, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ViewController* before = m_Controller->GetRootViewController();
        Screen().RequestOrientation(c.request);
        EXPECT_EQ(c.posted, Repaint());
        ViewController* root = m_Controller->GetRootViewController();
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(m_Controller->GetKeptViewController(c.root), root);
        if (seen[size_t(c.root)] != nullptr)
        {
            EXPECT_EQ(seen[size_t(c.root)], root) << "a kept controller is used again";
        }
        seen[size_t(c.root)] = root;
        // After a swap the old controller must have given up the main view. In the row that
        // changes nothing, before is still the root and rightly holds it.
        if (root != before)
        {
            EXPECT_EQ(nullptr, before->GetView());
        }
        EXPECT_EQ(m_Controller->GetRootView(), root->GetView());
        EXPECT_EQ(root, m_Controller->GetWindow()->GetRootViewController());
        EXPECT_EQ(c.orientation, m_Controller->GetInterfaceOrientation());
        EXPECT_EQ(c.orientation, Application::GetStatusBarOrientation());
        EXPECT_EQ(c.orientation, MainView().GetContentOrientation());
        EXPECT_EQ(c.width, MainView().GetBounds().width);
        EXPECT_EQ(c.height, MainView().GetBounds().height);
        // The engine sees the surface in pixels and the orientation it has.
        EXPECT_EQ(int(c.width * 2.0F), GetScreenState().surfaceWidth);
        EXPECT_EQ(c.orientation, GetScreenState().currentOrientation);
        // The reorientation that the keyboard was told of must have ended by the time the repaint
        // returns.
        EXPECT_FALSE(KeyboardDelegate::Instance().IsReorienting());
    }
}

// The root is the fixed portrait controller, whose mask is 2, while the transition describes a
// quarter turn to 568 x 320. Neither the call nor the coordinator's completion may post a
// notification, start a keyboard reorientation or change the orientation and size of view and
// engine.
TEST_F(ViewHandlingTest, ATransitionToAnUnsupportedOrientationLeavesEngineAndViewUntouched)
{
    Screen().RequestOrientation(1);
    Repaint();
    ViewController* root = m_Controller->GetRootViewController();
    // A copy, so the comparison below is with the values from before the transition.
    const ScreenState before = GetScreenState();
    TransitionCoordinator coordinator(AffineTransform::Rotation(std::numbers::pi / 2.0));
    m_Posted.clear();
    root->ViewWillTransitionToSize(568.0F, 320.0F, &coordinator);
    coordinator.Complete();
    EXPECT_TRUE(m_Posted.empty());
    EXPECT_EQ(1, m_Controller->GetInterfaceOrientation());
    EXPECT_EQ(1, MainView().GetContentOrientation());
    EXPECT_EQ(320.0F, MainView().GetBounds().width);
    EXPECT_EQ(before.currentOrientation, GetScreenState().currentOrientation);
    EXPECT_EQ(before.surfaceWidth, GetScreenState().surfaceWidth);
    EXPECT_FALSE(KeyboardDelegate::Instance().IsReorienting());
    // Without a coordinator there is no turn: the controller's own orientation is supported, and
    // nothing is left to finish the change.
    root->ViewWillTransitionToSize(320.0F, 568.0F, nullptr);
    EXPECT_EQ(1, m_Controller->GetInterfaceOrientation());
    // The keyboard's reorientation is ended and animations are turned on by hand, because both
    // outlive this test.
    KeyboardDelegate::Instance().FinishReorientation();
    View::SetAnimationsEnabled(true);
}

// Automatic rotation follows the device among the allowed orientations: the autorotating
// controller hears of the size transition and the interface, the main view and the engine turn.
TEST_F(ViewHandlingTest, TheAutorotatingControllerFollowsTheDeviceAmongTheAllowedOrientations)
{
    // The turns below reach the application as device orientation notifications, so without these
    // the rest would prove nothing.
    ASSERT_TRUE(Device::Current().IsGeneratingDeviceOrientationNotifications());
    // Portrait and the engine's landscape right, the interface's landscape left (4).
    Screen().SetAllowedAutorotations(true, false, true, false);
    struct Case
    {
        const char* what;
        int device;
        int orientation;
        float width;
    };
    // Device and interface codes agree in these rows. An orientation that is not allowed leaves
    // the interface where the last allowed one put it: after 4, the device at 3 and then at 2
    // keeps orientation 4 and a width of 568, and 1 brings back 320.
    const Case cases[] = {
        {"to landscape left", 4, 4, 568.0F},
        {"to landscape right, not allowed", 3, 4, 568.0F},
        {"upside down, not allowed", 2, 4, 568.0F},
        {"back to portrait", 1, 1, 320.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        m_Posted.clear();
        Device::Current().SetOrientation(c.device);
        // Gives the main loop one turn, without waiting, before the results are read.
        RunLoop::Main().RunTurn(0.0);
        EXPECT_EQ(c.orientation, m_Controller->GetInterfaceOrientation());
        EXPECT_EQ(c.orientation, MainView().GetContentOrientation());
        EXPECT_EQ(c.orientation, Application::GetStatusBarOrientation());
        EXPECT_EQ(c.width, MainView().GetBounds().width);
        EXPECT_EQ(c.orientation, GetScreenState().currentOrientation);
        // Following the device does not replace the automatic request by a fixed one, or the next
        // turn would be ignored.
        EXPECT_EQ(5, GetScreenState().requestedOrientation);
        EXPECT_FALSE(KeyboardDelegate::Instance().IsReorienting());
        EXPECT_TRUE(View::AreAnimationsEnabled());
    }
    // Allowing the orientation the device is held in turns the interface to it at once.
    Device::Current().SetOrientation(3);
    RunLoop::Main().RunTurn(0.0);
    // 3 is still not allowed, so the interface stays upright while the device is held sideways.
    EXPECT_EQ(1, m_Controller->GetInterfaceOrientation());
    // Not inside the caller, which may be a script in the middle of a frame: at the next turn.
    Screen().SetAllowedAutorotation(4, true); // the engine's landscape left
    EXPECT_EQ(1, m_Controller->GetInterfaceOrientation());
    RunLoop::Main().RunTurn(0.0);
    // The device was not turned again: it is still held at 3, and the new permission alone brings
    // the change. The engine's 4 is the interface's 3, hence the different numbers.
    EXPECT_EQ(3, m_Controller->GetInterfaceOrientation());
    EXPECT_EQ(568.0F, MainView().GetBounds().width);
}
} // namespace OrvexAppControllerViewHandlingTests
