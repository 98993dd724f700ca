/*
 * Finds a block by indexing the pointer list and shortens the last one to the total length.
 */
#include "Runtime/Objects/Serialize/MemoryCacherReadBlocks.h"

#include <algorithm>

bool MemoryCacherReadBlocks::LockCacheBlock(int block, const UInt8** start, const UInt8** end)
{
    const UInt64 offset = UInt64(block) * m_BlockSize;
    // Tested before m_Blocks is indexed, so no pointer past the list is read.
    if (block < 0 || offset >= m_Length)
    {
        *start = *end = nullptr;
        return true;
    }
    *start = m_Blocks[block];
    *end = *start + std::min<UInt64>(m_BlockSize, m_Length - offset);
    return true;
}
