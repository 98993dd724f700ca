/*
 * Runs a multiplayer session over a RakNet peer: connecting directly, by NAT punchthrough or
 * through a proxy, admitting players, and synchronising views. Update drives it by handing each
 * packet to ProcessPacket, which dispatches on the message type, and then running a state pass. A
 * client moves from connection request to client init to server init, and takes its role only at
 * the last step. Handlers share m_Packet, valid only while its packet is processed, and m_Work,
 * one scratch stream for reading and writing. Script messages can change the session before they
 * return, so state is normally settled before they are sent.
 */
#include "Runtime/Networking/NetworkSession.h"

#include "Platform/RakNet/PasswordChallenge.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include <algorithm>
#include <chrono>

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// Sets a bit for each of groups 0 to 31, the ones a mask can express.
constexpr UInt32 kAllGroups = 0xFFFFFFFF;
// Goes out in both the client init and the server init. The receiving side reads it to keep the
// fields aligned and accepts any value.
constexpr SInt32 kProtocolVersion = 1;

// The cast to unsigned comes before the modulo so that a negative group cannot give a negative bit
// number. Group -1 becomes 4294967295, which modulo 256 is 255, and is refused because it is not
// below 32.
bool GroupEnabled(UInt32 mask, SInt32 group)
{
    const SInt32 bit = static_cast<SInt32>(static_cast<UInt32>(group) % 256);
    return bit < 32 && (mask & (1u << bit)) != 0;
}

// A server init's batch count can only be as large as the batch indices that follow it.
constexpr size_t kBitsPerBatchIndex = 32;
} // namespace

// A query that can also write: an index the view has not met yet is recorded as in scope, so a new
// player sees the view by default. A negative index is never in scope.
bool NetworkViewState::IsInScope(SInt32 scopeIndex)
{
    if (scopeIndex < 0)
        return false;
    if (static_cast<size_t>(scopeIndex) >= scope.size())
    {
        SetScope(scopeIndex, true);
        return true;
    }
    return scope[static_cast<size_t>(scopeIndex)];
}

void NetworkViewState::SetScope(SInt32 scopeIndex, bool inScope)
{
    if (scopeIndex < 0)
        return;
    // Taken before the resize, since afterwards the index would look known and the log would pick
    // the wrong text.
    const bool known = static_cast<size_t>(scopeIndex) < scope.size();
    // Growing fills the gap with false. With two entries and index 4, entries 2 and 3 become out
    // of scope and entry 4 gets the given value.
    if (!known)
        scope.resize(static_cast<size_t>(scopeIndex) + 1, false);
    scope[static_cast<size_t>(scopeIndex)] = inScope;
    if (session != nullptr)
        session->LogInfo(
            FormatString(known ? "Scope index %d is now %s scope for %s" : "New scope index %d is now %s scope for %s",
                         scopeIndex, inScope ? "in" : "out of", viewID.ToString().c_str()));
}

void NetworkViewState::SetInitialStateSent(SInt32 scopeIndex, bool sent)
{
    if (scopeIndex < 0)
        return;
    // An index beyond the end counts as not sent in SendState, so clearing one needs no storage
    // and just a true value makes the list grow.
    if (static_cast<size_t>(scopeIndex) < initialStateSent.size())
    {
        initialStateSent[static_cast<size_t>(scopeIndex)] = sent;
        if (session != nullptr)
            session->LogInfo(FormatString("Initial state being sent to index %d", scopeIndex));
    }
    else if (sent)
    {
        initialStateSent.resize(static_cast<size_t>(scopeIndex) + 1, false);
        initialStateSent[static_cast<size_t>(scopeIndex)] = true;
    }
}

void NetworkViewState::ClearInitialState()
{
    initialStateSent.clear();
    // On a client this owner value means that the view belongs to someone else, the same mark that
    // SetViewID sets and ReceiveStateUpdate tests.
    owner = SystemAddress{0, 0, 0};
}

NetworkSession::NetworkSession()
{
    m_Peer.SetOccasionalPing(true);
    m_Peer.SetDropReporter([](const std::string& text) { WarningString(text); });
    // Limits the size of a packet at the peer, before any handler here sees it.
    m_Peer.SetMaximumPacketSize(kMaxMessageBytes);
    // These two names are the wire contract of the batch exchange: RequestViewIDBatch and
    // RPCRequestViewIDBatch send to them by the same strings. The handlers hold a pointer to this
    // session.
    m_Peer.RegisterAsRemoteProcedureCall(
        "__RPCRequestViewIDBatch",
        [this](BitStream&, const SystemAddress& sender, RakNet::Time) { RPCRequestViewIDBatch(sender); });
    m_Peer.RegisterAsRemoteProcedureCall("__RPCReceiveViewIDBatch",
                                         [this](BitStream& payload, const SystemAddress& sender, RakNet::Time) {
                                             RPCReceiveViewIDBatch(payload, sender);
                                         });
}

bool NetworkSession::RequestViewIDBatch()
{
    const BitStream none;
    if (!m_Peer.RPC("__RPCRequestViewIDBatch", none, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                    m_ServerAddress, false))
        return false;
    // Counted only once the request has gone out. RPCReceiveViewIDBatch lowers the count when the
    // answer is accepted.
    m_Allocator.SetRequestedBatches(m_Allocator.GetRequestedBatches() + 1);
    return true;
}

