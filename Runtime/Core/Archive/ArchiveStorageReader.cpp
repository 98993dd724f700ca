/*
 * Open parses the archive's description and builds two tables of running block starts. Read then
 * finds the block under a stream position by binary search and goes on block by block, through
 * RawRead for stored bytes or through a cache record that LockCachedBlock hands out and
 * ReleaseCachedBlock or FailCachedBlock takes back. Each reader works on a record it has a
 * reference to, so decoding and copying run outside the cache mutex. The file, cache and directory
 * mutexes guard separate state, and no method here takes one while holding another. Reads from the
 * stream's start also feed CompleteStreamedDirectory until the file table is known.
 */
#include "Runtime/Core/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Archive/ArchiveInput.h"
#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <algorithm>
#include <cstring>

// One decompressed block, or one window of a streamed block.
struct ArchiveCachedBlock
{
    int block = -1;         // -1: none, or its decompression failed
    UInt32 windowStart = 0; // offset in the block's uncompressed data of output[0]
    // Its size is the count of valid bytes, so a streamed window covers [windowStart, windowStart
    // + output.size()); the cache's byte count goes by its capacity instead.
    dynamic_array<UInt8> output{kMemFile};
    int references = 0; // readers holding the record, waiters included; exact, under the cache mutex
    int busy = 0;       // being decompressed; for a streamed block, used by one reader
    // Taken from m_UseCounter at each use; among free records the lowest stamp is reused first.
    int stamp = 0;
    int failure = 0; // with block -1: why the decoding failed, for the readers that waited for it
    // Decoder state owned by the record. Only the decompressor of the block's type may destroy it,
    // so it is non-null only while block is a valid index.
    void* streamContext = nullptr;
    dynamic_array<UInt8> input{kMemFile}; // compressed bytes of a streamed block
    // First byte of input the decoder has not consumed yet.
    size_t inputPosition = 0;
    // Compressed bytes of the block read from the file so far, which is also the offset in the
    // block of the next fetch.
    UInt32 compressedFetched = 0;
};

namespace ArchiveStorageReaderDetail
{
// 131072 bytes: the most output one window holds, and also the most compressed input fetched at a
// time.
const UInt32 kWindowSize = 0x20000;
// The 5 property bytes of an "OrvexWeb" stream are followed by 8 length bytes the decoder must not see.
const UInt64 kWebPropertiesSize = 5;
const UInt64 kWebLengthSize = 8;
// Compressed bytes a stream's decoder needs in its first call (the LZMA properties).
const size_t kStreamStartSize = 5;

// Negative values are failures, after which a stream's decoder cannot go on. kDecompressNoData is
// not negative: the input merely ended early, and a read turns it into a short count instead of an
// error.
enum DecompressResult
{
    kDecompressDone = 0,
    kDecompressNoData = 1,
    kDecompressFailed = -1,
    kDecompressReadFailed = -2,
};
}

ArchiveStorageReader::ArchiveStorageReader()
    : m_DirectoryReady(false), m_DirectoryInvalid(false), m_DataBase(0), m_FilePosition(0), m_OpenCount(0),
      m_WebSkip(false), m_UseCounter(0), m_CachedBytes(0)
{
    m_Decompressors[kCompressionNone] = nullptr;
    // The array is indexed by compression type, so the loop's types must be consecutive and fit
    // its 4 entries. Slot 0 stays null because stored data needs no decoder.
    for (int type = kCompressionLzma; type <= kCompressionLz4HC; ++type)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    // Goes first: destroying a record's stream context calls into the decompressor that made it.
    DestroyCachedBlocks();
    for (IDecompressor* decompressor : m_Decompressors)
        ORVEX_DELETE(decompressor, kMemFile);
}

// The type comes from the archive's block flags, so one outside the array gives null, as does type
// 0. Callers take null for a compressed block as a decoding failure.
IDecompressor* ArchiveStorageReader::GetDecompressor(int type) const
{
    return type >= 0 && type < int(ORVEX_ARRAY_SIZE(m_Decompressors)) ? m_Decompressors[type] : nullptr;
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveBlock& block : m_Description.blocksInfo.blocks)
    {
        if (block.IsStreamed() && block.GetCompressionType() != kCompressionNone)
            return true;
    }
    return false;
}

