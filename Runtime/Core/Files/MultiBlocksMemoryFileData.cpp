/*
 * Stores a file as a table of equally sized blocks, so that growing it extends the table without
 * moving data. Read and Write split a request at block boundaries and share m_Size, which may be
 * larger than what was written. A null table entry stands for a block of zeros until
 * BlockForWriting allocates it. Public methods take m_Mutex, and LockData keeps it until
 * UnlockData.
 */
#include "Runtime/Core/Files/MultiBlocksMemoryFileData.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

MultiBlocksMemoryFileData::MultiBlocksMemoryFileData(MemoryLabel label, UInt64 blockSize)
    : MemoryFileData(label), m_BlockSize(blockSize), m_Blocks(label), m_Size(0), m_LockedCopy(nullptr)
{
    m_Blocks.reserve(64);
}

MultiBlocksMemoryFileData::~MultiBlocksMemoryFileData()
{
    for (UInt8* block : m_Blocks)
        ORVEX_FREE(GetLabel(), block);
}

// Zeroes a new block, because a write may cover only part of it and the rest must read as zeros.
// The index must already be inside the table.
UInt8* MultiBlocksMemoryFileData::BlockForWriting(size_t index)
{
    if (m_Blocks[index] == nullptr)
    {
        m_Blocks[index] = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(GetLabel(), size_t(m_BlockSize), 16));
        std::memset(m_Blocks[index], 0, size_t(m_BlockSize));
    }
    return m_Blocks[index];
}

// Returns with the mutex held, so each call needs its UnlockData. A file within one block is
// exposed directly; a larger one as a copy, so changes made to that view do not reach the file.
// The nested Read locks the mutex again on the same thread.
bool MultiBlocksMemoryFileData::LockData(void** data)
{
    m_Mutex.Lock();
    if (m_Size == 0)
        *data = nullptr;
    else if (m_Size <= m_BlockSize)
        *data = BlockForWriting(0);
    else
    {
        m_LockedCopy = ORVEX_MALLOC_ALIGNED(GetLabel(), size_t(m_Size), 16);
        Read(0, m_Size, m_LockedCopy);
        *data = m_LockedCopy;
    }
    return true;
}

void MultiBlocksMemoryFileData::UnlockData(void*)
{
    if (m_LockedCopy != nullptr)
    {
        ORVEX_FREE(GetLabel(), m_LockedCopy);
        m_LockedCopy = nullptr;
    }
    m_Mutex.Unlock();
}

UInt64 MultiBlocksMemoryFileData::Read(UInt64 position, UInt64 size, void* buffer)
{
    ScopedMutexLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const UInt64 total = std::min(size, m_Size - position);
    UInt8* out = static_cast<UInt8*>(buffer);
    UInt64 done = 0;
    while (done < total)
    {
        const UInt64 at = position + done;
        const size_t index = size_t(at / m_BlockSize);
        if (index >= m_Blocks.size())
            break;
        const UInt64 offset = at % m_BlockSize;
        const UInt64 piece = std::min(total - done, m_BlockSize - offset);
        if (m_Blocks[index] != nullptr)
            std::memcpy(out + done, m_Blocks[index] + offset, size_t(piece));
        else
            std::memset(out + done, 0, size_t(piece));
        done += piece;
    }
    return done;
}

UInt64 MultiBlocksMemoryFileData::Write(UInt64 position, UInt64 size, const void* data)
{
    ScopedMutexLock lock(m_Mutex);
    // An empty write returns before the size is touched, so it cannot extend the file.
    if (size == 0)
        return 0;
    const UInt64 end = position + size;
    // Rounds up: an end of 43 with 16-byte blocks needs (43 + 15) / 16 = 3 blocks.
    const size_t blocksNeeded = size_t((end + m_BlockSize - 1) / m_BlockSize);
    if (m_Blocks.size() < blocksNeeded)
        m_Blocks.resize(blocksNeeded, nullptr);

    const UInt8* in = static_cast<const UInt8*>(data);
    UInt64 done = 0;
    while (done < size)
    {
        const UInt64 at = position + done;
        const UInt64 offset = at % m_BlockSize;
        const UInt64 piece = std::min(size - done, m_BlockSize - offset);
        std::memcpy(BlockForWriting(size_t(at / m_BlockSize)) + offset, in + done, size_t(piece));
        done += piece;
    }
    m_Size = std::max(m_Size, end);
    return done;
}

void MultiBlocksMemoryFileData::SetLength(UInt64 length)
{
    ScopedMutexLock lock(m_Mutex);
    const size_t blocksKept = size_t((length + m_BlockSize - 1) / m_BlockSize);
    for (size_t i = blocksKept; i < m_Blocks.size(); ++i)
        ORVEX_FREE(GetLabel(), m_Blocks[i]);
    m_Blocks.resize(blocksKept, nullptr);
    // Cutting 40 bytes to 20 with 16-byte blocks keeps 2 blocks with a tail of 4, so bytes 4 to 15
    // of block 1 are cleared. A length of 0 has no tail, which also keeps blocksKept - 1 from
    // wrapping.
    const UInt64 tail = length % m_BlockSize;
    if (length < m_Size && tail != 0 && m_Blocks[blocksKept - 1] != nullptr)
        std::memset(m_Blocks[blocksKept - 1] + tail, 0, size_t(m_BlockSize - tail));
    m_Size = length;
}

UInt64 MultiBlocksMemoryFileData::GetSize()
{
    ScopedMutexLock lock(m_Mutex);
    return m_Size;
}
