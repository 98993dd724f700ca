// The shipped master server program under a flood of host-list queries from one system: every other
// host is still answered at once, and the server's memory stays bounded.
#include "Platform/RakNet/LightweightDatabase.h"
#include "Platform/RakNet/RakPeer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef ORVEX_NETWORK_SERVICES_PROGRAM
#error "MasterServerFloodTests.cpp needs ORVEX_NETWORK_SERVICES_PROGRAM (the orvex-network-services program)"
#endif

extern char** environ;

namespace
{
using namespace RakNet;

const unsigned char kProtocol[3] = {2, 0, 0};
constexpr unsigned char kIdentifier = 200;

// One service of the orvex-network-services program on an ephemeral port of 127.0.0.1, stopped
// (SIGTERM) when the object goes.
class ServiceProcess
{
public:
    ~ServiceProcess()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGTERM);
            int status = 0;
            waitpid(m_Pid, &status, 0);
        }
    }

    bool Start(const char* service)
    {
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            return false;
        std::vector<std::string> arguments = {ORVEX_NETWORK_SERVICES_PROGRAM, service, "0"};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // A sanitized program keeps freed memory in a quarantine of a few hundred megabytes: a small
        // one makes its resident memory follow what it holds again.
        std::vector<std::string> environment;
        bool sanitizerOptions = false;
        for (char** variable = environ; *variable != nullptr; ++variable)
        {
            environment.emplace_back(*variable);
            if (environment.back().compare(0, 13, "ASAN_OPTIONS=") == 0)
            {
                environment.back() += ":quarantine_size_mb=4";
                sanitizerOptions = true;
            }
        }
        if (!sanitizerOptions)
            environment.emplace_back("ASAN_OPTIONS=quarantine_size_mb=4");
        std::vector<char*> envp;
        for (std::string& variable : environment)
            envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, output[1], 1);
        if (posix_spawn(&m_Pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            m_Pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(output[1]);
        // Its first line names where it listens: "<service> on 127.0.0.1:<port>".
        FILE* lines = fdopen(output[0], "r");
        char line[128] = {};
        const bool read = lines != nullptr && std::fgets(line, sizeof(line), lines) != nullptr;
        if (lines != nullptr)
            std::fclose(lines);
        const char* colon = std::strrchr(line, ':');
        if (m_Pid <= 0 || !read || colon == nullptr)
            return false;
        m_Address.SetBinaryAddress("127.0.0.1");
        m_Address.port = static_cast<unsigned short>(std::atoi(colon + 1));
        return m_Address.port != 0;
    }

    const SystemAddress& GetAddress() const { return m_Address; }

    // The largest resident memory the process has had, in kilobytes (0 when unknown).
    long PeakResidentKB() const
    {
        std::ifstream status("/proc/" + std::to_string(m_Pid) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.compare(0, 6, "VmHWM:") == 0)
                return std::atol(line.c_str() + 6);
        return 0;
    }

private:
    pid_t m_Pid = -1;
    SystemAddress m_Address;
};

bool PumpUntil(const std::function<bool()>& condition, Time bound = 10000)
{
    const Time end = GetTime() + bound;
    while (!condition())
    {
        if (GetTime() > end)
            return false;
        RakSleep(1);
    }
    return true;
}

// Takes the peer's packets; answers whether one began with the id.
bool Took(RakPeer& peer, unsigned char id)
{
    bool seen = false;
    while (Packet* packet = peer.Receive())
    {
        seen = seen || (packet->length > 0 && packet->data[0] == id);
        peer.DeallocatePacket(packet);
    }
    return seen;
}

bool ConnectTo(RakPeer& peer, const SystemAddress& master)
{
    return peer.Startup(1, 0) && peer.Connect("127.0.0.1", master.port, nullptr, 0) &&
           PumpUntil([&] { return Took(peer, ID_CONNECTION_REQUEST_ACCEPTED); });
}

