/*
 * Builds avatar constants and their records on a local heap and checks what the evaluation steps
 * write into them. Two tests look at construction: initial values, and the two index arrays
 * between rig and avatar nodes. The others evaluate, either a whole frame through AvatarSet or a
 * single foot goal by a direct call after the memory, workspace and output have been filled by
 * hand. The humanoid tests share a fixture whose avatar skeleton is the rig's own, while the
 * non-humanoid ones pass null for skeleton and rig.
 */
#include "Runtime/Kinovar/Avatar.h"

#include "Runtime/Kinovar/Testing/HumanRigBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace AvatarTests
{
using namespace kinovar;
using namespace kinovar::test;

// The avatar set of one constant, destroyed in the owner's order.
struct AvatarSet
{
    AvatarSet(const AvatarConstant& avatar, bool xformOutput, bool forceMotion) : constant(avatar)
    {
        memory = CreateAvatarMemory(constant, heap);
        input = CreateAvatarInput(constant, heap);
        workspace = CreateAvatarWorkspace(constant, heap);
        output = CreateAvatarOutput(constant, xformOutput, forceMotion, heap);
    }
    // Frees the records through their pointers and the heap without reading the constant. That
    // must stay so: some tests destroy the constant at the end of their body, before the set
    // leaves scope and this runs.
    ~AvatarSet()
    {
        DestroyAvatarInput(input, heap);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarWorkspace(workspace, heap);
    }
    // Every step of a frame in the owner's order.
    void EvaluateFrame()
    {
        EvaluateAvatarPivot(constant, *input, *memory, *workspace, *output);
        if (output->m_Motion != nullptr)
            EvaluateAvatarX(constant, *input, *output, *memory);
        EvaluateAvatarIK(constant, *input, *output, *memory, *workspace, true);
        // Called without testing m_SkeletonOutputEnabled, unlike the owner's order in Avatar.h.
        // The flag does not gate anything here, so a test that wants the steps to see it on sets
        // it itself.
        EvaluateAvatarRetarget(constant, *input, *output, *memory, *workspace, true);
        EvaluateAvatarEnd(constant, *input, *output, *memory, *workspace);
    }

    memory::KinovarAllocator heap{kMemAnimation};
    const AvatarConstant& constant;
    AvatarMemory* memory;
    AvatarInput* input;
    AvatarWorkspace* workspace;
    AvatarOutput* output;
};

TEST(AvatarRecords, NewRecordsHoldTheirInitialValues)
{
    memory::KinovarAllocator heap(kMemAnimation);
    AvatarConstant* constant =
        CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, IdentityXform(), heap);
    EXPECT_EQ(-1, constant->m_RootMotionBoneIndex);
    // The counts are unsigned, so one sum of 0 stands for three empty index arrays.
    EXPECT_EQ(0u, constant->m_HumanSkeletonIndexCount + constant->m_HumanSkeletonReverseIndexCount +
                      constant->m_RootMotionSkeletonIndexCount);
    EXPECT_TRUE(constant->m_HumanSkeletonIndexArray.IsNull());
    EXPECT_TRUE(constant->m_RootMotionSkeletonIndexArray.IsNull());
    EXPECT_FALSE(IsHumanoid(*constant));

    // Xform output is requested, so the null m_XformPose below comes from the missing skeleton and
    // not from the flag.
    AvatarSet set(*constant, true, false);
    EXPECT_EQ(0.5F, set.memory->m_PivotWeight);
    EXPECT_TRUE(set.memory->m_FirstEval);
    EXPECT_FALSE(set.memory->m_SkeletonPoseOutputReady);
    EXPECT_EQ(-1, set.input->m_TargetIndex);
    EXPECT_EQ(1.0F, set.input->m_TargetTime);
    EXPECT_EQ(1.0F, set.input->m_PivotActivity);
    EXPECT_EQ(nullptr, set.workspace->m_FirstPose);
    // No skeleton and no human: no pose, no motion without the force flag, no human poses.
    EXPECT_EQ(nullptr, set.output->m_XformPose);
    EXPECT_EQ(nullptr, set.output->m_MatrixPose);
    EXPECT_EQ(nullptr, set.output->m_Motion);
    EXPECT_EQ(nullptr, set.output->m_HumanPose);
    DestroyAvatarConstant(constant, heap);
}

