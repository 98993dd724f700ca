#pragma once
// RakPeer: one endpoint of the networking library: it listens on a UDP port, connects to other
// peers, sends messages with a priority, a reliability kind and an ordering channel, and hands
// received messages out as packets. Its transport is ENet; a network thread behind each peer
// services the socket (acknowledgements, resends, time-outs), and the owner polls Receive on its
// own thread.
//
// A connection is established in two steps: the transport's connect, then a greeting of ours that
// carries the peer's GUID and the password. Only after the greeting does the caller see
// ID_CONNECTION_REQUEST_ACCEPTED (connecting side) or ID_NEW_INCOMING_CONNECTION (listening side);
// a wrong password gives ID_INVALID_PASSWORD, a full server ID_NO_FREE_INCOMING_CONNECTIONS, no
// answer (or no greeting within the greeting time-out, or a refusal for a reason that is none)
// ID_CONNECTION_ATTEMPT_FAILED. An incoming connection that does not greet in time is dropped
// unreported.
//
// The notices of connections (ID_CONNECTION_REQUEST_ACCEPTED to ID_INVALID_PASSWORD, and
// ID_MODIFIED_PACKET) come from this peer only: a message a remote system sends with one of those
// identifiers, timestamped or not, is dropped.
//
// What one remote system can make this peer hold is bounded. Received messages wait for Receive in
// a queue of at most kDefaultReceivedBytes (and kDefaultReceivedBytesPerSystem from any one
// system); past a bound the newly arrived messages of that system are dropped, counted
// (GetDroppedReceivedCount) and reported once through the drop reporter. The peer's own notices of
// connections are always kept. A message longer than the packet limit is neither taken nor sent.
// The bytes this peer has sent and not yet seen delivered are counted per connection
// (GetQueuedBytes), so that a server can hold back what it answers a system that does not keep up.
//
// Tests may make the peer drop a share of the datagrams it receives (SetIncomingLoss): the
// transport's reliability then has to resend, as it would over a lossy link.
//
//   RakPeer server;
//   server.Startup(4, 0);                       // any free port on 127.0.0.1
//   RakPeer client;
//   client.Startup(1, 0);
//   client.Connect("127.0.0.1", server.GetInternalID().port, nullptr, 0);
//   while (Packet* packet = client.Receive()) { ...; client.DeallocatePacket(packet); }
//
// Every method may be called from the owner's thread; the network thread shares the peer's state
// with it under one mutex.

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;
struct _ENetPacket;

namespace RakNet
{
class RakPeer
{
public:
    RakPeer();
    ~RakPeer();
    RakPeer(const RakPeer&) = delete;
    RakPeer& operator=(const RakPeer&) = delete;

    // Listens on the port (0: any free one) of the address (null: 127.0.0.1), accepting at most
    // maxConnections incoming connections. False when the socket cannot be made.
    bool Startup(unsigned short maxConnections, unsigned short port, const char* bindAddress = nullptr);
    // Closes every connection (telling the remote systems, waiting at most blockMilliseconds for
    // that to leave) and stops the network thread.
    void Shutdown(unsigned int blockMilliseconds);
    bool IsActive() const { return m_Host != nullptr; }

    // Starts a connection; the outcome arrives as a packet. False when the address is not valid or
    // the peer is not active.
    bool Connect(const char* host, unsigned short port, const char* password, int passwordLength);
    void CloseConnection(const SystemAddress& target, bool sendNotification);
    bool IsConnected(const SystemAddress& target) const;
    unsigned short NumberOfConnections() const;
    unsigned short GetMaximumNumberOfPeers() const { return m_MaxConnections; }

    // Sends to the target, or with broadcast to every connected system but the target. False when
    // there is no such connection or nothing to send.
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability,
              char orderingChannel, const SystemAddress& target, bool broadcast);

    // The next received packet, or null. Every packet goes back through DeallocatePacket.
    Packet* Receive();
    // Packets received and not yet taken by Receive.
    size_t GetReceivedPacketCount() const;
    void DeallocatePacket(Packet* packet);

    // Bounds of the received queue, counting each message's bytes and kReceivedPacketCost for its
    // record: all systems together, and any one system.
    static constexpr size_t kDefaultReceivedBytes = 16u << 20;
    static constexpr size_t kDefaultReceivedBytesPerSystem = 4u << 20;
    static constexpr size_t kReceivedPacketCost = 64;
    void SetReceivedQueueLimits(size_t totalBytes, size_t perSystemBytes);
    // Bytes the received queue holds now, by the count above.
    size_t GetReceivedQueueBytes() const;
    // Messages dropped because the received queue was full.
    uint64_t GetDroppedReceivedCount() const { return m_DroppedReceived; }
    // Told once per Startup, on the thread that calls Receive, when the first message is dropped
    // for a full queue; the standard error stream by default.
    using DropReporter = std::function<void(const std::string& text)>;
    void SetDropReporter(DropReporter reporter);

    // The longest message this peer takes or sends; kDefaultMaximumPacketSize unless set (before or
    // after Startup). The transport holds at most twice this much of a system's incomplete messages.
    static constexpr size_t kDefaultMaximumPacketSize = 8u << 20;
    void SetMaximumPacketSize(size_t bytes);
    size_t GetMaximumPacketSize() const;

