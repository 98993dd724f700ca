/*
 * Carries out the script networking types by calling the engine through named internal calls. A
 * method that reaches the engine holds its call object as a function-local static, so the object
 * is built from its name on first use and kept, while the engine is asked again on later calls.
 * Values pass by address, which lets one BitStream call either send a variable or overwrite it,
 * depending on the packer behind the stream. The class blocks at the end describe the types to the
 * script runtime, and their names, field order and flags are what scripts see.
 */
#include "Scripts/Engine/Networking/Networking.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Core/Logging.h"

#include <string>

namespace OrvexEngine
{
// Both arguments are ignored. Whatever index was held is overwritten, so a 7 becomes 0 and not the
// unassigned -1.
void NetworkPlayer::Ctor(Kestro::String*, std::int32_t)
{
    Debug::LogError(Kestro::String::New("A network player cannot be made from an address and a port; it is player 0"));
    index = 0;
}

namespace
{
// The static keeps the call, not its answer: the index is fetched afresh each time, since it
// changes when a session starts or ends.
std::int32_t OwnPlayerIndex()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.NetworkPlayer::Internal_GetPlayerIndex()");
    return s_Call();
}
} // namespace

// This peer's own address comes from a separate call without an index; other players are looked up
// by index. With no session running the own index is -1, so the unassigned player takes the local
// branch while player 5 takes the lookup.
Kestro::String* NetworkPlayer::get_ipAddress() const
{
    if (index == OwnPlayerIndex())
    {
        static Kestro::InternalCall<Kestro::String*()> s_Local("OrvexEngine.NetworkPlayer::Internal_GetLocalIP()");
        return s_Local();
    }
    static Kestro::InternalCall<Kestro::String*(std::int32_t)> s_Call(
        "OrvexEngine.NetworkPlayer::Internal_GetIPAddress(System.Int32)");
    return s_Call(index);
}

// Makes the same choice as get_ipAddress, so the two describe the same peer for a given index.
std::int32_t NetworkPlayer::get_port() const
{
    if (index == OwnPlayerIndex())
    {
        static Kestro::InternalCall<std::int32_t()> s_Local("OrvexEngine.NetworkPlayer::Internal_GetLocalPort()");
        return s_Local();
    }
    static Kestro::InternalCall<std::int32_t(std::int32_t)> s_Call(
        "OrvexEngine.NetworkPlayer::Internal_GetPort(System.Int32)");
    return s_Call(index);
}

// The own GUID also has a call of its own; a remote player's is looked up by index.
Kestro::String* NetworkPlayer::get_guid() const
{
    if (index == OwnPlayerIndex())
    {
        static Kestro::InternalCall<Kestro::String*()> s_Local("OrvexEngine.NetworkPlayer::Internal_GetLocalGUID()");
        return s_Local();
    }
    static Kestro::InternalCall<Kestro::String*(std::int32_t)> s_Call(
        "OrvexEngine.NetworkPlayer::Internal_GetGUID(System.Int32)");
    return s_Call(index);
}

// Static because the external address belongs to this peer alone; there is no index to choose
// another player by.
Kestro::String* NetworkPlayer::get_externalIP()
{
    static Kestro::InternalCall<Kestro::String*()> s_Call("OrvexEngine.NetworkPlayer::Internal_GetExternalIP()");
    return s_Call();
}

std::int32_t NetworkPlayer::get_externalPort()
{
    static Kestro::InternalCall<std::int32_t()> s_Call("OrvexEngine.NetworkPlayer::Internal_GetExternalPort()");
    return s_Call();
}

bool NetworkPlayer::Equals(Kestro::Object* other) const
{
    // UnboxedIf answers null for a null reference and for a boxed value of another type, so both
    // compare unequal without an exception.
    const NetworkPlayer* player = ValueTypeRules::UnboxedIf<NetworkPlayer>(other);
    return player != nullptr && player->index == index;
}

Kestro::String* NetworkPlayer::ToString() const
{
    return Kestro::String::New(std::to_string(index));
}

