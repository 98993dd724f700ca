#pragma once
// One generated output as the procedural output cache stores it (little-endian):
//   0  magic 0xF0000D01 (bytes 01 0D 00 F0)
//   4  level-0 width, height (uint16 each)
//   8  kit pixel format, kit channel order, mip count (0: the full chain), reserved (uint8 each)
//   12 compressed size, uncompressed size (uint32 each, never 0)
//   20 one LZ4 block: the whole mip chain of the output's pixels
// A file reads back only when its magic matches, its size is the compressed size plus 20, its mip
// count is at most the full chain of its size, its uncompressed size is the mip chain its header
// describes (8-bit RGBA texels, the only kind the kit generates) and the block decompresses to
// exactly that many bytes; anything else is refused
// with a message before a pixel buffer is allocated, so that the cache deletes the file and the
// output is computed again.

#include "Runtime/Substance/ProceduralMaterialData.h"

#include <string>
#include <vector>

constexpr UInt32 kProceduralCacheMagic = 0xF0000D01u;
constexpr size_t kProceduralCacheHeaderSize = 20;
// The largest chain a cache file may hold (a 4096 x 4096 output with its mip levels fits).
constexpr size_t kMaxProceduralCacheBytes = size_t(96) << 20;

// The folder of a material: each of the 16 hash bytes as an unsigned decimal, no separator.
std::string ProceduralCacheFolderName(const UInt8 hash[16]);
// "%u.cache" of the output's declared UID.
std::string ProceduralCacheFileName(UInt32 declaredUid);
// Levels of the full mip chain of a width x height texture (1 x 1 is one level).
UInt32 ProceduralFullChainLevels(UInt32 width, UInt32 height);
// Bytes of the mip chain of 8-bit RGBA texels; mipCount 0 is the full chain. 0 for a size of 0.
size_t ProceduralMipChainSize(UInt32 width, UInt32 height, UInt32 mipCount);

// The file of a generated output; false with a message when it cannot be written (an empty or
// oversized texture, a failed compression).
bool EncodeProceduralCacheFile(const SubstanceOutputTexture& output, UInt8 channelOrder, std::vector<UInt8>& file,
                               std::string& error);
// Reads a file back: the pixels come from allocate (the kit's allocation callback), which the
// receiver frees. False with a message, and nothing allocated, when the file is damaged.
bool DecodeProceduralCacheFile(const void* data, size_t size, void* (*allocate)(size_t, size_t), void (*release)(void*),
                               SubstanceOutputTexture& output, std::string& error);
