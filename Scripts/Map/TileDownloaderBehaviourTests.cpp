/*
 * Drives the tile downloader through whole downloads: a URL is queued with Get, frames run until
 * the queue, the running loads and the pending writes are empty, and the result is read from the
 * tile's texture, the server's hit counts, the cache folder and the XML index. The tests share a
 * fixture that reaches one downloader instance and one tile server. Tests that plant an index or
 * tile files do so before first asking for the downloader, because they expect its entries to be
 * loaded from them by then. The case value in a URL groups requests, so that peaks and hits can be
 * told apart.
 */
#include "Scripts/Map/TileDownloaderBehaviour.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "Scripts/Map/TileCacheFiles.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace TileDownloaderBehaviourTests
{
// Initialising this constant calls AddOnce before the tests run, which is when googletest needs
// its environments; the pointer itself is not read again here.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::TileBehaviour;
using OrvexSlippyMap::TileCacheEntry;
using OrvexSlippyMap::TileDownloaderBehaviour;

// The helpers fetch the downloader anew instead of keeping it in a member, which leaves a test
// free to prepare the folder, the log capture or the cache path first.
class Downloads : public MapFrameTest
{
protected:
    void SetUp() override
    {
        MapFrameTest::SetUp();
        // A fatal failure in SetUp makes googletest skip the test body, so a server that is not
        // running gives one clear failure rather than many misleading ones.
        ASSERT_TRUE(TileServer::Get().IsRunning());
    }

    static TileDownloaderBehaviour* Downloader() { return TileDownloaderBehaviour::get_Instance(); }
    static TileBehaviour* NewTile() { return TileBehaviour::CreateTileTemplateDefault(); }
    static std::string URL(const std::string& path) { return TileServer::Get().URL(path); }
    static Kestro::String* Text(const std::string& text) { return Kestro::String::New(text); }
    static int Hits(const std::string& path) { return TileServer::Get().Hits(path); }

    // Frames until nothing is queued, loading or being written.
    bool Settle()
    {
        TileDownloaderBehaviour* downloader = Downloader();
        // A tile passes from queued to loading to being written, and its picture can show before
        // its file is complete. The three counts must therefore be zero in the same check before
        // files or entries are examined.
        return RunFramesUntil([downloader] {
            return downloader->get_TilesToLoad().Count() == 0 && downloader->get_TilesLoading().Count() == 0 &&
                   downloader->get_PendingWrites() == 0;
        });
    }

    // Returns the tile whether or not a picture arrived, so it serves failing URLs too. A load
    // that does not settle is reported without ending the calling test.
    TileBehaviour* Load(const std::string& path)
    {
        TileBehaviour* tile = NewTile();
        Downloader()->Get(Text(URL(path)), tile);
        EXPECT_TRUE(Settle()) << path;
        return tile;
    }

    // Null when the URL has no entry. Look an entry up again after an eviction or a damaged read,
    // since the earlier one may have been dropped.
    TileCacheEntry* Stored(const std::string& path) { return Downloader()->FindStored(Text(URL(path))); }

    std::string IndexPath() const { return m_Folder.Path() + "/" + TileDownloaderBehaviour::kIndexFileName; }

    // The names of the files in the cache folder.
    std::vector<std::string> FilesInCache() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
            names.push_back(entry.path().filename().string());
        // A directory iterator promises no order; sorting lets callers compare the result with a
        // literal list. The index file is among the names once it has been written.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Counts the textures the engine finds rather than those reached through tiles, so one that no
    // tile refers to is counted as well.
    static int LiveTextures()
    {
        dynamic_array<Object*> textures(kMemTempAlloc);
        FindObjectsOfType(ClassID(Texture2D), textures);
        return int(textures.size());
    }

    // The tile server's colour of tile (z, x, y).
    static void ExpectTileColour(TileBehaviour* tile, int z, int x, int y)
    {
        // Checked first because the next lines use the texture. A fatal failure here returns from
        // this helper but not from the calling test.
        ASSERT_TRUE(OrvexEngine::Object::op_Implicit(tile->get_Texture()));
        EXPECT_EQ(256, tile->get_Texture()->get_width());
        const OrvexEngine::Color colour = tile->get_Texture()->GetPixelBilinear(0.5F, 0.5F);
        // The colour encodes the coordinates, so a picture given to the wrong tile is noticed:
        // tile (3, 2, 5) has red 120, green 2 * 7 + 11 = 25 and blue 5 * 13 + 17 = 82. One colour
        // step is about 0.0039, so the tolerance does not accept a neighbouring value.
        EXPECT_NEAR((z * 40 % 256) / 255.0F, colour.r, 1e-3F);
        EXPECT_NEAR(((x * 7 + 11) % 256) / 255.0F, colour.g, 1e-3F);
        EXPECT_NEAR(((y * 13 + 17) % 256) / 255.0F, colour.b, 1e-3F);
    }
};

TEST_F(Downloads, OneURLIsRequestedOnceForTheFirstTileAndNeverMoreThanTwoAtATime)
{
    TileDownloaderBehaviour* downloader = Downloader();
    TileBehaviour* first = NewTile();
    TileBehaviour* second = NewTile();
    const std::string shared = "/tiles/3/2/5.png?case=single&delay=200";
    downloader->Get(Text(URL(shared)), first);
    downloader->Get(Text(URL(shared)), second);
    // The second Get for the same URL adds no queue entry, even though it names another tile.
    EXPECT_EQ(1, downloader->get_TilesToLoad().Count());
    std::vector<TileBehaviour*> others;
    // These tiles have y = 1 while the shared one has y = 5, so the six URLs differ from it and
    // seven are queued in all.
    for (int x = 0; x < 6; ++x)
    {
        others.push_back(NewTile());
        downloader->Get(Text(URL("/tiles/3/" + std::to_string(x) + "/1.png?case=single&delay=150")), others.back());
    }
    RunFrames(1);
    // Two of the seven queued tiles start in the first frame, which leaves five waiting.
    EXPECT_EQ(2, downloader->get_TilesLoading().Count());
    EXPECT_EQ(5, downloader->get_TilesToLoad().Count());
    ASSERT_TRUE(Settle());

    EXPECT_EQ(1, Hits(shared));
    ExpectTileColour(first, 3, 2, 5);
    // The picture goes to the tile that asked first; the later tile is not served from the same
    // download.
    EXPECT_EQ(nullptr, second->get_Texture());
    for (int x = 0; x < 6; ++x)
        ExpectTileColour(others[x], 3, x, 1);
    // The reply delays keep requests open long enough to overlap. An exact peak of two fails both
    // when a third request runs beside them and when the loads run one by one.
    EXPECT_EQ(2, TileServer::Get().MaxInFlight("single"));
    EXPECT_EQ(7, downloader->get_Tiles().Count());
}

TEST_F(Downloads, WithoutACacheFolderTilesLoadFromTheServerAndNothingIsStored)
{
    // The engine answers an empty cache path when it cannot make the folder: an empty path must
    // not become the current folder, where the tiles and the index would land over other files.
    const std::filesystem::path before = std::filesystem::current_path();
    // A file written to a relative path would now land in the folder that FilesInCache lists,
    // where the check at the end finds it.
    std::filesystem::current_path(m_Folder.Path());
    LogCapture log;
    MapTestSupport::s_CachePath.clear();
    TileDownloaderBehaviour* downloader = Downloader();
    // Dropping the path and running Awake again makes the downloader choose its folder while the
    // cache path is empty. The log capture is already in place to catch the message.
    downloader->set_TilePath(nullptr);
    downloader->Awake();
    EXPECT_EQ(nullptr, downloader->get_TilePath());
    EXPECT_NE(std::string::npos,
              log.ConsoleText().find("The tile cache folder could not be made; tiles are not stored on disk."));
    downloader->set_TilePath(Text(""));
    EXPECT_EQ(nullptr, downloader->get_TilePath()) << "an empty path is no folder either";

    const std::string path = "/tiles/2/2/3.png?case=nofolder";
    TileBehaviour* tile = Load(path);
    ExpectTileColour(tile, 2, 2, 3);
    EXPECT_EQ(1, Hits(path));
    const std::vector<std::string> files = FilesInCache();
    // The checks made in this body while the folder is changed are non-fatal, so this line is
    // reached even when one fails. A fatal one would leave the process in the test's folder.
    std::filesystem::current_path(before);
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(files.empty()) << files.front();
}

TEST_F(Downloads, StoredTilesAreIndexedWithoutCredentialsAndReadBackFromDisk)
{
    const std::string path = "/tiles/2/1/3.png?case=index";
    TileBehaviour* tile = Load(path);
    ExpectTileColour(tile, 2, 1, 3);
    TileCacheEntry* entry = Stored(path);
    ASSERT_NE(nullptr, entry);
    const std::string guid = entry->get_guid()->ToUTF8();
    EXPECT_TRUE(OrvexSlippyMap::TileCacheFiles::IsValidGuid(guid));
    const std::vector<unsigned char> served = TileServer::Get().TileBytes(2, 1, 3);
    // The recorded size is the byte count as served, and with one tile stored it is also the size
    // of the whole cache.
    EXPECT_EQ(std::int32_t(served.size()), entry->get_size());
    EXPECT_EQ(std::int64_t(served.size()), Downloader()->get_CacheSize());
    {
        // Binary mode keeps the bytes unchanged for the comparison, which shows that the reply is
        // stored as received and not encoded again.
        std::ifstream file(m_Folder.Path() + "/" + guid + ".png", std::ios::binary);
        const std::vector<unsigned char> stored(std::istreambuf_iterator<char>(file), {});
        EXPECT_EQ(served, stored);
    }

    // A URL with a user, a password and a key is requested with them and indexed without.
    TileBehaviour* secret = NewTile();
    const std::string base = URL("/tiles/1/0/1.png");
    const std::string withCredentials =
        "http://mapuser:hunter2@" + base.substr(7) + "?style=day&apikey=S3CRET&case=cred";
    Downloader()->Get(Text(withCredentials), secret);
    ASSERT_TRUE(Settle());
    ExpectTileColour(secret, 1, 0, 1);
    // Writes the index now, so that the file parsed below holds both tiles.
    Downloader()->SaveTiles();

    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(IndexPath().c_str()));
    const pugi::xml_node root = document.document_element();
    EXPECT_STREQ("ArrayOfTileCacheEntry", root.name());
    std::vector<std::string> urls;
    for (const pugi::xml_node node : root.children())
    {
        EXPECT_STREQ("TileCacheEntry", node.name());
        std::vector<std::string> attributes;
        for (const pugi::xml_attribute attribute : node.attributes())
            attributes.push_back(attribute.name());
        // Comparing whole lists fixes the order of the attributes as well as their names, and
        // fails on an extra one.
        EXPECT_EQ((std::vector<std::string>{"timestamp", "size", "guid", "url"}), attributes);
        urls.push_back(node.attribute("url").as_string());
    }
    ASSERT_EQ(2U, urls.size());
    EXPECT_EQ(URL(path), urls[0]);
    // The user part and the apikey pair are gone, while style and case remain in their order; the
    // separators are closed up around the removed pair.
    EXPECT_EQ(base + "?style=day&case=cred", urls[1]);
    // The raw text is searched too, because the attribute checks above would not notice a secret
    // elsewhere in the file.
    std::ifstream indexFile(IndexPath());
    const std::string indexText((std::istreambuf_iterator<char>(indexFile)), {});
    EXPECT_EQ(std::string::npos, indexText.find("S3CRET"));
    EXPECT_EQ(std::string::npos, indexText.find("hunter2"));

    // Asked again (by another tile), the tile is read from its file: no request, a fresh stamp.
    entry->m_Timestamp = 1000.0;
    // The entry pointer taken earlier is used again after this load: a hit on disk updates the
    // existing entry and does not replace it.
    TileBehaviour* again = Load(path);
    EXPECT_EQ(1, Hits(path));
    ExpectTileColour(again, 2, 1, 3);
    EXPECT_GT(entry->get_timestamp(), 1000.0);
    EXPECT_EQ(guid, entry->get_guid()->ToUTF8());
}

