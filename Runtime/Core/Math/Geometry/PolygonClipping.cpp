/*
 * Cuts polygons by planes and builds on that the point sets used to fit shadow projections.
 * ClipPolygonByPlane does one cut and is the shared step: ProjectClippedFacesBounds applies it
 * once per face and grows a projected box, while CalculateFocusedShadowPoints runs the frustum
 * faces through the six planes of the receiver box, one plane after another. The points that
 * survive are then extended towards the light with RayExitFromBox. Polygons travel as one flat
 * point array plus a count per polygon, so the loops must step through both together.
 */
#include "Runtime/Core/Math/Geometry/PolygonClipping.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/FrustumUtility.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/MinMaxAABB.h"
#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <algorithm>
#include <cmath>

bool ClipPolygonByPlane(const Vector3f* points, int count, const Plane& plane, dynamic_array<Vector3f>& outPoints,
                        dynamic_array<Vector3f>& capPoints)
{
    // Only outPoints starts afresh. capPoints keeps its content, so a caller can collect the cut
    // of several faces over repeated calls and has to clear it between planes itself.
    outPoints.clear();
    if (count < 3)
        return false;

    // Edges (i, i + 1), the last one closing back to point 0; each edge adds its crossing of the
    // plane and its end point when that is inside.
    bool startOutside = plane.GetDistanceToPoint(points[0]) < 0.0F;
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& start = points[i];
        const Vector3f& end = points[i + 1 < count ? i + 1 : 0];
        // A point exactly on the plane has distance 0 and counts as inside.
        const bool endOutside = plane.GetDistanceToPoint(end) < 0.0F;
        if (startOutside != endOutside)
        {
            Vector3f crossing;
            if (IntersectSegmentPlane(start, end, plane, crossing))
            {
                outPoints.push_back(crossing);
                capPoints.push_back(crossing);
            }
        }
        // The start point is not added here: the edge before it already added it as its end, and
        // the closing edge does so for point 0.
        if (!endOutside)
            outPoints.push_back(end);
        startOutside = endOutside;
    }
    return !outPoints.empty();
}

void ProjectClippedFacesBounds(const Vector3f* points, const int* countsPerFace, int faceCount, const Plane& plane,
                               const Matrix4x4f& matrix, MinMaxAABB& bounds)
{
    dynamic_array<Vector3f> clipped(kMemTempAlloc);
    dynamic_array<Vector3f> caps(kMemTempAlloc);
    for (int face = 0; face < faceCount; ++face)
    {
        ClipPolygonByPlane(points, countsPerFace[face], plane, clipped, caps);
        // Steps by the input count, not by what is left after clipping, so the next face is found
        // even when this one was cut away.
        points += countsPerFace[face];
        for (const Vector3f& p : clipped)
        {
            const Vector4f projected = matrix.MultiplyPoint4(p);
            bounds.Encapsulate(std::fabs(projected.w) > 0.0000001F
                                   ? Vector3f(projected.x, projected.y, projected.z) / projected.w
                                   : Vector3f::zero);
        }
    }
    // Only x and y are limited; z keeps its full range. A box that received no point stays empty,
    // since max(+infinity, -1) is still +infinity and min(-infinity, 1) is still -infinity.
    bounds.m_Min.x = std::max(bounds.m_Min.x, -1.0F);
    bounds.m_Min.y = std::max(bounds.m_Min.y, -1.0F);
    bounds.m_Max.x = std::min(bounds.m_Max.x, 1.0F);
    bounds.m_Max.y = std::min(bounds.m_Max.y, 1.0F);
}

