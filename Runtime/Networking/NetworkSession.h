#pragma once
// NetworkSession: the network manager's connection to the other peers: its peer, the list of
// connected players, the view-ID batches, the handshake (client init 131, server init 129), the
// routing of every received packet by its message identifier, and the state synchronisation of the
// network views it knows (initial states 128, updates 127) at the send rate.
//
// What the session tells scripts (connected, failed to connect, player connected ...) goes to the
// script-message sink the owner installs, with the message's one int argument where it has one.
//
// Messages from the network are outside data: every read is bounded by the bits that remain, a
// server init is taken only from the address this peer connected to, a client init only once per
// address, and a state update on the server only from the player that owns the view.
//
//   NetworkSession server;
//   server.InitializeServer(32, 0);
//   NetworkSession client;
//   client.Connect("127.0.0.1", server.GetPeer().GetInternalID().port, "");
//   for (;;) { server.Update(); client.Update(); }
//
// Main thread only; the peer's network thread runs behind it.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/NatPunchthroughClient.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/NetworkViewID.h"
#include "Runtime/Networking/Ping.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Networking/ViewIDAllocator.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// One connected player.
struct PlayerRecord
{
    SInt32 playerIndex = -1;
    SInt32 scopeIndex = 0;
    RakNet::SystemAddress address;
    UInt32 receiveGroups = 0xFFFFFFFF;
    UInt32 sendGroups = 0xFFFFFFFF;
    bool leaving = false;
    bool proxied = false;
    std::string guid;
};

// What a state call is told about its message: the sender's time in seconds, the sender's player
// index and the view's ID. A state being written has timestamp -1 and sender -1.
struct NetworkMessageInfoRecord
{
    double timestamp = -1.0;
    SInt32 sender = -1;
    NetworkViewID viewID;
};

// What a network view synchronises: one routine packs and unpacks its values (Serialize is called
// with a writing or a reading packer) and answers the packer's changed flag.
class INetworkObserved
{
public:
    virtual bool SerializeState(StatePacker& packer, const NetworkMessageInfoRecord& info) = 0;

protected:
    ~INetworkObserved() = default;
};

// The session's side of a network view: its ID, owner, group, synchronisation mode, last state, and
// per player (by scope index) whether it is in scope and got the initial state. Its scope changes
// are informational lines of the session it belongs to.
class NetworkSession;
class NetworkView;
struct NetworkViewState
{
    // The component this state belongs to; none for a state a test or tool made.
    NetworkView* component = nullptr;
    NetworkViewID viewID;
    RakNet::SystemAddress owner{0, 0, 0};
    SInt32 group = 0;
    // 0 off, 1 reliable and delta-compressed, anything else unreliable and whole.
    SInt32 stateSynchronization = 1;
    bool initialStateReceived = false;
    // The last state sent, the base of the next delta out; and the last state received, the base
    // of the next delta in. They differ on a server that passes a client's view on to the others.
    std::vector<UInt8> lastState;
    std::vector<UInt8> lastReceivedState;
    std::vector<bool> initialStateSent;
    std::vector<bool> scope;
    INetworkObserved* observed = nullptr;
    // The session the view was added to; none before or after.
    const NetworkSession* session = nullptr;

    bool IsInScope(SInt32 scopeIndex);
    void SetScope(SInt32 scopeIndex, bool inScope);
    void SetInitialStateSent(SInt32 scopeIndex, bool sent);
    void ClearInitialState();
};

// One remote procedure call the server keeps to replay to players who join later: its name, its
// target view, the sender's player index, the view's group and the whole call payload as received.
struct BufferedRPC
{
    std::string name;
    NetworkViewID viewID;
    SInt32 sender = -1;
    UInt32 group = 0;
    RakNet::BitStream data;
};

// What runs an arriving script call on its target view: the stream stands after the call's header.
// Answers whether a script took the call.
using RPCInvoker = std::function<bool(NetworkViewState& view, const std::string& name, RakNet::BitStream& stream,
                                      const RakNet::SystemAddress& sender, RakNet::Time timestamp)>;

class NetworkSession
{
public:
    enum Role
    {
        kRoleNone = 0,
        kRoleServer = 1,
        kRoleClient = 2,
    };
    enum MessageID : UInt8
    {
        kStateUpdate = 127,
        kStateInitial = 128,
        kServerInit = 129,
        kRemoveRPCs = 130,
        kClientInit = 131,
        kProxiedClientInit = 132,
        kProxiedStateHeader = 133,
        kRelayHeader = 134,
        kRelayedFromClient = 135,
        kProxyServerInit = 136,
        // The password proof of a proxied client: the server's challenge and the client's answer,
        // through the proxy (the proxy never sees the password).
        kProxyPasswordChallenge = 137,
        kProxyPasswordAnswer = 138,
    };
    // Proxied clients that may wait for their challenge at once; the oldest goes first.
    static constexpr size_t kMaxPendingChallenges = 64;
    // A relayed message's own bytes start after the id, the client's address and its port.
    static constexpr unsigned int kRelayedMessageOffset = 7;
    // The time a NAT connection inside the local network may take, in seconds.
    static constexpr double kNatInternalConnectTimeout = 5.0;

