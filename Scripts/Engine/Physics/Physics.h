#pragma once
// The script-facing physics: OrvexEngine.Physics (rays cast into the scene), Physics2D, the
// collision records that collision messages carry, and BoxCollider (its size). The collider base,
// OrvexEngine.Collider, is a class of the core face (its bounds and attached rigid body reach this
// face's internal calls).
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

// Rays against the 2D world, answered by the 2D face's internal calls (Scripts/Engine/Physics2D):
// a miss leaves the record as it was (zeros), and no hit gives an empty array.
struct Physics2D : Kestro::Object
{
    static constexpr std::int32_t kDefaultRaycastLayers = -5;

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                float minDepth, float maxDepth);
    static Kestro::ArrayRef<RaycastHit2D> GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask);

    static void INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance,
                                               std::int32_t layerMask, float minDepth, float maxDepth,
                                               RaycastHit2D& hit);
    static Kestro::ArrayRef<RaycastHit2D> INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance,
                                                                              std::int32_t layerMask);
};

// One contact of a collision: where, its normal, and the instance IDs of the two colliders.
struct ContactPoint
{
    Vector3 m_Point;
    Vector3 m_Normal;
    std::int32_t m_ThisColliderInstanceID;
    std::int32_t m_OtherColliderInstanceID;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
};

// A collision as a collision message hands it to scripts; static colliders make none yet. Its
// transform and game object are the rigid body's while that exists, else the collider's.
struct Collision : Kestro::Object
{
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Rigidbody* m_Rigidbody;
    Collider* m_Collider;
    Kestro::ArrayRef<ContactPoint> m_Contacts;

    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    Rigidbody* get_rigidbody() { return m_Rigidbody; }
    Collider* get_collider() { return m_Collider; }
    Transform* get_transform();
    GameObject* get_gameObject();
    // The record's own array, not a copy.
    Kestro::ArrayRef<ContactPoint> get_contacts() { return m_Contacts; }
    Kestro::IEnumerator* GetEnumerator();
    Vector3 get_impulse() { return m_Impulse; }
    // Kept for old scripts: the relative velocity, a zero force, and the body else the collider.
    Vector3 get_velocityOfImpact() { return m_RelativeVelocity; }
    Vector3 get_forceTotal() { return Vector3{0, 0, 0}; }
    Component* get_other();
};

// Steps through the contacts of a collision, each boxed.
struct ContactEnumerator : Kestro::Object
{
    Kestro::ArrayRef<ContactPoint> m_Contacts;
    std::int32_t m_Index;

    bool MoveNext();
    Kestro::Object* get_Current();
    void Reset() { m_Index = -1; }
};

// One contact of a 2D collision: where, its normal, the collider met and the receiver's own.
struct ContactPoint2D
{
    Vector2 m_Point;
    Vector2 m_Normal;
    Collider2D* m_Collider;
    Collider2D* m_OtherCollider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    Collider2D* get_collider() const { return m_Collider; }
    Collider2D* get_otherCollider() const { return m_OtherCollider; }
};

// A 2D collision; its transform and game object follow the 3D record's rule.
struct Collision2D : Kestro::Object
{
    Rigidbody2D* m_Rigidbody;
    Collider2D* m_Collider;
    Kestro::Array* m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    bool get_enabled() { return m_Enabled; }
    Rigidbody2D* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    Kestro::Array* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    Transform* get_transform();
    GameObject* get_gameObject();
};

// What a character controller hit; no character controller exists in this engine, but the record
// keeps its layout for the messages that carry it.
struct ControllerColliderHit : Kestro::Object
{
    Component* m_Controller;
    Collider* m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    std::int32_t m_Push;

    Component* get_controller() { return m_Controller; }
    Collider* get_collider() { return m_Collider; }
    Rigidbody* get_rigidbody();
    GameObject* get_gameObject();
    Transform* get_transform();
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    bool get_push() { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }
};

struct BoxCollider : Collider
{
    void set_size(Vector3 size);
    void INTERNAL_set_size(Vector3& size);
};
} // namespace OrvexEngine
