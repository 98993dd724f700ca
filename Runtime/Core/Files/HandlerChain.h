#pragma once
// Several handlers behind one: each is asked from the last added to the first. The player data
// archive is chained in front of the local file system this way, so that a path is looked up in
// the archive first and on disk second.

#include "Runtime/Core/Files/FileSystemHandler.h"

class HandlerChain : public FileSystemHandler
{
public:
    void AddHandler(FileSystemHandler* handler);

    // The first handler whose open succeeds wins: it puts itself (or its adapter) into the entry,
    // so later file operations bypass the chain.
    bool Open(FileEntryData& entry, FilePermission permission) override;
    bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override
    {
        return false;
    }
    bool Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead) override { return false; }
    bool WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) override
    {
        return false;
    }
    bool Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten) override { return false; }
    bool Close(FileEntryData& entry) override { return true; }
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override { return false; }
    UInt64 Position(FileEntryData& entry) override { return 0; }
    bool SetLength(FileEntryData& entry, UInt64 length) override { return false; }
    // Of the first handler in which the entry exists.
    UInt64 Size(FileEntryData& entry) override;

    bool ClaimsPath(const char* path) override;
    // The first answer that differs from the path; otherwise the path.
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData& entry) override {}
    const char* GetName() const override { return "Chain"; }
    bool ParentDirectory(const char* path, std::string& parent) override;
    const char* FileName(const char* path) override;

    // Of the first handler in which the entry exists.
    bool IsDirectory(FileEntryData& entry) override;
    bool IsSymbolicLink(FileEntryData& entry) override;
    DateTime GetModificationTime(FileEntryData& entry) override;

    // True as soon as one handler answers true.
    bool IsInUse(FileEntryData& entry) override;
    bool SetFlags(FileEntryData& entry, UInt32 mask, UInt32 value) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool ResolveLink(FileEntryData& entry, FileEntryData& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    // Every handler lists into the same results; true when at least one succeeded.
    bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                   UInt32 filter) override;
    bool Exists(FileEntryData& entry) override;
    // Asked of the handler in which both exist.
    bool IsSameFile(FileEntryData& a, FileEntryData& b) override;

private:
    // The last-added handler in which the entry exists, or null.
    FileSystemHandler* HandlerWithEntry(FileEntryData& entry);

    // Asks each handler, last added first, until one answers true.
    template<typename Operation>
    bool AnyHandler(Operation operation);

    dynamic_array<FileSystemHandler*> m_Handlers{kMemFile};
};
