#pragma once
// Logging from scripts: OrvexEngine.Debug forwards every call to one process-wide logger
// (OrvexEngine.Logger), which filters by log type and hands what passes to its log handler, by
// default an OrvexEngine.DebugLogHandler. That handler formats the text and gives it to the engine
// log through two internal calls: plain messages with mode flags by log type, exceptions as
// exception entries. OrvexEngine.Application::CallLogCallback is how the engine offers a log
// message to log handlers that script code installs.
//   OrvexEngine::Debug::Log(Kestro::String::New("Tiles loaded"));
//   OrvexEngine::Debug::LogWarning(message, marker);   // with a context object

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/EngineObject.h"

namespace OrvexEngine
{
// A lower number is more severe; Exception passes every type filter.
enum class LogType : std::int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// Interfaces (Kestro tag types). ILogHandler: LogFormat (log type, context, format, arguments),
// LogException (exception, context). ILogger adds Log (log type, message) and Log (log type,
// message, context).
struct ILogHandler : Kestro::Interface
{};
struct ILogger : Kestro::Interface
{};

struct Logger : Kestro::Object
{
    // Sets, through the overridable setters, the handler, logEnabled true and the filter Log.
    void Ctor(ILogHandler* handler);

    // Every use inside the logger goes through these, so a derived logger can replace any of them.
    virtual ILogHandler* get_logHandler();
    virtual void set_logHandler(ILogHandler* handler);
    virtual bool get_logEnabled();
    virtual void set_logEnabled(bool enabled);
    virtual LogType get_filterLogType();
    virtual void set_filterLogType(LogType type);
    // False while logging is off; otherwise true for Exception and for types at least as severe as
    // the filter.
    virtual bool IsLogTypeAllowed(LogType type);

    // The message's text; a fixed text for null.
    static Kestro::String* GetString(Kestro::Object* message);
    void Log(LogType type, Kestro::Object* message);
    void LogWithContext(LogType type, Kestro::Object* message, OrvexEngine::Object* context);
    void LogFormat(LogType type, OrvexEngine::Object* context, Kestro::String* format,
                   Kestro::ArrayRef<Kestro::Object*> arguments);
    // Ignores the type filter, not logEnabled.
    void LogException(Kestro::Exception* exception, OrvexEngine::Object* context);

    ILogHandler* m_LogHandler;
    bool m_LogEnabled;
    LogType m_FilterLogType;
};

struct DebugLogHandler : Kestro::Object
{
    void LogFormat(LogType type, OrvexEngine::Object* context, Kestro::String* format,
                   Kestro::ArrayRef<Kestro::Object*> arguments);
    void LogException(Kestro::Exception* exception, OrvexEngine::Object* context);
    // The internal calls behind them.
    static void Internal_Log(LogType type, Kestro::String* message, OrvexEngine::Object* context);
    static void Internal_LogException(Kestro::Exception* exception, OrvexEngine::Object* context);
};

struct Debug : Kestro::Object
{
    // The default logger, made on first use.
    static ILogger* get_logger();
    static void Log(Kestro::Object* message);
    static void LogError(Kestro::Object* message);
    static void LogErrorWithContext(Kestro::Object* message, OrvexEngine::Object* context);
    static void LogWarning(Kestro::Object* message);
    static void LogWarningWithContext(Kestro::Object* message, OrvexEngine::Object* context);
    static void LogException(Kestro::Exception* exception);
    static void LogExceptionWithContext(Kestro::Exception* exception, OrvexEngine::Object* context);

    static ILogger* s_Logger;
};

// The log callbacks' type: log text, stack text, log type.
typedef Kestro::DelegateRef<void(Kestro::String*, Kestro::String*, LogType)> LogCallback;

// The platform numbers scripts compare with; this player is always IPhonePlayer.
enum class RuntimePlatform : std::int32_t
{
    OSXWebPlayer = 3,
    WindowsWebPlayer = 5,
    IPhonePlayer = 8,
    Android = 11,
};

// The running application: its log callbacks (here), and what the application and system face
// answers through its internal calls (play state, platform, folders, opening URLs; they raise
// System.MissingMethodException in a program that does not link that face).
struct Application : Kestro::Object
{
    static bool get_isPlaying();
    static bool get_isEditor();
    // The web players' platforms (3 and 5); never this one.
    static bool get_isWebPlayer();
    static RuntimePlatform get_platform();
    // The data folder with "Raw" appended.
    static Kestro::String* get_streamingAssetsPath();
    // The platform's caches folder; empty when there is none.
    static Kestro::String* get_temporaryCachePath();
    // Asks the system to open the URL; nothing is reported.
    static void OpenURL(Kestro::String* url);

    // Runs the main-thread handler when the caller says it is on the main thread, then the threaded
    // handler; unset handlers are skipped.
    static void CallLogCallback(Kestro::String* logText, Kestro::String* stackText, LogType type, bool onMainThread);

    static LogCallback s_LogCallbackHandler;
    static LogCallback s_LogCallbackHandlerThreaded;
};
} // namespace OrvexEngine
