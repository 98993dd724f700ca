#pragma once
// The file reads of FileCacherRead. Requests go to the asynchronous read manager, which reads
// them on its own thread while the cache goes on (read-ahead), and the file is closed through it.
// While no manager runs (tools that read serialized files without the engine's threads) a
// request is served at once on the calling thread through a file kept open here.

#include "Runtime/Core/Files/Async/AsyncReadCommand.h"
#include "Runtime/Core/Files/FileAccessor.h"
#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Containers/CoreString.h"

#include <string>

class BlockFileReader
{
public:
    explicit BlockFileReader(const std::string& path);
    BlockFileReader(const BlockFileReader&) = delete;
    BlockFileReader& operator=(const BlockFileReader&) = delete;

    // Reads command.size bytes at command.offset into command.buffer: done when exactly that many
    // were read, else failed. The command's path is set here.
    void Request(AsyncReadCommand& command);
    // Returns once the request is no longer pending.
    static void WaitDone(AsyncReadCommand& command);
    static bool IsPending(const AsyncReadCommand& command) { return command.IsPending(); }
    // Lets go of the file (the manager closes its copy too).
    void Close();

private:
    void ReadInPlace(AsyncReadCommand& command);

    CoreString m_Path;
    FileAccessor m_File;
    bool m_FileOpened;
    bool m_OpenTried;
    bool m_UsedManager;
};
