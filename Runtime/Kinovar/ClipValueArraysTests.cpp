/*
 * Tests conversions between clip samples, value arrays and skeleton poses by comparing small
 * worked inputs with expected results. A fixture owns the storage as vectors and exposes it
 * through the pointer-and-count arrays that the functions take, so a test calls a function on the
 * arrays and reads the results from the vectors. A derived fixture adds weights, for comparing two
 * ways of blending the same clip. Most checks depend on what an array held before the call, since
 * an untouched entry must differ from a written one or keep its starting value.
 */
#include "Runtime/Kinovar/ClipValueArrays.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// A value array over vectors the fixture owns.
struct Values
{
    // Mask bytes start at 7, which is neither 0 nor 1, so an entry that a call fails to write
    // shows up in a comparison with either. Being non-zero, 7 also serves as set when the mask is
    // an input. Quaternions start as the identity and scales as one.
    Values(UInt32 positions, UInt32 quaternions, UInt32 scales, UInt32 floats, UInt32 ints)
        : p(positions, F4(0, 0, 0, 0)), q(quaternions, F4(0, 0, 0, 1)), s(scales, F4(1, 1, 1, 1)), f(floats, 0.0F),
          i(ints, 0), mp(positions, 7), mq(quaternions, 7), ms(scales, 7), mf(floats, 7), mi(ints, 7)
    {
        Bind();
    }
    // Points the arrays at the vectors' storage. The pointers hold only while no vector is resized
    // and the object is not copied, since a copy's arrays would still point into the source's
    // vectors. Tests therefore change elements in place.
    void Bind()
    {
        array.m_PositionCount = UInt32(p.size());
        array.m_PositionValues = p.data();
        array.m_QuaternionCount = UInt32(q.size());
        array.m_QuaternionValues = q.data();
        array.m_ScaleCount = UInt32(s.size());
        array.m_ScaleValues = s.data();
        array.m_FloatCount = UInt32(f.size());
        array.m_FloatValues = f.data();
        array.m_IntCount = UInt32(i.size());
        array.m_IntValues = i.data();
        mask.m_PositionCount = UInt32(mp.size());
        mask.m_PositionValues = mp.data();
        mask.m_QuaternionCount = UInt32(mq.size());
        mask.m_QuaternionValues = mq.data();
        mask.m_ScaleCount = UInt32(ms.size());
        mask.m_ScaleValues = ms.data();
        mask.m_FloatCount = UInt32(mf.size());
        mask.m_FloatValues = mf.data();
        mask.m_IntCount = UInt32(mi.size());
        mask.m_IntValues = mi.data();
    }
    std::vector<float4> p, q, s;
    std::vector<float> f;
    std::vector<SInt32> i;
    std::vector<UInt8> mp, mq, ms, mf, mi;
    ValueArray array;
    ValueArrayMask mask;
};
} // namespace

// A turn about one axis has the same result in every order, so these cases can use orders 0, 3 and
// 5 with simple expectations: 90 degrees gives sin 45 = cos 45 = 0.7071 for the axis component and
// w.
TEST(ClipValueArrays, EulerCurvesBecomeQuaternions)
{
    const struct
    {
        float4 degrees;
        int order;
        float4 expected;
    } cases[] = {
        {F4(0, 90, 0, 0), 0, F4(0, 0.70710678F, 0, 0.70710678F)},
        {F4(0, 0, 0, 0), 0, F4(0, 0, 0, 1)},
        {F4(90, 0, 0, 0), 3, F4(0.70710678F, 0, 0, 0.70710678F)},
        {F4(0, 0, -90, 0), 5, F4(0, 0, -0.70710678F, 0.70710678F)},
    };
    for (const auto& c : cases)
        ExpectNear4(c.expected, QuaternionFromEulerDegrees(c.degrees, c.order), 2e-4F);

    // Two axes at once: the order decides which turn comes first.
    const float4 xy0 = QuaternionFromEulerDegrees(F4(40, 30, 0, 0), 0);
    const float4 xy3 = QuaternionFromEulerDegrees(F4(40, 30, 0, 0), 3);
    // With 40 degrees about x and 30 about y, swapping the turns flips only the sign of z, which
    // is sin 20 * sin 15, about 0.089. The dot product is then about 0.984 and the difference
    // about 0.18 long: close rotations, yet clearly not the same one.
    EXPECT_GT(std::fabs(Dot4(xy0, xy3)), 0.9F);
    EXPECT_GT(Length(xy0 - xy3), 1e-2F);
}

