// The whole frame of the map application as `./dev run` shows it, headless on Mesa: the player on
// the built data (the offline map's tiles, the markers, the immediate-mode GUI and the UI panels),
// 600 frames at a fixed game clock, each frame's work (scripts, physics, animation, delayed calls,
// rendering) and draw calls written by the player (-frameStats). The start-up's frames (the
// location wait and its notice) are left out.
//
// Two ratios against the goals: the 99th percentile of the frame's work over its median (goal:
// at most 2), and the draw calls of a frame over its budget, 2 per visible tile layer plus every
// draw that is not a tile (markers, GUI, panels; goal: at most 1). The draws that are not tiles
// are those of a second run of the same scene without the offline map (no tile layer shows
// anything). Times are in the table as well; the ratios are the result.
//
// Once the start-up is over nothing moves on the offline map and nothing is downloaded: the
// processor time of such an idle frame (the whole process, driver threads included) is printed
// beside the work of a frame that draws it all (goal: at most a tenth of it). The player leaves
// out frames whose picture would not change, so the drawing figures (work, draw calls and the
// tenth) come from runs with "-renderEveryFrame", and the idle frame from a run as the player
// runs by default.
//
// Before the table: where the main thread's time goes in a typical frame (the middle tenth of the
// frames by work) and in the tail (the slowest 1%): scripts, culling, batching, the canvas, the
// immediate-mode GUI, drawing, and the wait for the driver in the present (the player counts the
// rendering of the frame before, its present with it, in a frame's work).
#include "Tools/TestSupport/CapturedProgramRun.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace BenchMapFrameDetail
{
constexpr int kFrames = 600;
// Frames of the start-up left out: the 3.1 s notice of the location fallback at 30 frames a second.
constexpr int kStartupFrames = 150;
constexpr int kVisibleTileLayers = 1;

// The phases of a frame the player reports after its first four figures, in its order.
enum FramePart
{
    kPartScripts,
    kPartCulling,
    kPartBatching,
    kPartCanvas,
    kPartGUI,
    kPartRender,
    kPartPresent,
    kPartCount
};
const char* const kPartNames[kPartCount] = {"scripts", "culling", "batching", "canvas", "gui", "render", "gpu wait"};

struct FrameRecord
{
    double workSeconds = 0.0;
    double periodSeconds = 0.0;
    unsigned drawCalls = 0;
    double cpuSeconds = 0.0;
    double parts[kPartCount] = {};
};

struct RouteResult
{
    std::vector<FrameRecord> frames;
    int tilesShown = 0;
    bool ran = false;
    std::string output;
};

// Every frame drawn.
RouteResult s_Result;
// The same scene without tiles: what the frame draws besides them.
RouteResult s_WithoutTiles;
// The player as it runs by default: unchanged frames left out.
RouteResult s_Idle;

RouteResult RunPlayer(const std::vector<std::string>& extraArguments)
{
    RouteResult result;
    // A folder of its own for the run: its settings, its cache and the frame records.
    char pattern[] = "/tmp/orvex-bench-map-frame-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        return result;
    const std::string home = pattern;
    const std::string stats = home + "/frames.txt";
    const std::string config = home + "/config";
    std::vector<std::string> arguments = {
        ORVEX_PLAYER_PROGRAM, "-batchmode", "-stackTraceLogType", "None",
        "-captureFramerate",  "30",         "-quitAfterFrames",   std::to_string(kFrames),
        "-frameStats",        stats};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    const CapturedRun run = RunCapturedProgram(arguments, 600, [&] {
        unsetenv("DISPLAY");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    });
    result.output = run.output;
    result.ran = run.exited && run.status == 0;
    std::ifstream lines(stats);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        FrameRecord record;
        if (!(fields >> record.workSeconds >> record.periodSeconds >> record.drawCalls >> record.cpuSeconds))
            break;
        for (double& part : record.parts)
        {
            if (!(fields >> part))
                part = 0.0;
        }
        result.frames.push_back(record);
    }
    if (int(result.frames.size()) > kStartupFrames)
        result.frames.erase(result.frames.begin(), result.frames.begin() + kStartupFrames);
    else
        result.frames.clear();
    std::smatch match;
    const std::regex shown("The layer \\S+ shows (\\d+) tiles\\.");
    for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), shown); it != std::sregex_iterator();
         ++it)
        result.tilesShown = std::atoi((*it)[1].str().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}

template<typename Value>
double Percentile(std::vector<FrameRecord> frames, double share, Value value)
{
    if (frames.empty())
        return 0.0;
    std::sort(frames.begin(), frames.end(),
              [&](const FrameRecord& a, const FrameRecord& b) { return value(a) < value(b); });
    return value(frames[std::min(frames.size() - 1, size_t(share * double(frames.size())))]);
}

double Work(const FrameRecord& frame)
{
    return frame.workSeconds;
}

double CPU(const FrameRecord& frame)
{
    return frame.cpuSeconds;
}

double Draws(const FrameRecord& frame)
{
    return double(frame.drawCalls);
}

// The mean figures of the frames from share `from` to share `to` of the frames ordered by work.
FrameRecord MeanOfBand(std::vector<FrameRecord> frames, double from, double to)
{
    FrameRecord mean;
    if (frames.empty())
        return mean;
    std::sort(frames.begin(), frames.end(),
              [](const FrameRecord& a, const FrameRecord& b) { return a.workSeconds < b.workSeconds; });
    const size_t first = std::min(frames.size() - 1, size_t(from * double(frames.size())));
    const size_t end = std::max(first + 1, std::min(frames.size(), size_t(to * double(frames.size()))));
    for (size_t i = first; i < end; ++i)
    {
        mean.workSeconds += frames[i].workSeconds;
        mean.cpuSeconds += frames[i].cpuSeconds;
        for (int part = 0; part < kPartCount; ++part)
            mean.parts[part] += frames[i].parts[part];
    }
    const double count = double(end - first);
    mean.workSeconds /= count;
    mean.cpuSeconds /= count;
    for (double& part : mean.parts)
        part /= count;
    return mean;
}

