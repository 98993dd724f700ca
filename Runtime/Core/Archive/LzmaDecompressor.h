#pragma once
// LZMA decoding (type 1) of data that starts with the 5 property bytes, one-shot or streamed.
// The decoder's allocations go to the labelled allocator under the label File.

#include "Runtime/Core/Archive/Compressor.h"

class LzmaDecompressor : public IDecompressor
{
public:
    int GetCompressionType() const override;
    // Decodes without requiring an end mark; the consumed size counts the property bytes.
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;
    // Decodes in slices of kStopSliceSize, looking at the flag before each.
    bool DecompressUnlessStopped(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize,
                                 const std::atomic<bool>& stop) override;
    static constexpr size_t kStopSliceSize = 1u << 20;

    bool CreateStreamContext(void** context) override;
    void DestroyStreamContext(void* context) override;
    // The first call takes the property bytes (all 5 must be there) before the data.
    bool DecompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool final) override;
};
