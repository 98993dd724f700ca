/*
 * Packs small rotation curves and checks both the stored vectors and the curve that comes back.
 * Most tests build keys with the local helpers, run CompressQuaternionCurve, look at item counts,
 * bit sizes or raw bits, then run DecompressQuaternionCurve and compare within the error the
 * packing allows. The last test mixes vectors of two stored curves, so that their counts disagree,
 * and expects a logged error and a shortened curve.
 */
#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace CompressedAnimationCurveTestsDetail
{
// Gives the four components of a slope the same number, so a check may read whichever component it
// likes: below, x stands for the in-slope and w for the out-slope.
KeyframeTpl<Quaternionf> Key(float time, Quaternionf value, float inSlope, float outSlope)
{
    return KeyframeTpl<Quaternionf>(time, value, Quaternionf(inSlope, inSlope, inSlope, inSlope),
                                    Quaternionf(outSlope, outSlope, outSlope, outSlope));
}
} // namespace CompressedAnimationCurveTestsDetail

// One round trip covers a negative start time, a negative largest component, slopes that differ
// and two different wrap modes.
TEST(CompressedAnimationCurve, RotationKeysKeepTheirTimesValuesAndBothSlopes)
{
    using namespace CompressedAnimationCurveTestsDetail;
    AnimationCurveQuat curve;
    curve.GetKeys().push_back(Key(-0.5F, Quaternionf(0, 0, 0, 1), 0.0F, 1.0F));
    curve.GetKeys().push_back(Key(0.0F, Quaternionf(0, 0.6F, 0, 0.8F), 1.0F, 0.0F));
    curve.GetKeys().push_back(Key(1.25F, Quaternionf(0, 0, -1, 0), 0.5F, 0.5F));
    curve.SetWrapCodes(kCurveWrapRepeat, kCurveWrapPingPong);
    CompressedAnimationCurve stored;
    // Three keys of four components give 12 in-slopes. The first two keys have differing slopes,
    // so 12 out-slopes follow, the third key's included, which makes 24.
    stored.CompressQuaternionCurve(curve, "Root/Arm");
    // Out-slopes that differ from the in-slopes are stored as the second half.
    EXPECT_EQ(24u, stored.m_Slopes.GetItemCount());
    EXPECT_EQ(3u, stored.m_Times.GetItemCount());

    AnimationCurveQuat copy;
    CoreString path;
    stored.DecompressQuaternionCurve(copy, path);
    EXPECT_EQ("Root/Arm", path);
    ASSERT_EQ(3, copy.GetKeyCount());
    // Times come back shifted to start at 0.
    EXPECT_FLOAT_EQ(0.0F, copy.GetKey(0).time);
    // The first key's -0.5 becomes the origin, so 0.0 reads back as 0.5 and 1.25 as 1.75.
    EXPECT_FLOAT_EQ(0.5F, copy.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.75F, copy.GetKey(2).time);
    const float expectedIn[3] = {0.0F, 1.0F, 0.5F};
    const float expectedOut[3] = {1.0F, 0.0F, 0.5F};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        // Six bits over the slopes' range of 0 to 1 give steps of 1/63. The worst case here is
        // 0.5, halfway between 31/63 and 32/63, which is off by about 0.008.
        EXPECT_NEAR(expectedIn[k], copy.GetKey(k).inSlope.x, 0.01F);
        EXPECT_NEAR(expectedOut[k], copy.GetKey(k).outSlope.w, 0.01F);
        // The coarsest stored component has 9 bits over -1 to 1, a step of 2/511 or about 0.004.
        // The tolerance leaves room for that and for the component rebuilt from the others.
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(curve.GetKey(k).value[c], copy.GetKey(k).value[c], 0.006F);
    }
    // The two wrap modes differ, so swapping them on the way would fail here.
    EXPECT_EQ(kCurveWrapRepeat, copy.GetPreInfinity());
    EXPECT_EQ(kCurveWrapPingPong, copy.GetPostInfinity());

    // Keys whose slopes agree store one half, which serves as both.
    AnimationCurveQuat smooth;
    smooth.GetKeys().push_back(Key(0.0F, Quaternionf(0, 0, 0, 1), 0.25F, 0.25F));
    smooth.GetKeys().push_back(Key(1.0F, Quaternionf(0, 0, 0, 1), 0.75F, 0.75F));
    // The same object is compressed into again, so the 24 slopes of the first curve must give way
    // to 2 keys x 4 components = 8.
    stored.CompressQuaternionCurve(smooth, "");
    EXPECT_EQ(8u, stored.m_Slopes.GetItemCount());
    stored.DecompressQuaternionCurve(copy, path);
    EXPECT_NEAR(0.75F, copy.GetKey(1).outSlope.y, 0.01F);
}

