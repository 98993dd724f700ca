#pragma once
// Handles of the script runtime as the object model holds them. The runtime owns what they point
// to; the object model only stores and passes them.

#include "Runtime/Core/BaseTypes.h"

struct ScriptingObject;
struct ScriptingClass;
struct ScriptingDomain;
struct ScriptingThread;

typedef ScriptingObject* ScriptingObjectPtr;
typedef ScriptingClass* ScriptingClassPtr;
typedef ScriptingDomain* ScriptingDomainPtr;
typedef ScriptingThread* ScriptingThreadPtr;
// A garbage-collector handle (a 32-bit number; 0 is none).
typedef UInt32 ScriptingGCHandle;
