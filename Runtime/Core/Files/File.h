#pragma once
// A small sequential file over the file system: an open entry, its accessor and a position.
// Used by the asynchronous reads and the caches.

#include "Runtime/Core/Files/FileTypes.h"

#include <string_view>

class FileAccessor;
class FileEntryData;

enum FileOpenFlags
{
    // A failed open is retried every 0.2 seconds, five attempts in all (for files another process
    // briefly holds).
    kFileOpenRetry = 2,
};

class File
{
public:
    File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // Closes a previous file first. flags: FileOpenFlags.
    bool Open(std::string_view path, FilePermission permission, int flags = 0);
    // Reports "Closing file <path>" as an error when the close fails; the File is cleared in any case.
    bool Close();
    bool IsOpen() const { return m_Entry != nullptr && m_Accessor != nullptr; }

    // Reads at the position and advances it; true only when all count bytes came.
    bool Read(void* buffer, UInt64 count);
    // The same, answering the bytes read.
    UInt64 ReadSome(void* buffer, UInt64 count);
    // Reads at the position given; the position then follows the bytes read. Answers the bytes read.
    UInt64 ReadAt(UInt64 position, void* buffer, UInt64 count);

    UInt64 GetFileLength() const;
    UInt64 GetPosition() const { return m_Position; }

    // The open entry (for LockFile); null while closed.
    FileEntryData* GetEntry() const { return m_Entry; }

private:
    void Free();

    FileEntryData* m_Entry = nullptr;
    FileAccessor* m_Accessor = nullptr;
    UInt64 m_Position = 0;
};
