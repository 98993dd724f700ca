#pragma once
// The boundary through which engine code calls a script method. A script exception raised by the
// method stops at this boundary on every thread: it is stored, logged once (message, exception
// chain and the context object's instance ID), handed to the script handlers of the runtime's
// unhandled-exception event (as not terminating), and never propagates into engine code nor ends
// the process; the call then answers null.
//   ScriptingInvocation invocation(method);
//   invocation.contextInstanceID = behaviour.GetInstanceID();
//   invocation.Arguments().AddInt(level);
//   invocation.Invoke(&exception);
// Records live on the caller's stack (the collector scans it) and allocate nothing themselves:
// value arguments are kept in the record's own slots.

#include "Runtime/Mono/ScriptingHandles.h"

class Object;

// Up to ten arguments in the runtime's calling convention: one pointer per parameter, to the value
// for a value type (kept in the block's own slot, or the caller's struct) and the object itself for
// a reference.
class ScriptingArgumentBlock
{
public:
    static constexpr int kMaxArguments = 10;

    // The kind of each argument, in the order of the add operations.
    enum ArgumentType : UInt8
    {
        kArgumentBoolean = 0,
        kArgumentInt = 1,
        kArgumentFloat = 2,
        kArgumentString = 3,
        kArgumentObject = 4,
        kArgumentStruct = 5,
        kArgumentArray = 6,
        kArgumentEnum = 7,
        kArgumentInt64 = 8,
        kArgumentIntPtr = 9,
    };

    ScriptingArgumentBlock() { Clear(); }
    // The pointers point into the block itself: a copy would point into the original.
    ScriptingArgumentBlock(const ScriptingArgumentBlock&) = delete;
    ScriptingArgumentBlock& operator=(const ScriptingArgumentBlock&) = delete;

    void AddBoolean(bool value);
    void AddInt(SInt32 value);
    void AddFloat(float value);
    // A new script string made from the UTF-8 text (null text: a null string).
    void AddString(const char* text);
    void AddObject(ScriptingObjectPtr object);
    // The caller's value, which must outlive the call.
    void AddStruct(void* value);
    void AddArray(ScriptingArrayPtr array);
    void AddEnum(SInt32 value);
    void AddInt64(SInt64 value);
    void AddIntPtr(intptr_t value);
    void Clear();

    int GetCount() const { return m_Count; }
    // Drops the arguments from the index on (never adds any).
    void SetCount(int count);
    ArgumentType GetType(int index) const { return ArgumentType(m_Types[index]); }
    void* const* GetArguments() const { return m_Arguments; }

private:
    // Stores the argument at position count; an eleventh argument is refused with an error.
    void Add(ArgumentType type, void* pointer);
    void AddValue(ArgumentType type, const void* value, size_t size);

    alignas(8) UInt8 m_Values[kMaxArguments][8];
    void* m_Arguments[kMaxArguments];
    UInt8 m_Types[kMaxArguments];
    int m_Count;
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs() = default;
    explicit ScriptingInvocationNoArgs(ScriptingMethodPtr method) : method(method) {}
    virtual ~ScriptingInvocationNoArgs() = default;

    // Runs the method on the target (null for a static method). Returns the result (a boxed value
    // for a value result, null for void), or null after a script exception, which is also stored
    // in `exception` and in *exceptionOut (null when none).
    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut);
    // Whether the arguments fit the method; always true without arguments.
    virtual bool CheckArguments() const { return true; }
    ScriptingObjectPtr InvokeIgnoringException();

    ScriptingMethodPtr method = nullptr;
    ScriptingObjectPtr target = nullptr;
    // The engine object the log entry names when the method throws.
    SInt32 contextInstanceID = 0;
    // Whether a thrown exception is logged here; callers that log it themselves clear it.
    bool logException = true;
    // The exception of the last call; null when it returned normally.
    ScriptingExceptionPtr exception = nullptr;

