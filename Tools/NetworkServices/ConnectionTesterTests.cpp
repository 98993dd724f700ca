/*
 * Runs the connection tester client against a real ConnectionTesterServer on loopback, with both
 * ends in one process and on one thread. Nothing moves unless the waiting loop calls the Update
 * methods, so the tests hand RunUntil a step that drives the ends they need. TesterRun pairs a
 * server with a game session for the full port and NAT tests. The server's connect-back limits are
 * tested with bare peers and silent sockets, and the client's message and time-out handling with
 * injected packets and a made-up clock.
 */
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkSession.h"
#include "Tools/NetworkServices/ConnectionTesterServer.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
// Runs the step until the condition holds; ten seconds bound the wait (no timing is tested).
bool RunUntil(const std::function<void()>& step, const std::function<bool()>& condition)
{
    const RakNet::Time end = RakNet::GetTime() + 10000;
    // The condition is checked before the first step, so one that already holds returns true
    // without driving anything.
    while (!condition())
    {
        if (RakNet::GetTime() > end)
            return false;
        step();
        RakNet::RakSleep(1);
    }
    return true;
}

// One server and one game session that talk to each other; Start has to succeed before Test is
// called.
struct TesterRun
{
    ConnectionTesterServer server;
    NetworkSession game;

    bool Start() { return server.Start(0) && game.InitializeServer(4, 0); }
    // Starts a test of the phase and runs until the game's tester status is no longer -1.
    bool Test(ConnectionTester::Phase phase)
    {
        // Each call puts a new ConnectionTester into the session, so results are read from the one
        // started last. It is given the game's own port, the one the server is to connect back to.
        game.SetConnectionTester(
            std::make_unique<ConnectionTester>(server.GetAddress(), game.GetPeer().GetInternalID().port, phase));
        // The end is read from the phase, which returns to kNoTest; both sides are updated in turn
        // because each waits for the other.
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

TEST(ConnectionTester, AHundredPortTestsInARowEachSeeTheTesterConnectBack)
{
    LogCapture log;
    TesterRun run;
    ASSERT_TRUE(run.Start());
    // A hundred is well past the server's 32 connections and 8 connect-backs, so a slot lost in
    // each test would use them up long before the end.
    for (int test = 0; test < 100; ++test)
    {
        SCOPED_TRACE(test);
        ASSERT_TRUE(run.Test(ConnectionTester::kPortTest));
        ASSERT_EQ(ConnectionTester::kStatusPublicAddress, run.game.GetConnectionTester()->GetStatus());
        // The host closes the connect-back it took; the tester forgets it.
        ASSERT_TRUE(RunUntil(
            [&] {
                run.server.Update();
                run.game.Update();
            },
            [&] { return run.game.GetPeer().NumberOfConnections() == 0 && run.server.GetConnectBackCount() == 0; }));
    }
    EXPECT_TRUE(run.game.GetPlayers().empty());
}

// A socket on a loopback port that never answers.
struct SilentPort
{
    int socket = -1;
    unsigned short port = 0;
    SilentPort()
    {
        socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The zeroed address asks for port 0, which lets the system pick a free one; getsockname
        // then tells which it was.
        if (socket >= 0 && bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
    }
    ~SilentPort()
    {
        if (socket >= 0)
            close(socket);
    }
};

TEST(ConnectionTesterServer, AConnectBackIsClosedOnceMadeOrAfterItsTimeAndFewRunAtOnce)
{
    ConnectionTesterServer server;
    ASSERT_TRUE(server.Start(0));
    // Shorter than the default 5000 to keep the wait brief, yet it must outlast the sending of all
    // the requests below, or the first connect-backs would be gone before they are counted.
    server.SetConnectBackTimeout(2000);
    RakNet::RakPeer asker;
    ASSERT_TRUE(asker.Startup(1, 0));
    const RakNet::SystemAddress tester = server.GetAddress();
    ASSERT_TRUE(asker.Connect("127.0.0.1", tester.port, nullptr, 0));
    const auto step = [&] { server.Update(); };
    ASSERT_TRUE(RunUntil(step, [&] { return asker.IsConnected(tester); }));
    // Builds the message in the layout the server reads: one byte of id, then the port as a signed
    // 32-bit number.
    const auto request = [&](unsigned short port) {
        RakNet::BitStream message;
        message.Write(static_cast<UInt8>(ConnectionTester::kTestRequest));
        message.Write(static_cast<SInt32>(port));
        return asker.Send(reinterpret_cast<const char*>(message.GetData()),
                          static_cast<int>(message.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0,
                          tester, false);
    };

    // A host that takes the connect-back and would keep it: the tester closes it.
    RakNet::RakPeer host;
    ASSERT_TRUE(host.Startup(4, 0));
    ASSERT_TRUE(request(host.GetInternalID().port));
    bool taken = false;
    bool closed = false;
    // Both flags keep their value between polls, since the connection and its closing can arrive
    // in different rounds. The condition itself empties the host's queue, as the step drives only
    // the server.
    ASSERT_TRUE(RunUntil(step, [&] {
        while (RakNet::Packet* packet = host.Receive())
        {
            taken = taken || packet->data[0] == RakNet::ID_NEW_INCOMING_CONNECTION;
            closed = closed || packet->data[0] == RakNet::ID_DISCONNECTION_NOTIFICATION;
            host.DeallocatePacket(packet);
        }
        return taken && closed && server.GetConnectBackCount() == 0;
    }));

    // Ports that never answer: a few connect-backs at once, each gone after its time.
    std::vector<std::unique_ptr<SilentPort>> silent;
    // Two more than the limit: ten requests with eight slots, so the last two must be dropped. The
    // sockets stay open in the vector, which keeps their ports distinct; equal ports would be
    // merged into one connect-back.
    for (size_t i = 0; i < ConnectionTesterServer::kMaxConnectBacks + 2; ++i)
    {
        silent.push_back(std::make_unique<SilentPort>());
        ASSERT_NE(0, silent.back()->port);
        ASSERT_TRUE(request(silent.back()->port));
    }
    // Once the asker has nothing queued, the requests have been delivered; the extra Update then
    // handles those that came in after the last step.
    ASSERT_TRUE(RunUntil(step, [&] { return asker.GetQueuedBytes(tester) == 0; }));
    server.Update();
    EXPECT_EQ(ConnectionTesterServer::kMaxConnectBacks, server.GetConnectBackCount());
    ASSERT_TRUE(RunUntil(step, [&] { return server.GetConnectBackCount() == 0; }));
    // Every slot is free again: a new test still runs.
    ASSERT_TRUE(request(host.GetInternalID().port));
    // Still true from the first round, so it must be reset for the wait below to prove anything.
    taken = false;
    EXPECT_TRUE(RunUntil(step, [&] {
        while (RakNet::Packet* packet = host.Receive())
        {
            taken = taken || packet->data[0] == RakNet::ID_NEW_INCOMING_CONNECTION;
            host.DeallocatePacket(packet);
        }
        return taken;
    }));
}

TEST(ConnectionTester, TheNatTestMapsTheTypeTheTesterSees)
{
    struct Case
    {
        unsigned char type;
        SInt32 status;
    };
    // Types 0 to 4 each map to a status of their own, for example 3 to 5 and 4 to 6; type 5 is
    // outside the known range and gives the error status -2.
    const Case cases[] = {{0, 2}, {1, 7}, {2, 8}, {3, 5}, {4, 6}, {5, -2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.type));
        LogCapture log;
        // Announced before the run starts, so that it is in place when the error is logged.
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
    // A clock in seconds that the testers read by reference, so adding to it moves their time
    // without waiting.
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
    // Id 99 is one the tester does not act on: the status is -2 there too, so only the phase shows
    // that the test goes on.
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
    // The tester started at 100, so this is 160, exactly sixty seconds on, and the test still
    // runs. One second more ends it. Update returns -2 both times, which is why the phase is
    // checked as well.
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
