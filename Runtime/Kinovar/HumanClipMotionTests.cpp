/*
 * Checks the humanoid evaluation on small clips whose curves are simple functions of time, so that
 * the expected numbers can be worked out by hand. Evaluate runs the same sequence for the motion
 * tests: reset the sample, take the previous frames, sample the curves, then run the main step.
 * The tests cover levelling and lowering, foot rates, mirroring, target matching, motion curves
 * and loop blending. The last one leaves out that sequence and checks directly how channel values
 * fill a pose.
 */
#include "Runtime/Kinovar/HumanClipMotion.h"

#include "Runtime/Kinovar/MotionSampleBlending.h"
#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"
#include "Runtime/Kinovar/Testing/MuscleClipBuilder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
const float4 kNoTurn = {0, 0, 0, 1};

struct Result
{
    MotionSample sample;
    HumanPose pose;
};

// One humanoid evaluation: the pre-step, the curves at the current time, the main step.
Result Evaluate(MuscleClipBuilder& builder, const ClipEvalInput& input)
{
    const ClipMuscleConstant& clip = builder.Get();
    Result r;
    // Gives any padding bytes a fixed value, since one test compares whole samples with memcmp.
    std::memset(static_cast<void*>(&r.sample), 0, sizeof(r.sample));
    MotionSampleReset(r.sample);
    InitHumanPose(r.pose);
    // Has to come before EvaluateHumanMotion, which reads the previous body and feet out of the
    // sample.
    SamplePreviousHumanFrames(clip, input, r.sample, builder.Memory());
    const std::vector<float> values = builder.Values(ComputeClipTimes(clip, input).currentClipTime);
    EvaluateHumanMotion(clip, input, values.data(), UInt32(values.size()), r.sample, r.pose, builder.Memory());
    return r;
}

ClipEvalInput Input(float previous, float time)
{
    // Fields not set here keep their defaults; tests that need a target, a mirror or another speed
    // set them afterwards.
    ClipEvalInput input;
    input.previousTime = previous;
    input.time = time;
    return input;
}

// A body standing still at height 1 with its feet below it.
void StandingBody(MuscleClipBuilder& builder, float4 leftFoot, float4 rightFoot)
{
    const xform body = MakeXform(F4(0, 1, 0, 0), kNoTurn);
    builder.Transform(kRootChannel, [body](float) { return body; });
    builder.Transform(GoalChannel(kLeftFootGoal), [leftFoot](float) { return MakeXform(leftFoot, kNoTurn); });
    builder.Transform(GoalChannel(kRightFootGoal), [rightFoot](float) { return MakeXform(rightFoot, kNoTurn); });
    ClipMuscleConstant& options = builder.Options();
    // The evaluation takes the start frames from these options and not from the curves, so both
    // have to describe the same stance.
    options.m_StartX = body;
    options.m_LeftFootStartX = MakeXform(leftFoot, kNoTurn);
    options.m_RightFootStartX = MakeXform(rightFoot, kNoTurn);
}
} // namespace

TEST(HumanClipMotion, AFootBelowTheLevelledBodyLowersTheMotion)
{
    const struct
    {
        float4 leftFoot;
        // With the body at height 1 a foot at -1.2 lies 0.2 under the ground, while one at -0.9
        // lies 0.1 above it. The right foot, at -0.95, is above it in both cases and so changes
        // nothing.
        float lowered;
    } cases[] = {{F4(-0.1F, -1.2F, 0, 0), 0.2F}, {F4(-0.1F, -0.9F, 0, 0), 0.0F}};
    for (const auto& c : cases)
    {
        // Comparing a run with the option against one without it leaves just the effect of the
        // lowering.
        Result on{}, off{};
        for (bool heightFromFeet : {false, true})
        {
            MuscleClipBuilder builder;
            StandingBody(builder, c.leftFoot, F4(0.1F, -0.95F, 0, 0));
            builder.Options().m_HeightFromFeet = heightFromFeet;
            (heightFromFeet ? on : off) = Evaluate(builder, Input(0.2F, 0.4F));
        }
        EXPECT_NEAR(-c.lowered, on.sample.motionX.t.y - off.sample.motionX.t.y, 1e-5F);
        // The world pose must not change: what the motion loses in height, the body and the feet
        // gain relative to it.
        EXPECT_NEAR(c.lowered, on.pose.m_RootX.t.y - off.pose.m_RootX.t.y, 1e-5F);
        for (int g = 0; g < 2; ++g)
            EXPECT_NEAR(c.lowered, on.pose.m_GoalArray[g].m_X.t.y - off.pose.m_GoalArray[g].m_X.t.y, 1e-5F);
    }
}