TEST_F(Downloads, StoringPastTheLimitEvictsTheOldestOtherTilesButTheLimitItselfIsAllowed)
{
    TileDownloaderBehaviour* downloader = Downloader();
    const std::string oldest = "/tiles/3/0/0.png?case=evict&size=3000";
    const std::string older = "/tiles/3/1/0.png?case=evict&size=3000";
    Load(oldest);
    Load(older);
    // The size value in the query sets the length of the reply, so two tiles of 3000 bytes make
    // 6000.
    ASSERT_EQ(6000, downloader->get_CacheSize());
    // Ages are set by hand so that the eviction order does not depend on how close together the
    // two loads ran.
    Stored(oldest)->m_Timestamp = 1.0;
    Stored(older)->m_Timestamp = 2.0;
    // The name is built now because the entry can no longer be looked up once it is evicted.
    const std::string oldestFile = m_Folder.Path() + "/" + Stored(oldest)->get_guid()->ToUTF8() + ".png";
    ASSERT_TRUE(std::filesystem::exists(oldestFile));

    // 1000 bytes below the limit, a 2000-byte tile makes room by evicting the oldest other tile.
    downloader->set_MaxCacheSize(7000);
    Load("/tiles/3/2/0.png?case=evict&size=2000");
    // 6000 + 2000 would pass 7000; dropping the oldest 3000 leaves 5000 with the new tile, so the
    // second oldest can stay.
    EXPECT_EQ(nullptr, Stored(oldest));
    EXPECT_FALSE(std::filesystem::exists(oldestFile));
    EXPECT_NE(nullptr, Stored(older));
    EXPECT_EQ(5000, downloader->get_CacheSize());

    // Exactly at the limit nothing goes.
    Load("/tiles/3/3/0.png?case=evict&size=2000");
    // 5000 + 2000 is exactly 7000, and the limit counts as allowed.
    EXPECT_EQ(7000, downloader->get_CacheSize());
    EXPECT_EQ(3, downloader->get_Tiles().Count());

    // A tile larger than the whole cache is shown but not kept.
    TileBehaviour* huge = Load("/tiles/3/4/0.png?case=evict&size=9000");
    EXPECT_NE(nullptr, huge->get_Texture());
    // Just the upper bound is checked, since how many other tiles remain after the oversized one
    // is left open here.
    EXPECT_LE(downloader->get_CacheSize(), 7000);
    EXPECT_EQ(nullptr, Stored("/tiles/3/4/0.png?case=evict&size=9000"));
}