    using ScriptMessageSink = std::function<void(const char* message, bool hasArgument, int argument)>;
    using Clock = std::function<double()>;

    NetworkSession();
    ~NetworkSession();

    void SetScriptMessageSink(ScriptMessageSink sink) { m_ScriptMessages = std::move(sink); }
    // Seconds of realtime; a test installs its own clock.
    void SetClock(Clock clock) { m_Clock = std::move(clock); }
    void SetDebugLevel(SInt32 level) { m_DebugLevel = level; }
    SInt32 GetDebugLevel() const { return m_DebugLevel; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetSendRate() const { return m_Sendrate; }

    // Starts listening as the server (player 0) on the port (0: any free one).
    bool InitializeServer(int maxConnections, unsigned short port);
    // 0 started, -3 the connect failed.
    int Connect(const char* address, unsigned short port, const std::string& password);
    void Disconnect(unsigned int timeoutMilliseconds, bool reset);

    // The per-frame work: the received packets, the NAT time-out, the state pass.
    void Update();

    // Views are the owner's; the session keeps pointers until RemoveView.
    void AddView(NetworkViewState& view);
    void RemoveView(NetworkViewState& view);
    // Sets the ID and derives the owner address from it.
    void SetViewID(NetworkViewState& view, const NetworkViewID& id);
    NetworkViewState* ViewIDToNetworkView(const NetworkViewID& id);
    // Every loaded view, enabled or not, as scene IDs are numbered over them.
    void AddToAllViews(NetworkViewState& view);
    void RemoveFromAllViews(NetworkViewState& view);
    // One above the highest scene id among all views (1 when there is none), prefix 0.
    NetworkViewID GetNextSceneViewID() const;
    // The candidate when it is a scene ID other than 0 that no other enabled view carries; otherwise,
    // after the log line "Fixing invalid scene view ID %s", the next scene ID.
    NetworkViewID ValidateSceneViewID(const NetworkViewState& view, const NetworkViewID& candidate) const;
    // The prefix loaded scenes stamp on their scene IDs; Disconnect sets it back to 0.
    SInt32 GetLevelPrefix() const { return m_LevelPrefix; }
    void SetLevelPrefix(SInt32 prefix) { m_LevelPrefix = prefix; }

    SInt32 FindPlayerIndex(const RakNet::SystemAddress& address) const;
    PlayerRecord* FindPlayer(const RakNet::SystemAddress& address);
    bool IsReceivingEnabled(const RakNet::SystemAddress& address, SInt32 group) const;
    bool IsSendingEnabled(const RakNet::SystemAddress& address, SInt32 group) const;
    SInt32 AllocateScopeIndex();

    // A line when the debug level is 1 or more.
    void LogInfo(const std::string& text) const;

    // Client: asks the server for one more batch of view IDs.
    bool RequestViewIDBatch();

    // Script remote procedure calls (the server relays, buffers and replays them). Mode bits 0-1:
    // 0 server, 1 others, 2 all, 3 one player; bit 2: buffered.
    enum RPCMode
    {
        kRPCServer = 0,
        kRPCOthers = 1,
        kRPCAll = 2,
        kRPCPlayer = 3,
        kRPCBuffered = 4,
    };
    // What the buffer keeps is bounded, so that clients cannot grow what the server holds and what
    // it sends every joining player without bound: calls one sender may keep and their bytes, and
    // the bytes of the whole buffer (a joiner's replay is at most that). A buffered call past a
    // bound is relayed but not kept; network instantiations count with the sender's calls. A call
    // longer than kMaxRPCBytes is refused whole, and the peer takes no message longer than
    // kMaxMessageBytes.
    static constexpr size_t kMaxBufferedRPCsPerPlayer = 512;
    static constexpr size_t kMaxBufferedRPCBytesPerPlayer = 1u << 20;
    static constexpr size_t kMaxBufferedRPCBytes = 4u << 20;
    static constexpr size_t kMaxRPCBytes = 64u << 10;
    static constexpr size_t kMaxMessageBytes = 256u << 10;
    void SetRPCInvoker(RPCInvoker invoker) { m_RPCInvoker = std::move(invoker); }
    // Registers a script method name with the peer, arriving calls going to RPCScriptCall.
    void RegisterScriptRPC(const std::string& name);
    void RPCScriptCall(const std::string& name, RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                       RakNet::Time timestamp);
    void RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, UInt32 group,
                  const RakNet::SystemAddress& sender, RakNet::Time timestamp, const RakNet::BitStream& stream);
    void BroadcastRPC(const std::string& name, const RakNet::BitStream& stream, RakNet::PacketPriority priority,
                      const RakNet::SystemAddress& excluded, RakNet::Time timestamp, UInt32 group);
    void RelayRPCToTarget(const std::string& name, const RakNet::BitStream& stream, SInt32 target);
    void AddRPCToBuffer(const std::string& name, SInt32 sender, const NetworkViewID& viewID, UInt32 group,
                        const RakNet::BitStream& stream);
    void SendBufferedRPCs(const PlayerRecord& record);
    // On a client a request to the server; on the server the buffered calls that match leave.
    void RemoveRPCs(SInt32 player, const NetworkViewID& viewID, UInt32 groupMask);
    const std::vector<BufferedRPC>& GetRPCBuffer() const { return m_RPCBuffer; }
    // Bytes of the buffered calls' payloads.
    size_t GetRPCBufferBytes() const;
    // Writes a call's header: view ID, mode bits, and for mode 3 the relay flag and target.
    static bool WriteRPCHeader(RakNet::BitStream& out, const NetworkViewID& viewID, int mode, bool relay,
                               SInt32 target);
    // Sends one script call from this peer (mode 3 targets one player; a client relays it through the
    // server). The call's parameters follow the header in the payload.
    bool SendRPC(const std::string& name, const NetworkViewID& viewID, int mode, SInt32 target,
                 const RakNet::BitStream& parameters);
    // The relay proxy: with it in use a client connects to the proxy instead of the server and a
    // server takes proxied players, whose records are reached through it. No password crosses the
    // proxy: a password-protected server challenges each proxied client, which answers with an
    // HMAC of the challenge keyed by the password.
    void SetUseProxy(bool use, const RakNet::SystemAddress& proxy);
    bool UsesProxy() const { return m_UseProxy; }
    const RakNet::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    // Server: connects to the proxy, which answers the relay port (OnServerInitialized -2, or -1
    // when it has none).
    bool ConnectToProxyAsServer();
    UInt16 GetRelayPort() const { return m_RelayPort; }
    static void WriteRelayHeader(RakNet::BitStream& out, const RakNet::SystemAddress& player);

