/*
 * Checks keyframed curves against values small enough to work out by hand, and against a second
 * curve whose cache is empty. The helpers build curves through AddKey, and the tests then sample
 * them and read back values, key indices and cache bounds. Evaluating writes the caches, so the
 * order of calls inside a test matters: a cache check describes the evaluation just before it.
 * Tests that edit keys directly through GetKeys call InvalidateCache before they evaluate.
 */
#include "Runtime/Core/Math/Curves/AnimationCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace AnimationCurveTests
{
const float kInf = std::numeric_limits<float>::infinity();

// Keys go in through AddKey, so they end up sorted whatever the order of the list. Its result is
// ignored: a second key at the same time would be dropped silently. Both sides keep the default
// clamp mode.
AnimationCurve MakeCurve(std::initializer_list<Keyframe> keys)
{
    AnimationCurve curve;
    for (const Keyframe& key : keys)
        curve.AddKey(key);
    return curve;
}

// Keys at 0 and 2 with slopes that make the segment clearly non-linear.
AnimationCurve TwoKeyCurve(int preMode, int postMode)
{
    // The segment is 1 + 3u - 0.25u² - 0.25u³. It gives 1, 2.40625, 3.5, 4.09375 and 4 at times 0,
    // 0.5, 1, 1.5 and 2, so a time wrapped to the wrong one of these shows up as a different
    // value.
    AnimationCurve curve = MakeCurve({Keyframe(0, 1, 0, 3), Keyframe(2, 4, -1, 0)});
    curve.SetPreInfinity(preMode);
    curve.SetPostInfinity(postMode);
    return curve;
}
}

TEST(AnimationCurve, EvaluatesHermiteSegments)
{
    AnimationCurve single = AnimationCurveTests::MakeCurve({Keyframe(3, 7)});
    // With one key, Evaluate returns its value before it looks at the cache or the wrap modes, so
    // even an infinite time involves no arithmetic.
    for (float t : {-100.0F, 3.0F, 5.0F, AnimationCurveTests::kInf})
    {
        EXPECT_EQ(7.0F, single.Evaluate(t));
        EXPECT_EQ(7.0F, single.EvaluateClamp(t));
    }
    AnimationCurve empty;
    EXPECT_EQ(0.0F, empty.Evaluate(1.0F));
    EXPECT_EQ(0.0F, empty.EvaluateClamp(1.0F));
    // The range of an empty curve is inverted, first above second, so no time can lie inside it.
    EXPECT_EQ(AnimationCurveTests::kInf, empty.GetRange().first);
    EXPECT_EQ(-AnimationCurveTests::kInf, empty.GetRange().second);

    AnimationCurve linear = AnimationCurveTests::MakeCurve({Keyframe(0, 0, 1, 1), Keyframe(1, 1, 1, 1)});
    EXPECT_FLOAT_EQ(0.5F, linear.Evaluate(0.5F));
    AnimationCurve eased = AnimationCurveTests::MakeCurve({Keyframe(0, 0), Keyframe(1, 1)});
    EXPECT_FLOAT_EQ(0.5F, eased.Evaluate(0.5F));
    // With zero slopes the segment is 3u² - 2u³: at 0.25 that is 0.1875 - 0.03125 = 0.15625. The
    // midpoint alone could not tell this curve from the straight line above, since both give 0.5
    // there.
    EXPECT_FLOAT_EQ(0.15625F, eased.Evaluate(0.25F));
    EXPECT_EQ(0, eased.GetEvaluationCache().index);
    EXPECT_EQ(0.0F, eased.GetEvaluationCache().time);
    EXPECT_EQ(1.0F, eased.GetEvaluationCache().timeEnd);
    EXPECT_FLOAT_EQ(0.15625F, eased.EvaluateClamp(0.25F));
}