TEST_F(Downloads, FaultyRepliesLeaveTheTileBlankTheIndexCleanAndTheOtherTilesLoading)
{
    TileDownloaderBehaviour* downloader = Downloader();
    // A stalled transfer stays among the loading tiles until it is given up, so a short timeout
    // keeps Settle from waiting long on it.
    downloader->set_StallTimeout(0.3F);
    // The shared fault routes over the tile route, and the tile server's own wrong tiles.
    const char* const faults[] = {"fault/stall/tiles",
                                  "fault/truncated/tiles",
                                  "fault/cut/tiles",
                                  "fault/reset/tiles",
                                  "fault/status/404/tiles",
                                  "notimage",
                                  "noise",
                                  "large",
                                  "bomb"};
    LogCapture log;
    std::vector<TileBehaviour*> faulty;
    std::vector<TileBehaviour*> healthy;
    // Each faulty request is followed by a healthy one, so a fault that kept a download slot or
    // halted the queue would show in the tiles behind it. For i = 2 the faulty path is
    // /fault/cut/tiles/3/2/2.png.
    for (int i = 0; i < int(std::size(faults)); ++i)
    {
        faulty.push_back(NewTile());
        downloader->Get(Text(URL(std::string("/") + faults[i] + "/3/" + std::to_string(i) + "/2.png?case=faults")),
                        faulty.back());
        healthy.push_back(NewTile());
        downloader->Get(Text(URL("/tiles/3/" + std::to_string(i) + "/3.png?case=faults")), healthy.back());
    }
    ASSERT_TRUE(Settle());
    for (int i = 0; i < int(std::size(faults)); ++i)
    {
        EXPECT_EQ(nullptr, faulty[i]->get_Texture()) << faults[i];
        EXPECT_EQ(nullptr, Stored(std::string("/") + faults[i] + "/3/" + std::to_string(i) + "/2.png?case=faults"))
            << faults[i];
        ExpectTileColour(healthy[i], 3, i, 3);
    }
    // A failed transfer's line says why in the transfer's words.
    std::map<std::string, std::string> failures;
    // Keeps the last line that mentions a fault's path; a fault that logged nothing gets no entry.
    for (const LogCapture::Entry& entry : log.Entries())
        for (const char* fault : faults)
            if (entry.message.find(std::string("/") + fault + "/3/") != std::string::npos)
                failures[fault] = entry.message;
    // For a fault without a line, the map's index operator yields an empty string, the search
    // finds nothing and the check fails as it should.
    EXPECT_NE(std::string::npos,
              failures["fault/reset/tiles"].find("(the request failed: The network connection was lost)."))
        << failures["fault/reset/tiles"];
    EXPECT_NE(std::string::npos, failures["large"].find("(the request failed: The response body is larger than"))
        << failures["large"];
    // A bracket that closes right after "failed" would mean that the transfer's reason was lost on
    // the way to the log.
    for (const auto& [fault, line] : failures)
        EXPECT_EQ(std::string::npos, line.find("(the request failed)")) << line;
    // No texture outlives a failed decode, and only whole tile files are in the folder.
    EXPECT_EQ(int(std::size(faults)), LiveTextures());
    EXPECT_EQ(int(std::size(faults)), downloader->get_Tiles().Count());
    downloader->SaveTiles();
    std::vector<OrvexSlippyMap::TileCacheFiles::IndexRecord> records;
    ASSERT_EQ(OrvexSlippyMap::TileCacheFiles::IndexReadResult::kRead,
              OrvexSlippyMap::TileCacheFiles::ReadIndex(IndexPath(), records));
    EXPECT_EQ(std::size(faults), records.size());
    const std::vector<std::string> files = FilesInCache();
    // One file per healthy tile, plus the index that SaveTiles wrote.
    EXPECT_EQ(std::size(faults) + 1, files.size());
    for (const std::string& name : files)
        EXPECT_EQ(std::string::npos, name.find(".part")) << name;
}

