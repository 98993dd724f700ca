/*
 * Drives an ENet host from a background thread and turns its events into packets that the owner
 * polls for. NetworkThread repeatedly calls ServiceLocked; HandleEventLocked uses greeting
 * messages to establish a connection and copies other accepted messages through QueueLocked into
 * m_Received, which Receive empties. Send, Connect and the like work on the same host from the
 * caller's thread, so m_Mutex guards the host, connections, queue and byte counters, and methods
 * ending in Locked expect it to be held. The remote procedure calls are ordinary messages sent
 * through Send; the owner hands received ones to HandleRPCPacket.
 */
#include "Platform/RakNet/RakPeer.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace RakNet
{
namespace
{
// ENet channels: one per ordering channel for ordered messages, one per ordering channel for
// sequenced ones, one for unordered messages, one for the greeting.
constexpr int kSequencedChannelBase = kOrderingChannelCount;
// With N ordering channels, ordered messages use channels 0 to N-1, sequenced ones N to 2N-1,
// unordered ones 2N and the greeting 2N+1, so 2N+2 channels are requested. Both sides must agree
// on this layout, since a message is recognised as a greeting by its channel number alone.
constexpr int kUnorderedChannel = 2 * kOrderingChannelCount;
constexpr int kGreetingChannel = kUnorderedChannel + 1;
constexpr int kChannelCount = kGreetingChannel + 1;

enum GreetingKind : unsigned char
{
    kHello = 1,   // guid, password bytes
    kWelcome = 2, // guid
    kRefuse = 3,  // reason (a message identifier)
};
// Disconnect data that tells a notice from a lost connection.
constexpr enet_uint32 kNotifiedDisconnect = 1;
// A greeting carries at most this many password bytes.
constexpr size_t kMaxPasswordLength = 256;

// ENet is initialised once for the whole process, however many peers are started.
std::once_flag g_EnetInitialized;
// The peer whose host the current thread is servicing. Intercept is a static callback and finds
// its peer here; it is thread-local because several peers may be serviced by their own threads at
// the same time.
thread_local RakPeer* t_ServicingPeer = nullptr;

// Writes the most significant byte first, whatever the byte order of the machine: 0x0102 gives six
// zero bytes, then 1 and 2. ReadU64 must stay its exact inverse, because GUIDs cross the network
// in this form.
void WriteU64(unsigned char* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[i] = static_cast<unsigned char>(value);
}

// Needs eight readable bytes at in; the callers check the message length first.
uint64_t ReadU64(const unsigned char* in)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value = value << 8 | in[i];
    return value;
}

// A message of a remote system whose identifier (after a timestamp, when it has one) is one of the
// notices only this peer makes: a connection accepted, failed, refused or ended. Passed on, it
// would let any connected system pose as the transport.
bool PosesAsNotice(const unsigned char* data, size_t length)
{
    // The data must hold at least one byte; the receiving case tests for that before it calls
    // here.
    unsigned char id = data[0];
    // A timestamp prefix is one identifier byte and eight bytes of time, so the real identifier is
    // at index 9 and exists only from ten bytes on.
    if (id == ID_TIMESTAMP && length > 9)
        id = data[9];
    // The range test depends on the order of the identifiers in their enumeration: one inserted
    // between these two becomes a notice that remote systems cannot send.
    return (id >= ID_CONNECTION_REQUEST_ACCEPTED && id <= ID_INVALID_PASSWORD) || id == ID_MODIFIED_PACKET;
}
} // namespace

// The record of one transport connection. Connect makes it for an outgoing connection, the
// transport's connect event for an incoming one. It becomes established through the greeting and
// is erased when the transport reports the end, or at once where the connection is dropped without
// such a report.
struct RakPeer::Connection
{
    // Points into the host's own peer array: it is not freed here and must not be used after the
    // host is destroyed.
    ENetPeer* peer = nullptr;
    SystemAddress address;
    RakNetGUID guid;
    bool established = false;
    bool incoming = false;
    bool refused = false;      // a refusal was reported: the disconnect that follows says nothing
    bool closing = false;      // we closed it: the disconnect that follows says nothing
    // Zero means that the transport has not connected yet, so no greeting is due.
    Time greetingDeadline = 0; // once the transport is connected: the greeting ends by then
    std::string password;      // outgoing: sent with the greeting
};

RakPeer::RakPeer()
{
    std::random_device device;
    // Two 32-bit draws fill 64 bits; clearing the top one keeps the GUID within the range of a
    // signed 64-bit integer.
    m_Guid.g = (static_cast<uint64_t>(device()) << 32 | device()) & 0x7FFFFFFFFFFFFFFFull;
    // A fixed seed makes simulated losses repeat from run to run until SetIncomingLoss gives
    // another.
    m_LossRandom.seed(1);
}