namespace CompressedAnimationCurveTests
{
// The defaults give an identity rotation with flat slopes, for tests in which just the time
// matters. Equal slopes also keep the stored slopes to one half.
KeyframeTpl<Quaternionf> Key(float time, Quaternionf value = Quaternionf(0, 0, 0, 1), float inSlope = 0.0F,
                             float outSlope = 0.0F)
{
    return KeyframeTpl<Quaternionf>(time, value, Quaternionf(inSlope, inSlope, inSlope, inSlope),
                                    Quaternionf(outSlope, outSlope, outSlope, outSlope));
}

AnimationCurveQuat Curve(std::initializer_list<KeyframeTpl<Quaternionf>> keys)
{
    AnimationCurveQuat curve;
    for (const KeyframeTpl<Quaternionf>& key : keys)
        curve.GetKeys().push_back(key);
    return curve;
}

// Times count from the smaller of 0 and the first key. For -0.5 and 0.5 the origin is -0.5, which
// gives differences 0 and 100. For a single key at 0.25 the origin stays 0, so the first
// difference carries the 25.
TEST(CompressedAnimationCurve, TimesAreHundredthsFromTheEarliestOfZeroAndTheFirstKey)
{
    const struct
    {
        std::initializer_list<float> times;
        std::initializer_list<UInt32> deltas;
        // The bits that the largest difference needs: 50 takes 6, 100 takes 7 and 25 takes 5.
        int bitSize;
        std::initializer_list<float> decoded;
    } cases[] = {
        {{0.0F, 0.5F, 1.0F}, {0, 50, 50}, 6, {0.0F, 0.5F, 1.0F}},
        {{-0.5F, 0.5F}, {0, 100}, 7, {0.0F, 1.0F}},
        {{0.25F}, {25}, 5, {0.25F}},
        {{}, {}, 0, {}},
    };
    for (const auto& test : cases)
    {
        AnimationCurveQuat curve;
        for (float time : test.times)
            curve.GetKeys().push_back(Key(time));
        CompressedAnimationCurve stored;
        stored.CompressQuaternionCurve(curve, "Root");
        ASSERT_EQ(test.deltas.size(), stored.m_Times.GetItemCount());
        EXPECT_EQ(test.bitSize, stored.m_Times.GetBitSize());
        // UnpackInts gets only a pointer, so the array must already have room for the stored
        // items; the count was asserted above.
        dynamic_array<UInt32> deltas(test.deltas.size(), kMemTempAlloc);
        stored.m_Times.UnpackInts(deltas.data());
        EXPECT_TRUE(std::equal(test.deltas.begin(), test.deltas.end(), deltas.begin()));

        AnimationCurveQuat copy;
        CoreString path;
        // The curve without keys must succeed too: its three vectors agree on zero keys.
        EXPECT_TRUE(stored.DecompressQuaternionCurve(copy, path));
        EXPECT_EQ("Root", path);
        ASSERT_EQ(int(test.decoded.size()), copy.GetKeyCount());
        int k = 0;
        for (float time : test.decoded)
            EXPECT_FLOAT_EQ(time, copy.GetKey(k++).time);
    }
}

// Reads the packed form bit by bit: 3 bits name the largest component and its sign, and the other
// three take 9 + 10 + 10 bits, 32 together. The largest one is not stored but follows from the
// unit length.
TEST(CompressedAnimationCurve, QuaternionsKeepTheirLargestComponentsSignAndTheOthersInNineOrTenBits)
{
    AnimationCurveQuat curve = Curve({Key(0.0F, Quaternionf(0, 0, 0, -1))});
    CompressedAnimationCurve stored;
    stored.CompressQuaternionCurve(curve, "");
    ASSERT_EQ(4u, stored.m_Values.GetData().size());
    // Joins the four bytes with the lowest first, so the fields can be cut out by shifting.
    UInt32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= UInt32(stored.m_Values.GetData()[i]) << (8 * i);
    EXPECT_EQ(7u, bits & 7);               // w, negative
    // Zero is the middle of -1 to 1: 0.5 x 511 = 255.5 is cut to 255, and in 10 bits 0.5 x 1023 =
    // 511.5 is cut to 511.
    EXPECT_EQ(255u, (bits >> 3) & 0x1FF);  // x after w: 9 bits
    EXPECT_EQ(511u, (bits >> 12) & 0x3FF); // y
    EXPECT_EQ(511u, (bits >> 22) & 0x3FF); // z

    AnimationCurveQuat copy;
    CoreString path;
    stored.DecompressQuaternionCurve(copy, path);
    ASSERT_EQ(1, copy.GetKeyCount());
    const Quaternionf value = copy.GetKey(0).value;
    // Zero does not come back exactly: 255 / 511 x 2 - 1 = -0.00196, and 511 / 1023 x 2 - 1 =
    // -0.00098.
    EXPECT_NEAR(-0.00196F, value.x, 1e-5F);
    EXPECT_NEAR(-0.00098F, value.y, 1e-5F);
    EXPECT_NEAR(-0.00098F, value.z, 1e-5F);
    // Rebuilt as the root of 1 minus the squares of the three values above, then given the stored
    // sign.
    EXPECT_NEAR(-0.999997F, value.w, 1e-6F);
}

TEST(CompressedAnimationCurve, SlopesStoreOneHalfUnlessSomeKeysTwoSlopesDiffer)
{
    CompressedAnimationCurve stored;
    AnimationCurveQuat copy;
    CoreString path;

    // All slopes equal: no bits, every slope decodes to the start.
    stored.CompressQuaternionCurve(
        Curve({Key(0.0F, Quaternionf(0, 0, 0, 1), 0.5F, 0.5F), Key(1.0F, Quaternionf(0, 0, 0, 1), 0.5F, 0.5F)}), "");
    EXPECT_EQ(8u, stored.m_Slopes.GetItemCount());
    EXPECT_EQ(0, stored.m_Slopes.GetBitSize());
    EXPECT_TRUE(stored.m_Slopes.GetData().empty());
    stored.DecompressQuaternionCurve(copy, path);
    // An exact comparison holds because nothing is added to the stored start.
    EXPECT_EQ(0.5F, copy.GetKey(1).outSlope.z);

    // One key whose slopes differ: in-slopes, then out-slopes.
    stored.CompressQuaternionCurve(Curve({Key(0.0F, Quaternionf(0, 0, 0, 1), 0.0F, 1.0F)}), "");
    // One key gives 4 in-slopes and 4 out-slopes, the same 8 items as two keys with equal slopes.
    // The count tells the cases apart only together with the number of keys.
    EXPECT_EQ(8u, stored.m_Slopes.GetItemCount());
    EXPECT_EQ(6, stored.m_Slopes.GetBitSize());
    stored.DecompressQuaternionCurve(copy, path);
    // 0 and 1 are the two ends of the stored range, so they come back exactly, without a
    // quantization error.
    EXPECT_EQ(0.0F, copy.GetKey(0).inSlope.x);
    EXPECT_EQ(1.0F, copy.GetKey(0).outSlope.w);

    // No keys: empty vectors, and the slopes' empty range.
    stored.CompressQuaternionCurve(AnimationCurveQuat(), "");
    EXPECT_EQ(0u, stored.m_Slopes.GetItemCount());
    // Unlike equal slopes, which drop to 0 bits, a curve without keys keeps the bit size.
    EXPECT_EQ(6, stored.m_Slopes.GetBitSize());
    EXPECT_EQ(std::numeric_limits<float>::infinity(), stored.m_Slopes.GetStart());
    EXPECT_EQ(-std::numeric_limits<float>::infinity(), stored.m_Slopes.GetRange());
    EXPECT_TRUE(stored.m_Values.GetData().empty());
}

// Stored vectors that disagree: only the keys all three cover are read, and nothing is read past
// a vector's bytes.
TEST(CompressedAnimationCurve, DisagreeingStoredCountsReadOnlyTheCoveredKeys)
{
    const AnimationCurveQuat three = Curve(
        {Key(0.0F, Quaternionf(0, 0, 0, 1)), Key(0.5F, Quaternionf(0, 1, 0, 0)), Key(1.0F, Quaternionf(1, 0, 0, 0))});
    CompressedAnimationCurve stored;
    stored.CompressQuaternionCurve(three, "Arm");
    // The donor of shorter vectors: 2 times, 2 values and 8 slope components.
    CompressedAnimationCurve twoValues;
    twoValues.CompressQuaternionCurve(Curve({Key(0.0F), Key(0.5F)}), "Arm");

    struct Case
    {
        const char* what;
        CompressedAnimationCurve curve;
        int keys;
        const char* error;
    };
    // Each case starts as a copy of the three-key curve and has one vector replaced, so the counts
    // in the message differ in one place.
    Case fewerValues{"two values for three times", stored, 2,
                     "The compressed rotation curve \"Arm\" holds 3 key times, 2 values and 12 slope components. "
                     "Only the 2 keys all three cover are read."};
    fewerValues.curve.m_Values = twoValues.m_Values;
    Case fewerSlopes{"slopes of two keys for three", stored, 2,
                     "The compressed rotation curve \"Arm\" holds 3 key times, 3 values and 8 slope components. "
                     "Only the 2 keys all three cover are read."};
    // The slopes here are all zero and take no bytes, so only their count, 8 / 4 = 2 keys, limits
    // the curve.
    fewerSlopes.curve.m_Slopes = twoValues.m_Slopes;
    Case fewerTimes{"two times for three values", stored, 2,
                    "The compressed rotation curve \"Arm\" holds 2 key times, 3 values and 12 slope components. "
                    "Only the 2 keys all three cover are read."};
    fewerTimes.curve.m_Times = twoValues.m_Times;
    // Three values claimed, eight bytes stored.
    Case shortValues{"values shorter than their count", stored, 0,
                     "The compressed rotation curve \"Arm\" is damaged: its data is shorter than its items. It is "
                     "read without keys."};
    // Writes a count of 3, a byte length of 8 and eight bytes, while three values of 4 bytes need
    // 12.
    const std::vector<UInt8> claimed = StoredBytes().Value(UInt32(3)).Int32(8).Raw("12345678", 8).Bytes();
    ReadBytes(claimed, 0, [&](auto& transfer) { transfer.Transfer(shortValues.curve.m_Values, "m_Values"); });
    // Reading keeps the claimed count as it is; the mismatch is reported by
    // DecompressQuaternionCurve.
    ASSERT_EQ(3u, shortValues.curve.m_Values.GetItemCount());
    for (Case* test : {&fewerValues, &fewerSlopes, &fewerTimes, &shortValues})
    {
        SCOPED_TRACE(test->what);
        LogCapture log;
        // The expected message must be registered before the call that logs it.
        log.ExpectError(test->error);
        AnimationCurveQuat copy;
        CoreString path;
        EXPECT_FALSE(test->curve.DecompressQuaternionCurve(copy, path));
        EXPECT_EQ(test->keys, copy.GetKeyCount());
    }
}
} // namespace CompressedAnimationCurveTests
