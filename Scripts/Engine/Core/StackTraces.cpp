// The script side of stack traces and unhandled exceptions: OrvexEngine.StackTraceUtility, which
// builds the texts the engine log shows under a message (the script stack, an exception's chain)
// and cleans them for display; OrvexEngine.UnhandledExceptionHandler; and the engine's own
// exception class OrvexEngine.OrvexException.
//
// The runtime keeps no call stack of script frames, so the current script stack is empty and an
// exception's own stack text is empty: what the log shows under an exception is its chain of inner
// exceptions.

#include "Platform/Kestro/AppDomain.h"
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Formatting.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Platform/Kestro/String.h"
#include "Scripts/Engine/Core/Logging.h"

#include <string>
#include <string_view>
#include <vector>

namespace OrvexEngine
{
namespace stack_traces_detail
{
// The texts of the stack format. A frame reads "Namespace.Type:Method(ParamType, ParamType)" and,
// with a file, " (at File:Line)".
constexpr std::string_view kLineBreak = "\n";
constexpr std::string_view kFilePartOpening = " (at ";
constexpr std::string_view kClosing = ")";
constexpr std::string_view kRethrowJoiner = "Rethrow as ";
constexpr std::string_view kMessageJoiner = ": ";
// Frames of the runtime's and the engine's own code.
constexpr std::string_view kSystemFramePrefixes[] = {"System.",   "Kestro.",    "OrvexEngine.",
                                                     "Internal.", "Microsoft.", "SyntaxTree."};
// Post-processing markers: lines to skip, where stripping stops, the logging frames to leave out
// and the pieces of a frame to tidy.
constexpr std::string_view kNativeWrapperFrame = "(wrapper ";
constexpr std::string_view kStripStop = "OrvexEngine.StackTraceUtility:";
constexpr std::string_view kLoggingFrames[] = {"OrvexEngine.DebugLogHandler:Internal_Log(",
                                               "OrvexEngine.DebugLogHandler:Internal_LogException(",
                                               "OrvexEngine.Logger:"};
constexpr std::string_view kDebugFrame = "OrvexEngine.Debug:";
constexpr std::string_view kFrameEnd = ")";
constexpr std::string_view kAtPrefix = "at ";
constexpr std::string_view kInstructionOffset = " (0x";
constexpr std::string_view kFileUrlPrefix = "file://";
constexpr std::string_view kSourceMarker = " --> ";
// The titles of an unhandled exception's log entries: the outer exception, then each inner one.
constexpr const char kUnhandledTitle[] = "Unhandled Exception: ";
constexpr const char kInnerTitle[] = "Inner Exception: ";
constexpr const char kNullException[] = "ExtractStringFromException called with null exception";
constexpr const char kNotAnException[] = "ExtractStringFromException called with an object that is not an exception";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string Trim(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string_view::npos)
        return std::string();
    const std::size_t last = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(first, last - first + 1));
}

void EraseAll(std::string& text, std::string_view piece)
{
    if (piece.empty())
        return;
    for (std::size_t found = text.find(piece); found != std::string::npos; found = text.find(piece, found))
        text.erase(found, piece.size());
}

bool IsSystemFrame(std::string_view line)
{
    for (std::string_view prefix : kSystemFramePrefixes)
    {
        if (StartsWith(line, prefix))
            return true;
    }
    return false;
}
} // namespace stack_traces_detail

struct StackTraceUtility : Kestro::Object
{
    static Kestro::String* s_ProjectFolder;

    static void SetProjectFolder(Kestro::String* folder) { s_ProjectFolder = folder; }

    // The current script stack: empty (see above).
    static Kestro::String* ExtractStackTrace() { return Kestro::String::New(""); }

    // True for a string that starts with one of the system-frame prefixes.
    static bool IsSystemStacktraceType(Kestro::Object* name)
    {
        if (name == nullptr)
            return false;
        if (!name->IsInstanceOf(Kestro::ClassOf<Kestro::String*>()))
            Kestro::Raise<Kestro::InvalidCastException>("Specified cast is not valid.");
        return stack_traces_detail::IsSystemFrame(static_cast<Kestro::String*>(name)->ToUTF8());
    }