TEST(HumanClipMotion, TheLevelledBodyIsTheMotionAndThePoseKeepsOnlyTheTilt)
{
    MuscleClipBuilder builder;
    // Without a y component the tilt holds no heading, so the heading in the root curve is exactly
    // the turn about y put in front of it.
    const float4 tilt = Normalize(F4(0.1F, 0.0F, 0.05F, 1.0F));
    builder.Transform(kRootChannel, [tilt](float t) {
        return MakeXform(F4(0.5F * t, 1.0F, 2.0F * t, 0), Normalize(QuatMul(AxisAngle(0, 1, 0, 0.3F * t), tilt)));
    });
    // Lets the motion take over the body's height as well; otherwise the root would keep its
    // height of 1 and the zero expected below would fail.
    builder.Options().m_KeepOriginalPositionY = false;
    for (bool blendXZ : {false, true})
    {
        builder.Options().m_LoopBlendPositionXZ = blendXZ;
        const Result r = Evaluate(builder, Input(0.25F, 0.5F));
        if (!blendXZ)
        {
            // The motion follows the body in all three directions, so no translation is left for
            // the pose.
            ExpectNear4(F4(0, 0, 0, 0), r.pose.m_RootX.t, 1e-5F);
            EXPECT_EQ(1.0F, r.sample.positionXZWeight);
        }
        else
        {
            // The motion stays at the start's horizontal place (the origin); the body's offset
            // (0.25, 0, 1) at half time stays in the pose.
            EXPECT_NEAR(std::sqrt(0.25F * 0.25F + 1.0F), Length(r.pose.m_RootX.t), 1e-4F);
            // Only the length of the offset was compared above, because the motion's heading turns
            // its direction; the height is unaffected by that and can be checked alone.
            EXPECT_NEAR(0.0F, r.pose.m_RootX.t.y, 1e-5F);
            EXPECT_EQ(0.0F, r.sample.positionXZWeight);
        }
        EXPECT_NEAR(0.0F, r.sample.motionX.q.x, 1e-6F);
        EXPECT_NEAR(0.0F, r.sample.motionX.q.z, 1e-6F);
        // The body's heading went into the motion: the pose's root holds the tilt alone.
        EXPECT_NEAR(std::fabs(Dot4(tilt, r.pose.m_RootX.q)), 1.0F, 1e-4F);
    }
}

TEST(HumanClipMotion, FootRatesMeasureTheFeetAndMirrorExchangesThem)
{
    MuscleClipBuilder builder;
    const xform body = MakeXform(F4(0, 1, 0, 0), kNoTurn);
    builder.Transform(kRootChannel, [body](float) { return body; });
    // Moves at 1 unit and turns at 0.2 radians per second while the body and the right foot stand
    // still, so just one pair of rates differs from zero.
    builder.Transform(GoalChannel(kLeftFootGoal),
                      [](float t) { return MakeXform(F4(-0.1F + t, -0.9F, 0, 0), AxisAngle(0, 1, 0, 0.2F * t)); });
    builder.Transform(GoalChannel(kRightFootGoal), [](float) { return MakeXform(F4(0.1F, -0.9F, 0, 0), kNoTurn); });
    builder.Options().m_StartX = body;

    for (bool mirror : {false, true})
    {
        ClipEvalInput input = Input(0.4F, 0.5F);
        input.mirror = mirror;
        const Result r = Evaluate(builder, input);
        EXPECT_NEAR(0.1F, r.sample.deltaTime, 1e-6F);
        // From 0.4 to 0.5 the foot covers 0.1 and turns by 0.02, which over 0.1 seconds gives 1
        // and 0.2. Rates have no sign, so mirroring moves the pair to the other foot without
        // changing it.
        const float moving[2] = {1.0F, 0.2F};
        const float* left = mirror ? nullptr : moving;
        const float* right = mirror ? moving : nullptr;
        EXPECT_NEAR(left ? left[0] : 0.0F, r.sample.footRates[0], 1e-3F) << mirror;
        EXPECT_NEAR(left ? left[1] : 0.0F, r.sample.footRates[1], 1e-3F) << mirror;
        EXPECT_NEAR(right ? right[0] : 0.0F, r.sample.footRates[2], 1e-3F) << mirror;
        EXPECT_NEAR(right ? right[1] : 0.0F, r.sample.footRates[3], 1e-3F) << mirror;
    }
}

