/*
 * Looks up the shared classes and methods of the scripting core library and stores them in a
 * record, and keeps two callback lists through which other modules fill and clear their own
 * caches. Callbacks are registered as pairs; setup runs the fill list before it looks anything up,
 * and clearing runs the other list. Clearing does not touch the record itself.
 */
#include "Runtime/Mono/CommonScriptingClasses.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/KestroTypes.h"
#include "Runtime/Core/Kernel/Startup/CallbackArray.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingLookups.h"

namespace common_scripting_classes_detail
{
// Initialised at compile time, so a callback registered while another file's static objects are
// being constructed finds the lists ready.
constinit CallbackArray<> s_FillCallbacks;
constinit CallbackArray<> s_ClearCallbacks;

ScriptingClassPtr CoreClass(const char* namespaceName, const char* name)
{
    return GetScriptingClassOrError(Kestro::kCoreLibraryName, namespaceName, name);
}

ScriptingMethodPtr CoreMethod(const char* namespaceName, const char* className, const char* name)
{
    return GetScriptingMethodOrError(Kestro::kCoreLibraryName, namespaceName, className, name);
}
} // namespace common_scripting_classes_detail

void SetupCommonScriptingClasses(CommonScriptingClasses& classes)
{
    using namespace common_scripting_classes_detail;
    // The record is not yet filled at this point, so a fill callback must not rely on its values.
    s_FillCallbacks.Invoke();

    ScriptingClassPtr engineObject = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Object");
    // The image is reached through one known class; if that class is not found, the image stays
    // null.
    classes.engineImage = engineObject != nullptr ? engineObject->GetImage() : nullptr;
    classes.systemEnum = CoreClass("System", "Enum");
    classes.systemIEnumerator = CoreClass("System.Collections", "IEnumerator");
    classes.systemObject = CoreClass("System", "Object");
    classes.systemIntPtr = CoreClass("System", "IntPtr");
    classes.systemUInt16 = CoreClass("System", "UInt16");
    classes.systemUInt32 = CoreClass("System", "UInt32");
    classes.systemInt16 = CoreClass("System", "Int16");
    classes.systemInt64 = CoreClass("System", "Int64");
    classes.systemBoolean = CoreClass("System", "Boolean");
    classes.systemMulticastDelegate = CoreClass("System", "MulticastDelegate");
    classes.systemByte = CoreClass("System", "Byte");
    classes.systemChar = CoreClass("System", "Char");
    classes.systemInt32 = CoreClass("System", "Int32");
    classes.systemString = CoreClass("System", "String");
    classes.systemSingle = CoreClass("System", "Single");
    // Derived from the class found just before, so the order of these two lines matters. Without
    // that class there is no array class either.
    classes.floatArray = classes.systemSingle != nullptr ? classes.systemSingle->GetArrayClass(1) : nullptr;
    classes.systemDouble = CoreClass("System", "Double");
    classes.iEnumeratorMoveNext = CoreMethod("System.Collections", "IEnumerator", "MoveNext");
    classes.iEnumeratorGetCurrent = CoreMethod("System.Collections", "IEnumerator", "get_Current");
    classes.iDisposableDispose = CoreMethod("System", "IDisposable", "Dispose");
}

bool RegisterScriptingClassCacheCallbacks(ScriptingClassCacheCallback fill, ScriptingClassCacheCallback clear)
{
    using namespace common_scripting_classes_detail;
    if (!s_FillCallbacks.Register(fill))
        return false;
    if (!s_ClearCallbacks.Register(clear))
    {
        // Takes the fill callback back out, so the lists never keep half of a pair that was
        // refused.
        s_FillCallbacks.Unregister(fill);
        return false;
    }
    return true;
}

void ClearScriptingClassCaches()
{
    common_scripting_classes_detail::s_ClearCallbacks.Invoke();
}
