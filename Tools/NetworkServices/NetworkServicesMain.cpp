// orvex-network-services SERVICE [PORT] [ADDRESS]: serves one of the legacy networking's services
// until it is stopped (SIGINT or SIGTERM). SERVICE: "tester" (default port 10737) or "master"
// (default port 23466).
#include "Tools/NetworkServices/ConnectionTesterServer.h"
#include "Tools/NetworkServices/MasterServer.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
volatile std::sig_atomic_t g_Stop = 0;
void Stop(int)
{
    g_Stop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    const bool tester = argc >= 2 && std::strcmp(argv[1], "tester") == 0;
    const bool master = argc >= 2 && std::strcmp(argv[1], "master") == 0;
    if (!tester && !master)
    {
        std::fprintf(stderr, "usage: orvex-network-services tester|master [PORT] [ADDRESS]\n");
        return 2;
    }
    const long port = argc > 2 ? std::strtol(argv[2], nullptr, 10) : (tester ? 10737 : 23466);
    if (port < 0 || port > 0xFFFF)
    {
        std::fprintf(stderr, "orvex-network-services: port %ld is not a port\n", port);
        return 2;
    }
    std::signal(SIGINT, &Stop);
    std::signal(SIGTERM, &Stop);
    const char* address = argc > 3 ? argv[3] : nullptr;
    ConnectionTesterServer testerServer;
    MasterServer masterServer;
    const bool started = tester ? testerServer.Start(static_cast<unsigned short>(port), address)
                                : masterServer.Start(static_cast<unsigned short>(port), address);
    if (!started)
    {
        std::fprintf(stderr, "orvex-network-services: cannot listen on port %ld\n", port);
        return 1;
    }
    std::printf("%s on %s\n", argv[1],
                (tester ? testerServer.GetAddress() : masterServer.GetAddress()).ToString().c_str());
    std::fflush(stdout);
    while (!g_Stop)
    {
        if (tester)
            testerServer.Update();
        else
            masterServer.Update();
        RakNet::RakSleep(5);
    }
    testerServer.Stop();
    masterServer.Stop();
    return 0;
}
