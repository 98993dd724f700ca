/*
 * Checks how clip times wrap and how root motion deltas and velocities come out of a sampled clip.
 * The clip-based root motion cases build a clip from analytic curves, evaluate it between two
 * times with EvaluateGenericMotion, and compare the filled MotionSample with values worked out
 * from the same curves. Times count in clip lengths, so 1.1 lies a tenth into the second cycle.
 * Curves and options go into the builder before Get(), and the builder also supplies the
 * evaluation memory, so it has to outlive the evaluation.
 */
#include "Runtime/Kinovar/RootMotion.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"
#include "Runtime/Kinovar/Testing/MuscleClipBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// A root that walks forward 2 units and turns 0.5 rad about y over the clip, tilted about x and z.
xform WalkingRoot(float t)
{
    // The heading is multiplied on the left, so the constant tilt acts in the root's own frame. A
    // plain delta between two times would therefore turn about a tilted axis, which gives the
    // tests of the vertical axis something to remove.
    const float4 heading = AxisAngle(0, 1, 0, 0.5F * t);
    const float4 tilt = Normalize(F4(0.05F, 0.0F, -0.03F, 1.0F));
    return MakeXform(F4(0.1F * t, 1.0F + 0.05F * t, 2.0F * t, 0.0F), Normalize(QuatMul(heading, tilt)));
}

// The identity at t = 0, and 2 units forward with a 0.4 rad turn at t = 1. Start and stop differ,
// so a missed or doubled cycle shows in the delta.
xform MotionCurve(float t)
{
    return MakeXform(F4(0.3F * t, 0.0F, 2.0F * t, 0.0F), AxisAngle(0, 1, 0, 0.4F * t));
}

// Each evaluation gets a new sample, so no value left by an earlier case can satisfy a check.
MotionSample Fresh()
{
    MotionSample sample{};
    sample.motionX = sample.rootX = IdentityXform();
    return sample;
}

ClipEvalInput Input(float previous, float time, float speed = 1.0F)
{
    ClipEvalInput input;
    input.previousTime = previous;
    input.time = time;
    input.speed = speed;
    return input;
}
} // namespace

// The last four: a time or cycle offset that is not a number plays from the start (the stop
// backwards), in cycle 0.
TEST(ClipTime, LoopsWrapReverseAndClampsWithoutLoop)
{
    const struct
    {
        float time, cycleOffset;
        bool loop;
        // A negative speed mirrors the position: 1.25 leaves 0.25, which becomes 0.75. Without
        // looping the offset does not count: 0.4 with offset 0.25 and speed -2 gives 1 - 0.4 =
        // 0.6.
        float speed;
        // Wrapping below zero follows this flag and not the sign of the sum: -0.25 with the flag
        // gives 0.75, while 0.3 - 0.5 without it stays at -0.2.
        bool negative;
        float normalized, cycles;
    } cases[] = {
        {1.25F, 0.0F, true, 1.0F, false, 0.25F, 1.0F},  {-0.25F, 0.0F, true, 1.0F, true, 0.75F, 0.0F},
        {1.25F, 0.0F, true, -1.0F, false, 0.75F, 1.0F}, {0.3F, -0.5F, true, 1.0F, false, -0.2F, 0.0F},
        {2.5F, 0.25F, true, 1.0F, false, 0.75F, 2.0F},  {1.5F, 0.25F, false, 1.0F, false, 1.0F, 0.0F},
        {-0.5F, 0.25F, false, 1.0F, true, 0.0F, 0.0F},  {0.4F, 0.25F, false, -2.0F, false, 0.6F, 0.0F},
        {NAN, 0.0F, false, 1.0F, false, 0.0F, 0.0F},    {NAN, 0.25F, true, 1.0F, false, 0.0F, 0.0F},
        {NAN, 0.0F, true, -1.0F, false, 1.0F, 0.0F},    {0.5F, NAN, true, 1.0F, false, 0.0F, 0.0F},
    };
    for (const auto& c : cases)
    {
        // -9 is no expected result, so an output that is never written fails the checks.
        float normalized = -9.0F, cycles = -9.0F;
        const float clipTime = ClipTimeFromNormalized(c.time, 2.0F, 4.0F, c.cycleOffset, c.loop, c.speed, c.negative,
                                                      &normalized, &cycles);
        EXPECT_NEAR(c.normalized, normalized, 1e-6F) << c.time << " loop " << c.loop;
        EXPECT_EQ(c.cycles, cycles) << c.time;
        // The clip runs from 2 to 4, so a normalized 0.25 is clip time 2.5.
        EXPECT_NEAR(2.0F + 2.0F * c.normalized, clipTime, 1e-5F);
    }
}

