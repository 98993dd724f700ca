#pragma once
// The disk cache of downloaded asset bundles: one folder per item below the cache folder
// (<Library>/OrvexCache/<cache path>/<item>), each holding its data files and an "__info" that
// records the item's last use and its file names. A Cache indexes the items by last use (built by
// the "ReadCacheIndex" thread, which deletes items unused for longer than the expiration delay)
// and evicts the least recently used ones to make room. The CachingManager owns the current cache.
//
// Survives a kill at any moment: an item is written in a temporary folder (<root>/Temp/<GUID>)
// whose "__lock" its writer keeps flock-locked; its files are synced, its "__info" is written last
// (synced, under a temporary name, then renamed), and the folder is renamed into the cache folder
// in one step. Leftover temporary folders are deleted at start-up (CleanupTemporaryCacheFolders).
// A writer that replaces one file of an item in place (the procedural output cache) writes it as
// "<name>.part" and renames it: a ".part" file a killed writer left behind is deleted when the
// next start of the cache indexes its item, and such writers write nothing until the index is
// finished (IsIndexFinished), so that the scan never takes a file being written.
//
// Threads: every operation on the index, the counters or the in-use set takes the cache's
// (recursive) mutex; folder creation takes a process-wide mutex of its own.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Threads/Thread.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

// The largest "__info" the cache reads: anything longer is foreign.
const size_t kMaxCacheInfoFileSize = 64 * 1024;
// The suffix of an item file being written in place.
const char kCachePartialFileSuffix[] = ".part";

class Cache
{
public:
    struct Item
    {
        std::string path;
        SInt32 size;
        SInt32 time;
        bool operator<(const Item& other) const { return time < other.time; }
    };
    typedef std::multiset<Item> ItemIndex;

    Cache();
    // Stops and waits for the index thread.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The cache folder joined with name (through GetCachePath).
    std::string GetPath(const std::string& name, bool create) const;
    // The item folder name of a URL: the SHA-1 hex of its last path component cut at '?', with
    // the version hash's text when it is not all zero.
    std::string GetEntryName(const std::string& url, const UInt8 hash[16]) const;

    bool Initialize(const std::string& path, bool startThread);
    void WaitForIndex();
    bool IsIndexFinished() const { return m_IndexFinished.load(); }

    void WriteCacheInfo(bool updateExpiration);
    static bool ReadCacheInfo(const std::string& folder, SInt32* expiration, UInt64* third);
    // Answers the length written, 0 on failure. The form without a time uses the current time.
    static size_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names);
    static size_t WriteEntryInfo(const std::string& folder, const std::vector<std::string>& names, SInt32 time);
    // Only plain file names (no '/', no "..", no NUL, not empty) are accepted: a name that is not
    // makes the whole "__info" unreadable.
    static bool ReadEntryInfo(const std::string& folder, SInt32* time, std::vector<std::string>* names);

    void AddToIndex(const std::string& folder, UInt64 size);
    void UpdateTimestamp(const std::string& folder, SInt32 time);
    void LockEntry(const std::string& folder);
    void UnlockEntry(const std::string& folder);
    SInt64 GetAvailableSpace();
    bool FreeSpace(SInt64 bytes);
    bool MakeRoom(SInt64 bytes);
    static bool MoveCacheFolder(const std::string& from, const std::string& to);

    void SetMaximumBytes(SInt64 bytes) { m_MaximumBytes = bytes; }
    SInt64 GetMaximumBytes() const { return m_MaximumBytes; }
    void SetPerApplicationNaming(SInt32 flag) { m_PerApplicationNaming = flag; }
    SInt64 GetBytesUsed();
    SInt32 GetExpirationTime();
    SInt32 GetExpirationDelay() const { return m_ExpirationDelay; }
    // A copy of the index, least recently used first (tests and tools).
    std::vector<Item> GetItems();

private:
    static void* IndexThread(void* self);
    static SInt32 ClampExpiration(SInt64 value);
    void ScanIndex();
    // Under the mutex: deletes the item when it may go; answers whether it went.
    bool Evict(ItemIndex::iterator& item);

    SInt32 m_PerApplicationNaming;
    std::string m_Path;
    SInt32 m_ExpirationTime;
    SInt64 m_BytesUsed;
    SInt64 m_MaximumBytes;
    SInt32 m_ExpirationDelay;
    Thread m_Thread;
    Mutex m_Mutex;
    std::atomic<bool> m_IndexFinished;
    ItemIndex m_Items;
    std::set<std::string> m_InUse;
};

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    void Initialize();
    Cache& GetCurrentCache() { return *m_Cache; }
    void SetCurrentCache(const std::string& name, SInt64 maximumBytes, SInt32 perApplication);
    void UnlockEntry(const std::string& folder);
    bool GetCompressionEnabled() const { return m_Compression; }
    void SetCompressionEnabled(bool on) { m_Compression = on; }
    // The most data a downloaded bundle may declare (the uncompressed size of its archive): a
    // larger one is refused before anything of it is expanded or stored.
    static constexpr UInt64 kDefaultMaximumBundleDataSize = 512ull << 20;
    UInt64 GetMaximumBundleDataSize() const { return m_MaximumBundleDataSize.load(); }
    void SetMaximumBundleDataSize(UInt64 bytes) { m_MaximumBundleDataSize = bytes; }

private:
    Cache* m_Cache;
    bool m_Compression;
    std::atomic<UInt64> m_MaximumBundleDataSize{kDefaultMaximumBundleDataSize};
};

CachingManager& GetCachingManager();

// The cache root: the Library folder joined with "OrvexCache"; empty without a Library folder.
std::string GetCacheRootPath();
std::string GetCachePath(const std::string& name, bool create);
UInt64 GetFolderSize(const std::string& folder);
std::string MakeTemporaryCacheFolder();
void CleanupTemporaryCacheFolders();
// Seconds since 1970 of the system clock.
SInt32 GetCacheTimeNow();
// Writes the bytes to the file and syncs them (a cache item's data file).
bool WriteCacheFileSynced(const std::string& path, const void* bytes, size_t length);
// Syncs every file of the folder and the folder itself.
bool SyncCacheFolder(const std::string& folder);
