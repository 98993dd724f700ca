/*
 * Connects script physics calls to the engine's colliders, rigidbodies and ray casts. Registration
 * ties call names to the functions here; the property functions resolve a script object to its
 * native one and read or change it, and native objects go back to scripts as wrappers. Scalars
 * travel by value, while vectors and bounds travel through pointers. A cached list of script
 * classes supplies the element type for ray cast arrays and is filled or dropped through
 * callbacks, and a factory given to the physics side builds script collision records from contact
 * reports.
 */
#include "Scripts/Engine/Physics/OrvexEnginePhysicsBindings.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SimulationEvents.h"
#include "Scripts/Engine/Core/Shapes.h"
#include "Scripts/Engine/Physics/Physics.h"

#include <cmath>
#include <cstring>

namespace orvex_engine_physics_bindings
{
constexpr const char kEngineAssembly[] = "OrvexEngine.dll";
// Directions no longer than this hit nothing.
constexpr float kMinimumDirectionLength = 0.00001F;

// Owned here, and null until the first fill and after each clear, so readers should go through
// GetPhysicsModuleClassListCached, which fills it on demand.
PhysicsModuleClassList* s_ClassList = nullptr;

void FillClassList()
{
    PhysicsModuleClassList* list = ORVEX_NEW_ALIGNED(PhysicsModuleClassList, kMemScriptManager, 16)();
    // Lookups made with GetScriptingClass may leave null in the list, which is why RaycastAll
    // tests raycastHit before using it.
    list->clothSphereColliderPair = GetScriptingClass(kEngineAssembly, "OrvexEngine", "ClothSphereColliderPair");
    list->collision = GetScriptingClassOrError(kEngineAssembly, "OrvexEngine", "Collision");
    list->contactPoint = GetScriptingClass(kEngineAssembly, "OrvexEngine", "ContactPoint");
    list->controllerColliderHit = GetScriptingClassOrError(kEngineAssembly, "OrvexEngine", "ControllerColliderHit");
    list->raycastHit = GetScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit");
    list->raycastHit2D = GetScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit2D");
    // The new list is complete before the old one is freed, and the old one is freed before the
    // pointer moves; clearing after the assignment would delete the list just built.
    ClearClassList();
    s_ClassList = list;
}

// Ends the life of references handed out by GetPhysicsModuleClassListCached. A second call in a
// row does nothing, because the pointer is null by then.
void ClearClassList()
{
    if (s_ClassList != nullptr)
        ORVEX_DELETE(s_ClassList, kMemScriptManager);
    s_ClassList = nullptr;
}

// The ray of the origin and direction, the direction normalised; false for a direction too short.
bool MakeRay(const Vector3f& origin, const Vector3f& direction, Ray& ray)
{
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    // Written as a negated greater-than so that a NaN length is rejected too; a plain
    // less-or-equal test would let it through. ray is left untouched in that case.
    if (!(length > kMinimumDirectionLength))
        return false;
    // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8).
    ray = Ray(origin, direction / length);
    return true;
}

bool Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hit,
                                            float maxDistance, std::int32_t layerMask, std::int32_t triggerMode)
{
    // Cleared before the early returns, so a refused direction or a missing manager leaves no
    // stale collider in the script's record.
    hit->collider = nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return false;
    if (!manager->Raycast(ray, maxDistance, *hit, layerMask, triggerMode))
        return false;
    // The script's record holds the collider's wrapper where the engine's holds the collider.
    ScriptingObjectPtr wrapper = GetScriptingWrapper(hit->collider);
    // Copied as raw bytes because the field is declared as a native collider pointer; from here on
    // no native code may follow hit->collider.
    std::memcpy(&hit->collider, &wrapper, sizeof(wrapper));
    return true;
}