// Shutdown joins the network thread first, so the queue can then be walked without the mutex.
// Packets already taken by Receive are not in the queue and remain the caller's to return.
RakPeer::~RakPeer()
{
    Shutdown(0);
    for (const Received& received : m_Received)
        DeallocatePacket(received.packet);
}

bool RakPeer::Startup(unsigned short maxConnections, unsigned short port, const char* bindAddress)
{
    std::call_once(g_EnetInitialized, [] { enet_initialize(); });
    // A peer that is already running is left as it is; it has to be shut down before it can start
    // on another port.
    if (m_Host != nullptr)
        return false;
    ENetAddress address;
    address.port = port;
    // Takes a numeric address; unlike Connect, this does not resolve host names.
    if (enet_address_set_host_ip(&address, bindAddress != nullptr ? bindAddress : "127.0.0.1") != 0)
        return false;
    // One slot more than the limit, so that a full server can still say it is full.
    ENetHost* host = enet_host_create(&address, static_cast<size_t>(maxConnections) + 1, kChannelCount, 0, 0);
    if (host == nullptr)
        return false;
    host->intercept = &RakPeer::Intercept;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Host = host;
        m_MaxConnections = maxConnections;
        // One entry for each ENet peer slot, found by the peer's offset in host->peers. The array
        // must not move while the host lives, since packets in flight keep pointers into it.
        m_Slots = std::make_unique<SlotCounters[]>(host->peerCount);
        for (size_t slot = 0; slot < host->peerCount; ++slot)
            m_Slots[slot].owner = this;
        m_TotalQueuedOut = 0;
        // Clearing both flags lets a restarted peer report its first dropped message again.
        m_DropUnreported = false;
        m_DropReported = false;
        // A new host has ENet's own limits, so a size set before Startup takes effect here.
        ApplyPacketLimitLocked();
    }
    // An earlier Shutdown left this true; it must be cleared before the thread starts, or the
    // thread would end at once.
    m_Quit = false;
    m_Thread = std::thread([this] { NetworkThread(); });
    return true;
}

void RakPeer::Shutdown(unsigned int blockMilliseconds)
{
    if (m_Host == nullptr)
        return;
    // The thread is joined before the mutex is taken: it needs the mutex on each pass, so joining
    // while holding it could wait for ever.
    m_Quit = true;
    if (m_Thread.joinable())
        m_Thread.join();
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A connection still being made has nobody to tell: it goes at once, not after the wait.
    for (auto connection = m_Connections.begin(); connection != m_Connections.end();)
    {
        if ((*connection)->established)
        {
            (*connection)->closing = true;
            // This only queues the disconnect. The record stays until the other side acknowledges
            // it, which is what the loop below waits for.
            enet_peer_disconnect((*connection)->peer, kNotifiedDisconnect);
            ++connection;
        }
        else
        {
            // A reset sends nothing and raises no event, so the record has to be erased here.
            enet_peer_reset((*connection)->peer);
            connection = m_Connections.erase(connection);
        }
    }
    // This thread now does the servicing in place of the joined one, so simulated loss keeps
    // applying to the acknowledgements.
    t_ServicingPeer = this;
    const Time end = GetTime() + blockMilliseconds;
    // Sends the queued disconnects even when the wait is 0 and the loop below does not run.
    enet_host_flush(m_Host);
    // Disconnect events erase their records, so the loop ends early once all systems have
    // answered. The mutex stays held throughout, and calls that need it from other threads wait as
    // long.
    while (!m_Connections.empty() && GetTime() < end)
    {
        ServiceLocked();
        RakSleep(1);
    }
    t_ServicingPeer = nullptr;
    m_Connections.clear();
    // Destroying the host frees the packets it still held: their counts go with them.
    enet_host_destroy(m_Host);
    m_Host = nullptr;
    // Packets not yet received outlive the slots. With slot -1, Receive takes their cost off the
    // total alone and does not index the array released below.
    for (Received& received : m_Received)
        received.slot = -1;
    // Released after the host, because destroying the host runs PacketSent, which still writes to
    // these counters.
    m_Slots.reset();
}

// Servicing does not block, so the loop polls. It sleeps after releasing the mutex, which gives
// the owner's calls a chance to take it between passes.
void RakPeer::NetworkThread()
{
    while (!m_Quit)
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            t_ServicingPeer = this;
            ServiceLocked();
            t_ServicingPeer = nullptr;
        }
        RakSleep(1);
    }
}

void RakPeer::ServiceLocked()
{
    ENetEvent event;
    // A timeout of 0 returns at once; the loop goes on until no event is left, so one pass handles
    // everything that has arrived.
    while (m_Host != nullptr && enet_host_service(m_Host, &event, 0) > 0)
        HandleEventLocked(event);
    if (m_Host == nullptr)
        return;
    DropUngreetedLocked();
    // Sends what the handlers have just queued, such as a welcome or a refusal, without waiting
    // for the next pass.
    enet_host_flush(m_Host);
}

