// A peer against transport endpoints that speak ENet but not our greeting as it is meant: they
// connect and never greet, accept and never welcome, or refuse with a reason of their choosing.
#include "Platform/RakNet/RakPeer.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace RakPeerHostileTests
{
using namespace RakNet;

// The greeting travels on the channel after the ordered, sequenced and unordered ones.
constexpr enet_uint8 kGreetingChannel = 2 * kOrderingChannelCount + 1;
constexpr size_t kChannelCount = kGreetingChannel + 1;
constexpr unsigned char kRefuse = 3;

// A raw transport endpoint on 127.0.0.1 that the test services itself.
class RawEndpoint
{
public:
    RawEndpoint(bool listen, size_t peers, size_t channels = kChannelCount)
    {
        enet_initialize();
        ENetAddress address;
        address.port = 0;
        enet_address_set_host_ip(&address, "127.0.0.1");
        m_Host = enet_host_create(listen ? &address : nullptr, peers, channels, 0, 0);
    }
    ~RawEndpoint()
    {
        if (m_Host != nullptr)
            enet_host_destroy(m_Host);
    }
    RawEndpoint(const RawEndpoint&) = delete;
    RawEndpoint& operator=(const RawEndpoint&) = delete;

    bool IsValid() const { return m_Host != nullptr; }
    unsigned short Port() const { return m_Host->address.port; }
    ENetPeer* Connect(unsigned short port)
    {
        ENetAddress address;
        enet_address_set_host_ip(&address, "127.0.0.1");
        address.port = port;
        return enet_host_connect(m_Host, &address, kChannelCount, 0);
    }
    // Handles what arrived: acknowledgements and pings are answered, so connections stay up.
    void Service()
    {
        ENetEvent event;
        while (enet_host_service(m_Host, &event, 0) > 0)
        {
            if (event.type == ENET_EVENT_TYPE_CONNECT)
            {
                ++connects;
                if (onConnect)
                    onConnect(event.peer);
            }
            else if (event.type == ENET_EVENT_TYPE_DISCONNECT)
                ++disconnects;
            else if (event.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(event.packet);
        }
        enet_host_flush(m_Host);
    }

    std::function<void(ENetPeer*)> onConnect;
    int connects = 0;
    int disconnects = 0;

private:
    ENetHost* m_Host = nullptr;
};

// Services the raw endpoint and drains the peer until the condition holds or ten seconds have
// passed (a bound, not a timing).
bool ServiceUntil(RawEndpoint& raw, RakPeer& peer, std::vector<unsigned char>& ids,
                  const std::function<bool()>& condition)
{
    const Time end = GetTime() + 10000;
    while (!condition())
    {
        if (GetTime() > end)
            return false;
        raw.Service();
        while (Packet* packet = peer.Receive())
        {
            ids.push_back(packet->data[0]);
            peer.DeallocatePacket(packet);
        }
        RakSleep(1);
    }
    return true;
}

bool Contains(const std::vector<unsigned char>& ids, unsigned char id)
{
    for (unsigned char seen : ids)
        if (seen == id)
            return true;
    return false;
}

TEST(RakPeerHostile, ARefusalOnlyEverReportsAFailureToConnect)
{
    // A server may refuse with a reason; it may not make the refusal read as an acceptance, a
    // disconnection or any message of its choosing.
    const unsigned char forged[] = {ID_CONNECTION_REQUEST_ACCEPTED, ID_DISCONNECTION_NOTIFICATION,
                                    ID_NEW_INCOMING_CONNECTION, ID_RPC, ID_USER_PACKET_ENUM};
    for (const unsigned char reason : forged)
    {
        RawEndpoint server(true, 2);
        ASSERT_TRUE(server.IsValid());
        server.onConnect = [&](ENetPeer* peer) {
            const unsigned char refusal[2] = {kRefuse, reason};
            enet_peer_send(peer, kGreetingChannel, enet_packet_create(refusal, 2, ENET_PACKET_FLAG_RELIABLE));
        };
        RakPeer client;
        ASSERT_TRUE(client.Startup(1, 0));
        ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), nullptr, 0));
        std::vector<unsigned char> ids;
        ASSERT_TRUE(ServiceUntil(server, client, ids, [&] { return !ids.empty(); })) << int(reason);
        EXPECT_EQ(std::vector<unsigned char>{ID_CONNECTION_ATTEMPT_FAILED}, ids) << int(reason);
        EXPECT_EQ(0, client.NumberOfConnections());
    }
}

TEST(RakPeerHostile, AServerThatNeverWelcomesFailsTheAttempt)
{
    RawEndpoint server(true, 2);
    ASSERT_TRUE(server.IsValid());
    RakPeer client;
    client.SetGreetingTimeout(200);
    ASSERT_TRUE(client.Startup(1, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), nullptr, 0));
    std::vector<unsigned char> ids;
    ASSERT_TRUE(ServiceUntil(server, client, ids, [&] { return !ids.empty(); }));
    EXPECT_EQ(std::vector<unsigned char>{ID_CONNECTION_ATTEMPT_FAILED}, ids);
    EXPECT_EQ(1, server.connects);
    // The attempt is over: a new one to the same server is not "already connected".
    ids.clear();
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), nullptr, 0));
    ASSERT_TRUE(ServiceUntil(server, client, ids, [&] { return !ids.empty(); }));
    EXPECT_EQ(std::vector<unsigned char>{ID_CONNECTION_ATTEMPT_FAILED}, ids);
}

