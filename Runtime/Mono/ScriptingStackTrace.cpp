/*
 * Turns script exceptions and the current script stack into log text by invoking static script
 * methods and converting the strings they return to UTF-8. A log message enters through the
 * preprocess hook, which fetches the raw stack, extends it for the console and sends that text
 * through the shared postprocessor for the handlers. Exception records take the same
 * postprocessing path once their strings are extracted. When an extraction or postprocessing
 * method is missing or throws, its step ends early and leaves its output as it was.
 */
#include "Runtime/Mono/ScriptingStackTrace.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Mono/CoreModuleClassList.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingInvocation.h"

namespace scripting_stack_trace_detail
{
// The file and line the script side cannot give.
constexpr const char kUnknownExceptionFile[] = "currently not available on kestro";
// What the script side is told as the project folder.
constexpr const char kProjectFolder[] = "KESTROTOBEIMPLEMENTED";

// Shared by all calls of ApplyStackTracePostprocessing, so one once-flag covers both the log hook
// and the exception path.
StackTracePostprocessor s_Postprocessor;

// Runs a static method that returns a string: true with the string in UTF-8, or false after
// printing the failure text when the method throws.
bool InvokeForString(ScriptingMethodPtr method, void* const* arguments, const char* failure, std::string& result)
{
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr returned = ScriptingInvokeMethod(method, nullptr, arguments, &raised);
    if (raised != nullptr)
    {
        // Printed, not logged: this also runs inside the log's preprocess hook, and a log entry
        // made here would enter that hook again.
        PrintConsole("%s", failure);
        return false;
    }
    result = ScriptingStringToUTF8(static_cast<ScriptingStringPtr>(returned));
    return true;
}
} // namespace scripting_stack_trace_detail

void ExtractExceptionStrings(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    using namespace scripting_stack_trace_detail;

    ScriptingMethodPtr extract = GetCoreModuleClassList().stackTraceUtility_ExtractStringFromExceptionInternal;
    if (extract == nullptr)
        return;
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    // The exception reference goes in as it is; the two out parameters go in as addresses of the
    // locals, which the script method fills.
    void* arguments[] = {exception, &message, &stackTrace};
    ScriptingExceptionPtr raised = nullptr;
    ScriptingInvokeMethod(extract, nullptr, arguments, &raised);
    if (raised != nullptr)
    {
        ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                    ScriptingClassGetName(ScriptingObjectGetClass(raised)) +
                    "' was thrown while processing the stack trace)");
        return;
    }
    if (message != nullptr)
        info.message = ScriptingStringToUTF8(message);
    const std::string trace = ScriptingStringToUTF8(stackTrace);
    // If this fails, processedStackTrace keeps its earlier value, while the raw trace and the
    // fixed values below are still stored.
    ApplyStackTracePostprocessing(trace, info.processedStackTrace);
    info.stackTrace = trace;
    info.errorNumber = 0;
    info.file = kUnknownExceptionFile;
    info.line = -1;
}

void StackTracePostprocessor::Apply(const std::string& trace, std::string& output)
{
    using scripting_stack_trace_detail::InvokeForString;
    using scripting_stack_trace_detail::kProjectFolder;

    const CoreModuleClassList& classes = GetCoreModuleClassList();
    // The exception is logged after the once-only call has finished: logging post-processes
    // again, which must not wait for the call in progress on this very thread.
    ScriptingExceptionPtr folderException = nullptr;
    // The flag is used up even when the method is missing or throws, since a script exception is
    // caught into folderException and does not leave the lambda. The folder is then not offered
    // again by this object.
    std::call_once(m_ProjectFolderSet, [&] {
        if (ScriptingMethodPtr setFolder = classes.stackTraceUtility_SetProjectFolder)
        {
            void* arguments[] = {ScriptingStringNew(kProjectFolder)};
            ScriptingInvokeMethod(setFolder, nullptr, arguments, &folderException);
        }
    });
    if (folderException != nullptr)
        LogScriptingException(folderException, 0, "");

    ScriptingMethodPtr postprocess = classes.stackTraceUtility_PostprocessStacktrace;
    if (postprocess == nullptr)
        return;
    bool strip = true;
    void* arguments[] = {ScriptingStringNew(trace.c_str()), &strip};
    std::string result;
    if (InvokeForString(postprocess, arguments, "Failed to postprocess stacktrace\n", result))
        output = result;
}

void ApplyStackTracePostprocessing(const std::string& trace, std::string& output)
{
    scripting_stack_trace_detail::s_Postprocessor.Apply(trace, output);
}

void ScriptingLogPreprocess(const char*, std::string& stackTraceForHandlers, std::string& stackTraceForConsole, int,
                            std::string& file, int& line, UInt32 mode, int)
{
    if ((mode & kDontExtractStacktrace) != 0 || ScriptingThreadCurrent() == nullptr)
        return;
    ScriptingClassPtr utility = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "StackTraceUtility");
    // Invoked without arguments: a form with parameters is not the one to call.
    ScriptingMethodPtr extract = utility != nullptr ? FindMethodInClass(utility, "ExtractStackTrace", 0) : nullptr;
    if (extract == nullptr)
        return;
    // An empty stack stops here too, so no position suffix is made without a trace and the
    // handlers' trace stays untouched.
    if (!scripting_stack_trace_detail::InvokeForString(
            extract, nullptr, "Failed to extract kestro stacktrace from Log message\n", stackTraceForConsole) ||
        stackTraceForConsole.empty())
        return;
    if ((mode & kScriptingOrigin) == 0)
        stackTraceForConsole = FormatString("%s\n[%s line %d]", stackTraceForConsole.c_str(), file.c_str(), line);
    ApplyStackTracePostprocessing(stackTraceForConsole, stackTraceForHandlers);
}
