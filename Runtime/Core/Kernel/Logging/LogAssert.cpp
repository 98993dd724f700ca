#include "Runtime/Core/Kernel/Logging/LogAssert.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogPreprocess.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <atomic>
#include <cstdio>

namespace
{
std::atomic<LogPreprocessCallback> s_LogPreprocessCallback{nullptr};
std::atomic<StackTraceLogType> s_StackTraceLogType{StackTraceLogType_ScriptOnly};

// Set while the thread is inside the log; a message logged meanwhile (by a handler, the
// preprocess callback or the console printer) is dropped instead of recursing.
thread_local bool t_IsLogging = false;

struct LoggingScope
{
    LoggingScope() { t_IsLogging = true; }
    ~LoggingScope() { t_IsLogging = false; }
};

enum : UInt32
{
    kExceptionModes = 0x20000,
    kErrorModes = 0x102951,
    kAssertModes = 0x200002,
    kWarningModes = 0x1280,
    kLogLevelModes = 0x404,
    kWarningLevelModes = 0x280,
    kScriptErrorOrWarningModes = 0x300,
};

LogType ClassifyLogMode(UInt32 mode)
{
    if (mode & kExceptionModes)
        return LogType_Exception;
    if (mode & kErrorModes)
        return LogType_Error;
    if (mode & kAssertModes)
        return LogType_Assert;
    if (mode & kWarningModes)
        return LogType_Warning;
    return LogType_Log;
}

int ConsoleLevelForLogMode(UInt32 mode)
{
    if (mode & kLogLevelModes)
        return 3;
    if (mode & kWarningLevelModes)
        return 2;
    if (mode & kAssertModes)
        return 1;
    return 0;
}

void PrintConsoleAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void PrintConsoleAtLevel(int level, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    PrintConsoleVA(level, format, arguments);
    va_end(arguments);
}

// Dispatch proper; the caller holds the thread's logging scope.
void DispatchLogEntry(const char* message, const char* stackTraceForHandlers, const char* stackTraceForConsole,
                      int errorCode, const char* file, int line, UInt32 mode)
{
    const CallbackArray<const char*, const char*, LogType, bool>& handlers = GetGlobalCallbacks().logHandlers;
    if (handlers.GetCount() != 0)
        handlers.Invoke(message, stackTraceForHandlers, ClassifyLogMode(mode), CurrentThreadIsMainThread());

    std::string consoleText(message);
    consoleText += '\n';
    consoleText += stackTraceForConsole;

    int level = ConsoleLevelForLogMode(mode);
    if (errorCode != 0)
        PrintConsoleAtLevel(level, "%s \n(Error: %i Filename: %s Line: %i)\n\n", consoleText.c_str(), errorCode, file,
                            line);
    else if (GetStackTraceLogType() == StackTraceLogType_None && (mode & kScriptErrorOrWarningModes) == 0)
        PrintConsoleAtLevel(level, "%s\n", message);
    else
        PrintConsoleAtLevel(level, "%s \n(Filename: %s Line: %i)\n\n", consoleText.c_str(), file, line);
}
}

void LogEntryToConsole(const char* message, int errorCode, const char* file, int line, UInt32 mode, int instanceID,
                       int identifier, int reserved)
{
    // Checked before the preprocess callback too, so a callback that logs cannot recurse.
    if (t_IsLogging)
        return;
    LoggingScope scope;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    LogPreprocessCallback preprocess = s_LogPreprocessCallback.load(std::memory_order_acquire);
    if (preprocess == nullptr)
    {
        DispatchLogEntry(message, "", "", errorCode, file, line, mode);
        return;
    }

    std::string stackTraceForHandlers;
    std::string stackTraceForConsole;
    std::string fileText(file);
    preprocess(message, stackTraceForHandlers, stackTraceForConsole, errorCode, fileText, line, mode, instanceID);
    if (GetStackTraceLogType() == StackTraceLogType_None)
    {
        stackTraceForHandlers.clear();
        stackTraceForConsole.clear();
    }
    DispatchLogEntry(message, stackTraceForHandlers.c_str(), stackTraceForConsole.c_str(), errorCode, fileText.c_str(),
                     line, mode);
}

void LogEntryFormatAndDispatch(const char* message, const char* stackTraceForHandlers, const char* stackTraceForConsole,
                               int errorCode, const char* file, int line, UInt32 mode, int instanceID, int identifier,
                               int reserved)
{
    if (t_IsLogging)
        return;
    LoggingScope scope;
    DispatchLogEntry(message != nullptr ? message : "", stackTraceForHandlers != nullptr ? stackTraceForHandlers : "",
                     stackTraceForConsole != nullptr ? stackTraceForConsole : "", errorCode,
                     file != nullptr ? file : "", line, mode);
}

void SetLogPreprocessCallback(LogPreprocessCallback callback)
{
    s_LogPreprocessCallback.store(callback, std::memory_order_release);
}

void SetStackTraceLogType(StackTraceLogType type)
{
    s_StackTraceLogType.store(type, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceLogType()
{
    return s_StackTraceLogType.load(std::memory_order_relaxed);
}

std::string FormatStringVA(const char* format, va_list arguments)
{
    char buffer[10240];
    int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    if (written < 0)
        return std::string();
    return std::string(buffer, size_t(written) < sizeof(buffer) ? size_t(written) : sizeof(buffer) - 1);
}

std::string FormatString(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::string result = FormatStringVA(format, arguments);
    va_end(arguments);
    return result;
}
