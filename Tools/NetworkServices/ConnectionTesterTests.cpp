#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkSession.h"
#include "Tools/NetworkServices/ConnectionTesterServer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{
// Runs the step until the condition holds; ten seconds bound the wait (no timing is tested).
bool RunUntil(const std::function<void()>& step, const std::function<bool()>& condition)
{
    const RakNet::Time end = RakNet::GetTime() + 10000;
    while (!condition())
    {
        if (RakNet::GetTime() > end)
            return false;
        step();
        RakNet::RakSleep(1);
    }
    return true;
}

struct TesterRun
{
    ConnectionTesterServer server;
    NetworkSession game;

    bool Start() { return server.Start(0) && game.InitializeServer(4, 0); }
    // Starts a test of the phase and runs until the game's tester status is no longer -1.
    bool Test(ConnectionTester::Phase phase)
    {
        game.SetConnectionTester(
            std::make_unique<ConnectionTester>(server.GetAddress(), game.GetPeer().GetInternalID().port, phase));
        return RunUntil(
            [&] {
                server.Update();
                game.Update();
            },
            [&] { return game.GetConnectionTester()->GetPhase() == ConnectionTester::kNoTest; });
    }
};

TEST(ConnectionTester, ThePortTestSeesTheTesterConnectBack)
{
    LogCapture log;
    TesterRun run;
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Test(ConnectionTester::kPortTest));
    EXPECT_EQ(ConnectionTester::kStatusPublicAddress, run.game.GetTesterStatus());
    // The connect-back is not a player.
    EXPECT_TRUE(run.game.GetPlayers().empty());
}

TEST(ConnectionTester, TheNatTestMapsTheTypeTheTesterSees)
{
    struct Case
    {
        unsigned char type;
        SInt32 status;
    };
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        LogCapture log;
        if (c.status == -2)
            log.ExpectError("Connection Tester returned invalid NAT type.");
        TesterRun run;
        ASSERT_TRUE(run.Start());
        run.server.SetNatType(c.type);
        ASSERT_TRUE(run.Test(ConnectionTester::kNatTest));
        EXPECT_EQ(c.status, run.game.GetConnectionTester()->GetStatus());
    }
}

TEST(ConnectionTester, MessagesEndTheTestWithTheirStatusAndSixtySecondsWithoutOneGiveAnError)
{
    LogCapture log;
    double now = 100.0;
    RakNet::SystemAddress nowhere;
    nowhere.SetBinaryAddress("127.0.0.1");
    nowhere.port = 9; // discard: nothing answers on loopback
    struct Case
    {
        unsigned char id;
        SInt32 status;
        bool ends;
    };
    const Case cases[] = {
        {RakNet::ID_CONNECTION_ATTEMPT_FAILED, -2, true},
        {RakNet::ID_NO_FREE_INCOMING_CONNECTIONS, -2, true},
        {RakNet::ID_DISCONNECTION_NOTIFICATION, -2, true},
        {RakNet::ID_CONNECTION_LOST, -2, true},
        {RakNet::ID_CONNECTION_BANNED, -2, true},
        {ConnectionTester::kTestResult, 3, true},
        {99, -2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.id));
        if (c.id == RakNet::ID_NO_FREE_INCOMING_CONNECTIONS)
            log.ExpectError("The connection tester is not accepting new connections, test finished.");
        if (c.id == RakNet::ID_CONNECTION_LOST)
            log.ExpectError("Lost connection to connection tester.");
        ConnectionTester tester(nowhere, 4000, ConnectionTester::kPortTest, [&] { return now; });
        tester.ProcessPacketForTests(&c.id, 1);
        EXPECT_EQ(c.status, tester.GetStatus());
        EXPECT_EQ(c.ends, tester.GetPhase() == ConnectionTester::kNoTest);
    }
    // The time-out only while a test runs.
    ConnectionTester tester(nowhere, 4000, ConnectionTester::kPortTest, [&] { return now; });
    now += 60.0;
    EXPECT_EQ(-2, tester.Update());
    EXPECT_EQ(ConnectionTester::kPortTest, tester.GetPhase());
    now += 1.0;
    EXPECT_EQ(-2, tester.Update());
    EXPECT_EQ(ConnectionTester::kNoTest, tester.GetPhase());
    bool timedOut = false;
    for (const LogCapture::Entry& entry : log.Entries())
        timedOut = timedOut || entry.message == "Timeout during connection test";
    EXPECT_TRUE(timedOut);
}
} // namespace
