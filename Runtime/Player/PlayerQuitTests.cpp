#include "Runtime/Player/PlayerStartup.h"

#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/PlayerSettings.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Testing/EmptyPlayerSceneServices.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Player/PlayerPause.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PlayerQuitTests
{
// Scene services whose broadcast stands for the scripts: records each message and, when asked to,
// cancels the quit as an "OnApplicationQuit" handler would.
class RecordingSceneServices : public EmptyPlayerSceneServices
{
public:
    void BroadcastMessageToAllGameObjects(const MessageDescriptor& message, int) override
    {
        messages.push_back(message.name);
        // Sampled during the broadcast, because PlayerCleanup sets the state just before it and
        // resets it after a refusal, before the test could look.
        pauseStateSeen = GetPlayerPause();
        // The message is recognised by the address of its descriptor, not by its name.
        if (&message == &kOnApplicationQuit && cancelQuit)
            SetPlayerQuitRequested(false);
    }

    std::vector<std::string> messages;
    bool cancelQuit = false;
    // Starting at -1 tells a broadcast that did not come from one that saw state 0.
    int pauseStateSeen = -1;
};

// Counts the audio module's stops.
struct StoppingAudio : IAudio
{
    // Registered for exactly its own lifetime, so a scoped instance is enough and the quit cannot
    // reach it once it is gone.
    StoppingAudio() { SetIAudio(this); }
    ~StoppingAudio() override { SetIAudio(nullptr); }
    void StopVideoTextures() override { ++stops; }
    int stops = 0;
};

class PlayerQuitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetIPlayerSceneServices();
        SetIPlayerSceneServices(&m_Services);
        m_Settings = Object::Produce(ClassID(PlayerSettings), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerInTable(ManagerSlotOf(ClassID(PlayerSettings)), m_Settings);
        SetPlayerQuitRequested(false);
        SetPlayerPauseStateDirectly(0);
    }
    void TearDown() override
    {
        // The slot is emptied before the object it points to is destroyed.
        SetManagerInTable(ManagerSlotOf(ClassID(PlayerSettings)), nullptr);
        DestroySingleObject(m_Settings);
        SetIPlayerSceneServices(m_Previous);
        SetPlayerQuitRequested(false);
        SetPlayerPauseStateDirectly(0);
    }

    RecordingSceneServices m_Services;
    IPlayerSceneServices* m_Previous = nullptr;
    Object* m_Settings = nullptr;
};

TEST_F(PlayerQuitTest, AHandlerThatClearsTheFlagCancelsOnlyAnUnforcedQuit)
{
    struct Case
    {
        bool force;
        bool cancel;
        bool goesAhead;
    };
    // Only the second case stays: the handler clears the flag and nothing forces the quit.
    const Case cases[] = {{false, false, true}, {false, true, false}, {true, true, true}, {true, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "force " << c.force << " cancel " << c.cancel);
        m_Services.messages.clear();
        m_Services.cancelQuit = c.cancel;
        SetPlayerQuitRequested(false);
        // A new instance for each case starts the count of stops at 0.
        StoppingAudio audio;
        EXPECT_EQ(c.goesAhead, RequestPlayerQuit(c.force));
        EXPECT_EQ(std::vector<std::string>{"OnApplicationQuit"}, m_Services.messages);
        // Force overrides the handler's answer but does not set the flag again: with force and
        // cancel both true the quit goes ahead and the flag reads false.
        EXPECT_EQ(!c.cancel, IsPlayerQuitRequested());
        EXPECT_EQ(c.goesAhead ? 1 : 0, audio.stops);
    }
}

TEST_F(PlayerQuitTest, ACancelledCleanupLeavesThePlayerRunningAfterPausingItForTheRequest)
{
    m_Services.cancelQuit = true;
    EXPECT_FALSE(PlayerCleanup(false));
    EXPECT_EQ(2, m_Services.pauseStateSeen);
    EXPECT_EQ(0, GetPlayerPause());
}

TEST_F(PlayerQuitTest, WithoutManagersTheQuitGoesAheadAndNoOneIsAsked)
{
    // With this slot empty, RequestPlayerQuit returns before it sets the flag or broadcasts
    // anything.
    SetManagerInTable(ManagerSlotOf(ClassID(PlayerSettings)), nullptr);
    EXPECT_TRUE(RequestPlayerQuit(false));
    EXPECT_TRUE(m_Services.messages.empty());
    SetManagerInTable(ManagerSlotOf(ClassID(PlayerSettings)), m_Settings);
}
} // namespace PlayerQuitTests