// Slab test of the ray from origin along direction against the box: the ray parameter where it
// leaves the box, or false when it misses. Components of direction up to 1e-10 count as parallel.
static bool RayExitFromBox(const Vector3f& origin, const Vector3f& direction, const MinMaxAABB& box, float& outExit)
{
    // Starting at 0 rejects a box wholly behind the origin: its tFar is negative and falls below
    // tNear.
    float tNear = 0.0F;
    float tFar = 1e30F;
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::fabs(direction[axis]) <= 1e-10F)
        {
            if (origin[axis] < box.m_Min[axis] || origin[axis] > box.m_Max[axis])
                return false;
            continue;
        }
        float t1 = (box.m_Min[axis] - origin[axis]) / direction[axis];
        float t2 = (box.m_Max[axis] - origin[axis]) / direction[axis];
        // A negative direction component meets the max side first, so the two are put in order
        // before they narrow the interval.
        if (t1 > t2)
            std::swap(t1, t2);
        tNear = std::max(tNear, t1);
        tFar = std::min(tFar, t2);
        if (tNear > tFar)
            return false;
    }
    outExit = tFar;
    return true;
}

void CalculateFocusedShadowPoints(const Vector3f frustumCorners[8], const Vector3f& lightDirection,
                                  const MinMaxAABB& receiverBounds, dynamic_array<Vector3f>& outPoints)
{
    const Vector3f& min = receiverBounds.m_Min;
    const Vector3f& max = receiverBounds.m_Max;
    // The normals point into the box, so inside is the positive side that ClipPolygonByPlane
    // keeps. With min.y = 0 and max.y = 2 the first two distances are y and 2 - y, both at least 0
    // for y from 0 to 2.
    const Plane boxPlanes[6] = {Plane(0, 1, 0, -min.y), Plane(0, -1, 0, max.y), Plane(1, 0, 0, -min.x),
                                Plane(-1, 0, 0, max.x), Plane(0, 0, 1, -min.z), Plane(0, 0, -1, max.z)};

    // Polygons stored one after another with their point counts.
    dynamic_array<Vector3f> polygons(kMemTempAlloc);
    dynamic_array<int> counts(kMemTempAlloc);
    for (const auto& face : kFrustumFaceCorners)
    {
        for (int corner : face)
            polygons.push_back(frustumCorners[corner]);
        counts.push_back(4);
    }

    dynamic_array<Vector3f> nextPolygons(kMemTempAlloc);
    dynamic_array<int> nextCounts(kMemTempAlloc);
    dynamic_array<Vector3f> clipped(kMemTempAlloc);
    dynamic_array<Vector3f> caps(kMemTempAlloc);
    for (int planeIndex = 0; planeIndex < 6; ++planeIndex)
    {
        nextPolygons.clear();
        nextCounts.clear();
        caps.clear();
        const Vector3f* points = polygons.data();
        for (int count : counts)
        {
            if (ClipPolygonByPlane(points, count, boxPlanes[planeIndex], clipped, caps))
            {
                nextPolygons.insert(nextPolygons.end(), clipped.begin(), clipped.end());
                nextCounts.push_back(static_cast<int>(clipped.size()));
            }
            points += count;
        }
        // The cut surface closes the clipped volume; the later planes clip it like a face.
        if (planeIndex < 5 && !caps.empty())
        {
            // The sixth plane can skip this: its crossings are already among the points of the
            // clipped faces, and no later plane needs the surface.
            nextPolygons.insert(nextPolygons.end(), caps.begin(), caps.end());
            nextCounts.push_back(static_cast<int>(caps.size()));
        }
        // The result of this plane becomes the input of the next; swapping hands the old storage
        // back for reuse.
        polygons.swap(nextPolygons);
        counts.swap(nextCounts);
    }

    const Vector3f towardsLight = -lightDirection;
    for (const Vector3f& point : polygons)
    {
        outPoints.push_back(point);
        float exit;
        // For the point (1, 1, 1), a box up to y = 2 and light falling along -y, the exit is 1 and
        // the added point is (1, 2, 1).
        if (RayExitFromBox(point, towardsLight, receiverBounds, exit) && exit >= 0.0F)
            outPoints.push_back(point + towardsLight * exit);
    }
}
