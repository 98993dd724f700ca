/*
 * Finds script classes and methods by name on top of GetScriptingClass and FindMethodInClass. The
 * lookups report a miss as a null handle, and the OrError forms add a log entry to that, so
 * callers still have to check the result. The two hierarchy walks climb through
 * ScriptingClassGetParent and treat the stop class differently: one ends before it, the other may
 * return it.
 */
#include "Runtime/Mono/ScriptingLookups.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"

ScriptingClassPtr GetScriptingClassOrError(const char* assemblyName, const char* namespaceName, const char* className)
{
    ScriptingClassPtr klass = GetScriptingClass(assemblyName, namespaceName, className);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", assemblyName, namespaceName, className));
    return klass;
}

ScriptingMethodPtr GetScriptingMethod(const char* assemblyName, const char* namespaceName, const char* className,
                                      const char* methodName, int parameterCount)
{
    ScriptingClassPtr klass = GetScriptingClass(assemblyName, namespaceName, className);
    return klass != nullptr ? FindMethodInClass(klass, methodName, parameterCount) : nullptr;
}

ScriptingMethodPtr GetScriptingMethodOrError(const char* assemblyName, const char* namespaceName, const char* className,
                                             const char* methodName, int parameterCount)
{
    ScriptingMethodPtr method = GetScriptingMethod(assemblyName, namespaceName, className, methodName, parameterCount);
    if (method == nullptr)
    {
        // The text is the same when the class itself is missing, since GetScriptingMethod returns
        // null for both cases.
        ErrorString(
            FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, namespaceName, className));
    }
    return method;
}

bool ScriptingMethodMatchesFilter(int flags, bool isInstance, int parameterCount)
{
    // With both the static and the instance flag set, no method passes: each kind is refused by
    // one of the two tests.
    if ((flags & kScriptingMethodStaticOnly) != 0 && isInstance)
        return false;
    if ((flags & kScriptingMethodInstanceOnly) != 0 && !isInstance)
        return false;
    return (flags & kScriptingMethodNoParameters) == 0 || parameterCount == 0;
}

bool ScriptingMethodFilterIsSet(int flags)
{
    return (flags & (kScriptingMethodInstanceOnly | kScriptingMethodStaticOnly | kScriptingMethodNoParameters)) != 0;
}

ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags)
{
    return klass != nullptr ? FindMethodInClass(klass, name, -1, flags) : nullptr;
}

ScriptingMethodPtr FindScriptingMethodBelowClass(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr level = klass; level != nullptr && level != stopClass;
         level = ScriptingClassGetParent(level))
    {
        // Without the this-class-only flag the search of a level would go on into its bases and
        // could return a method of the stop class.
        if (ScriptingMethodPtr method = FindMethodInClass(level, name, -1, kScriptingMethodThisClassOnly))
            return method;
    }
    return nullptr;
}

ScriptingClassPtr GetFirstNonGenericClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr level = klass; level != nullptr; level = ScriptingClassGetParent(level))
    {
        if (level == stopClass || !(ScriptingClassIsGeneric(level) || ScriptingClassIsGenericInstance(level)))
            return level;
    }
    // Reached when the walk runs past the root, or at once for a null class. The stop class is
    // then returned although it was not met on the way.
    return stopClass;
}
