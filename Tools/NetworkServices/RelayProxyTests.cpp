/*
 * Tests the relay proxy from three sides: whole sessions talking through it, packets pushed
 * straight into its queue, and bare peers writing the wire messages by hand. One test leaves the
 * proxy out and feeds a server session relayed datagrams directly. Nothing runs in the background
 * of the tests' own loops: a test's step function updates the proxy and its peers in turn, and
 * RunProxyUntil repeats it until a condition holds.
 */
#include "Runtime/Networking/NetworkSession.h"
#include "Tools/NetworkServices/RelayProxy.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
using RakNet::BitStream;

// The condition is tested before the first step, so one that already holds returns true without
// running anything. The limit of 10000 milliseconds turns a message that never comes into a failed
// assertion.
bool RunProxyUntil(const std::function<void()>& step, const std::function<bool()>& condition)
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

// Records what a session reports. Both handlers capture this, so a Heard has to stay in place and
// outlive the session that calls them.
struct Heard
{
    std::vector<std::string> messages;
    std::vector<SInt32> calls;
    NetworkSession::ScriptMessageSink Sink()
    {
        return [this](const char* message, bool hasArgument, int argument) {
            messages.push_back(hasArgument ? std::string(message) + "(" + std::to_string(argument) + ")" : message);
        };
    }
    RPCInvoker Invoker()
    {
        return [this](NetworkViewState&, const std::string&, BitStream& stream, const RakNet::SystemAddress&,
                      RakNet::Time) {
            // A payload too short for the integer would be recorded as 0, not skipped.
            SInt32 value = 0;
            stream.Read(value);
            calls.push_back(value);
            return true;
        };
    }
    bool Has(const std::string& message) const
    {
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
};

struct ProxiedPeer
{
    // The view outlives the session, which keeps a pointer to it.
    NetworkViewState view;
    // Declared before the session for the same reason as the view: members are destroyed in
    // reverse order, so the session goes first and its handlers do not outlive what they write to.
    Heard heard;
    NetworkSession session;
    ProxiedPeer()
    {
        session.SetScriptMessageSink(heard.Sink());
        session.SetRPCInvoker(heard.Invoker());
        session.RegisterScriptRPC("Hit");
        view.stateSynchronization = 0;
        session.AddView(view);
        // Every ProxiedPeer gives its view the same scene id, which lets a call sent to Scene(1)
        // by one peer find a view on the others.
        session.SetViewID(view, NetworkViewID::Scene(1));
    }
};

TEST(RelayProxy, TwoClientsReachAServerThroughTheProxyAndExchangeCalls)
{
    RelayProxy proxy;
    ASSERT_TRUE(proxy.Start(0));
    ProxiedPeer server;
    ASSERT_TRUE(server.session.InitializeServer(8, 0));
    server.session.SetUseProxy(true, proxy.GetAddress());
    ASSERT_TRUE(server.session.ConnectToProxyAsServer());
    // The peers are held by pointer so that growth of the vector does not move them; their
    // sessions keep pointers into them.
    std::vector<std::unique_ptr<ProxiedPeer>> clients;
    auto step = [&] {
        proxy.Update();
        server.session.Update();
        for (auto& client : clients)
            client->session.Update();
    };
    // The proxy closes the connection of a client that names an unregistered server, so the
    // clients wait for this message. The argument is -2 when a relay port was granted and -1 when
    // there was none, as the test without ports expects.
    ASSERT_TRUE(RunProxyUntil(step, [&] { return server.heard.Has("OnServerInitialized(-2)"); }));
    EXPECT_NE(0, server.session.GetRelayPort());

    for (int i = 0; i < 2; ++i)
    {
        clients.push_back(std::make_unique<ProxiedPeer>());
        clients.back()->session.SetUseProxy(true, proxy.GetAddress());
        // The server is named by the port of its own peer, not by its relay port, because the
        // proxy files servers under the address their packets come from.
        ASSERT_EQ(0, clients.back()->session.Connect("127.0.0.1", server.session.GetPeer().GetInternalID().port, ""));
    }
    ASSERT_TRUE(RunProxyUntil(step, [&] {
        return clients[0]->session.GetRole() == NetworkSession::kRoleClient &&
               clients[1]->session.GetRole() == NetworkSession::kRoleClient;
    }));
    ASSERT_EQ(2u, server.session.GetPlayers().size());
    EXPECT_TRUE(server.session.GetPlayers()[0].proxied);
    EXPECT_NE(clients[0]->session.GetPlayerID(), clients[1]->session.GetPlayerID());
    // The clients never connected to the server itself.
    EXPECT_FALSE(clients[0]->session.GetPeer().IsConnected(server.session.GetPeer().GetInternalID()));

    BitStream parameters;
    parameters.Write(static_cast<SInt32>(7));
    ASSERT_TRUE(clients[0]->session.SendRPC("Hit", NetworkViewID::Scene(1), NetworkSession::kRPCOthers, 0, parameters));
    // The call passes through the server on its way to the second client, so this wait covers the
    // server's copy as well. The sender is left out by kRPCOthers and must have heard nothing.
    ASSERT_TRUE(RunProxyUntil(step, [&] { return clients[1]->heard.calls.size() == 1; }));
    EXPECT_EQ(std::vector<SInt32>{7}, server.heard.calls);
    EXPECT_EQ(std::vector<SInt32>{7}, clients[1]->heard.calls);
    EXPECT_TRUE(clients[0]->heard.calls.empty());

    // A client leaving the proxy leaves the server's players.
    clients.pop_back();
    // The destroyed session drops its connection to the proxy, whose Forget then relays a
    // disconnection notice to the server in that client's name.
    ASSERT_TRUE(RunProxyUntil(step, [&] { return server.session.GetPlayers().size() == 1; }));
    proxy.Stop();
}

TEST(RelayProxy, AProxiedClientProvesTheServersPasswordWithoutSendingIt)
{
    LogCapture log;
    RelayProxy proxy;
    ASSERT_TRUE(proxy.Start(0));
    ProxiedPeer server;
    ASSERT_TRUE(server.session.InitializeServer(8, 0));
    server.session.GetPeer().SetIncomingPassword("secret", 6);
    server.session.SetUseProxy(true, proxy.GetAddress());
    ASSERT_TRUE(server.session.ConnectToProxyAsServer());
    std::vector<std::unique_ptr<ProxiedPeer>> clients;
    auto step = [&] {
        proxy.Update();
        server.session.Update();
        for (auto& client : clients)
            client->session.Update();
    };
    ASSERT_TRUE(RunProxyUntil(step, [&] { return server.heard.Has("OnServerInitialized(-2)"); }));
    // The order fixes the roles below: clients[0] has the wrong password and clients[1] the right
    // one.
    for (const char* password : {"wrong", "secret"})
    {
        clients.push_back(std::make_unique<ProxiedPeer>());
        clients.back()->session.SetUseProxy(true, proxy.GetAddress());
        ASSERT_EQ(
            0, clients.back()->session.Connect("127.0.0.1", server.session.GetPeer().GetInternalID().port, password));
    }
    // Kept outside the condition so that a refusal seen in one round still counts in a later one;
    // the refusal and the other client's success may come in either order.
    bool refused = false;
    ASSERT_TRUE(RunProxyUntil(step, [&] {
        for (const LogCapture::Entry& entry : log.Entries())
            refused = refused || entry.message.find("gave a wrong password. Refused.") != std::string::npos;
        return refused && clients[1]->session.GetRole() == NetworkSession::kRoleClient;
    }));
    // The text carries the address of clients[0], which ties the refusal to the client with the
    // wrong password.
    log.ExpectError("Proxied client " + clients[0]->session.GetPeer().GetInternalID().ToString() +
                    " gave a wrong password. Refused.");
    EXPECT_EQ(NetworkSession::kRoleNone, clients[0]->session.GetRole());
    EXPECT_EQ(1u, server.session.GetPlayers().size());
    proxy.Stop();
}

TEST(RelayProxy, AProxyWithoutPortsKeepsThePreviousRelayPort)
{
    RelayProxy proxy;
    ASSERT_TRUE(proxy.Start(0));
    // With this set, Update skips TakeRelayPort and answers port 0 without entering the server in
    // its map.
    proxy.SetNoPortsAvailable(true);
    ProxiedPeer server;
    ASSERT_TRUE(server.session.InitializeServer(8, 0));
    server.session.SetUseProxy(true, proxy.GetAddress());
    ASSERT_TRUE(server.session.ConnectToProxyAsServer());
    ASSERT_TRUE(RunProxyUntil(
        [&] {
            proxy.Update();
            server.session.Update();
        },
        [&] { return server.heard.Has("OnServerInitialized(-1)"); }));
    EXPECT_EQ(0, server.session.GetRelayPort());
    proxy.Stop();
}

TEST(RelayProxy, RelayPortsComeBackWhenServersLeave)
{
    RelayProxy proxy;
    // Set before Start, which then leaves the range alone and does not derive one from the proxy's
    // own port.
    ASSERT_TRUE(proxy.SetRelayPortRange(41000, 41003));
    ASSERT_TRUE(proxy.Start(0));
    // Servers that register and leave, told to the proxy as its peer would tell it.
    RakNet::RakPeer& peer = proxy.GetPeer();
    const auto server = [](unsigned index) {
        // Gives each index its own address and port pair. Index 0 has port 1 on the base address;
        // index 60000 has port 1 again but on the next address, and index 70004 has port 10005
        // there.
        return RakNet::SystemAddress{0x0100007Fu + (index / 60000 << 8), static_cast<UInt16>(1 + index % 60000),
                                     0xFFFF};
    };
    const auto arrive = [&](unsigned index, unsigned char id) {
        BitStream message;
        message.Write(id);
        // A registration needs the version after its id, or the proxy would ignore it; the
        // departure notice is the id alone.
        if (id == NetworkSession::kProxyServerInit)
            message.Write(static_cast<int32_t>(1));
        // The packet goes straight into the proxy's receive queue, so thousands of servers can be
        // played without a connection for any of them.
        peer.PushBackPacket(message.GetData(), message.GetNumberOfBytesUsed(), server(index), RakNet::RakNetGUID());
    };
    const auto registerServer = [&](unsigned index) {
        arrive(index, NetworkSession::kProxyServerInit);
        proxy.Update();
        // The port is read from the proxy's own map, where 0 means that the registration was
        // turned down.
        return proxy.GetRelayPort(server(index));
    };
    const auto leave = [&](unsigned index) {
        arrive(index, RakNet::ID_DISCONNECTION_NOTIFICATION);
        proxy.Update();
    };

    // The whole range in use: the next server gets none; one leaving makes its port free.
    std::set<unsigned short> ports;
    for (unsigned i = 0; i < 4; ++i)
        ports.insert(registerServer(i));
    EXPECT_EQ((std::set<unsigned short>{41000, 41001, 41002, 41003}), ports);
    EXPECT_EQ(0, registerServer(4));
    EXPECT_EQ(4u, proxy.GetServerCount());
    leave(2);
    // Servers 0 to 3 took the ports in order, so the departure of server 2 freed 41002, the single
    // port the search can find.
    EXPECT_EQ(41002, registerServer(4));

    // Seventy thousand servers in turn, two at a time, over four ports.
    for (unsigned i = 5; i < 70005; ++i)
    {
        // Servers 0 and 1 keep 41000 and 41001 throughout while the other two ports change hands.
        // In the first round server 3 gives up 41003 and server 5 takes it; in the next, server 4
        // gives up 41002 for server 6.
        leave(i - 2);
        const unsigned short port = registerServer(i);
        // A port that was not released would leave the range full, and the resulting 0 would fail
        // here with the round's number.
        ASSERT_GE(port, 41000) << i;
        ASSERT_LE(port, 41003) << i;
        ASSERT_NE(port, proxy.GetRelayPort(server(i - 1))) << i;
    }
    // The last round removed 70002, so these four are the ones still registered.
    for (unsigned i : {0u, 1u, 70003u, 70004u})
        leave(i);
    ASSERT_EQ(0u, proxy.GetServerCount());

    // And a real server still gets a port of the range.
    ProxiedPeer last;
    ASSERT_TRUE(last.session.InitializeServer(8, 0));
    last.session.SetUseProxy(true, proxy.GetAddress());
    ASSERT_TRUE(last.session.ConnectToProxyAsServer());
    ASSERT_TRUE(RunProxyUntil(
        [&] {
            proxy.Update();
            last.session.Update();
        },
        [&] { return last.heard.Has("OnServerInitialized(-2)"); }));
    EXPECT_GE(last.session.GetRelayPort(), 41000);
    EXPECT_LE(last.session.GetRelayPort(), 41003);
    proxy.Stop();
}

// A transform-like state of three floats.
struct ObservedPoint final : INetworkObserved
{
    float position[3] = {};
    bool SerializeState(StatePacker& packer, const NetworkMessageInfoRecord&) override
    {
        // The same call fills position when the packer is reading, which is how the relayed floats
        // get into the point checked below.
        packer.SerializeVector3(position, 0.0F);
        return packer.HasChanged();
    }
};

// The relay header takes 7 bytes, the timestamp id 1 and the time 8, so the id that selects the
// handler lies at offset 16, counted from 0.
TEST(RelayProxy, ARelayedTimestampedStateIsDispatchedByItsSixteenthByte)
{
    LogCapture log;
    NetworkSession server;
    server.InitializeServerForTests();
    // Datagrams fed in for tests count as coming from this address, so it has to be the proxy's
    // for the relayed messages to be accepted.
    server.SetUseProxy(true, NetworkSession::TestSenderAddress());
    RakNet::SystemAddress client;
    client.SetBinaryAddress("127.0.0.1");
    client.port = 5000;
    auto relayed = [&](const BitStream& inner) {
        BitStream message;
        message.Write(static_cast<UInt8>(NetworkSession::kRelayedFromClient));
        message.Write(static_cast<UInt32>(~client.binaryAddress));
        message.Write(static_cast<UInt16>(client.port));
        // Copies by bits, not bytes, so an inner message that does not end on a byte boundary
        // keeps its exact length.
        message.WriteBits(inner.GetData(), inner.GetNumberOfBitsUsed(), false);
        server.ProcessDatagramForTests(message.GetData(), message.GetNumberOfBytesUsed());
    };
    // The proxied client joins: it becomes player 2 with batches of its own.
    BitStream init;
    init.Write(static_cast<UInt8>(NetworkSession::kClientInit));
    init.Write(static_cast<SInt32>(1));
    init.Write(static_cast<SInt32>(1));
    relayed(init);
    ASSERT_EQ(2u, server.GetPlayers().size());
    EXPECT_TRUE(server.GetPlayers()[1].proxied);
    const SInt32 player = server.GetPlayers()[1].playerIndex;
    NetworkViewID owned;
    // Looks for the first id that the allocator has given to the new player, so the state below
    // concerns a view the client owns. The loop stops as soon as one is found.
    for (UInt32 id = 1; id < 1000 && owned == NetworkViewID::Unassigned(); ++id)
        if (server.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(id)) == player)
            owned = NetworkViewID::Allocated(id);
    ObservedPoint point;
    NetworkViewState view;
    view.observed = &point;
    view.stateSynchronization = 2;
    server.AddView(view);
    server.SetViewID(view, owned);