TEST(ClipValueArrays, SamplesFillValuesAndDefaultsFillTheRest)
{
    // Curves: position 0-2, Euler 3-5, quaternion 6-9, scale 10-12, float 13, int 14.
    const std::vector<float> samples = {1, 2, 3, 0, 90, 0, 0.6F, 0, 0, 0.8F, 2, 2, 2, 0.25F, 2.7F};
    const SInt16 positions[] = {0, -1};
    // The three values cover the three sources: value 0 has no quaternion curve but an Euler
    // index, value 1 has four quaternion curves from 6, and value 2 has neither and takes its
    // default.
    const SInt16 quaternions[] = {-1, 6, -1};
    const SInt16 eulers[] = {3, -1, -1};
    const SInt16 orders[] = {0, 0, 0};
    const SInt16 scales[] = {10};
    const SInt16 floats[] = {-1, 13};
    const SInt16 ints[] = {14, -1};
    const SInt32 lookup[] = {100, 101, 102, 103};
    ClipCurveIndexTable table;
    table.m_PositionIndex = positions;
    table.m_QuaternionIndex = quaternions;
    table.m_EulerIndex = eulers;
    table.m_RotationOrder = orders;
    table.m_ScaleIndex = scales;
    table.m_FloatIndex = floats;
    table.m_IntIndex = ints;
    // The table is addressed as bytes, so the stride passed with it, sizeof(SInt32), turns entry 2
    // into byte offset 8 of 16.
    table.m_IntegerLookup = reinterpret_cast<const UInt8*>(lookup);
    table.m_IntegerLookupSize = sizeof(lookup);

    for (bool defaultMask : {false, true})
    {
        Values defaults(2, 3, 1, 2, 2);
        // Only the values without a curve get distinctive defaults, so each of them can be
        // recognised in the output.
        defaults.p[1] = F4(7, 8, 9, 0);
        defaults.q[2] = F4(0, 0, 1, 0);
        defaults.f[0] = 5.0F;
        defaults.i[1] = -4;
        Values out(2, 3, 1, 2, 2);
        ValueArrayFromClipSamples(defaults.array, samples.data(), UInt32(samples.size()), table, sizeof(SInt32),
                                  out.array, out.mask, defaultMask);
        ExpectNear4(F4(1, 2, 3, 0), out.p[0], 0.0F);
        ExpectNear4(F4(7, 8, 9, 0), out.p[1], 0.0F);
        ExpectNear4(F4(0, 0.70710678F, 0, 0.70710678F), out.q[0], 2e-4F);
        ExpectNear4(F4(0.6F, 0, 0, 0.8F), out.q[1], 0.0F);
        ExpectNear4(F4(0, 0, 1, 0), out.q[2], 0.0F);
        // The three curves give x, y and z; the fourth component is expected to be 1 for a scale,
        // but 0 for a position.
        ExpectNear4(F4(2, 2, 2, 1), out.s[0], 0.0F);
        EXPECT_EQ(5.0F, out.f[0]);
        EXPECT_EQ(0.25F, out.f[1]);
        // The curve value is truncated: rounding 2.7 would select entry 3 and give 103.
        EXPECT_EQ(102, out.i[0]); // 2.7 selects entry 2
        EXPECT_EQ(-4, out.i[1]);
        // The output masks started at 7, so these comparisons also prove that defaulted entries
        // are written, with 0 as well as with 1.
        const UInt8 d = defaultMask ? 1 : 0;
        EXPECT_EQ((std::vector<UInt8>{1, d}), out.mp);
        EXPECT_EQ((std::vector<UInt8>{1, 1, d}), out.mq);
        EXPECT_EQ((std::vector<UInt8>{d, 1}), out.mf);
        EXPECT_EQ((std::vector<UInt8>{1, d}), out.mi);
    }

    // Curves past the samples and lookup entries past the table count as absent.
    const SInt16 farPosition[] = {13, -1};
    const SInt16 farInt[] = {14, -1};
    // Two entries make 8 bytes, so entry 2, selected by the 2.7 on the valid curve 14, begins just
    // past the end.
    const SInt32 shortLookup[] = {100, 101};
    ClipCurveIndexTable outside = table;
    outside.m_PositionIndex = farPosition;
    outside.m_IntIndex = farInt;
    outside.m_IntegerLookup = reinterpret_cast<const UInt8*>(shortLookup);
    outside.m_IntegerLookupSize = sizeof(shortLookup);
    Values defaults(2, 3, 1, 2, 2);
    defaults.i[0] = 9;
    Values out(2, 3, 1, 2, 2);
    ValueArrayFromClipSamples(defaults.array, samples.data(), UInt32(samples.size()), outside, sizeof(SInt32),
                              out.array, out.mask, false);
    // Position curve 13 starts inside the 15 samples, but its third component would be sample 15,
    // so the whole position is defaulted. The default equals the fixture's initial value here; the
    // mask going from 7 to 0 shows that the entry was handled.
    ExpectNear4(F4(0, 0, 0, 0), out.p[0], 0.0F);
    EXPECT_EQ(0, out.mp[0]);
    EXPECT_EQ(9, out.i[0]);
}

