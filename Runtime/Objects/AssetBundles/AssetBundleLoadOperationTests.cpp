/*
 * Exercises bundle loading end to end, from the first byte fed to the unloaded bundle.
 * SerializedFileBytes makes the contents of a node, ArchiveBytes packs nodes into an archive, and
 * Stream pushes that archive through FeedData and FinishData in small pieces. A test then calls
 * IntegrateMainThread itself, standing in for the preload manager, and checks the result code, the
 * message and what is visible under "archive:/" or in the cache. Options such as the cache key or
 * the converter's thread are set before the first byte is fed. The caching manager is shared
 * between tests, so the tests that change its settings set them again at their end.
 */
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Archive/Compressor.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Hashing/CRC32.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Paths/PathNameUtility.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleManager.h"
#include "Runtime/Objects/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace AssetBundleLoadTests
{
// A namespace-scope initialiser runs before main, so the environment is registered before
// googletest starts running tests.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// One entry of a test archive. The flags go to the writer unchanged: the tests pass
// kArchiveNodeSerializedFile for a node to be loaded as a serialized file and 0 for plain data.
struct Node
{
    std::string path;
    std::string bytes;
    UInt32 flags;
};

// An LZ4 archive of the nodes, as the project's writer stores bundles; its uncompressed CRC.
std::string ArchiveBytes(const std::string& folder, const std::vector<Node>& nodes, UInt32* crc = nullptr)
{
    // Calls with the same folder write to the same path, so callers get the bytes and not the
    // path: the damaged-download test builds two archives in one folder and uses both.
    const std::string path = AppendPathName(folder, "bundle.archive");
    ArchiveStorageWriter writer;
    UInt32 computed = 0;
    EXPECT_TRUE(writer.Begin(path.c_str(), true, false));
    EXPECT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 16384));
    // Node offsets count uncompressed bytes from the start of the data, in the order the nodes
    // were added. With nodes of 100 and 40 bytes the second is declared at offset 100 and the sum
    // ends at 140.
    UInt64 offset = 0;
    for (const Node& node : nodes)
    {
        EXPECT_TRUE(writer.AddData(node.bytes.data(), node.bytes.size()));
        EXPECT_TRUE(writer.AddNode(node.path.c_str(), node.flags, offset, node.bytes.size()));
        offset += node.bytes.size();
    }
    EXPECT_TRUE(writer.Finish(&computed));
    if (crc != nullptr)
        *crc = computed;
    std::string bytes;
    EXPECT_TRUE(ReadStringFromFile(&bytes, path));
    return bytes;
}

// The fixed seed gives the same text on every run. The index stays within the first 12 characters
// of the literal, nine of them distinct, so the text compresses but does not shrink to almost
// nothing as a repeated byte would. The streaming test needs that, because it feeds 400 bytes and
// still expects data to follow.
std::string Noise(size_t size)
{
    std::mt19937 random(11);
    std::string text;
    while (text.size() < size)
        text += "tile map marker "[random() % 12];
    return text;
}

// A serialized file of one test asset, as a bundle's main file; with a runtime mark of 0 or more,
// also a stored bundle object named "stored" with that mark at local identifier 1.
std::string SerializedFileBytes(const std::string& folder, const std::string& name, int storedMark = -1)
{
    SerializedTestAsset* asset = SerializedTestAsset::Make(5, "five");
    SerializedFileWriter writer(name, SerializedFileLayout());
    // Identifier 2 leaves 1 free for the stored bundle object, which a later test looks up by that
    // number.
    writer.AddObject(*asset, 2);
    AssetBundle* stored = nullptr;
    // A mark of 0 still writes a bundle object. Only a negative mark leaves it out, so "marked 0"
    // and "no stored object" are separate cases for the compatibility check.
    if (storedMark >= 0)
    {
        stored =
            static_cast<AssetBundle*>(Object::Produce(ClassID(AssetBundle), 0, kMemBaseObject, kCreateObjectDefault));
        stored->SetAssetBundleName("stored");
        stored->SetRuntimeCompatibility(UInt32(storedMark));
        writer.AddObject(*stored, 1);
    }
    const std::string path = AppendPathName(folder, name + ".written");
    EXPECT_TRUE(writer.Write(path)) << writer.GetError();
    DestroySingleObject(asset);
    if (stored != nullptr)
        DestroySingleObject(stored);
    std::string bytes;
    EXPECT_TRUE(ReadStringFromFile(&bytes, path));
    return bytes;
}

