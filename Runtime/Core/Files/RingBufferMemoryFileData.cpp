/*
 * Passes a stream from a writer to a reader through a sliding window of blocks. The window starts
 * at m_BasePosition and holds m_BytesHeld bytes; Write extends its end, and ReleaseBefore moves
 * its start and recycles blocks through m_FreeBlocks. A blocking writer that is too far ahead
 * waits on m_SpaceAvailable, so the reading side must call ReleaseBefore to keep it going.
 */
#include "Runtime/Core/Files/RingBufferMemoryFileData.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

namespace RingBufferMemoryFileDataDetail
{
// A blocking writer stays at most this many blocks ahead of the reader.
const UInt64 kMaxBlocksAhead = 7;
}

RingBufferMemoryFileData::RingBufferMemoryFileData(MemoryLabel label, UInt64 blockSize)
    : MemoryFileData(label), m_BasePosition(0), m_Blocks(label), m_FreeBlocks(label), m_BytesHeld(0),
      m_BlockSize(blockSize), m_Blocking(false), m_SpaceAvailable(0)
{
    m_Blocks.reserve(8);
    m_FreeBlocks.reserve(8);
}

RingBufferMemoryFileData::~RingBufferMemoryFileData()
{
    for (UInt8* block : m_Blocks)
        ORVEX_FREE(GetLabel(), block);
    for (UInt8* block : m_FreeBlocks)
        ORVEX_FREE(GetLabel(), block);
}

UInt64 RingBufferMemoryFileData::Write(UInt64 position, UInt64 size, const void* data)
{
    const UInt8* in = static_cast<const UInt8*>(data);
    UInt64 done = 0;
    m_Mutex.Lock();
    while (done < size)
    {
        // The condition is tested again after waking, as a signal may be left from a release when
        // nobody waited. The mutex is dropped during the wait so that Read and ReleaseBefore can
        // get in.
        while (m_Blocking && m_BytesHeld > RingBufferMemoryFileDataDetail::kMaxBlocksAhead * m_BlockSize)
        {
            m_Mutex.Unlock();
            m_SpaceAvailable.acquire();
            m_Mutex.Lock();
        }

        const UInt64 at = position + done;
        // Released positions and gaps past the end stop the write, and the caller gets a short
        // count.
        if (at < m_BasePosition || at > m_BasePosition + m_BytesHeld)
            break;
        const UInt64 relative = at - m_BasePosition;
        const size_t index = size_t(relative / m_BlockSize);
        const UInt64 offset = relative % m_BlockSize;
        const UInt64 piece = std::min(size - done, m_BlockSize - offset);
        // True when the held bytes fill their blocks exactly. A recycled block keeps old bytes,
        // but m_BytesHeld hides them from Read.
        if (index == m_Blocks.size())
        {
            UInt8* block;
            if (!m_FreeBlocks.empty())
            {
                block = m_FreeBlocks.back();
                m_FreeBlocks.pop_back();
            }
            else
                block = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(GetLabel(), size_t(m_BlockSize), 16));
            m_Blocks.push_back(block);
        }
        std::memcpy(m_Blocks[index] + offset, in + done, size_t(piece));
        done += piece;
        m_BytesHeld = std::max(m_BytesHeld, relative + piece);
    }
    m_Mutex.Unlock();
    return done;
}

UInt64 RingBufferMemoryFileData::Read(UInt64 position, UInt64 size, void* buffer)
{
    ScopedMutexLock lock(m_Mutex);
    const UInt64 end = m_BasePosition + m_BytesHeld;
    if (position < m_BasePosition || position >= end)
        return 0;
    const UInt64 total = std::min(size, end - position);
    UInt8* out = static_cast<UInt8*>(buffer);
    UInt64 done = 0;
    while (done < total)
    {
        const UInt64 relative = position + done - m_BasePosition;
        const UInt64 offset = relative % m_BlockSize;
        const UInt64 piece = std::min(total - done, m_BlockSize - offset);
        std::memcpy(out + done, m_Blocks[size_t(relative / m_BlockSize)] + offset, size_t(piece));
        done += piece;
    }
    return done;
}

UInt64 RingBufferMemoryFileData::GetSize()
{
    ScopedMutexLock lock(m_Mutex);
    // An absolute end position, so releasing blocks does not shrink it.
    return m_BasePosition + m_BytesHeld;
}

void RingBufferMemoryFileData::ReleaseBefore(UInt64 position)
{
    ScopedMutexLock lock(m_Mutex);
    size_t released = 0;
    // Only whole blocks that were written completely: a partly written block is still being filled.
    while (released < m_Blocks.size() && m_BytesHeld >= m_BlockSize && m_BasePosition + m_BlockSize <= position)
    {
        m_FreeBlocks.push_back(m_Blocks[released++]);
        m_BasePosition += m_BlockSize;
        m_BytesHeld -= m_BlockSize;
    }
    m_Blocks.erase(m_Blocks.begin(), m_Blocks.begin() + released);
    if (released > 0 && m_Blocking)
        m_SpaceAvailable.release();
}

void RingBufferMemoryFileData::SetBlocking(bool blocking)
{
    ScopedMutexLock lock(m_Mutex);
    if (blocking)
    {
        // Drains old signals, so that a writer does not wake for space released earlier.
        while (m_SpaceAvailable.try_acquire())
        {
        }
        m_Blocking = true;
    }
    else
    {
        m_Blocking = false;
        // Wakes a waiting writer, which then finds m_Blocking false and finishes without a limit.
        m_SpaceAvailable.release();
    }
}
