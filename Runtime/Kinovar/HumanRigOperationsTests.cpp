/*
 * Exercises the rig operations one at a time on a built human skeleton. Folding is checked on
 * muscle values alone, whereas the other tests set joint values or local transforms, refresh the
 * global pose where positions or orientations are needed, and compare positions, rotations or
 * joint values. Rigs with bones left out show which fallback is chosen, and changed body scales or
 * rig rotations show how those settings enter the results.
 */
#include "Runtime/Kinovar/HumanRigOperations.h"

#include "Runtime/Kinovar/Testing/HumanPoseFixture.h"

#include <gtest/gtest.h>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

TEST(HumanRigOperations, FoldMissingBoneMusclesMovesValuesOntoPresentBones)
{
    const struct
    {
        SInt32 missing;
        // (muscle, value before, value after)
        struct
        {
            int muscle;
            float before, after;
        } values[4];
    } cases[] = {
        {kNeck,
         {{kNeckNodDownUp, 0.1F, 0.0F},
          {kHeadNodDownUp, 0.5F, 0.6F},
          {kNeckTurnLeftRight, -0.2F, 0.0F},
          {kHeadTurnLeftRight, 0.0F, -0.2F}}},
        {kChest,
         {{kChestFrontBack, 0.3F, 0.0F},
          {kSpineFrontBack, 0.1F, 0.4F},
          {kChestTwistLeftRight, 0.2F, 0.0F},
          {kSpineTwistLeftRight, 0.2F, 0.4F}}},
        {kLeftShoulder,
         {{kLeftShoulderDownUp, 1.0F, 0.0F},
          {kLeftShoulderFrontBack, 1.0F, 0.0F},
          {kLeftArmDownUp, 0.0F, 0.150000006F},
          {kLeftArmFrontBack, 0.0F, 0.28125F}}},
        {kRightShoulder,
         {{kRightShoulderDownUp, 1.0F, 0.0F},
          {kRightShoulderFrontBack, -1.0F, 0.0F},
          {kRightArmDownUp, 0.5F, 0.650000006F},
          {kRightArmFrontBack, 0.0F, -0.28125F}}},
        // Everything present: nothing moves.
        {-1,
         {{kNeckNodDownUp, 0.1F, 0.1F},
          {kChestFrontBack, 0.3F, 0.3F},
          {kLeftShoulderDownUp, 1.0F, 1.0F},
          {kRightShoulderFrontBack, -1.0F, -1.0F}}},
    };
    // Each case starts from an initialised pose with just its listed muscles set. The shoulder
    // rows show the partial shares: a right shoulder value of 1.0 on an arm already at 0.5 gives
    // 0.65, so the fold must add and not replace.
    for (const auto& c : cases)
    {
        HumanRigBuilder builder;
        if (c.missing != -1)
            builder.Without(c.missing);
        HumanPose pose;
        InitHumanPose(pose);
        for (const auto& v : c.values)
            pose.m_DoFArray[v.muscle] = v.before;
        FoldMissingBoneMuscles(builder.Get(), pose);
        for (const auto& v : c.values)
            EXPECT_FLOAT_EQ(v.after, pose.m_DoFArray[v.muscle]) << c.missing << " " << MuscleName(v.muscle);
    }
}

