#pragma once
// LZ4 block compression (type 2), and its high-compression variant (type 3, whose output any LZ4
// block decoder reads). Neither offers streaming.

#include "Runtime/Core/Archive/Compressor.h"

class Lz4Compressor : public ICompressor
{
public:
    int GetCompressionType() const override;
    // 0 above 0x7E000000, else size + size / 255 + 16.
    size_t GetMaxCompressedSize(size_t size) const override;
    // The level is ignored.
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int level) override;

    bool CreateStreamContext(void** context, int level) override { return false; }
    void DestroyStreamContext(void* context) override {}
    bool CompressStream(void* context, const void* source, size_t* sourceSize, void* destination,
                        size_t* destinationSize, bool final) override
    {
        return false;
    }
};

class Lz4HcCompressor : public Lz4Compressor
{
public:
    int GetCompressionType() const override;
    // The level is the high-compression level (values above its maximum use the maximum).
    bool Compress(const void* source, size_t sourceSize, void* destination, size_t* destinationSize,
                  int level) override;
};
