/*
 * Checks the intersection functions on hand-computed cases and on random ones. Most fixed cases
 * sit on or just beside a boundary, to pin down which tests count touching as a hit. The block
 * plane tests are compared with plane-by-plane answers over many random boxes and spheres. Out
 * parameters are preset or carried over between calls, so that some checks also show what a call
 * leaves behind.
 */
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Geometry/Ray.h"
#include "Runtime/Core/Math/Geometry/Sphere.h"
#include "Runtime/Core/Math/MathUtility.h"
#include "Runtime/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <random>

TEST(Intersection, BoxDistancesAndOverlaps)
{
    // Spans -1 to 1 on each axis and is the fixed partner in most of the checks below.
    const AABB unit(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The point lies on an edge of the box, so no axis overshoots.
    EXPECT_EQ(0.0F, SqrDistance(Vector3f(0.5F, -1, 1), unit));
    EXPECT_EQ(4.0F, SqrDistance(Vector3f(3, 0, 0), unit));
    EXPECT_EQ(3.0F, SqrDistance(Vector3f(-2, 2, -2), unit));

    // Two expectations per case, since the inclusive and strict tests part ways exactly where
    // boxes touch.
    struct Case
    {
        Vector3f center;
        bool intersects, strict;
    };
    // All boxes have extent 1, so a centre distance of 2 on an axis is the boundary. It is exactly
    // representable, so the touching cases do not hinge on rounding.
    const Case cases[] = {
        {Vector3f(2, 0, 0), true, false},  // faces touch
        {Vector3f(2, 2, -2), true, false}, // corners touch
        {Vector3f(1.5F, 0.5F, 0), true, true},
        {Vector3f(0, 2.01F, 0), false, false},
    };
    for (const Case& c : cases)
    {
        const AABB other(c.center, Vector3f(1, 1, 1));
        EXPECT_EQ(c.intersects, IntersectAABBAABB(unit, other)) << c.center.x << " " << c.center.y;
        EXPECT_EQ(c.strict, IntersectAABBAABBStrict(unit, other)) << c.center.x << " " << c.center.y;
        // The min/max form has to agree with the inclusive test on the same boxes.
        EXPECT_EQ(c.intersects, IntersectMinMaxAABB(unit.ToMinMaxAABB(), other.ToMinMaxAABB()));
    }

    // The nines are a marker: still finding them after the failed call shows that out was not
    // written.
    MinMaxAABB overlap(Vector3f(9, 9, 9), Vector3f(9, 9, 9));
    EXPECT_FALSE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)),
                                        MinMaxAABB(Vector3f(2, 0, 0), Vector3f(3, 1, 1)), overlap));
    EXPECT_EQ(Vector3f(9, 9, 9), overlap.m_Min);
    // On z the ranges 0..2 and 2..5 share just the value 2, so the expected overlap is flat there.
    EXPECT_TRUE(IntersectionMinMaxAABB(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(2, 2, 2)),
                                       MinMaxAABB(Vector3f(1, -1, 2), Vector3f(3, 1, 5)), overlap));
    EXPECT_EQ(Vector3f(1, 0, 2), overlap.m_Min);
    EXPECT_EQ(Vector3f(2, 1, 2), overlap.m_Max);

    // This box spans 0 to 1 on x and shares faces with the unit box; the next one, with extent
    // 0.6, reaches 1.1 and sticks out.
    EXPECT_TRUE(IsContainedInAABB(AABB(Vector3f(0.5F, 0, 0), Vector3f(0.5F, 1, 0.1F)), unit));
    EXPECT_FALSE(IsContainedInAABB(AABB(Vector3f(0.5F, 0, 0), Vector3f(0.6F, 1, 0.1F)), unit));

    // A sphere whose surface just reaches the box does not intersect it.
    EXPECT_FALSE(IntersectAABBSphere(unit, Sphere(Vector3f(3, 0, 0), 2.0F)));
    EXPECT_TRUE(IntersectAABBSphere(unit, Sphere(Vector3f(3, 0, 0), 2.001F)));

    // Only the second box touches the unit box, at x = -1, so the count decides whether it is
    // found.
    const AABB others[] = {AABB(Vector3f(5, 5, 5), Vector3f(1, 1, 1)), AABB(Vector3f(-2, 0, 0), Vector3f(1, 1, 1))};
    EXPECT_TRUE(IntersectAnyAABB(unit.ToMinMaxAABB(), others, 2));
    EXPECT_FALSE(IntersectAnyAABB(unit.ToMinMaxAABB(), others, 1));
    EXPECT_FALSE(IntersectAnyAABB(unit.ToMinMaxAABB(), others, 0));
}

