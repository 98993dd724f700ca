#pragma once
// A CacheReaderBase over a list of equally sized memory blocks it does not own (the blocks a
// BlockMemoryCacheWriter wrote), so that a clone reads what its source wrote without a copy.

#include "Runtime/Objects/Serialize/CacheReaderBase.h"

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(UInt8* const* blocks, UInt32 length, UInt32 blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }

    bool DirectRead(void* destination, UInt32 position, UInt32 size) override
    {
        return ReadFileCache(*this, destination, position, size);
    }
    bool LockCacheBlock(int block, const UInt8** start, const UInt8** end) override;
    void UnlockCacheBlock(int) override {}
    UInt32 GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return "none"; }
    UInt32 GetFileLength() const override { return m_Length; }
    const void* GetAddressOfMemory() const override { return m_Blocks[0]; }

private:
    UInt8* const* m_Blocks;
    UInt32 m_Length;
    UInt32 m_BlockSize;
};
