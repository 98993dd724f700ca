#pragma once
// One input of the vertex-data fuzz target, shared with the test that replays its seeds: the first
// byte picks the native or the byte-swapped reader, the rest is a stored VertexData. Whatever the
// reader accepts is then used the way meshes use it: every channel of every vertex read through its
// cursor, byte order swapped, copied, converted to floats and cleared. A read or write outside the
// block is reported by the sanitizers; a layout that does not fit its block aborts.

#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <cstdlib>

inline void CheckVertexDataFitsItsBlock(const VertexData& data)
{
    if (data.GetDataPtr() == nullptr || data.GetVertexCount() == 0)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if (!data.HasChannel(c))
            continue;
        const ChannelInfo& channel = data.GetChannel(c);
        const StreamInfo& stream = data.GetStream(channel.stream);
        const UInt64 end = stream.offset + static_cast<UInt64>(data.GetVertexCount() - 1) * stream.stride +
                           channel.offset +
                           static_cast<UInt64>(GetVertexChannelFormatSize(channel.format)) * channel.dimension;
        if (channel.stream >= kMaxVertexStreams || end > data.GetDataSize())
            std::abort();
    }
}

inline void RunVertexDataFuzzInput(const UInt8* bytes, size_t size)
{
    if (size < 1 || size > (1U << 24))
        return;
    const bool swapped = (bytes[0] & 1) != 0;
    dynamic_array<UInt8> stored(bytes + 1, bytes + size, kMemTempAlloc);
    MemoryCacheReader cache(stored);
    VertexData data;
    if (swapped)
    {
        SwappedBinaryReadTransfer transfer(kSwapEndianess, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, static_cast<UInt32>(stored.size()));
        transfer.Transfer(data, "m_VertexData");
        transfer.GetCachedReader().EndReading();
        data.SwapEndianness();
    }
    else
    {
        BinaryReadTransfer transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().InitRead(cache, 0, static_cast<UInt32>(stored.size()));
        transfer.Transfer(data, "m_VertexData");
        transfer.GetCachedReader().EndReading();
    }
    CheckVertexDataFitsItsBlock(data);

    UInt32 sum = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        VertexData::Cursor cursor = data.ChannelCursor(c, 0);
        if (cursor.pointer == nullptr)
            continue;
        const size_t bytesPerVertex =
            static_cast<size_t>(GetVertexChannelFormatSize(data.GetChannel(c).format)) * data.GetChannel(c).dimension;
        for (UInt32 v = 0; v < data.GetVertexCount(); ++v, cursor.pointer += cursor.stride)
        {
            for (size_t b = 0; b < bytesPerVertex; ++b)
                sum += cursor.pointer[b];
        }
    }
    if (sum == 0xFFFFFFFFU)
        std::abort(); // keeps the reads

    VertexData copy;
    copy.CopyWithChannels(data, data.GetChannelMask());
    CheckVertexDataFitsItsBlock(copy);
    // Everything as floats in one stream, as a device without half or byte channels needs it.
    ChannelFormat floats[kShaderChannelCount];
    data.GetChannelFormats(floats);
    for (ChannelFormat& format : floats)
    {
        if (format.format == kChannelFormatFloat16 || format.format == kChannelFormatByte)
            format.format = kChannelFormatFloat;
    }
    if (copy.Resize(copy.GetVertexCount(), copy.GetChannelMask(), 0, kSingleStreamChannelMasks, floats))
        CheckVertexDataFitsItsBlock(copy);
    ClearVertexRange(0, copy.GetVertexCount(), 0xFF, copy);
}
