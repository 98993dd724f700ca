#pragma once
// The engine side of what scripts create and destroy: scriptable objects (a script object backed
// by a script component without a game object) made by class, by class name or by the script
// language's own construction, and the destruction of engine objects from scripts, at once or
// after a delay. Main thread only.

#include "Runtime/Mono/ScriptingHandles.h"

class Object;

// A new scriptable object of the class the System.Type stands for: the engine object is created,
// bound to the class and, with callHooks, initialised and woken (Awake, OnEnable). Its script
// instance, or null for a null type.
ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr type, bool callHooks);
// The same for the script asset of the class name; null, with an error, when no script has the
// name, its class cannot be a scriptable object, or it has not been resolved.
ScriptingObjectPtr CreateScriptableObject(const char* className);
// Run by a scriptable object's script constructor: an object the engine made carries an instance
// ID already; one a script made with its own construction gets a warning and an engine object
// bound to it anyway.
void CheckScriptableObjectConstructed(ScriptingObjectPtr object);

// Destroys the object of the instance ID after the delay (seconds of game time), in the first
// fixed-step or Update pass that follows, or when the delayed calls are cleared. A delay of 0 or
// less disables at once a behaviour, or every behaviour of a game object and of its direct
// children. Refused outside play; an ID that names nothing does nothing.
void DestroyObjectDelayed(SInt32 instanceID, float delay);
// Destroys the object at once with the engine's rules (the player's services).
void DestroyObjectImmediate(Object* object);
