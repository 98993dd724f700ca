#include "Runtime/Meshes/CompressedAnimationCurve.h"

#include <gtest/gtest.h>

namespace CompressedAnimationCurveTestsDetail
{
KeyframeTpl<Quaternionf> Key(float time, Quaternionf value, float inSlope, float outSlope)
{
    return KeyframeTpl<Quaternionf>(time, value, Quaternionf(inSlope, inSlope, inSlope, inSlope),
                                    Quaternionf(outSlope, outSlope, outSlope, outSlope));
}
} // namespace CompressedAnimationCurveTestsDetail

TEST(CompressedAnimationCurve, RotationKeysKeepTheirTimesValuesAndBothSlopes)
{
    using namespace CompressedAnimationCurveTestsDetail;
    AnimationCurveQuat curve;
    curve.GetKeys().push_back(Key(-0.5F, Quaternionf(0, 0, 0, 1), 0.0F, 1.0F));
    curve.GetKeys().push_back(Key(0.0F, Quaternionf(0, 0.6F, 0, 0.8F), 1.0F, 0.0F));
    curve.GetKeys().push_back(Key(1.25F, Quaternionf(0, 0, -1, 0), 0.5F, 0.5F));
    curve.SetWrapCodes(kCurveWrapRepeat, kCurveWrapPingPong);
    CompressedAnimationCurve stored;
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
    EXPECT_FLOAT_EQ(0.5F, copy.GetKey(1).time);
    EXPECT_FLOAT_EQ(1.75F, copy.GetKey(2).time);
    const float expectedIn[3] = {0.0F, 1.0F, 0.5F};
    const float expectedOut[3] = {1.0F, 0.0F, 0.5F};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(k);
        EXPECT_NEAR(expectedIn[k], copy.GetKey(k).inSlope.x, 0.01F);
        EXPECT_NEAR(expectedOut[k], copy.GetKey(k).outSlope.w, 0.01F);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(curve.GetKey(k).value[c], copy.GetKey(k).value[c], 0.006F);
    }
    EXPECT_EQ(kCurveWrapRepeat, copy.GetPreInfinity());
    EXPECT_EQ(kCurveWrapPingPong, copy.GetPostInfinity());

    // Keys whose slopes agree store one half, which serves as both.
    AnimationCurveQuat smooth;
    smooth.GetKeys().push_back(Key(0.0F, Quaternionf(0, 0, 0, 1), 0.25F, 0.25F));
    smooth.GetKeys().push_back(Key(1.0F, Quaternionf(0, 0, 0, 1), 0.75F, 0.75F));
    stored.CompressQuaternionCurve(smooth, "");
    EXPECT_EQ(8u, stored.m_Slopes.GetItemCount());
    stored.DecompressQuaternionCurve(copy, path);
    EXPECT_NEAR(0.75F, copy.GetKey(1).outSlope.y, 0.01F);
}