TEST(Intersection, BoxAgainstPlanes)
{
    const AABB box(Vector3f(0, 0, 0), Vector3f(1, 2, 3));
    // The first five planes each leave the box 0.5 of room, so only the sixth can reject it.
    const Plane planes[6] = {Plane(1, 0, 0, 1.5F),  Plane(-1, 0, 0, 1.5F), Plane(0, 1, 0, 2.5F),
                             Plane(0, -1, 0, 2.5F), Plane(0, 0, 1, 3.5F),  Plane(0, 0, -1, -3.1F)};
    // The last plane keeps only z >= 3.1: the box (up to z = 3) lies wholly outside it.
    EXPECT_FALSE(IntersectAABBFrustum(box, planes));
    EXPECT_FALSE(IntersectAABBPlanesN(planes, 6, box));
    EXPECT_TRUE(IntersectAABBPlanesN(planes, 5, box));
    EXPECT_TRUE(IntersectAABBPlaneBounds(box, planes, 5));
    // An empty mask tests nothing. 0x1F selects the five planes that pass, 0x20 the sixth alone.
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes, 0));
    EXPECT_TRUE(IntersectAABBPlaneMask(box, planes, 0x1F));
    EXPECT_FALSE(IntersectAABBPlaneMask(box, planes, 0x20));

    // A diagonal plane: the box corner reaches it exactly, which counts as touching.
    const Plane diagonal(Vector3f(-1, -1, -1) / std::sqrt(3.0F), 6.0F / std::sqrt(3.0F));
    EXPECT_TRUE(IntersectAABBPlaneBounds(box, &diagonal, 1));
}

// The block form gives the same answers as the plane-by-plane tests, for every padding.
TEST(Intersection, BlockPlanesMatchThePlainTests)
{
    // The fixed seed makes runs with the same standard library draw the same values, so a failure
    // can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-4.0F, 4.0F);
    std::uniform_real_distribution<float> size(0.0F, 2.0F);
    auto randomVector = [&] { return Vector3f(coordinate(random), coordinate(random), coordinate(random)); };
    // Counts 1 to 9 cover each remainder modulo four and up to three groups.
    for (int count = 1; count <= 9; ++count)
    {
        Plane planes[9];
        for (int i = 0; i < count; ++i)
        {
            // Unit length matters for the spheres, whose radius is compared with plane distances.
            const Vector3f normal = Normalize(randomVector());
            planes[i] = Plane(normal, coordinate(random));
        }
        // Nine planes are padded to twelve, each taking four floats.
        float blocks[12 * 4];
        const int padded = PrepareBlockPlanes(planes, count, blocks);
        ASSERT_EQ((count + 3) / 4 * 4, padded);
        for (int trial = 0; trial < 200; ++trial)
        {
            const AABB box(randomVector(), Vector3f(size(random), size(random), size(random)));
            ASSERT_EQ(IntersectAABBPlaneBounds(box, planes, count), IntersectAABBBlockPlanes(box, blocks, padded));

            const Sphere sphere(randomVector(), size(random));
            // The expected answer is built one plane at a time; >= matches the block test, which
            // rejects only distances strictly below the negative radius.
            bool inside = true;
            for (int i = 0; i < count; ++i)
                inside = inside && planes[i].GetDistanceToPoint(sphere.m_Center) >= -sphere.m_Radius;
            ASSERT_EQ(inside, IntersectSphereBlockPlanes(sphere, blocks, padded));
        }
    }
    // With no planes neither pointer is read or written, so null is accepted.
    EXPECT_EQ(0, PrepareBlockPlanes(nullptr, 0, nullptr));
}

