/*
 * Checks the conversion between rotations and joint values for the axes types, mostly by reading a
 * known rotation, comparing the values and setting them again. A two-node fixture holds the axes
 * under test on node 1 and passes rotations through the pose. Rotations are compared either
 * directly or by the size of their dot product, since q and -q are the same turn. Tolerances are
 * wider where the approximate trigonometric functions take part.
 */
#include "Runtime/Kinovar/SkeletonAxes.h"

#include "Runtime/Kinovar/Testing/KinovarTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kinovar;
using namespace kinovar::math;
using namespace kinovar::test;

namespace
{
// A root and one child with the given axes; the child's rotation is the test's.
class AxesFixture
{
public:
    explicit AxesFixture(const SkeletonAxes& axes) : m_Builder({-1, 0}), m_Heap(kMemAnimation)
    {
        m_Builder.SetAxes(1, axes);
        m_Pose = MakePose(m_Builder.Get(), m_Heap);
    }
    // Stores q as the child's local rotation first, so the result does not depend on earlier
    // calls.
    float4 Get(float4 q)
    {
        m_Pose->m_XformArray[1].q = q;
        return SkeletonGetDoF(m_Builder.Get(), *m_Pose, 1);
    }
    float4 Set(float4 values)
    {
        SkeletonSetDoF(m_Builder.Get(), *m_Pose, values, 1);
        return m_Pose->m_XformArray[1].q;
    }
    SkeletonBuilder m_Builder;
    memory::KinovarAllocator m_Heap;
    // Declared last and so destroyed first, while the heap that MakePose was given still exists.
    PosePtr m_Pose{nullptr, PoseDeleter{nullptr}};
};
} // namespace

