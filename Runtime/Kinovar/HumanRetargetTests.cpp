/*
 * Checks the retargeting by writing poses to a fixture's skeleton and reading the result back as
 * joint values, body transform and local transforms. The helpers build a source pose with varied
 * muscles and a work pose with marked fields, and compare a skeleton with the muscles it should
 * show. Several tests run a second fixture or a second pose beside the first, so that a single
 * influence, such as a goal source or a translation DoF, stands out in the difference.
 */
#include "Runtime/Kinovar/HumanRetarget.h"

#include "Runtime/Kinovar/HumanRigOperations.h"
#include "Runtime/Kinovar/Testing/HumanPoseFixture.h"

#include <gtest/gtest.h>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// Muscle values in [-0.2, 0.2]: within them the half-angle tangents of the joint conversion are
// accurate to 1e-4.
HumanPose MakeMusclePose(float seed)
{
    HumanPose pose;
    InitHumanPose(pose);
    // The sine spreads the values so that muscles swapped by mistake show up: with seed 0, muscle
    // 0 is 0 and muscle 1 is about 0.198.
    for (int m = 0; m < kMuscleCount; ++m)
        pose.m_DoFArray[m] = 0.2F * std::sin(seed + 1.7F * float(m));
    pose.m_RootX.t = F4(0.1F, 0.95F, -0.2F, 0.0F);
    pose.m_RootX.q = AxisAngle(0.0F, 1.0F, 0.0F, 0.3F * seed);
    for (int g = 0; g < kGoalCount; ++g)
    {
        // Height depends on the seed, so goals of two poses can be told apart: 0.2 for seed 1 and
        // 0.4 for seed 2. The x value separates the goals within one pose, starting at -0.15 and
        // rising by 0.1.
        pose.m_GoalArray[g].m_X.t = F4(0.1F * float(g) - 0.15F, 0.2F * seed, 0.05F, 0.0F);
        pose.m_GoalArray[g].m_X.q = AxisAngle(1.0F, 0.0F, 0.0F, 0.2F * float(g + 1));
    }
    return pose;
}

// Compares against the muscles as given, before any folding, so it suits rigs with all optional
// bones present; a neighbour of an absent bone would hold a sum instead.
void ExpectMusclesOnSkeleton(HumanPoseFixture& human, const HumanRig& rig, const HumanPose& pose, float tolerance)
{
    for (SInt32 bone = 1; bone < kHumanBoneCount; ++bone)
    {
        if (rig.m_BoneNode[bone] == -1)
            continue;
        const float4 values = human.DoF(bone);
        // The muscle table lists its axes in z, y, x order, so the joint values are reversed to
        // match it.
        const float read[3] = {values.z, values.y, values.x};
        for (int axis = 0; axis < 3; ++axis)
        {
            const SInt32 muscle = BoneMuscleTable[bone][axis];
            // An axis without a muscle must read zero, not merely be ignored.
            const float expected = muscle == -1 ? 0.0F : pose.m_DoFArray[muscle];
            EXPECT_NEAR(expected, read[axis], tolerance) << HumanBoneName(bone) << " axis " << axis;
        }
    }
}

// Fills the fields that retargeting must leave alone with values other than their defaults, so
// that an overwrite is noticed.
HumanPose MakeWorkPose()
{
    HumanPose work;
    InitHumanPose(work);
    work.m_LookAtPosition = F4(1, 2, 3, 0);
    work.m_LookAtWeight = F4(0.5F, 0.25F, 1.0F, 0.0F);
    for (int g = 0; g < kGoalCount; ++g)
    {
        work.m_GoalArray[g].m_WeightT = 0.1F * float(g + 1);
        work.m_GoalArray[g].m_WeightR = 0.2F;
        work.m_GoalArray[g].m_HintT = F4(float(g), 0, 1, 0);
        work.m_GoalArray[g].m_HintWeightT = 0.3F;
    }
    return work;
}
} // namespace

