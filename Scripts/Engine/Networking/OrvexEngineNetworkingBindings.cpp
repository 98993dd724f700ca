/*
 * Connects script-side networking classes to the native session, its players and the packer that
 * carries view state. Player and view ID calls mostly look up the current session and fall back to
 * a neutral value such as -1, 0, an empty string or null when there is none. BitStream calls
 * instead work through a packer pointer held in the stream object, which SerializeScriptState
 * binds before it invokes a script's method and clears afterwards. The registration function at
 * the end ties script method names to these functions and installs the callbacks that run from the
 * engine towards scripts.
 */
#include "Scripts/Engine/Networking/OrvexEngineNetworkingBindings.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkView.h"
#include "Runtime/Networking/Ping.h"
#include "Runtime/Networking/StatePacker.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Scripts/Engine/Networking/Networking.h"
#include "Scripts/Engine/Networking/ScriptRPC.h"

#include <cstring>
#include <string>

namespace orvex_engine_networking_bindings
{
using OrvexEngine::BitStream;
using OrvexEngine::NetworkPlayer;
using OrvexEngine::Quaternion;
using OrvexEngine::Vector3;
using ScriptViewID = OrvexEngine::NetworkViewID;

// Null while no network manager exists, so callers test the result before using it.
NetworkSession* GetSession()
{
    NetworkManager* manager = GetNetworkManagerIfExists();
    return manager != nullptr ? &manager->GetSession() : nullptr;
}

// Matches on the stored playerIndex, not on the position in the list. The result points at the
// session's own record rather than a copy, so use it before the player list can change. Null means
// no session or no such player.
const PlayerRecord* FindPlayerByIndex(SInt32 index)
{
    NetworkSession* session = GetSession();
    if (session == nullptr)
        return nullptr;
    for (const PlayerRecord& player : session->GetPlayers())
        if (player.playerIndex == index)
            return &player;
    return nullptr;
}

::NetworkViewID ToEngine(const ScriptViewID& id)
{
    // The script and engine ID types are separate structs, so the fields are copied one by one. A
    // field added to them must also be handled in ToScript and in Internal_Compare.
    return ::NetworkViewID{id.levelPrefix, id.id, id.type};
}

ScriptViewID ToScript(const ::NetworkViewID& id)
{
    return ScriptViewID{id.levelPrefix, id.id, id.type};
}

// The packer of the call in progress; a stream without one raises.
StatePacker& GetPacker(BitStream* stream)
{
    // The stored pointer has no type of its own; the cast relies on SetBitStreamPacker having put
    // a StatePacker there.
    StatePacker* packer = stream != nullptr ? static_cast<StatePacker*>(stream->m_Ptr.m_Value) : nullptr;
    // A null stream and a stream whose packer has been cleared end the same way. The dereference
    // below depends on the raise not returning.
    if (packer == nullptr)
        RaiseNullReferenceException("CHECK_PTR");
    return *packer;
}

// Player -2 names the relay proxy, on a server that uses one.
constexpr std::int32_t kProxyPlayer = -2;
// Gives the session only if the index is -2, this side is the server and it uses the proxy. In
// every other case it gives null and the caller goes on to the ordinary player lookup, so -2 on a
// client is searched for like any other index.
NetworkSession* ProxiedServer(std::int32_t index)
{
    NetworkSession* session = GetSession();
    return index == kProxyPlayer && session != nullptr && session->GetRole() == NetworkSession::kRoleServer &&
                   session->UsesProxy()
               ? session
               : nullptr;
}

// The false argument leaves the port out of the text. An unknown player yields an empty string,
// not null.
Kestro::String* NetworkPlayer_Internal_GetIPAddress(std::int32_t index)
{
    if (NetworkSession* session = ProxiedServer(index))
        return Kestro::String::New(session->GetProxyAddress().ToString(false));
    const PlayerRecord* player = FindPlayerByIndex(index);
    return Kestro::String::New(player != nullptr ? player->address.ToString(false) : std::string());
}

std::int32_t NetworkPlayer_Internal_GetPort(std::int32_t index)
{
    // For the proxy this is the session's relay port, not the port field of the proxy address.
    if (NetworkSession* session = ProxiedServer(index))
        return session->GetRelayPort();
    const PlayerRecord* player = FindPlayerByIndex(index);
    return player != nullptr ? player->address.port : 0;
}

Kestro::String* NetworkPlayer_Internal_GetExternalIP()
{
    NetworkSession* session = GetSession();
    // The external address is asked of the peer, so an inactive peer gives an empty string, just
    // as a missing session does.
    if (session == nullptr || !session->GetPeer().IsActive())
        return Kestro::String::New("");
    // The unassigned address means that no particular remote system is named in the query.
    return Kestro::String::New(session->GetPeer().GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).ToString(false));
}