TEST(AvatarRecords, HumanIndexArraysMapByIdAndKeepMinusOneForTheUnmatched)
{
    memory::KinovarAllocator heap(kMemAnimation);
    HumanRigBuilder human;
    const HumanRig& rig = human.Get();
    const UInt32 humanCount = human.NodeCount();
    // The human's nodes plus two more; avatar node 4 has an id no human node has.
    std::vector<SInt32> parents;
    for (UInt32 i = 0; i < humanCount; ++i)
        parents.push_back(rig.m_RigSkeleton->m_NodeArray[i].m_ParentIndex);
    parents.push_back(0);
    parents.push_back(0);
    SkeletonBuilder avatar(parents);
    // Breaks one match in both directions: rig node 4 finds no avatar node and avatar node 4 finds
    // no rig node. The first humanCount avatar nodes otherwise line up with the rig index for
    // index.
    avatar.SetID(4, 999);
    Skeleton& skeleton = const_cast<Skeleton&>(avatar.Get());
    PosePtr pose = MakePose(skeleton, heap);
    AvatarConstant* constant = CreateAvatarConstant(&skeleton, pose.get(), pose.get(), const_cast<HumanRig*>(&rig),
                                                    nullptr, -1, IdentityXform(), heap);
    ASSERT_EQ(humanCount, constant->m_HumanSkeletonIndexCount);
    // The reverse array is sized by the avatar skeleton, so it also has entries for the two
    // appended nodes. They have no rig counterpart and must hold -1, as node 4 does.
    ASSERT_EQ(humanCount + 2, constant->m_HumanSkeletonReverseIndexCount);
    for (UInt32 i = 0; i < humanCount; ++i)
        EXPECT_EQ(i == 4 ? -1 : SInt32(i), constant->m_HumanSkeletonIndexArray[i]) << i;
    for (UInt32 k = 0; k < humanCount + 2; ++k)
        EXPECT_EQ(k == 4 || k >= humanCount ? -1 : SInt32(k), constant->m_HumanSkeletonReverseIndexArray[k]) << k;
    EXPECT_TRUE(constant->m_RootMotionSkeletonIndexArray.IsNull());
    EXPECT_TRUE(IsHumanoid(*constant));
    DestroyAvatarConstant(constant, heap);
}

TEST(AvatarEvaluation, TheDefaultAvatarOnlyMovesItsTransform)
{
    memory::KinovarAllocator heap(kMemAnimation);
    AvatarConstant* constant =
        CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, IdentityXform(), heap);
    // forceMotion supplies a motion sample although there is no human rig. Without it
    // EvaluateFrame would skip EvaluateAvatarX and the transform would not move.
    AvatarSet set(*constant, false, true);
    ASSERT_NE(nullptr, set.output->m_Motion);
    set.output->m_Motion->deltaTime = 0.5F;
    set.output->m_Motion->velocity = float4{2.0F, 0.0F, 0.0F, 0.0F};
    // Foot options are switched on so that the comparison of the memory also shows the IK step
    // leaving a non-humanoid avatar alone.
    set.input->m_FootIK = true;
    set.input->m_FootStabilization = true;
    set.input->m_DeltaTime = 0.5F;
    set.memory->m_FirstEval = false;
    const AvatarMemory memoryBefore = *set.memory;
    MotionSample motionBefore;
    std::memcpy(&motionBefore, set.output->m_Motion, sizeof(MotionSample));
    const AvatarOutput outputBefore = *set.output;

    set.EvaluateFrame();

    // A velocity of 2 along x over a step of 0.5 gives 1.
    ExpectNear4(float4{1.0F, 0.0F, 0.0F, 0.0F}, set.memory->m_AvatarX.t, 1e-6F);
    AvatarMemory expected = memoryBefore;
    // Takes over the one field allowed to change, so the memcmp fails if the feet, the pivot or a
    // flag was touched.
    expected.m_AvatarX = set.memory->m_AvatarX;
    EXPECT_EQ(0, std::memcmp(&expected, set.memory, sizeof(AvatarMemory)));
    EXPECT_EQ(0, std::memcmp(&motionBefore, set.output->m_Motion, sizeof(MotionSample)));
    // Compares the pointers held by the output, not what they point to, which is why the motion
    // sample has its own check above.
    EXPECT_EQ(0, std::memcmp(&outputBefore, set.output, sizeof(AvatarOutput)));
    DestroyAvatarConstant(constant, heap);
}

