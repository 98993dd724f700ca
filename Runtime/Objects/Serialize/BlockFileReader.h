#pragma once
// The file reads of FileCacherRead: a request names a buffer, a size and an offset and ends done
// or failed. Requests are served at once through a FileAccessor kept open on the file; the cache
// drives them as queued requests (request, wait, close), so that an asynchronous reader can serve
// them without changing it.

#include "Runtime/Core/BaseTypes.h"
#include "Runtime/Core/Files/FileAccessor.h"

#include <string>

struct BlockReadCommand
{
    enum Status : int
    {
        kDone = 0,
        kPending = 1,
        kFailed = 2,
        kIdle = 3,
    };

    void* buffer = nullptr;
    UInt32 size = 0;
    UInt32 offset = 0;
    int status = kIdle;
};

class BlockFileReader
{
public:
    explicit BlockFileReader(const std::string& path);
    BlockFileReader(const BlockFileReader&) = delete;
    BlockFileReader& operator=(const BlockFileReader&) = delete;

    // Serves the request: done when exactly size bytes were read, else failed.
    void Request(BlockReadCommand& command);
    // Returns once the request is no longer pending.
    void WaitDone(BlockReadCommand& command) {}
    static bool IsPending(const BlockReadCommand& command) { return command.status == BlockReadCommand::kPending; }
    // Lets go of the file.
    void Close();

private:
    FileAccessor m_File;
    bool m_IsOpen;
};
