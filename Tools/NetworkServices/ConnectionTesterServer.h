#pragma once
// The connection tester server the project ships: it tells a host how reachable it is. For a
// port test (message 253 with the host's game port) it connects back to that port from its own
// address; for a NAT test it answers the NAT type it sees (108 and a byte). On one machine every
// host is reachable and behind no NAT: the answers are "connected back" and type 0 unless a
// setting says otherwise.
//
// A connect-back takes one of the server's connections, the hosts' own among them: it is closed as
// soon as it is made, or after kConnectBackTimeout when it is not made, and at most
// kMaxConnectBacks run at once (a port test past them is answered by nothing and times out on the
// host's side).
//
//   ConnectionTesterServer tester;
//   tester.Start(0);                 // 127.0.0.1, any free port
//   for (;;) tester.Update();
//
// One thread: the owner's, which calls Update.

#include "Platform/RakNet/RakPeer.h"

#include <vector>

class ConnectionTesterServer
{
public:
    static constexpr unsigned short kMaxConnections = 32;
    static constexpr size_t kMaxConnectBacks = 8;
    static constexpr RakNet::Time kConnectBackTimeout = 5000;

    bool Start(unsigned short port, const char* bindAddress = nullptr);
    void Stop();
    // Handles what arrived.
    void Update();
    RakNet::RakPeer& GetPeer() { return m_Peer; }
    RakNet::SystemAddress GetAddress() const { return m_Peer.GetInternalID(); }

    // The NAT type byte a NAT test answers (default 0, none).
    void SetNatType(unsigned char type) { m_NatType = type; }
    // A port test answers the code 254 instead of connecting back.
    void SetAnswerWithCode(bool on) { m_AnswerWithCode = on; }
    // For tests: how long a connect-back may take.
    void SetConnectBackTimeout(RakNet::Time milliseconds) { m_ConnectBackTimeout = milliseconds; }
    // Connect-backs not yet made or closed.
    size_t GetConnectBackCount() const { return m_ConnectBacks.size(); }

private:
    struct ConnectBack
    {
        RakNet::SystemAddress address;
        RakNet::Time deadline;
    };
    void ConnectBackTo(const RakNet::SystemAddress& host, unsigned short port);
    // The connect-back to the address ends (made, failed or timed out); false when it is none.
    bool EndConnectBack(const RakNet::SystemAddress& address);

    RakNet::RakPeer m_Peer;
    std::vector<ConnectBack> m_ConnectBacks;
    RakNet::Time m_ConnectBackTimeout = kConnectBackTimeout;
    unsigned char m_NatType = 0;
    bool m_AnswerWithCode = false;
};
