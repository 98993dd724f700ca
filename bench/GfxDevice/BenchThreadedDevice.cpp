// The threaded client in front of the OpenGL ES device against the device used directly, on the
// map application's frame: the map-pan benchmark's scene (bench/Support/MapPanScene.h: the map panned
// east a quarter of a tile a frame across about 2,000 tiles of the loopback tile server, the cache
// warm), its camera drawing the tiles into a render texture of the map's screen (640 x 1136) on
// Mesa, headless. Each frame is one pass of the player loop: scripts, the layer's refresh, the
// downloader, the map camera's culling and draws, the present.
//
// Two figures per frame, each the median of the route's frames: the main thread's own processor
// time in the frame (what the client frees it from: behind the client it only writes records) and
// the frame's wall time, from its start until the device has drawn it (behind the client the worker
// draws while the main thread goes on, so this is the main thread's part up to its last record
// and the worker's drawing after it). Both are printed direct and threaded side by side, with the ratios threaded /
// direct: the goal is at most 0.7 of the direct main thread's time and no longer a frame, on a machine with two or more
// cores. The draws per timed frame show that the tiles were drawn.
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "bench/Support/BaselineRatios.h"
#include "bench/Support/MapPanScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace BenchThreadedDeviceDetail
{
constexpr int kTargetWidth = 640;
constexpr int kTargetHeight = 1136;

GLESTestContext* s_Context = nullptr;
void Acquire()
{
    s_Context->MakeCurrent();
}
void Release()
{
    s_Context->ReleaseCurrent();
}
// Behind the client its worker makes the context current on its thread.
const GfxDevicePlatformGlue kGlue = {nullptr, &Acquire, &Release, nullptr, nullptr, nullptr};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The route's figures of one device.
struct RouteFigures
{
    std::vector<double> mainThread;
    std::vector<double> wall;
    double drawsPerFrame = 0.0;
    bool ran = false;
};
RouteFigures s_Direct;
RouteFigures s_Threaded;
int s_Argc = 0;
char** s_Argv = nullptr;
int s_Result = 0;

// The draws of a frame, counted at its end on the device that makes them.
GfxDevice* s_Counted = nullptr;
UInt32 s_Draws = 0;
void CountDraws()
{
    // Behind the client the worker counts: the frame's draws are counted once it has made them.
    GetGfxDevice()->FinishRendering();
    s_Draws = s_Counted->GetFrameStats().counters.drawCalls;
}

// The pan scene drawn through the device: the device starts before the scene, so that the tile
// shader's programs are made by it, and goes after it.
class DeviceRoute : public MapPanScene
{
protected:
    virtual bool Threaded() const = 0;

    void SetUp() override
    {
        s_Context->MakeCurrent();
        SetSelectedRenderingAPI(3);
        if (Threaded())
        {
            SetGfxDevicePlatformGlue(&kGlue);
            m_Device = CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded);
            m_Real = m_Device != nullptr ? static_cast<GfxDeviceClient*>(m_Device)->GetRealDevice() : nullptr;
        }
        else
        {
            SetGfxDevicePlatformGlue(nullptr);
            m_Device = m_Real = CreateGfxDeviceGLES(kGfxRendererOpenGLES3x);
        }
        ASSERT_NE(nullptr, m_Device) << "the OpenGL ES device did not start";
        SetGfxDevice(m_Device);
        // The context's framebuffer is the back buffer, as a display's is.
        FramebufferCacheGLES& cache = static_cast<GfxDeviceGLES*>(m_Real)->GetFramebufferCache();
        m_Device->SetBackBufferColorDepthSurface(&cache.DefaultColor(), &cache.DefaultDepth());
        MapPanScene::SetUp();
    }

    void TearDown() override
    {
        if (m_Target != nullptr)
        {
            m_Camera->SetTargetTexture(nullptr);
            DestroySingleObject(m_Target);
            m_Target = nullptr;
        }
        MapPanScene::TearDown();
        if (m_Device == nullptr)
            return;
        m_Device->FinishRendering();
        SetGfxDevice(nullptr);
        // The client's worker destroys the real device on its thread.
        ORVEX_DELETE(m_Device, kMemGfxDevice);
        m_Device = m_Real = nullptr;
        SetGfxDevicePlatformGlue(nullptr);
        SetGfxThreadingModeInUse(0);
        s_Context->MakeCurrent();
    }

    // The map's camera draws into a render texture of the map's screen.
    void AimCamera()
    {
        dynamic_array<Object*> cameras(kMemTempAlloc);
        FindObjectsOfType(ClassID(Camera), cameras);
        ASSERT_EQ(1U, cameras.size());
        m_Camera = static_cast<Camera*>(cameras[0]);
        m_Target = static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Target->InitializeDefaults();
        m_Target->SetWidth(kTargetWidth);
        m_Target->SetHeight(kTargetHeight);
        m_Target->PostLoad(kPostLoadCreatedFromCode);
        m_Camera->SetTargetTexture(m_Target);
    }

    // The timed pass: one frame per step of the route, from its start until the device (behind
    // the client, its worker) has drawn it. Between the steps, untimed, the frames that bring the
    // new view's tiles from the cache: a timed frame pans a map whose tiles are shown and draws them.
    void Route(RouteFigures& figures)
    {
        Build();
        AimCamera();
        Warm();
        figures.mainThread.reserve(size_t(kSteps));
        figures.wall.reserve(size_t(kSteps));
        for (int step = 0; step < kSteps; ++step)
        {
            MoveTo(step);
            const auto start = std::chrono::steady_clock::now();
            const double startThread = ThreadSeconds();
            RunFrames(1);
            figures.mainThread.push_back(ThreadSeconds() - startThread);
            m_Device->FinishRendering();
            figures.wall.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            RunFramesUntil([this] { return AllTextured(m_Layer); }, 60);
            m_Device->FinishRendering();
        }
        // One step more, untimed, counts its frame's draws at the frame's end (the counts start
        // again after it).
        PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
        const PlayerLoopCallbacks::Callback endOfFrame = callbacks.endOfFrame;
        s_Counted = m_Real;
        callbacks.endOfFrame = &CountDraws;
        MoveTo(kSteps);
        RunFrames(1);
        callbacks.endOfFrame = endOfFrame;
        figures.drawsPerFrame = double(s_Draws);
        figures.ran = true;
    }

    GfxDevice* m_Device = nullptr;
    GfxDevice* m_Real = nullptr;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Target = nullptr;
};