std::int32_t NetworkPlayer_Internal_GetExternalPort()
{
    NetworkSession* session = GetSession();
    if (session == nullptr || !session->GetPeer().IsActive())
        return 0;
    return session->GetPeer().GetExternalID(RakNet::UNASSIGNED_SYSTEM_ADDRESS).port;
}

Kestro::String* NetworkPlayer_Internal_GetLocalIP()
{
    // Needs neither a session nor an active peer, unlike the local port.
    return Kestro::String::New(GetLocalIP());
}

std::int32_t NetworkPlayer_Internal_GetLocalPort()
{
    NetworkSession* session = GetSession();
    if (session == nullptr || !session->GetPeer().IsActive())
        return 0;
    // The port on this machine's side, which can differ from the external port when address
    // translation lies between.
    return session->GetPeer().GetInternalID().port;
}

std::int32_t NetworkPlayer_Internal_GetPlayerIndex()
{
    NetworkSession* session = GetSession();
    return session != nullptr ? session->GetPlayerID() : -1;
}

Kestro::String* NetworkPlayer_Internal_GetGUID(std::int32_t index)
{
    // The proxy's GUID is looked up in the peer by its address, while an ordinary player's GUID
    // comes from the player record.
    if (NetworkSession* session = ProxiedServer(index))
        return Kestro::String::New(session->GetPeer().GetGuidFromSystemAddress(session->GetProxyAddress()).ToString());
    const PlayerRecord* player = FindPlayerByIndex(index);
    return Kestro::String::New(player != nullptr ? player->guid : std::string());
}

Kestro::String* NetworkPlayer_Internal_GetLocalGUID()
{
    // Only a session is required here; the peer's active state is not tested.
    NetworkSession* session = GetSession();
    return Kestro::String::New(session != nullptr ? session->GetPeer().GetMyGUID().ToString() : std::string());
}

void NetworkViewID_INTERNAL_get_unassigned(ScriptViewID* value)
{
    *value = ScriptViewID{0, 0, 0};
}

// Gives -1 without a session; otherwise the session's view ID allocator decides.
SInt32 FindOwner(const ScriptViewID& id)
{
    NetworkSession* session = GetSession();
    return session != nullptr ? session->GetViewIDAllocator().FindOwner(ToEngine(id)) : -1;
}

bool NetworkViewID_INTERNAL_CALL_Internal_IsMine(const ScriptViewID* id)
{
    NetworkSession* session = GetSession();
    // The session is tested first because FindOwner falls back to -1 without one, and that
    // fallback must not be taken for a match.
    return session != nullptr && FindOwner(*id) == session->GetPlayerID();
}

void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(const ScriptViewID* id, NetworkPlayer* owner)
{
    owner->index = FindOwner(*id);
}

Kestro::String* NetworkViewID_INTERNAL_CALL_Internal_GetString(const ScriptViewID* id)
{
    return Kestro::String::New(ToEngine(*id).ToString());
}

// All three fields must agree: IDs {0, 5, 0} and {1, 5, 0} differ although both have id 5.
bool NetworkViewID_INTERNAL_CALL_Internal_Compare(const ScriptViewID* a, const ScriptViewID* b)
{
    return a->levelPrefix == b->levelPrefix && a->id == b->id && a->type == b->type;
}

OrvexEngine::NetworkView* NetworkView_INTERNAL_CALL_Find(const ScriptViewID* id)
{
    // The session logs the lookup line itself when no view carries the ID.
    NetworkSession* session = GetSession();
    if (session == nullptr)
    {
        // With no session there is nothing to run the lookup, so the failure is logged here.
        ErrorString("View ID " + ToEngine(*id).ToString() + " not found during lookup. Strange behaviour may occur");
        return nullptr;
    }
    // Null can arise at two points: no state for the ID, or a state that has no component. Both
    // reach the script as null.
    NetworkViewState* state = session->ViewIDToNetworkView(ToEngine(*id));
    ::NetworkView* view = state != nullptr ? state->component : nullptr;
    return view != nullptr ? static_cast<OrvexEngine::NetworkView*>(GetScriptingWrapper(view)) : nullptr;
}

OrvexEngine::NetworkView* NetworkMessageInfo_NullNetworkView()
{
    return nullptr;
}

// Raises if no packer is bound, so a script can ask for the direction only while its stream is in
// use.
bool BitStream_get_isReading(BitStream* self)
{
    return GetPacker(self).IsReading();
}

bool BitStream_get_isWriting(BitStream* self)
{
    return GetPacker(self).IsWriting();
}

