#pragma once
// Events with two kinds of listeners: persistent listeners, stored with the scene (a target engine
// object, a method name, an argument mode and a fixed argument), which become calls when the event
// is first invoked by looking the method up on the target; and runtime listeners, delegates that
// script code adds and removes. Invoking calls the persistent listeners in stored order, then the
// runtime ones in the order they were added.
//   auto* changed = PersistentEvent1<float>::New();
//   changed->AddListener(Kestro::DelegateRef<void(float)>::Bind<&Label::Show>(label));
//   changed->Invoke(0.5F);
//
// Persistent listeners reach only public instance methods of the target's class chain, and a
// stored object argument's type is resolved among the engine-object classes only: stored data
// never names a non-public method or an arbitrary class.

#include "Scripts/Engine/Core/Colors.h"
#include "Scripts/Engine/Core/EngineObject.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"
#include "Platform/Kestro/Method.h"
#include "Platform/Kestro/String.h"

#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace OrvexEngine
{
namespace Events
{
// How a persistent listener's method is looked up and what it is called with.
enum class ListenerMode : std::int32_t
{
    EventDefined = 0,
    NoArgument = 1,
    ObjectArgument = 2,
    IntArgument = 3,
    FloatArgument = 4,
    StringArgument = 5,
    BoolArgument = 6,
};

// Off never produces a call; any other value enables the listener.
enum class ListenerCallState : std::int32_t
{
    Off = 0,
    EditorAndRuntime = 1,
    RuntimeOnly = 2,
};

struct PersistentEventBase;
struct ListenerCallBase;
struct ListenerCallList;

// A type name without its version, culture and key parts ("A.B, Lib" for "A.B, Lib, Version=1...").
std::string TrimTypeName(std::string_view name);
// "Namespace.Name, Assembly" of the class (the image name without ".dll").
std::string AssemblyQualifiedName(const Kestro::Class* klass);
// The engine-object class named by an assembly-qualified or full name; null when the name names
// none (or names a class that is not an engine object).
Kestro::Class* FindEngineObjectClass(std::string_view name);

struct ListenerArguments : Kestro::Object
{
    OrvexEngine::Object* m_ObjectArgument;
    Kestro::String* m_ObjectArgumentAssemblyTypeName;
    std::int32_t m_IntArgument;
    float m_FloatArgument;
    Kestro::String* m_StringArgument;
    bool m_BoolArgument;

    static ListenerArguments* New();
    OrvexEngine::Object* get_objectArgument() { return m_ObjectArgument; }
    Kestro::String* get_objectArgumentAssemblyTypeName() { return m_ObjectArgumentAssemblyTypeName; }
    std::int32_t get_intArgument() { return m_IntArgument; }
    float get_floatArgument() { return m_FloatArgument; }
    Kestro::String* get_stringArgument() { return m_StringArgument; }
    bool get_boolArgument() { return m_BoolArgument; }

    void OnBeforeSerialize() { TrimStoredTypeName(); }
    void OnAfterDeserialize() { TrimStoredTypeName(); }
    void TrimStoredTypeName();
};

struct PersistentListener : Kestro::Object
{
    OrvexEngine::Object* m_Target;
    Kestro::String* m_MethodName;
    ListenerMode m_Mode;
    ListenerArguments* m_Arguments;
    ListenerCallState m_CallState;

    // Fresh arguments, call state 2, mode EventDefined.
    void Ctor();
    static PersistentListener* New();
    OrvexEngine::Object* get_target() { return m_Target; }
    Kestro::String* get_methodName() { return m_MethodName; }
    ListenerMode get_mode() { return m_Mode; }
    ListenerArguments* get_arguments() { return m_Arguments; }

    // A live target and a method name that is not empty.
    bool IsValid();
    // The call for this listener on the event, or null (off, method not found, unknown mode).
    ListenerCallBase* GetRuntimeCall(PersistentEventBase* event);
    static ListenerCallBase* GetObjectCall(OrvexEngine::Object* target, const Kestro::Method* method,
                                           ListenerArguments* arguments);
};

struct PersistentListenerGroup : Kestro::Object
{
    Kestro::ListRef<PersistentListener*> m_Calls;

    void Ctor() { m_Calls = Kestro::ListRef<PersistentListener*>::New(); }
    static PersistentListenerGroup* New();
    // Hands the call of every valid listener, in list order, to the call list.
    void Initialize(ListenerCallList* callList, PersistentEventBase* event);
};

// The identity of a delegate's method: two delegates stand for the same method when they run the
// same entry with the same captured data (a method looked up by name is such data).
bool SameMethod(Kestro::Callable* lhs, Kestro::Callable* rhs);
// A delegate of the signature that runs the script method on the target through the runtime's
// invocation; a method whose parameters do not take the signature's arguments raises
// System.ArgumentException. What the method raises goes on to the caller.
Kestro::Callable* BindMethod(Kestro::Object* target, const Kestro::Method* method, const std::type_info& signature,
                             Kestro::Callable::Entry entry, std::span<Kestro::Class* const> parameters);

struct ListenerCallBase : Kestro::Object
{
    // Both required: null raises System.ArgumentNullException naming the parameter.
    static void CheckTargetAndMethod(Kestro::Object* target, const Kestro::Method* method);
    virtual void Invoke(Kestro::ArrayRef<Kestro::Object*> arguments);
    // Whether this call stands for that target and method.
    virtual bool Find(Kestro::Object* target, Kestro::Callable* method);
    // False only for a callable whose target is an engine object that is gone; a null callable
    // raises System.NullReferenceException.
    static bool AllowInvoke(Kestro::Callable* callable);
    // Null passes; an object not of the class raises System.ArgumentException.
    static void CheckArgument(Kestro::Object* argument, Kestro::Class* expected);
};

// Whether the callable stands for the target and method (the shared part of every Find).
bool CallableMatches(Kestro::Callable* callable, Kestro::Object* target, Kestro::Callable* method);

// The class of values of T as event arguments carry them.
template<typename T>
Kestro::Class* ArgumentClass()
{
    return Kestro::ClassOf<T>();
}

// An argument array element as T: a cast for references, an unboxing for values (a null element
// raises System.NullReferenceException).
template<typename T>
T ArgumentAs(Kestro::Object* element)
{
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(element);
    else
    {
        if (element == nullptr)
            Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
        return Kestro::UnboxAs<T>(element);
    }
}

// A value of T as an argument array element (boxed for values).
template<typename T>
Kestro::Object* ArgumentObject(const T& value)
{
    if constexpr (std::is_pointer_v<T>)
        return value;
    else
        return Kestro::ResultToObject(value, nullptr);
}

// Raises System.ArgumentException for an argument array of another length.
void CheckArgumentCount(Kestro::ArrayRef<Kestro::Object*> arguments, std::int32_t count);

// The entry of delegates made by BindMethod for the signature void(A...).
template<typename... A>
void RunBoundMethod(Kestro::Callable* callable, A... arguments);

// The call with no argument and with one to four arguments.
template<typename... A>
struct ListenerCallT : ListenerCallBase
{
    Kestro::DelegateRef<void(A...)> m_Callback;

    static Kestro::DelegateRef<void(A...)> BindCallback(Kestro::Object* target, const Kestro::Method* method)
    {
        CheckTargetAndMethod(target, method);
        Kestro::Class* const parameters[sizeof...(A) + 1] = {ArgumentClass<A>()..., nullptr};
        return Kestro::DelegateRef<void(A...)>::FromObject(BindMethod(
            target, method, typeid(void(A...)), reinterpret_cast<Kestro::Callable::Entry>(&RunBoundMethod<A...>),
            std::span<Kestro::Class* const>(parameters, sizeof...(A))));
    }
    static ListenerCallT* New(Kestro::Object* target, const Kestro::Method* method)
    {
        Kestro::DelegateRef<void(A...)> callback = BindCallback(target, method);
        return New(callback);
    }
    static ListenerCallT* New(Kestro::DelegateRef<void(A...)> callback)
    {
        auto* call = static_cast<ListenerCallT*>(Kestro::Object::New(Kestro::ClassOf<ListenerCallT*>()));
        call->m_Callback = callback;
        return call;
    }
    void Invoke(Kestro::ArrayRef<Kestro::Object*> arguments) override
    {
        InvokeWith(arguments, std::index_sequence_for<A...>());
    }
    bool Find(Kestro::Object* target, Kestro::Callable* method) override
    {
        return CallableMatches(m_Callback.Get(), target, method);
    }

private:
    template<std::size_t... I>
    void InvokeWith(Kestro::ArrayRef<Kestro::Object*> arguments, std::index_sequence<I...>)
    {
        // The no-argument call ignores what the event carries.
        if constexpr (sizeof...(A) > 0)
            CheckArgumentCount(arguments, static_cast<std::int32_t>(sizeof...(A)));
        (CheckArgument(arguments.GetAt(static_cast<std::int32_t>(I)), ArgumentClass<A>()), ...);
        if (AllowInvoke(m_Callback.Get()))
            m_Callback(ArgumentAs<A>(arguments.GetAt(static_cast<std::int32_t>(I)))...);
    }
};

// A one-argument call that always passes the argument stored with its listener.
using ListenerCall = ListenerCallT<>;

template<typename T>
struct CachedArgumentCall : ListenerCallT<T>
{
    Kestro::ArrayRef<Kestro::Object*> m_ArgumentArray;

    static CachedArgumentCall* New(OrvexEngine::Object* target, const Kestro::Method* method, T argument)
    {
        auto* call = static_cast<CachedArgumentCall*>(Kestro::Object::New(Kestro::ClassOf<CachedArgumentCall*>()));
        call->m_ArgumentArray = Kestro::ArrayRef<Kestro::Object*>::New(1);
        call->m_Callback = ListenerCallT<T>::BindCallback(target, method);
        call->m_ArgumentArray.SetAt(0, ArgumentObject(argument));
        return call;
    }
    void Invoke(Kestro::ArrayRef<Kestro::Object*>) override { ListenerCallT<T>::Invoke(m_ArgumentArray); }
};

struct ListenerCallList : Kestro::Object
{
    Kestro::ListRef<ListenerCallBase*> m_PersistentListenerCalls;
    Kestro::ListRef<ListenerCallBase*> m_RuntimeCalls;
    Kestro::ListRef<ListenerCallBase*> m_ExecutingCalls;
    bool m_NeedsUpdate;

    static ListenerCallList* New();
    void AddPersistentCall(ListenerCallBase* call);
    void AddListener(ListenerCallBase* call);
    // Every runtime call standing for the target and method; persistent calls stay.
    void RemoveListener(Kestro::Object* target, Kestro::Callable* method);
    void ClearPersistent();
    // Walks the snapshot of persistent then runtime calls, rebuilt after any change; a listener
    // added during the walk runs from the next invocation. Nothing raised is caught.
    void Invoke(Kestro::ArrayRef<Kestro::Object*> arguments);
};

struct PersistentEventBase : Kestro::Object
{
    ListenerCallList* m_CallList;
    PersistentListenerGroup* m_PersistentCalls;
    Kestro::String* m_TypeName;
    bool m_CallsDirty;

    void Ctor();
    void OnBeforeSerialize() {}
    // The persistent calls are built again from the listeners just read.
    void OnAfterDeserialize();
    void MarkPersistentCallsDirty();
    void RebuildPersistentCallsIfDirty();
    void AddCall(ListenerCallBase* call) { m_CallList->AddListener(call); }
    void RemoveListener(Kestro::Object* target, Kestro::Callable* method)
    {
        m_CallList->RemoveListener(target, method);
    }
    void Invoke(Kestro::ArrayRef<Kestro::Object*> arguments);
    // The persistent listeners, for the code that lays an event out as stored data.
    Kestro::ListRef<PersistentListener*> GetPersistentListeners() { return m_PersistentCalls->m_Calls; }

    // The method the listener's mode asks for on its target; null when there is none.
    const Kestro::Method* FindMethod(PersistentListener* listener);
    const Kestro::Method* FindMethod(Kestro::String* name, Kestro::Object* target, ListenerMode mode,
                                     Kestro::Class* argumentType);
    // The public instance method of the name taking the parameter classes, from the target's class
    // up its base classes; a method found only by widening a primitive parameter to a reference (a
    // float to a general object) is refused. A null target raises System.NullReferenceException.
    static const Kestro::Method* FindValidMethod(Kestro::Object* target, std::string_view name,
                                                 std::span<Kestro::Class* const> parameters);

    // The event's own lookup and call, by its argument types.
    virtual const Kestro::Method* FindMethodImpl(std::string_view name, Kestro::Object* target);
    virtual ListenerCallBase* CreateCall(Kestro::Object* target, const Kestro::Method* method);
};

// The events with no argument and with one to four arguments; every arity can add, remove and invoke.
template<typename... A>
struct PersistentEventT : PersistentEventBase
{
    Kestro::ArrayRef<Kestro::Object*> m_InvokeArray;

    static PersistentEventT* New()
    {
        auto* event = static_cast<PersistentEventT*>(Kestro::Object::New(Kestro::ClassOf<PersistentEventT*>()));
        event->m_InvokeArray = Kestro::ArrayRef<Kestro::Object*>::New(static_cast<std::int32_t>(sizeof...(A)));
        event->Ctor();
        return event;
    }
    void AddListener(Kestro::DelegateRef<void(A...)> callback) { AddCall(ListenerCallT<A...>::New(callback)); }
    void RemoveListener(Kestro::DelegateRef<void(A...)> callback)
    {
        if (!callback)
            Kestro::Raise<Kestro::NullReferenceException>("Object reference not set to an instance of an object.");
        PersistentEventBase::RemoveListener(callback.Get()->m_Target, callback.Get());
    }
    void Invoke(A... arguments)
    {
        [[maybe_unused]] std::int32_t index = 0;
        ((m_InvokeArray.SetAt(index++, ArgumentObject(arguments))), ...);
        PersistentEventBase::Invoke(m_InvokeArray);
    }
    const Kestro::Method* FindMethodImpl(std::string_view name, Kestro::Object* target) override
    {
        Kestro::Class* const parameters[sizeof...(A) + 1] = {ArgumentClass<A>()..., nullptr};
        return FindValidMethod(target, name, std::span<Kestro::Class* const>(parameters, sizeof...(A)));
    }
    ListenerCallBase* CreateCall(Kestro::Object* target, const Kestro::Method* method) override
    {
        return ListenerCallT<A...>::New(target, method);
    }
};

using PersistentEvent = PersistentEventT<>;
template<typename T0>
using PersistentEvent1 = PersistentEventT<T0>;
template<typename T0, typename T1>
using PersistentEvent2 = PersistentEventT<T0, T1>;
template<typename T0, typename T1, typename T2>
using PersistentEvent3 = PersistentEventT<T0, T1, T2>;
template<typename T0, typename T1, typename T2, typename T3>
using PersistentEvent4 = PersistentEventT<T0, T1, T2, T3>;

// Runs a method found by name: the captured method, with the arguments passed by address (values)
// or as they are (references); what it raises is raised again here.
void InvokeBoundMethod(Kestro::Callable* callable, void* const* arguments);

template<typename... A>
void RunBoundMethod(Kestro::Callable* callable, A... arguments)
{
    if constexpr (sizeof...(A) == 0)
        InvokeBoundMethod(callable, nullptr);
    else
    {
        void* const pointers[] = {[](A& argument) -> void* {
            if constexpr (std::is_pointer_v<A>)
                return const_cast<void*>(static_cast<const void*>(argument));
            else
                return &argument;
        }(arguments)...};
        InvokeBoundMethod(callable, pointers);
    }
}
} // namespace Events
} // namespace OrvexEngine
