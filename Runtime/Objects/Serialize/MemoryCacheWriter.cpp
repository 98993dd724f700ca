/*
 * Hands out writable 256-byte blocks of an array that grows on demand, then cuts it to the written
 * length.
 */
#include "Runtime/Objects/Serialize/MemoryCacheWriter.h"

#include <algorithm>

void MemoryCacheWriter::LockCacheBlock(int block, UInt8** start, UInt8** end)
{
    const size_t needed = size_t(block + 1) * kBlockSize;
    if (m_Data->size() < needed)
    {
        // Locking block 2 needs 768 bytes. Growing may move the storage, so pointers from earlier
        // locks must not be used afterwards.
        if (needed > m_Data->capacity())
            m_Data->reserve(std::max(needed, 2 * m_Data->capacity()));
        m_Data->resize(needed);
    }
    *start = m_Data->data() + size_t(block) * kBlockSize;
    *end = *start + kBlockSize;
    ++m_LockCount;
}

bool MemoryCacheWriter::CompleteWriting(UInt32 size)
{
    m_Data->resize(size);
    // An array that does not own its storage is only resized.
    if (m_Data->owns_data() && m_Data->capacity() != size)
    {
        // Storage of exactly the written size; an empty result frees it.
        dynamic_array<UInt8> trimmed(m_Data->get_memory_label());
        if (size != 0)
        {
            trimmed.reserve(size);
            trimmed.assign(m_Data->begin(), m_Data->end());
        }
        m_Data->swap(trimmed);
    }
    return true;
}
