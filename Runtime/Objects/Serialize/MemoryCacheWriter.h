#pragma once
// A CacheWriterBase over a byte array it does not own: blocks of 256 bytes, the array growing
// geometrically as blocks are locked. Completing trims the array to the written length.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/CacheWriterBase.h"

class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum
    {
        kBlockSize = 256
    };

    explicit MemoryCacheWriter(dynamic_array<UInt8>& data) : m_Data(&data), m_LockCount(0) {}

    bool CompleteWriting(UInt32 size) override;
    void LockCacheBlock(int block, UInt8** start, UInt8** end) override;
    void UnlockCacheBlock(int block) override { --m_LockCount; }
    UInt32 GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    UInt32 GetFileLength() const override { return UInt32(m_Data->size()); }

private:
    dynamic_array<UInt8>* m_Data;
    int m_LockCount;
};
