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

#include "Platform/Kestro/Exception.h"

#include <atomic>
#include <string_view>

namespace Kestro
{
// The registry stores functions of any signature in this form.
typedef void (*InternalCallFunction)();

// Binds the name to the function; a name that is present gets the new function.
void RegisterInternalCallFunction(std::string_view name, InternalCallFunction function);
template<typename F>
void RegisterInternalCall(std::string_view name, F* function)
{
    RegisterInternalCallFunction(name, reinterpret_cast<InternalCallFunction>(function));
}

// The function registered for the signature text (exact text, then the text before its first
// "("); null when neither is registered.
InternalCallFunction ResolveInternalCall(std::string_view signature);

// A script-side internal-call wrapper: resolves its function on the first call and keeps it; when
// no function is registered every call raises MissingMethodException with the signature text.
template<typename Signature>
class InternalCall;

template<typename R, typename... A>
class InternalCall<R(A...)>
{
public:
    typedef R (*Function)(A...);

    explicit constexpr InternalCall(const char* signature) : m_Signature(signature) {}

    R operator()(A... arguments) { return Resolve()(arguments...); }

    Function Resolve()
    {
        Function function = m_Function.load(std::memory_order_relaxed);
        if (function == nullptr)
        {
            function = reinterpret_cast<Function>(ResolveInternalCall(m_Signature));
            if (function == nullptr)
                Raise<MissingMethodException>(m_Signature);
            m_Function.store(function, std::memory_order_relaxed);
        }
        return function;
    }

private:
    const char* m_Signature;
    std::atomic<Function> m_Function{nullptr};
};
} // namespace Kestro
