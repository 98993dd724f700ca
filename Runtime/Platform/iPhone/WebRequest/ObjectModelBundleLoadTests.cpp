/*
 * Runs real bundle downloads against a loopback HTTP server and checks what gets loaded, refused,
 * cached and evicted. WriteBundle puts an archive into the server's folder, HashOfServedFile
 * computes the hash a caller would give for it, and the fixture's Download drives the request,
 * including the main-thread step, until it is done. The tests then look at the request's error
 * text, the loaded objects and the cache folder. The library folder, the trusted certificate and
 * the installed load hooks are process-wide, so the fixture sets them before each test and resets
 * them afterwards.
 */
#include "Runtime/Platform/iPhone/WebRequest/ObjectModelBundleLoad.h"

#include "Platform/Foundation/ApplicationFolders.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Modules/StreamedBundlePump.h"
#include "Runtime/Objects/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/AssetBundles/AssetBundleCache.h"
#include "Runtime/Objects/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Objects/AssetBundles/AssetBundleUnload.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Runtime/Platform/iPhone/WebConnection/URLConnection.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace ObjectModelBundleLoadTests
{
// Initialising this constant registers the environment during static initialisation, before gtest
// starts running tests.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Polls about once per millisecond for up to 20000 rounds, so a condition that never holds fails
// after roughly 20 seconds or more instead of hanging the run. The condition is tested before the
// first sleep, so one that already holds costs no wait.
bool WaitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 20000; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The content hash a caller gives for the file: the first 16 bytes of its SHA-256.
struct ContentHash
{
    // The zeros matter twice: HashOfServedFile ORs its bytes into them, and an untouched
    // ContentHash is what the loader takes as no hash given.
    UInt32 words[4] = {0, 0, 0, 0};
};

// Reads the file from the server's folder, so the bundle has to be written first. The packing is
// the inverse of the loader's HashBytes: digest bytes 01 02 03 04 become the word 0x01020304, and
// byte 5 goes into word 1 shifted left by 16.
ContentHash HashOfServedFile(const std::string& name)
{
    std::string bytes;
    EXPECT_TRUE(ReadStringFromFile(&bytes, LoopbackHTTPServer::Get().RootFolder() + "/" + name));
    UInt8 digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(1, EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr));
    ContentHash hash;
    for (int i = 0; i < 16; ++i)
        hash.words[i / 4] |= UInt32(digest[i]) << (24 - 8 * (i % 4));
    return hash;
}

// A bundle archive of one serialized file holding a bundle object marked for this runtime at local
// identifier 1 and a test asset (value 5) at 2, written by the project's own writers into the
// server's folder; answers its CRC.
UInt32 WriteBundle(const std::string& folder, const std::string& name, const std::string& node)
{
    SerializedTestAsset* asset = SerializedTestAsset::Make(5, "five");
    AssetBundle* stored =
        static_cast<AssetBundle*>(Object::Produce(ClassID(AssetBundle), 0, kMemBaseObject, kCreateObjectDefault));
    SerializedFileWriter fileWriter(node, SerializedFileLayout());
    fileWriter.AddObject(*stored, 1);
    fileWriter.AddObject(*asset, 2);
    // The serialized file is only an intermediate step: it is written to the test's own folder,
    // read back and packed into the archive, which alone goes into the server's folder.
    const std::string filePath = folder + "/" + node + ".written";
    EXPECT_TRUE(fileWriter.Write(filePath)) << fileWriter.GetError();
    // Both objects are destroyed once they are on disk, so an asset that a test finds later was
    // loaded from the bundle and is not this instance.
    DestroySingleObject(asset);
    DestroySingleObject(stored);
    std::string file;
    EXPECT_TRUE(ReadStringFromFile(&file, filePath));

    ArchiveStorageWriter writer;
    UInt32 crc = 0;
    const std::string path = LoopbackHTTPServer::Get().RootFolder() + "/" + name;
    EXPECT_TRUE(writer.Begin(path.c_str(), true, false));
    EXPECT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 16384));
    EXPECT_TRUE(writer.AddData(file.data(), file.size()));
    // The single node spans the whole data, from offset 0 to the file's size. Its name becomes
    // part of the path the tests look up, as in "archive:/CAB-web/CAB-web".
    EXPECT_TRUE(writer.AddNode(node.c_str(), kArchiveNodeSerializedFile, 0, file.size()));
    EXPECT_TRUE(writer.Finish(&crc));
    return crc;
}

