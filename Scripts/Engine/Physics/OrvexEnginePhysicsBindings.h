#pragma once
// The native side of the physics script classes' internal calls (OrvexEngine.Physics, Collider,
// BoxCollider) and the physics module's script classes. The 2D calls are the 2D face's
// (Scripts/Engine/Physics2D).

#include "Runtime/Objects/Scripting/ScriptingTypes.h"

// Script classes of the engine's script assembly that physics hands to scripts, found once after
// the script assemblies load (and on first use before that). "Collision" and
// "ControllerColliderHit" are logged when missing; the others stay null quietly.
struct PhysicsModuleClassList
{
    ScriptingClassPtr clothSphereColliderPair = nullptr;
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingClassPtr controllerColliderHit = nullptr;
    ScriptingClassPtr raycastHit = nullptr;
    ScriptingClassPtr raycastHit2D = nullptr;
};
const PhysicsModuleClassList& GetPhysicsModuleClassListCached();

namespace orvex_engine_physics_bindings
{
void FillClassList();
void ClearClassList();
}

// Registers the calls; the runtime start-up runs it (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEnginePhysicsBindings();