    // Sees each received packet before the routing; a packet it answers true for is its own.
    using PacketFilter = std::function<bool(RakNet::Packet& packet)>;
    void SetPacketFilter(PacketFilter filter) { m_PacketFilter = std::move(filter); }
    // A message to the scripts through the owner's sink.
    void SendScriptMessage(const char* message, int argument) { SendToScripts(message, argument); }
    // The server's connection limit (0 until a server starts).
    int GetMaximumConnections() const { return m_MaximumConnections; }
    bool UsesNat() const { return m_UseNat; }
    // The NAT facilitator: a change closes the connection to the current one and, when the peer
    // was connected to the previous one, connects to the new one.
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const RakNet::SystemAddress& address) { m_FacilitatorAddress = address; }
    // Keeps this peer reachable for punch-through: connects to the facilitator with the
    // punch-through client attached (a server, or any peer another may ask to meet).
    bool ConnectToFacilitator();
    // A client reaching a server by its GUID: through the facilitator, then straight to the address
    // the punch-through found (0 started, -3 the facilitator could not be asked).
    int ConnectThroughNat(RakNet::RakNetGUID target, const std::string& password);
    void ChangeFacilitator(const RakNet::SystemAddress& address);

    // The connection tester, run each frame while it exists; its answer is the tester status (-1
    // before any). A connection from the tester's address is its connect-back.
    void SetConnectionTester(std::unique_ptr<ConnectionTester> tester)
    {
        m_Tester = std::move(tester);
        if (m_Tester)
            m_Tester->SetDebugLevel(m_DebugLevel);
    }
    ConnectionTester* GetConnectionTester() { return m_Tester.get(); }
    SInt32 GetTesterStatus() const { return m_TesterStatus; }

    // Queues a ping; the session holds a reference until its thread has started on it. One ping
    // thread runs at a time, started by Update.
    void QueuePing(PingTime& record);
    bool IsPingRunning() const { return m_PingRunning; }

    // A NAT connection inside the local network was started now (see Update).
    void StartNatInternalConnect();

    Role GetRole() const { return m_Role; }
    SInt32 GetPlayerID() const { return m_PlayerID; }
    const std::vector<PlayerRecord>& GetPlayers() const { return m_Players; }
    const ViewIDAllocator& GetViewIDAllocator() const { return m_Allocator; }
    ViewIDAllocator& GetViewIDAllocator() { return m_Allocator; }
    RakNet::RakPeer& GetPeer() { return m_Peer; }
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    void SetMinimumFreeViewIDs(SInt32 count) { m_MinimumFreeViewIDs = count; }

    // For the fuzz target and tests: a server role with one player at a fixed address, whose
    // sends all succeed without a socket; and one datagram from that address through the packet
    // routing.
    void InitializeServerForTests();
    void ProcessDatagramForTests(const unsigned char* data, size_t size);
    static RakNet::SystemAddress TestSenderAddress();