// Without further arguments the request gives no CRC and does not ask for caching; the content
// hash has no default, as the loader refuses a bundle without one.
WWWBundleRequest BundleRequest(const ContentHash& hash, UInt32 crc = 0, bool cached = false)
{
    WWWBundleRequest bundle;
    bundle.assetBundle = true;
    bundle.cacheRequest = cached;
    bundle.crc = crc;
    for (int i = 0; i < 4; ++i)
        bundle.hash[i] = hash.words[i];
    return bundle;
}

class BundleDownloadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Moves the library folder into the test's temporary folder, so that files written below
        // it do not outlive the test.
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, m_Folder.Path("Library"));
        // The loader takes only https URLs, so the connection has to trust the loopback server's
        // certificate before a bundle can arrive at all.
        SetURLConnectionTrustedCertificates(LoopbackHTTPServer::Get().CertificatePath());
        InstallObjectModelBundleLoads();
    }
    void TearDown() override
    {
        // Takes back what InstallObjectModelBundleLoads registered, so later tests do not get this
        // loader or its cache probe.
        SetAssetBundleStreamLoadFactory(nullptr);
        SetCachedBundleProbe(nullptr);
        OverrideApplicationFolderPath(ApplicationFolder::kLibrary, std::string());
        // Later tests expect the loopback certificate untrusted again.
        SetURLConnectionTrustedCertificates("");
    }

    // Downloads the https URL of the path (or the URL itself) as a bundle and runs the frame that
    // integrates it. The compatibility checks stay on.
    WWW* Download(const std::string& path, const WWWBundleRequest& request)
    {
        // A path such as "/file?name=web.bundle" is completed to the server's https URL, while
        // anything not starting with a slash is used unchanged; that is how a test can ask for
        // plain http. The path must not be empty.
        const std::string url = path[0] == '/' ? LoopbackHTTPServer::Get().SecureURL(path) : path;
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), request);
        // A successful transfer stops at "download complete", because the bundle still needs the
        // main thread, while a failed one may go straight to done. Waiting for only the first
        // state could time out on failures.
        EXPECT_TRUE(WaitFor([&] { return www->IsDownloadComplete() || www->IsDone(); }));
        // Stands in for the player's frame: the bundle is integrated here, on the test's thread,
        // and only then can the request become done. The caller has to release the request that is
        // returned.
        PumpStreamedBundles();
        EXPECT_TRUE(WaitFor([&] { return www->IsDone(); }));
        return www;
    }

    // Members are destroyed in reverse order, so the folder goes last, after the persistent
    // manager and the test classes declared below it.
    TestTemporaryFolder m_Folder;
    ScopedSerializedTestClasses m_Classes;
    ScopedPersistentManager m_Persistent;
};
} // namespace ObjectModelBundleLoadTests

using namespace ObjectModelBundleLoadTests;

TEST_F(BundleDownloadTest, ADownloadedBundleLoadsAndItsAssetsCanBeHad)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    const UInt32 crc = WriteBundle(m_Folder.Path(), "web.bundle", "CAB-web");
    WWW* www = Download("/file?name=web.bundle&chunk=1000", BundleRequest(HashOfServedFile("web.bundle"), crc));
    ASSERT_EQ(nullptr, www->GetError()) << www->GetError();
    StreamedBundleDownload* stream = www->GetStream();
    ASSERT_NE(nullptr, stream);
    // The cast holds because SetUp installed the factory that creates ObjectModelBundleLoad
    // objects.
    AssetBundleLoadFromStreamAsyncOperation& operation =
        static_cast<ObjectModelBundleLoad*>(stream->GetLoad())->GetOperation();
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(operation.GetResultBundle()));
    ASSERT_NE(nullptr, bundle);

    PPtr<SerializedTestAsset> asset;
    // Local identifier 2 is the test asset that WriteBundle stored. Resolving it by the archive's
    // path shows that the archive was mounted and its file registered, not just that the bytes
    // arrived.
    asset.SetInstanceID(GetPersistentManager()->GetInstanceIDOfFileObject("archive:/CAB-web/CAB-web", 2));
    ASSERT_NE(nullptr, static_cast<SerializedTestAsset*>(asset));
    EXPECT_EQ(5, asset->m_Value);
    EXPECT_EQ("five", asset->m_Text);

    // The bundle is unloaded explicitly, separately from releasing the request, so it does not
    // stay behind for the following tests.
    UnloadAssetBundle(bundle, true);
    www->Release();
}