void RakPeer::DropUngreetedLocked()
{
    // A transport connection that never completes the greeting would keep its slot (an incoming
    // one) or keep the caller waiting for an outcome (an outgoing one) for as long as the other
    // side answers the transport's pings.
    const Time now = GetTime();
    for (auto connection = m_Connections.begin(); connection != m_Connections.end();)
    {
        Connection& c = **connection;
        // A deadline of 0 leaves a connection still being made to the transport's own timeout.
        // With the default of 10000 ms, one that connected at time 5000 is kept through 14999 and
        // dropped at 15000.
        if (c.established || c.greetingDeadline == 0 || now < c.greetingDeadline)
        {
            ++connection;
            continue;
        }
        // An incoming connection was never announced to the owner, and a refused one has already
        // had its notice, so neither is reported here.
        if (!c.incoming && !c.refused && !c.closing)
            QueueLocked(ID_CONNECTION_ATTEMPT_FAILED, c.address, c.guid);
        // Dropping at once raises no local disconnect event, hence the erase that follows.
        enet_peer_disconnect_now(c.peer, 0);
        connection = m_Connections.erase(connection);
    }
}

// ENet calls this for each datagram it receives, before parsing it. Returning 1 marks the datagram
// as handled, so ENet ignores it as if it had been lost; 0 lets it through.
int RakPeer::Intercept(_ENetHost*, _ENetEvent*)
{
    RakPeer* self = t_ServicingPeer;
    if (self == nullptr || self->m_Loss <= 0.0)
        return 0;
    std::uniform_real_distribution<double> share(0.0, 1.0);
    // The draw lies in [0, 1): a loss of 0.25 drops about a quarter of the datagrams, and a loss
    // of 1 drops all of them.
    if (share(self->m_LossRandom) >= self->m_Loss)
        return 0;
    ++self->m_Dropped;
    return 1;
}

// The systemIndex is the peer's position in the host's array, the same number that indexes
// m_Slots. The host must exist.
SystemAddress RakPeer::AddressOf(ENetPeer* peer) const
{
    SystemAddress address;
    address.binaryAddress = peer->address.host;
    address.port = peer->address.port;
    address.systemIndex = static_cast<uint16_t>(peer - m_Host->peers);
    return address;
}

void RakPeer::HandleEventLocked(ENetEvent& event)
{
    // Records are matched by ENet peer and not by address, since an old and a new connection can
    // share an address.
    auto found = std::find_if(m_Connections.begin(), m_Connections.end(),
                              [&](const std::unique_ptr<Connection>& c) { return c->peer == event.peer; });
    switch (event.type)
    {
        case ENET_EVENT_TYPE_CONNECT:
        {
            // Connect stores its record before it releases the mutex, so a peer without a record
            // must have connected from outside.
            if (found == m_Connections.end())
            {
                auto connection = std::make_unique<Connection>();
                connection->peer = event.peer;
                connection->address = AddressOf(event.peer);
                connection->incoming = true;
                connection->greetingDeadline = GetTime() + m_GreetingTimeout;
                m_Connections.push_back(std::move(connection));
            }
            else
            {
                // Our own connect went through: greet with our GUID and the password.
                Connection& connection = **found;
                // The greeting time starts when the transport has connected, not when Connect was
                // called.
                connection.greetingDeadline = GetTime() + m_GreetingTimeout;
                // One byte of kind, eight of GUID, then the password without a terminator: a
                // password of three bytes makes a hello of 12. The receiver derives the password's
                // length from the message length.
                std::vector<unsigned char> hello(9 + connection.password.size(), 0);
                hello[0] = kHello;
                WriteU64(&hello[1], m_Guid.g);
                std::memcpy(hello.data() + 9, connection.password.data(), connection.password.size());
                ENetPacket* packet = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
                // A result of 0 hands the packet over to ENet, which then frees it.
                if (packet != nullptr && enet_peer_send(event.peer, kGreetingChannel, packet) == 0)
                    break;
                // Not sent (a server that took fewer channels than the greeting's): the packet is
                // still ours, and no greeting can ever complete.
                if (packet != nullptr)
                    enet_packet_destroy(packet);
                QueueLocked(ID_CONNECTION_ATTEMPT_FAILED, connection.address, connection.guid);
                // This raises no event either, so the failure is queued and the record erased by
                // hand. The connection reference is dead after the erase.
                enet_peer_disconnect_now(event.peer, 0);
                m_Connections.erase(found);
            }
            break;
        }
        case ENET_EVENT_TYPE_RECEIVE:
        {
            if (found != m_Connections.end())
            {
                Connection& connection = **found;
                // Greeting messages are consumed here and do not reach the owner. Messages on the
                // other channels are ignored until the greeting has established the connection.
                if (event.channelID == kGreetingChannel)
                    HandleGreetingLocked(event.peer, event.packet->data, event.packet->dataLength);
                else if (connection.established && event.packet->dataLength > 0 &&
                         !PosesAsNotice(event.packet->data, event.packet->dataLength))
                    QueueLocked(event.packet->data, event.packet->dataLength, connection.address, connection.guid,
                                static_cast<int>(event.peer - m_Host->peers));
            }
            // ENet passes ownership of a received packet to us. QueueLocked has made its own copy,
            // so the packet is freed whether the message was queued or ignored.
            enet_packet_destroy(event.packet);
            break;
        }
        case ENET_EVENT_TYPE_DISCONNECT:
        {
            if (found == m_Connections.end())
                break;
            const Connection& connection = **found;
            // The order of the cases decides the notice: silence when we closed or were refused; a
            // notification or a loss when established; a failed attempt for an outgoing
            // connection. An incoming one that never finished its greeting ends silently.
            if (!connection.closing && !connection.refused)
            {
                // A timeout carries 0 as its data and is therefore reported as a lost connection.
                if (connection.established)
                    QueueLocked(event.data == kNotifiedDisconnect ? ID_DISCONNECTION_NOTIFICATION : ID_CONNECTION_LOST,
                                connection.address, connection.guid);
                else if (!connection.incoming)
                    QueueLocked(ID_CONNECTION_ATTEMPT_FAILED, connection.address, connection.guid);
            }
            m_Connections.erase(found);
            break;
        }
        default: break;
    }
}