// An archive whose one serialized node is `blocks` LZMA blocks of 16 MiB of zeros, the same
// compressed bytes each time: some 2.4 KB a block, so 128 blocks (2 GiB of data) take 305 KB.
std::string ZeroBomb(UInt32 blocks)
{
    // 16u << 20 is 16777216 bytes, so 128 blocks declare 2147483648 bytes, the figure the refusal
    // message is expected to quote.
    const UInt32 kBlockSize = 16u << 20;
    std::vector<UInt8> zeros(kBlockSize, 0);
    ICompressor* lzma = CreateCompressor(kCompressionLzma, kMemTempAlloc);
    std::vector<UInt8> packed(lzma->GetMaxCompressedSize(zeros.size()));
    // Compress takes the buffer's capacity in packedSize and leaves the actual compressed size
    // there. The block table, the total size and the final copy all depend on that second value.
    size_t packedSize = packed.size();
    EXPECT_TRUE(lzma->Compress(zeros.data(), zeros.size(), packed.data(), &packedSize, 1));
    ORVEX_DELETE(lzma, kMemTempAlloc);

    ArchiveBlocksInfo info;
    // Each entry describes the same compressed bytes, which are appended once per entry at the
    // end, so the table and the data have to use the same block count.
    for (UInt32 i = 0; i < blocks; ++i)
        info.blocks.push_back({kBlockSize, UInt32(packedSize), UInt16(kCompressionLzma)});
    dynamic_array<ArchiveNode> nodes(kMemTempAlloc);
    // The count is widened before it is multiplied. In 32 bits, 256 blocks of 16 MiB would already
    // wrap to 0.
    nodes.push_back({0, UInt64(blocks) * kBlockSize, kArchiveNodeSerializedFile, CoreString("CAB-bomb")});
    dynamic_array<UInt8> infoBytes(kMemTempAlloc);
    // The blocks info is serialized before the header is filled in, because the header records its
    // size. Equal compressed and uncompressed sizes mean it is stored as it is.
    WriteArchiveBlocksInfo(info, &nodes, infoBytes);
    ArchiveHeader header;
    header.flags = kArchiveDirectoryInBlocksInfo;
    header.compressedBlocksInfoSize = header.uncompressedBlocksInfoSize = UInt32(infoBytes.size());
    // The total is the header, the blocks info and every copy of the packed block. It has to match
    // the number of bytes appended below.
    header.totalSize = ArchiveHeaderSize(header) + infoBytes.size() + UInt64(blocks) * packedSize;
    dynamic_array<UInt8> headerBytes(kMemTempAlloc);
    WriteArchiveHeader(header, headerBytes);
    std::string bytes(headerBytes.begin(), headerBytes.end());
    bytes.append(infoBytes.begin(), infoBytes.end());
    for (UInt32 i = 0; i < blocks; ++i)
        bytes.append(packed.begin(), packed.begin() + packedSize);
    return bytes;
}

typedef AssetBundleLoadFromStreamAsyncOperation StreamLoad;

// The operation's destructor is protected, so a load lives on the heap and is given up with
// Release(), never with delete or by leaving a scope.
StreamLoad* NewLoad(const std::string& name)
{
    return ORVEX_NEW(StreamLoad, kMemNewDelete)(name);
}

// Feeds the bytes in small chunks; answers FinishData's answer (false when feeding refused).
bool Stream(StreamLoad& load, const std::string& bytes, size_t chunk = 97)
{
    for (size_t at = 0; at < bytes.size(); at += chunk)
    {
        // The last piece is cut to what is left: 200 bytes in chunks of 97 go in as 97, 97 and 6.
        // An empty string feeds nothing and goes straight to FinishData.
        if (!load.FeedData(bytes.data() + at, std::min(chunk, bytes.size() - at)))
            return false;
    }
    return load.FinishData();
}

