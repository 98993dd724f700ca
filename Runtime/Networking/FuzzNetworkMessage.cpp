// One datagram from a peer, through the packet routing of a server session (with one player at the
// sender's address and three views) and of a client session that connected to that address: the
// engine's messages with their view IDs, batches and state blocks.
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Networking/NetworkSession.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
struct FuzzObserved final : INetworkObserved
{
    float position[3] = {};
    SInt32 count = 0;
    std::string name;
    NetworkViewID other;
    bool SerializeState(StatePacker& packer, const NetworkMessageInfoRecord&) override
    {
        packer.SerializeVector3(position, 0.00001F);
        packer.SerializeInt(count);
        packer.SerializeString(name);
        packer.SerializeViewID(other);
        return packer.HasChanged();
    }
};

int Quiet(int, const char*, va_list)
{
    return 0;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetPrintConsoleOverride(&Quiet);
    FuzzObserved observed[3];
    NetworkViewState views[3];
    NetworkSession server;
    server.InitializeServerForTests();
    NetworkSession client;
    const NetworkViewID ids[3] = {NetworkViewID::Allocated(1), NetworkViewID::Allocated(2), NetworkViewID::Scene(1)};
    for (int i = 0; i < 3; ++i)
    {
        views[i].observed = &observed[i];
        views[i].stateSynchronization = i == 1 ? 2 : 1;
        server.AddView(views[i]);
        server.SetViewID(views[i], ids[i]);
    }
    server.ProcessDatagramForTests(data, size);
    // The same bytes twice: a state update after the initial state it may have set up.
    server.ProcessDatagramForTests(data, size);
    client.ProcessDatagramForTests(data, size);
    client.ProcessDatagramForTests(data, size);
    for (NetworkViewState& view : views)
        server.RemoveView(view);
    return 0;
}
