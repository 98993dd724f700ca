#include "Runtime/Mono/ScriptingInvocation.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingLookups.h"
#include "Runtime/Mono/ScriptingStackTrace.h"
#include "Runtime/Mono/ScriptingWrappers.h"

#include <cstring>

void ScriptingArgumentBlock::Clear()
{
    std::memset(m_Values, 0, sizeof(m_Values));
    std::memset(m_Arguments, 0, sizeof(m_Arguments));
    std::memset(m_Types, 0, sizeof(m_Types));
    m_Count = 0;
}

void ScriptingArgumentBlock::SetCount(int count)
{
    if (count >= 0 && count < m_Count)
        m_Count = count;
}

void ScriptingArgumentBlock::Add(ArgumentType type, void* pointer)
{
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

void ScriptingArgumentBlock::AddValue(ArgumentType type, const void* value, size_t size)
{
    if (m_Count < kMaxArguments)
        std::memcpy(m_Values[m_Count], value, size);
    Add(type, m_Count < kMaxArguments ? m_Values[m_Count] : nullptr);
}

void ScriptingArgumentBlock::AddBoolean(bool value)
{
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

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeIgnoringException()
{
    ScriptingExceptionPtr ignored = nullptr;
    return Invoke(&ignored);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWithArguments(void* const* arguments,
                                                                  ScriptingExceptionPtr* exceptionOut)
{
    if (exceptionOut != nullptr)
        *exceptionOut = nullptr;
    exception = nullptr;
    ScriptingExceptionPtr raised = nullptr;
    ScriptingObjectPtr result = ScriptingInvokeMethod(method, target, arguments, &raised);
    if (raised == nullptr)
        return result;
    exception = raised;
    if (exceptionOut != nullptr)
        *exceptionOut = raised;
    // On a thread that is not attached the runtime refused the call and logged the refusal, naming
    // the method; the script side cannot be asked for the exception's text there anyway.
    if (logException && ScriptingThreadCurrent() != nullptr)
        LogScriptingException(raised, contextInstanceID, "");
    return nullptr;
}

ScriptingInvocation::ScriptingInvocation(const char* assemblyName, const char* namespaceName, const char* className,
                                         const char* methodName)
    : ScriptingInvocationNoArgs(GetScriptingMethod(assemblyName, namespaceName, className, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocationNoArgs(klass != nullptr ? FindMethodInClass(klass, methodName) : nullptr)
{
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exceptionOut)
{
    return InvokeWithArguments(m_Arguments.GetArguments(), exceptionOut);
}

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

void ScriptingInvocation::AdjustArgumentsToMatchMethod()
{
    if (method != nullptr)
        m_Arguments.SetCount(ScriptingMethodGetParamCount(method));
}

namespace scripting_invocation_detail
{
// The boxed value's data when the result is a value of at least the size; null otherwise.
const void* BoxedPayload(ScriptingObjectPtr result, SInt32 size)
{
    if (result == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(result);
    if (!ScriptingClassIsValueType(klass) || ScriptingClassGetValueSize(klass) < size)
        return nullptr;
    return ScriptingValueUnbox(result);
}
} // namespace scripting_invocation_detail

bool ScriptingInvocation::InvokeReturningBool(ScriptingExceptionPtr* exceptionOut)
{
    const void* payload = scripting_invocation_detail::BoxedPayload(Invoke(exceptionOut), 1);
    return payload != nullptr && *static_cast<const UInt8*>(payload) != 0;
}

SInt32 ScriptingInvocation::InvokeReturningInt(ScriptingExceptionPtr* exceptionOut)
{
    const void* payload = scripting_invocation_detail::BoxedPayload(Invoke(exceptionOut), 4);
    SInt32 value = 0;
    if (payload != nullptr)
        std::memcpy(&value, payload, sizeof(value));
    return value;
}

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
    if (prefix != nullptr && prefix[0] != '\0')
        info.message.insert(0, prefix);
    LogEntryFormatAndDispatch(info.message.c_str(), info.processedStackTrace.c_str(), info.stackTrace.c_str(),
                              info.errorNumber, info.file.c_str(), info.line,
                              kScriptingException | kScriptingError | kLog, contextInstanceID, 0, 0);
}
