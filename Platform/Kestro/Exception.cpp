/*
 * Creates script exceptions, carries them through C++ unwinding and turns whatever was caught back
 * into a script exception object. Raise wraps the object in a ScriptException and throws it; at
 * the runtime boundary ExceptionFromCurrent unwraps it or builds a substitute. Where memory or an
 * attached thread is lacking, ready-made exceptions are used instead of new ones.
 */
#include "Platform/Kestro/Exception.h"

#include "Platform/Kestro/GCHandle.h"
#include "Platform/Kestro/Heap.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Thread.h"

#include <cstdlib>
#include <new>
#include <stdexcept>

namespace Kestro
{
Exception* Exception::New(Class* exceptionClass, std::string_view message)
{
    auto* exception = static_cast<Exception*>(
        AllocateObject(exceptionClass, exceptionClass->GetInstanceSize(), ObjectMemory::kScanned));
    if (exception == nullptr)
        return GetOutOfMemoryException();
    exception->m_Message = AllocateString(UTF8ToUTF16(message));
    return exception;
}

std::string Exception::GetMessageUTF8() const
{
    // The message can be null, for example when it was never set; that reads as empty text.
    return m_Message ? m_Message->ToUTF8() : std::string();
}

ScriptException::ScriptException(Exception* exception)
{
    if (IsPermanentException(exception))
        m_Permanent = exception;
    else
        m_Handle = GCHandleNew(exception, kGCHandleStrong);
}

// Each copy takes a handle of its own, so each destructor frees only what its object owns. Copying
// the handle value would free it twice.
ScriptException::ScriptException(const ScriptException& other) : ScriptException(other.GetException()) {}

ScriptException::~ScriptException()
{
    GCHandleFree(m_Handle);
}

Exception* ScriptException::GetException() const
{
    return m_Permanent != nullptr ? m_Permanent : static_cast<Exception*>(GCHandleGetTarget(m_Handle));
}

bool ScriptException::Is(const Class* exceptionClass) const
{
    Exception* exception = GetException();
    return exception != nullptr && exception->IsInstanceOf(exceptionClass);
}

void Raise(Exception* exception)
{
    // Raising null becomes a NullReferenceException, so the thrown object is built from a real
    // exception.
    if (exception == nullptr)
        exception =
            Exception::New(ClassOf<NullReferenceException*>(), "Object reference not set to an instance of an object.");
    throw ScriptException(exception);
}

void RaiseNew(Class* exceptionClass, std::string_view message)
{
    Raise(Exception::New(exceptionClass, message));
}

std::string ReadableTypeName(const std::type_info& type)
{
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // The text is copied before the buffer is freed. __cxa_demangle allocates with malloc, hence
    // std::free, which also accepts the null left by a failure.
    std::string name = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return name;
}

// Call this only while an exception is being handled, since a bare throw without one ends the
// program. The first pass deals with cases that need no new object; the second allocates one, and
// so runs only on an attached thread.
Exception* ExceptionFromCurrent()
{
    try
    {
        throw;
    }
    catch (const ScriptException& scriptException)
    {
        // Null only where its handle was refused: the exception was raised on a thread that is
        // not attached. The boundary must still report an exception, never success.
        Exception* exception = scriptException.GetException();
        return exception != nullptr ? exception : GetUnattachedThreadException();
    }
    catch (const std::bad_alloc&)
    {
        return GetOutOfMemoryException();
    }
    catch (...)
    {
        // A new exception object cannot be made here; the refusal was logged where it happened.
        if (ThreadCurrent() == nullptr)
            return GetUnattachedThreadException();
    }
    try
    {
        throw;
    }
    catch (const std::exception& nativeException)
    {
        return Exception::New(ClassOf<Exception*>(),
                              std::string("A native exception was not handled: ") + nativeException.what());
    }
    catch (...)
    {
        return Exception::New(ClassOf<Exception*>(), "An unknown native exception was not handled.");
    }
}
} // namespace Kestro
