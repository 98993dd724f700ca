#pragma once
// The handler of "archive:/": paths of the archives that loaded asset bundles mount. It is in the
// FileSystem while at least one archive is mounted, and leaves it when the last one goes. Entries
// it resolves are served by the ArchiveFileSystem inside it.

#include "Runtime/Core/Files/FileSystemHandler.h"

class ArchiveFileSystem;
class ArchiveStorageReader;

class AssetBundleFileSystem : public FileSystemHandler
{
public:
    AssetBundleFileSystem();
    ~AssetBundleFileSystem() override;

    // Registers the reader's nodes under its name (the reader stays the caller's) and mounts this
    // handler in the FileSystem when it is not yet.
    bool MountArchive(ArchiveStorageReader* reader);
    // Unregisters the reader; without readers left, this handler leaves the FileSystem.
    void UnmountArchive(ArchiveStorageReader* reader);

    // Paths that start with "archive:/".
    bool ClaimsPath(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override;
    // Hands the entry to the archive file system.
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData& entry) override {}
    const char* GetName() const override { return "ArchiveRedirect"; }

    // Entries are resolved by the archive file system: the file operations here only fail.
    bool Open(FileEntryData& entry, FilePermission permission) override { return Unsupported(entry); }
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
    bool Close(FileEntryData& entry) override { return false; }
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override { return false; }
    UInt64 Position(FileEntryData& entry) override { return 0; }
    bool SetLength(FileEntryData& entry, UInt64 length) override { return false; }
    UInt64 Size(FileEntryData& entry) override { return 0; }
    bool IsDirectory(FileEntryData& entry) override { return false; }
    bool CreateDirectory(FileEntryData& entry) override { return false; }
    bool Delete(FileEntryData& entry, bool recursive) override { return false; }
    bool Lock(FileEntryData& entry, FileLockMode mode) override { return false; }
    bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                   UInt32 filter) override
    {
        return false;
    }
    bool Exists(FileEntryData& entry) override { return false; }

private:
    ArchiveFileSystem* m_Archives;
    bool m_Mounted;
};

// The process-wide instance, made on first use and destroyed at runtime cleanup. Main thread.
AssetBundleFileSystem& GetAssetBundleFileSystem();
