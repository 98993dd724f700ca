#pragma once
// What the object model needs of the player's game-object utilities: adding components with the
// engine's component rules, creating game objects with named components, and the table of
// components that conflict. The player installs its implementation at start-up; while none is
// installed these requests find nothing to do (they return null or an empty list).

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"

namespace Orvex
{
class Component;
class GameObject;
}

class IGameObjectServices
{
public:
    // Adds a component of the class (a script component bound to the script class for class 114)
    // with every rule, required components first. On refusal returns null and, when error is
    // given, appends the rule's message to it.
    virtual Orvex::Component* AddComponent(Orvex::GameObject& gameObject, int classID, ScriptingClassPtr scriptClass,
                                           CoreString* error) = 0;
    // Adds the component without testing the rules (the caller applied them).
    virtual Orvex::Component* AddComponentWithScriptClass(Orvex::GameObject& gameObject, int classID,
                                                          ScriptingClassPtr scriptClass, CoreString* error) = 0;
    // A new, registered and active game object with the named components added in order.
    virtual Orvex::GameObject* CreateGameObjectWithComponents(const char* name, const char* const* componentNames,
                                                              size_t componentCount) = 0;
    // The classes that the class conflicts with.
    virtual void GetComponentConflictList(int classID, dynamic_array<int>& result) = 0;

protected:
    ~IGameObjectServices() = default;
};

IGameObjectServices* GetIGameObjectServices();
void SetIGameObjectServices(IGameObjectServices* services);
