#pragma once
// NetworkManager: the project's legacy networking settings (manager-table slot 13) and the owner of
// the network session: the peer, the players, the view-ID batches and the views' state
// synchronisation (NetworkSession). Its per-frame update runs the session; the quit hook
// disconnects with a reset.
//
// Stored settings: "m_DebugLevel" (0 errors only, 1 informational lines, 2 detailed lines),
// "m_Sendrate" (state sends per second) and "m_AssetToPrefab" (the prefabs that may be
// instantiated over the network, by asset GUID).
//
//   NetworkManager& network = GetNetworkManager();
//   network.GetSession().Connect("127.0.0.1", port, "");
//
// Main thread only.

#include "Runtime/Core/Utilities/GUID.h"
#include "Runtime/Networking/NetworkSession.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

#include <map>

namespace Orvex
{
class GameObject;
}

class Transform;

// Tells the scripts of a network-instantiated hierarchy, root first and depth first, with
// "OnNetworkInstantiate" (the script face installs it).
using NetworkInstantiateNotifier = void (*)(Transform& root, RakNet::Time timestamp,
                                            const RakNet::SystemAddress& sender);
void SetNetworkInstantiateNotifier(NetworkInstantiateNotifier notifier);
// Destroys a game object named by a remote destroy (the script face installs the delayed destroy);
// without it nothing is destroyed.
using NetworkDestroyHandler = void (*)(Orvex::GameObject& gameObject);
void SetNetworkDestroyHandler(NetworkDestroyHandler handler);

class NetworkManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
    ORVEX_DECLARE_SERIALIZE

    enum
    {
        kManagerTableSlot = ManagerSlotOf(ClassID(NetworkManager)),
    };
    using AssetToPrefab = std::map<GUID, PPtr<Orvex::GameObject>>;

    explicit NetworkManager(MemoryLabel label);
    ~NetworkManager() override;

    void Reset() override;
    void PostLoad(int mode) override;
    void PrepareForDestroy() override;
    void FrameUpdate() override;
    void ShutdownOnQuit() override;

    NetworkSession& GetSession() { return m_Session; }
    SInt32 GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(SInt32 level);
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate);
    const AssetToPrefab& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefab& GetAssetToPrefab() { return m_AssetToPrefab; }
    // The GUID of a network-instantiable prefab by its instance ID, or none.
    const GUID* FindPrefabGUID(SInt32 instanceID) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The remote instantiation and destruction of networked objects ("__RPCNetworkInstantiate",
    // "__RPCNetworkDestroy"): every peer applies them; the server first checks that the IDs lie in
    // the sender's batches and that a destroyed view is the sender's, then relays (and buffers an
    // instantiation for later players).
    void RPCNetworkInstantiate(RakNet::BitStream& stream, const RakNet::SystemAddress& sender, RakNet::Time timestamp);
    void RPCNetworkDestroy(RakNet::BitStream& stream, const RakNet::SystemAddress& sender);
    // The clone, or none (logged).
    Object* InstantiateFromRPC(RakNet::BitStream& stream, const RakNet::SystemAddress& sender, RakNet::Time timestamp);
    enum AssignMode
    {
        kAssignViewIDs,
        kCountViewIDs,
    };
    // Hands the IDs out depth first from the root; the count left comes back (-1 when views
    // outnumber the IDs). In count mode only counts the views.
    static void AssignViewIDs(Transform& root, const NetworkViewID* ids, SInt32& count, AssignMode mode);

private:
    void RebuildPrefabToGUID();

    SInt32 m_DebugLevel = 0;
    float m_Sendrate = 15.0F;
    AssetToPrefab m_AssetToPrefab;
    std::map<SInt32, GUID> m_PrefabToGUID;
    NetworkSession m_Session;
};

NetworkManager& GetNetworkManager();
NetworkManager* GetNetworkManagerIfExists();

template<typename TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    // Reading clears the map first and keeps the first of equal keys.
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
    if constexpr (TransferFunction::IsReading())
    {
        m_Session.SetDebugLevel(m_DebugLevel);
        m_Session.SetSendRate(m_Sendrate);
    }
}
