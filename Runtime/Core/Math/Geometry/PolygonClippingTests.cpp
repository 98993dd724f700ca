/*
 * Tests polygon clipping on shapes with simple coordinates, so that the expected points can be
 * read off directly. The first test fixes the exact order of the output, the second the limits of
 * the projected bounds, and the third treats a cube as the frustum and checks the resulting set of
 * points without relying on its order.
 */
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/AABBUtility.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Geometry/PolygonClipping.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <gtest/gtest.h>

namespace PolygonClippingTests
{
const Vector3f kSquare[4] = {Vector3f(-1, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(-1, 1, 0)};

bool Contains(const dynamic_array<Vector3f>& points, const Vector3f& wanted)
{
    for (const Vector3f& p : points)
    {
        if (CompareApproximately(p, wanted, 1e-5F))
            return true;
    }
    return false;
}
}

// The plane keeps x >= 0. Edge 0 enters and adds (0, -1, 0) and its end (1, -1, 0), edge 1 adds
// (1, 1, 0), edge 2 leaves at (0, 1, 0), and edge 3 lies outside and adds nothing.
TEST(PolygonClipping, ClipPolygonByPlane)
{
    dynamic_array<Vector3f> out, caps;
    ASSERT_TRUE(ClipPolygonByPlane(PolygonClippingTests::kSquare, 4, Plane(1, 0, 0, 0), out, caps));
    const Vector3f expected[4] = {Vector3f(0, -1, 0), Vector3f(1, -1, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    ASSERT_EQ(4u, out.size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], out[i]) << i;
    ASSERT_EQ(2u, caps.size());
    EXPECT_EQ(Vector3f(0, -1, 0), caps[0]);
    EXPECT_EQ(Vector3f(0, 1, 0), caps[1]);

    // Wholly inside: unchanged, no caps added. Wholly outside or too few points: nothing.
    caps.clear();
    EXPECT_TRUE(ClipPolygonByPlane(PolygonClippingTests::kSquare, 4, Plane(0, 0, 1, 1), out, caps));
    EXPECT_EQ(4u, out.size());
    // Output begins with the end of edge 0, which is point 1, so an uncut polygon comes back
    // rotated by one and point 0 is last.
    EXPECT_EQ(PolygonClippingTests::kSquare[0], out[3]);
    EXPECT_EQ(0u, caps.size());
    EXPECT_FALSE(ClipPolygonByPlane(PolygonClippingTests::kSquare, 4, Plane(0, 0, 1, -1), out, caps));
    EXPECT_EQ(0u, out.size());
    EXPECT_FALSE(ClipPolygonByPlane(PolygonClippingTests::kSquare, 2, Plane(0, 0, 1, 1), out, caps));
    EXPECT_EQ(0u, out.size());
}

TEST(PolygonClipping, ProjectedBoundsStayInTheClipSquare)
{
    const Vector3f big[4] = {Vector3f(-4, -3, 0.5F), Vector3f(4, -3, 0.5F), Vector3f(4, 3, 0.5F),
                             Vector3f(-4, 3, 0.5F)};
    const Vector3f small[3] = {Vector3f(0.5F, 0.2F, -2), Vector3f(0.7F, 0.2F, -2), Vector3f(0.6F, 0.4F, -3)};
    Vector3f points[7];
    for (int i = 0; i < 4; ++i)
        points[i] = big[i];
    for (int i = 0; i < 3; ++i)
        points[4 + i] = small[i];
    const int counts[2] = {4, 3};

    MinMaxAABB bounds;
    // The plane is far enough away to keep everything. x and y reach 4 and 3 and are cut back to
    // 1, while z is not limited: -3 comes from the small face, 0.5 from the big one.
    ProjectClippedFacesBounds(points, counts, 2, Plane(0, 0, 1, 10), Matrix4x4f::identity, bounds);
    EXPECT_EQ(Vector3f(-1, -1, -3), bounds.m_Min);
    EXPECT_EQ(Vector3f(1, 1, 0.5F), bounds.m_Max);

    // Keeping only x >= 0.6 clips the big face and part of the small one.
    bounds = MinMaxAABB();
    ProjectClippedFacesBounds(points, counts, 2, Plane(1, 0, 0, -0.6F), Matrix4x4f::identity, bounds);
    EXPECT_FLOAT_EQ(0.6F, bounds.m_Min.x);
    EXPECT_EQ(1.0F, bounds.m_Max.x);

    // A w of 0 takes the points to the origin.
    Matrix4x4f flat = Matrix4x4f::identity;
    // With this element 0 the identity gives w = 0 for every point, which avoids the division.
    flat.Get(3, 3) = 0.0F;
    bounds = MinMaxAABB();
    ProjectClippedFacesBounds(points, counts, 1, Plane(0, 0, 1, 10), flat, bounds);
    EXPECT_EQ(Vector3f::zero, bounds.m_Min);
    EXPECT_EQ(Vector3f::zero, bounds.m_Max);
}

TEST(PolygonClipping, FocusedShadowPoints)
{
    Vector3f frustum[8];
    GetMinMaxAABBCorners(MinMaxAABB(Vector3f(-1, -1, -1), Vector3f(1, 1, 1)), frustum);
    // The cube from -1 to 1 and this box share the cube from 0 to 1, whose eight corners must all
    // turn up.
    const MinMaxAABB receiver(Vector3f(0, 0, 0), Vector3f(2, 2, 2));

    dynamic_array<Vector3f> points;
    CalculateFocusedShadowPoints(frustum, Vector3f(0, -1, 0), receiver, points);
    ASSERT_FALSE(points.empty());
    const MinMaxAABB shared(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    Vector3f sharedCorners[8];
    GetMinMaxAABBCorners(shared, sharedCorners);
    for (const Vector3f& corner : sharedCorners)
    {
        EXPECT_TRUE(PolygonClippingTests::Contains(points, corner)) << corner.x << " " << corner.y << " " << corner.z;
        // Each point is extruded towards the light to where it leaves the receiver box.
        EXPECT_TRUE(PolygonClippingTests::Contains(points, Vector3f(corner.x, 2, corner.z)));
    }
    for (const Vector3f& p : points)
    {
        // Extending along y leaves x and z within the shared cube; y is either still inside it or
        // at the top of the receiver, 2.
        EXPECT_TRUE(p.x >= -1e-6F && p.x <= 1 + 1e-6F && p.z >= -1e-6F && p.z <= 1 + 1e-6F);
        EXPECT_TRUE((p.y >= -1e-6F && p.y <= 1 + 1e-6F) || p.y == 2.0F) << p.y;
    }

    // A receiver apart from the frustum adds nothing.
    const size_t before = points.size();
    // The function appends, so the points of the first call must survive and their number stay the
    // same.
    CalculateFocusedShadowPoints(frustum, Vector3f(0, -1, 0), MinMaxAABB(Vector3f(5, 5, 5), Vector3f(6, 6, 6)), points);
    EXPECT_EQ(before, points.size());
}
