/*
 * Answers distance and overlap queries on boxes held as centre and half extent, spheres, rays,
 * triangles, and planes whose positive side counts as inside. Box-sphere tests reduce to
 * SqrDistance where the box can be treated as axis-aligned. The plane-by-plane box tests all
 * compare BoxPlaneReach with zero, the frustum and count forms only choosing which planes are
 * tried. PrepareBlockPlanes must fill the float blocks before the two block tests read them, four
 * planes per step. No state is kept between calls, and results leave through return values and out
 * parameters.
 */
#include "Runtime/Core/Math/Geometry/Intersection.h"

#include "Runtime/Core/Math/Float4Simd.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Geometry/Ray.h"
#include "Runtime/Core/Math/Geometry/Sphere.h"
#include "Runtime/Core/Math/Matrix3x3.h"

#include <algorithm>
#include <cmath>

// Sums, per axis, the squared overshoot past the nearer face; an axis on which the point lies
// between the faces adds nothing. For a box of extent 1 at the origin and the point (3, -2, 0) the
// overshoots are 2, -1 and 0, giving 4 + 1 = 5.
float SqrDistance(const Vector3f& point, const AABB& box)
{
    float distance = 0.0F;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float e = point[axis] - box.m_Center[axis];
        const float extent = box.m_Extent[axis];
        if (e < -extent)
            distance += (e + extent) * (e + extent);
        else if (e > extent)
            distance += (e - extent) * (e - extent);
    }
    return distance;
}

// Shared faces pass, so a box contains itself.
bool IsContainedInAABB(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax();
    const Vector3f outerMin = outer.GetMin(), outerMax = outer.GetMax();
    for (int axis = 0; axis < 3; ++axis)
    {
        if (innerMin[axis] < outerMin[axis] || innerMax[axis] > outerMax[axis])
            return false;
    }
    return true;
}

bool IntersectAABBAABB(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // The negated <= makes a NaN centre or extent count as separated, where a plain > would
        // let it through as a hit. One separated axis settles the answer.
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) <= a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

bool IntersectAABBAABBStrict(const AABB& a, const AABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        // With < a centre distance equal to the summed extents already separates, so two flat
        // boxes lying in the same plane do not intersect either.
        if (!(std::fabs(a.m_Center[axis] - b.m_Center[axis]) < a.m_Extent[axis] + b.m_Extent[axis]))
            return false;
    }
    return true;
}

// The comparisons that reject are strict, so touching boxes intersect, in agreement with
// IntersectAABBAABB.
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (a.m_Min[axis] > b.m_Max[axis] || a.m_Max[axis] < b.m_Min[axis])
            return false;
    }
    return true;
}

bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out)
{
    if (!IntersectMinMaxAABB(a, b))
        return false;
    // The larger minimum and smaller maximum bound the common part. It is in order only because
    // the overlap test passed first; boxes that merely touch give a box of zero thickness on that
    // axis.
    out = MinMaxAABB(Max(a.m_Min, b.m_Min), Min(a.m_Max, b.m_Max));
    return true;
}

bool IntersectAABBSphere(const AABB& box, const Sphere& sphere)
{
    // The strict comparison makes a sphere that only touches the box a miss, unlike touching
    // boxes. A radius of 0 therefore never hits, even with the centre inside the box.
    return SqrDistance(sphere.m_Center, box) < sphere.m_Radius * sphere.m_Radius;
}

bool IntersectAnyAABB(const MinMaxAABB& box, const AABB* boxes, size_t count)
{
    // Converted once to centre and extent, the form the per-box test needs. A count of 0 gives
    // false without reading boxes.
    const AABB centred(box);
    for (size_t i = 0; i < count; ++i)
    {
        if (IntersectAABBAABB(centred, boxes[i]))
            return true;
    }
    return false;
}