TEST(HumanRetarget, NodeZeroIsTheTransformedRootAndTheWorkPoseKeepsItsLookAtAndWeights)
{
    HumanPoseFixture human;
    human.m_Builder.BodyScale(1.5F);
    const HumanRig& rig = human.Start();
    // Whatever the rest pose holds at node 0.
    const_cast<xform&>(rig.m_RestPose->m_XformArray[0]).t = F4(9, 9, 9, 0);

    // The scale applies to the source's root but not to the outer root. The outer root turns about
    // y and has no height, so node 0 ends at 0.95 * 1.5 = 1.425 in y.
    const HumanPose source = MakeMusclePose(1.0F);
    const xform root = {F4(2.0F, 0.0F, -1.0F, 0.0F), AxisAngle(0.0F, 1.0F, 0.0F, -0.5F), F4(1, 1, 1, 1)};
    HumanPose work = MakeWorkPose();
    const HumanPose before = work;
    ApplyHumanPoseToSkeleton(rig, source, nullptr, &root, work, *human.m_Local, *human.m_Global);

    xform scaled = source.m_RootX;
    scaled.t = scaled.t * 1.5F;
    const xform expected = Compose(root, scaled);
    const xform& node0 = human.m_Local->m_XformArray[0];
    ExpectNear4(expected.t, node0.t, 1e-6F);
    ExpectNear4(expected.q, node0.q, 1e-6F);
    // Bitwise equality holds because node 0 is assigned from work.m_RootX after all other steps.
    EXPECT_EQ(0, std::memcmp(&work.m_RootX, &node0, sizeof(xform)));

    // The comparison spans two float4 values from the position on, so it covers the look-at weight
    // as long as that field follows directly.
    EXPECT_EQ(0, std::memcmp(&before.m_LookAtPosition, &work.m_LookAtPosition, 2 * sizeof(float4)));
    for (int g = 0; g < kGoalCount; ++g)
    {
        EXPECT_EQ(before.m_GoalArray[g].m_WeightT, work.m_GoalArray[g].m_WeightT);
        EXPECT_EQ(before.m_GoalArray[g].m_WeightR, work.m_GoalArray[g].m_WeightR);
        EXPECT_EQ(before.m_GoalArray[g].m_HintWeightT, work.m_GoalArray[g].m_HintWeightT);
        ExpectNear4(before.m_GoalArray[g].m_HintT, work.m_GoalArray[g].m_HintT, 0.0F);
    }
}

TEST(HumanRetarget, APoseWrittenToTheSkeletonReadsBackTheSameMusclesAndBody)
{
    for (float seed : {0.0F, 1.0F, 2.5F})
    {
        HumanPoseFixture human;
        const HumanRig& rig = human.Start();
        const HumanPose source = MakeMusclePose(seed);
        // With an identity root and no body scale set, the expected body transform is the source's
        // root itself.
        const xform root = IdentityXform();
        HumanPose work;
        InitHumanPose(work);
        ApplyHumanPoseToSkeleton(rig, source, nullptr, &root, work, *human.m_Local, *human.m_Global);
        ExpectMusclesOnSkeleton(human, rig, source, 1e-4F);

        // The skeleton's body transform is the pose's root.
        human.Refresh();
        xform body;
        // The global pose left by the retargeting call was built before the hips and node 0 got
        // their final values, so the body can be measured only after the refresh.
        ComputeBodyX(body, rig, *human.m_Global);
        ExpectNear4(source.m_RootX.t, body.t, 1e-4F);
        EXPECT_LT(RotationAngle(source.m_RootX.q, body.q), 1e-3F) << seed;
    }
}

TEST(HumanRetarget, AGoalSourceGivesGoalsAndFinalMusclesWhileTheRootStaysTheSource)
{
    HumanPoseFixture human;
    const HumanRig& rig = human.Start();
    // The two seeds give different muscles and goal heights, so a value taken from the wrong pose
    // fails the checks below.
    const HumanPose source = MakeMusclePose(1.0F);
    const HumanPose goals = MakeMusclePose(2.0F);
    const xform root = IdentityXform();
    HumanPose work;
    InitHumanPose(work);
    ApplyHumanPoseToSkeleton(rig, source, &goals, &root, work, *human.m_Local, *human.m_Global);

    ExpectMusclesOnSkeleton(human, rig, goals, 1e-4F);
    ExpectNear4(source.m_RootX.t, work.m_RootX.t, 1e-6F);
    ExpectNear4(goals.m_GoalArray[kRightHandGoal].m_X.t, work.m_GoalArray[kRightHandGoal].m_X.t, 1e-6F);
    // Exact equality is possible because no bone is absent: folding would change the values in
    // work.
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(goals.m_DoFArray[m], work.m_DoFArray[m]);

    // The hips sit where the source's muscles put the body, not the goal source's.
    HumanPoseFixture plain;
    // The second fixture supplies separate poses while the first one's rig is used for both calls.
    // The hips are computed from the same input by the same steps, so they must match bit for bit;
    // this also shows that the second muscle pass leaves them untouched.
    plain.Start();
    HumanPose plainWork;
    InitHumanPose(plainWork);
    ApplyHumanPoseToSkeleton(rig, source, nullptr, &root, plainWork, *plain.m_Local, *plain.m_Global);
    EXPECT_EQ(0, std::memcmp(&plain.Local(kHips), &human.Local(kHips), sizeof(xform)));
}