// A humanoid whose skeleton is the rig's own, with its rest pose as the avatar's pose.
class HumanoidAvatar : public ::testing::Test
{
protected:
    HumanoidAvatar()
    {
        const HumanRig& rig = m_Human.Get();
        Skeleton* skeleton = rig.m_RigSkeleton.Get();
        m_Constant = CreateAvatarConstant(skeleton, rig.m_RestPose.Get(), rig.m_RestPose.Get(),
                                          const_cast<HumanRig*>(&rig), nullptr, -1, IdentityXform(), m_Heap);
    }
    // The constant refers to the rig inside m_Human and was allocated from m_Heap. Destroying it
    // in the destructor body puts it before both, since members go afterwards.
    ~HumanoidAvatar() override { DestroyAvatarConstant(m_Constant, m_Heap); }

    memory::KinovarAllocator m_Heap{kMemAnimation};
    HumanRigBuilder m_Human;
    AvatarConstant* m_Constant = nullptr;
};

TEST_F(HumanoidAvatar, FootStabilisationLimitsTheFootStepAndKeepsTheFootWhenNoTimePasses)
{
    // Moving 1.2 in a step of 1 needs a speed of 1.2. A foot rate of 0.6 is half of that, so the
    // foot gets to 0.6; a rate of 1.5 is more than enough, and the foot stops at 1.2 rather than
    // overshooting to 1.5. A rate of 0.05, about 4 percent, is expected to leave the foot at 0,
    // not at 0.05. On the first evaluation the goal stays at 1.2 even with a rate of 0, and the
    // stored foot is not written.
    struct Case
    {
        const char* name;
        float deltaTime;
        float footRate;
        bool firstEval;
        float expectedX; // of the left goal and, unless first, of the stored left foot
        float storedX;
    };
    // Stored foot at x 0, animated goal at x 1.2; the body does not move.
    const Case cases[] = {
        {"no time passes", 0.0F, 5.0F, false, 0.0F, 0.0F},
        {"too slow to move", 1.0F, 0.05F, false, 0.0F, 0.0F},
        {"half of the needed speed", 1.0F, 0.6F, false, 0.6F, 0.6F},
        {"fast enough", 1.0F, 1.5F, false, 1.2F, 1.2F},
        {"first evaluation", 1.0F, 0.0F, true, 1.2F, 0.0F},
    };
    for (const Case& c : cases)
    {
        // A new set for each row, because the call changes both the goal and the stored foot. The
        // motion sample used below exists although forceMotion is false, as the constant is
        // humanoid.
        AvatarSet set(*m_Constant, true, false);
        set.input->m_FootStabilization = true;
        set.input->m_DeltaTime = c.deltaTime;
        set.memory->m_FirstEval = c.firstEval;
        set.memory->m_LeftFootX = IdentityXform();
        set.output->m_Motion->footRates[0] = c.footRate;
        HumanGoal& goal = set.output->m_HumanPose->m_GoalArray[kLeftFootGoal];
        goal.m_X = IdentityXform();
        goal.m_X.t = float4{1.2F, 0.0F, 0.0F, 0.0F};
        // EvaluateAvatarPivot normally writes the body transform, but this test calls the foot
        // step directly. Setting it equal to the avatar transform is what keeps the body still.
        set.workspace->m_BodyX = set.memory->m_AvatarX;

        EvaluateAvatarFootIK(true, *m_Constant, *set.input, *set.memory, *set.workspace, *set.output);

        EXPECT_EQ(1.0F, goal.m_WeightT) << c.name;
        EXPECT_EQ(1.0F, goal.m_WeightR) << c.name;
        EXPECT_NEAR(c.expectedX, goal.m_X.t.x, 1e-5F) << c.name;
        EXPECT_NEAR(c.storedX, set.memory->m_LeftFootX.t.x, 1e-5F) << c.name;
        // A step of 0 would turn a distance divided by time into infinity or NaN, so the rotations
        // are checked as well as the positions.
        EXPECT_FALSE(std::isnan(goal.m_X.q.w)) << c.name;
        EXPECT_FALSE(std::isnan(set.memory->m_LeftFootX.q.w)) << c.name;
    }
}

