/*
 * Turns a printf-style message and an exception class into a script exception that leaves the
 * calling binding. The variadic functions format their text into a std::string, look up a core
 * library class by name and pass both to one shared raise, which substitutes System.Exception for
 * a null class. The engine's own exception takes a longer path: its class comes from a loaded
 * script image, and the exception object is created and completed before it is raised.
 */
#include "Runtime/Mono/ScriptingExceptions.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstdio>
#include <string>

namespace scripting_exceptions_detail
{
constexpr size_t kMessageBufferSize = 5120;

std::string FormatMessage(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
std::string FormatMessage(const char* format, va_list arguments)
{
    char buffer[kMessageBufferSize];
    // Writes at most 5119 characters plus the terminating zero, so a message of 6000 characters
    // comes out as its first 5119 and the buffer still converts to a string.
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    return buffer;
}

// A missing class (a runtime without it) still raises, as System.Exception.
[[noreturn]] void Raise(Kestro::Class* exceptionClass, const std::string& message)
{
    if (exceptionClass == nullptr)
        exceptionClass = Kestro::FindCoreClass("System", "Exception");
    Kestro::RaiseNew(exceptionClass, message);
}
} // namespace scripting_exceptions_detail

// The variadic forms format first and end their argument list before raising, since the raise
// does not return.
#define ORVEX_FORMAT_RAISE_MESSAGE(message)                                                    \
    va_list arguments;                                                                         \
    va_start(arguments, format);                                                               \
    const std::string message = scripting_exceptions_detail::FormatMessage(format, arguments); \
    va_end(arguments);

// The argument list is one the caller has already started, so nothing here starts or ends it,
// unlike in the variadic functions.
void RaiseManagedException(const char* namespaceName, const char* className, const char* format, va_list arguments)
{
    scripting_exceptions_detail::Raise(Kestro::FindCoreClass(namespaceName, className),
                                       scripting_exceptions_detail::FormatMessage(format, arguments));
}

void RaiseNullReferenceException(const char* format, ...)
{
    ORVEX_FORMAT_RAISE_MESSAGE(message)
    scripting_exceptions_detail::Raise(Kestro::FindCoreClass("System", "NullReferenceException"), message);
}

void RaiseArgumentException(const char* format, ...)
{
    ORVEX_FORMAT_RAISE_MESSAGE(message)
    scripting_exceptions_detail::Raise(Kestro::FindCoreClass("System", "ArgumentException"), message);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    ORVEX_FORMAT_RAISE_MESSAGE(message)
    scripting_exceptions_detail::Raise(Kestro::FindCoreClass("System", "InvalidOperationException"), message);
}

void RaiseSecurityException(const char* format, ...)
{
    ORVEX_FORMAT_RAISE_MESSAGE(message)
    scripting_exceptions_detail::Raise(Kestro::FindCoreClass("System.Security", "SecurityException"), message);
}

void RaiseOrvexException(const char* format, ...)
{
    ORVEX_FORMAT_RAISE_MESSAGE(message)
    Kestro::Class* exceptionClass = nullptr;
    // The class is looked for in a script image, not the core library. Without a manager, without
    // image 0 or without the class in it, exceptionClass stays null and the message is raised as
    // System.Exception, without the error code.
    if (MonoManager* manager = PeekMonoManager())
    {
        if (ScriptingImagePtr image = manager->GetAssemblyImage(0))
            exceptionClass = image->FindClass("OrvexEngine", "OrvexException");
    }
    if (exceptionClass == nullptr)
        scripting_exceptions_detail::Raise(nullptr, message);
    // Raised without running a constructor, so the error code every constructor sets is set here.
    Kestro::Exception* exception = Kestro::Exception::New(exceptionClass, message);
    // Has to precede the raise, after which no line here runs.
    exception->SetHResult(kOrvexExceptionErrorCode);
    Kestro::Raise(exception);
}

#undef ORVEX_FORMAT_RAISE_MESSAGE

// The wrapper is not read, so a null one and one whose engine object is gone give the same
// exception.
void RaiseNullExceptionForObject(ScriptingObjectPtr)
{
    scripting_exceptions_detail::Raise(Kestro::FindCoreClass("System", "NullReferenceException"), std::string());
}