NetworkViewID NetworkViewID::get_unassigned()
{
    static Kestro::InternalCall<void(NetworkViewID*)> s_Call(
        "OrvexEngine.NetworkViewID::INTERNAL_get_unassigned(OrvexEngine.NetworkViewID&)");
    // The engine returns the ID by filling this variable through its address, so the layout of
    // NetworkViewID must stay the one the engine writes: three 32-bit fields.
    NetworkViewID value{};
    s_Call(&value);
    return value;
}

bool NetworkViewID::get_isMine() const
{
    static Kestro::InternalCall<bool(const NetworkViewID*)> s_Call(
        "OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(OrvexEngine.NetworkViewID&)");
    return s_Call(this);
}

NetworkPlayer NetworkViewID::get_owner() const
{
    static Kestro::InternalCall<void(const NetworkViewID*, NetworkPlayer*)> s_Call(
        "OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_GetOwner(OrvexEngine.NetworkViewID&,OrvexEngine."
        "NetworkPlayer&)");
    // Starts as the unassigned player, so an owner the engine does not fill in reads as -1.
    NetworkPlayer owner{-1};
    s_Call(this, &owner);
    return owner;
}

// The comparison is left to the engine. Inequality, Equals and the unassigned test in
// get_networkView all go through this method and therefore cannot disagree with it.
bool NetworkViewID::op_Equality(NetworkViewID a, NetworkViewID b)
{
    static Kestro::InternalCall<bool(const NetworkViewID*, const NetworkViewID*)> s_Call(
        "OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_Compare(OrvexEngine.NetworkViewID&,OrvexEngine."
        "NetworkViewID&)");
    return s_Call(&a, &b);
}

bool NetworkViewID::Equals(Kestro::Object* other) const
{
    const NetworkViewID* id = ValueTypeRules::UnboxedIf<NetworkViewID>(other);
    // The null test must come first, as the right-hand side dereferences the pointer.
    return id != nullptr && op_Equality(*this, *id);
}

// The text is not a key: a scene ID prints its level prefix, as in "SceneID: 7 Level Prefix: 2",
// but an allocated one prints just "AllocatedID: 7", so unequal IDs can share a text.
Kestro::String* NetworkViewID::ToString() const
{
    static Kestro::InternalCall<Kestro::String*(const NetworkViewID*)> s_Call(
        "OrvexEngine.NetworkViewID::INTERNAL_CALL_Internal_GetString(OrvexEngine.NetworkViewID&)");
    return s_Call(this);
}

NetworkView* NetworkMessageInfo::get_networkView() const
{
    // An unassigned ID is caught before the lookup, so that the log says the message has no view
    // instead of reporting a view that could not be found.
    if (NetworkViewID::op_Equality(m_ViewID, NetworkViewID::get_unassigned()))
    {
        Debug::LogError(Kestro::String::New("The message information has no network view: its view ID is unassigned"));
        return NullNetworkView();
    }
    return NetworkView::Find(m_ViewID);
}

NetworkView* NetworkMessageInfo::NullNetworkView()
{
    static Kestro::InternalCall<NetworkView*()> s_Call("OrvexEngine.NetworkMessageInfo::NullNetworkView()");
    return s_Call();
}

// The result is the script object of the view, not the native component. The parameter is a local
// copy, so its address is good just for the duration of the call.
NetworkView* NetworkView::Find(NetworkViewID viewID)
{
    static Kestro::InternalCall<NetworkView*(const NetworkViewID*)> s_Call(
        "OrvexEngine.NetworkView::INTERNAL_CALL_Find(OrvexEngine.NetworkViewID&)");
    return s_Call(&viewID);
}

// The stream itself is the first argument, since the engine gets at the packer through its m_Ptr.
// The Serialize methods do not ask for the direction; the packer decides it.
bool BitStream::get_isReading()
{
    static Kestro::InternalCall<bool(BitStream*)> s_Call("OrvexEngine.BitStream::get_isReading()");
    return s_Call(this);
}

bool BitStream::get_isWriting()
{
    static Kestro::InternalCall<bool(BitStream*)> s_Call("OrvexEngine.BitStream::get_isWriting()");
    return s_Call(this);
}

void BitStream::Serialize(bool& value)
{
    static Kestro::InternalCall<void(BitStream*, std::int32_t*)> s_Call(
        "OrvexEngine.BitStream::Serializeb(System.Int32&)");
    // The engine call takes a 32-bit integer, so the flag is widened to 0 or 1 and converted back
    // afterwards. When writing, the round trip leaves it as it was; when reading, any non-zero
    // number becomes true.
    std::int32_t number = value ? 1 : 0;
    s_Call(this, &number);
    value = number != 0;
}

