/*
 * Serves data assets of the application's catalog as read-only files under a path root. Open turns
 * the path into an asset name and hangs a reader, holding the asset and a position, on the file
 * entry; the reads, Seek, Position and Close then work on that reader. Close frees it and clears
 * the entry, after which they fail or answer zero. Size and Exists also work on an entry that was
 * never opened, by asking for the asset by name.
 */
#include "Runtime/Platform/iPhone/Shell/AssetCatalogFileSystem.h"

#include "Platform/UIKit/DataAsset.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace AssetCatalogFileSystemDetail
{
// The open file's state: the asset and the read position.
struct DataAssetReader
{
    std::unique_ptr<DataAsset> asset;
    // May lie past the length after a ReadAt beyond the end; reads from there give zero bytes.
    UInt64 position = 0;

    UInt64 Length() const { return UInt64(asset->GetLength()); }
};

DataAssetReader* ReaderOf(FileEntryData& entry)
{
    return static_cast<DataAssetReader*>(entry.GetFile());
}
} // namespace AssetCatalogFileSystemDetail

std::string AssetCatalogFileSystemHandler::AssetName(const char* path) const
{
    const char* p = path;
    const char* r = m_Root.c_str();
    while (*p != '\0' && *r != '\0' && *p == *r)
    {
        ++p;
        ++r;
    }
    while (*p == '/')
        ++p;
    return std::string(p);
}

bool AssetCatalogFileSystemHandler::Open(FileEntryData& entry, FilePermission permission)
{
    using namespace AssetCatalogFileSystemDetail;
    // An exact comparison, so a permission that combines reading with writing is refused too.
    if (permission != kFilePermissionRead)
        return false;
    std::unique_ptr<DataAsset> asset = DataAsset::Create(AssetName(entry.GetPath()));
    if (asset == nullptr)
        return false;
    // The entry carries this as a bare pointer, so Close has to delete it, under the same memory
    // label.
    DataAssetReader* reader = ORVEX_NEW(DataAssetReader, kMemFile)();
    reader->asset = std::move(asset);
    entry.SetHandlers(this, this);
    entry.SetFile(reader);
    return true;
}

bool AssetCatalogFileSystemHandler::ReadAt(FileEntryData& entry, UInt64 position, UInt64 size, void* buffer,
                                           UInt64* bytesRead)
{
    using namespace AssetCatalogFileSystemDetail;
    DataAssetReader* reader = ReaderOf(entry);
    if (reader == nullptr)
        return false;
    const UInt64 length = reader->Length();
    // Clamps to what is left: with length 10, position 8 and size 5, count is 2. The comparison
    // comes first because length - position would wrap around for a position past the end.
    const UInt64 count = position < length ? std::min(size, length - position) : 0;
    if (count > 0)
        std::memcpy(buffer, reader->asset->GetData() + position, size_t(count));
    // Moves the position that Read uses, so a Read after a ReadAt goes on from where that one
    // ended.
    reader->position = position + count;
    if (bytesRead != nullptr)
        *bytesRead = count;
    // A short or empty read still succeeds; only bytesRead tells the caller that the end was
    // reached.
    return true;
}

bool AssetCatalogFileSystemHandler::Read(FileEntryData& entry, UInt64 size, void* buffer, UInt64* bytesRead)
{
    using namespace AssetCatalogFileSystemDetail;
    DataAssetReader* reader = ReaderOf(entry);
    if (reader == nullptr)
        return false;
    return ReadAt(entry, reader->position, size, buffer, bytesRead);
}

bool AssetCatalogFileSystemHandler::Close(FileEntryData& entry)
{
    using namespace AssetCatalogFileSystemDetail;
    DataAssetReader* reader = ReaderOf(entry);
    if (reader == nullptr)
        return false;
    // Deleting the reader releases its asset as well. Clearing the entry afterwards makes a second
    // Close return false instead of deleting twice.
    ORVEX_DELETE(reader, kMemFile);
    entry.SetFile(nullptr);
    return true;
}

bool AssetCatalogFileSystemHandler::Seek(FileEntryData& entry, SInt64 offset, FileOrigin origin)
{
    using namespace AssetCatalogFileSystemDetail;
    DataAssetReader* reader = ReaderOf(entry);
    if (reader == nullptr)
        return false;
    // Unsigned arithmetic: an offset beyond either end gives a position past the length.
    UInt64 position = 0;
    switch (origin)
    {
        case kFileOriginBegin: position = UInt64(offset); break;
        case kFileOriginCurrent: position = reader->position + UInt64(offset); break;
        // The offset counts backwards from the end: with length 10, 3 gives 7, while -1 gives 11
        // and is refused below.
        case kFileOriginEnd: position = reader->Length() - UInt64(offset); break;
        default: reader->position = 0; return true;
    }
    // The length itself is allowed, as the end of the file. From position 4, an offset of -5 wraps
    // to a huge value and fails here, leaving the old position in place.
    if (position > reader->Length())
        return false;
    reader->position = position;
    return true;
}

UInt64 AssetCatalogFileSystemHandler::Position(FileEntryData& entry)
{
    using namespace AssetCatalogFileSystemDetail;
    DataAssetReader* reader = ReaderOf(entry);
    return reader != nullptr ? reader->position : 0;
}

UInt64 AssetCatalogFileSystemHandler::Size(FileEntryData& entry)
{
    using namespace AssetCatalogFileSystemDetail;
    if (DataAssetReader* reader = ReaderOf(entry))
        return reader->Length();
    // With nothing open, the asset is created just to measure it; a missing asset gives 0, the
    // same as an empty one.
    std::unique_ptr<DataAsset> asset = DataAsset::Create(AssetName(entry.GetPath()));
    return asset != nullptr ? UInt64(asset->GetLength()) : 0;
}

bool AssetCatalogFileSystemHandler::ClaimsPath(const char* path)
{
    // A case-sensitive prefix test; it does not ask whether the asset exists.
    return path != nullptr && std::strncmp(path, m_Root.c_str(), m_Root.size()) == 0;
}

std::string AssetCatalogFileSystemHandler::ToAbsolute(const char* path)
{
    return AppendPathName(m_Root, path);
}

void AssetCatalogFileSystemHandler::ResolveEntry(FileEntryData& entry)
{
    entry.SetHandlers(this, this);
}

bool AssetCatalogFileSystemHandler::Exists(FileEntryData& entry)
{
    // Only resolves the name, without creating the asset as Size does.
    return !DataAsset::ResolveName(AssetName(entry.GetPath())).empty();
}

void MountAssetCatalogFileSystem(const std::string& bundleFolder)
{
    // One handler for the process (open entries keep pointing at it), mounted on each file system
    // the process starts.
    static AssetCatalogFileSystemHandler* s_Handler = new AssetCatalogFileSystemHandler("res:");
    // Set only while empty, so a catalog folder chosen earlier stays, even if a later call passes
    // another bundle folder.
    if (DataAsset::GetCatalogFolder().empty())
        DataAsset::SetCatalogFolder(AppendPathName(bundleFolder, "AssetCatalog"));
    FileSystem& fileSystem = GetFileSystem();
    // Keeps a repeated call from mounting the handler twice on the same file system.
    if (fileSystem.FindHandler("res:") != s_Handler)
        fileSystem.MountHandler(s_Handler);
}
