#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingStackTrace.h"

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    exception = nullptr;
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = ScriptingInvokeMethod(method, target, nullptr, &raised);
    if (raised == nullptr)
        return result;
    exception = raised;
    if (exceptionOut != nullptr)
        *exceptionOut = raised;
    if (logException)
        LogScriptingException(raised, contextInstanceID, "");
    return nullptr;
}

void LogScriptingException(ScriptingExceptionPtr exception, SInt32 contextInstanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    ExtractExceptionStrings(exception, info);
    if (prefix != nullptr && prefix[0] != '\0')
        info.message.insert(0, prefix);
    LogEntryFormatAndDispatch(info.message.c_str(), info.processedStackTrace.c_str(), info.stackTrace.c_str(),
                              info.errorNumber, info.file.c_str(), info.line,
                              kScriptingException | kScriptingError | kLog, contextInstanceID, 0, 0);
}
