#pragma once
// The source a CachedBlockReader reads from: data cut into blocks of one size, of which the cursor
// borrows one at a time (the window). Implementations: FileCacherRead (a file), MemoryCacheReader
// (one byte array), MemoryCacherReadBlocks (a list of equal blocks).

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <string>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() = default;

    // Copies size bytes from the absolute position into the destination without the block cache.
    // False when they could not all be read; the missing bytes are then zero.
    virtual bool DirectRead(void* destination, UInt32 position, UInt32 size) = 0;
    // Makes the block (bytes from block x block size on) readable until it is unlocked: start and
    // end bound its valid bytes. A block at or past the end of the data gives an empty window. False
    // when the block could not be read: the window is then empty and the cache has said why.
    virtual bool LockCacheBlock(int block, const UInt8** start, const UInt8** end) = 0;
    virtual void UnlockCacheBlock(int block) = 0;
    virtual UInt32 GetCacheSize() const = 0;
    // Names the data in messages.
    virtual std::string GetPathName() const = 0;
    virtual UInt32 GetFileLength() const = 0;
    // The data's address when it lies in memory; the base form reports that it does not.
    virtual const void* GetAddressOfMemory() const;
};

// Copies [position, position + size) out of any cache block by block through its locks. False when
// a block could not be read or the range passes the end of the data (those bytes are zero).
bool ReadFileCache(CacheReaderBase& cache, void* destination, UInt32 position, UInt32 size);
