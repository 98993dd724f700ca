/*
 * Runs one reachability test against a tester server over a peer of its own and keeps the answer
 * as a status number. The constructor connects, the accepted connection makes StartTest send the
 * request, and Update pumps packets until a reply, a failure or the timeout sets the phase to
 * kNoTest. The status starts as an error and changes only together with the end of the test, so
 * the owner can poll Update throughout. A test can also end outside the packet loop, when the
 * owner calls ConnectedBack.
 */
#include "Runtime/Networking/ConnectionTester.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <chrono>

ConnectionTester::ConnectionTester(const RakNet::SystemAddress& tester, unsigned short gamePort, Phase phase,
                                   Clock clock)
    : m_TesterAddress(tester), m_GamePort(gamePort), m_Phase(phase), m_Clock(std::move(clock))
{
    // The timeout counts from here, so the time spent connecting is part of the 60 seconds. Now
    // reads m_Clock, which the initialiser list has already filled.
    m_StartTime = Now();
    m_Peer.SetDropReporter([](const std::string& text) { WarningString(text); });
    if (!m_Peer.Startup(1, 0) || !m_Peer.Connect(tester.ToString(false).c_str(), tester.port, nullptr, 0))
    {
        ErrorString(FormatString("Failed to connect to connection tester at %s", tester.ToString().c_str()));
        // With no test to run, Update goes straight to returning the initial kStatusError.
        m_Phase = kNoTest;
    }
}

ConnectionTester::~ConnectionTester()
{
    m_Peer.Shutdown(0);
}

double ConnectionTester::Now() const
{
    if (m_Clock)
        return m_Clock();
    using namespace std::chrono;
    // A steady clock, so a change of the system time neither cuts a test short nor stretches it.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void ConnectionTester::LogInfo(const std::string& text) const
{
    if (m_DebugLevel >= 1)
        LogString(text);
}

SInt32 ConnectionTester::Update()
{
    // Exactly 60.0 seconds still counts as running. m_Status needs no write here: it stays
    // kStatusError for as long as a test runs.
    if (m_Phase > kNoTest && Now() - m_StartTime > kTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        m_Phase = kNoTest;
        return kStatusError;
    }
    if (!m_Peer.IsActive() || m_Phase <= kNoTest)
        return m_Status;
    // A packet can end the test and shut the peer down, so the phase is checked before each
    // Receive; the packet in hand is still released first.
    while (m_Phase > kNoTest)
    {
        RakNet::Packet* packet = m_Peer.Receive();
        if (packet == nullptr)
            break;
        ProcessPacket(*packet);
        m_Peer.DeallocatePacket(packet);
    }
    return m_Status;
}

void ConnectionTester::ProcessPacketForTests(const unsigned char* data, unsigned int length)
{
    RakNet::Packet packet;
    packet.systemAddress = m_TesterAddress;
    packet.length = length;
    packet.bitSize = length * 8;
    // The cast only satisfies the field's type: ProcessPacket takes the packet as const and just
    // reads the bytes.
    packet.data = const_cast<unsigned char*>(data);
    ProcessPacket(packet);
}

void ConnectionTester::ProcessPacket(const RakNet::Packet& packet)
{
    if (packet.length == 0)
        return;
    const std::string from = m_TesterAddress.ToString();
    switch (packet.data[0])
    {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED: StartTest(); break;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            LogInfo(FormatString("Failed to connect to connection tester at %s", from.c_str()));
            m_Status = kStatusError;
            EndTest();
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            LogInfo("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            break;
        case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
            ErrorString("The connection tester is not accepting new connections, test finished.");
            m_Status = kStatusError;
            EndTest();
            break;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            LogInfo("Disconnected from connection tester.");
            m_Status = kStatusError;
            EndTest();
            break;
        case RakNet::ID_CONNECTION_LOST:
            ErrorString("Lost connection to connection tester.");
            m_Status = kStatusError;
            EndTest();
            break;
        case RakNet::ID_CONNECTION_BANNED:
            LogInfo("The connection tester has banned this connection.");
            m_Status = kStatusError;
            EndTest();
            break;
        case RakNet::ID_NAT_TYPE_DETECTION_RESULT:
        {
            // Indexed by the type byte of the reply: 0 gives status 2, 1 gives 7, 2 gives 8, 3
            // gives 5 and 4 gives 6.
            static const SInt32 kStatusOfNatType[] = {kStatusPublicAddress, kStatusFullCone, kStatusAddressRestricted,
                                                      kStatusPortRestricted, kStatusSymmetric};
            // A reply without a type byte becomes 0xFF, which lies past the five entries and so
            // ends as an error.
            const unsigned type = packet.length > 1 ? packet.data[1] : 0xFFu;
            if (type < sizeof(kStatusOfNatType) / sizeof(kStatusOfNatType[0]))
                m_Status = kStatusOfNatType[type];
            else
            {
                m_Status = kStatusError;
                ErrorString("Connection Tester returned invalid NAT type.");
            }
            EndTest();
            break;
        }
        case kTestResult:
            m_Status = kStatusTesterCode;
            EndTest();
            break;
        default:
            // An unknown message leaves the test running; the timeout still bounds it.
            LogInfo(FormatString("Received invalid message type %d from connection tester at %s", packet.data[0],
                                 from.c_str()));
            break;
    }
}

void ConnectionTester::StartTest()
{
    if (m_Phase == kNatTest)
    {
        LogInfo("Starting NAT connection test.");
        const unsigned char request = RakNet::ID_NAT_TYPE_DETECTION_REQUEST;
        m_Peer.Send(reinterpret_cast<const char*>(&request), 1, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0,
                    m_TesterAddress, false);
        return;
    }
    // The port request is five bytes: the message ID, then the port widened to 32 bits.
    RakNet::BitStream request;
    request.Write(static_cast<UInt8>(kTestRequest));
    request.Write(static_cast<SInt32>(m_GamePort));
    m_Peer.Send(reinterpret_cast<const char*>(request.GetData()), static_cast<int>(request.GetNumberOfBytesUsed()),
                RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_TesterAddress, false);
    LogInfo(FormatString("Connection Tester requesting test on external IP and port %d", m_GamePort));
}

void ConnectionTester::EndTest()
{
    // Callers set m_Status first; from here on Update only hands that status back.
    m_Phase = kNoTest;
    m_Peer.Shutdown(200);
}

void ConnectionTester::ConnectedBack()
{
    m_Status = kStatusPublicAddress;
    m_Phase = kNoTest;
    m_Peer.Shutdown(200);
}
