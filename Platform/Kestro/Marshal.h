#pragma once
// How C++ types map to script classes and cross the runtime's calling convention (Method.h).
//   ClassOf<T>()  the script class of values of C++ type T:
//                 a registered value type or primitive (int32_t -> System.Int32, bool, float...);
//                 X* for a script class X (X derives from Object) -> X's class;
//                 ArrayRef<T> -> the array class of T; ListRef<T> -> List`1 of T;
//                 any other pointer -> System.IntPtr (a native pointer held by a script object).
//   TypeOf<A>()   the type of a parameter or field of C++ type A; a non-const lvalue reference
//                 (Vector3&, String*&) is a by-reference parameter, const T& is taken by value.

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Object.h"

#include <bit>
#include <cstddef>
#include <tuple>
#include <type_traits>

namespace Kestro
{
// Base of the C++ tag types of script interfaces (struct IEnumerator : Kestro::Interface {}).
// An interface has no native layout: a pointer of an interface type holds the address of an object
// that implements it, so it is only converted back to Object* (AsObject), never dereferenced.
struct Interface
{};

// System.Void.
struct Void
{};

// System.IntPtr: a native pointer or pointer-sized integer held by a script object.
struct IntPtr
{
    void* m_Value;
};

template<typename T>
Class* ClassOf();

// Byte offset of a data member: the Itanium C++ ABI represents a data member pointer as the
// member's offset (offsetof is not defined for classes with virtual functions).
template<typename U, typename C>
std::int32_t MemberOffset(U C::*member)
{
    static_assert(sizeof(member) == sizeof(std::ptrdiff_t), "a data member pointer is its offset");
    return static_cast<std::int32_t>(std::bit_cast<std::ptrdiff_t>(member));
}

// The class registered for a C++ type; set when the runtime starts.
template<typename T>
struct ClassSlot
{
    static inline Class* s_Class = nullptr;
};

// How a C++ value that refers to a script object converts from and to an object pointer.
template<typename T>
struct ScriptReference
{
    static constexpr bool kIsReference = false;
};

template<typename T>
    requires std::is_base_of_v<Object, T>
struct ScriptReference<T*>
{
    static constexpr bool kIsReference = true;
    static Class* GetClass() { return ClassSlot<std::remove_cv_t<T>>::s_Class; }
    static T* FromObject(Object* object) { return static_cast<T*>(object); }
    static Object* ToObject(T* value) { return const_cast<std::remove_cv_t<T>*>(value); }
};

template<typename T>
    requires std::is_base_of_v<Interface, T>
struct ScriptReference<T*>
{
    static constexpr bool kIsReference = true;
    static Class* GetClass() { return ClassSlot<std::remove_cv_t<T>>::s_Class; }
    static T* FromObject(Object* object) { return reinterpret_cast<T*>(object); }
    static Object* ToObject(T* value) { return reinterpret_cast<Object*>(const_cast<std::remove_cv_t<T>*>(value)); }
};

// The object behind an interface pointer.
template<typename T>
requires std::is_base_of_v<Interface, T> Object* AsObject(T* value)
{
    return ScriptReference<T*>::ToObject(value);
}

template<typename T>
Class* ClassOf()
{
    if constexpr (std::is_void_v<T>)
        return ClassSlot<Void>::s_Class;
    else if constexpr (ScriptReference<T>::kIsReference)
        return ScriptReference<T>::GetClass();
    else if constexpr (std::is_pointer_v<T>)
        return ClassSlot<IntPtr>::s_Class;
    else
        return ClassSlot<std::remove_cv_t<T>>::s_Class;
}

template<typename A>
const Type* TypeOf()
{
    constexpr bool kByRef = std::is_lvalue_reference_v<A> && !std::is_const_v<std::remove_reference_t<A>>;
    Class* klass = ClassOf<std::remove_cvref_t<A>>();
    if (klass == nullptr)
        return nullptr;
    return kByRef ? klass->GetByRefType() : klass->GetType();
}

// A parameter of C++ type A from its argument pointer.
template<typename A>
A ArgumentFromPointer(void* pointer)
{
    using Decayed = std::remove_cvref_t<A>;
    if constexpr (std::is_lvalue_reference_v<A>)
    {
        static_assert(!(std::is_const_v<std::remove_reference_t<A>> && ScriptReference<Decayed>::kIsReference),
                      "take script references by value");
        return *static_cast<std::remove_reference_t<A>*>(pointer);
    }
    else if constexpr (ScriptReference<Decayed>::kIsReference)
        return ScriptReference<Decayed>::FromObject(static_cast<Object*>(pointer));
    else
        return *static_cast<Decayed*>(pointer);
}

// Shared boxes of the booleans and of the integers in [kSmallInt32Min, kSmallInt32Max]: a result
// in them allocates nothing. Nothing writes into them (a by-reference argument gets a copy).
constexpr std::int32_t kSmallInt32Min = -128;
constexpr std::int32_t kSmallInt32Max = 1023;
Object* BoxBoolean(bool value);
Object* BoxInt32(std::int32_t value);

// A result of C++ type R as the object an invocation returns, or stored at result when the
// caller gave storage for it.
template<typename R>
Object* ResultToObject(const R& value, void* result)
{
    using Decayed = std::remove_cvref_t<R>;
    if constexpr (ScriptReference<Decayed>::kIsReference)
    {
        Object* object = ScriptReference<Decayed>::ToObject(value);
        if (result == nullptr)
            return object;
        *static_cast<Object**>(result) = object;
        return nullptr;
    }
    else
    {
        if (result != nullptr)
        {
            *static_cast<Decayed*>(result) = value;
            return nullptr;
        }
        if constexpr (std::is_same_v<Decayed, bool>)
            return BoxBoolean(value);
        else if constexpr (std::is_same_v<Decayed, std::int32_t>)
            return BoxInt32(value);
        else
            return Box(ClassOf<Decayed>(), &value);
    }
}

// Return type, target class (void for free functions) and parameter types of a function.
template<typename F>
struct FunctionTraits;

template<typename R, typename... A>
struct FunctionTraits<R(A...)>
{
    using Return = R;
    using Self = void;
    using Arguments = std::tuple<A...>;
};
template<typename R, typename... A>
struct FunctionTraits<R (*)(A...)> : FunctionTraits<R(A...)>
{
};
template<typename R, typename... A>
struct FunctionTraits<R (*)(A...) noexcept> : FunctionTraits<R(A...)>
{
};

template<typename C, typename R, typename... A>
struct FunctionTraits<R (C::*)(A...)> : FunctionTraits<R(A...)>
{
    using Self = C;
};
template<typename C, typename R, typename... A>
struct FunctionTraits<R (C::*)(A...) const> : FunctionTraits<R (C::*)(A...)>
{
};
template<typename C, typename R, typename... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : FunctionTraits<R (C::*)(A...)>
{
};
template<typename C, typename R, typename... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : FunctionTraits<R (C::*)(A...)>
{
};

// The invoker of a C++ function or member function F (Method.h's calling convention).
template<auto F>
struct MethodThunk
{
    using Traits = FunctionTraits<decltype(F)>;
    using Arguments = typename Traits::Arguments;
    static constexpr bool kIsStatic = std::is_void_v<typename Traits::Self>;