// Gives every test its own Library folder, serialized test classes and persistent manager, so
// files opened or cached by one test are not found by the next.
class BundleLoadTest : public ::testing::Test
{
protected:
    void SetUp() override { OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path("Library")); }
    void TearDown() override { OverrideApplicationFolderPath(ApplicationFolder::kLibrary, std::string()); }

    // Members are destroyed in reverse order, so the folder, declared first, outlives the
    // persistent manager that may have files in it open.
    TestTemporaryFolder m_Folder;
    ScopedSerializedTestClasses m_Classes;
    ScopedPersistentManager m_Persistent;
};
} // namespace AssetBundleLoadTests

using namespace AssetBundleLoadTests;

// Pure string rules, so no fixture is needed. "BuildPlayer-Level.sharedAssets" is mounted under
// its short name while the file keeps its extension, and "level0", which has none of the known
// prefixes, lands directly in the root.
TEST(AssetBundleMountPoints, FollowTheFirstNodesName)
{
    const struct
    {
        const char* node;
        const char* mountPoint;
        const char* file;
    } cases[] = {
        {"CAB-x", "archive:/CAB-x/", "archive:/CAB-x/CAB-x"},
        {"CustomAssetBundle-1", "archive:/CustomAssetBundle-1/", "archive:/CustomAssetBundle-1/CustomAssetBundle-1"},
        {"BuildPlayer-Level.sharedAssets", "archive:/BuildPlayer-Level/",
         "archive:/BuildPlayer-Level/BuildPlayer-Level.sharedAssets"},
        {"level0", "archive:/", "archive:/level0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.mountPoint, GetArchiveMountPoint(c.node));
        EXPECT_EQ(c.file, AppendPathName(GetArchiveMountPoint(c.node), c.node));
    }
    EXPECT_TRUE(IsSerializedFileNodeName("CAB-x"));
    EXPECT_TRUE(IsSerializedFileNodeName("level.sharedAssets"));
    EXPECT_TRUE(IsSerializedFileNodeName("shared.assets"));
    // The "CAB" prefix alone does not make a serialized file: with the extension ".resS" the same
    // name is turned down.
    EXPECT_FALSE(IsSerializedFileNodeName("CAB-x.resS"));
}

TEST_F(BundleLoadTest, AStreamInSmallChunksLandsInMemoryAndItsLockIsHeld)
{
    UInt32 crc = 0;
    const std::string bytes =
        ArchiveBytes(m_Folder.Path(), {{"CAB-x", Noise(50000), kArchiveNodeSerializedFile}}, &crc);
    StreamLoad* load = NewLoad("https://127.0.0.1/x.bundle");
    load->SetExpectedCRC(crc);
    // Two feeds of 200 bytes have to be enough for the header and the directory, since the target
    // folder is read right after them.
    ASSERT_TRUE(load->FeedData(bytes.data(), 200));
    ASSERT_TRUE(load->FeedData(bytes.data() + 200, 200));
    const std::string folder = load->GetDataPath();
    // A find result of 0 means the path starts with this text. Whatever follows it is left open,
    // because the folder is a fresh one.
    EXPECT_EQ(0u, folder.find("mem:/CAB-x")) << folder;
    EXPECT_TRUE(IsFileCreated(AppendPathName(folder, "__lock")));
    EXPECT_TRUE(IsFileOrDirectoryInUse(AppendPathName(folder, "__lock")));
    // Goes on exactly at byte 400, where the two feeds above stopped. A gap or an overlap would
    // corrupt the archive.
    ASSERT_TRUE(Stream(*load, bytes.substr(400)));
    EXPECT_GT(GetFileLength(AppendPathName(folder, "__data")), 0u);
    EXPECT_EQ(0, load->GetResult());
    EXPECT_FALSE(load->IsDataCached());
    // Fed again after the end: refused.
    EXPECT_FALSE(load->FeedData("x", 1));
    load->Release();
    // The memory folder goes with the load.
    EXPECT_FALSE(IsDirectoryCreated(folder));
}

// Runs each kind of bad download through the same steps. Stream answers false both for a refused
// feed and for a failed finish, so the table fixes the result code and message but not the moment
// of failure.
TEST_F(BundleLoadTest, DamagedDownloadsEndWithTheirResult)
{
    UInt32 crc = 0;
    const std::string good = ArchiveBytes(m_Folder.Path(), {{"CAB-y", Noise(30000), kArchiveNodeSerializedFile}}, &crc);
    const std::string noSerialized = ArchiveBytes(m_Folder.Path(), {{"CAB-y.resS", Noise(3000), 0}});
    const struct
    {
        const char* what;
        std::string bytes;
        UInt32 crc;
        int code;
        std::string message;
    } cases[] = {
        {"wrong CRC", good, crc ^ 1, kAssetBundleLoadInvalidCRC,
         FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle 'name'", crc ^ 1,
                      crc)},
        {"truncated", good.substr(0, good.size() / 2), 0, kAssetBundleLoadDecompressFailure,
         "Failed to decompress data for the AssetBundle 'name'."},
        {"no archive", std::string(4000, 'h'), 0, kAssetBundleLoadDecompressFailure,
         "Failed to decompress data for the AssetBundle 'name'."},
        {"no serialized node", noSerialized, 0, kAssetBundleLoadNotABundle,
         "The 'name' file is not a valid AssetBundle."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        StreamLoad* load = NewLoad("name");
        load->SetExpectedCRC(c.crc);
        // With a key set, a good download would have entered the cache. Without it the check at
        // the end of the loop would pass for the wrong reason.
        load->SetCacheKey("key");
        EXPECT_FALSE(Stream(*load, c.bytes));
        EXPECT_EQ(c.code, load->GetResult());
        EXPECT_EQ(c.message, load->GetResultMessage());
        // A later failure never replaces the first result.
        load->SetResult(kAssetBundleLoadReadFailure);
        EXPECT_EQ(c.code, load->GetResult());
        {
            LogCapture log;
            log.ExpectError(c.message);
            // Integrating a failed load logs the message stored with its first result, so the
            // stream phase's error surfaces on the main thread.
            load->IntegrateMainThread();
        }
        load->Release();
        // Nothing entered the cache.
        std::set<std::string> entries;
        // A cache entry is a folder, so only directories count here; other files in the cache's
        // folder are no failure.
        GetFolderContentsAtPath(GetCachePath("Shared", false), 0, entries);
        for (const std::string& entry : entries)
            EXPECT_FALSE(IsDirectoryCreated(entry)) << entry;
    }
}

// Integrates one archive three times: refused for compatibility, loaded with the checks off, and
// refused because its files are already loaded. Each step relies on the mounts the step before it
// left or undid.
TEST_F(BundleLoadTest, ABundleLoadsOnceAndItsFilesCannotLoadTwice)
{
    const std::string bytes = ArchiveBytes(
        m_Folder.Path(), {{"CAB-main", SerializedFileBytes(m_Folder.Path(), "CAB-main"), kArchiveNodeSerializedFile}});
    StreamLoad* first = NewLoad("first");
    ASSERT_TRUE(Stream(*first, bytes));

    // Without a stored bundle object the bundle is not marked for this runtime.
    {
        LogCapture log;
        const char* message =
            "The AssetBundle 'first' could not be loaded because it is not compatible with this newer "
            "version of the Orvex runtime. Rebuild the AssetBundle to fix this error.";
        log.ExpectError(message);
        first->IntegrateMainThread();
        EXPECT_EQ(kAssetBundleLoadIncompatible, first->GetResult());
        EXPECT_EQ(0, first->GetResultBundle());
    }
    // The refused load must leave nothing mounted, or the next load of the same archive would be
    // taken for a duplicate.
    EXPECT_FALSE(IsFileCreated("archive:/CAB-main/CAB-main"));
    first->Release();

    StreamLoad* load = NewLoad("checked off");
    load->DisableCompatibilityChecks();
    ASSERT_TRUE(Stream(*load, bytes));
    load->IntegrateMainThread();
    ASSERT_EQ(0, load->GetResult()) << load->GetResultMessage();
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetResultBundle()));
    ASSERT_NE(nullptr, bundle);
    EXPECT_TRUE(IsFileCreated("archive:/CAB-main/CAB-main"));
    EXPECT_EQ(std::vector<std::string>{"archive:/CAB-main/CAB-main"}, bundle->GetSerializedFiles());

    // The same files again: code 7, the loaded bundle untouched.
    StreamLoad* again = NewLoad("again");
    again->DisableCompatibilityChecks();
    // Streaming the same archive again succeeds, because each load has its own folder. The clash
    // shows only at integration, where both want the same mount point.
    ASSERT_TRUE(Stream(*again, bytes));
    {
        LogCapture log;
        log.ExpectError("The AssetBundle 'again' can't be loaded because another AssetBundle with the same files is "
                        "already loaded.");
        again->IntegrateMainThread();
    }
    EXPECT_EQ(kAssetBundleLoadAlreadyLoaded, again->GetResult());
    // The path belongs to the first bundle, so the failed load's clean-up must not unmount it.
    EXPECT_TRUE(IsFileCreated("archive:/CAB-main/CAB-main"));
    again->Release();

    // Unloading the bundle takes the mounted files away even though the load that produced it is
    // still held.
    UnloadAssetBundle(bundle, true);
    EXPECT_FALSE(IsFileCreated("archive:/CAB-main/CAB-main"));
    load->Release();
}