TEST(Intersection, DistanceOutsidePlanes)
{
    // Together the planes keep the octant where x, y and z are all at least 0.
    const Plane planes[3] = {Plane(1, 0, 0, 0), Plane(0, 1, 0, 0), Plane(0, 0, 1, 0)};
    EXPECT_EQ(0.0F, DistanceOutsidePlanes(Vector3f(1, 2, 3), planes, 3));
    // Outside two planes, by 3 and by 1: the smaller violation is reported. In the next check only
    // x fails, leaving 3.
    EXPECT_EQ(1.0F, DistanceOutsidePlanes(Vector3f(-3, -1, 2), planes, 3));
    EXPECT_EQ(3.0F, DistanceOutsidePlanes(Vector3f(-3, 1, 2), planes, 3));
    // With a count of 0 no plane is tested, and even this point counts as inside.
    EXPECT_EQ(0.0F, DistanceOutsidePlanes(Vector3f(-3, -1, -2), planes, 0));
}

TEST(Intersection, RaysAndSegments)
{
    const Plane floor(0, 1, 0, 0);
    float t = -1.0F;
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 1, 0), Vector3f(1, 0, 0)), floor, t));
    // The direction is half a unit long, so covering 2 units takes t = 4.
    EXPECT_TRUE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, -0.5F, 0)), floor, t));
    EXPECT_EQ(4.0F, t);
    // The plane is behind the ray: the answer is false, yet t is still written, as -2.
    EXPECT_FALSE(IntersectRayPlane(Ray(Vector3f(0, 2, 0), Vector3f(0, 1, 0)), floor, t));
    EXPECT_EQ(-2.0F, t);

    Vector3f point(9, 9, 9);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(0, 1, 0), Vector3f(5, 1, 0), floor, point));
    // The segment ends on the plane, t = 1, which is included. The later one stops at y = 1, where
    // t would be 3 / 2, past its end.
    EXPECT_TRUE(IntersectSegmentPlane(Vector3f(1, 3, 0), Vector3f(2, 0, 0), floor, point));
    EXPECT_EQ(Vector3f(2, 0, 0), point);
    EXPECT_FALSE(IntersectSegmentPlane(Vector3f(1, 3, 0), Vector3f(2, 1, 0), floor, point));

    // A right triangle in the plane z = 0; with these corners u and v are simply the hit's x and
    // y.
    const Vector3f a(0, 0, 0), b(1, 0, 0), c(0, 1, 0);
    EXPECT_TRUE(IntersectRayTriangle(Ray(Vector3f(0.25F, 0.25F, 2), Vector3f(0, 0, -1)), a, b, c, t));
    EXPECT_FLOAT_EQ(2.0F, t);
    // The misses fail one check each: the triangle behind the ray (distance -2), u + v = 1.5, u =
    // -0.1, and a ray parallel to the triangle (det 0).
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.25F, 0.25F, -2), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.75F, 0.75F, 2), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(-0.1F, 0.5F, 2), Vector3f(0, 0, -1)), a, b, c));
    EXPECT_FALSE(IntersectRayTriangle(Ray(Vector3f(0.25F, 0.25F, 2), Vector3f(1, 0, 0)), a, b, c));
}

