/*
 * Carries a call from engine code into a script method and keeps a script exception from coming
 * back out. Arguments are gathered in a fixed block of pointers, the runtime runs the method, and
 * the result returns either as an object or as raw bytes in the record's slot. Both ways clear the
 * previous exception first and send a new one through the same handler, which stores it, then logs
 * it and notifies the script handlers. Set the method, target, context and arguments before
 * invoking.
 */
#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Mono/ScriptingWrappers.h"

#include <atomic>
#include <cstring>

void ScriptingArgumentBlock::Clear()
{
    std::memset(m_Values, 0, sizeof(m_Values));
    std::memset(m_Arguments, 0, sizeof(m_Arguments));
    std::memset(m_Types, 0, sizeof(m_Types));
    m_Count = 0;
}

// Only shrinks: with three arguments, a count of 1 leaves one, while 5 or -1 changes nothing.
// Dropped entries are not erased; the next add overwrites them.
void ScriptingArgumentBlock::SetCount(int count)
{
    if (count >= 0 && count < m_Count)
        m_Count = count;
}

void ScriptingArgumentBlock::Add(ArgumentType type, void* pointer)
{
    // The count stays at ten here, so the arrays are never written past their end. The call can
    // still be made, without the extra argument.
    if (m_Count >= kMaxArguments)
    {
        ErrorString(FormatString("A script call takes at most %d arguments; the one of type %d was dropped.",
                                 kMaxArguments, int(type)));
        return;
    }
    m_Types[m_Count] = type;
    m_Arguments[m_Count] = pointer;
    ++m_Count;
}

// The bytes are copied into the slot at the current count, and Add then records a pointer to that
// same slot before raising the count, so the order matters. Slots are 8 bytes wide, so size must
// not exceed 8. When the block is full nothing is copied, and Add reports the error.
void ScriptingArgumentBlock::AddValue(ArgumentType type, const void* value, size_t size)
{
    if (m_Count < kMaxArguments)
        std::memcpy(m_Values[m_Count], value, size);
    Add(type, m_Count < kMaxArguments ? m_Values[m_Count] : nullptr);
}

void ScriptingArgumentBlock::AddBoolean(bool value)
{
    // Stored as one byte holding exactly 0 or 1, the form in which InvokeReturningBool also reads
    // a boolean.
    const UInt8 byte = value ? 1 : 0;
    AddValue(kArgumentBoolean, &byte, sizeof(byte));
}

void ScriptingArgumentBlock::AddInt(SInt32 value)
{
    AddValue(kArgumentInt, &value, sizeof(value));
}

void ScriptingArgumentBlock::AddFloat(float value)
{
    AddValue(kArgumentFloat, &value, sizeof(value));
}

void ScriptingArgumentBlock::AddString(const char* text)
{
    Add(kArgumentString, text != nullptr ? ScriptingStringNew(text) : nullptr);
}

void ScriptingArgumentBlock::AddObject(ScriptingObjectPtr object)
{
    Add(kArgumentObject, object);
}

void ScriptingArgumentBlock::AddStruct(void* value)
{
    Add(kArgumentStruct, value);
}

void ScriptingArgumentBlock::AddArray(ScriptingArrayPtr array)
{
    Add(kArgumentArray, array);
}

void ScriptingArgumentBlock::AddEnum(SInt32 value)
{
    AddValue(kArgumentEnum, &value, sizeof(value));
}

void ScriptingArgumentBlock::AddInt64(SInt64 value)
{
    AddValue(kArgumentInt64, &value, sizeof(value));
}

void ScriptingArgumentBlock::AddIntPtr(intptr_t value)
{
    AddValue(kArgumentIntPtr, &value, sizeof(value));
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    return InvokeWithArguments(nullptr, exceptionOut);
}

// Ignored only by the caller: the exception is still stored in the record, logged and forwarded
// like any other. Invoke is virtual, so a ScriptingInvocation called this way passes its arguments
// too.
ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeIgnoringException()
{
    ScriptingExceptionPtr ignored = nullptr;
    return Invoke(&ignored);
}

namespace scripting_invocation_detail
{
// Relaxed access is enough, since the flag guards no other data; a thread only needs to read some
// whole value of it.
std::atomic<bool> s_ForwardUnhandledExceptions{true};
} // namespace scripting_invocation_detail

