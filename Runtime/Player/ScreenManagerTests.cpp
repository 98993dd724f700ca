/*
 * Drives a screen manager with requests and compares what reaches the display calls, which a
 * recording subclass writes down as text instead of carrying out. A resolution request is held
 * until ApplyPendingResolution, which answers whether there was one to apply. Autorotation,
 * orientation and cursor-lock requests are checked through the getters and the recorded lock
 * calls.
 */
#include "Runtime/Player/ScreenManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScreenManagerTests
{
// A screen of 640 x 960 that records what it is asked to do.
class RecordingScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 960; }
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        applied.push_back(std::to_string(width) + "x" + std::to_string(height) + (fullscreen ? " full" : " window") +
                          " " + std::to_string(refreshRate));
        return true;
    }
    void SetLockCursor(bool lock) override { locks.push_back(lock); }

    std::vector<std::string> applied;
    std::vector<bool> locks;
};

TEST(ScreenManager, PendingResolutionsApplyOnceWithMissingValuesFromTheCurrentState)
{
    RecordingScreen screen;
    EXPECT_FALSE(screen.ApplyPendingResolution());
    // The missing width comes from GetWidth, so -1 x 480 is applied as 640x480; the missing
    // refresh rate arrives as 0.
    screen.RequestResolution(-1, 480, -1, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    // The first apply used the request up.
    EXPECT_FALSE(screen.ApplyPendingResolution());
    // Only a pending full-screen value of 1 means full screen.
    screen.RequestResolution(320, 240, 2, 30);
    screen.ApplyPendingResolution();
    screen.RequestResolution(320, 240, 1, 30);
    screen.ApplyPendingResolution();
    EXPECT_EQ((std::vector<std::string>{"640x480 window 0", "320x240 window 30", "320x240 full 30"}), screen.applied);
}

TEST(ScreenManager, AutorotationBitsCursorLockAndDefaultOrientation)
{
    RecordingScreen screen;
    for (int bit : {1, 2, 4, 8})
        screen.SetAllowedAutorotation(bit, true);
    // 1 + 2 + 4 + 8 is 15; taking bit 8 out leaves 7.
    screen.SetAllowedAutorotation(8, false);
    EXPECT_EQ(7, screen.GetAllowedAutorotationMask());

    // Clearing the flag unlocks the cursor; setting it locks nothing.
    screen.SetAllowCursorLock(true);
    screen.SetAllowCursorLock(false);
    EXPECT_EQ((std::vector<bool>{false}), screen.locks);

    const int kExpected[][2] = {{0, 1}, {1, 2}, {2, 4}, {3, 3}};
    for (const auto& [setting, orientation] : kExpected)
    {
        screen.RequestDefaultOrientation(setting);
        EXPECT_EQ(orientation, screen.GetRequestedOrientation());
    }
    // The loop ended on setting 3 with orientation 3, and setting 4 reads 3 as well.
    screen.RequestDefaultOrientation(4);
    EXPECT_EQ(3, screen.GetRequestedOrientation());
}
} // namespace ScreenManagerTests
