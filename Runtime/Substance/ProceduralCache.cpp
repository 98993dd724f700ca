/*
 * Loads and stores a material's generated textures in its disk cache folder, on both sides of the
 * computation that makes the missing ones. ReadAll puts the files it can decode into the computed
 * map and notes their declared UIDs in the loaded set; WriteAll then takes the same two containers
 * and skips the outputs noted there. Both drop the name of a failed file from the folder's list
 * and delete the folder once that list is empty. Flags in the material data decide whether either
 * one does anything.
 */
#include "Runtime/Substance/ProceduralCache.h"

#include "Platform/Foundation/PlatformFileFlags.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Substance/ProceduralCacheFile.h"
#include "Runtime/Substance/SubstanceSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Tested before GetDirectory is called, so that a material of another behaviour does not get a
// folder created for it.
bool UsesCache(const ProceduralMaterialData& data)
{
    return data.loadingBehavior == 4 || data.loadingBehavior == 5;
}

// std::remove only moves the kept names forward, so erase has to cut off the tail. A name that is
// not listed changes nothing.
void RemoveName(std::vector<std::string>& names, const std::string& name)
{
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

void FreeOutputs(std::map<SInt32, SubstanceOutputTexture>& outputs)
{
    // The map holds raw pixel pointers, so clearing it alone would leak the buffers.
    for (auto& entry : outputs)
        SubstanceSystem::OnFree(entry.second.pixels);
    outputs.clear();
}

// The "__info" and the index entry of a folder that was just used.
void RenewFolder(const std::string& folder, const std::vector<std::string>& names)
{
    // One time value goes to both places, so that the folder's list and the index agree on its
    // last use.
    const SInt32 now = GetCacheTimeNow();
    Cache::WriteEntryInfo(folder, names, now);
    GetCachingManager().GetCurrentCache().UpdateTimestamp(folder, now);
}
} // namespace

namespace ProceduralCache
{
std::string GetDirectory(const ProceduralMaterialData& data)
{
    return GetCachingManager().GetCurrentCache().GetPath(ProceduralCacheFolderName(data.hash.bytes), true);
}

std::string GetFileName(const ProceduralOutputDesc& output)
{
    return ProceduralCacheFileName(output.declaredUid);
}

bool ReadAll(ProceduralMaterialData& data, std::map<SInt32, SubstanceOutputTexture>& computed, std::set<UInt32>& loaded)
{
    // Once an input has changed, the stored files no longer match what the material would
    // generate, so this counts as a miss.
    if (!UsesCache(data) || (data.flags & kProceduralInputsChangedSinceCached))
        return false;
    const std::string folder = GetDirectory(data);
    if (folder.empty())
        return false;
    std::vector<std::string> names;
    // No readable list, or an empty one, is a miss too; computed and loaded are still untouched at
    // this point.
    if (!Cache::ReadEntryInfo(folder, nullptr, &names) || names.empty())
        return false;
    // Collected apart from computed, whose old pixels stay in place until the loop has finished.
    std::map<SInt32, SubstanceOutputTexture> read;
    bool all = true;
    for (const ProceduralOutputDesc& output : data.outputs)
    {
        // Without a texture there is no key to store pixels under, and the output does not count
        // against the result.
        if (output.textureInstanceID == 0)
            continue;
        std::string path;
        if (Read(data, path, read, folder, output, false))
            loaded.insert(output.declaredUid);
        else
        {
            // Read sets path before its first check, so it is valid here even when the file does
            // not exist. The name goes too, and WriteAll lists it again after a successful Write.
            DeleteFileOrDirectory(path);
            RemoveName(names, GetFileName(output));
            all = false;
        }
    }
    // The old buffers must be freed before the assignment, which would drop their pointers; those
    // of read then belong to computed.
    FreeOutputs(computed);
    computed = std::move(read);
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return false;
    }
    // A partial hit counts as a use of the folder as well.
    RenewFolder(folder, names);
    return all;
}