int ArchiveStorageReader::Open(const char* path, UInt64 start)
{
    return Open(FileEntryData(path), start);
}

// The count raised here is the one that the failure path's Close lowers again. The start tables
// are filled only on success, and while they are empty Read and GetStreamSize treat the stream as
// having no bytes.
int ArchiveStorageReader::Open(const FileEntryData& entry, UInt64 start)
{
    m_FileEntry = entry;
    if (!RaiseOpenCount())
    {
        ErrorString(FormatString("Unable to open archive file: %s", entry.GetPath()));
        return kArchiveInvalid;
    }

    int result;
    {
        // The scope ends before the result is examined, because Close below locks the same mutex.
        ScopedMutexLock lock(m_FileMutex);
        ArchiveInput input(m_File, start);
        result = ReadArchiveDescription(input, m_Description);
    }
    if (result == kArchiveOK)
    {
        const ArchiveHeader& header = m_Description.header;
        m_DataBase = start + ArchiveDataPosition(header);
        // Nothing of the data region has been read yet, so GetInputNeeded starts a streamed block
        // at its first byte.
        m_FilePosition = m_DataBase;
        // The older web layout has exactly one block, the stream.
        if (header.signature == kArchiveSignatureWeb &&
            m_Description.blocksInfo.blocks[0].compressedSize > ArchiveStorageReaderDetail::kWebLengthSize)
        {
            // From here on the block's size counts only what the decoder sees. With 1000 bytes in
            // the file it becomes 992: file bytes 0 to 4 and 13 to 999, which RawRead presents as
            // one run. The size test above keeps the subtraction from wrapping.
            m_Description.blocksInfo.blocks[0].compressedSize -= UInt32(ArchiveStorageReaderDetail::kWebLengthSize);
            m_WebSkip = true;
        }
    }
    else
    {
        if (result == kArchiveInvalid)
            ErrorString(FormatString("Unable to read header from archive file: %s", entry.GetPath()));
        Close();
        return result;
    }

    const dynamic_array<ArchiveBlock>& blocks = m_Description.blocksInfo.blocks;
    // One entry more than there are blocks, so that block i spans [starts[i], starts[i + 1]) and
    // the last entry is the total. Uncompressed sizes 100, 0 and 150 give 0, 100, 100, 250.
    m_UncompressedStarts.resize_uninitialized(blocks.size() + 1);
    m_CompressedStarts.resize_uninitialized(blocks.size() + 1);
    m_UncompressedStarts[0] = 0;
    m_CompressedStarts[0] = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        m_UncompressedStarts[i + 1] = m_UncompressedStarts[i] + blocks[i].uncompressedSize;
        m_CompressedStarts[i + 1] = m_CompressedStarts[i] + blocks[i].compressedSize;
    }
    m_DirectoryReady.store(m_Description.directoryReady, std::memory_order_release);
    return kArchiveOK;
}

// Only the step from 0 to 1 opens the file. Opening again after a Close keeps the parsed
// description and the start tables, so the header is not read a second time.
bool ArchiveStorageReader::RaiseOpenCount()
{
    ScopedMutexLock lock(m_FileMutex);
    if (m_OpenCount == 0 && !m_File.Open(m_FileEntry, kFilePermissionRead))
    {
        m_File.Close();
        return false;
    }
    ++m_OpenCount;
    return true;
}

void ArchiveStorageReader::Close()
{
    {
        ScopedMutexLock lock(m_FileMutex);
        // A Close at count 0 changes nothing; without that test the count would go negative and
        // the next RaiseOpenCount would not open the file.
        if (m_OpenCount == 0 || --m_OpenCount > 0)
            return;
        m_File.Close();
    }
    DestroyCachedBlocks();
}

