#pragma once
// ConnectionTester: how reachable this host is from outside, told by a tester server: either the
// tester connects back to the game port (port test) or it answers the NAT type it sees (NAT test).
// The tester has its own peer; its owner calls Update every frame and keeps the answer as the
// tester status.
//
// Status: -2 error or no result, 2 the public address accepts connections (also NAT type none),
// 3 the tester reported code 254, 5 port-restricted NAT, 6 symmetric NAT, 7 full-cone NAT,
// 8 address-restricted NAT. A test that has not finished within 60 seconds gives -2.
//
//   ConnectionTester tester(testerAddress, gamePeer.GetInternalID().port, ConnectionTester::kPortTest);
//   for (;;) status = tester.Update();
//
// Main thread only; the tester's peer runs its network thread behind it.

#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <functional>
#include <string>

class ConnectionTester
{
public:
    enum Phase
    {
        kNoTest = 0,
        kNatTest = 1,
        kPortTest = 2,
    };
    enum Status
    {
        kStatusError = -2,
        kStatusPublicAddress = 2,
        kStatusTesterCode = 3,
        kStatusPortRestricted = 5,
        kStatusSymmetric = 6,
        kStatusFullCone = 7,
        kStatusAddressRestricted = 8,
    };
    enum MessageID : UInt8
    {
        kTestRequest = 253,
        kTestResult = 254,
    };
    static constexpr double kTimeoutSeconds = 60.0;
    using Clock = std::function<double()>;

    // Starts the tester's peer and connects it to the tester; the test starts once connected.
    ConnectionTester(const RakNet::SystemAddress& tester, unsigned short gamePort, Phase phase, Clock clock = Clock());
    ~ConnectionTester();
    ConnectionTester(const ConnectionTester&) = delete;
    ConnectionTester& operator=(const ConnectionTester&) = delete;

    SInt32 Update();
    void StartTest();
    // The tester connected back to the game peer: the public address accepts connections.
    void ConnectedBack();

    // Its informational lines show from level 1, as the network manager's do.
    void SetDebugLevel(SInt32 level) { m_DebugLevel = level; }
    SInt32 GetStatus() const { return m_Status; }
    Phase GetPhase() const { return m_Phase; }
    const RakNet::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    RakNet::RakPeer& GetPeer() { return m_Peer; }
    // Runs one packet as if the tester's peer had received it (tests, fuzz target).
    void ProcessPacketForTests(const unsigned char* data, unsigned int length);

private:
    void ProcessPacket(const RakNet::Packet& packet);
    void EndTest();
    double Now() const;
    void LogInfo(const std::string& text) const;

    RakNet::RakPeer m_Peer;
    RakNet::SystemAddress m_TesterAddress;
    unsigned short m_GamePort = 0;
    SInt32 m_Status = kStatusError;
    Phase m_Phase = kNoTest;
    double m_StartTime = 0.0;
    Clock m_Clock;
    SInt32 m_DebugLevel = 1;
};
