/*
 * Keeps one handler in the FileSystem for as long as archives are mounted through it. MountArchive
 * registers the handler on demand and UnmountArchive takes it out once no reader is left, with
 * m_Mounted recording which state holds. Questions about a path are answered from the prefix
 * alone, while resolving an entry is passed to the ArchiveFileSystem owned here.
 */
#include "Runtime/Core/Archive/AssetBundleFileSystem.h"

#include "Runtime/Core/Archive/ArchiveFileSystem.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeStatic.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <cstring>

namespace AssetBundleFileSystemDetail
{
const char* const kPrefix = "archive:/";
// Length of kPrefix without its terminator: seven letters, a colon and a slash. Change both
// together, as ClaimsPath compares just this many characters.
const size_t kPrefixLength = 9;

RuntimeStatic<AssetBundleFileSystem> s_Instance("AssetBundleFileSystem", "Files", kMemFile,
                                                kRuntimeStaticCreateOnFirstUse);
}

AssetBundleFileSystem& GetAssetBundleFileSystem()
{
    return AssetBundleFileSystemDetail::s_Instance.Get();
}

AssetBundleFileSystem::AssetBundleFileSystem()
    : m_Archives(ORVEX_NEW(ArchiveFileSystem, kMemFile)(AssetBundleFileSystemDetail::kPrefix)), m_Mounted(false)
{
}

AssetBundleFileSystem::~AssetBundleFileSystem()
{
    // Still set when readers were left mounted; the handler has to leave the FileSystem before it
    // is destroyed.
    if (m_Mounted)
        GetFileSystem().UnmountHandler(this);
    ORVEX_DELETE(m_Archives, kMemFile);
}

bool AssetBundleFileSystem::MountArchive(ArchiveStorageReader* reader)
{
    if (!m_Mounted)
    {
        GetFileSystem().MountHandler(this);
        m_Mounted = true;
    }
    return m_Archives->AddReader(reader);
}

void AssetBundleFileSystem::UnmountArchive(ArchiveStorageReader* reader)
{
    // Removed first, so that HasReaders below no longer counts this reader.
    m_Archives->RemoveReader(reader);
    if (m_Mounted && !m_Archives->HasReaders())
    {
        GetFileSystem().UnmountHandler(this);
        m_Mounted = false;
    }
}

bool AssetBundleFileSystem::ClaimsPath(const char* path)
{
    return std::strncmp(path, AssetBundleFileSystemDetail::kPrefix, AssetBundleFileSystemDetail::kPrefixLength) == 0;
}

bool AssetBundleFileSystem::IsAbsolute(const char* path)
{
    return ClaimsPath(path);
}

std::string AssetBundleFileSystem::ToAbsolute(const char* path)
{
    return IsAbsolute(path) ? std::string(path) : AppendPathName(AssetBundleFileSystemDetail::kPrefix, path);
}

void AssetBundleFileSystem::ResolveEntry(FileEntryData& entry)
{
    m_Archives->ResolveEntry(entry);
}