class DirectDevice : public DeviceRoute
{
protected:
    bool Threaded() const override { return false; }
};

class ThreadedClient : public DeviceRoute
{
protected:
    bool Threaded() const override { return true; }
};

TEST_F(DirectDevice, PansTheMap)
{
    Route(s_Direct);
}

TEST_F(ThreadedClient, PansTheMap)
{
    Route(s_Threaded);
}

void Report(benchmark::State& state, const RouteFigures& figures, const std::vector<double>& seconds)
{
    if (!figures.ran)
    {
        state.SkipWithError("The route did not run");
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(Median(seconds));
    state.counters["draws"] = figures.drawsPerFrame;
    state.counters["frames"] = double(seconds.size());
}

void BM_MainThreadDirect(benchmark::State& state)
{
    Report(state, s_Direct, s_Direct.mainThread);
}
void BM_MainThreadThreaded(benchmark::State& state)
{
    Report(state, s_Threaded, s_Threaded.mainThread);
}
void BM_FrameWallDirect(benchmark::State& state)
{
    Report(state, s_Direct, s_Direct.wall);
}
void BM_FrameWallThreaded(benchmark::State& state)
{
    Report(state, s_Threaded, s_Threaded.wall);
}
} // namespace BenchThreadedDeviceDetail

BENCHMARK(BenchThreadedDeviceDetail::BM_MainThreadDirect)
    ->Name("BM_MapFrameMainThread/direct")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BenchThreadedDeviceDetail::BM_MainThreadThreaded)
    ->Name("BM_MapFrameMainThread/threaded")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BenchThreadedDeviceDetail::BM_FrameWallDirect)
    ->Name("BM_MapFrameWall/direct")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BenchThreadedDeviceDetail::BM_FrameWallThreaded)
    ->Name("BM_MapFrameWall/threaded")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    using namespace BenchThreadedDeviceDetail;
    std::string whyNot;
    std::unique_ptr<GLESTestContext> context = GLESTestContext::Create(whyNot);
    if (context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        return 1;
    }
    s_Context = context.get();
    // The benchmark's own arguments go to the benchmark library; the routes run as tests with none.
    s_Argc = argc;
    s_Argv = argv;
    int testArgc = 1;
    ::testing::InitGoogleTest(&testArgc, argv);
    RuntimeInitialize();
    BridgeTestEnvironment::AddOnce();
    // Cameras draw through the forward path, as the player installs it at start-up.
    InstallForwardCameraRendering();
    const int tests = RUN_ALL_TESTS();
    s_Result = RunBenchmarksWithRatios(argc, argv,
                                       {{"BM_MapFrameMainThread/threaded/iterations:1/manual_time",
                                         "BM_MapFrameMainThread/direct/iterations:1/manual_time", 0.7},
                                        {"BM_MapFrameWall/threaded/iterations:1/manual_time",
                                         "BM_MapFrameWall/direct/iterations:1/manual_time", 1.0}});
    TileServer::Get().Stop();
    RemoveForwardCameraRendering();
    RuntimeCleanup();
    return tests != 0 ? tests : s_Result;
}
