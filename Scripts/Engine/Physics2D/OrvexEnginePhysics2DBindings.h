#pragma once
// The native side of the 2D physics script calls (OrvexEngine.Physics2D's rays, Collider2D's
// attached rigidbody) and the 2D script classes that contact and query records become.
//
//   ScriptingObjectPtr collision = CreateCollision2D(record);   // what "OnCollisionEnter2D" hands scripts

#include "Runtime/Objects/Scripting/ScriptingTypes.h"

struct ContactRecord2D;

// The script classes Collision2D, ContactPoint2D and RaycastHit2D of "OrvexEngine.dll", filled on
// first use and again whenever the script class tables are; a missing Collision2D is logged,
// the others stay empty quietly.
struct Physics2DScriptClasses
{
    ScriptingClassPtr collision2D = nullptr;
    ScriptingClassPtr contactPoint2D = nullptr;
    ScriptingClassPtr raycastHit2D = nullptr;
};
const Physics2DScriptClasses& GetPhysics2DScriptClasses();

// A new script Collision2D of the record, seen from the side its flipped byte names, with one
// ContactPoint2D per manifold point; null without the script class (the contacts null without
// theirs).
ScriptingObjectPtr CreateCollision2D(const ContactRecord2D& record);

// Registers the calls and the conversion of collision records for script message methods; the runtime start-up runs it
// (ORVEX_REGISTER_INTERNAL_CALLS in the bindings file).
void RegisterOrvexEnginePhysics2DBindings();
