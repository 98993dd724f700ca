#pragma once
// Raising script exceptions from native bindings. A raise leaves the binding at once: control
// returns to the script code that called it, which receives the exception; the binding's code after
// the raise does not run (the destructors of its locals do). Only bindings called from script code
// raise; engine code never does (see ScriptingAPI.h).
// Messages are printf-style, formatted into 5120 bytes: longer ones are cut to 5119 characters.

#include "Runtime/Mono/ScriptingHandles.h"

#include <cstdarg>

// An exception of the core library's class of that namespace and name (System.Exception when the
// class is missing) with the formatted message.
[[noreturn]] void RaiseManagedException(const char* namespaceName, const char* className, const char* format,
                                        va_list arguments) __attribute__((format(printf, 3, 0)));
// System.NullReferenceException, System.ArgumentException, System.InvalidOperationException,
// System.Security.SecurityException.
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// OrvexEngine.OrvexException, from the first script assembly of the MonoManager, with its error
// code.
constexpr SInt32 kOrvexExceptionErrorCode = SInt32(0x80004003u);
[[noreturn]] void RaiseOrvexException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// System.NullReferenceException with an empty message: the wrapper is null or its engine object
// is gone.
[[noreturn]] void RaiseNullExceptionForObject(ScriptingObjectPtr wrapper);

// The value when it is not null; otherwise raises System.NullReferenceException "(null)".
template<typename T>
T* RaiseNullReferenceIfNull(T* value)
{
    if (value == nullptr)
        RaiseNullReferenceException("(null)");
    return value;
}
