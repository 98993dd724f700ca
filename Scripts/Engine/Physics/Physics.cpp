#include "Scripts/Engine/Physics/Physics.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IRaycast.h"

#include <cmath>
#include <limits>

namespace OrvexEngine
{
namespace physics_face_detail
{
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The calls take the engine's vector and hit record, which Vector3 and RaycastHit are laid out as.
Vector3f* AsNative(Vector3& v)
{
    static_assert(sizeof(Vector3f) == sizeof(Vector3));
    return reinterpret_cast<Vector3f*>(&v);
}

::RaycastHit* AsNative(RaycastHit& hit)
{
    static_assert(sizeof(::RaycastHit) == sizeof(RaycastHit) && offsetof(::RaycastHit, collider) == 40);
    return reinterpret_cast<::RaycastHit*>(&hit);
}
} // namespace physics_face_detail

bool Physics::Raycast(Vector3 origin, Vector3 direction)
{
    return Raycast(origin, direction, physics_face_detail::kInfinity, kDefaultRaycastLayers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance)
{
    return Raycast(origin, direction, maxDistance, kDefaultRaycastLayers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, std::int32_t layerMask)
{
    RaycastHit hit{};
    return Internal_Raycast(origin, direction, hit, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo)
{
    return Raycast(origin, direction, hitInfo, physics_face_detail::kInfinity, kDefaultRaycastLayers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance)
{
    return Raycast(origin, direction, hitInfo, maxDistance, kDefaultRaycastLayers);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask);
}

Kestro::ArrayRef<RaycastHit> Physics::RaycastAll(Ray ray)
{
    return RaycastAll(ray, physics_face_detail::kInfinity, kDefaultRaycastLayers);
}

Kestro::ArrayRef<RaycastHit> Physics::RaycastAll(Ray ray, float maxDistance)
{
    return RaycastAll(ray, maxDistance, kDefaultRaycastLayers);
}

Kestro::ArrayRef<RaycastHit> Physics::RaycastAll(Ray ray, float maxDistance, std::int32_t layerMask)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask);
}

Kestro::ArrayRef<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 std::int32_t layerMask)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

Kestro::ArrayRef<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 std::int32_t layerMask,
                                                 QueryTriggerInteraction queryTriggerInteraction)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                               std::int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return INTERNAL_CALL_Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                             float maxDistance, std::int32_t layerMask,
                                             QueryTriggerInteraction queryTriggerInteraction)
{
    using physics_face_detail::AsNative;
    static Kestro::InternalCall<bool(const Vector3f*, const Vector3f*, ::RaycastHit*, float, std::int32_t,
                                     std::int32_t)>
        s_Call("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector3&,OrvexEngine.Vector3&,"
               "OrvexEngine.RaycastHit&,System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)");
    return s_Call(AsNative(origin), AsNative(direction), AsNative(hitInfo), maxDistance, layerMask,
                  std::int32_t(queryTriggerInteraction));
}

Kestro::ArrayRef<RaycastHit> Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                               std::int32_t layerMask,
                                                               QueryTriggerInteraction queryTriggerInteraction)
{
    using physics_face_detail::AsNative;
    static Kestro::InternalCall<Kestro::Array*(const Vector3f*, const Vector3f*, float, std::int32_t, std::int32_t)>
        s_Call("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll(OrvexEngine.Vector3&,OrvexEngine.Vector3&,"
               "System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)");
    return Kestro::ArrayRef<RaycastHit>(
        s_Call(AsNative(origin), AsNative(direction), maxDistance, layerMask, std::int32_t(queryTriggerInteraction)));
}

void BoxCollider::set_size(Vector3 size)
{
    INTERNAL_set_size(size);
}

void BoxCollider::INTERNAL_set_size(Vector3& size)
{
    static Kestro::InternalCall<void(Kestro::Object*, const Vector3f*)> s_Call(
        "OrvexEngine.BoxCollider::INTERNAL_set_size(OrvexEngine.Vector3&)");
    s_Call(this, physics_face_detail::AsNative(size));
}
} // namespace OrvexEngine