    BitStream state;
    state.Write(static_cast<UInt8>(RakNet::ID_TIMESTAMP));
    state.Write(static_cast<UInt64>(1234));
    state.Write(static_cast<UInt8>(NetworkSession::kStateInitial));
    owned.Write(state);
    for (float v : {4.0F, 5.0F, 6.0F})
        state.Write(v);
    relayed(state);
    // The third float comes out right only if the header, timestamp, state id, view id and first
    // two floats were each read at their proper width.
    EXPECT_EQ(6.0F, point.position[2]);

    BitStream unknown;
    unknown.Write(static_cast<UInt8>(99));
    log.ExpectError("Unhandled relayed message 99 from 127.0.0.1:40000");
    relayed(unknown);
    // From anyone but the proxy.
    server.SetUseProxy(true, client);
    log.ExpectError("Relayed message from 127.0.0.1:40000 ignored: it is not this server's proxy");
    relayed(unknown);
    // The view is declared after the server and so is destroyed before it; it has to be taken out
    // while it still exists.
    server.RemoveView(view);
}

TEST(RelayProxy, APeerThatIsServerAndClientLeavesAsBoth)
{
    // A peer may register as a server and also be another server's client; when it goes, its own
    // clients go with it and nothing of it stays behind to route to whoever takes its address.
    RelayProxy proxy;
    ASSERT_TRUE(proxy.Start(0));
    RakNet::RakPeer server, both, client;
    for (RakNet::RakPeer* peer : {&server, &both, &client})
    {
        // One connection is enough, as each peer talks to the proxy alone; port 0 lets the system
        // choose a free port.
        ASSERT_TRUE(peer->Startup(1, 0));
        ASSERT_TRUE(peer->Connect("127.0.0.1", proxy.GetAddress().port, nullptr, 0));
    }
    int registered = 0;
    const auto step = [&] {
        proxy.Update();
        for (RakNet::RakPeer* peer : {&server, &both, &client})
            while (RakNet::Packet* packet = peer->Receive())
            {
                // Counts the proxy's answers to registrations over the three peers together, so 2
                // means that both servers are in its map.
                registered += packet->data[0] == 136 ? 1 : 0;
                peer->DeallocatePacket(packet);
            }
    };
    ASSERT_TRUE(RunProxyUntil(step, [&] {
        return server.NumberOfConnections() == 1 && both.NumberOfConnections() == 1 &&
               client.NumberOfConnections() == 1;
    }));
    const auto send = [&](RakNet::RakPeer& peer, const BitStream& message) {
        return peer.Send(reinterpret_cast<const char*>(message.GetData()),
                         static_cast<int>(message.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY,
                         RakNet::RELIABLE_ORDERED, 0, proxy.GetAddress(), false);
    };
    const auto registerServer = [&](RakNet::RakPeer& peer) {
        BitStream init;
        init.Write(static_cast<unsigned char>(136));
        init.Write(static_cast<int32_t>(1));
        return send(peer, init);
    };
    const auto clientOf = [&](RakNet::RakPeer& peer, RakNet::RakPeer& of) {
        // The fields follow the order in which Update reads them. With the password bit false, no
        // length or text may follow it, or the NAT bit would be read from the wrong place.
        BitStream init;
        init.Write(static_cast<unsigned char>(132));
        init.Write(static_cast<int32_t>(1));
        init.Write(static_cast<uint32_t>(~of.GetInternalID().binaryAddress));
        init.Write(static_cast<uint16_t>(of.GetInternalID().port));
        init.WriteBool(false); // no password
        init.WriteBool(false); // no NAT
        init.Write(static_cast<int32_t>(0));
        return send(peer, init);
    };
    ASSERT_TRUE(registerServer(server));
    ASSERT_TRUE(registerServer(both));
    ASSERT_TRUE(RunProxyUntil(step, [&] { return registered == 2; }));
    ASSERT_TRUE(clientOf(both, server));
    ASSERT_TRUE(clientOf(client, both));
    // Two entries now exist, both to server and client to both, so the middle peer is a key in one
    // and the value in the other.
    ASSERT_TRUE(RunProxyUntil(step, [&] { return proxy.GetClientCount() == 2; }));

    both.CloseConnection(proxy.GetAddress(), true);
    // When the middle peer leaves, Forget first drops its entry as a client and then, as it is
    // also a server, closes the connection of its own client. That takes the count from 2 to 0,
    // while the first server stays registered.
    EXPECT_TRUE(RunProxyUntil(step, [&] { return client.NumberOfConnections() == 0; }));
    EXPECT_EQ(0u, proxy.GetClientCount());
    proxy.Stop();
}
} // namespace
