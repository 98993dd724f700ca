/*
 * Turns script-side physics queries into the engine's internal calls, works out the derived
 * properties of the collision records, and describes these types to the script runtime. The
 * shorter ray overloads fill in defaults and pass on to longer ones, until a function whose name
 * starts with INTERNAL_CALL_ hands pointers to the engine through a call object bound by its
 * signature text. The collision records hold a body, a collider or both, and one shared helper
 * picks which of them answers for the transform and game object. The contact enumerator works on
 * the contact array of the record that made it. The class descriptions in the second half must
 * agree with the structs and signatures in the header, because scripts reach the code by the names
 * given there.
 */
#include "Scripts/Engine/Physics/Physics.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IRaycast.h"

#include <cmath>
#include <limits>

namespace OrvexEngine
{
namespace physics_face_detail
{
// Serves as the default ray length and, in both signs, as the open depth range of the 2D ray.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The calls take the engine's vector and hit record, which Vector3 and RaycastHit are laid out as.
Vector3f* AsNative(Vector3& v)
{
    // The assertion compares sizes alone, so the order and type of the components have to be kept
    // equal by hand when either vector type changes.
    static_assert(sizeof(Vector3f) == sizeof(Vector3));
    return reinterpret_cast<Vector3f*>(&v);
}

::RaycastHit* AsNative(RaycastHit& hit)
{
    // Inside this namespace a plain RaycastHit is the script struct, and the leading :: selects
    // the engine's record. The two must stay equal in size, and the engine's collider must stay at
    // byte 40; moving a member in front of it stops the build here instead of letting the engine
    // write through a wrong layout.
    static_assert(sizeof(::RaycastHit) == sizeof(RaycastHit) && offsetof(::RaycastHit, collider) == 40);
    return reinterpret_cast<::RaycastHit*>(&hit);
}
} // namespace physics_face_detail

// The float and the integer arguments select the four-argument overload without a hit record,
// which does the work for all three overloads that return just a yes or no.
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
    // The internal call writes a hit record in any case, so callers who did not ask for one get
    // this scratch record, which is dropped on return.
    RaycastHit hit{};
    return Internal_Raycast(origin, direction, hit, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

// Resolves in two steps: to the overload with distance and mask, and from there to
// Internal_Raycast with UseGlobal. A change to the defaults therefore belongs in the shared
// constants, not in the single overloads.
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

// This is the one single-hit overload that lets the caller decide about triggers; the others end
// up with UseGlobal.
bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, std::int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// The ray is split into its origin and direction and joins the vector overloads, so a ray and the
// same two vectors give the same query.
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

// The ray forms of RaycastAll lead through each other to the vector form, which goes straight to
// its internal call; there is no counterpart of Internal_Raycast in between.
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

// Takes the trigger choice from the caller, where the shorter forms settle on UseGlobal.
Kestro::ArrayRef<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                                 std::int32_t layerMask,
                                                 QueryTriggerInteraction queryTriggerInteraction)
{
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

// The vectors arrive by value, which gives the next function named objects to bind its non-const
// references to and keeps the caller's own vectors out of the engine's reach. The hit record stays
// a reference all the way, so the engine's result lands in the caller's variable.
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
    // The call object is a function-local static, built the first time control gets here and
    // reused afterwards. The template signature and the text describe the same parameters in two
    // notations: a Vector3& in the text is a const Vector3f* in the template, and the enum is an
    // Int32. Changing a parameter means changing both, as well as the native side registered under
    // that text.
    static Kestro::InternalCall<bool(const Vector3f*, const Vector3f*, ::RaycastHit*, float, std::int32_t,
                                     std::int32_t)>
        s_Call("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector3&,OrvexEngine.Vector3&,"
               "OrvexEngine.RaycastHit&,System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)");
    // A scoped enum does not convert by itself, so it is cast to the integer the engine takes;
    // Collide, for example, is passed as 2.
    return s_Call(AsNative(origin), AsNative(direction), AsNative(hitInfo), maxDistance, layerMask,
                  std::int32_t(queryTriggerInteraction));
}

Kestro::ArrayRef<RaycastHit> Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                               std::int32_t layerMask,
                                                               QueryTriggerInteraction queryTriggerInteraction)
{
    using physics_face_detail::AsNative;
    // The engine returns an untyped script array. Wrapping it in ArrayRef below states that its
    // elements are RaycastHit records, which nothing checks at this point.
    static Kestro::InternalCall<Kestro::Array*(const Vector3f*, const Vector3f*, float, std::int32_t, std::int32_t)>
        s_Call("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll(OrvexEngine.Vector3&,OrvexEngine.Vector3&,"
               "System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)");
    return Kestro::ArrayRef<RaycastHit>(
        s_Call(AsNative(origin), AsNative(direction), maxDistance, layerMask, std::int32_t(queryTriggerInteraction)));
}

