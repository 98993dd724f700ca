#pragma once
// The script-facing 3D physics: OrvexEngine.Physics (rays cast into the scene) and BoxCollider
// (its size). The collider base, OrvexEngine.Collider, is a class of the core face (its bounds and
// attached rigid body reach this face's internal calls).
//
//   RaycastHit hit;
//   if (Physics::Raycast(camera->ScreenPointToRay(touch), hit, 1000.0F))
//       Marker* marker = hit.get_collider()->GetComponent<Marker>();
//   box->set_size(Vector3{256, 1, 256});
//
// Directions need not be normalised: a direction of length 10 hits at the world distance, and one
// of length at most 1e-5 hits nothing. The overloads without them use +infinity as the distance,
// -5 as the layer mask (every layer but 2, the one rays ignore) and the physics settings for
// triggers.

#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexEngine
{
// Whether a query hits trigger colliders.
enum class QueryTriggerInteraction : std::int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};

struct Physics : Kestro::Object
{
    static constexpr std::int32_t kDefaultRaycastLayers = -5;

    static bool Raycast(Vector3 origin, Vector3 direction);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance);
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                        std::int32_t layerMask);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                        std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray, RaycastHit& hitInfo);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask);

    // Every hit, in no particular order; an empty array (never null) when nothing is hit.
    static Kestro::ArrayRef<RaycastHit> RaycastAll(Ray ray);
    static Kestro::ArrayRef<RaycastHit> RaycastAll(Ray ray, float maxDistance);
    static Kestro::ArrayRef<RaycastHit> RaycastAll(Ray ray, float maxDistance, std::int32_t layerMask);
    static Kestro::ArrayRef<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   std::int32_t layerMask);
    static Kestro::ArrayRef<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                   std::int32_t layerMask,
                                                   QueryTriggerInteraction queryTriggerInteraction);

    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                 std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction);
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                               float maxDistance, std::int32_t layerMask,
                                               QueryTriggerInteraction queryTriggerInteraction);
    static Kestro::ArrayRef<RaycastHit> INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                                 std::int32_t layerMask,
                                                                 QueryTriggerInteraction queryTriggerInteraction);
};

// One contact of a collision: where, its normal, and the instance IDs of the two colliders.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    std::int32_t m_ThisColliderInstanceID;
    std::int32_t m_OtherColliderInstanceID;
};

// A collision as a collision message hands it to scripts; static colliders make none yet.
struct Collision : Kestro::Object
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    Kestro::ArrayRef<ContactPoint> m_Contacts;
};

// What a character controller hit; no character controller exists in this engine.
struct ControllerColliderHit : Kestro::Object
{};

struct BoxCollider : Collider
{
    void set_size(Vector3 size);
    void INTERNAL_set_size(Vector3& size);
};
} // namespace OrvexEngine
