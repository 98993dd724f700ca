/*
 * Checks quaternion conversions, interpolation, look rotations and the matrix builders that take
 * quaternions. A shared table of sample rotations feeds the round trips, chosen to reach the
 * different branches of the matrix-to-quaternion conversion. Results are compared either as
 * rotations, ignoring the overall sign, or by their effect on vectors.
 */
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include "Runtime/Core/Math/MathUtility.h"

#include <cmath>

namespace QuaternionTests
{
// Equal rotations: q and -q are the same rotation.
bool SameRotation(const Quaternionf& a, const Quaternionf& b, float tolerance)
{
    // For unit quaternions the dot product is 1 or -1 when the rotations are equal, hence the
    // inner absolute value.
    return std::fabs(std::fabs(Dot(a, b)) - 1.0F) <= tolerance;
}

const Quaternionf kSamples[] = {
    Quaternionf::identity,
    Normalize(Quaternionf(0.2F, -0.4F, 0.1F, 0.9F)),
    Quaternionf(1, 0, 0, 0), // half turns: trace -1, every branch of the
    Quaternionf(0, 1, 0, 0), // largest-diagonal search
    Quaternionf(0, 0, 1, 0),
    Normalize(Quaternionf(0.7F, 0.7F, 0.1F, 0.05F)),
    Normalize(Quaternionf(-0.1F, 0.3F, -0.9F, -0.2F)),
};
}

TEST(Quaternion, MatrixRoundTrip)
{
    for (const Quaternionf& q : QuaternionTests::kSamples)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        EXPECT_TRUE(QuaternionTests::SameRotation(q, back, 1e-6F)) << q.x << " " << q.y << " " << q.z << " " << q.w;

        Matrix4x4f m4;
        QuaternionToMatrix4x4(q, m4);
        EXPECT_EQ(m.Get(2, 1), m4.Get(2, 1));
        EXPECT_EQ(0.0F, m4.Get(0, 3));
        EXPECT_EQ(1.0F, m4.Get(3, 3));
        Quaternionf back4;
        MatrixToQuaternion4x4(m4, back4);
        // Exact equality is expected, since both conversions work on the same nine rotation
        // values.
        EXPECT_EQ(back, back4);
    }

    // Rotating a vector directly agrees with the rotation matrix, and the matrix product composes.
    const Vector3f v(0.3F, -1.5F, 2.0F);
    for (const Quaternionf& q : QuaternionTests::kSamples)
    {
        Matrix3x3f m;
        QuaternionToMatrix3x3(q, m);
        EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(v), RotateVectorByQuat(q, v), 1e-5F));
        Matrix3x3f p, product;
        QuaternionToMatrix3x3(QuaternionTests::kSamples[1], p);
        // The product p * m applies m first and then p, as the nested multiplication below spells
        // out.
        MultiplyMatrices3x3(p, m, product);
        EXPECT_TRUE(CompareApproximately(p.MultiplyVector3(m.MultiplyVector3(v)), product.MultiplyVector3(v), 1e-5F));
    }

    // A quarter turn about z takes x to y.
    Matrix3x3f quarter;
    QuaternionToMatrix3x3(AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5F * kPI), quarter);
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), quarter.MultiplyVector3(Vector3f(1, 0, 0)), 1e-6F));
}

TEST(Quaternion, TransformBuildersAndInverse)
{
    const Quaternionf q = QuaternionTests::kSamples[1];
    const Vector3f position(1, -2, 3), scale(2, 3, 0.5F);
    Matrix4x4f tr, trs, inverse, scaleMatrix;
    tr.SetTR(position, q);
    trs.SetTRS(position, q, scale);
    inverse.SetTRInverse(position, q);
    scaleMatrix.SetScale(scale);

    // Scale acts first on a point, so it stands on the right of the translation and rotation.
    Matrix4x4f expected = tr;
    expected *= scaleMatrix;
    EXPECT_TRUE(CompareApproximately(trs, expected, 1e-6F));

    // The inverse stands on the left: it must undo the translation and rotation after they have
    // been applied.
    Matrix4x4f product = inverse;
    product *= tr;
    EXPECT_TRUE(CompareApproximately(product, Matrix4x4f::identity, 1e-6F));
    EXPECT_EQ(position, tr.GetPosition());
}