// Settles a connection from its greeting messages. The tests on incoming and established let each
// side act only on the kinds meant for it, and only once; anything else is ignored.
void RakPeer::HandleGreetingLocked(ENetPeer* peer, const unsigned char* data, size_t length)
{
    auto found = std::find_if(m_Connections.begin(), m_Connections.end(),
                              [&](const std::unique_ptr<Connection>& c) { return c->peer == peer; });
    if (found == m_Connections.end() || length < 1)
        return;
    Connection& connection = **found;
    // The disconnect is the delayed kind, so the queued refusal leaves first and the other side
    // learns the reason. Setting closing keeps the later disconnect event silent and stops a
    // second hello from being handled.
    const auto refuse = [&](unsigned char reason) {
        const unsigned char refusal[2] = {kRefuse, reason};
        enet_peer_send(peer, kGreetingChannel, enet_packet_create(refusal, 2, ENET_PACKET_FLAG_RELIABLE));
        connection.closing = true;
        enet_peer_disconnect_later(peer, kNotifiedDisconnect);
    };
    if (data[0] == kHello && connection.incoming && !connection.established && !connection.closing)
    {
        // Nine bytes are the least: kind and GUID with an empty password. At most 265 pass, which
        // is 9 plus 256. The first test also keeps length - 9 from wrapping around.
        if (length < 9 || length - 9 > kMaxPasswordLength)
            return refuse(ID_MODIFIED_PACKET);
        connection.guid.g = ReadU64(&data[1]);
        // The connection being greeted is not established yet and so not counted: with a limit of
        // 4, the fourth is accepted and the fifth refused. Outgoing connections and closing ones
        // not yet gone count too.
        const size_t established =
            static_cast<size_t>(std::count_if(m_Connections.begin(), m_Connections.end(),
                                              [](const std::unique_ptr<Connection>& c) { return c->established; }));
        if (established >= m_MaxConnections)
            return refuse(ID_NO_FREE_INCOMING_CONNECTIONS);
        // The string is built with an explicit length, so zero bytes in a password are compared as
        // well.
        if (m_Password != std::string(reinterpret_cast<const char*>(data + 9), length - 9))
            return refuse(ID_INVALID_PASSWORD);
        connection.established = true;
        unsigned char welcome[9] = {kWelcome};
        WriteU64(&welcome[1], m_Guid.g);
        enet_peer_send(peer, kGreetingChannel, enet_packet_create(welcome, sizeof(welcome), ENET_PACKET_FLAG_RELIABLE));
        QueueLocked(ID_NEW_INCOMING_CONNECTION, connection.address, connection.guid);
    }
    else if (data[0] == kWelcome && !connection.incoming && !connection.established && length >= 9)
    {
        // The server's GUID becomes known only here; an attempt that fails earlier is reported
        // with the record's initial GUID.
        connection.guid.g = ReadU64(&data[1]);
        connection.established = true;
        QueueLocked(ID_CONNECTION_REQUEST_ACCEPTED, connection.address, connection.guid);
    }
    else if (data[0] == kRefuse && !connection.incoming && !connection.established && length >= 2)
    {
        // The reason is the server's word: only a reason for a refusal is passed on, anything
        // else (an acceptance, a disconnection, a message) is a failed attempt.
        connection.refused = true;
        const unsigned char reason = data[1];
        const bool known = reason == ID_NO_FREE_INCOMING_CONNECTIONS || reason == ID_INVALID_PASSWORD ||
                           reason == ID_MODIFIED_PACKET || reason == ID_CONNECTION_BANNED;
        QueueLocked(known ? reason : static_cast<unsigned char>(ID_CONNECTION_ATTEMPT_FAILED), connection.address,
                    connection.guid);
    }
}

