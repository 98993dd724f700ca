#pragma once
// An open file reached through the file system: its own copy of the entry, opened through the
// entry's accessor handler. Belongs to one thread at a time.

#include "Runtime/Core/Files/FileEntryData.h"

class FileAccessor
{
public:
    FileAccessor() : m_Opened(false) {}
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;
    // Closes when opened.
    virtual ~FileAccessor();

    // Takes a (closed) copy of the entry and opens it. The accessor counts as opened also when the
    // open fails, so that Close reports through the handler.
    bool Open(const FileEntryData& entry, FilePermission permission);
    bool Open(std::string_view path, FilePermission permission);

    bool Read(UInt64 size, void* buffer, UInt64* bytesRead);
    bool ReadAt(UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead);
    bool Write(UInt64 size, const void* data, UInt64* bytesWritten);
    bool WriteAt(UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten);
    bool Seek(SInt64 offset, FileOrigin origin);
    UInt64 Position();
    bool SetLength(UInt64 length);
    UInt64 GetFileLength();
    // True when never opened.
    bool Close();

    FileEntryData& GetEntry() { return m_Entry; }
    // Takes over the entry's open file state, so that this accessor works through it (a stream that
    // holds a lock, see LockFileEntry). Closing the accessor then closes that state.
    void AdoptOpenEntry(FileEntryData& entry);

private:
    FileEntryData m_Entry;
    bool m_Opened;
};
