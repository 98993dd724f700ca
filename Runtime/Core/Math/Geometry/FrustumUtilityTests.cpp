/*
 * Checks frustum corners, slices, pyramid points and bounding spheres against values worked out by
 * hand. The corner test compares with the box corner function, which ties the two corner orders
 * together. The sphere test runs one case for each way the sphere can be chosen and then a slice
 * of a real perspective frustum.
 */
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Core/Math/Geometry/FrustumUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>

namespace FrustumUtilityTests
{
void ExpectInsideSphere(const Vector3f* points, int count, const Vector3f& center, float radius)
{
    // Points that define the sphere lie on its surface, so the radius gets a small relative
    // allowance for rounding.
    for (int i = 0; i < count; ++i)
        EXPECT_LE(Magnitude(points[i] - center), radius * 1.00001F) << i;
}
}

TEST(FrustumUtility, CornersOfTheClipCube)
{
    Vector3f corners[8];
    // With the identity matrix w is 1 and the clip cube comes back unchanged.
    GetFrustumCorners(Matrix4x4f::identity, corners);
    Vector3f cube[8];
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), cube);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(cube[i], corners[i]) << i;

    // Through an inverse projection: the near face at z = -near, the far face at z = -far.
    Matrix4x4f projection, inverse;
    // 90 degrees gives a half height equal to the distance, and the aspect of 2 doubles the width:
    // (2, 1) at distance 1 and (20, 10) at distance 10.
    projection.SetPerspective(90.0F, 2.0F, 1.0F, 10.0F);
    ASSERT_TRUE(Matrix4x4f::InvertFull(projection, inverse));
    GetFrustumCorners(inverse, corners);
    EXPECT_TRUE(CompareApproximately(Vector3f(-2, -1, -1), corners[0], 1e-5F));
    EXPECT_TRUE(CompareApproximately(Vector3f(20, 10, -10), corners[6], 1e-4F));

    // w of 0 everywhere: every corner becomes the origin.
    Matrix4x4f flat = Matrix4x4f::identity;
    // Clears the only nonzero element of the row that produces w.
    flat.Get(3, 3) = 0.0F;
    GetFrustumCorners(flat, corners);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Vector3f::zero, corners[i]);
}

TEST(FrustumUtility, SlicesAndPyramids)
{
    Vector3f cube[8], slice[8];
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(-1, -1, 0), Vector3f(1, 1, 8)), cube);
    // The box is 8 deep from z 0, so the new faces lie at z 2 and 4.
    LerpFrustumCorners(cube, 0.25F, 0.5F, slice);
    EXPECT_EQ(Vector3f(-1, -1, 2), slice[0]);
    EXPECT_EQ(Vector3f(1, 1, 2), slice[2]);
    EXPECT_EQ(Vector3f(1, 1, 4), slice[6]);

    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    Vector3f pyramid[5];
    GetPyramidPoints(2.0F, 4.0F, m, pyramid);
    // The base is at z 3 + 2 = 5 with half size 2 / 4 = 0.5 around (1, 2).
    const Vector3f expected[5] = {Vector3f(1, 2, 3), Vector3f(0.5F, 1.5F, 5), Vector3f(1.5F, 1.5F, 5),
                                  Vector3f(1.5F, 2.5F, 5), Vector3f(0.5F, 2.5F, 5)};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(expected[i], pyramid[i]) << i;
}

TEST(FrustumUtility, BoundingSphereOfSlice)
{
    struct Case
    {
        const char* name;
        Vector3f p0, p3, p5, p7;
        Vector3f center;
        float radius;
    };
    // In order: the far pair 5 and 7 as diameter, the near pair 0 and 3 as diameter, the sphere
    // through four points, and the coplanar fallback. In the first, the squared radius is 800 / 4
    // = 200 and the near corners are only about 81 away, squared.
    const Case cases[] = {
        {"far diagonal holds the near corners", Vector3f(-0.1F, -0.1F, -1), Vector3f(-0.1F, 0.1F, -1),
         Vector3f(10, -10, -10), Vector3f(-10, 10, -10), Vector3f(0, 0, -10), std::sqrt(200.0F)},
        {"near edge holds the far corners", Vector3f(0, -5, 0), Vector3f(0, 5, 0), Vector3f(1, 0, 1),
         Vector3f(-1, 0, 1), Vector3f(0, 0, 0), 5.0F},
        {"circumsphere of a cube's corners", Vector3f(-1, -1, -1), Vector3f(-1, 1, -1), Vector3f(1, -1, 1),
         Vector3f(-1, 1, 1), Vector3f(0, 0, 0), std::sqrt(3.0F)},
        {"flat slice", Vector3f(-1, -1, 0), Vector3f(-1, 1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0),
         Vector3f(0, 0, 0), std::sqrt(2.0F)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Vector3f corners[8];
        // Gives the corners that the sphere function does not read a defined value.
        std::memset(static_cast<void*>(corners), 0, sizeof(corners));
        corners[0] = c.p0;
        corners[3] = c.p3;
        corners[5] = c.p5;
        corners[7] = c.p7;
        Vector3f center;
        float radius;
        BoundingSphereOfFrustumSlice(corners, center, radius);
        EXPECT_TRUE(CompareApproximately(c.center, center, 1e-5F));
        EXPECT_NEAR(c.radius, radius, 1e-5F);
        // Only the four corners of the case are checked, as the zeroed ones are not part of its
        // shape.
        const Vector3f used[4] = {c.p0, c.p3, c.p5, c.p7};
        FrustumUtilityTests::ExpectInsideSphere(used, 4, center, radius);
    }

    // A real slice of a perspective frustum lies within its sphere.
    Matrix4x4f projection, inverse;
    projection.SetPerspective(60.0F, 1.5F, 0.3F, 100.0F);
    ASSERT_TRUE(Matrix4x4f::InvertFull(projection, inverse));
    Vector3f frustum[8], slice[8];
    GetFrustumCorners(inverse, frustum);
    // Fractions of the depth from 0.3 to 100 put the faces at about z -10.27 and -30.21. The far
    // half diagonal, about 31.4, exceeds the distance of about 22.6 from the far centre to the
    // near corners, so the far diagonal decides.
    LerpFrustumCorners(frustum, 0.1F, 0.3F, slice);
    Vector3f center;
    float radius;
    BoundingSphereOfFrustumSlice(slice, center, radius);
    // All eight corners are checked here, including the four that the sphere was not computed
    // from.
    FrustumUtilityTests::ExpectInsideSphere(slice, 8, center, radius);
}
