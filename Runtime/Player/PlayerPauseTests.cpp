/*
 * Checks the pause and quit-request state: which pause changes are refused, which ones notify, and
 * that audio is paused before the callbacks run. The fixture registers a callback that logs to the
 * same list as the audio recorder, so their order can be compared. The state is process-wide, so
 * SetUp and TearDown both set it to 0.
 */
#include "Runtime/Player/PlayerPause.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PlayerPauseTests
{
// Holds the callbacks' values alone, for tests that do not look at audio.
std::vector<bool> s_PauseCallbacks;
// The pause callbacks and the audio module's pause steps, in the order they came.
std::vector<std::string> s_Steps;
void RecordPause(bool paused)
{
    s_PauseCallbacks.push_back(paused);
    s_Steps.push_back(paused ? "paused" : "resumed");
}

// Registers itself for its own lifetime, so a test gets audio recording by declaring a local.
struct RecordingAudio : IAudio
{
    RecordingAudio() { SetIAudio(this); }
    ~RecordingAudio() override { SetIAudio(nullptr); }
    void SetPausedByPlayer(bool paused) override { s_Steps.push_back(paused ? "audio paused" : "audio resumed"); }
};

class PlayerPauseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPlayerPauseStateDirectly(0);
        s_PauseCallbacks.clear();
        s_Steps.clear();
        GetGlobalCallbacks().playerPauseChanged.Register(&RecordPause);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().playerPauseChanged.Unregister(&RecordPause);
        SetManagerInTable(BuildSettings::kManagerTableSlot, nullptr);
        // Null in tests that did not call LoadManagers.
        if (m_Settings != nullptr)
            DestroySingleObject(m_Settings);
        SetPlayerPauseStateDirectly(0);
    }
    // SetPlayerPause refuses every change while no BuildSettings exists; this manager is all it
    // needs to accept one.
    void LoadManagers()
    {
        m_Settings = Object::Produce(ClassID(BuildSettings), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(BuildSettings::kManagerTableSlot, m_Settings);
    }

    Object* m_Settings = nullptr;
};

TEST_F(PlayerPauseTest, NothingChangesBeforeTheManagersAreLoaded)
{
    EXPECT_EQ(0, SetPlayerPause(2, true));
    EXPECT_EQ(0, GetPlayerPause());
    EXPECT_TRUE(s_PauseCallbacks.empty());
}

TEST_F(PlayerPauseTest, TheApplicationsPauseWinsOverOtherSourcesAndNotifiesOnce)
{
    LoadManagers();
    EXPECT_EQ(2, SetPlayerPause(2, true));
    EXPECT_EQ(2, SetPlayerPause(2, true));
    // Asking for 1 while 2 holds answers 2, the state in force, not the one asked for.
    EXPECT_EQ(2, SetPlayerPause(1, true));
    EXPECT_EQ(0, SetPlayerPause(0, true));
    // State 1 tells no one; without notify neither does 2.
    EXPECT_EQ(1, SetPlayerPause(1, true));
    EXPECT_EQ(1, GetPlayerPause());
    EXPECT_EQ(2, SetPlayerPause(2, false));
    // Six requests, two callbacks: the repeated 2 and the refused 1 change nothing, the accepted 1
    // does not notify, and the last 2 passes notify as false.
    EXPECT_EQ((std::vector<bool>{true, false}), s_PauseCallbacks);
}

TEST_F(PlayerPauseTest, TheAudioPausesBeforeAnyoneIsToldAndOnlyOnRealChanges)
{
    RecordingAudio audio;
    EXPECT_EQ(0, SetPlayerPause(2, true)); // before the managers: nothing, audio included
    LoadManagers();
    SetPlayerPause(2, true);
    SetPlayerPause(1, true); // refused while the application's pause holds
    SetPlayerPause(0, true);
    SetPlayerPause(1, false); // paused by another source: audio pauses, no one is told
    // Five entries from three accepted changes: 2 and 0 log audio and then the callback, the final
    // 1 logs audio alone.
    EXPECT_EQ((std::vector<std::string>{"audio paused", "paused", "audio resumed", "resumed", "audio paused"}),
              s_Steps);
}

TEST_F(PlayerPauseTest, TheQuitRequestIsAFlag)
{
    SetPlayerQuitRequested(true);
    EXPECT_TRUE(IsPlayerQuitRequested());
    SetPlayerQuitRequested(false);
    EXPECT_FALSE(IsPlayerQuitRequested());
}
} // namespace PlayerPauseTests