// Signed distance of the box's most positive corner along the plane normal.
static inline float BoxPlaneReach(const AABB& box, const Plane& plane)
{
    // Abs of the normal picks on each axis the corner that adds most. Extent (1, 2, 3) at the
    // origin against normal (0, 0, -1) and distance -3.1 gives 0 - 3.1 + 3 = -0.1, so even the
    // best corner is outside. Only a unit normal makes this a true distance, but the sign holds
    // for any length.
    return Dot(plane.m_Normal, box.m_Center) + plane.m_Distance + Dot(Abs(plane.m_Normal), box.m_Extent);
}

// True is a conservative answer: a box near an edge where two planes meet can be outside the
// enclosed volume without being wholly outside either plane. A reach of exactly 0 passes, and so
// does an empty plane list.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (BoxPlaneReach(box, planes[i]) < 0.0F)
            return false;
    }
    return true;
}

// The 6 in the parameter is not enforced by the language, because the array decays to a pointer;
// the caller must supply six planes.
bool IntersectAABBFrustum(const AABB& box, const Plane frustumPlanes[6])
{
    return IntersectAABBPlaneBounds(box, frustumPlanes, 6);
}

bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, UInt32 mask)
{
    // The loop ends once the highest set bit is shifted out, and a plane is read only when its bit
    // is set. Mask 0x20 reads planes[5] alone; mask 0 reads nothing and gives true.
    for (int i = 0; mask != 0; ++i, mask >>= 1)
    {
        if ((mask & 1U) != 0 && BoxPlaneReach(box, planes[i]) < 0.0F)
            return false;
    }
    return true;
}

bool IntersectAABBPlanesN(const Plane* planes, int count, const AABB& box)
{
    UInt32 mask;
    // Shifting a 32-bit value by 32 is undefined, so a full mask needs its own branch. Below that
    // the low count bits are set, 5 giving 0x1F, and the branch for 6 yields what the formula
    // would. A count of 0 or less tests no plane and gives true.
    if (count == 6)
        mask = 63;
    else if (count >= 32)
        mask = 0xFFFFFFFFU;
    else
        mask = count > 0 ? (1U << count) - 1U : 0U;
    return IntersectAABBPlaneMask(box, planes, mask);
}

// Rounds the count up to a multiple of four, 5 becoming 8, and transposes each group so that one
// load fetches the same component of four planes. A count of 0 touches neither pointer.
int PrepareBlockPlanes(const Plane* planes, int count, float* outBlocks)
{
    const int padded = (count + 3) & ~3;
    for (int block = 0; block < padded; block += 4)
    {
        float* out = outBlocks + block * 4;
        for (int lane = 0; lane < 4; ++lane)
        {
            // With 5 planes, lanes 1 to 3 of the second group repeat planes[4]. Repeating a real
            // plane cannot change a verdict, since that test is made anyway.
            const Plane& plane = planes[std::min(block + lane, count - 1)];
            out[lane] = plane.m_Normal.x;
            out[4 + lane] = plane.m_Normal.y;
            out[8 + lane] = plane.m_Normal.z;
            out[12 + lane] = plane.m_Distance;
        }
    }
    return padded;
}

bool IntersectAABBBlockPlanes(const AABB& box, const float* blocks, int paddedCount)
{
    const simd::float4 zero = simd::Splat(0.0F);
    for (int block = 0; block < paddedCount; block += 4)
    {
        const float* b = blocks + block * 4;
        const simd::float4 nx = simd::Load(b), ny = simd::Load(b + 4), nz = simd::Load(b + 8), d = simd::Load(b + 12);
        // The same sum as BoxPlaneReach, one plane per lane.
        const simd::float4 reach = nx * box.m_Center.x + ny * box.m_Center.y + nz * box.m_Center.z + d +
                                   simd::Abs(nx) * box.m_Extent.x + simd::Abs(ny) * box.m_Extent.y +
                                   simd::Abs(nz) * box.m_Extent.z;
        if (simd::AnyLess(reach, zero))
            return false;
    }
    return true;
}