TEST_F(BundleDownloadTest, AMisbehavingServerEndsTheLoadWithItsErrorAndCachesNothing)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    const UInt32 crc = WriteBundle(m_Folder.Path(), "bad.bundle", "CAB-bad");
    const ContentHash hash = HashOfServedFile("bad.bundle");
    // crc ^ 7 flips the lowest three bits, so it differs from the real checksum whatever that is.
    // The content hash in this case is right, so the load gets past the hash check and fails on
    // the CRC.
    const std::string wrongCRC =
        FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'", crc ^ 7, crc,
                     LoopbackHTTPServer::Get().SecureURL("/file?name=bad.bundle").c_str());
    const struct
    {
        const char* path;
        UInt32 crc;
        const char* expected; // part of the error text
    } cases[] = {
        {"/file?name=bad.bundle", crc ^ 7, wrongCRC.c_str()},
        {"/fault/truncated/file?name=bad.bundle", 0, ""},
        {"/fault/reset/file?name=bad.bundle", 0, ""},
        {"/file?name=missing.bundle", 0, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        LogCapture log;
        // Every case asks for caching; without that, an empty cache afterwards would prove
        // nothing.
        WWW* www = Download(c.path, BundleRequest(hash, c.crc, true));
        // A missing error ends the test here, before the null pointer could be made into a string
        // in the next check.
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_NE(std::string::npos, std::string(www->GetError()).find(c.expected)) << www->GetError();
        www->Release();
        std::set<std::string> entries;
        // A cache entry is a folder of its own, so only folders are counted as entries below;
        // plain files lying in the cache folder do not fail the test.
        GetFolderContentsAtPath(GetCachePath("Shared", false), 0, entries);
        for (const std::string& entry : entries)
            EXPECT_FALSE(IsDirectoryCreated(entry)) << entry;
    }
    // The player goes on: the next download loads.
    WWW* www = Download("/file?name=bad.bundle", BundleRequest(hash, crc));
    // The file, its hash and the URL are those of the first case; only the CRC is now the right
    // one. This shows that the failures left nothing behind that blocks a later load.
    EXPECT_EQ(nullptr, www->GetError());
    StreamedBundleDownload* stream = www->GetStream();
    ASSERT_NE(nullptr, stream);
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(
                          static_cast<ObjectModelBundleLoad*>(stream->GetLoad())->GetOperation().GetResultBundle())),
                      true);
    www->Release();
}

TEST_F(BundleDownloadTest, ABundleServedWithAnErrorStatusIsNeitherLoadedNorCached)
{
    // The server answers 404 and sends the right bundle as the page: the request fails, and the
    // bundle is not loaded behind it (nobody would unload it) nor stored in the cache.
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    const UInt32 crc = WriteBundle(m_Folder.Path(), "status.bundle", "CAB-status");
    const ContentHash hash = HashOfServedFile("status.bundle");
    // Hash and CRC are both right and caching is asked for, so the status is the only reason for
    // this bundle to be refused.
    WWW* failed = Download("/file?name=status.bundle&status=404", BundleRequest(hash, crc, true));
    ASSERT_NE(nullptr, failed->GetError());
    EXPECT_STREQ("Not Found", failed->GetError());
    // Without a stream there is no load object through which a bundle could be reached.
    EXPECT_EQ(nullptr, failed->GetStream());
    failed->Release();
    std::set<std::string> entries;
    GetFolderContentsAtPath(GetCachePath("Shared", false), 0, entries);
    // Stricter than looking for folders: nothing at all may lie in the cache folder. The message
    // reads the first entry, which is fine because gtest evaluates it only when the check fails,
    // that is, when there is one.
    EXPECT_TRUE(entries.empty()) << *entries.begin();

    // The same bundle served as it should be loads.
    WWW* www = Download("/file?name=status.bundle", BundleRequest(hash, crc));
    ASSERT_EQ(nullptr, www->GetError()) << www->GetError();
    StreamedBundleDownload* stream = www->GetStream();
    ASSERT_NE(nullptr, stream);
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::IDToPointer(static_cast<ObjectModelBundleLoad*>(stream->GetLoad())->GetOperation().GetResultBundle()));
    ASSERT_NE(nullptr, bundle);
    UnloadAssetBundle(bundle, true);
    www->Release();
}

