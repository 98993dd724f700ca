#include "Platform/Kestro/InternalCalls.h"

#include <map>
#include <mutex>
#include <string>

namespace Kestro
{
// Starts at one: a wrapper's count starts at zero, so its first call resolves.
std::atomic<std::uint32_t> g_InternalCallRegistrations{1};

namespace
{
// Ordered by the name text. Written before scripts run and read afterwards; the lock keeps late
// registrations (tests, modules) safe.
struct InternalCallEntry
{
    InternalCallFunction function = nullptr;
    const std::type_info* signature = nullptr;
};

struct InternalCallRegistry
{
    std::mutex mutex;
    std::map<std::string, InternalCallEntry, std::less<>> functions;
};

InternalCallRegistry& Registry()
{
    static InternalCallRegistry s_Registry;
    return s_Registry;
}

InternalCallEntry FindInternalCallLocked(InternalCallRegistry& registry, std::string_view signature)
{
    auto found = registry.functions.find(signature);
    if (found == registry.functions.end())
    {
        std::size_t parameters = signature.find('(');
        if (parameters == std::string_view::npos)
            return {};
        found = registry.functions.find(signature.substr(0, parameters));
        if (found == registry.functions.end())
            return {};
    }
    return found->second;
}

InternalCallEntry FindInternalCall(std::string_view signature)
{
    InternalCallRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return FindInternalCallLocked(registry, signature);
}
} // namespace

void RegisterInternalCallFunction(std::string_view name, InternalCallFunction function, const std::type_info& signature)
{
    InternalCallRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.functions.insert_or_assign(std::string(name), InternalCallEntry{function, &signature});
    // Any wrapper may resolve to this name (by its exact text or the text before its "("): all
    // resolve again at their next call.
    g_InternalCallRegistrations.fetch_add(1, std::memory_order_release);
}

InternalCallFunction ResolveInternalCall(std::string_view signature)
{
    return FindInternalCall(signature).function;
}

InternalCallFunction ResolveInternalCallAs(std::string_view signature, const std::type_info& expected)
{
    InternalCallEntry entry = FindInternalCall(signature);
    if (entry.function == nullptr)
        Raise<MissingMethodException>(signature);
    if (*entry.signature != expected)
    {
        Raise<MissingMethodException>(std::string(signature) + " is called as " + ReadableTypeName(expected) +
                                      ", but the function registered for it is " + ReadableTypeName(*entry.signature) +
                                      ".");
    }
    return entry.function;
}

InternalCallFunction InternalCallSlot::ResolveAndKeep(std::string_view signature, const std::type_info& expected)
{
    {
        InternalCallRegistry& registry = Registry();
        // Found and kept under the lock: a registration between the two cannot be overwritten
        // with what it replaced.
        std::lock_guard<std::mutex> lock(registry.mutex);
        InternalCallEntry entry = FindInternalCallLocked(registry, signature);
        if (entry.function != nullptr && *entry.signature == expected)
        {
            // The function first, then the count it belongs to: a call that reads this count reads
            // this function or a later one.
            m_Function.store(entry.function, std::memory_order_relaxed);
            m_Registrations.store(g_InternalCallRegistrations.load(std::memory_order_relaxed),
                                  std::memory_order_release);
            return entry.function;
        }
    }
    // Nothing of this type: raises outside the lock.
    return ResolveInternalCallAs(signature, expected);
}
} // namespace Kestro
