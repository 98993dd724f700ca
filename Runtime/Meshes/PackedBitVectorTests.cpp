/*
 * Checks the packed bytes as well as the unpacked values, so a change made alike to packing and
 * unpacking still fails here. Some vectors are packed again while they hold earlier contents,
 * which shows that a new pack replaces the bit size and the bytes. Output arrays are sized for the
 * item count, because unpacking writes that many values. The last test sets the protected fields
 * itself to reach a state with fewer bytes than its count calls for.
 */
#include "Runtime/Meshes/PackedBitVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(PackedBitVector, FloatsAreQuantisedBetweenTheirSmallestAndLargestValue)
{
    PackedFloatVector packed;
    const float values[3] = {0.0F, 0.5F, 1.0F};
    packed.PackFloats(values, 1, 4, 3, 2, false);
    EXPECT_EQ(3u, packed.GetItemCount());
    EXPECT_EQ(2, packed.GetBitSize());
    EXPECT_EQ(0.0F, packed.GetStart());
    EXPECT_EQ(1.0F, packed.GetRange());
    ASSERT_EQ(1u, packed.GetData().size());
    // The codes 0, 2 and 3 start at bits 0, 2 and 4: 0 + 2 x 4 + 3 x 16 = 56 = 0x38.
    EXPECT_EQ(0x38, packed.GetData()[0]); // 0, then 0.5 x 3 + 0.5 = 2, then 3
    float out[3];
    packed.UnpackFloats(out, 1, 4);
    EXPECT_EQ(0.0F, out[0]);
    EXPECT_FLOAT_EQ(0.6666667F, out[1]);
    EXPECT_EQ(1.0F, out[2]);

    // Equal values need no bits and all come back as the start.
    const float same[4] = {7.5F, 7.5F, 7.5F, 7.5F};
    packed.PackFloats(same, 2, 8, 2, 12, true);
    EXPECT_EQ(0, packed.GetBitSize());
    EXPECT_TRUE(packed.GetData().empty());
    float back[4] = {};
    packed.UnpackFloats(back, 2, 8);
    EXPECT_EQ((std::vector<float>{7.5F, 7.5F, 7.5F, 7.5F}), std::vector<float>(back, back + 4));
}

TEST(PackedBitVector, AdjustedBitSizesFollowTheRangeAndStayBetweenOneAnd32)
{
    struct Case
    {
        float low, high;
        int bits;
        int expected;
    };
    // For the last two rows, ceil(log2(0.0001)) is -13 and 4 - 13 is raised to 1, while
    // ceil(log2(2e9)) is 31 and 16 + 31 is cut to 32.
    const Case cases[] = {
        {0.0F, 1.0F, 16, 16},  // log2(1) = 0
        {0.0F, 8.0F, 16, 19},  // a range of 8 adds 3 bits
        {0.0F, 0.25F, 8, 6},   // a range below 1 takes bits away
        {0.0F, 0.0001F, 4, 1}, // but never below one
        {-1e9F, 1e9F, 16, 32}, // nor above 32
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        PackedFloatVector packed;
        const float values[2] = {c.low, c.high};
        // With a single chunk the stride of 0 has no effect. The two values take the lowest and
        // the highest code, so both come back even at one bit.
        packed.PackFloats(values, 2, 0, 1, c.bits, true);
        EXPECT_EQ(c.expected, packed.GetBitSize());
        float out[2];
        packed.UnpackFloats(out, 2, 0);
        EXPECT_EQ(c.low, out[0]);
        EXPECT_FLOAT_EQ(c.high, out[1]);
    }
}

TEST(PackedBitVector, IntegersTakeTheBitLengthOfTheLargest)
{
    PackedIntVector packed;
    const UInt32 values[3] = {0, 5, 3};
    packed.PackInts(values, 3);
    EXPECT_EQ(3, packed.GetBitSize());
    // 5 shifted by 3 is 40 and 3 shifted by 6 is 192, together 232 = 0xE8. The ninth bit, the top
    // bit of the 3, is zero but still takes a second byte.
    EXPECT_EQ((std::vector<UInt8>{0xE8, 0x00}), std::vector<UInt8>(packed.GetData().begin(), packed.GetData().end()));
    UInt16 out[3];
    packed.UnpackInts(out);
    EXPECT_EQ((std::vector<UInt16>{0, 5, 3}), std::vector<UInt16>(out, out + 3));

    const UInt16 zeros[2] = {0, 0};
    packed.PackInts(zeros, 2);
    EXPECT_EQ(0, packed.GetBitSize());
    EXPECT_TRUE(packed.GetData().empty());

    const UInt32 wide[2] = {0xFFFFFFFFU, 1};
    packed.PackInts(wide, 2);
    EXPECT_EQ(32, packed.GetBitSize());
    UInt32 wideOut[2];
    packed.UnpackInts(wideOut);
    EXPECT_EQ(0xFFFFFFFFU, wideOut[0]);
    EXPECT_EQ(1u, wideOut[1]);
}

TEST(PackedBitVector, QuaternionsKeepTheLargestComponentImplied)
{
    PackedQuatVector packed;
    const Quaternionf identity(0, 0, 0, 1);
    packed.PackQuaternions(&identity, 1);
    ASSERT_EQ(4u, packed.GetData().size());
    UInt32 word = 0;
    for (int i = 0; i < 4; ++i)
        word |= UInt32(packed.GetData()[i]) << (8 * i);
    EXPECT_EQ(3u, word & 3);              // index of w
    EXPECT_EQ(0u, (word >> 2) & 1);       // w is positive
    EXPECT_EQ(255u, (word >> 3) & 511);   // x in 9 bits at its midpoint
    EXPECT_EQ(511u, (word >> 12) & 1023); // y in 10 bits
    EXPECT_EQ(511u, (word >> 22) & 1023); // z in 10 bits

    // The first has four components of equal size, so any may be the implied one; the second
    // implies a negative y. Signs are compared too, so returning -q for q would fail.
    const Quaternionf values[3] = {Quaternionf(0.5F, -0.5F, 0.5F, -0.5F), Quaternionf(0.0F, -0.8F, 0.6F, 0.0F),
                                   Quaternionf(0.1F, 0.2F, 0.3F, 0.9273618F)};
    packed.PackQuaternions(values, 3);
    Quaternionf out[3];
    packed.UnpackQuaternions(out);
    for (int q = 0; q < 3; ++q)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(values[q][c], out[q][c], 0.006F) << q << "," << c;
    }
}

TEST(PackedBitVector, ShortDataIsReportedAndNeverReadPast)
{
    PackedIntVector packed;
    const UInt32 values[4] = {9, 9, 9, 9};
    packed.PackInts(values, 4);
    EXPECT_TRUE(packed.HoldsAllItems());

    // What a file could state: eight items of 4 bits in two bytes.
    struct ShortVector : PackedIntVector
    {
        ShortVector()
        {
            // Eight items of 4 bits need 4 bytes. The two present hold four nines, which is why
            // the last four items are expected as zero.
            m_NumItems = 8;
            m_BitSize = 4;
            m_Data.resize(2, UInt8(0x99));
        }
    };
    const ShortVector stated;
    EXPECT_FALSE(stated.HoldsAllItems());
    UInt32 out[8];
    stated.UnpackInts(out);
    EXPECT_EQ((std::vector<UInt32>{9, 9, 9, 9, 0, 0, 0, 0}), std::vector<UInt32>(out, out + 8));
}