TEST(HumanRigOperations, SegmentCentresFollowTheBonesPresent)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    auto P = [&](SInt32 bone) { return human.Global(bone).t; };

    const float4 left = BoneSegmentCentre(rig, *human.m_Global, kLeftLowerArm);
    const float4 right = BoneSegmentCentre(rig, *human.m_Global, kRightLowerArm);
    ExpectNear4((P(kLeftLowerArm) + P(kLeftHand)) * 0.5F, left, 1e-6F);
    // The skeleton is symmetric about x = 0, so flipping the sign of x must turn the right centre
    // into the left one.
    ExpectNear4(F4(-right.x, right.y, right.z, right.w), left, 1e-6F);
    ExpectNear4((P(kChest) + P(kNeck) + P(kLeftShoulder) + P(kRightShoulder)) * 0.25F,
                BoneSegmentCentre(rig, *human.m_Global, kChest), 1e-6F);
    ExpectNear4((P(kLeftUpperLeg) + P(kRightUpperLeg) + P(kSpine)) * 0.333333343F,
                BoneSegmentCentre(rig, *human.m_Global, kHips), 1e-6F);
    // The head has no case of its own and falls back to its joint position, hence the zero
    // tolerance.
    ExpectNear4(P(kHead), BoneSegmentCentre(rig, *human.m_Global, kHead), 0.0F);

    HumanRigBuilder& builder = human.m_Builder;
    // Dropping the chest changes which bones the rig names, while the global pose already computed
    // is kept, so the fallback formula is tested on the same positions.
    builder.Without(kChest);
    ExpectNear4(P(kSpine) * 0.1F + (P(kLeftUpperArm) + P(kRightUpperArm)) * 0.45F,
                BoneSegmentCentre(builder.Get(), *human.m_Global, kSpine), 1e-6F);
    // A fresh builder is needed because the first one no longer has a chest. Losing the neck alone
    // is enough to switch to the three-point mean, even with both shoulders present.
    HumanRigBuilder withChest;
    withChest.Without(kNeck);
    ExpectNear4((P(kChest) + P(kLeftUpperArm) + P(kRightUpperArm)) * 0.333333343F,
                BoneSegmentCentre(withChest.Get(), *human.m_Global, kChest), 1e-6F);
}

TEST(HumanRigOperations, BodyTransformIsCentredAndTurnsWithTheSkeleton)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    xform body;
    ComputeBodyX(body, rig, *human.m_Global);
    // Left and right masses balance, so the centre lies in the middle plane.
    EXPECT_NEAR(0.0F, body.t.x, 1e-6F);
    EXPECT_GT(body.t.y, 0.8F);
    ExpectNear4(F4(0, 0, 0, 1), body.q, 1e-6F);
    ExpectNear4(F4(1, 1, 1, 1), body.s, 0.0F);

    // Turning and moving the whole skeleton turns and moves the body transform with it.
    const xform move = {F4(0.5F, 0.0F, -2.0F, 0.0F), AxisAngle(0.0F, 0.6F, 0.8F, 0.7F), F4(1, 1, 1, 1)};
    // Node 0 carries the whole skeleton, and the refresh brings the change into the global pose
    // that ComputeBodyX reads.
    human.m_Local->m_XformArray[0] = move;
    human.Refresh();
    xform moved;
    ComputeBodyX(moved, rig, *human.m_Global);
    // A weighted mean of points moves rigidly with them, so composing the move with the old centre
    // predicts the new one. The rotation check can use move.q directly because the body rotation
    // was the identity before.
    ExpectNear4(Compose(move, body).t, moved.t, 1e-5F);
    EXPECT_LT(RotationAngle(move.q, moved.q), 1e-3F);

    // The rig's own rotation is divided out.
    HumanRigBuilder builder;
    // Works on a copy of the rig, so just its rotation differs from the one used above.
    HumanRig turned = builder.Get();
    turned.m_RigX.q = AxisAngle(0.0F, 1.0F, 0.0F, 0.4F);
    // Undoes the earlier move; otherwise its rotation would be part of the result.
    human.m_Local->m_XformArray[0] = IdentityXform();
    human.Refresh();
    ExpectNear4(QuatConj(turned.m_RigX.q), ComputeBodyRotation(turned, *human.m_Global), 1e-5F);
}