void RakPeer::QueueLocked(unsigned char id, const SystemAddress& from, RakNetGUID guid)
{
    // The slot defaults to -1, which skips the admission test; a full queue cannot swallow a
    // connection's outcome.
    QueueLocked(&id, 1, from, guid);
}

// Tests both bounds before anything is allocated. A 1000-byte message costs 1064, so the default
// 4194304 bytes per system hold 3942 of them (4194288) and the next is dropped. Reaching a bound
// exactly is allowed.
bool RakPeer::AdmitReceivedLocked(int slot, size_t cost)
{
    const bool systemFull = slot >= 0 && m_Slots[slot].receivedBytes + cost > m_ReceivedPerSystemLimit;
    if (!systemFull && m_ReceivedBytes + cost <= m_ReceivedLimit)
        return true;
    ++m_DroppedReceived;
    // Only a drop before the first report asks for one; Receive makes the report later, on its
    // caller's thread.
    if (!m_DropReported)
        m_DropUnreported = true;
    return false;
}

void RakPeer::QueueLocked(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid,
                          int slot)
{
    const size_t cost = length + kReceivedPacketCost;
    if (slot >= 0 && !AdmitReceivedLocked(slot, cost))
        return;
    // The packet and its bytes belong to the queue until Receive hands them out, and then to the
    // caller until DeallocatePacket.
    auto* packet = new Packet;
    packet->systemAddress = from;
    packet->guid = guid;
    packet->length = static_cast<unsigned int>(length);
    packet->bitSize = static_cast<unsigned int>(length * 8);
    packet->data = new unsigned char[length];
    std::memcpy(packet->data, data, length);
    // Slot and cost are kept with the packet so that Receive gives back exactly what was added
    // here.
    m_Received.push_back({packet, slot, cost});
    m_ReceivedBytes += cost;
    if (slot >= 0)
        m_Slots[slot].receivedBytes += cost;
}

void RakPeer::PushBackPacket(const unsigned char* data, size_t length, const SystemAddress& from, RakNetGUID guid)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // No slot is given, so the packet is added even when the queue is full, though its bytes count
    // in the total.
    QueueLocked(data, length, from, guid);
}

// Returns null when no record matches. The pointer is valid only while the mutex is held, because
// the network thread may erase the record afterwards.
RakPeer::Connection* RakPeer::FindLocked(const SystemAddress& address) const
{
    // A system may have a connection that is closing beside a new one: the new one is the one meant.
    Connection* closing = nullptr;
    for (const auto& connection : m_Connections)
        if (connection->address == address)
        {
            if (!connection->closing)
                return connection.get();
            closing = connection.get();
        }
    return closing;
}

bool RakPeer::Connect(const char* host, unsigned short port, const char* password, int passwordLength)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host == nullptr || host == nullptr || passwordLength < 0 ||
        static_cast<size_t>(passwordLength) > kMaxPasswordLength)
        return false;
    ENetAddress address;
    if (enet_address_set_host(&address, host) != 0)
        return false;
    address.port = port;
    SystemAddress target;
    target.binaryAddress = address.host;
    target.port = port;
    if (Connection* existing = FindLocked(target))
    {
        // This also covers an attempt still in progress: it goes on undisturbed, and the caller
        // gets the notice in place of a second connection.
        if (!existing->closing)
        {
            QueueLocked(ID_ALREADY_CONNECTED, target, UNASSIGNED_RAKNET_GUID);
            return true;
        }
        // A connection we closed that the other side has not yet acknowledged: a new one replaces
        // it rather than waiting for the transport to give up on it.
        const auto found = std::find_if(m_Connections.begin(), m_Connections.end(),
                                        [&](const std::unique_ptr<Connection>& c) { return c.get() == existing; });
        // A reset frees the transport's slot at once and without an event, so the record must go
        // with it.
        enet_peer_reset(existing->peer);
        m_Connections.erase(found);
    }
    // Null when the host has no free peer slot left.
    ENetPeer* peer = enet_host_connect(m_Host, &address, kChannelCount, 0);
    if (peer == nullptr)
        return false;
    // About twelve attempts half a second apart before the attempt counts as failed.
    enet_peer_timeout(peer, 32, 3000, 6000);
    auto connection = std::make_unique<Connection>();
    connection->peer = peer;
    connection->address = AddressOf(peer);
    // The password goes with the greeting once the transport is connected.
    connection->password.assign(password != nullptr ? password : "", password != nullptr ? passwordLength : 0);
    // The record must be in the list before the mutex is released, or the connect event would be
    // taken for an incoming connection.
    m_Connections.push_back(std::move(connection));
    return true;
}

