/*
 * Sends the facilitator a request naming a GUID, and turns its later answer into a success packet
 * queued on the local peer, which then appears to come from the other side. No state links the two
 * steps.
 */
#include "Platform/RakNet/NatPunchthroughClient.h"

#include "Platform/RakNet/RakPeer.h"

namespace RakNet
{
bool NatPunchthroughClient::OpenNAT(RakNetGUID target, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr)
        return false;
    BitStream request;
    request.Write(static_cast<unsigned char>(ID_NAT_PUNCHTHROUGH_REQUEST));
    request.Write(static_cast<uint64_t>(target.g));
    return m_Peer->Send(reinterpret_cast<const char*>(request.GetData()),
                        static_cast<int>(request.GetNumberOfBytesUsed()), HIGH_PRIORITY, RELIABLE_ORDERED, 0,
                        facilitator, false);
}

bool NatPunchthroughClient::OnPacket(const Packet& packet, const SystemAddress& facilitator)
{
    if (m_Peer == nullptr || packet.length == 0 || packet.data[0] != ID_NAT_CONNECT_AT ||
        packet.systemAddress != facilitator)
        return false;
    BitStream in(packet.data, packet.length);
    in.IgnoreBits(8);
    uint32_t complement = 0;
    uint16_t port = 0;
    uint64_t guid = 0;
    unsigned char initiated = 0;
    // A truncated answer still counts as handled, but nothing is reported.
    if (!in.Read(complement) || !in.Read(port) || !in.Read(guid) || !in.Read(initiated))
        return true;
    // Inverting restores the address: 0x80FFFFFE on the wire becomes 0x7F000001. The slot index
    // 0xFFFF is the default of an address without a slot.
    const SystemAddress other{~complement, port, 0xFFFF};
    RakNetGUID otherGuid;
    otherGuid.g = guid;
    const unsigned char result[2] = {ID_NAT_PUNCHTHROUGH_SUCCEEDED, initiated};
    m_Peer->PushBackPacket(result, sizeof(result), other, otherGuid);
    return true;
}
} // namespace RakNet
