#pragma once
// The core module's script class cache: the classes and methods of the engine's script assembly
// "OrvexEngine.dll" that engine code calls into, found once by name: a handle for each class of
// the one list (EngineScriptClassList.h) that is looked up, and for each method there. A missing
// required class or method is logged (GetScriptingClassOrError, GetScriptingMethodOrError) and
// its handle stays empty; optional classes are looked up silently. Features whose handle is empty
// skip their call.
//   if (ScriptingMethodPtr method = GetCoreModuleClassList().camera_FireOnPreCull) ...

#include "Runtime/Mono/EngineScriptClassList.h"
#include "Runtime/Mono/ScriptingHandles.h"

struct alignas(16) CoreModuleClassList
{
#define ORVEX_CORE_MODULE_CLASS_FIELD(field, namespaceName, className, lookup, ...) \
    ORVEX_WHEN_LOOKUP(lookup, Looked, ScriptingClassPtr field = nullptr;)
#define ORVEX_CORE_MODULE_METHOD_FIELD(field, ...) ScriptingMethodPtr field = nullptr;
    ORVEX_ENGINE_SCRIPT_CLASSES(ORVEX_CORE_MODULE_CLASS_FIELD, ORVEX_CORE_MODULE_CLASS_FIELD)
    ORVEX_ENGINE_SCRIPT_METHODS(ORVEX_CORE_MODULE_METHOD_FIELD)
    ORVEX_OPTIONAL_FACE_SCRIPT_METHODS(ORVEX_CORE_MODULE_METHOD_FIELD)
#undef ORVEX_CORE_MODULE_CLASS_FIELD
#undef ORVEX_CORE_MODULE_METHOD_FIELD
};

// The record, built on first use. Its build and free functions are the core module's class-cache
// callbacks (CommonScriptingClasses.h): the record is built anew whenever the script assemblies
// load, on the main thread while no script code runs, and freed when the caches are cleared.
const CoreModuleClassList& GetCoreModuleClassList();
// The entry point of the build-on-demand path: the existing record, else a new one.
inline const CoreModuleClassList& GetCoreModuleClassListCached()
{
    return GetCoreModuleClassList();
}
// Builds the record anew (the previous one is freed) by looking every entry up, in order.
void BuildCoreModuleClassList();
// Frees the record; the next use builds it again.
void FreeCoreModuleClassList();
