#pragma once
// The engine side of the script API's component lookups (GetComponent and its forms, in children,
// in parent, into a list) and of the name-based messages of game objects (SendMessage,
// BroadcastMessage, SendMessageUpwards). The script-facing GameObject and Component classes fill
// a ComponentSearchRecord or pass the name and hand the result back to the script caller.
//
// A requested type is matched as one of three kinds: an engine component class (by class ID,
// derived classes included), a script class (script components whose class is it or derives from
// it), or an interface (script components whose class implements it, and engine components whose
// bound script class does). Main thread only.

#include "Runtime/Mono/ScriptingHandles.h"

namespace Orvex
{
class GameObject;
}
class MonoBehaviour;

struct ComponentSearchRecord
{
    Orvex::GameObject* gameObject = nullptr;
    // The System.Type asked for.
    ScriptingObjectPtr type = nullptr;
    // A System.Collections.Generic.List`1 to fill in place, or null.
    ScriptingObjectPtr resultList = nullptr;
    // Also search the parents (upwards) or the children.
    bool recursive = false;
    // The first match only.
    bool single = false;
    bool includeInactive = false;
    bool upwards = false;
    // The returned array's element class is the requested class (else OrvexEngine.Component).
    bool typedArray = false;
};

// Single: the first match's wrapper or null. With a result list: the list holds the matches (its
// backing array grown when too short, later slots nulled, count set, version advanced) and null is
// returned. Otherwise a new array of the matches. A null type raises "Type cannot be null.".
//
// Searched objects: not recursive, the game object alone, active or not; upwards, the game object
// then each parent to the root, each only when active in the hierarchy unless inactive ones are
// included; downwards, the game object itself (whatever its state), then depth first each child
// that is active in the hierarchy (any child when inactive ones are included): below an inactive
// game object only its own components are found.
ScriptingObjectPtr GetComponentsByScriptType(const ComponentSearchRecord& search);
// GetComponent(Type): the first component of the game object of the type, or null.
ScriptingObjectPtr GetComponentByScriptType(Orvex::GameObject& gameObject, ScriptingObjectPtr type);
// GetComponent(string): by engine component class name, else by script class name (the script
// asset's class name, or a script component's full class name "Namespace.Class"); null when none.
ScriptingObjectPtr GetComponentByName(Orvex::GameObject& gameObject, const char* name);

// Calls the method of the name on every script component of the game object that has one, with
// the argument (null for none) converted to its one parameter; nothing when the game object is not
// active in the hierarchy. Stops when a call destroyed the game object. True when any script
// component had the method (the script-facing forms take a SendMessageOptions they do not use).
bool SendMessageToGameObject(Orvex::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The game object, then its children's game objects, depth first.
bool BroadcastMessageToGameObject(Orvex::GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);
// The game object, then each parent's game object up to the root.
bool SendMessageUpwardsFromGameObject(Orvex::GameObject& gameObject, const char* methodName,
                                      ScriptingObjectPtr argument);