TEST_F(BundleLoadTest, AStoredBundleObjectMarkedForThisRuntimeLoadsWithTheChecksOn)
{
    const struct
    {
        // Both marks write a stored bundle object, so the refusal of mark 0 comes from the mark's
        // value and not from a missing object.
        int mark;
        bool loads;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mark);
        const std::string bytes = ArchiveBytes(
            m_Folder.Path(),
            {{"CAB-stored", SerializedFileBytes(m_Folder.Path(), "CAB-stored", c.mark), kArchiveNodeSerializedFile}});
        StreamLoad* load = NewLoad("stored");
        ASSERT_TRUE(Stream(*load, bytes));
        LogCapture log;
        if (!c.loads)
            log.ExpectError("The AssetBundle 'stored' could not be loaded because it is not compatible with this newer "
                            "version of the Orvex runtime. Rebuild the AssetBundle to fix this error.");
        load->IntegrateMainThread();
        if (c.loads)
        {
            ASSERT_EQ(0, load->GetResult()) << load->GetResultMessage();
            AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(load->GetResultBundle()));
            ASSERT_NE(nullptr, bundle);
            // The stored object itself, read from the bundle's main file and registered by its name.
            EXPECT_EQ(1u, bundle->GetRuntimeCompatibility());
            EXPECT_EQ(bundle->GetInstanceID(),
                      GetPersistentManager()->GetInstanceIDOfFileObject("archive:/CAB-stored/CAB-stored", 1));
            EXPECT_EQ(bundle, GetAssetBundleManager().FindAssetBundleByName("stored"));
            UnloadAssetBundle(bundle, true);
            EXPECT_EQ(nullptr, GetAssetBundleManager().FindAssetBundleByName("stored"));
        }
        else
        {
            EXPECT_EQ(kAssetBundleLoadIncompatible, load->GetResult());
            EXPECT_EQ(0, load->GetResultBundle());
        }
        // Holds for both cases: after a load the unload has unmounted the archive, after a refusal
        // the integration has.
        EXPECT_FALSE(IsFileCreated("archive:/CAB-stored/CAB-stored"));
        load->Release();
    }
}

