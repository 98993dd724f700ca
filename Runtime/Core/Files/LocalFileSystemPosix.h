#pragma once
// The local file system on the POSIX file interface: buffered streams, status queries,
// directories, advisory locks (flock, so that two opens in one process exclude each other) and
// volume statistics. Positions and sizes are 64-bit throughout.
//
// Error codes from the platform error number: EPERM and EACCES 9, ENOENT 1, EXDEV 10, any other 14.

#include "Runtime/Core/Files/LocalFileSystemHandler.h"

#include <mutex>

class LocalFileSystemPosix : public LocalFileSystemHandler
{
public:
    bool Open(FileEntryData& entry, FilePermission permission) override;
    bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool WriteAt(FileEntryData& entry, UInt64 position, UInt64 size, const void* data, UInt64* bytesWritten) override;
    bool Write(FileEntryData& entry, UInt64 size, const void* data, UInt64* bytesWritten) override;
    bool Close(FileEntryData& entry) override;
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 Position(FileEntryData& entry) override;
    // Truncates or extends the file at the path.
    bool SetLength(FileEntryData& entry, UInt64 length) override;
    UInt64 Size(FileEntryData& entry) override;

    bool ClaimsPath(const char* path) override { return true; }
    // Absolute paths unchanged; "~..." from the home folder; others joined to the current directory.
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return path != nullptr && path[0] == '/'; }
    void ResolveEntry(FileEntryData& entry) override;
    // Closes a stream the entry still holds.
    void ReleaseEntry(FileEntryData& entry) override;
    const char* GetName() const override { return "Local"; }
    bool ParentDirectory(const char* path, std::string& parent) override;

    bool IsDirectory(FileEntryData& entry) override;
    // The link itself, not its target.
    bool IsSymbolicLink(FileEntryData& entry) override;
    DateTime GetModificationTime(FileEntryData& entry) override;
    bool IsInUse(FileEntryData& entry) override;
    bool CreateFile(FileEntryData& entry) override;
    bool CreateDirectory(FileEntryData& entry) override;
    // A symbolic link is unlinked, never followed, also by a recursive delete.
    bool Delete(FileEntryData& entry, bool recursive) override;
    bool ResolveLink(FileEntryData& entry, FileEntryData& target) override;
    bool Lock(FileEntryData& entry, FileLockMode mode) override;
    bool Copy(FileEntryData& from, FileEntryData& to) override;
    bool Move(FileEntryData& from, FileEntryData& to) override;
    bool Enumerate(FileEntryData& entry, dynamic_array<FileSystemEntry>& results, bool recursive,
                   UInt32 filter) override;
    bool Exists(FileEntryData& entry) override;
    // The same device and inode: hard and symbolic links to a file are that file.
    bool IsSameFile(FileEntryData& a, FileEntryData& b) override;

    std::string GetUserConfigFolder() override;
    std::string GetLastErrorDescription() override { return std::string(); }
    bool GetFreeDiskSpace(const char* path, UInt64& bytes) override;

    // $HOME, else the user database's home of the current user; read once.
    std::string GetHomeFolder();

private:
    std::mutex m_HomeMutex;
    std::string m_HomeFolder;
};

// The error code of a platform error number.
int FileErrorFromErrno(int error);
