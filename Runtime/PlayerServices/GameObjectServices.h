#pragma once
// The player's game-object utilities: adding components with the engine's rules, creating game
// objects with named components, and finding components by class or script class. The start-up
// installs them as the object model's IGameObjectServices; the shutdown removes them again.
//
// Adding a component is not a plain insertion: a component that conflicts with one already there,
// a second one of a class that allows one, an abstract class and a script that cannot be a
// component are refused with fixed messages, and every component the new one requires is added
// first (recursively, for engine classes and for script classes that declare requirements).
//   CoreString error;
//   Orvex::Component* camera = AddComponent(gameObject, ClassID(Camera), nullptr, &error);  // Transform first
//   Orvex::GameObject* map = CreateGameObjectWithComponents("Map", {"Transform", "MeshRenderer"});

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

#include <cstddef>
#include <initializer_list>

namespace Orvex
{
class Component;
class GameObject;
}

// Adds a component of the class (a script component of the script class for class 114) with every
// rule, required components first; returns the requested component. On refusal returns null having
// created nothing and, when error is given, appends the refusal's message to it; messages of
// creations that failed are appended too (the components made before them stay).
Orvex::Component* AddComponent(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                               CoreString* error);
// The class named by an engine class name (with or without "OrvexEngine.") or by the class name
// of one of the script manager's scripts.
Orvex::Component* AddComponentByName(Orvex::GameObject& gameObject, const char* name, CoreString* error);
// Each name through AddComponentByName; a failure is logged as an error and the next name tried.
void AddComponentsByName(Orvex::GameObject& gameObject, const char* const* names, size_t count);
// Adds the component without testing the rules (the caller applied them): produced, attached,
// bound to its script, reset, announced with "OnDidAddComponent" and post-loaded. A transform
// takes over from one of the other kind. Null when it could not be made, when a second plain
// Transform was asked for, or when the script's start-up code destroyed it.
Orvex::Component* AddComponentWithScriptClass(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                              CoreString* error);

// A new game object with the named components; active, or with the hide flags and activated only
// when asked.
Orvex::GameObject* CreateGameObjectWithComponents(const char* name, const char* const* names, size_t count);
Orvex::GameObject* CreateGameObjectWithComponents(const char* name, std::initializer_list<const char*> names);
Orvex::GameObject* CreateGameObjectWithHideFlags(const char* name, bool active, UInt32 hideFlags,
                                                 std::initializer_list<const char*> names);

// The first component whose class is or derives from the class; for class 114 with a script class,
// the first script component whose script object's class is or derives from it.
Orvex::Component* GetComponentOfClassOrScript(const Orvex::GameObject& gameObject, int classID,
                                              ScriptingClassPtr scriptClass);
// The first component of exactly the class on the game object or, nearest first, on the game
// objects of its fathers.
Orvex::Component* GetComponentInParentsExact(const Orvex::GameObject& gameObject, int classID);
// True when the component's script class (a script component's own, else the one bound to its
// engine class) is the class or derives from it.
bool ComponentMatchesScriptClass(const Orvex::Component& component, ScriptingClassPtr klass);

void InstallGameObjectServices();
void UninstallGameObjectServices();
