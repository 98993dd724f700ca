/*
 * Carries a script's log call from the static Debug methods to the shared logger, through its
 * filter to its handler, and on to the engine's internal calls. Debug and Logger reach the next
 * object by interface method name, so an implementation written in script can stand in at either
 * step. Messages travel as a format plus arguments until the handler joins them, while exceptions
 * travel as objects on a path of their own. In the other direction, CallLogCallback passes a
 * finished message to the two static delegates. The class blocks at the end give the names,
 * overloads and flags that the lookups by name depend on.
 */
#include "Scripts/Engine/Core/Logging.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Formatting.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/Invoke.h"

namespace OrvexEngine
{
namespace logging_detail
{
// The text a null message logs, and the format every Log call hands to the handler.
constexpr const char kNullMessage[] = "Null";
// The message goes in as an argument and not as the format, so braces in it stay plain text: a
// message "slot {1}" comes out as "slot {1}" and is not read as a placeholder.
constexpr const char kMessageFormat[] = "{0}";

// Calls the interface method on the target; what it raises goes on to the script caller.
void CallInterface(const char* interfaceMethod, Kestro::Class* interfaceClass, int parameterCount,
                   Kestro::Object* target, void* const* arguments)
{
    Kestro::Exception* exception = nullptr;
    // The lookup uses the interface class, the name and the parameter count, not the parameter
    // types. Overloads of one interface method must therefore differ in count, as ILogger's two
    // Log methods do.
    Kestro::Invoke(interfaceClass->FindMethod(interfaceMethod, parameterCount), target, arguments, &exception);
    // The result of Invoke is dropped because the interface methods called this way all return
    // void; an exception is the only outcome to pass on.
    if (exception != nullptr)
        Kestro::Raise(exception);
}

void HandlerLogFormat(ILogHandler* handler, LogType type, OrvexEngine::Object* context, Kestro::String* format,
                      Kestro::ArrayRef<Kestro::Object*> arguments)
{
    // LogType is a value, so its slot holds the address of the local copy; the other three are
    // references and go in as they are. The order must match the declaration of ILogHandler's
    // LogFormat.
    void* pointers[] = {&type, context, format, arguments.Get()};
    CallInterface("LogFormat", Kestro::ClassOf<ILogHandler*>(), 4, Kestro::AsObject(handler), pointers);
}

void HandlerLogException(ILogHandler* handler, Kestro::Exception* exception, OrvexEngine::Object* context)
{
    void* pointers[] = {exception, context};
    CallInterface("LogException", Kestro::ClassOf<ILogHandler*>(), 2, Kestro::AsObject(handler), pointers);
}

// withContext picks the overload, not a null test on context: LogErrorWithContext(message,
// nullptr) still calls the three-parameter Log, while LogError(message) calls the two-parameter
// one.
void LoggerLog(LogType type, Kestro::Object* message, OrvexEngine::Object* context, bool withContext)
{
    ILogger* logger = Debug::get_logger();
    // The array has three slots in both cases; the two-parameter Log has no parameter for the last
    // one.
    void* pointers[] = {&type, message, context};
    CallInterface("Log", Kestro::ClassOf<ILogger*>(), withContext ? 3 : 2, Kestro::AsObject(logger), pointers);
}

void LoggerLogException(Kestro::Exception* exception, OrvexEngine::Object* context)
{
    // ILogger is registered as implementing ILogHandler, so the logger itself can take this call.
    // The two tag types are unrelated in C++, hence the reinterpret_cast.
    HandlerLogException(reinterpret_cast<ILogHandler*>(Debug::get_logger()), exception, context);
}
} // namespace logging_detail

void Logger::Ctor(ILogHandler* handler)
{
    set_logHandler(handler);
    set_logEnabled(true);
    // Log is 3, the highest of the types the filter compares, so a new logger lets every type
    // through until the filter is lowered.
    set_filterLogType(LogType::Log);
}

ILogHandler* Logger::get_logHandler()
{
    return m_LogHandler;
}

void Logger::set_logHandler(ILogHandler* handler)
{
    m_LogHandler = handler;
}

bool Logger::get_logEnabled()
{
    return m_LogEnabled;
}

void Logger::set_logEnabled(bool enabled)
{
    m_LogEnabled = enabled;
}

LogType Logger::get_filterLogType()
{
    return m_FilterLogType;
}

void Logger::set_filterLogType(LogType type)
{
    m_FilterLogType = type;
}

bool Logger::IsLogTypeAllowed(LogType type)
{
    // Tested before the type, so switching logging off also stops exceptions.
    if (!get_logEnabled())
        return false;
    // With the filter at Warning (2), Error (0), Assert (1) and Warning pass and Log (3) does not.
    // Exception (4) would fail that comparison, so it is accepted by name.
    return type == LogType::Exception || std::int32_t(get_filterLogType()) >= std::int32_t(type);
}

Kestro::String* Logger::GetString(Kestro::Object* message)
{
    return message != nullptr ? Kestro::ToString(message) : Kestro::String::New(logging_detail::kNullMessage);
}

void Logger::Log(LogType type, Kestro::Object* message)
{
    LogWithContext(type, message, nullptr);
}

void Logger::LogWithContext(LogType type, Kestro::Object* message, OrvexEngine::Object* context)
{
    // The check comes before the string conversion and the allocations, so a message that is
    // filtered out costs neither.
    if (!IsLogTypeAllowed(type))
        return;
    // One element, to match the single placeholder in kMessageFormat.
    auto arguments = Kestro::ArrayRef<Kestro::Object*>::New(1);
    arguments.SetAt(0, GetString(message));
    logging_detail::HandlerLogFormat(get_logHandler(), type, context,
                                     Kestro::String::New(logging_detail::kMessageFormat), arguments);
}

void Logger::LogFormat(LogType type, OrvexEngine::Object* context, Kestro::String* format,
                       Kestro::ArrayRef<Kestro::Object*> arguments)
{
    // The format and arguments are handed over unjoined; turning them into text is the handler's
    // work.
    if (IsLogTypeAllowed(type))
        logging_detail::HandlerLogFormat(get_logHandler(), type, context, format, arguments);
}

void Logger::LogException(Kestro::Exception* exception, OrvexEngine::Object* context)
{
    // Asks get_logEnabled and not IsLogTypeAllowed, so a derived logger that overrides only
    // IsLogTypeAllowed does not affect exceptions logged here.
    if (get_logEnabled())
        logging_detail::HandlerLogException(get_logHandler(), exception, context);
}

void DebugLogHandler::LogFormat(LogType type, OrvexEngine::Object* context, Kestro::String* format,
                                Kestro::ArrayRef<Kestro::Object*> arguments)
{
    // For a plain message the format is "{0}" and the array holds its text, so the result is that
    // text. The context moves to the last place for the internal call.
    Internal_Log(type, Kestro::Format(format, arguments), context);
}

void DebugLogHandler::LogException(Kestro::Exception* exception, OrvexEngine::Object* context)
{
    Internal_LogException(exception, context);
}

// The internal calls pass the log type as its number and the context as any script object: the
// native side takes script references as they are.
void DebugLogHandler::Internal_Log(LogType type, Kestro::String* message, OrvexEngine::Object* context)
{
    // Built on the first call and reused afterwards. The string spells the script signature, with
    // LogType where the C++ type has its 32-bit number, so both must change together.
    static Kestro::InternalCall<void(std::int32_t, Kestro::String*, Kestro::Object*)> s_Call(
        "OrvexEngine.DebugLogHandler::Internal_Log(OrvexEngine.LogType,System.String,OrvexEngine.Object)");
    s_Call(std::int32_t(type), message, context);
}

void DebugLogHandler::Internal_LogException(Kestro::Exception* exception, OrvexEngine::Object* context)
{
    static Kestro::InternalCall<void(Kestro::Exception*, Kestro::Object*)> s_Call(
        "OrvexEngine.DebugLogHandler::Internal_LogException(System.Exception,OrvexEngine.Object)");
    s_Call(exception, context);
}

// Starts null as a static, which get_logger takes as the sign that no logger has been made yet.
ILogger* Debug::s_Logger;

ILogger* Debug::get_logger()
{
    // The class's initialisation: the default logger over a DebugLogHandler. Two threads meeting
    // here make one logger each; the static keeps one of them.
    if (s_Logger == nullptr)
    {
        auto* handler = static_cast<DebugLogHandler*>(Kestro::Object::New(Kestro::ClassOf<DebugLogHandler*>()));
        auto* logger = static_cast<Logger*>(Kestro::Object::New(Kestro::ClassOf<Logger*>()));
        // New does not run the script constructor, so Ctor is called explicitly to set the
        // handler, the enabled flag and the filter before the logger is stored.
        logger->Ctor(reinterpret_cast<ILogHandler*>(handler));
        s_Logger = reinterpret_cast<ILogger*>(logger);
    }
    return s_Logger;
}

void Debug::Log(Kestro::Object* message)
{
    logging_detail::LoggerLog(LogType::Log, message, nullptr, false);
}

void Debug::LogError(Kestro::Object* message)
{
    logging_detail::LoggerLog(LogType::Error, message, nullptr, false);
}

void Debug::LogErrorWithContext(Kestro::Object* message, OrvexEngine::Object* context)
{
    logging_detail::LoggerLog(LogType::Error, message, context, true);
}

void Debug::LogWarning(Kestro::Object* message)
{
    logging_detail::LoggerLog(LogType::Warning, message, nullptr, false);
}

void Debug::LogWarningWithContext(Kestro::Object* message, OrvexEngine::Object* context)
{
    logging_detail::LoggerLog(LogType::Warning, message, context, true);
}

// Uses the logger's LogException and not Log with LogType::Exception, so the handler receives the
// exception object and not just its text.
void Debug::LogException(Kestro::Exception* exception)
{
    logging_detail::LoggerLogException(exception, nullptr);
}

void Debug::LogExceptionWithContext(Kestro::Exception* exception, OrvexEngine::Object* context)
{
    logging_detail::LoggerLogException(exception, context);
}

LogCallback Application::s_LogCallbackHandler;
LogCallback Application::s_LogCallbackHandlerThreaded;

void Application::CallLogCallback(Kestro::String* logText, Kestro::String* stackText, LogType type, bool onMainThread)
{
    // Copied first: a handler may replace the fields while it runs.
    LogCallback mainThreadHandler = s_LogCallbackHandler;
    // Both are read before either runs: if the main-thread handler clears the threaded field, the
    // old threaded handler still gets this message and the change counts from the next one.
    LogCallback threadedHandler = s_LogCallbackHandlerThreaded;
    if (onMainThread && mainThreadHandler)
        mainThreadHandler(logText, stackText, type);
    // Not an alternative to the branch above: a main-thread message reaches both handlers, so one
    // delegate set in both fields runs twice for it. A message from another thread reaches only
    // this one.
    if (threadedHandler)
        threadedHandler(logText, stackText, type);
}
} // namespace OrvexEngine

