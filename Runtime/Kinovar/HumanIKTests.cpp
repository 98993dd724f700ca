/*
 * Checks the human IK on a small fixture rig by comparing poses before and after a solve. Most
 * tests start a fresh fixture, change a neutral pose's targets and weights, solve, and refresh the
 * globals before measuring, because the solver leaves some of them behind the local pose. Two
 * kinds of evidence are used: angles and distances with tolerances for what should be reached, and
 * bitwise comparison of local transforms for what must stay untouched. The twist transfer, end
 * rotation and look-at functions are also called directly.
 */
#include "Runtime/Kinovar/HumanIK.h"

#include "Runtime/Kinovar/Testing/HumanPoseFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
HumanPose NeutralPose()
{
    HumanPose pose;
    InitHumanPose(pose);
    return pose;
}

// The angle between the head's look (-Y of its joint frame) and the direction to the target.
float HeadLookError(HumanPoseFixture& human, float4 target)
{
    const float4 look = QuatMulVec(human.JointFrame(kHead), F4(0, -1, 0, 0));
    const float4 to = target - human.Global(kHead).t;
    // Rounding can push the cosine just past 1, where acos returns NaN, hence the clamp.
    return std::acos(std::clamp(Dot3(look, to) / (Length(look) * Length(to)), -1.0F, 1.0F));
}

std::vector<xform> Copy(const SkeletonPose& pose)
{
    return std::vector<xform>(pose.m_XformArray.Get(), pose.m_XformArray.Get() + pose.m_XformCount);
}

// Nodes whose local transform differs from the copy.
std::vector<SInt32> ChangedNodes(const std::vector<xform>& before, const SkeletonPose& after)
{
    std::vector<SInt32> changed;
    for (size_t i = 0; i < before.size(); ++i)
    {
        // A bitwise comparison has no tolerance: even a rounding change from recomputing a
        // rotation counts, so an unchanged node is one whose bits were preserved.
        if (std::memcmp(&before[i], &after.m_XformArray[i], sizeof(xform)) != 0)
            changed.push_back(SInt32(i));
    }
    return changed;
}
} // namespace

TEST(HumanIK, NothingMovesWithoutWeights)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    // A bent knee moves the pose away from its start, so a solver that reset joints would show up.
    human.SetDoF(kLeftLowerLeg, F4(0.0F, 0.0F, 0.5F, 0.0F));
    human.Refresh();
    HumanPose pose = NeutralPose();
    pose.m_LookAtPosition = F4(1, 1.5F, 1, 0);
    // The goals and the look-at position lie away from the body, so the zero weights alone have to
    // hold the pose still.
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_X.t = F4(0.3F, 0.2F, 0.4F, 0.0F);
    const std::vector<xform> local = Copy(*human.m_Local), global = Copy(*human.m_Global);
    SolveHumanIK(rig, pose, *human.m_Local, *human.m_Global, *human.m_Scratch);
    EXPECT_TRUE(ChangedNodes(local, *human.m_Local).empty());
    EXPECT_TRUE(ChangedNodes(global, *human.m_Global).empty());
}

TEST(HumanIK, TheHeadTurnsTowardTheLookAtTarget)
{
    const float4 target = F4(-0.6F, 1.9F, 1.0F, 0.0F);
    HumanPoseFixture start;
    start.Start();
    const float error0 = HeadLookError(start, target);
    // Guards the test itself: if the head already faced the target, the later comparison would
    // prove little.
    ASSERT_GT(error0, 0.4F);

    const struct
    {
        float4 weights;
        // The weights are clamp, body, head and eyes in x to w. Each flag says whether the local
        // rotation changes: a body turn carries the head along without editing the head's own
        // transform.
        bool spineTurns, headTurns;
    } cases[] = {{F4(0.0F, 0.0F, 1.0F, 0.0F), false, true},
                 {F4(0.0F, 1.0F, 0.0F, 0.0F), true, false},
                 {F4(0.0F, 1.0F, 1.0F, 1.0F), true, true}};
    for (const auto& c : cases)
    {
        HumanPoseFixture human;
        const HumanRig& rig = human.Start();
        HumanPose pose = NeutralPose();
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = c.weights;
        const std::vector<xform> before = Copy(*human.m_Local);
        SolveHumanIK(rig, pose, *human.m_Local, *human.m_Global, *human.m_Scratch);
        human.Refresh();
        // The limit is a quarter less error, not zero. The solver aims the head from the middle of
        // the eyes while the error is measured from the head's position, and the body-only case
        // has no head correction.
        EXPECT_LT(HeadLookError(human, target), error0 * 0.75F) << c.weights.y << c.weights.z;
        const std::vector<SInt32> changed = ChangedNodes(before, *human.m_Local);
        auto changedBone = [&](SInt32 bone) {
            return std::find(changed.begin(), changed.end(), HumanRigBuilder::NodeOf(bone)) != changed.end();
        };
        EXPECT_EQ(c.spineTurns, changedBone(kSpine));
        EXPECT_EQ(c.spineTurns, changedBone(kChest));
        EXPECT_EQ(c.headTurns, changedBone(kHead));
        EXPECT_EQ(c.weights.w > 0.0F, changedBone(kLeftEye));
        // Look-at must leave the arms' local transforms alone, even though they move with the
        // chest.
        EXPECT_FALSE(changedBone(kLeftUpperArm));
    }
}

