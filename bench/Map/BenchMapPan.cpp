// The map panned east across about 2,000 tiles of a z/x/y layer with a warm disk cache: every frame
// moves the centre a quarter of a tile, the map refreshes its layer (new tiles asked for, tiles
// that left the view cancelled and pooled) and the downloader reads tiles from the cache folder
// while the frame goes on. The frame times of the whole route give its median and 99th
// percentile; the goal is a 99th percentile at most twice the median (loading a tile never stalls
// a frame). The baseline is libpng decoding one of the tiles from memory: the cost of a frame that
// would load a tile itself.
//
// The tiles come from the loopback tile server; a first pass over the route fills the cache
// (untimed), waiting at every step until the view's tiles are shown. The map scene is the one of
// the map's tests, so the benchmarks run inside one test of it.

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/Layers/WebTileLayerBehaviour.h"
#include "Scripts/Map/Testing/MapLayerTestSupport.h"
#include "Scripts/Map/Testing/TileServer.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <png.h>
#include <vector>

namespace BenchMapPanDetail
{
constexpr float kZoom = 10.0F;
constexpr double kStartLongitude = -170.0;
constexpr double kLatitude = 45.0;
// Columns crossed: with five rows in view, about 2,000 tiles.
constexpr int kColumns = 400;
constexpr int kStepsPerColumn = 4;

// The map scene of the tests (player loop, stand-ins, a cache folder).
class PanScene : public MapLayerTest
{
public:
    OrvexSlippyMap::MapBehaviour* m_Map = nullptr;
    OrvexSlippyMap::XYZTileLayerBehaviour* m_Layer = nullptr;
    double m_ColumnDegrees = 0.0;

    void Build()
    {
        m_Map = MapAt(kZoom, kStartLongitude, kLatitude);
        MapTestSupport::s_ViewHalfWidth = m_Map->get_TileSize() * 3.0F;
        MapTestSupport::s_ViewHalfHeight = m_Map->get_TileSize() * 2.0F;
        m_Layer = m_Map->CreateLayer<OrvexSlippyMap::XYZTileLayerBehaviour>(Kestro::String::New("Streets"));
        m_Layer->set_BaseUrl(Kestro::String::New(TileServer::Get().URL("/tiles/")));
        m_ColumnDegrees = 360.0 / double(1 << int(kZoom));
        OrvexSlippyMap::TileDownloaderBehaviour::get_Instance()->set_MaxCacheSize(200000000);
    }

    void MoveTo(int step)
    {
        const double longitude = kStartLongitude + m_ColumnDegrees * double(step) / double(kStepsPerColumn);
        m_Map->set_CentreWgs84(OrvexSlippyMap::NewPair(longitude, kLatitude));
        m_Map->set_IsDirty(true);
    }

    // The first pass: every position of the route until its tiles are shown (the cache is warm).
    void Warm()
    {
        for (int column = 0; column <= kColumns; ++column)
        {
            MoveTo(column * kStepsPerColumn);
            RunFrames(1);
            RunFramesUntil([this] { return AllTextured(m_Layer); }, 60);
        }
        OrvexSlippyMap::TileDownloaderBehaviour::get_Instance()->FlushWrites();
    }

    // The timed pass: one frame per step, the seconds of each.
    std::vector<double> Pan()
    {
        std::vector<double> seconds;
        seconds.reserve(size_t(kColumns * kStepsPerColumn));
        for (int step = 0; step < kColumns * kStepsPerColumn; ++step)
        {
            MoveTo(step);
            const auto start = std::chrono::steady_clock::now();
            RunFrames(1);
            seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        return seconds;
    }
};

PanScene* s_Scene = nullptr;
std::vector<double> s_FrameSeconds;
int s_Argc = 0;
char** s_Argv = nullptr;
int s_Result = 0;

double Percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(share * double(values.size())));
    return values[at];
}

void MeasureRoute()
{
    if (s_FrameSeconds.empty())
        s_FrameSeconds = s_Scene->Pan();
}

void BM_PanFrameMedian(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_FrameSeconds.clear();
        MeasureRoute();
        state.SetIterationTime(Percentile(s_FrameSeconds, 0.5));
    }
    state.counters["p50_ms"] = Percentile(s_FrameSeconds, 0.5) * 1e3;
    state.counters["p99_ms"] = Percentile(s_FrameSeconds, 0.99) * 1e3;
    state.counters["frames"] = double(s_FrameSeconds.size());
}
BENCHMARK(BM_PanFrameMedian)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same route's 99th percentile (the frames of the run above).
void BM_PanFrameP99(benchmark::State& state)
{
    for (auto _ : state)
    {
        MeasureRoute();
        state.SetIterationTime(Percentile(s_FrameSeconds, 0.99));
    }
}
BENCHMARK(BM_PanFrameP99)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Baseline: libpng decoding one 256 x 256 tile of the route from memory.
void BM_DecodeTileWithLibpng(benchmark::State& state)
{
    const std::vector<unsigned char> file = TileServer::Get().TileBytes(3, 2, 3);
    std::vector<unsigned char> pixels(256 * 256 * 4);
    for (auto _ : state)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        png_image_begin_read_from_memory(&image, file.data(), file.size());
        image.format = PNG_FORMAT_RGBA;
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}
BENCHMARK(BM_DecodeTileWithLibpng)->Unit(benchmark::kMillisecond);

TEST_F(PanScene, AcrossTwoThousandTiles)
{
    Build();
    Warm();
    s_Scene = this;
    s_Result = RunBenchmarksWithRatios(
        s_Argc, s_Argv,
        {{"BM_PanFrameP99/iterations:1/manual_time", "BM_PanFrameMedian/iterations:1/manual_time", 2.0},
         {"BM_PanFrameMedian/iterations:1/manual_time", "BM_DecodeTileWithLibpng", 0.0}});
    s_Scene = nullptr;
}
} // namespace BenchMapPanDetail

int main(int argc, char** argv)
{
    using namespace BenchMapPanDetail;
    // The benchmark's own arguments go to the benchmark library; the test runs with none.
    s_Argc = argc;
    s_Argv = argv;
    int testArgc = 1;
    ::testing::InitGoogleTest(&testArgc, argv);
    RuntimeInitialize();
    BridgeTestEnvironment::AddOnce();
    const int tests = RUN_ALL_TESTS();
    TileServer::Get().Stop();
    RuntimeCleanup();
    return tests != 0 ? tests : s_Result;
}
