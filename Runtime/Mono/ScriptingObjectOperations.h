#pragma once
// The engine's side of the script calls that find, describe, create and tag engine objects (their
// destruction is ScriptObjectCreation.h's). The bindings of OrvexEngine.Object, GameObject and
// Component call these; creating a game object reaches the player through its game-object
// services, so while the player is absent it makes nothing.
//   ScriptingArrayPtr cameras = FindAllObjectsOfType(cameraType, true);
//   UInt32 tag = StringToTagChecked(name);   // raises into the calling script
// Main thread only.

#include "Runtime/Mono/ScriptingHandles.h"

#include <string>

class Object;
namespace Orvex
{
class GameObject;
}

// The loaded objects whose wrappers are of the script type, by instance ID, as a new array of that
// type. Objects with hide flag 4 are left out; with sceneOnly also assets, and game objects and
// components not active in the hierarchy (scriptable objects stay). A null type, or a type that is
// no engine object's, is logged and gives null.
ScriptingArrayPtr FindAllObjectsOfType(ScriptingObjectPtr systemType, bool sceneOnly);

// "null" for null; otherwise "<name> (<type>)", the type being a script component's full script
// class name or "OrvexEngine.<engine class name>".
std::string GetObjectDescription(Object* object);

// The tag number of a script's tag name. A null name raises System.NullReferenceException
// "Tag: tag name is null."; a name the tag manager does not know raises OrvexEngine.OrvexException
// "Tag: <name> is not defined.". Only bindings call it.
UInt32 StringToTagChecked(ScriptingStringPtr name);

// A new, active game object with a Transform for a script constructor, named "New Game Object"
// when name is null. Null while the player's game-object services are not installed.
Orvex::GameObject* CreateGameObjectForScript(const char* name);
