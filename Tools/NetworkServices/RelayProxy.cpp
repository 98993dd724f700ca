/*
 * Passes messages between servers and clients that are connected to the proxy and not to each
 * other. Update sorts packets by their first byte: the two init messages fill m_Servers and
 * m_ClientServer, and those maps then decide where later messages may go. A server therefore has
 * to register before a client can name it. m_UsedPorts holds the ports of the servers in
 * m_Servers, and Forget keeps the three in step when a peer leaves.
 */
#include "Tools/NetworkServices/RelayProxy.h"

namespace
{
// These ids are compared with the first byte on the wire, so a change here has to be made at the
// other end too.
constexpr unsigned char kProxiedClientInit = 132;
constexpr unsigned char kRelayHeader = 134;
constexpr unsigned char kRelayedFromClient = 135;
constexpr unsigned char kProxyServerInit = 136;
constexpr unsigned char kClientInit = 131;
// One byte of id, four of address and two of port: 1 + 4 + 2 = 7.
constexpr unsigned int kHeaderBytes = 7;
} // namespace

bool RelayProxy::Start(unsigned short port, const char* bindAddress)
{
    if (!m_Peer.Startup(64, port, bindAddress))
        return false;
    // This waits for Startup because with port 0 the real port is known only afterwards. Own port
    // 10746 gives the range 10747 to 65535; own port 65535 leaves nothing above it, so the range
    // becomes 1024 to 65534.
    if (!m_RangeSet)
    {
        const unsigned short own = m_Peer.GetInternalID().port;
        m_FirstRelayPort = own < 0xFFFF ? static_cast<unsigned short>(own + 1) : 1024;
        m_LastRelayPort = own < 0xFFFF ? 0xFFFF : static_cast<unsigned short>(0xFFFE);
        m_NextRelayPort = m_FirstRelayPort;
    }
    return true;
}

bool RelayProxy::SetRelayPortRange(unsigned short first, unsigned short last)
{
    // Port 0 is refused because it stands for "no port" in GetRelayPort, TakeRelayPort and the
    // reply to a server.
    if (first == 0 || last < first)
        return false;
    m_FirstRelayPort = first;
    m_LastRelayPort = last;
    m_NextRelayPort = first;
    m_RangeSet = true;
    return true;
}

unsigned short RelayProxy::GetRelayPort(const RakNet::SystemAddress& server) const
{
    const auto found = m_Servers.find(server);
    return found != m_Servers.end() ? found->second : 0;
}

// Walks the range once, starting at m_NextRelayPort and wrapping at the end. With 41000 to 41003,
// a start at 41000 and just 41002 free, it passes 41000 and 41001, takes 41002 and leaves the next
// start at 41003. A failed search leaves the start unchanged.
unsigned short RelayProxy::TakeRelayPort()
{
    const unsigned count = static_cast<unsigned>(m_LastRelayPort - m_FirstRelayPort) + 1;
    unsigned short candidate =
        m_NextRelayPort < m_FirstRelayPort || m_NextRelayPort > m_LastRelayPort ? m_FirstRelayPort : m_NextRelayPort;
    for (unsigned tried = 0; tried < count; ++tried)
    {
        const unsigned short port = candidate;
        // The wrap is tested before adding one, so a range ending at 65535 does not run over to
        // port 0.
        candidate = port == m_LastRelayPort ? m_FirstRelayPort : static_cast<unsigned short>(port + 1);
        // insert reports whether the port was new, so the test and the reservation are one step.
        if (m_UsedPorts.insert(port).second)
        {
            m_NextRelayPort = candidate;
            return port;
        }
    }
    return 0;
}

void RelayProxy::Stop()
{
    m_Peer.Shutdown(0);
    // A range given through SetRelayPortRange survives Stop; a default one is worked out again by
    // the next Start.
    m_Servers.clear();
    m_UsedPorts.clear();
    m_ClientServer.clear();
}

void RelayProxy::Forward(const RakNet::SystemAddress& to, const unsigned char* data, unsigned int length)
{
    m_Peer.Send(reinterpret_cast<const char*>(data), static_cast<int>(length), RakNet::HIGH_PRIORITY,
                RakNet::RELIABLE_ORDERED, 0, to, false);
}

// Wraps a message whole, its own id included, behind the 7 header bytes: a one-byte notice goes
// out as 8 bytes.
void RelayProxy::Relay(const RakNet::SystemAddress& to, const RakNet::SystemAddress& client, const unsigned char* data,
                       unsigned int length)
{
    RakNet::BitStream relayed;
    relayed.Write(kRelayedFromClient);
    relayed.Write(static_cast<uint32_t>(~client.binaryAddress));
    relayed.Write(client.port);
    relayed.WriteBytes(data, length);
    Forward(to, relayed.GetData(), static_cast<unsigned int>(relayed.GetNumberOfBytesUsed()));
}