TEST_F(BundleDownloadTest, OnlyAnHttpsBundleThatMatchesItsContentHashLoads)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    const UInt32 crc = WriteBundle(m_Folder.Path(), "pinned.bundle", "CAB-pinned");
    const ContentHash hash = HashOfServedFile("pinned.bundle");
    ContentHash wrong = hash;
    // Flips the lowest bit of the last word, which is the lowest bit of byte 15. The first 15
    // bytes still match, so a comparison that stopped short of the full 16 bytes would let this
    // case through.
    wrong.words[3] ^= 1;
    const std::string path = "/file?name=pinned.bundle";
    const std::string plain = LoopbackHTTPServer::Get().URL(path);
    const std::string secure = LoopbackHTTPServer::Get().SecureURL(path);
    // Each case breaks a single condition and keeps the others right, so the error text shows
    // which check refused it. For the wrong hash only the start of the message is compared, as the
    // rest contains both hashes in hex.
    const struct
    {
        const char* what;
        std::string url;
        ContentHash hash;
        std::string error;
    } cases[] = {
        {"plain http", plain, hash, "Will not load AssetBundle '" + plain + "': asset bundles load only over https."},
        {"no content hash", secure, ContentHash(),
         "Will not load AssetBundle '" + secure + "': no content hash was given for it."},
        {"another content hash", secure, wrong, "Hash Mismatch. Provided "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        // Cached requests: a refused bundle must not enter the cache (nor be served from it later).
        WWW* www = Download(c.url, BundleRequest(c.hash, crc, true));
        ASSERT_NE(nullptr, www->GetError());
        EXPECT_NE(std::string::npos, std::string(www->GetError()).find(c.error)) << www->GetError();
        // The archive must not have been mounted either: a refused bundle leaves no open file
        // under its name.
        EXPECT_FALSE(GetPersistentManager()->IsFileOpen("archive:/CAB-pinned/CAB-pinned"));
        www->Release();
        std::set<std::string> entries;
        GetFolderContentsAtPath(GetCachePath("Shared", false), 0, entries);
        for (const std::string& entry : entries)
            EXPECT_FALSE(IsDirectoryCreated(entry)) << entry;
    }
    // The right hash over https loads, with the compatibility checks on.
    WWW* www = Download(secure, BundleRequest(hash, crc, true));
    ASSERT_EQ(nullptr, www->GetError()) << www->GetError();
    AssetBundleLoadFromStreamAsyncOperation& operation =
        static_cast<ObjectModelBundleLoad*>(www->GetStream()->GetLoad())->GetOperation();
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(operation.GetResultBundle()));
    ASSERT_NE(nullptr, bundle);
    // The request asked for caching, and the bundle has to report that it was in fact stored.
    EXPECT_TRUE(bundle->IsDataCached());
    UnloadAssetBundle(bundle, true);
    www->Release();
}

TEST_F(BundleDownloadTest, ASecondRequestForACachedBundleIsServedFromTheCache)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    const UInt32 crc = WriteBundle(m_Folder.Path(), "cached.bundle", "CAB-cached");
    const std::string path = "/file?name=cached.bundle&chunk=3000";
    const ContentHash hash = HashOfServedFile("cached.bundle");
    // Fills the cache. The second request has to use the same URL and hash, because the entry's
    // name is made from these two; another query string would name another entry.
    WWW* first = Download(path, BundleRequest(hash, crc, true));
    ASSERT_EQ(nullptr, first->GetError()) << first->GetError();
    AssetBundleLoadFromStreamAsyncOperation& operation =
        static_cast<ObjectModelBundleLoad*>(first->GetStream()->GetLoad())->GetOperation();
    ASSERT_TRUE(operation.IsDataCached());
    // With the first bundle unloaded, the asset looked up at the end can only come from the second
    // load.
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(operation.GetResultBundle())), true);
    first->Release();

    // The server no longer has the file: only the cache can serve the second request.
    ASSERT_TRUE(DeleteFileOrDirectory(LoopbackHTTPServer::Get().RootFolder() + "/cached.bundle"));
    // The probe installed by SetUp finds the entry, no bytes are fed, and FinishFeeding opens the
    // cached entry instead of checking a digest.
    WWW* second = Download(path, BundleRequest(hash, crc, true));
    ASSERT_EQ(nullptr, second->GetError()) << second->GetError();
    EXPECT_EQ(2, second->GetType());
    EXPECT_TRUE(second->IsCached());
    AssetBundleLoadFromStreamAsyncOperation& cached =
        static_cast<ObjectModelBundleLoad*>(second->GetStream()->GetLoad())->GetOperation();
    AssetBundle* bundle = static_cast<AssetBundle*>(Object::IDToPointer(cached.GetResultBundle()));
    ASSERT_NE(nullptr, bundle);
    // A bundle opened from the cache reports itself as cached, just as one stored by its own
    // download does.
    EXPECT_TRUE(bundle->IsDataCached());
    PPtr<SerializedTestAsset> asset;
    asset.SetInstanceID(GetPersistentManager()->GetInstanceIDOfFileObject("archive:/CAB-cached/CAB-cached", 2));
    ASSERT_NE(nullptr, static_cast<SerializedTestAsset*>(asset));
    EXPECT_EQ(5, asset->m_Value);
    UnloadAssetBundle(bundle, true);
    second->Release();
}

