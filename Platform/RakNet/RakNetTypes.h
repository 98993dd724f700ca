#pragma once
// The networking library's plain types: system addresses, GUIDs, packets, priorities and
// reliability kinds, the message identifiers the engine handles, and the clock.

#include <cstdint>
#include <string>

namespace RakNet
{
// An IPv4 address (network byte order, as the socket layer holds it), a port and the index of the
// connection slot it occupies on this peer.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;
    uint16_t systemIndex = 0xFFFF;

    // Equality ignores the connection slot.
    bool operator==(const SystemAddress& other) const
    {
        return binaryAddress == other.binaryAddress && port == other.port;
    }
    bool operator!=(const SystemAddress& other) const { return !(*this == other); }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    // "a.b.c.d:port" with the port, "a.b.c.d" without.
    std::string ToString(bool writePort = true) const;
    // From dotted text ("localhost" is 127.0.0.1); false for any other text.
    bool SetBinaryAddress(const char* text);
};
extern const SystemAddress UNASSIGNED_SYSTEM_ADDRESS;

struct RakNetGUID
{
    uint64_t g = 0xFFFFFFFFFFFFFFFFull;
    bool operator==(const RakNetGUID& other) const { return g == other.g; }
    bool operator!=(const RakNetGUID& other) const { return g != other.g; }
    std::string ToString() const;
};
extern const RakNetGUID UNASSIGNED_RAKNET_GUID;

enum PacketPriority
{
    SYSTEM_PRIORITY,
    HIGH_PRIORITY,
    MEDIUM_PRIORITY,
    LOW_PRIORITY,
};

// The numbers are those the engine's messages name (1 unreliable sequenced, 3 reliable ordered).
enum PacketReliability
{
    UNRELIABLE = 0,
    UNRELIABLE_SEQUENCED = 1,
    RELIABLE = 2,
    RELIABLE_ORDERED = 3,
    RELIABLE_SEQUENCED = 4,
};

// Ordering channels per peer; ordered and sequenced messages keep their order within a channel.
constexpr int kOrderingChannelCount = 32;

struct Packet
{
    SystemAddress systemAddress;
    RakNetGUID guid;
    unsigned int length = 0; // bytes
    unsigned int bitSize = 0;
    unsigned char* data = nullptr;
};

// The library's message identifiers (the first byte of a packet) that the engine handles.
enum DefaultMessageIDTypes : unsigned char
{
    ID_INTERNAL_PING = 0,
    ID_PING = 1,
    ID_RPC = 11,
    ID_CONNECTION_REQUEST_ACCEPTED = 14,
    ID_CONNECTION_ATTEMPT_FAILED = 15,
    ID_ALREADY_CONNECTED = 16,
    ID_NEW_INCOMING_CONNECTION = 17,
    ID_NO_FREE_INCOMING_CONNECTIONS = 18,
    ID_DISCONNECTION_NOTIFICATION = 19,
    ID_CONNECTION_LOST = 20,
    ID_RSA_PUBLIC_KEY_MISMATCH = 21,
    ID_CONNECTION_BANNED = 22,
    ID_INVALID_PASSWORD = 23,
    ID_MODIFIED_PACKET = 26,
    ID_TIMESTAMP = 27,
    ID_PONG = 28,
    // Punch-through results (payloads as the engine reads them).
    ID_NAT_TARGET_NOT_CONNECTED = 69,
    // The punch-through's own exchange with the facilitator: a request naming the target's GUID,
    // and the facilitator's answer naming the address to meet (NatPunchthroughClient).
    ID_NAT_PUNCHTHROUGH_REQUEST = 70,
    ID_NAT_CONNECT_AT = 72,
    ID_NAT_CONNECTION_TO_TARGET_LOST = 71,
    ID_NAT_PUNCHTHROUGH_FAILED = 73,
    ID_NAT_PUNCHTHROUGH_SUCCEEDED = 74,
    // The lightweight database's answers.
    ID_DATABASE_QUERY_REPLY = 78,
    ID_DATABASE_UNKNOWN_TABLE = 79,
    ID_DATABASE_INCORRECT_PASSWORD = 80,
    // NAT type detection: the request to a detection server, and its answer (a byte NAT type:
    // 0 none, 1 full cone, 2 address restricted, 3 port restricted, 4 symmetric).
    ID_NAT_TYPE_DETECTION_REQUEST = 107,
    ID_NAT_TYPE_DETECTION_RESULT = 108,
    ID_USER_PACKET_ENUM = 127,
};

using Time = uint64_t;
// Milliseconds of a monotonic clock.
Time GetTime();
void RakSleep(unsigned int milliseconds);
} // namespace RakNet
