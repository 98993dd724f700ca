#pragma once
// The NAT facilitator the project ships: peers stay connected to it; when one asks for a path to
// another by its GUID, it tells both where to meet (see Platform/RakNet/NatPunchthroughClient.h),
// or answers that the target is not connected.
//
//   NatFacilitator facilitator;
//   facilitator.Start(0);
//   for (;;) facilitator.Update();
//
// One thread: the owner's, which calls Update.

#include "Platform/RakNet/RakPeer.h"

#include <vector>

class NatFacilitator
{
public:
    bool Start(unsigned short port, const char* bindAddress = nullptr);
    void Stop();
    void Update();
    RakNet::SystemAddress GetAddress() const { return m_Peer.GetInternalID(); }
    size_t GetConnectedCount() const { return m_Connected.size(); }

private:
    struct Connected
    {
        RakNet::SystemAddress address;
        RakNet::RakNetGUID guid;
    };
    void Meet(const Connected& asking, const Connected& target);

    RakNet::RakPeer m_Peer;
    std::vector<Connected> m_Connected;
};
