/*
 * Turns a compression type number into a newly allocated codec, with null as the answer for a
 * number that has none, so callers check the result before using it.
 */
#include "Runtime/Core/Archive/Compressor.h"

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Archive/Lz4Compressor.h"
#include "Runtime/Core/Archive/Lz4Decompressor.h"
#include "Runtime/Core/Archive/LzmaCompressor.h"
#include "Runtime/Core/Archive/LzmaDecompressor.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

ICompressor* CreateCompressor(int compressionType, MemoryLabel label)
{
    switch (compressionType)
    {
        case kCompressionLzma: return ORVEX_NEW(LzmaCompressor, label)();
        case kCompressionLz4: return ORVEX_NEW(Lz4Compressor, label)();
        case kCompressionLz4HC: return ORVEX_NEW(Lz4HcCompressor, label)();
        default: return nullptr;
    }
}

IDecompressor* CreateDecompressor(int compressionType, MemoryLabel label)
{
    switch (compressionType)
    {
        case kCompressionLzma: return ORVEX_NEW(LzmaDecompressor, label)();
        // Both LZ4 encoders write the same block format, so one decoder serves both, and it
        // reports kCompressionLz4 even when made for kCompressionLz4HC.
        case kCompressionLz4:
        case kCompressionLz4HC: return ORVEX_NEW(Lz4Decompressor, label)();
        default: return nullptr;
    }
}
