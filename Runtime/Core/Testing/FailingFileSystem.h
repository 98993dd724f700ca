#pragma once
// Test support: an in-memory file system under its own prefix ("failing:" unless given) that fails
// on purpose, so that a test can show what its code does when the disk misbehaves. Mount it for the
// test and unmount it at its end:
//   FailingFileSystem failing;
//   FailingFileSystem::Mounted mounted(failing);
//   failing.SetWriteLimit(100);     // the disk holds 100 bytes: a write past them fails
//   failing.SetShortReads(7);       // every read hands back at most 7 bytes
//   failing.SetNoCreate(true);      // no new file or directory: existing files stay writable
//   failing.RefuseWritesTo("full"); // writes to a path holding "full" are refused
//   failing.RefuseDeletesOf("stuck");
// Refusals and a full disk answer error code 9 (access denied).

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"

#include <cstring>
#include <string>

class FailingFileSystem : public MemoryFileSystem
{
public:
    explicit FailingFileSystem(const char* prefix = "failing:") : MemoryFileSystem(prefix) {}

    // Mounts the file system for a scope.
    struct Mounted
    {
        explicit Mounted(FailingFileSystem& fileSystem) : handler(&fileSystem)
        {
            GetFileSystem().MountHandler(handler);
        }
        ~Mounted() { GetFileSystem().UnmountHandler(handler); }
        Mounted(const Mounted&) = delete;
        Mounted& operator=(const Mounted&) = delete;
        FileSystemHandler* handler;
    };

    // Each read hands back at most this many bytes and still succeeds (0: whole reads).
    void SetShortReads(UInt64 bytesPerRead) { m_BytesPerRead = bytesPerRead; }
    // The bytes all writes from now on may add together; a write past them stores what fits and
    // fails, as a full disk does (kNoLimit: no limit).
    void SetWriteLimit(UInt64 bytes)
    {
        m_WriteLimit = bytes;
        m_Written = 0;
    }
    // No file or directory comes into being: opening a missing file for writing, creating a file
    // and creating a directory fail.
    void SetNoCreate(bool refuse) { m_NoCreate = refuse; }
    // Writes to paths that hold the word, and deletes of paths that hold the other, are refused.
    void RefuseWritesTo(std::string word) { m_RefusedWrites = std::move(word); }
    void RefuseDeletesOf(std::string word) { m_RefusedDeletes = std::move(word); }

    // The bytes written since the limit was set.
    UInt64 BytesWritten() const { return m_Written; }

    static constexpr UInt64 kNoLimit = ~UInt64(0);

    bool Open(FileEntryData& entry, FilePermission permission) override
    {
        if (m_NoCreate && permission != kFilePermissionRead && !Exists(entry))
            return Fail(entry, kFileErrorAccessDenied);
        return MemoryFileSystem::Open(entry, permission);
    }
    bool CreateFile(FileEntryData& entry) override
    {
        return m_NoCreate ? Fail(entry, kFileErrorAccessDenied) : MemoryFileSystem::CreateFile(entry);
    }
    bool CreateDirectory(FileEntryData& entry) override
    {
        return m_NoCreate ? Fail(entry, kFileErrorAccessDenied) : MemoryFileSystem::CreateDirectory(entry);
    }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        return Has(entry, m_RefusedDeletes) ? Refused(entry, nullptr) : MemoryFileSystem::Delete(entry, recursive);
    }

    bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override
    {
        return MemoryFileSystem::ReadAt(entry, position, Shortened(size), buffer, bytesRead);
    }
    bool Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead) override
    {
        return MemoryFileSystem::Read(entry, Shortened(size), buffer, bytesRead);
    }
    bool WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) override
    {
        if (Has(entry, m_RefusedWrites))
            return Refused(entry, bytesWritten);
        const UInt64 fits = Fitting(size);
        UInt64 written = 0;
        const bool ok = MemoryFileSystem::WriteAt(entry, position, fits, data, &written);
        return Counted(entry, ok, size, written, bytesWritten);
    }
    bool Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten) override
    {
        if (Has(entry, m_RefusedWrites))
            return Refused(entry, bytesWritten);
        const UInt64 fits = Fitting(size);
        UInt64 written = 0;
        const bool ok = MemoryFileSystem::Write(entry, fits, data, &written);
        return Counted(entry, ok, size, written, bytesWritten);
    }

private:
    static bool Has(FileEntryData& entry, const std::string& word)
    {
        return !word.empty() && std::strstr(entry.GetPath(), word.c_str()) != nullptr;
    }
    static bool Refused(FileEntryData& entry, UInt64* count)
    {
        if (count != nullptr)
            *count = 0;
        return Fail(entry, kFileErrorAccessDenied);
    }
    UInt64 Shortened(UInt64 size) const { return m_BytesPerRead != 0 && size > m_BytesPerRead ? m_BytesPerRead : size; }
    UInt64 Fitting(UInt64 size) const
    {
        if (m_WriteLimit == kNoLimit)
            return size;
        const UInt64 room = m_WriteLimit > m_Written ? m_WriteLimit - m_Written : 0;
        return size < room ? size : room;
    }
    bool Counted(FileEntryData& entry, bool ok, UInt64 asked, UInt64 written, UInt64* bytesWritten)
    {
        m_Written += written;
        if (bytesWritten != nullptr)
            *bytesWritten = written;
        if (ok && written < asked)
            return Fail(entry, kFileErrorAccessDenied);
        return ok;
    }

    UInt64 m_BytesPerRead = 0;
    UInt64 m_WriteLimit = kNoLimit;
    UInt64 m_Written = 0;
    bool m_NoCreate = false;
    std::string m_RefusedWrites;
    std::string m_RefusedDeletes;
};