// The depth limits default to minus and plus infinity, so every finite depth lies between them.
RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask)
{
    return Raycast(origin, direction, distance, layerMask, -physics_face_detail::kInfinity,
                   physics_face_detail::kInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, std::int32_t layerMask,
                                float minDepth, float maxDepth)
{
    // The internal call returns nothing, so the record is the sole sign of a hit. It must be
    // zeroed first, because a miss does not touch it and the zeros are what the caller then sees.
    RaycastHit2D hit{};
    INTERNAL_CALL_Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

// The parameter is a copy of the ray, so the reference handed on refers to this copy and not to
// the caller's ray.
Kestro::ArrayRef<RaycastHit2D> Physics2D::GetRayIntersectionAll(Ray ray, float distance, std::int32_t layerMask)
{
    return INTERNAL_CALL_GetRayIntersectionAll(ray, distance, layerMask);
}

void Physics2D::INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance,
                                               std::int32_t layerMask, float minDepth, float maxDepth,
                                               RaycastHit2D& hit)
{
    // The 2D call takes the script-side vector and hit types as they are, so no AsNative
    // conversion is needed here. Its hit parameter comes last, after the depth limits, unlike in
    // the 3D call.
    static Kestro::InternalCall<void(Vector2*, Vector2*, float, std::int32_t, float, float, RaycastHit2D*)> s_Call(
        "OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector2&,OrvexEngine.Vector2&,"
        "System.Single,System.Int32,System.Single,System.Single,OrvexEngine.RaycastHit2D&)");
    s_Call(&origin, &direction, distance, layerMask, minDepth, maxDepth, &hit);
}

Kestro::ArrayRef<RaycastHit2D> Physics2D::INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance,
                                                                              std::int32_t layerMask)
{
    // The ray crosses as one struct by reference, whereas the 3D calls pass origin and direction
    // separately.
    static Kestro::InternalCall<Kestro::Array*(Ray&, float, std::int32_t)> s_Call(
        "OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(OrvexEngine.Ray&,System.Single,System.Int32)");
    return Kestro::ArrayRef<RaycastHit2D>(s_Call(ray, distance, layerMask));
}