TEST_F(Downloads, ADamagedIndexOrTileIsDroppedLoggedOnceAndWrittenAgain)
{
    // An index that is no index, and a tile file nothing lists.
    {
        // Each temporary stream closes at the end of its statement, so both files are complete
        // before the downloader loads them. The index text breaks off inside an attribute and does
        // not parse.
        std::ofstream(IndexPath()) << "<ArrayOfTileCacheEntry><TileCacheEntry timestamp=";
        std::ofstream(m_Folder.Path() + "/0123456789abcdef0123456789abcdef.png") << "orphan";
    }
    {
        LogCapture log;
        // The capture must exist before this call, because the warning about the index is logged
        // while the instance loads.
        TileDownloaderBehaviour* downloader = Downloader();
        EXPECT_EQ(0, downloader->get_Tiles().Count());
        int warnings = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings += entry.message.find("tile cache index could not be read") != std::string::npos ? 1 : 0;
        EXPECT_EQ(1, warnings);
    }
    // The unlisted tile file was deleted, and the index is there again in a form that the next
    // check can read.
    EXPECT_EQ((std::vector<std::string>{TileDownloaderBehaviour::kIndexFileName}), FilesInCache());
    std::vector<OrvexSlippyMap::TileCacheFiles::IndexRecord> records;
    EXPECT_EQ(OrvexSlippyMap::TileCacheFiles::IndexReadResult::kRead,
              OrvexSlippyMap::TileCacheFiles::ReadIndex(IndexPath(), records));

    // A stored tile damaged on disk is dropped and fetched again; one that vanished is fetched and
    // written again. Each is said to be the cache file's fault, not the server's.
    const std::string path = "/tiles/1/1/0.png?case=damaged";
    // Loads the tile again: it shows, and one warning says why its cached file could not be read.
    const auto reloadSays = [&](const std::string& reason) {
        // A new capture for each reload keeps the count at exactly one line, without messages from
        // earlier loads.
        LogCapture log;
        ExpectTileColour(Load(path), 1, 1, 0);
        ASSERT_EQ(1U, log.Entries().size());
        EXPECT_EQ("The cached map tile " + URL(path) + " could not be read (" + reason + "); it is downloaded again.",
                  log.Entries()[0].message);
    };
    Load(path);
    TileCacheEntry* entry = Stored(path);
    ASSERT_NE(nullptr, entry);
    const std::string damagedFile = m_Folder.Path() + "/" + entry->get_guid()->ToUTF8() + ".png";
    {
        // The replacement has as many bytes as the entry records, so a length check cannot notice
        // the damage; it appears when the bytes are decoded.
        std::ofstream damage(damagedFile, std::ios::binary | std::ios::trunc);
        damage << std::string(std::size_t(entry->get_size()), 'x');
    }
    reloadSays("the reply was no image");
    EXPECT_EQ(2, Hits(path));
    // The new download is stored under another guid, so the damaged file is removed and not
    // overwritten. That is why the entry is looked up again below.
    EXPECT_FALSE(std::filesystem::exists(damagedFile));
    TileCacheEntry* replaced = Stored(path);
    ASSERT_NE(nullptr, replaced);
    const std::string replacedFile = m_Folder.Path() + "/" + replaced->get_guid()->ToUTF8() + ".png";
    EXPECT_TRUE(std::filesystem::exists(replacedFile));

    std::filesystem::remove(replacedFile);
    reloadSays("its file is missing");
    EXPECT_EQ(3, Hits(path));
    TileCacheEntry* rewritten = Stored(path);
    ASSERT_NE(nullptr, rewritten);
    EXPECT_TRUE(std::filesystem::exists(m_Folder.Path() + "/" + rewritten->get_guid()->ToUTF8() + ".png"));
    // Both dropped copies have left the total, which again equals the size of the one remaining
    // tile.
    EXPECT_EQ(std::int64_t(rewritten->get_size()), Downloader()->get_CacheSize());
}

