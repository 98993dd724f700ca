#pragma once
// OrvexEngine.Object, the script class every wrapper of an engine object derives from (the
// engine's instance ID and the object's address, ScriptingWrapper), and the script classes that
// script components derive from.

#include "Runtime/Mono/ScriptingWrapper.h"

namespace OrvexEngine
{
struct Object : ScriptingWrapper
{
};
struct Component : Object
{
};
struct Behaviour : Component
{
};
struct MonoBehaviour : Behaviour
{
};
struct ScriptableObject : Object
{
};
struct StateMachineBehaviour : ScriptableObject
{
};
} // namespace OrvexEngine
