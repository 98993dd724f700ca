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

// One segment of a batch (IRaycast::IntersectSegments): from start to end.
struct SegmentRecord
{
    Vector3f start;
    Vector3f end;
};

// The nearest solid hit of one segment of a batch.
struct SegmentHit
{
    SInt32 segmentIndex;
    Vector3f point;
    Vector3f normal;
    SInt32 colliderInstanceID;
    // The collider's attached rigid body, or the collider itself when it has none.
    SInt32 bodyInstanceID;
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
    // A batch of segments against the colliders (on the masked layers; static ones only unless
    // includeDynamic) whose bounds meet the batch's, at most candidateLimit of them: the nearest
    // solid hit of each segment goes densely into hits (room for one per segment), in segment
    // order; the count is returned. A hit at the segment's start counts only with acceptZero;
    // segments of length 1e-6 or less hit nothing.
    virtual int IntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* hits, int layerMask,
                                  bool includeDynamic, int candidateLimit, int triggerMode, bool acceptZero)
    {
        return 0;
    }
};

inline IRaycast::~IRaycast() = default;
