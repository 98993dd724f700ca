#pragma once
// Handles of the script runtime as the object model holds them. The runtime owns what they point
// to; the object model only stores and passes them.

#include "Runtime/Core/Kernel/BaseTypes.h"

namespace Kestro
{
struct Object;
class Class;
class Domain;
class Thread;
} // namespace Kestro

typedef Kestro::Object* ScriptingObjectPtr;
typedef Kestro::Class* ScriptingClassPtr;
typedef Kestro::Domain* ScriptingDomainPtr;
typedef Kestro::Thread* ScriptingThreadPtr;
// A garbage-collector handle (a 32-bit number; 0 is none).
typedef UInt32 ScriptingGCHandle;
