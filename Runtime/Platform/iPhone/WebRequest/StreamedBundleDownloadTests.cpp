#include "Platform/Foundation/ApplicationFolders.h"
#include "Platform/Foundation/WriterTemporaryFile.h"
#include "Runtime/Core/Archive/ArchiveStorageWriter.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Modules/StreamedBundlePump.h"
#include "Runtime/Platform/iPhone/WebRequest/StreamedBundleDownload.h"
#include "Runtime/Platform/iPhone/WebRequest/WWW.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/LoopbackHTTPServer.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace StreamedBundleDownloadTestsDetail
{
// An LZ4 archive of one node with size bytes of text-like data, in the server's folder.
std::string WriteBundle(const std::string& name, size_t size)
{
    std::string data;
    std::mt19937 random(3);
    static const char* const kWords[] = {"tile ", "map ", "marker ", "layer ", "zoom "};
    while (data.size() < size)
        data += kWords[random() % 5];
    data.resize(size);
    const std::string path = LoopbackHTTPServer::Get().RootFolder() + "/" + name;
    ArchiveStorageWriter writer;
    UInt32 crc = 0;
    EXPECT_TRUE(writer.Begin(path.c_str(), true, false));
    EXPECT_TRUE(writer.BeginChunkedBlock(kCompressionLz4, 5, 16384));
    EXPECT_TRUE(writer.AddData(data.data(), data.size()));
    EXPECT_TRUE(writer.AddNode("level0", kArchiveNodeSerializedFile, 0, data.size()));
    EXPECT_TRUE(writer.Finish(&crc));
    return path;
}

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

WWWBundleRequest AssetBundle()
{
    WWWBundleRequest bundle;
    bundle.assetBundle = true;
    return bundle;
}
} // namespace StreamedBundleDownloadTestsDetail

using namespace StreamedBundleDownloadTestsDetail;

TEST(StreamedBundleDownload, ABundleStreamsWhileItArrivesAndIsDoneAfterTheNextFrame)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    LogCapture log;
    const std::string path = WriteBundle("bundle.orvex3d", 400000);
    const UInt32 archiveSize = UInt32(GetFileLength(path));
    for (const char* query : {"chunk=4096&delay=1", "chunk=65536&nolength=1", "chunk=7"})
    {
        const std::string url = LoopbackHTTPServer::Get().URL(std::string("/file?name=bundle.orvex3d&") + query);
        WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), AssetBundle());
        ASSERT_TRUE(WaitFor([&] { return www->IsDownloadComplete(); })) << query;
        StreamedBundleDownload* stream = www->GetStream();
        ASSERT_NE(nullptr, stream) << query;
        EXPECT_FALSE(www->IsDone()) << "the stream finishes on the next frame";
        PumpStreamedBundles(); // what the player's frame runs: the registry filled the slot

        EXPECT_TRUE(www->IsDone()) << query;
        EXPECT_EQ(nullptr, www->GetError()) << www->GetError();
        EXPECT_FALSE(stream->HasError()) << stream->GetErrorText();
        EXPECT_EQ(archiveSize, stream->GetBytesFed());
        EXPECT_EQ(archiveSize, stream->GetExpectedSize());
        EXPECT_FALSE(www->IsCached());
        EXPECT_EQ(archiveSize, www->GetSize());
        www->Release();
    }
    EXPECT_EQ(0, StreamedBundleRegistry::Count());

    // Only a caller that asks for a bundle gets one.
    WWW* plain =
        WWW::Create(LoopbackHTTPServer::Get().URL("/file?name=bundle.orvex3d").c_str(), nullptr, -1, WWWHeaders());
    ASSERT_TRUE(WaitFor([&] { return plain->IsDone(); }));
    EXPECT_EQ(nullptr, plain->GetStream());
    EXPECT_EQ(archiveSize, plain->GetSize());
    plain->Release();

    // A blocking wait finishes the stream itself.
    WWW* blocking = WWW::Create(LoopbackHTTPServer::Get().URL("/file?name=bundle.orvex3d&chunk=50000").c_str(), nullptr,
                                -1, WWWHeaders(), AssetBundle());
    blocking->BlockUntilDone();
    EXPECT_TRUE(blocking->IsDone());
    blocking->Release();
    std::remove(path.c_str());
}

