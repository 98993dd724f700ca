// Local-to-global conversion of 1,000 skeletons of 60 bones through the evaluation core, beside a
// plain loop of the same quaternion and vector maths over plain arrays. Goal: at most 1.2x.
#include "Runtime/Kinovar/KinovarAllocator.h"
#include "Runtime/Kinovar/Skeleton.h"
#include "bench/Support/BaselineRatios.h"

#include <cmath>
#include <vector>

namespace
{
const int kSkeletons = 1000;
const int kBones = 60;

using kinovar::float4;
using kinovar::xform;

// A spine of 20 with two arms of 20 each branching from its middle.
std::vector<SInt32> Parents()
{
    std::vector<SInt32> parents(kBones);
    // Bones 20 and 40 start the arms at bone 10; the others follow the bone before them, so 39
    // hangs from 38 but 40 from 10. Every parent has a lower index than its child, which the
    // baseline's single ascending pass depends on.
    for (int i = 0; i < kBones; ++i)
        parents[i] = i == 0 ? -1 : (i == 20 || i == 40 ? 10 : i - 1);
    return parents;
}

// Depends only on its arguments, so both benchmarks convert the same poses. Skeleton 1, bone 8
// gives (7 + 8) % 13 = 2 and f = 0.1. The rotation axis (0.6, 0, 0.8) has length 1, which makes
// the quaternion a unit one.
xform LocalOf(int skeleton, int bone)
{
    const float f = float((skeleton * 7 + bone) % 13) * 0.05F;
    const float s = std::sin(f), c = std::cos(f);
    return xform{float4{0.1F, 0.2F + f, 0.0F, 0.0F}, float4{s * 0.6F, 0.0F, s * 0.8F, c},
                 float4{1.0F, 1.0F, 1.0F, 1.0F}};
}

// Owns the skeleton's arrays and a local and a global pose per skeleton. The skeleton refers to
// the storage of m_Nodes and m_IDs, so those vectors must not be resized once it is set up.
struct Fixture
{
    Fixture() : m_Heap(kMemAnimation), m_Parents(Parents())
    {
        m_Nodes.resize(kBones);
        m_IDs.resize(kBones);
        for (int i = 0; i < kBones; ++i)
        {
            m_Nodes[i].m_ParentIndex = m_Parents[i];
            m_IDs[i] = UInt32(i);
        }
        m_Skeleton.m_NodeCount = kBones;
        m_Skeleton.m_NodeArray = m_Nodes.data();
        m_Skeleton.m_IDArray = m_IDs.data();
        for (int k = 0; k < kSkeletons; ++k)
        {
            m_Local.push_back(kinovar::CreateSkeletonPose(m_Skeleton, m_Heap));
            m_Global.push_back(kinovar::CreateSkeletonPose(m_Skeleton, m_Heap));
            for (int i = 0; i < kBones; ++i)
                m_Local.back()->m_XformArray[i] = LocalOf(k, i);
        }
    }
    // The poses go back to the heap they came from. This body runs before the members are
    // destroyed, so m_Heap is still alive here.
    ~Fixture()
    {
        for (int k = 0; k < kSkeletons; ++k)
        {
            kinovar::DestroySkeletonPose(m_Local[k], m_Heap);
            kinovar::DestroySkeletonPose(m_Global[k], m_Heap);
        }
    }
    kinovar::memory::KinovarAllocator m_Heap;
    std::vector<SInt32> m_Parents;
    std::vector<kinovar::SkeletonNode> m_Nodes;
    std::vector<UInt32> m_IDs;
    kinovar::Skeleton m_Skeleton;
    std::vector<kinovar::SkeletonPose*> m_Local;
    std::vector<kinovar::SkeletonPose*> m_Global;
};

// Built on first use and kept until the program exits. The library may call a benchmark function
// several times while choosing an iteration count, and the poses are not rebuilt for that.
Fixture& SharedFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_KinovarComputeGlobal(benchmark::State& state)
{
    Fixture& fixture = SharedFixture();
    for (auto _ : state)
    {
        for (int k = 0; k < kSkeletons; ++k)
            kinovar::SkeletonPoseComputeGlobal(fixture.m_Skeleton, *fixture.m_Local[k], *fixture.m_Global[k]);
        benchmark::DoNotOptimize(fixture.m_Global[kSkeletons - 1]->m_XformArray[kBones - 1].t.x);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_KinovarComputeGlobal);

// The baseline: the same composition written out by hand over plain arrays.
struct Plain
{
    float t[4], q[4], s[4];
};

// Writes parent p combined with local l into g. The rotation is v + w * c + cross(q, c) with c = 2
// * cross(q, v), which holds only for a unit q. A quarter turn about Z takes v = (1, 0, 0) to c =
// (0, 1.414, 0), and the sum is (0, 1, 0).
inline void PlainCompose(const Plain& p, const Plain& l, Plain& g)
{
    // rotate(p.q, p.s * l.t)
    const float v[3] = {p.s[0] * l.t[0], p.s[1] * l.t[1], p.s[2] * l.t[2]};
    const float c[3] = {2.0F * (p.q[1] * v[2] - p.q[2] * v[1]), 2.0F * (p.q[2] * v[0] - p.q[0] * v[2]),
                        2.0F * (p.q[0] * v[1] - p.q[1] * v[0])};
    const float cc[3] = {p.q[1] * c[2] - p.q[2] * c[1], p.q[2] * c[0] - p.q[0] * c[2], p.q[0] * c[1] - p.q[1] * c[0]};
    for (int i = 0; i < 3; ++i)
        g.t[i] = p.t[i] + v[i] + p.q[3] * c[i] + cc[i];
    g.t[3] = p.t[3] + p.s[3] * l.t[3];
    const float* a = p.q;
    const float* b = l.q;
    // The quaternion product with the parent on the left; swapping the operands would apply the
    // rotations in the wrong order.
    float q[4] = {
        a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
        a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
    // Normalising at each bone stops rounding errors from growing down the chain: bone 39 is 30
    // compositions away from the root. A zero quaternion would divide by zero, but products of
    // unit inputs stay near length 1.
    const float inv = 1.0F / std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i)
    {
        g.q[i] = q[i] * inv;
        g.s[i] = p.s[i] * l.s[i];
    }
}

void BM_PlainComputeGlobal(benchmark::State& state)
{
    const std::vector<SInt32> parents = Parents();
    // Skeletons lie one after another, with bone i of skeleton k at k * 60 + i, so bone 5 of
    // skeleton 2 is at 125.
    std::vector<Plain> local(size_t(kSkeletons) * kBones), global(local.size());
    for (int k = 0; k < kSkeletons; ++k)
        for (int i = 0; i < kBones; ++i)
        {
            const xform x = LocalOf(k, i);
            Plain& p = local[size_t(k) * kBones + i];
            const float4* parts[3] = {&x.t, &x.q, &x.s};
            float* out[3] = {p.t, p.q, p.s};
            for (int j = 0; j < 3; ++j)
            {
                out[j][0] = parts[j]->x;
                out[j][1] = parts[j]->y;
                out[j][2] = parts[j]->z;
                out[j][3] = parts[j]->w;
            }
        }
    for (auto _ : state)
    {
        for (int k = 0; k < kSkeletons; ++k)
        {
            const Plain* l = &local[size_t(k) * kBones];
            Plain* g = &global[size_t(k) * kBones];
            // The root has no parent, so its local transform is already global. Starting the loop
            // at 1 also keeps its parent index of -1 from being used as a subscript.
            g[0] = l[0];
            for (int i = 1; i < kBones; ++i)
                PlainCompose(g[parents[i]], l[i], g[i]);
        }
        benchmark::DoNotOptimize(global.back().t[0]);
    }
    state.SetItemsProcessed(state.iterations() * kSkeletons * kBones);
}
BENCHMARK(BM_PlainComputeGlobal);
} // namespace

int main(int argc, char** argv)
{
    // The names must match the registered ones. The last value is the limit on the first
    // benchmark's time relative to the second's.
    return RunBenchmarksWithRatios(argc, argv, {{"BM_KinovarComputeGlobal", "BM_PlainComputeGlobal", 1.2}});
}