TEST(SkeletonAxes, TangentValuesFollowLimitsAndSigns)
{
    AxesFixture plain(PlainAxes(kAxesTangent));
    ExpectNear4(F4(0.5F, 0, 0, 0), plain.Get(AxisAngle(1, 0, 0, 0.5F)), 1e-6F);

    // The expected values follow from angle and limit: 0.3 about Y with a maximum of 0.5 gives
    // 0.6, and 0.6 about Z with a maximum of 2 gives 0.3. The sign -0.0 flips the angle just as -1
    // does, so the sign bit decides and not a comparison with 0.
    const struct
    {
        const char* what;
        SInt32 type;
        float4 sign, limitMin, limitMax;
        float4 rotation; // about X by -0.4, Y by 0.3 or Z by 0.6, as named
        float4 expected;
    } cases[] = {
        {"negative sign", kAxesTangent, F4(-1, 1, 1, 1), F4(-1, -1, -1, -1), F4(1, 1, 1, 1), AxisAngle(1, 0, 0, -0.4F),
         F4(0.4F, 0, 0, 0)},
        {"-0.0 sign", kAxesSwingTwist, F4(-0.0F, 1, 1, 1), F4(-1, -1, -1, -1), F4(1, 1, 1, 1),
         AxisAngle(1, 0, 0, -0.4F), F4(0.4F, 0, 0, 0)},
        {"euler ignores signs", kAxesEulerZYX, F4(-1, -1, -1, 1), F4(-1, -1, -1, -1), F4(1, 1, 1, 1),
         AxisAngle(1, 0, 0, -0.4F), F4(-0.4F, 0, 0, 0)},
        {"limit 0 on the negative side", kAxesTangent, F4(1, 1, 1, 1), F4(0, -1, -1, -1), F4(1, 1, 1, 1),
         AxisAngle(1, 0, 0, -0.4F), F4(0, 0, 0, 0)},
        {"limit of the wrong sign passes the angle", kAxesTangent, F4(1, 1, 1, 1), F4(0.7F, -1, -1, -1), F4(1, 1, 1, 1),
         AxisAngle(1, 0, 0, -0.4F), F4(-0.4F, 0, 0, 0)},
        {"scaled by the positive limit", kAxesTwistSwing, F4(1, 1, 1, 1), F4(-1, -1, -1, -1), F4(1, 0.5F, 1, 1),
         AxisAngle(0, 1, 0, 0.3F), F4(0, 0.6F, 0, 0)},
        {"code 7 is the tangent form", 7, F4(1, 1, 1, 1), F4(-2, -2, -2, -2), F4(2, 2, 2, 2), AxisAngle(0, 0, 1, 0.6F),
         F4(0, 0, 0.3F, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SkeletonAxes axes = PlainAxes(c.type);
        axes.m_Sign = c.sign;
        axes.m_LimitMin = c.limitMin;
        axes.m_LimitMax = c.limitMax;
        AxesFixture fixture(axes);
        ExpectNear4(c.expected, fixture.Get(c.rotation), 6e-3F); // the Euler form uses atan2A
        // A side with limit 0 has dropped the angle, so there is nothing to invert; the Euler form
        // is set from radians and has its own test.
        if (c.type == kAxesEulerZYX || (c.expected.x == 0.0F && c.expected.y == 0.0F && c.expected.z == 0.0F))
            continue;
        // Setting inverts getting for the tangent and swing-twist forms.
        const float4 q = fixture.Set(c.expected);
        // The absolute value accepts q and -q alike. A bound of 1e-5 on the dot product allows the
        // two rotations to differ by about 0.009 radians.
        EXPECT_NEAR(1.0F, std::fabs(Dot4(q, c.rotation)), 1e-5F);
    }
}

TEST(SkeletonAxes, SettingWrapsAnglesAndKeepsWPositive)
{
    for (SInt32 type : {SInt32(kAxesTangent), SInt32(kAxesSwingTwist), SInt32(kAxesTwistSwing), SInt32(7)})
    {
        AxesFixture fixture(PlainAxes(type));
        // 4 radians wrap to about -2.283, whose half lies inside the tangent's range. Unwrapped,
        // the half angle 2 would be clamped near pi / 2 and give a half turn.
        const float4 q = fixture.Set(F4(4, 0, 0, 0));
        EXPECT_GT(q.w, 0.0F);
        ExpectNear4(AxisAngle(1, 0, 0, 4.0F - 6.28318548F), q, 2e-3F);
    }
    // Swing and twist compose in their orders.
    const float4 twist = AxisAngle(1, 0, 0, 0.6F), swing = AxisAngle(0, 1, 0, 0.4F);
    AxesFixture swingTwist(PlainAxes(kAxesSwingTwist));
    ExpectNear4(QuatMul(swing, twist), swingTwist.Set(F4(0.6F, 0.4F, 0, 0)), 2e-3F);
    AxesFixture twistSwing(PlainAxes(kAxesTwistSwing));
    ExpectNear4(QuatMul(twist, swing), twistSwing.Set(F4(0.6F, 0.4F, 0, 0)), 2e-3F);

    // A joint frame: values of the frame's rotation come back through pre and post.
    SkeletonAxes framed = PlainAxes(kAxesTangent);
    // Pre and post turn about different axes by different angles, so they cannot cancel each other
    // by chance.
    framed.m_PreRotation = AxisAngle(0, 0, 1, 0.7F);
    framed.m_PostRotation = AxisAngle(0, 1, 0, -0.2F);
    AxesFixture fixture(framed);
    const float4 values = F4(0.3F, -0.2F, 0.1F, 0);
    const float4 q = fixture.Set(values);
    ExpectNear4(values, fixture.Get(q), 2e-3F);
}

TEST(SkeletonAxes, EulerAnglesAndTheirSingularity)
{
    // With limits of 2, the angles 0.3, -0.5 and 0.8 read as 0.15, -0.25 and 0.4.
    SkeletonAxes axes = PlainAxes(kAxesEulerZYX);
    axes.m_LimitMin = F4(-2, -2, -2, -2);
    axes.m_LimitMax = F4(2, 2, 2, 2);
    AxesFixture fixture(axes);
    const float4 q = QuatMul(AxisAngle(0, 0, 1, 0.8F), QuatMul(AxisAngle(0, 1, 0, -0.5F), AxisAngle(1, 0, 0, 0.3F)));
    const float4 values = fixture.Get(q);
    ExpectNear4(F4(0.15F, -0.25F, 0.4F, 0), values, 4e-3F);
    // Setting takes radians: the rotation of half the angles.
    const float4 half =
        QuatMul(AxisAngle(0, 0, 1, 0.4F), QuatMul(AxisAngle(0, 1, 0, -0.25F), AxisAngle(1, 0, 0, 0.15F)));
    EXPECT_NEAR(1.0F, std::fabs(Dot4(half, fixture.Set(values))), 1e-4F);

    // The middle angle at 90 degrees: z is 0, the first and last angles go into x.
    AxesFixture plain(PlainAxes(kAxesEulerZYX));
    // At +90 degrees the turn depends on the first angle minus the last alone, so x becomes about
    // 0.2 - 0.3 = -0.1 and the round trip still restores the rotation.
    const float4 gimbal =
        QuatMul(AxisAngle(0, 0, 1, 0.3F), QuatMul(AxisAngle(0, 1, 0, 1.5707963F), AxisAngle(1, 0, 0, 0.2F)));
    const float4 v = plain.Get(gimbal);
    // Exact, because the singular branch assigns 0 instead of computing it.
    EXPECT_EQ(0.0F, v.z);
    EXPECT_NEAR(1.5707F, v.y, 2e-3F);
    const float4 back = plain.Set(F4(v.x, v.y, 0, 0));
    EXPECT_NEAR(1.0F, std::fabs(Dot4(gimbal, back)), 1e-3F);
}

TEST(SkeletonAxes, NodesWithoutAxesAndAxisAlignment)
{
    SkeletonBuilder builder({-1, 0});
    builder.SetAxes(1, PlainAxes(kAxesTangent));
    const Skeleton& skeleton = builder.Get();
    memory::KinovarAllocator heap(kMemAnimation);
    PosePtr pose = MakePose(skeleton, heap);
    const float4 q = -Normalize(F4(0.2F, -0.3F, 0.4F, 0.8F)); // w negative
    pose->m_XformArray[0].q = q;
    const float4 tangent = SkeletonGetDoF(skeleton, *pose, 0);
    // Dividing by the negative w gives the same tangents as -q would, which is why setting them
    // below yields -q.
    ExpectNear4(F4(q.x / q.w, q.y / q.w, q.z / q.w, 0), tangent, 1e-6F);
    SkeletonSetDoF(skeleton, *pose, tangent, 0);
    ExpectNear4(-q, pose->m_XformArray[0].q, 1e-6F);
    // A half turn has w = 0; the divisor 1e-6 takes its place, so x reads as 1e6.
    pose->m_XformArray[0].q = F4(1, 0, 0, 0);
    EXPECT_NEAR(1e6F, SkeletonGetDoF(skeleton, *pose, 0).x, 1.0F);

    // Alignment turns the joint X axis onto the reference's; without axes nothing changes.
    const float4 reference = AxisAngle(0, 0, 1, 1.0F);
    float4 rotation = AxisAngle(0, 1, 0, 0.5F);
    SkeletonAlignAxis(skeleton, reference, rotation, 1);
    ExpectNear4(QuatXAxis(reference), QuatXAxis(rotation), 1e-5F);
    // Node 0 has no axes, so the rotation must come back bit for bit equal in value, hence the
    // tolerance of 0.
    float4 untouched = AxisAngle(0, 1, 0, 0.5F);
    SkeletonAlignAxis(skeleton, reference, untouched, 0);
    ExpectNear4(AxisAngle(0, 1, 0, 0.5F), untouched, 0.0F);
}
