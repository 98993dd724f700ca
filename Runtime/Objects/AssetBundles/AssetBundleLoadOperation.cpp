/*
 * Turns archive data, either a cached entry or bytes fed in as they arrive, into a registered
 * AssetBundle. The base operation opens an archive, checks its CRC and, in IntegrateMainThread,
 * mounts it and opens its serialized files. The stream operation passes bytes from FeedData
 * through a converter into a temporary folder, and FinishData then reopens that output with the
 * base class's OpenArchive. Stages hand over through m_Archive, m_DataPath and m_DataIsCached, and
 * whoever holds these must clean them up. The result code links the stages too: once a failure is
 * recorded, later stages refuse to run.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"

#include "Runtime/Core/Archive/ArchiveStorageReader.h"
#include "Runtime/Core/Archive/AssetBundleFileSystem.h"
#include "Runtime/Core/Files/ApplicationFolderPaths.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/Managers/BuildSettings.h"
#include "Runtime/Objects/Persistent/PersistentManager.h"
#include "Runtime/Objects/SerializedFile/SerializedFile.h"

#include <cstring>
#include <vector>

namespace AssetBundleLoadDetail
{
// Size of the one buffer CheckCRC reads through, so its memory use does not grow with the bundle.
const UInt32 kCRCPieceSize = 32768;
const UInt32 kConvertedChunkSize = 131072;
const UInt32 kExternalStreamLoadOptions = 256;
const int kMemoryFolderAttempts = 100;

// Each format takes exactly one %s, the bundle name, because SetResult passes nothing else. A new
// case must keep to that.
const char* MessageFormat(int code)
{
    switch (code)
    {
        case kAssetBundleLoadCancelled: return "Cancelled loading AssetBundle '%s'.";
        case kAssetBundleLoadInvalidCRC: return "AssetBundle '%s' has invalid crc!";
        case kAssetBundleLoadCacheFailure: return "Failed to initialize cache for the AssetBundle '%s'.";
        case kAssetBundleLoadNotABundle: return "The '%s' file is not a valid AssetBundle.";
        case kAssetBundleLoadNoSerializedData:
            return "The AssetBundle '%s' can't be loaded because it doesn't have serialized data.";
        case kAssetBundleLoadIncompatible:
            return "The AssetBundle '%s' can't be loaded because it was not built with the right version or build "
                   "target.";
        case kAssetBundleLoadAlreadyLoaded:
            return "The AssetBundle '%s' can't be loaded because another AssetBundle with the same files is already "
                   "loaded.";
        case kAssetBundleLoadReadFailure: return "Failed to read data for the AssetBundle '%s'.";
        case kAssetBundleLoadDecompressFailure: return "Failed to decompress data for the AssetBundle '%s'.";
        default: return "The AssetBundle '%s' can't be loaded because of internal error.";
    }
}

bool StartsWith(const std::string& text, const char* prefix)
{
    // Text shorter than the prefix compares unequal, so "CA" does not start with "CAB" and no
    // length test is needed first.
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string CRCMismatch(UInt32 expected, UInt32 computed, const std::string& name)
{
    return FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", expected,
                        computed, name.c_str());
}

// Compares raw bytes: the four 32-bit words of the stored hash are the same 16 bytes as the
// Hash128, with no byte swapping.
bool HashesEqual(const Hash128& expected, const UInt32 stored[4])
{
    return std::memcmp(expected.bytes, stored, 16) == 0;
}

// The stored type hashes of a file without type trees must be this runtime's.
bool CheckTypes(SerializedFile& file, const std::string& name, std::string& message)
{
    const SerializedFile::SerializedTypeMap& types = file.GetTypes();
    for (const auto& entry : types)
    {
        // One type that carries a type tree is enough to accept the whole file without comparing
        // hashes. A file with no types also passes, as both loops are then empty.
        if (entry.second.typeTree != nullptr)
            return true;
    }
    BuildSettings* settings = GetBuildSettingsIfExists();
    for (const auto& entry : types)
    {
        Hash128 expected;
        if (settings != nullptr)
        {
            // Negative keys stand for script types, whose hash is looked up by the script's own
            // 16-byte ID. Other keys are class IDs and are looked up directly.
            if (entry.first < 0)
            {
                Hash128 script;
                std::memcpy(script.bytes, entry.second.scriptID, 16);
                expected = settings->GetScriptHash(script);
            }
            else
                expected = settings->GetRuntimeClassHash(entry.first);
        }
        if (!HashesEqual(expected, entry.second.typeHash))
        {
            message = FormatString(
                entry.first < 0
                    ? "The AssetBundle '%s' could not be loaded because it references scripts that are not compatible "
                      "with the currently loaded ones. Rebuild the AssetBundle to fix this error."
                    : "The AssetBundle '%s' could not be loaded because it contains run-time classes of incompatible "
                      "version. Rebuild the AssetBundle to fix this error.",
                name.c_str());
            return false;
        }
    }
    return true;
}
} // namespace AssetBundleLoadDetail

// Picks the folder inside the archive file system from the first node's path. "CAB-12" gives
// "CAB-12/", while "BuildPlayer-Main.sharedAssets" loses its extension and gives
// "BuildPlayer-Main/", so files that differ only by extension share one folder. Any other name
// gives an empty string, which puts the files directly under "archive:/".
std::string GetArchiveMountDirectory(const std::string& nodePath)
{
    using AssetBundleLoadDetail::StartsWith;
    if (StartsWith(nodePath, "CustomAssetBundle") || StartsWith(nodePath, "CAB"))
        return nodePath + "/";
    if (StartsWith(nodePath, "BuildPlayer"))
        return DeletePathNameExtension(GetLastPathNameComponent(nodePath)) + "/";
    return std::string();
}

std::string GetArchiveMountPoint(const std::string& nodePath)
{
    return "archive:/" + GetArchiveMountDirectory(nodePath);
}

// The comparison is case-sensitive. "level0" and "level0.assets" qualify, while "level0.Assets"
// does not.
bool IsSerializedFileNodeName(const std::string& nodeName)
{
    const std::string extension = GetPathNameExtension(nodeName);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

AssetBundleLoadFromAsyncOperation::AssetBundleLoadFromAsyncOperation(const std::string& name)
    : m_DataIsCached(false), m_Archive(nullptr), m_ResultBundle(0), m_ExpectedCRC(0), m_ResultCode(0), m_Name(name),
      m_CompatibilityChecks(true)
{
}

// Cleans up only what was not handed on. After ProduceBundle has given the archive and folder to a
// bundle, both members are empty and nothing happens here. Otherwise the archive reference goes
// first, since it reads from the folder, and then the folder is unlocked if it belongs to the
// cache or deleted if it does not.
AssetBundleLoadFromAsyncOperation::~AssetBundleLoadFromAsyncOperation()
{
    ReleaseArchive();
    if (!m_DataPath.empty())
    {
        if (m_DataIsCached)
            GetCachingManager().UnlockEntry(m_DataPath);
        else
            DeleteFileOrDirectory(m_DataPath);
    }
}

void AssetBundleLoadFromAsyncOperation::ReleaseArchive()
{
    if (m_Archive != nullptr)
        m_Archive->Release();
    m_Archive = nullptr;
}

// Records the first failure only. The exchange succeeds just while the code is still 0, so a
// general error reported later by a caller cannot replace the precise one set deeper down. A null
// message selects the standard text for the code.
void AssetBundleLoadFromAsyncOperation::SetResult(int code, const char* message)
{
    int expected = 0;
    if (code == 0 || !m_ResultCode.compare_exchange_strong(expected, code))
        return;
    ScopedMutexLock lock(m_Mutex);
    m_ResultMessage = message != nullptr ? std::string(message)
                                         : FormatString(AssetBundleLoadDetail::MessageFormat(code), m_Name.c_str());
}

std::string AssetBundleLoadFromAsyncOperation::GetResultMessage() const
{
    ScopedMutexLock lock(m_Mutex);
    return m_ResultMessage;
}

// Returns 0 when the archive can be used in place, with m_Archive set; 1 when it opened but its
// layout, empty node list or streamed compression rules out direct use; and -1 when opening or the
// CRC check failed. In the last two cases m_Archive is null. Any archive held before the call is
// released.
int AssetBundleLoadFromAsyncOperation::OpenArchive(const std::string& path, UInt64 start)
{
    ReleaseArchive();
    m_Archive = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
    if (m_Archive->Open(path.c_str(), start) != kArchiveOK)
    {
        ReleaseArchive();
        return -1;
    }
    if (m_Archive->GetHeader().GetLayout() == kArchiveLayoutCurrent && !m_Archive->GetNodes().empty() &&
        !m_Archive->HasStreamedCompressedBlocks())
    {
        if (!CheckCRC())
        {
            ReleaseArchive();
            return -1;
        }
        // Closes the reader but keeps the object, because Integrate still needs its node list and
        // mounts it later.
        m_Archive->Close();
        return 0;
    }
    ReleaseArchive();
    return 1;
}

// Looks for a finished entry under the key and opens it in place. False means the data must come
// from elsewhere, unless a CRC mismatch has set the result, in which case FeedData will refuse
// data as well.
bool AssetBundleLoadFromAsyncOperation::OpenCachedEntry(const std::string& key)
{
    if (GetResult() != kAssetBundleLoadNone || m_Archive != nullptr || key.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetPath(key, false);
    std::vector<std::string> names;
    // The entry's info must list "__data" and nothing else. A missing folder, unreadable info or a
    // different list counts as a miss, not as an error.
    if (!IsDirectoryCreated(folder) || !Cache::ReadEntryInfo(folder, nullptr, &names) ||
        names != std::vector<std::string>{"__data"})
        return false;
    if (OpenArchive(AppendPathName(folder, "__data"), 0) != 0)
        return false;
    // Locked only after the archive has opened, so the failure paths above have nothing to undo.
    // The destructor, or the bundle that takes over m_DataPath, is responsible for the entry from
    // here on.
    cache.LockEntry(folder);
    // The same time goes into the entry's info on disk and into the cache's index, so the two
    // agree on when the entry was last used.
    const SInt32 now = GetCacheTimeNow();
    Cache::WriteEntryInfo(folder, names, now);
    cache.UpdateTimestamp(folder, now);
    m_DataPath = folder;
    m_DataIsCached = true;
    return true;
}

// Computes the CRC over the uncompressed contents of all blocks in order, so the result does not
// depend on how the archive is compressed. An expected value of 0 means no check was asked for and
// passes at once. On a mismatch it sets the result itself.
bool AssetBundleLoadFromAsyncOperation::CheckCRC()
{
    if (m_Archive == nullptr)
        return false;
    if (m_ExpectedCRC == 0)
        return true;
    UInt64 total = 0;
    for (const ArchiveBlock& block : m_Archive->GetBlocksInfo().blocks)
        total += block.uncompressedSize;
    dynamic_array<UInt8> buffer(AssetBundleLoadDetail::kCRCPieceSize, kMemTempAlloc);
    UInt32 crc = CRC32Begin();
    UInt64 position = 0;
    while (position < total)
    {
        // With 70000 bytes in total the pieces are 32768, 32768 and 4464. The position advances by
        // the bytes actually read, so a short read just leads to another round.
        const UInt64 piece = std::min<UInt64>(AssetBundleLoadDetail::kCRCPieceSize, total - position);
        UInt64 read = 0;
        // A failed or empty read ends the loop instead of spinning. The CRC of the shorter data is
        // then compared like any other.
        if (!m_Archive->Read(position, piece, buffer.data(), &read) || read == 0)
            break;
        crc = CRC32Update(crc, buffer.data(), size_t(read));
        position += read;
    }
    crc = CRC32End(crc);
    if (crc == m_ExpectedCRC)
        return true;
    SetResult(kAssetBundleLoadInvalidCRC, AssetBundleLoadDetail::CRCMismatch(m_ExpectedCRC, crc, m_Name).c_str());
    return false;
}

void AssetBundleLoadFromAsyncOperation::IntegrateMainThread()
{
    bool succeeded = false;
    // A failure or cancellation from an earlier stage means the archive must not be mounted, so it
    // is dropped.
    if (GetResult() != kAssetBundleLoadNone)
        ReleaseArchive();
    else if (m_Archive != nullptr)
        succeeded = Integrate();
    const int code = GetResult();
    // Cancelling is a request, not an error, so it is not logged.
    if (!succeeded && code != kAssetBundleLoadNone && code != kAssetBundleLoadCancelled)
        ErrorString(GetResultMessage());
}

// Mounts the archive and opens all its serialized files, or leaves none of them open. When it
// fails before ProduceBundle, m_Archive stays set, so the destructor still releases it.
bool AssetBundleLoadFromAsyncOperation::Integrate()
{
    const dynamic_array<ArchiveNode>& nodes = m_Archive->GetNodes();
    const std::string firstPath = nodes.empty() ? std::string() : std::string(nodes[0].path.c_str());
    // The name must be set before mounting, and it uses the same folder as the mount point below,
    // so the paths built here resolve inside this archive.
    m_Archive->SetName(GetArchiveMountDirectory(firstPath).c_str());
    const std::string mountPoint = GetArchiveMountPoint(firstPath);
    std::vector<std::string> files;
    for (const ArchiveNode& node : nodes)
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            files.push_back(AppendPathName(mountPoint, node.path.c_str()));
    }
    if (files.empty())
    {
        SetResult(kAssetBundleLoadNoSerializedData);
        return false;
    }

    PersistentManager& persistent = *GetPersistentManager();
    // Held from the test for open files until the last file is opened and checked, so no other
    // thread can open one of the same paths in between.
    persistent.Lock();
    for (const std::string& file : files)
    {
        if (persistent.IsFileOpen(file))
        {
            persistent.Unlock();
            SetResult(kAssetBundleLoadAlreadyLoaded);
            return false;
        }
    }
    // Mounted only after every path proved free, so the early return above has nothing to undo. It
    // must come before the opens below, whose "archive:/" paths are resolved through the mount.
    GetAssetBundleFileSystem().MountArchive(m_Archive);
    // Files are unloaded before the archive is unmounted, since they read from it. The list may
    // include files that were not opened yet when a later step failed.
    auto undo = [&]() {
        for (const std::string& file : files)
            persistent.UnloadFile(file, true);
        GetAssetBundleFileSystem().UnmountArchive(m_Archive);
    };
    for (const std::string& file : files)
    {
        if (!persistent.OpenExternalStream(file, file, AssetBundleLoadDetail::kExternalStreamLoadOptions, 0, -1) ||
            persistent.GetSerializedFile(file) == nullptr)
        {
            persistent.Unlock();
            SetResult(kAssetBundleLoadIncompatible);
            undo();
            return false;
        }
    }
    // Types are compared after all files are open but before ProduceBundle loads any object, so
    // data with a mismatched layout is not read into one.
    if (m_CompatibilityChecks)
    {
        for (const std::string& file : files)
        {
            std::string message;
            if (!AssetBundleLoadDetail::CheckTypes(*persistent.GetSerializedFile(file), m_Name, message))
            {
                persistent.Unlock();
                SetResult(kAssetBundleLoadIncompatible, message.c_str());
                undo();
                return false;
            }
        }
    }
    persistent.Unlock();
    return ProduceBundle(files);
}

// Finds or creates the bundle object for the mounted files and gives it the archive and data
// folder. The caller guarantees that the list is not empty.
bool AssetBundleLoadFromAsyncOperation::ProduceBundle(const std::vector<std::string>& files)
{
    PersistentManager& persistent = *GetPersistentManager();
    const std::string& first = files[0];
    AssetBundle* bundle = nullptr;
    // The bundle object is expected under local identifier 1 or, failing that, 2. The class is
    // asked for first, so an object of another class is not loaded just to be tested.
    SInt64 localIdentifier = 1;
    if (persistent.GetClassIDOfFileObject(first, 1) != AssetBundle::kClassID)
        localIdentifier = 2;
    if (persistent.GetClassIDOfFileObject(first, localIdentifier) == AssetBundle::kClassID)
    {
        PPtr<Object> stored;
        stored.SetInstanceID(persistent.GetInstanceIDOfFileObject(first, localIdentifier));
        Object* object = stored;
        if (object != nullptr && IsDerivedFromClassID(object->GetClassID(), AssetBundle::kClassID))
            bundle = static_cast<AssetBundle*>(object);
    }
    if (bundle == nullptr)
    {
        bundle = ORVEX_NEW(AssetBundle, kMemBaseObject)(kMemBaseObject);
        Object::AllocateInstanceID(bundle);
        bundle->InitializeDefaults();
        bundle->PostLoad(kPostLoadCreatedFromCode);
        // A compatibility of 0 fails the test further down when m_CompatibilityChecks is set, so a
        // bundle created here is kept only with those checks off.
        bundle->SetRuntimeCompatibility(0);
    }
    bundle->SetArchive(m_Archive, m_DataPath, m_DataIsCached);
    bundle->SetSerializedFiles(files);
    // The bundle now answers for the archive and the folder. Both members are cleared before
    // anything can fail below, or the destructor would release them a second time.
    m_Archive = nullptr;
    m_DataPath.clear();
    if (m_CompatibilityChecks && bundle->GetRuntimeCompatibility() == 0)
    {
        SetResult(kAssetBundleLoadIncompatible,
                  FormatString("The AssetBundle '%s' could not be loaded because it is not compatible with this newer "
                               "version of the Orvex runtime. Rebuild the AssetBundle to fix this error.",
                               m_Name.c_str())
                      .c_str());
        // The bundle already owns the mounted archive and open files, so a rejection has to go
        // through the normal unload path, not the undo step in Integrate.
        UnloadAssetBundle(bundle, true);
        return false;
    }
    GetAssetBundleManager().RegisterAssetBundle(bundle);
    // Stored as an instance ID, not a pointer, so the operation holds no direct reference to the
    // object.
    m_ResultBundle = bundle->GetInstanceID();
    return true;
}

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& name)
    : AssetBundleLoadFromAsyncOperation(name), m_Converter(nullptr), m_LockFileOpen(false), m_ConverterThreaded(false)
{
}

AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    // Runs before the base destructor, which may delete the data folder. The converter and the
    // lock file must therefore let go of their files in it first.
    ORVEX_DELETE(m_Converter, kMemFile);
    m_Converter = nullptr;
    CloseLockFile();
}

// Can be called repeatedly. MoveIntoCache calls it before moving the folder, and the destructor
// calls it again for paths that never got that far.
void AssetBundleLoadFromStreamAsyncOperation::CloseLockFile()
{
    if (!m_LockFileOpen)
        return;
    LockFileEntry(m_LockFile.GetEntry(), kFileLockRelease, nullptr);
    m_LockFile.Close();
    m_LockFileOpen = false;
}

float AssetBundleLoadFromStreamAsyncOperation::GetProgress() const
{
    // The lock keeps the converter from being deleted by FinishData while another thread asks for
    // progress. Without a converter, before the first data and after the end, the answer is 0.
    ScopedMutexLock lock(m_ConverterLock);
    return m_Converter != nullptr ? m_Converter->Progress() : 0.0f;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int priority)
{
    // The base class keeps the value as well, so a priority set before the first FeedData call
    // reaches the converter when it is created.
    PreloadManagerOperation::SetPriority(priority);
    ScopedMutexLock lock(m_ConverterLock);
    if (m_Converter != nullptr)
        m_Converter->SetPriority(priority);
}

UInt64 AssetBundleLoadFromStreamAsyncOperation::GetDataSize() const
{
    ScopedMutexLock lock(m_ConverterLock);
    return m_Converter != nullptr ? m_Converter->DataSize() : 0;
}

// Creates the converter on the first call, even if that call brings no bytes, and passes itself
// along so the converter can report back through HeaderReady and DirectoryReady. Returns false
// once a result is set or an archive is already open.
bool AssetBundleLoadFromStreamAsyncOperation::FeedData(const void* bytes, size_t count)
{
    if (GetResult() != kAssetBundleLoadNone || m_Archive != nullptr)
        return false;
    if (m_Converter == nullptr)
    {
        ScopedMutexLock lock(m_ConverterLock);
        m_Converter = ORVEX_NEW(ArchiveStorageConverter, kMemFile)(this, m_ConverterThreaded);
        m_Converter->SetPriority(GetPriority());
    }
    // Feeding happens outside m_ConverterLock, so progress and priority calls from other threads
    // do not wait for decompression.
    if (count != 0 && bytes != nullptr && m_Converter->Feed(bytes, count) < 0)
    {
        // If HeaderReady or DirectoryReady has already recorded a more exact reason, this call
        // changes nothing.
        SetResult(kAssetBundleLoadDecompressFailure);
        return false;
    }
    return true;
}

// Prepares a temporary folder for a download that should end up in the cache. Returning false is
// not fatal: it only warns, and HeaderReady falls back to memory.
bool AssetBundleLoadFromStreamAsyncOperation::ChooseCacheTarget(ArchiveStorageConverter& converter)
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string entry = cache.GetPath(m_CacheKey, false);
    // An old entry under the same key is removed first. This frees its space before the room is
    // measured and leaves the final path clear for MoveIntoCache.
    if (IsDirectoryCreated(entry) && !DeleteFileOrDirectory(entry))
    {
        WarningString(FormatString("Couldn't remove existing cached file '%s'.", entry.c_str()));
        return false;
    }
    const SInt64 needed = SInt64(converter.EstimatedArchiveSize());
    // Other entries are evicted only when space is short: needing 50 bytes with 80 free leaves the
    // cache untouched.
    if (cache.GetAvailableSpace() < needed && !cache.MakeRoom(needed))
    {
        WarningString("Not enough space in cache to write file.");
        return false;
    }
    const std::string temporary = MakeTemporaryCacheFolder();
    if (temporary.empty())
    {
        WarningString(FormatString("Couldn't create temporary cache directory '%s'!", temporary.c_str()));
        return false;
    }
    // Data is written here, not under the key, so a half-finished download cannot be found by
    // OpenCachedEntry.
    m_DataPath = temporary;
    m_DataIsCached = true;
    return true;
}

// Decides where the converted archive goes and opens the output there, with the cache first and
// the in-memory file system second. A false return always comes with a result set.
bool AssetBundleLoadFromStreamAsyncOperation::HeaderReady(ArchiveStorageConverter& converter,
                                                          ArchiveStorageReader& reader)
{
    // What the archive says it holds is the download's word: a bundle that would expand past what
    // this runtime accepts is refused before any of it is expanded or stored.
    const UInt64 declared = reader.GetStreamSize();
    const UInt64 accepted = GetCachingManager().GetMaximumBundleDataSize();
    // The limit itself is allowed; only a larger size is refused.
    if (declared > accepted)
    {
        SetResult(kAssetBundleLoadDecompressFailure,
                  FormatString("The AssetBundle '%s' declares %llu bytes of data, more than the %llu bytes a bundle "
                               "may hold. Will not load it.",
                               m_Name.c_str(), static_cast<unsigned long long>(declared),
                               static_cast<unsigned long long>(accepted))
                      .c_str());
        return false;
    }
    const bool cached = !m_CacheKey.empty() && ChooseCacheTarget(converter);
    if (!cached)
    {
        // An empty key tells FinishData to use the data where it lies and skip the move into the
        // cache.
        m_CacheKey.clear();
        if (GetFileSystem().GetMemoryFileSystem() != nullptr)
        {
            const dynamic_array<ArchiveNode>* nodes = converter.Nodes();
            const std::string name =
                nodes != nullptr && !nodes->empty() ? std::string((*nodes)[0].path.c_str()) : "OrvexAssetBundle";
            m_DataPath = CreateTemporaryCacheDirectory(AppendPathName("mem:/", GetLastPathNameComponent(name)),
                                                       AssetBundleLoadDetail::kMemoryFolderAttempts);
        }
        // The memory folder belongs to this operation alone, so the destructor deletes it instead
        // of unlocking a cache entry.
        m_DataIsCached = false;
    }
    // Reached with an empty path when there is no in-memory file system or no folder could be
    // created in it.
    if (m_DataPath.empty())
    {
        SetResult(kAssetBundleLoadCacheFailure);
        return false;
    }
    SetFileFlags(m_DataPath, 3, 3);
    if (!m_LockFile.Open(AppendPathName(m_DataPath, "__lock"), kFilePermissionWrite))
    {
        SetResult(kAssetBundleLoadCacheFailure);
        return false;
    }
    m_LockFileOpen = true;
    // The in-memory file system has no locks: its open file alone marks the folder in use.
    LockFileEntry(m_LockFile.GetEntry(), kFileLockExclusive, nullptr);
    const int compression = GetCachingManager().GetCompressionEnabled() ? kCompressionLz4 : kCompressionNone;
    const std::string data = AppendPathName(m_DataPath, "__data");
    if (!converter.OpenOutput(data.c_str(), compression, AssetBundleLoadDetail::kConvertedChunkSize))
    {
        SetResult(kAssetBundleLoadDecompressFailure);
        return false;
    }
    return true;
}

// One node flagged as a serialized file is enough to go on. Without one, Integrate would have
// nothing to open, so the data is refused here before more work is spent on it.
bool AssetBundleLoadFromStreamAsyncOperation::DirectoryReady(ArchiveStorageConverter&, ArchiveStorageReader& reader)
{
    for (const ArchiveNode& node : reader.GetNodes())
    {
        if ((node.flags & kArchiveNodeSerializedFile) != 0)
            return true;
    }
    SetResult(kAssetBundleLoadNotABundle);
    return false;
}

// Ends the conversion, verifies the output and leaves m_Archive ready for IntegrateMainThread. If
// no FeedData call created a converter, this counts as a decompression failure.
bool AssetBundleLoadFromStreamAsyncOperation::FinishData()
{
    if (GetResult() != kAssetBundleLoadNone || m_Archive != nullptr)
        return false;
    UInt32 crc = 0;
    const bool finished = m_Converter != nullptr && m_Converter->Finish(&crc);
    {
        // The pointer is cleared under the lock because GetProgress, SetPriority and GetDataSize
        // may be using it on other threads.
        ScopedMutexLock lock(m_ConverterLock);
        ORVEX_DELETE(m_Converter, kMemFile);
        m_Converter = nullptr;
    }
    if (!finished)
    {
        SetResult(kAssetBundleLoadDecompressFailure);
        return false;
    }
    // A CRC from the converter spares a second pass over the data: when it matches, the expected
    // value is cleared and OpenArchive skips its own check. When the converter reports 0, the
    // expected value stays and OpenArchive reads everything back to verify it.
    if (m_ExpectedCRC != 0 && crc != 0)
    {
        if (crc != m_ExpectedCRC)
        {
            SetResult(kAssetBundleLoadInvalidCRC,
                      AssetBundleLoadDetail::CRCMismatch(m_ExpectedCRC, crc, m_Name).c_str());
            return false;
        }
        m_ExpectedCRC = 0;
    }
    // A download is checked before it enters the cache: a damaged one must never be served from
    // there later.
    if (OpenArchive(AppendPathName(m_DataPath, "__data"), 0) != 0)
    {
        // After a CRC mismatch the result is already set, and that more exact message is the one
        // that stays.
        SetResult(kAssetBundleLoadDecompressFailure);
        return false;
    }
    if (m_CacheKey.empty())
        return true;
    // The folder is about to move, so the reader for the old path is dropped and a new one is
    // opened on the final path. The contents have been verified by now, which is why the expected
    // CRC is cleared.
    ReleaseArchive();
    m_ExpectedCRC = 0;
    if (!MoveIntoCache())
        return false;
    if (OpenArchive(AppendPathName(m_DataPath, "__data"), 0) != 0)
    {
        SetResult(kAssetBundleLoadDecompressFailure);
        return false;
    }
    return true;
}

// Turns the temporary folder into the cache entry for m_CacheKey. m_DataPath changes only once the
// move has succeeded, so after a failure it still names the temporary folder.
bool AssetBundleLoadFromStreamAsyncOperation::MoveIntoCache()
{
    Cache& cache = GetCachingManager().GetCurrentCache();
    // The info is written before the move, so the entry is complete from the moment it appears
    // under its key.
    const size_t infoLength = Cache::WriteEntryInfo(m_DataPath, {"__data"});
    if (infoLength == 0)
    {
        SetResult(
            kAssetBundleLoadCacheFailure,
            FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", m_Name.c_str()).c_str());
        return false;
    }
    // Measured before the move, while the file is still at this path.
    const UInt64 dataLength = GetFileLength(AppendPathName(m_DataPath, "__data"));
    // The lock is released and its file deleted before the move, so no handle stays open in the
    // folder and the entry does not carry a leftover lock file.
    CloseLockFile();
    DeleteFileOrDirectory(AppendPathName(m_DataPath, "__lock"));
    if (cache.GetPath(std::string(), true).empty())
    {
        SetResult(kAssetBundleLoadCacheFailure,
                  FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", m_DataPath.c_str(),
                               m_Name.c_str())
                      .c_str());
        return false;
    }
    const std::string final = cache.GetPath(m_CacheKey, false);
    if (!Cache::MoveCacheFolder(m_DataPath, final))
    {
        SetResult(kAssetBundleLoadCacheFailure,
                  FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                               m_DataPath.c_str(), final.c_str(), m_Name.c_str())
                      .c_str());
        return false;
    }
    SetFileFlags(AppendPathName(final, "__data"), 3, 3);
    cache.LockEntry(final);
    // The indexed size covers both files: 40 bytes of info and 1000000 bytes of data count as
    // 1000040.
    cache.AddToIndex(final, UInt64(infoLength) + dataLength);
    m_DataPath = final;
    m_DataIsCached = true;
    return true;
}