// Deletes the records whatever their reference counts say, so no read may be under way when the
// last Close or the destructor gets here.
void ArchiveStorageReader::DestroyCachedBlocks()
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    for (ArchiveCachedBlock* record : m_CachedBlocks)
    {
        // A context implies a valid block index: ResetCachedBlock destroys the context before it
        // sets the block to -1.
        if (record->streamContext != nullptr)
            GetDecompressor(m_Description.blocksInfo.blocks[record->block].GetCompressionType())
                ->DestroyStreamContext(record->streamContext);
        FreeBuffer(record->output);
        FreeBuffer(record->input);
        ORVEX_DELETE(record, kMemFile);
    }
    m_CachedBlocks.clear_dealloc();
}

int ArchiveStorageReader::BlockAt(UInt64 position) const
{
    // Finds the first start greater than the position and steps back one. With starts 0, 100, 100,
    // 250, position 100 gives index 3 and so block 2: the empty block 1, which shares that start,
    // is passed over.
    return int(std::upper_bound(m_UncompressedStarts.begin(), m_UncompressedStarts.end(), position) -
               m_UncompressedStarts.begin()) -
           1;
}

bool ArchiveStorageReader::IsReadRaw(const ArchiveBlock& info) const
{
    const int type = info.GetCompressionType();
    // Equal sizes mean the bytes were kept as they are. The decompressor is still required, so a
    // block of an unknown type goes to the decoding path and fails there instead of being handed
    // out raw.
    return type == kCompressionNone ||
           (!info.IsStreamed() && info.compressedSize == info.uncompressedSize && GetDecompressor(type) != nullptr);
}

UInt64 ArchiveStorageReader::GetBlockEnd(UInt64 position) const
{
    if (m_UncompressedStarts.empty() || position >= GetStreamSize())
        return GetStreamSize();
    return m_UncompressedStarts[BlockAt(position) + 1];
}

// In the raw case, a block whose data starts at file position 1000, read 20 bytes in, needs [1020,
// 1021). When nothing is left to read, both ends are the end of the data, an empty range.
void ArchiveStorageReader::GetInputNeeded(UInt64 position, UInt64& from, UInt64& to)
{
    if (m_UncompressedStarts.empty() || position >= GetStreamSize())
    {
        from = to = m_DataBase + (m_CompressedStarts.empty() ? 0 : m_CompressedStarts.back());
        return;
    }
    const int block = BlockAt(position);
    const ArchiveBlock& info = m_Description.blocksInfo.blocks[block];
    const UInt64 start = m_DataBase + m_CompressedStarts[block];
    // The table leaves out the skipped length bytes, but they do occupy the file, so they are
    // added back to get the true end.
    const UInt64 end =
        m_DataBase + m_CompressedStarts[block + 1] + (m_WebSkip ? ArchiveStorageReaderDetail::kWebLengthSize : 0);
    if (IsReadRaw(info))
        from = std::min(start + (position - m_UncompressedStarts[block]), end);
    else if (!info.IsStreamed())
    {
        from = start;
        to = end;
        return;
    }
    else
    {
        // A stream's record keeps the compressed bytes it fetched: only what follows is needed.
        ScopedMutexLock lock(m_FileMutex);
        // m_FilePosition follows the last read anywhere in the file, so it may lie in another
        // block; the clamp brings it back into this one.
        from = std::clamp(m_FilePosition, start, end);
    }
    to = std::min(from + 1, end);
}

// Counts the change in capacity, not in size. Growth has to pass through here, since FreeBuffer
// later subtracts the whole capacity; the direct resizes elsewhere only shrink a buffer.
void ArchiveStorageReader::SizeBuffer(dynamic_array<UInt8>& buffer, size_t size)
{
    const size_t before = buffer.capacity();
    buffer.resize_uninitialized(size);
    m_CachedBytes.fetch_add(UInt64(buffer.capacity() - before));
}

void ArchiveStorageReader::FreeBuffer(dynamic_array<UInt8>& buffer)
{
    m_CachedBytes.fetch_sub(UInt64(buffer.capacity()));
    buffer.clear_dealloc();
}