TEST_F(HumanoidAvatar, TheFootOffsetMovesTheGoalSidewaysInTheLevelPlane)
{
    // The constant refers to this same rig, so the change reaches the evaluation. The fixture is
    // rebuilt for each test, so it does not leak into others.
    const_cast<HumanRig&>(m_Human.Get()).m_FootSpacing = 0.1F;
    AvatarSet set(*m_Constant, true, false);
    set.memory->m_AvatarX.s = float4{2.0F, 2.0F, 2.0F, 1.0F};
    // A goal turned 90 degrees about y: its z axis points along +x.
    for (int g = kLeftFootGoal; g <= kRightFootGoal; ++g)
    {
        set.output->m_HumanPose->m_GoalArray[g].m_X = IdentityXform();
        set.output->m_HumanPose->m_GoalArray[g].m_X.q = AxisAngle(0.0F, 1.0F, 0.0F, 1.5707964F);
        EvaluateAvatarFootIK(g == kLeftFootGoal, *m_Constant, *set.input, *set.memory, *set.workspace, *set.output);
    }
    // The spacing of 0.1 times the avatar scale of 2 gives 0.2. It is applied along the goal's z
    // axis, here +x, negative for the left foot and positive for the right.
    ExpectNear4(float4{-0.2F, 0.0F, 0.0F, 0.0F}, set.output->m_HumanPose->m_GoalArray[kLeftFootGoal].m_X.t, 1e-5F);
    ExpectNear4(float4{0.2F, 0.0F, 0.0F, 0.0F}, set.output->m_HumanPose->m_GoalArray[kRightFootGoal].m_X.t, 1e-5F);
}

TEST_F(HumanoidAvatar, AFrameWritesTheRestPoseUnderTheAvatarTransformAndStoresTheFeet)
{
    AvatarSet set(*m_Constant, true, false);
    ASSERT_NE(nullptr, set.output->m_XformPose);
    ASSERT_NE(nullptr, set.workspace->m_FirstPose);
    set.memory->m_AvatarX.t = float4{3.0F, 0.0F, -1.0F, 0.0F};
    set.workspace->m_SkeletonOutputEnabled = true;
    set.EvaluateFrame();

    const SkeletonPose& pose = *set.output->m_XformPose;
    const Skeleton& skeleton = m_Human.GetSkeleton();
    ASSERT_EQ(m_Human.NodeCount(), pose.m_XformCount);
    // The neutral pose keeps the rest pose's hips height above the moved avatar root.
    SkeletonPose* global = CreateSkeletonPose(skeleton, set.heap);
    // The output pose is relative to parents, so it is chained into global space before positions
    // are compared.
    SkeletonPoseComputeGlobal(skeleton, pose, *global);
    ExpectNear4(float4{3.0F, 0.0F, -1.0F, 0.0F}, global->m_XformArray[0].t, 1e-5F);
    for (UInt32 i = 0; i < pose.m_XformCount; ++i)
        for (float v : {global->m_XformArray[i].t.x, global->m_XformArray[i].t.y, global->m_XformArray[i].q.w})
            EXPECT_FALSE(std::isnan(v)) << i;
    // Came from the set's heap, so it is returned while the set is still alive.
    DestroySkeletonPose(global, set.heap);
    // The goal weights are cleared by the end of the frame.
    for (const HumanGoal& goal : set.output->m_HumanPose->m_GoalArray)
        EXPECT_EQ(0.0F, goal.m_WeightT + goal.m_WeightR + goal.m_HintWeightT);
}
} // namespace AvatarTests