TEST_F(BundleLoadTest, AFileThatCannotLoadUndoesTheMount)
{
    // The first file loads, the second is no serialized file: both are unloaded, the archive unmounted.
    const std::string bytes = ArchiveBytes(
        m_Folder.Path(), {{"CAB-two", SerializedFileBytes(m_Folder.Path(), "CAB-two"), kArchiveNodeSerializedFile},
                          {"CAB-two-b", Noise(2000), kArchiveNodeSerializedFile}});
    StreamLoad* load = NewLoad("two");
    load->DisableCompatibilityChecks();
    // The stream phase succeeds although the second node is only noise, as node contents are first
    // parsed at integration.
    ASSERT_TRUE(Stream(*load, bytes));
    {
        LogCapture log;
        log.ExpectError("The AssetBundle 'two' can't be loaded because it was not built with the right version or "
                        "build target.");
        load->IntegrateMainThread();
    }
    // The code is the same as for a failed compatibility check, but here it arises with the checks
    // off. Only the message tells the two apart.
    EXPECT_EQ(kAssetBundleLoadIncompatible, load->GetResult());
    EXPECT_FALSE(IsFileCreated("archive:/CAB-two/CAB-two"));
    // Asks the persistent manager as well as the file system: the first file had been loaded, so
    // it has to be closed and not merely hidden by the unmount.
    EXPECT_FALSE(GetPersistentManager()->IsFileOpen("archive:/CAB-two/CAB-two"));
    load->Release();
}