// With blocks of 100 bytes, a read of 100 at position 150 takes 50 bytes from offset 50 of block
// 1, then 50 from offset 0 of block 2. If a later block fails, the whole read fails and bytesRead
// stays 0, even though the buffer may already hold bytes of earlier blocks.
bool ArchiveStorageReader::Read(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead)
{
    if (bytesRead != nullptr)
        *bytesRead = 0;
    if (m_UncompressedStarts.empty() || position >= GetStreamSize())
        return false;

    const int blockCount = int(m_Description.blocksInfo.blocks.size());
    int block = BlockAt(position);
    UInt8* out = static_cast<UInt8*>(buffer);
    UInt64 done = 0;
    for (; done < size && block < blockCount; ++block)
    {
        const UInt64 offset = position + done - m_UncompressedStarts[block];
        const UInt64 count =
            std::min(m_UncompressedStarts[block + 1] - m_UncompressedStarts[block] - offset, size - done);
        if (count == 0)
            continue; // an empty block
        UInt64 got = 0;
        if (!ReadFromBlock(block, offset, count, out + done, got))
            return false;
        done += got;
        // A short block ends the read: going on to the next one would leave a gap in the caller's
        // buffer.
        if (got < count)
            break;
    }

    // Uses the bytes just delivered, so the file table is learnt as a side effect of ordinary
    // reads. An invalid table does not make this read fail.
    if (done > 0 && !IsDirectoryReady())
        CompleteStreamedDirectory(position, out, done);
    if (bytesRead != nullptr)
        *bytesRead = done;
    return true;
}

// Takes one of three ways: straight from the file, a copy out of a whole decoded block, or a walk
// through the windows of a stream. The caller keeps offset + count within the block's uncompressed
// size.
bool ArchiveStorageReader::ReadFromBlock(int block, UInt64 offset, UInt64 count, UInt8* out, UInt64& bytesRead)
{
    using namespace ArchiveStorageReaderDetail;
    bytesRead = 0;
    const ArchiveBlock& info = m_Description.blocksInfo.blocks[block];
    if (IsReadRaw(info))
    {
        // A stored block cannot hold more than its compressed bytes.
        const UInt64 readable =
            offset < info.compressedSize ? std::min<UInt64>(count, info.compressedSize - offset) : 0;
        return RawRead(m_CompressedStarts[block] + offset, readable, out, bytesRead);
    }

    int result = kDecompressDone;
    ArchiveCachedBlock* record = LockCachedBlock(block, offset, result);
    // No data yet counts as success with 0 bytes; any other result without a record is a failure.
    if (record == nullptr)
        return result == kDecompressNoData;

    if (!info.IsStreamed())
    {
        // Copied without the cache mutex: the reference keeps the record from being reused, and a
        // whole block's output does not change once it is decoded.
        std::memcpy(out, record->output.data() + offset, size_t(count));
        bytesRead = count;
        ReleaseCachedBlock(*record);
        return true;
    }

    UInt64 at = offset;
    // The position never lies before the window, because LockCachedBlock gives a record that
    // starts at or before the offset and windows only move forward. On a new record, offset 300000
    // is reached by decoding the windows at 0, 131072 and 262144 in turn.
    while (bytesRead < count)
    {
        const UInt64 windowEnd = UInt64(record->windowStart) + record->output.size();
        if (at >= record->windowStart && at < windowEnd)
        {
            const UInt64 piece = std::min(windowEnd - at, count - bytesRead);
            std::memcpy(out + bytesRead, record->output.data() + (at - record->windowStart), size_t(piece));
            bytesRead += piece;
            at += piece;
            continue;
        }
        // The block's last byte is already in this window, so there is no next one to decode.
        if (windowEnd >= info.uncompressedSize)
            break;
        result = DecompressNextWindow(*record);
        if (result < 0)
        {
            // The stream cannot be continued: it starts over on the next read.
            FailCachedBlock(*record, result);
            return false;
        }
        // An empty window means the input has run dry. The record is released with its decoder
        // state intact, so a later read at this position can go on from here.
        if (record->output.empty())
            break;
    }
    ReleaseCachedBlock(*record);
    return true;
}

