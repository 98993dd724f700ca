/*
 * Wraps LZ4's one-call block functions behind the compressor interface. Both Compress methods
 * refuse sizes an int cannot hold and leave *destinationSize alone; past that check it becomes the
 * bytes written, or 0 on failure.
 */
#include "Runtime/Core/Archive/Lz4Compressor.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"

#include <lz4.h>
#include <lz4hc.h>

namespace Lz4CompressorDetail
{
const size_t kMaxInputSize = 0x7E000000;
const size_t kSizeLimit = 0x7FFFFFFF;

// Sizes LZ4's int-sized interface can take.
inline bool SizesFit(size_t sourceSize, size_t destinationSize)
{
    return sourceSize < kSizeLimit && destinationSize < kSizeLimit;
}
}

int Lz4Compressor::GetCompressionType() const
{
    return kCompressionLz4;
}

size_t Lz4Compressor::GetMaxCompressedSize(size_t size) const
{
    if (size > Lz4CompressorDetail::kMaxInputSize)
        return 0;
    // LZ4's worst-case bound: 1000 bytes give 1000 + 3 + 16 = 1019, and an empty input still needs
    // 16.
    return size + size / 255 + 16;
}

bool Lz4Compressor::Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize, int)
{
    if (!Lz4CompressorDetail::SizesFit(sourceSize, *destinationSize))
        return false;
    // LZ4 returns 0 when the result does not fit the destination, so a buffer that is too small is
    // an ordinary false.
    const int written = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                             int(sourceSize), int(*destinationSize));
    *destinationSize = size_t(written > 0 ? written : 0);
    return written > 0;
}

int Lz4HcCompressor::GetCompressionType() const
{
    return kCompressionLz4HC;
}

bool Lz4HcCompressor::Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                               int level)
{
    if (!Lz4CompressorDetail::SizesFit(sourceSize, *destinationSize))
        return false;
    // Takes the same route as the fast variant; the inherited GetMaxCompressedSize serves for
    // sizing this output too.
    const int written = LZ4_compress_HC(static_cast<const char*>(source), static_cast<char*>(destination),
                                        int(sourceSize), int(*destinationSize), level);
    *destinationSize = size_t(written > 0 ? written : 0);
    return written > 0;
}
