// orvex-network-services SERVICE [PORT] [ADDRESS] [FIRST-LAST]: serves one of the legacy
// networking's services until it is stopped (SIGINT or SIGTERM). SERVICE, with its default port:
// "tester" (10737), "master" (23466), "facilitator" (50005) or "proxy" (10746). ADDRESS defaults to
// 127.0.0.1. FIRST-LAST, for the proxy only: the relay ports it hands out (by default the ports
// after its own).
#include "Tools/NetworkServices/ConnectionTesterServer.h"
#include "Tools/NetworkServices/MasterServer.h"
#include "Tools/NetworkServices/NatFacilitator.h"
#include "Tools/NetworkServices/RelayProxy.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
volatile std::sig_atomic_t g_Stop = 0;
void Stop(int)
{
    g_Stop = 1;
}

// Starts the service, serves until stopped, and stops it.
template<typename Service>
int Serve(Service& service, const char* name, long port, const char* address)
{
    if (!service.Start(static_cast<unsigned short>(port), address))
    {
        std::fprintf(stderr, "orvex-network-services: cannot listen on port %ld\n", port);
        return 1;
    }
    std::printf("%s on %s\n", name, service.GetAddress().ToString().c_str());
    std::fflush(stdout);
    while (!g_Stop)
    {
        service.Update();
        RakNet::RakSleep(5);
    }
    service.Stop();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    struct Known
    {
        const char* name;
        long port;
    };
    const Known services[] = {{"tester", 10737}, {"master", 23466}, {"facilitator", 50005}, {"proxy", 10746}};
    const Known* chosen = nullptr;
    for (const Known& known : services)
        if (argc >= 2 && std::strcmp(argv[1], known.name) == 0)
            chosen = &known;
    if (chosen == nullptr)
    {
        std::fprintf(stderr,
                     "usage: orvex-network-services tester|master|facilitator|proxy [PORT] [ADDRESS] [FIRST-LAST]\n");
        return 2;
    }
    const long port = argc > 2 ? std::strtol(argv[2], nullptr, 10) : chosen->port;
    if (port < 0 || port > 0xFFFF)
    {
        std::fprintf(stderr, "orvex-network-services: port %ld is not a port\n", port);
        return 2;
    }
    std::signal(SIGINT, &Stop);
    std::signal(SIGTERM, &Stop);
    const char* address = argc > 3 ? argv[3] : nullptr;
    if (chosen == &services[0])
    {
        ConnectionTesterServer tester;
        return Serve(tester, chosen->name, port, address);
    }
    if (chosen == &services[1])
    {
        MasterServer master;
        return Serve(master, chosen->name, port, address);
    }
    if (chosen == &services[2])
    {
        NatFacilitator facilitator;
        return Serve(facilitator, chosen->name, port, address);
    }
    RelayProxy proxy;
    if (argc > 4)
    {
        char* end = nullptr;
        const long first = std::strtol(argv[4], &end, 10);
        const long last = end != nullptr && *end == '-' ? std::strtol(end + 1, &end, 10) : -1;
        if (end == nullptr || *end != '\0' || first < 1 || last < first || last > 0xFFFF ||
            !proxy.SetRelayPortRange(static_cast<unsigned short>(first), static_cast<unsigned short>(last)))
        {
            std::fprintf(stderr, "orvex-network-services: %s is no range of relay ports (FIRST-LAST)\n", argv[4]);
            return 2;
        }
    }
    return Serve(proxy, chosen->name, port, address);
}