TEST(HumanIK, ATargetInsideTheClampConeIsUsedUnchanged)
{
    // 30 degrees off the head's forward axis, in the head's horizontal plane.
    HumanPoseFixture probe;
    probe.Start();
    const float4 head = probe.Global(kHead).t;
    // The sine goes to x and the cosine to z, so the target is one unit away and 0.5236 radians is
    // 30 degrees from +z.
    float4 target = head + F4(std::sin(0.5236F), 0.0F, std::cos(0.5236F), 0.0F);
    // The target is captured by reference, so assigning it again below changes what the later
    // solves aim at.
    auto solve = [&](float clamp) {
        auto human = std::make_unique<HumanPoseFixture>();
        const HumanRig& rig = human->Start();
        HumanPose pose = NeutralPose();
        pose.m_LookAtPosition = target;
        pose.m_LookAtWeight = F4(clamp, 0.0F, 1.0F, 0.0F);
        SolveHumanIK(rig, pose, *human->m_Local, *human->m_Global, *human->m_Scratch);
        human->Refresh();
        return human;
    };
    auto loose = solve(0.0F);
    auto wide = solve(0.5F); // up to 90 degrees allowed
    // Inside the cone the clamp returns the target itself, so both heads should end with the same
    // rotation.
    EXPECT_LT(RotationAngle(loose->Local(kHead).q, wide->Local(kHead).q), 1e-4F);

    // 120 degrees off with up to 18 allowed: pulled in, though not onto the allowed cone.
    target = head + F4(std::sin(2.0944F), 0.0F, std::cos(2.0944F), 0.0F);
    auto unclamped = solve(0.0F);
    auto tight = solve(0.9F);
    // The clamped head stops well short of the target, so its error has to be larger by at least
    // half a radian, about 29 degrees.
    EXPECT_GT(HeadLookError(*tight, target), HeadLookError(*unclamped, target) + 0.5F);
}

TEST(HumanIK, PositionGoalsReachAndHintsBendTheKnee)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    HumanPose pose = NeutralPose();
    // An offset of about 0.35 from the hand's start is large enough that staying put would fail
    // the 2e-3 limit below.
    const float4 reach = human.Global(kLeftHand).t + F4(0.15F, -0.25F, 0.2F, 0.0F);
    pose.m_GoalArray[kLeftHandGoal].m_X.t = reach;
    pose.m_GoalArray[kLeftHandGoal].m_WeightT = 1.0F;
    SolveHumanIK(rig, pose, *human.m_Local, *human.m_Global, *human.m_Scratch);
    human.Refresh();
    EXPECT_LT(Length(human.Global(kLeftHand).t - reach), 2e-3F);

    // A hint alone, on a bent knee, turns the leg about its own axis toward the hint.
    HumanPoseFixture legs;
    const HumanRig& legRig = legs.Start();
    // The knee must be bent first: on a straight leg it lies on the line from hip to foot, and
    // turning about that line would not move it.
    legs.SetDoF(kRightLowerLeg, F4(0.0F, 0.0F, 0.6F, 0.0F));
    legs.Refresh();
    const float4 knee = legs.Global(kRightLowerLeg).t;
    const float4 foot = legs.Global(kRightFoot).t;
    HumanPose hinted = NeutralPose();
    // The knee bends sideways; a hint in front turns the leg a quarter turn about hip to foot.
    hinted.m_GoalArray[kRightFootGoal].m_HintT = knee + F4(0.0F, 0.0F, 1.0F, 0.0F);
    // The position weight stays at zero, so this covers the hint branch without stretch or IK
    // before it.
    hinted.m_GoalArray[kRightFootGoal].m_HintWeightT = 1.0F;
    SolveHumanIK(legRig, hinted, *legs.m_Local, *legs.m_Global, *legs.m_Scratch);
    legs.Refresh();
    EXPECT_GT(legs.Global(kRightLowerLeg).t.z, knee.z + 0.05F);
    // Turning about the line from hip to foot leaves the foot on that line, so its position must
    // hold.
    EXPECT_LT(Length(legs.Global(kRightFoot).t - foot), 1e-3F);
}

