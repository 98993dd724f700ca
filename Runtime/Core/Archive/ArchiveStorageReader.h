#pragma once
// Reads one bundle archive: parses its header, blocks info and directory, and serves reads of its
// virtual uncompressed stream. Compressed blocks are decompressed on demand into a block cache that
// every thread reading the archive shares; a decompressed block stays cached until its record is
// needed for another block (least recently used first). Streamed blocks are decoded in windows of
// 128 KiB, so memory stays bounded for streams of any size; stored blocks are read straight from
// the file.
//
// Reference counted (made with ORVEX_NEW under kMemFile; Release drops a reference). The file is
// open while the open count is above 0: Open leaves it at 1, each ArchiveReadFile holds one more.

#include "Runtime/Core/Archive/ArchiveFormat.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/ThreadSharedObject.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class IDecompressor;
struct ArchiveCachedBlock;

class ArchiveStorageReader : public ThreadSharedObject
{
public:
    ArchiveStorageReader();

    // Opens the archive that starts at the file position. Answers kArchiveOK, kArchiveInvalid (not a
    // readable archive, or the file cannot be opened; logged) or kArchiveIncomplete (the data ended
    // early). On success the file stays open with open count 1; on failure it is closed.
    int Open(const char* path, UInt64 start);
    int Open(const FileEntryData& entry, UInt64 start);

    // Reads from the uncompressed stream. False at or beyond its end, and when a block cannot be
    // read; a block whose data has not arrived yet (a growing input) ends the read early.
    bool Read(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead);

    // Raises the open count, opening the file again when it was closed; false when that fails.
    bool RaiseOpenCount();
    // Lowers the open count; at 0 the file is closed and the block cache emptied.
    void Close();

    const ArchiveHeader& GetHeader() const { return m_Description.header; }
    const ArchiveBlocksInfo& GetBlocksInfo() const { return m_Description.blocksInfo; }
    // Complete once IsDirectoryReady() answers true; empty before.
    const dynamic_array<ArchiveNode>& GetNodes() const { return m_Description.nodes; }
    // False for an "OrvexWeb" stream until reads from its start have covered its file table.
    bool IsDirectoryReady() const { return m_DirectoryReady.load(std::memory_order_acquire); }
    // Bytes of the uncompressed stream.
    UInt64 GetStreamSize() const { return m_UncompressedStarts.empty() ? 0 : m_UncompressedStarts.back(); }
    // True when some block is one compressed stream (reading it in place decodes it from its start).
    bool HasStreamedCompressedBlocks() const;

    // Where the block holding the stream position ends in the stream (the stream size at or past
    // its end).
    UInt64 GetBlockEnd(UInt64 position) const;
    // For one reader moving forward through a file that is still arriving (a download): the file
    // positions [from, to) that reading on from the stream position needs. Bytes before `from` are
    // not needed again; a read at the position makes progress once the file reaches `to`. A block
    // decoded whole needs all its bytes at once, a stored block or a stream only the next one.
    void GetInputNeeded(UInt64 position, UInt64& from, UInt64& to);

    // Bytes the block cache holds now (decompressed output and compressed input), for diagnostics.
    UInt64 GetCachedBytes() const { return m_CachedBytes.load(std::memory_order_relaxed); }

    // When mounted, the prefix of every node's key.
    const CoreString& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }

    void Release() { ThreadSharedObject::Release(this, kMemFile); }

    // A flag that, once raised, makes a block being decoded give up (its read fails); none by
    // default. The flag outlives every read that may see it.
    void SetStopFlag(const std::atomic<bool>* stop) { m_Stop = stop; }

protected:
    ~ArchiveStorageReader() override;

private:
    // The block holding the stream position (which lies before the stream's end).
    int BlockAt(UInt64 position) const;
    // Stored blocks, and blocks whose bytes did not shrink, are read from the file without the cache.
    bool IsReadRaw(const ArchiveBlock& info) const;
    // Reads part of one block; false on failure. bytesRead 0 with true: the data is not there yet.
    bool ReadFromBlock(int block, UInt64 offset, UInt64 count, UInt8* out, UInt64& bytesRead);
    // Reads stored bytes at an offset from the data region's start.
    bool RawRead(UInt64 offset, UInt64 count, void* buffer, UInt64& bytesRead);

    // A record holding the block's bytes at the offset, with a reference for the caller (and, for a
    // streamed block, its use); null when it cannot be had, with the decoding result in result.
    ArchiveCachedBlock* LockCachedBlock(int block, UInt64 offset, int& result);
    // Under the cache mutex: a free record of the streamed block whose window starts closest
    // before the offset, made busy for the caller, or null.
    ArchiveCachedBlock* FindStreamedRecord(int block, UInt64 offset);
    // Under the cache mutex: a record free for reuse, or a new one, reset for the block, busy,
    // with one reference.
    ArchiveCachedBlock* TakeFreeRecord(int block);
    void ResetCachedBlock(ArchiveCachedBlock& record, int block);
    void ReleaseCachedBlock(ArchiveCachedBlock& record);
    // Ends a failed decoding: waiters learn the result, and the record goes once none is left.
    void FailCachedBlock(ArchiveCachedBlock& record, int result);
    // Drops one reference under the cache mutex; a failed record without references is deleted.
    void DropReference(ArchiveCachedBlock& record);
    void DestroyCachedBlocks();
    // Sizes or frees one of a record's buffers, keeping the count of bytes the cache holds.
    void SizeBuffer(dynamic_array<UInt8>& buffer, size_t size);
    void FreeBuffer(dynamic_array<UInt8>& buffer);
    // 0 filled, 1 no data yet, -1 decode failure, -2 read failure.
    int DecompressWholeBlock(ArchiveCachedBlock& record);
    int DecompressNextWindow(ArchiveCachedBlock& record);
    IDecompressor* GetDecompressor(int type) const;

    void CompleteStreamedDirectory(UInt64 position, const UInt8* data, UInt64 size);

    ArchiveDescription m_Description;
    dynamic_array<UInt64> m_UncompressedStarts{kMemFile};
    dynamic_array<UInt64> m_CompressedStarts{kMemFile};
    std::atomic<bool> m_DirectoryReady;

    // Bytes of an older streamed archive's file table gathered across reads until it is complete.
    Mutex m_DirectoryMutex;
    dynamic_array<UInt8> m_DirectoryAccumulation{kMemFile};
    bool m_DirectoryInvalid;

    FileEntryData m_FileEntry;
    FileAccessor m_File;
    UInt64 m_DataBase;
    UInt64 m_FilePosition;
    int m_OpenCount;
    Mutex m_FileMutex; // the open count, the file position and every read of m_File
    CoreString m_Name;
    bool m_WebSkip; // the stream's 8 length bytes after its 5 property bytes are skipped

    std::mutex m_CacheMutex; // the record list, each record's busy flag and references, the stamps
    std::condition_variable m_CacheChanged;
    dynamic_array<ArchiveCachedBlock*> m_CachedBlocks{kMemFile};
    int m_UseCounter;
    std::atomic<UInt64> m_CachedBytes;

    IDecompressor* m_Decompressors[4]; // by type; none for 0
    const std::atomic<bool>* m_Stop = nullptr;
};
