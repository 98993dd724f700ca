#pragma once
// Test helpers around the transfer backends: run a transfer routine through the binary writer into
// bytes, read bytes back through the native or byte-swapped reader, describe a value as a type tree
// and read stored bytes through the converting reader.
//   std::vector<UInt8> bytes = WriteBytes(flags, [&](auto& transfer) { value.Transfer(transfer); });
//   ReadBytes(bytes, flags, [&](auto& transfer) { copy.Transfer(transfer); });

#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <vector>

template<typename Write>
std::vector<UInt8> WriteBytes(UInt32 flags, Write&& write)
{
    dynamic_array<UInt8> data(kMemTempAlloc);
    MemoryCacheWriter cache(data);
    BinaryWriteTransfer transfer(flags);
    transfer.GetCachedWriter().InitWrite(cache);
    write(transfer);
    transfer.GetCachedWriter().CompleteWriting();
    return std::vector<UInt8>(data.begin(), data.end());
}

// Reads with the native reader, or the byte-swapped one; returns the position the reader ended at.
template<typename Read>
UInt32 ReadBytes(const std::vector<UInt8>& bytes, UInt32 flags, Read&& read, bool swapped = false)
{
    dynamic_array<UInt8> data(bytes.begin(), bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    if (swapped)
    {
        SwappedBinaryReadTransfer transfer(flags, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
        read(transfer);
        return transfer.GetCachedReader().EndReading();
    }
    BinaryReadTransfer transfer(flags, kMemTempAlloc);
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    read(transfer);
    return transfer.GetCachedReader().EndReading();
}

// The tree of a value as the root "Base".
template<typename T>
void BuildValueTree(T& value, TypeTree& tree, UInt32 flags = 0)
{
    tree.Reset();
    TypeTreeBuilder builder(tree, flags);
    builder.Transfer(value, "Base");
}

// Reads a value stored with the tree through the converting reader; returns the end position.
template<typename T>
UInt32 ReadConvertedValue(T& value, const TypeTree& stored, const std::vector<UInt8>& bytes, UInt32 flags = 0)
{
    dynamic_array<UInt8> data(bytes.begin(), bytes.end(), kMemTempAlloc);
    MemoryCacheReader cache(data);
    ConvertingReadTransfer transfer(flags, kMemTempAlloc, stored.Root(), 0, UInt32(data.size()));
    transfer.GetCachedReader().InitRead(cache, 0, UInt32(data.size()));
    transfer.TransferWithTypeCheckWaived(value, "Base");
    return transfer.GetCachedReader().EndReading();
}
