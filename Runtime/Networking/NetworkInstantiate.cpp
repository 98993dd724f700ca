// The network manager's remote instantiation and destruction of networked objects.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Objects/GameObject/CloneObject.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"

#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
// Both hooks stay null until their setters run, and callers test for null before use. Each is a
// single slot, so setting one replaces the previous one.
NetworkInstantiateNotifier s_InstantiateNotifier = nullptr;
NetworkDestroyHandler s_DestroyHandler = nullptr;

// These two names must match the ones the NetworkManager constructor registers with the peer,
// since a call passed on under another name would not reach those handlers.
constexpr const char* kInstantiateName = "__RPCNetworkInstantiate";
constexpr const char* kDestroyName = "__RPCNetworkDestroy";
// The component index travels as one byte and 255 is reserved for the whole prefab, so only
// components 0 to 254 can be named singly.
constexpr unsigned char kWholePrefab = 255;
// The shortest compact view ID: a count cannot promise more IDs than this many bits each.
constexpr size_t kMinViewIDBits = 16;

// The group wraps at 256 and only the first 32 results can match a mask bit: group 261 gives bit 5
// and tests mask 0x20, while group 40 or -1 (bit 255) is refused. The range test must come before
// the shift, because shifting a 32-bit value by 32 or more is undefined.
bool GroupReceived(UInt32 mask, SInt32 group)
{
    const UInt32 bit = static_cast<UInt32>(group) % 256;
    return bit < 32 && (mask & (1u << bit)) != 0;
}

// The fields of an instantiation, as they travel.
struct InstantiateCall
{
    SInt32 group = 0;
    GUID guid;
    unsigned char componentIndex = 0;
    float position[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};
    std::vector<NetworkViewID> ids;
};

// Reads the fields in the order they travel, which has to stay the same as on the writing side.
// False means the call may be only partly filled and must not be used.
bool ReadInstantiateCall(BitStream& stream, InstantiateCall& call)
{
    StatePacker packer(stream, true);
    packer.SerializeInt(call.group);
    for (UInt32& word : call.guid.data)
    {
        // The packer takes signed integers, so each GUID word passes through one and is cast back
        // with its bits intact: 0xFFFFFFFF travels as -1.
        SInt32 value = 0;
        packer.SerializeInt(value);
        word = static_cast<UInt32>(value);
    }
    char index = 0;
    packer.SerializeChar(index);
    // Where char is signed, index 200 arrives as -56; the cast restores 200 before it is compared
    // with component counts.
    call.componentIndex = static_cast<unsigned char>(index);
    packer.SerializeVector3(call.position, 0.0F);
    packer.SerializeQuaternion(call.rotation, 0.0F);
    SInt32 count = 0;
    packer.SerializeInt(count);
    // The count comes from the network, so it is checked against the bits left before the resize.
    // With 40 bits unread at most 2 IDs are accepted, and a huge count cannot force a huge
    // allocation.
    if (!packer.Ok() || count < 0 || static_cast<size_t>(count) > stream.GetNumberOfUnreadBits() / kMinViewIDBits)
        return false;
    call.ids.resize(static_cast<size_t>(count));
    for (NetworkViewID& id : call.ids)
        packer.SerializeViewID(id);
    return packer.Ok();
}
} // namespace

void SetNetworkInstantiateNotifier(NetworkInstantiateNotifier notifier)
{
    s_InstantiateNotifier = notifier;
}

void SetNetworkDestroyHandler(NetworkDestroyHandler handler)
{
    s_DestroyHandler = handler;
}

