#include "Tools/NetworkServices/ConnectionTesterServer.h"

namespace
{
constexpr unsigned char kTestRequest = 253;
constexpr unsigned char kTestResult = 254;
} // namespace

bool ConnectionTesterServer::Start(unsigned short port, const char* bindAddress)
{
    return m_Peer.Startup(32, port, bindAddress);
}

void ConnectionTesterServer::Stop()
{
    m_Peer.Shutdown(0);
}

void ConnectionTesterServer::Update()
{
    while (RakNet::Packet* packet = m_Peer.Receive())
    {
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        if (id == RakNet::ID_NAT_TYPE_DETECTION_REQUEST)
        {
            const unsigned char answer[2] = {RakNet::ID_NAT_TYPE_DETECTION_RESULT, m_NatType};
            m_Peer.Send(reinterpret_cast<const char*>(answer), 2, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0,
                        packet->systemAddress, false);
        }
        else if (id == kTestRequest)
        {
            RakNet::BitStream request(packet->data, packet->length);
            unsigned char skipped = 0;
            int32_t port = 0;
            if (request.Read(skipped) && request.Read(port) && port > 0 && port <= 0xFFFF)
            {
                if (m_AnswerWithCode)
                    m_Peer.Send(reinterpret_cast<const char*>(&kTestResult), 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE,
                                0, packet->systemAddress, false);
                else
                    // Back to the host's game port, on the address the request came from.
                    m_Peer.Connect(packet->systemAddress.ToString(false).c_str(), static_cast<unsigned short>(port),
                                   nullptr, 0);
            }
        }
        m_Peer.DeallocatePacket(packet);
    }
}
