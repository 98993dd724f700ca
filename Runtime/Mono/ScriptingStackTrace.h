#pragma once
// Script stack traces in the log. The engine's script assembly builds the texts (the static class
// OrvexEngine.StackTraceUtility); these functions call it by name and never let its exceptions
// through.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <mutex>
#include <string>

// What LogScriptingException logs of a script exception.
struct ScriptingExceptionInfo
{
    std::string message;
    std::string processedStackTrace;
    std::string stackTrace;
    int errorNumber = 0;
    std::string file;
    int line = -1;
};

// Fills the record from the exception through StackTraceUtility.ExtractStringFromExceptionInternal.
// When that call throws in turn, logs an error naming the second exception's class and leaves the
// record as it was.
void ExtractExceptionStrings(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);

// Cleans a stack trace for display (StackTraceUtility.PostprocessStacktrace) into output; the
// output stays as it was when the method is missing or throws (then "Failed to postprocess
// stacktrace" is printed). Before its first post-processing it hands the script side the project
// folder, exactly once however many threads log at the same time; a thread that arrives meanwhile
// waits for that call.
class StackTracePostprocessor
{
public:
    void Apply(const std::string& trace, std::string& output);

private:
    std::once_flag m_ProjectFolderSet;
};

// The process's post-processing.
void ApplyStackTracePostprocessing(const std::string& trace, std::string& output);

// The log's preprocess callback (SetLogPreprocessCallback), installed while the script assemblies
// are loaded: unless the mode holds kDontExtractStacktrace or the thread is not attached to the
// runtime, asks StackTraceUtility.ExtractStackTrace for the current script stack; a non-empty one
// becomes the console's trace ("trace\n[file line N]", without the suffix for messages of
// kScriptingOrigin) and, post-processed, the handlers' trace.
void ScriptingLogPreprocess(const char* message, std::string& stackTraceForHandlers, std::string& stackTraceForConsole,
                            int errorCode, std::string& file, int& line, UInt32 mode, int instanceID);
