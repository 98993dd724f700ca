#pragma once
// Questions about the colliders of the 2D world, asked without stepping it: a ray, the colliders
// containing a point, a swept circle, and the 2D colliders met by a 3D ray (picking with a camera
// ray). Every query skips triggers unless the settings' m_QueriesHitTriggers is set, keeps to the
// layers of its mask and to colliders whose transform's world z lies within [minDepth, maxDepth]
// (infinite ends become +-FLT_MAX, a reversed range is swapped), reports one hit per collider and
// sorts what it found.
//
//   RaycastHit2D hits[4];
//   const int count = Raycast2D(Vector2f(0, 5), Vector2f(0, -1), 10.0F, ~0, -kInfinity, kInfinity, hits, 4);
//
// An infinite distance casts 100000 units and scales the fractions back, so that they equal the
// distance along the ray. Main thread only.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/Ray.h"
#include "Runtime/Core/Math/Vector2.h"

class Collider2D;

struct RaycastHit2D
{
    Vector2f centroid; // where the cast shape's origin is at the hit (the hit point for rays)
    Vector2f point;
    Vector2f normal;
    float distance = 0.0F;
    float fraction = 0.0F;
    Collider2D* collider = nullptr;
};

// The hits along the ray, nearest first, at most maxHits of them. With m_QueriesStartInColliders
// the colliders containing the origin come first, at fraction 0 with the normal against the ray.
int Raycast2D(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
              float maxDepth, RaycastHit2D* hits, int maxHits);
// A circle of the radius swept along the direction; centroid is the circle's centre at the hit
// and the normal points from the collider hit towards the circle.
int CircleCast2D(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                 float minDepth, float maxDepth, RaycastHit2D* hits, int maxHits);
// The colliders whose shapes contain the point, in ascending world z.
int OverlapPoint2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                   dynamic_array<Collider2D*>& colliders);
// The 2D colliders a 3D ray meets where it crosses their plane (z of their transform), nearest
// first along the ray; fraction and distance are the distance along the ray over the distance
// asked for (the distance itself when that is infinite). A ray parallel to the XY plane meets none.
int GetRayIntersectionAll2D(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit2D>& hits);

// One request of a circle-cast batch and what a hit gives back, fields in this order.
struct CircleCastRequest2D
{
    SInt32 identifier;
    Vector2f start;
    Vector2f end;
    float z;
    float radius;
};

struct CircleCastResult2D
{
    SInt32 identifier;
    Vector2f centroid; // moved along the normal by the settings' m_MinPenetrationForPenalty
    float z;
    Vector2f normal;
    SInt32 colliderInstanceID;
    SInt32 bodyInstanceID; // the attached rigidbody's, else the collider's
};
