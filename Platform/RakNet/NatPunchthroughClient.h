#pragma once
// NatPunchthroughClient: opens a path to a peer known by its GUID through a facilitator that both
// peers are connected to. OpenNAT asks the facilitator (ID_NAT_PUNCHTHROUGH_REQUEST and the uint64
// GUID); the facilitator answers ID_NAT_TARGET_NOT_CONNECTED with the GUID when it does not know the
// target, and otherwise tells both sides where to meet (ID_NAT_CONNECT_AT: uint32 complement of
// the address, uint16 port, uint64 GUID of the other side, byte 1 for the side that asked). With
// no router between them every path is open, so the meeting is reported at once as
// ID_NAT_PUNCHTHROUGH_SUCCEEDED (a byte, non-zero on the asking side) from the other side's address.

#include "Platform/RakNet/RakNetTypes.h"

namespace RakNet
{
class RakPeer;

class NatPunchthroughClient
{
public:
    void Attach(RakPeer* peer) { m_Peer = peer; }
    void Detach() { m_Peer = nullptr; }
    bool IsAttached() const { return m_Peer != nullptr; }
    bool OpenNAT(RakNetGUID target, const SystemAddress& facilitator);
    // A packet from the facilitator that belongs to the punch-through: handled (true) or not.
    bool OnPacket(const Packet& packet, const SystemAddress& facilitator);

private:
    RakPeer* m_Peer = nullptr;
};
} // namespace RakNet