TEST(ClipValueArrays, DeltasGiveStartStopAndReferenceOfMaskedValues)
{
    memory::KinovarAllocator heap(kMemAnimation);
    ClipMuscleConstant* clip = CreateClipMuscleConstant(heap);
    std::vector<ValueDelta> deltas = {{1, 2}, {3, 4}, {5, 6}, {0, 0}, {0, 90}, {0, 0}, {0.5F, 0.75F}};
    // The clip only points at the test's vectors, which must outlive its use; the clip itself
    // comes from the heap and is freed at the end. EXPECT checks continue after a failure, so that
    // release is still reached.
    clip->m_ValueArrayDeltaSize = UInt32(deltas.size());
    clip->m_ValueArrayDelta = deltas.data();
    const SInt16 positions[] = {0};
    const SInt16 quaternions[] = {-1};
    const SInt16 eulers[] = {3};
    // Both floats read curve 6, so only the mask can make their results differ.
    const SInt16 floats[] = {6, 6};
    ClipCurveIndexTable table;
    table.m_PositionIndex = positions;
    table.m_QuaternionIndex = quaternions;
    table.m_EulerIndex = eulers;
    table.m_FloatIndex = floats;

    Values mask(1, 1, 0, 2, 0);
    mask.mf[1] = 0;
    Values start(1, 1, 0, 2, 0), stop(1, 1, 0, 2, 0), reference(1, 1, 0, 2, 0);
    ValueArrayFromClipDeltas(*clip, table, mask.mask, start.array, stop.array, reference.array);
    ExpectNear4(F4(1, 3, 5, 0), start.p[0], 0.0F);
    ExpectNear4(F4(2, 4, 6, 0), stop.p[0], 0.0F);
    ExpectNear4(F4(1, 3, 5, 0), reference.p[0], 0.0F); // no reference pose: the start
    ExpectNear4(F4(0, 0, 0, 1), start.q[0], 1e-6F);
    ExpectNear4(F4(0, 0.70710678F, 0, 0.70710678F), stop.q[0], 2e-4F);
    EXPECT_EQ(0.5F, start.f[0]);
    EXPECT_EQ(0.75F, stop.f[0]);
    // Its curve would have given 0.75, so 0 means the fixture's initial value was left alone.
    EXPECT_EQ(0.0F, stop.f[1]); // not masked

    // One value per curve, indexed like the deltas. The position and float entries differ from the
    // start values, so falling back to the start would be noticed.
    std::vector<float> referencePose = {9, 8, 7, 0, 0, 0, 0.1F};
    clip->m_ValueArrayReferencePoseSize = UInt32(referencePose.size());
    clip->m_ValueArrayReferencePose = referencePose.data();
    ValueArrayFromClipDeltas(*clip, table, mask.mask, start.array, stop.array, reference.array);
    ExpectNear4(F4(9, 8, 7, 0), reference.p[0], 0.0F);
    EXPECT_EQ(0.1F, reference.f[0]);
    heap.Deallocate(clip);
}