// Takes offsets that do not count the skipped length bytes. With the skip on, offset 3 and count
// 10 become two file reads: 2 bytes at 3, then 8 bytes at 13. True with fewer bytes than asked for
// means the file ended early.
bool ArchiveStorageReader::RawRead(UInt64 offset, UInt64 count, void* buffer, UInt64& bytesRead)
{
    using namespace ArchiveStorageReaderDetail;
    bytesRead = 0;
    ScopedMutexLock lock(m_FileMutex);
    UInt8* out = static_cast<UInt8*>(buffer);
    if (m_WebSkip && offset < kWebPropertiesSize && count > 0)
    {
        const UInt64 head = std::min(count, kWebPropertiesSize - offset);
        if (!m_File.ReadAt(m_DataBase + offset, head, out, &bytesRead))
            return false;
        m_FilePosition = m_DataBase + offset + bytesRead;
        // The property bytes themselves are not all there, so reading what follows them would
        // leave a hole.
        if (bytesRead < head)
            return true;
        out += head;
        offset += head;
        count -= head;
    }
    if (count == 0)
        return true;
    // The offset is now at least 5, past the property bytes, so the length bytes always lie before
    // it.
    if (m_WebSkip)
        offset += kWebLengthSize;
    UInt64 read = 0;
    const bool ok = m_File.ReadAt(m_DataBase + offset, count, out, &read);
    m_FilePosition = m_DataBase + offset + read;
    bytesRead += read;
    return ok;
}

// Whole blocks are shared between readers, while a streamed record has one user at a time: a
// second reader of a busy stream gets a record and a decoder of its own.
ArchiveCachedBlock* ArchiveStorageReader::LockCachedBlock(int block, UInt64 offset, int& result)
{
    using namespace ArchiveStorageReaderDetail;
    const bool streamed = m_Description.blocksInfo.blocks[block].IsStreamed();
    ArchiveCachedBlock* record = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_CacheMutex);
        if (streamed)
        {
            record = FindStreamedRecord(block, offset);
            if (record != nullptr)
                return record;
        }
        else
        {
            for (ArchiveCachedBlock* candidate : m_CachedBlocks)
            {
                if (candidate->block != block)
                    continue;
                // Shared once decompressed: wait while another reader decompresses it. The
                // reference keeps the record from being reused meanwhile.
                ++candidate->references;
                // The wait gives up the mutex, so the record list may change meanwhile. Both ways
                // on from here return, and the loop never resumes over the changed list.
                m_CacheChanged.wait(lock, [candidate] { return candidate->busy == 0; });
                if (candidate->block != block)
                {
                    // Its decoding failed: every reader that waited for it gets that answer.
                    result = candidate->failure;
                    DropReference(*candidate);
                    return nullptr;
                }
                candidate->stamp = m_UseCounter++;
                return candidate;
            }
        }
        // Taken under the same lock as the search, so that other readers of the block wait for
        // this decoding instead of starting their own.
        record = TakeFreeRecord(block);
    }

    // Runs without the cache mutex, so that a slow decoding or file read does not hold up readers
    // of other blocks. The busy mark and the reference taken above keep other threads off the
    // record.
    result = streamed ? DecompressNextWindow(*record) : DecompressWholeBlock(*record);
    // A stream that ran out of data keeps its record, since its decoder can continue. A whole
    // block without all its input is given up, and a later read starts it again.
    if (result == kDecompressDone || (streamed && result == kDecompressNoData))
    {
        // A streamed record stays busy until ReleaseCachedBlock, because its user may still decode
        // further windows in it.
        if (!streamed)
        {
            std::lock_guard<std::mutex> lock(m_CacheMutex);
            record->busy = 0;
            m_CacheChanged.notify_all();
        }
        return record;
    }
    FailCachedBlock(*record, result);
    return nullptr;
}

