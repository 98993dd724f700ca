/*
 * Checks the installed screen against a screen manager of known size, then without a manager and
 * after the uninstall.
 */
#include "Runtime/Player/PlayerRenderingScreen.h"

#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/RenderingScreen.h"

#include <gtest/gtest.h>

namespace PlayerRenderingScreenTests
{
class SizedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 1136; }
    int GetHeight() const override { return 640; }
};

TEST(PlayerRenderingScreen, CamerasSeeTheScreenManagersSizeAndOneDisplay)
{
    // The factory has to be set before InitializeScreenManager, so that the manager created there
    // is the one of known size.
    SetScreenManagerFactory([]() -> ScreenManager* { return ORVEX_NEW(SizedScreen, kMemManager)(); });
    InitializeScreenManager();
    InstallPlayerRenderingScreen();
    // The reference names a static object, so it stays usable after the manager's release and the
    // uninstall.
    IRenderingScreen& screen = GetRenderingScreen();
    int width = 0, height = 0;
    screen.GetScreenSize(width, height);
    EXPECT_EQ(1136, width);
    EXPECT_EQ(640, height);
    EXPECT_EQ(1, screen.GetDisplayCount());
    EXPECT_TRUE(screen.IsDisplayRenderable(0));
    EXPECT_FALSE(screen.IsDisplayRenderable(1));

    // Without a screen manager the size is 0; after uninstalling, the defaults answer.
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
    // Width still holds 1136 from the first call, so reading 0 afterwards proves that the output
    // was written.
    screen.GetScreenSize(width, height);
    EXPECT_EQ(0, width);
    UninstallPlayerRenderingScreen();
    EXPECT_NE(&screen, &GetRenderingScreen());
}
} // namespace PlayerRenderingScreenTests
