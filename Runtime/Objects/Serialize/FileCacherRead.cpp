/*
 * Serves a file in fixed-size blocks from two buffers, so one block can be in use while the next
 * is being read. LockCacheBlock finds or requests the block, starts reading its successor, waits
 * for its own data and returns a pointer range; UnlockCacheBlock gives the buffer back for
 * read-ahead. DirectRead bypasses the buffers with a command of its own.
 */
#include "Runtime/Objects/Serialize/FileCacherRead.h"

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

namespace FileCacherReadDetail
{
constexpr UInt32 kFileErrorLogMode = kError | kFatal | 0x8000;

void LogFailedRead(UInt32 size, UInt32 position, const std::string& path)
{
    LogEntryToConsole(
        FormatString("Could not read %u bytes at position %u of the file '%s'.", size, position, path.c_str()).c_str(),
        0, __FILE__, __LINE__, kFileErrorLogMode);
}

UInt32 ClampedFileLength(const std::string& path)
{
    // Serialized files address their bytes with 32-bit positions.
    return UInt32(std::min<UInt64>(GetFileLength(path), 0xFFFFFFFFu));
}
} // namespace FileCacherReadDetail

// m_Reader is constructed from m_Path, so m_Path has to stay declared before it in the class.
FileCacherRead::FileCacherRead(const std::string& path, UInt32 blockSize)
    : m_BlockSize(blockSize), m_FileSize(FileCacherReadDetail::ClampedFileLength(path)),
      m_Path(PathToAbsolutePath(path)), m_Reader(m_Path)
{
    for (CacheBuffer& buffer : m_Buffers)
    {
        buffer.data = static_cast<UInt8*>(ORVEX_MALLOC_ALIGNED(kMemFile, blockSize, 16));
        buffer.block = -1;
        buffer.locked = false;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (CacheBuffer& buffer : m_Buffers)
    {
        // The reading thread may still be filling this buffer, so the wait has to precede the
        // free.
        m_Reader.WaitDone(buffer.command);
        ORVEX_FREE(kMemFile, buffer.data);
    }
    m_Reader.Close();
}

bool FileCacherRead::RequestBlock(int block, CacheBuffer& buffer)
{
    // With 7168-byte blocks and a 10000-byte file, block 1 starts at 7168 and requests the
    // remaining 2832 bytes; block 2 would start at 14336 and is refused, leaving the buffer as it
    // was.
    const UInt64 offset = UInt64(block) * m_BlockSize;
    if (offset >= m_FileSize)
        return false;
    buffer.command.buffer = buffer.data;
    buffer.command.size = size_t(std::min<UInt64>(m_BlockSize, m_FileSize - offset));
    buffer.command.offset = offset;
    buffer.block = block;
    m_Reader.Request(buffer.command);
    return true;
}

int FileCacherRead::FindOrRequestBlock(int block)
{
    for (int i = 0; i < kBufferCount; ++i)
    {
        if (m_Buffers[i].block == block)
            return i;
    }
    int candidate = -1;
    // Takes the highest-numbered buffer without a read in flight; if both are busy, the code below
    // waits for buffer 0 and reuses it.
    for (int i = kBufferCount - 1; i >= 0 && candidate < 0; --i)
    {
        if (!BlockFileReader::IsPending(m_Buffers[i].command))
            candidate = i;
    }
    if (candidate < 0)
    {
        m_Reader.WaitDone(m_Buffers[0].command);
        candidate = 0;
    }
    RequestBlock(block, m_Buffers[candidate]);
    return candidate;
}

bool FileCacherRead::LockCacheBlock(int block, const UInt8** start, const UInt8** end)
{
    *start = *end = nullptr;
    // A block outside the file counts as success with an empty range, not as a read error.
    if (block < 0 || UInt64(block) * m_BlockSize >= m_FileSize)
        return true;
    const int index = FindOrRequestBlock(block);
    CacheBuffer& buffer = m_Buffers[index];
    // Read ahead into the other buffer.
    CacheBuffer& other = m_Buffers[1 - index];
    // Requested before the wait below, so both reads are queued together. A locked buffer is still
    // in use, and one already holding the next block needs no second read.
    if (!BlockFileReader::IsPending(other.command) && !other.locked && other.block != block + 1)
        RequestBlock(block + 1, other);

    m_Reader.WaitDone(buffer.command);
    if (buffer.command.GetStatus() != kAsyncReadDone)
    {
        // No stale bytes from an earlier block: the buffer reads as zeros and holds no block.
        std::memset(buffer.data, 0, m_BlockSize);
        // With the number cleared, a later lock of this block issues a new request.
        buffer.block = -1;
        FileCacherReadDetail::LogFailedRead(UInt32(buffer.command.size), UInt32(buffer.command.offset), m_Path);
        return false;
    }
    buffer.locked = true;
    *start = buffer.data;
    *end = buffer.data + buffer.command.size;
    return true;
}

void FileCacherRead::UnlockCacheBlock(int block)
{
    for (CacheBuffer& buffer : m_Buffers)
    {
        if (buffer.block == block && buffer.locked)
        {
            buffer.locked = false;
            return;
        }
    }
}

bool FileCacherRead::DirectRead(void* destination, UInt32 position, UInt32 size)
{
    if (m_FileSize < position || m_FileSize - position < size)
        LogEntryToConsole("m_FileSize - position < size", 0, __FILE__, __LINE__,
                          FileCacherReadDetail::kFileErrorLogMode);
    m_DirectCommand.buffer = destination;
    m_DirectCommand.size = size;
    m_DirectCommand.offset = position;
    m_Reader.Request(m_DirectCommand);
    // Waiting here makes the call synchronous and leaves m_DirectCommand free for the next one.
    m_Reader.WaitDone(m_DirectCommand);
    if (m_DirectCommand.GetStatus() == kAsyncReadDone)
        return true;
    std::memset(destination, 0, size);
    FileCacherReadDetail::LogFailedRead(size, position, m_Path);
    return false;
}
