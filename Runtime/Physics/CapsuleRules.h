#pragma once
// The rules of capsule-shaped colliders: their scaled radius and cylinder length, and the rotation
// that lays the kit's capsule (which lies along its local X axis) along the collider's axis. Cloth
// and the physics module (IPhysics::SetCapsuleColliderHeight) use them.
//
//   CapsuleShape capsule;                        // radius 0.5, height 2, along Y
//   const float length = CapsuleCylinderLength(capsule, Vector3f(1, 2, 1)); // 4 - 2 x 0.5 = 3
//
// Every length is at least 1e-5.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

namespace physx
{
class PxShape;
}

// A capsule-shaped collider: its radius, its whole height (end to end) along its axis (0 X, 1 Y,
// 2 Z) and its centre, with the kit shape it has (or null).
struct CapsuleShape
{
    float radius = 0.5F;
    float height = 2.0F;
    int direction = 1;
    Vector3f centre = Vector3f::zero;
    physx::PxShape* shape = nullptr;
};

// max(1e-5, |radius x the larger absolute scale component across the axis|).
float CapsuleScaledRadius(const CapsuleShape& capsule, const Vector3f& worldScale);
// |height x scale along the axis| (at least 1e-5) less twice the scaled radius, at least 1e-5.
float CapsuleCylinderLength(const CapsuleShape& capsule, const Vector3f& worldScale);
// The kit capsule's rotation relative to the transform: identity for X, -90 degrees about Z for
// Y, +90 degrees about Y for Z.
Quaternionf CapsuleShapeRotation(int direction);