TEST(ClipValueArrays, PosesMoveThroughTheirBindings)
{
    memory::KinovarAllocator heap(kMemAnimation);
    SkeletonBuilder builder({-1, 0, 1, 2});
    const Skeleton& skeleton = builder.Get();
    PosePtr pose = MakePose(skeleton, heap);
    for (UInt32 n = 0; n < 4; ++n)
    {
        // Each node gets its own translation, rotation and scale, so a value taken from the wrong
        // node does not match.
        pose->m_XformArray[n].t = F4(float(n), 1, 2, 0);
        pose->m_XformArray[n].q = AxisAngle(0, 1, 0, 0.1F * float(n));
        pose->m_XformArray[n].s = F4(1, float(n + 1), 1, 1);
    }
    SkeletonTransformBinding bindings[4];
    // The fields are position, quaternion and scale index. Node 0 stays unbound, and nodes 1 to 3
    // each bind a different subset, which together fill the two positions, two quaternions and one
    // scale exactly.
    bindings[1] = SkeletonTransformBinding{0, -1, 0};
    bindings[2] = SkeletonTransformBinding{-1, 0, -1};
    bindings[3] = SkeletonTransformBinding{1, 1, -1};

    // Unbound nodes leave the values alone.
    Values untouched(2, 2, 1, 0, 0);
    SkeletonTransformBinding unbound[4];
    SkeletonPoseToValueArray(skeleton, *pose, unbound, untouched.array);
    ExpectNear4(F4(0, 0, 0, 0), untouched.p[0], 0.0F);
    ExpectNear4(F4(0, 0, 0, 1), untouched.q[1], 0.0F);

    Values values(2, 2, 1, 0, 0);
    SkeletonPoseToValueArray(skeleton, *pose, bindings, values.array);
    ExpectNear4(pose->m_XformArray[1].t, values.p[0], 0.0F);
    ExpectNear4(pose->m_XformArray[3].t, values.p[1], 0.0F);
    ExpectNear4(pose->m_XformArray[2].q, values.q[0], 0.0F);
    ExpectNear4(pose->m_XformArray[1].s, values.s[0], 0.0F);

    // The chain from node 3 up to node 1 (exclusive) out of the values, the rest from the defaults.
    const SInt32 nodeMap[] = {0, 1, 2, 3};
    PosePtr defaults = MakePose(skeleton, heap);
    defaults->m_XformArray[2].t = F4(5, 5, 5, 0);
    PosePtr chain = MakePose(skeleton, heap);
    const std::vector<xform> before(chain->m_XformArray.Get(), chain->m_XformArray.Get() + 4);
    // Both starts give an empty chain: node 1 is itself the excluded stop, and -1 is no node. The
    // pose must stay unchanged byte for byte.
    for (SInt32 node : {1, -1})
    {
        SkeletonPoseFromValueArrayChain(skeleton, *defaults, values.array, bindings, nodeMap, *chain, node, 1);
        EXPECT_EQ(0, std::memcmp(before.data(), chain->m_XformArray.Get(), sizeof(xform) * 4)) << node;
    }
    SkeletonPoseFromValueArrayChain(skeleton, *defaults, values.array, bindings, nodeMap, *chain, 3, 1);
    // Node 2 binds only its rotation, so its translation comes from the default pose while its
    // quaternion comes from the values.
    ExpectNear4(F4(5, 5, 5, 0), chain->m_XformArray[2].t, 0.0F);
    ExpectNear4(pose->m_XformArray[2].q, chain->m_XformArray[2].q, 0.0F);
    ExpectNear4(pose->m_XformArray[3].t, chain->m_XformArray[3].t, 0.0F);
    ExpectNear4(pose->m_XformArray[3].q, chain->m_XformArray[3].q, 0.0F);
    EXPECT_EQ(0, std::memcmp(&before[1], &chain->m_XformArray[1], sizeof(xform)));

    // And back: the chain's transforms into the values of its bound parts.
    Values back(2, 2, 1, 0, 0);
    SkeletonPoseToValueArrayChain(skeleton, *chain, bindings, nodeMap, back.array, 3, 1);
    ExpectNear4(chain->m_XformArray[3].t, back.p[1], 0.0F);
    ExpectNear4(chain->m_XformArray[2].q, back.q[0], 0.0F);
    ExpectNear4(F4(0, 0, 0, 0), back.p[0], 0.0F); // node 1 is the stop
}

namespace
{
// A blend's sum: values, their ready mask and their weights, over vectors the fixture owns.
struct Sum : Values
{
    // The base constructor has already bound the values and mask; the weights are bound here under
    // the same rule against resizing or copying. There are no int values, because
    // ClipSamplesEveryValue rejects a layout that has them.
    Sum() : Values(2, 2, 1, 2, 0), wp(2, 0.0F), wq(2, 0.0F), ws(1, 0.0F), wf(2, 0.0F)
    {
        weights.m_PositionCount = 2;
        weights.m_PositionValues = wp.data();
        weights.m_QuaternionCount = 2;
        weights.m_QuaternionValues = wq.data();
        weights.m_ScaleCount = 1;
        weights.m_ScaleValues = ws.data();
        weights.m_FloatCount = 2;
        weights.m_FloatValues = wf.data();
    }
    // Every array, bytes and weights alike, as one list of floats.
    std::vector<float> All() const
    {
        std::vector<float> all;
        for (const std::vector<float4>* vectors : {&p, &q, &s})
            for (const float4& v : *vectors)
                all.insert(all.end(), {v.x, v.y, v.z, v.w});
        for (const std::vector<float>* floats : {&f, &wp, &wq, &ws, &wf})
            all.insert(all.end(), floats->begin(), floats->end());
        for (const std::vector<UInt8>* bytes : {&mp, &mq, &ms, &mf})
            all.insert(all.end(), bytes->begin(), bytes->end());
        return all;
    }
    std::vector<float> wp, wq, ws, wf;
    ValueArrayWeight weights;
};
} // namespace