TEST(AnimationCurve, ClampCachesConstantEnds)
{
    AnimationCurve curve = AnimationCurveTests::MakeCurve({Keyframe(0, 0), Keyframe(1, 1)});
    EXPECT_EQ(1.0F, curve.Evaluate(5.0F));
    // Past the last key the cache holds a constant segment from that key to infinity, so further
    // samples on that side pass the range test without a new search.
    EXPECT_EQ(1.0F, curve.GetEvaluationCache().time);
    EXPECT_EQ(AnimationCurveTests::kInf, curve.GetEvaluationCache().timeEnd);
    EXPECT_EQ(0.0F, curve.Evaluate(-5.0F));
    // Before the first key the constant segment ends at that key and starts 1000 before the
    // sampled time: -5 - 1000 = -1005. A sample earlier than that misses the cache and has to
    // build it again.
    EXPECT_EQ(-1005.0F, curve.GetEvaluationCache().time);
    EXPECT_EQ(0.0F, curve.GetEvaluationCache().timeEnd);

    EXPECT_EQ(1.0F, curve.EvaluateClamp(3.0F));
    // EvaluateClamp fills its own cache with the same kind of constant segments, here from -3 -
    // 1000 = -1003 on the left.
    EXPECT_EQ(1.0F, curve.GetClampCache().time);
    EXPECT_EQ(0.0F, curve.EvaluateClamp(-3.0F));
    EXPECT_EQ(-1003.0F, curve.GetClampCache().time);
}

TEST(AnimationCurve, WrapModes)
{
    struct Case
    {
        const char* name;
        int preMode, postMode;
        // Evaluating at time must give the value at sameAs, which lies within the keys' range of 0
        // to 2.
        float time, sameAs;
    };
    // The keys span 2, so repeating shifts by multiples of 2: 5 - 4 = 1 and -5.5 + 6 = 0.5. The
    // last key's time already belongs to the next round, so 2 gives the first key's value 1, not
    // 4. Ping-pong has a period of 4 and mirrors the second half: 3 becomes 4 - 3 = 1, and -0.5
    // becomes 0.5.
    const Case cases[] = {
        {"repeat after", kWrapModeLoop, kWrapModeLoop, 5.0F, 1.0F},
        {"repeat at the last key", kWrapModeLoop, kWrapModeLoop, 2.0F, 0.0F},
        {"repeat before", kWrapModeLoop, kWrapModeLoop, -0.5F, 1.5F},
        {"repeat far before", kWrapModeLoop, kWrapModeLoop, -5.5F, 0.5F},
        {"uncached repeat after", kWrapModeDefault, kWrapModeDefault, 5.0F, 1.0F},
        {"uncached repeat before", kWrapModeDefault, kWrapModeDefault, -0.5F, 1.5F},
        {"ping-pong back", kWrapModePingPong, kWrapModePingPong, 3.0F, 1.0F},
        {"ping-pong at the start", kWrapModePingPong, kWrapModePingPong, 4.0F, 0.0F},
        {"ping-pong forth again", kWrapModePingPong, kWrapModePingPong, 4.5F, 0.5F},
        {"ping-pong before", kWrapModePingPong, kWrapModePingPong, -0.5F, 0.5F},
        {"clamp after", kWrapModeOnce, kWrapModeClampForever, 9.0F, 2.0F},
        {"clamp before", kWrapModeOnce, kWrapModeClampForever, -9.0F, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationCurve wrapped = AnimationCurveTests::TwoKeyCurve(c.preMode, c.postMode);
        // A separate curve keeps the reference samples from filling the cache of the curve under
        // test.
        AnimationCurve reference = AnimationCurveTests::TwoKeyCurve(c.preMode, c.postMode);
        EXPECT_NEAR(reference.Evaluate(c.sameAs), wrapped.Evaluate(c.time), 1e-5F);
        // Again, now that the cache holds the wrapped segment.
        EXPECT_NEAR(reference.Evaluate(c.sameAs), wrapped.Evaluate(c.time), 1e-5F);
    }
}

TEST(AnimationCurve, WrapModeCodes)
{
    struct Case
    {
        int mode;
        SInt32 code;
    };
    // The two enums use the same numbers differently: 0 is the default mode for callers but the
    // stored code for ping-pong. Mode 3 is no WrapMode and clamps, although 3 as a stored code
    // means uncached repeat. A negative mode clamps too.
    const Case cases[] = {{0, kCurveWrapRepeatUncached}, {1, kCurveWrapClamp},    {2, kCurveWrapRepeat},
                          {3, kCurveWrapClamp},          {4, kCurveWrapPingPong}, {8, kCurveWrapClamp},
                          {-1, kCurveWrapClamp}};
    for (const Case& c : cases)
    {
        AnimationCurve curve;
        // A new curve clamps before any mode is set.
        EXPECT_EQ(kCurveWrapClamp, curve.GetPreInfinity());
        curve.SetPreInfinity(c.mode);
        curve.SetPostInfinity(c.mode);
        EXPECT_EQ(c.code, curve.GetPreInfinity()) << c.mode;
        EXPECT_EQ(c.code, curve.GetPostInfinity()) << c.mode;
    }
    EXPECT_EQ(kRotationOrderZXY, AnimationCurve().GetRotationOrder());
}

TEST(AnimationCurve, SteppedSegments)
{
    const float inf = AnimationCurveTests::kInf;
    AnimationCurve stepped = AnimationCurveTests::MakeCurve({Keyframe(0, 2, 0, inf), Keyframe(1, 5), Keyframe(2, 0)});
    EXPECT_EQ(2.0F, stepped.Evaluate(0.7F));
    EXPECT_EQ(2.0F, stepped.EvaluateClamp(0.9F));
    // The step ends with its segment: from 1 to 2 the curve eases from 5 to 0 and is at 2.5 here.
    EXPECT_NE(5.0F, stepped.Evaluate(1.5F));

    // A right key's infinite in slope steps the segment as well; -infinity does not.
    AnimationCurve inStep = AnimationCurveTests::MakeCurve({Keyframe(0, 2), Keyframe(1, 5, inf, 0)});
    EXPECT_EQ(2.0F, inStep.Evaluate(0.5F));
    AnimationCurve negative = AnimationCurveTests::MakeCurve({Keyframe(0, 2, 0, -inf), Keyframe(1, 5)});
    // Only +infinity marks a step. The check asks just that the left value is not held.
    EXPECT_NE(2.0F, negative.EvaluateClamp(0.5F));

    // Vectors step per component; one stepped quaternion component holds the whole value.
    AnimationCurveVec3 vectors;
    // Only y has the infinite slope, so y keeps its left value 0 while x and z ease to 0.5
    // halfway.
    vectors.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(0, 0, 0), Vector3f::zero, Vector3f(0, inf, 0)));
    vectors.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, 1, 1)));
    const Vector3f v = vectors.EvaluateClamp(0.5F);
    EXPECT_FLOAT_EQ(0.5F, v.x);
    EXPECT_EQ(0.0F, v.y);
    EXPECT_FLOAT_EQ(0.5F, v.z);

    AnimationCurveQuat rotations;
    const Quaternionf zero(0, 0, 0, 0);
    rotations.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1), zero, Quaternionf(0, inf, 0, 0)));
    rotations.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(1, 0, 0, 0)));
    // Exact equality holds because the left key's value is returned as it stands, with no
    // component interpolated.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), rotations.EvaluateClamp(0.5F));
}

