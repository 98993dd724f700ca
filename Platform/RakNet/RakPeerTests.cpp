/*
 * Runs RakPeer instances against each other on the loopback address and checks connecting,
 * passwords, delivery under simulated loss, the bounds of the receive queue and the packet size
 * limit. Most tests connect a Pair, send from its client, then wait in PumpUntil on a condition
 * that drains the peers into Received records. Messages leave a peer only when a test calls
 * Receive, so a condition that does not drain leaves them queued there, which the flood test
 * relies on.
 */
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace RakNet;

// Polls the peers until the condition holds or ten seconds have passed (a bound, not a timing).
bool PumpUntil(const std::function<bool()>& condition)
{
    const Time end = GetTime() + 10000;
    // The condition runs before the clock is looked at and again after each sleep. It has to do
    // the draining itself, since nothing else here touches a peer.
    while (!condition())
    {
        if (GetTime() > end)
            return false;
        RakSleep(1);
    }
    return true;
}

// Everything one peer has handed out so far. ids and messages grow together, so ids[i] is the
// first byte of messages[i].
struct Received
{
    std::vector<std::vector<unsigned char>> messages;
    std::vector<unsigned char> ids;
    // Sender of the newest packet only; each later packet overwrites it.
    SystemAddress last;
};

// Appends to the record, so repeated calls build up one history. The bytes are copied out before
// the packet is given back to the peer that owns it.
void Drain(RakPeer& peer, Received& into)
{
    while (Packet* packet = peer.Receive())
    {
        into.ids.push_back(packet->data[0]);
        into.messages.emplace_back(packet->data, packet->data + packet->length);
        into.last = packet->systemAddress;
        peer.DeallocatePacket(packet);
    }
}

bool Has(const Received& received, unsigned char id)
{
    for (unsigned char seen : received.ids)
        if (seen == id)
            return true;
    return false;
}

struct Pair
{
    RakPeer server;
    RakPeer client;
    Received atServer;
    Received atClient;

    // True means that the server answered, not that it accepted: a refused password ends the wait
    // as well, and the caller checks which of the two came.
    bool Connect(const char* password = nullptr, int length = 0)
    {
        // A server that is already active is left as it is, so a test can start and configure it
        // before connecting.
        if ((!server.IsActive() && !server.Startup(4, 0)) || !client.Startup(1, 0))
            return false;
        if (!client.Connect("127.0.0.1", server.GetInternalID().port, password, length))
            return false;
        return PumpUntil([&] {
            Drain(server, atServer);
            Drain(client, atClient);
            return Has(atClient, ID_CONNECTION_REQUEST_ACCEPTED) || Has(atClient, ID_INVALID_PASSWORD);
        });
    }
};

TEST(RakPeer, ConnectsOnLoopbackAndReportsBothSides)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    // The client may see its acceptance before the server's own notice has been drained, so that
    // notice is waited for separately. If Connect already drained it, the condition holds at once.
    ASSERT_TRUE(PumpUntil([&] {
        Drain(pair.server, pair.atServer);
        return Has(pair.atServer, ID_NEW_INCOMING_CONNECTION);
    }));
    EXPECT_EQ(pair.server.GetInternalID(), pair.atClient.last);
    EXPECT_EQ(pair.client.GetMyGUID(), pair.server.GetGuidFromSystemAddress(pair.atServer.last));
    EXPECT_EQ(1, pair.server.NumberOfConnections());

    pair.client.CloseConnection(pair.server.GetInternalID(), true);
    EXPECT_TRUE(PumpUntil([&] {
        Drain(pair.server, pair.atServer);
        return Has(pair.atServer, ID_DISCONNECTION_NOTIFICATION);
    }));
}

TEST(RakPeer, AWrongPasswordIsRefused)
{
    Pair pair;
    // Started here and not in Connect, so that the password is in place before the client tries.
    pair.server.Startup(4, 0);
    pair.server.SetIncomingPassword("secret", 6);
    ASSERT_TRUE(pair.Connect("guess", 5));
    EXPECT_TRUE(Has(pair.atClient, ID_INVALID_PASSWORD));
    EXPECT_FALSE(Has(pair.atClient, ID_CONNECTION_REQUEST_ACCEPTED));
    EXPECT_FALSE(Has(pair.atServer, ID_NEW_INCOMING_CONNECTION));
}

