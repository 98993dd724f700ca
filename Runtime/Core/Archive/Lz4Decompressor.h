#pragma once
// LZ4 block decoding (types 2 and 3). No streaming.

#include "Runtime/Core/Archive/Compressor.h"

class Lz4Decompressor : public IDecompressor
{
public:
    // 2, also when made for type 3.
    int GetCompressionType() const override;
    // Safe decoding bounded by the destination size; the source size is left unchanged.
    bool Decompress(const void* source, size_t* sourceSize, void* destination, size_t* destinationSize) override;

    bool CreateStreamContext(void** context) override { return false; }
    void DestroyStreamContext(void* context) override {}
    bool DecompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                          size_t* destinationSize, bool final) override
    {
        return false;
    }
};
