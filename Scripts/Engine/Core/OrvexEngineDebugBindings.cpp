#include "Scripts/Engine/Core/OrvexEngineDebugBindings.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/InternalCallRegistration.h"
#include "Runtime/Mono/ManagedStringArg.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingRuntime.h"

namespace orvex_engine_debug_bindings
{
// Where script messages say they come from: the bindings' source as the script side names it.
constexpr const char kBindingsSource[] = "artifacts/generated/common/runtime/OrvexEngineDebugBindings.gen";
constexpr int kBindingsLine = 37;

void DebugLogHandler_Internal_Log(std::int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    const std::string text = ManagedStringArg(message);
    LogEntryToConsole(text.c_str(), 0, kBindingsSource, kBindingsLine, ScriptLogTypeToMode(logType),
                      ScriptingObjectGetInstanceID(context), 0);
}

void DebugLogHandler_Internal_LogException(ScriptingExceptionPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ScriptingObjectGetInstanceID(context), "");
}

// Reached once script code has logged an exception that nothing caught. The process goes on, on
// the main thread as on any other: the exception has been logged, and ending the process would
// take the user's map away for one failed script call.
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler() {}
} // namespace orvex_engine_debug_bindings

UInt32 ScriptLogTypeToMode(int logType)
{
    switch (logType)
    {
        case 0: return kScriptingOrigin | kScriptingError;
        case 2: return kScriptingOrigin | kScriptingWarning;
        case 3: return kScriptingOrigin | kScriptingLog;
        case 4: return kScriptingOrigin | kScriptingException;
        default: return kScriptingOrigin | kScriptingAssertion;
    }
}

void RegisterOrvexEngineDebugBindings()
{
    using namespace orvex_engine_debug_bindings;
    RegisterInternalCall("OrvexEngine.DebugLogHandler::Internal_Log", &DebugLogHandler_Internal_Log);
    RegisterInternalCall("OrvexEngine.DebugLogHandler::Internal_LogException", &DebugLogHandler_Internal_LogException);
    RegisterInternalCall("OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler",
                         &UnhandledExceptionHandler_NativeUnhandledExceptionHandler);
}
ORVEX_REGISTER_INTERNAL_CALLS(RegisterOrvexEngineDebugBindings);
