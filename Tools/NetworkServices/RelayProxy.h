#pragma once
// The relay proxy the project ships: servers register with it (136) and get a relay port; clients
// connect to the proxy instead of the server and name the server in their init (132). From then on
// the proxy passes every message of a client to its server wrapped as 135 (the client's address and
// port first) and every message a server addresses to a client with the relay header 134 on to
// that client. A client's messages reach only the server it named, a server's only its own clients.
// The proxy never needs a password: it drops a password that a client init would carry.
//
// Relay ports come from a range (by default from the port after the proxy's own to 65535); a
// server's port is free again once it leaves, and a server that finds every port of the range in
// use is answered port 0 (none available).
//
//   RelayProxy proxy;
//   proxy.Start(0);
//   for (;;) proxy.Update();
//
// One thread: the owner's, which calls Update.

#include "Platform/RakNet/RakPeer.h"

#include <map>
#include <set>

class RelayProxy
{
public:
    bool Start(unsigned short port, const char* bindAddress = nullptr);
    void Stop();
    void Update();
    RakNet::SystemAddress GetAddress() const { return m_Peer.GetInternalID(); }
    // Answers every server init with relay port 0 (no port available).
    void SetNoPortsAvailable(bool none) { m_NoPorts = none; }
    // The relay ports handed out, first to last (both in the range; first not 0). False for an
    // empty range. Before or after Start, for the servers that come next.
    bool SetRelayPortRange(unsigned short first, unsigned short last);
    size_t GetClientCount() const { return m_ClientServer.size(); }
    size_t GetServerCount() const { return m_Servers.size(); }
    // The relay port of a registered server, 0 for none.
    unsigned short GetRelayPort(const RakNet::SystemAddress& server) const;
    RakNet::RakPeer& GetPeer() { return m_Peer; }

private:
    struct AddressLess
    {
        bool operator()(const RakNet::SystemAddress& a, const RakNet::SystemAddress& b) const
        {
            return a.binaryAddress != b.binaryAddress ? a.binaryAddress < b.binaryAddress : a.port < b.port;
        }
    };
    void Relay(const RakNet::SystemAddress& to, const RakNet::SystemAddress& client, const unsigned char* data,
               unsigned int length);
    void Forward(const RakNet::SystemAddress& to, const unsigned char* data, unsigned int length);
    void Forget(const RakNet::SystemAddress& address);
    // A port of the range no server has, 0 when there is none.
    unsigned short TakeRelayPort();

    RakNet::RakPeer m_Peer;
    std::map<RakNet::SystemAddress, unsigned short, AddressLess> m_Servers; // server -> relay port
    std::map<RakNet::SystemAddress, RakNet::SystemAddress, AddressLess> m_ClientServer;
    std::set<unsigned short> m_UsedPorts;
    unsigned short m_FirstRelayPort = 0;
    unsigned short m_LastRelayPort = 0;
    bool m_RangeSet = false;
    // Where the search for a free port starts: after the one handed out last, so that a port is
    // not handed out again at once to the next server.
    unsigned short m_NextRelayPort = 0;
    bool m_NoPorts = false;
};