// Closing an unknown connection, or one already closing, does nothing. The owner gets no notice of
// a connection it closes itself.
void RakPeer::CloseConnection(const SystemAddress& target, bool sendNotification)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto found = std::find_if(m_Connections.begin(), m_Connections.end(),
                                    [&](const std::unique_ptr<Connection>& c) { return c->address == target; });
    if (found == m_Connections.end() || (*found)->closing)
        return;
    Connection& connection = **found;
    connection.closing = true;
    // The delayed disconnect lets messages already queued go out first; the record stays, marked
    // as closing, until the transport reports the end.
    if (sendNotification && connection.established)
        enet_peer_disconnect_later(connection.peer, kNotifiedDisconnect);
    else
    {
        // The transport reports no disconnection for a connection it drops at once (nor for one
        // still being made): its record goes now, or it would stay with a slot that another
        // connection takes next.
        enet_peer_disconnect_now(connection.peer, 0);
        m_Connections.erase(found);
    }
}

bool RakPeer::IsConnected(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Connection* connection = FindLocked(target);
    return connection != nullptr && connection->established && !connection->closing;
}

unsigned short RakPeer::NumberOfConnections() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return static_cast<unsigned short>(std::count_if(m_Connections.begin(), m_Connections.end(),
                                                     [](const auto& c) { return c->established && !c->closing; }));
}

bool RakPeer::Send(const char* data, int length, PacketPriority, PacketReliability reliability, char orderingChannel,
                   const SystemAddress& target, bool broadcast)
{
    // GetMaximumPacketSize takes the mutex itself, so it has to be called before the lock below:
    // the mutex is not recursive.
    if (data == nullptr || length <= 0 || static_cast<size_t>(length) > GetMaximumPacketSize())
        return false;
    // The cast keeps the channel from being negative where char is signed: -1 becomes 255 before
    // the remainder is taken.
    const int ordering = static_cast<unsigned char>(orderingChannel) % kOrderingChannelCount;
    enet_uint32 flags = 0;
    int channel = kUnorderedChannel;
    switch (reliability)
    {
        case UNRELIABLE: flags = ENET_PACKET_FLAG_UNSEQUENCED; break;
        // With no flags ENet sends unreliably but in sequence, dropping messages that arrive late.
        // Each ordering channel has its own ENet channel, so they do not hold one another up.
        case UNRELIABLE_SEQUENCED: channel = kSequencedChannelBase + ordering; break;
        // ENet delivers reliable messages of one channel in order, so RELIABLE messages are in
        // fact ordered among themselves on the unordered channel.
        case RELIABLE: flags = ENET_PACKET_FLAG_RELIABLE; break;
        case RELIABLE_ORDERED:
        // Sequenced reliable messages are treated as ordered ones: older messages are delivered,
        // not skipped.
        case RELIABLE_SEQUENCED:
            flags = ENET_PACKET_FLAG_RELIABLE;
            channel = ordering;
            break;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_Host == nullptr)
        return false;
    bool sent = false;
    for (const auto& connection : m_Connections)
    {
        if (!connection->established || connection->closing)
            continue;
        // The target is the one system left out of a broadcast, and otherwise the only one sent
        // to.
        if (broadcast ? connection->address == target : connection->address != target)
            continue;
        // Each connection gets a packet of its own, because a packet's userData can name only one
        // slot to charge.
        ENetPacket* packet = enet_packet_create(data, static_cast<size_t>(length), flags);
        if (packet == nullptr)
            continue;
        if (enet_peer_send(connection->peer, static_cast<enet_uint8>(channel), packet) != 0)
        {
            // A failed send leaves the packet ours. Its callback is not set yet, so freeing it
            // does not subtract bytes that were never counted.
            enet_packet_destroy(packet);
            continue;
        }
        // Counted from now until the transport lets the packet go.
        SlotCounters& slot = m_Slots[connection->peer - m_Host->peers];
        packet->userData = &slot;
        packet->freeCallback = &RakPeer::PacketSent;
        slot.queuedOut += packet->dataLength;
        m_TotalQueuedOut += packet->dataLength;
        sent = true;
    }
    // A broadcast that leaves nobody out succeeds even with no system connected; one with an
    // excluded target needs at least one other recipient.
    return sent || (broadcast && target.IsUnassigned());
}

// ENet calls this as it frees a packet, whether that was delivered, sent or discarded with its
// connection. It must not lock: the thread inside ENet already holds the mutex, and locking again
// would deadlock.
void RakPeer::PacketSent(ENetPacket* packet)
{
    // Called inside the transport, which this peer only ever calls under its mutex.
    auto* slot = static_cast<SlotCounters*>(packet->userData);
    slot->queuedOut -= packet->dataLength;
    slot->owner->m_TotalQueuedOut -= packet->dataLength;
}