TEST(AnimationCurve, KeysAtOneTime)
{
    AnimationCurve curve;
    // AddKey refuses a second key at an existing time, so the keys are written directly; that
    // makes the InvalidateCache call below necessary.
    curve.GetKeys().push_back(Keyframe(1, 5));
    curve.GetKeys().push_back(Keyframe(1, 7));
    curve.InvalidateCache();
    curve.SetPostInfinity(kWrapModePingPong);
    // The keys span no time, so there is no period to wrap by, and ping-pong yields the first
    // key's value.
    EXPECT_EQ(5.0F, curve.Evaluate(3.0F));
    curve.SetPostInfinity(kWrapModeLoop);
    curve.SetPreInfinity(kWrapModeLoop);
    EXPECT_TRUE(std::isfinite(curve.Evaluate(3.0F)));
    EXPECT_TRUE(std::isfinite(curve.Evaluate(-3.0F)));

    // The cache of a zero-length segment uses a length of 0.0001 and never matches a time.
    AnimationCurve inner;
    inner.GetKeys().push_back(Keyframe(0, 0));
    inner.GetKeys().push_back(Keyframe(1, 1));
    inner.GetKeys().push_back(Keyframe(1, 3));
    inner.GetKeys().push_back(Keyframe(2, 0));
    inner.InvalidateCache();
    // At a time shared by two keys the later one counts, because it starts the segment [1, 2) that
    // contains the time.
    EXPECT_EQ(3.0F, inner.EvaluateClamp(1.0F));
    EXPECT_TRUE(std::isfinite(inner.EvaluateClamp(1.5F)));
}