TEST(HumanRigOperations, GoalHintsStandAtTheKneesAndElbows)
{
    HumanPoseFixture human;
    // A foot whose joint frame is the world's.
    human.m_Builder.NodeAxes(HumanRigBuilder::NodeOf(kLeftFoot)).m_PostRotation = F4(0, 0, 0, 1);
    for (float scale : {1.0F, 2.0F})
    {
        human.m_Builder.BodyScale(scale);
        const HumanRig& rig = human.Start();
        // With the foot's frame equal to the world's, the offset points straight down: 0.25 at
        // scale 1 and 0.5 at scale 2.
        ExpectNear4(human.Global(kLeftLowerLeg).t + F4(0.0F, -0.25F * scale, 0.0F, 0.0F),
                    ComputeGoalHint(rig, *human.m_Global, kLeftFootGoal), 1e-6F);
        // The elbow position is returned unchanged and does not depend on the scale.
        ExpectNear4(human.Global(kRightLowerArm).t, ComputeGoalHint(rig, *human.m_Global, kRightHandGoal), 0.0F);
    }
}

TEST(HumanRigOperations, DistributeTwistKeepsAShareAndHandsTheRestToTheChild)
{
    const float kTwist = 0.6F;
    // Covers both ends: a share of 1 leaves the twist where it was, and 0 hands all of it to the
    // child.
    for (float share : {1.0F, 0.5F, 0.0F, 0.25F})
    {
        HumanPoseFixture human;
        const HumanRig& rig = human.Start();
        human.SetDoF(kLeftLowerArm, F4(kTwist, 0.0F, 0.0F, 0.0F));
        human.Refresh();
        // Both orientations are saved before the call, because the joint values alone would not
        // show whether the hand had turned in space.
        const float4 handBefore = human.Global(kLeftHand).q;
        const float4 lowerArmBefore = human.Global(kLeftLowerArm).q;

        const float4 shares = F4(share, share, share, share);
        DistributeTwist(rig, *human.m_Local, *human.m_Scratch, kLeftLowerArm, kLeftHand, &shares);
        human.Refresh();

        const float4 bone = human.DoF(kLeftLowerArm);
        const float4 child = human.DoF(kLeftHand);
        // The hand starts without twist, so it reads exactly the remainder: for a share of 0.25
        // the forearm keeps 0.15 and the hand gets 0.45.
        EXPECT_NEAR(share * kTwist, bone.x, 1e-3F) << share;
        EXPECT_NEAR((1.0F - share) * kTwist, child.x, 1e-3F) << share;
        EXPECT_NEAR(0.0F, bone.y, 1e-4F);
        EXPECT_NEAR(0.0F, bone.z, 1e-4F);
        // The child's orientation did not change; the bone turned only about its own axis.
        EXPECT_LT(RotationAngle(handBefore, human.Global(kLeftHand).q), 1e-3F) << share;
        // The twist axis is the bone's local x axis, so a pure twist change must leave this
        // direction where it was.
        const float4 axisBefore = QuatMulVec(lowerArmBefore, F4(-1, 0, 0, 0));
        ExpectNear4(axisBefore, QuatMulVec(human.Global(kLeftLowerArm).q, F4(-1, 0, 0, 0)), 1e-5F);
    }
}

TEST(HumanRigOperations, LimbTwistMovesDownTheLimbLowerSegmentFirst)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    human.SetDoF(kRightUpperArm, F4(0.6F, 0.0F, 0.0F, 0.0F));
    human.SetDoF(kRightLowerArm, F4(0.4F, 0.0F, 0.0F, 0.0F));
    // The lower leg has no twist when its own step runs, so nothing reaches the foot. The thigh's
    // step comes afterwards and splits -0.4 into -0.2 and -0.2.
    human.SetDoF(kLeftUpperLeg, F4(-0.4F, 0.0F, 0.0F, 0.0F));
    // Reads and writes local rotations, so no refresh is needed before the joint values are read.
    DistributeLimbTwist(rig, *human.m_Local, *human.m_Scratch);
    // The forearm keeps half of its own 0.4, then receives half of the upper arm's 0.6.
    EXPECT_NEAR(0.3F, human.DoF(kRightUpperArm).x, 1e-3F);
    EXPECT_NEAR(0.5F, human.DoF(kRightLowerArm).x, 1e-3F);
    EXPECT_NEAR(0.2F, human.DoF(kRightHand).x, 1e-3F);
    EXPECT_NEAR(-0.2F, human.DoF(kLeftUpperLeg).x, 1e-3F);
    EXPECT_NEAR(-0.2F, human.DoF(kLeftLowerLeg).x, 1e-3F);
    EXPECT_NEAR(0.0F, human.DoF(kLeftFoot).x, 1e-3F);
}

