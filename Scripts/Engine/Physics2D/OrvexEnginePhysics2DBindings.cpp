/*
 * Carries 2D physics calls from scripts to the engine and turns the engine's hits and contact
 * records into script objects. Incoming vectors and rays are converted to engine types, the query
 * runs, and each hit is copied back with the collider replaced by its script wrapper. Collision
 * records take another way: a converter registered for collision messages passes them to
 * CreateCollision2D. The calls that build arrays or collision objects take their script classes
 * from one shared table, which is filled on demand and dropped or rebuilt with the script class
 * tables.
 */
#include "Scripts/Engine/Physics2D/OrvexEnginePhysics2DBindings.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Physics/Physics.h"

#include <cstddef>
#include <cstring>

namespace orvex_engine_physics2d_bindings
{
constexpr const char kEngineAssembly[] = "OrvexEngine.dll";

// Owned here and null while no table is loaded. FillClasses and ClearClasses are the only places
// that change it.
Physics2DScriptClasses* s_Classes = nullptr;

void ClearClasses()
{
    if (s_Classes != nullptr)
        ORVEX_DELETE(s_Classes, kMemScriptManager);
    // Reset to null so that the next GetPhysics2DScriptClasses call fills a new table instead of
    // reading the freed one.
    s_Classes = nullptr;
}

void FillClasses()
{
    Physics2DScriptClasses* classes = ORVEX_NEW_ALIGNED(Physics2DScriptClasses, kMemScriptManager, 16)();
    classes->collision2D = GetScriptingClassOrError(kEngineAssembly, "OrvexEngine", "Collision2D");
    classes->contactPoint2D = GetScriptingClass(kEngineAssembly, "OrvexEngine", "ContactPoint2D");
    classes->raycastHit2D = GetScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit2D");
    // The old table goes only after the new one is complete, so a repeated fill does not leak.
    // ClearClasses also nulls the pointer, so the assignment has to follow it.
    ClearClasses();
    s_Classes = classes;
}

// The script hit is the engine's with the collider's wrapper in the collider's place.
static_assert(sizeof(OrvexEngine::RaycastHit2D) == sizeof(RaycastHit2D) &&
              offsetof(OrvexEngine::RaycastHit2D, m_Collider) == offsetof(RaycastHit2D, collider));

// Everything ahead of the collider is copied as one block of bytes, so those fields must keep the
// same order and types in both structs. The collider is set apart because the engine's pointer
// means nothing to a script.
void CopyHit(const RaycastHit2D& hit, OrvexEngine::RaycastHit2D& target)
{
    std::memcpy(&target, &hit, offsetof(RaycastHit2D, collider));
    target.m_Collider = static_cast<OrvexEngine::Collider2D*>(GetScriptingWrapper(hit.collider));
}

void Physics2D_INTERNAL_CALL_Internal_Raycast(OrvexEngine::Vector2* origin, OrvexEngine::Vector2* direction,
                                              float distance, std::int32_t layerMask, float minDepth, float maxDepth,
                                              OrvexEngine::RaycastHit2D* hit)
{
    const Vector2f from(origin->x, origin->y);
    const Vector2f towards(direction->x, direction->y);
    RaycastHit2D found;
    // Room for one hit is passed, so the result is 0 or 1. On a miss the script's record is not
    // touched: it keeps what the caller put there, and a caller that wants an empty hit must pass
    // a zeroed one.
    if (Raycast2D(from, towards, distance, layerMask, minDepth, maxDepth, &found, 1) == 1)
        CopyHit(found, *hit);
}

Kestro::Array* Physics2D_INTERNAL_CALL_GetRayIntersectionAll(OrvexEngine::Ray& ray, float distance,
                                                             std::int32_t layerMask)
{
    ScriptingClassPtr hitClass = GetPhysics2DScriptClasses().raycastHit2D;
    if (hitClass == nullptr)
        return nullptr;
    const ::Ray native(Vector3f(ray.m_Origin.x, ray.m_Origin.y, ray.m_Origin.z),
                       Vector3f(ray.m_Direction.x, ray.m_Direction.y, ray.m_Direction.z));
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll2D(native, distance, layerMask, hits);
    // No hits give an array of length 0. Null is returned only when the hit class is missing or
    // the array could not be made.
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, SInt32(hits.size()));
    if (array == nullptr)
        return nullptr;
    // The elements are structs stored inside the array, so each hit is written straight into its
    // slot, with no object made per hit.
    for (SInt32 i = 0; i < SInt32(hits.size()); ++i)
        CopyHit(hits[i], *ScriptingArrayElementAddress<OrvexEngine::RaycastHit2D>(array, i));
    return array;
}

