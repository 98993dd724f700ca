#include "Scripts/Engine/Application/ApplicationServices.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace ApplicationFaceTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Application;
using OrvexEngine::PlayerPrefs;
using OrvexEngine::Time;

Kestro::String* Text(const char* text)
{
    return Kestro::String::New(text);
}

class ApplicationFaceTest : public ::testing::Test
{
protected:
    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
};

TEST_F(ApplicationFaceTest, TheApplicationDescribesThisPlayer)
{
    TestTemporaryFolder folder;
    OverrideApplicationFolderPath(ApplicationFolder::kData, folder.Path("Game.app/Data"));
    OverrideApplicationFolderPath(ApplicationFolder::kCaches, folder.Path("Caches"));

    EXPECT_EQ(OrvexEngine::RuntimePlatform::IPhonePlayer, Application::get_platform());
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_FALSE(Application::get_isWebPlayer());
    EXPECT_EQ(folder.Path("Game.app/Data") + "/Raw", Application::get_streamingAssetsPath()->ToUTF8());
    // The stand-in's caches folder, made when it is asked for.
    EXPECT_EQ(folder.Path("Caches"), Application::get_temporaryCachePath()->ToUTF8());
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("Caches")));
    const std::int32_t processors = OrvexEngine::SystemInfo::get_processorCount();
    EXPECT_GE(processors, 1);
    EXPECT_EQ(processors, OrvexEngine::SystemInfo::get_processorCount());
    // A text that is no URL opens nothing and reports nothing.
    Application::OpenURL(Text("no url"));
    Application::OpenURL(nullptr);

    OverrideApplicationFolderPath(ApplicationFolder::kData, "");
    OverrideApplicationFolderPath(ApplicationFolder::kCaches, "");
}

double s_Clock = 0.0;
double ReadTestClock()
{
    return s_Clock;
}

TEST_F(ApplicationFaceTest, RealTimeGoesOnWhileTheGameTimeStands)
{
    s_Clock = 50.0;
    TimeManager::SetRealtimeClock(&ReadTestClock);
    TimeManager* time =
        static_cast<TimeManager*>(Object::Produce(ClassID(TimeManager), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerInTable(TimeManager::kManagerTableSlot, time);
    time->ResetTime(true);
    time->Update();
    s_Clock = 50.25;
    time->Update();
    s_Clock = 50.5;
    time->Update();
    const float gameTime = Time::get_time();
    EXPECT_GT(gameTime, 0.0F);
    EXPECT_FLOAT_EQ(0.25F, Time::get_deltaTime());
    EXPECT_FLOAT_EQ(0.5F, Time::get_unscaledTime());
    EXPECT_FLOAT_EQ(0.25F, Time::get_unscaledDeltaTime());
    EXPECT_FLOAT_EQ(0.5F, Time::get_realtimeSinceStartup());

    // Paused: no frames run, the clock goes on.
    s_Clock = 54.0;
    EXPECT_EQ(gameTime, Time::get_time());
    EXPECT_FLOAT_EQ(4.0F, Time::get_realtimeSinceStartup());
    // A time scale of 0 stops the game time too, not the real time.
    time->SetTimeScale(0.0F);
    time->Update();
    EXPECT_EQ(gameTime, Time::get_time());
    s_Clock = 55.0;
    EXPECT_FLOAT_EQ(5.0F, Time::get_realtimeSinceStartup());

    // Inside a fixed step the fixed clock answers.
    time->SetTimeScale(1.0F);
    s_Clock = 55.1;
    time->Update();
    ASSERT_TRUE(time->StepFixedTime());
    EXPECT_FLOAT_EQ(time->GetFixedTimestep(), Time::get_deltaTime());
    while (time->StepFixedTime())
    {
    }

    SetManagerInTable(TimeManager::kManagerTableSlot, nullptr);
    DestroySingleObject(time);
    TimeManager::SetRealtimeClock(nullptr);
}

// The preferences of this process live in a Library folder of the test's own.
class PlayerPrefsFaceTest : public ApplicationFaceTest
{
protected:
    void SetUp() override
    {
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path("Library"));
        UserDefaults::ResetStandard();
    }
    void TearDown() override
    {
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, "");
        UserDefaults::ResetStandard();
    }

    TestTemporaryFolder m_Folder;
};