size_t RakPeer::GetQueuedBytes(const SystemAddress& target) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Connection* connection = FindLocked(target);
    // An unknown address gives 0, the same as a connection with nothing queued.
    return connection != nullptr && m_Host != nullptr ? m_Slots[connection->peer - m_Host->peers].queuedOut : 0;
}

size_t RakPeer::GetTotalQueuedBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_TotalQueuedOut;
}

// Takes the oldest packet, or returns null without waiting. Giving its cost back makes room for
// new messages.
Packet* RakPeer::Receive()
{
    Packet* packet = nullptr;
    std::string report;
    // Text and reporter are copied under the mutex but used after it is released, so a reporter
    // may call this peer's methods without a deadlock.
    DropReporter reporter;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_DropUnreported)
        {
            m_DropUnreported = false;
            m_DropReported = true;
            report = "Messages to the network peer on port " +
                     std::to_string(m_Host != nullptr ? m_Host->address.port : 0) +
                     " arrive faster than they are handled: past its received queue of " +
                     std::to_string(m_ReceivedLimit) + " bytes (" + std::to_string(m_ReceivedPerSystemLimit) +
                     " from one system) new ones are dropped. Later drops are counted, not logged.";
            reporter = m_DropReporter;
        }
        if (!m_Received.empty())
        {
            const Received received = m_Received.front();
            m_Received.pop_front();
            m_ReceivedBytes -= received.cost;
            // The cost goes back to the slot it was charged to, even if that connection has ended
            // meanwhile.
            if (received.slot >= 0)
                m_Slots[received.slot].receivedBytes -= received.cost;
            packet = received.packet;
        }
    }
    if (!report.empty())
    {
        if (reporter)
            reporter(report);
        else
            std::fprintf(stderr, "%s\n", report.c_str());
    }
    return packet;
}

size_t RakPeer::GetReceivedQueueBytes() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_ReceivedBytes;
}

// Lower limits do not remove packets already queued; they only refuse new messages until Receive
// has brought the count down.
void RakPeer::SetReceivedQueueLimits(size_t totalBytes, size_t perSystemBytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_ReceivedLimit = totalBytes;
    m_ReceivedPerSystemLimit = perSystemBytes;
}

void RakPeer::SetDropReporter(DropReporter reporter)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // An empty function brings back the output to the standard error stream.
    m_DropReporter = std::move(reporter);
}

void RakPeer::SetMaximumPacketSize(size_t bytes)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_MaximumPacketSize = bytes;
    ApplyPacketLimitLocked();
}

size_t RakPeer::GetMaximumPacketSize() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_MaximumPacketSize;
}

// Does nothing without a host; Startup calls it again once there is one.
void RakPeer::ApplyPacketLimitLocked()
{
    if (m_Host == nullptr)
        return;
    m_Host->maximumPacketSize = m_MaximumPacketSize;
    // A system's messages that are still arriving in fragments, or wait for an earlier one.
    m_Host->maximumWaitingData = std::max<size_t>(2 * m_MaximumPacketSize, 1u << 20);
}

size_t RakPeer::GetReceivedPacketCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Received.size();
}

// Uses no state of the peer, so a packet can still be returned after Shutdown. Null is ignored.
void RakPeer::DeallocatePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}

SystemAddress RakPeer::GetInternalID() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    SystemAddress address;
    if (m_Host == nullptr)
        return address;
    // Read from the host and not from the arguments of Startup.
    address.binaryAddress = m_Host->address.host;
    address.port = m_Host->address.port;
    address.systemIndex = 0;
    return address;
}

SystemAddress RakPeer::GetExternalID(const SystemAddress&) const
{
    return GetInternalID();
}

RakNetGUID RakPeer::GetGuidFromSystemAddress(const SystemAddress& address) const
{
    // The peer's own GUID is set in the constructor and not changed later, so it is read without
    // the mutex.
    if (address.IsUnassigned())
        return m_Guid;
    std::lock_guard<std::mutex> lock(m_Mutex);
    const Connection* connection = FindLocked(address);
    return connection != nullptr ? connection->guid : UNASSIGNED_RAKNET_GUID;
}

void RakPeer::SetIncomingPassword(const char* password, int length)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // A null password or a length of 0 or less means an empty password, which a hello matches only
    // by carrying no password bytes. Connections already established are not checked again.
    m_Password.assign(password != nullptr && length > 0 ? password : "",
                      password != nullptr && length > 0 ? length : 0);
}

std::string RakPeer::GetIncomingPassword() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Password;
}

void RakPeer::SetGreetingTimeout(unsigned int milliseconds)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Applies to connections whose transport connects from now on; deadlines already set stay as
    // they are.
    m_GreetingTimeout = milliseconds;
}

