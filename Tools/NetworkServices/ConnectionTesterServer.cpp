/*
 * Answers reachability tests over one RakNet peer. Update drains the received packets, acts on the
 * first byte of each, and then drops the connect-backs whose time is up. A port test leads to
 * ConnectBackTo, which opens a connection and notes it in m_ConnectBacks; the accept or failure
 * that arrives in a later packet takes the note out again through EndConnectBack. That list is
 * what tells the server's own outgoing connections from those the hosts opened.
 */
#include "Tools/NetworkServices/ConnectionTesterServer.h"

#include <algorithm>

namespace
{
constexpr unsigned char kTestRequest = 253;
constexpr unsigned char kTestResult = 254;
} // namespace

bool ConnectionTesterServer::Start(unsigned short port, const char* bindAddress)
{
    return m_Peer.Startup(kMaxConnections, port, bindAddress);
}

// The list is cleared with the peer, so that a later Start begins with every connect-back slot
// free.
void ConnectionTesterServer::Stop()
{
    m_Peer.Shutdown(0);
    m_ConnectBacks.clear();
}

void ConnectionTesterServer::ConnectBackTo(const RakNet::SystemAddress& host, unsigned short port)
{
    RakNet::SystemAddress target = host;
    target.port = port;
    // A host that repeats its request while the first connect-back is pending gets no second one.
    // Address and port are compared together, so two ports of one host count as two.
    if (m_ConnectBacks.size() >= kMaxConnectBacks ||
        std::any_of(m_ConnectBacks.begin(), m_ConnectBacks.end(),
                    [&](const ConnectBack& back) { return back.address == target; }))
        return;
    // Back to the host's game port, on the address the request came from.
    if (m_Peer.Connect(target.ToString(false).c_str(), port, nullptr, 0))
        m_ConnectBacks.push_back({target, RakNet::GetTime() + m_ConnectBackTimeout});
}

// The result tells whether the address was a pending connect-back, and Update closes an accepted
// connection only on true.
bool ConnectionTesterServer::EndConnectBack(const RakNet::SystemAddress& address)
{
    const auto found = std::find_if(m_ConnectBacks.begin(), m_ConnectBacks.end(),
                                    [&](const ConnectBack& back) { return back.address == address; });
    if (found == m_ConnectBacks.end())
        return false;
    m_ConnectBacks.erase(found);
    return true;
}

void ConnectionTesterServer::Update()
{
    while (RakNet::Packet* packet = m_Peer.Receive())
    {
        // An empty packet counts as id 0, so its data is not read.
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        if (id == RakNet::ID_CONNECTION_REQUEST_ACCEPTED)
        {
            // The test has succeeded once the host took the connection: it has no other use.
            if (EndConnectBack(packet->systemAddress))
                m_Peer.CloseConnection(packet->systemAddress, true);
        }
        else if (id == RakNet::ID_CONNECTION_ATTEMPT_FAILED || id == RakNet::ID_NO_FREE_INCOMING_CONNECTIONS ||
                 id == RakNet::ID_INVALID_PASSWORD || id == RakNet::ID_CONNECTION_BANNED ||
                 id == RakNet::ID_ALREADY_CONNECTED)
            EndConnectBack(packet->systemAddress);
        else if (id == RakNet::ID_NAT_TYPE_DETECTION_REQUEST)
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
            // The port travels as a signed 32-bit number. The range check keeps the cast below
            // exact: 65536 would otherwise turn into port 0.
            if (request.Read(skipped) && request.Read(port) && port > 0 && port <= 0xFFFF)
            {
                if (m_AnswerWithCode)
                    m_Peer.Send(reinterpret_cast<const char*>(&kTestResult), 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE,
                                0, packet->systemAddress, false);
                else
                    ConnectBackTo(packet->systemAddress, static_cast<unsigned short>(port));
            }
        }
        m_Peer.DeallocatePacket(packet);
    }
    // A connect-back the host never takes (or never refuses) goes after its time.
    const RakNet::Time now = RakNet::GetTime();
    // This runs after the packets, so an accept that is already waiting wins over its deadline. A
    // connect-back begun at 10000 with the default 5000 is kept at 14999 and closed at 15000.
    for (auto back = m_ConnectBacks.begin(); back != m_ConnectBacks.end();)
    {
        if (now < back->deadline)
        {
            ++back;
            continue;
        }
        m_Peer.CloseConnection(back->address, false);
        back = m_ConnectBacks.erase(back);
    }
}
