/*
 * Tests the shared screen manager logic through a subclass that logs the calls it receives. Most
 * tests use a screen on the stack and look at its log, mask, orientation or answers. One of them
 * also puts stored player settings into the global manager table, and the last installs the screen
 * through the factory and lets a quality level change request the resolution again. Those two
 * change global state, so they undo it before they end.
 */
#include "Runtime/PlayerInterface/ScreenManager.h"

#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Player/PlayerQualityTargets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ScreenManagerTests
{
// A screen of 640 x 960 that records what it is asked to do.
class RecordingScreen : public ScreenManager
{
public:
    // The fixed size gives known values wherever a request leaves -1.
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 960; }
    bool SetResolutionImmediate(int width, int height, bool fullscreen, int refreshRate) override
    {
        // Kept as text, such as "640x480 window 0", so that one comparison checks the values, the
        // number of calls and their order.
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
    // Only the height is given: the width 640 comes from GetWidth, the window from the base's
    // full-screen flag and the refresh rate 0 from the base's current resolution.
    screen.RequestResolution(-1, 480, -1, -1);
    EXPECT_TRUE(screen.ApplyPendingResolution());
    // The apply before this one reset all four values to -1.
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
    // The four bits add up to 15; taking 8 away again leaves 7, so clearing one bit must not touch
    // the others.
    for (int bit : {1, 2, 4, 8})
        screen.SetAllowedAutorotation(bit, true);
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
    // 4 lies outside the table, so the orientation 3 from the last round of the loop stays.
    screen.RequestDefaultOrientation(4);
    EXPECT_EQ(3, screen.GetRequestedOrientation());
}
TEST(ScreenManager, BaseAnswersForResolutions)
{
    RecordingScreen screen;
    dynamic_array<ScreenResolution> resolutions(kMemTempAlloc);
    // With an entry already in the list, the check shows that GetResolutions clears it rather than
    // adding nothing.
    resolutions.push_back(ScreenResolution());
    screen.GetResolutions(resolutions);
    EXPECT_TRUE(resolutions.empty());
    const ScreenResolution display = screen.GetDisplayResolution();
    EXPECT_EQ(640, display.width);
    EXPECT_EQ(960, display.height);
    EXPECT_EQ(0, display.refreshRate);
}

TEST(ScreenManager, AutorotationFollowsTheLoadedPlayerSettings)
{
    RecordingScreen screen;
    // A bit set by hand tells an untouched mask from a reset one, and gives the stored settings
    // something to clear later.
    screen.SetAllowedAutorotation(2, true);
    // Before the settings are loaded nothing changes.
    screen.InitializeAutorotation();
    EXPECT_EQ(2, screen.GetAllowedAutorotationMask());

    // Stored settings that forbid landscape right and portrait upside down.
    TypeTree stored;
    stored.SetTypeName(stored.Root(), "PlayerSettings");
    stored.SetFieldName(stored.Root(), "Base");
    for (const char* name : {"allowedAutorotateToPortraitUpsideDown", "allowedAutorotateToLandscapeRight"})
    {
        TypeTreeIterator flag = stored.AddChildNode(stored.Root());
        stored.SetTypeName(flag, "bool");
        stored.SetFieldName(flag, name);
        stored.GetNode(flag.GetIndex()).m_ByteSize = 1;
    }
    PlayerSettings* settings =
        static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectConverted(*settings, stored, std::vector<UInt8>{0, 0, 0, 0});
    SetManagerInTable(PlayerSettings::kManagerTableSlot, settings);
    screen.InitializeAutorotation();
    // Portrait (1) and landscape left (4) are not named in the stored tree and stay allowed; bit
    // 2, set by hand above, is cleared by the stored zero.
    EXPECT_EQ(1 | 4, screen.GetAllowedAutorotationMask());
    // Taken out of the table before the object is destroyed, so the table does not keep a dangling
    // pointer.
    SetManagerInTable(PlayerSettings::kManagerTableSlot, nullptr);
    DestroySingleObject(settings);
}

TEST(ScreenManager, AQualityLevelChangeThatNeedsItReappliesTheResolution)
{
    RecordingScreen* screen = nullptr;
    // The factory is a plain function pointer, so the lambda can capture nothing; the screen is
    // fetched through GetScreenManagerPtr instead.
    SetScreenManagerFactory([]() -> ScreenManager* { return ORVEX_NEW(RecordingScreen, kMemManager)(); });
    InitializeScreenManager();
    screen = static_cast<RecordingScreen*>(GetScreenManagerPtr());
    InstallPlayerQualityTargets();
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    quality->InitializeDefaults();
    quality->SetStrippedMaximumLODLevel(2);
    quality->PostLoad(kPostLoadFromFile);
    EXPECT_EQ(2, GetQualityTargetsState().anisotropicFilteringMode);
    EXPECT_EQ(2, GetQualityTargetsState().maximumLODLevel);
    EXPECT_EQ(2.0F, GetQualityTargetsState().lodBias);
    // From "Fast" (no antialiasing, no vertical sync) to "Fantastic": the resolution again.
    quality->ApplySettings(1, true);
    // The pending width was -1 until now, so 640 shows that the level change asked for the current
    // size again.
    EXPECT_EQ(640, screen->GetPendingWidth());
    screen->ApplyPendingResolution();
    EXPECT_EQ((std::vector<std::string>{"640x960 window 0"}), screen->applied);

    DestroySingleObject(quality);
    UninstallPlayerQualityTargets();
    EXPECT_EQ(nullptr, GetIQualitySettingsTargets());
    ReleaseScreenManager();
    // Without this, a later InitializeScreenManager in the same process would create another
    // RecordingScreen.
    SetScreenManagerFactory(nullptr);
}
} // namespace ScreenManagerTests
