// A scripted tour of the map: pans across rows and columns of a z/x/y layer with zooms in and out
// between them, against the loopback tile server, with a small disk cache that must evict all the
// time. After a warm-up (a fifth of the run, and at least two rounds of the zooms) the process's
// resident memory stays within 10% of what it was then, and the cache never holds more than its
// limit, on disk or in its count.
//
// The short form runs with the other tests. The long form (ten minutes, at least 5,000 tiles) is
// the ctest entry orvex_scripts_map_soak_long, labelled "long", which the default test preset
// leaves out:
//   ctest --test-dir build/default -L long -R map_soak
// ORVEX_MAP_SOAK_SECONDS and ORVEX_MAP_SOAK_TILES set the run's length and its least tile count.
#include "Platform/Kestro/GarbageCollector.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"
#include "Scripts/Map/Testing/MapLayerTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace MapSoakTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

// The short form's length and least tile count.
constexpr double kShortSeconds = 20.0;
constexpr double kShortTiles = 300.0;
// A small cache: the generated tiles are a few kilobytes, so the tour evicts from its first minute.
constexpr std::int32_t kCacheLimit = 400000;
// The warm-up's least stops: two rounds of the tour's six zooms of 24 stops each, so that every
// zoom's pools and caches have grown to their size however slowly a loaded machine runs the tour,
// and the tour goes on for as many stops after it.
constexpr int kWarmUpStops = 2 * 6 * 24;
// How far resident memory may grow after the warm-up.
constexpr double kAllowedGrowth = 0.10;
// Under the sanitizers freed memory waits in a quarantine of a few hundred megabytes and shadow
// memory grows with the addresses touched: resident memory says nothing about the program's own,
// so only the cache is checked there.
#if defined(ORVEX_SANITIZER_BUILD)
constexpr bool kResidentMemoryIsTheProgramsOwn = false;
#else
constexpr bool kResidentMemoryIsTheProgramsOwn = true;
#endif

double Setting(const char* name, double fallback)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    return end != text && value > 0.0 ? value : fallback;
}

// The process's resident memory in bytes.
double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double total = 0.0, resident = 0.0;
    statm >> total >> resident;
    return resident * double(sysconf(_SC_PAGESIZE));
}

// The bytes of the tile files in the cache folder (the index file is not a tile).
std::uintmax_t TileFileBytes(const std::string& folder)
{
    std::uintmax_t bytes = 0;
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(folder, error))
    {
        const std::string extension = file.path().extension().string();
        if (file.is_regular_file(error) && (extension == ".png" || extension == ".jpg"))
            bytes += file.file_size(error);
    }
    return bytes;
}

class MapSoak : public MapLayerTest
{
protected:
    OrvexSlippyMap::MapBehaviour* m_Map = nullptr;
    OrvexSlippyMap::XYZTileLayerBehaviour* m_Layer = nullptr;
    // The tiles of the last stop, and how many tiles came into view over the tour (a tile that
    // leaves and comes back counts again). Only the last stop's keys are kept: a set of every key
    // seen would itself grow by a few megabytes over the long form.
    std::set<std::string> m_LastTiles;
    std::size_t m_TilesShown = 0;

    void Build()
    {
        m_Map = MapAt(10.0F, -170.0, 60.0);
        m_Layer = m_Map->CreateLayer<OrvexSlippyMap::XYZTileLayerBehaviour>(Kestro::String::New("Streets"));
        m_Layer->set_BaseUrl(Kestro::String::New(TileServer::Get().URL("/tiles/")));
        OrvexSlippyMap::TileDownloaderBehaviour::get_Instance()->set_MaxCacheSize(kCacheLimit);
    }