TEST(Intersection, TransformedBoxAgainstSphere)
{
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        Sphere sphere;
        bool expected;
    };
    const Quaternionf z90 = AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.5F * kPI);
    // Four units long on x and one on y and z, so a rotation by 90 degrees visibly changes which
    // spheres it reaches.
    const AABB box(Vector3f(0, 0, 0), Vector3f(2, 0.5F, 0.5F));
    // Each expectation follows from the gap between box surface and sphere centre. Uniform scale 2
    // at x = 1 ends the box at 5, a gap of 1 to the sphere at 6. Stretching at x = 10 ends it at
    // 14, a gap of 1.5 to 15.5. Near the corner the gaps are 1 and 0.5, a distance of about 1.12
    // against radius 0.6.
    const Case cases[] = {
        {"rotated, along its long side", Vector3f(0, 0, 0), z90, Vector3f(1, 1, 1), Sphere(Vector3f(0, 2.5F, 0), 0.6F),
         true},
        {"rotated, beside its short side", Vector3f(0, 0, 0), z90, Vector3f(1, 1, 1),
         Sphere(Vector3f(2.5F, 0, 0), 0.6F), false},
        {"uniform scale, reaching", Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2),
         Sphere(Vector3f(6, 0, 0), 1.1F), true},
        {"uniform scale, short", Vector3f(1, 0, 0), Quaternionf::identity, Vector3f(2, 2, 2),
         Sphere(Vector3f(6, 0, 0), 0.9F), false},
        {"stretched, short", Vector3f(10, 0, 0), Quaternionf::identity, Vector3f(2, 1, 1),
         Sphere(Vector3f(15.5F, 0, 0), 1.0F), false},
        {"stretched, reaching", Vector3f(10, 0, 0), Quaternionf::identity, Vector3f(2, 1, 1),
         Sphere(Vector3f(15.5F, 0, 0), 1.6F), true},
        {"stretched, near a corner", Vector3f(10, 0, 0), z90, Vector3f(2, 1, 1), Sphere(Vector3f(11.5F, 4.5F, 0), 0.6F),
         false},
        {"stretched, around the centre", Vector3f(10, 0, 0), z90, Vector3f(2, 3, 1), Sphere(Vector3f(10, 0, 0), 0.1F),
         true},
    };
    for (const Case& c : cases)
    {
        // Puts the case's name into any failure message raised inside the loop body.
        SCOPED_TRACE(c.name);
        Matrix4x4f m;
        m.SetTRS(c.position, c.rotation, c.scale);
        // The type is computed from the matrix itself, so each case takes the route its own scale
        // calls for.
        EXPECT_EQ(c.expected, IntersectTransformedAABBSphere(box, m, ComputeTransformType(m, 0.00001F), c.sphere));
    }

    // A sheared matrix: the box's faces are no longer perpendicular to its axes.
    Matrix4x4f sheared = Matrix4x4f::identity;
    // The second column becomes (1, 2, 0): the top of the cube moves to y = 2 and spans x from 0
    // to 2, the bottom to y = -2 and x from -2 to 0.
    sheared.Get(0, 1) = 1.0F;
    sheared.Get(1, 1) = 2.0F;
    const AABB cube(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The sphere is centred on a corner of the sheared cube.
    EXPECT_TRUE(
        IntersectTransformedAABBSphere(cube, sheared, kNonUniformScaleTransform, Sphere(Vector3f(2, 2, 0), 0.2F)));
    // This point is within the cube's axis-aligned bounds but about 1.79 beyond the slanted side,
    // so treating the shape as a plain box would wrongly hit.
    EXPECT_FALSE(
        IntersectTransformedAABBSphere(cube, sheared, kNonUniformScaleTransform, Sphere(Vector3f(-2, 2, 0), 0.2F)));
    // The shear leaves z alone: the face is at 1, the gap 2, the radius 1.5.
    EXPECT_FALSE(
        IntersectTransformedAABBSphere(cube, sheared, kNonUniformScaleTransform, Sphere(Vector3f(0, 0, 3), 1.5F)));
}