    // The innermost exception's "Type: message" (the type alone for a blank message), and the chain
    // from the outer exception inwards: each exception that wraps another adds "Rethrow as " and its
    // own "Type: message" line after the inner one's stack text.
    static void ExtractStringFromExceptionInternal(Kestro::Object* exceptionObject, Kestro::String*& message,
                                                   Kestro::String*& stackTrace)
    {
        using namespace stack_traces_detail;
        if (exceptionObject == nullptr)
            Kestro::Raise<Kestro::ArgumentException>(kNullException);
        if (!exceptionObject->IsInstanceOf(Kestro::ClassOf<Kestro::Exception*>()))
            Kestro::Raise<Kestro::ArgumentException>(kNotAnException);
        std::string name;
        std::string accumulated;
        for (auto* exception = static_cast<Kestro::Exception*>(exceptionObject); exception != nullptr;
             exception = exception->GetInnerException())
        {
            // The runtime gives exceptions no stack text of their own.
            std::string text;
            if (!accumulated.empty())
                text += std::string(kLineBreak) + accumulated;
            name = exception->GetClass()->GetName();
            const std::string ownMessage = exception->GetMessageUTF8();
            if (!Trim(ownMessage).empty())
                name += std::string(kMessageJoiner) + ownMessage;
            if (exception->GetInnerException() != nullptr)
                text = std::string(kRethrowJoiner) + name + std::string(kLineBreak) + text;
            accumulated = text;
        }
        message = Kestro::String::New(name);
        stackTrace = Kestro::String::New(accumulated + std::string(kLineBreak) + ExtractStackTrace()->ToUTF8());
    }