namespace physics_face_detail
{
// The rigid body while it exists, else the collider; the null-reference error when neither is set.
Component* BodyElseCollider(Component* body, Component* collider)
{
    // The engine's own inequality is used instead of a pointer test, because the body has to exist
    // still and not merely be referenced. With a destroyed body and a collider set, the collider
    // is returned.
    if (OrvexEngine::Object::op_Inequality(body, nullptr))
        return body;
    // The collider is compared as a plain pointer, so a non-null reference is returned without
    // asking whether its object still exists. Callers may use the result without a null test of
    // their own.
    if (collider == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("");
    return collider;
}
} // namespace physics_face_detail

Transform* Collision::get_transform()
{
    return physics_face_detail::BodyElseCollider(m_Rigidbody, m_Collider)->get_transform();
}

GameObject* Collision::get_gameObject()
{
    return physics_face_detail::BodyElseCollider(m_Rigidbody, m_Collider)->get_gameObject();
}

// Follows the same preference as the transform and game object but raises nothing: with neither
// body nor collider set, the result is null.
Component* Collision::get_other()
{
    // Rigidbody and Collider pointers have no common type that the conditional could deduce, so
    // one arm is cast to Component* and the other converts to it.
    return OrvexEngine::Object::op_Inequality(m_Rigidbody, nullptr) ? static_cast<Component*>(m_Rigidbody) : m_Collider;
}

// Each call makes a new enumerator, so several loops over the same collision do not disturb each
// other's position.
Kestro::IEnumerator* Collision::GetEnumerator()
{
    if (!m_Contacts)
        Kestro::Raise<Kestro::NullReferenceException>("");
    auto* enumerator = static_cast<ContactEnumerator*>(Kestro::Object::New(Kestro::ClassOf<ContactEnumerator*>()));
    // The enumerator shares the record's array rather than copying it, so later changes to the
    // elements show up in the enumeration.
    enumerator->m_Contacts = m_Contacts;
    // The position starts before the first contact. Starting at 0 would make the first MoveNext
    // step to 1 and skip contact 0.
    enumerator->m_Index = -1;
    // ContactEnumerator implements IEnumerator in its class description below and not as a C++
    // base, so the interface pointer is obtained through ScriptReference instead of a cast.
    return Kestro::ScriptReference<Kestro::IEnumerator*>::FromObject(enumerator);
}

bool ContactEnumerator::MoveNext()
{
    // With two contacts the index goes from -1 to 0, 1 and 2, and the results are true, true,
    // false. The test keeps it at the length from then on, so further calls keep returning false
    // and cannot run the index up. With an empty array the first call moves to 0 and returns
    // false.
    if (m_Index < m_Contacts.Length())
        ++m_Index;
    return m_Index < m_Contacts.Length();
}

Kestro::Object* ContactEnumerator::get_Current()
{
    // Catches both ends: -1 before the first MoveNext or after Reset, and the array's length once
    // MoveNext has returned false.
    if (m_Index < 0 || m_Index >= m_Contacts.Length())
        Kestro::Raise<Kestro::InvalidOperationException>("The enumeration has not started or has finished.");
    // The contact is copied out of the array and the copy is boxed, so each read of the property
    // gives a separate box that is not tied to the array element.
    const ContactPoint contact = m_Contacts.GetAt(m_Index);
    return Kestro::Box(Kestro::ClassOf<ContactPoint>(), &contact);
}

// Rigidbody2D and Collider2D are passed as Component pointers, which lets the 3D and 2D records
// share one helper.
Transform* Collision2D::get_transform()
{
    return physics_face_detail::BodyElseCollider(m_Rigidbody, m_Collider)->get_transform();
}

GameObject* Collision2D::get_gameObject()
{
    return physics_face_detail::BodyElseCollider(m_Rigidbody, m_Collider)->get_gameObject();
}

Rigidbody* ControllerColliderHit::get_rigidbody()
{
    // Passing no body makes the helper a null check on the collider. The cast back to Collider is
    // valid because m_Collider is then the only thing the helper can return.
    return static_cast<Collider*>(physics_face_detail::BodyElseCollider(nullptr, m_Collider))->get_attachedRigidbody();
}

// This record keeps no body of its own, so the game object is the collider's even if that collider
// is attached to a body elsewhere in the hierarchy.
GameObject* ControllerColliderHit::get_gameObject()
{
    return physics_face_detail::BodyElseCollider(nullptr, m_Collider)->get_gameObject();
}

Transform* ControllerColliderHit::get_transform()
{
    return physics_face_detail::BodyElseCollider(nullptr, m_Collider)->get_transform();
}

// The by-value parameter provides the named object that the reference parameter of the internal
// call needs.
void BoxCollider::set_size(Vector3 size)
{
    INTERNAL_set_size(size);
}

void BoxCollider::INTERNAL_set_size(Vector3& size)
{
    // For an instance method the object itself goes first in the native signature, while the text
    // lists just the declared parameter.
    static Kestro::InternalCall<void(Kestro::Object*, const Vector3f*)> s_Call(
        "OrvexEngine.BoxCollider::INTERNAL_set_size(OrvexEngine.Vector3&)");
    s_Call(this, physics_face_detail::AsNative(size));
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the descriptions below; the braces after each use form the
// body, in which c is the class being described. Value types and the enum give void as their base,
// and script classes give Kestro::Object or their parent class.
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
    // These steps are public in the C++ struct but are described to scripts as private, so the
    // flag has to be given explicitly for each of them.
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    // The cast names one overload, since the address of an overloaded function is ambiguous as a
    // template argument. A signature here that no longer matches the header fails to compile. The
    // overloads share a script name and are told apart by their parameters.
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

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::Physics2D, Kestro::Object, "Physics2D")
{
    using OrvexEngine::Physics2D;
    using OrvexEngine::RaycastHit2D;
    using OrvexEngine::Vector2;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, std::int32_t)>(&Physics2D::Raycast)>("Raycast");
    c.Method<static_cast<RaycastHit2D (*)(Vector2, Vector2, float, std::int32_t, float, float)>(&Physics2D::Raycast)>(
        "Raycast");
    // This function has a single signature, so its address needs no cast.
    c.Method<&Physics2D::GetRayIntersectionAll>("GetRayIntersectionAll");
    c.Method<&Physics2D::INTERNAL_CALL_Internal_Raycast>("INTERNAL_CALL_Internal_Raycast", kPrivate);
    c.Method<&Physics2D::INTERNAL_CALL_GetRayIntersectionAll>("INTERNAL_CALL_GetRayIntersectionAll", kPrivate);
}

