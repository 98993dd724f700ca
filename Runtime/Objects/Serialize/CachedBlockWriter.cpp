/*
 * Moves a write cursor through a cache's blocks, holding one locked at a time. Long writes are
 * split at block ends, and the position is derived from the block index and the cursor's offset in
 * its window.
 */
#include "Runtime/Objects/Serialize/CachedBlockWriter.h"

#include "Runtime/Objects/Serialize/CacheWriterBase.h"

#include <algorithm>

CachedBlockWriter::CachedBlockWriter()
    : m_Cursor(nullptr), m_WindowStart(nullptr), m_WindowEnd(nullptr), m_Block(-1), m_CacheSize(0), m_Cacher(nullptr)
{
}

void CachedBlockWriter::InitWrite(CacheWriterBase& cache)
{
    m_Cacher = &cache;
    m_CacheSize = cache.GetCacheSize();
    m_Block = -1;
    MoveToBlock(0);
}

void CachedBlockWriter::MoveToBlock(int block)
{
    // Block -1 means none is locked, as on the first move after InitWrite.
    if (m_Block >= 0)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = block;
    m_Cacher->LockCacheBlock(block, &m_WindowStart, &m_WindowEnd);
    m_Cursor = m_WindowStart;
}

void CachedBlockWriter::Write(const void* source, UInt64 size)
{
    const UInt8* bytes = static_cast<const UInt8*>(source);
    while (size > 0)
    {
        const UInt64 count = std::min<UInt64>(UInt64(m_WindowEnd - m_Cursor), size);
        std::memcpy(m_Cursor, bytes, size_t(count));
        m_Cursor += count;
        bytes += count;
        size -= count;
        // Tested even when nothing is left to write, so the next call finds room and count is not
        // zero.
        if (m_Cursor == m_WindowEnd)
            MoveToBlock(m_Block + 1);
    }
}

void CachedBlockWriter::Align()
{
    const UInt8 zero = 0;
    // An offset of 5 gives -5 & 3, which is 3 zero bytes.
    for (UInt32 pad = UInt32(-(m_Cursor - m_WindowStart)) & 3; pad > 0; --pad)
        Write(zero);
}

bool CachedBlockWriter::CompleteWriting()
{
    // Taken first, since GetPosition depends on m_Block.
    const UInt32 position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    return m_Cacher->CompleteWriting(position);
}