// A cached tile that cannot be read is said to be, and when the download that replaces it fails
// too, that failure is named as well.
TEST_F(Downloads, AFailedDownloadAfterADamagedCachedTileIsNamedToo)
{
    const std::string guid = "0123456789abcdef0123456789abcdef";
    const std::string path = "/fault/status/404/tiles/1/1/0.png?case=damaged-then-missing";
    std::ofstream(m_Folder.Path() + "/" + guid + ".png") << "xxxxx";
    // The record holds timestamp, size, guid and URL. Its size of 5 matches the five bytes written
    // above, so the entry survives loading and fails later, when the tile is decoded.
    ASSERT_TRUE(OrvexSlippyMap::TileCacheFiles::WriteIndex(IndexPath(), {{5.0, 5, guid, URL(path)}}));
    ASSERT_EQ(1, Downloader()->get_Tiles().Count());
    // Starts after the instance has loaded, so the two expected lines come from this load alone:
    // first the cache file's failure, then the download's.
    LogCapture log;
    Load(path);
    std::vector<std::string> logged;
    for (const LogCapture::Entry& entry : log.Entries())
        logged.push_back(entry.message);
    ASSERT_EQ(2U, logged.size());
    EXPECT_EQ("The cached map tile " + URL(path) +
                  " could not be read (the reply was no image); it is downloaded again.",
              logged[0]);
    // Finding the text at position 0 means the line begins with it; the reason after the bracket
    // is left open.
    EXPECT_EQ(0U, logged[1].find("The map tile " + URL(path) + " could not be downloaded (")) << logged[1];
    // Reading the cached file makes no request and the failed download is not repeated, so the
    // server sees a single hit.
    EXPECT_EQ(1, Hits(path));
    EXPECT_EQ(0, Downloader()->get_Tiles().Count());
}

