#pragma once
// Delegates: callables that script code keeps where the collector sees them. A DelegateRef<R(A...)>
// is a typed reference to a delegate object, as small as a pointer, so it is stored in fields,
// lists and arrays like any script reference (ListRef<DelegateRef<void()>> is a task queue). It
// runs either a member function on a target object, which the delegate keeps alive, or a lambda
// whose captures are copied into the delegate object itself, in the collector's scanned heap:
//
//   DelegateRef<void(std::int32_t)> onMove = DelegateRef<void(std::int32_t)>::Bind<&Marker::Move>(marker);
//   DelegateRef<void()> refresh = DelegateRef<void()>::New([marker, path] { marker->Follow(path); });
//   m_Tasks.Add(refresh);  ...  m_Tasks.GetAt(0)();
//
// A lambda captures script references (X*, ArrayRef, ListRef, DelegateRef), values and native
// pointers by value; a capture with a destructor (std::string, std::vector, std::function, smart
// pointers) is refused at compile time, since it would never be destroyed and would hide what it
// refers to. Captures by reference ([&]) point into a stack frame that the delegate outlives.
// std::function must never hold script references: its heap block is not scanned.
//
// Delegates of one signature combine into one that runs every part in the order they were
// combined (an event's handlers), and a part comes out again by an equal delegate:
//
//   handlers = DelegateRef<void(Font*)>::Combine(handlers, onRebuilt);    // null + x is x
//   handlers = DelegateRef<void(Font*)>::Remove(handlers, onRebuilt);     // the last equal run

#include "Platform/Kestro/CoreLibrary.h"
#include "Platform/Kestro/Exception.h"