ScriptingObjectPtr Collider2D_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Object* native = self != nullptr ? ScriptingObjectGetCachedPtr(self) : nullptr;
    // A null self, a wrapper whose engine object is gone and an object of another class all end in
    // the same exception. The cast below relies on the raise not returning.
    if (native == nullptr || !IsDerivedFromClassID(native->GetClassID(), ClassID(Collider2D)))
        RaiseNullExceptionForObject(self);
    return GetScriptingWrapper(static_cast<Collider2D*>(native)->GetAttachedRigidbody(1));
}

// Collision messages carry the contact record; scripts get a Collision2D of it.
ScriptingObjectPtr ConvertCollision2D(const void* record)
{
    // The message system passes records untyped, so this may be registered only for messages whose
    // record is a ContactRecord2D.
    return CreateCollision2D(*static_cast<const ContactRecord2D*>(record));
}

// Registered during static initialisation, so the callbacks are known before the script classes
// are first loaded. The order is fill, then clear.
const bool s_ClassCacheRegistered = RegisterScriptingClassCacheCallbacks(&FillClasses, &ClearClasses);
} // namespace orvex_engine_physics2d_bindings

// The reference stays good only until the table is next cleared or refilled, so callers should
// fetch it anew and not store it.
const Physics2DScriptClasses& GetPhysics2DScriptClasses()
{
    using namespace orvex_engine_physics2d_bindings;
    if (s_Classes == nullptr)
        FillClasses();
    return *s_Classes;
}

ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& record)
{
    using namespace orvex_engine_physics2d_bindings;
    const Physics2DScriptClasses& classes = GetPhysics2DScriptClasses();
    if (classes.collision2D == nullptr)
        return nullptr;
    // The view has already settled which side is the other one, with normal and velocity signed to
    // match, so nothing below looks at the flipped byte.
    const Collision2DView view = ViewCollision2D(record);
    ScriptingObjectPtr object = ScriptingObjectNew(classes.collision2D);
    if (object == nullptr)
        return nullptr;
    OrvexEngine::Collision2D& collision = *static_cast<OrvexEngine::Collision2D*>(object);
    collision.m_Rigidbody = static_cast<OrvexEngine::Rigidbody2D*>(GetScriptingWrapper(view.rigidbody));
    ScriptingObjectPtr collider = GetScriptingWrapper(view.collider);
    ScriptingObjectPtr other = GetScriptingWrapper(view.otherCollider);
    collision.m_Collider = static_cast<OrvexEngine::Collider2D*>(collider);
    collision.m_RelativeVelocity = OrvexEngine::Vector2{view.relativeVelocity.x, view.relativeVelocity.y};
    collision.m_Enabled = view.enabled;
    collision.m_Contacts = nullptr;
    if (classes.contactPoint2D != nullptr)
    {
        ScriptingArrayPtr contacts = ScriptingArrayNew(classes.contactPoint2D, view.pointCount);
        // The null test sits in the loop condition, so a failed array skips the copying and
        // m_Contacts ends up null. The points share one normal and one pair of colliders: two
        // points give two entries that differ only in position.
        for (int i = 0; contacts != nullptr && i < view.pointCount; ++i)
            *ScriptingArrayElementAddress<OrvexEngine::ContactPoint2D>(contacts, i) = OrvexEngine::ContactPoint2D{
                OrvexEngine::Vector2{view.points[i].x, view.points[i].y},
                OrvexEngine::Vector2{view.normal.x, view.normal.y}, static_cast<OrvexEngine::Collider2D*>(collider),
                static_cast<OrvexEngine::Collider2D*>(other)};
        collision.m_Contacts = contacts;
    }
    return object;
}

void RegisterOrvexEnginePhysics2DBindings()
{
    using namespace orvex_engine_physics2d_bindings;
    // Calls are registered by class and method name without a parameter list, so overloads of one
    // name could not be told apart here.
    RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast",
                         &Physics2D_INTERNAL_CALL_Internal_Raycast);
    RegisterInternalCall("OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                         &Physics2D_INTERNAL_CALL_GetRayIntersectionAll);
    RegisterInternalCall("OrvexEngine.Collider2D::get_attachedRigidbody", &Collider2D_get_attachedRigidbody);
    SetMessageRecordConverter(kCollision2DMessageParameter, &ConvertCollision2D);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEnginePhysics2DBindings);
