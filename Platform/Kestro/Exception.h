#pragma once
// Script exceptions. A script exception is an object of System.Exception or a subclass; raising
// it from native code throws a C++ ScriptException that leaves the native function at once and
// unwinds (running destructors) to the nearest script-level catch or to the runtime boundary
// (Invoke, CatchExceptions), which hands the exception object back. Engine code never sees the
// C++ exception: it calls script code only through that boundary.
//   if (name == nullptr) Kestro::Raise<Kestro::ArgumentNullException>("name");
//   try { ... } catch (const Kestro::ScriptException& e) { if (!e.Is<Kestro::FormatException>()) throw; }

#include "Platform/Kestro/Marshal.h"

#include <cxxabi.h>
#include <string>
#include <string_view>
#include <typeinfo>

namespace Kestro
{
struct Exception : Object
{
    // A new exception of the class with the message (no constructor runs). When the heap is
    // exhausted the answer is the runtime's one preallocated OutOfMemoryException.
    static Exception* New(Class* exceptionClass, std::string_view message);

    String* GetMessage() const { return m_Message; }
    std::string GetMessageUTF8() const;
    Exception* GetInnerException() const { return m_InnerException; }
    // The error code (HResult): 0 unless the exception's class or its raiser sets one.
    std::int32_t GetHResult() const { return m_HResult; }
    void SetHResult(std::int32_t code) { m_HResult = code; }

    String* m_Message;
    Exception* m_InnerException;
    std::int32_t m_HResult;
};

// The exception kinds of the core library (namespace System unless noted).
struct SystemException : Exception
{};
struct ArgumentException : SystemException
{};
struct ArgumentNullException : ArgumentException
{};
struct ArgumentOutOfRangeException : ArgumentException
{};
struct ArithmeticException : SystemException
{};
struct OverflowException : ArithmeticException
{};
struct DivideByZeroException : ArithmeticException
{};
struct FormatException : SystemException
{};
struct IndexOutOfRangeException : SystemException
{};
struct InvalidCastException : SystemException
{};
struct InvalidOperationException : SystemException
{};
struct ObjectDisposedException : InvalidOperationException
{};
struct MemberAccessException : SystemException
{};
struct MissingMemberException : MemberAccessException
{};
struct MissingMethodException : MissingMemberException
{};
struct MissingFieldException : MissingMemberException
{};
struct NotImplementedException : SystemException
{};
struct NotSupportedException : SystemException
{};
struct NullReferenceException : SystemException
{};
struct OutOfMemoryException : SystemException
{};
struct KeyNotFoundException : SystemException
{}; // System.Collections.Generic
struct SecurityException : SystemException
{}; // System.Security
struct TargetParameterCountException : Exception
{}; // System.Reflection
struct IOException : SystemException
{}; // System.IO
struct EndOfStreamException : IOException
{}; // System.IO
struct FileNotFoundException : IOException
{}; // System.IO

// The C++ form of a raised script exception. It keeps the exception object alive with a strong
// GC handle while it unwinds (C++ exception storage is not scanned by the collector); the
// runtime's permanent exceptions need none.
class ScriptException
{
public:
    explicit ScriptException(Exception* exception);
    ScriptException(const ScriptException& other);
    ScriptException& operator=(const ScriptException&) = delete;
    ~ScriptException();

    Exception* GetException() const;
    // True when the exception's class is the class or derives from it.
    bool Is(const Class* exceptionClass) const;
    template<typename E>
    bool Is() const
    {
        return Is(ClassOf<E>());
    }

private:
    GCHandle m_Handle = 0;
    Exception* m_Permanent = nullptr;
};

// Raise a script exception; they do not return.
[[noreturn]] void Raise(Exception* exception);
[[noreturn]] void RaiseNew(Class* exceptionClass, std::string_view message);
template<typename E>
[[noreturn]] void Raise(std::string_view message)
{
    RaiseNew(ClassOf<E>(), message);
}

// The C++ type's name as the compiler spells it ("float (float)"), for error messages.
std::string ReadableTypeName(const std::type_info& type);

// Inside a catch block: the script exception of the C++ exception being handled. A C++ exception
// that is not a script exception (a fault in native script code) becomes a System.Exception, or
// an OutOfMemoryException for std::bad_alloc.
Exception* ExceptionFromCurrent();

// The runtime boundary: runs the function and returns the script exception it raised, or null
// when it returned normally. Nothing thrown by the function passes through.
template<typename Function>
Exception* CatchExceptions(Function&& function)
{
    try
    {
        function();
        return nullptr;
    }
    catch (abi::__forced_unwind&)
    {
        throw; // thread cancellation must finish unwinding
    }
    catch (...)
    {
        return ExceptionFromCurrent();
    }
}
} // namespace Kestro