void PrintBreakdown(const std::vector<FrameRecord>& frames)
{
    std::printf("Where the main thread's frame goes (ms, mean of the frames in the band):\n%-22s %8s", "", "work");
    for (const char* name : kPartNames)
        std::printf(" %9s", name);
    std::printf(" %9s\n", "cpu");
    auto row = [](const char* label, const FrameRecord& mean) {
        std::printf("%-22s %8.2f", label, mean.workSeconds * 1e3);
        for (double part : mean.parts)
            std::printf(" %9.2f", part * 1e3);
        std::printf(" %9.2f\n", mean.cpuSeconds * 1e3);
    };
    row("typical (45-55%)", MeanOfBand(frames, 0.45, 0.55));
    row("tail (slowest 1%)", MeanOfBand(frames, 0.99, 1.0));
    std::printf("\n");
}

bool Ready(benchmark::State& state)
{
    if (s_Result.ran && !s_Result.frames.empty() && s_WithoutTiles.ran && !s_WithoutTiles.frames.empty() &&
        s_Idle.ran && !s_Idle.frames.empty())
        return true;
    state.SkipWithError("the player run failed; its output is printed above");
    return false;
}

void BM_WholeFrameMedian(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(Percentile(s_Result.frames, 0.5, Work));
    state.counters["p50_ms"] = Percentile(s_Result.frames, 0.5, Work) * 1e3;
    state.counters["p99_ms"] = Percentile(s_Result.frames, 0.99, Work) * 1e3;
    state.counters["frames"] = double(s_Result.frames.size());
}
BENCHMARK(BM_WholeFrameMedian)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WholeFrameP99(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(Percentile(s_Result.frames, 0.99, Work));
}
BENCHMARK(BM_WholeFrameP99)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The processor time of an idle frame, every thread of the process counted.
void BM_IdleFrameCPU(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(Percentile(s_Idle.frames, 0.5, CPU));
    state.counters["cpu_ms"] = Percentile(s_Idle.frames, 0.5, CPU) * 1e3;
    state.counters["cores"] =
        Percentile(s_Idle.frames, 0.5, CPU) /
        std::max(1e-9, Percentile(s_Idle.frames, 0.5, [](const FrameRecord& frame) { return frame.periodSeconds; }));
    // The processor time of a frame that draws, for comparison.
    state.counters["drawing_cpu_ms"] = Percentile(s_Result.frames, 0.5, CPU) * 1e3;
}
BENCHMARK(BM_IdleFrameCPU)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A tenth of the work of a frame that draws: what an idle frame may cost.
void BM_DrawingFrameTenth(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(Percentile(s_Result.frames, 0.5, Work) * 0.1);
}
BENCHMARK(BM_DrawingFrameTenth)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Counts shown as milliseconds (one draw call = 1 ms of the table), so that the ratio table
// compares them.
void BM_DrawCallsPerFrame(benchmark::State& state)
{
    if (!Ready(state))
        return;
    for (auto _ : state)
        state.SetIterationTime(Percentile(s_Result.frames, 0.5, Draws) * 1e-3);
    state.counters["draw_calls"] = Percentile(s_Result.frames, 0.5, Draws);
    state.counters["tiles_shown"] = double(s_Result.tilesShown);
}
BENCHMARK(BM_DrawCallsPerFrame)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DrawCallBudget(benchmark::State& state)
{
    if (!Ready(state))
        return;
    const double others = Percentile(s_WithoutTiles.frames, 0.5, Draws);
    const double budget = 2.0 * kVisibleTileLayers + others;
    for (auto _ : state)
        state.SetIterationTime(budget * 1e-3);
    state.counters["budget"] = budget;
    state.counters["not_tiles"] = others;
}
BENCHMARK(BM_DrawCallBudget)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
} // namespace BenchMapFrameDetail

int main(int argc, char** argv)
{
    using namespace BenchMapFrameDetail;
    s_Result = RunPlayer({"-renderEveryFrame"});
    if (!s_Result.ran || s_Result.frames.empty())
        std::fprintf(stderr, "The player run failed:\n%s\n", s_Result.output.c_str());
    else
        PrintBreakdown(s_Result.frames);
    s_WithoutTiles = RunPlayer({"-renderEveryFrame", "-appSetting", "mbtilesFile=absent.mbtiles"});
    if (!s_WithoutTiles.ran || s_WithoutTiles.frames.empty())
        std::fprintf(stderr, "The player run without tiles failed:\n%s\n", s_WithoutTiles.output.c_str());
    s_Idle = RunPlayer({});
    if (!s_Idle.ran || s_Idle.frames.empty())
        std::fprintf(stderr, "The idle player run failed:\n%s\n", s_Idle.output.c_str());
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"BM_WholeFrameP99/iterations:1/manual_time", "BM_WholeFrameMedian/iterations:1/manual_time", 2.0, 1.5},
         {"BM_DrawCallsPerFrame/iterations:1/manual_time", "BM_DrawCallBudget/iterations:1/manual_time", 1.0},
         {"BM_IdleFrameCPU/iterations:1/manual_time", "BM_DrawingFrameTenth/iterations:1/manual_time", 1.0}});
}