TEST(StreamedBundleDownload, ADamagedBundleEndsTheRequestWithAnErrorBeforeTheRestArrives)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    std::string bytes("OrvexFS\0\0\0\0\x06", 12);
    bytes += std::string(200000, '\xee');
    const std::string path = LoopbackHTTPServer::Get().RootFolder() + "/damaged.orvex3d";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    LogCapture log;
    log.ExpectError("The archive's version strings are too long.");
    WWW* www = WWW::Create(LoopbackHTTPServer::Get().URL("/file?name=damaged.orvex3d&chunk=2048&delay=10").c_str(),
                           nullptr, -1, WWWHeaders(), AssetBundle());
    ASSERT_TRUE(WaitFor([&] { return www->IsDone(); }));
    EXPECT_FALSE(www->IsDownloadComplete()) << "done on the chunk that showed the damage";
    ASSERT_NE(nullptr, www->GetStream());
    EXPECT_TRUE(www->GetStream()->HasError());
    const std::string error = www->GetError() != nullptr ? www->GetError() : "";
    EXPECT_EQ("The downloaded data is not a valid asset bundle archive. URL: " +
                  LoopbackHTTPServer::Get().URL("/file?name=damaged.orvex3d&chunk=2048&delay=10"),
              error);
    EXPECT_EQ(error, www->GetError()) << "a second call adds nothing";
    www->Release();
    std::remove(path.c_str());
}

TEST(StreamedBundleDownload, RegistryCleanupOnlyUnlinks)
{
    const UInt32 hash[4] = {0, 0, 0, 0};
    StreamedBundleDownload* stream = new StreamedBundleDownload("http://example.org/b", hash, 0, false);
    stream->AddRef();
    EXPECT_EQ(1, StreamedBundleRegistry::Count());
    StreamedBundleRegistry::Cleanup();
    EXPECT_EQ(0, StreamedBundleRegistry::Count());
    // The owner's reference is still good after the cleanup.
    stream->Feed(nullptr, 0, true);
    EXPECT_TRUE(stream->HasError());
    stream->Release();
    StreamedBundleRegistry::Initialize();
}

namespace StreamedBundleDownloadTestsDetail
{
// The caches and temporary folders of the test's own, given back to the defaults afterwards.
struct DownloadFolders
{
    DownloadFolders()
    {
        OverrideApplicationFolderPath(ApplicationFolder::kCaches, folder.Path("Caches"));
        OverrideApplicationFolderPath(ApplicationFolder::kTemporary, folder.Path("tmp"));
        std::filesystem::create_directories(folder.Path("tmp"));
    }
    ~DownloadFolders()
    {
        OverrideApplicationFolderPath(ApplicationFolder::kCaches, "");
        OverrideApplicationFolderPath(ApplicationFolder::kTemporary, "");
    }
    // The names in a folder, sorted; none when it does not exist.
    std::vector<std::string> Names(const std::string& relative) const
    {
        std::vector<std::string> names;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path(relative), missing))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    TestTemporaryFolder folder;
};

bool IsPartialName(const std::string& name, const char* prefix, const char* suffix)
{
    const std::string head(prefix), tail(suffix);
    return name.size() == head.size() + 6 + tail.size() && name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace StreamedBundleDownloadTestsDetail

TEST(StreamedBundleDownload, ABundleAppearsInTheCacheOnlyWhenWholeAndAFailedOneLeavesNothing)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    DownloadFolders folders;
    LogCapture log;
    const std::string bundle = WriteBundle("cached.orvex3d", 400000);
    const std::string half = std::to_string(GetFileLength(bundle) / 2);
    const std::string hold = LoopbackHTTPServer::Get().RootFolder() + "/go-on";
    WWWBundleRequest cached = AssetBundle();
    cached.cacheRequest = true;
    cached.hash[0] = 0x1234;

    const struct
    {
        const char* name;
        bool cacheRequest;
        const char* folder;
        const char* prefix;
        const char* suffix;
    } cases[] = {
        {"cached", true, "Caches/OrvexCache", "download-", ".partial"},
        {"uncached", false, "tmp", "OrvexBundleDownload-", ".orvex3d"},
    };
    for (const auto& c : cases)
    {
        // The server sends part of the archive, waits until the test has seen the download's file
        // beside its destination, then resets the connection.
        std::remove(hold.c_str());
        const std::string url =
            LoopbackHTTPServer::Get().URL("/file?name=cached.orvex3d&chunk=4096&hold=go-on&reset=" + half);
        WWW* failed = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), c.cacheRequest ? cached : AssetBundle());
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<std::string> names = folders.Names(c.folder);
            return names.size() == 1 && IsPartialName(names[0], c.prefix, c.suffix);
        })) << c.name;
        std::ofstream(hold) << "go on";
        ASSERT_TRUE(WaitFor([&] { return failed->IsDone(); })) << c.name;
        ASSERT_NE(nullptr, failed->GetError()) << c.name;
        EXPECT_STREQ("The network connection was lost.", failed->GetError()) << c.name;
        EXPECT_FALSE(failed->IsCached()) << c.name;
        EXPECT_EQ(std::vector<std::string>(), folders.Names(c.folder)) << c.name << ": the failed download went";
        failed->Release();
    }

    // A whole download becomes the cache entry; nothing else stays beside it.
    WWW* whole = WWW::Create(LoopbackHTTPServer::Get().URL("/file?name=cached.orvex3d&chunk=4096").c_str(), nullptr, -1,
                             WWWHeaders(), cached);
    ASSERT_TRUE(WaitFor([&] { return whole->IsDownloadComplete(); }));
    PumpStreamedBundles();
    ASSERT_TRUE(whole->IsDone());
    EXPECT_EQ(nullptr, whole->GetError()) << whole->GetError();
    EXPECT_TRUE(whole->IsCached());
    const std::vector<std::string> entries = folders.Names("Caches/OrvexCache");
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(40u, entries[0].size()) << entries[0];
    EXPECT_EQ(whole->GetStream()->GetLoad()->GetCacheLocation(),
              folders.folder.Path("Caches/OrvexCache/" + entries[0]));
    whole->Release();
    EXPECT_EQ(entries, folders.Names("Caches/OrvexCache")) << "the cache entry stays";
    std::remove(bundle.c_str());
    std::remove(hold.c_str());
}

