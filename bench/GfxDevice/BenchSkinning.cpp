// One frame of 1,000 skinned meshes of 2,000 vertices and 60 bones (four bones per vertex,
// position, normal and tangent) on the OpenGL ES device, headless on Mesa: skinned through
// transform feedback (pose upload and one queued job per mesh, the batch flushed at the end, GL
// finished) beside the engine's CPU skinning kernels on the same meshes. The meshes share their
// source vertices and influences; each has its own pose and destination. Informative: llvmpipe
// runs the GPU path on the CPU too.
#include "Runtime/Core/Kernel/Startup/RuntimeInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/neon/VectorKernels.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/Meshes/BoneWeights.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace BenchSkinningDetail
{
const int kMeshes = 1000;
const int kVertices = 2000;
const int kBones = 60;
// Ten floats of four bytes: three for position, three for normal, four for tangent. The literal in
// GetScene, the GPU destination size and the CPU destinations all rely on this layout, so they
// change together.
const int kStride = 40;
const UInt32 kChannels = 1 | 2 | 0x80;

// Set by main before the benchmarks run and cleared after the device is deleted. The benchmarks
// only borrow it.
GfxDeviceGLES* s_Device = nullptr;

struct Scene
{
    std::vector<float> vertices;
    std::vector<BoneWeights4> influences;
    std::vector<std::vector<Matrix4x4f>> poses;
};

// Builds the scene once, on the first call, and returns the same object afterwards. Both
// benchmarks call it before their timed loops, so they skin identical data and neither times the
// building.
const Scene& GetScene()
{
    static const Scene s_Scene = [] {
        Scene scene;
        for (int v = 0; v < kVertices; ++v)
        {
            const float f = float(v);
            // Position, normal, then tangent with its fourth component. Vertex 0 gives position
            // (0, 0, 1), normal (0, 0, 1) and tangent (1, 0, 0, 1), so normal and tangent are
            // perpendicular unit vectors.
            const float values[10] = {std::sin(f), 0.001F * f,  std::cos(f), std::sin(f),  0.0F,
                                      std::cos(f), std::cos(f), 0.0F,        -std::sin(f), 1.0F};
            scene.vertices.insert(scene.vertices.end(), values, values + 10);
            // The weights add up to 1. The modulo keeps each index inside the pose: vertex 59
            // takes bones 59, 6, 12 and 28. The four offsets differ by less than kBones, so a
            // vertex never names the same bone twice.
            scene.influences.push_back(BoneWeights4{
                {0.4F, 0.3F, 0.2F, 0.1F}, {v % kBones, (v + 7) % kBones, (v + 13) % kBones, (v + 29) % kBones}});
        }
        for (int m = 0; m < kMeshes; ++m)
        {
            std::vector<Matrix4x4f> pose(static_cast<size_t>(kBones));
            for (int b = 0; b < kBones; ++b)
            {
                // A turn about the Y axis that varies with mesh and bone, with a lift along Y by
                // bone below. Mesh 10, bone 2 turns by 0.1 + 0.2 = 0.3 radians and is lifted by
                // 0.02.
                const float angle = 0.01F * float(m) + 0.1F * float(b);
                Matrix4x4f& matrix = pose[size_t(b)];
                matrix.SetIdentity();
                matrix.Get(0, 0) = std::cos(angle);
                matrix.Get(0, 2) = std::sin(angle);
                matrix.Get(2, 0) = -std::sin(angle);
                matrix.Get(2, 2) = std::cos(angle);
                matrix.Get(1, 3) = 0.01F * float(b);
            }
            scene.poses.push_back(pose);
        }
        return scene;
    }();
    return s_Scene;
}

void BM_SkinTransformFeedback(benchmark::State& state)
{
    const Scene& scene = GetScene();
    GfxDeviceGLES& device = *s_Device;
    GfxBuffer* source = device.CreateVertexBuffer();
    GfxBuffer* stream = device.CreateVertexBuffer();
    // The vector counts floats, hence the factor of 4: 20,000 floats are 80,000 bytes. The
    // influences on the next line are counted in whole structs instead.
    device.UpdateBuffer(source, 0, 0, scene.vertices.size() * 4, scene.vertices.data(), 0);
    device.UpdateBuffer(stream, 0, 0, scene.influences.size() * sizeof(BoneWeights4), scene.influences.data(), 0);
    std::vector<GfxBuffer*> destinations;
    std::vector<GpuSkinPoseBuffer*> poses;
    for (int m = 0; m < kMeshes; ++m)
    {
        destinations.push_back(device.CreateVertexBuffer());
        // Each destination gets room for 2,000 * 40 = 80,000 bytes before timing starts. No data
        // is passed, since the skinning writes the contents.
        device.UpdateBuffer(destinations.back(), 1, 0, size_t(kVertices) * kStride, nullptr, 0);
        poses.push_back(device.CreateGPUSkinPoseBuffer());
    }
    // The first pose buffer stands for all of them. Skipping does not return from the function, so
    // control still reaches the deletes at the end.
    if (poses[0] == nullptr)
        state.SkipWithError("the driver has no transform feedback");
    for (auto _ : state)
    {
        for (int m = 0; m < kMeshes && poses[0] != nullptr; ++m)
        {
            device.UpdateSkinPoseBuffer(poses[size_t(m)], scene.poses[size_t(m)].data(), kBones);
            // The last argument is true only for mesh 999, so the whole frame is queued before the
            // batch is flushed.
            device.SkinOnGPU(source, kStride, stream, poses[size_t(m)], destinations[size_t(m)], kVertices, 4,
                             kChannels, m == kMeshes - 1);
        }
        // Waits until GL has completed the work. Without it an iteration could end with skinning
        // still pending, and the time would cover little more than submission.
        device.GetGL().gl.glFinish();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kVertices);
    for (int m = 0; m < kMeshes; ++m)
    {
        device.DeleteGPUSkinPoseBuffer(poses[size_t(m)]);
        device.DeleteBuffer(destinations[size_t(m)]);
    }
    device.DeleteBuffer(source);
    device.DeleteBuffer(stream);
}

void BM_SkinCPUKernels(benchmark::State& state)
{
    const Scene& scene = GetScene();
    // Allocated before the loop so that the kernels' time holds no allocation. Each mesh has its
    // own 80,000 bytes, as on the GPU path, so the writes spread over the same amount of memory.
    std::vector<std::vector<float>> destinations(static_cast<size_t>(kMeshes),
                                                 std::vector<float>(size_t(kVertices) * 10));
    for (auto _ : state)
    {
        // The kernel gets a pointer to the first matrix only. The vector keeps the 60 matrices
        // contiguous, so the bone indices can reach the others from there.
        for (int m = 0; m < kMeshes; ++m)
            SkinMeshNEON(4, true, true, scene.poses[size_t(m)][0].GetPtr(),
                         reinterpret_cast<const UInt8*>(scene.vertices.data()), kStride, kVertices,
                         scene.influences.data(), reinterpret_cast<UInt8*>(destinations[size_t(m)].data()));
        benchmark::DoNotOptimize(destinations.back().data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kMeshes * kVertices);
}
} // namespace BenchSkinningDetail

// Wall time is used because the skinning may run outside the calling thread. UseRealTime also
// appends "/real_time" to the reported name, which main must spell out when it pairs the two
// benchmarks.
BENCHMARK(BenchSkinningDetail::BM_SkinTransformFeedback)
    ->Name("BM_SkinTransformFeedback")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BenchSkinningDetail::BM_SkinCPUKernels)->Name("BM_SkinCPUKernels")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    RuntimeInitialize();
    std::string whyNot;
    std::unique_ptr<GLESTestContext> context = GLESTestContext::Create(whyNot);
    if (context == nullptr)
    {
        std::fprintf(stderr, "No OpenGL ES context: %s\n", whyNot.c_str());
        return 1;
    }
    // The API is selected before the device is created, and the context already exists by then.
    SetSelectedRenderingAPI(3);
    BenchSkinningDetail::s_Device = static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x));
    if (BenchSkinningDetail::s_Device == nullptr)
    {
        std::fprintf(stderr, "The OpenGL ES device did not start\n");
        return 1;
    }
    SetGfxDevice(BenchSkinningDetail::s_Device);
    // Informative: no ratio to stay within.
    const int result =
        RunBenchmarksWithRatios(argc, argv, {{"BM_SkinTransformFeedback/real_time", "BM_SkinCPUKernels", 0.0}});
    // Teardown reverses the start: the device is unregistered before it is deleted, and the
    // context outlives it so that the device can still release its GL objects.
    SetGfxDevice(nullptr);
    ORVEX_DELETE(BenchSkinningDetail::s_Device, kMemGfxDevice);
    BenchSkinningDetail::s_Device = nullptr;
    context.reset();
    RuntimeCleanup();
    return result;
}