TEST(RakPeerHostile, AServerThatTakesTooFewChannelsFailsTheAttempt)
{
    // The transport agrees on the smaller channel count: the greeting has no channel to go on.
    RawEndpoint server(true, 2, 1);
    ASSERT_TRUE(server.IsValid());
    RakPeer client;
    ASSERT_TRUE(client.Startup(1, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), nullptr, 0));
    std::vector<unsigned char> ids;
    ASSERT_TRUE(ServiceUntil(server, client, ids, [&] { return !ids.empty(); }));
    EXPECT_EQ(std::vector<unsigned char>{ID_CONNECTION_ATTEMPT_FAILED}, ids);
    // The attempt is over: a new one is not "already connected".
    ids.clear();
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), nullptr, 0));
    ASSERT_TRUE(ServiceUntil(server, client, ids, [&] { return !ids.empty(); }));
    EXPECT_EQ(std::vector<unsigned char>{ID_CONNECTION_ATTEMPT_FAILED}, ids);
}

TEST(RakPeerHostile, AConnectedSystemCannotSendTheNoticesOfConnections)
{
    RakPeer server;
    ASSERT_TRUE(server.Startup(1, 0));
    RakPeer client;
    ASSERT_TRUE(client.Startup(1, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0));
    std::vector<unsigned char> ids;
    RawEndpoint idle(false, 1);
    ASSERT_TRUE(idle.IsValid());
    ASSERT_TRUE(ServiceUntil(idle, server, ids, [&] { return Contains(ids, ID_NEW_INCOMING_CONNECTION); }));
    // The server reports the connection when it sends its welcome; the client can send once the
    // welcome has arrived.
    std::vector<unsigned char> atClient;
    ASSERT_TRUE(
        ServiceUntil(idle, client, atClient, [&] { return Contains(atClient, ID_CONNECTION_REQUEST_ACCEPTED); }));
    ids.clear();
    const std::vector<std::vector<unsigned char>> messages = {
        {ID_CONNECTION_REQUEST_ACCEPTED},
        {ID_NEW_INCOMING_CONNECTION, 1, 2},
        {ID_DISCONNECTION_NOTIFICATION},
        {ID_CONNECTION_BANNED},
        {ID_MODIFIED_PACKET},
        {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_CONNECTION_LOST},
        {ID_TIMESTAMP, 0, 0, 0, 0, 0, 0, 0, 1, ID_USER_PACKET_ENUM},
        {ID_RPC},
        {ID_USER_PACKET_ENUM},
    };
    for (const std::vector<unsigned char>& message : messages)
        ASSERT_TRUE(client.Send(reinterpret_cast<const char*>(message.data()), int(message.size()), HIGH_PRIORITY,
                                RELIABLE_ORDERED, 0, server.GetInternalID(), false));
    // Only the last three arrive (the last one ends the wait: one ordered channel).
    ASSERT_TRUE(ServiceUntil(idle, server, ids, [&] { return Contains(ids, ID_USER_PACKET_ENUM); }));
    EXPECT_EQ((std::vector<unsigned char>{ID_TIMESTAMP, ID_RPC, ID_USER_PACKET_ENUM}), ids);
    EXPECT_EQ(1, server.NumberOfConnections());
}

TEST(RakPeerHostile, ConnectionsThatNeverGreetDoNotKeepTheSlotsOfRealClients)
{
    RakPeer server;
    server.SetGreetingTimeout(200);
    ASSERT_TRUE(server.Startup(1, 0));
    // The transport has one slot more than the limit: two silent connections take every slot.
    RawEndpoint squatter(false, 2);
    ASSERT_TRUE(squatter.IsValid());
    ASSERT_NE(nullptr, squatter.Connect(server.GetInternalID().port));
    ASSERT_NE(nullptr, squatter.Connect(server.GetInternalID().port));
    std::vector<unsigned char> atServer;
    ASSERT_TRUE(ServiceUntil(squatter, server, atServer, [&] { return squatter.connects == 2; }));

    RakPeer client;
    ASSERT_TRUE(client.Startup(1, 0));
    ASSERT_TRUE(client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0));
    std::vector<unsigned char> atClient;
    ASSERT_TRUE(ServiceUntil(squatter, client, atClient, [&] {
        while (Packet* packet = server.Receive())
        {
            atServer.push_back(packet->data[0]);
            server.DeallocatePacket(packet);
        }
        return Contains(atClient, ID_CONNECTION_REQUEST_ACCEPTED) || Contains(atClient, ID_CONNECTION_ATTEMPT_FAILED);
    }));
    EXPECT_TRUE(Contains(atClient, ID_CONNECTION_REQUEST_ACCEPTED));
    // The second silent connection may be let go after the client's slot was freed.
    EXPECT_TRUE(ServiceUntil(squatter, client, atClient, [&] { return squatter.disconnects == 2; }))
        << squatter.disconnects;
    // The silent connections were never reported: they never became connections.
    EXPECT_FALSE(Contains(atServer, ID_CONNECTION_LOST));
    EXPECT_EQ(1, server.NumberOfConnections());
}
} // namespace RakPeerHostileTests