protected:
    ScriptingObjectPtr InvokeWithArguments(void* const* arguments, ScriptingExceptionPtr* exceptionOut);
    // Stores, logs and forwards an exception the method raised.
    void HandleRaised(ScriptingExceptionPtr raised, ScriptingExceptionPtr* exceptionOut);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation() = default;
    explicit ScriptingInvocation(ScriptingMethodPtr method) : ScriptingInvocationNoArgs(method) {}
    // The method by name (GetScriptingMethod); it stays null, silently, when it is missing.
    ScriptingInvocation(const char* assemblyName, const char* namespaceName, const char* className,
                        const char* methodName);
    // The first method of the name in the class or its bases, whatever its parameter count.
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    // With fewer arguments than the method has parameters the runtime refuses the call: the
    // exception is TargetParameterCountException, handled as any other.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionOut) override;
    using ScriptingInvocationNoArgs::Invoke;
    // True when as many arguments were added as the method has parameters.
    bool CheckArguments() const override;
    // Invoke when CheckArguments passes; otherwise null, nothing called and nothing logged.
    ScriptingObjectPtr InvokeChecked();
    // Drops the arguments the method has no parameters for.
    void AdjustArgumentsToMatchMethod();
    // A value-returning call without a box: the method runs as with Invoke and its result is kept
    // in the record's result slot (the value's bytes for a value type of up to kResultSlotSize
    // bytes, the object for a reference), so that no call allocates whatever the value. False
    // after an exception (stored, logged and forwarded as by Invoke); the slot then reads empty.
    // A larger value type comes back boxed and its first kResultSlotSize bytes are kept.
    bool InvokeIntoResultSlot(ScriptingExceptionPtr* exceptionOut);
    // The slot's value read as a T: true when the last call returned a value type of at least
    // sizeof(T) bytes, whose first bytes are copied into value; false otherwise (value unchanged).
    template<typename T>
    bool ReadResult(T& value) const
    {
        return ReadResultBytes(&value, sizeof(T));
    }
    // The boolean or integer result, through the result slot; false or 0 after an exception or
    // without such a result.
    bool InvokeReturningBool(ScriptingExceptionPtr* exceptionOut);
    SInt32 InvokeReturningInt(ScriptingExceptionPtr* exceptionOut);

    static constexpr int kResultSlotSize = 16;

    ScriptingArgumentBlock& Arguments() { return m_Arguments; }
    const ScriptingArgumentBlock& Arguments() const { return m_Arguments; }

private:
    bool ReadResultBytes(void* value, size_t size) const;
    // Looks up the parameter count and the size of the value the method returns.
    void DescribeResultOf(ScriptingMethodPtr called);

    ScriptingArgumentBlock m_Arguments;
    // The typed result slot: the bytes of the last call's value and their size (0 for void, a
    // reference or after an exception).
    alignas(16) UInt8 m_Result[kResultSlotSize];
    SInt32 m_ResultSize = 0;
    // The method the two counts below describe (null: none yet).
    ScriptingMethodPtr m_DescribedMethod = nullptr;
    int m_ParameterCount = 0;
    // The value size of a value-type result; 0 for void and references.
    SInt32 m_ReturnedValueSize = 0;
};

// Whether an exception caught at the invocation boundary is also handed to the runtime's
// unhandled-exception handlers after it is logged. On from the start; the engine never turns it
// off (tests do).
bool GetScriptingForwardUnhandledExceptions();
void SetScriptingForwardUnhandledExceptions(bool forward);

// Calls the static method with the engine object's wrapper (GetScriptingWrapper; null for null) as
// its only argument.
ScriptingObjectPtr InvokeWithObjectArgument(ScriptingMethodPtr method, Object* object);

// Logs the script exception as one exception entry about the context object: the innermost
// exception's type and message (after the prefix) and, as its stack trace, the whole chain from
// outer to inner as ExtractExceptionStrings gives it.
void LogScriptingException(ScriptingExceptionPtr exception, SInt32 contextInstanceID, const char* prefix);
