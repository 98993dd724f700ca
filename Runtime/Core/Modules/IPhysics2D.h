#pragma once
// Interface of the 2D physics module; the module publishes its Physics2DManager through
// SetIPhysics2D, and the 2D stages of the player loop step and interpolate through it. Callers of
// the queries take a null interface as a ray that hits nothing:
//   if (IPhysics2D* physics = GetIPhysics2D(); physics != nullptr && physics->Raycast(o, d, 100.0F, mask))
//       Orvex::GameObject* picked = physics->GetRaycastHitGameObject();

#include "Runtime/Core/Math/Vector3.h"

namespace Orvex
{
class GameObject;
}

class IPhysics2D
{
public:
    virtual ~IPhysics2D() = 0;

    // One fixed step of the 2D world.
    virtual void Simulate() {}
    // Body poses for rendering, once after the fixed steps of a frame.
    virtual void Interpolate() {}

    // A ray (direction of length 1) against the 2D colliders within the distance on the masked
    // layers: 1 on a hit, else 0. The hit is kept for GetRaycastHitGameObject.
    virtual int Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask) { return 0; }
    // The game object of the last hit; null after a miss.
    virtual Orvex::GameObject* GetRaycastHitGameObject() { return nullptr; }
};

inline IPhysics2D::~IPhysics2D() = default;
