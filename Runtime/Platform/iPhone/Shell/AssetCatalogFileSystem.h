#pragma once
// Files of the application's asset catalog, read through the engine's file API under paths that
// begin with "res:" ("res:levels/one"). The launch mounts one handler for that root; every path it
// claims is served read-only from the catalog's data asset of that name (DataAsset), the whole
// asset held in memory while the file is open.
//
// An asset's name is the path after the root, with any run of "/" at its start skipped:
// "res:a", "res:/a" and "res:///a" all name the asset "a". Names that would leave the catalog
// ("..", absolute components) name no asset. Queries the catalog cannot answer (links, times,
// locks held, copies, moves) fail with error code 15.

#include "Runtime/Core/Files/FileSystemHandler.h"

#include <string>

class AssetCatalogFileSystemHandler : public FileSystemHandler
{
public:
    explicit AssetCatalogFileSystemHandler(const char* root) : m_Root(root) {}

    // The asset name of a path under the root.
    std::string AssetName(const char* path) const;

    // Only reading opens a file, and only an asset that exists.
    bool Open(FileEntryData& entry, FilePermission permission) override;
    // Reads what is left up to the size (0 bytes at or past the end) and moves the position.
    bool ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead) override;
    bool WriteAt(FileEntryData&, UInt64, UInt64, const void*, UInt64*) override { return false; }
    bool Write(FileEntryData&, UInt64, const void*, UInt64*) override { return false; }
    bool Close(FileEntryData& entry) override;
    // From the start (1), the current position (2) or the end (3, length minus the offset); any
    // other origin goes to 0. A position past the length fails and leaves the position.
    bool Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin) override;
    UInt64 Position(FileEntryData& entry) override;
    bool SetLength(FileEntryData&, UInt64) override { return false; }
    // The open asset's length; for a closed path the catalog is asked again each time.
    UInt64 Size(FileEntryData& entry) override;

    bool ClaimsPath(const char* path) override;
    std::string ToAbsolute(const char* path) override;
    bool IsAbsolute(const char* path) override { return ClaimsPath(path); }
    void ResolveEntry(FileEntryData& entry) override;
    void ReleaseEntry(FileEntryData&) override {}
    const char* GetName() const override { return "AssetCatalog"; }
    bool IsDirectory(FileEntryData&) override { return false; }
    bool CreateDirectory(FileEntryData&) override { return false; }
    bool Delete(FileEntryData&, bool) override { return false; }
    bool Lock(FileEntryData&, FileLockMode) override { return true; }
    bool Enumerate(FileEntryData&, dynamic_array<FileSystemEntry>&, bool, UInt32) override { return false; }
    bool Exists(FileEntryData& entry) override;

private:
    std::string m_Root;
};

// Mounts the "res:" handler on the process's file system once; the catalog is the folder
// "AssetCatalog" of the application bundle unless one was set before.
void MountAssetCatalogFileSystem(const std::string& bundleFolder);