#define ORVEX_ENGINE_PHYSICS_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::QueryTriggerInteraction, void, "QueryTriggerInteraction")
{
    using OrvexEngine::QueryTriggerInteraction;
    c.Value("UseGlobal", QueryTriggerInteraction::UseGlobal);
    c.Value("Ignore", QueryTriggerInteraction::Ignore);
    c.Value("Collide", QueryTriggerInteraction::Collide);
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::Physics, Kestro::Object, "Physics")
{
    using OrvexEngine::Physics;
    using OrvexEngine::QueryTriggerInteraction;
    using OrvexEngine::Ray;
    using OrvexEngine::RaycastHit;
    using OrvexEngine::Vector3;
    typedef Kestro::ArrayRef<RaycastHit> Hits;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<static_cast<bool (*)(Vector3, Vector3)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, float)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, float, std::int32_t)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&, float)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&, float, std::int32_t)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Vector3, Vector3, RaycastHit&, float, std::int32_t, QueryTriggerInteraction)>(
        &Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Ray, RaycastHit&)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Ray, RaycastHit&, float)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<bool (*)(Ray, RaycastHit&, float, std::int32_t)>(&Physics::Raycast)>("Raycast");
    c.Method<static_cast<Hits (*)(Ray)>(&Physics::RaycastAll)>("RaycastAll");
    c.Method<static_cast<Hits (*)(Ray, float)>(&Physics::RaycastAll)>("RaycastAll");
    c.Method<static_cast<Hits (*)(Ray, float, std::int32_t)>(&Physics::RaycastAll)>("RaycastAll");
    c.Method<static_cast<Hits (*)(Vector3, Vector3, float, std::int32_t)>(&Physics::RaycastAll)>("RaycastAll");
    c.Method<static_cast<Hits (*)(Vector3, Vector3, float, std::int32_t, QueryTriggerInteraction)>(
        &Physics::RaycastAll)>("RaycastAll");
    c.Method<&Physics::Internal_Raycast>("Internal_Raycast", kPrivate);
    c.Method<&Physics::INTERNAL_CALL_Internal_Raycast>("INTERNAL_CALL_Internal_Raycast", kPrivate);
    c.Method<&Physics::INTERNAL_CALL_RaycastAll>("INTERNAL_CALL_RaycastAll", kPrivate);
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::ContactPoint, void, "ContactPoint")
{
    using OrvexEngine::ContactPoint;
    c.Field("m_Point", &ContactPoint::m_Point, Kestro::kFieldPrivate);
    c.Field("m_Normal", &ContactPoint::m_Normal, Kestro::kFieldPrivate);
    c.Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID, Kestro::kFieldPrivate);
    c.Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID, Kestro::kFieldPrivate);
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::Collision, Kestro::Object, "Collision")
{
    using OrvexEngine::Collision;
    c.Field("m_Impulse", &Collision::m_Impulse, Kestro::kFieldPrivate);
    c.Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, Kestro::kFieldPrivate);
    c.Field("m_Rigidbody", &Collision::m_Rigidbody, Kestro::kFieldPrivate);
    c.Field("m_Collider", &Collision::m_Collider, Kestro::kFieldPrivate);
    c.Field("m_Contacts", &Collision::m_Contacts, Kestro::kFieldPrivate);
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::ControllerColliderHit, Kestro::Object, "ControllerColliderHit") {}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::BoxCollider, OrvexEngine::Collider, "BoxCollider")
{
    using OrvexEngine::BoxCollider;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&BoxCollider::set_size>("set_size");
    c.Method<&BoxCollider::INTERNAL_set_size>("INTERNAL_set_size", kPrivate);
}
#undef ORVEX_ENGINE_PHYSICS_CLASS
