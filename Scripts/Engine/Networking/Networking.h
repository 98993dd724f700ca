#pragma once
// The script-facing legacy networking: NetworkPlayer (a connected player by its index),
// NetworkViewID (a network view's name, laid out as the engine's view ID), NetworkMessageInfo (what
// a remote call or a synchronisation is told about its message), NetworkView.Find, and BitStream,
// through which a script's synchronisation routine reads or writes its values in the same order on
// both peers.
//
//   void OnSerializeNetworkView(BitStream* stream, NetworkMessageInfo info)
//   {
//       stream->Serialize(m_Health);               // written on the owner, read on the others
//       stream->Serialize(m_Position, 0.01F);
//   }
//
// The engine's network session answers every call (none running: unassigned players, empty texts).
// A BitStream made by a script has no packer: every Serialize on it raises
// System.NullReferenceException "CHECK_PTR". Main thread only.

#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/EngineScriptClasses.h"

#include <cstdint>

namespace OrvexEngine
{
struct NetworkPlayer
{
    // The player's number on the network; -1 is the unassigned player.
    std::int32_t index;

    // A player is not found by address: logs an error and yields player 0.
    void Ctor(Kestro::String* ip, std::int32_t port);
    Kestro::String* get_ipAddress() const;
    std::int32_t get_port() const;
    Kestro::String* get_guid() const;
    static Kestro::String* get_externalIP();
    static std::int32_t get_externalPort();
    static NetworkPlayer get_unassigned() { return NetworkPlayer{-1}; }

    static bool op_Equality(NetworkPlayer a, NetworkPlayer b) { return a.index == b.index; }
    static bool op_Inequality(NetworkPlayer a, NetworkPlayer b) { return a.index != b.index; }
    std::int32_t GetHashCode() const { return index; }
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct NetworkViewID
{
    std::uint32_t levelPrefix; // the level prefix of a scene ID
    std::uint32_t id;          // the view number
    std::uint32_t type;        // 1 assigned in the scene, anything else allocated

    static NetworkViewID get_unassigned();
    bool get_isMine() const;
    NetworkPlayer get_owner() const;

    static bool op_Equality(NetworkViewID a, NetworkViewID b);
    static bool op_Inequality(NetworkViewID a, NetworkViewID b) { return !op_Equality(a, b); }
    std::int32_t GetHashCode() const { return static_cast<std::int32_t>(levelPrefix ^ id ^ type); }
    bool Equals(Kestro::Object* other) const;
    Kestro::String* ToString() const;
};

struct NetworkView;

// 24 bytes, exchanged with the engine as one block.
struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    // The view the message is for; an unassigned view ID logs an error and answers null.
    NetworkView* get_networkView() const;
    static NetworkView* NullNetworkView();
};
static_assert(sizeof(NetworkMessageInfo) == 24);

struct NetworkView : Behaviour
{
    // The view carrying the ID; null, with a log line, when none does.
    static NetworkView* Find(NetworkViewID viewID);
};

struct BitStream : Kestro::Object
{
    // The engine's state packer of the call in progress; 0 for a stream a script made.
    Kestro::IntPtr m_Ptr;

    // The float tolerance the Serialize forms without one use.
    static constexpr float kDefaultMaxDelta = 0.00001F;

    void Ctor() {}
    bool get_isReading();
    bool get_isWriting();
    void Serialize(bool& value);
    void Serialize(char16_t& value);
    void Serialize(std::int16_t& value);
    void Serialize(std::int32_t& value);
    void Serialize(float& value) { Serialize(value, kDefaultMaxDelta); }
    void Serialize(float& value, float maxDelta);
    void Serialize(Quaternion& value) { Serialize(value, kDefaultMaxDelta); }
    void Serialize(Quaternion& value, float maxDelta);
    void Serialize(Vector3& value) { Serialize(value, kDefaultMaxDelta); }
    void Serialize(Vector3& value, float maxDelta);
    void Serialize(NetworkPlayer& value);
    void Serialize(NetworkViewID& value);
    void Serialize(Kestro::String*& value);
};
} // namespace OrvexEngine