// A sphere is outside a plane when its centre lies more than the radius behind it; exactly the
// radius still passes. Since distances are compared with a radius, the planes need unit normals,
// which the sign test for boxes does not.
bool IntersectSphereBlockPlanes(const Sphere& sphere, const float* blocks, int paddedCount)
{
    const simd::float4 negativeRadius = simd::Splat(-sphere.m_Radius);
    const Vector3f& c = sphere.m_Center;
    for (int block = 0; block < paddedCount; block += 4)
    {
        const float* b = blocks + block * 4;
        const simd::float4 distance =
            simd::Load(b) * c.x + simd::Load(b + 4) * c.y + simd::Load(b + 8) * c.z + simd::Load(b + 12);
        if (simd::AnyLess(distance, negativeRadius))
            return false;
    }
    return true;
}

// Gives the smallest single violation, not the distance to the enclosed volume. Plane distances
// -5, -2 and 4 give 2.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count)
{
    bool outside = false;
    float closest = 0.0F;
    for (int i = 0; i < count; ++i)
    {
        const float distance = planes[i].GetDistanceToPoint(point);
        // The flag admits the first negative distance, which could never exceed the initial 0.
        if (distance < 0.0F && (!outside || distance > closest))
        {
            closest = distance;
            outside = true;
        }
    }
    return outside ? -closest : 0.0F;
}

// Solves Dot(normal, origin + t * direction) + distance = 0, so t counts direction lengths and is
// a world distance only for a unit direction. An origin on the plane gives t = 0 and false.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t)
{
    const float denominator = Dot(plane.m_Normal, ray.m_Direction);
    if (std::fabs(denominator) <= 0.000001F)
        return false;
    t = (-Dot(plane.m_Normal, ray.m_Origin) - plane.m_Distance) / denominator;
    return t > 0.0F;
}

// The direction is left unnormalised so that t is the fraction of the segment, both ends included.
// outPoint is written only on success; a segment lying in the plane counts as parallel and gives
// false.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint)
{
    const Vector3f direction = p1 - p0;
    const float denominator = Dot(plane.m_Normal, direction);
    if (std::fabs(denominator) <= 0.000001F)
        return false;
    const float t = (-Dot(plane.m_Normal, p0) - plane.m_Distance) / denominator;
    if (t < 0.0F || t > 1.0F)
        return false;
    outPoint = p0 + direction * t;
    return true;
}

// Solves origin + t * direction = a + u * edge1 + v * edge2 by Cramer's rule. Both windings hit,
// because only the size of det is tested, and points on the edges count. t is written only on a
// hit.
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t)
{
    const Vector3f edge1 = b - a;
    const Vector3f edge2 = c - a;
    const Vector3f p = Cross(ray.m_Direction, edge2);
    const float det = Dot(edge1, p);
    if (std::fabs(det) < 0.000001F)
        return false;
    const float invDet = 1.0F / det;
    const Vector3f toOrigin = ray.m_Origin - a;
    const float u = Dot(toOrigin, p) * invDet;
    // No upper bound is needed here: once v is known to be at least 0, u + v > 1 covers it.
    if (u < 0.0F)
        return false;
    const Vector3f q = Cross(toOrigin, edge1);
    const float v = Dot(ray.m_Direction, q) * invDet;
    if (v < 0.0F || u + v > 1.0F)
        return false;
    const float distance = Dot(edge2, q) * invDet;
    if (distance < 0.0F)
        return false;
    t = distance;
    return true;
}

bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    float t;
    return IntersectRayTriangle(ray, a, b, c, t);
}