TEST(Quaternion, Slerp)
{
    const Quaternionf a = QuaternionTests::kSamples[1];
    // The negation is the same rotation: after flipping b the two are equal.
    const Quaternionf halfway = Slerp(a, -a, 0.5F);
    // The dot product of a and -a is -1, so Slerp flips the target, gets 1 and takes the linear
    // path.
    EXPECT_TRUE(QuaternionTests::SameRotation(a, halfway, 1e-6F));
    // SameRotation ignores the sign, so this separately checks that the result stays on the side
    // of a.
    EXPECT_GT(Dot(a, halfway), 0.0F);

    // Far apart: true spherical interpolation along the arc.
    const Quaternionf x90 = AxisAngleToQuaternion(Vector3f(1, 0, 0), 0.5F * kPI);
    // The dot product is cos(45 degrees), about 0.707, which is below 0.95. A third of the 90
    // degree turn is 30 degrees, or pi / 6.
    const Quaternionf third = Slerp(Quaternionf::identity, x90, 1.0F / 3.0F);
    EXPECT_TRUE(QuaternionTests::SameRotation(AxisAngleToQuaternion(Vector3f(1, 0, 0), kPI / 6.0F), third, 1e-6F));
    EXPECT_TRUE(QuaternionTests::SameRotation(x90, Slerp(Quaternionf::identity, x90, 1.0F), 1e-6F));

    // At a dot product of exactly 0.95 the result is the normalised linear blend.
    const Quaternionf near(std::sqrt(1.0F - 0.95F * 0.95F), 0.0F, 0.0F, 0.95F);
    // The case below is meaningful only if rounding leaves the dot product exactly on the limit.
    ASSERT_EQ(0.95F, Dot(Quaternionf::identity, near));
    const Quaternionf blended = Slerp(Quaternionf::identity, near, 0.25F);
    const Quaternionf linear = Normalize(Quaternionf::identity + (near - Quaternionf::identity) * 0.25F);
    EXPECT_FLOAT_EQ(linear.x, blended.x);
    EXPECT_FLOAT_EQ(linear.w, blended.w);
}

TEST(Quaternion, LookRotation)
{
    Quaternionf q;
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(2, 0, 0), Vector3f(0, 1, 0), q));
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    // The view has length 2, so the z axis must come out normalised as (1, 0, 0).
    EXPECT_TRUE(CompareApproximately(Vector3f(1, 0, 0), m.MultiplyVector3(Vector3f(0, 0, 1)), 1e-6F));
    EXPECT_TRUE(CompareApproximately(Vector3f(0, 1, 0), m.MultiplyVector3(Vector3f(0, 1, 0)), 1e-6F));

    // Degenerate views: false, the quaternion untouched, the matrix form writes the identity.
    const Vector3f views[] = {Vector3f(0, 0, 0), Vector3f(0, 3, 0), Vector3f(0, -1e-3F, 0)};
    // The zero view has no direction, and the other two lie along the up axis, one of them
    // pointing the opposite way.
    for (const Vector3f& view : views)
    {
        Quaternionf untouched(9, 9, 9, 9);
        EXPECT_FALSE(LookRotationToQuaternion(view, Vector3f(0, 1, 0), untouched));
        EXPECT_EQ(Quaternionf(9, 9, 9, 9), untouched);
        Matrix3x3f matrix;
        EXPECT_FALSE(LookRotationToMatrix(view, Vector3f(0, 1, 0), matrix));
        EXPECT_EQ(1.0F, matrix.Get(1, 1));
        EXPECT_EQ(0.0F, matrix.Get(0, 1));
    }
}

TEST(Quaternion, FromToRotation)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f(0, 1, 0), Vector3f(0, 1, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(i % 4 == 0 ? 1.0F : 0.0F, m[i]);

    // Opposite vectors have a zero cross product and so define no unique axis; for x the expected
    // answer is the half turn about y.
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    const float halfTurn[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(halfTurn[i], m[i]);

    // Opposite vectors off the x axis, and general pairs: from is carried onto to by a rotation.
    struct Case
    {
        Vector3f from, to;
    };
    const Case cases[] = {
        {Normalize(Vector3f(0, 1, 1)), Normalize(Vector3f(0, -1, -1))},
        {Normalize(Vector3f(1, 2, 3)), Normalize(Vector3f(-2, 0.5F, 1))},
        {Vector3f(0, 0, 1), Normalize(Vector3f(0.01F, 0, 1))},
    };
    for (const Case& c : cases)
    {
        m.SetFromToRotation(c.from, c.to);
        EXPECT_TRUE(CompareApproximately(c.to, m.MultiplyVector3(c.from), 1e-5F));
        // Embeds the 3x3 result in an identity so that the 4x4 determinant can be used; a value of
        // 1 rather than -1 rules out a reflection.
        Matrix4x4f m4 = Matrix4x4f::identity;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                m4.Get(row, column) = m.Get(row, column);
        EXPECT_NEAR(1.0F, m4.GetDeterminant(), 1e-5F);
    }
}
