#include "Runtime/Objects/Serialize/CachedBlockReader.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Objects/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <string>

namespace CachedBlockReaderDetail
{
// The window of a reader without a block (or of a block that could not be read): empty but not
// null, so that cursor arithmetic stays defined.
const UInt8 kEmptyWindow[4] = {};

// An error in the fatal class, as the messages about corrupted files are.
constexpr UInt32 kCorruptFileLogMode = kError | kFatal | 0x8000;
} // namespace CachedBlockReaderDetail

CachedBlockReader::CachedBlockReader()
    : m_Cursor(CachedBlockReaderDetail::kEmptyWindow), m_WindowStart(CachedBlockReaderDetail::kEmptyWindow),
      m_WindowEnd(CachedBlockReaderDetail::kEmptyWindow), m_Cacher(nullptr), m_Block(-1), m_CacheSize(0),
      m_RangeStart(0), m_RangeEnd(0), m_EndOfData(false), m_SideFiles{}
{
}

CachedBlockReader::~CachedBlockReader()
{
    UnlockBlock();
}

void CachedBlockReader::InitRead(CacheReaderBase& cache, UInt32 start, UInt32 size)
{
    UnlockBlock();
    m_Cacher = &cache;
    m_CacheSize = cache.GetCacheSize();
    m_RangeStart = start;
    m_RangeEnd = UInt64(start) + size;
    LockBlock(int(start / m_CacheSize));
    // Only the first window is clipped to the range: an object that ends inside its first block
    // sends a read past its end through the slow path and its range check.
    const UInt64 rangeInBlock = m_RangeEnd - UInt64(m_Block) * m_CacheSize;
    if (rangeInBlock < UInt64(m_WindowEnd - m_WindowStart))
        m_WindowEnd = m_WindowStart + rangeInBlock;
    SetPosition(start);
}

void CachedBlockReader::SetSideFiles(SideFileImage* const images[kSideFileCount])
{
    std::copy(images, images + kSideFileCount, m_SideFiles);
}

UInt64 CachedBlockReader::GetBytesLeft() const
{
    const UInt64 position = GetPosition();
    return position < m_RangeEnd ? m_RangeEnd - position : 0;
}

void CachedBlockReader::LockBlock(int block)
{
    m_Block = block;
    const UInt8* start = nullptr;
    const UInt8* end = nullptr;
    if (!m_Cacher->LockCacheBlock(block, &start, &end))
    {
        // The cache has logged the failed read; the object now reads as zeros and ends short.
        m_EndOfData = true;
        start = end = nullptr;
    }
    if (start == nullptr)
        start = end = CachedBlockReaderDetail::kEmptyWindow;
    m_WindowStart = m_Cursor = start;
    m_WindowEnd = end;
}

void CachedBlockReader::UnlockBlock()
{
    if (m_Block >= 0 && m_Cacher != nullptr)
        m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
}

bool CachedBlockReader::CheckRange(UInt64 position, UInt64 size)
{
    if (m_EndOfData)
        return false;
    if (m_Cacher == nullptr)
    {
        m_EndOfData = true;
        return false;
    }
    // Each failing test reports once; the flag is only tested on entry.
    int failures = 0;
    failures += position + size > m_Cacher->GetFileLength() ? 1 : 0;
    failures += position + size > m_RangeEnd ? 1 : 0;
    failures += position < m_RangeStart ? 1 : 0;
    if (failures == 0)
        return true;
    const std::string message = "The file '" + m_Cacher->GetPathName() +
                                "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
    for (int i = 0; i < failures; ++i)
        LogEntryToConsole(message.c_str(), 0, __FILE__, __LINE__, CachedBlockReaderDetail::kCorruptFileLogMode);
    m_EndOfData = true;
    return false;
}

void CachedBlockReader::SetPosition(UInt64 position)
{
    if (!CheckRange(position, 0))
        return;
    const int block = int(position / m_CacheSize);
    if (block != m_Block)
    {
        UnlockBlock();
        LockBlock(block);
    }
    m_Cursor = m_WindowStart + (position - UInt64(block) * m_CacheSize);
}

void CachedBlockReader::Read(void* destination, UInt64 size)
{
    UInt8* target = static_cast<UInt8*>(destination);
    UInt64 position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(target, 0, size_t(size));
        return;
    }
    UInt64 left = size;
    while (left > 0)
    {
        SetPosition(position);
        const SInt64 available = m_WindowEnd - m_Cursor;
        if (m_EndOfData || available <= 0)
        {
            // The block could not be read: the rest is zeros and nothing more is read.
            m_EndOfData = true;
            std::memset(target, 0, size_t(left));
            return;
        }
        const UInt64 count = std::min<UInt64>(UInt64(available), left);
        std::memcpy(target, m_Cursor, size_t(count));
        m_Cursor += count;
        target += count;
        position += count;
        left -= count;
    }
}

void CachedBlockReader::ReadDirect(void* destination, UInt64 size)
{
    // An empty array's storage may be null.
    if (size == 0)
        return;
    if (m_WindowEnd - m_Cursor >= SInt64(size))
    {
        std::memcpy(destination, m_Cursor, size_t(size));
        m_Cursor += size;
        return;
    }
    UInt8* target = static_cast<UInt8*>(destination);
    UInt64 position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(target, 0, size_t(size));
        return;
    }
    // The bytes up to the next block boundary come through the window.
    const UInt64 head = std::min<UInt64>(size, (m_CacheSize - position % m_CacheSize) % m_CacheSize);
    if (head > 0)
        Read(target, head);
    position += head;
    UInt64 left = size - head;
    // Whole blocks go straight from the cache into the destination; the window stays where it is.
    const UInt64 end = std::min<UInt64>(m_Cacher->GetFileLength(), position + left);
    const UInt64 whole = end > position ? (end - position) / m_CacheSize * m_CacheSize : 0;
    if (whole > 0 && !m_EndOfData)
    {
        if (!m_Cacher->DirectRead(target + head, UInt32(position), UInt32(whole)))
        {
            m_EndOfData = true;
            std::memset(target + head + whole, 0, size_t(left - whole));
            return;
        }
        m_Cursor += whole;
        left -= whole;
    }
    if (left > 0)
        Read(target + (size - left), left);
}

void CachedBlockReader::Skip(UInt64 size)
{
    if (m_WindowEnd - m_Cursor < SInt64(size))
        SetPosition(UInt64(GetPosition()) + size);
    else
        m_Cursor += size;
}

UInt32 CachedBlockReader::EndReading()
{
    const UInt32 position = GetPosition();
    CheckRange(position, 0);
    UnlockBlock();
    m_Cursor = m_WindowStart = m_WindowEnd = CachedBlockReaderDetail::kEmptyWindow;
    return position;
}