TEST(HumanClipMotion, MirrorFromTheClipAndFromTheInputCancel)
{
    auto walk = [](bool clipMirror, bool inputMirror) {
        MuscleClipBuilder builder;
        builder.Transform(kRootChannel, [](float t) {
            return MakeXform(F4(0.3F * t, 1.0F, 1.5F * t, 0), AxisAngle(0, 1, 0, 0.4F * t));
        });
        builder.Transform(GoalChannel(kLeftFootGoal),
                          [](float t) { return MakeXform(F4(-0.1F, -0.9F, 0.2F * t, 0), AxisAngle(1, 0, 0, t)); });
        // Drives the left arm alone, so its value can turn up on the right arm only through
        // mirroring.
        builder.Channel(kFirstBodyMuscleChannel + int(kLeftArmDownUp), [](float t) { return 0.5F * t; });
        builder.Options().m_Mirror = clipMirror;
        ClipEvalInput input = Input(0.3F, 0.6F);
        input.mirror = inputMirror;
        // The left foot as target brings the exchange of goals in SampleTarget into the comparison
        // too.
        input.targetIndex = 2;
        input.targetTime = 0.8F;
        return Evaluate(builder, input);
    };
    const Result plain = walk(false, false), both = walk(true, true), once = walk(true, false);
    // Bytes can be compared because both flags together skip the reflection; no rounding from
    // mirroring twice comes in.
    EXPECT_EQ(0, std::memcmp(&plain.pose, &both.pose, sizeof(HumanPose)));
    EXPECT_EQ(0, std::memcmp(&plain.sample, &both.sample, sizeof(MotionSample)));
    // Mirrored once: sides and x directions exchanged.
    EXPECT_EQ(plain.pose.m_DoFArray[kLeftArmDownUp], once.pose.m_DoFArray[kRightArmDownUp]);
    EXPECT_EQ(-plain.sample.velocity.x, once.sample.velocity.x);
    EXPECT_EQ(-plain.sample.angularVelocity.y, once.sample.angularVelocity.y);
    // Mirroring reflects the velocities but leaves the motion transform as the clip has it.
    EXPECT_EQ(0, std::memcmp(&plain.sample.motionX, &once.sample.motionX, sizeof(xform)));
}

TEST(HumanClipMotion, AMirroredLeftFootTargetSamplesTheRightFoot)
{
    MuscleClipBuilder builder;
    const xform body = MakeXform(F4(0, 1, 0, 0), kNoTurn);
    builder.Transform(kRootChannel, [body](float) { return body; });
    // Differs from the right foot in every coordinate, so sampling the wrong side would show.
    builder.Transform(GoalChannel(kLeftFootGoal), [](float) { return MakeXform(F4(-0.2F, -0.9F, 0.1F, 0), kNoTurn); });
    builder.Transform(GoalChannel(kRightFootGoal),
                      [](float) { return MakeXform(F4(0.3F, -0.8F, 0.5F, 0), AxisAngle(0, 1, 0, 0.4F)); });
    builder.Options().m_StartX = body;

    ClipEvalInput right = Input(0.1F, 0.2F);
    // Index 3 is goal 1, the right foot.
    right.targetIndex = 3;
    right.targetTime = 0.5F;
    const Result direct = Evaluate(builder, right);
    ClipEvalInput mirroredLeft = right;
    // Index 2 is goal 0, which mirroring exchanges for goal 1: both runs read the same curves, and
    // the second reflects the result.
    mirroredLeft.targetIndex = 2;
    mirroredLeft.mirror = true;
    const Result mirrored = Evaluate(builder, mirroredLeft);
    const xform& a = direct.sample.targetX;
    const xform& b = mirrored.sample.targetX;
    ExpectNear4(F4(-a.t.x, a.t.y, a.t.z, a.t.w), b.t, 1e-6F);
    ExpectNear4(F4(a.q.x, -a.q.y, -a.q.z, a.q.w), b.q, 1e-6F);
    // The right foot placed by the body (height 1 - 0.8), seen from the motion on the ground.
    EXPECT_NEAR(0.2F, a.t.y, 1e-5F);
    EXPECT_NEAR(0.3F, a.t.x, 1e-5F);
}