TEST_F(BundleLoadTest, ACachedDownloadBecomesALockedCacheEntry)
{
    const std::string bytes = ArchiveBytes(
        m_Folder.Path(), {{"CAB-c", SerializedFileBytes(m_Folder.Path(), "CAB-c"), kArchiveNodeSerializedFile}});
    CachingManager& caching = GetCachingManager();
    caching.SetCurrentCache("Shared", LLONG_MAX, 0);
    Cache& cache = caching.GetCurrentCache();
    // The index has to be complete before the item count and the bytes used are compared below.
    cache.WaitForIndex();
    const UInt8 noHash[16] = {};
    const std::string key = cache.GetEntryName("https://127.0.0.1/c.bundle?v=2", noHash);
    StreamLoad* load = NewLoad("cached");
    // The key has to be set before the first byte, because the folder for the data is chosen while
    // the stream is being fed.
    load->SetCacheKey(key);
    load->DisableCompatibilityChecks();
    ASSERT_TRUE(Stream(*load, bytes));
    const std::string entry = cache.GetPath(key, false);
    // After FinishData the data path names the final cache entry and no longer the temporary
    // folder the download was written to.
    EXPECT_EQ(entry, load->GetDataPath());
    EXPECT_TRUE(load->IsDataCached());
    EXPECT_FALSE(IsFileCreated(AppendPathName(entry, "__lock")));
    std::string info;
    ASSERT_TRUE(ReadStringFromFile(&info, AppendPathName(entry, "__info")));
    EXPECT_EQ(0u, info.find("-1\n"));
    EXPECT_NE(std::string::npos, info.find("\n1\n__data\n"));
    ASSERT_EQ(1u, cache.GetItems().size());
    // The bytes used cover the whole folder, the "__info" file included, not just "__data".
    EXPECT_EQ(SInt64(GetFolderSize(entry)), cache.GetBytesUsed());

    // In use while loaded: eviction passes it by.
    EXPECT_FALSE(cache.FreeSpace(LLONG_MAX));
    EXPECT_TRUE(IsDirectoryCreated(entry));
    load->IntegrateMainThread();
    ASSERT_EQ(0, load->GetResult()) << load->GetResultMessage();
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(load->GetResultBundle())), true);
    load->Release();

    // Asked again, the bundle comes from the cache entry, which is locked again while it is loaded.
    StreamLoad* again = NewLoad("from the cache");
    again->DisableCompatibilityChecks();
    // A key that is not found answers false without setting a result code. The same load can
    // therefore go on to open the right key and still end with result 0.
    EXPECT_FALSE(again->OpenCachedEntry("no-such-key"));
    ASSERT_TRUE(again->OpenCachedEntry(key));
    EXPECT_EQ(entry, again->GetDataPath());
    EXPECT_FALSE(cache.FreeSpace(LLONG_MAX));
    again->IntegrateMainThread();
    ASSERT_EQ(0, again->GetResult()) << again->GetResultMessage();
    EXPECT_TRUE(IsFileCreated("archive:/CAB-c/CAB-c"));
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(again->GetResultBundle())), true);
    again->Release();
    // Both loads have been released, so nothing holds the entry any more and the eviction that
    // failed twice above now removes it.
    EXPECT_TRUE(cache.FreeSpace(LLONG_MAX - 1));
    EXPECT_FALSE(IsDirectoryCreated(entry));
    // The caching manager outlives this test while the fixture's folder does not, so it is set up
    // afresh.
    caching.Initialize();
}

