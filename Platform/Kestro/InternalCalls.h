#pragma once
// The internal-call registry: native functions that script-facing methods call, registered under
// their name text "Namespace.Class::method" before scripts run. A script-side wrapper resolves its
// full signature text, for example "OrvexEngine.Animation::Play(System.String,OrvexEngine.PlayMode)":
// the exact text first, then the text before the first "(".
//
//   Kestro::RegisterInternalCall("OrvexEngine.Animation::Play", &Animation_Play);   // native side
//
//   static Kestro::InternalCall<bool(Animation*, Kestro::String*, PlayMode)>        // script side
//       s_Play("OrvexEngine.Animation::Play(System.String,OrvexEngine.PlayMode)");
//   return s_Play(this, name, mode);
//
// Both sides name the same C++ function type: the registry keeps the registered function's type
// and refuses a wrapper that would call it as another.

#include "Platform/Kestro/Exception.h"

#include <atomic>
#include <cstdint>
#include <string_view>
#include <typeinfo>

namespace Kestro
{
// The registry stores functions of any signature in this form, each with its C++ function type.
typedef void (*InternalCallFunction)();

// Binds the name to the function, whose C++ function type (R(A...)) is kept with it and compared
// whenever a wrapper resolves it; a name that is present gets the new function.
void RegisterInternalCallFunction(std::string_view name, InternalCallFunction function,
                                  const std::type_info& signature);
template<typename R, typename... A>
void RegisterInternalCall(std::string_view name, R (*function)(A...))
{
    RegisterInternalCallFunction(name, reinterpret_cast<InternalCallFunction>(function), typeid(R(A...)));
}
template<typename R, typename... A>
void RegisterInternalCall(std::string_view name, R (*function)(A...) noexcept)
{
    RegisterInternalCallFunction(name, reinterpret_cast<InternalCallFunction>(function), typeid(R(A...)));
}

// The function registered for the signature text (exact text, then the text before its first
// "("); null when neither is registered. Its type is not checked: call it only through a wrapper.
InternalCallFunction ResolveInternalCall(std::string_view signature);
// As ResolveInternalCall for a caller that calls the function as the expected C++ function type.
// Raises MissingMethodException with the signature text when nothing is registered, and with the
// signature text and both function types when the registered function has another type (calling
// it would read its arguments and result as the wrong types).
InternalCallFunction ResolveInternalCallAs(std::string_view signature, const std::type_info& expected);

// Counts the registrations so far: a wrapper that resolved before the last one resolves again.
extern std::atomic<std::uint32_t> g_InternalCallRegistrations;

// What every wrapper keeps: the function it resolved and the registration count it resolved at. A
// stand-in registered over a function that wrappers have already resolved is so called from then
// on, as is a function registered after a wrapper found none. A call reads the count and the kept
// function; only the first call after a registration looks the signature up again.
class InternalCallSlot
{
protected:
    constexpr InternalCallSlot() = default;
    InternalCallSlot(const InternalCallSlot&) = delete;
    InternalCallSlot& operator=(const InternalCallSlot&) = delete;

    InternalCallFunction Kept() const
    {
        if (m_Registrations.load(std::memory_order_acquire) !=
            g_InternalCallRegistrations.load(std::memory_order_acquire))
            return nullptr;
        return m_Function.load(std::memory_order_relaxed);
    }
    // Resolves as ResolveInternalCallAs and keeps what it found.
    InternalCallFunction ResolveAndKeep(std::string_view signature, const std::type_info& expected);

private:
    std::atomic<InternalCallFunction> m_Function{nullptr};
    std::atomic<std::uint32_t> m_Registrations{0};
};

// A script-side internal-call wrapper: resolves its function on its first call (and its first call
// after a registration) and keeps it; when no function of its type is registered every call raises
// MissingMethodException.
template<typename Signature>
class InternalCall;

template<typename R, typename... A>
class InternalCall<R(A...)> : private InternalCallSlot
{
public:
    typedef R (*Function)(A...);

    explicit constexpr InternalCall(const char* signature) : m_Signature(signature) {}

    R operator()(A... arguments) { return Resolve()(arguments...); }

    Function Resolve()
    {
        InternalCallFunction function = Kept();
        if (function == nullptr)
            function = ResolveAndKeep(m_Signature, typeid(R(A...)));
        return reinterpret_cast<Function>(function);
    }

private:
    const char* m_Signature;
};
} // namespace Kestro