void RakPeer::SetIncomingLoss(double share, unsigned int seed)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Loss = share;
    // Seeding again restarts the sequence of draws, so a test can repeat it. The count of dropped
    // datagrams is not reset.
    m_LossRandom.seed(seed);
}
} // namespace RakNet

namespace RakNet
{
// A second registration under the same name replaces the first. The map is not under the mutex and
// the network thread does not use it, so registering and handling calls belong on one thread.
void RakPeer::RegisterAsRemoteProcedureCall(const std::string& name, RPCHandler handler)
{
    m_RPCs[name] = std::move(handler);
}

bool RakPeer::RPC(const std::string& name, const BitStream& payload, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast)
{
    // A timestamp of 0 stands for none, so no prefix is written.
    return RPC(name, payload, priority, reliability, orderingChannel, target, broadcast, 0, nullptr);
}

bool RakPeer::WriteRPCMessage(const std::string& name, const BitStream& payload, Time timestamp,
                              const BitStream* relayHeader, BitStream& out)
{
    // Cleared before the name is checked, so a failure does not leave an earlier message in out.
    out.Reset();
    // The length travels in one byte, hence the bound of 255; an empty name is refused too.
    if (name.empty() || name.size() > 255)
        return false;
    if (relayHeader != nullptr)
        out.WriteBits(relayHeader->GetData(), relayHeader->GetNumberOfBitsUsed(), false);
    if (timestamp != 0)
    {
        out.Write(static_cast<unsigned char>(ID_TIMESTAMP));
        out.Write(static_cast<uint64_t>(timestamp));
    }
    out.Write(static_cast<unsigned char>(ID_RPC));
    out.Write(static_cast<uint8_t>(name.size()));
    out.WriteBytes(name.data(), name.size());
    // The payload is counted in bits because it need not end on a byte boundary, while the
    // transport carries whole bytes. For 12 bits the receiver would otherwise see 16 and could not
    // tell the last four as padding.
    out.Write(static_cast<uint32_t>(payload.GetNumberOfBitsUsed()));
    out.WriteBits(payload.GetData(), payload.GetNumberOfBitsUsed(), false);
    return true;
}

bool RakPeer::RPC(const std::string& name, const BitStream& payload, PacketPriority priority,
                  PacketReliability reliability, char orderingChannel, const SystemAddress& target, bool broadcast,
                  Time timestamp, const BitStream* relayHeader)
{
    BitStream message;
    if (!WriteRPCMessage(name, payload, timestamp, relayHeader, message))
        return false;
    return Send(reinterpret_cast<const char*>(message.GetData()), static_cast<int>(message.GetNumberOfBytesUsed()),
                priority, reliability, orderingChannel, target, broadcast);
}

// Expects the packet to begin with ID_TIMESTAMP or ID_RPC. Each length is checked against what is
// left of the message before it is used, and the handler runs only when all of them fit.
std::string RakPeer::HandleRPCPacket(const unsigned char* data, unsigned int length, const SystemAddress& sender)
{
    BitStream message(data, length);
    unsigned char id = 0;
    Time timestamp = 0;
    bool stamped = false;
    if (length > 0 && data[0] == ID_TIMESTAMP)
    {
        uint64_t time = 0;
        // Reads the timestamp's identifier and value, so that the next read finds ID_RPC with or
        // without the prefix.
        if (!message.Read(id) || !message.Read(time))
            return "Malformed remote procedure call";
        timestamp = time;
        stamped = true;
    }
    uint8_t nameLength = 0;
    // The name length is compared with the whole bytes still unread, before the string is filled
    // from them.
    if (!message.Read(id) || id != ID_RPC || !message.Read(nameLength) ||
        nameLength > message.GetNumberOfUnreadBits() / 8)
        return "Malformed remote procedure call";
    std::string name(nameLength, '\0');
    message.ReadBytes(name.data(), nameLength);
    uint32_t bits = 0;
    // Checked before the allocation below, so a false bit count cannot ask for more memory than
    // the message itself justifies.
    if (!message.Read(bits) || bits > message.GetNumberOfUnreadBits())
        return "Malformed remote procedure call " + name;
    const auto handler = m_RPCs.find(name);
    if (handler == m_RPCs.end())
        return "Remote procedure call " + name + " is not registered";
    // Rounds up to whole bytes: 12 bits need 2, and 0 bits need none.
    std::vector<unsigned char> bytes((bits + 7) / 8, 0);
    message.ReadBits(bytes.data(), bits, false);
    // The handler gets a stream of its own holding just the payload, without the name and the
    // other fields in front of it.
    BitStream payload;
    payload.WriteBits(bytes.data(), bits, false);
    // Runs on the calling thread without the mutex, so a handler may call Send or RPC on this
    // peer.
    handler->second(payload, sender, stamped ? timestamp : GetTime());
    return std::string();
}
} // namespace RakNet
