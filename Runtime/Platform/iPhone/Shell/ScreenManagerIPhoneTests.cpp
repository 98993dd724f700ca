/*
 * Exercises the screen manager through the engine's general interface and through the free
 * functions the view calls, and checks that both sides agree on the shared state. The fixture
 * clears that state and installs the platform's factory around each test, so tests do not depend
 * on their order. The cases feed in surface reports and requests, then read back sizes,
 * orientations, the sleep timeout and camera aspects.
 */
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Platform/iPhone/Shell/PlatformServices.h"
#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"
#include "Runtime/Player/PlayerRenderingScreen.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace ScreenManagerIPhoneTests
{
// Initialised at namespace scope so that the environment is registered before the tests start.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class ScreenManagerIPhoneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state outlives any screen manager, so it is cleared by hand. The factory has to be
        // set before the manager is initialised.
        ResetScreenState();
        SetScreenManagerFactory(&CreateScreenManagerIPhone);
        InitializeScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        ResetScreenState();
        // The idle timer is not part of ScreenState, so a test that stopped it would otherwise
        // affect later ones.
        SetIdleTimerEnabled(true);
    }
    ScreenManager& Screen() { return GetScreenManager(); }
};

TEST_F(ScreenManagerIPhoneTest, AReportedOrientationIsCorrectedToTheSurfacesShape)
{
    // The first four rows contradict the surface's shape and are corrected. The last three are
    // kept, the square one because neither side is shorter.
    const int kCases[][4] = {
        // width, height, reported, corrected
        {1136, 640, 1, 3}, {1136, 640, 2, 4}, {640, 1136, 4, 1}, {640, 1136, 3, 2},
        {640, 1136, 1, 1}, {1136, 640, 4, 4}, {640, 640, 2, 2},
    };
    for (const auto& [width, height, reported, corrected] : kCases)
    {
        EXPECT_EQ(corrected, UpdateSurfaceSize(width, height, reported)) << width << "x" << height << " " << reported;
        EXPECT_EQ(corrected, Screen().GetScreenOrientation());
        // No resolution was requested, so the current size is the surface size.
        EXPECT_EQ(width, Screen().GetWidth());
        EXPECT_EQ(height, Screen().GetHeight());
    }
}

TEST_F(ScreenManagerIPhoneTest, AScriptResolutionIsSwappedToTheOrientationAndReportedInsteadOfTheSurface)
{
    // This report makes 1 the effective orientation, which the request on the next line is fitted
    // to.
    UpdateSurfaceSize(640, 1136, 1);
    Screen().RequestResolution(480, 320, 1, 60);
    EXPECT_EQ(320, GetScreenState().requestedWidth);
    EXPECT_EQ(480, GetScreenState().requestedHeight);
    // The request alone does not change the current size; this second report applies it.
    UpdateSurfaceSize(640, 1136, 1);
    EXPECT_EQ(320, Screen().GetWidth());
    EXPECT_EQ(480, Screen().GetHeight());
    int width = 0;
    int height = 0;
    GetSurfaceSizeForRendering(width, height);
    EXPECT_EQ(320, width);
    EXPECT_EQ(480, height);
    // Turning the device turns the request with it.
    UpdateSurfaceSize(1136, 640, 3);
    // Orientation 3 finds the stored 320 by 480 narrower than high and swaps it back to 480 by
    // 320.
    EXPECT_EQ(480, Screen().GetWidth());
    EXPECT_EQ(320, Screen().GetHeight());
    const ScreenResolution resolution = Screen().GetCurrentResolution();
    EXPECT_EQ(60, resolution.refreshRate);
    EXPECT_TRUE(Screen().ApplyPendingResolution());
}