TEST_F(PlayerPrefsFaceTest, KeysWithAtSignsAndMistypedValues)
{
    PlayerPrefs::SetInt(Text("a@b"), 5);
    EXPECT_EQ(5, PlayerPrefs::GetInt(Text("a_b")));
    EXPECT_EQ(5, PlayerPrefs::GetInt(Text("a@b"), -1));
    // A string holding digits is no integer; nor is a missing key or a real number.
    PlayerPrefs::SetString(Text("k"), Text("7"));
    EXPECT_EQ(-1, PlayerPrefs::GetInt(Text("k"), -1));
    EXPECT_EQ(-1, PlayerPrefs::GetInt(Text("missing"), -1));
    EXPECT_EQ(0, PlayerPrefs::GetInt(Text("missing")));
    UserDefaults::Standard().SetDouble("real", 2.5);
    EXPECT_EQ(-1, PlayerPrefs::GetInt(Text("real"), -1));
    // A boolean stored by the platform reads as 0 or 1.
    UserDefaults::Standard().SetBool("flag", true);
    EXPECT_EQ(1, PlayerPrefs::GetInt(Text("flag"), -1));
    // A null key is the empty key.
    PlayerPrefs::SetInt(nullptr, 3);
    EXPECT_EQ(3, PlayerPrefs::GetInt(Text("")));
}

// One step of the restart test, run in a process of its own.
TEST_F(ApplicationFaceTest, DISABLED_PreferencesStep)
{
    UserDefaults::ResetStandard();
    const std::string step =
        std::getenv("ORVEX_PREFERENCES_STEP") != nullptr ? std::getenv("ORVEX_PREFERENCES_STEP") : "";
    if (step == "write")
    {
        PlayerPrefs::SetInt(Text("first@run"), 42);
        PlayerPrefs::SetInt(Text("unsaved"), 1);
        PlayerPrefs::Save();
        PlayerPrefs::SetInt(Text("after"), 1);
    }
    else
    {
        EXPECT_EQ(42, PlayerPrefs::GetInt(Text("first_run"), -1));
        // Values set after the last save are lost with the process.
        EXPECT_EQ(-1, PlayerPrefs::GetInt(Text("after"), -1));
    }
}

TEST_F(PlayerPrefsFaceTest, SavedValuesSurviveARestart)
{
    const std::string library = "ORVEX_LIBRARY_PATH=" + m_Folder.Path("Library");
    ChildTestProcess first("ApplicationFaceTest.DISABLED_PreferencesStep", {library, "ORVEX_PREFERENCES_STEP=write"});
    ASSERT_TRUE(first.Wait(60)) << "it hung";
    ASSERT_EQ(0, first.ExitStatus()) << first.Output();
    ChildTestProcess second("ApplicationFaceTest.DISABLED_PreferencesStep", {library, "ORVEX_PREFERENCES_STEP=read"});
    ASSERT_TRUE(second.Wait(60)) << "it hung";
    EXPECT_EQ(0, second.ExitStatus()) << second.Output();
}
// A landscape screen that reports a density when asked to.
class FaceTestScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 1136; }
    int GetHeight() const override { return 640; }
    float GetDPI() const override { return s_Dpi; }
    static float s_Dpi;
};
float FaceTestScreen::s_Dpi = 0.0F;

TEST_F(ApplicationFaceTest, TheScreenAnswersFromTheScreenManagerAndZeroWithoutOne)
{
    using OrvexEngine::Screen;
    EXPECT_EQ(0, Screen::get_width());
    EXPECT_EQ(0, Screen::get_height());
    EXPECT_EQ(0.0F, Screen::get_dpi());

    SetScreenManagerFactory([]() -> ScreenManager* { return ORVEX_NEW(FaceTestScreen, kMemManager)(); });
    InitializeScreenManager();
    EXPECT_EQ(1136, Screen::get_width());
    EXPECT_EQ(640, Screen::get_height());
    // A platform without a density reports 0; one that has it passes it through.
    EXPECT_EQ(0.0F, Screen::get_dpi());
    FaceTestScreen::s_Dpi = 326.0F;
    EXPECT_EQ(326.0F, Screen::get_dpi());
    EXPECT_EQ(1, Screen::get_orientation());
    GetScreenManager().SetScreenOrientation(3);
    EXPECT_EQ(3, Screen::get_orientation());

    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
    FaceTestScreen::s_Dpi = 0.0F;
}
} // namespace ApplicationFaceTests