// Returns null when the hit class is unknown or the array cannot be created, but an empty array
// when the direction is too short or there is no manager, so a cast that could not run looks like
// one without hits.
ScriptingArrayPtr Physics_INTERNAL_CALL_RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance,
                                                   std::int32_t layerMask, std::int32_t triggerMode)
{
    ScriptingClassPtr hitClass = GetPhysicsModuleClassListCached().raycastHit;
    if (hitClass == nullptr)
        return nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return ScriptingArrayNew(hitClass, 0);
    const dynamic_array<RaycastHit>& hits = manager->RaycastAll(ray, maxDistance, layerMask, triggerMode);
    ScriptingArrayPtr array = ScriptingArrayNew(hitClass, SInt32(hits.size()));
    if (array == nullptr)
        return nullptr;
    for (SInt32 i = 0; i < SInt32(hits.size()); ++i)
    {
        // The whole record is copied first and its collider replaced afterwards; the other way
        // round the copy would overwrite the wrapper.
        RaycastHit* element = ScriptingArrayElementAddress<RaycastHit>(array, i);
        *element = hits[i];
        // Taken from hits and not from element, whose collider field is about to hold the wrapper
        // instead.
        ScriptingObjectPtr wrapper = GetScriptingWrapper(hits[i].collider);
        std::memcpy(&element->collider, &wrapper, sizeof(wrapper));
    }
    return array;
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    // self is the script's wrapper; GetNative gives the engine object behind it, and the rigidbody
    // goes back as a wrapper again.
    Collider* collider = ScriptingReference<Collider>::GetNative(self);
    return GetScriptingWrapper(collider->GetRigidbody());
}

void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    *bounds = ScriptingReference<Collider>::GetNative(self)->GetBounds();
}

float Rigidbody_get_mass(ScriptingObjectPtr self)
{
    return ScriptingReference<Rigidbody>::GetNative(self)->GetMass();
}

void Rigidbody_set_mass(ScriptingObjectPtr self, float mass)
{
    // Noted before the change is made, as in the other property setters here.
    NotePictureChange("script setter");
    ScriptingReference<Rigidbody>::GetNative(self)->SetMass(mass);
}

void Rigidbody_INTERNAL_get_velocity(ScriptingObjectPtr self, Vector3f* velocity)
{
    *velocity = ScriptingReference<Rigidbody>::GetNative(self)->GetVelocity();
}

void Rigidbody_INTERNAL_set_velocity(ScriptingObjectPtr self, const Vector3f* velocity)
{
    NotePictureChange("script setter");
    ScriptingReference<Rigidbody>::GetNative(self)->SetVelocity(*velocity);
}

bool Rigidbody_get_isKinematic(ScriptingObjectPtr self)
{
    return ScriptingReference<Rigidbody>::GetNative(self)->GetIsKinematic();
}

void Rigidbody_set_isKinematic(ScriptingObjectPtr self, bool kinematic)
{
    NotePictureChange("script setter");
    ScriptingReference<Rigidbody>::GetNative(self)->SetIsKinematic(kinematic);
}

bool Rigidbody_get_useGravity(ScriptingObjectPtr self)
{
    return ScriptingReference<Rigidbody>::GetNative(self)->GetUseGravity();
}

void Rigidbody_set_useGravity(ScriptingObjectPtr self, bool useGravity)
{
    NotePictureChange("script setter");
    ScriptingReference<Rigidbody>::GetNative(self)->SetUseGravity(useGravity);
}

void Rigidbody_INTERNAL_CALL_MovePosition(ScriptingObjectPtr self, const Vector3f* position)
{
    ScriptingReference<Rigidbody>::GetNative(self)->MovePosition(*position);
}

void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* size)
{
    NotePictureChange("script setter");
    ScriptingReference<BoxCollider>::GetNative(self)->SetSize(*size);
}