ArchiveCachedBlock* ArchiveStorageReader::FindStreamedRecord(int block, UInt64 offset)
{
    // A streamed record serves one reader at a time, from its window on: the one closest before
    // the offset needs the fewest windows decoded.
    ArchiveCachedBlock* best = nullptr;
    for (ArchiveCachedBlock* record : m_CachedBlocks)
    {
        // With free records at windows 0 and 262144, offset 300000 takes the second and saves
        // decoding two windows. A record already past the offset is no use, as the decoder cannot
        // go back.
        if (record->block == block && record->busy == 0 && record->windowStart <= offset &&
            (best == nullptr || record->windowStart > best->windowStart))
            best = record;
    }
    if (best != nullptr)
    {
        best->busy = 1;
        ++best->references;
        best->stamp = m_UseCounter++;
    }
    return best;
}

// The list grows only when every record is held at that moment, so a single reading thread gets by
// with one record.
ArchiveCachedBlock* ArchiveStorageReader::TakeFreeRecord(int block)
{
    ArchiveCachedBlock* record = nullptr;
    for (ArchiveCachedBlock* candidate : m_CachedBlocks)
    {
        if (candidate->busy == 0 && candidate->references == 0 &&
            (record == nullptr || candidate->stamp < record->stamp))
            record = candidate;
    }
    if (record == nullptr)
    {
        record = ORVEX_NEW(ArchiveCachedBlock, kMemFile)();
        m_CachedBlocks.push_back(record);
    }
    record->busy = 1;
    record->references = 1;
    record->failure = 0;
    ResetCachedBlock(*record, block);
    return record;
}

// Runs under the cache mutex. Block -1 leaves the record empty and without a context. The context
// has to be dealt with before record.block is overwritten, since the old block's type tells which
// decompressor owns it.
void ArchiveStorageReader::ResetCachedBlock(ArchiveCachedBlock& record, int block)
{
    const dynamic_array<ArchiveBlock>& blocks = m_Description.blocksInfo.blocks;
    if (record.streamContext != nullptr)
    {
        const int oldType = blocks[record.block].GetCompressionType();
        IDecompressor* decompressor = GetDecompressor(oldType);
        if (block >= 0 && blocks[block].IsStreamed() && blocks[block].GetCompressionType() == oldType)
            decompressor->CreateStreamContext(&record.streamContext); // resets it
        else
        {
            decompressor->DestroyStreamContext(record.streamContext);
            record.streamContext = nullptr;
        }
    }
    record.block = block;
    record.windowStart = 0;
    record.output.resize_uninitialized(0);
    if (block >= 0 && blocks[block].IsStreamed() && record.streamContext == nullptr)
    {
        IDecompressor* decompressor = GetDecompressor(blocks[block].GetCompressionType());
        // A failed creation is not reported here: the null context makes DecompressNextWindow
        // answer kDecompressFailed.
        if (decompressor != nullptr && !decompressor->CreateStreamContext(&record.streamContext))
            record.streamContext = nullptr;
    }
    record.input.resize_uninitialized(0);
    record.inputPosition = 0;
    record.compressedFetched = 0;
    record.stamp = m_UseCounter++;
}

// Needs no notification: readers wait only for whole blocks, whose busy mark LockCachedBlock has
// already cleared. The record keeps its data and can serve the next reader.
void ArchiveStorageReader::ReleaseCachedBlock(ArchiveCachedBlock& record)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    record.stamp = m_UseCounter++;
    if (m_Description.blocksInfo.blocks[record.block].IsStreamed())
        record.busy = 0;
    DropReference(record);
}

void ArchiveStorageReader::FailCachedBlock(ArchiveCachedBlock& record, int result)
{
    std::lock_guard<std::mutex> lock(m_CacheMutex);
    // Block -1 is what tells waiters that the decoding failed, and it keeps new searches from
    // finding the record.
    ResetCachedBlock(record, -1);
    record.failure = result;
    FreeBuffer(record.output);
    FreeBuffer(record.input);
    record.busy = 0;
    m_CacheChanged.notify_all();
    // Must come last, as it may delete the record. With two waiters the count goes from 3 to 2
    // here, and the second waiter to leave deletes it.
    DropReference(record);
}

