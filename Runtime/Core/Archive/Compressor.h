#pragma once
// The block codecs of the archives, reached by compression type number (see ArchiveFormat.h):
// 1 LZMA, 2 LZ4, 3 LZ4 written by the high-compression encoder (decoded like 2). The caller owns
// what a factory returns and deletes it with ORVEX_DELETE under the label it passed.
//
// Stream contexts are opaque: made, used and destroyed through the same codec object's type.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

#include <atomic>

class ICompressor
{
public:
    virtual ~ICompressor() = default;

    virtual int GetCompressionType() const = 0;
    // The largest output Compress can produce for an input of this size; 0 when the size is too large.
    virtual size_t GetMaxCompressedSize(size_t size) const = 0;
    // On success *destinationSize becomes the bytes produced; false also when the output did not fit.
    virtual bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                          int level) = 0;

    // Streaming, for codecs that offer it (false otherwise).
    virtual bool CreateStreamContext(void** context, int level) = 0;
    virtual void DestroyStreamContext(void* context) = 0;
    // Compresses what fits; on return the sizes hold the bytes consumed and produced. With final set
    // the stream is closed once all input is consumed; call again until nothing more is produced.
    virtual bool CompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                                size_t* destinationSize, bool final) = 0;
};

class IDecompressor
{
public:
    virtual ~IDecompressor() = default;

    virtual int GetCompressionType() const = 0;
    // One-shot decoding of a whole block; on success the sizes become the bytes consumed and produced.
    virtual bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) = 0;
    // The same, giving up (false) soon after the flag is raised, for a caller that may be told to
    // stop while a large block decodes. A codec that decodes fast enough does the whole block.
    virtual bool DecompressUnlessStopped(const void* source, size_t* sourceSize, void* destination,
                                         size_t* destinationSize, const std::atomic<bool>& stop)
    {
        return Decompress(source, sourceSize, destination, destinationSize);
    }

    // Streaming, for codecs that offer it (false otherwise). CreateStreamContext makes a context
    // when *context is null and resets the given one otherwise.
    virtual bool CreateStreamContext(void** context) = 0;
    virtual void DestroyStreamContext(void* context) = 0;
    // Decodes as much as fits; on return the sizes hold the bytes consumed and produced.
    virtual bool DecompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                                  size_t* destinationSize, bool final) = 0;
};

// An encoder for types 1, 2 and 3; none for any other type.
ICompressor* CreateCompressor(int compressionType, MemoryLabel label);
// A decoder for types 1, 2 and 3; none for any other type (0 included: stored data needs none).
IDecompressor* CreateDecompressor(int compressionType, MemoryLabel label);
