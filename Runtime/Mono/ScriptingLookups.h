#pragma once
// Script classes and methods by name, as engine code finds the ones it calls: by assembly file
// name ("OrvexEngine.dll"), namespace and class name (GetScriptingClass searches the core library,
// then the loaded assemblies in order; the assembly name is not consulted). The OrError forms log
// what is missing as an error; the engine then goes on with the empty handle. The silent class
// lookup is GetScriptingClass (MonoManager.h).

#include "Runtime/Mono/ScriptingHandles.h"

// Logs "Unable to find type [assembly]namespace.class" when missing.
ScriptingClassPtr GetScriptingClassOrError(const char* assemblyName, const char* namespaceName, const char* className);
// The first method of the name in the class or its bases with the parameter count (any for -1);
// null when the class or the method is missing. A method the engine calls with a fixed argument
// block is looked up by its exact count, so that a script method of another shape is not called.
ScriptingMethodPtr GetScriptingMethod(const char* assemblyName, const char* namespaceName, const char* className,
                                      const char* methodName, int parameterCount = -1);
// Logs "Unable to find method method in [assembly]namespace.class" when missing.
ScriptingMethodPtr GetScriptingMethodOrError(const char* assemblyName, const char* namespaceName, const char* className,
                                             const char* methodName, int parameterCount = -1);

// The filter FindMethodInClass applies to each method of the searched name (ScriptingMethodFilter
// flags): a method passes unless the flags ask for static methods and it is an instance method,
// for instance methods and it is static, or for parameterless ones and it has parameters.
bool ScriptingMethodMatchesFilter(int flags, bool isInstance, int parameterCount);
// Whether the flags filter at all (any of instance only, static only, no parameters).
bool ScriptingMethodFilterIsSet(int flags);
// FindMethodInClass with any parameter count, in the class and (unless the flags hold
// kScriptingMethodThisClassOnly) its bases; null for a null class.
ScriptingMethodPtr FindScriptingMethodInHierarchy(ScriptingClassPtr klass, const char* name, int flags);
// The method of the name in the class alone, then in its base alone, and so on, up to (not
// including) the stop class or to the root; null when none.
ScriptingMethodPtr FindScriptingMethodBelowClass(const char* name, ScriptingClassPtr klass,
                                                 ScriptingClassPtr stopClass);
// The first class on the way from the class up to the stop class that is not generic; the stop
// class when the way reaches it.
ScriptingClassPtr GetFirstNonGenericClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass);
