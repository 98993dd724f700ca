// Hot paths of the math library beside plain scalar versions of the same work.

#include "Runtime/Core/Math/Curves/AnimationCurve.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
// Builds an affine matrix: the quaternion is normalized because its parts are not of unit length
// (for seed 1 their squares sum to 0.85), and the scale differs per axis, so the upper 3x3 is more
// than a rotation. The seed changes the x translation and the rotation only.
Matrix4x4f SampleMatrix(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, 2.0F, -3.0F), Normalize(Quaternionf(0.1F * seed, 0.4F, -0.2F, 0.8F)),
             Vector3f(1.5F, 0.5F, 2.0F));
    return m;
}

// Points spread over [-range, range] on x and y and over [zMin, zMax] on z.
std::vector<Vector3f> SamplePoints(size_t count, float range = 100.0F, float zMin = -100.0F, float zMax = 100.0F)
{
    // The seed is fixed, so the versions under comparison get the same points.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> coordinate(-range, range);
    std::uniform_real_distribution<float> depth(zMin, zMax);
    std::vector<Vector3f> points(count);
    for (Vector3f& p : points)
        p = Vector3f(coordinate(random), coordinate(random), depth(random));
    return points;
}

// Elements are column-major: (row, column) sits at row + column * 4. The result is written while
// the inputs are still being read, so out must be neither a nor b.
ORVEX_NOINLINE void ScalarMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0F;
            // Row 1, column 2 sums a[1]*b[8] + a[5]*b[9] + a[9]*b[10] + a[13]*b[11] and goes to
            // out[9].
            for (int k = 0; k < 4; ++k)
                sum += a.m_Data[row + k * 4] * b.m_Data[k + column * 4];
            out.m_Data[row + column * 4] = sum;
        }
    }
}

// Takes each point with w = 1: elements 12 to 14 are added as the translation, and the fourth row
// is neither computed nor divided by.
ORVEX_NOINLINE void ScalarTransformPoints(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    const float* e = m.m_Data;
    for (size_t i = 0; i < count; ++i)
    {
        // The copy keeps all three inputs intact while out[i] is written, so in and out may be the
        // same array.
        const Vector3f p = in[i];
        out[i] = Vector3f(e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12], e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13],
                          e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]);
    }
}

typedef void (*MultiplyFunction)(const Matrix4x4f&, const Matrix4x4f&, Matrix4x4f&);

