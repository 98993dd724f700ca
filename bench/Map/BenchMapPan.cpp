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
// the map's tests (bench/Support/MapPanScene.h), so the benchmarks run inside one test of it.

#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "bench/Support/BaselineRatios.h"
#include "bench/Support/MapPanScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <png.h>
#include <vector>

namespace BenchMapPanDetail
{
class PanScene : public MapPanScene
{
public:
    // The timed pass: one frame per step, the seconds of each.
    std::vector<double> Pan()
    {
        std::vector<double> seconds;
        seconds.reserve(size_t(kSteps));
        for (int step = 0; step < kSteps; ++step)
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