    // The text cleaned for display, line by line; with strip set, the logging machinery's own
    // frames go and of a run of system frames only the last stays, shortened.
    static Kestro::String* PostprocessStacktrace(Kestro::String* trace, bool strip)
    {
        using namespace stack_traces_detail;
        if (trace == nullptr)
            return Kestro::String::New("");
        const std::string text = trace->ToUTF8();
        const std::string projectFolder = s_ProjectFolder != nullptr ? s_ProjectFolder->ToUTF8() : std::string();
        std::vector<std::string> lines;
        for (std::size_t start = 0;;)
        {
            const std::size_t end = text.find('\n', start);
            lines.push_back(Trim(std::string_view(text).substr(start, end == std::string::npos ? end : end - start)));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        std::string result;
        result.reserve(text.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
        {
            std::string line = lines[i];
            if (line.empty() || StartsWith(line, kNativeWrapperFrame))
                continue;
            if (strip && StartsWith(line, kStripStop))
                break;
            if (strip && i + 1 < lines.size() && IsSystemFrame(line))
            {
                if (IsSystemFrame(lines[i + 1]))
                    continue;
                if (const std::size_t file = line.find(kFilePartOpening); file != std::string::npos)
                    line.erase(file);
            }
            bool loggingFrame = false;
            for (std::string_view frame : kLoggingFrames)
                loggingFrame = loggingFrame || line.find(frame) != std::string::npos;
            if (loggingFrame || (strip && StartsWith(line, kDebugFrame) && EndsWith(line, kFrameEnd)))
                continue;
            if (StartsWith(line, kAtPrefix))
                line.erase(0, kAtPrefix.size());
            if (const std::size_t offset = line.find(kInstructionOffset); offset != std::string::npos)
            {
                const std::size_t end = line.find(kFrameEnd, offset);
                if (end != std::string::npos && end > offset)
                    line.erase(offset, end - offset + 1);
            }
            EraseAll(line, kFileUrlPrefix);
            EraseAll(line, projectFolder);
            for (char& c : line)
                c = c == '\\' ? '/' : c;
            if (const std::size_t source = line.rfind(kSourceMarker); source != std::string::npos)
            {
                line.replace(source, kSourceMarker.size(), kFilePartOpening);
                line += kClosing;
            }
            result += line;
            result += kLineBreak;
        }
        return Kestro::String::New(result);
    }
};
Kestro::String* StackTraceUtility::s_ProjectFolder;

// Exceptions no script code caught end here, through the runtime's UnhandledException event. The
// invocation boundary logs each exception it stops (with its chain and the object it concerns) and
// hands it to the event as not terminating, so this catcher leaves those to that one log entry; it
// logs the chain of an exception the runtime reports as terminating, which nobody logged. The
// native handler after it does not end the process: the engine goes on on every thread.
struct UnhandledExceptionHandler : Kestro::Object
{
    // Subscribes the catcher once, however often the assemblies are loaded.
    static void RegisterUECatcher()
    {
        Kestro::AppDomain* domain = Kestro::AppDomain::get_CurrentDomain();
        domain->remove_UnhandledException(Catcher());
        domain->add_UnhandledException(Catcher());
    }

    static void HandleUnhandledException(Kestro::Object*, Kestro::UnhandledExceptionEventArgs* arguments)
    {
        Kestro::Object* exception = arguments != nullptr ? arguments->get_ExceptionObject() : nullptr;
        if (exception != nullptr && exception->IsInstanceOf(Kestro::ClassOf<Kestro::Exception*>()) &&
            arguments->get_IsTerminating())
            PrintException(Kestro::String::New(stack_traces_detail::kUnhandledTitle),
                           static_cast<Kestro::Exception*>(exception));
        NativeUnhandledExceptionHandler();
    }

    // One error entry per exception of the chain, outer first: the title and the exception's text.
    static void PrintException(Kestro::String* title, Kestro::Exception* exception)
    {
        Debug::LogError(Kestro::String::New((title != nullptr ? title->ToUTF8() : std::string()) +
                                            Kestro::ToStringUTF8(exception)));
        if (Kestro::Exception* inner = exception->GetInnerException())
            PrintException(Kestro::String::New(stack_traces_detail::kInnerTitle), inner);
    }

    static void NativeUnhandledExceptionHandler()
    {
        static Kestro::InternalCall<void()> s_Call(
            "OrvexEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()");
        s_Call();
    }

    static Kestro::UnhandledExceptionEventHandler Catcher()
    {
        return Kestro::UnhandledExceptionEventHandler::New(
            [](Kestro::Object* sender, Kestro::UnhandledExceptionEventArgs* arguments) {
                HandleUnhandledException(sender, arguments);
            });
    }
};

// The engine's script exception; every constructor sets the error code 0x80004003.
struct OrvexException : Kestro::Exception
{
    static constexpr std::int32_t kErrorCode = std::int32_t(0x80004003u);

    void Ctor()
    {
        m_Message = Kestro::String::New("An engine error occurred.");
        SetHResult(kErrorCode);
    }
    void CtorWithMessage(Kestro::String* message)
    {
        m_Message = message;
        SetHResult(kErrorCode);
    }
    void CtorWithInner(Kestro::String* message, Kestro::Exception* inner)
    {
        m_Message = message;
        m_InnerException = inner;
        SetHResult(kErrorCode);
    }
};
} // namespace OrvexEngine

#define ORVEX_ENGINE_SCRIPT_CLASS(Type, Base, name) KESTRO_CLASS(Type, Base, "OrvexEngine.dll", "OrvexEngine", name)

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::StackTraceUtility, Kestro::Object, "StackTraceUtility")
{
    using OrvexEngine::StackTraceUtility;
    c.StaticField("projectFolder", &StackTraceUtility::s_ProjectFolder, Kestro::kFieldPrivate);
    c.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    c.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.Method<&StackTraceUtility::IsSystemStacktraceType>("IsSystemStacktraceType");
    c.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
    c.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::UnhandledExceptionHandler, Kestro::Object, "UnhandledExceptionHandler")
{
    using OrvexEngine::UnhandledExceptionHandler;
    c.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher");
    c.Method<&UnhandledExceptionHandler::HandleUnhandledException>("HandleUnhandledException",
                                                                   Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&UnhandledExceptionHandler::PrintException>("PrintException",
                                                         Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
    c.Method<&UnhandledExceptionHandler::NativeUnhandledExceptionHandler>(
        "NativeUnhandledExceptionHandler", Kestro::kMethodPrivate | Kestro::kMethodHideBySig);
}

ORVEX_ENGINE_SCRIPT_CLASS(OrvexEngine::OrvexException, Kestro::Exception, "OrvexException")
{
    using OrvexEngine::OrvexException;
    c.Constructor<&OrvexException::Ctor>();
    c.Constructor<&OrvexException::CtorWithMessage>();
    c.Constructor<&OrvexException::CtorWithInner>();
}

#undef ORVEX_ENGINE_SCRIPT_CLASS
