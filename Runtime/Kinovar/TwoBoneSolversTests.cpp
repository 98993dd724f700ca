/*
 * Checks the two-bone solvers on a small arm whose geometry can be worked out by hand. Each case
 * builds a fresh LimbFixture, runs one solver on its local and global poses, and then looks at the
 * local pose or, after Refresh, at node positions. The global pose is derived data, so a position
 * read before Refresh would not show what the solver wrote to the local one. Expected values come
 * from plain geometry such as angles, projections and length ratios.
 */
#include "Runtime/Kinovar/TwoBoneSolvers.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// Node indices into the pose arrays; they match the parent list {-1, 0, 1, 2} of the fixture,
// where node 0 is the root above the limb.
const SInt32 kTop = 1, kMiddle = 2, kEnd = 3;

// A root, then an arm of two segments of length 1 with the elbow bent 0.4 rad about Z.
class LimbFixture
{
public:
    LimbFixture() : m_Builder({-1, 0, 1, 2}), m_Heap(kMemAnimation)
    {
        const Skeleton& skeleton = m_Builder.Get();
        m_Local = MakePose(skeleton, m_Heap);
        m_Global = MakePose(skeleton, m_Heap);
        // The raised root and the turn about Y keep the chain off the origin and the world axes,
        // so a solver that mixes up local and global space misses its goal.
        m_Local->m_XformArray[0].t = F4(0, 1, 0, 0);
        m_Local->m_XformArray[kTop].q = AxisAngle(0, 1, 0, 0.2F);
        m_Local->m_XformArray[kMiddle].t = F4(1, 0, 0, 0);
        m_Local->m_XformArray[kMiddle].q = AxisAngle(0, 0, 1, 0.4F);
        m_Local->m_XformArray[kEnd].t = F4(1, 0, 0, 0);
        Refresh();
    }
    // Has to follow each change of the local pose, by hand or by a solver, before Position is
    // used.
    void Refresh() { SkeletonPoseComputeGlobal(m_Builder.Get(), *m_Local, *m_Global); }
    float4 Position(SInt32 node) const { return m_Global->m_XformArray[size_t(node)].t; }
    const Skeleton& Get() { return m_Builder.Get(); }

    SkeletonBuilder m_Builder;
    // Declared ahead of the poses allocated from it: members are destroyed in reverse order, so
    // the heap outlives them.
    memory::KinovarAllocator m_Heap;
    PosePtr m_Local{nullptr, PoseDeleter{nullptr}};
    PosePtr m_Global{nullptr, PoseDeleter{nullptr}};
};

// Angle at the middle node between the directions to top and end: pi for a straight limb, about
// 2.74 for the fixture's bend of 0.4. The clamp keeps a cosine rounded just past 1 from turning
// acos into NaN.
float InteriorAngle(const LimbFixture& limb)
{
    const float4 u = limb.Position(kTop) - limb.Position(kMiddle);
    const float4 v = limb.Position(kEnd) - limb.Position(kMiddle);
    return std::acos(std::clamp(Dot3(u, v) / (Length(u) * Length(v)), -1.0F, 1.0F));
}

// q and -q are the same rotation, so unit quaternions match when the size of their dot product is
// 1, whatever its sign.
bool SameOrOpposite(float4 a, float4 b, float tolerance)
{
    return std::fabs(std::fabs(Dot4(a, b)) - 1.0F) <= tolerance;
}
} // namespace

TEST(TwoBoneIK, ReachesReachableTargetsAndBlendsByWeight)
{
    for (const float4 target : {F4(1.2F, 1.8F, 0.3F, 0), F4(0.2F, 1.4F, -0.9F, 0), F4(-1.0F, 0.2F, 0.5F, 0)})
    {
        LimbFixture limb;
        SkeletonTwoBoneIK(limb.Get(), kTop, kMiddle, kEnd, target, 1.0F, *limb.m_Local, *limb.m_Global);
        limb.Refresh();
        // The tolerance is a thousandth of the chain's length of 2.
        EXPECT_LT(Length(limb.Position(kEnd) - target), 1e-3F * 2.0F) << target.x << " " << target.y;
    }

    const float4 target = F4(1.2F, 1.8F, 0.3F, 0);
    LimbFixture start, none, half, full;
    SkeletonTwoBoneIK(none.Get(), kTop, kMiddle, kEnd, target, 0.0F, *none.m_Local, *none.m_Global);
    EXPECT_TRUE(SameOrOpposite(start.m_Local->m_XformArray[kTop].q, none.m_Local->m_XformArray[kTop].q, 1e-5F));
    ExpectNear4(start.m_Local->m_XformArray[kMiddle].q, none.m_Local->m_XformArray[kMiddle].q, 1e-6F);

    // The middle's blend runs from the start to the solved rotation, pre-bend included.
    SkeletonTwoBoneIK(full.Get(), kTop, kMiddle, kEnd, target, 1.0F, *full.m_Local, *full.m_Global);
    SkeletonTwoBoneIK(half.Get(), kTop, kMiddle, kEnd, target, 0.5F, *half.m_Local, *half.m_Global);
    const float4 q0 = start.m_Local->m_XformArray[kMiddle].q;
    float4 q1 = full.m_Local->m_XformArray[kMiddle].q;
    // Negating q1 keeps its rotation but puts it on q0's side, so the normalized mean below is the
    // midpoint of the shorter arc.
    if (Dot4(q0, q1) < 0.0F)
        q1 = -q1;
    ExpectNear4(Normalize((q0 + q1) * 0.5F), half.m_Local->m_XformArray[kMiddle].q, 1e-5F);
}