TEST(HumanRetarget, OnlyFootGoalsMoveBackAlongTheFoot)
{
    HumanPoseFixture human;
    human.m_Builder.BodyScale(2.0F);
    const HumanRig& rig = human.Start();
    HumanPose source;
    InitHumanPose(source);
    // With the same position for all goals, any difference afterwards comes from the foot
    // correction.
    for (HumanGoal& goal : source.m_GoalArray)
        goal.m_X.t = F4(0.1F, 0.2F, 0.3F, 0.0F);
    const xform root = IdentityXform();
    HumanPose work;
    InitHumanPose(work);
    ApplyHumanPoseToSkeleton(rig, source, nullptr, &root, work, *human.m_Local, *human.m_Global);

    const float footLength = human.m_Builder.NodeAxes(HumanRigBuilder::NodeOf(kLeftFoot)).m_Length;
    // Makes sure the correction is far larger than the tolerance, so a missing shift cannot pass.
    ASSERT_GT(footLength, 0.1F);
    // The goal's x becomes 0.1 * 2 = 0.2 and then loses the foot length, which the body scale does
    // not multiply. The right foot is held to the left foot's length, so both feet of the builder
    // must be equally long.
    ExpectNear4(F4(0.2F - footLength, 0.4F, 0.6F, 0.0F), work.m_GoalArray[kLeftFootGoal].m_X.t, 1e-6F);
    ExpectNear4(F4(0.2F - footLength, 0.4F, 0.6F, 0.0F), work.m_GoalArray[kRightFootGoal].m_X.t, 1e-6F);
    ExpectNear4(F4(0.2F, 0.4F, 0.6F, 0.0F), work.m_GoalArray[kLeftHandGoal].m_X.t, 0.0F);
    ExpectNear4(F4(0.2F, 0.4F, 0.6F, 0.0F), work.m_GoalArray[kRightHandGoal].m_X.t, 0.0F);
}

TEST(HumanRetarget, MusclesOfMissingBonesLandOnTheirNeighbours)
{
    HumanPoseFixture human;
    human.m_Builder.Without(kNeck).Without(kChest);
    const HumanRig& rig = human.Start();
    HumanPose source;
    InitHumanPose(source);
    source.m_DoFArray[kNeckTurnLeftRight] = 0.15F;
    source.m_DoFArray[kChestFrontBack] = -0.1F;
    const xform root = IdentityXform();
    HumanPose work;
    InitHumanPose(work);
    ApplyHumanPoseToSkeleton(rig, source, nullptr, &root, work, *human.m_Local, *human.m_Global);
    // The head and spine start at zero and the fold share is 1, so they receive the whole value:
    // the neck's turn on x, the chest's bend on z.
    EXPECT_NEAR(0.15F, human.DoF(kHead).x, 1e-4F);
    EXPECT_NEAR(-0.1F, human.DoF(kSpine).z, 1e-4F);
    // The nodes the rig does not name keep their rest rotations.
    ExpectNear4(F4(0, 0, 0, 1), human.Local(kNeck).q, 0.0F);
    ExpectNear4(F4(0, 0, 0, 1), human.Local(kChest).q, 0.0F);
}

TEST(HumanRetarget, TranslationDoFsShiftTheirBonesInTheReferenceFrame)
{
    const float4 shift = F4(0.02F, -0.01F, 0.03F, 0.0F);
    // The last case drops the chest from the rig: the spine must still shift, while the chest's
    // own shift is skipped.
    const struct
    {
        bool enabled;
        SInt32 missing;
        bool spineMoves, chestMoves;
    } cases[] = {{false, -1, false, false}, {true, -1, true, true}, {true, kChest, true, false}};
    for (const auto& c : cases)
    {
        // Both fixtures differ only in the translation DoF setting, so subtracting their local
        // translations leaves the shift alone.
        HumanPoseFixture human, reference;
        human.m_Builder.TranslationDoF(c.enabled).BodyScale(2.0F);
        reference.m_Builder.BodyScale(2.0F);
        if (c.missing != -1)
        {
            human.m_Builder.Without(c.missing);
            reference.m_Builder.Without(c.missing);
        }
        const HumanRig& rig = human.Start();
        const HumanRig& plainRig = reference.Start();
        HumanPose source = MakeMusclePose(0.5F);
        source.m_TDoFArray[kSpineTDoF] = shift;
        source.m_TDoFArray[kChestTDoF] = shift;
        const xform root = IdentityXform();
        HumanPose work;
        InitHumanPose(work);
        ApplyHumanPoseToSkeleton(rig, source, nullptr, &root, work, *human.m_Local, *human.m_Global);
        ApplyHumanPoseToSkeleton(plainRig, source, nullptr, &root, work, *reference.m_Local, *reference.m_Global);

        // The shift is given in the reference bone's joint frame: in its parent's local space
        // it is turned by the reference bone's post-rotation only.
        const struct
        {
            SInt32 bone, parent;
            bool moves;
        } bones[] = {{kSpine, kHips, c.spineMoves}, {kChest, kSpine, c.chestMoves}};
        for (const auto& b : bones)
        {
            const float4 post = human.m_Builder.NodeAxes(HumanRigBuilder::NodeOf(b.parent)).m_PostRotation;
            // At scale 2 the shift becomes (0.04, -0.02, 0.06) before it is turned. The reference
            // bone's rotation drops out on the way back to local space, and its post-rotation
            // remains.
            const float4 expected = b.moves ? QuatMulVec(post, shift * 2.0F) : F4(0, 0, 0, 0);
            SCOPED_TRACE(HumanBoneName(b.bone));
            SCOPED_TRACE(c.missing);
            ExpectNear4(expected, human.Local(b.bone).t - reference.Local(b.bone).t, 1e-5F);
        }
        // The head's local translation stays the same, since it moves along with its shifted
        // ancestors.
        ExpectNear4(reference.Local(kHead).t, human.Local(kHead).t, 0.0F);
    }
}