// Sampling in any order gives what a curve with an empty cache gives: the segment search
// from a cached hint finds the same segment as a full search.
TEST(AnimationCurve, CachedSamplingMatchesFreshEvaluation)
{
    // The fixed seed makes a failing walk repeatable with the same standard library.
    std::mt19937 random(99);
    std::uniform_real_distribution<float> value(-3.0F, 3.0F);
    AnimationCurve curve;
    float time = 0.0F;
    for (int i = 0; i < 12; ++i)
    {
        curve.AddKey(Keyframe(time, value(random), value(random), value(random)));
        // Each step is at least 0.25, so no two keys share a time and AddKey accepts all twelve.
        time += 0.25F + std::fabs(value(random));
    }
    curve.SetPreInfinity(kWrapModeLoop);
    curve.SetPostInfinity(kWrapModePingPong);
    std::uniform_real_distribution<float> jump(-0.7F, 1.0F);
    // After the loop, time lies beyond the last key, so this range reaches well outside the keys
    // on both sides and exercises both wrap modes.
    std::uniform_real_distribution<float> anywhere(-time, 2.0F * time);
    float t = -1.0F;
    for (int i = 0; i < 3000; ++i)
    {
        // Small steps, mostly forwards, land in the cached segment or near it, while each fiftieth
        // sample jumps anywhere and makes the cached hint useless. The first sample is such a
        // jump, so the initial t is never evaluated.
        t = (i % 50 == 0) ? anywhere(random) : t + jump(random);
        AnimationCurve fresh = curve;
        // The copy is invalidated so that it has to search from scratch, while curve keeps its
        // caches from one sample to the next.
        fresh.InvalidateCache();
        ASSERT_NEAR(fresh.Evaluate(t), curve.Evaluate(t), 1e-4F) << t;
        ASSERT_NEAR(fresh.EvaluateClamp(t), curve.EvaluateClamp(t), 1e-4F) << t;
    }
}

TEST(AnimationCurve, KeyLookups)
{
    AnimationCurve curve =
        AnimationCurveTests::MakeCurve({Keyframe(0, 0), Keyframe(1, 0), Keyframe(2, 0), Keyframe(4, 0)});
    struct Case
    {
        float time;
        int segment, closest;
    };
    // FindSegmentIndex gives an inner key's exact time to the segment on its left (1 gives 0),
    // unlike the caches, whose segments include their start. Both ends of the range give -1. The
    // times 0.5 and 3 are ties between two keys and go to the earlier one.
    const Case cases[] = {
        {-1.0F, -1, 0}, {0.0F, -1, 0}, {0.5F, 0, 0},  {0.6F, 0, 1},  {1.0F, 0, 1},
        {3.0F, 2, 2},   {3.5F, 2, 3},  {4.0F, -1, 3}, {9.0F, -1, 3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.segment, curve.FindSegmentIndex(c.time)) << c.time;
        EXPECT_EQ(c.closest, curve.FindClosestKeyIndex(c.time)) << c.time;
    }
    EXPECT_EQ(-1, AnimationCurve().FindClosestKeyIndex(1.0F));
    EXPECT_EQ(-1, AnimationCurve().FindSegmentIndex(1.0F));
}