// The low 8 bits travel, and reading replaces those bits alone: 0x0141 sent into a variable
// holding 0x2200 gives 0x2241.
void BitStream::Serialize(char16_t& value)
{
    static Kestro::InternalCall<void(BitStream*, char16_t*)> s_Call("OrvexEngine.BitStream::Serializec(System.Char&)");
    s_Call(this, &value);
}

void BitStream::Serialize(std::int16_t& value)
{
    static Kestro::InternalCall<void(BitStream*, std::int16_t*)> s_Call(
        "OrvexEngine.BitStream::Serializes(System.Int16&)");
    s_Call(this, &value);
}

void BitStream::Serialize(std::int32_t& value)
{
    static Kestro::InternalCall<void(BitStream*, std::int32_t*)> s_Call(
        "OrvexEngine.BitStream::Serializei(System.Int32&)");
    s_Call(this, &value);
}

// maxDelta matters when the packer has a previous state to compare with: at the default of
// 0.00001, going from 1.0 to 1.000005 counts as unchanged and costs one clear bit.
void BitStream::Serialize(float& value, float maxDelta)
{
    static Kestro::InternalCall<void(BitStream*, float*, float)> s_Call(
        "OrvexEngine.BitStream::Serializef(System.Single&,System.Single)");
    s_Call(this, &value, maxDelta);
}

void BitStream::Serialize(Quaternion& value, float maxDelta)
{
    // This name spells the stream out as its first parameter, while the names without
    // INTERNAL_CALL_ leave it out. Either way the native function receives the stream first.
    static Kestro::InternalCall<void(BitStream*, Quaternion*, float)> s_Call(
        "OrvexEngine.BitStream::INTERNAL_CALL_Serializeq(OrvexEngine.BitStream,OrvexEngine.Quaternion&,System.Single)");
    s_Call(this, &value, maxDelta);
}

void BitStream::Serialize(Vector3& value, float maxDelta)
{
    static Kestro::InternalCall<void(BitStream*, Vector3*, float)> s_Call(
        "OrvexEngine.BitStream::INTERNAL_CALL_Serializev(OrvexEngine.BitStream,OrvexEngine.Vector3&,System.Single)");
    s_Call(this, &value, maxDelta);
}

// A player travels as its plain index through the 32-bit overload, so changing that overload
// changes this format too. The copy back is what delivers the index when reading.
void BitStream::Serialize(NetworkPlayer& value)
{
    std::int32_t index = value.index;
    Serialize(index);
    value.index = index;
}

void BitStream::Serialize(NetworkViewID& value)
{
    static Kestro::InternalCall<void(BitStream*, NetworkViewID*)> s_Call(
        "OrvexEngine.BitStream::INTERNAL_CALL_Serializen(OrvexEngine.BitStream,OrvexEngine.NetworkViewID&)");
    s_Call(this, &value);
}

