#pragma once
// OrvexEngine.Object, the script class every wrapper of an engine object derives from: the
// engine's instance ID and the object's address (ScriptingWrapper).

#include "Runtime/Mono/ScriptingWrapper.h"

namespace OrvexEngine
{
struct Object : ScriptingWrapper
{
};
} // namespace OrvexEngine
