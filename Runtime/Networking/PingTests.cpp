#include "Runtime/Networking/NetworkSession.h"
#include "Runtime/Networking/Ping.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
TEST(Ping, EchoRequestGoldenBytes)
{
    UInt8 packet[kEchoRequestSize];
    BuildEchoRequest(packet);
    EXPECT_EQ(8, packet[0]);
    EXPECT_EQ(0, packet[1]);
    // The words in memory order sum to 0x0008 + 27 x 0x5858 + 0x0058 = 0x951A8, folded 0x51B1,
    // inverted 0xAE4E, stored as it was summed (low byte first here).
    EXPECT_EQ(0x4E, packet[2]);
    EXPECT_EQ(0xAE, packet[3]);
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(0, packet[i]);
    for (int i = 8; i < 63; ++i)
        EXPECT_EQ('X', packet[i]);
    EXPECT_EQ(0, packet[63]);
    // A packet with its checksum in place sums to zero.
    EXPECT_EQ(0, InternetChecksum(packet, sizeof(packet)));
}

TEST(Ping, EveryEarlyExitStillFinishesTheRecord)
{
    struct Case
    {
        const char* address;
        bool logsError;
    } cases[] = {{"", true}, {"not an address", false}};
    for (const Case& c : cases)
    {
        LogCapture log;
        if (c.logsError)
            log.ExpectError("No IP present in PingTime structure.");
        PingTime* record = new PingTime(c.address);
        record->Retain();
        PingThread(record);
        EXPECT_TRUE(record->IsDone()) << c.address;
        EXPECT_EQ(-1, record->GetTime()) << c.address;
        record->Release();
    }
}

bool IcmpDatagramSocketsAllowed()
{
    const int handle = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (handle < 0)
        return false;
    close(handle);
    return true;
}

TEST(Ping, LoopbackAnswersThroughTheSessionsPingThread)
{
    if (!IcmpDatagramSocketsAllowed())
        GTEST_SKIP() << "net.ipv4.ping_group_range does not cover this test's group: no ICMP datagram socket";
    LogCapture log;
    NetworkSession session;
    PingTime* record = new PingTime("127.0.0.1");
    session.QueuePing(*record);
    const RakNet::Time end = RakNet::GetTime() + 10000;
    while (!record->IsDone() && RakNet::GetTime() < end)
    {
        session.Update();
        RakNet::RakSleep(1);
    }
    ASSERT_TRUE(record->IsDone());
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}

TEST(Ping, InterfaceAddressesSkipLoopbackAndDownInterfacesAndStopAtTen)
{
    const auto ip = [](const char* text) {
        in_addr address;
        inet_pton(AF_INET, text, &address);
        return address.s_addr;
    };
    char buffer[kMaxInterfaceAddresses * kInterfaceAddressSlotSize];
    EXPECT_EQ(0, CollectIPv4Addresses({{"lo", true, true, ip("127.0.0.1")}}, buffer));
    EXPECT_EQ(std::string(sizeof(buffer), '\0'), std::string(buffer, sizeof(buffer)));

    std::vector<InterfaceAddress> many{
        {"lo", true, true, ip("127.0.0.1")}, {"down", false, true, ip("10.9.9.9")}, {"v6", true, false, 0}};
    for (int i = 1; i <= 11; ++i)
        many.push_back({"eth" + std::to_string(i), true, true, ip(("10.0.0." + std::to_string(i)).c_str())});
    EXPECT_EQ(10, CollectIPv4Addresses(many, buffer));
    EXPECT_STREQ("10.0.0.1", buffer);
    EXPECT_STREQ("10.0.0.10", buffer + 9 * kInterfaceAddressSlotSize);
}

TEST(Ping, LocalAddressFallsBackWithoutAProbeRoute)
{
    // No probe address: the connect fails and the answer is an interface address or the default.
    const std::string fallback = GetLocalIP("");
    char buffer[kMaxInterfaceAddresses * kInterfaceAddressSlotSize];
    const int count = GetIPv4Addresses(buffer);
    EXPECT_EQ(count > 0 ? std::string(buffer) : "0.0.0.0", fallback);
    // Towards loopback the socket's own address is a loopback address.
    EXPECT_EQ("127.0.0.1", GetLocalIP("127.0.0.1"));
}
} // namespace