TEST(AnimationCurve, AddAndRemoveKeys)
{
    AnimationCurve curve = AnimationCurveTests::MakeCurve({Keyframe(0, 0), Keyframe(2, 2)});
    EXPECT_EQ(1, curve.AddKey(Keyframe(1, 5)));
    EXPECT_EQ(3, curve.AddKey(Keyframe(3, 1)));
    // Fills the cache, so that the check below can tell that AddKey emptied it.
    curve.Evaluate(0.5F);
    EXPECT_EQ(-1, curve.AddKey(Keyframe(1, 9)));
    EXPECT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(5.0F, curve.GetKey(1).value);
    // An infinite start time is the invalidated state: even the refused key has cleared the cache.
    EXPECT_EQ(AnimationCurveTests::kInf, curve.GetEvaluationCache().time);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Key 1 must survive, since an infinite slope is a valid step. Key 2 goes for its NaN value
    // and key 3 for its infinite time.
    curve.GetKeys()[1].inSlope = AnimationCurveTests::kInf;
    curve.GetKeys()[2].value = nan;
    curve.GetKeys()[3].time = AnimationCurveTests::kInf;
    curve.RemoveInvalidKeys();
    ASSERT_EQ(2, curve.GetKeyCount());
    EXPECT_EQ(0.0F, curve.GetKey(0).time);
    EXPECT_EQ(1.0F, curve.GetKey(1).time);

    AnimationCurveVec3 vectors;
    vectors.AddKey(KeyframeTpl<Vector3f>(0, Vector3f(1, 2, 3)));
    vectors.AddKey(KeyframeTpl<Vector3f>(1, Vector3f(1, -AnimationCurveTests::kInf, 3)));
    vectors.RemoveInvalidKeys();
    // One infinite component is enough to drop the whole key.
    EXPECT_EQ(1, vectors.GetKeyCount());
}

TEST(AnimationCurve, InterpolateKeyframe)
{
    const Keyframe left(0, 0, 0, 0), right(2, 4, 0, 0);
    const Keyframe middle = InterpolateKeyframe(left, right, 1.0F);
    EXPECT_FLOAT_EQ(2.0F, middle.value);
    // The ease curve is steepest at its centre, 1.5 times the average slope: 1.5 * 4 / 2 = 3.
    EXPECT_FLOAT_EQ(3.0F, middle.outSlope); // derivative of the ease curve at its centre
    EXPECT_EQ(middle.inSlope, middle.outSlope);

    // Outside the two keys the value is that of the nearer key, but the new key keeps the time
    // that was asked for.
    const Keyframe before = InterpolateKeyframe(left, right, -1.0F);
    EXPECT_EQ(0.0F, before.value);
    EXPECT_EQ(0.0F, before.outSlope);
    const Keyframe after = InterpolateKeyframe(left, right, 3.0F);
    EXPECT_EQ(4.0F, after.value);
    EXPECT_EQ(3.0F, after.time);

    const Keyframe stepped = InterpolateKeyframe(Keyframe(0, 1, 0, AnimationCurveTests::kInf), right, 1.0F);
    EXPECT_EQ(1.0F, stepped.value);
    EXPECT_EQ(AnimationCurveTests::kInf, stepped.inSlope);

    const Keyframe sameTime = InterpolateKeyframe(Keyframe(1, 3), Keyframe(1, 8), 1.0F);
    // Two keys at one time leave no length to interpolate over; the left value is used.
    EXPECT_EQ(3.0F, sameTime.value);

    const float inf = AnimationCurveTests::kInf;
    const KeyframeTpl<Quaternionf> qLeft(0, Quaternionf(0, 0, 0, 1), Quaternionf(0, 0, 0, 0),
                                         Quaternionf(0, 0, inf, 0));
    const KeyframeTpl<Quaternionf> qRight(1, Quaternionf(1, 0, 0, 0));
    const KeyframeTpl<Quaternionf> q = InterpolateKeyframe(qLeft, qRight, 0.5F);
    // The value is held as a whole, but the slopes stay separate: only z, the stepped component,
    // becomes infinite.
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), q.value);
    EXPECT_EQ(inf, q.outSlope.z);
    EXPECT_NE(inf, q.outSlope.x);
}

