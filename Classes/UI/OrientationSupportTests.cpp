/*
 * Checks the orientation arithmetic and the resizing of a rotated view, then the launch image
 * names and the activity indicator of the splash screen code. The orientation tests compare known
 * turns with expected results and run the two directions of conversion against one another over
 * the four orientations. The launch image test fills its queries by hand and compares the names
 * they lead to.
 */
#include "Classes/OrvexAppController.h"
#include "Classes/UI/OrientationSupport.h"
#include "Classes/UI/SplashScreen.h"
#include "Platform/UIKit/ViewController.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <numbers>

namespace OrientationSupportTests
{
AffineTransform Degrees(double degrees)
{
    return AffineTransform::Rotation(degrees * std::numbers::pi / 180.0);
}

TEST(OrientationSupport, ARotationTurnsEachOrientationIntoTheOneItShows)
{
    struct Case
    {
        int orientation;
        double degrees;
        int expected;
    };
    // The rows cover quarter turns both ways, half turns of both signs and no turn; the last, 0.2
    // degrees, rounds to 0 and leaves orientation 2 as it is.
    const Case cases[] = {
        {4, 90, 1}, {4, -90, 2}, {1, 90, 3}, {2, 90, 4}, {3, -90, 1}, {1, 180, 2}, {3, -180, 4}, {4, 0, 4}, {2, 0.2, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, OrientationAfterTransform(c.orientation, Degrees(c.degrees)))
            << c.orientation << " turned by " << c.degrees;

    // The capture has to exist before the two calls below, whose messages it collects.
    LogCapture console;
    EXPECT_EQ(0, OrientationAfterTransform(0, Degrees(90)));
    EXPECT_EQ(7, OrientationAfterTransform(7, Degrees(-180)));
    EXPECT_EQ("rotation unhandled: 90\nrotation unhandled: -180\n", console.ConsoleText());
}

TEST(OrientationSupport, TransformsBetweenOrientationsUndoTheFirstAndApplyTheSecond)
{
    // All 16 pairs run, including those with equal orientations, where the two rotations cancel
    // out.
    for (int from = 1; from <= 4; ++from)
    {
        for (int to = 1; to <= 4; ++to)
            EXPECT_EQ(to, OrientationAfterTransform(from, TransformBetweenOrientations(from, to)))
                << from << " -> " << to;
    }
    EXPECT_TRUE(TransformForOrientation(1).IsIdentity());
    EXPECT_EQ(1, NormalizeInterfaceOrientation(5));
    EXPECT_EQ(0, NormalizeInterfaceOrientation(0));
}

TEST(OrientationSupport, TurningAViewAQuarterTurnSwapsItsWidthAndHeight)
{
    // OrientView asks for the platform version, so the flags are set first. The controller stays
    // at orientation 1, which has no rotation, so either version branch gives the same transform.
    InitPlatformVersionFlags();
    ViewController controller;
    controller.SetInterfaceOrientation(1);
    View view(Rect{0.0F, 0.0F, 320.0F, 568.0F});
    OrientView(controller, view, 3);
    EXPECT_NEAR(568.0F, view.GetBounds().width, 1e-3F);
    EXPECT_NEAR(320.0F, view.GetBounds().height, 1e-3F);
    // The view is already turned by 90 degrees and goes to 180; the remaining quarter turn swaps
    // the sides back.
    OrientView(controller, view, 2);
    EXPECT_NEAR(320.0F, view.GetBounds().width, 1e-3F);
    EXPECT_NEAR(568.0F, view.GetBounds().height, 1e-3F);
}

TEST(SplashScreen, TheLaunchImageIsNamedForTheDeviceItsScreenAndItsOrientation)
{
    struct Case
    {
        const char* expected;
        LaunchImageQuery query;
    };
    LaunchImageQuery phone568;
    // Queries are built by copying an earlier one and changing fields, so phone736Landscape also
    // carries the size, scale and rotation settings of phone736.
    LaunchImageQuery phone667 = phone568;
    phone667.screenWidth = 375.0F;
    phone667.screenHeight = 667.0F;
    phone667.screenScale = 3.0F;
    LaunchImageQuery phone736 = phone667;
    phone736.screenWidth = 414.0F;
    phone736.screenHeight = 736.0F;
    phone736.rotatesWithDevice = true;
    phone736.landscapeSupported = true;
    LaunchImageQuery phone736Landscape = phone736;
    phone736Landscape.orientation = 3;
    LaunchImageQuery pad;
    pad.phone = false;
    pad.screenWidth = 1024.0F;
    pad.screenHeight = 768.0F;
    pad.systemAtLeast7 = false;
    pad.orientation = 4;
    pad.rotatesWithDevice = true;
    pad.landscapeSupported = true;
    LaunchImageQuery oldPhone = phone568;
    oldPhone.screenHeight = 480.0F;
    oldPhone.screenScale = 1.0F;
    // Among these phones, the expected name states the orientation just for the 736 ones, whose
    // queries allow rotation and landscape.
    const Case cases[] = {
        {"LaunchImage-700-568h@2x", phone568},          {"LaunchImage-800-667h@2x", phone667},
        {"LaunchImage-800-Portrait-736h@3x", phone736}, {"LaunchImage-800-Landscape-736h@3x", phone736Landscape},
        {"LaunchImage-Landscape@2x~ipad", pad},         {"LaunchImage-700", oldPhone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, LaunchImageName(c.query));
    EXPECT_EQ("LaunchImage~568h", LaunchImageCatalogName(phone568));
    EXPECT_EQ("LaunchImage~iPad", LaunchImageCatalogName(pad));
    EXPECT_EQ("LaunchImage", LaunchImageCatalogName(oldPhone));
}

TEST(SplashScreen, AnIndicatorIsShownOnlyForAStyle)
{
    // Style -1 stands for no indicator, while 0 is a real style and shows one.
    ShowActivityIndicator(-1);
    EXPECT_FALSE(IsActivityIndicatorShown());
    ShowActivityIndicator(0);
    EXPECT_TRUE(IsActivityIndicatorShown());
    HideActivityIndicator();
    EXPECT_FALSE(IsActivityIndicatorShown());
}
} // namespace OrientationSupportTests
