/*
 * Runs a facilitator, a server session and a client session in one thread and checks both answers
 * to a NAT request: the introduction and the refusal. NatRun.Start has to succeed first, because
 * it registers the server with the facilitator; afterwards RunNatUntil calls Step until the
 * awaited state shows or time runs out.
 */
#include "Runtime/Networking/NetworkSession.h"
#include "Tools/NetworkServices/NatFacilitator.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
bool RunNatUntil(const std::function<void()>& step, const std::function<bool()>& condition)
{
    // GetTime counts milliseconds, so a condition that stays false fails after about ten seconds
    // instead of hanging the run.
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

struct NatRun
{
    NatFacilitator facilitator;
    NetworkSession server;
    NetworkSession client;
    std::vector<std::string> clientMessages;

    bool Start()
    {
        if (!facilitator.Start(0) || !server.InitializeServer(4, 0))
            return false;
        server.SetFacilitatorAddress(facilitator.GetAddress());
        client.SetFacilitatorAddress(facilitator.GetAddress());
        // The sink captures this, so a NatRun must stay where it is once started.
        client.SetScriptMessageSink([this](const char* message, bool hasArgument, int argument) {
            clientMessages.push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")"
                                                 : message);
        });
        // The one connection waited for is the server's. A client asking before that would be told
        // that its target is not connected.
        return server.ConnectToFacilitator() &&
               RunNatUntil([&] { Step(); }, [&] { return facilitator.GetConnectedCount() == 1; });
    }
    void Step()
    {
        facilitator.Update();
        server.Update();
        client.Update();
    }
};

TEST(NatFacilitator, AClientReachesAServerByItsGUIDThroughTheFacilitator)
{
    LogCapture log;
    NatRun run;
    ASSERT_TRUE(run.Start());
    run.server.SetDebugLevel(1);
    // A result of 0 means just that the attempt has begun; its outcome arrives during the steps
    // that follow.
    ASSERT_EQ(0, run.client.ConnectThroughNat(run.server.GetPeer().GetMyGUID(), ""));
    ASSERT_TRUE(RunNatUntil([&] { run.Step(); }, [&] { return run.client.GetRole() == NetworkSession::kRoleClient; }));
    // The client ends up connected to the server's own address, not to the facilitator's.
    EXPECT_EQ(run.server.GetPeer().GetInternalID(), run.client.GetServerAddress());
    EXPECT_EQ(1u, run.server.GetPlayers().size());
    // The side that did not ask only logs that it was reached (its punch-through byte is 0).
    bool accepted = false;
    for (const LogCapture::Entry& entry : log.Entries())
        accepted = accepted || entry.message.rfind("Successfully accepted NAT punchthrough connection from ", 0) == 0;
    EXPECT_TRUE(accepted);
}

TEST(NatFacilitator, AnUnknownTargetFailsTheConnection)
{
    LogCapture log;
    NatRun run;
    ASSERT_TRUE(run.Start());
    RakNet::RakNetGUID nobody;
    // No peer in this run is expected to have this GUID, so the lookup in Update fails and the
    // refusal is sent.
    nobody.g = 12345;
    log.ExpectError("NAT target " + nobody.ToString() + " not connected to NAT facilitator " +
                    run.facilitator.GetAddress().ToString() + "\n");
    ASSERT_EQ(0, run.client.ConnectThroughNat(nobody, ""));
    ASSERT_TRUE(RunNatUntil([&] { run.Step(); },
                            [&] {
                                return std::find(run.clientMessages.begin(), run.clientMessages.end(),
                                                 "OnFailedToConnect(69)") != run.clientMessages.end();
                            }));
}
} // namespace
