#include "Scripts/Engine/Physics/OrvexEnginePhysicsBindings.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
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
#include "Scripts/Engine/Core/Shapes.h"

#include <cmath>
#include <cstring>

namespace orvex_engine_physics_bindings
{
constexpr const char kEngineAssembly[] = "OrvexEngine.dll";
// Directions no longer than this hit nothing.
constexpr float kMinimumDirectionLength = 0.00001F;

PhysicsModuleClassList* s_ClassList = nullptr;

void FillClassList()
{
    PhysicsModuleClassList* list = ORVEX_NEW_ALIGNED(PhysicsModuleClassList, kMemScriptManager, 16)();
    list->clothSphereColliderPair = GetScriptingClass(kEngineAssembly, "OrvexEngine", "ClothSphereColliderPair");
    list->collision = GetScriptingClassOrError(kEngineAssembly, "OrvexEngine", "Collision");
    list->contactPoint = GetScriptingClass(kEngineAssembly, "OrvexEngine", "ContactPoint");
    list->controllerColliderHit = GetScriptingClassOrError(kEngineAssembly, "OrvexEngine", "ControllerColliderHit");
    list->raycastHit = GetScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit");
    list->raycastHit2D = GetScriptingClass(kEngineAssembly, "OrvexEngine", "RaycastHit2D");
    ClearClassList();
    s_ClassList = list;
}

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
    if (!(length > kMinimumDirectionLength))
        return false;
    ray = Ray(origin, direction / length);
    return true;
}

bool Physics_INTERNAL_CALL_Internal_Raycast(const Vector3f* origin, const Vector3f* direction, RaycastHit* hit,
                                            float maxDistance, std::int32_t layerMask, std::int32_t triggerMode)
{
    hit->collider = nullptr;
    Ray ray;
    PhysicsManager* manager = GetPhysicsManagerIfExists();
    if (!MakeRay(*origin, *direction, ray) || manager == nullptr)
        return false;
    if (!manager->Raycast(ray, maxDistance, *hit, layerMask, triggerMode))
        return false;
    // The script's record holds the collider's wrapper where the engine's holds the collider.
    ScriptingObjectPtr wrapper = GetScriptingWrapper(hit->collider);
    std::memcpy(&hit->collider, &wrapper, sizeof(wrapper));
    return true;
}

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
        RaycastHit* element = ScriptingArrayElementAddress<RaycastHit>(array, i);
        *element = hits[i];
        ScriptingObjectPtr wrapper = GetScriptingWrapper(hits[i].collider);
        std::memcpy(&element->collider, &wrapper, sizeof(wrapper));
    }
    return array;
}

ScriptingObjectPtr Collider_get_attachedRigidbody(ScriptingObjectPtr self)
{
    Collider* collider = ScriptingReference<Collider>::GetNative(self);
    return GetScriptingWrapper(collider->GetRigidbody());
}

void Collider_INTERNAL_get_bounds(ScriptingObjectPtr self, AABB* bounds)
{
    *bounds = ScriptingReference<Collider>::GetNative(self)->GetBounds();
}

void BoxCollider_INTERNAL_set_size(ScriptingObjectPtr self, const Vector3f* size)
{
    ScriptingReference<BoxCollider>::GetNative(self)->SetSize(*size);
}

const bool s_ClassCacheRegistered = RegisterScriptingClassCacheCallbacks(&FillClassList, &ClearClassList);
} // namespace orvex_engine_physics_bindings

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
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_INTERNAL_CALL_RaycastAll);
    RegisterInternalCall("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast",
                         &Physics_INTERNAL_CALL_Internal_Raycast);
    RegisterInternalCall("OrvexEngine.Collider::get_attachedRigidbody", &Collider_get_attachedRigidbody);
    RegisterInternalCall("OrvexEngine.Collider::INTERNAL_get_bounds", &Collider_INTERNAL_get_bounds);
    RegisterInternalCall("OrvexEngine.BoxCollider::INTERNAL_set_size", &BoxCollider_INTERNAL_set_size);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEnginePhysicsBindings);