TEST(TwoBoneIK, UnreachableTargetsStraightenTheChainTowardThem)
{
    LimbFixture limb;
    const float4 target = F4(5.0F, 3.0F, -1.0F, 0);
    SkeletonTwoBoneIK(limb.Get(), kTop, kMiddle, kEnd, target, 1.0F, *limb.m_Local, *limb.m_Global);
    limb.Refresh();
    // The expected angle lies about 0.0003 below pi, so the tolerance also admits an exactly
    // straight limb.
    EXPECT_NEAR(3.14125633F, InteriorAngle(limb), 2e-3F);
    const float4 reach = limb.Position(kEnd) - limb.Position(kTop);
    const float4 wanted = target - limb.Position(kTop);
    EXPECT_NEAR(1.0F, Dot3(reach, wanted) / (Length(reach) * Length(wanted)), 1e-5F);

    // A straight chain and a target on the top node stay finite.
    LimbFixture straight;
    straight.m_Local->m_XformArray[kMiddle].q = F4(0, 0, 0, 1);
    straight.Refresh();
    SkeletonTwoBoneIK(straight.Get(), kTop, kMiddle, kEnd, F4(0.5F, 1.5F, 0, 0), 1.0F, *straight.m_Local,
                      *straight.m_Global);
    SkeletonTwoBoneIK(straight.Get(), kTop, kMiddle, kEnd, straight.Position(kTop), 1.0F, *straight.m_Local,
                      *straight.m_Global);
    straight.Refresh();
    // The dot product with ones sums the components, and one NaN or infinite component is enough
    // to make that sum non-finite.
    for (SInt32 node : {kTop, kMiddle, kEnd})
        EXPECT_TRUE(std::isfinite(Dot4(straight.m_Local->m_XformArray[node].q, F4(1, 1, 1, 1))));
}

TEST(TwoBoneStretch, LengthensOnlyTowardFarTargets)
{
    const float chain = 2.0F;
    const struct
    {
        float p;
        float distance; // of the target from the top node, in chain lengths
        float factor;
    } cases[] = {
        {0.0F, 3.0F, 1.0F},  {0.2F, 0.7F, 1.0F}, // below 1 - P
        {0.2F, 1.0F, 1.05F},                     // 1 + P/4 at ratio 1
        {0.2F, 1.2F, 1.2F},  {0.2F, 4.0F, 1.2F}, // at most 1 + P
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.distance);
        LimbFixture limb;
        // With the limb straight, the distance from top to end equals the chain length, so
        // c.distance is the ratio the solver sees.
        limb.m_Local->m_XformArray[kMiddle].q = F4(0, 0, 0, 1);
        limb.Refresh();
        const float4 direction = limb.Position(kEnd) - limb.Position(kTop);
        const float4 target = limb.Position(kTop) + direction * (c.distance * chain / Length(direction));
        const float4 p = F4(c.p, c.p, c.p, c.p);
        SkeletonTwoBoneStretch(limb.Get(), kTop, kMiddle, kEnd, target, p, *limb.m_Local, *limb.m_Global);
        // Both translations start as (1, 0, 0), so x reads back the stretch factor directly.
        EXPECT_NEAR(c.factor, limb.m_Local->m_XformArray[kMiddle].t.x, 1e-5F);
        EXPECT_NEAR(c.factor, limb.m_Local->m_XformArray[kEnd].t.x, 1e-5F);
        EXPECT_EQ(0.0F, limb.m_Local->m_XformArray[kEnd].t.y);
    }
}

TEST(TwoBoneHint, TurnsTheBendTowardTheHint)
{
    // The elbow bends toward +Y of the chain, its offset from the axis over twice the threshold
    // (sin 0.4 > 2 x 0.05 x 2); the hint lies toward -Z.
    LimbFixture limb;
    limb.m_Local->m_XformArray[kMiddle].q = AxisAngle(0, 0, 1, 0.8F);
    limb.Refresh();
    const float4 hint = F4(1.0F, 1.0F, -3.0F, 0);
    SkeletonTwoBoneHint(limb.Get(), kTop, kMiddle, kEnd, hint, 1.0F, *limb.m_Local, *limb.m_Global, 0.05F);
    limb.Refresh();
    const float4 a = limb.Position(kTop), c = limb.Position(kEnd);
    const float4 n = Normalize(c - a);
    // Taking out the part along the axis n leaves the offsets of elbow and hint at right angles to
    // it. A turn about the axis can align just these, hence the expected cosine of 1.
    const float4 pB = (limb.Position(kMiddle) - a) - n * Dot3(limb.Position(kMiddle) - a, n);
    const float4 pH = (hint - a) - n * Dot3(hint - a, n);
    EXPECT_NEAR(1.0F, Dot3(pB, pH) / (Length(pB) * Length(pH)), 1e-5F);

    // Too straight to mean anything: no change, also when exactly straight.
    for (float bend : {0.0F, 0.04F})
    {
        LimbFixture flat;
        flat.m_Local->m_XformArray[kMiddle].q = AxisAngle(0, 0, 1, bend); // offset ~ bend/2 < 0.05 x 2
        flat.Refresh();
        xform before[4];
        // Compared byte by byte: even rewriting a rotation with a rounding difference would count
        // as a change.
        std::memcpy(before, flat.m_Local->m_XformArray.Get(), sizeof(before));
        SkeletonTwoBoneHint(flat.Get(), kTop, kMiddle, kEnd, hint, 1.0F, *flat.m_Local, *flat.m_Global, 0.05F);
        EXPECT_EQ(0, std::memcmp(before, flat.m_Local->m_XformArray.Get(), sizeof(before))) << bend;
    }
}
