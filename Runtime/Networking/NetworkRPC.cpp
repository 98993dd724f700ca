// The session's script remote procedure calls: the arriving call's header, the server's relay to
// the other players or to one target, the buffer replayed to players who join later, and its
// pruning by player, view and group.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkSession.h"

#include <algorithm>

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// The low two bits say who gets the call and the third is left for a flag. The masks 3 and 7 used
// on the mode below depend on this width.
constexpr int kModeBits = 3;

// Takes the group modulo 256, and just the first 32 results have a mask bit. Group 5 and group 261
// both test bit 5, while group 40 is refused whatever the mask holds. The range test comes before
// the shift because shifting a 32-bit value by 32 or more is undefined.
bool GroupSendEnabled(UInt32 mask, UInt32 group)
{
    const UInt32 bit = group % 256;
    return bit < 32 && (mask & (1u << bit)) != 0;
}

// Copies the unread bits of a stream to another.
void CopyRemainingBits(BitStream& from, BitStream& to)
{
    const size_t bits = from.GetNumberOfUnreadBits();
    // Rounds up to whole bytes, so 13 unread bits need (13 + 7) / 8 = 2 bytes.
    std::vector<unsigned char> bytes((bits + 7) / 8, 0);
    // Reading moves the source past these bits. Both calls pass the same alignment flag, so a
    // partial last byte is written back as it was read.
    from.ReadBits(bytes.data(), bits, false);
    to.WriteBits(bytes.data(), bits, false);
}

BitStream CopyOf(const BitStream& stream)
{
    BitStream copy;
    copy.WriteBits(stream.GetData(), stream.GetNumberOfBitsUsed(), false);
    return copy;
}
} // namespace

void NetworkSession::RegisterScriptRPC(const std::string& name)
{
    // The handler keeps its own copy of the name, because it runs long after the argument has gone
    // out of scope.
    m_Peer.RegisterAsRemoteProcedureCall(
        name, [this, name](BitStream& payload, const SystemAddress& sender, RakNet::Time timestamp) {
            RPCScriptCall(name, payload, sender, timestamp);
        });
}

// Layout: view ID, three mode bits, then a relay bit only for a call to one player, then the
// target only if that bit is set. RPCScriptCall reads the fields in the same order, so the two
// must change together. On false the stream may already hold part of the header.
bool NetworkSession::WriteRPCHeader(BitStream& out, const NetworkViewID& viewID, int mode, bool relay, SInt32 target)
{
    if (!viewID.Write(out))
        return false;
    const unsigned char modeBits = static_cast<unsigned char>(mode & 7);
    // The bits are right-aligned here, and the ReadBits call in RPCScriptCall passes the same
    // flag.
    out.WriteBits(&modeBits, kModeBits, true);
    if ((mode & 3) == kRPCPlayer)
    {
        out.WriteBool(relay);
        if (relay)
            out.Write(target);
    }
    return true;
}

bool NetworkSession::SendRPC(const std::string& name, const NetworkViewID& viewID, int mode, SInt32 target,
                             const BitStream& parameters)
{
    BitStream payload;
    // A client reaches other players only through the server. With target 3 the header asks for a
    // relay. With target 0, the ID that InitializeServer gives the server, there is no relay and
    // the server runs the call itself.
    const bool relay = (mode & 3) == kRPCPlayer && m_Role == kRoleClient && target != 0;
    if (!WriteRPCHeader(payload, viewID, mode, relay, target))
        return false;
    // The parameters follow the header bit by bit without padding, so a receiver finds them
    // exactly where its header reading stops.
    payload.WriteBits(parameters.GetData(), parameters.GetNumberOfBitsUsed(), false);
    // The limit covers header and parameters together, as does the check that RPCScriptCall makes
    // on arrival.
    if (payload.GetNumberOfBytesUsed() > kMaxRPCBytes)
    {
        LogError(FormatString("RPC '%s' was not sent: its %d bytes are more than the %d bytes a call may have",
                              name.c_str(), static_cast<int>(payload.GetNumberOfBytesUsed()),
                              static_cast<int>(kMaxRPCBytes)));
        return false;
    }
    // Without a socket the call counts as sent and returns here, before anything is added to the
    // buffer.
    if (m_NoSocket)
        return true;
    // A client sends each kind of call to the server, which does the relaying and buffering in
    // RPCScriptCall and RelayRPC.
    if (m_Role == kRoleClient)
        return m_Peer.RPC(name, payload, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, m_ServerAddress, false,
                          RakNet::GetTime(), nullptr);
    if ((mode & 3) == kRPCPlayer)
    {
        for (const PlayerRecord& record : m_Players)
            if (record.playerIndex == target)
                return SendRPCToRecord(record, name, payload, RakNet::HIGH_PRIORITY, RakNet::GetTime());
        return false;
    }
    // The default address excludes no player. Group 0 goes with the broadcast and with the
    // buffered entry, so RemoveRPCs needs bit 0 in its mask to prune a call buffered here.
    BroadcastRPC(name, payload, RakNet::HIGH_PRIORITY, SystemAddress(), RakNet::GetTime(), 0);
    if (mode & kRPCBuffered)
        AddRPCToBuffer(name, m_PlayerID, viewID, 0, payload);
    // True here does not mean that everyone was reached: BroadcastRPC logs a failed send and
    // AddRPCToBuffer logs a refusal, and neither reports back.
    return true;
}

