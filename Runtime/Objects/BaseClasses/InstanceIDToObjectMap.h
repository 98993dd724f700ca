#pragma once
// The map from instance IDs to live objects: a dense open-addressing hash map keyed by the signed
// 32-bit instance ID. -1 marks empty buckets and -2 deleted ones, so neither is ever a valid ID
// (runtime IDs start below them). Inserting an ID that is present keeps the old entry.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"

#include <sparsehash/dense_hash_map>

#include <functional>
#include <utility>

class Object;

enum : SInt32
{
    kInstanceIDMapEmptyKey = -1,
    kInstanceIDMapDeletedKey = -2,
};

// Robert Jenkins' 32-bit integer hash; the table takes it modulo its power-of-two bucket count.
struct InstanceIDHash
{
    size_t operator()(SInt32 instanceID) const
    {
        UInt32 a = UInt32(instanceID);
        a = (a + 0x7ed55d16) + (a << 12);
        a = (a ^ 0xc761c23c) ^ (a >> 19);
        a = (a + 0x165667b1) + (a << 5);
        a = (a + 0xd3a2646c) ^ (a << 9);
        a = (a + 0xfd7046c5) + (a << 3);
        a = (a ^ 0xb55a4f09) ^ (a >> 16);
        return a;
    }
};

typedef google::dense_hash_map<SInt32, Object*, InstanceIDHash, std::equal_to<SInt32>,
                               LabelledAllocator<std::pair<const SInt32, Object*>, kMemBaseObject>>
    InstanceIDToObjectMap;