// Fixes the assembly and namespace for the blocks below; each block's body fills in the class
// through the builder c.
#define ORVEX_ENGINE_SCRIPT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::LogType, void, "LogType")
{
    c.Value("Error", OrvexEngine::LogType::Error);
    c.Value("Assert", OrvexEngine::LogType::Assert);
    c.Value("Warning", OrvexEngine::LogType::Warning);
    c.Value("Log", OrvexEngine::LogType::Log);
    c.Value("Exception", OrvexEngine::LogType::Exception);
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::ILogHandler, void, "ILogHandler")
{
    using OrvexEngine::LogType;
    using OrvexEngine::Object;
    // Four parameters here and two for LogException are the counts that CallInterface is given; a
    // change here needs the same change there.
    c.AbstractMethod<void(LogType, Object*, Kestro::String*, Kestro::ArrayRef<Kestro::Object*>)>("LogFormat");
    c.AbstractMethod<void(Kestro::Exception*, Object*)>("LogException");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::ILogger, void, "ILogger")
{
    using OrvexEngine::LogType;
    // This is what lets LoggerLogException treat the logger as a log handler.
    c.Implements<OrvexEngine::ILogHandler>();
    c.AbstractMethod<void(LogType, Kestro::Object*)>("Log");
    c.AbstractMethod<void(LogType, Kestro::Object*, OrvexEngine::Object*)>("Log");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Logger, Kestro::Object, "Logger")
{
    using OrvexEngine::Logger;
    // Mirrors the C++ virtual methods, so that script classes derived from Logger can override the
    // same accessors and the type check.
    constexpr std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
    c.Implements<OrvexEngine::ILogger>();
    c.Field("logHandler", &Logger::m_LogHandler, Kestro::kFieldPrivate);
    c.Field("logEnabled", &Logger::m_LogEnabled, Kestro::kFieldPrivate);
    c.Field("filterLogType", &Logger::m_FilterLogType, Kestro::kFieldPrivate);
    c.Constructor<&Logger::Ctor>();
    c.Method<&Logger::get_logHandler>("get_logHandler", kVirtual);
    c.Method<&Logger::set_logHandler>("set_logHandler", kVirtual);
    c.Method<&Logger::get_logEnabled>("get_logEnabled", kVirtual);
    c.Method<&Logger::set_logEnabled>("set_logEnabled", kVirtual);
    c.Method<&Logger::get_filterLogType>("get_filterLogType", kVirtual);
    c.Method<&Logger::set_filterLogType>("set_filterLogType", kVirtual);
    c.Method<&Logger::IsLogTypeAllowed>("IsLogTypeAllowed", kVirtual);
    c.Method<&Logger::GetString>("GetString", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&Logger::Log>("Log");
    // Registered under the same name as the method above: together they supply ILogger's two Log
    // overloads, told apart by two or three parameters.
    c.Method<&Logger::LogWithContext>("Log");
    c.Method<&Logger::LogFormat>("LogFormat");
    c.Method<&Logger::LogException>("LogException");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::DebugLogHandler, Kestro::Object, "DebugLogHandler")
{
    using OrvexEngine::DebugLogHandler;
    c.Implements<OrvexEngine::ILogHandler>();
    c.Method<&DebugLogHandler::LogFormat>("LogFormat");
    c.Method<&DebugLogHandler::LogException>("LogException");
    c.Method<&DebugLogHandler::Internal_Log>("Internal_Log", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&DebugLogHandler::Internal_LogException>("Internal_LogException",
                                                      Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Debug, Kestro::Object, "Debug")
{
    using OrvexEngine::Debug;
    // Abstract and sealed together is how a C# static class appears in metadata: it can be neither
    // instantiated nor derived from.
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract | Kestro::kClassSealed);
    c.StaticField("s_Logger", &Debug::s_Logger, Kestro::kFieldPrivate);
    c.Method<&Debug::get_logger>("get_logger");
    c.Method<&Debug::Log>("Log");
    c.Method<&Debug::LogError>("LogError");
    // The WithContext suffix exists only in C++; scripts see a second overload of LogError, and
    // the same holds for LogWarning and LogException.
    c.Method<&Debug::LogErrorWithContext>("LogError");
    c.Method<&Debug::LogWarning>("LogWarning");
    c.Method<&Debug::LogWarningWithContext>("LogWarning");
    c.Method<&Debug::LogException>("LogException");
    c.Method<&Debug::LogExceptionWithContext>("LogException");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::Application, Kestro::Object, "Application")
{
    using OrvexEngine::Application;
    c.StaticField("s_LogCallbackHandler", &Application::s_LogCallbackHandler, Kestro::kFieldPrivate);
    c.StaticField("s_LogCallbackHandlerThreaded", &Application::s_LogCallbackHandlerThreaded, Kestro::kFieldPrivate);
    c.Method<&Application::CallLogCallback>("CallLogCallback");
    c.Method<&Application::get_isPlaying>("get_isPlaying");
    c.Method<&Application::get_isEditor>("get_isEditor");
    c.Method<&Application::get_isWebPlayer>("get_isWebPlayer");
    c.Method<&Application::get_platform>("get_platform");
    c.Method<&Application::get_streamingAssetsPath>("get_streamingAssetsPath");
    c.Method<&Application::get_temporaryCachePath>("get_temporaryCachePath");
    c.Method<&Application::OpenURL>("OpenURL");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::RuntimePlatform, void, "RuntimePlatform")
{
    using OrvexEngine::RuntimePlatform;
    // The values come from the enum and have gaps (3, 5, 8, 11), so scripts must compare them by
    // value and not by position.
    c.Value("OSXWebPlayer", RuntimePlatform::OSXWebPlayer);
    c.Value("WindowsWebPlayer", RuntimePlatform::WindowsWebPlayer);
    c.Value("IPhonePlayer", RuntimePlatform::IPhonePlayer);
    c.Value("Android", RuntimePlatform::Android);
}

#undef ORVEX_ENGINE_SCRIPT_CLASS
