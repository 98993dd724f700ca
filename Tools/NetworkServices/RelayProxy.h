#pragma once
// The relay proxy the project ships: servers register with it (136) and get a relay port; clients
// connect to the proxy instead of the server and name the server in their init (132). From then on
// the proxy passes every message of a client to its server wrapped as 135 (the client's address and
// port first) and every message a server addresses to a client with the relay header 134 on to
// that client. A client's messages reach only the server it named, a server's only its own clients.
// The proxy never needs a password: it drops a password that a client init would carry.
//
//   RelayProxy proxy;
//   proxy.Start(0);
//   for (;;) proxy.Update();
//
// One thread: the owner's, which calls Update.

#include "Platform/RakNet/RakPeer.h"

#include <map>

class RelayProxy
{
public:
    bool Start(unsigned short port, const char* bindAddress = nullptr);
    void Stop();
    void Update();
    RakNet::SystemAddress GetAddress() const { return m_Peer.GetInternalID(); }
    // Answers every server init with relay port 0 (no port available).
    void SetNoPortsAvailable(bool none) { m_NoPorts = none; }
    size_t GetClientCount() const { return m_ClientServer.size(); }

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

    RakNet::RakPeer m_Peer;
    std::map<RakNet::SystemAddress, unsigned short, AddressLess> m_Servers; // server -> relay port
    std::map<RakNet::SystemAddress, RakNet::SystemAddress, AddressLess> m_ClientServer;
    unsigned short m_NextRelayPort = 0;
    bool m_NoPorts = false;
};
