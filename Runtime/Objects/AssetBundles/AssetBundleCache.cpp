/*
 * Keeps downloaded bundle data in item folders on disk, with an in-memory index ordered by last
 * use that decides what is deleted first. Starting a cache reads the stored expiration, then a
 * background thread walks the item folders, drops expired ones and adds the rest to the index and
 * the byte counter. New items are prepared in a temporary folder, moved in by one rename and then
 * added to the index, and eviction walks the index from its oldest end. The index, the counter and
 * the in-use set share one recursive mutex.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/WriterTemporaryFile.h"
#include "Runtime/Core/Files/ApplicationFolderPaths.h"
#include "Runtime/Core/Files/FileEntryData.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/SHA1.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Core/Utilities/GUID.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace AssetBundleCacheDetail
{
// Both the cache folder and its item folders hold a file of this name. The first line tells them
// apart: ReadCacheInfo wants an unsigned number there, ReadEntryInfo a negative one.
const char kInfoFileName[] = "__info";
const char kLockFileName[] = "__lock";
const char kTemporaryFolderName[] = "Temp";
const SInt32 kDefaultExpirationDelay = 12960000; // 150 days
const int kTemporaryFolderAttempts = 100;
const int kMaxFolderDepth = 16;
// The file flags of the "__info" files (on the device: kept out of backups).
const UInt32 kInfoFileFlags = 10;

// The mutex is allocated once and never freed, so a thread still creating folders while static
// objects are destroyed at exit finds it intact.
Mutex& FolderCreationMutex()
{
    static Mutex* s_Mutex = new Mutex();
    return *s_Mutex;
}

// The file's text split at "\n", empty pieces left out; false when it cannot be read or is
// longer than any "__info" the cache writes.
bool ReadLines(const std::string& path, std::vector<std::string>& lines)
{
    lines.clear();
    if (!IsFileCreated(path) || GetFileLength(path) > kMaxCacheInfoFileSize)
        return false;
    std::string text;
    if (!ReadStringFromFile(&text, path))
        return false;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

// A whole decimal number (with an optional sign) that fits 64 bits.
bool ParseInteger(const std::string& text, SInt64& value)
{
    if (text.empty())
        return false;
    // strtoll reports overflow through errno and does not reset it on success, so an older error
    // has to be cleared first. The end pointer rejects text with a tail, such as "12x".
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != 0)
        return false;
    value = parsed;
    return true;
}

bool ParseUnsigned(const std::string& text, UInt64& value)
{
    // strtoull accepts a leading minus and wraps the value, so "-1" would come back as the largest
    // 64-bit number instead of failing.
    if (text.empty() || text[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != 0)
        return false;
    value = parsed;
    return true;
}

SInt32 ClampToInt32(SInt64 value)
{
    return SInt32(std::max<SInt64>(INT_MIN, std::min<SInt64>(INT_MAX, value)));
}

// A name that stays inside the item folder when joined to it.
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// The text appears under the path whole or not at all: written to a temporary beside it, synced,
// renamed over it.
bool WriteFileAtomically(const std::string& path, const std::string& text)
{
    // The steps stop at the first failure, and the bytes are synced before the rename, so the
    // final name does not point at content that never reached the disk. The temporary's name
    // starts with the final path, which keeps both in one folder.
    WriterTemporaryFile temporary;
    if (!temporary.Create(path + ".", ".tmp") || !temporary.WriteAll(text) || !temporary.Sync() ||
        !temporary.Commit(path))
        return false;
    SetFileFlags(path, kInfoFileFlags, kInfoFileFlags);
    return true;
}

bool SyncPath(const std::string& path, bool directory)
{
    const int descriptor = open(path.c_str(), (directory ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    const bool synced = fsync(descriptor) == 0;
    close(descriptor);
    return synced;
}

// Deletes the "<name>.part" files of an item folder that a killed writer left: the item's own
// files are the ones its "__info" lists, which never end so.
void RemoveLeftoverPartialFiles(const std::string& folder)
{
    std::set<std::string> files;
    GetFolderContentsAtPath(folder, 0, files);
    std::vector<std::string> listed;
    // The result is not needed: with an unreadable "__info" the list stays empty, and then no
    // ".part" file is spared by it.
    Cache::ReadEntryInfo(folder, nullptr, &listed);
    const size_t suffix = sizeof(kCachePartialFileSuffix) - 1;
    for (const std::string& path : files)
    {
        const std::string name = GetLastPathNameComponent(path);
        if (name.size() > suffix && name.compare(name.size() - suffix, suffix, kCachePartialFileSuffix) == 0 &&
            std::find(listed.begin(), listed.end(), name) == listed.end() && IsFileCreated(path))
            DeleteFileOrDirectory(path);
    }
}

// Deletes an item folder so that a kill midway never leaves part of it in the cache folder: the
// folder first leaves the cache folder in one rename (into "Temp", where the next start-up
// deletes what is left of it), then goes.
bool DeleteItemFolder(const std::string& folder)
{
    const std::string temporary = GetCachePath(kTemporaryFolderName, true);
    if (!temporary.empty())
    {
        const std::string target = AppendPathName(temporary, "deleted-" + GUIDToString(GenerateGUID()));
        FileEntryData from(folder);
        FileEntryData to(target);
        // Once the rename has succeeded the item counts as deleted, even if removing the moved
        // folder stops halfway, since CleanupTemporaryCacheFolders takes what is left. If Temp
        // cannot be had or the rename fails, the folder is deleted where it stands.
        if (MoveFileOrDirectory(from, to, 0))
        {
            DeleteFileOrDirectory(target);
            return true;
        }
    }
    return DeleteFileOrDirectory(folder);
}

UInt64 FolderSize(const std::string& folder, int depth)
{
    if (!IsDirectoryCreated(folder) || depth > kMaxFolderDepth)
        return 0;
    std::set<std::string> entries;
    GetFolderContentsAtPath(folder, 0, entries);
    UInt64 size = 0;
    for (const std::string& entry : entries)
        size += IsDirectoryCreated(entry) ? FolderSize(entry, depth + 1) : GetFileLength(entry);
    return size;
}
} // namespace AssetBundleCacheDetail

SInt32 GetCacheTimeNow()
{
    return SInt32(std::time(nullptr));
}

std::string GetCacheRootPath()
{
    const std::string library = GetApplicationLibraryPath();
    return library.empty() ? std::string() : AppendPathName(library, "OrvexCache");
}

// With create false the path comes back whether or not it exists. With create true an empty string
// means that the folder could not be made, so test for empty before joining names to it.
std::string GetCachePath(const std::string& name, bool create)
{
    const std::string root = GetCacheRootPath();
    if (root.empty())
        return std::string();
    const std::string path = AppendPathName(root, name);
    if (!create || IsDirectoryCreated(path))
        return path;
    ScopedMutexLock lock(AssetBundleCacheDetail::FolderCreationMutex());
    return CreateDirectoryRecursive(path) ? path : std::string();
}

UInt64 GetFolderSize(const std::string& folder)
{
    return AssetBundleCacheDetail::FolderSize(folder, 0);
}

std::string MakeTemporaryCacheFolder()
{
    const std::string folder = GetCachePath(AssetBundleCacheDetail::kTemporaryFolderName, true);
    if (folder.empty())
    {
        ErrorString("Failed to get Caching Temp directory!");
        return std::string();
    }
    return CreateTemporaryCacheDirectory(folder + "/", AssetBundleCacheDetail::kTemporaryFolderAttempts);
}

void CleanupTemporaryCacheFolders()
{
    const std::string folder = GetCachePath(AssetBundleCacheDetail::kTemporaryFolderName, false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    std::set<std::string> entries;
    GetFolderContentsAtPath(folder, 0, entries);
    for (const std::string& entry : entries)
    {
        // A live writer keeps its "__lock" locked; anything else was abandoned.
        const std::string lock = AppendPathName(entry, AssetBundleCacheDetail::kLockFileName);
        if (!IsFileCreated(lock) || !IsFileOrDirectoryInUse(lock))
            DeleteFileOrDirectory(entry);
    }
}

bool WriteCacheFileSynced(const std::string& path, const void* bytes, size_t length)
{
    // fsync works on the file, not on the descriptor that wrote it, so reopening the file for the
    // sync covers the bytes just written.
    return WriteBytesToFile(bytes, length, path) && AssetBundleCacheDetail::SyncPath(path, false);
}

bool SyncCacheFolder(const std::string& folder)
{
    using namespace AssetBundleCacheDetail;
    std::set<std::string> entries;
    GetFolderContentsAtPath(folder, 0, entries);
    for (const std::string& entry : entries)
    {
        if (!IsDirectoryCreated(entry) && !SyncPath(entry, false))
            return false;
    }
    return SyncPath(folder, true);
}

Cache::Cache()
    : m_PerApplicationNaming(1), m_ExpirationTime(INT_MAX), m_BytesUsed(0), m_MaximumBytes(LLONG_MAX),
      m_ExpirationDelay(AssetBundleCacheDetail::kDefaultExpirationDelay), m_IndexFinished(true)
{
}

Cache::~Cache()
{
    // Setting the flag makes ScanIndex leave its loop at the next folder, which shortens the join
    // on a large cache. The join has to happen here, while the mutex and the index that the thread
    // uses still exist.
    m_IndexFinished = true;
    m_Thread.WaitForExit(true);
}

std::string Cache::GetPath(const std::string& name, bool create) const
{
    return GetCachePath(AppendPathName(m_Path, name), create);
}

// The name depends on the text hashed here, so a change to its parts or their order leaves stored
// items under names that are no longer looked up. With per-application naming on, the bundle path
// is part of that text.
std::string Cache::GetEntryName(const std::string& url, const UInt8 hash[16]) const
{
    std::string text = GetLastPathNameComponent(url);
    const size_t query = text.find('?');
    if (query != std::string::npos)
        text.erase(query);
    if (m_PerApplicationNaming != 0)
        text += GetBundlePath();
    bool zero = true;
    for (int i = 0; i < 16; ++i)
        zero = zero && hash[i] == 0;
    if (!zero)
    {
        GUID guid;
        std::memcpy(guid.data, hash, 16);
        text += GUIDToString(guid);
    }
    return Sha1HexDigest(text.data(), text.size());
}

bool Cache::Initialize(const std::string& path, bool startThread)
{
    m_Path = path;
    {
        ScopedMutexLock lock(m_Mutex);
        m_ExpirationTime = ClampExpiration(SInt64(GetCacheTimeNow()) + m_ExpirationDelay);
    }
    // A readable first line is the expiration, whatever the lines after it hold.
    SInt32 expiration = GetExpirationTime();
    ReadCacheInfo(GetPath(std::string(), false), &expiration, nullptr);
    {
        ScopedMutexLock lock(m_Mutex);
        m_ExpirationTime = expiration;
    }
    if (!startThread)
    {
        m_IndexFinished = true;
        return true;
    }
    // An index thread of an earlier start is joined before another starts on the same record.
    m_Thread.WaitForExit(true);
    // The flag has to drop before the thread runs. ScanIndex raises it at its end, and a short
    // scan could finish first; lowering it afterwards would leave IsIndexFinished false for good.
    m_IndexFinished = false;
    {
        ScopedMutexLock lock(m_Mutex);
        m_BytesUsed = 0;
        m_Items.clear();
    }
    m_Thread.SetName("ReadCacheIndex");
    if (!m_Thread.Run(&Cache::IndexThread, this))
        m_IndexFinished = true;
    return true;
}

SInt32 Cache::ClampExpiration(SInt64 value)
{
    // The callers add in 64 bits and the sum is limited here: 2147000000 + 12960000 is 2159960000,
    // past the 32-bit maximum, and becomes 2147483647 instead of a negative time.
    return AssetBundleCacheDetail::ClampToInt32(value);
}

void* Cache::IndexThread(void* self)
{
    static_cast<Cache*>(self)->ScanIndex();
    return nullptr;
}

void Cache::ScanIndex()
{
    std::set<std::string> entries;
    GetFolderContentsAtPath(GetPath(std::string(), false), 0, entries);
    for (const std::string& entry : entries)
    {
        if (m_IndexFinished.load() || m_Thread.IsQuitSignaled())
            break;
        if (IsDirectoryCreated(entry))
        {
            AssetBundleCacheDetail::RemoveLeftoverPartialFiles(entry);
            AddToIndex(entry, GetFolderSize(entry));
        }
    }
    // The mutex is held across both steps and WriteCacheInfo takes it again, which works because
    // it is recursive. The flag rises last, so after a full scan whoever sees it true also finds
    // the scanned items in the index.
    ScopedMutexLock lock(m_Mutex);
    WriteCacheInfo(false);
    m_IndexFinished = true;
}

void Cache::WaitForIndex()
{
    m_Thread.WaitForExit(false);
}

void Cache::WriteCacheInfo(bool updateExpiration)
{
    const std::string folder = GetPath(std::string(), false);
    if (folder.empty() || !IsDirectoryCreated(folder))
        return;
    ScopedMutexLock lock(m_Mutex);
    if (updateExpiration)
        m_ExpirationTime = ClampExpiration(SInt64(GetCacheTimeNow()) + m_ExpirationDelay);
    const UInt64 first = m_Items.empty() ? 0 : UInt64(SInt64(m_Items.begin()->time));
    // With expiration 1700000000 and first time 1690000000 the text is
    // "1700000000\n1\n1690000000\n". A negative expiration is printed as a large unsigned number,
    // and ReadCacheInfo narrows it back to the same 32-bit value.
    const std::string text =
        FormatString("%llu\n%d\n%llu\n", (unsigned long long)(SInt64(m_ExpirationTime)), 1, (unsigned long long)first);
    AssetBundleCacheDetail::WriteFileAtomically(AppendPathName(folder, AssetBundleCacheDetail::kInfoFileName), text);
}

bool Cache::ReadCacheInfo(const std::string& folder, SInt32* expiration, UInt64* third)
{
    using namespace AssetBundleCacheDetail;
    std::vector<std::string> lines;
    if (folder.empty() || !ReadLines(AppendPathName(folder, kInfoFileName), lines) || lines.empty())
        return false;
    UInt64 value = 0;
    if (!ParseUnsigned(lines[0], value))
        return false;
    // This is filled before the later lines are checked, so a false answer can still come with a
    // valid expiration. Initialize relies on that and ignores the result.
    if (expiration != nullptr)
        *expiration = SInt32(UInt32(value));
    if (lines.size() == 1)
        return true;
    SInt64 mark = 0;
    if (!ParseInteger(lines[1], mark) || mark <= 0 || lines.size() < 3)
        return false;
    UInt64 last = 0;
    if (!ParseUnsigned(lines[2], last))
        return false;
    if (third != nullptr)
        *third = last;
    return true;
}

size_t Cache::WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteEntryInfo(folder, names, GetCacheTimeNow());
}

size_t Cache::WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names, SInt32 time)
{
    // Time 1234 and the name "__data" give "-1\n1234\n1\n__data\n", 17 bytes. Names are not
    // checked here: ReadEntryInfo rejects the whole file over one that fails IsPlainFileName, and
    // a line break would split a name in two.
    std::string text = FormatString("-1\n%d\n%d\n", int(time), int(names.size()));
    for (const std::string& name : names)
        text += name + "\n";
    if (!AssetBundleCacheDetail::WriteFileAtomically(AppendPathName(folder, AssetBundleCacheDetail::kInfoFileName),
                                                     text))
        return 0;
    return text.size();
}

bool Cache::ReadEntryInfo(const std::string& folder, SInt32* time, std::vector<std::string>* names)
{
    using namespace AssetBundleCacheDetail;
    std::vector<std::string> lines;
    if (!ReadLines(AppendPathName(folder, kInfoFileName), lines) || lines.empty())
        return false;
    SInt64 mark = 0;
    if (!ParseInteger(lines[0], mark) || mark >= 0)
        return false;
    // The time is handed out before the names are checked, so it may be set although the answer is
    // false; AddToIndex therefore resets it. An unparsable time becomes 0.
    if (lines.size() >= 2 && time != nullptr)
    {
        SInt64 value = 0;
        *time = ParseInteger(lines[1], value) ? ClampToInt32(value) : 0;
    }
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    SInt64 count = 0;
    if (!ParseInteger(lines[2], count))
        return false;
    // Failures above leave the caller's list untouched; from here on a false answer comes with an
    // empty list. A count of 0 still needs a fourth line when names are asked for, while a call
    // without names stops earlier and accepts three lines.
    names->clear();
    if (lines.size() < 4)
        return false;
    if (count <= 0)
        return true;
    // Only as many names as there are lines: a damaged count allocates nothing.
    if (count > SInt64(lines.size() - 3))
        return false;
    for (SInt64 i = 0; i < count; ++i)
    {
        const std::string& name = lines[size_t(3 + i)];
        if (!IsPlainFileName(name))
        {
            names->clear();
            return false;
        }
        names->push_back(name);
    }
    return true;
}

// Add a folder once only: a second call inserts a second entry and counts its size again. An
// unreadable "__info" gives time 0, which is exempt from expiry and sorts before real times, so
// such a folder is among the first to be evicted.
void Cache::AddToIndex(const std::string& folder, UInt64 size)
{
    SInt32 time = 0;
    if (!ReadEntryInfo(folder, &time, nullptr))
        time = 0;
    if (time > 0 && SInt64(time) < SInt64(GetCacheTimeNow()) - m_ExpirationDelay)
    {
        AssetBundleCacheDetail::DeleteItemFolder(folder);
        return;
    }
    ScopedMutexLock lock(m_Mutex);
    const SInt32 itemSize = SInt32(UInt32(size));
    m_BytesUsed += itemSize;
    m_Items.insert(Item{folder, itemSize, time});
}

void Cache::UpdateTimestamp(const std::string& folder, SInt32 time)
{
    ScopedMutexLock lock(m_Mutex);
    for (ItemIndex::iterator item = m_Items.begin(); item != m_Items.end(); ++item)
    {
        if (item->path == folder)
        {
            // Elements of a multiset are read-only because its order depends on them, so the item
            // is copied, erased and inserted again at its new place. The "__info" on disk is not
            // touched.
            Item changed = *item;
            changed.time = time;
            m_Items.erase(item);
            m_Items.insert(changed);
            return;
        }
    }
}

void Cache::LockEntry(const std::string& folder)
{
    ScopedMutexLock lock(m_Mutex);
    // The set holds no count: two locks of one folder are undone by a single unlock. Evict looks
    // for the exact path in the index, so lock with that same spelling.
    m_InUse.insert(folder);
}

void Cache::UnlockEntry(const std::string& folder)
{
    ScopedMutexLock lock(m_Mutex);
    m_InUse.erase(folder);
}

SInt64 Cache::GetAvailableSpace()
{
    ScopedMutexLock lock(m_Mutex);
    SInt64 space = m_BytesUsed < m_MaximumBytes ? m_MaximumBytes - m_BytesUsed : 0;
    UInt64 free = 0;
    // The disk of the root, or of its nearest folder that exists yet.
    std::string root = GetCacheRootPath();
    while (!root.empty() && root != "/" && !IsDirectoryCreated(root))
        root = DeleteLastPathNameComponent(root);
    if (!root.empty() && GetFileSystem().GetFreeDiskSpace(root.c_str(), free) && free < UInt64(space))
        space = SInt64(free);
    return space;
}

// Made for loops over the index: on success the iterator already stands on the next item, on
// failure it is unchanged and the caller has to step on, or it would try the same item forever.
bool Cache::Evict(ItemIndex::iterator& item)
{
    const std::string& path = item->path;
    if (!IsDirectoryCreated(path) || m_InUse.count(path) != 0 || IsFileOrDirectoryInUse(path) ||
        !AssetBundleCacheDetail::DeleteItemFolder(path))
        return false;
    m_BytesUsed -= item->size;
    item = m_Items.erase(item);
    return true;
}

// Counts against the budget only and does not look at the disk. With a maximum of 4400, 4000 used
// and 1500 wanted, room goes from 400 to 1400 to 2400 as two items of 1000 are evicted.
bool Cache::FreeSpace(SInt64 bytes)
{
    ScopedMutexLock lock(m_Mutex);
    ItemIndex::iterator item = m_Items.begin();
    while (m_MaximumBytes - m_BytesUsed < bytes && item != m_Items.end())
    {
        if (!Evict(item))
            ++item;
    }
    return m_MaximumBytes - m_BytesUsed >= bytes;
}

// Unlike FreeSpace, this starts from GetAvailableSpace and so takes the free disk space into
// account too. Evicted sizes are added to that first answer instead of asking the disk again.
bool Cache::MakeRoom(SInt64 bytes)
{
    ScopedMutexLock lock(m_Mutex);
    SInt64 available = GetAvailableSpace();
    ItemIndex::iterator item = m_Items.begin();
    while (available < bytes && item != m_Items.end())
    {
        const SInt32 size = item->size;
        if (Evict(item))
            available += size;
        else
            ++item;
    }
    return available >= bytes;
}

bool Cache::MoveCacheFolder(const std::string& from, const std::string& to)
{
    if (IsDirectoryCreated(to) || IsFileCreated(to))
    {
        ErrorString(
            FormatString("Unable to move cache folder '%s' to '%s': destination exists", from.c_str(), to.c_str()));
        return false;
    }
    // What the folder holds reaches the disk before its name does.
    SyncCacheFolder(from);
    FileEntryData source(from);
    FileEntryData destination(to);
    if (!MoveFileOrDirectory(source, destination, 0))
    {
        ErrorString(FormatString("Unable to move cache folder '%s' to '%s': error code - %d", from.c_str(), to.c_str(),
                                 destination.GetErrorCode() != 0 ? destination.GetErrorCode() : source.GetErrorCode()));
        return false;
    }
    // The rename is recorded in the parent folder, so that is the folder to sync to make the new
    // name durable.
    AssetBundleCacheDetail::SyncPath(DeleteLastPathNameComponent(to), true);
    SetFileFlags(to, 1, 0);
    return true;
}

SInt64 Cache::GetBytesUsed()
{
    ScopedMutexLock lock(m_Mutex);
    return m_BytesUsed;
}

SInt32 Cache::GetExpirationTime()
{
    ScopedMutexLock lock(m_Mutex);
    return m_ExpirationTime;
}

std::vector<Cache::Item> Cache::GetItems()
{
    ScopedMutexLock lock(m_Mutex);
    return std::vector<Item>(m_Items.begin(), m_Items.end());
}

CachingManager::CachingManager() : m_Cache(nullptr), m_Compression(true) {}

CachingManager::~CachingManager()
{
    ORVEX_DELETE(m_Cache, kMemFile);
}

void CachingManager::Initialize()
{
    ORVEX_DELETE(m_Cache, kMemFile);
    // SetCurrentCache deletes m_Cache as well, so the pointer must not keep the freed cache.
    m_Cache = nullptr;
    SetCurrentCache(GetSharedCacheFolderName(), LLONG_MAX, 0);
    CleanupTemporaryCacheFolders();
    m_Compression = true;
}

// The old cache is destroyed, so references from an earlier GetCurrentCache call become invalid,
// and the call waits until the old index thread has stopped.
void CachingManager::SetCurrentCache(const std::string& name, SInt64 maximumBytes, SInt32 perApplication)
{
    ORVEX_DELETE(m_Cache, kMemFile);
    m_Cache = ORVEX_NEW(Cache, kMemFile)();
    // The new cache has no path yet: its "__info" lands in the cache root.
    if (IsDirectoryCreated(GetCachePath(name, false)))
        m_Cache->WriteCacheInfo(true);
    m_Cache->SetMaximumBytes(maximumBytes);
    m_Cache->SetPerApplicationNaming(perApplication);
    m_Cache->Initialize(name, true);
}

void CachingManager::UnlockEntry(const std::string& folder)
{
    m_Cache->UnlockEntry(folder);
}

namespace AssetBundleCacheDetail
{
// The process's manager: made on first use, kept for the process.
CachingManager* s_Manager = nullptr;

// At a normal exit the current cache's index thread, finished or not, is joined rather than left
// behind (a quit through the shell ends the process without running exit handlers).
void JoinCacheIndexAtExit()
{
    if (s_Manager != nullptr)
        s_Manager->GetCurrentCache().WaitForIndex();
}

// The runtime's cleanup joins it as well, before the file system that the scan reads goes away: the
// exit handler alone runs after it, when a long scan (a large cache, a loaded machine) would find
// no file system.
void JoinCacheIndexAtRuntimeCleanup(void*)
{
    JoinCacheIndexAtExit();
}
RuntimeInitializeAndCleanup s_JoinCacheIndexAtRuntimeCleanup(nullptr, &JoinCacheIndexAtRuntimeCleanup);
} // namespace AssetBundleCacheDetail

CachingManager& GetCachingManager()
{
    using namespace AssetBundleCacheDetail;
    static Mutex s_Mutex;
    // The mutex covers Initialize too, so a second thread calling for the first time waits until
    // the current cache exists. The exit handler is registered once, with the creation.
    ScopedMutexLock lock(s_Mutex);
    if (s_Manager == nullptr)
    {
        s_Manager = ORVEX_NEW(CachingManager, kMemFile)();
        s_Manager->Initialize();
        std::atexit(&JoinCacheIndexAtExit);
    }
    return *s_Manager;
}
