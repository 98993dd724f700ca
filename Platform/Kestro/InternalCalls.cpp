#include "Platform/Kestro/InternalCalls.h"

#include <map>
#include <mutex>
#include <string>

namespace Kestro
{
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

InternalCallEntry FindInternalCall(std::string_view signature)
{
    InternalCallRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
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
} // namespace

void RegisterInternalCallFunction(std::string_view name, InternalCallFunction function, const std::type_info& signature)
{
    InternalCallRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.functions.insert_or_assign(std::string(name), InternalCallEntry{function, &signature});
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
} // namespace Kestro