// A collision message's record as its receiving side sees it.
Kestro::Object* CreateScriptCollision(const ContactReport& report)
{
    // view is local to this call, so everything the script record needs is copied or wrapped
    // before the return.
    CollisionView view;
    CollisionFromReport(report, view);
    auto* collision =
        static_cast<OrvexEngine::Collision*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::Collision*>()));
    collision->m_Impulse = OrvexEngine::Vector3{view.impulse.x, view.impulse.y, view.impulse.z};
    collision->m_RelativeVelocity =
        OrvexEngine::Vector3{view.relativeVelocity.x, view.relativeVelocity.y, view.relativeVelocity.z};
    collision->m_Rigidbody = static_cast<OrvexEngine::Rigidbody*>(GetScriptingWrapper(view.rigidbody));
    collision->m_Collider = static_cast<OrvexEngine::Collider*>(GetScriptingWrapper(view.collider));
    // Sized from the view up front, which keeps every SetAt index in range; a view without
    // contacts gives length 0.
    collision->m_Contacts = Kestro::ArrayRef<OrvexEngine::ContactPoint>::New(std::int32_t(view.contacts.size()));
    for (size_t i = 0; i < view.contacts.size(); ++i)
    {
        // A contact names its two colliders by instance ID, so no wrappers are made for them here.
        const CollisionContact& contact = view.contacts[i];
        collision->m_Contacts.SetAt(std::int32_t(i),
                                    OrvexEngine::ContactPoint{{contact.point.x, contact.point.y, contact.point.z},
                                                              {contact.normal.x, contact.normal.y, contact.normal.z},
                                                              contact.thisColliderInstanceID,
                                                              contact.otherColliderInstanceID});
    }
    return collision;
}

// The bool exists for its initialiser, which registers the two callbacks while the program's
// statics are being initialised.
const bool s_ClassCacheRegistered = RegisterScriptingClassCacheCallbacks(&FillClassList, &ClearClassList);
} // namespace orvex_engine_physics_bindings

// The reference points into the cached list and dies with the next fill or clear, so fetch it anew
// for each use and do not store it.
const PhysicsModuleClassList& GetPhysicsModuleClassListCached()
{
    using namespace orvex_engine_physics_bindings;
    if (s_ClassList == nullptr)
        FillClassList();
    return *s_ClassList;
}

void RegisterOrvexEnginePhysicsBindings()
{
    using namespace orvex_engine_physics_bindings;
    // Lets the physics side create script collisions through a function pointer, without knowing
    // the script types itself.
    SetScriptCollisionFactory(&CreateScriptCollision);
    // The names are the lookup keys and must match the class and method names on the script side
    // exactly.
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_INTERNAL_CALL_RaycastAll);
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                         &Physics_INTERNAL_CALL_Internal_Raycast);
    RegisterInternalCall("OrvexEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody);
    RegisterInternalCall("OrvexEngine.Collider::INTERNAL_get_bounds", &Collider_INTERNAL_get_bounds);
    RegisterInternalCall("OrvexEngine.BoxCollider::INTERNAL_set_size", &BoxCollider_INTERNAL_set_size);
    RegisterInternalCall("OrvexEngine.Rigidbody::get_mass", &Rigidbody_get_mass);
    RegisterInternalCall("OrvexEngine.Rigidbody::set_mass", &Rigidbody_set_mass);
    RegisterInternalCall("OrvexEngine.Rigidbody::INTERNAL_get_velocity", &Rigidbody_INTERNAL_get_velocity);
    RegisterInternalCall("OrvexEngine.Rigidbody::INTERNAL_set_velocity", &Rigidbody_INTERNAL_set_velocity);
    RegisterInternalCall("OrvexEngine.Rigidbody::get_isKinematic", &Rigidbody_get_isKinematic);
    RegisterInternalCall("OrvexEngine.Rigidbody::set_isKinematic", &Rigidbody_set_isKinematic);
    RegisterInternalCall("OrvexEngine.Rigidbody::get_useGravity", &Rigidbody_get_useGravity);
    RegisterInternalCall("OrvexEngine.Rigidbody::set_useGravity", &Rigidbody_set_useGravity);
    RegisterInternalCall("OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition", &Rigidbody_INTERNAL_CALL_MovePosition);
}
// Without this line the calls above would stay unregistered unless something else ran the
// function.
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEnginePhysicsBindings);
