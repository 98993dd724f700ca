#pragma once
// The store a CachedBlockWriter writes into, in blocks of one size that grow on demand.
// Implementations: MemoryCacheWriter (one byte array), BlockMemoryCacheWriter (a list of blocks).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() = default;

    // Fixes the length of the written data.
    virtual bool CompleteWriting(UInt32 size) = 0;
    // Makes the block writable, growing the store as needed.
    virtual void LockCacheBlock(int block, UInt8** start, UInt8** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual UInt32 GetCacheSize() const = 0;
    virtual std::string GetPathName() const = 0;
    // The length written so far.
    virtual UInt32 GetFileLength() const = 0;
    // The base form reports that the data is not available as one block.
    virtual void* GetAddressOfMemory();
};