void ArchiveStorageReader::DropReference(ArchiveCachedBlock& record)
{
    // A record with a valid block stays in the list at 0 references, as cached data that
    // TakeFreeRecord may reuse.
    if (--record.references > 0 || record.block >= 0)
        return;
    // The last reader that learnt of the failure: later reads of the block decode it afresh.
    m_CachedBlocks.erase(std::find(m_CachedBlocks.begin(), m_CachedBlocks.end(), &record));
    FreeBuffer(record.output);
    FreeBuffer(record.input);
    ORVEX_DELETE(&record, kMemFile);
}

int ArchiveStorageReader::DecompressWholeBlock(ArchiveCachedBlock& record)
{
    using namespace ArchiveStorageReaderDetail;
    const int block = record.block;
    const ArchiveBlock& info = m_Description.blocksInfo.blocks[block];
    IDecompressor* decompressor = GetDecompressor(info.GetCompressionType());
    if (decompressor == nullptr)
        return kDecompressFailed;

    SizeBuffer(record.output, info.uncompressedSize);
    SizeBuffer(record.input, info.compressedSize);
    UInt64 read = 0;
    if (!RawRead(m_CompressedStarts[block], info.compressedSize, record.input.data(), read))
        return kDecompressReadFailed;
    // The decoder needs the whole block at once, so a partial read is not decoded.
    if (read < info.compressedSize)
        return kDecompressNoData;
    // Both counts go in as the sizes available and come back as the amounts used; an output
    // shorter than the block's declared size is a failure.
    size_t consumed = info.compressedSize;
    size_t produced = info.uncompressedSize;
    const bool decoded =
        m_Stop != nullptr ? decompressor->DecompressUnlessStopped(record.input.data(), &consumed, record.output.data(),
                                                                  &produced, *m_Stop)
                          : decompressor->Decompress(record.input.data(), &consumed, record.output.data(), &produced);
    FreeBuffer(record.input);
    if (!decoded || produced != info.uncompressedSize)
        return kDecompressFailed;
    record.windowStart = 0;
    return kDecompressDone;
}

// Replaces the record's window with the one after it, carrying on the decoder's state, so windows
// can only be decoded in order. Fewer bytes than planned come back with kDecompressNoData.
int ArchiveStorageReader::DecompressNextWindow(ArchiveCachedBlock& record)
{
    using namespace ArchiveStorageReaderDetail;
    const int block = record.block;
    const ArchiveBlock& info = m_Description.blocksInfo.blocks[block];
    const int type = info.GetCompressionType();
    IDecompressor* decompressor = GetDecompressor(type);
    if (type != kCompressionNone && (decompressor == nullptr || record.streamContext == nullptr))
        return kDecompressFailed;

    // Starts where the valid bytes ended, not at a multiple of the window size: after a window cut
    // short at 50000 bytes, the next begins at 50000. In a block of 300000 bytes, the window at
    // 262144 is 37856 bytes long.
    const UInt32 windowStart = UInt32(record.windowStart + record.output.size());
    const UInt32 windowSize = std::min(kWindowSize, info.uncompressedSize - windowStart);
    record.windowStart = windowStart;
    SizeBuffer(record.output, windowSize);
    size_t produced = 0;
    int result = kDecompressDone;
    while (produced < windowSize)
    {
        size_t unconsumed = record.input.size() - record.inputPosition;
        const bool moreToFetch = record.compressedFetched < info.compressedSize;
        if (unconsumed < kStreamStartSize && moreToFetch)
        {
            // Bytes left over stay in front of the new ones: a file that is still arriving may
            // have handed out fewer than a decoder call needs.
            if (unconsumed > 0)
                std::memmove(record.input.data(), record.input.data() + record.inputPosition, unconsumed);
            // With 3 bytes left over and plenty still to fetch, the input grows to 3 + 131072
            // bytes and is then cut to what the file really gave.
            const UInt32 piece = std::min(kWindowSize, info.compressedSize - record.compressedFetched);
            SizeBuffer(record.input, unconsumed + piece);
            UInt64 read = 0;
            if (!RawRead(m_CompressedStarts[block] + record.compressedFetched, piece, record.input.data() + unconsumed,
                         read))
            {
                record.output.resize_uninitialized(produced);
                return kDecompressReadFailed;
            }
            record.input.resize_uninitialized(unconsumed + size_t(read));
            record.inputPosition = 0;
            record.compressedFetched += UInt32(read);
            unconsumed += size_t(read);
        }
        // A stream's first call takes its property bytes in one piece; until they are all there
        // the decoder is not asked.
        const bool started = record.compressedFetched > unconsumed;
        if (type != kCompressionNone && !started && unconsumed < kStreamStartSize &&
            record.compressedFetched < info.compressedSize)
        {
            result = kDecompressNoData;
            break;
        }

        size_t consumed = record.input.size() - record.inputPosition;
        size_t written = windowSize - produced;
        if (type == kCompressionNone)
        {
            consumed = written = std::min(consumed, written);
            std::memcpy(record.output.data() + produced, record.input.data() + record.inputPosition, written);
        }
        else
        {
            // True only when all compressed bytes have been fetched and this window reaches the
            // end of the block.
            const bool final =
                record.compressedFetched == info.compressedSize && windowStart + windowSize == info.uncompressedSize;
            if (!decompressor->DecompressStream(record.streamContext, record.input.data() + record.inputPosition,
                                                &consumed, record.output.data() + produced, &written, final))
            {
                record.output.resize_uninitialized(produced);
                return kDecompressFailed;
            }
        }
        record.inputPosition += consumed;
        produced += written;
        // No progress in either direction: without this exit the loop would spin on the same
        // input.
        if (consumed == 0 && written == 0)
        {
            result = kDecompressNoData;
            break;
        }
    }
    // Cut to what was really decoded, because both the window's end and the start of the next
    // window are computed from this size.
    record.output.resize_uninitialized(produced);
    return result;
}