// The stream is read up to three times here: for the group, for the ownership check on the server
// and for the instantiation itself. Reading moves the offset, so it goes back to 0 before each
// full parse and before the relay.
void NetworkManager::RPCNetworkInstantiate(BitStream& stream, const SystemAddress& sender, RakNet::Time timestamp)
{
    SInt32 group = 0;
    const PlayerRecord* record = m_Session.FindPlayer(sender);
    if (!stream.Read(group) || record == nullptr || !GroupReceived(record->receiveGroups, group))
    {
        m_Session.LogInfo("Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // The server applies and passes on only IDs of the sender's own batches: a player cannot make
    // objects under other players' IDs on every peer.
    if (m_Session.GetRole() == NetworkSession::kRoleServer)
    {
        stream.SetReadOffset(0);
        InstantiateCall call;
        if (!ReadInstantiateCall(stream, call))
        {
            ErrorString(FormatString("Network.Instantiate from player %d is damaged. Ignored.", record->playerIndex));
            return;
        }
        // All IDs are checked before anything is created, so one foreign ID refuses the whole call
        // and leaves no half-built object behind.
        for (const NetworkViewID& id : call.ids)
            if (m_Session.GetViewIDAllocator().FindOwner(id) != record->playerIndex)
            {
                ErrorString(FormatString(
                    "Network.Instantiate from player %d refused: view ID %s is not in the player's batches",
                    record->playerIndex, id.ToString().c_str()));
                return;
            }
    }
    stream.SetReadOffset(0);
    InstantiateFromRPC(stream, sender, timestamp);
    stream.SetReadOffset(0);
    m_Session.RelayRPC(kInstantiateName, NetworkSession::kRPCAll | NetworkSession::kRPCBuffered,
                       NetworkViewID::Unassigned(), static_cast<UInt32>(group), sender, timestamp, stream);
}

// Returns null when the payload, the asset or the component index cannot be used, and each of
// these is tested before cloning so that nothing needs undoing.
Object* NetworkManager::InstantiateFromRPC(BitStream& stream, const SystemAddress& sender, RakNet::Time timestamp)
{
    InstantiateCall call;
    if (!ReadInstantiateCall(stream, call))
    {
        ErrorString("Network.Instantiate received a damaged instantiation. Ignored.");
        return nullptr;
    }
    const auto entry = m_AssetToPrefab.find(call.guid);
    if (entry == m_AssetToPrefab.end())
    {
        ErrorString("Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                    "project");
        return nullptr;
    }
    Orvex::GameObject* prefab = entry->second;
    if (prefab == nullptr)
    {
        ErrorString("Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (call.componentIndex != kWholePrefab)
    {
        if (call.componentIndex >= prefab->GetComponentCount())
        {
            ErrorString("Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = prefab->GetComponentPtrAtIndex(call.componentIndex);
        if (source == nullptr)
        {
            ErrorString("Network.Instantiate component index names a component that could not be loaded.");
            return nullptr;
        }
    }
    TempRemapTable table;
    Object* clone = CloneObjectImpl(*source, table);
    if (clone == nullptr)
        return nullptr;
    const std::string name = std::string(clone->GetName()) + "(Clone)";
    clone->SetName(name.c_str());
    // The clone may be a game object or a single component; either way the transform of its game
    // object is the root for placement and view IDs. It stays null if there is none, and both
    // steps are then skipped.
    Transform* root = nullptr;
    if (Orvex::GameObject* gameObject = CastObjectTo<Orvex::GameObject>(clone))
        root = gameObject->QueryTransform();
    else if (Orvex::Component* component = CastObjectTo<Orvex::Component>(clone))
        root = component->GetGameObjectPtr() != nullptr ? component->GetGameObjectPtr()->QueryTransform() : nullptr;
    if (root != nullptr)
    {
        root->SetPosition(Vector3f(call.position[0], call.position[1], call.position[2]));
        root->SetRotation(Quaternionf(call.rotation[0], call.rotation[1], call.rotation[2], call.rotation[3]));
        // AssignViewIDs turns the count into what is left over: 0 is an exact match, 3 IDs for 2
        // views leave 1, and 1 ID for 2 views ends at -1. A mismatch is only reported, and the
        // clone is kept.
        SInt32 count = static_cast<SInt32>(call.ids.size());
        AssignViewIDs(*root, call.ids.data(), count, kAssignViewIDs);
        if (count != 0)
            ErrorString("Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Awakening comes after position and view IDs are set, so components wake with both in place.
    // It may also destroy the clone, so the ID is taken first and the result is looked up from it.
    const SInt32 cloneID = clone->GetInstanceID();
    AwakeAndActivateClonedObjects(table);
    if (root != nullptr && Object::IDToPointer(root->GetInstanceID()) != nullptr && s_InstantiateNotifier != nullptr)
        s_InstantiateNotifier(*root, timestamp, sender);
    return Object::IDToPointer(cloneID);
}

// IDs are matched to views by position alone, so every peer must walk the hierarchy in the same
// order. In counting mode the number of views is added to count, which the caller must have
// initialised, and ids is not read. In assigning mode count is the number of IDs available; when
// they run out, the views already visited keep theirs.
void NetworkManager::AssignViewIDs(Transform& root, const NetworkViewID* ids, SInt32& count, AssignMode mode)
{
    // Depth first without recursion: a pre-order walk of the hierarchy.
    std::vector<Transform*> pending{&root};
    SInt32 next = 0;
    while (!pending.empty())
    {
        Transform* transform = pending.back();
        pending.pop_back();
        if (Orvex::GameObject* gameObject = transform->GetGameObjectPtr())
        {
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                NetworkView* view = CastObjectTo<NetworkView>(gameObject->GetComponentPtrAtIndex(i));
                if (view == nullptr)
                    continue;
                if (mode == kCountViewIDs)
                    ++count;
                else if (count > 0)
                {
                    view->SetViewID(ids[next++]);
                    --count;
                }
                else
                {
                    count = -1;
                    return;
                }
            }
        }
        // Children are pushed last to first because the stack pops the newest entry: with children
        // B and C, B and everything below it are visited before C.
        for (int child = transform->GetChildCount() - 1; child >= 0; --child)
            pending.push_back(&transform->GetChild(child));
    }
}

void NetworkManager::RPCNetworkDestroy(BitStream& stream, const SystemAddress& sender)
{
    NetworkViewID viewID;
    if (!NetworkViewID::Read(viewID, stream))
    {
        ErrorString(
            FormatString("Network destroy from %s without a readable view ID. Ignored.", sender.ToString().c_str()));
        return;
    }
    if (m_DebugLevel >= 2)
        LogString(FormatString("Network destroying view ID '%s'", viewID.ToString().c_str()));
    // The server destroys for everybody only views of the sender's own IDs.
    if (m_Session.GetRole() == NetworkSession::kRoleServer)
    {
        const SInt32 sending = m_Session.FindPlayerIndex(sender);
        const SInt32 owner = m_Session.GetViewIDAllocator().FindOwner(viewID);
        // An unknown sender gives -1 and is refused explicitly; otherwise it would match if the
        // owner lookup gave -1 as well.
        if (sending == -1 || owner != sending)
        {
            ErrorString(FormatString("Network destroy of view ID %s from player %d refused: the view is owned by "
                                     "player %d",
                                     viewID.ToString().c_str(), sending, owner));
            return;
        }
    }
    NetworkViewState* state = m_Session.ViewIDToNetworkView(viewID);
    SInt32 group = 0;
    if (state != nullptr)
    {
        // The group is copied before the handler runs, because destroying the object may take the
        // view state with it and the broadcast below still needs the group. For a view that is not
        // found it stays 0.
        group = state->group;
        if (state->component != nullptr && state->component->GetGameObjectPtr() != nullptr && s_DestroyHandler)
            s_DestroyHandler(state->component->GetGameObject());
    }
    else
        ErrorString(
            FormatString("Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                         viewID.ToString().c_str()));
    stream.SetReadOffset(0);
    if (m_Session.GetRole() == NetworkSession::kRoleServer)
        m_Session.BroadcastRPC(kDestroyName, stream, RakNet::HIGH_PRIORITY, sender, 0, static_cast<UInt32>(group));
}
