/*
 * Mounting swaps the global file system's default handler for a chain of the previous default and
 * an archive file system. Both new objects are owned here through two statics that are set and
 * cleared together, and a non-null archive pointer means mounted. Unmounting detaches the chain
 * before it frees either object.
 */
#include "Runtime/Player/PlayerDataArchive.h"

#include "Runtime/Core/Archive/ArchiveFileSystem.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/HandlerChain.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

namespace PlayerDataArchiveDetail
{
ArchiveFileSystem* s_Archive = nullptr;
HandlerChain* s_Chain = nullptr;

void UnmountAtRuntimeCleanup(void*)
{
    UnmountPlayerDataArchive();
}

// The archive's files may be open until the persistent manager is gone; the file system outlives
// this cleanup (it is registered first).
RuntimeInitializeAndCleanup s_Registration(nullptr, &UnmountAtRuntimeCleanup);
} // namespace PlayerDataArchiveDetail

bool MountPlayerDataArchive(const char* mountPrefix, const char* archivePath)
{
    using namespace PlayerDataArchiveDetail;
    FileEntryData entry(archivePath);
    // This test precedes the mounted check, so a missing file returns false silently even while
    // another archive is mounted.
    if (entry.GetHandler() == nullptr || !entry.GetHandler()->Exists(entry))
        return false;
    if (s_Archive != nullptr)
    {
        PrintConsole("Player data archive is already mounted!\n");
        return false;
    }

    ArchiveFileSystem* archive = ORVEX_NEW(ArchiveFileSystem, kMemFile)(mountPrefix);
    if (!archive->MountArchive(archivePath, nullptr))
    {
        PrintConsole("Failed to install Player data archive: %s!\n", archivePath);
        ORVEX_DELETE(archive, kMemFile);
        return false;
    }
    FileSystem& files = GetFileSystem();
    HandlerChain* chain = ORVEX_NEW(HandlerChain, kMemFile)();
    // The chain asks the handler added last first, so the archive has to follow the disk.
    chain->AddHandler(files.GetDefaultHandler());
    chain->AddHandler(archive);
    s_Archive = archive;
    s_Chain = chain;
    files.SetDefaultHandler(chain);
    return true;
}

void UnmountPlayerDataArchive()
{
    using namespace PlayerDataArchiveDetail;
    if (s_Archive == nullptr)
        return;
    // The file system must let go of the chain before it is deleted, or the next lookup would go
    // through freed memory.
    GetFileSystem().SetDefaultHandler(nullptr);
    ORVEX_DELETE(s_Chain, kMemFile);
    ORVEX_DELETE(s_Archive, kMemFile);
    s_Chain = nullptr;
    s_Archive = nullptr;
}
