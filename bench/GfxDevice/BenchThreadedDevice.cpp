// The main thread's time per frame with the threaded client in front of the OpenGL ES device
// against the device used directly, headless on Mesa: a frame clears a render texture and draws
// 400 vertex-coloured quads, each with its own world matrix and program binding, then presents.
// With the client the main thread only writes records while the worker draws the previous frame.
// The time per frame is the main thread's own processor time in it (waits for the worker left
// out, as the frame's other work runs meanwhile); the goal is at most 0.7 of the direct device's
// on a machine with two or more cores.
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

namespace BenchThreadedDeviceDetail
{
constexpr int kDraws = 400;
constexpr int kSize = 64;

GLESTestContext* s_Context = nullptr;
void Acquire()
{
    s_Context->MakeCurrent();
}
void Release()
{
    s_Context->ReleaseCurrent();
}
const GfxDevicePlatformGlue kGlue = {nullptr, &Acquire, &Release, nullptr, nullptr, nullptr};

struct QuadVertex
{
    float x, y, z;
    UInt8 color[4];
};

// The scene's device objects, made through the device it draws with.
struct QuadScene
{
    explicit QuadScene(GfxThreadableDevice& device) : device(device)
    {
        const char* source = ColoredQuadsScene::kProgramSource;
        program = device.CreateGpuProgram(kShaderGpuProgramGLES3, source, std::strlen(source), output);
        const QuadVertex vertices[4] = {{0, 0, 0, {255, 0, 0, 255}},
                                        {1, 0, 0, {0, 255, 0, 255}},
                                        {1, 1, 0, {0, 0, 255, 255}},
                                        {0, 1, 0, {255, 255, 0, 255}}};
        const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
        vertexBuffer = device.CreateVertexBuffer();
        device.UpdateBuffer(vertexBuffer, kGfxBufferUsageStatic, 0, sizeof(vertices), vertices, 0);
        indexBuffer = device.CreateIndexBuffer();
        device.UpdateBuffer(indexBuffer, kGfxBufferUsageStatic, 0, sizeof(indices), indices, 0);
        VertexChannelsLayout layout = {};
        layout.channels[kShaderChannelVertex] = ChannelInfo{0, 0, kChannelFormatFloat, 3};
        layout.channels[kShaderChannelColor] = ChannelInfo{0, 12, kChannelFormatColor, 4};
        declaration = device.GetVertexDeclaration(layout);
        target = device.CreateRenderColorSurface(device.CreateTextureID(), kSize, kSize, 1, 1, 2,
                                                 device.GetDefaultRTFormat(), 0);
    }

    ~QuadScene()
    {
        device.FinishRendering();
        device.DeleteBuffer(vertexBuffer);
        device.DeleteBuffer(indexBuffer);
        device.DestroyGpuProgram(program);
    }

    void Frame()
    {
        device.BeginFrame();
        RenderSurfaceBase* color = target.object;
        SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
        device.SetViewport(RectInt{0, 0, kSize, kSize});
        device.Clear(kGfxClearColor, ColorRGBA(0.2F, 0.2F, 0.2F, 1.0F), 1.0F, 0);
        device.SetBlendState(device.CreateBlendState(GfxBlendState()));
        GfxDepthState depth;
        depth.depthWrite = 0;
        depth.depthFunc = 0;
        device.SetDepthState(device.CreateDepthState(depth));
        GfxRasterState raster;
        raster.cullMode = 0;
        device.SetRasterState(device.CreateRasterState(raster));
        const float s = float(kSize);
        const float projection[16] = {2.0F / s, 0, 0, 0, 0, 2.0F / s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(kIdentityMatrix4x4Data);
        ShaderPassPrograms programs;
        programs.programs[kShaderVertex] = program;
        const GpuProgramParameters* parameters[kShaderTypeCount] = {};
        parameters[kShaderVertex] = output.m_Parameters;
        const VertexStreamSource stream = {vertexBuffer, 16};
        const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
        for (int i = 0; i < kDraws; ++i)
        {
            const float x = float(i % 20) * 3.0F;
            const float y = float(i / 20) * 3.0F;
            const float world[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
            device.SetWorldMatrix(world);
            device.SetShadersThreadable(programs, parameters, properties);
            device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, output.m_ChannelBindings);
        }
        device.EndFrame();
        device.PresentFrame(0);
    }

    GfxThreadableDevice& device;
    GpuProgramOutput output;
    GpuProgram* program = nullptr;
    GfxBuffer* vertexBuffer = nullptr;
    GfxBuffer* indexBuffer = nullptr;
    VertexDeclaration* declaration = nullptr;
    RenderSurfaceHandle target;
    ShaderPropertySheet properties{kMemTempAlloc};
};

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

void RunFrames(benchmark::State& state, GfxDevice* device)
{
    if (device == nullptr)
    {
        state.SkipWithError("The device did not start");
        return;
    }
    SetGfxDevice(device);
    {
        QuadScene scene(*static_cast<GfxThreadableDevice*>(device));
        scene.Frame();
        for (auto _ : state)
        {
            // The main thread's own time: what it spends in the frame, not what it waits.
            const double start = ThreadSeconds();
            scene.Frame();
            state.SetIterationTime(ThreadSeconds() - start);
        }
    }
    SetGfxDevice(nullptr);
    ORVEX_DELETE(device, kMemGfxDevice);
}

void BM_DirectFrame(benchmark::State& state)
{
    s_Context->MakeCurrent();
    SetGfxDevicePlatformGlue(nullptr);
    RunFrames(state, CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
}

void BM_ThreadedClientFrame(benchmark::State& state)
{
    s_Context->MakeCurrent();
    SetGfxDevicePlatformGlue(&kGlue);
    RunFrames(state, CreateClientGfxDevice(kGfxRendererOpenGLES3x, kGfxClientThreaded));
    SetGfxDevicePlatformGlue(nullptr);
    SetGfxThreadingModeInUse(0);
    s_Context->MakeCurrent();
}
} // namespace BenchThreadedDeviceDetail

BENCHMARK(BenchThreadedDeviceDetail::BM_DirectFrame)
    ->Name("BM_DirectFrame")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchThreadedDeviceDetail::BM_ThreadedClientFrame)
    ->Name("BM_ThreadedClientFrame")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    std::string whyNot;
    std::unique_ptr<GLESTestContext> context = GLESTestContext::Create(whyNot);
    if (context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        return 1;
    }
    BenchThreadedDeviceDetail::s_Context = context.get();
    SetSelectedRenderingAPI(3);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_ThreadedClientFrame/manual_time", "BM_DirectFrame/manual_time", 0.7}});
}
