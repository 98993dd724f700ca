/*
 * Exercises the disk cache against real folders below a temporary Library folder. The fixture
 * builds item folders with chosen sizes and last-use times, then runs a scan to its end before a
 * test looks at the index. The last test works with a second process: it starts the disabled
 * helper test as a child, kills it at varying moments, and checks that what remains on disk is
 * whole and within the size limit. Both sides share the item generators, so the parent can rebuild
 * the expected bytes from an item's number.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/SHA1.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Tools/TestSupport/ChildTestProcess.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace AssetBundleCacheTests
{
const UInt8 kNoHash[16] = {};

// A file held open with an exclusive flock, as a writer (or another process) holds one.
class HeldLock
{
public:
    // LOCK_NB makes a lock that someone else holds fail at once instead of blocking the test, and
    // IsLocked reports it. O_CLOEXEC keeps the descriptor out of started programs, which could
    // otherwise hold the lock beyond Release.
    explicit HeldLock(const std::string& path) : m_Descriptor(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        m_Locked = m_Descriptor >= 0 && flock(m_Descriptor, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { Release(); }
    bool IsLocked() const { return m_Locked; }
    void Release()
    {
        if (m_Descriptor >= 0)
            close(m_Descriptor);
        m_Descriptor = -1;
        m_Locked = false;
    }

private:
    int m_Descriptor;
    bool m_Locked;
};

// A Library folder of the test's own, so the cache lives in the test's temporary folder.
class CacheTest : public ::testing::Test
{
protected:
    void SetUp() override { OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path("Library")); }
    void TearDown() override { OverrideApplicationFolderPath(ApplicationFolder::kLibrary, std::string()); }

    // An item folder in the cache folder "Shared" with a "__data" of the size and an "__info".
    std::string MakeItem(const std::string& name, size_t size, SInt32 time)
    {
        const std::string folder = GetCachePath(AppendPathName("Shared", name), true);
        const std::string data(size, 'd');
        EXPECT_TRUE(WriteCacheFileSynced(AppendPathName(folder, "__data"), data.data(), data.size()));
        EXPECT_NE(0u, Cache::WriteEntryInfo(folder, {"__data"}, time));
        return folder;
    }

    // Waiting for the thread makes the index complete on return. A scan does not evict, so a
    // maximum below the items' total would leave them in place.
    static void Scan(Cache& cache, SInt64 maximum = LLONG_MAX)
    {
        cache.SetPerApplicationNaming(0);
        cache.SetMaximumBytes(maximum);
        cache.Initialize("Shared", true);
        cache.WaitForIndex();
    }

    // Writes raw text past WriteEntryInfo, so a test can store files that function would not
    // produce, NUL bytes included.
    static std::string WriteInfo(const std::string& folder, const std::string& text)
    {
        CreateDirectoryRecursive(folder);
        WriteBytesToFile(text.data(), text.size(), AppendPathName(folder, "__info"));
        return folder;
    }

    TestTemporaryFolder m_Folder;
};

std::vector<std::string> Paths(Cache& cache)
{
    std::vector<std::string> paths;
    for (const Cache::Item& item : cache.GetItems())
        paths.push_back(GetLastPathNameComponent(item.path));
    return paths;
}

// The kill test's items: item n's data starts with n and follows a pattern of n, so a reader can
// tell a whole item from a torn one.
std::string ItemURL(int n)
{
    return "https://127.0.0.1/bundles/item-" + std::to_string(n) + ".bundle?v=" + std::to_string(n * 7);
}

std::string ItemData(int n)
{
    std::string data(4, '\0');
    std::memcpy(data.data(), &n, 4);
    const size_t size = 24000 + size_t(n % 5) * 4000;
    for (size_t i = data.size(); i < size; ++i)
        data.push_back(char((i * 31 + size_t(n)) & 0xFF));
    return data;
}

// Data sizes repeat every five items, from 24000 to 40000 bytes in steps of 4000. Five items in a
// row hold 160000 bytes, more than this limit, so the child has to evict by its fifth item and
// kills can land in evictions.
const SInt64 kKillTestCap = 150000;
} // namespace AssetBundleCacheTests

using namespace AssetBundleCacheTests;

TEST_F(CacheTest, EntryNamesAreTheDigestOfTheLastComponentBeforeTheQuery)
{
    Cache cache;
    cache.SetPerApplicationNaming(0);
    const std::string plain = cache.GetEntryName("https://example.test/b/maps.bundle", kNoHash);
    EXPECT_EQ(Sha1HexDigest("maps.bundle", 11), plain);
    EXPECT_EQ(plain, cache.GetEntryName("https://other.test/c/maps.bundle?token=1", kNoHash));
    EXPECT_EQ(plain, cache.GetEntryName("maps.bundle?x", kNoHash));
    UInt8 hash[16] = {};
    hash[3] = 1;
    EXPECT_NE(plain, cache.GetEntryName("https://example.test/b/maps.bundle", hash));
    EXPECT_EQ(40u, plain.size());
}

TEST_F(CacheTest, EntryInfoIsWrittenWholeAndReadOnlyWhenWellFormed)
{
    const std::string folder = GetCachePath("Shared/item", true);
    ASSERT_EQ(std::string("-1\n1234\n1\n__data\n").size(), Cache::WriteEntryInfo(folder, {"__data"}, 1234));
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, AppendPathName(folder, "__info")));
    EXPECT_EQ("-1\n1234\n1\n__data\n", text);
    SInt32 time = 0;
    std::vector<std::string> names;
    EXPECT_TRUE(Cache::ReadEntryInfo(folder, &time, &names));
    EXPECT_EQ(1234, time);
    EXPECT_EQ(std::vector<std::string>{"__data"}, names);

    const struct
    {
        const char* info;
        bool readable;
    } cases[] = {
        {"-1\n5\n2\nbank.png\n\n\nnormals.png\n", true}, // empty lines are ignored
        {"-1\n5\n0\n-\n", true},
        {"-1\n5\n0\n", false}, // no fourth line
        {"1\n5\n1\n__data\n", false},
        {"x\n5\n1\n__data\n", false},
        {"-1\n5\n", false},
        {"-1\n5\n3\na\nb\n", false},       // fewer names than counted
        {"-1\n5\n2000000000\na\n", false}, // a count no data backs
        {"-1\n5\n1\n../../escape\n", false},
        {"-1\n5\n1\nsub/file\n", false},
        {"-1\n5\n1\n..\n", false},
        {"-1\n5\n1\nwith\\back\n", false},
    };
    // The list is shared between the cases. ReadEntryInfo leaves it untouched when it fails on the
    // first lines, so the emptiness check for "1\n5\n1\n__data\n" holds because the case before it
    // emptied the list; a new case placed after a readable one has to allow for that.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.info);
        WriteInfo(folder, c.info);
        EXPECT_EQ(c.readable, Cache::ReadEntryInfo(folder, nullptr, &names));
        if (!c.readable)
        {
            EXPECT_TRUE(names.empty());
        }
    }
    // A name with a NUL in it.
    WriteInfo(folder, std::string("-1\n5\n1\nab\0cd\n", 14));
    // The count and the numbers are in order here, so the name check is what refuses the file. The
    // explicit length carries the text past the NUL, where a plain C string would end.
    EXPECT_FALSE(Cache::ReadEntryInfo(folder, nullptr, &names));
    // An "__info" far larger than any the cache writes is not read at all.
    WriteInfo(folder, "-1\n5\n1\n__data\n" + std::string(kMaxCacheInfoFileSize, 'z'));
    EXPECT_FALSE(Cache::ReadEntryInfo(folder, &time, nullptr));
}

TEST_F(CacheTest, TheScanIndexesItemsByLastUseAndDeletesExpiredOnes)
{
    const SInt32 now = GetCacheTimeNow();
    MakeItem("b-recent", 300, now - 10);
    MakeItem("c-same-time", 200, now - 100);
    MakeItem("a-same-time", 100, now - 100);
    const std::string expired = MakeItem("d-expired", 1000, now - 151 * 24 * 3600);
    WriteInfo(MakeItem("e-foreign", 50, now), "3\n17\n1\n__data\n");
    CreateDirectoryRecursive(GetCachePath("Shared/f-no-info", true));

    Cache cache;
    Scan(cache);
    EXPECT_FALSE(IsDirectoryCreated(expired));
    // Unreadable items come first (time 0); equal times keep the scan's (sorted) order.
    EXPECT_EQ((std::vector<std::string>{"e-foreign", "f-no-info", "a-same-time", "c-same-time", "b-recent"}),
              Paths(cache));

    SInt64 expected = 0;
    for (const Cache::Item& item : cache.GetItems())
        expected += SInt64(GetFolderSize(item.path));
    EXPECT_EQ(expected, cache.GetBytesUsed());
    // The data files of the kept items hold 300 + 200 + 100 + 50 = 650 bytes; their "__info" files
    // push the total above that.
    EXPECT_GT(cache.GetBytesUsed(), 650);

    // The scan leaves the cache's own "__info": expiration, 1, the first item's time.
    SInt32 expiration = 0;
    UInt64 first = 99;
    EXPECT_TRUE(Cache::ReadCacheInfo(GetCachePath("Shared", false), &expiration, &first));
    EXPECT_EQ(cache.GetExpirationTime(), expiration);
    // The first item is "e-foreign" with time 0, and the starting value 99 shows that
    // ReadCacheInfo really wrote the 0.
    EXPECT_EQ(0u, first);

    // A later cache takes the stored expiration.
    Cache later;
    Scan(later);
    EXPECT_EQ(expiration, later.GetExpirationTime());
}

TEST_F(CacheTest, EvictionTakesTheLeastRecentlyUsedItemsThatNobodyHolds)
{
    const SInt32 now = GetCacheTimeNow();
    const std::string oldest = MakeItem("oldest", 1000, now - 40);
    const std::string locked = MakeItem("locked", 1000, now - 30);
    const std::string held = MakeItem("held", 1000, now - 20);
    const std::string newest = MakeItem("newest", 1000, now - 10);
    Cache cache;
    // An item is 1000 bytes of data plus 23 of "__info" while the time has ten digits, so four
    // take 4092 of 4400 bytes and nothing needs to go yet.
    Scan(cache, 4 * 1100);
    const SInt64 used = cache.GetBytesUsed();
    ASSERT_EQ(4u, cache.GetItems().size());

    cache.LockEntry(locked);
    // Another holder's flock on a file inside the item.
    HeldLock holder(AppendPathName(held, "__data"));
    ASSERT_TRUE(holder.IsLocked());

    const SInt64 itemSize = used / 4;
    // The request is 308 + 2046 = 2354 bytes with 308 free. Evicting "oldest" gives 1331, the two
    // held items are passed over, and "newest" brings exactly 2354.
    EXPECT_TRUE(cache.FreeSpace(cache.GetMaximumBytes() - used + 2 * itemSize));
    EXPECT_FALSE(IsDirectoryCreated(oldest));
    EXPECT_FALSE(IsDirectoryCreated(newest));
    EXPECT_TRUE(IsDirectoryCreated(locked));
    EXPECT_TRUE(IsDirectoryCreated(held));
    EXPECT_EQ((std::vector<std::string>{"locked", "held"}), Paths(cache));

    // Nothing else can go: the answer is false and both stay.
    EXPECT_FALSE(cache.MakeRoom(cache.GetMaximumBytes()));
    EXPECT_EQ(2u, cache.GetItems().size());

    cache.UnlockEntry(locked);
    holder.Release();
    // The request is 4400 - 1023 = 3377 with 2354 available. "locked" is the older of the two, its
    // 1023 bytes are just enough, and the loop stops before "held".
    EXPECT_TRUE(cache.MakeRoom(cache.GetMaximumBytes() - itemSize));
    EXPECT_EQ((std::vector<std::string>{"held"}), Paths(cache));
    EXPECT_EQ(itemSize, cache.GetBytesUsed());

    // Without a maximum the free disk space is the limit.
    Cache unlimited;
    Scan(unlimited);
    EXPECT_GT(unlimited.GetAvailableSpace(), 0);
    EXPECT_LT(unlimited.GetAvailableSpace(), LLONG_MAX - itemSize);
}

TEST_F(CacheTest, MovingOntoAnExistingFolderFailsAndLeavesBoth)
{
    const std::string from = MakeTemporaryCacheFolder();
    ASSERT_FALSE(from.empty());
    WriteCacheFileSynced(AppendPathName(from, "__data"), "new", 3);
    const std::string to = MakeItem("existing", 10, GetCacheTimeNow());
    {
        LogCapture log;
        log.ExpectError("Unable to move cache folder '" + from + "' to '" + to + "': destination exists");
        EXPECT_FALSE(Cache::MoveCacheFolder(from, to));
    }
    EXPECT_TRUE(IsFileCreated(AppendPathName(from, "__data")));
    EXPECT_EQ(10u, GetFileLength(AppendPathName(to, "__data")));

    // The path is asked for without creating it, because an existing destination is refused. Its
    // parent folder is there already, made with the existing item.
    const std::string fresh = GetCachePath("Shared/fresh", false);
    EXPECT_TRUE(Cache::MoveCacheFolder(from, fresh));
    EXPECT_EQ(3u, GetFileLength(AppendPathName(fresh, "__data")));
    EXPECT_FALSE(IsDirectoryCreated(from));
}

TEST_F(CacheTest, StartUpDeletesOnlyTheTemporaryFoldersNoWriterHolds)
{
    const std::string abandoned = MakeTemporaryCacheFolder();
    const std::string noLock = MakeTemporaryCacheFolder();
    const std::string live = MakeTemporaryCacheFolder();
    ASSERT_FALSE(live.empty());
    WriteBytesToFile("", 0, AppendPathName(abandoned, "__lock"));
    WriteBytesToFile("partial", 7, AppendPathName(noLock, "__data"));
    // An flock belongs to the open file, so a check that opens the file again finds it held even
    // within this process.
    HeldLock lock(AppendPathName(live, "__lock"));
    ASSERT_TRUE(lock.IsLocked());

    CleanupTemporaryCacheFolders();
    EXPECT_FALSE(IsDirectoryCreated(abandoned));
    EXPECT_FALSE(IsDirectoryCreated(noLock));
    EXPECT_TRUE(IsDirectoryCreated(live));
}

TEST_F(CacheTest, TheCachingManagerStartsWithTheSharedCache)
{
    CachingManager manager;
    manager.Initialize();
    EXPECT_TRUE(manager.GetCompressionEnabled());
    EXPECT_EQ(LLONG_MAX, manager.GetCurrentCache().GetMaximumBytes());
    EXPECT_EQ(GetCachePath("Shared/x", false), manager.GetCurrentCache().GetPath("x", false));
    manager.GetCurrentCache().WaitForIndex();
}

// Writes cache items the way a bundle download does, without end; the parent kills it. It makes the
// file ORVEX_CACHE_KILL_WRITING names once its first item is in the cache.
TEST(CacheKillHelper, DISABLED_WritesItemsUntilKilled)
{
    // The DISABLED_ prefix keeps this endless test out of normal runs. The parent starts it by
    // name and passes the first item number in the environment.
    const char* start = std::getenv("ORVEX_CACHE_KILL_FIRST_ITEM");
    ASSERT_NE(nullptr, start);
    Cache cache;
    cache.SetPerApplicationNaming(0);
    cache.SetMaximumBytes(kKillTestCap);
    cache.Initialize("Shared", true);
    // Items are added only after the scan is done, since a folder moved in during the scan could
    // be indexed by both the thread and AddToIndex.
    cache.WaitForIndex();
    bool toldOfFirstItem = false;
    for (int n = std::atoi(start);; ++n)
    {
        const std::string data = ItemData(n);
        const std::string temporary = MakeTemporaryCacheFolder();
        ASSERT_FALSE(temporary.empty());
        // The lock is taken before any data is written, so a start-up cleanup in another process
        // leaves the folder alone from here on.
        HeldLock lock(AppendPathName(temporary, "__lock"));
        ASSERT_TRUE(lock.IsLocked());
        // The data arrives in pieces, as a download's does.
        const std::string dataPath = AppendPathName(temporary, "__data");
        // Each pass reads the file back and writes it again up to 4096 bytes longer, so a kill can
        // land on many partial states: 24000 bytes take six passes.
        for (size_t at = 0; at < data.size(); at += 4096)
        {
            std::string piece;
            ReadStringFromFile(&piece, dataPath);
            piece += data.substr(at, 4096);
            ASSERT_TRUE(WriteCacheFileSynced(dataPath, piece.data(), piece.size()));
        }
        const size_t infoLength = Cache::WriteEntryInfo(temporary, {"__data"});
        ASSERT_NE(0u, infoLength);
        // The lock file has to go before the move, or it would become part of the stored item. The
        // size computed below then covers exactly the two files left.
        lock.Release();
        DeleteFileOrDirectory(AppendPathName(temporary, "__lock"));
        const SInt64 size = SInt64(infoLength + data.size());
        if (!cache.MakeRoom(size) || cache.GetAvailableSpace() < size)
        {
            DeleteFileOrDirectory(temporary);
            continue;
        }
        // The rename needs the cache folder as its parent, so it is created here, while the item's
        // own path below is only named.
        ASSERT_FALSE(cache.GetPath(std::string(), true).empty());
        const UInt8 noHash[16] = {};
        const std::string final = cache.GetPath(cache.GetEntryName(ItemURL(n), noHash), false);
        ASSERT_TRUE(Cache::MoveCacheFolder(temporary, final));
        cache.AddToIndex(final, UInt64(size));
        if (!toldOfFirstItem)
            std::ofstream(std::getenv("ORVEX_CACHE_KILL_WRITING"));
        toldOfFirstItem = true;
    }
}

TEST_F(CacheTest, AKilledWriterNeverLeavesATornItemOrAnOverfullCache)
{
    std::mt19937 random(20261230);
    std::uniform_int_distribution<int> pause(0, 60);
    int firstItem = 0;
    int wholeItemsSeen = 0;
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        // A new name for each round, so the file of an earlier child cannot end the wait too soon.
        const std::string writing = m_Folder.Path("writing" + std::to_string(round));
        ChildTestProcess child("CacheKillHelper.DISABLED_WritesItemsUntilKilled",
                               {"ORVEX_LIBRARY_PATH=" + m_Folder.Path("Library"),
                                "ORVEX_CACHE_KILL_FIRST_ITEM=" + std::to_string(firstItem),
                                "ORVEX_CACHE_KILL_WRITING=" + writing});
        ASSERT_TRUE(child.Started());
        // A random point of writing, evicting or moving, once the first item is in; every fourth
        // round, of starting as well.
        if (round % 4 != 0)
        {
            ASSERT_TRUE(child.WaitForFile(writing, 60)) << child.Output();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40 + pause(random)));
        child.Kill(SIGKILL);
        ASSERT_TRUE(child.Wait(60));
        // A child that failed an assertion would have exited by itself; the signal shows that it
        // was still running when killed.
        ASSERT_EQ(SIGKILL, child.TerminatingSignal()) << child.Output();
        // The Library folder is kept across rounds, so the numbers jump by 1000: a repeated item
        // could meet its own folder, and MoveCacheFolder would refuse it.
        firstItem += 1000;

        // The next start: leftovers go, and every indexed item is whole.
        CleanupTemporaryCacheFolders();
        std::set<std::string> temporaries;
        GetFolderContentsAtPath(GetCachePath("Temp", false), 0, temporaries);
        // The child's locks ended with its process, so even the folder it was writing is free to
        // delete.
        EXPECT_TRUE(temporaries.empty());
        Cache cache;
        Scan(cache, kKillTestCap);
        // The scan itself evicts nothing, so this checks that the child kept the limit up to its
        // death.
        EXPECT_LE(cache.GetBytesUsed(), kKillTestCap);
        for (const Cache::Item& item : cache.GetItems())
        {
            std::vector<std::string> names;
            ASSERT_TRUE(Cache::ReadEntryInfo(item.path, nullptr, &names)) << item.path;
            EXPECT_EQ(std::vector<std::string>{"__data"}, names);
            std::string data;
            ASSERT_TRUE(ReadStringFromFile(&data, AppendPathName(item.path, "__data")));
            ASSERT_GE(data.size(), 4u);
            int n = 0;
            // The first four bytes name the item, which lets the whole content and the folder name
            // be computed again and compared.
            std::memcpy(&n, data.data(), 4);
            EXPECT_EQ(ItemData(n), data) << item.path;
            EXPECT_EQ(cache.GetEntryName(ItemURL(n), kNoHash), GetLastPathNameComponent(item.path));
            ++wholeItemsSeen;
        }
    }
    // The child got far enough, often enough, to leave items behind.
    EXPECT_GT(wholeItemsSeen, 0);
}