void RelayProxy::Forget(const RakNet::SystemAddress& address)
{
    // A peer may be a client of one server and a server of its own at once: it leaves as both.
    const auto client = m_ClientServer.find(address);
    if (client != m_ClientServer.end())
    {
        const unsigned char left = RakNet::ID_DISCONNECTION_NOTIFICATION;
        // The server learns of the departure through this relayed notice. It has to go out before
        // the erase, which would take away the address of the server.
        Relay(client->second, address, &left, 1);
        m_ClientServer.erase(client);
    }
    const auto server = m_Servers.find(address);
    if (server == m_Servers.end())
        return;
    // The port is read from the server's entry, so it is released before that entry goes.
    m_UsedPorts.erase(server->second);
    m_Servers.erase(server);
    for (auto it = m_ClientServer.begin(); it != m_ClientServer.end();)
    {
        if (it->second == address)
        {
            // A client of the departed server has no route left, so it is disconnected. The key is
            // used before erase invalidates the iterator.
            m_Peer.CloseConnection(it->first, true);
            it = m_ClientServer.erase(it);
        }
        else
            ++it;
    }
}

void RelayProxy::Update()
{
    while (RakNet::Packet* packet = m_Peer.Receive())
    {
        const RakNet::SystemAddress from = packet->systemAddress;
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        RakNet::BitStream in(packet->data, packet->length);
        in.IgnoreBits(8);
        if (id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST)
            Forget(from);
        else if (id == kProxyServerInit)
        {
            int32_t version = 0;
            // The version has to be present but its value is not compared; an init too short to
            // hold it gets no reply.
            if (in.Read(version))
            {
                unsigned short port = 0;
                if (!m_NoPorts)
                {
                    // A server asking again keeps its port; one that gets none is no server here.
                    const auto known = m_Servers.find(from);
                    port = known != m_Servers.end() ? known->second : TakeRelayPort();
                    if (port != 0)
                        m_Servers[from] = port;
                }
                RakNet::BitStream reply;
                reply.Write(kProxyServerInit);
                reply.Write(static_cast<int32_t>(1));
                reply.Write(port);
                Forward(from, reply.GetData(), static_cast<unsigned int>(reply.GetNumberOfBytesUsed()));
            }
        }
        else if (id == kProxiedClientInit)
        {
            int32_t version = 0, trailing = 0;
            uint32_t server = 0;
            uint16_t serverPort = 0;
            bool password = false, nat = false;
            // The chain stops at the first read that fails, and a short init then ends in the
            // closing branch below.
            bool read = in.Read(version) && in.Read(server) && in.Read(serverPort) && in.ReadBit(password);
            if (read && password)
            {
                // Dropped unread: the proxy has no use for it.
                int32_t length = 0;
                // The length is checked against what is left before anything is skipped: a claimed
                // 10 bytes with 32 bits unread fails, as 10 is more than 4.
                read = in.Read(length) && length >= 0 && static_cast<size_t>(length) <= in.GetNumberOfUnreadBits() / 8;
                if (read)
                    in.IgnoreBits(static_cast<size_t>(length) * 8);
            }
            read = read && in.ReadBit(nat) && in.Read(trailing);
            const RakNet::SystemAddress target{~server, serverPort, 0xFFFF};
            // A second init from a peer that is already a client closes its connection; it does
            // not move the peer to another server.
            if (read && m_Servers.count(target) != 0 && m_ClientServer.count(from) == 0)
            {
                m_ClientServer[from] = target;
                // The client init as the server reads it: id, the proxy's version, the protocol version.
                RakNet::BitStream init;
                init.Write(kClientInit);
                init.Write(static_cast<int32_t>(1));
                init.Write(static_cast<int32_t>(1));
                Relay(target, from, init.GetData(), static_cast<unsigned int>(init.GetNumberOfBytesUsed()));
            }
            else
                m_Peer.CloseConnection(from, true);
        }
        else if (id == kRelayHeader && m_Servers.count(from) != 0 && packet->length > kHeaderBytes)
        {
            uint32_t client = 0;
            uint16_t clientPort = 0;
            // The length test above guarantees the 7 header bytes, so these two reads have their
            // data.
            in.Read(client);
            in.Read(clientPort);
            const RakNet::SystemAddress target{~client, clientPort, 0xFFFF};
            const auto mapped = m_ClientServer.find(target);
            // The client's entry must point back to the sender. The header is then cut off, so a
            // 10-byte packet reaches the client as its last 3 bytes.
            if (mapped != m_ClientServer.end() && mapped->second == from)
                Forward(target, packet->data + kHeaderBytes, packet->length - kHeaderBytes);
        }
        else if (id >= RakNet::ID_RPC && id != RakNet::ID_NEW_INCOMING_CONNECTION)
        {
            // A sender that has not named a server has no entry here, and its message is dropped.
            const auto mapped = m_ClientServer.find(from);
            if (mapped != m_ClientServer.end())
                Relay(mapped->second, from, packet->data, packet->length);
        }
        m_Peer.DeallocatePacket(packet);
    }
}
