#include "Runtime/Platform/iPhone/Shell/PlayerEntryPoints.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Managers/IPlayerPreferences.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Platform/iPhone/Preferences/PlayerPrefs.h"
#include "Runtime/Platform/iPhone/Shell/PlatformServices.h"
#include "Runtime/Platform/iPhone/Shell/Testing/ShellTestSupport.h"

#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace PlayerEntryPointsTests
{
// Initialised at namespace scope, so the object-model environment is asked for before main starts
// the tests.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

typedef std::vector<std::string> Log;

TEST(SelectRenderingAPIs, MapsTheFirstEntriesOfTheListAndFallsBackToOpenGLES2)
{
    // An unknown code uses up one of the maxCount places but writes nothing: {5, 11} skips 5 and
    // writes 3, count 1. With maxCount 2, {8, 16, 11} gives {2, 4} and 11 is not reached.
    const struct
    {
        std::vector<SInt32> list;
        int maxCount;
        std::vector<int> expected;
    } kCases[] = {
        {{16, 11}, 3, {4, 3}},
        {{5, 11}, 3, {3}},
        {{}, 3, {2}},
        {{8, 16, 11}, 2, {2, 4}},
        // Only the first three of five are looked at.
        {{5, 6, 7, 16, 11}, 3, {2}},
        {{4, 17, 99}, 3, {2}},
    };
    for (const auto& c : kCases)
    {
        // Three places are enough because no case has a maxCount above 3. Building a vector from
        // the first count entries checks the count and the values in one comparison.
        int output[3] = {};
        const int count = SelectRenderingAPIsFromList(c.list.data(), int(c.list.size()), c.maxCount, output);
        EXPECT_EQ(c.expected, std::vector<int>(output, output + count));
    }
    // Without build settings the list is empty.
    int output[3] = {};
    EXPECT_EQ(1, SelectRenderingAPIs(3, output));
    EXPECT_EQ(2, output[0]);
}

class PlayerEntryPointsTest : public ShellEngineFixture
{};

TEST_F(PlayerEntryPointsTest, DeferredNotificationsRunInTheirOrderOnceEach)
{
    // Raised in the opposite order; the pause is delivered first, then the resume.
    QueueResumeNotification();
    QueuePauseNotification();
    QueueDisplaysUpdated();
    QueueBannerClicked();
    // The second flush must add nothing, since the first one cleared the flags. The displays and
    // banner notifications are raised too but leave no line in this log, so just the two pause
    // messages are expected.
    FlushDeferredScriptEvents();
    FlushDeferredScriptEvents();
    EXPECT_EQ((Log{"OnApplicationPause true", "OnApplicationPause false"}), ShellTestLog());
}

// Each launch failure prints its line and ends the process with status 1; the death test reads the
// standard error, so the console goes there.
void LaunchFailingAt(bool& failure)
{
    dup2(STDERR_FILENO, STDOUT_FILENO);
    SetPlayerEnginePhases(RecordingEnginePhases());
    // EXPECT_EXIT runs this in a child process, so the flag stays unset in the parent and the next
    // case fails at its own phase alone.
    failure = true;
    LaunchEngineFromBundle("/nonexistent");
    // Reached in the device and graphics cases; a scripting or engine failure has already ended
    // the process inside the launch.
    StartEngineGraphics();
}

TEST_F(PlayerEntryPointsTest, LaunchFailuresPrintTheirLineAndEndWithStatusOne)
{
    // The threadsafe style starts the test binary again for the child instead of continuing from a
    // bare fork, which matters once other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    using namespace ShellTestSupportDetail;
    // The anchors span the whole captured output, so a further line before or after the message
    // fails the test as well.
    EXPECT_EXIT(LaunchFailingAt(s_FailScripting), ::testing::ExitedWithCode(1), "^   Kestro intialization failed\n$");
    EXPECT_EXIT(LaunchFailingAt(s_FailEngine), ::testing::ExitedWithCode(1), "^   engine intialization failed\n$");
    EXPECT_EXIT(LaunchFailingAt(s_FailDevice), ::testing::ExitedWithCode(1), "^   gfx device intialization failed\n$");
    EXPECT_EXIT(LaunchFailingAt(s_FailGraphics), ::testing::ExitedWithCode(1), "^   gfx intialization failed\n$");
}

TEST_F(PlayerEntryPointsTest, ThePhasesRunInOrderAndAScriptQuitEndsTheEngineOnceThenTheApplication)
{
    LaunchEngineFromBundle("/nonexistent");
    EXPECT_TRUE(IsEngineLaunched());
    StartEngineGraphics();
    LoadFirstSceneAndStartStats();
    // Graphics start resets the input state, which sets the counter to 1; no input step has run
    // since.
    EXPECT_EQ(1, GetInputFrameCount());
    RunFrame();
    // The quit is requested from inside the frame, so that frame still logs its line before the
    // clean-up and the shell's quit follow.
    ShellTestSupportDetail::s_QuitInFrame = true;
    RunFrame();
    EXPECT_FALSE(IsEngineLaunched());
    // Termination after the script quit finds the engine ended already.
    ShutdownEngine();
    // A frame after the shutdown does nothing: the log holds two frame lines for three RunFrame
    // calls.
    RunFrame();
    EXPECT_EQ((Log{"scripting starts", "engine starts", "device created", "shell: device created", "graphics started",
                   "shell: sensors started", "first scene", "frame", "frame", "engine cleaned up", "shell: quit"}),
              ShellTestLog());
}

TEST_F(PlayerEntryPointsTest, ShutdownBeforeLaunchDoesNothing)
{
    ShutdownEngine();
    EXPECT_TRUE(ShellTestLog().empty());
}

TEST_F(PlayerEntryPointsTest, PauseAsTheShellSeesItAndTheInputStepWhilePaused)
{
    Object* settings = Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerInTable(BuildSettings::kManagerTableSlot, settings);

    SetPlayerPaused(true);
    EXPECT_TRUE(IsPlayerPaused());
    UpdateInputForFrame();
    SetPlayerPaused(false);
    UpdateInputForFrame();
    // Paused by another source: not the shell's pause, but no input either.
    SetPlayerPauseStateDirectly(1);
    EXPECT_FALSE(IsPlayerPaused());
    UpdateInputForFrame();
    // Pausing and resuming each write the preferences, hence two lines. Of the three input steps
    // only the one after the resume reaches the sensors.
    EXPECT_EQ((Log{"preferences synced", "preferences synced", "shell: sensors"}), ShellTestLog());

    // The slot is emptied before the object is destroyed, so the table is not left with a dangling
    // pointer.
    SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
    DestroySingleObject(settings);
}

TEST_F(PlayerEntryPointsTest, DisplaySizesAreAskedOnlyForExistingDisplays)
{
    EXPECT_EQ(nullptr, GetDisplaySurfaceSize(8));
    EXPECT_EQ(nullptr, GetDisplaySurfaceSize(-1));
    // Indices 8 and -1 are refused by range alone, before the shell is asked for its displays.
    EXPECT_EQ(0, m_Shell.displayQueries);
    // Index 2 is null while index 1 has a size, so the test's shell reports exactly two displays.
    EXPECT_EQ(nullptr, GetDisplaySurfaceSize(2));
    const DisplaySurfaceSize* size = GetDisplaySurfaceSize(1);
    ASSERT_NE(nullptr, size);
    EXPECT_EQ(641, size->width);
    EXPECT_EQ(1136, size->height);
    EXPECT_TRUE(IsDisplayRenderable(0));
    EXPECT_FALSE(IsDisplayRenderable(1));
}

// The reader is a plain function pointer and cannot capture, so the tests hand it their values
// through these two variables.
int s_TargetFrameRate = 0;
int s_AntiAliasing = -1;
void ReadTestSettings(ShellPlayerSettings& settings)
{
    settings.targetFrameRate = s_TargetFrameRate;
    settings.antiAliasing = s_AntiAliasing;
}

TEST_F(PlayerEntryPointsTest, SettingsQueriesReadTheSettingsEachTime)
{
    SetShellPlayerSettingsReader(&ReadTestSettings);
    const int kRates[][2] = {{0, 30}, {-1, 30}, {120, 60}, {45, 45}, {60, 60}};
    for (const auto& [rate, expected] : kRates)
    {
        // The value changes after the reader was installed, so an answer kept from an earlier call
        // would fail the next row.
        s_TargetFrameRate = rate;
        EXPECT_EQ(expected, GetDisplayLinkFrameRate()) << rate;
    }
    // Each row is anti-aliasing, shell default, expected. -1 takes the shell's default, and the
    // clamp applies to that too, so 9 becomes 4. A 0 is a real setting: it stays 0 although the
    // default is 4.
    const int kSamples[][3] = {{-1, 2, 2}, {-1, 9, 4}, {8, 1, 4}, {0, 4, 0}};
    for (const auto& [antiAliasing, shellDefault, expected] : kSamples)
    {
        s_AntiAliasing = antiAliasing;
        EXPECT_EQ(expected, GetMainSurfaceSampleCount(shellDefault));
    }
    SetShellPlayerSettingsReader(nullptr);
    // The test reader would still answer 60, from the last rate. 30 shows that it is gone and that
    // the default rate of -1 is read.
    EXPECT_EQ(30, GetDisplayLinkFrameRate());
    EXPECT_EQ(0, GetBackgroundBehavior());
    EXPECT_EQ(60, GetAccelerometerFrequency());
}

TEST_F(PlayerEntryPointsTest, TheLoadedSettingsAnswerTheShellAndThePreferenceChoosesTheQualityLevel)
{
    TestTemporaryFolder library;
    // The folder is redirected before the standard defaults are reset, so the preferences stored
    // below belong to the temporary folder. The end of the test undoes both in the same order.
    OverrideApplicationFolderPath(ApplicationFolder::kLibrary, library.Path());
    UserDefaults::ResetStandard();
    LaunchEngineFromBundle("/nonexistent");

    PlayerSettings* player =
        static_cast<PlayerSettings*>(Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault));
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
    quality->InitializeDefaults();
    SetManagerInTable(PlayerSettings::kManagerTableSlot, player);
    SetManagerInTable(QualitySettings::kManagerTableSlot, quality);

    // The stored preference chooses the level; a text is no level and the stored index stands.
    struct Case
    {
        const char* text;
        int number;
        int level;
        int samples;
    };
    // The rows build on each other: a text keeps the index the row before left. 9 is limited to
    // the last level, 5, and -3 to 0; "high" then keeps that 0, and the last row keeps the 4 of
    // the row above it.
    const Case kCases[] = {
        {nullptr, 9, 5, 2}, {nullptr, -3, 0, 0}, {"high", 0, 0, 0}, {nullptr, 4, 4, 2}, {"", 0, 4, 2}};
    for (const Case& c : kCases)
    {
        if (c.text != nullptr)
            PlayerPrefs::SetString(QualitySettings::kQualityPreferenceKey, c.text);
        else
            PlayerPrefs::SetInt(QualitySettings::kQualityPreferenceKey, c.number);
        quality->PostLoad(kPostLoadFromFile);
        EXPECT_EQ(c.level, quality->GetCurrentIndex()) << c.number;
        // No row expects 1, the shell default passed here, so each count must come from the chosen
        // quality level.
        EXPECT_EQ(c.samples, GetMainSurfaceSampleCount(1));
    }
    const ShellPlayerSettings settings = ReadShellPlayerSettings();
    EXPECT_EQ(4, settings.defaultScreenOrientation);
    EXPECT_EQ("com.Company.ProductName", settings.bundleIdentifier);
    EXPECT_TRUE(settings.submitAnalytics);

    // Both slots are cleared before the objects go, so the read at the end finds no managers
    // instead of freed ones.
    SetManagerInTable(PlayerSettings::kManagerTableSlot, nullptr);
    SetManagerInTable(QualitySettings::kManagerTableSlot, nullptr);
    DestroySingleObject(player);
    DestroySingleObject(quality);
    SetIPlayerPreferences(nullptr);
    SetGraphicsDeviceQuery(nullptr);
    OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
    UserDefaults::ResetStandard();
    // Without the managers the shell reads the defaults.
    EXPECT_EQ(-1, ReadShellPlayerSettings().antiAliasing);
}