void NetworkSession::RPCRequestViewIDBatch(const SystemAddress& sender)
{
    // Batches are recorded per player, so a sender outside the list cannot be given one.
    const SInt32 player = FindPlayerIndex(sender);
    if (player == -1)
    {
        LogError("Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const SInt32 batch = m_Allocator.AllocateBatch(player);
    if (batch < 0)
    {
        // Each player holds a bounded number of batches: asking without end cannot grow the table.
        LogError(FormatString("View ID batch request of player %d refused: the player holds %d batches already", player,
                              m_Allocator.CountBatchesOf(player)));
        return;
    }
    BitStream payload;
    payload.Write(static_cast<UInt32>(batch));
    // Without a socket the condition is already true and the peer is not called, so the batch is
    // logged as sent.
    if (m_NoSocket || m_Peer.RPC("__RPCReceiveViewIDBatch", payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                 sender, false))
        LogFull(FormatString("Sent batch %d of size %d to %d\n", batch, m_Allocator.GetBatchSize(), player));
    else
        LogError("Failed to send RPC batch to client!");
}

void NetworkSession::RPCReceiveViewIDBatch(BitStream& payload, const SystemAddress& sender)
{
    UInt32 batch = 0;
    // The batch is fed last on purpose: the short-circuit keeps the allocator unchanged unless the
    // index was read and the sender is the server. After a failure the request still counts as
    // outstanding.
    if (!payload.Read(batch) || m_ServerAddress.IsUnassigned() || sender != m_ServerAddress ||
        !m_Allocator.FeedAvailableBatch(batch))
    {
        LogError("Failed receiving RPC batch index");
        return;
    }
    m_Allocator.SetRequestedBatches(m_Allocator.GetRequestedBatches() - 1);
}

NetworkSession::~NetworkSession()
{
    // The peer stops first. The join then waits for a running ping, whose thread uses this object.
    // After that the references still held by the queue are released, and views that outlive the
    // session lose their pointer to it.
    m_Peer.Shutdown(0);
    if (m_PingThread.joinable())
        m_PingThread.join();
    for (PingTime* record : m_PingQueue)
        record->Release();
    for (NetworkViewState* view : m_Views)
        view->session = nullptr;
}

// The queue holds its own reference to the record. Update passes it on to the ping thread, or the
// destructor releases it if the ping never started.
void NetworkSession::QueuePing(PingTime& record)
{
    record.Retain();
    m_PingQueue.push_back(&record);
}

// Returns seconds from the injected clock if there is one, otherwise from the steady clock, which
// never runs backwards. The value is good only for differences, not as a time of day.
double NetworkSession::Now() const
{
    if (m_Clock)
        return m_Clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Level 1 shows these lines and level 2 adds those of LogFull. LogError ignores the level.
void NetworkSession::LogInfo(const std::string& text) const
{
    if (m_DebugLevel >= 1)
        LogString(text);
}

void NetworkSession::LogFull(const std::string& text) const
{
    if (m_DebugLevel >= 2)
        LogString(text);
}

void NetworkSession::LogError(const std::string& text) const
{
    ErrorString(text);
}

// The false flag tells the callback that there is no argument, which sets this apart from a
// message whose argument is 0. Without a callback the message is dropped.
void NetworkSession::SendToScripts(const char* message)
{
    if (m_ScriptMessages)
        m_ScriptMessages(message, false, 0);
}

void NetworkSession::SendToScripts(const char* message, int argument)
{
    if (m_ScriptMessages)
        m_ScriptMessages(message, true, argument);
}

// Sends whatever m_Work holds, so the caller must reset and fill it just before. Without a socket
// it reports success and sends nothing.
bool NetworkSession::SendWork(const SystemAddress& target, RakNet::PacketReliability reliability)
{
    if (m_NoSocket)
        return true;
    return m_Peer.Send(reinterpret_cast<const char*>(m_Work.GetData()), static_cast<int>(m_Work.GetNumberOfBytesUsed()),
                       RakNet::HIGH_PRIORITY, reliability, 0, target, false);
}

bool NetworkSession::InitializeServer(int maxConnections, unsigned short port)
{
    // Startup is skipped for a peer that is already active, so the port and connection limit given
    // here do not reach it in that case.
    if (!m_Peer.IsActive() && !m_Peer.Startup(static_cast<unsigned short>(maxConnections), port))
    {
        LogError("Failed to initialize network interface. Is the listen port already in use?");
        return false;
    }
    m_Role = kRoleServer;
    // The server is player 0. SendRPC relies on this when it decides whether a call needs a relay.
    m_PlayerID = 0;
    m_SendGroups = kAllGroups;
    m_MaximumConnections = maxConnections;
    m_Allocator.Initialize(ViewIDAllocator::kDefaultBatchSize, m_MinimumFreeViewIDs, 0, 0);
    // Comes after the role, ID and allocator are set, so a script can act as the server from
    // within this message.
    SendToScripts("OnServerInitialized", m_PlayerID);
    return true;
}

// Returns 0 once a request is under way, -2 if the proxy connection could not be started and -3 if
// the direct one could not. Zero does not mean connected: the role changes only when
// ReceiveServerInit accepts the server's answer.
int NetworkSession::Connect(const char* address, unsigned short port, const std::string& password)
{
    if (m_UseProxy)
    {
        // The connection made here is to the proxy and uses the proxy's password. The game
        // server's address and password are just remembered, for ConnectionAccepted and
        // AnswerPasswordChallenge.
        if ((!m_Peer.IsActive() && !m_Peer.Startup(2, 0)) ||
            !m_Peer.Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                            static_cast<int>(m_ProxyPassword.size())))
        {
            LogError(FormatString("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str()));
            return -2;
        }
        LogInfo(FormatString("Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str()));
        m_ServerAddress = SystemAddress();
        m_ServerAddress.SetBinaryAddress(address);
        m_ServerAddress.port = port;
        // An empty password leaves the remembered one in place, whereas the direct route below
        // overwrites it in either case.
        if (!password.empty())
            m_ServerPassword = password;
        // The server's init comes through the proxy.
        m_ConnectAddress = m_ProxyAddress;
        LogInfo("Running as client. No player ID set yet.");
        return 0;
    }
    m_ServerPassword = password;
    if ((!m_Peer.IsActive() && !m_Peer.Startup(2, 0)) ||
        !m_Peer.Connect(address, port, password.data(), static_cast<int>(password.size())))
    {
        LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many existing "
                 "connections.");
        return -3;
    }
    // Remembers where the request went, because ReceiveServerInit takes an init from this address
    // alone.
    m_ConnectAddress = SystemAddress();
    if (!m_ConnectAddress.SetBinaryAddress(address))
        m_ConnectAddress = SystemAddress();
    m_ConnectAddress.port = port;
    LogInfo("Running as client. No player ID set yet.");
    return 0;
}

void NetworkSession::Disconnect(unsigned int timeoutMilliseconds, bool reset)
{
    m_Peer.Shutdown(timeoutMilliseconds);
    // Sent before the fields below are cleared, so the role and player list can still be read from
    // the script message.
    if (m_Role == kRoleServer || m_Role == kRoleClient)
        SendToScripts("OnDisconnectedFromServer", RakNet::ID_DISCONNECTION_NOTIFICATION);
    if (reset)
    {
        m_Peer.DisableSecurity();
        m_Peer.SetIncomingPassword(nullptr, 0);
    }
    m_Players.clear();
    m_Role = kRoleNone;
    m_MessagesEnabled = true;
    m_SendGroups = 0;
    m_LevelPrefix = 0;
    m_ServerAddress = SystemAddress();
    m_ConnectAddress = SystemAddress();
    m_PlayerID = -1;
    // The next player admitted gets index 1 again, since AcceptClient increments before use.
    m_LastPlayerID = 0;
    // Makes the next state pass due at once: at 20 sends a second, any time above -1 + 0.05
    // qualifies.
    m_LastSendTime = -1.0;
    m_NatInternalConnectPending = false;
    // The scope indexes and the views' sent flags go together. If the flags stayed, the first
    // player of the next session would get index 0 and be taken for one that already has the
    // initial state.
    m_UsedScopeIndexes.clear();
    m_RPCBuffer.clear();
    m_PendingChallenges.clear();
    for (NetworkViewState* view : m_Views)
        view->ClearInitialState();
}

// Starts a wait that ends in one of two ways: the first pong connects to its sender, or Update
// reports a failure when the time runs out.
void NetworkSession::StartNatInternalConnect()
{
    m_NatInternalConnectPending = true;
    m_NatInternalConnectStart = Now();
}

void NetworkSession::Update()
{
    m_Packet = nullptr;
    // One update handles the packets that had arrived when it began: a peer that sends faster than
    // they are handled (the network thread keeps receiving meanwhile) cannot keep it from returning.
    size_t budget = 0;
    if (m_MessagesEnabled)
    {
        m_Packet = m_Peer.Receive();
        // One packet is already in hand, hence the 1. If two more are queued after it, the budget
        // is 3 and at most three packets are handled in this update.
        budget = m_Peer.GetReceivedPacketCount() + 1;
    }
    if (m_Tester)
        m_TesterStatus = m_Tester->Update();
    // The flag is cleared first so that the failure is reported once and a late pong no longer
    // starts a connection.
    if (m_NatInternalConnectPending && Now() - m_NatInternalConnectStart > kNatInternalConnectTimeout)
    {
        m_NatInternalConnectPending = false;
        LogError("Unable to connect internally to NAT target(s), no response.");
        SendToScripts("OnFailedToConnect", -5);
    }
    // One ping runs at a time. The others stay queued until the thread has cleared its flag.
    if (!m_PingQueue.empty() && !m_PingRunning)
    {
        // The earlier thread has finished its work but still has to be joined, because assigning
        // to a joinable std::thread ends the program.
        if (m_PingThread.joinable())
            m_PingThread.join();
        PingTime* record = m_PingQueue.front();
        m_PingQueue.pop_front();
        // The queue's reference goes to the thread, which releases it.
        m_PingRunning = true;
        // The running flag is set before the thread exists. Set afterwards, it could overwrite the
        // false of a ping that had already finished, and no later ping would start.
        m_PingThread = std::thread([this, record] {
            PingThread(record);
            m_PingRunning = false;
        });
    }
    while (m_Packet != nullptr)
    {
        // An empty packet gets type -1, which is skipped below but still deallocated.
        int type = m_Packet->length > 0 ? m_Packet->data[0] : -1;
        // A timestamped message starts with one ID byte and eight bytes of time, so its real type
        // is byte 9 and the packet must have at least ten bytes. A shorter one keeps the timestamp
        // type and ends up as unhandled.
        if (type == RakNet::ID_TIMESTAMP && m_Packet->length > 9)
            type = m_Packet->data[9];
        // The filter sees the packet first and the punchthrough second. If either returns true the
        // packet is taken and goes no further.
        if (type >= 0 && !(m_PacketFilter && m_PacketFilter(*m_Packet)) &&
            !(m_Punchthrough.IsAttached() && m_Punchthrough.OnPacket(*m_Packet, m_FacilitatorAddress)))
            ProcessPacket(type);
        // The packet's memory ends here, so a handler must not keep a pointer into it.
        m_Peer.DeallocatePacket(m_Packet);
        m_Packet = nullptr;
        // A handler may have switched messages off. The loop then stops at once and the remaining
        // packets stay queued in the peer.
        if (!m_MessagesEnabled || --budget == 0)
            break;
        m_Packet = m_Peer.Receive();
    }
    // Tested after the packets, because one of their handlers may have shut the peer down.
    if (!m_Peer.IsActive())
        return;
    // Running after the packets means that a pass which is due sends the values that arrived in
    // this same update.
    SendStatePass();
    RakNet::RakSleep(0);
}

void NetworkSession::ProcessPacket(int type)
{
    const SystemAddress sender = m_Packet->systemAddress;
    const std::string from = sender.ToString();
    switch (type)
    {
        case RakNet::ID_PING: break;
        case RakNet::ID_RPC:
        {
            // The registered handlers, including RPCScriptCall, run inside this call. An empty
            // string means no error.
            const std::string error = m_Peer.HandleRPCPacket(m_Packet->data, m_Packet->length, sender);
            if (!error.empty())
                LogError(error);
            break;
        }
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED: ConnectionAccepted(); break;
        case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
            LogError(FormatString("The connection request to %s failed. Are you sure the server can be connected to?",
                                  from.c_str()));
            SendToScripts("OnFailedToConnect", type);
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            LogError(FormatString(
                "Failed to connect to %s because this system is already connected. This can occur when the "
                "network connection is disconnected too quickly for the remote system to receive the "
                "disconnect notification, for example when using Network.Disconnect(0).",
                from.c_str()));
            SendToScripts("OnFailedToConnect", type);
            break;
        case RakNet::ID_NEW_INCOMING_CONNECTION:
            if (m_Tester && sender == m_Tester->GetTesterAddress())
            {
                // Its arrival is the answer: the connection itself would only keep a slot.
                m_Peer.CloseConnection(sender, true);
                m_Tester->ConnectedBack();
                m_TesterStatus = m_Tester->GetStatus();
            }
            else if (m_Role == kRoleServer)
                LogInfo(FormatString("New connection established (%s)", from.c_str()));
            else
            {
                // A peer that is not a server closes the connection at once instead of letting it
                // hold a slot.
                m_Peer.CloseConnection(sender, true);
                LogError("New incoming connection but not a server.");
            }
            break;
        case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
            LogError("The system we attempted to connect to is not accepting new connections.");
            SendToScripts("OnFailedToConnect", type);
            break;
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
        case RakNet::ID_CONNECTION_LOST:
            // The tester's connect-back ending is no player leaving.
            if (!(m_Tester && sender == m_Tester->GetTesterAddress()))
                ConnectionEnded(type);
            break;
        case RakNet::ID_RSA_PUBLIC_KEY_MISMATCH:
            LogError("We preset an RSA public key which does not match what the system we connected to is using.");
            SendToScripts("OnFailedToConnect", type);
            break;
        case RakNet::ID_CONNECTION_BANNED:
            LogError("We are banned from the system we attempted to connect to.");
            SendToScripts("OnFailedToConnect", type);
            break;
        case RakNet::ID_INVALID_PASSWORD:
            LogError("The remote system is using a password and has refused our connection because we did not set the "
                     "correct password.");
            SendToScripts("OnFailedToConnect", type);
            break;
        case RakNet::ID_MODIFIED_PACKET: LogError("A packet has been tampered with in transit."); break;
        case RakNet::ID_PONG:
            LogString(FormatString("Received pong from %s", from.c_str()));
            // The first answer of a NAT target's internal address: connect there.
            if (m_NatInternalConnectPending)
            {
                // Cleared before connecting, so pongs from the target's other addresses do not
                // start further connections.
                m_NatInternalConnectPending = false;
                Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword);
            }
            break;
        case kStateUpdate:
        case kStateInitial:
            // Loads the whole message, timestamp included, since ReceiveStateUpdate reads the
            // optional timestamp itself.
            m_Work.SetData(m_Packet->data, m_Packet->length);
            ReceiveStateUpdate(sender);
            break;
        // This switch goes by type alone, so this handler and the next three check the role or the
        // sender themselves.
        case kServerInit: ReceiveServerInit(); break;
        // An unassigned relay address marks a client that connected directly.
        case kClientInit: AcceptClient(SystemAddress(), nullptr); break;
        case kRelayedFromClient: ReceiveRelayed(); break;
        case kProxyServerInit: ReceiveProxyInitReply(); break;
        case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
        case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
        case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
        case RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED: ReceivePunchthroughResult(type); break;
        case kRemoveRPCs: ReceiveRemoveRPCs(sender); break;
        case kProxyPasswordChallenge: AnswerPasswordChallenge(); break;
        default: LogError(FormatString("Unhandled message %d from %s", type, from.c_str())); break;
    }
}

// The sender tells which connection was accepted: the facilitator, the proxy or else a game
// server. Each needs a different next message, and only the last one makes the sender the server
// address.
void NetworkSession::ConnectionAccepted()
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (sender == m_FacilitatorAddress)
    {
        LogInfo(FormatString("Connected to facilitator at %s\n", sender.ToString().c_str()));
        // A server only needs to stay connected to the facilitator so that others can find it. A
        // client goes on to open a path to its target.
        if (m_UseNat && m_Role != kRoleServer)
        {
            LogInfo(FormatString("Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(),
                                 sender.ToString(false).c_str()));
            m_Punchthrough.OpenNAT(m_NatTarget, m_FacilitatorAddress);
        }
        return;
    }
    // The unassigned test keeps an unset proxy address from ever counting as a match. If a client
    // has an address set but the proxy switched off, control falls through and the sender is
    // treated as a direct server.
    if (!m_ProxyAddress.IsUnassigned() && sender == m_ProxyAddress)
    {
        m_Work.Reset();
        if (m_Role == kRoleServer)
        {
            if (!m_UseProxy)
            {
                LogError("Connected to proxy server but proxy support not enabled.");
                return;
            }
            m_Work.Write(static_cast<UInt8>(kProxyServerInit));
            m_Work.Write(static_cast<SInt32>(1));
            if (!SendWork(m_ProxyAddress, RakNet::RELIABLE_ORDERED))
                LogError("Failed to send server init to proxy server.");
            else
                LogInfo(FormatString("Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str()));
            return;
        }
        if (m_UseProxy)
        {
            // The relay never gets the password: the password bit stays 0.
            m_Work.Write(static_cast<UInt8>(kProxiedClientInit));
            m_Work.Write(static_cast<SInt32>(1));
            // The address travels as its bitwise complement, as in WriteRelayHeader.
            m_Work.Write(static_cast<UInt32>(~m_ServerAddress.binaryAddress));
            m_Work.Write(static_cast<UInt16>(m_ServerAddress.port));
            m_Work.WriteBool(false);
            m_Work.WriteBool(m_UseNat);
            m_Work.Write(static_cast<SInt32>(1));
            if (!SendWork(m_ProxyAddress, RakNet::RELIABLE_ORDERED))
                LogError("Failed to send client init to server.");
            LogInfo(FormatString("Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str()));
            return;
        }
    }
    // A direct client sends only its version, because the password already went with the
    // connection request in Connect.
    m_Work.Reset();
    m_Work.Write(static_cast<UInt8>(kClientInit));
    m_Work.Write(kProtocolVersion);
    // The address the packet really came from becomes the target of later calls and state updates,
    // and the one that incoming updates are checked against.
    m_ServerAddress = m_Packet->systemAddress;
    if (!SendWork(m_ServerAddress, RakNet::RELIABLE_ORDERED))
        LogError("Failed to send client init to server.");
    LogInfo(FormatString("Connected to %s\n", m_Packet->systemAddress.ToString().c_str()));
}

// Admits a player by one of three routes: a direct init, a relayed init, or a second call from
// ReceivePasswordAnswer once a relayed client has proven the password. The second route stops at a
// challenge if the server has a password, and the third then finishes the job with the version
// saved at that point.
void NetworkSession::AcceptClient(const SystemAddress& relayAddress, BitStream* relayedInit, bool passwordProven,
                                  SInt32 provenVersion)
{
    const bool proxied = !relayAddress.IsUnassigned();
    // For a relayed client the packet comes from the proxy, so the player is known by the address
    // inside the message instead.
    const SystemAddress sender = proxied ? relayAddress : m_Packet->systemAddress;
    // Only a server takes players, and each address joins once: a repeated init would make a second
    // record with more batches.
    if (m_Role != kRoleServer)
    {
        LogError(FormatString("Client init from %s ignored: this peer is not a server", sender.ToString().c_str()));
        return;
    }
    if (FindPlayerIndex(sender) != -1)
    {
        LogError(FormatString("Client init from %s ignored: that address is already a connected player",
                              sender.ToString().c_str()));
        return;
    }
    BitStream direct(m_Packet->data, m_Packet->length);
    direct.IgnoreBits(8);
    // On the call after a proof no init is passed and the current packet is the password answer.
    // The version must then come from the argument, which is why the read below is skipped.
    BitStream& init = relayedInit != nullptr ? *relayedInit : direct;
    SInt32 version = provenVersion;
    if (!passwordProven)
        init.Read(version);
    // Only a relayed client without a proof is challenged, and only when the server has a
    // password. It gets no player index, scope index or batches until the answer has been checked.
    if (proxied && !passwordProven && !m_Peer.GetIncomingPassword().empty())
    {
        // A relay sees everything that passes: the client proves the password without sending it.
        PendingChallenge pending;
        pending.client = sender;
        pending.version = version;
        if (!RakNet::MakePasswordChallenge(pending.challenge))
        {
            LogError("No random bytes for a password challenge; the proxied client is refused");
            return;
        }
        // A repeated init replaces the client's earlier challenge, so one client holds one entry
        // and only the latest challenge can be answered.
        m_PendingChallenges.erase(std::remove_if(m_PendingChallenges.begin(), m_PendingChallenges.end(),
                                                 [&](const PendingChallenge& other) { return other.client == sender; }),
                                  m_PendingChallenges.end());
        // At the limit the oldest entry at the front makes room. That client's answer will then
        // find no challenge and it has to send its init again.
        if (m_PendingChallenges.size() >= kMaxPendingChallenges)
            m_PendingChallenges.erase(m_PendingChallenges.begin());
        m_PendingChallenges.push_back(pending);
        BitStream challenge;
        // The challenge goes to the proxy, and this prefix tells it which client to pass the
        // message to.
        WriteRelayHeader(challenge, sender);
        challenge.Write(static_cast<UInt8>(kProxyPasswordChallenge));
        challenge.WriteBytes(pending.challenge, sizeof(pending.challenge));
        if (!m_NoSocket)
            m_Peer.Send(reinterpret_cast<const char*>(challenge.GetData()),
                        static_cast<int>(challenge.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY,
                        RakNet::RELIABLE_ORDERED, 0, m_Packet->systemAddress, false);
        return;
    }
    // Player indexes keep rising during a session and are not reused, unlike the scope indexes.
    const SInt32 playerIndex = ++m_LastPlayerID;
    LogFull(FormatString("Network protocol version %d connected", version));

    m_Work.Reset();
    PlayerRecord record;
    record.playerIndex = playerIndex;
    record.scopeIndex = AllocateScopeIndex();
    record.address = sender;
    record.proxied = proxied;
    // For a relayed client this is the GUID of the packet that carried the message, which came
    // from the proxy.
    record.guid = m_Packet->guid.ToString();
    m_Players.push_back(record);
    if (proxied)
    {
        LogInfo(FormatString("Registering new proxied client %s", sender.ToString().c_str()));
        // The relay prefix has to come first in the stream, ahead of the init itself.
        WriteRelayHeader(m_Work, sender);
    }

    // ReceiveServerInit reads the same sequence: version, server's player ID, client's player ID,
    // batch size, batch count, then the batch indices.
    m_Work.Write(static_cast<UInt8>(kServerInit));
    m_Work.Write(kProtocolVersion);
    m_Work.Write(m_PlayerID);
    m_Work.Write(playerIndex);
    const SInt32 batchSize = m_Allocator.GetBatchSize();
    m_Work.Write(static_cast<UInt32>(batchSize));
    std::vector<UInt32> batches;
    // Division rounded up. With batches of 50, a minimum of 100 free IDs gives 99 / 50 + 1 = 2
    // batches, and a minimum of 101 gives 3.
    const SInt32 count = (m_MinimumFreeViewIDs - 1) / batchSize + 1;
    for (SInt32 i = 0; i < count; ++i)
    {
        const SInt32 batch = m_Allocator.AllocateBatch(playerIndex);
        // The allocator may refuse before the wanted count is reached. Collecting the batches
        // first lets the count written below match what was really granted.
        if (batch < 0)
            break;
        batches.push_back(static_cast<UInt32>(batch));
    }
    m_Work.Write(static_cast<UInt32>(batches.size()));
    for (UInt32 batch : batches)
        m_Work.Write(batch);
    LogFull(FormatString("Allocated %d batches of size %d for player %d", static_cast<int>(batches.size()), batchSize,
                         playerIndex));
    // Goes to the address the packet came from, which for a relayed client is the proxy.
    if (SendWork(m_Packet->systemAddress, RakNet::RELIABLE_ORDERED))
        LogInfo(FormatString("Sent initalization to player %d", playerIndex));
    else
        LogError("Failed to send initialization message to new client");
    // The new record is still the last one, as nothing has touched the list since it was added.
    // The init and these calls are reliable and ordered on the same channel, so the client knows
    // its player ID before the first call arrives. The scripts come last because they may change
    // the list.
    SendBufferedRPCs(m_Players.back());
    SendToScripts("OnPlayerConnected", playerIndex);
}

void NetworkSession::ReceiveServerInit()
{
    const SystemAddress sender = m_Packet->systemAddress;
    // The init hands out this peer's player ID and view IDs: only the system it connected to may.
    if (m_Role != kRoleNone || m_ConnectAddress.IsUnassigned() || sender != m_ConnectAddress)
    {
        if (m_Role == kRoleClient && sender == m_ConnectAddress)
        {
            // A repeated init would add another server record and replace the batches each time.
            LogError("Second server init from the server ignored");
            return;
        }
        LogError(
            FormatString("Server init from %s ignored: this peer did not connect there", sender.ToString().c_str()));
        return;
    }
    BitStream init(m_Packet->data, m_Packet->length);
    init.IgnoreBits(8);
    SInt32 version = 0, serverPlayerID = 0, ownPlayerID = 0;
    UInt32 batchSize = 0, batchCount = 0;
    // Nothing in the session has changed yet, so a message that is too short leaves the peer
    // waiting as before.
    if (!init.Read(version) || !init.Read(serverPlayerID) || !init.Read(ownPlayerID) || !init.Read(batchSize) ||
        !init.Read(batchCount))
    {
        LogError("Server init message is too short. Ignored.");
        return;
    }
    // The size is cast to a signed 32-bit value below, and this range keeps the result positive.
    if (batchSize == 0 || batchSize > 0x7FFFFFFF)
    {
        LogError(FormatString("Server init with view ID batch size %u refused", batchSize));
        return;
    }
    // Limits the loop by what the message really holds: 64 unread bits allow at most 2 batches,
    // whatever count it claims.
    if (batchCount > init.GetNumberOfUnreadBits() / kBitsPerBatchIndex)
    {
        LogError(FormatString("Server init names %u view ID batches but holds fewer. Ignored.", batchCount));
        return;
    }
    m_PlayerID = ownPlayerID;
    m_Allocator.Initialize(static_cast<SInt32>(batchSize), m_MinimumFreeViewIDs, serverPlayerID, ownPlayerID);
    for (UInt32 i = 0; i < batchCount; ++i)
    {
        UInt32 batch = 0;
        // A batch that cannot be used ends the list but not the join: the batches fed before it
        // stay and the client still connects.
        if (!init.Read(batch) || !m_Allocator.FeedAvailableBatch(batch))
        {
            LogError("Server init holds a view ID batch outside the allocated range. The rest is ignored.");
            break;
        }
    }
    // On a client the player list holds just the server. Its address is the sender, so with a
    // proxy it is the proxy's address, and lookups by sender find this record.
    PlayerRecord server;
    server.playerIndex = serverPlayerID;
    server.scopeIndex = 0;
    server.address = sender;
    m_Players.push_back(server);
    m_Role = kRoleClient;
    m_SendGroups = kAllGroups;
    // From here on, messages for the server are sent to the proxy. Until now this field held the
    // server's real address, which the proxied init needed.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    SendToScripts("OnConnectedToServer");
    LogInfo(FormatString("Set player ID to %d\n", m_PlayerID));
}

void NetworkSession::ConnectionEnded(int type)
{
    const SystemAddress sender = m_Packet->systemAddress;
    if (m_Role == kRoleServer)
    {
        // The index is looked up for the log before RemovePlayer erases the record.
        LogInfo(FormatString("A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIndex(sender),
                             sender.ToString().c_str()));
        RemovePlayer(sender);
    }
    else if (m_Role == kRoleClient)
    {
        LogString("The server has disconnected from the client. Most likely the server has shut down.");
        ServerDisconnected(type);
    }
}

void NetworkSession::RemovePlayer(const SystemAddress& address)
{
    const auto found =
        std::find_if(m_Players.begin(), m_Players.end(), [&](const PlayerRecord& r) { return r.address == address; });
    if (found == m_Players.end())
    {
        LogError("A client which was not in the connected player list disconnected. ???");
        return;
    }
    // The record stays listed during the script message, so the player can still be looked up, but
    // broadcasts skip it.
    found->leaving = true;
    SendToScripts("OnPlayerDisconnected", found->playerIndex);
    // The scripts may have changed the list: find the record again.
    const auto record =
        std::find_if(m_Players.begin(), m_Players.end(), [&](const PlayerRecord& r) { return r.address == address; });
    // The scripts may have removed the player themselves, for instance through Disconnect, which
    // clears the list.
    if (record == m_Players.end())
        return;
    // Frees the index for the next player. Calls that this player had buffered are not touched
    // here and stay until RemoveRPCs prunes them.
    if (record->scopeIndex >= 0 && static_cast<size_t>(record->scopeIndex) < m_UsedScopeIndexes.size())
        m_UsedScopeIndexes[static_cast<size_t>(record->scopeIndex)] = false;
    m_Players.erase(record);
}

// The scripts are told while the role and player list are still set. Unlike Disconnect, this
// leaves the peer running and the views' sent flags as they are.
void NetworkSession::ServerDisconnected(int reason)
{
    SendToScripts("OnDisconnectedFromServer", reason);
    m_Role = kRoleNone;
    m_Players.clear();
}

// Gives out the lowest free index, so the per-player lists in the views stay short. With slots
// used, free, used it returns 1, and with two slots in use it adds a third and returns 2.
SInt32 NetworkSession::AllocateScopeIndex()
{
    for (size_t i = 0; i < m_UsedScopeIndexes.size(); ++i)
    {
        if (!m_UsedScopeIndexes[i])
        {
            m_UsedScopeIndexes[i] = true;
            for (NetworkViewState* view : m_Views)
            {
                // The flag may be left over from the player who had this index before. Left set,
                // the new player would get deltas without ever having had the state they build on.
                view->SetInitialStateSent(static_cast<SInt32>(i), false);
                view->SetScope(static_cast<SInt32>(i), true);
            }
            return static_cast<SInt32>(i);
        }
    }
    // A new index has no stored sent flag in the views, which already counts as not sent, so only
    // the scope needs setting.
    m_UsedScopeIndexes.push_back(true);
    const SInt32 index = static_cast<SInt32>(m_UsedScopeIndexes.size() - 1);
    for (NetworkViewState* view : m_Views)
        view->SetScope(index, true);
    return index;
}

// Returns -1 for an address that is not in the list, and callers use that as the test for a
// connected player.
SInt32 NetworkSession::FindPlayerIndex(const SystemAddress& address) const
{
    for (const PlayerRecord& record : m_Players)
        if (record.address == address)
            return record.playerIndex;
    return -1;
}

// The pointer is good only until m_Players changes, so it must not be kept across a script
// message.
PlayerRecord* NetworkSession::FindPlayer(const SystemAddress& address)
{
    for (PlayerRecord& record : m_Players)
        if (record.address == address)
            return &record;
    return nullptr;
}

// An unknown address counts as disabled. RPCScriptCall relies on this to drop calls from senders
// that are not players.
bool NetworkSession::IsReceivingEnabled(const SystemAddress& address, SInt32 group) const
{
    for (const PlayerRecord& record : m_Players)
        if (record.address == address)
            return GroupEnabled(record.receiveGroups, group);
    return false;
}

bool NetworkSession::IsSendingEnabled(const SystemAddress& address, SInt32 group) const
{
    for (const PlayerRecord& record : m_Players)
        if (record.address == address)
            return GroupEnabled(record.sendGroups, group);
    LogInfo(FormatString("NetworkPlayer instance not found for address %s, probably not connected",
                         address.ToString().c_str()));
    return false;
}

// The session stores the pointer without owning the view, so a view must be removed before it is
// destroyed. Adding it twice has no further effect.
void NetworkSession::AddView(NetworkViewState& view)
{
    if (std::find(m_Views.begin(), m_Views.end(), &view) == m_Views.end())
        m_Views.push_back(&view);
    view.session = this;
}

void NetworkSession::RemoveView(NetworkViewState& view)
{
    m_Views.erase(std::remove(m_Views.begin(), m_Views.end(), &view), m_Views.end());
    // Cleared only if it still points here, so a view that has since joined another session keeps
    // that link.
    if (view.session == this)
        view.session = nullptr;
}

// A separate list, used to choose scene view IDs. Being in it does not attach the view to the
// session or synchronise it.
void NetworkSession::AddToAllViews(NetworkViewState& view)
{
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) == m_AllViews.end())
        m_AllViews.push_back(&view);
}

void NetworkSession::RemoveFromAllViews(NetworkViewState& view)
{
    m_AllViews.erase(std::remove(m_AllViews.begin(), m_AllViews.end(), &view), m_AllViews.end());
}

NetworkViewID NetworkSession::GetNextSceneViewID() const
{
    // With no scene views the result is ID 1, so 0 is never handed out here. With IDs 3 and 7 in
    // use the result is 8, and gaps are not filled.
    UInt32 highest = 0;
    for (const NetworkViewState* view : m_AllViews)
        if (view->viewID.IsScene())
            highest = std::max(highest, view->viewID.id);
    return NetworkViewID::Scene(highest + 1);
}

// Accepts a scene ID other than 0 that no other view in m_Views carries. The view itself is left
// out of the comparison, so it may keep the ID it already has. Otherwise a new ID is returned, and
// the caller has to assign it.
NetworkViewID NetworkSession::ValidateSceneViewID(const NetworkViewState& view, const NetworkViewID& candidate) const
{
    bool valid = candidate.IsScene() && candidate.id != 0;
    for (const NetworkViewState* other : m_Views)
        if (valid && other != &view && other->viewID == candidate)
            valid = false;
    if (valid)
        return candidate;
    LogString(FormatString("Fixing invalid scene view ID %s", candidate.ToString().c_str()));
    return GetNextSceneViewID();
}

void NetworkSession::SetViewID(NetworkViewState& view, const NetworkViewID& id)
{
    LogFull(FormatString("Assigning a view ID: old view ID '%s', new view ID '%s'\n", view.viewID.ToString().c_str(),
                         id.ToString().c_str()));
    const SInt32 owner = m_Allocator.FindOwner(id);
    // A view allocated to this peer gets the peer's own internal address, which SendStatePass
    // compares against. A server otherwise stores the owner's address, or the default one if the
    // owner is not listed. Other peers store all zeros, meaning someone else's view.
    if (owner == m_PlayerID)
        view.owner = m_Peer.GetInternalID();
    else if (m_Role == kRoleServer)
    {
        view.owner = SystemAddress();
        for (const PlayerRecord& record : m_Players)
            if (record.playerIndex == owner)
                view.owner = record.address;
    }
    else
        view.owner = SystemAddress{0, 0, 0};
    // Entries added here start in scope, so players who are already connected receive the view.
    view.scope.resize(m_UsedScopeIndexes.size(), true);
    view.viewID = id;
}

// Searches twice, so that if two views share an ID the synchronised one is found. A miss is
// already logged here, before the caller reports its own error.
NetworkViewState* NetworkSession::ViewIDToNetworkView(const NetworkViewID& id)
{
    // The synchronised views first, then the others.
    for (int synchronised = 1; synchronised >= 0; --synchronised)
        for (NetworkViewState* view : m_Views)
            if ((view->stateSynchronization != 0) == (synchronised != 0) && view->viewID == id)
                return view;
    LogError(FormatString("View ID %s not found during lookup. Strange behaviour may occur", id.ToString().c_str()));
    return nullptr;
}

void NetworkSession::SendStatePass()
{
    const double now = Now();
    // The pass is due once more than one interval has gone by: at a rate of 20, a pass at 10.00
    // seconds allows the next after 10.05. A rate of 0 makes the interval infinite and stops the
    // passes.
    if (!(now > m_LastSendTime + 1.0 / m_Sendrate) || m_Players.empty())
        return;
    const SystemAddress own = m_Peer.GetInternalID();
    // Walks a copy, because serializing an observed object can add or remove views.
    for (NetworkViewState* view : std::vector<NetworkViewState*>(m_Views))
    {
        if (view->stateSynchronization == 0 || !GroupEnabled(m_SendGroups, view->group))
            continue;
        // A client sends the server only the views it owns. The server sends each view to everyone
        // but its owner, who already has the newest values.
        if (m_Role == kRoleClient)
        {
            if (view->owner == own)
                SendState(*view, m_ServerAddress, false);
        }
        else if (m_Role == kRoleServer)
            SendState(*view, view->owner, true);
    }
    // Set to the time of this pass and not to the time it was due, so a late update does not cause
    // a burst of passes to catch up.
    m_LastSendTime = now;
}

// Writes a timestamped message with the view's state. A given newState selects packing against the
// previous state, and without one the state is packed whole. The result comes from the serializer,
// and SendState takes it as whether there is anything to send. On an early false the stream
// already holds the header.
bool NetworkSession::Pack(NetworkViewState& view, BitStream& stream, std::vector<UInt8>* newState,
                          const UInt8* previous, int previousSize, UInt8 messageID)
{
    stream.Reset();
    // The ID byte and the eight bytes of time put the message type at byte 9, where Update looks
    // for it.
    stream.Write(static_cast<UInt8>(RakNet::ID_TIMESTAMP));
    stream.Write(static_cast<UInt64>(RakNet::GetTime()));
    stream.Write(messageID);
    if (!view.viewID.Write(stream))
        return false;
    if (view.observed == nullptr)
        return false;
    NetworkMessageInfoRecord info;
    info.viewID = view.viewID;
    if (newState != nullptr)
    {
        StatePacker packer(stream, newState, previous, previousSize, false);
        return view.observed->SerializeState(packer, info);
    }
    // The final false makes the packer write. ExecuteStateUpdate passes true to read.
    StatePacker packer(stream, false);
    return view.observed->SerializeState(packer, info);
}

void NetworkSession::SendState(NetworkViewState& view, const SystemAddress& target, bool broadcast)
{
    std::vector<PlayerRecord*> updates;
    std::vector<PlayerRecord*> initials;
    for (PlayerRecord& record : m_Players)
    {
        // The target has two meanings: with broadcast on it is the one player to leave out,
        // otherwise it is the only one to send to.
        const bool matching = broadcast ? record.address != target : record.address == target;
        // On a client the only record is the server, so neither the address nor the group mask is
        // checked there.
        if (m_Role != kRoleClient && !(matching && IsSendingEnabled(record.address, view.group)))
            continue;
        if (!view.IsInScope(record.scopeIndex))
            continue;
        const size_t scope = static_cast<size_t>(record.scopeIndex);
        // Splits the recipients in two: those who have had the initial state get an update, the
        // rest get the whole state first.
        if (scope < view.initialStateSent.size() && view.initialStateSent[scope])
            updates.push_back(&record);
        else
        {
            initials.push_back(&record);
            // Marked before the send and taken back below if the send fails.
            view.SetInitialStateSent(record.scopeIndex, true);
        }
    }
    // Mode 1 sends changes against the last state. Any other mode that gets this far sends whole
    // states.
    const bool delta = view.stateSynchronization == 1;
    const std::string broadcastText = broadcast ? "on" : "off";
    if (!updates.empty())
    {
        BitStream stream;
        std::vector<UInt8> newState;
        const bool changed = Pack(view, stream, delta ? &newState : nullptr, view.lastState.data(),
                                  static_cast<int>(view.lastState.size()), kStateUpdate);
        if (changed)
        {
            // A delta builds on the one before it, so none may be lost or reordered. A whole state
            // replaces the last one, so a lost or late packet can be dropped.
            const RakNet::PacketReliability reliability =
                delta ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
            for (PlayerRecord* record : updates)
            {
                if (m_NoSocket)
                    continue;
                if (!SendToRecord(*record, stream, reliability))
                {
                    LogError("Failed to send state update");
                    // The player missed a delta against the shared last state: a whole initial
                    // state resynchronises it at the next pass.
                    view.SetInitialStateSent(record->scopeIndex, false);
                }
            }
            LogFull(FormatString("Sending generic state update, broadcast %s, view ID '%s'\n", broadcastText.c_str(),
                                 view.viewID.ToString().c_str()));
            // The base moves on once the recipients have been gone through, since they share a
            // single last state. If nothing changed it stays as it was.
            if (delta)
                view.lastState = std::move(newState);
        }
    }
    if (!initials.empty())
    {
        BitStream stream;
        std::vector<UInt8> newState;
        // Packed against an empty previous state, so that a player who has nothing yet can read
        // it. The result is ignored, because an unchanged state must still reach a new player.
        Pack(view, stream, delta ? &newState : nullptr, nullptr, 0, kStateInitial);
        if (stream.GetNumberOfBitsUsed() > 0)
        {
            for (PlayerRecord* record : initials)
            {
                if (m_NoSocket)
                    continue;
                if (!SendToRecord(*record, stream, RakNet::RELIABLE_ORDERED))
                {
                    LogError("Failed to send initial update");
                    view.SetInitialStateSent(record->scopeIndex, false);
                }
            }
        }
        LogFull(FormatString("Sending generic initial state update, broadcast %s, view ID '%s'\n",
                             broadcastText.c_str(), view.viewID.ToString().c_str()));
        // This state becomes the base for the next delta.
        if (delta)
            view.lastState = std::move(newState);
    }
}

// Expects m_Work to be loaded with the message from its first byte. The checks run from readable
// header to known view, listed sender and permission to change the view. Only then does
// ExecuteStateUpdate read on from the same position.
void NetworkSession::ReceiveStateUpdate(const SystemAddress& sender)
{
    UInt8 id = 0;
    // Stays at -1 when the message carries no time. The time on the wire is in milliseconds, so
    // 2500 becomes 2.5 seconds.
    double timestamp = -1.0;
    if (!m_Work.Read(id))
        return;
    if (id == RakNet::ID_TIMESTAMP)
    {
        UInt64 time = 0;
        if (m_Work.Read(time))
            timestamp = static_cast<double>(time) / 1000.0;
        if (!m_Work.Read(id))
            return;
    }
    NetworkViewID viewID;
    if (!NetworkViewID::Read(viewID, m_Work))
    {
        LogError(FormatString("Received state update from %s without a readable view ID. Ignored.",
                              sender.ToString().c_str()));
        return;
    }
    NetworkViewState* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        LogError(FormatString("Received state update for view id' %s' but the NetworkView doesn't exist",
                              viewID.ToString().c_str()));
        return;
    }
    const PlayerRecord* record = FindPlayer(sender);
    // A sender who is not a listed player is dropped here too, with the same log line as a
    // disabled group.
    if (record == nullptr || !GroupEnabled(record->receiveGroups, view->group))
    {
        LogInfo(FormatString("Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                             viewID.ToString().c_str(), view->group));
        return;
    }
    if (m_Role == kRoleClient)
    {
        // On a client an all-zero owner means that the view belongs to someone else. Any other
        // value marks the client's own view, whose state must not be overwritten from outside.
        if (view->owner != SystemAddress{0, 0, 0})
        {
            LogError("State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        // Through a proxy this still holds, since ReceiveServerInit then set the server address to
        // the proxy's.
        if (sender != m_ServerAddress)
        {
            LogError(FormatString(
                "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                sender.ToString().c_str()));
            return;
        }
    }
    else if (m_Role == kRoleServer && m_Allocator.FindOwner(viewID) != record->playerIndex)
    {
        // Only the owner of a view may change its state for everybody.
        LogError(FormatString("State update for view ID %s from player %d, who does not own it. Packet was ignored.",
                              viewID.ToString().c_str(), record->playerIndex));
        return;
    }
    NetworkMessageInfoRecord info;
    info.timestamp = timestamp;
    info.sender = record->playerIndex;
    info.viewID = viewID;
    ExecuteStateUpdate(*view, id, info);
}

void NetworkSession::ExecuteStateUpdate(NetworkViewState& view, UInt8 messageID, const NetworkMessageInfoRecord& info)
{
    const bool initial = messageID == kStateInitial;
    // A delta cannot be read without the state it builds on. Views that send whole states need no
    // initial one and pass.
    if (!initial && view.stateSynchronization == 1 && !view.initialStateReceived)
    {
        LogError(FormatString(
            "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
            view.viewID.ToString().c_str()));
        return;
    }
    if (view.observed == nullptr)
    {
        LogString("Receiving state for an object whose network view exists but the observed object no longer exists");
        return;
    }
    // An update that cannot be read whole is dropped: the observed object takes values only from a
    // whole one, and the next delta is read against the last state that was.
    bool whole = false;
    if (view.stateSynchronization == 1)
    {
        // The initial state is read against nothing, mirroring how SendState packs it. A later
        // delta is read against the last state that arrived whole.
        const std::vector<UInt8> previous = initial ? std::vector<UInt8>() : view.lastReceivedState;
        std::vector<UInt8> newState(previous.size(), 0);
        // The observed object uses the same SerializeState call for reading and writing, and the
        // true here selects reading.
        StatePacker packer(m_Work, &newState, previous.data(), static_cast<int>(previous.size()), true);
        view.observed->SerializeState(packer, info);
        whole = packer.Ok();
        // The base is replaced only after a complete read. Otherwise one truncated message would
        // spoil the deltas that follow.
        if (whole)
            view.lastReceivedState = std::move(newState);
    }
    else
    {
        StatePacker packer(m_Work, true);
        view.observed->SerializeState(packer, info);
        whole = packer.Ok();
    }
    if (!whole)
    {
        LogError(FormatString("%s for view ID %s from player %d could not be read whole. Dropped.",
                              initial ? "Initial state" : "State update", view.viewID.ToString().c_str(), info.sender));
        return;
    }
    // Set only after a whole initial state was read, since from now on deltas for this view are
    // accepted.
    if (initial)
        view.initialStateReceived = true;
    LogFull(FormatString("Received state update for view ID %s\n", view.viewID.ToString().c_str()));
}

SystemAddress NetworkSession::TestSenderAddress()
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = 40000;
    return address;
}

// Sets up a server with one connected player and no socket, so sends report success and nothing
// leaves the process. The batch gives that player view IDs it can own, which ReceiveStateUpdate
// requires on a server.
void NetworkSession::InitializeServerForTests()
{
    m_NoSocket = true;
    m_Role = kRoleServer;
    m_PlayerID = 0;
    m_SendGroups = kAllGroups;
    PlayerRecord record;
    record.playerIndex = ++m_LastPlayerID;
    record.scopeIndex = AllocateScopeIndex();
    record.address = TestSenderAddress();
    m_Players.push_back(record);
    m_Allocator.AllocateBatch(record.playerIndex);
}

// Feeds one message through the same dispatch as Update, but without the packet filter, the
// punchthrough or a state pass. The sender is the player that InitializeServerForTests adds.
void NetworkSession::ProcessDatagramForTests(const unsigned char* data, size_t size)
{

    RakNet::Packet packet;
    packet.systemAddress = TestSenderAddress();
    packet.guid.g = 1;
    packet.length = static_cast<unsigned int>(size);
    packet.bitSize = static_cast<unsigned int>(size * 8);
    // The packet needs writable bytes, so it points into this copy, which lasts until the
    // processing is done.
    std::vector<unsigned char> copy(data, data + size);
    packet.data = copy.data();
    // Lets a server init pass the sender check in ReceiveServerInit when the session is not a
    // server.
    if (m_ConnectAddress.IsUnassigned() && m_Role != kRoleServer)
        m_ConnectAddress = TestSenderAddress();
    m_Packet = &packet;
    int type = size > 0 ? data[0] : -1;
    if (type == RakNet::ID_TIMESTAMP && size > 9)
        type = data[9];
    if (type >= 0)
        ProcessPacket(type);
    // The packet is a local variable, so the member must not keep its address after the return.
    m_Packet = nullptr;
}

void NetworkSession::ChangeFacilitator(const SystemAddress& address)
{
    // Asked before the old connection is closed, as afterwards the answer would be lost. A new
    // connection is made only if there was one before.
    const bool wasConnected = m_Peer.IsConnected(m_FacilitatorAddress);
    m_Peer.CloseConnection(m_FacilitatorAddress, true);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    // Set before connecting, because ConnectionAccepted recognises the facilitator by this
    // address.
    m_FacilitatorAddress = address;
    if (wasConnected && !m_Peer.Connect(address.ToString(false).c_str(), address.port, nullptr, 0))
        LogError("Internal problem connecting to new facilitator address");
}

// Writes seven bytes: the header ID, the four address bytes and the two port bytes. The address is
// complemented, so 0x0100007F goes out as 0xFEFFFF80, and ReceiveRelayed undoes the same change on
// incoming messages.
void NetworkSession::WriteRelayHeader(BitStream& out, const SystemAddress& player)
{
    out.Write(static_cast<UInt8>(kRelayHeader));
    out.Write(static_cast<UInt32>(~player.binaryAddress));
    out.Write(static_cast<UInt16>(player.port));
}

void NetworkSession::SetUseProxy(bool use, const SystemAddress& proxy)
{
    m_UseProxy = use;
    m_ProxyAddress = proxy;
}

// Only starts the connection. ConnectionAccepted sends the init when the proxy accepts, and
// ReceiveProxyInitReply then learns the relay port.
bool NetworkSession::ConnectToProxyAsServer()
{
    if (m_Role != kRoleServer || !m_UseProxy || m_ProxyAddress.IsUnassigned())
        return false;
    return m_Peer.Connect(m_ProxyAddress.ToString(false).c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                          static_cast<int>(m_ProxyPassword.size()));
}

void NetworkSession::ReceiveProxyInitReply()
{
    if (m_Role != kRoleServer || m_Packet->systemAddress != m_ProxyAddress)
    {
        LogError(FormatString("Proxy server init reply from %s ignored: it is not this server's proxy",
                              m_Packet->systemAddress.ToString().c_str()));
        return;
    }
    BitStream reply(m_Packet->data, m_Packet->length);
    reply.IgnoreBits(8);
    SInt32 version = 0;
    UInt16 port = 0;
    if (!reply.Read(version) || !reply.Read(port))
    {
        LogError("Proxy server init reply is too short. Ignored.");
        return;
    }
    LogFull(FormatString("Proxy version %d", version));
    // Port 0 means that the proxy had none to give. Scripts can tell the cases apart by the
    // argument: -1 for this failure, -2 for a working relay and 0 from InitializeServer.
    if (port == 0)
    {
        LogFull("Failed to initialize relay service from proxy server. No available ports reported.");
        SendToScripts("OnServerInitialized", -1);
        return;
    }
    m_RelayPort = port;
    LogFull(FormatString("Successfully initialized relay service from proxy server. Using port %u.", port));
    SendToScripts("OnServerInitialized", -2);
}

// Unwraps a message that the proxy passed on and handles it as if it came from the client named in
// the prefix. Only the types listed below are taken from a relayed client, which is fewer than
// ProcessPacket handles.
void NetworkSession::ReceiveRelayed()
{
    const SystemAddress proxy = m_Packet->systemAddress;
    if (m_Role != kRoleServer || m_ProxyAddress.IsUnassigned() || proxy != m_ProxyAddress)
    {
        LogError(
            FormatString("Relayed message from %s ignored: it is not this server's proxy", proxy.ToString().c_str()));
        return;
    }
    BitStream relayed(m_Packet->data, m_Packet->length);
    relayed.IgnoreBits(8);
    UInt32 complement = 0;
    UInt16 port = 0;
    // The length must go beyond the prefix by at least one byte, because the inner message ID is
    // read straight from the packet.
    if (!relayed.Read(complement) || !relayed.Read(port) || m_Packet->length <= kRelayedMessageOffset)
    {
        LogError("Relayed message from the proxy is too short. Ignored.");
        return;
    }
    // Undoes the complement. A proxied player's record stores the address built here, so later
    // messages from that client find the same record.
    const SystemAddress client{~complement, port, 0xFFFF};
    const unsigned char* inner = m_Packet->data + kRelayedMessageOffset;
    const unsigned int innerLength = m_Packet->length - kRelayedMessageOffset;
    int innerID = inner[0];
    // Same rule as in Update, counted from the start of the inner message. If the type byte does
    // not fit, -1 leads to the default case.
    if (innerID == RakNet::ID_TIMESTAMP)
        innerID = m_Packet->length > kRelayedMessageOffset + 9 ? m_Packet->data[kRelayedMessageOffset + 9] : -1;
    switch (innerID)
    {
        case RakNet::ID_RPC:
        {
            // The client and not the proxy is given as the sender, so the group and owner checks
            // apply to the right player.
            const std::string error = m_Peer.HandleRPCPacket(inner, innerLength, client);
            if (!error.empty())
                LogError(FormatString("Error receiving proxy RPC: %s", error.c_str()));
            break;
        }
        case RakNet::ID_DISCONNECTION_NOTIFICATION:
            LogInfo(FormatString("A proxied client has disconnected from this server. Player ID %d, IP %s",
                                 FindPlayerIndex(client), client.ToString().c_str()));
            RemovePlayer(client);
            break;
        case kStateUpdate:
        case kStateInitial:
            LogFull(FormatString("State update from client %s, through proxy", client.ToString().c_str()));
            m_Work.SetData(inner, innerLength);
            ReceiveStateUpdate(client);
            break;
        case kProxyPasswordAnswer:
        {
            BitStream answer(inner, innerLength);
            answer.IgnoreBits(8);
            ReceivePasswordAnswer(client, answer);
            break;
        }
        case kClientInit:
        {
            BitStream init(inner, innerLength);
            init.IgnoreBits(8);
            SInt32 proxyVersion = 0;
            // A relayed init has the proxy's version ahead of the client's. It has to be read here
            // so that AcceptClient finds the client's version next.
            init.Read(proxyVersion);
            LogFull(FormatString("Proxy version %d", proxyVersion));
            AcceptClient(client, &init);
            break;
        }
        default:
            LogError(FormatString("Unhandled relayed message %d from %s", innerID, proxy.ToString().c_str()));
            break;
    }
}

void NetworkSession::ReceivePunchthroughResult(int type)
{
    const SystemAddress sender = m_Packet->systemAddress;
    BitStream result(m_Packet->data, m_Packet->length);
    result.IgnoreBits(8);
    switch (type)
    {
        case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
        case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
        {
            // Stays 0 if the message is too short to hold a GUID. The failure is still reported to
            // the scripts.
            UInt64 guid = 0;
            result.Read(guid);
            RakNet::RakNetGUID target;
            target.g = guid;
            if (type == RakNet::ID_NAT_TARGET_NOT_CONNECTED)
                LogError(FormatString("NAT target %s not connected to NAT facilitator %s\n", target.ToString().c_str(),
                                      sender.ToString().c_str()));
            else
                LogError(FormatString("Connection to target %s lost\n", target.ToString().c_str()));
            SendToScripts("OnFailedToConnect", type);
            break;
        }
        case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
        {
            bool initiated = false;
            result.ReadBit(initiated);
            // The scripts hear only of an attempt that this side began. A failed attempt from the
            // other side is just logged.
            if (initiated)
            {
                LogError(FormatString("Initiating NAT punchthrough attempt to target %s failed\n",
                                      m_Packet->guid.ToString().c_str()));
                SendToScripts("OnFailedToConnect", type);
            }
            else
                LogError(FormatString("Receiving NAT punchthrough attempt from target %s failed\n",
                                      m_Packet->guid.ToString().c_str()));
            break;
        }
        default:
        {
            UInt8 initiated = 0;
            result.Read(initiated);
            // The side that accepted the punchthrough only waits, because the side that began it
            // now connects.
            if (initiated == 0)
            {
                LogInfo(FormatString("Successfully accepted NAT punchthrough connection from %s\n",
                                     sender.ToString().c_str()));
                break;
            }
            LogInfo(FormatString("Successfully performed NAT punchthrough to %s\n", sender.ToString().c_str()));
            m_ServerAddress = sender;
            // Uses the password that ConnectThroughNat kept, since the caller's argument is long
            // gone by the time the path is open.
            if (Connect(sender.ToString(false).c_str(), sender.port, m_ServerPassword) != 0)
                LogError("Failed to connect. This is caused by an incorrect parameters, internal error or too many "
                         "existing connections.");
            break;
        }
    }
}

// Sends one message directly or through the proxy. It does not test m_NoSocket, so SendState does
// that before calling.
bool NetworkSession::SendToRecord(const PlayerRecord& record, const BitStream& message,
                                  RakNet::PacketReliability reliability)
{
    if (!record.proxied)
        return m_Peer.Send(reinterpret_cast<const char*>(message.GetData()),
                           static_cast<int>(message.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY, reliability, 0,
                           record.address, false);
    BitStream relayed;
    WriteRelayHeader(relayed, record.address);
    // The prefix is made of whole bytes, so the message after it keeps its byte alignment and the
    // inner ID can be read directly.
    relayed.WriteBits(message.GetData(), message.GetNumberOfBitsUsed(), false);
    return m_Peer.Send(reinterpret_cast<const char*>(relayed.GetData()),
                       static_cast<int>(relayed.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY, reliability, 0,
                       m_ProxyAddress, false);
}

bool NetworkSession::ConnectToFacilitator()
{
    if (!m_Peer.IsActive() && !m_Peer.Startup(2, 0))
        return false;
    // Attached before the connection starts, because Update passes packets to the punchthrough
    // only while it is attached.
    m_Punchthrough.Attach(&m_Peer);
    return m_Peer.Connect(m_FacilitatorAddress.ToString(false).c_str(), m_FacilitatorAddress.port, nullptr, 0);
}

// Sets off a chain: the facilitator accepts, ConnectionAccepted opens the path, and
// ReceivePunchthroughResult connects to the target. The fields are filled first because those
// later steps read them. A return of 0 means only that the first step has begun.
int NetworkSession::ConnectThroughNat(RakNet::RakNetGUID target, const std::string& password)
{
    m_UseNat = true;
    m_NatTarget = target;
    m_ServerPassword = password;
    if (!ConnectToFacilitator())
    {
        LogError("Failed to connect to NAT facilitator");
        return -3;
    }
    return 0;
}

void NetworkSession::ReceivePasswordAnswer(const SystemAddress& client, BitStream& answer)
{
    const auto pending = std::find_if(m_PendingChallenges.begin(), m_PendingChallenges.end(),
                                      [&](const PendingChallenge& candidate) { return candidate.client == client; });
    unsigned char proof[RakNet::kChallengeAnswerBytes];
    // The list is tested first, so an answer from a client without a challenge is refused before
    // its bytes are read.
    if (pending == m_PendingChallenges.end() || !answer.ReadBytes(proof, sizeof(proof)))
    {
        LogError(FormatString("Password answer from proxied client %s without a challenge. Ignored.",
                              client.ToString().c_str()));
        return;
    }
    // Copied because erasing the entry invalidates the iterator, while the challenge and version
    // are still needed below.
    const PendingChallenge challenged = *pending;
    // Erased before the proof is checked, so each challenge allows a single try. After a wrong
    // answer the client needs a new init and gets a new challenge.
    m_PendingChallenges.erase(pending);
    if (!RakNet::CheckPasswordAnswer(challenged.challenge, m_Peer.GetIncomingPassword(), proof))
    {
        LogError(FormatString("Proxied client %s gave a wrong password. Refused.", client.ToString().c_str()));
        return;
    }
    AcceptClient(client, nullptr, true, challenged.version);
}

void NetworkSession::AnswerPasswordChallenge()
{
    BitStream challenge(m_Packet->data, m_Packet->length);
    challenge.IgnoreBits(8);
    unsigned char salt[RakNet::kChallengeBytes];
    // Answers only the proxy in use and only before joining. The salt is read last, when the other
    // conditions have passed.
    if (!m_UseProxy || m_Packet->systemAddress != m_ProxyAddress || m_Role != kRoleNone ||
        !challenge.ReadBytes(salt, sizeof(salt)))
    {
        LogError(FormatString("Password challenge from %s ignored", m_Packet->systemAddress.ToString().c_str()));
        return;
    }
    unsigned char proof[RakNet::kChallengeAnswerBytes];
    // The namespace is needed to reach the library function, because the member of the same name
    // would hide it. The proof is computed from the salt and the remembered password, so the
    // password itself is not sent.
    RakNet::AnswerPasswordChallenge(salt, m_ServerPassword, proof);
    m_Work.Reset();
    m_Work.Write(static_cast<UInt8>(kProxyPasswordAnswer));
    m_Work.WriteBytes(proof, sizeof(proof));
    if (!SendWork(m_ProxyAddress, RakNet::RELIABLE_ORDERED))
        LogError("Failed to send the password answer to the proxy.");
}