TEST_F(BundleLoadTest, ABundleDeclaringMoreDataThanAcceptedIsRefusedBeforeItIsExpanded)
{
    const std::string bomb = ZeroBomb(128);
    EXPECT_LT(bomb.size(), 320u * 1024);
    CachingManager& caching = GetCachingManager();
    // The message checked below spells out the limit, so the default must be in force. It is
    // 536870912 bytes, a quarter of the 2147483648 the archive declares.
    ASSERT_EQ(CachingManager::kDefaultMaximumBundleDataSize, caching.GetMaximumBundleDataSize());
    StreamLoad* load = NewLoad("bomb");
    // The whole download at once, converted as it is fed: refused at its header.
    EXPECT_FALSE(load->FeedData(bomb.data(), bomb.size()));
    EXPECT_EQ(kAssetBundleLoadDecompressFailure, load->GetResult());
    EXPECT_EQ("The AssetBundle 'bomb' declares 2147483648 bytes of data, more than the 536870912 bytes a bundle may "
              "hold. Will not load it.",
              load->GetResultMessage());
    EXPECT_EQ(0.0F, load->GetProgress()) << "nothing was expanded";
    EXPECT_TRUE(load->GetDataPath().empty()) << "nowhere to store it was made";
    {
        LogCapture log;
        log.ExpectError(load->GetResultMessage());
        load->IntegrateMainThread();
    }
    load->Release();

    // A caller that accepts it gets the size through to the converter.
    caching.SetMaximumBundleDataSize(UInt64(4) << 30);
    StreamLoad* accepted = NewLoad("accepted bomb");
    // The first 2000 bytes already hold the header and the directory, which is all GetDataSize
    // needs to report 2 GiB. The load is then released unfinished, so the data is never expanded
    // in full.
    EXPECT_TRUE(accepted->FeedData(bomb.data(), 2000));
    EXPECT_EQ(UInt64(2) << 30, accepted->GetDataSize());
    accepted->Release();
    caching.SetMaximumBundleDataSize(CachingManager::kDefaultMaximumBundleDataSize);
}

TEST_F(BundleLoadTest, ReleasingALoadWhileItConvertsReturnsAtOnce)
{
    // Converting all of it takes seconds; releasing the load part way must not wait for that.
#if defined(ORVEX_SANITIZER_BUILD)
    const double kBoundMs = 250; // the sanitizers slow each slice of the decoding down
#else
    const double kBoundMs = 50;
#endif
    const std::string bomb = ZeroBomb(128);
    // Under the default limit this archive would be refused at its header and there would be no
    // conversion to interrupt.
    GetCachingManager().SetMaximumBundleDataSize(UInt64(4) << 30);
    StreamLoad* load = NewLoad("released while converting");
    // Set before feeding, so that FeedData returns while the converter is still working. On the
    // feeding thread the whole conversion would be over before Release could be timed.
    load->SetConverterOnOwnThread(true);
    ASSERT_TRUE(load->FeedData(bomb.data(), bomb.size()));
    // The deadline keeps a stalled conversion from hanging the test: the wait ends after 30
    // seconds and the assertion on the progress fails instead.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (load->GetProgress() < 0.05F && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read once, so the assertions and the printed line agree while the converter moves on. A
    // value below 1 shows that work was still left when the release began.
    const float progress = load->GetProgress();
    ASSERT_GE(progress, 0.05F);
    ASSERT_LT(progress, 1.0F);
    // Copied before the release, after which the load may no longer be touched.
    const std::string folder = load->GetDataPath();
    const auto start = std::chrono::steady_clock::now();
    load->Release();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ release  ] at %.0f%% of the conversion, Release() returned after %.1f ms (bound %.0f ms)\n",
                progress * 100, ms, kBoundMs);
    EXPECT_LT(ms, kBoundMs);
    EXPECT_FALSE(IsDirectoryCreated(folder));
    GetCachingManager().SetMaximumBundleDataSize(CachingManager::kDefaultMaximumBundleDataSize);
}
