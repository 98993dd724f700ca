/*
 * Keeps a list of connected peers and introduces two of them to each other on request. Update
 * drains the peer's packets: arrivals and departures edit the list, and a request naming a GUID is
 * looked up in it, so both sides need an entry before they can meet. A match goes to Meet, which
 * writes to both; a miss is answered to the asker alone.
 */
#include "Tools/NetworkServices/NatFacilitator.h"

#include <algorithm>

bool NatFacilitator::Start(unsigned short port, const char* bindAddress)
{
    return m_Peer.Startup(128, port, bindAddress);
}

void NatFacilitator::Stop()
{
    m_Peer.Shutdown(0);
}

void NatFacilitator::Meet(const Connected& asking, const Connected& target)
{
    // Side 0 tells the asker about the target, side 1 the target about the asker. The last byte, 1
    // or 0, lets the receiver know which of the two it is.
    for (int side = 0; side < 2; ++side)
    {
        const Connected& to = side == 0 ? asking : target;
        const Connected& other = side == 0 ? target : asking;
        RakNet::BitStream message;
        message.Write(static_cast<unsigned char>(RakNet::ID_NAT_CONNECT_AT));
        // The address travels with its bits inverted, so the reader has to invert it again.
        message.Write(static_cast<uint32_t>(~other.address.binaryAddress));
        message.Write(other.address.port);
        message.Write(static_cast<uint64_t>(other.guid.g));
        message.Write(static_cast<unsigned char>(side == 0 ? 1 : 0));
        m_Peer.Send(reinterpret_cast<const char*>(message.GetData()), static_cast<int>(message.GetNumberOfBytesUsed()),
                    RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to.address, false);
    }
}

void NatFacilitator::Update()
{
    while (RakNet::Packet* packet = m_Peer.Receive())
    {
        const unsigned char id = packet->length > 0 ? packet->data[0] : 0;
        if (id == RakNet::ID_NEW_INCOMING_CONNECTION)
            m_Connected.push_back({packet->systemAddress, packet->guid});
        else if (id == RakNet::ID_DISCONNECTION_NOTIFICATION || id == RakNet::ID_CONNECTION_LOST)
            m_Connected.erase(std::remove_if(m_Connected.begin(), m_Connected.end(),
                                             [&](const Connected& c) { return c.address == packet->systemAddress; }),
                              m_Connected.end());
        else if (id == RakNet::ID_NAT_PUNCHTHROUGH_REQUEST)
        {
            RakNet::BitStream in(packet->data, packet->length);
            in.IgnoreBits(8);
            uint64_t guid = 0;
            const auto asking = std::find_if(m_Connected.begin(), m_Connected.end(),
                                             [&](const Connected& c) { return c.address == packet->systemAddress; });
            // A request too short for a GUID, or from an address that has no entry, gets no
            // answer.
            if (in.Read(guid) && asking != m_Connected.end())
            {
                const auto target = std::find_if(m_Connected.begin(), m_Connected.end(),
                                                 [&](const Connected& c) { return c.guid.g == guid; });
                if (target != m_Connected.end())
                    Meet(*asking, *target);
                else
                {
                    RakNet::BitStream answer;
                    answer.Write(static_cast<unsigned char>(RakNet::ID_NAT_TARGET_NOT_CONNECTED));
                    // The GUID goes back with the refusal, so the asker can tell which target was
                    // missing.
                    answer.Write(guid);
                    m_Peer.Send(reinterpret_cast<const char*>(answer.GetData()),
                                static_cast<int>(answer.GetNumberOfBytesUsed()), RakNet::HIGH_PRIORITY,
                                RakNet::RELIABLE_ORDERED, 0, packet->systemAddress, false);
                }
            }
        }
        // Receive hands the packet over, so it is given back here after whichever branch ran.
        m_Peer.DeallocatePacket(packet);
    }
}
