#pragma once
// The central log entry and the macros engine code reports through. Every message is classified
// by its mode flags, handed to the log handlers (GlobalCallbacks::logHandlers) and printed as one
// console line; a message logged while the same thread is already logging is dropped.
//   ErrorString("Could not open file");                 // error with this file and line
//   ErrorStringObject(Format("Bad value %d", v), obj);  // error about an object (its instance ID)
//   WarningString(text); LogString(text);
// Nearly every file includes this header, so it brings no standard string: formatted messages
// come from FormatString.h, the scripting bridge's hook from LogPreprocess.h.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Logging/LogType.h"

#include <cstddef>

// Mode flags of a log message (one or more).
enum LogMessageFlags : UInt32
{
    kError = 0x1,
    kAssert = 0x2,
    kLog = 0x4,
    kFatal = 0x10,
    kScriptingError = 0x100,
    kScriptingWarning = 0x200,
    kScriptingLog = 0x400,
    kScriptingOrigin = 0x4000,
    kScriptingException = 0x20000,
    kDontExtractStacktrace = 0x40000,
    kScriptingAssertion = 0x200000,
};

// Whether script stack traces are collected; "-stackTraceLogType" sets it. None also prints
// plain engine messages without their file and line.
enum StackTraceLogType
{
    StackTraceLogType_None = 0,
    StackTraceLogType_ScriptOnly = 1,
    StackTraceLogType_Full = 2,
};

// The central entry. message and file are C strings (file may be empty); errorCode 0 means none;
// instanceID names the object the message is about (0 for none); identifier and reserved are
// passed on to the preprocess callback only.
void LogEntryToConsole(const char* message, int errorCode, const char* file, int line, UInt32 mode, int instanceID = 0,
                       int identifier = 0, int reserved = 0);

// The second half of LogEntryToConsole, for callers that bring their own stack traces: classifies
// the message, calls the log handlers and prints the console line.
void LogEntryFormatAndDispatch(const char* message, const char* stackTraceForHandlers, const char* stackTraceForConsole,
                               int errorCode, const char* file, int line, UInt32 mode, int instanceID, int identifier,
                               int reserved);

void SetStackTraceLogType(StackTraceLogType type);
StackTraceLogType GetStackTraceLogType();

// Logs the message only the first time this (text, mode, instance ID) is seen since start-up or
// the last ClearLogOnceMessages. Main thread only.
void LogOnce(const char* message, UInt32 mode, int instanceID = 0);
void ClearLogOnceMessages();

// Releases the log's own resources at the end of runtime shutdown.
void CleanupLog();

namespace orvex_log_detail
{
inline const char* Text(const char* s)
{
    return s;
}
// Any string class (std::string, CoreString, TempString) by its c_str().
template<typename String>
inline const char* Text(const String& s)
{
    return s.c_str();
}
}

#define ORVEX_LOG_ENTRY(message, mode, instanceID) \
    LogEntryToConsole(orvex_log_detail::Text(message), 0, __FILE__, __LINE__, (mode), (instanceID))

#define ErrorString(message) ORVEX_LOG_ENTRY(message, kError, 0)
#define WarningString(message) ORVEX_LOG_ENTRY(message, kScriptingWarning, 0)
#define LogString(message) ORVEX_LOG_ENTRY(message, kLog, 0)
#define AssertString(message) ORVEX_LOG_ENTRY(message, kAssert, 0)
#define FatalErrorString(message) ORVEX_LOG_ENTRY(message, kError | kFatal, 0)
#define ErrorStringObject(message, object) ORVEX_LOG_ENTRY(message, kError, orvex_log_detail_instance_id(object))
#define WarningStringObject(message, object) \
    ORVEX_LOG_ENTRY(message, kScriptingWarning, orvex_log_detail_instance_id(object))
#define LogStringObject(message, object) ORVEX_LOG_ENTRY(message, kLog, orvex_log_detail_instance_id(object))
#define ErrorStringInstanceID(message, instanceID) ORVEX_LOG_ENTRY(message, kError, (instanceID))

// An object's instance ID for the *Object macros; the object model provides the overload for Object.
template<typename T>
inline int orvex_log_detail_instance_id(const T* object)
{
    return object ? object->GetInstanceID() : 0;
}
inline int orvex_log_detail_instance_id(std::nullptr_t)
{
    return 0;
}

// Engine assertion: logs "Assertion failed on expression: '<expr>'" as kAssert and continues.
#define Assert(expression)                                                                    \
    do                                                                                        \
    {                                                                                         \
        if (ORVEX_UNLIKELY(!(expression)))                                                    \
            ORVEX_LOG_ENTRY("Assertion failed on expression: '" #expression "'", kAssert, 0); \
    } while (0)
#define AssertMsg(expression, message)            \
    do                                            \
    {                                             \
        if (ORVEX_UNLIKELY(!(expression)))        \
            ORVEX_LOG_ENTRY(message, kAssert, 0); \
    } while (0)