bool Read(const ProceduralMaterialData&, std::string& path, std::map<SInt32, SubstanceOutputTexture>& outputs,
          const std::string& folder, const ProceduralOutputDesc& output, bool headerOnly)
{
    path = AppendPathName(folder, GetFileName(output));
    if (!IsFileCreated(path))
        return false;
    // The length is bounded before anything is read: no valid file is longer.
    const UInt64 length = GetFileLength(path);
    if (length < kProceduralCacheHeaderSize || length > kMaxProceduralCacheBytes + kProceduralCacheHeaderSize)
        return false;
    UInt8 header[kProceduralCacheHeaderSize];
    // The header is read on its own first, so that a wrong magic or size costs 20 bytes of reading
    // and not the whole file.
    if (!ReadBytesFromFile(path, header, 0, sizeof(header)))
        return false;
    UInt32 magic = 0;
    UInt32 compressedSize = 0;
    std::memcpy(&magic, header, 4);
    std::memcpy(&compressedSize, header + 12, 4);
    // A compressed size of 100 demands a length of exactly 120. The sum is made in 64 bits, so
    // that a damaged size close to 4 GiB cannot wrap round to a small one.
    if (magic != kProceduralCacheMagic || length != UInt64(compressedSize) + kProceduralCacheHeaderSize)
        return false;
    if (headerOnly)
        return true;
    std::vector<UInt8> file(static_cast<size_t>(length));
    if (!ReadBytesFromFile(path, file.data(), 0, length))
        return false;
    SubstanceOutputTexture texture;
    std::string error;
    if (!DecodeProceduralCacheFile(file.data(), file.size(), SubstanceSystem::OnMalloc, SubstanceSystem::OnFree,
                                   texture, error))
        return false;
    SubstanceOutputTexture& entry = outputs[output.textureInstanceID];
    // Two outputs with the same texture instance ID share one entry: the earlier buffer is
    // released here before its pointer is overwritten.
    SubstanceSystem::OnFree(entry.pixels);
    entry = texture;
    return true;
}

void WriteAll(ProceduralMaterialData& data, const std::map<SInt32, SubstanceOutputTexture>& computed,
              const std::set<UInt32>& loaded)
{
    // Outputs already marked as cached need no second pass, and pixels made from changed inputs do
    // not belong in this folder.
    if (!UsesCache(data) || (data.flags & (kProceduralOutputsCached | kProceduralInputsChangedSinceCached)))
        return;
    const std::string folder = GetDirectory(data);
    if (folder.empty())
        return;
    std::vector<std::string> names;
    // A new folder has no list yet and starts with an empty one.
    if (!Cache::ReadEntryInfo(folder, nullptr, &names))
        names.clear();
    for (const auto& [textureID, texture] : computed)
    {
        // The map is keyed by texture instance ID but files are named by declared UID, so the
        // description links the two. The init-capture is needed because C++17 lambdas cannot
        // capture a structured binding by name.
        auto output = std::find_if(data.outputs.begin(), data.outputs.end(), [id = textureID](const auto& candidate) {
            return candidate.textureInstanceID == id;
        });
        if (output == data.outputs.end() || loaded.count(output->declaredUid))
            continue;
        std::string path;
        const std::string name = GetFileName(*output);
        if (Write(data, path, folder, *output, texture))
        {
            // The name may be listed from an earlier run, and a second entry would survive as a
            // duplicate.
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
        }
        else
        {
            // An older file may still lie under this name after a failed write; file and name go
            // together.
            DeleteFileOrDirectory(path);
            RemoveName(names, name);
        }
    }
    if (names.empty())
    {
        DeleteFileOrDirectory(folder);
        return;
    }
    RenewFolder(folder, names);
    // Set after the list is written; later calls then return at the first check.
    data.flags |= kProceduralOutputsCached;
}

bool Write(const ProceduralMaterialData&, std::string& path, const std::string& folder,
           const ProceduralOutputDesc& output, const SubstanceOutputTexture& texture)
{
    path = AppendPathName(folder, GetFileName(output));
    // In states 3 and 4 an existing file is kept as it is; in other states it is encoded again and
    // replaced.
    if (IsFileCreated(path) && (output.state == 3 || output.state == 4))
        return true;
    std::vector<UInt8> file;
    std::string error;
    if (!EncodeProceduralCacheFile(texture, 0, file, error))
    {
        ErrorString(error);
        return false;
    }
    // While the cache is still indexing, its scan deletes the partial files of killed writers:
    // nothing is written then (as without room), so that it never takes this one.
    Cache& cache = GetCachingManager().GetCurrentCache();
    if (!cache.IsIndexFinished() || !cache.MakeRoom(SInt64(file.size())))
        return false;
    // The whole file under a temporary name, then one rename: a reader sees all of it or none.
    const std::string temporary = path + kCachePartialFileSuffix;
    // The && keeps a file whose write or sync failed from being renamed over a good one.
    const bool written =
        WriteCacheFileSynced(temporary, file.data(), file.size()) && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!written)
    {
        DeleteFileOrDirectory(temporary);
        ErrorString("Error while writing compressed cache data");
        return false;
    }
    SetExcludeFromBackup(path.c_str(), true);
    return true;
}
} // namespace ProceduralCache