// Logs the parameters and each show. Hiding just drops the active flag without a log line, so the
// test sees it through IsKeyboardActive.
class RecordingKeyboard : public ShellKeyboard
{
public:
    void SetParameters(const Parameters& parameters) override
    {
        ShellTestLog().push_back("keyboard: parameters " + parameters.text + " / " + parameters.placeholder);
    }
    void Show() override
    {
        ShellTestLog().push_back("keyboard: show");
        active = true;
    }
    void Hide() override { active = false; }
    bool IsActive() const override { return active; }
    bool IsDone() const override { return false; }
    bool WasCanceled() const override { return false; }
    void SetInputHidden(bool) override {}
    std::string GetText() const override { return "typed"; }
    void SetText(const std::string&) override {}
    bool active = false;
};

TEST_F(PlayerEntryPointsTest, AKeyboardOpensAtTheNextRepaintAndANewOneReplacesTheParameters)
{
    // With no keyboard installed the queries still answer: inactive, and no text.
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_EQ("", GetKeyboardText());
    RecordingKeyboard keyboard;
    SetShellKeyboard(&keyboard);
    KeyboardRecord first;
    KeyboardRecord second;
    CreateKeyboard(first, "a", 1, false, false, false, false, "first");
    // Creating a keyboard hands over the parameters and raises the request; it becomes active when
    // the pending request is shown. That clears the request, so a second call answers false.
    EXPECT_FALSE(IsKeyboardActive());
    EXPECT_TRUE(ShowPendingKeyboard());
    EXPECT_FALSE(ShowPendingKeyboard());
    // The first keyboard is still active here. The new one replaces its parameters without a hide,
    // and is shown again by the next pending request.
    CreateKeyboard(second, "b", 2, true, false, true, false, "second");
    EXPECT_EQ(2, second.keyboardType);
    EXPECT_TRUE(second.secure);
    EXPECT_TRUE(ShowPendingKeyboard());
    EXPECT_EQ("typed", GetKeyboardText());
    HideKeyboard();
    EXPECT_FALSE(IsKeyboardActive());
    // The keyboard lives on this test's stack, so it is taken out before the function returns.
    SetShellKeyboard(nullptr);
    EXPECT_EQ(
        (Log{"keyboard: parameters a / first", "keyboard: show", "keyboard: parameters b / second", "keyboard: show"}),
        ShellTestLog());
}

TEST(TextBridges, NilAndTextsWithoutAUTF8FormBecomeEmptyTexts)
{
    // The literal is split because a hex escape takes every hex digit that follows: without the
    // break, the final e would be read as part of \x9F.
    const std::string valid = "Gr\xC3\xBC\xC3\x9F"
                              "e";
    // C3 opens a two-byte sequence and needs a second byte from 80 to BF; 28 is outside that
    // range, so the text is not UTF-8.
    const std::string invalid = "bad \xC3\x28 byte";
    EXPECT_EQ("", NSStringToStdString(nullptr));
    EXPECT_EQ("", NSStringToStdString(&invalid));
    EXPECT_EQ(valid, NSStringToStdString(&valid));
    EXPECT_EQ("", CStringToNSString(nullptr));
    // The whole text is dropped, not cut off after its valid beginning.
    EXPECT_EQ("", CStringToNSString(invalid.c_str()));
    EXPECT_EQ(valid, StdStringToNSString(valid));
}
} // namespace PlayerEntryPointsTests