TEST(HumanClipMotion, NoElapsedTimeGivesNoVelocitiesAndNoFootRates)
{
    MuscleClipBuilder builder;
    builder.Transform(kRootChannel, [](float t) { return MakeXform(F4(t, 1, 2 * t, 0), AxisAngle(0, 1, 0, t)); });
    builder.Transform(GoalChannel(kLeftFootGoal), [](float t) { return MakeXform(F4(t, -0.9F, 0, 0), kNoTurn); });
    const struct
    {
        // In the first case no time passes. In the second the clip advances from 0.2 to 0.7, but
        // speed 0 makes deltaTime 0 all the same.
        float previous, time, speed;
    } cases[] = {{0.3F, 0.3F, 1.0F}, {0.2F, 0.7F, 0.0F}};
    for (const auto& c : cases)
    {
        ClipEvalInput input = Input(c.previous, c.time);
        input.speed = c.speed;
        Result r = Evaluate(builder, input);
        EXPECT_EQ(0.0F, r.sample.deltaTime);
        // A tolerance of 0 asks for exact zeros, although the body and the left foot move along
        // their curves.
        ExpectNear4(F4(0, 0, 0, 0), r.sample.velocity, 0.0F);
        ExpectNear4(F4(0, 0, 0, 0), r.sample.angularVelocity, 0.0F);
        for (float rate : r.sample.footRates)
            EXPECT_EQ(0.0F, rate);
    }
}

TEST(HumanClipMotion, MotionCurvesDriveTheMotionTransform)
{
    MuscleClipBuilder builder;
    // A motion channel switches levelling off: the transform comes straight from this curve, and
    // the body's height of 1 stays in the pose.
    builder.Transform(kMotionChannel, [](float t) { return MakeXform(F4(0, 0, 2.0F * t, 0), kNoTurn); });
    builder.Transform(kRootChannel, [](float t) { return MakeXform(F4(0.1F, 1.0F, 2.0F * t + 0.05F, 0), kNoTurn); });
    const Result r = Evaluate(builder, Input(0.2F, 0.6F));
    EXPECT_EQ(0.0F, r.sample.positionXZWeight); // as the reset left it: not written with motion curves
    ExpectNear4(F4(0, 0, 1.2F, 0), r.sample.motionX.t, 1e-5F);
    // The motion goes from z = 0.4 to z = 1.2 in 0.4 seconds.
    ExpectNear4(F4(0, 0, 2.0F, 0), r.sample.velocity, 1e-4F);
    // The body relative to the motion.
    ExpectNear4(F4(0.1F, 1.0F, 0.05F, 0), r.pose.m_RootX.t, 1e-5F);
}

TEST(HumanClipMotion, LoopBlendAddsTheDeltaPoseAndMovesLaterTargetsByWholeCycles)
{
    // A body walking 2 units along z per cycle; the delta pose closes the loop.
    auto walk = [](float t) { return MakeXform(F4(0, 1, 2.0F * t, 0), kNoTurn); };
    for (bool loopBlend : {false, true})
    {
        MuscleClipBuilder builder;
        builder.Transform(kRootChannel, walk);
        ClipMuscleConstant& options = builder.Options();
        options.m_LoopTime = true;
        options.m_LoopBlend = loopBlend;
        options.m_StartX = walk(0.0F);
        // The way from the stop back to the start, so the walk's 2 units appear with a minus sign.
        options.m_DeltaPose.m_RootX.t = F4(0, 0, -2.0F, 0);
        options.m_DeltaPose.m_DoFArray[kJawClose] = 0.5F;
        ClipEvalInput input = Input(0.1F, 0.2F);
        input.targetIndex = 1;
        // Clip time 0.2 of the next cycle. The body there is at z = 0.4 and the current motion is
        // too, which gives 0; loop blending moves the target on by one cycle of 2.
        input.targetTime = 1.2F;
        const Result r = Evaluate(builder, input);
        // The same place of the next cycle lies one cycle further on.
        ExpectNear4(F4(0, 1, loopBlend ? 2.0F : 0.0F, 0), r.sample.targetX.t, 1e-4F);
        // The seam is weighted by the position 0.2 in the cycle, so 0.1 of the muscle's 0.5
        // arrives.
        EXPECT_NEAR(loopBlend ? 0.2F * 0.5F : 0.0F, r.pose.m_DoFArray[kJawClose], 1e-5F);
    }
}