TEST_F(Downloads, IndexEntriesThatNameNoSafeOrWholeFileAreDroppedAtLoad)
{
    const std::string good = "0123456789abcdef0123456789abcdef";
    std::ofstream(m_Folder.Path() + "/" + good + ".png") << "12345";
    // A leftover partial file is expected to be cleared away, while the text file below, whose
    // name is not in the cache's form, must stay.
    std::ofstream(m_Folder.Path() + "/fedcba9876543210fedcba9876543210.png.part") << "half";
    std::ofstream(m_Folder.Path() + "/keep-me.txt") << "not the cache's";
    // One record should survive. The second has a path in place of a guid, the third repeats the
    // first, and the last two name files that do not exist in the folder.
    std::vector<OrvexSlippyMap::TileCacheFiles::IndexRecord> records = {
        {5.0, 5, good, "http://tiles.invalid/1/0/0.png"},
        {6.0, 5, "../../../../etc/passwd", "http://tiles.invalid/1/0/1.png"},
        {7.0, 5, good, "http://tiles.invalid/1/0/0.png"},
        {8.0, 9, "00000000000000000000000000000000", "http://tiles.invalid/1/1/1.png"},
        {9.0, 5, "11111111111111111111111111111111", "http://tiles.invalid/1/1/0.png?token=abc"},
    };
    ASSERT_TRUE(OrvexSlippyMap::TileCacheFiles::WriteIndex(IndexPath(), records));
    TileDownloaderBehaviour* downloader = Downloader();
    ASSERT_EQ(1, downloader->get_Tiles().Count());
    EXPECT_EQ(good, downloader->get_Tiles().GetAt(0)->get_guid()->ToUTF8());
    // The repeated record adds nothing to the total, which is the five bytes of the one file.
    EXPECT_EQ(5, downloader->get_CacheSize());
    EXPECT_EQ((std::vector<std::string>{good + ".png", "keep-me.txt", TileDownloaderBehaviour::kIndexFileName}),
              FilesInCache());
}

