#pragma once
// OrvexEngine.Object, the script class every wrapper of an engine object derives from (the
// engine's instance ID and the object's address, ScriptingWrapper), Component, and (Behaviours.h)
// the script classes that script components derive from.

#include "Runtime/Mono/ScriptingWrapper.h"

namespace OrvexEngine
{
struct Transform;

struct Object : ScriptingWrapper
{
    // True while the engine object exists; a null reference raises System.NullReferenceException.
    static bool IsNativeObjectAlive(Object* object);
    // The truth test: false for null and for a wrapper whose engine object was destroyed.
    static bool op_Implicit(Object* exists);
};
struct Component : Object
{
    Transform* get_transform();
};
} // namespace OrvexEngine

// Behaviour, MonoBehaviour, ScriptableObject and the coroutine classes.
#include "Scripts/Engine/Behaviours.h"