TEST(ClipTime, BothTimesOfAnEvaluationLandInTheCycleTheCurrentTimeDecides)
{
    memory::KinovarAllocator heap(kMemAnimation);
    ClipMuscleConstant* clip = CreateClipMuscleConstant(heap);
    clip->m_LoopTime = true;
    const struct
    {
        float previous, time;
        // Positions may leave 0..1. In the first row the current -0.1 moves up one cycle to 0.9
        // and takes the previous 0.1 along to 1.1, which keeps the step of -0.2. In the last row
        // 0.9 and 2.1 become 0.9 and 0.1, and the distance is carried by the cycle count of 2.
        float previousPosition, currentPosition, cycles;
    } cases[] = {{0.1F, -0.1F, 1.1F, 0.9F, 0.0F}, {-0.1F, 0.1F, -0.1F, 0.1F, 0.0F}, {0.9F, 2.1F, 0.9F, 0.1F, 2.0F}};
    for (const auto& c : cases)
    {
        ClipEvalInput input;
        input.previousTime = c.previous;
        input.time = c.time;
        const ClipTimes times = ComputeClipTimes(*clip, input);
        EXPECT_NEAR(c.previousPosition, times.previousPosition, 1e-6F) << c.time;
        EXPECT_NEAR(c.currentPosition, times.currentPosition, 1e-6F) << c.time;
        EXPECT_EQ(c.cycles, times.cycles) << c.time;
    }
    // The clip was created directly on this heap, so it is given back by hand. EXPECT checks do
    // not leave the test, so this runs after a failed row too.
    heap.Deallocate(clip);
}

TEST(RootMotion, StillOrStoppedClipsReportNoMotion)
{
    MuscleClipBuilder builder;
    builder.Transform(kRootChannel, WalkingRoot);
    const ClipMuscleConstant& clip = builder.Get();
    const struct
    {
        // The first row has no time step; the second has one of 0.4, but speed 0 must still report
        // a deltaTime of exactly 0.
        float previous, time, speed;
    } cases[] = {{0.4F, 0.4F, 1.0F}, {0.2F, 0.6F, 0.0F}};
    for (const auto& c : cases)
    {
        MotionSample sample = Fresh();
        EvaluateGenericMotion(clip, Input(c.previous, c.time, c.speed), sample, builder.Memory());
        EXPECT_EQ(0.0F, sample.deltaTime);
        ExpectNear4(F4(0, 0, 0, 0), sample.velocity, 0.0F);
        ExpectNear4(F4(0, 0, 0, 0), sample.angularVelocity, 0.0F);
    }
    // Equal times: the delta itself is the identity.
    MotionSample sample = Fresh();
    // A nonzero step makes sure the zeros come from the identity delta, since a zero step alone
    // already gives zero velocities.
    sample.deltaTime = 1.0F;
    const xform delta = IdentityXform();
    VelocitiesFromDelta(sample, delta);
    ExpectNear4(F4(0, 0, 0, 0), sample.velocity, 0.0F);
    ExpectNear4(F4(0, 0, 0, 0), sample.angularVelocity, 0.0F);
}

TEST(RootMotion, LoopingAcrossTheSeamChainsStopAndStart)
{
    MuscleClipBuilder builder;
    builder.Transform(kMotionChannel, MotionCurve);
    builder.Options().m_LoopTime = true;
    const ClipMuscleConstant& clip = builder.Get();
    const xform start = MotionCurve(0.0F), stop = MotionCurve(1.0F);

    const struct
    {
        float previous, time;
        // Counts the seams crossed: 0.9 to 3.1 passes 1, 2 and 3. That is the rest of the first
        // cycle, two full cycles and 0.1 of the last, hence the repeat count of wholeCycles - 1
        // below, which is 0 for a single crossing.
        int wholeCycles;
    } cases[] = {{0.9F, 1.1F, 1}, {0.9F, 3.1F, 3}};
    for (const auto& c : cases)
    {
        MotionSample sample = Fresh();
        EvaluateGenericMotion(clip, Input(c.previous, c.time), sample, builder.Memory());
        // The curves are defined over one cycle, so both times are reduced to it: 3.1 becomes 0.1.
        const xform previous = MotionCurve(c.previous - std::floor(c.previous));
        const xform current = MotionCurve(c.time - std::floor(c.time));
        xform expected = LoopAwareDelta(current, previous, start, stop, c.wholeCycles);
        // The evaluation restricts its delta by the clip's options, so the expected one has to
        // pass the same step before the two are compared.
        RestrictDelta(clip, false, expected);
        const xform byHand = MultiplyXForm(
            MultiplyXForm(DeltaXForm(previous, stop), RepeatXForm(DeltaXForm(start, stop), c.wholeCycles - 1)),
            DeltaXForm(start, current));
        ExpectNear4(byHand.t, expected.t, 1e-5F);
        EXPECT_NEAR(c.time - c.previous, sample.deltaTime, 1e-5F);
        ExpectNear4(expected.t * (1.0F / sample.deltaTime), sample.velocity, 2e-3F);
        // Velocities and deltaTime together must give the delta back. The rotation is compared by
        // the absolute dot product, because q and -q are the same rotation.
        const xform rebuilt = DeltaFromVelocities(sample);
        ExpectNear4(expected.t, rebuilt.t, 1e-3F);
        // Built from the polynomial sine and cosine, not renormalised.
        EXPECT_GT(std::fabs(Dot4(expected.q, Normalize(rebuilt.q))), 1.0F - 1e-5F);
    }
}

