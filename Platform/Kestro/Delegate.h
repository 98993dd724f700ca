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
};

constexpr std::size_t Callable::ClosureOffset()
{
    return (sizeof(Callable) + kClosureAlignment - 1) / kClosureAlignment * kClosureAlignment;
}

// Raises InvalidCastException: the object is not a delegate of the signature.
[[noreturn]] void RaiseDelegateCast(Object* object, const std::type_info& signature);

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
