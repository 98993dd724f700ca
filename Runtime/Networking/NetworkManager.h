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
