// orvex-network-services SERVICE [PORT] [ADDRESS]: serves one of the legacy networking's services
// until it is stopped (SIGINT or SIGTERM). SERVICE: "tester" (default port 10737).
#include "Tools/NetworkServices/ConnectionTesterServer.h"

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
    if (argc < 2 || std::strcmp(argv[1], "tester") != 0)
    {
        std::fprintf(stderr, "usage: orvex-network-services tester [PORT] [ADDRESS]\n");
        return 2;
    }
    const long port = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 10737;
    if (port < 0 || port > 0xFFFF)
    {
        std::fprintf(stderr, "orvex-network-services: port %ld is not a port\n", port);
        return 2;
    }
    std::signal(SIGINT, &Stop);
    std::signal(SIGTERM, &Stop);
    ConnectionTesterServer tester;
    if (!tester.Start(static_cast<unsigned short>(port), argc > 3 ? argv[3] : nullptr))
    {
        std::fprintf(stderr, "orvex-network-services: cannot listen on port %ld\n", port);
        return 1;
    }
    std::printf("connection tester on %s\n", tester.GetAddress().ToString().c_str());
    std::fflush(stdout);
    while (!g_Stop)
    {
        tester.Update();
        RakNet::RakSleep(5);
    }
    tester.Stop();
    return 0;
}
