/*
 * Reads from a byte array either by copying a range or by handing out pointers into it block by
 * block.
 */
#include "Runtime/Objects/Serialize/MemoryCacheReader.h"

#include <algorithm>
#include <cstring>

bool MemoryCacheReader::DirectRead(void* destination, UInt32 position, UInt32 size)
{
    const size_t length = m_Data->size();
    // From a 100-byte array, 20 bytes at position 90 give 10 copied, 10 zeroed and a false result.
    const size_t available = position < length ? std::min<size_t>(size, length - position) : 0;
    if (available > 0)
        std::memcpy(destination, m_Data->data() + position, available);
    std::memset(static_cast<UInt8*>(destination) + available, 0, size - available);
    return available == size;
}

bool MemoryCacheReader::LockCacheBlock(int block, const UInt8** start, const UInt8** end)
{
    const size_t offset = size_t(block) * kBlockSize;
    const size_t length = m_Data->size();
    if (offset < length)
    {
        *start = m_Data->data() + offset;
        *end = *start + std::min<size_t>(kBlockSize, length - offset);
    }
    else
        *start = *end = nullptr;
    // Empty ranges are counted too, because the caller's unlock decrements regardless.
    ++m_LockCount;
    return true;
}