// The index is searched by URL through a table beside the entry list: after every removal, in an
// order that leaves holes among colliding entries, each URL is found exactly when the list holds it.
TEST_F(Downloads, StoredTilesAreFoundByURLExactlyWhileTheIndexListsThem)
{
    // Just under half the table's 1024 slots: long runs of colliding entries.
    const int count = 500;
    std::vector<OrvexSlippyMap::TileCacheFiles::IndexRecord> records;
    for (int i = 0; i < count; ++i)
    {
        // Room for 32 hexadecimal digits and the terminating zero.
        char guid[33];
        std::snprintf(guid, sizeof(guid), "%032x", i + 1);
        std::ofstream(m_Folder.Path() + "/" + guid + ".png") << "12345";
        // The last number differs for each record, so the URLs are distinct; i = 20 gives
        // /tiles/9/3/20.png. It stays below 500, which leaves 999 free as a URL that is not
        // stored.
        records.push_back(
            {double(i), 5, guid, URL("/tiles/9/" + std::to_string(i % 17) + "/" + std::to_string(i) + ".png")});
    }
    ASSERT_TRUE(OrvexSlippyMap::TileCacheFiles::WriteIndex(IndexPath(), records));
    TileDownloaderBehaviour* downloader = Downloader();
    ASSERT_EQ(count, downloader->get_Tiles().Count());

    // A plain scan of the list gives the reference answer without using the lookup table under
    // test.
    auto listed = [downloader](const std::string& url) -> TileCacheEntry* {
        for (TileCacheEntry* entry : downloader->get_Tiles())
            if (entry->get_url()->ToUTF8() == url)
                return entry;
        return nullptr;
    };
    // Compares the two answers for the removed URLs as well, where both must be null, and then for
    // a URL that was not in the index, whose search has to end without a match.
    auto expectConsistent = [&](const char* when) {
        for (const auto& record : records)
            ASSERT_EQ(listed(record.url), downloader->FindStored(Text(record.url))) << record.url << " " << when;
        EXPECT_EQ(nullptr, downloader->FindStored(Text(URL("/tiles/9/0/999.png")))) << when;
    };
    expectConsistent("after loading");
    // Every third from the end, then every other one from the start, then the rest.
    for (int i = count - 1; i >= 0; i -= 3)
        downloader->DeleteCachedTile(listed(records[size_t(i)].url));
    expectConsistent("after the first removals");
    // Some of these are gone already: 4 was removed in the first pass, so the scan gives null and
    // DeleteCachedTile must accept it. The last loop relies on this too.
    for (int i = 0; i < count; i += 2)
        downloader->DeleteCachedTile(listed(records[size_t(i)].url));
    expectConsistent("after the second removals");
    for (const auto& record : records)
        downloader->DeleteCachedTile(listed(record.url));
    expectConsistent("when empty");
    EXPECT_EQ(0, downloader->get_Tiles().Count());
    EXPECT_EQ(0, downloader->get_CacheSize());

    // Stored again from the network, a tile is found again.
    const std::string path = "/tiles/2/1/1.png?case=table";
    Load(path);
    ASSERT_NE(nullptr, Stored(path));
    EXPECT_EQ(listed(Stored(path)->get_url()->ToUTF8()), Stored(path));
}

TEST_F(Downloads, CancelledRequestsAreDroppedQueuedOrLoadingAndNothingIsStored)
{
    TileDownloaderBehaviour* downloader = Downloader();
    const std::string loading = "/tiles/2/0/0.png?case=cancel&delay=800";
    const std::string loadingToo = "/tiles/2/1/0.png?case=cancel&delay=800";
    const std::string queued = "/tiles/2/2/0.png?case=cancel";
    TileBehaviour* a = NewTile();
    TileBehaviour* b = NewTile();
    TileBehaviour* c = NewTile();
    downloader->Get(Text(URL(loading)), a);
    downloader->Get(Text(URL(loadingToo)), b);
    downloader->Get(Text(URL(queued)), c);
    // The two delayed loads now hold both download slots, which keeps the third request in the
    // queue.
    RunFrames(2);
    ASSERT_EQ(2, downloader->get_TilesLoading().Count());
    // The queued request is cancelled first, while both slots are taken; freeing a slot earlier
    // could let it start.
    downloader->Cancel(Text(URL(queued)));
    EXPECT_EQ(0, downloader->get_TilesToLoad().Count());
    downloader->Cancel(Text(URL(loading)));
    // Cancelling a URL that was not requested changes nothing, and the count below shows that the
    // other cancel took effect without another frame.
    downloader->Cancel(Text(URL("/tiles/9/9/9.png?case=never")));
    EXPECT_EQ(1, downloader->get_TilesLoading().Count());
    ASSERT_TRUE(Settle());
    EXPECT_EQ(nullptr, a->get_Texture());
    EXPECT_EQ(nullptr, c->get_Texture());
    ExpectTileColour(b, 2, 1, 0);
    EXPECT_EQ(nullptr, Stored(loading));
    // The cancelled load may already have reached the server, so hits are checked just for the
    // queued one, which must not have been sent.
    EXPECT_EQ(0, Hits(queued));
    EXPECT_EQ(1, downloader->get_Tiles().Count());
}

