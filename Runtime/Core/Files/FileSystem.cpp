/*
 * Creates the process-wide file system and decides which handler serves a path. Lookups walk the
 * mount stack under a shared lock, while mounting, unmounting and changing the default handler
 * take the same lock exclusively. The local and in-memory file systems are owned here; other
 * handlers are only pointed to. The current directory lives outside the object under its own
 * mutex, so it can be read and set without a FileSystem.
 */
#include "Runtime/Core/Files/FileSystem.h"

#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/LocalFileSystemiPhone.h"
#include "Runtime/Core/Files/MemoryFileSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace FileSystemDetail
{
FileSystem* s_FileSystem = nullptr;

std::mutex s_CurrentDirectoryMutex;
std::string s_CurrentDirectory;

void CreateFileSystem(void*)
{
    FileSystem::Create();
}

void DestroyFileSystem(void*)
{
    FileSystem::Destroy();
    // The current directory is not part of the destroyed object, so it is emptied here for the
    // next start.
    FileSystem::SetCurrentDirectory("");
}

// Every other runtime part may use files from its start to its end.
RuntimeInitializeAndCleanup s_FileSystemRegistration(&CreateFileSystem, &DestroyFileSystem, kRuntimeOrderFileSystem);
}

void FileSystem::Create()
{
    if (FileSystemDetail::s_FileSystem == nullptr)
        FileSystemDetail::s_FileSystem = new (ORVEX_MALLOC(kMemFile, sizeof(FileSystem))) FileSystem();
}

void FileSystem::Destroy()
{
    if (FileSystemDetail::s_FileSystem == nullptr)
        return;
    // Create builds the object in raw memory, so the destructor is called by hand before the
    // memory goes back under the same label.
    FileSystemDetail::s_FileSystem->~FileSystem();
    ORVEX_FREE(kMemFile, FileSystemDetail::s_FileSystem);
    FileSystemDetail::s_FileSystem = nullptr;
}

FileSystem& GetFileSystem()
{
    if (FileSystemDetail::s_FileSystem == nullptr)
    {
        FatalErrorString("The file system is used before RuntimeInitialize or after RuntimeCleanup.");
        std::abort();
    }
    return *FileSystemDetail::s_FileSystem;
}

// m_DefaultHandler copies m_LocalHandler, which works because the class declares m_LocalHandler
// first and members are initialised in that order.
FileSystem::FileSystem()
    : m_LocalHandler(ORVEX_NEW(LocalFileSystemiPhone, kMemFile)()),
      m_MemoryFileSystem(ORVEX_NEW(MemoryFileSystem, kMemFile)("mem:/")), m_DefaultHandler(m_LocalHandler),
      m_MountStack(kMemFile), m_MemoryFileSystemRequests(0)
{
}

FileSystem::~FileSystem()
{
    ORVEX_DELETE(m_MemoryFileSystem, kMemFile);
    ORVEX_DELETE(m_LocalHandler, kMemFile);
}

FileSystemHandler* FileSystem::FindHandler(const char* path)
{
    std::shared_lock<std::shared_mutex> lock(m_MountLock);
    // Counts down without an unsigned index passing below zero: with two mounts it visits 1, then
    // 0, and with none the body is skipped.
    for (size_t i = m_MountStack.size(); i-- > 0;)
    {
        if (m_MountStack[i]->ClaimsPath(path))
            return m_MountStack[i];
    }
    // A "mem:/" path names the in-memory file system whether or not it was asked for yet: the
    // default handler would take "mem:" for a relative folder on disk and write there.
    if (m_MemoryFileSystem->ClaimsPath(path))
        return m_MemoryFileSystem;
    return m_DefaultHandler;
}

void FileSystem::MountHandler(FileSystemHandler* handler)
{
    if (handler == nullptr)
        return;
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    m_MountStack.push_back(handler);
}

void FileSystem::UnmountHandler(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    m_MountStack.erase(std::remove(m_MountStack.begin(), m_MountStack.end(), handler), m_MountStack.end());
}

std::string FileSystem::ToAbsolute(const char* path)
{
    if (IsAbsolute(path))
        return path;
    return m_LocalHandler->ToAbsolute(path);
}

bool FileSystem::IsAbsolute(const char* path)
{
    {
        // The lock covers only the walk over the stack; the two built-in handlers stay the same
        // for the object's lifetime and are asked without it.
        std::shared_lock<std::shared_mutex> lock(m_MountLock);
        for (size_t i = m_MountStack.size(); i-- > 0;)
        {
            if (m_MountStack[i]->IsAbsolute(path))
                return true;
        }
    }
    return m_MemoryFileSystem->IsAbsolute(path) || m_LocalHandler->IsAbsolute(path);
}

bool FileSystem::Enumerate(const char* path, dynamic_array<FileSystemEntry>& results, bool recursive, UInt32 filter)
{
    FileSystemHandler* handler = FindHandler(path);
    FileEntryData entry(path, *handler);
    // The entry's own handler is used because it can differ from the one found: an overlong path
    // is bound to the refusing handler, which then answers false.
    return entry.GetHandler()->Enumerate(entry, results, recursive, filter);
}

MemoryFileSystem* FileSystem::GetMemoryFileSystem()
{
    // Held across both the count and the mounting, so that two first requests cannot mount it
    // twice. MountHandler takes m_MountLock inside, so code holding m_MountLock must not call
    // this.
    ScopedMutexLock lock(m_Mutex);
    if (m_MemoryFileSystemRequests++ == 0)
        MountHandler(m_MemoryFileSystem);
    // Later requests do not mount again, even when the handler was unmounted in between.
    return m_MemoryFileSystem;
}

FileSystemHandler* FileSystem::GetDefaultHandler() const
{
    std::shared_lock<std::shared_mutex> lock(m_MountLock);
    return m_DefaultHandler;
}

void FileSystem::SetDefaultHandler(FileSystemHandler* handler)
{
    std::unique_lock<std::shared_mutex> lock(m_MountLock);
    m_DefaultHandler = handler != nullptr ? handler : m_LocalHandler;
}

std::string FileSystem::GetApplicationContentsFolder() const
{
    return m_LocalHandler->GetApplicationContentsFolder();
}

std::string FileSystem::GetLastErrorDescription() const
{
    return m_LocalHandler->GetLastErrorDescription();
}

bool FileSystem::GetFreeDiskSpace(const char* path, UInt64& bytes) const
{
    return m_LocalHandler->GetFreeDiskSpace(path, bytes);
}

std::string FileSystem::GetCurrentDirectory()
{
    // Returns a copy made under the lock, so a later change by another thread does not affect the
    // caller.
    std::lock_guard<std::mutex> lock(FileSystemDetail::s_CurrentDirectoryMutex);
    return FileSystemDetail::s_CurrentDirectory;
}

bool FileSystem::SetCurrentDirectory(const char* path)
{
    // Null counts as the empty path. The length is checked before the stored value is touched.
    std::string_view directory(path != nullptr ? path : "");
    if (directory.size() > kMaxPathLength)
        return false;
    std::lock_guard<std::mutex> lock(FileSystemDetail::s_CurrentDirectoryMutex);
    FileSystemDetail::s_CurrentDirectory = directory;
    return true;
}
