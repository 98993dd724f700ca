/*
 * Ties the network session to the engine's manager life cycle. The constructor connects script
 * calls and the remote instantiate and destroy handlers to the session, and each frame update then
 * drives it. Debug level and send rate are held both here and in the session, so they must be
 * changed through the setters. Loading ends by inverting the asset-to-prefab map for lookups by
 * instance ID. Destruction and application quit both disconnect the session.
 */
#include "Runtime/Networking/NetworkManager.h"

#include "Runtime/Networking/NetworkView.h"

#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

ORVEX_IMPLEMENT_CLASS(NetworkManager, NetworkManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_SERIALIZE(NetworkManager)

NetworkManager::NetworkManager(MemoryLabel label) : GlobalGameManager(label)
{
    for (const std::string& name : GetScriptRPCMethodNames())
        m_Session.RegisterScriptRPC(name);
    m_Session.GetPeer().RegisterAsRemoteProcedureCall(
        "__RPCNetworkInstantiate",
        [this](RakNet::BitStream& payload, const RakNet::SystemAddress& sender, RakNet::Time timestamp) {
            RPCNetworkInstantiate(payload, sender, timestamp);
        });
    m_Session.GetPeer().RegisterAsRemoteProcedureCall(
        "__RPCNetworkDestroy", [this](RakNet::BitStream& payload, const RakNet::SystemAddress& sender, RakNet::Time) {
            RPCNetworkDestroy(payload, sender);
        });
    // The caller is fetched on each call, so one installed after construction still takes effect.
    // The result is false when there is no caller or the view has no component.
    m_Session.SetRPCInvoker([](NetworkViewState& view, const std::string& name, RakNet::BitStream& stream,
                               const RakNet::SystemAddress& sender, RakNet::Time timestamp) {
        const ScriptRPCCaller caller = GetScriptRPCCaller();
        return caller != nullptr && view.component != nullptr &&
               caller(*view.component, name, stream, sender, timestamp);
    });
}

NetworkManager::~NetworkManager() = default;

void NetworkManager::Reset()
{
    Super::Reset();
    SetDebugLevel(0);
    SetSendRate(15.0F);
    m_AssetToPrefab.clear();
}

void NetworkManager::SetDebugLevel(SInt32 level)
{
    m_DebugLevel = level;
    m_Session.SetDebugLevel(level);
}

void NetworkManager::SetSendRate(float rate)
{
    m_Sendrate = rate;
    m_Session.SetSendRate(rate);
}

void NetworkManager::PostLoad(int mode)
{
    Super::PostLoad(mode);
    RebuildPrefabToGUID();
}

void NetworkManager::PrepareForDestroy()
{
    m_Session.Disconnect(0, true);
    Super::PrepareForDestroy();
}

void NetworkManager::RebuildPrefabToGUID()
{
    m_PrefabToGUID.clear();
    // If two GUIDs lead to the same prefab, emplace keeps the first one met in map order.
    for (const auto& [guid, prefab] : m_AssetToPrefab)
        m_PrefabToGUID.emplace(prefab.GetInstanceID(), guid);
}

const GUID* NetworkManager::FindPrefabGUID(SInt32 instanceID) const
{
    const auto found = m_PrefabToGUID.find(instanceID);
    // The pointer refers into the map, so it must not be kept across a rebuild.
    return found != m_PrefabToGUID.end() ? &found->second : nullptr;
}

void NetworkManager::FrameUpdate()
{
    m_Session.Update();
}

void NetworkManager::ShutdownOnQuit()
{
    m_Session.Disconnect(100, true);
    m_Session.SetMinimumFreeViewIDs(ViewIDAllocator::kDefaultMinimumFreeIDs);
}

NetworkManager& GetNetworkManager()
{
    return *static_cast<NetworkManager*>(GetManagerFromTable(NetworkManager::kManagerTableSlot));
}

NetworkManager* GetNetworkManagerIfExists()
{
    return static_cast<NetworkManager*>(PeekManagerTable(NetworkManager::kManagerTableSlot));
}