void BitStream_Serializeb(BitStream* self, std::int32_t* value)
{
    StatePacker& packer = GetPacker(self);
    // Any non-zero value counts as true and the result is stored as 0 or 1, so a 5 that is written
    // comes back to the caller as 1.
    bool flag = *value != 0;
    packer.SerializeBool(flag);
    *value = flag ? 1 : 0;
}

// Only the low byte travels. Writing 0x0141 sends 0x41; reading 0x42 into a variable holding
// 0x0141 leaves 0x0142.
void BitStream_Serializec(BitStream* self, char16_t* value)
{
    StatePacker& packer = GetPacker(self);
    // Plain char may be signed, hence the unsigned char cast when the byte is merged back: without
    // it 0xE9 would widen to 0xFFE9 and overwrite the high byte.
    char low = static_cast<char>(*value & 0xFF);
    packer.SerializeChar(low);
    // Reading replaces the low 8 bits only.
    *value = static_cast<char16_t>((*value & 0xFF00) | static_cast<unsigned char>(low));
}

void BitStream_Serializes(BitStream* self, std::int16_t* value)
{
    // The packer works on the caller's variable directly, so one call serves both directions: the
    // value is the source when writing and the destination when reading.
    GetPacker(self).SerializeShort(*value);
}

void BitStream_Serializei(BitStream* self, std::int32_t* value)
{
    GetPacker(self).SerializeInt(*value);
}

void BitStream_Serializef(BitStream* self, float* value, float maxDelta)
{
    GetPacker(self).SerializeFloat(*value, maxDelta);
}

void BitStream_INTERNAL_CALL_Serializeq(BitStream* self, Quaternion* value, float maxDelta)
{
    // The packer takes a plain array, so the components are copied out and back in the same x, y,
    // z, w order. Changing one side only would scramble the rotation.
    float xyzw[4] = {value->x, value->y, value->z, value->w};
    GetPacker(self).SerializeQuaternion(xyzw, maxDelta);
    *value = Quaternion{xyzw[0], xyzw[1], xyzw[2], xyzw[3]};
}

void BitStream_INTERNAL_CALL_Serializev(BitStream* self, Vector3* value, float maxDelta)
{
    float xyz[3] = {value->x, value->y, value->z};
    GetPacker(self).SerializeVector3(xyz, maxDelta);
    *value = Vector3{xyz[0], xyz[1], xyz[2]};
}

void BitStream_INTERNAL_CALL_Serializen(BitStream* self, ScriptViewID* value)
{
    ::NetworkViewID id = ToEngine(*value);
    // Works on an engine-side copy, which is converted back so that an ID that was read reaches
    // the script.
    GetPacker(self).SerializeViewID(id);
    *value = ToScript(id);
}

void BitStream_Serialize(BitStream* self, Kestro::String** value)
{
    StatePacker& packer = GetPacker(self);
    // A null string is sent as an empty one, so the reader cannot tell the two apart.
    std::string text = *value != nullptr ? (*value)->ToUTF8() : std::string();
    packer.SerializeString(text);
    // A new string object is made only when reading. When writing, the caller's reference stays as
    // it was, including null.
    if (packer.IsReading())
        *value = Kestro::String::New(text);
}

// A script component's state: its "OnSerializeNetworkView" with a bit stream bound to the packer for
// the call, and the message information when the method takes it.
bool SerializeScriptState(Behaviour& script, StatePacker& packer, const NetworkMessageInfoRecord& info)
{
    // The cast is unchecked: callers must pass a behaviour that really is a MonoBehaviour.
    auto& behaviour = static_cast<MonoBehaviour&>(script);
    // The game object pointer is tested before GetGameObject is used. This and the other early
    // exits still report the packer's own change state, so a script that cannot run adds nothing
    // to it.
    if (behaviour.GetGameObjectPtr() == nullptr || !behaviour.GetGameObject().IsActiveInHierarchy() ||
        behaviour.GetInstance() == nullptr)
        return packer.HasChanged();
    ScriptingMethodPtr method = behaviour.GetMessageMethod(kScriptMessageSerializeNetworkView);
    if (method == nullptr)
        return packer.HasChanged();
    BitStream* stream = NewScriptBitStream(&packer);
    if (stream == nullptr)
        return packer.HasChanged();
    // Must stay alive until Invoke has finished, since the argument list is given its address.
    OrvexEngine::NetworkMessageInfo scriptInfo{info.timestamp, NetworkPlayer{info.sender}, ToScript(info.viewID)};
    ScriptingInvocation invocation(method);
    invocation.target = behaviour.GetInstance();
    invocation.contextInstanceID = behaviour.GetInstanceID();
    invocation.Arguments().AddObject(stream);
    // The method may declare the stream alone or the stream and the message information; the
    // argument count has to match what it declares.
    if (ScriptingMethodGetParamCount(method) == 2)
        invocation.Arguments().AddStruct(&scriptInfo);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    // The stream may outlive the call in a script's hands: it no longer reaches the packer.
    SetBitStreamPacker(stream, nullptr);
    return packer.HasChanged();
}
} // namespace orvex_engine_networking_bindings