TEST(RootMotion, PlayingBackAcrossTheSeamExchangesStartAndStopOnlyForForwardSpeed)
{
    MuscleClipBuilder builder;
    builder.Transform(kMotionChannel, MotionCurve);
    builder.Options().m_LoopTime = true;
    const ClipMuscleConstant& clip = builder.Get();
    const xform start = MotionCurve(0.0F), stop = MotionCurve(1.0F);
    // Both speeds step by -0.2. At speed 1 the motion goes from 0.1 back over the start and on
    // from the stop to 0.9, so start and stop trade places. At speed -1 the times are mirrored
    // first, 1.1 to 0.9 and 0.9 to 0.1.
    for (float speed : {-1.0F, 1.0F})
    {
        MotionSample sample = Fresh();
        EvaluateGenericMotion(clip, Input(1.1F, 0.9F, speed), sample, builder.Memory());
        EXPECT_NEAR(-0.2F, sample.deltaTime, 1e-5F);
        // Reversed, the clip itself runs forward from 0.9 over the seam to 0.1.
        const xform expected = speed < 0.0F ? LoopAwareDelta(MotionCurve(0.1F), MotionCurve(0.9F), start, stop, 1)
                                            : LoopAwareDelta(MotionCurve(0.9F), MotionCurve(0.1F), stop, start, 1);
        ExpectNear4(expected.t * (1.0F / sample.deltaTime), sample.velocity, 2e-3F);
    }
}

TEST(RootMotion, RootOnlyClipsTurnOnlyAboutTheVerticalAxis)
{
    for (bool blendOrientation : {false, true})
    {
        MuscleClipBuilder builder;
        builder.Transform(kRootChannel, WalkingRoot);
        // With this option the turn counts as part of the pose, so the root motion must lose its
        // yaw as well.
        builder.Options().m_LoopBlendOrientation = blendOrientation;
        const ClipMuscleConstant& clip = builder.Get();
        MotionSample sample = Fresh();
        EvaluateGenericMotion(clip, Input(0.2F, 0.7F), sample, builder.Memory());
        EXPECT_EQ(0.0F, sample.angularVelocity.x);
        EXPECT_EQ(0.0F, sample.angularVelocity.z);
        if (blendOrientation)
            EXPECT_EQ(0.0F, sample.angularVelocity.y);
        else
            EXPECT_NEAR(0.5F, sample.angularVelocity.y, 0.01F); // 0.25 rad over 0.5 s; asin is approximate
        // The levelled motion keeps no tilt.
        EXPECT_NEAR(0.0F, sample.motionX.q.x, 1e-6F);
        EXPECT_NEAR(0.0F, sample.motionX.q.z, 1e-6F);
    }
}

TEST(RootMotion, MotionCurvesWithRootCurvesAreRestrictedLikeRootOnlyClips)
{
    MuscleClipBuilder builder;
    builder.Transform(kMotionChannel, [](float t) {
        return MakeXform(F4(0.3F * t, 0.2F * t, 2.0F * t, 0), Normalize(F4(0.1F * t, 0.2F * t, 0.05F * t, 1.0F)));
    });
    builder.Transform(kRootChannel, WalkingRoot);
    // The motion curve climbs 0.2 per cycle; this option has to take that climb out of the
    // velocity, which is checked as exactly 0 below.
    builder.Options().m_LoopBlendPositionY = true;
    const ClipMuscleConstant& clip = builder.Get();
    MotionSample sample = Fresh();
    EvaluateGenericMotion(clip, Input(0.2F, 0.7F), sample, builder.Memory());
    EXPECT_EQ(0.0F, sample.angularVelocity.x);
    EXPECT_EQ(0.0F, sample.angularVelocity.z);
    // The yaw grows by about 0.2 rad in 0.5 s, roughly 0.4 rad/s, so the bound only proves that
    // the turn survived the restriction.
    EXPECT_GT(sample.angularVelocity.y, 0.1F);
    EXPECT_EQ(0.0F, sample.velocity.y);
    // The transforms themselves are the motion curves', tilt included.
    EXPECT_GT(std::fabs(sample.motionX.q.x), 0.01F);
}

