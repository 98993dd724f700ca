#pragma once
// The block cache of a serialized file: two block buffers, the block a cursor locks and the next
// one read ahead on the asynchronous read manager's thread, so that a cursor moving forward
// through the file rarely waits. Large reads skip
// the buffers (DirectRead).
//   FileCacherRead cache(path, 7168);
//   CachedBlockReader reader;
//   reader.InitRead(cache, objectOffset, objectSize);
//
// A block read that fails is reported with the file's path and its buffer is zeroed: the cursor
// that locked it then delivers zeros and ends short, so the object's read fails visibly. Only one
// cursor at a time may use a cache.

#include "Runtime/Objects/Serialize/BlockFileReader.h"
#include "Runtime/Objects/Serialize/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    FileCacherRead(const std::string& path, UInt32 blockSize);
    // Waits for the requests in flight, frees the buffers and closes the file.
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool DirectRead(void* destination, UInt32 position, UInt32 size) override;
    bool LockCacheBlock(int block, const UInt8** start, const UInt8** end) override;
    void UnlockCacheBlock(int block) override;
    UInt32 GetCacheSize() const override { return m_BlockSize; }
    std::string GetPathName() const override { return m_Path; }
    UInt32 GetFileLength() const override { return m_FileSize; }

private:
    struct CacheBuffer
    {
        UInt8* data;
        int block;
        bool locked;
        AsyncReadCommand command;
    };
    enum
    {
        kBufferCount = 2
    };

    bool RequestBlock(int block, CacheBuffer& buffer);
    int FindOrRequestBlock(int block);

    UInt32 m_BlockSize;
    UInt32 m_FileSize;
    std::string m_Path;
    BlockFileReader m_Reader;
    CacheBuffer m_Buffers[kBufferCount];
    AsyncReadCommand m_DirectCommand;
};
