// libFuzzer target: the replies of the network services as the engine's clients read them (the
// master server's messages through the master-server interface, the connection tester's, the relay
// proxy's and facilitator's through the session) and a script call's payload decoded against a
// fixed signature. The first byte picks the reader; the rest is the message. Seeds: the folder
// fuzz_network_services_seeds beside this file. Run with
//   ./dev fuzz fuzz_network_services 300
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/RPCParameters.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

namespace FuzzNetworkServicesDetail
{
int DiscardConsole(int, const char*, va_list)
{
    return 0;
}

MasterServerInterface* s_Interface = nullptr;
ConnectionTester* s_Tester = nullptr;

void ReadCall(const uint8_t* data, size_t size)
{
    using Kind = RPCParameterKind;
    static const std::vector<RPCParameterType> signature{{Kind::kBool},
                                                         {Kind::kInt},
                                                         {Kind::kFloat},
                                                         {Kind::kString},
                                                         {Kind::kPlayer},
                                                         {Kind::kMessageInfo},
                                                         {Kind::kViewID},
                                                         {Kind::kVector3},
                                                         {Kind::kQuaternion},
                                                         {Kind::kArray, Kind::kInt},
                                                         {Kind::kArray, Kind::kQuaternion},
                                                         {Kind::kString}};
    RakNet::BitStream stream(data, size);
    StatePacker packer(stream, true);
    std::vector<RPCArgument> arguments;
    DecodeRPCArguments(signature, packer, arguments);
}
} // namespace FuzzNetworkServicesDetail

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    using namespace FuzzNetworkServicesDetail;
    RuntimeInitialize();
    InitializeObjectModel();
    CallClassInitCallbacks();
    SetPrintConsoleOverride(&DiscardConsole);
    auto* manager =
        static_cast<NetworkManager*>(Object::Produce(ClassID(NetworkManager), 0, kMemBaseObject, kCreateObjectDefault));
    manager->InitializeDefaults();
    SetManagerInTable(NetworkManager::kManagerTableSlot, manager);
    s_Interface = static_cast<MasterServerInterface*>(
        Object::Produce(ClassID(MasterServerInterface), 0, kMemBaseObject, kCreateObjectDefault));
    s_Interface->InitializeDefaults();
    SetManagerInTable(MasterServerInterface::kManagerTableSlot, s_Interface);
    RakNet::SystemAddress master;
    master.SetBinaryAddress("127.0.0.1");
    master.port = 9;
    s_Interface->SetMasterServerAddress(master);
    // The tester's peer only ever tries loopback.
    s_Tester = new ConnectionTester(master, 4000, ConnectionTester::kPortTest);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace FuzzNetworkServicesDetail;
    if (size < 2)
        return 0;
    std::vector<uint8_t> message(data + 1, data + size);
    switch (data[0] % 4)
    {
        case 0:
        {
            // A redirect sends the queries wherever the message says: the target stays on loopback.
            if (message[0] == MasterServerInterface::kRedirect)
                return 0;
            RakNet::Packet packet;
            packet.systemAddress = s_Interface->GetMasterServerAddress();
            packet.length = static_cast<unsigned int>(message.size());
            packet.data = message.data();
            s_Interface->ProcessPacket(packet);
            break;
        }
        case 1: s_Tester->ProcessPacketForTests(message.data(), static_cast<unsigned int>(message.size())); break;
        case 2: ReadCall(message.data(), message.size()); break;
        default:
        {
            NetworkSession server;
            server.InitializeServerForTests();
            server.ProcessDatagramForTests(message.data(), message.size());
            NetworkSession client;
            client.ProcessDatagramForTests(message.data(), message.size());
            break;
        }
    }
    return 0;
}