    // One stop of the tour: the view at step `step`, until its tiles are shown (or a few seconds
    // passed, on a loaded machine), with every tile it showed counted once.
    void Visit(int step)
    {
        // Zoom 9 to 12 and back, a new zoom every 24 stops; rows from 60 north to 30 south.
        constexpr float kZooms[] = {9.0F, 10.0F, 11.0F, 12.0F, 11.0F, 10.0F};
        const int leg = step / 24;
        m_Map->set_CurrentZoom(kZooms[leg % 6]);
        MapTestSupport::s_ViewHalfWidth = m_Map->get_TileSize() * 2.5F;
        MapTestSupport::s_ViewHalfHeight = m_Map->get_TileSize() * 1.5F;
        const double columnDegrees = 360.0 / double(1 << m_Map->get_RoundedZoom());
        const double longitude = -170.0 + columnDegrees * 0.75 * double(step);
        const double latitude = 60.0 - 15.0 * double(leg % 7);
        m_Map->set_CentreWgs84(OrvexSlippyMap::NewPair(std::fmod(longitude + 180.0, 360.0) - 180.0, latitude));
        m_Map->set_IsDirty(true);
        RunFrames(1);
        RunFramesUntil([this] { return AllTextured(m_Layer); }, 5);
        std::set<std::string> tiles;
        for (std::int32_t i = 0; i < m_Layer->m_LiveKeys.Count(); ++i)
        {
            std::string key = m_Layer->m_LiveKeys.GetAt(i)->ToUTF8();
            m_TilesShown += m_LastTiles.count(key) == 0 ? 1 : 0;
            tiles.insert(std::move(key));
        }
        m_LastTiles.swap(tiles);
    }

    void ExpectCacheWithinItsLimit()
    {
        OrvexSlippyMap::TileDownloaderBehaviour* downloader = OrvexSlippyMap::TileDownloaderBehaviour::get_Instance();
        downloader->FlushWrites();
        EXPECT_LE(downloader->get_CacheSize(), downloader->get_MaxCacheSize());
        EXPECT_LE(TileFileBytes(MapTestSupport::s_CachePath), std::uintmax_t(downloader->get_MaxCacheSize()))
            << "the files on disk";
    }
};

TEST_F(MapSoak, PanningAndZoomingKeepsResidentMemoryFlatAndTheCacheWithinItsLimit)
{
    ASSERT_TRUE(TileServer::Get().IsRunning());
    const double seconds = Setting("ORVEX_MAP_SOAK_SECONDS", kShortSeconds);
    const double wantedTiles = Setting("ORVEX_MAP_SOAK_TILES", kShortTiles);
    Build();

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    double warm = 0.0, highest = 0.0, last = 0.0;
    int step = 0;
    int checks = 0;
    while (elapsed() < seconds || double(m_TilesShown) < wantedTiles || step < 2 * kWarmUpStops)
    {
        Visit(step++);
        // A check of the cache every 50 stops; memory from the end of the warm-up on. The script
        // heap is collected at each check: the tests before this one may have left it tens of
        // megabytes large and mostly free, and the tour's garbage would otherwise spread over
        // pages of it never touched before, growing resident memory until the next collection.
        if (step % 50 == 0)
        {
            Kestro::GCCollect();
            ExpectCacheWithinItsLimit();
            ++checks;
        }
        const double resident = ResidentBytes();
        if (warm == 0.0 && elapsed() >= seconds * 0.2 && step >= kWarmUpStops)
            warm = resident;
        if (warm != 0.0)
            highest = std::max(highest, resident);
        last = resident;
        if (HasFailure())
            break;
    }
    ExpectCacheWithinItsLimit();
    std::printf("Map tour: %d stops, %zu tiles shown, resident memory %.1f MB after the warm-up, at most %.1f MB, "
                "%.1f MB at the end\n",
                step, m_TilesShown, warm / 1e6, highest / 1e6, last / 1e6);
    EXPECT_GE(double(m_TilesShown), wantedTiles);
    EXPECT_GT(checks, 0);
    ASSERT_GT(warm, 0.0);
    if (kResidentMemoryIsTheProgramsOwn)
    {
        EXPECT_LE(highest, warm * (1.0 + kAllowedGrowth))
            << "resident memory grew from " << warm / 1e6 << " MB to " << highest / 1e6 << " MB";
    }
}
} // namespace MapSoakTests
