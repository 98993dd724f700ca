/*
 * Decodes one LZ4 block in a single call, with *destinationSize going in as the capacity and
 * coming out as the bytes produced.
 */
#include "Runtime/Core/Archive/Lz4Decompressor.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"

#include <lz4.h>

int Lz4Decompressor::GetCompressionType() const
{
    return kCompressionLz4;
}

bool Lz4Decompressor::Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize)
{
    const size_t kLimit = 0x7FFFFFFE;
    if (*sourceSize > kLimit || *destinationSize > kLimit)
        return false;
    // A negative result means malformed input or a destination that is too small; it is reported
    // as size 0.
    const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                             int(*sourceSize), int(*destinationSize));
    *destinationSize = size_t(produced > 0 ? produced : 0);
    return produced > 0;
}