bool GetScriptingForwardUnhandledExceptions()
{
    return scripting_invocation_detail::s_ForwardUnhandledExceptions.load(std::memory_order_relaxed);
}

void SetScriptingForwardUnhandledExceptions(bool forward)
{
    scripting_invocation_detail::s_ForwardUnhandledExceptions.store(forward, std::memory_order_relaxed);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWithArguments(void* const* arguments,
                                                                  ScriptingExceptionPtr* exceptionOut)
{
    // Both places are cleared before the call, so an exception from an earlier use of the record
    // cannot be taken for one from this call.
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    exception = nullptr;
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = ScriptingInvokeMethod(method, target, arguments, &raised);
    if (raised == nullptr)
        return result;
    HandleRaised(raised, exceptionOut);
    return nullptr;
}

void ScriptingInvocationNoArgs::HandleRaised(ScriptingExceptionPtr raised, ScriptingExceptionPtr* exceptionOut)
{
    // Stored before the thread check below, so the caller learns of the exception even where it
    // can be neither logged nor forwarded.
    exception = raised;
    if (exceptionOut != nullptr)
        *exceptionOut = raised;
    // On a thread that is not attached the runtime refused the call and logged the refusal, naming
    // the method; the script side cannot be asked for the exception's text there anyway, nor run
    // its handlers.
    if (ScriptingThreadCurrent() == nullptr)
        return;
    if (logException)
        LogScriptingException(raised, contextInstanceID, "");
    // The handlers learn of it whether or not this call logged it (a caller that logs it itself
    // clears logException). It is not terminating: the engine goes on, on every thread.
    if (GetScriptingForwardUnhandledExceptions())
        ScriptingUnhandledExceptionNotify(raised, false);
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* namespaceName, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(GetScriptingMethod(assemblyName, namespaceName, className, methodName))
{
}

// A null class leaves the method null instead of being searched; CheckArguments then fails and
// InvokeChecked calls nothing.
ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocationNoArgs(klass != nullptr ? FindMethodInClass(klass, methodName) : nullptr)
{
}

namespace scripting_invocation_detail
{
// The argument block for the call, or none when it holds fewer arguments than the method has
// parameters (AdjustArgumentsToMatchMethod never adds any): the runtime then refuses the call with
// TargetParameterCountException instead of reading argument pointers nobody set.
void* const* ArgumentsFor(ScriptingMethodPtr method, const ScriptingArgumentBlock& arguments)
{
    // Only too few arguments are held back. With three parameters, two arguments give null, while
    // four are passed on as they are. A null method has no parameter count to ask for.
    if (method != nullptr && arguments.GetCount() < ScriptingMethodGetParamCount(method))
        return nullptr;
    return arguments.GetArguments();
}
} // namespace scripting_invocation_detail

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    return InvokeWithArguments(scripting_invocation_detail::ArgumentsFor(method, m_Arguments), exceptionOut);
}

// Stricter than Invoke, since surplus arguments fail as well: for a method with two parameters,
// only a count of exactly two passes.
bool ScriptingInvocation::CheckArguments() const
{
    return ScriptingInvocationNoArgs::CheckArguments() && method != nullptr &&
           m_Arguments.GetCount() == ScriptingMethodGetParamCount(method);
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked()
{
    if (!CheckArguments())
        return nullptr;
    return Invoke(nullptr);
}

// Call it after the arguments are added and before invoking. Three arguments for a method with one
// parameter become one; too few stay too few.
void ScriptingInvocation::AdjustArgumentsToMatchMethod()
{
    if (method != nullptr)
        m_Arguments.SetCount(ScriptingMethodGetParamCount(method));
}

// Caches what InvokeIntoResultSlot needs to know about a method. The returned size stays 0 unless
// the return type is a value type, and that 0 later makes ReadResult fail for references. A null
// method resets both numbers to 0.
void ScriptingInvocation::DescribeResultOf(ScriptingMethodPtr called)
{
    m_DescribedMethod = called;
    m_ReturnedValueSize = 0;
    m_ParameterCount = called != nullptr ? ScriptingMethodGetParamCount(called) : 0;
    ScriptingClassPtr returned =
        called != nullptr ? ScriptingClassFromType(ScriptingMethodGetReturnType(called)) : nullptr;
    if (returned != nullptr && ScriptingClassIsValueType(returned))
        m_ReturnedValueSize = ScriptingClassGetValueSize(returned);
}

bool ScriptingInvocation::InvokeIntoResultSlot(ScriptingExceptionPtr* exceptionOut)
{
    // The slot counts as empty until the call has succeeded, so after an exception ReadResult
    // cannot hand out the bytes of an earlier result.
    m_ResultSize = 0;
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    exception = nullptr;
    // What the method returns is looked up once per method: a record called again and again reads
    // its result at the cost of the call alone.
    if (method != m_DescribedMethod || method == nullptr)
        DescribeResultOf(method);
    // The same rule as ArgumentsFor, but with the cached parameter count, so a repeated call does
    // not ask the runtime again.
    void* const* arguments = m_Arguments.GetCount() < m_ParameterCount ? nullptr : m_Arguments.GetArguments();
    ScriptingExceptionPtr raised = nullptr;
    // The slot holds 16 bytes, so a 24-byte struct takes this branch and only its first 16 bytes
    // are kept. Results of up to 16 bytes, and references with their size of 0, are written
    // straight into the slot below.
    if (m_ReturnedValueSize > kResultSlotSize)
    {
        // Rare: a large value type keeps its box.
        ScriptingObjectPtr boxed = ScriptingInvokeMethod(method, target, arguments, &raised);
        if (raised == nullptr && boxed != nullptr)
            std::memcpy(m_Result, ScriptingValueUnbox(boxed), kResultSlotSize);
    }
    else
    {
        ScriptingInvokeMethodForValue(method, target, arguments, m_Result, &raised);
    }
    if (raised != nullptr)
    {
        HandleRaised(raised, exceptionOut);
        return false;
    }
    // This is the method's full value size, so it can exceed the slot, for example 24;
    // ReadResultBytes therefore checks the slot size separately.
    m_ResultSize = m_ReturnedValueSize;
    return true;
}

bool ScriptingInvocation::ReadResultBytes(void* value, size_t size) const
{
    // Reading fewer bytes than were returned is allowed, reading more is not: after a 4-byte
    // result a 4-byte read succeeds and an 8-byte read fails. After a 24-byte result a 20-byte
    // read fails too, because only 16 bytes were kept.
    if (m_ResultSize <= 0 || size_t(m_ResultSize) < size || size > size_t(kResultSlotSize))
        return false;
    std::memcpy(value, m_Result, size);
    return true;
}

// False can mean a false result, an exception or no value at all; the record's exception field
// tells whether one was raised.
bool ScriptingInvocation::InvokeReturningBool(ScriptingExceptionPtr* exceptionOut)
{
    UInt8 payload = 0;
    return InvokeIntoResultSlot(exceptionOut) && ReadResult(payload) && payload != 0;
}

// Needs a value of at least four bytes: a method returning a 2-byte integer gives 0 here, whatever
// its value.
SInt32 ScriptingInvocation::InvokeReturningInt(ScriptingExceptionPtr* exceptionOut)
{
    SInt32 payload = 0;
    if (!InvokeIntoResultSlot(exceptionOut) || !ReadResult(payload))
        return 0;
    return payload;
}

// The record is local, so a caller gets only null after an exception, which has by then been
// through the usual handling. The context ID stays 0, so the log entry names no engine object.
ScriptingObjectPtr InvokeWithObjectArgument(ScriptingMethodPtr method, Object* object)
{
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(GetScriptingWrapper(object));
    return invocation.Invoke(nullptr);
}

void LogScriptingException(ScriptingExceptionPtr exception, SInt32 contextInstanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    ExtractExceptionStrings(exception, info);
    // The prefix goes directly before the message with no separator, so "Load: " and "failed" give
    // "Load: failed". Null and empty prefixes leave the message as it is.
    if (prefix != nullptr && prefix[0] != '\0')
        info.message.insert(0, prefix);
    LogEntryFormatAndDispatch(info.message.c_str(), info.processedStackTrace.c_str(), info.stackTrace.c_str(),
                              info.errorNumber, info.file.c_str(), info.line,
                              kScriptingException | kScriptingError | kLog, contextInstanceID, 0, 0);
}