TEST(AnimationCurve, CopyRange)
{
    AnimationCurve source = AnimationCurveTests::MakeCurve(
        {Keyframe(0, 0, 0, 1), Keyframe(1, 2, 0.5F, 0.5F), Keyframe(2, -1, -2, 3), Keyframe(3, 1, 0, 0)});
    AnimationCurve copy;
    ASSERT_TRUE(source.CopyRange(copy, 0.5F, 2.5F));
    // The copy holds interpolated keys at 0.5 and 2.5 around the source keys at 1 and 2, all moved
    // back by 0.5.
    ASSERT_EQ(4, copy.GetKeyCount());
    const float times[4] = {0.0F, 0.5F, 1.5F, 2.0F};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(times[i], copy.GetKey(i).time);
    // Interpolated end keys carry value and slope, so the copy follows the source exactly.
    for (float t = 0.5F; t <= 2.5F; t += 0.125F)
        EXPECT_NEAR(source.EvaluateClamp(t), copy.EvaluateClamp(t - 0.5F), 1e-5F) << t;

    // Ends on keys, and ends clamped into the key range (times still relative to start).
    ASSERT_TRUE(source.CopyRange(copy, 1.0F, 9.0F));
    // The end 9 is cut to the last key at 3, leaving source keys 1, 2 and 3. The four keys of the
    // previous copy are gone, not added to.
    ASSERT_EQ(3, copy.GetKeyCount());
    EXPECT_EQ(0.0F, copy.GetKey(0).time);
    EXPECT_EQ(2.0F, copy.GetKey(2).time);
    ASSERT_TRUE(source.CopyRange(copy, -1.0F, 1.5F));
    // The first source key is at 0, and 0 - (-1) = 1: the copy starts late instead of being moved
    // to 0.
    EXPECT_EQ(1.0F, copy.GetKey(0).time);

    // No range: the destination stays as it was.
    const int before = copy.GetKeyCount();
    // The range is refused for being too short, the next one for running backwards and the last
    // for having no source keys.
    EXPECT_FALSE(source.CopyRange(copy, 1.0F, 1.0005F));
    EXPECT_FALSE(source.CopyRange(copy, 2.5F, 0.5F));
    EXPECT_FALSE(AnimationCurve().CopyRange(copy, 0.0F, 1.0F));
    EXPECT_EQ(before, copy.GetKeyCount());
}

TEST(AnimationCurve, TangentsAndLoops)
{
    AnimationCurve curve = AnimationCurveTests::MakeCurve({Keyframe(0, 0), Keyframe(1, 1), Keyframe(2, 0)});
    // The slopes at key 1 are 1 on the left and -1 on the right. Weight 0 averages them to 0,
    // weight 1 takes the left slope alone and weight -1 the right one.
    curve.SmoothTangents(1, 0.0F);
    EXPECT_EQ(0.0F, curve.GetKey(1).outSlope);
    curve.SmoothTangents(1, 1.0F);
    EXPECT_EQ(1.0F, curve.GetKey(1).inSlope);
    curve.SmoothTangents(1, -1.0F);
    EXPECT_EQ(-1.0F, curve.GetKey(1).outSlope);

    // The loop key repeats the first value; each end smooths towards the other end's neighbour.
    curve.AddLoopKey(3.0F);
    ASSERT_EQ(4, curve.GetKeyCount());
    EXPECT_EQ(0.0F, curve.GetKey(3).value);
    // Key 0 averages 1, its slope to key 1, with 0, its slope to key 2.
    EXPECT_EQ(0.5F, curve.GetKey(0).outSlope);
    // The figure matches slopes taken at the stored key times: 0 to key 2 and (1 - 0) / (1 - 3) =
    // -0.5 to key 1, which average to -0.25.
    EXPECT_EQ(-0.25F, curve.GetKey(3).inSlope);
    curve.AddLoopKey(3.0F);
    // A key already at the loop time means no second one is added.
    EXPECT_EQ(4, curve.GetKeyCount());

    AnimationCurve empty;
    empty.AddLoopKey(1.0F);
    EXPECT_EQ(0, empty.GetKeyCount());

    AnimationCurveQuat rotations;
    rotations.AddKey(KeyframeTpl<Quaternionf>(0, Quaternionf(0, 0, 0, 1)));
    rotations.AddKey(KeyframeTpl<Quaternionf>(1, Quaternionf(0, 0.6F, 0, -0.8F)));
    rotations.FixLastKeyHemisphere();
    // The dot product with the first key is -0.8, so all four components change sign. The rotation
    // is the same, but interpolating by component now takes the short way. A second call finds 0.8
    // and changes nothing.
    EXPECT_EQ(Quaternionf(0, -0.6F, 0, 0.8F), rotations.GetKey(1).value);
    rotations.FixLastKeyHemisphere();
    EXPECT_EQ(Quaternionf(0, -0.6F, 0, 0.8F), rotations.GetKey(1).value);
}