    static Object* Invoke(const Method&, Object* self, void* const* args, void* result)
    {
        return Call(self, args, result, std::make_index_sequence<std::tuple_size_v<Arguments>>{});
    }

private:
    template<std::size_t... I>
    static Object* Call([[maybe_unused]] Object* self, [[maybe_unused]] void* const* args,
                        [[maybe_unused]] void* result, std::index_sequence<I...>)
    {
        using R = typename Traits::Return;
        if constexpr (std::is_void_v<R>)
        {
            Run(self, ArgumentFromPointer<std::tuple_element_t<I, Arguments>>(args[I])...);
            return nullptr;
        }
        else
        {
            return ResultToObject<R>(Run(self, ArgumentFromPointer<std::tuple_element_t<I, Arguments>>(args[I])...),
                                     result);
        }
    }

    // An instance method of a value type runs on the boxed value's data.
    static typename Traits::Self* Target(Object* self)
    {
        using Self = typename Traits::Self;
        if constexpr (std::is_base_of_v<Object, Self>)
            return static_cast<Self*>(self);
        else
            return static_cast<Self*>(Unbox(self));
    }

    template<typename... A>
    static decltype(auto) Run([[maybe_unused]] Object* self, A&&... arguments)
    {
        if constexpr (kIsStatic)
            return F(std::forward<A>(arguments)...);
        else
            return (Target(self)->*F)(std::forward<A>(arguments)...);
    }
};
} // namespace Kestro