TEST(HumanIK, RotationGoalsSetTheEndFrameAndMoveItsTwistToTheForearm)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    const float4 handFrame = human.JointFrame(kRightHand);
    // Twist about the hand's own axis (+x) with a little swing, and the opposite hemisphere.
    const float4 goal = -Normalize(QuatMul(AxisAngle(0, 0, 1, 0.2F), QuatMul(AxisAngle(1, 0, 0, 0.8F), handFrame)));
    HumanPose pose = NeutralPose();
    pose.m_GoalArray[kRightHandGoal].m_X.q = goal;
    pose.m_GoalArray[kRightHandGoal].m_WeightR = 1.0F;
    const float4 handPosition = human.Global(kRightHand).t;
    SolveHumanIK(rig, pose, *human.m_Local, *human.m_Global, *human.m_Scratch);
    human.Refresh();
    EXPECT_LT(RotationAngle(goal, human.JointFrame(kRightHand)), 2e-3F);
    // Twisting the forearm about its own axis must not move the hand, which sits on that axis.
    ExpectNear4(handPosition, human.Global(kRightHand).t, 1e-5F);
    // Most of the twist now sits in the forearm; the upper arm did not turn.
    EXPECT_GT(std::fabs(human.DoF(kRightLowerArm).x), 0.6F);
    EXPECT_LT(std::fabs(human.DoF(kRightHand).x), 0.2F);
    // Zero tolerance, since the transfer writes the middle and end bones and leaves the upper arm
    // as it was.
    ExpectNear4(F4(0, 0, 0, 1), human.Local(kRightUpperArm).q, 0.0F);
}

TEST(HumanIK, AnEndRotationWithoutTwistChangesOnlyTheEndBone)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    human.SetDoF(kLeftLowerArm, F4(0.3F, 0.0F, 0.4F, 0.0F));
    human.Refresh();
    // A swing of the hand about the forearm's own z axis, across the hand's bone axis: no twist.
    const float4 axis = QuatMulVec(human.Global(kLeftLowerArm).q, F4(0, 0, 1, 0));
    // This function takes the bone's own global rotation, not its joint frame, so no post-rotation
    // is included here.
    const float4 wanted = Normalize(QuatMul(AxisAngle(axis.x, axis.y, axis.z, 0.3F), human.Global(kLeftHand).q));
    const std::vector<xform> before = Copy(*human.m_Local);
    SetLimbEndRotation(rig, &wanted, kLeftHandGoal, *human.m_Local, *human.m_Global, *human.m_Scratch);
    // Twist under the tolerance returns before the forearm is written, which is why exactly one
    // node differs. A forearm rewritten with nearly equal values would fail.
    EXPECT_EQ(std::vector<SInt32>{HumanRigBuilder::NodeOf(kLeftHand)}, ChangedNodes(before, *human.m_Local));
    human.Refresh();
    EXPECT_LT(RotationAngle(wanted, human.Global(kLeftHand).q), 1e-4F);
}