TEST(ClipEvaluation, ChannelValuesFillAHumanPose)
{
    MuscleClipBuilder builder;
    builder.Transform(kRootChannel, [](float) { return MakeXform(F4(1, 2, 3, 0), AxisAngle(0, 1, 0, 0.5F)); });
    builder.Channel(GoalChannel(kRightHandGoal), [](float) { return 0.25F; }); // t.x alone
    builder.Channel(kFirstBodyMuscleChannel + int(kHeadNodDownUp), [](float) { return -0.5F; });
    // Finger channels run four to a finger, so 5 = 1 x 4 + 1 is the spread of the index finger.
    builder.Channel(kFirstRightFingerChannel + 5, [](float) { return 0.75F; });
    // Each translation DoF has three channels, and the + 2 picks the z of the neck's.
    builder.Channel(kFirstTDoFChannel + 3 * int(kNeckTDoF) + 2, [](float) { return 0.125F; });
    const ClipMuscleConstant& clip = builder.Get();
    EXPECT_FALSE(ClipHasMotionChannels(clip));
    EXPECT_TRUE(ClipHasRootChannels(clip));
    // Without motion channels the result is exactly the identity, as the byte comparison asks.
    const xform motion = EvaluateMotionXAt(clip, builder.Memory(), 0.5F);
    const xform identity = IdentityXform();
    EXPECT_EQ(0, std::memcmp(&motion, &identity, sizeof(xform)));

    HumanPose pose;
    InitHumanPose(pose);
    // Values that no channel covers; they are set beforehand to show that filling the pose leaves
    // the goal's weight and scale and the look-at weight alone.
    pose.m_GoalArray[kRightHandGoal].m_WeightT = 0.5F;
    pose.m_GoalArray[kRightHandGoal].m_X.s = F4(2, 2, 2, 2);
    pose.m_LookAtWeight = F4(1, 1, 1, 1);
    const std::vector<float> values = builder.Values(0.5F);
    HumanPoseFromChannelValues(clip, values.data(), UInt32(values.size()), pose);
    ExpectNear4(F4(1, 2, 3, 0), pose.m_RootX.t, 1e-6F);
    ExpectNear4(AxisAngle(0, 1, 0, 0.5F), pose.m_RootX.q, 1e-5F);
    ExpectNear4(F4(0.25F, 0, 0, 0), pose.m_GoalArray[kRightHandGoal].m_X.t, 0.0F);
    // Rotation channels that are absent give the identity rotation and not four zeros.
    ExpectNear4(F4(0, 0, 0, 1), pose.m_GoalArray[kRightHandGoal].m_X.q, 0.0F);
    ExpectNear4(F4(2, 2, 2, 2), pose.m_GoalArray[kRightHandGoal].m_X.s, 0.0F);
    EXPECT_EQ(0.5F, pose.m_GoalArray[kRightHandGoal].m_WeightT);
    EXPECT_EQ(-0.5F, pose.m_DoFArray[kHeadNodDownUp]);
    EXPECT_EQ(0.75F, pose.m_RightHandPose.m_DoFArray[5]);
    ExpectNear4(F4(0, 0, 0.125F, 0), pose.m_TDoFArray[kNeckTDoF], 0.0F);
    ExpectNear4(F4(1, 1, 1, 1), pose.m_LookAtWeight, 0.0F);

    // The start values give the same pose for these constant curves; a short array reads 0.
    HumanPose starts;
    InitHumanPose(starts);
    HumanPoseFromDeltaStarts(clip, clip.m_ValueArrayDelta.Get(), clip.m_ValueArrayDeltaSize, starts);
    EXPECT_EQ(-0.5F, starts.m_DoFArray[kHeadNodDownUp]);
    // Just the first three values are passed. The root's x is among them and stays 1, while the
    // muscle, still -0.5 from the start values, is overwritten with 0.
    HumanPoseFromChannelValues(clip, values.data(), 3, starts);
    EXPECT_EQ(0.0F, starts.m_DoFArray[kHeadNodDownUp]);
    EXPECT_EQ(1.0F, starts.m_RootX.t.x);
}
