/*
 * Keeps a file's contents in one contiguous block, either allocated under the label or supplied by
 * the caller. Read, Write, SetLength and GetSize hold the mutex for their own duration, while
 * LockData keeps it until UnlockData, so the block cannot move while a caller uses the pointer.
 * Growth goes through Reserve, which takes no lock itself and relies on its caller holding it.
 */
#include "Runtime/Core/Files/SingleBlockMemoryFileData.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* data, UInt64 size, bool adopt)
    : MemoryFileData(label), m_Data(nullptr), m_Size(0), m_Capacity(0), m_Owns(true)
{
    if (data != nullptr && size != 0)
    {
        m_Data = static_cast<UInt8*>(data);
        m_Size = m_Capacity = size;
        m_Owns = adopt;
    }
    else if (size != 0)
    {
        Reserve(size);
        std::memset(m_Data, 0, size_t(size));
        m_Size = size;
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owns)
        ORVEX_FREE(GetLabel(), m_Data);
}

bool SingleBlockMemoryFileData::Reserve(UInt64 capacity)
{
    if (capacity <= m_Capacity)
        return true;
    if (!m_Owns)
        return false;
    // At least doubling spares small appends a reallocation each time: from capacity 100, a
    // request for 101 gives 200 and one for 500 gives 500.
    UInt64 grown = std::max(capacity, m_Capacity * 2);
    m_Data = static_cast<UInt8*>(ORVEX_REALLOC_ALIGNED(GetLabel(), m_Data, size_t(grown), 16));
    m_Capacity = grown;
    return true;
}

bool SingleBlockMemoryFileData::LockData(void** data)
{
    // Still held on return, even when the pointer given out is null, so each call needs its
    // UnlockData.
    m_Mutex.Lock();
    *data = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::UnlockData(void*)
{
    m_Mutex.Unlock();
}

UInt64 SingleBlockMemoryFileData::Read(UInt64 position, UInt64 size, void* buffer)
{
    ScopedMutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    // The check above keeps the subtraction from wrapping: 10 bytes asked at position 95 of 100
    // give 5.
    UInt64 count = std::min(size, m_Size - position);
    std::memcpy(buffer, m_Data + position, size_t(count));
    return count;
}

UInt64 SingleBlockMemoryFileData::Write(UInt64 position, UInt64 size, const void* data)
{
    ScopedMutexLock lock(m_Mutex);
    if (!m_Owns)
    {
        if (position >= m_Capacity)
            return 0;
        size = std::min(size, m_Capacity - position);
    }
    else
        Reserve(position + size);
    // A write past the end leaves zeros in the gap.
    if (position > m_Size)
        std::memset(m_Data + m_Size, 0, size_t(position - m_Size));
    std::memcpy(m_Data + position, data, size_t(size));
    m_Size = std::max(m_Size, position + size);
    return size;
}

void SingleBlockMemoryFileData::SetLength(UInt64 length)
{
    ScopedMutexLock lock(m_Mutex);
    // Shrinking succeeds here and keeps the capacity.
    if (!Reserve(length))
        length = m_Capacity;
    // Bytes left from before an earlier shrink may lie here, so they are cleared again.
    if (length > m_Size)
        std::memset(m_Data + m_Size, 0, size_t(length - m_Size));
    m_Size = length;
}

UInt64 SingleBlockMemoryFileData::GetSize()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Size;
}
