/*
 * Checks the human vocabulary tables, the field mask, the neutral pose and the global name lists
 * against literal expected values. The table tests walk the muscle and goal tables by bone, finger
 * phalanx and goal, so a reordered enum or a shifted row shows up as a wrong index or name. The
 * name-list tests share global state: the lists exist between a build call and a release call, and
 * the test that builds them also releases them.
 */
#include "Runtime/Kinovar/Human.h"

#include "Runtime/Kinovar/HumanNameLists.h"
#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using namespace kinovar;
using namespace kinovar::math;

TEST(HumanVocabulary, TDoFBoneAnswersMinusOneOutsideItsRange)
{
    // Indices 0 to 6 are in range; 7 is the first one past the end, and -1 and 1000 cover both far
    // sides.
    const struct
    {
        SInt32 tdof, bone;
    } cases[] = {{0, kSpine}, {2, kNeck}, {6, kRightShoulder}, {7, -1}, {-1, -1}, {1000, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.bone, TDoFBone(c.tdof)) << c.tdof;
}

TEST(HumanVocabulary, EveryMuscleDrivesOneAxisOfOneBone)
{
    // A multiset keeps duplicates, so a muscle listed under two bones gives a count of 2 instead
    // of vanishing as it would in a set.
    std::multiset<SInt32> muscles;
    for (int b = 0; b < kHumanBoneCount; ++b)
    {
        for (SInt32 m : BoneMuscleTable[b])
        {
            if (m != -1)
                muscles.insert(m);
        }
    }
    // The total together with a count of one per muscle also rules out stray entries: an index at
    // or beyond kMuscleCount would raise the total without being counted below.
    ASSERT_EQ(size_t(kMuscleCount), muscles.size());
    for (int m = 0; m < kMuscleCount; ++m)
        EXPECT_EQ(1u, muscles.count(m)) << m;
    // The hips carry no muscle on any axis.
    for (SInt32 m : BoneMuscleTable[kHips])
        EXPECT_EQ(-1, m);

    // Entries are z, y, x: which bones lack an axis.
    for (SInt32 bone : {kLeftLowerLeg, kRightLowerLeg, kLeftLowerArm, kRightLowerArm})
        EXPECT_EQ(-1, BoneMuscleTable[bone][1]) << HumanBoneName(bone);
    // Index 2 is the x entry, so these bones have no muscle about x, while the lower limbs above
    // lack y.
    for (SInt32 bone :
         {kLeftShoulder, kRightShoulder, kLeftFoot, kRightFoot, kLeftHand, kRightHand, kLeftEye, kRightEye, kJaw})
        EXPECT_EQ(-1, BoneMuscleTable[bone][2]) << HumanBoneName(bone);
    // Toes keep just the z entry.
    for (SInt32 bone : {kLeftToes, kRightToes})
    {
        EXPECT_NE(-1, BoneMuscleTable[bone][0]);
        EXPECT_EQ(-1, BoneMuscleTable[bone][1]);
        EXPECT_EQ(-1, BoneMuscleTable[bone][2]);
    }
    // Spot checks pin the axis order itself; the counts above would still pass if two entries of a
    // row were swapped.
    EXPECT_EQ(kLeftArmTwistInOut, BoneMuscleTable[kLeftUpperArm][2]);
    EXPECT_EQ(kLeftUpperLegFrontBack, BoneMuscleTable[kLeftUpperLeg][0]);

    // Only the proximal phalanx has two muscles.
    EXPECT_EQ(kFingerStretched1, PhalanxMuscleTable[kPhalanxProximal][0]);
    EXPECT_EQ(kFingerSpread, PhalanxMuscleTable[kPhalanxProximal][1]);
    EXPECT_EQ(kFingerStretched2, PhalanxMuscleTable[kPhalanxIntermediate][0]);
    EXPECT_EQ(kFingerStretched3, PhalanxMuscleTable[kPhalanxDistal][0]);
    // Relies on the intermediate and distal enumerators being ordered, with nothing else between
    // them.
    for (int p = kPhalanxIntermediate; p <= kPhalanxDistal; ++p)
    {
        EXPECT_EQ(-1, PhalanxMuscleTable[p][1]);
        EXPECT_EQ(-1, PhalanxMuscleTable[p][2]);
    }
    EXPECT_EQ(-1, PhalanxMuscleTable[kPhalanxProximal][2]);
}

TEST(HumanVocabulary, NamesAndGoalOffsets)
{
    EXPECT_STREQ("Hips", HumanBoneName(kHips));
    EXPECT_STREQ("Jaw", HumanBoneName(kJaw));
    EXPECT_STREQ("Spine Front-Back", MuscleName(0));
    EXPECT_STREQ("Right Hand In-Out", MuscleName(kRightHandInOut));
    EXPECT_STREQ("Left Toes Up-Down", MuscleName(kLeftToesUpDown));
    EXPECT_STREQ("Little", FingerName(kFingerLittle));
    EXPECT_STREQ("Distal", PhalanxName(kPhalanxDistal));
    EXPECT_STREQ("3 Stretched", FingerMuscleName(kFingerStretched3));
    EXPECT_STREQ("LeftHand", HumanBoneName(GoalBoneTable[kLeftHandGoal][kGoalBone]));
    EXPECT_STREQ("RightLowerLeg", HumanBoneName(GoalBoneTable[kRightFootGoal][kGoalMiddleBone]));

    // Comparing the bits asks for the exact float, with no tolerance for rounding.
    EXPECT_EQ(0x3F3504F7u, FloatBits(GoalOrientationOffset(kLeftHandGoal).x));
    EXPECT_EQ(0x3F3504F7u, FloatBits(GoalOrientationOffset(kRightHandGoal).w));
    const float4 foot = GoalOrientationOffset(kRightFootGoal);
    // Halves are exact in binary, so plain equality is enough here.
    EXPECT_EQ(0.5F, foot.x);
    EXPECT_EQ(-0.5F, foot.y);
    EXPECT_EQ(0.5F, foot.w);
}

TEST(HumanVocabulary, FieldMaskBitsLieInTheirWords)
{
    // A field's bit lives in word bit / 32 at position bit % 32: 58 = 32 + 26 is bit 26 of word 1,
    // and 65 = 64 + 1 is bit 1 of word 2, value 2.
    HumanPoseFieldMask mask = {{0, 0, 0}};
    SetMaskBit(mask, 58, true);
    EXPECT_EQ(0u, mask.m_Words[0]);
    EXPECT_EQ(1u << 26, mask.m_Words[1]);
    SetMaskBit(mask, 65, true);
    EXPECT_EQ(2u, mask.m_Words[2]);
    SetMaskBit(mask, 58, false);
    EXPECT_EQ(0u, mask.m_Words[1]);

    EXPECT_FALSE(MaskHasLeftFootGoal(mask));
    // The left foot goal is recognised from bit 53 alone, and that bit must not count for the
    // right foot.
    SetMaskBit(mask, 53, true);
    EXPECT_TRUE(MaskHasLeftFootGoal(mask));
    EXPECT_FALSE(MaskHasRightFootGoal(mask));

    HumanPoseFieldMask full;
    InitFullHumanPoseFieldMask(full);
    EXPECT_EQ(0xFFFFFFFFu, full.m_Words[0]);
    EXPECT_EQ(0xFFFFFFFFu, full.m_Words[1]);
    // Just bits 64 and 65 of the last word are fields, so a full mask holds 3 there and not all
    // ones.
    EXPECT_EQ(3u, full.m_Words[2]);
    EXPECT_TRUE(IsFullHumanPoseFieldMask(full));
    // One cleared bit is enough to make the mask no longer full.
    SetMaskBit(full, kMaskFirstTDoFBit + 6, false);
    EXPECT_FALSE(IsFullHumanPoseFieldMask(full));
}

TEST(HumanVocabulary, AFreshPoseIsNeutral)
{
    HumanPose pose;
    // The fill gives every byte a nonzero value, so a field that InitHumanPose leaves unwritten
    // fails its check instead of passing by luck.
    std::memset(static_cast<void*>(&pose), 0x7F, sizeof(pose));
    InitHumanPose(pose);
    const xform identity = IdentityXform();
    // The comparison is bytewise, so even a negative zero in place of a zero would fail.
    auto expectIdentity = [&](const xform& x) { EXPECT_EQ(0, std::memcmp(&identity, &x, sizeof(xform))); };
    expectIdentity(pose.m_RootX);
    for (const HumanGoal& goal : pose.m_GoalArray)
    {
        expectIdentity(goal.m_X);
        EXPECT_EQ(0.0F, goal.m_WeightT);
        EXPECT_EQ(0.0F, goal.m_WeightR);
        EXPECT_EQ(0.0F, goal.m_HintWeightT);
        // The dot product of a vector with itself is a sum of squares, so one comparison covers
        // the four components.
        EXPECT_EQ(0.0F, Dot4(goal.m_HintT, goal.m_HintT));
    }
    for (const HandPose* hand : {&pose.m_LeftHandPose, &pose.m_RightHandPose})
    {
        expectIdentity(hand->m_GrabX);
        for (float v : hand->m_DoFArray)
            EXPECT_EQ(0.0F, v);
        // Adding the four is enough, as leftovers of the fill pattern are all positive and cannot
        // cancel out.
        EXPECT_EQ(0.0F, hand->m_Override + hand->m_CloseOpen + hand->m_InOut + hand->m_Grab);
    }
    for (float v : pose.m_DoFArray)
        EXPECT_EQ(0.0F, v);
    for (const float4& t : pose.m_TDoFArray)
        EXPECT_EQ(0.0F, Dot4(t, t));
    EXPECT_EQ(0.0F,
              Dot4(pose.m_LookAtPosition, pose.m_LookAtPosition) + Dot4(pose.m_LookAtWeight, pose.m_LookAtWeight));
}

TEST(HumanNameLists, ListTheMusclesAndBonesWithTheirFingers)
{
    BuildHumanNameLists();
    const HumanNameList* muscles = GetHumanMuscleNameList();
    const HumanNameList* bones = GetHumanBoneNameList();
    ASSERT_NE(nullptr, muscles);
    ASSERT_NE(nullptr, bones);
    // 92 is 52 body muscles plus 20 finger muscles per hand, and 54 is 24 bones plus 15 phalanges
    // per hand.
    ASSERT_EQ(92u, muscles->size());
    ASSERT_EQ(54u, bones->size());
    // Finger entries follow the body, left hand first. Each finger has 4 muscles, so Left Index
    // Spread is 52 + 1 * 4 + 1 = 57; each has 3 phalanges, so Left Little Distal is 24 + 4 * 3 + 2
    // = 38.
    const struct
    {
        const HumanNameList* list;
        size_t index;
        const char* name;
    } cases[] = {
        {muscles, 0, "Spine Front-Back"},
        {muscles, 51, "Right Hand In-Out"},
        {muscles, 52, "Left Thumb 1 Stretched"},
        {muscles, 57, "Left Index Spread"},
        {muscles, 71, "Left Little 3 Stretched"},
        {muscles, 72, "Right Thumb 1 Stretched"},
        {muscles, 91, "Right Little 3 Stretched"},
        {bones, 0, "Hips"},
        {bones, 23, "Jaw"},
        {bones, 24, "Left Thumb Proximal"},
        {bones, 38, "Left Little Distal"},
        {bones, 39, "Right Thumb Proximal"},
        {bones, 53, "Right Little Distal"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(c.name), std::string((*c.list)[c.index].c_str())) << c.index;

    // Building again replaces the lists; releasing clears them.
    BuildHumanNameLists();
    // The list is fetched again, because the pointers taken above belong to the earlier build.
    EXPECT_EQ(92u, GetHumanMuscleNameList()->size());
    ReleaseHumanNameLists();
    EXPECT_EQ(nullptr, GetHumanMuscleNameList());
    EXPECT_EQ(nullptr, GetHumanBoneNameList());
    // A second release finds nothing to free and must still be harmless.
    ReleaseHumanNameLists();
}

TEST(HumanNameLists, ARigIsHumanWithASkeletonOfNodes)
{
    // The cases go from no rig, to a rig without a skeleton, to a skeleton without nodes, and last
    // to one with nodes.
    EXPECT_FALSE(HumanRigIsHuman(nullptr));
    HumanRig rig{};
    EXPECT_FALSE(HumanRigIsHuman(&rig));
    Skeleton empty;
    rig.m_RigSkeleton = &empty;
    EXPECT_FALSE(HumanRigIsHuman(&rig));
    // The list holds parent indices: a root and one child. The rig points into the builder's
    // skeleton, so the builder has to outlive the last check.
    test::SkeletonBuilder builder({-1, 0});
    rig.m_RigSkeleton = const_cast<Skeleton*>(&builder.Get());
    EXPECT_TRUE(HumanRigIsHuman(&rig));
}
