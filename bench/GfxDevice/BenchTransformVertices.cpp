// The dynamic-batching vertex transform over 100,000 vertices beside a plain scalar loop doing the
// same arithmetic on the same layout: position, normal and texture coordinate (32 bytes), and the
// same with a colour and a tangent (52 bytes). The transform takes the vector kernels there; it
// should not lose to the loop.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"
#include "bench/Support/BaselineRatios.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace
{
const size_t kVertexCount = 100000;

struct Layout
{
    size_t stride;     // source and destination
    size_t extraBytes; // after position and normal
    bool tangents;     // the last 16 bytes
};

const Layout kLayouts[2] = {{32, 8, false}, {52, 12, true}};

const std::vector<UInt8>& Source(const Layout& layout)
{
    static std::vector<UInt8> s_Sources[2];
    std::vector<UInt8>& source = s_Sources[&layout - kLayouts];
    if (source.empty())
    {
        source.resize(layout.stride * kVertexCount);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> value(-10.0F, 10.0F);
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            const float f = value(random);
            std::memcpy(&source[4 * i], &f, 4);
        }
    }
    return source;
}

Matrix4x4f Transform()
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(3, -2, 7), Quaternionf(0.2F, 0.3F, -0.1F, 0.927F), Vector3f(1.5F, 2, 0.5F));
    return m;
}

void BM_TransformVerticesStrided(benchmark::State& state)
{
    const Layout& layout = kLayouts[state.range(0)];
    const std::vector<UInt8>& source = Source(layout);
    std::vector<UInt8> destination(layout.stride * kVertexCount);
    const Matrix4x4f m = Transform();
    for (auto _ : state)
    {
        TransformVerticesStrided(destination.data(), m, kVertexCount, source.data(), 12,
                                 layout.tangents ? int(layout.stride) - 16 : -1, layout.stride, source.data() + 24,
                                 layout.stride, layout.extraBytes, 0);
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * SInt64(kVertexCount));
}

// The baseline: one vertex at a time, floats loaded and stored one by one.
void BM_ScalarTransformLoop(benchmark::State& state)
{
    const Layout& layout = kLayouts[state.range(0)];
    const std::vector<UInt8>& source = Source(layout);
    std::vector<UInt8> destination(layout.stride * kVertexCount);
    const Matrix4x4f matrix = Transform();
    const float* m = matrix.GetPtr();
    for (auto _ : state)
    {
        const UInt8* in = source.data();
        UInt8* out = destination.data();
        for (size_t v = 0; v < kVertexCount; ++v, in += layout.stride, out += layout.stride)
        {
            float p[6];
            std::memcpy(p, in, sizeof(p));
            float result[6];
            for (int r = 0; r < 3; ++r)
            {
                result[r] = ((m[12 + r] + m[r] * p[0]) + m[4 + r] * p[1]) + m[8 + r] * p[2];
                result[3 + r] = (m[r] * p[3] + m[4 + r] * p[4]) + m[8 + r] * p[5];
            }
            std::memcpy(out, result, sizeof(result));
            std::memcpy(out + 24, in + 24, layout.extraBytes);
            if (layout.tangents)
            {
                float t[4];
                std::memcpy(t, in + layout.stride - 16, sizeof(t));
                float tangent[4];
                for (int r = 0; r < 3; ++r)
                    tangent[r] = (m[r] * t[0] + m[4 + r] * t[1]) + m[8 + r] * t[2];
                tangent[3] = t[3];
                std::memcpy(out + 24 + layout.extraBytes, tangent, sizeof(tangent));
            }
        }
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(SInt64(state.iterations()) * SInt64(kVertexCount));
}

BENCHMARK(BM_TransformVerticesStrided)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScalarTransformLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The vector path must not lose to the loop.
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_TransformVerticesStrided/0", "BM_ScalarTransformLoop/0", 1.0},
                                    {"BM_TransformVerticesStrided/1", "BM_ScalarTransformLoop/1", 1.0}});
}
