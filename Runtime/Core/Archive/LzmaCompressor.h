#pragma once
// LZMA encoding (type 1): the 5 property bytes followed by the raw LZMA stream, one-shot or
// streamed. The level (0 to 9) selects the encoder preset. Allocations go to the labelled allocator
// under the label File.

#include "Runtime/Core/Archive/Compressor.h"

class LzmaCompressor : public ICompressor
{
public:
    int GetCompressionType() const override;
    size_t GetMaxCompressedSize(size_t size) const override;
    // The dictionary is sized to the input, so that decoding it needs no more memory than the data.
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int level) override;

    bool CreateStreamContext(void** context, int level) override;
    void DestroyStreamContext(void* context) override;
    // The first output of a stream is its property bytes.
    bool CompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                        size_t* destinationSize, bool final) override;
};
