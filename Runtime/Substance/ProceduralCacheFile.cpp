/*
 * Converts one generated texture to and from the bytes of its cache file, and derives the names
 * and mip chain sizes that go with it. The encoder checks that the texture fits the header's
 * narrow fields, compresses the whole chain as one block and puts the header in front. The decoder
 * walks the same fields in the same order and compares them with each other before it asks for
 * memory, so both must change together. Both sides use ProceduralMipChainSize to agree on the
 * number of pixel bytes.
 */
#include "Runtime/Substance/ProceduralCacheFile.h"

#include "Runtime/Core/Archive/Lz4Compressor.h"
#include "Runtime/Core/Archive/Lz4Decompressor.h"
#include "Runtime/Core/Bytes/BoundedByteReader.h"
#include "Runtime/Core/Bytes/ByteWriter.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"

#include <algorithm>

// Bytes 1, 200, 0 give "12000". Without the cast to unsigned the intent would rest on integer
// promotion; to_string has no overload for a byte.
std::string ProceduralCacheFolderName(const UInt8 hash[16])
{
    std::string name;
    for (int i = 0; i < 16; ++i)
        name += std::to_string(unsigned(hash[i]));
    return name;
}

std::string ProceduralCacheFileName(UInt32 declaredUid)
{
    return FormatString("%u.cache", declaredUid);
}

// The longer side decides: 16 x 8 gives 5 levels, since 16 >> 4 is 1 and 16 >> 5 is 0.
UInt32 ProceduralFullChainLevels(UInt32 width, UInt32 height)
{
    UInt32 levels = 1;
    while ((width >> levels) > 0 || (height >> levels) > 0)
        ++levels;
    return levels;
}

size_t ProceduralMipChainSize(UInt32 width, UInt32 height, UInt32 mipCount)
{
    if (width == 0 || height == 0)
        return 0;
    const UInt32 fullChain = ProceduralFullChainLevels(width, height);
    // A count above the full chain is cut down to it, so callers that must refuse such a count
    // compare it themselves.
    const UInt32 levels = mipCount == 0 ? fullChain : std::min(mipCount, fullChain);
    size_t size = 0;
    // The shorter side reaches 0 first and is held at 1: level 4 of 16 x 8 is 1 x 1, or 4 bytes.
    // The size_t cast comes first, so that the product is not made in 32 bits.
    for (UInt32 level = 0; level < levels; ++level)
        size += size_t(std::max(width >> level, 1u)) * std::max(height >> level, 1u) * 4;
    return size;
}

bool EncodeProceduralCacheFile(const SubstanceOutputTexture& output, UInt8 channelOrder, std::vector<UInt8>& file,
                               std::string& error)
{
    const size_t size = ProceduralMipChainSize(output.width, output.height, output.mipCount);
    // These limits make the narrowing casts below lossless: sides fit 16 bits, format and mip
    // count 8 bits, and the chain size 32 bits. output.size may be larger than the chain; the
    // surplus is not stored.
    if (size == 0 || size > kMaxProceduralCacheBytes || output.width > 0xFFFF || output.height > 0xFFFF ||
        output.mipCount > ProceduralFullChainLevels(output.width, output.height) || output.pixelFormat > 0xFF ||
        !output.pixels || output.size < size)
        return error = "the output cannot be stored in the cache", false;
    Lz4Compressor compressor;
    std::vector<UInt8> compressed(compressor.GetMaxCompressedSize(size));
    // Holds the buffer's capacity on the way in and the number of bytes produced on the way out.
    size_t compressedSize = compressed.size();
    if (compressed.empty() || !compressor.Compress(output.pixels, size, compressed.data(), &compressedSize, 0) ||
        compressedSize == 0)
        return error = "LZ4 compression failure during cache data compression", false;
    // The fields add up to the 20 header bytes: 4 + 2 + 2 + 1 + 1 + 1 + 1 + 4 + 4. A new or wider
    // field would move the block away from where the decoder looks for it.
    dynamic_array<UInt8> bytes;
    ByteWriter writer(bytes, ByteOrder::kLittleEndian);
    writer.WriteU32(kProceduralCacheMagic);
    writer.WriteU16(UInt16(output.width));
    writer.WriteU16(UInt16(output.height));
    writer.WriteU8(UInt8(output.pixelFormat));
    writer.WriteU8(channelOrder);
    writer.WriteU8(UInt8(output.mipCount));
    writer.WriteU8(0);
    writer.WriteU32(UInt32(compressedSize));
    writer.WriteU32(UInt32(size));
    writer.WriteBytes(compressed.data(), compressedSize);
    file.assign(bytes.begin(), bytes.end());
    return true;
}

bool DecodeProceduralCacheFile(const void* data, size_t size, void* (*allocate)(size_t, size_t), void (*release)(void*),
                               SubstanceOutputTexture& output, std::string& error)
{
    // Reset first, so that after a refusal the caller holds no stale pointer.
    output = SubstanceOutputTexture();
    BoundedByteReader reader(data, size, ByteOrder::kLittleEndian);
    const UInt32 magic = reader.ReadU32();
    const UInt32 width = reader.ReadU16();
    const UInt32 height = reader.ReadU16();
    const UInt32 pixelFormat = reader.ReadU8();
    reader.ReadU8(); // channel order
    const UInt32 mipCount = reader.ReadU8();
    reader.ReadU8();
    const UInt32 compressedSize = reader.ReadU32();
    const UInt32 uncompressedSize = reader.ReadU32();
    // One test after the last field covers the reads above; none of the values is used before it.
    if (reader.Failed())
        return error = "the cache file ends inside its header", false;
    if (magic != kProceduralCacheMagic)
        return error = "the cache file's magic is wrong", false;
    // Equality also refuses bytes appended after the block, not just a shortened file.
    if (compressedSize == 0 || size != size_t(compressedSize) + kProceduralCacheHeaderSize)
        return error = "the cache file's size is not its compressed size and header", false;
    // Comes before the size checks because the chain is counted at 4 bytes per texel, which holds
    // for format 0.
    if (pixelFormat != 0)
        return error = "the cache file holds a pixel format the kit does not generate", false;
    // The upload takes the header's count as it is: more levels than the size has is damage.
    if (width != 0 && height != 0 && mipCount > ProceduralFullChainLevels(width, height))
        return error = "the cache file's mip count is more than its size's chain", false;
    // A side of 0 gives a chain of 0 and is refused below.
    const size_t chain = ProceduralMipChainSize(width, height, mipCount);
    if (chain == 0 || uncompressedSize != chain)
        return error = "the cache file's uncompressed size is not the mip chain of its header", false;
    // An LZ4 block expands at most about 255 times.
    if (chain > kMaxProceduralCacheBytes || chain > size_t(compressedSize) * 255 + 16)
        return error = "the cache file's uncompressed size cannot come from its data", false;
    UInt8* pixels = static_cast<UInt8*>(allocate(chain, 16));
    if (!pixels)
        return error = "no memory for the cache file's pixels", false;
    Lz4Decompressor decompressor;
    size_t sourceSize = compressedSize;
    // The decompressor gets the exact chain size as its room, and a block that yields fewer bytes
    // fails the comparison.
    size_t produced = chain;
    if (!decompressor.Decompress(static_cast<const UInt8*>(data) + kProceduralCacheHeaderSize, &sourceSize, pixels,
                                 &produced) ||
        produced != chain)
    {
        // The buffer is still owned here; output has not received it yet, so the caller could not
        // free it.
        release(pixels);
        return error = "the cache file's data does not decompress to its size", false;
    }
    output = {pixels, chain, width, height, pixelFormat, mipCount};
    return true;
}