OrvexEngine::BitStream* NewScriptBitStream(StatePacker* packer)
{
    OrvexEngine::BitStream* stream =
        static_cast<OrvexEngine::BitStream*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::BitStream*>()));
    // Binding tolerates a null stream, so a failed creation is passed on as null for the caller to
    // test.
    SetBitStreamPacker(stream, packer);
    return stream;
}

// Passing a null packer unbinds the stream, after which GetPacker raises on any use of it.
void SetBitStreamPacker(OrvexEngine::BitStream* stream, StatePacker* packer)
{
    if (stream != nullptr)
        stream->m_Ptr.m_Value = packer;
}

// Each name must match the script-side declaration exactly, and the function's parameters must fit
// it; the compiler cannot check the text.
void RegisterOrvexEngineNetworkingBindings()
{
    using namespace orvex_engine_networking_bindings;
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetIPAddress", &NetworkPlayer_Internal_GetIPAddress);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetPort", &NetworkPlayer_Internal_GetPort);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetExternalIP", &NetworkPlayer_Internal_GetExternalIP);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetExternalPort",
                         &NetworkPlayer_Internal_GetExternalPort);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetLocalIP", &NetworkPlayer_Internal_GetLocalIP);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetLocalPort", &NetworkPlayer_Internal_GetLocalPort);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetPlayerIndex", &NetworkPlayer_Internal_GetPlayerIndex);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetGUID", &NetworkPlayer_Internal_GetGUID);
    RegisterInternalCall("OrvexEngine.NetworkPlayer::Internal_GetLocalGUID", &NetworkPlayer_Internal_GetLocalGUID);
    RegisterInternalCall("OrvexEngine.NetworkViewID::INTERNAL_get_unassigned", &NetworkViewID_INTERNAL_get_unassigned);
    RegisterInternalCall("OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine",
                         &NetworkViewID_INTERNAL_CALL_Internal_IsMine);
    RegisterInternalCall("OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner",
                         &NetworkViewID_INTERNAL_CALL_Internal_GetOwner);
    RegisterInternalCall("OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString",
                         &NetworkViewID_INTERNAL_CALL_Internal_GetString);
    RegisterInternalCall("OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare",
                         &NetworkViewID_INTERNAL_CALL_Internal_Compare);
    RegisterInternalCall("OrvexEngine.NetworkView::INTERNAL_CALL_Find", &NetworkView_INTERNAL_CALL_Find);
    RegisterInternalCall("OrvexEngine.NetworkMessageInfo::NullNetworkView", &NetworkMessageInfo_NullNetworkView);
    RegisterInternalCall("OrvexEngine.BitStream::get_isReading", &BitStream_get_isReading);
    RegisterInternalCall("OrvexEngine.BitStream::get_isWriting", &BitStream_get_isWriting);
    // The final letter tells the value types apart. Serializeb and Serializei have the same C++
    // signature, so swapping them would still compile but would send integers as single flags.
    RegisterInternalCall("OrvexEngine.BitStream::Serializeb", &BitStream_Serializeb);
    RegisterInternalCall("OrvexEngine.BitStream::Serializec", &BitStream_Serializec);
    RegisterInternalCall("OrvexEngine.BitStream::Serializes", &BitStream_Serializes);
    RegisterInternalCall("OrvexEngine.BitStream::Serializei", &BitStream_Serializei);
    RegisterInternalCall("OrvexEngine.BitStream::Serializef", &BitStream_Serializef);
    RegisterInternalCall("OrvexEngine.BitStream::INTERNAL_CALL_Serializeq", &BitStream_INTERNAL_CALL_Serializeq);
    RegisterInternalCall("OrvexEngine.BitStream::INTERNAL_CALL_Serializev", &BitStream_INTERNAL_CALL_Serializev);
    RegisterInternalCall("OrvexEngine.BitStream::INTERNAL_CALL_Serializen", &BitStream_INTERNAL_CALL_Serializen);
    RegisterInternalCall("OrvexEngine.BitStream::Serialize", &BitStream_Serialize);
    // From here on the calls run the other way: the engine keeps these function pointers and uses
    // them to reach scripts.
    SetScriptStateSerializer(&SerializeScriptState);
    SetScriptRPCCaller(&CallRPCOnView);
    SetNetworkInstantiateNotifier(&SendOnNetworkInstantiate);
    SetNetworkDestroyHandler(&DestroyNetworkObject);
    SetRPCMethodRegistrationCallback(&RegisterScriptRPCMethod);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineNetworkingBindings);