private:
    void ProcessPacket(int type);
    void ReceiveRemoveRPCs(const RakNet::SystemAddress& sender);
    bool SendRPCToRecord(const PlayerRecord& record, const std::string& name, const RakNet::BitStream& stream,
                         RakNet::PacketPriority priority, RakNet::Time timestamp);
    void RPCRequestViewIDBatch(const RakNet::SystemAddress& sender);
    void RPCReceiveViewIDBatch(RakNet::BitStream& payload, const RakNet::SystemAddress& sender);
    void ConnectionAccepted();
    void AcceptClient(const RakNet::SystemAddress& relayAddress, RakNet::BitStream* relayedInit,
                      bool passwordProven = false, SInt32 provenVersion = 0);
    void ReceivePasswordAnswer(const RakNet::SystemAddress& client, RakNet::BitStream& answer);
    void AnswerPasswordChallenge();
    void ReceiveRelayed();
    bool SendToRecord(const PlayerRecord& record, const RakNet::BitStream& message,
                      RakNet::PacketReliability reliability);
    void ReceiveProxyInitReply();
    void ReceivePunchthroughResult(int type);
    void ReceiveServerInit();
    void ReceiveStateUpdate(const RakNet::SystemAddress& sender);
    void ExecuteStateUpdate(NetworkViewState& view, UInt8 messageID, const NetworkMessageInfoRecord& info);
    void ConnectionEnded(int type);
    void RemovePlayer(const RakNet::SystemAddress& address);
    void ServerDisconnected(int reason);
    void SendStatePass();
    void SendState(NetworkViewState& view, const RakNet::SystemAddress& target, bool broadcast);
    bool Pack(NetworkViewState& view, RakNet::BitStream& stream, std::vector<UInt8>* newState, const UInt8* previous,
              int previousSize, UInt8 messageID);
    void SendToScripts(const char* message);
    void SendToScripts(const char* message, int argument);
    bool SendWork(const RakNet::SystemAddress& target, RakNet::PacketReliability reliability);
    void LogFull(const std::string& text) const;
    void LogError(const std::string& text) const;
    double Now() const;

    RakNet::RakPeer m_Peer;
    RakNet::Packet* m_Packet = nullptr;
    RakNet::BitStream m_Work;
    Role m_Role = kRoleNone;
    SInt32 m_PlayerID = -1;
    SInt32 m_LastPlayerID = 0;
    SInt32 m_MinimumFreeViewIDs = ViewIDAllocator::kDefaultMinimumFreeIDs;
    bool m_MessagesEnabled = true;
    RakNet::SystemAddress m_ServerAddress;
    // The address Connect reached for: only it may send the server init.
    RakNet::SystemAddress m_ConnectAddress;
    std::vector<PlayerRecord> m_Players;
    std::vector<NetworkViewState*> m_Views;
    std::vector<NetworkViewState*> m_AllViews;
    SInt32 m_LevelPrefix = 0;
    std::vector<bool> m_UsedScopeIndexes;
    ViewIDAllocator m_Allocator;
    UInt32 m_SendGroups = 0;
    SInt32 m_DebugLevel = 0;
    float m_Sendrate = 15.0F;
    double m_LastSendTime = -1.0;
    bool m_NatInternalConnectPending = false;
    double m_NatInternalConnectStart = 0.0;
    ScriptMessageSink m_ScriptMessages;
    Clock m_Clock;
    std::deque<PingTime*> m_PingQueue;
    std::thread m_PingThread;
    std::atomic<bool> m_PingRunning{false};
    std::vector<BufferedRPC> m_RPCBuffer;
    std::unique_ptr<ConnectionTester> m_Tester;
    PacketFilter m_PacketFilter;
    int m_MaximumConnections = 0;
    bool m_UseNat = false;
    RakNet::SystemAddress m_FacilitatorAddress{0, 50005, 0xFFFF};
    RakNet::SystemAddress m_PreviousFacilitatorAddress;
    RakNet::NatPunchthroughClient m_Punchthrough;
    RakNet::RakNetGUID m_NatTarget;
    SInt32 m_TesterStatus = -1;
    RPCInvoker m_RPCInvoker;
    RakNet::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    std::string m_ServerPassword;
    UInt16 m_RelayPort = 0;
    struct PendingChallenge
    {
        RakNet::SystemAddress client;
        unsigned char challenge[16];
        SInt32 version;
    };
    std::vector<PendingChallenge> m_PendingChallenges;
    // The fuzz target's packet has no peer behind it.
    bool m_NoSocket = false;
};
