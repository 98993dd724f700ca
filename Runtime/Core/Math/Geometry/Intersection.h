#pragma once
// Distance, containment and intersection tests between boxes, spheres, planes, rays and triangles.
// Every test is a pure function of its arguments.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstddef>

class AABB;
class MinMaxAABB;
class Plane;
class Ray;
class Sphere;
struct Vector3f;

// Squared distance from the point to the box; 0 inside.
float SqrDistance(const Vector3f& point, const AABB& box);
// inner's min is at least outer's min and inner's max at most outer's max on every axis.
bool IsContainedInAABB(const AABB& inner, const AABB& outer);

// Touching boxes intersect.
bool IntersectAABBAABB(const AABB& a, const AABB& b);
// Touching boxes do not intersect.
bool IntersectAABBAABBStrict(const AABB& a, const AABB& b);
bool IntersectMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b);
// On overlap writes the common box to out and gives true; otherwise out is left alone.
bool IntersectionMinMaxAABB(const MinMaxAABB& a, const MinMaxAABB& b, MinMaxAABB& out);
bool IntersectAABBSphere(const AABB& box, const Sphere& sphere);
// True as soon as the box touches one of the count boxes.
bool IntersectAnyAABB(const MinMaxAABB& box, const AABB* boxes, size_t count);

// False when the box lies wholly on the negative side of one of the planes.
bool IntersectAABBPlaneBounds(const AABB& box, const Plane* planes, int count);
bool IntersectAABBFrustum(const AABB& box, const Plane frustumPlanes[6]);
// The same, testing plane i only when bit i of the mask is set.
bool IntersectAABBPlaneMask(const AABB& box, const Plane* planes, UInt32 mask);
// IntersectAABBPlaneMask over the first count planes (at most 32).
bool IntersectAABBPlanesN(const Plane* planes, int count, const AABB& box);

// Planes in groups of four as 16 floats (normal x of the four, normal y, normal z, distance) for
// testing four planes per step. The last plane fills the lanes of an incomplete group. outBlocks
// needs room for the returned count times 4 floats.
int PrepareBlockPlanes(const Plane* planes, int count, float* outBlocks);
bool IntersectAABBBlockPlanes(const AABB& box, const float* blocks, int paddedCount);
bool IntersectSphereBlockPlanes(const Sphere& sphere, const float* blocks, int paddedCount);

// Of the planes the point lies outside of, the distance closest to zero (as a positive number);
// 0 when the point is inside all of them.
float DistanceOutsidePlanes(const Vector3f& point, const Plane* planes, int count);

// t is written whenever the ray is not parallel to the plane; true when t > 0.
bool IntersectRayPlane(const Ray& ray, const Plane& plane, float& t);
// The point where the segment p0-p1 crosses the plane.
bool IntersectSegmentPlane(const Vector3f& p0, const Vector3f& p1, const Plane& plane, Vector3f& outPoint);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c, float& t);
bool IntersectRayTriangle(const Ray& ray, const Vector3f& a, const Vector3f& b, const Vector3f& c);

// A box in local space against a world-space sphere, given the local-to-world matrix and its
// transform type (ComputeTransformType).
bool IntersectTransformedAABBSphere(const AABB& localBox, const Matrix4x4f& localToWorld, TransformType type,
                                    const Sphere& sphere);