#include <cstddef>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Kestro
{
// The delegate objects made from C++ (class "Kestro"."Callable", a System.MulticastDelegate): a
// typed native entry and, for a bound member function, the target (System.Delegate's m_target);
// a lambda's captures follow the fixed part of the object.
struct Callable : MulticastDelegate
{
    typedef void (*Entry)();

    // Offset of the captures from the object's address.
    static constexpr std::size_t kClosureAlignment = 16;

    // A new callable with room for closureSize bytes of captures (zeroed); raises
    // OutOfMemoryException.
    static Callable* New(Entry entry, const std::type_info& signature, Object* target, std::size_t closureSize);

    void* GetClosure() { return reinterpret_cast<char*>(this) + ClosureOffset(); }
    std::size_t GetClosureSize() const { return m_ClosureSize; }
    bool HasSignature(const std::type_info& signature) const
    {
        return m_Signature != nullptr && *m_Signature == signature;
    }
    static constexpr std::size_t ClosureOffset();

    // R (*)(Callable*, A...) for the signature R(A...).
    Entry m_Entry;
    const std::type_info* m_Signature;
    std::uint32_t m_ClosureSize;
    // Non-zero for a combination: its closure is the array of its parts (Object[], two or more
    // single callables in the order they run).
    std::uint32_t m_IsCombination;
};

constexpr std::size_t Callable::ClosureOffset()
{
    return (sizeof(Callable) + kClosureAlignment - 1) / kClosureAlignment * kClosureAlignment;
}

// Raises InvalidCastException: the object is not a delegate of the signature.
[[noreturn]] void RaiseDelegateCast(Object* object, const std::type_info& signature);

// Two single delegates are equal when they are one object, or run the same entry on the same
// target with the same signature and the same captured bytes (two Bind calls of one function on
// one target, two capture-free lambdas of one place, two methods bound by name to one method). A
// combination equals one whose parts are equal in the same order.
bool CallablesEqual(const Callable* a, const Callable* b);
// The parts a combination runs (a single delegate is its own one part; null has none).
std::int32_t GetInvocationCount(const Callable* callable);
Callable* GetInvocationAt(Callable* callable, std::int32_t index);
// The parts of a followed by those of b; null when both are null, the other when one is. Delegates
// of different signatures raise ArgumentException. combinationEntry runs a combination of the
// signature (see DelegateRef).
Callable* CombineCallables(Callable* a, Callable* b, Callable::Entry combinationEntry);
// source without the last run of parts equal to value's parts, in order: source itself when there
// is no such run (or value is null), null when nothing is left, the single part when one is left.
Callable* RemoveCallable(Callable* source, Callable* value);

template<typename Signature>
class DelegateRef;

template<typename R, typename... A>
class DelegateRef<R(A...)>
{
public:
    DelegateRef() = default;
    DelegateRef(std::nullptr_t) {}

    // A delegate that runs the function object (a lambda) with its captures stored in the delegate.
    template<typename F>
    static DelegateRef New(F function)
    {
        static_assert(std::is_invocable_r_v<R, F&, A...>, "the function object takes the delegate's arguments");
        static_assert(std::is_trivially_destructible_v<F>,
                      "a delegate captures script references (X*, ArrayRef, ListRef, DelegateRef), values and native "
                      "pointers by value: no std::string, C++ containers, std::function or smart pointers");
        static_assert(alignof(F) <= Callable::kClosureAlignment, "the captures are at most 16-aligned");
        Callable* callable = Callable::New(reinterpret_cast<Callable::Entry>(&RunClosure<F>), typeid(R(A...)), nullptr,
                                           std::is_empty_v<F> ? 0 : sizeof(F));
        ::new (callable->GetClosure()) F(std::move(function));
        return DelegateRef(callable);
    }

    // A delegate that runs the member function M on the target, which it keeps alive.
    template<auto M, typename T>
    static DelegateRef Bind(T* target)
    {
        static_assert(std::is_base_of_v<Object, T>, "the target is a script object");
        static_assert(std::is_invocable_r_v<R, decltype(M), T*, A...>,
                      "the member function takes the delegate's arguments");
        if (target == nullptr)
            Raise<ArgumentNullException>("target");
        return DelegateRef(
            Callable::New(reinterpret_cast<Callable::Entry>(&RunBound<M, T>), typeid(R(A...)), target, 0));
    }

    // The delegate of an object: null for null; raises InvalidCastException when the object is not
    // a delegate of this signature.
    static DelegateRef FromObject(Object* object)
    {
        if (object == nullptr)
            return DelegateRef();
        if (object->GetClass() != ClassOf<Callable*>() ||
            !static_cast<Callable*>(object)->HasSignature(typeid(R(A...))))
            RaiseDelegateCast(object, typeid(R(A...)));
        return DelegateRef(static_cast<Callable*>(object));
    }

    // The parts of a followed by those of b (see CombineCallables).
    static DelegateRef Combine(DelegateRef a, DelegateRef b)
    {
        return DelegateRef(
            CombineCallables(a.m_Callable, b.m_Callable, reinterpret_cast<Callable::Entry>(&RunCombination)));
    }
    // source without the last run of value's parts (see RemoveCallable).
    static DelegateRef Remove(DelegateRef source, DelegateRef value)
    {
        return DelegateRef(RemoveCallable(source.m_Callable, value.m_Callable));
    }
    // How many delegates a call runs: 0 for null, 1 for a single one.
    std::int32_t GetInvocationCount() const { return Kestro::GetInvocationCount(m_Callable); }
    DelegateRef GetInvocationAt(std::int32_t index) const
    {
        return DelegateRef(Kestro::GetInvocationAt(m_Callable, index));
    }
    bool Equals(const DelegateRef& other) const { return CallablesEqual(m_Callable, other.m_Callable); }

    Callable* Get() const { return m_Callable; }
    explicit operator bool() const { return m_Callable != nullptr; }
    bool operator==(const DelegateRef& other) const { return m_Callable == other.m_Callable; }

    // Runs the delegate; raises NullReferenceException for a null delegate.
    R operator()(A... arguments) const
    {
        if (m_Callable == nullptr)
            Raise<NullReferenceException>("Object reference not set to an instance of an object.");
        auto entry = reinterpret_cast<R (*)(Callable*, A...)>(m_Callable->m_Entry);
        return entry(m_Callable, std::forward<A>(arguments)...);
    }

private:
    explicit DelegateRef(Callable* callable) : m_Callable(callable) {}

    template<typename F>
    static R RunClosure(Callable* callable, A... arguments)
    {
        return (*std::launder(static_cast<F*>(callable->GetClosure())))(std::forward<A>(arguments)...);
    }

    // Runs the parts in order with the same arguments; the result is the last part's. The parts
    // array is never changed once made, so a handler that combines or removes handlers changes
    // the next call, not this one. What a part raises ends the call.
    static R RunCombination(Callable* callable, A... arguments)
    {
        const std::int32_t count = Kestro::GetInvocationCount(callable);
        for (std::int32_t i = 0; i + 1 < count; ++i)
        {
            Callable* part = Kestro::GetInvocationAt(callable, i);
            reinterpret_cast<R (*)(Callable*, A...)>(part->m_Entry)(part, arguments...);
        }
        Callable* last = Kestro::GetInvocationAt(callable, count - 1);
        return reinterpret_cast<R (*)(Callable*, A...)>(last->m_Entry)(last, std::forward<A>(arguments)...);
    }

    template<auto M, typename T>
    static R RunBound(Callable* callable, A... arguments)
    {
        return (static_cast<T*>(callable->m_Target)->*M)(std::forward<A>(arguments)...);
    }

    Callable* m_Callable = nullptr;
};

template<typename Signature>
struct ScriptReference<DelegateRef<Signature>>
{
    static constexpr bool kIsReference = true;
    static Class* GetClass() { return ClassSlot<MulticastDelegate>::s_Class; }
    static DelegateRef<Signature> FromObject(Object* object) { return DelegateRef<Signature>::FromObject(object); }
    static Object* ToObject(DelegateRef<Signature> value) { return value.Get(); }
};
} // namespace Kestro
