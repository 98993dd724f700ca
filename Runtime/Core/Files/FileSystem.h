#pragma once
// The process-wide virtual file system. Every path is resolved into a FileEntryData by the newest
// mounted handler that claims it, or by the default handler (the local file system). The in-memory
// file system ("mem:/") is created with it and mounted on first request; until then its paths still
// resolve to it (below every mounted handler), never to a folder "mem:" on disk.
//
// Mounting and resolving may happen on different threads: the mount stack is guarded by a
// reader-writer lock. A handler must stay alive until it is unmounted and its entries are gone.

#include "Runtime/Core/Files/FileTypes.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <shared_mutex>
#include <string>

class FileSystemHandler;
class LocalFileSystemHandler;
class MemoryFileSystem;

class FileSystem
{
public:
    // Made when the runtime starts and destroyed when it ends: the file system registers both with
    // the runtime initialise/cleanup registry, first in and last out (RuntimeInitialize.h).
    static void Create();
    static void Destroy();

    // The newest mounted handler that claims the path, else the in-memory file system for its
    // paths, else the default handler.
    FileSystemHandler* FindHandler(const char* path);

    // Pushes the handler onto the mount stack (null is ignored).
    void MountHandler(FileSystemHandler* handler);
    // Removes every occurrence of the handler.
    void UnmountHandler(FileSystemHandler* handler);

    // The path unchanged when a mounted handler (newest first) says it is absolute; otherwise the
    // local handler's absolute form (joined to the current directory).
    std::string ToAbsolute(const char* path);
    bool IsAbsolute(const char* path);

    // Lists the directory through the handler that claims the path.
    bool Enumerate(const char* path, dynamic_array<FileSystemEntry>& results, bool recursive, UInt32 filter);

    // The in-memory file system, mounted on the first request.
    MemoryFileSystem* GetMemoryFileSystem();

    LocalFileSystemHandler* GetLocalHandler() const { return m_LocalHandler; }
    std::string GetApplicationContentsFolder() const;
    std::string GetLastErrorDescription() const;
    bool GetFreeDiskSpace(const char* path, UInt64& bytes) const;

    // The handler of every path no mounted handler claims: the local file system unless another
    // was set (the player puts its data archive in front of the disk this way). Null restores the
    // local file system; the caller keeps the handler alive until it is replaced.
    FileSystemHandler* GetDefaultHandler() const;
    void SetDefaultHandler(FileSystemHandler* handler);

    // The directory relative paths are taken from (see FileSystemHandler::ToAbsolute). Empty at start.
    static std::string GetCurrentDirectory();
    // False, leaving the current directory unchanged, for a path longer than kMaxPathLength.
    static bool SetCurrentDirectory(const char* path);

private:
    FileSystem();
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    LocalFileSystemHandler* m_LocalHandler;
    MemoryFileSystem* m_MemoryFileSystem;
    // Guards the default handler and the mount stack (oldest first).
    mutable std::shared_mutex m_MountLock;
    FileSystemHandler* m_DefaultHandler;
    dynamic_array<FileSystemHandler*> m_MountStack;

    // Guards the in-memory file system's request count and its mounting.
    Mutex m_Mutex;
    int m_MemoryFileSystemRequests;
};

// The process-wide file system; only valid between RuntimeInitialize and RuntimeCleanup.
FileSystem& GetFileSystem();