TEST(RakPeer, ReliableOrderedMessagesAllArriveInOrderDespiteLoss)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    // Loss begins once the connection stands, so the greeting is not affected. With loss on both
    // sides, the client's messages and the answers to them can both go missing.
    pair.server.SetIncomingLoss(0.1, 7);
    pair.client.SetIncomingLoss(0.1, 8);
    const int kCount = 1000;
    for (int i = 0; i < kCount; ++i)
    {
        // One id byte, then the number as 32 bits; the receiving loop skips the id and reads the
        // number back the same way.
        BitStream message;
        message.Write(static_cast<unsigned char>(ID_USER_PACKET_ENUM));
        message.Write(static_cast<int32_t>(i));
        ASSERT_TRUE(pair.client.Send(reinterpret_cast<const char*>(message.GetData()),
                                     static_cast<int>(message.GetNumberOfBytesUsed()), HIGH_PRIORITY, RELIABLE_ORDERED,
                                     0, pair.server.GetInternalID(), false));
        if (i % 20 == 0)
            RakSleep(1); // spread over many datagrams, so that some of them are lost
    }
    std::vector<int32_t> numbers;
    ASSERT_TRUE(PumpUntil([&] {
        while (Packet* packet = pair.server.Receive())
        {
            if (packet->data[0] == ID_USER_PACKET_ENUM)
            {
                BitStream in(packet->data + 1, packet->length - 1);
                int32_t number = -1;
                in.Read(number);
                numbers.push_back(number);
            }
            pair.server.DeallocatePacket(packet);
        }
        // The inner loop may take more than kCount before this is tested, so the exact count is
        // asserted afterwards.
        return numbers.size() >= kCount;
    }));
    // Without a single dropped datagram the test would say nothing about loss.
    EXPECT_GT(pair.server.GetDroppedDatagramCount() + pair.client.GetDroppedDatagramCount(), 0u);
    ASSERT_EQ(static_cast<size_t>(kCount), numbers.size());
    for (int i = 0; i < kCount; ++i)
        ASSERT_EQ(i, numbers[i]);
}

TEST(RakPeer, SequencedMessagesNeverArriveOlderAfterNewer)
{
    Pair pair;
    ASSERT_TRUE(pair.Connect());
    pair.server.SetIncomingLoss(0.1, 3);
    const int kCount = 500;
    for (int i = 0; i < kCount; ++i)
    {
        // The number is split into two bytes, high byte first: 300 becomes 1 and 44, and reads
        // back as 1 << 8 | 44 = 300.
        const unsigned char message[5] = {ID_USER_PACKET_ENUM, 0, 0, static_cast<unsigned char>(i >> 8),
                                          static_cast<unsigned char>(i)};
        pair.client.Send(reinterpret_cast<const char*>(message), 5, HIGH_PRIORITY, UNRELIABLE_SEQUENCED, 2,
                         pair.server.GetInternalID(), false);
        if (i % 50 == 0)
            RakSleep(1);
    }
    // The last message marks the end; it goes reliably on another channel.
    const unsigned char end[1] = {ID_USER_PACKET_ENUM + 1};
    // Being on another channel, the marker may overtake sequenced messages; the check covers those
    // drained by the time it is seen.
    pair.client.Send(reinterpret_cast<const char*>(end), 1, HIGH_PRIORITY, RELIABLE_ORDERED, 3,
                     pair.server.GetInternalID(), false);
    Received received;
    ASSERT_TRUE(PumpUntil([&] {
        Drain(pair.server, received);
        return Has(received, ID_USER_PACKET_ENUM + 1);
    }));
    int previous = -1;
    int seen = 0;
    for (const auto& message : received.messages)
    {
        if (message[0] != ID_USER_PACKET_ENUM)
            continue;
        const int number = message[3] << 8 | message[4];
        // Gaps are allowed, but the comparison is strict, so a duplicate fails as well as an older
        // message. Starting at -1 lets number 0 pass.
        EXPECT_GT(number, previous);
        previous = number;
        ++seen;
    }
    EXPECT_GT(seen, 0);
}

// Sends the id followed by filler up to size bytes in total. The size must be at least 1, because
// the id is written into the first byte.
bool SendBytes(RakPeer& from, const RakPeer& to, size_t size, unsigned char first = ID_USER_PACKET_ENUM)
{
    std::vector<char> message(size, 'x');
    message[0] = static_cast<char>(first);
    return from.Send(message.data(), static_cast<int>(size), HIGH_PRIORITY, RELIABLE_ORDERED, 0, to.GetInternalID(),
                     false);
}