// Loads started in one frame begin their requests one a frame, in the order they started.
TEST_F(Downloads, LoadsStartedTogetherBeginTheirRequestsInSuccessiveFrames)
{
    TileDownloaderBehaviour* downloader = Downloader();
    // The delay keeps this load in the loading list until the second has begun, so that both
    // states can still be read in the third frame.
    const std::string first = "/tiles/2/0/1.png?case=stagger&delay=400";
    const std::string second = "/tiles/2/1/1.png?case=stagger&delay=400";
    TileBehaviour* a = NewTile();
    TileBehaviour* b = NewTile();
    downloader->Get(Text(URL(first)), a);
    downloader->Get(Text(URL(second)), b);
    // Gives one flag per loading tile in list order. An entry may have no download yet, or a
    // download without a request, and both count as not begun.
    auto begun = [downloader] {
        std::vector<bool> states;
        for (TileCacheEntry* entry : downloader->get_TilesLoading())
            states.push_back(entry->m_Download != nullptr && entry->m_Download->m_Request != nullptr);
        return states;
    };
    // Both jobs start in the first frame and take their first step in the next.
    RunFrames(2);
    EXPECT_EQ((std::vector<bool>{true, false}), begun());
    RunFrames(1);
    EXPECT_EQ((std::vector<bool>{true, true}), begun());
    ASSERT_TRUE(Settle());
    ExpectTileColour(a, 2, 0, 1);
    ExpectTileColour(b, 2, 1, 1);
}

TEST_F(Downloads, PausedDownloadsWaitForTheMapToStopMoving)
{
    TileDownloaderBehaviour* downloader = Downloader();
    TileBehaviour* tile = NewTile();
    downloader->Get(Text(URL("/tiles/1/0/0.png?case=pause")), tile);
    // The job's first step starts the transfer.
    RunFrames(2);
    ASSERT_EQ(1, downloader->get_TilesLoading().Count());
    downloader->PauseAll();
    // The transfer finishes while paused, yet the tile gets nothing until the jobs go on.
    ASSERT_TRUE(RunFramesUntil([] { return TileServer::Get().Hits("/tiles/1/0/0.png?case=pause") == 1; }));
    // The hit shows that the request reached the server; the extra frames give the reply time to
    // arrive while the jobs are paused.
    RunFrames(20);
    EXPECT_EQ(nullptr, tile->get_Texture());
    downloader->UnpauseAll();
    ASSERT_TRUE(Settle());
    ExpectTileColour(tile, 1, 0, 0);
}

TEST_F(Downloads, ALimitOfNoDownloadsOrFewerStillLoadsOneTileAtATime)
{
    TileDownloaderBehaviour* downloader = Downloader();
    // The lowest 32-bit value is written as a subtraction because 2147483648 is too large for an
    // int before the minus sign is applied.
    const std::int32_t limits[] = {0, -1, -2147483647 - 1};
    for (int i = 0; i < 3; ++i)
    {
        const std::int32_t limit = limits[i];
        // A separate case name per limit keeps the peak measured for one round out of the next.
        const std::string caseName = "limit" + std::to_string(i);
        downloader->set_MaxSimultaneousDownloads(limit);
        // The setter raises anything below one to one; with no slot at all the queue could not
        // empty and Settle would not succeed.
        EXPECT_EQ(1, downloader->get_MaxSimultaneousDownloads()) << limit;
        std::vector<TileBehaviour*> tiles;
        for (int x = 0; x < 3; ++x)
        {
            tiles.push_back(NewTile());
            downloader->Get(Text(URL("/tiles/2/" + std::to_string(x) + "/3.png?case=" + caseName + "&delay=50")),
                            tiles.back());
        }
        ASSERT_TRUE(Settle()) << limit;
        for (int x = 0; x < 3; ++x)
            ExpectTileColour(tiles[x], 2, x, 3);
        EXPECT_EQ(1, TileServer::Get().MaxInFlight(caseName)) << limit;
    }
    // Puts back two, the number of simultaneous downloads that other tests here count on.
    downloader->set_MaxSimultaneousDownloads(2);
}
} // namespace TileDownloaderBehaviourTests