TEST_F(ScreenManagerIPhoneTest, AutomaticRotationStaysRequestedAndAFixedRequestFollowsTheScreen)
{
    Screen().RequestOrientation(5);
    UpdateSurfaceSize(1136, 640, 3);
    EXPECT_TRUE(IsAutorotationRequested());
    int raw = 0;
    // While 5 is requested, the effective orientation is the one on screen and the raw request
    // stays 5.
    EXPECT_EQ(3, GetEffectiveOrientationRequest(&raw));
    EXPECT_EQ(5, raw);

    Screen().RequestOrientation(1);
    UpdateSurfaceSize(1136, 640, 4);
    // Orientation 4 fits the 1136 by 640 surface, so it is kept and overwrites the fixed request
    // of 1.
    EXPECT_EQ(4, GetEffectiveOrientationRequest(&raw));
    EXPECT_EQ(4, raw);

    // Orientation 0 changes the surface size and the orientation only.
    UpdateSurfaceSize(320, 480, 0);
    EXPECT_EQ(0, Screen().GetScreenOrientation());
    // The width still comes from the report before, as orientation 0 returns ahead of the size
    // update.
    EXPECT_EQ(1136, Screen().GetWidth());
    EXPECT_EQ(320, GetScreenState().surfaceWidth);
}

TEST_F(ScreenManagerIPhoneTest, SleepTimeoutFollowsTheIdleTimer)
{
    // Only -1 stops the idle timer. Both 0 and 300 start it and read back as 15, and the second -1
    // shows that it can be stopped again.
    const int kCases[][2] = {{-1, -1}, {15, 15}, {0, 15}, {-1, -1}, {300, 15}};
    for (const auto& [set, read] : kCases)
    {
        Screen().SetSleepTimeout(set);
        EXPECT_EQ(read, Screen().GetSleepTimeout()) << set;
    }
}

TEST_F(ScreenManagerIPhoneTest, StartUpSettingsAndTheOrientationOnlyTheViewChanges)
{
    ShellPlayerSettings settings;
    settings.allowedAutorotateToLandscapeRight = false;
    settings.defaultScreenOrientation = 2;
    ConfigureScreenFromPlayerSettings(Screen(), settings);
    // Landscape right would add 8; with that flag off, the other three give 1 + 2 + 4 = 7.
    EXPECT_EQ(1 | 2 | 4, Screen().GetAllowedAutorotationMask());
    // The settings number orientations differently, so the default 2 becomes a request for 4.
    EXPECT_EQ(4, GetScreenState().requestedOrientation);
    EXPECT_TRUE(IsOrientationAllowed(3));
    EXPECT_FALSE(IsOrientationAllowed(4));
    // The mask has 32 bits, so 33 is refused by the range check.
    EXPECT_FALSE(IsOrientationAllowed(33));
    settings.defaultScreenOrientation = 4;
    ConfigureScreenFromPlayerSettings(Screen(), settings);
    EXPECT_TRUE(IsAutorotationRequested());

    LogCapture log;
    Screen().SetScreenOrientation(2);
    EXPECT_EQ("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n", log.ConsoleText());
}
} // namespace ScreenManagerIPhoneTests

namespace ScreenManagerIPhoneTests
{
TEST_F(ScreenManagerIPhoneTest, CamerasFollowTheSizeTheViewAndTheRenderSurfacesReport)
{
    InstallPlayerRenderingScreen();
    UpdateSurfaceSize(640, 1136, 1);
    {
        // The inner scope destroys the cameras before the rendering screen is uninstalled.
        TestCameras cameras;
        Camera& follows = cameras.Add("Follows");
        Camera& fixed = cameras.Add("Fixed");
        // An explicit aspect takes this camera off the screen's size, so it must still read 2.0
        // after all the reports below.
        fixed.SetAspect(2.0F);
        EXPECT_FLOAT_EQ(640.0F / 1136.0F, follows.GetAspect());

        UpdateSurfaceSize(1136, 640, 3);
        EXPECT_FLOAT_EQ(1136.0F / 640.0F, follows.GetAspect());
        SetCurrentScreenSize(800, 600);
        EXPECT_FLOAT_EQ(800.0F / 600.0F, follows.GetAspect());
        // A report without an orientation changes only the surface: the cameras keep theirs.
        UpdateSurfaceSize(100, 900, 0);
        // Following the surface would give 100 / 900, about 0.11, instead of about 1.33.
        EXPECT_FLOAT_EQ(800.0F / 600.0F, follows.GetAspect());
        EXPECT_FLOAT_EQ(2.0F, fixed.GetAspect());
    }
    UninstallPlayerRenderingScreen();
}
} // namespace ScreenManagerIPhoneTests