TEST(RakPeer, AnUnreadFloodIsHeldWithinTheQueueBoundsOfItsSystemAndReportedOnce)
{
    Pair pair;
    std::vector<std::string> reports;
    // The reporter and the limits are set before connecting, so they hold from the first message
    // on.
    pair.server.SetDropReporter([&](const std::string& text) { reports.push_back(text); });
    pair.server.SetReceivedQueueLimits(256 * 1024, 64 * 1024);
    ASSERT_TRUE(pair.Connect());
    // The flood, 1000 messages of 1000 bytes, all delivered to a server that does not read.
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(SendBytes(pair.client, pair.server, 1000));
    const SystemAddress server = pair.server.GetInternalID();
    // Waits until the client has nothing left to deliver. The server is deliberately not drained,
    // so each message was either queued there or dropped.
    ASSERT_TRUE(PumpUntil([&] { return pair.client.GetQueuedBytes(server) == 0; }));
    EXPECT_LE(pair.server.GetReceivedQueueBytes(), 64u * 1024 + 2 * RakPeer::kReceivedPacketCost);
    const uint64_t dropped = pair.server.GetDroppedReceivedCount();
    // At most 65 messages of 1000 bytes fit into 65536, even with no cost per packet, so about 935
    // of the 1000 have to go.
    EXPECT_GT(dropped, 900u);

    // Another system still gets its messages, and its connection is told, in.
    RakPeer other;
    ASSERT_TRUE(other.Startup(1, 0));
    ASSERT_TRUE(other.Connect("127.0.0.1", server.port, nullptr, 0));
    Received atOther;
    ASSERT_TRUE(PumpUntil([&] {
        Drain(other, atOther);
        return Has(atOther, ID_CONNECTION_REQUEST_ACCEPTED);
    }));
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(SendBytes(other, pair.server, 100, ID_USER_PACKET_ENUM + 1));
    ASSERT_TRUE(PumpUntil([&] { return other.GetQueuedBytes(server) == 0; }));
    // The first system's full share must not cost this one anything: its ten small messages fit
    // its own share and the total of 256 KiB.
    EXPECT_EQ(dropped, pair.server.GetDroppedReceivedCount());

    Received atServer;
    Drain(pair.server, atServer);
    EXPECT_EQ(0u, pair.server.GetReceivedQueueBytes());
    // What was delivered and what was counted as dropped must add up to the 1000 sent, so no
    // message vanishes uncounted.
    EXPECT_EQ(static_cast<long>(1000 - dropped),
              std::count(atServer.ids.begin(), atServer.ids.end(), static_cast<unsigned char>(ID_USER_PACKET_ENUM)));
    EXPECT_EQ(
        10, std::count(atServer.ids.begin(), atServer.ids.end(), static_cast<unsigned char>(ID_USER_PACKET_ENUM + 1)));
    EXPECT_TRUE(Has(atServer, ID_NEW_INCOMING_CONNECTION));
    ASSERT_EQ(1u, reports.size());
    EXPECT_NE(std::string::npos, reports[0].find("65536 from one system")) << reports[0];

    // Later drops are counted, not reported again.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(SendBytes(pair.client, pair.server, 1000));
    // The queue was emptied above, but 200 messages of 1000 bytes overrun 65536 again while nobody
    // reads.
    ASSERT_TRUE(PumpUntil([&] { return pair.client.GetQueuedBytes(server) == 0; }));
    Drain(pair.server, atServer);
    EXPECT_GT(pair.server.GetDroppedReceivedCount(), dropped);
    EXPECT_EQ(1u, reports.size());
}

TEST(RakPeer, MessagesPastThePacketLimitAreNeitherSentNorTaken)
{
    Pair pair;
    pair.server.SetMaximumPacketSize(4096);
    ASSERT_TRUE(pair.Connect());
    // The client's limit is twice the server's, so a message of 8192 bytes passes the check in
    // Send and only the server can refuse it. One byte more already fails locally.
    pair.client.SetMaximumPacketSize(8192);
    EXPECT_FALSE(SendBytes(pair.client, pair.server, 8193));
    // The server refuses what its limit does not allow; what came before still arrives.
    ASSERT_TRUE(SendBytes(pair.client, pair.server, 4096, ID_USER_PACKET_ENUM));
    ASSERT_TRUE(SendBytes(pair.client, pair.server, 8192, ID_USER_PACKET_ENUM + 1));
    Received atServer;
    ASSERT_TRUE(PumpUntil([&] {
        Drain(pair.server, atServer);
        return Has(atServer, ID_USER_PACKET_ENUM);
    }));
    // That a message never comes cannot be waited for with a condition, so the server is drained
    // for a fixed 300 ms instead.
    const Time end = GetTime() + 300;
    while (GetTime() < end)
    {
        Drain(pair.server, atServer);
        RakSleep(1);
    }
    EXPECT_FALSE(Has(atServer, ID_USER_PACKET_ENUM + 1));
    EXPECT_GT(pair.client.GetQueuedBytes(pair.server.GetInternalID()), 0u) << "never acknowledged";
}

TEST(RakPeer, SendingWithoutAConnectionFails)
{
    RakPeer peer;
    const char byte = 127;
    // Fails first because the peer has not been started, and below because the address given was
    // never connected.
    EXPECT_FALSE(peer.Send(&byte, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_SYSTEM_ADDRESS, false));
    ASSERT_TRUE(peer.Startup(1, 0));
    SystemAddress nobody;
    nobody.SetBinaryAddress("127.0.0.1");
    nobody.port = 9;
    EXPECT_FALSE(peer.Send(&byte, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, nobody, false));
    EXPECT_EQ("127.0.0.1:9", nobody.ToString());
}
} // namespace