// Handles a call in a fixed order: size, header, relay to one target, view lookup, group check,
// relay to the others, and last the local invocation. A failed check drops the call with a log
// line, before it has been relayed or run.
void NetworkSession::RPCScriptCall(const std::string& name, BitStream& stream, const SystemAddress& sender,
                                   RakNet::Time timestamp)
{
    if (stream.GetNumberOfBytesUsed() > kMaxRPCBytes)
    {
        LogError(FormatString("Received RPC '%s' from %s of %d bytes, more than the %d bytes a call may have. Ignored.",
                              name.c_str(), sender.ToString().c_str(), static_cast<int>(stream.GetNumberOfBytesUsed()),
                              static_cast<int>(kMaxRPCBytes)));
        return;
    }
    NetworkViewID viewID;
    unsigned char mode = 0;
    if (!NetworkViewID::Read(viewID, stream) || !stream.ReadBits(&mode, kModeBits, true))
    {
        LogError(FormatString("Received RPC '%s' from %s without a readable header. Ignored.", name.c_str(),
                              sender.ToString().c_str()));
        return;
    }
    LogFull(FormatString("Received RPC '%s'- mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str()));
    if ((mode & 3) == kRPCPlayer)
    {
        bool relay = false;
        if (!stream.ReadBit(relay))
        {
            LogError(FormatString("Received RPC '%s' without its relay flag. Ignored.", name.c_str()));
            return;
        }
        if (relay)
        {
            SInt32 target = -1;
            // The target is read before the role is tested, but either failure drops the call, and
            // the message names the role first.
            if (!stream.Read(target) || m_Role != kRoleServer)
            {
                LogError(FormatString("Received RPC '%s' to relay, but %s. Ignored.", name.c_str(),
                                      m_Role != kRoleServer ? "this peer is not the server" : "no target was given"));
                return;
            }
            LogFull(FormatString("Relaying RPC '%s' to player %d", name.c_str(), target));
            BitStream relayed;
            // The forwarded header has its relay bit cleared and no target, so the receiving
            // player takes the call as its own instead of asking for another relay.
            WriteRPCHeader(relayed, viewID, mode, false, 0);
            // The view ID, mode, relay bit and target have been read by now, so what remains is
            // exactly the parameters.
            CopyRemainingBits(stream, relayed);
            RelayRPCToTarget(name, relayed, target);
            // A call relayed to one player is neither run nor buffered here. The server also needs
            // no view with that ID, since the lookup comes later.
            return;
        }
    }
    NetworkViewState* view = ViewIDToNetworkView(viewID);
    if (view == nullptr)
    {
        LogError(FormatString("Could't invoke RPC function '%s' because the networkView '%s' doesn't exist",
                              name.c_str(), viewID.ToString().c_str()));
        return;
    }
    // An address outside the player list also fails this test, so past this point the sender is a
    // listed player.
    if (!IsReceivingEnabled(sender, view->group))
    {
        LogInfo(FormatString("RPC %s is ignored since the group of the network view is disabled.", name.c_str()));
        return;
    }
    // The relay and the buffer need the whole payload with its header, while the invoker needs the
    // stream at the first parameter. The position is therefore saved, rewound for RelayRPC and put
    // back.
    const size_t parameters = stream.GetReadOffset();
    stream.SetReadOffset(0);
    // Relaying comes before the local invocation. Sends are reliable and ordered on channel 0, so
    // calls that the invoked script makes reach a player after the call that caused them.
    RelayRPC(name, mode, viewID, static_cast<UInt32>(view->group), sender, timestamp, stream);
    stream.SetReadOffset(parameters);
    if (m_RPCInvoker)
        m_RPCInvoker(*view, name, stream, sender, timestamp);
}

void NetworkSession::RelayRPC(const std::string& name, int mode, const NetworkViewID& viewID, UInt32 group,
                              const SystemAddress& sender, RakNet::Time timestamp, const BitStream& stream)
{
    LogFull(
        FormatString("Relay RPC - name: %s - mode %d - sender %s", name.c_str(), mode & 3, sender.ToString().c_str()));
    if (m_Role != kRoleServer)
        return;
    // The sender is left out in both modes, so it does not get its own call back. The original
    // timestamp is passed on.
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        BroadcastRPC(name, stream, RakNet::HIGH_PRIORITY, sender, timestamp, group);
    // Buffering is decided apart from the audience. The entry is filed under the caller's player
    // index, which the per-player limits and RemoveRPCs go by.
    if (mode & kRPCBuffered)
        AddRPCToBuffer(name, FindPlayerIndex(sender), viewID, group, stream);
}

bool NetworkSession::SendRPCToRecord(const PlayerRecord& record, const std::string& name, const BitStream& stream,
                                     RakNet::PacketPriority priority, RakNet::Time timestamp)
{
    if (m_NoSocket)
        return true;
    // A proxied player is reached at the proxy's address, with a prefix that names the real
    // recipient by its address and port.
    if (record.proxied)
    {
        BitStream header;
        NetworkSession::WriteRelayHeader(header, record.address);
        return m_Peer.RPC(name, stream, priority, RakNet::RELIABLE_ORDERED, 0, m_ProxyAddress, false, timestamp,
                          &header);
    }
    return m_Peer.RPC(name, stream, priority, RakNet::RELIABLE_ORDERED, 0, record.address, false, timestamp, nullptr);
}

void NetworkSession::BroadcastRPC(const std::string& name, const BitStream& stream, RakNet::PacketPriority priority,
                                  const SystemAddress& excluded, RakNet::Time timestamp, UInt32 group)
{
    // Walks a copy of the list, so a change to m_Players during the sends cannot invalidate the
    // loop.
    for (const PlayerRecord& record : std::vector<PlayerRecord>(m_Players))
    {
        // RemovePlayer marks a record as leaving before it tells the scripts, so a call they
        // broadcast from that handler skips the departing player.
        if (record.address == excluded || record.leaving || !GroupSendEnabled(record.sendGroups, group))
            continue;
        if (!SendRPCToRecord(record, name, stream, priority, timestamp))
            LogError(FormatString(record.proxied ? "Couldn't send RPC function '%s' through proxy\n"
                                                 : "Couldn't send RPC function '%s'\n",
                                  name.c_str()));
    }
}

void NetworkSession::RelayRPCToTarget(const std::string& name, const BitStream& stream, SInt32 target)
{
    for (const PlayerRecord& record : m_Players)
    {
        if (record.playerIndex != target)
            continue;
        if (record.proxied)
            LogFull(FormatString("Server sending proxied relay specific target RPC '%s' to %s", name.c_str(),
                                 record.address.ToString().c_str()));
        // The relayed call gets the time of the relay, not the timestamp it arrived with.
        if (!SendRPCToRecord(record, name, stream, RakNet::HIGH_PRIORITY, RakNet::GetTime()))
            LogError(FormatString("Couldn't relay RPC call '%s'", name.c_str()));
        return;
    }
    LogError(FormatString("Couldn't relay RPC call '%s' because the player %d is not connected", name.c_str(), target));
}

size_t NetworkSession::GetRPCBufferBytes() const
{
    // Each payload counts in whole bytes, rounded up. Names and the other fields of an entry are
    // not counted.
    size_t bytes = 0;
    for (const BufferedRPC& rpc : m_RPCBuffer)
        bytes += rpc.data.GetNumberOfBytesUsed();
    return bytes;
}

void NetworkSession::AddRPCToBuffer(const std::string& name, SInt32 sender, const NetworkViewID& viewID, UInt32 group,
                                    const BitStream& stream)
{
    // Counts what this player already holds, so that one player's calls are limited separately
    // from the total.
    size_t held = 0;
    size_t heldBytes = 0;
    for (const BufferedRPC& rpc : m_RPCBuffer)
        if (rpc.sender == sender)
        {
            ++held;
            heldBytes += rpc.data.GetNumberOfBytesUsed();
        }
    const size_t bytes = stream.GetNumberOfBytesUsed();
    std::string refusal;
    // The first limit reached gives the reason. A player holding exactly the maximum number of
    // calls is refused the next one, whereas a byte total may land exactly on its limit.
    if (held >= kMaxBufferedRPCsPerPlayer)
        refusal = FormatString("the player has %d buffered calls already", static_cast<int>(held));
    else if (bytes > kMaxRPCBytes)
        refusal = FormatString("its %d bytes are more than the %d bytes a call may have", static_cast<int>(bytes),
                               static_cast<int>(kMaxRPCBytes));
    else if (heldBytes + bytes > kMaxBufferedRPCBytesPerPlayer)
        refusal = FormatString("the player's buffered calls would hold %d bytes, more than %d",
                               static_cast<int>(heldBytes + bytes), static_cast<int>(kMaxBufferedRPCBytesPerPlayer));
    else if (GetRPCBufferBytes() + bytes > kMaxBufferedRPCBytes)
        refusal = FormatString("the buffer would hold %d bytes, more than %d",
                               static_cast<int>(GetRPCBufferBytes() + bytes), static_cast<int>(kMaxBufferedRPCBytes));
    if (!refusal.empty())
    {
        LogError(FormatString("RPC '%s' of player %d was not added to the buffer: %s", name.c_str(), sender,
                              refusal.c_str()));
        return;
    }
    BufferedRPC rpc;
    rpc.name = name;
    rpc.viewID = viewID;
    rpc.sender = sender;
    rpc.group = group;
    // The entry keeps its own copy of the bits, since the caller's stream ends with the call.
    rpc.data = CopyOf(stream);
    // Appending keeps the order of arrival, which is the order in which SendBufferedRPCs replays
    // the calls.
    m_RPCBuffer.push_back(std::move(rpc));
    LogInfo(FormatString("Added RPC '%s' to buffer.", name.c_str()));
}

// Replays the buffer oldest first, without looking at groups. Each call is stamped with the time
// of the replay, and a failed send is logged without stopping the rest.
void NetworkSession::SendBufferedRPCs(const PlayerRecord& record)
{
    for (const BufferedRPC& rpc : m_RPCBuffer)
        if (!SendRPCToRecord(record, rpc.name, rpc.data, RakNet::HIGH_PRIORITY, RakNet::GetTime()))
            LogError(record.proxied ? "Couldn't send buffered RPCs to proxied client"
                                    : "Couldn't send buffered RPCs to client");
}

// An entry goes only if its group, view and player all match. The unassigned view ID stands for
// any view and -1 for any player.
void NetworkSession::RemoveRPCs(SInt32 player, const NetworkViewID& viewID, UInt32 groupMask)
{
    if (m_Role == kRoleClient)
    {
        // A client holds no authority over the buffer and sends the request instead.
        // ReceiveRemoveRPCs reads player, view ID and mask in this order.
        m_Work.Reset();
        m_Work.Write(static_cast<UInt8>(kRemoveRPCs));
        m_Work.Write(player);
        viewID.Write(m_Work);
        m_Work.Write(groupMask);
        if (SendWork(m_ServerAddress, RakNet::RELIABLE_ORDERED))
            LogInfo("Sent remove RPCs player command to server");
        else
            LogError("Failed to send remove RPCs command to network");
        return;
    }
    const bool anyView = viewID == NetworkViewID::Unassigned();
    int removed = 0;
    for (auto rpc = m_RPCBuffer.begin(); rpc != m_RPCBuffer.end();)
    {
        // The group is compared directly, without the modulo used for sending. Mask 5 selects
        // groups 0 and 2, and an entry with group 32 or above is never selected.
        const bool groupMatches = rpc->group < 32 && (groupMask & (1u << rpc->group)) != 0;
        if (groupMatches && (anyView || rpc->viewID == viewID) && (player == -1 || player == rpc->sender))
        {
            LogInfo(FormatString("RPC %s with %s, player ID %d and group %d, removed from RPC buffer.",
                                 rpc->name.c_str(), rpc->viewID.ToString().c_str(), rpc->sender,
                                 static_cast<int>(rpc->group)));
            // erase returns the following entry, so the loop advances only in the other branch.
            rpc = m_RPCBuffer.erase(rpc);
            ++removed;
        }
        else
            ++rpc;
    }
    LogInfo(FormatString("%d RPC function were removed with RemoveRPC", removed));
}

void NetworkSession::ReceiveRemoveRPCs(const SystemAddress& sender)
{
    m_Work.SetData(m_Packet->data, m_Packet->length);
    m_Work.IgnoreBits(8);
    SInt32 player = -1;
    NetworkViewID viewID;
    UInt32 mask = 0;
    if (!m_Work.Read(player) || !NetworkViewID::Read(viewID, m_Work) || !m_Work.Read(mask))
    {
        LogError(FormatString("Remove RPCs request from %s is too short. Ignored.", sender.ToString().c_str()));
        return;
    }
    // A client may prune only its own calls: the request comes from a listed player and names that
    // player, or any player (which then means that one).
    const SInt32 requester = FindPlayerIndex(sender);
    if (m_Role != kRoleServer || requester == -1 || (player != -1 && player != requester))
    {
        LogError(FormatString("Remove RPCs request from %s for player %d refused: only a player's own calls may be "
                              "removed",
                              sender.ToString().c_str(), player));
        return;
    }
    // For a request from player 3 that names -1, this removes calls of player 3 alone. The role is
    // server by now, so RemoveRPCs prunes the buffer rather than sending another request.
    RemoveRPCs(requester, viewID, mask);
}
