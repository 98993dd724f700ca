/*
 * Gives the fallback answers for caches whose data has no single address, and copies ranges out of
 * any cache through its block locks alone. A range is cut at block boundaries, and what a locked
 * window does not cover becomes zeros, so the destination is filled even when the result is false.
 */
#include "Runtime/Objects/Serialize/CacheReaderBase.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Serialize/CacheWriterBase.h"

#include <algorithm>
#include <cstring>

const void* CacheReaderBase::GetAddressOfMemory() const
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

bool ReadFileCache(CacheReaderBase& cache, void* destination, UInt32 position, UInt32 size)
{
    if (size == 0)
        return true;
    UInt8* target = static_cast<UInt8*>(destination);
    const UInt64 blockSize = cache.GetCacheSize();
    // Widened before the addition, so a range near the top of UInt32 does not wrap.
    const UInt64 end = UInt64(position) + size;
    bool complete = true;
    for (UInt64 block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        const UInt8* windowStart = nullptr;
        const UInt8* windowEnd = nullptr;
        const bool locked = cache.LockCacheBlock(int(block), &windowStart, &windowEnd);
        const UInt64 blockBegin = block * blockSize;
        // With 256-byte blocks, position 250 and size 10 take 6 bytes from block 0 and 4 from
        // block 1.
        const UInt64 from = std::max<UInt64>(position, blockBegin);
        const UInt64 to = std::min<UInt64>(end, blockBegin + blockSize);
        const UInt64 available = locked ? UInt64(windowEnd - windowStart) : 0;
        const UInt64 copyEnd = std::min<UInt64>(to, blockBegin + available);
        if (copyEnd > from)
            std::memcpy(target + (from - position), windowStart + (from - blockBegin), size_t(copyEnd - from));
        if (copyEnd < to)
        {
            // A window that ends before from leaves copyEnd below it; the max keeps the zeroing
            // inside this block's part.
            std::memset(target + (std::max(from, copyEnd) - position), 0, size_t(to - std::max(from, copyEnd)));
            complete = false;
        }
        cache.UnlockCacheBlock(int(block));
    }
    return complete;
}
