#pragma once
// Ray casts into the 3D physics scene for subsystems that do not link physics (the camera's event
// raycast, lens-flare occlusion). The physics module publishes its implementation through
// SetIRaycast while physics runs; callers treat a null GetIRaycast as a ray that hits nothing:
//   RaycastHit hit;
//   if (IRaycast* raycast = GetIRaycast(); raycast != nullptr && raycast->Raycast(ray, 100.0F, mask, 0, hit))
//       Orvex::GameObject* picked = raycast->GetHitGameObject(hit);
// Every ray's direction has length 1 (normalising is the caller's work).

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Geometry/Ray.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>

class Collider;
namespace Orvex
{
class GameObject;
}

// One hit of a 3D ray query, laid out as the script-facing OrvexEngine.RaycastHit so that it is
// copied into script memory as it is (the collider slot then holds the collider's script wrapper).
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    // The hit triangle's index in the source mesh of a mesh collider; -1 for other colliders.
    SInt32 faceIndex;
    float distance;
    // Barycentric coordinates in the hit triangle; 0 for other colliders.
    float u;
    float v;
    Collider* collider;
};
// The collider reference is a pointer, 8 bytes on this target: the record is 48 bytes instead of
// the 44 it takes with 4-byte references, and every field before it keeps its offset.
static_assert(offsetof(RaycastHit, normal) == 12 && offsetof(RaycastHit, faceIndex) == 24 &&
                  offsetof(RaycastHit, distance) == 28 && offsetof(RaycastHit, u) == 32 &&
                  offsetof(RaycastHit, v) == 36 && offsetof(RaycastHit, collider) == 40,
              "the hit record's layout is shared with script memory");

// Trigger modes of a query (the script-facing QueryTriggerInteraction): 0 follows the physics
// settings, 1 never hits trigger colliders, 2 hits them.
enum QueryTriggerInteraction : int
{
    kQueryTriggerUseGlobal = 0,
    kQueryTriggerIgnore = 1,
    kQueryTriggerCollide = 2,
};

// Each operation finds nothing unless the module overrides it.
class IRaycast
{
public:
    IRaycast() = default;
    IRaycast(const IRaycast&) = delete;
    IRaycast& operator=(const IRaycast&) = delete;
    virtual ~IRaycast() = 0;

    // The closest hit within maxDistance of a collider whose layer is in the mask.
    virtual bool Raycast(const Ray& ray, float maxDistance, int layerMask, int triggerMode, RaycastHit& hit)
    {
        return false;
    }
    // Every hit, appended to results behind what they hold, in the scene's order (not sorted).
    virtual void RaycastAll(const Ray& ray, float maxDistance, int layerMask, int triggerMode,
                            dynamic_array<RaycastHit>& results)
    {
    }
    // The game object of the hit collider's attached rigid body, else of the collider; null for an
    // empty hit.
    virtual Orvex::GameObject* GetHitGameObject(const RaycastHit& hit) { return nullptr; }
};

inline IRaycast::~IRaycast() = default;