// Tries the first read's own buffer before copying anything, and gathers bytes only if the table
// runs past it.
void ArchiveStorageReader::CompleteStreamedDirectory(UInt64 position, const UInt8* data, UInt64 size)
{
    ScopedMutexLock lock(m_DirectoryMutex);
    // Checked again under the mutex, since Read looked without it and another thread may have
    // finished the table meanwhile. An invalid table is not tried a second time.
    if (IsDirectoryReady() || m_DirectoryInvalid)
        return;
    const UInt64 streamSize = GetStreamSize();
    dynamic_array<ArchiveNode> nodes(kMemFile);
    int result = kArchiveIncomplete;
    if (position == 0 && m_DirectoryAccumulation.empty())
    {
        ArchiveInput input(data, size);
        result = ReadStreamedArchiveFileTable(input, streamSize, nodes);
    }
    if (result == kArchiveIncomplete)
    {
        // Gather the table's bytes in stream order; reads elsewhere in the stream do not help.
        const UInt64 held = m_DirectoryAccumulation.size();
        // A read that starts past the held bytes would leave a gap, and one that ends within them
        // adds nothing.
        if (position > held || position + size <= held)
            return;
        if (position + size > kArchiveMaxBlocksInfoSize)
        {
            ErrorString(FormatString("The archive exceeds the blocks-info size cap: its file table runs past %u bytes.",
                                     kArchiveMaxBlocksInfoSize));
            result = kArchiveInvalid;
        }
        else
        {
            // Skips the part already held: with 100 bytes held, a read of 50 at position 80 adds
            // its last 30, making 130.
            m_DirectoryAccumulation.insert(m_DirectoryAccumulation.end(), data + (held - position), data + size);
            ArchiveInput input(m_DirectoryAccumulation.data(), m_DirectoryAccumulation.size());
            result = ReadStreamedArchiveFileTable(input, streamSize, nodes);
        }
    }
    if (result == kArchiveIncomplete)
        return;
    m_DirectoryAccumulation.clear_dealloc();
    if (result == kArchiveInvalid)
    {
        m_DirectoryInvalid = true;
        return;
    }
    m_Description.nodes = std::move(nodes);
    m_Description.directoryReady = true;
    // Stored last, with release order: a thread that sees true through IsDirectoryReady also sees
    // the finished node list.
    m_DirectoryReady.store(true, std::memory_order_release);
}
