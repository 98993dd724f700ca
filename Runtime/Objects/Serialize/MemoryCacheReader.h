#pragma once
// A CacheReaderBase over a byte array it does not own, in 256-byte blocks that map straight onto
// the array. The array must outlive the reader and stay unchanged while it reads.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/CacheReaderBase.h"

class MemoryCacheReader : public CacheReaderBase
{
public:
    enum
    {
        kBlockSize = 256
    };

    explicit MemoryCacheReader(const dynamic_array<UInt8>& data) : m_Data(&data), m_LockCount(0) {}

    bool DirectRead(void* destination, UInt32 position, UInt32 size) override;
    bool LockCacheBlock(int block, const UInt8** start, const UInt8** end) override;
    void UnlockCacheBlock(int block) override { --m_LockCount; }
    UInt32 GetCacheSize() const override { return kBlockSize; }
    std::string GetPathName() const override { return "MemoryStream"; }
    UInt32 GetFileLength() const override { return UInt32(m_Data->size()); }
    const void* GetAddressOfMemory() const override { return m_Data->data(); }

private:
    const dynamic_array<UInt8>* m_Data;
    int m_LockCount;
};
