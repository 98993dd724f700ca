#pragma once
// Per-vertex bone influences of a skinned mesh. A mesh keeps four influences per vertex
// (BoneWeights4, stored as "BoneInfluence"); skinning with fewer bones reads derived forms built
// from them: the first two influences renormalised (BoneWeights2), or the first bone alone at
// weight 1 (BoneWeights1).

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Objects/Serialize/SerializeTraits.h"

struct BoneWeights4
{
    float weight[4];
    SInt32 boneIndex[4];
};
static_assert(sizeof(BoneWeights4) == 32, "four weights and four bone indices");

struct BoneWeights2
{
    float weight[2];
    SInt32 boneIndex[2];
};
static_assert(sizeof(BoneWeights2) == 16, "two weights and two bone indices");

struct BoneWeights1
{
    SInt32 boneIndex;
};
static_assert(sizeof(BoneWeights1) == 4, "one bone index");

// "weight[0]" .. "weight[3]", then "boneIndex[0]" .. "boneIndex[3]": 32 bytes.
template<>
struct SerializeTraits<BoneWeights4> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 32; }
    static const char* GetTypeString() { return "BoneInfluence"; }
    template<typename TransferFunction>
    static void Transfer(BoneWeights4& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.weight[0], "weight[0]");
        transfer.Transfer(data.weight[1], "weight[1]");
        transfer.Transfer(data.weight[2], "weight[2]");
        transfer.Transfer(data.weight[3], "weight[3]");
        transfer.Transfer(data.boneIndex[0], "boneIndex[0]");
        transfer.Transfer(data.boneIndex[1], "boneIndex[1]");
        transfer.Transfer(data.boneIndex[2], "boneIndex[2]");
        transfer.Transfer(data.boneIndex[3], "boneIndex[3]");
    }
};
