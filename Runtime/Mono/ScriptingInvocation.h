#pragma once
// The boundary through which engine code calls a script method. A script exception raised by the
// method stops at this boundary: it is stored, logged with the context object's instance ID and
// never propagates into engine code nor ends the process; the call then answers null.
//   ScriptingInvocationNoArgs invocation(method);
//   invocation.contextInstanceID = behaviour.GetInstanceID();
//   invocation.Invoke(&exception);

#include "Runtime/Mono/ScriptingHandles.h"

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr method) : method(method) {}

    // Runs the method on the target (null for a static method) without arguments. Returns the
    // result (a boxed value for a value result, null for void), or null after a script exception,
    // which is also stored in `exception` and in *exceptionOut (null when none).
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut);

    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr target = nullptr;
    // The engine object the log entry names when the method throws.
    SInt32 contextInstanceID = 0;
    // Whether a thrown exception is logged here; callers that log it themselves clear it.
    bool logException = true;
    // The exception of the last call; null when it returned normally.
    ScriptingExceptionPtr exception = nullptr;
};

// Logs the script exception as an exception entry about the context object: its message (after
// the prefix) and stack traces as ExtractExceptionStrings gives them.
void LogScriptingException(ScriptingExceptionPtr exception, SInt32 contextInstanceID, const char* prefix);