TEST(HumanIK, TransferEndTwistKeepsTheEndOrientationAndTheMiddleDirection)
{
    // Both signs are covered, and the half turn brings the joint's w close to zero, where the
    // half-angle tangents become very large.
    for (float twist : {0.7F, -1.2F, 3.14159274F})
    {
        HumanPoseFixture human;
        const HumanRig& rig = human.Start();
        human.SetDoF(kLeftLowerLeg, F4(0.2F, 0.0F, 0.5F, 0.0F));
        human.SetDoF(kLeftFoot, F4(twist, 0.3F, -0.2F, 0.0F));
        human.Refresh();
        const float4 top = human.Global(kLeftUpperLeg).q;
        // Taken relative to the upper leg, the frame the transfer preserves.
        const float4 endRelative = QuatMul(QuatConj(top), human.Global(kLeftFoot).q);
        const float4 middleAxis = QuatMulVec(human.JointFrame(kLeftLowerLeg), F4(1, 0, 0, 0));

        TransferEndTwist(rig, *human.m_Local, *human.m_Scratch, kLeftLowerLeg, kLeftFoot, 0.05F, 3);
        human.Refresh();
        EXPECT_LT(
            RotationAngle(endRelative, QuatMul(QuatConj(human.Global(kLeftUpperLeg).q), human.Global(kLeftFoot).q)),
            1e-3F)
            << twist;
        // The lower leg may spin about its x axis but must not point elsewhere, so that axis is
        // compared before and after.
        ExpectNear4(middleAxis, QuatMulVec(human.JointFrame(kLeftLowerLeg), F4(1, 0, 0, 0)), 1e-4F);
        const float4 values = human.DoF(kLeftFoot);
        EXPECT_FALSE(std::isnan(values.x)) << twist;
        // Some twist may remain after three rounds, so the check asks for less than at the start
        // and not for none.
        EXPECT_LT(std::fabs(values.x), std::fabs(twist)) << twist;
    }
}

TEST(HumanIK, LookAtRotationIsWeightedAndSafeForTargetsOnThePivot)
{
    const float4 pivot = F4(0, 0, 0, 0), origin = F4(0, 0, 0, 0), frame = F4(0, 0, 0, 1);
    const float4 axis = F4(-1, 0, 0, 0); // looks along +x
    const float4 target = F4(0, 0, 2, 0);
    const float4 full = F4(1, 0, 0, 0), none = F4(0, 0, 0, 0);
    const float4 r = LookAtRotation(&pivot, &origin, &frame, &axis, &target, &full);
    // The target is 2 away along +z and the look runs along +x, so full weight is a quarter turn
    // that carries (2, 0, 0) to (0, 0, 2).
    ExpectNear4(F4(0, 0, 2, 0), QuatMulVec(r, F4(2, 0, 0, 0)), 1e-4F);
    ExpectNear4(F4(0, 0, 0, 1), LookAtRotation(&pivot, &origin, &frame, &axis, &target, &none), 1e-6F);
    // With the target on the pivot and origin, the distance and both directions are zero, and the
    // result must be identity rather than NaN.
    ExpectNear4(F4(0, 0, 0, 1), LookAtRotation(&pivot, &origin, &frame, &axis, &pivot, &full), 1e-6F);
}

TEST(HumanIK, EyesTurnOnlyWhenPresent)
{
    const float4 target = F4(0.8F, 1.6F, 1.0F, 0.0F);
    HumanPoseFixture human;
    human.m_Builder.Without(kLeftEye);
    const HumanRig& rig = human.Start();
    HumanPose pose = NeutralPose();
    pose.m_LookAtPosition = target;
    // With the eye weight alone, no other look-at step runs, so any other changed node would be an
    // error.
    pose.m_LookAtWeight = F4(0.0F, 0.0F, 0.0F, 1.0F);
    const std::vector<xform> before = Copy(*human.m_Local);
    SolveHumanIK(rig, pose, *human.m_Local, *human.m_Global, *human.m_Scratch);
    // Only the right eye turns; the left eye's node is no bone of this rig.
    EXPECT_EQ(std::vector<SInt32>{HumanRigBuilder::NodeOf(kRightEye)}, ChangedNodes(before, *human.m_Local));
    human.Refresh();
    const float4 look = QuatMulVec(human.JointFrame(kRightEye), F4(1, 0, 0, 0));
    const float4 to = target - human.Global(kRightEye).t;
    // A cosine above 0.999 means the eye points within about 2.6 degrees of the target.
    EXPECT_GT(Dot3(look, to) / Length(to), 0.999F);
}