// Sphere and box meet in whichever space keeps the sphere round: local space for rotation with
// uniform scale, world space otherwise. The type must fit the matrix, since kNoScaleTransform
// skips measuring the axes.
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, TransformType type,
                                    const Sphere& sphere)
{
    const Vector3f& p = sphere.m_Center;
    const float r = sphere.m_Radius;
    if (type != kNonUniformScaleTransform)
    {
        // Rotation and uniform scale: take the sphere into the box's space.
        const float s = type == kNoScaleTransform ? 1.0F : 1.0F / Magnitude(localToWorld.GetAxisX());
        const Vector3f offset = p - localToWorld.GetPosition();
        // One factor s makes the axis a unit vector, the other converts world units to local ones.
        // With scale 2, position (1, 0, 0) and a sphere at (6, 0, 0), s is 0.5 and local x is 0.25
        // * (2 * 5) = 2.5.
        const Vector3f local(s * s * Dot(localToWorld.GetAxisX(), offset), s * s * Dot(localToWorld.GetAxisY(), offset),
                             s * s * Dot(localToWorld.GetAxisZ(), offset));
        const float localRadius = s * r;
        return SqrDistance(local, localBox) < localRadius * localRadius;
    }

    // Non-uniform scale: test the sphere against the box as an oriented box in world space.
    const Vector3f toSphere = p - localToWorld.MultiplyPoint3(localBox.m_Center);
    // The sphere covers the box's centre, so they meet whatever the axes are.
    if (SqrMagnitude(toSphere) < r * r)
        return true;

    const Vector3f columns[3] = {localToWorld.GetAxisX(), localToWorld.GetAxisY(), localToWorld.GetAxisZ()};
    Vector3f unitColumns[3];
    float lengths[3];
    for (int i = 0; i < 3; ++i)
    {
        lengths[i] = Magnitude(columns[i]);
        unitColumns[i] = lengths[i] > 0.0F ? columns[i] / lengths[i] : Vector3f::zero;
    }
    // The largest cosine between two axes: 0 when all are perpendicular, about 0.447 for columns
    // (1, 0, 0) and (1, 2, 0).
    const float skew =
        std::max({0.0F, std::fabs(Dot(unitColumns[0], unitColumns[1])), std::fabs(Dot(unitColumns[1], unitColumns[2])),
                  std::fabs(Dot(unitColumns[2], unitColumns[0]))});
    const bool orthogonal = skew <= 0.0001F;

    Vector3f axes[3];
    float halfWidths[3];
    if (orthogonal)
    {
        for (int i = 0; i < 3; ++i)
        {
            axes[i] = unitColumns[i];
            halfWidths[i] = localBox.m_Extent[i] * lengths[i];
        }
    }
    else
    {
        // Skewed axes: the face normals are the rows of the inverse of the unit-column basis.
        Matrix3x3f basis;
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                basis.Get(row, column) = unitColumns[column][row];
        basis.Invert();
        for (int i = 0; i < 3; ++i)
        {
            // Row i of the inverse is perpendicular to the other two columns, which span face i.
            const Vector3f row(basis.Get(i, 0), basis.Get(i, 1), basis.Get(i, 2));
            const float length = Magnitude(row);
            axes[i] = length < 0.00001F ? Vector3f::zero : row / length;
            // The half edge is projected on the face normal, as a slanted edge is longer than the
            // box is thick. Columns (1, 0, 0) and (1, 2, 0) with extent 1 give the first normal
            // (2, -1, 0) / sqrt(5) and a half width of 0.894.
            halfWidths[i] = localBox.m_Extent[i] * Dot(columns[i], axes[i]);
        }
    }

    float gaps[3];
    for (int i = 0; i < 3; ++i)
        gaps[i] = std::max(0.0F, std::fabs(Dot(toSphere, axes[i])) - std::fabs(halfWidths[i]));
    // Perpendicular gaps are components of one vector, so their squares add up to the true squared
    // distance.
    if (orthogonal)
        return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2] < r * r;
    // Gaps along skewed normals cannot be combined that way. The largest is a lower bound of the
    // distance: a miss is certain, while near an edge or corner true may come without contact.
    return std::max({gaps[0], gaps[1], gaps[2]}) < r;
}
