#include "Runtime/Mono/ScriptingLookups.h"

#include "Runtime/Core/Logging/LogAssert.h"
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

ScriptingMethodPtr GetScriptingMethodOrError(const char* assemblyName, const char* namespaceName,
                                             const char* className, const char* methodName, int parameterCount)
{
    ScriptingMethodPtr method = GetScriptingMethod(assemblyName, namespaceName, className, methodName, parameterCount);
    if (method == nullptr)
    {
        ErrorString(FormatString("Unable to find method %s in [%s]%s.%s", methodName, assemblyName, namespaceName,
                                 className));
    }
    return method;
}
