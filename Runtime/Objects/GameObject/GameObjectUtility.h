#pragma once
// The native side of the script-facing game object API: creating a game object from a script and
// adding a component of a type given by a script. Both go through the player's game-object
// services and report refusals in the log.

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

namespace Orvex
{
class GameObject;
}

// A new game object carrying a Transform, named "New Game Object" when no name is given.
Orvex::GameObject* CreateGameObject(const char* name);

// Adds a component of the script type (a script component for script classes, the engine class of
// the same name otherwise) and returns its script wrapper, or null after logging why.
ScriptingObjectPtr AddComponentWithType(Orvex::GameObject& gameObject, ScriptingObjectPtr scriptType);

// The names of the game object's transform chain from the root down, joined by "/", for a game
// object or a component's game object; empty for any other object or null.
CoreString GetSceneHierarchyPath(const Object* object);
// "Scene hierarchy path \"<path>\"", or empty when the path is.
CoreString GetSceneHierarchyPathText(const Object* object);
// "null" for null; otherwise "<name> (<type>)", the type being "OrvexEngine.<class name>" or, for a
// script component, its script's full class name.
CoreString GetObjectDescription(const Object* object);

// Whether the platform's user-authorization dialog is wanted, and its game object. Constant
// initialised: nothing in the system changes the flag, so the dialog never exists.
struct UserAuthorizationDialogState
{
    SInt32 wanted;
    PPtr<Orvex::GameObject> dialog;
};

UserAuthorizationDialogState* GetUserAuthorizationDialogState();
