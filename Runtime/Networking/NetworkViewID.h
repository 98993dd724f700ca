#pragma once
// NetworkViewID: the name of a network view on the network: a scene ID (fixed in the scene data,
// shared by every peer that loads the scene, stamped with the scene's level prefix) or an
// allocated ID (from the batches the server hands out).
//
// Its compact wire form takes 16 bits when the fields are small and 32 bits otherwise:
//   scene, short      0 0    4 bits prefix, 10 bits id
//   allocated, short  0 1    14 bits id
//   scene, long       1 0 0  15 bits prefix, 14 bits id
//   allocated, long   1 0 1  29 bits id
// An ID that fits none of these is refused (Write logs an error and writes nothing; the caller
// drops the message), and the form with leading bits 1 1, which no writer produces, fails to read.

#include "Platform/RakNet/BitStream.h"
#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

struct NetworkViewID
{
    enum Type : UInt32
    {
        kAllocated = 0,
        kScene = 1,
    };

    UInt32 levelPrefix = 0;
    UInt32 id = 0;
    UInt32 type = kAllocated;

    static NetworkViewID Unassigned() { return {}; }
    static NetworkViewID Scene(UInt32 id, UInt32 prefix = 0) { return {prefix, id, kScene}; }
    static NetworkViewID Allocated(UInt32 id) { return {0, id, kAllocated}; }

    bool operator==(const NetworkViewID& other) const
    {
        return levelPrefix == other.levelPrefix && id == other.id && type == other.type;
    }
    bool operator!=(const NetworkViewID& other) const { return !(*this == other); }
    bool IsScene() const { return type == kScene; }
    // The script-facing hash.
    UInt32 Hash() const { return levelPrefix ^ id ^ type; }

    // "SceneID: %u Level Prefix: %u" or "AllocatedID: %u".
    std::string ToString() const;

    // Whether the ID fits the compact form, and in how many bits (0 when it does not).
    int EncodedBits() const;
    // False, with an error logged and nothing written, when the ID does not fit.
    bool Write(RakNet::BitStream& stream) const;
    // False, with the ID left unassigned, when the stream does not hold a whole valid encoding.
    static bool Read(NetworkViewID& out, RakNet::BitStream& stream);
};
