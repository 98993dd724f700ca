#pragma once
// What the scene's simulation (PxScene.cpp) and its queries (PxSceneQueries.cpp) share: boxes of the
// library's broadphase as the kit's vectors, the ray tests against boxes, and the actor of a
// library object.

#include "Platform/PhysX/PxKitCore.h"
#include "Platform/PhysX/PxMeshCores.h"
#include "Platform/PhysX/PxScene.h"

namespace physx
{
namespace scene_detail
{
constexpr float kMaxFloat = 3.4028235e38F;

inline PxVec3 FromBtVolumeMin(const btDbvtNode* node)
{
    const btVector3& v = node->volume.Mins();
    return PxVec3(v.x(), v.y(), v.z());
}

inline PxVec3 FromBtVolumeMax(const btDbvtNode* node)
{
    const btVector3& v = node->volume.Maxs();
    return PxVec3(v.x(), v.y(), v.z());
}

// Where the ray enters the box of min and max, within [0, limit]; false when it does not.
// Directions along an axis give infinite inverse components, and an origin on a slab's plane gives
// NaN, which min and max of the standard library pass over.
inline bool RayHitsBox(const PxVec3& origin, const PxVec3& inverse, const PxVec3& min, const PxVec3& max, float limit,
                       float& enter)
{
    const float x1 = (min.x - origin.x) * inverse.x, x2 = (max.x - origin.x) * inverse.x;
    const float y1 = (min.y - origin.y) * inverse.y, y2 = (max.y - origin.y) * inverse.y;
    const float z1 = (min.z - origin.z) * inverse.z, z2 = (max.z - origin.z) * inverse.z;
    float near = std::fmax(std::fmax(std::fmin(x1, x2), std::fmin(y1, y2)), std::fmin(z1, z2));
    float far = std::fmin(std::fmin(std::fmax(x1, x2), std::fmax(y1, y2)), std::fmax(z1, z2));
    near = std::fmax(near, 0.0F);
    far = std::fmin(far, limit);
    enter = near;
    return near <= far;
}

// The ray (in the box's own frame) against the box of the half extents: the entry distance and
// the axis and side it enters through. A ray that starts inside meets it at 0 with axis -1.
inline bool RayHitsLocalBox(const PxVec3& origin, const PxVec3& direction, const PxVec3& half, float limit,
                            float& distance, int& axis, float& side)
{
    float enter = -kMaxFloat, exit = kMaxFloat;
    axis = -1;
    side = 0.0F;
    for (int i = 0; i < 3; ++i)
    {
        const float o = origin[i], d = direction[i], h = half[i];
        if (std::fabs(d) < 1e-12F)
        {
            if (o < -h || o > h)
                return false;
            continue;
        }
        const float inverse = 1.0F / d;
        float t1 = (-h - o) * inverse, t2 = (h - o) * inverse;
        float s = -1.0F;
        if (t1 > t2)
        {
            std::swap(t1, t2);
            s = 1.0F;
        }
        if (t1 > enter)
        {
            enter = t1;
            axis = i;
            side = s;
        }
        exit = std::min(exit, t2);
        if (enter > exit)
            return false;
    }
    if (exit < 0.0F)
        return false;
    if (enter < 0.0F)
    {
        distance = 0.0F;
        axis = -1;
        return true;
    }
    if (enter > limit)
        return false;
    distance = enter;
    return true;
}

inline PxRigidActor* ActorOf(const btCollisionObject* object)
{
    return static_cast<PxRigidActor*>(object->getUserPointer());
}
} // namespace scene_detail
} // namespace physx