TEST_F(BundleDownloadTest, ACacheCappedUnderTwoBundlesEvictsTheLeastRecentlyUsedOne)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    CachingManager& caching = GetCachingManager();
    // Starts with practically no size limit, so the first bundle is stored whatever its size; the
    // cap is set once that size is known.
    caching.SetCurrentCache("Shared", LLONG_MAX, 0);
    Cache& cache = caching.GetCurrentCache();
    cache.WaitForIndex();
    const UInt32 crcA = WriteBundle(m_Folder.Path(), "a.bundle", "CAB-a");
    const UInt32 crcB = WriteBundle(m_Folder.Path(), "b.bundle", "CAB-b");

    WWW* first = Download("/file/a.bundle?name=a.bundle", BundleRequest(HashOfServedFile("a.bundle"), crcA, true));
    ASSERT_EQ(nullptr, first->GetError()) << first->GetError();
    AssetBundleLoadFromStreamAsyncOperation& a =
        static_cast<ObjectModelBundleLoad*>(first->GetStream()->GetLoad())->GetOperation();
    // The entry's folder is taken from the loaded bundle's data path. The ID is checked first,
    // because without a bundle there is no object to ask.
    const std::string entryA = a.GetResultBundle() != 0
                                   ? static_cast<AssetBundle*>(Object::IDToPointer(a.GetResultBundle()))->GetDataPath()
                                   : std::string();
    ASSERT_TRUE(IsDirectoryCreated(entryA));
    // Measured on disk rather than assumed, since the size of an entry depends on how well the
    // archive compresses.
    const SInt64 size = SInt64(GetFolderSize(entryA));
    // Has to happen before the second download: only the entry of an unloaded bundle is unlocked
    // and may be evicted.
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(a.GetResultBundle())), true);
    first->Release();

    // Room for one bundle, not two: the unlocked entry of the first goes to make room.
    const SInt64 cap = 2 * size - 1;
    // For an entry of 1000 bytes the cap is 1999: one such entry fits, while two would need 2000.
    cache.SetMaximumBytes(cap);
    WWW* second = Download("/file/b.bundle?name=b.bundle", BundleRequest(HashOfServedFile("b.bundle"), crcB, true));
    ASSERT_EQ(nullptr, second->GetError()) << second->GetError();
    EXPECT_FALSE(IsDirectoryCreated(entryA));
    // One entry remains and it is not the first bundle's, so the older entry was evicted rather
    // than the new one being turned away.
    ASSERT_EQ(1u, cache.GetItems().size());
    EXPECT_NE(entryA, cache.GetItems()[0].path);
    EXPECT_LE(cache.GetBytesUsed(), cap);
    AssetBundleLoadFromStreamAsyncOperation& b =
        static_cast<ObjectModelBundleLoad*>(second->GetStream()->GetLoad())->GetOperation();
    UnloadAssetBundle(static_cast<AssetBundle*>(Object::IDToPointer(b.GetResultBundle())), true);
    second->Release();
    // The caching manager outlives the test, so the small cap is lifted again for those that
    // follow.
    caching.SetCurrentCache("Shared", LLONG_MAX, 0);
}
