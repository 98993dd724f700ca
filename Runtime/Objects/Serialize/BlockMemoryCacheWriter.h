#pragma once
// A CacheWriterBase over a list of separately allocated 256-byte blocks, so that a growing write
// never moves what was written. Cloning writes an object through it and reads the copy back with a
// MemoryCacherReadBlocks over the same blocks.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/CacheWriterBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kBlockSize = 256
    };

    explicit BlockMemoryCacheWriter(MemoryLabel label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    // Keeps (size / 256) + 1 blocks and frees the others.
    bool CompleteWriting(UInt32 size) override;
    void LockCacheBlock(int block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(int block) override { --m_LockCount; }
    UInt32 GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    UInt32 GetFileLength() const override { return m_Size; }

    UInt8* const* GetBlocks() const { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }

private:
    void FreeBlocksFrom(size_t first);

    dynamic_array<UInt8*> m_Blocks;
    MemoryLabel m_Label;
    UInt32 m_Size;
    int m_LockCount;
};