// Passes the address of the reference, so that reading can put another string in its place.
void BitStream::Serialize(Kestro::String*& value)
{
    static Kestro::InternalCall<void(BitStream*, Kestro::String**)> s_Call(
        "OrvexEngine.BitStream::Serialize(System.String&)");
    s_Call(this, &value);
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the blocks below, leaving type, base and script name to
// vary.
#define ORVEX_NETWORKING_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

namespace
{
// For methods that replace those of System.Object. The set has no new-slot flag; in CLI metadata
// that is what makes a virtual method take over the inherited slot.
constexpr std::uint16_t kOverride = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
}

// The value types give void as their base; NetworkView and BitStream, being classes, name a real
// one.
ORVEX_NETWORKING_CLASS(OrvexEngine::NetworkPlayer, void, "NetworkPlayer")
{
    using OrvexEngine::NetworkPlayer;
    c.Field("index", &NetworkPlayer::index, Kestro::kFieldAssembly);
    c.Constructor<&NetworkPlayer::Ctor>();
    c.Method<&NetworkPlayer::get_ipAddress>("get_ipAddress");
    c.Method<&NetworkPlayer::get_port>("get_port");
    c.Method<&NetworkPlayer::get_guid>("get_guid");
    c.Method<&NetworkPlayer::get_externalIP>("get_externalIP");
    c.Method<&NetworkPlayer::get_externalPort>("get_externalPort");
    c.Method<&NetworkPlayer::get_unassigned>("get_unassigned");
    c.Method<&NetworkPlayer::op_Equality>("op_Equality");
    c.Method<&NetworkPlayer::op_Inequality>("op_Inequality");
    c.Method<&NetworkPlayer::GetHashCode>("GetHashCode", kOverride);
    c.Method<&NetworkPlayer::Equals>("Equals", kOverride);
    c.Method<&NetworkPlayer::ToString>("ToString", kOverride);
}

ORVEX_NETWORKING_CLASS(OrvexEngine::NetworkViewID, void, "NetworkViewID")
{
    using OrvexEngine::NetworkViewID;
    // The three fields are private to scripts but still registered, in the order of the native
    // struct.
    c.Field("levelPrefix", &NetworkViewID::levelPrefix, Kestro::kFieldPrivate);
    c.Field("id", &NetworkViewID::id, Kestro::kFieldPrivate);
    c.Field("type", &NetworkViewID::type, Kestro::kFieldPrivate);
    c.Method<&NetworkViewID::get_unassigned>("get_unassigned");
    c.Method<&NetworkViewID::get_isMine>("get_isMine");
    c.Method<&NetworkViewID::get_owner>("get_owner");
    c.Method<&NetworkViewID::op_Equality>("op_Equality");
    c.Method<&NetworkViewID::op_Inequality>("op_Inequality");
    c.Method<&NetworkViewID::GetHashCode>("GetHashCode", kOverride);
    c.Method<&NetworkViewID::Equals>("Equals", kOverride);
    c.Method<&NetworkViewID::ToString>("ToString", kOverride);
}

ORVEX_NETWORKING_CLASS(OrvexEngine::NetworkMessageInfo, void, "NetworkMessageInfo")
{
    using OrvexEngine::NetworkMessageInfo;
    // Registered in declaration order: 8 bytes of time, 4 of sender and 12 of view ID make the 24
    // bytes the header asserts.
    c.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, Kestro::kFieldPrivate);
    c.Field("m_Sender", &NetworkMessageInfo::m_Sender, Kestro::kFieldPrivate);
    c.Field("m_ViewID", &NetworkMessageInfo::m_ViewID, Kestro::kFieldPrivate);
    c.Method<&NetworkMessageInfo::get_timestamp>("get_timestamp");
    c.Method<&NetworkMessageInfo::get_sender>("get_sender");
    c.Method<&NetworkMessageInfo::get_networkView>("get_networkView");
    // The flags are given explicitly because this helper is private on the script side, unlike its
    // neighbours.
    c.Method<&NetworkMessageInfo::NullNetworkView>("NullNetworkView",
                                                   Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}

ORVEX_NETWORKING_CLASS(OrvexEngine::NetworkView, OrvexEngine::Behaviour, "NetworkView")
{
    using OrvexEngine::NetworkView;
    c.Method<&NetworkView::Find>("Find");
}

ORVEX_NETWORKING_CLASS(OrvexEngine::BitStream, Kestro::Object, "BitStream")
{
    using namespace OrvexEngine;
    c.Field("m_Ptr", &BitStream::m_Ptr, Kestro::kFieldAssembly);
    c.Constructor<&BitStream::Ctor>();
    c.Method<&BitStream::get_isReading>("get_isReading");
    c.Method<&BitStream::get_isWriting>("get_isWriting");
    // Serialize is overloaded, so the casts are needed to pick one member function for the
    // template argument. The thirteen entries share one script name and differ in their
    // parameters; the forms with and without a tolerance are separate entries.
    c.Method<static_cast<void (BitStream::*)(bool&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(char16_t&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(std::int16_t&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(std::int32_t&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(float&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(float&, float)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(Quaternion&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(Quaternion&, float)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(Vector3&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(Vector3&, float)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(NetworkPlayer&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(NetworkViewID&)>(&BitStream::Serialize)>("Serialize");
    c.Method<static_cast<void (BitStream::*)(Kestro::String*&)>(&BitStream::Serialize)>("Serialize");
}
