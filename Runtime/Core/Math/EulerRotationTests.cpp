/*
 * Checks both Euler conversions against products of axis-angle quaternions, against known angles
 * and by seeded random round trips. Results are compared as rotations wherever several angle
 * triples describe the same one, and the wrapped range is checked separately. The tables are
 * indexed by order code, so their rows must follow the enum.
 */
#include "Runtime/Core/Math/EulerRotation.h"
#include "Runtime/Core/Math/MathUtility.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace EulerRotationTests
{
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // q and -q are the same rotation, so the sign of the dot product is dropped. For unit
    // quaternions the dot is the cosine of half the angle between them, so a tolerance of 1e-6
    // allows about 0.003 radians.
    return std::fabs(std::fabs(Dot(a, b)) - 1.0F) <= tolerance;
}

void ExpectInRange(const Vector3f& angles)
{
    // The limits are the wrap limits of the conversion, both inclusive.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_GE(angles[i], -0.0001F);
        EXPECT_LE(angles[i], 6.2830853F);
    }
}
}

TEST(EulerRotation, OrdersComposeTheAxisRotations)
{
    const Vector3f angles(0.3F, -1.1F, 2.0F);
    const Quaternionf qX = AxisAngleToQuaternion(Vector3f(1, 0, 0), angles.x);
    const Quaternionf qY = AxisAngleToQuaternion(Vector3f(0, 1, 0), angles.y);
    const Quaternionf qZ = AxisAngleToQuaternion(Vector3f(0, 0, 1), angles.z);
    const Quaternionf expected[kRotationOrderCount] = {qZ * qY * qX, qY * qZ * qX, qX * qZ * qY,
                                                       qZ * qX * qY, qY * qX * qZ, qX * qY * qZ};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        Quaternionf q;
        ASSERT_TRUE(EulerToQuaternion(angles, order, q));
        EXPECT_TRUE(EulerRotationTests::SameRotation(expected[order], q, 1e-6F)) << order;
    }

    // The 9s are marker values: a rejected order must leave them in place. Orders 6 and -1 lie
    // just outside the two ends of the valid range.
    Quaternionf untouched(9, 9, 9, 9);
    Vector3f untouchedAngles(9, 9, 9);
    EXPECT_FALSE(EulerToQuaternion(angles, 6, untouched));
    EXPECT_FALSE(QuaternionToEuler(Quaternionf::identity, -1, untouchedAngles));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), untouched);
    EXPECT_EQ(Vector3f(9, 9, 9), untouchedAngles);
}

TEST(EulerRotation, KnownAngles)
{
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        // Starts away from zero so that a result that was never written fails the comparison.
        Vector3f angles(9, 9, 9);
        ASSERT_TRUE(QuaternionToEuler(Quaternionf::identity, order, angles));
        EXPECT_TRUE(CompareApproximately(Vector3f::zero, angles, 1e-6F)) << order;
    }

    // Negative angles come back shifted by one turn.
    Vector3f angles;
    QuaternionToEuler(AxisAngleToQuaternion(Vector3f(0, 1, 0), -0.5F * kPI), kRotationOrderZXY, angles);
    // -pi/2 + 2 pi = 4.712389.
    EXPECT_NEAR(4.712389F, angles.y, 1e-5F);
    EXPECT_NEAR(0.0F, angles.x, 1e-5F);

    // Gimbal lock of order 0 at y = pi/2: x gets 0 and the twist goes to z.
    Quaternionf locked;
    EulerToQuaternion(Vector3f(0.4F, 0.5F * kPI, 0.3F), kRotationOrderXYZ, locked);
    QuaternionToEuler(locked, kRotationOrderXYZ, angles);
    EXPECT_EQ(0.0F, angles.x);
    // The tolerance is wide because asin is steep near 1: a sine too small by 6e-8 already moves
    // the angle by about 0.00035.
    EXPECT_NEAR(0.5F * kPI, angles.y, 1e-3F);
    Quaternionf back;
    EulerToQuaternion(angles, kRotationOrderXYZ, back);
    EXPECT_TRUE(EulerRotationTests::SameRotation(locked, back, 1e-6F));
}

// Angles to a quaternion and back give the same rotation, for every order, including the
// gimbal-locked middle angles of +-90 degrees.
TEST(EulerRotation, RoundTripProperty)
{
    // A fixed seed makes a failure repeatable.
    std::mt19937 random(20240611);
    std::uniform_real_distribution<float> angle(-2.0F * kPI, 2.0F * kPI);
    // Axis indices by order code, with 0 for x: order 3 applies y, then x, then z, so its middle
    // axis is 0 and its first axis is 1.
    const int middleAxis[kRotationOrderCount] = {1, 2, 2, 0, 0, 1};
    const int firstAxis[kRotationOrderCount] = {0, 0, 1, 1, 2, 2};
    const float lockAngles[] = {0.5F * kPI, -0.5F * kPI};
    for (int order = 0; order < kRotationOrderCount; ++order)
    {
        for (int i = 0; i < 3000; ++i)
        {
            Vector3f angles(angle(random), angle(random), angle(random));
            // The first 200 rounds force a gimbal lock, alternating between +90 and -90 degrees;
            // random angles would hardly ever land on one.
            if (i < 200)
                angles[middleAxis[order]] = lockAngles[i % 2];
            Quaternionf q, back;
            Vector3f converted;
            ASSERT_TRUE(EulerToQuaternion(angles, order, q));
            ASSERT_TRUE(QuaternionToEuler(q, order, converted));
            ASSERT_TRUE(EulerToQuaternion(converted, order, back));
            EulerRotationTests::ExpectInRange(converted);
            if (i < 200)
            {
                // Exact equality holds because the locked formulas set this angle to the constant
                // 0 and wrapping leaves 0 alone.
                ASSERT_EQ(0.0F, converted[firstAxis[order]]) << "order " << order;
            }
            // The angles themselves may differ from the input: in order 0 a y of 2.0 comes back as
            // pi - 2.0, with x and z shifted by half a turn.
            ASSERT_TRUE(EulerRotationTests::SameRotation(q, back, 2e-6F))
                << "order " << order << " angles " << angles.x << " " << angles.y << " " << angles.z << " -> "
                << converted.x << " " << converted.y << " " << converted.z;
        }
    }
}
