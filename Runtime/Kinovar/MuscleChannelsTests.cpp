/*
 * Checks the channel table at the borders of its blocks and over all indices, and the default
 * values of a newly created clip record. The second test then changes the record step by step to
 * see the channel queries and the curve count follow.
 */
#include "Runtime/Kinovar/MuscleChannels.h"

#include "Runtime/Kinovar/ClipMuscleConstant.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <string>

TEST(MuscleChannels, NamesAndIdsFollowTheChannelLayout)
{
    kinovar::BuildMuscleChannelTable();
    const struct
    {
        int index;
        const char* name;
    } named[] = {
        {0, "MotionT.x"},
        {6, "MotionQ.w"},
        {7, "RootT.x"},
        {13, "RootQ.w"},
        {14, "LeftFootT.x"},
        {20, "LeftFootQ.w"},
        {35, "RightHandT.x"},
        {41, "RightHandQ.w"},
        {42, "Spine Front-Back"},
        {93, "Right Hand In-Out"},
        {94, "LeftHand.Thumb.1 Stretched"},
        {95, "LeftHand.Thumb.Spread"},
        {113, "LeftHand.Little.3 Stretched"},
        {114, "RightHand.Thumb.1 Stretched"},
        {133, "RightHand.Little.3 Stretched"},
        {134, "SpineTDOF.x"},
        {154, "RightShoulderTDOF.z"},
    };
    // Name by index, id by index and index by id must agree for the same row, so a shifted block
    // fails at its first or last channel.
    for (const auto& channel : named)
    {
        SCOPED_TRACE(channel.name);
        EXPECT_STREQ(channel.name, kinovar::GetMuscleChannelName(channel.index));
        EXPECT_EQ(CRC32OfText(channel.name), kinovar::GetMuscleChannelID(channel.index));
        EXPECT_EQ(channel.index, kinovar::FindMuscleChannel(CRC32OfText(channel.name)));
    }
    std::set<std::string> names;
    for (int i = 0; i < kinovar::kMuscleChannelCount; ++i)
    {
        names.insert(kinovar::GetMuscleChannelName(i));
        // Also proves the ids distinct: if two channels shared one, the search would return the
        // same index for both and one comparison would fail.
        EXPECT_EQ(i, kinovar::FindMuscleChannel(kinovar::GetMuscleChannelID(i)));
    }
    // A set drops duplicates, so it reaches 155 only if no two names are equal.
    EXPECT_EQ(size_t(kinovar::kMuscleChannelCount), names.size());

    // One character more is no channel.
    EXPECT_EQ(-1, kinovar::FindMuscleChannel(CRC32OfText("Spine Front-Backs")));
    EXPECT_EQ(-1, kinovar::FindMuscleChannel(CRC32OfText("")));
    // 155 is the first index past the end.
    EXPECT_STREQ("", kinovar::GetMuscleChannelName(155));
    // The standard CRC-32.
    EXPECT_EQ(0xCBF43926u, CRC32OfText("123456789"));
}

// The record comes from the arena and is not deleted here; the arena must outlive each use of it.
TEST(ClipMuscleConstant, ANewRecordHoldsTheDefaultsOfANewClip)
{
    kinovar::memory::ChainedAllocator arena(4096);
    kinovar::ClipMuscleConstant* muscle = kinovar::CreateClipMuscleConstant(arena);
    ASSERT_NE(nullptr, muscle);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(muscle) % 16);
    EXPECT_EQ(1.0F, muscle->m_StopTime);
    EXPECT_EQ(0.0F, muscle->m_StartTime);
    EXPECT_TRUE(muscle->m_Clip.IsNull());
    EXPECT_EQ(0u, muscle->m_ValueArrayDeltaSize);
    EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
    EXPECT_FALSE(muscle->m_LoopTime);
    // -1 marks a channel without a curve, because 0 is already a valid curve index.
    for (SInt32 index : muscle->m_IndexArray)
        EXPECT_EQ(-1, index);
    EXPECT_EQ(1.0F, muscle->m_DeltaPose.m_RootX.q.w);
    EXPECT_EQ(1.0F, muscle->m_DeltaPose.m_GoalArray[3].m_X.s.y);
    EXPECT_EQ(1.0F, muscle->m_DeltaPose.m_RightHandPose.m_GrabX.q.w);
    EXPECT_EQ(0.0F, muscle->m_DeltaPose.m_GoalArray[0].m_WeightT);
    EXPECT_EQ(1.0F, muscle->m_StartX.s.x);
    EXPECT_FALSE(kinovar::ClipHasMotionChannels(*muscle));
    EXPECT_FALSE(kinovar::ClipHasRootChannels(*muscle));
    EXPECT_EQ(0, kinovar::ClipTotalCurveCount(*muscle));

    // Channel 9 is RootT.z, inside the root block 7 to 13, so only the root query may change. The
    // value 0 maps it to the first curve.
    muscle->m_IndexArray[9] = 0;
    EXPECT_FALSE(kinovar::ClipHasMotionChannels(*muscle));
    EXPECT_TRUE(kinovar::ClipHasRootChannels(*muscle));

    // Placement new constructs the clip in arena memory with its own alignment, so it must not be
    // deleted either.
    kinovar::Clip* clip = new (arena.Allocate(sizeof(kinovar::Clip), alignof(kinovar::Clip))) kinovar::Clip();
    clip->m_DenseClip.m_CurveCount = 3;
    muscle->m_Clip = clip;
    // Only the dense part was given curves, so the total is its 3.
    EXPECT_EQ(3, kinovar::ClipTotalCurveCount(*muscle));
}