TEST(StreamedBundleDownload, AnUncachedDownloadMakesTheTemporaryFolderWhenItIsMissing)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    DownloadFolders folders;
    std::filesystem::remove_all(folders.folder.Path("tmp"));
    const std::string bundle = WriteBundle("fresh.orvex3d", 100000);
    WWW* www = WWW::Create(LoopbackHTTPServer::Get().URL("/file?name=fresh.orvex3d&chunk=4096").c_str(), nullptr, -1,
                           WWWHeaders(), AssetBundle());
    ASSERT_TRUE(WaitFor([&] { return www->IsDownloadComplete(); }));
    PumpStreamedBundles();
    ASSERT_TRUE(www->IsDone());
    EXPECT_EQ(nullptr, www->GetError()) << www->GetError();
    ASSERT_NE(nullptr, www->GetStream());
    EXPECT_FALSE(www->GetStream()->HasError()) << www->GetStream()->GetErrorText();
    EXPECT_EQ(GetFileLength(bundle), www->GetStream()->GetBytesFed());
    www->Release();
    std::remove(bundle.c_str());
}

TEST(StreamedBundleDownload, StartUpSweepsTheDownloadsOfKilledProcessesButNotLiveOnes)
{
    DownloadFolders folders;
    std::filesystem::create_directories(folders.folder.Path("Caches/OrvexCache"));
    const std::string left[] = {
        folders.folder.Path("tmp/OrvexBundleDownload-Ab12Cd.orvex3d"),
        folders.folder.Path("Caches/OrvexCache/download-Zz99zZ.partial"),
    };
    const std::string kept[] = {
        folders.folder.Path("tmp/OrvexBundleDownload-12.orvex3d"),
        folders.folder.Path("tmp/unrelated-Ab12Cd.orvex3d"),
        folders.folder.Path("Caches/OrvexCache/0123456789012345678901234567890123456789"),
    };
    for (const std::string& path : left)
        std::ofstream(path) << "part of an archive";
    for (const std::string& path : kept)
        std::ofstream(path) << "kept";
    WriterTemporaryFile live;
    ASSERT_TRUE(live.Create(folders.folder.Path("Caches/OrvexCache/download-"), ".partial"));

    EXPECT_EQ(2, SweepAbandonedBundleDownloads());
    for (const std::string& path : left)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    for (const std::string& path : kept)
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(live.GetPath()));
}

TEST(StreamedBundleDownload, TheErrorTextShowsTheURLWithoutItsPassword)
{
    ASSERT_TRUE(LoopbackHTTPServer::Get().IsRunning());
    std::string bytes("OrvexFS\0\0\0\0\x06", 12);
    bytes += std::string(2000, '\xee');
    const std::string path = LoopbackHTTPServer::Get().RootFolder() + "/damaged-private.orvex3d";
    ASSERT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), path));
    LogCapture log;
    log.ExpectError("The archive's version strings are too long.");
    const std::string shown = LoopbackHTTPServer::Get().URL("/file?name=damaged-private.orvex3d");
    const std::string url = "http://user:secret@" + shown.substr(7);
    WWW* www = WWW::Create(url.c_str(), nullptr, -1, WWWHeaders(), AssetBundle());
    ASSERT_TRUE(WaitFor([&] { return www->IsDone(); }));
    ASSERT_NE(nullptr, www->GetError());
    const std::string error = www->GetError();
    EXPECT_EQ(" URL: " + shown, error.substr(error.find(" URL: "))) << error;
    EXPECT_STREQ(url.c_str(), www->GetUrl()) << "the request's own URL stays as given";
    www->Release();
    std::remove(path.c_str());
}