// A clip whose curves give every value adds them to a blend straight from its samples: the same
// sums, bit for bit, as its values in a working array blended in, whatever the sum held before.
TEST(ClipValueArrays, AClipWithEveryValueBlendsAsItsValuesWould)
{
    // Curves: positions 3-5 and 0-2, rotations 6-9 and 10-13 (the second in the other hemisphere
    // of a rotation already in the sum), scale 14-16, floats 18 and 17.
    std::vector<float> samples(19);
    // The values rise from 0.5 to 5 in steps that floats hold exactly, and all differ, so reading
    // a wrong curve changes the result.
    for (size_t c = 0; c < samples.size(); ++c)
        samples[c] = 0.5F + 0.25F * float(c);
    const float4 q = Normalize(F4(0.1F, 0.2F, 0.3F, 0.9F));
    std::memcpy(&samples[6], &q, sizeof(q));
    // The negated quaternion is the same rotation with a dot product of -1 against the one in the
    // sum. Added without regard to sign, the two would work against each other, so both blending
    // paths must treat the sign alike.
    const float4 flipped = -q;
    std::memcpy(&samples[10], &flipped, sizeof(flipped));
    // Positions and floats refer to their curves in descending order, so reading samples in
    // sequence instead of through the table would fail. The highest curve is 18, which makes 19
    // the smallest sufficient sample count.
    const SInt16 positions[] = {3, 0}, quaternions[] = {6, 10}, scales[] = {14}, floats[] = {18, 17};
    ClipCurveIndexTable table;
    table.m_PositionIndex = positions;
    table.m_QuaternionIndex = quaternions;
    table.m_ScaleIndex = scales;
    table.m_FloatIndex = floats;

    Sum layout;
    EXPECT_TRUE(ClipSamplesEveryValue(table, layout.array, 19));
    {
        // A curve past the samples, a value without a curve, a missing index list, an int value.
        const SInt16 partly[] = {3, -1};
        // Each variant changes one thing from the accepted case, so each rejection has a single
        // cause.
        ClipCurveIndexTable without = table;
        without.m_PositionIndex = partly;
        ClipCurveIndexTable none = table;
        none.m_FloatIndex = nullptr;
        Values withInt(2, 2, 1, 2, 1);
        EXPECT_FALSE(ClipSamplesEveryValue(table, layout.array, 18));
        EXPECT_FALSE(ClipSamplesEveryValue(without, layout.array, 19));
        EXPECT_FALSE(ClipSamplesEveryValue(none, layout.array, 19));
        EXPECT_FALSE(ClipSamplesEveryValue(table, withInt.array, 19));
    }

    // The sum before: empty, with some values, with every value.
    const std::vector<UInt8> readyBefore[] = {{0, 0}, {0, 1}, {1, 1}};
    for (const std::vector<UInt8>& before : readyBefore)
    {
        Sum direct, through;
        for (Sum* sum : {&direct, &through})
        {
            for (size_t i = 0; i < 2; ++i)
            {
                // Values and weights are filled in even where the ready flag is 0, so the two
                // paths must also agree on how they treat leftovers in entries not yet ready.
                sum->mp[i] = sum->mq[i] = sum->mf[i] = before[i];
                sum->p[i] = F4(1, 2, 3, 0);
                sum->q[i] = q;
                sum->f[i] = 4.0F;
                sum->wp[i] = sum->wq[i] = sum->wf[i] = 0.5F;
            }
            sum->ms[0] = before[1];
            sum->s[0] = F4(2, 2, 2, 1);
            sum->ws[0] = 0.5F;
        }
        BlendClipSamples(samples.data(), table, direct.array, direct.weights, direct.mask, 0.375F);
        // The same array serves as defaults and destination, which is harmless because every value
        // is sampled and no default is used.
        Values working(2, 2, 1, 2, 0);
        ValueArrayFromClipSamples(working.array, samples.data(), UInt32(samples.size()), table, sizeof(SInt32),
                                  working.array, working.mask, false);
        ValueArrayBlend(through.array, through.weights, through.mask, working.array, working.mask, 0.375F);
        const std::vector<float> expected = through.All(), actual = direct.All();
        // Stops the test on a size mismatch, since memcmp would otherwise read past the shorter
        // list.
        ASSERT_EQ(expected.size(), actual.size());
        EXPECT_EQ(0, std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(float)))
            << "sum before: " << int(before[0]) << int(before[1]);
    }
}