TEST(RootMotion, OrientationOffsetsWrapAroundTheCircle)
{
    auto turnedBy = [](float degrees) {
        MuscleClipBuilder builder;
        builder.Transform(kRootChannel, WalkingRoot);
        // Without wrapping, 270 degrees would give y 0.707 and w -0.707, the negated quaternion of
        // -90 degrees: the same rotation, but different components.
        builder.Options().m_OrientationOffsetY = degrees;
        const ClipMuscleConstant& clip = builder.Get();
        MotionSample sample = Fresh();
        EvaluateGenericMotion(clip, Input(0.0F, 0.5F), sample, builder.Memory());
        return sample.motionStartX.q;
    };
    const float4 plus90 = turnedBy(90.0F), minus90 = turnedBy(-90.0F), wrapped = turnedBy(270.0F);
    ExpectNear4(minus90, wrapped, 1e-5F);
    // The start's heading is the identity: the offset alone remains.
    ExpectNear4(AxisAngle(0, 1, 0, 1.5707964F), plus90, 1e-3F);
    ExpectNear4(AxisAngle(0, 1, 0, -1.5707964F), minus90, 1e-3F);
}

TEST(RootMotion, KeepingTheOriginalPlacesTheStartAtTheOrigin)
{
    MuscleClipBuilder builder;
    // Position and heading are far from zero at t = 0, so the zeros checked below cannot come from
    // the curve itself.
    builder.Transform(kRootChannel, [](float t) {
        return MakeXform(F4(1.0F + t, 0.9F, -2.0F, 0.0F), AxisAngle(0, 1, 0, 0.7F + 0.2F * t));
    });
    builder.Options().m_KeepOriginalPositionXZ = true;
    builder.Options().m_KeepOriginalOrientation = true;
    const ClipMuscleConstant& clip = builder.Get();
    MotionSample sample = Fresh();
    EvaluateGenericMotion(clip, Input(0.0F, 0.5F), sample, builder.Memory());
    EXPECT_NEAR(0.0F, sample.motionStartX.t.x, 1e-6F);
    EXPECT_NEAR(0.0F, sample.motionStartX.t.z, 1e-6F);
    EXPECT_NEAR(0.0F, sample.motionStartX.t.y, 1e-6F); // keeping the original height: level 0
    ExpectNear4(F4(0, 0, 0, 1), sample.motionStartX.q, 1e-5F);
}

TEST(RootMotion, VelocityRoutinesInvertEachOther)
{
    MotionSample sample = Fresh();
    sample.deltaTime = 0.25F;
    const xform delta = MakeXform(F4(0.5F, 0.0F, -0.25F, 0.0F), AxisAngle(0.6F, 0.0F, 0.8F, 0.3F));
    VelocitiesFromDelta(sample, delta);
    ExpectNear4(F4(2.0F, 0.0F, -1.0F, 0.0F), sample.velocity, 1e-6F);
    // The axis has unit length, so the expected rate is 0.3 / 0.25 = 1.2 rad/s along it, or (0.72,
    // 0, 0.96). The wide tolerance leaves room for the approximate arc sine.
    ExpectNear4(F4(0.6F, 0.0F, 0.8F, 0.0F) * (0.3F / 0.25F), sample.angularVelocity, 0.02F);
    ExpectNear4(delta.t, TranslationFromVelocity(sample), 1e-6F);
    const xform back = DeltaFromVelocities(sample);
    EXPECT_GT(std::fabs(Dot4(delta.q, Normalize(back.q))), 1.0F - 1e-5F);
    VelocityFromTranslation(sample, F4(1, 1, 1, 0));
    ExpectNear4(F4(4, 4, 4, 0), sample.velocity, 0.0F);
    // A zero step must give zero velocity instead of a division by zero.
    sample.deltaTime = 0.0F;
    VelocityFromTranslation(sample, F4(1, 1, 1, 0));
    ExpectNear4(F4(0, 0, 0, 0), sample.velocity, 0.0F);
    ExpectNear4(F4(0, 0, 0, 1), RotationFromAngularVelocity(F4(0, 0, 0, 0)), 0.0F);
    ExpectNear4(F4(0, 0, 0, 0), AngularVelocityFromRotation(AxisAngle(0, 1, 0, 0.5F), 0.0F), 0.0F);
    // A whole-cycle count far from the start does not take longer than its digits.
    const xform step = MakeXform(F4(0, 0, 1e-6F, 0), F4(0, 0, 0, 1));
    // Adding 1e-6 one step at a time in float would stall at 32, where neighbouring values are
    // about 3.8e-6 apart, so reaching 1000 also shows that the steps are combined in larger
    // pieces.
    EXPECT_NEAR(1000.0F, RepeatXForm(step, 1000000000).t.z, 1.0F);
    ExpectNear4(IdentityXform().t, RepeatXForm(step, 0).t, 0.0F);
}