// ContactEnumerator boxes contacts with this class, so its description is needed for enumeration
// as well as for the contact arrays. The two instance IDs are described as fields but have no
// getter.
ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::ContactPoint, void, "ContactPoint")
{
    using OrvexEngine::ContactPoint;
    c.Field("m_Point", &ContactPoint::m_Point, Kestro::kFieldPrivate);
    c.Field("m_Normal", &ContactPoint::m_Normal, Kestro::kFieldPrivate);
    c.Field("m_ThisColliderInstanceID", &ContactPoint::m_ThisColliderInstanceID, Kestro::kFieldPrivate);
    c.Field("m_OtherColliderInstanceID", &ContactPoint::m_OtherColliderInstanceID, Kestro::kFieldPrivate);
    c.Method<&ContactPoint::get_point>("get_point");
    c.Method<&ContactPoint::get_normal>("get_normal");
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::ContactPoint2D, void, "ContactPoint2D")
{
    using OrvexEngine::ContactPoint2D;
    c.Field("m_Point", &ContactPoint2D::m_Point, Kestro::kFieldPrivate);
    c.Field("m_Normal", &ContactPoint2D::m_Normal, Kestro::kFieldPrivate);
    // The 2D contact holds references to its colliders and offers getters for them, where the 3D
    // contact stores instance IDs.
    c.Field("m_Collider", &ContactPoint2D::m_Collider, Kestro::kFieldPrivate);
    c.Field("m_OtherCollider", &ContactPoint2D::m_OtherCollider, Kestro::kFieldPrivate);
    c.Method<&ContactPoint2D::get_point>("get_point");
    c.Method<&ContactPoint2D::get_normal>("get_normal");
    c.Method<&ContactPoint2D::get_collider>("get_collider");
    c.Method<&ContactPoint2D::get_otherCollider>("get_otherCollider");
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::ContactEnumerator, Kestro::Object, "ContactEnumerator")
{
    using OrvexEngine::ContactEnumerator;
    // Calls made through IEnumerator reach these methods by virtual dispatch, so they are marked
    // virtual in addition to public.
    constexpr std::uint16_t kInterface = Kestro::kMethodPublic | Kestro::kMethodVirtual;
    c.Implements<Kestro::IEnumerator>();
    c.Field("m_Contacts", &ContactEnumerator::m_Contacts, Kestro::kFieldPrivate);
    c.Field("m_Index", &ContactEnumerator::m_Index, Kestro::kFieldPrivate);
    c.Method<&ContactEnumerator::MoveNext>("MoveNext", kInterface);
    c.Method<&ContactEnumerator::get_Current>("get_Current", kInterface);
    c.Method<&ContactEnumerator::Reset>("Reset", kInterface);
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::Collision, Kestro::Object, "Collision")
{
    using OrvexEngine::Collision;
    c.Field("m_Impulse", &Collision::m_Impulse, Kestro::kFieldPrivate);
    c.Field("m_RelativeVelocity", &Collision::m_RelativeVelocity, Kestro::kFieldPrivate);
    c.Field("m_Rigidbody", &Collision::m_Rigidbody, Kestro::kFieldPrivate);
    c.Field("m_Collider", &Collision::m_Collider, Kestro::kFieldPrivate);
    c.Field("m_Contacts", &Collision::m_Contacts, Kestro::kFieldPrivate);
    c.Method<&Collision::get_relativeVelocity>("get_relativeVelocity");
    c.Method<&Collision::get_rigidbody>("get_rigidbody");
    c.Method<&Collision::get_collider>("get_collider");
    c.Method<&Collision::get_transform>("get_transform");
    c.Method<&Collision::get_gameObject>("get_gameObject");
    c.Method<&Collision::get_contacts>("get_contacts");
    // Marked virtual, unlike the record's plain getters.
    c.Method<&Collision::GetEnumerator>("GetEnumerator", Kestro::kMethodPublic | Kestro::kMethodVirtual);
    c.Method<&Collision::get_impulse>("get_impulse");
    c.Method<&Collision::get_velocityOfImpact>("get_velocityOfImpact");
    c.Method<&Collision::get_forceTotal>("get_forceTotal");
    c.Method<&Collision::get_other>("get_other");
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::Collision2D, Kestro::Object, "Collision2D")
{
    using OrvexEngine::Collision2D;
    c.Field("m_Rigidbody", &Collision2D::m_Rigidbody, Kestro::kFieldPrivate);
    c.Field("m_Collider", &Collision2D::m_Collider, Kestro::kFieldPrivate);
    // The contacts are an untyped array here, so code that reads them must supply the element type
    // itself; the 3D record uses a typed ArrayRef.
    c.Field("m_Contacts", &Collision2D::m_Contacts, Kestro::kFieldPrivate);
    c.Field("m_RelativeVelocity", &Collision2D::m_RelativeVelocity, Kestro::kFieldPrivate);
    c.Field("m_Enabled", &Collision2D::m_Enabled, Kestro::kFieldPrivate);
    c.Method<&Collision2D::get_enabled>("get_enabled");
    c.Method<&Collision2D::get_rigidbody>("get_rigidbody");
    c.Method<&Collision2D::get_collider>("get_collider");
    c.Method<&Collision2D::get_contacts>("get_contacts");
    c.Method<&Collision2D::get_relativeVelocity>("get_relativeVelocity");
    c.Method<&Collision2D::get_transform>("get_transform");
    c.Method<&Collision2D::get_gameObject>("get_gameObject");
}

ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::ControllerColliderHit, Kestro::Object, "ControllerColliderHit")
{
    using OrvexEngine::ControllerColliderHit;
    // The fields of this record carry assembly visibility, while those of the collision records
    // above are private.
    c.Field("m_Controller", &ControllerColliderHit::m_Controller, Kestro::kFieldAssembly);
    c.Field("m_Collider", &ControllerColliderHit::m_Collider, Kestro::kFieldAssembly);
    c.Field("m_Point", &ControllerColliderHit::m_Point, Kestro::kFieldAssembly);
    c.Field("m_Normal", &ControllerColliderHit::m_Normal, Kestro::kFieldAssembly);
    c.Field("m_MoveDirection", &ControllerColliderHit::m_MoveDirection, Kestro::kFieldAssembly);
    c.Field("m_MoveLength", &ControllerColliderHit::m_MoveLength, Kestro::kFieldAssembly);
    // Stored as a 32-bit integer but offered to scripts as a bool: set_push stores 1 or 0, and
    // get_push reports any non-zero value as true.
    c.Field("m_Push", &ControllerColliderHit::m_Push, Kestro::kFieldAssembly);
    c.Method<&ControllerColliderHit::get_controller>("get_controller");
    c.Method<&ControllerColliderHit::get_collider>("get_collider");
    c.Method<&ControllerColliderHit::get_rigidbody>("get_rigidbody");
    c.Method<&ControllerColliderHit::get_gameObject>("get_gameObject");
    c.Method<&ControllerColliderHit::get_transform>("get_transform");
    c.Method<&ControllerColliderHit::get_point>("get_point");
    c.Method<&ControllerColliderHit::get_normal>("get_normal");
    c.Method<&ControllerColliderHit::get_moveDirection>("get_moveDirection");
    c.Method<&ControllerColliderHit::get_moveLength>("get_moveLength");
    c.Method<&ControllerColliderHit::get_push>("get_push");
    c.Method<&ControllerColliderHit::set_push>("set_push");
}

// The base is Collider, so a box inherits what the core face describes for colliders and adds the
// setter for its size.
ORVEX_ENGINE_PHYSICS_CLASS(OrvexEngine::BoxCollider, OrvexEngine::Collider, "BoxCollider")
{
    using OrvexEngine::BoxCollider;
    constexpr std::uint16_t kPrivate = Kestro::kMethodPrivate | Kestro::kMethodHideBySig;
    c.Method<&BoxCollider::set_size>("set_size");
    c.Method<&BoxCollider::INTERNAL_set_size>("INTERNAL_set_size", kPrivate);
}
#undef ORVEX_ENGINE_PHYSICS_CLASS
