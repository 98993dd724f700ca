#pragma once
// The connection tester server the project ships: it tells a host how reachable it is. For a
// port test (message 253 with the host's game port) it connects back to that port from its own
// address; for a NAT test it answers the NAT type it sees (108 and a byte). On one machine every
// host is reachable and behind no NAT: the answers are "connected back" and type 0 unless a
// setting says otherwise.
//
//   ConnectionTesterServer tester;
//   tester.Start(0);                 // 127.0.0.1, any free port
//   for (;;) tester.Update();
//
// One thread: the owner's, which calls Update.

#include "Platform/RakNet/RakPeer.h"

class ConnectionTesterServer
{
public:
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

private:
    RakNet::RakPeer m_Peer;
    unsigned char m_NatType = 0;
    bool m_AnswerWithCode = false;
};