// A host's row as large as the server takes it: long name and comment, a full address cell.
std::vector<DataCellUpdate> LargeRow(int host)
{
    std::vector<DataCellUpdate> cells(4);
    cells[0].columnName = "Game name";
    cells[0].cell.SetText(std::string(500, static_cast<char>('a' + host % 26)));
    cells[1].columnName = "Comment";
    cells[1].cell.SetText(std::string(500, 'z'));
    cells[2].columnName = "IP address";
    const std::vector<unsigned char> addresses(kMaxBinaryCell, static_cast<unsigned char>(host));
    cells[2].cell.SetBinary(addresses.data(), addresses.size());
    cells[3].columnName = "Port";
    cells[3].cell.SetNumber(40000 + host);
    return cells;
}

TEST(MasterServerFlood, AnotherHostIsAnsweredWithinASecondAndTheServerStaysSmall)
{
    ServiceProcess master;
    ASSERT_TRUE(master.Start("master"));
    const SystemAddress address = master.GetAddress();

    // Twenty hosts with large rows: each answer of the table is some 100 KB.
    constexpr int kHosts = 20;
    std::vector<std::unique_ptr<RakPeer>> hosts;
    for (int i = 0; i < kHosts; ++i)
    {
        hosts.push_back(std::make_unique<RakPeer>());
        RakPeer& host = *hosts.back();
        ASSERT_TRUE(ConnectTo(host, address));
        LightweightDatabaseClient client;
        client.Attach(&host);
        ASSERT_TRUE(client.UpdateRow(kProtocol, "Flood", "", 1, false, 0, LargeRow(i), address));
        ASSERT_TRUE(PumpUntil([&] { return Took(host, kIdentifier); }));
    }
    const long before = master.PeakResidentKB();

    // One system asks for the table 3,000 times at once, and again for two seconds.
    RakPeer flooder;
    flooder.SetDropReporter([](const std::string&) {});
    ASSERT_TRUE(ConnectTo(flooder, address));
    LightweightDatabaseClient flooding;
    flooding.Attach(&flooder);
    int queries = 0;
    int replies = 0;
    const auto flood = [&](int count) {
        for (int i = 0; i < count; ++i, ++queries)
            ASSERT_TRUE(flooding.QueryTable(kProtocol, "Flood", "", address));
        while (Packet* packet = flooder.Receive())
        {
            replies += packet->length > 0 && packet->data[0] == ID_DATABASE_QUERY_REPLY ? 1 : 0;
            flooder.DeallocatePacket(packet);
        }
    };
    flood(3000);
    const Time floodEnd = GetTime() + 2000;

    // Meanwhile another host registers and asks for the list.
    RakPeer other;
    ASSERT_TRUE(ConnectTo(other, address));
    LightweightDatabaseClient asking;
    asking.Attach(&other);
    const Time registered = GetTime();
    ASSERT_TRUE(asking.UpdateRow(kProtocol, "Flood", "", 1, false, 0, LargeRow(kHosts), address));
    const bool identified = PumpUntil([&] { return Took(other, kIdentifier); }, 1000);
    const Time identifiedAfter = GetTime() - registered;
    const Time asked = GetTime();
    ASSERT_TRUE(asking.QueryTable(kProtocol, "Flood", "", address));
    const bool listed = PumpUntil([&] { return Took(other, ID_DATABASE_QUERY_REPLY); }, 1000);
    const Time listedAfter = GetTime() - asked;

    while (GetTime() < floodEnd)
    {
        flood(100);
        RakSleep(20);
    }
    // The flooder is answered, but once per reply delivered, not once per query.
    flood(0);
    const long peak = master.PeakResidentKB();
    constexpr long kBoundKB = 64 * 1024;
    std::printf("[ flood    ] %d queries; the other host's identifier after %llu ms, its list after %llu ms; the "
                "flooder took %d replies; server memory %ld KB before the flood, at most %ld KB (bound %ld KB)\n",
                queries, static_cast<unsigned long long>(identifiedAfter), static_cast<unsigned long long>(listedAfter),
                replies, before, peak, kBoundKB);
    EXPECT_TRUE(identified) << "no identifier within a second";
    EXPECT_TRUE(listed) << "no host list within a second";
    EXPECT_GT(replies, 0);
    EXPECT_LT(replies, queries / 10);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kBoundKB);
}
} // namespace