    // Bytes sent to the system (or all systems) that the transport still holds: not yet
    // acknowledged for a reliable message, not yet sent for another.
    size_t GetQueuedBytes(const SystemAddress& target) const;
    size_t GetTotalQueuedBytes() const;

    // The address this peer listens on (127.0.0.1 and its port), or unassigned when not active.
    SystemAddress GetInternalID() const;
    // This peer's address as the connected systems see it; on loopback the same.
    SystemAddress GetExternalID(const SystemAddress& target) const;
    // The GUID of a connected system, or this peer's own for the unassigned address.
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    RakNetGUID GetMyGUID() const { return m_Guid; }

    void SetIncomingPassword(const char* password, int length);
    std::string GetIncomingPassword() const;
    // The peer keeps no key material; nothing to disable.
    void DisableSecurity() {}
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }

    // Remote procedure calls by name. A call travels as an ID_RPC packet: the id byte, the name
    // (uint8 length and bytes), the payload's bit count (uint32) and the payload. A call with a
    // timestamp is prefixed by ID_TIMESTAMP and the sender's uint64 milliseconds; a call through a
    // relay has the relay's header bytes in front of everything. Its handler gets the payload, the
    // sender and the sender's timestamp (the receiver's clock for a call without one).
    using RPCHandler = std::function<void(BitStream& payload, const SystemAddress& sender, Time timestamp)>;
    void RegisterAsRemoteProcedureCall(const std::string& name, RPCHandler handler);
    bool IsRemoteProcedureCallRegistered(const std::string& name) const { return m_RPCs.count(name) != 0; }
    bool RPC(const std::string& name, const BitStream& payload, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& target, bool broadcast);
    bool RPC(const std::string& name, const BitStream& payload, PacketPriority priority, PacketReliability reliability,
             char orderingChannel, const SystemAddress& target, bool broadcast, Time timestamp,
             const BitStream* relayHeader);
    // The message RPC sends, for a caller that sends it some other way.
    static bool WriteRPCMessage(const std::string& name, const BitStream& payload, Time timestamp,
                                const BitStream* relayHeader, BitStream& out);
    // Runs the handler an ID_RPC packet names; answers an error text, empty on success.
    std::string HandleRPCPacket(const unsigned char* data, unsigned int length, const SystemAddress& sender);

    // Puts a packet at the end of the received ones, as a plugin reports what it did.
    void PushBackPacket(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid);

    // Drops the given share (0 to 1) of received datagrams, chosen by a generator with the seed.
    void SetIncomingLoss(double share, unsigned int seed);
    // Datagrams dropped so far by SetIncomingLoss.
    uint64_t GetDroppedDatagramCount() const { return m_Dropped; }
    // How long a transport connection may go without completing the greeting before it is dropped
    // (an outgoing one reports ID_CONNECTION_ATTEMPT_FAILED): ten seconds unless a test says less.
    void SetGreetingTimeout(unsigned int milliseconds);

private:
    struct Connection;
    // What the transport holds for one of its peer slots; a sent packet's free callback finds it.
    struct SlotCounters
    {
        RakPeer* owner = nullptr;
        size_t queuedOut = 0;
        size_t receivedBytes = 0;
    };
    struct Received
    {
        Packet* packet;
        int slot; // -1: counted in the total only
        size_t cost;
    };
    static void PacketSent(_ENetPacket* packet);
    void ApplyPacketLimitLocked();
    bool AdmitReceivedLocked(int slot, size_t cost);
    void NetworkThread();
    void ServiceLocked();
    void DropUngreetedLocked();
    void HandleEventLocked(_ENetEvent& event);
    void HandleGreetingLocked(_ENetPeer* peer, const unsigned char* data, size_t length);
    // The peer's own notices: always queued.
    void QueueLocked(unsigned char id, const SystemAddress& from, RakNetGUID guid);
    // A message; slot -1 for one that no system's bound covers.
    void QueueLocked(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid,
                     int slot = -1);
    Connection* FindLocked(const SystemAddress& address) const;
    SystemAddress AddressOf(_ENetPeer* peer) const;
    static int Intercept(_ENetHost* host, _ENetEvent* event);

    std::map<std::string, RPCHandler> m_RPCs;
    mutable std::mutex m_Mutex;
    _ENetHost* m_Host = nullptr;
    std::thread m_Thread;
    std::atomic<bool> m_Quit{false};
    std::deque<Received> m_Received;
    size_t m_ReceivedBytes = 0;
    size_t m_ReceivedLimit = kDefaultReceivedBytes;
    size_t m_ReceivedPerSystemLimit = kDefaultReceivedBytesPerSystem;
    std::atomic<uint64_t> m_DroppedReceived{0};
    bool m_DropUnreported = false;
    bool m_DropReported = false;
    DropReporter m_DropReporter;
    size_t m_MaximumPacketSize = kDefaultMaximumPacketSize;
    std::unique_ptr<SlotCounters[]> m_Slots;
    size_t m_TotalQueuedOut = 0;
    std::vector<std::unique_ptr<Connection>> m_Connections;
    unsigned short m_MaxConnections = 0;
    std::string m_Password;
    RakNetGUID m_Guid;
    bool m_OccasionalPing = false;
    Time m_GreetingTimeout = 10000;
    double m_Loss = 0.0;
    std::atomic<uint64_t> m_Dropped{0};
    std::mt19937 m_LossRandom;
};
} // namespace RakNet