void BM_MatrixMultiply(benchmark::State& state, MultiplyFunction multiply)
{
    const Matrix4x4f a = SampleMatrix(1.0F), b = SampleMatrix(2.0F);
    Matrix4x4f out;
    for (auto _ : state)
    {
        // Passing the addresses makes the compiler assume the matrices may be read or changed
        // elsewhere, so it can't compute the product once and reuse it.
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        multiply(a, b, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK_CAPTURE(BM_MatrixMultiply, MultiplyMatrices4x4, MultiplyMatrices4x4);
BENCHMARK_CAPTURE(BM_MatrixMultiply, MultiplyMatrices3x4, MultiplyMatrices3x4);
BENCHMARK_CAPTURE(BM_MatrixMultiply, ScalarBaseline, ScalarMultiply);

constexpr size_t kPointCount = 10000;

typedef void (*TransformFunction)(const Matrix4x4f&, const Vector3f*, Vector3f*, size_t);

// Gives the strided library call the TransformFunction signature; a stride of one Vector3f means
// tightly packed arrays, as in the scalar version.
void PackedTransformPoints3x4(const Matrix4x4f& m, const Vector3f* in, Vector3f* out, size_t count)
{
    TransformPoints3x4(m, in, sizeof(Vector3f), out, sizeof(Vector3f), count);
}

void BM_TransformPoints(benchmark::State& state, TransformFunction transform)
{
    const Matrix4x4f m = SampleMatrix(1.0F);
    const std::vector<Vector3f> in = SamplePoints(kPointCount);
    std::vector<Vector3f> out(kPointCount);
    for (auto _ : state)
    {
        transform(m, in.data(), out.data(), kPointCount);
        // Forces the writes to out to count as seen, so the transform can't be dropped as unused
        // work.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPointCount));
}
BENCHMARK_CAPTURE(BM_TransformPoints, TransformPoints3x4, PackedTransformPoints3x4);
BENCHMARK_CAPTURE(BM_TransformPoints, ScalarBaseline, ScalarTransformPoints);

// Positions inside interleaved 32-byte vertices, transformed in place.
void BM_TransformPoints3x4Interleaved(benchmark::State& state)
{
    struct Vertex
    {
        // The position comes first, so a stride of sizeof(Vertex) from the first position reaches
        // the next one and steps over the five other floats.
        Vector3f position;
        float normalAndUV[5];
    };
    const Matrix4x4f m = SampleMatrix(1.0F);
    const std::vector<Vector3f> points = SamplePoints(kPointCount);
    std::vector<Vertex> vertices(kPointCount);
    for (size_t i = 0; i < kPointCount; ++i)
        vertices[i].position = points[i];
    for (auto _ : state)
    {
        // Source and destination are the same, so each iteration transforms the positions the last
        // one left.
        TransformPoints3x4(m, &vertices[0].position, sizeof(Vertex), &vertices[0].position, sizeof(Vertex),
                           kPointCount);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPointCount));
}
BENCHMARK(BM_TransformPoints3x4Interleaved);

// Culling 10,000 boxes in front of the camera (the visible share is reported) against six
// frustum planes, four planes per step and plane by plane.
void BM_CullBoxes(benchmark::State& state, bool blocks)
{
    // Read as a*x + b*y + c*z + d >= 0 for the inside, the view looks down -z: at z = -10 the
    // first two planes keep x from -5 to 5, and the last two keep z from -150 to -0.3.
    const Plane planes[6] = {Plane(1, 0, -0.5F, 0),  Plane(-1, 0, -0.5F, 0), Plane(0, 1, -0.5F, 0),
                             Plane(0, -1, -0.5F, 0), Plane(0, 0, -1, -0.3F), Plane(0, 0, 1, 150)};
    // Six planes fill two blocks of four, so there is room for eight planes of four floats.
    float blockPlanes[8 * 4];
    const int padded = PrepareBlockPlanes(planes, 6, blockPlanes);
    const std::vector<Vector3f> centers = SamplePoints(kPointCount, 80.0F, -160.0F, 0.0F);
    int visible = 0;
    for (auto _ : state)
    {
        // Reset on each pass, so that the share reported after the loop is that of one pass.
        visible = 0;
        for (const Vector3f& center : centers)
        {
            const AABB box(center, Vector3f(1, 1, 1));
            visible += blocks ? IntersectAABBBlockPlanes(box, blockPlanes, padded) : IntersectAABBFrustum(box, planes);
        }
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kPointCount));
    state.counters["visible"] = double(visible) / double(kPointCount);
}

BENCHMARK_CAPTURE(BM_CullBoxes, BlockPlanes, true);
BENCHMARK_CAPTURE(BM_CullBoxes, PlaneByPlane, false);

// Sampling a curve at a steady frame rate: mostly cache hits, a neighbour search per new segment.
void BM_CurveSequentialSampling(benchmark::State& state)
{
    AnimationCurve curve;
    // Keys lie half a second apart from 0 to 31.5 s, with values that climb from 0 to 6 and start
    // over.
    for (int i = 0; i < 64; ++i)
        curve.AddKey(Keyframe(0.5F * float(i), float(i % 7), 0.3F, -0.2F));
    curve.SetPostInfinity(kWrapModeLoop);
    float time = 0.0F;
    for (auto _ : state)
    {
        // At 60 samples a second about 30 samples fall in each segment. The time is never reset;
        // past the last key the loop mode set above carries on the curve.
        time += 1.0F / 60.0F;
        benchmark::DoNotOptimize(curve.Evaluate(time));
    }
}
BENCHMARK(BM_CurveSequentialSampling);
}

BENCHMARK_MAIN();