TEST(HumanRigOperations, MusclesSetBoneAndFingerRotations)
{
    HumanPoseFixture human;
    human.m_Builder.WithHands();
    const HumanRig& rig = human.Start();
    HumanPose pose;
    InitHumanPose(pose);
    // The three arm muscles get different values, so a mix-up of axes would show: down-up lands on
    // z, front-back on y and twist on x.
    pose.m_DoFArray[kLeftArmDownUp] = 0.2F;
    pose.m_DoFArray[kLeftArmFrontBack] = -0.1F;
    pose.m_DoFArray[kLeftArmTwistInOut] = 0.15F;
    // A finger's muscles start at its index times kFingerMuscleCount. The second stretch muscle of
    // the index finger stays unset, so its intermediate phalanx must read zero.
    pose.m_LeftHandPose.m_DoFArray[kFingerIndex * kFingerMuscleCount + kFingerStretched1] = 0.2F;
    pose.m_LeftHandPose.m_DoFArray[kFingerIndex * kFingerMuscleCount + kFingerSpread] = -0.1F;
    pose.m_LeftHandPose.m_DoFArray[kFingerIndex * kFingerMuscleCount + kFingerStretched3] = 0.05F;
    pose.m_RightHandPose.m_DoFArray[kFingerThumb * kFingerMuscleCount + kFingerStretched2] = 0.1F;

    // Without hand rigs the finger nodes keep their rest rotations.
    HumanRig noHands = rig;
    // Clearing the flags on a copy is enough to switch the hands off; the hand rigs themselves
    // stay in place and are still used below to find the finger nodes.
    noHands.m_HasLeftHandRig = noHands.m_HasRightHandRig = false;
    HumanMusclesToSkeletonPose(noHands, pose, *human.m_Local);
    ExpectNear4(F4(0.15F, -0.1F, 0.2F, 0.0F), human.DoF(kLeftUpperArm), 1e-4F);
    const HandRig& left = *rig.m_LeftHandRig;
    for (SInt32 node : left.m_PhalanxNode)
        ExpectNear4(F4(0, 0, 0, 1), human.m_Local->m_XformArray[size_t(node)].q, 0.0F);

    HumanMusclesToSkeletonPose(rig, pose, *human.m_Local);
    auto phalanx = [&](const HandRig& hand, int finger, int p) {
        return SkeletonGetDoF(human.Skeleton(), *human.m_Local, hand.m_PhalanxNode[finger * kPhalanxCount + p]);
    };
    // Spread acts on the proximal phalanx alone, together with the first stretch muscle; the
    // distal one has just the third stretch value.
    ExpectNear4(F4(0.0F, -0.1F, 0.2F, 0.0F), phalanx(left, kFingerIndex, kPhalanxProximal), 1e-4F);
    ExpectNear4(F4(0.0F, 0.0F, 0.0F, 0.0F), phalanx(left, kFingerIndex, kPhalanxIntermediate), 1e-4F);
    ExpectNear4(F4(0.0F, 0.0F, 0.05F, 0.0F), phalanx(left, kFingerIndex, kPhalanxDistal), 1e-4F);
    // The thumb value was set on the right hand, which shows that each hand reads its own pose.
    ExpectNear4(F4(0.0F, 0.0F, 0.1F, 0.0F), phalanx(*rig.m_RightHandRig, kFingerThumb, kPhalanxIntermediate), 1e-4F);
    // Translations stay as they were.
    ExpectNear4(human.m_Builder.RestPose().m_XformArray[size_t(left.m_PhalanxNode[4])].t,
                human.m_Local->m_XformArray[size_t(left.m_PhalanxNode[4])].t, 0.0F);
}
