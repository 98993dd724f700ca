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
struct InternalCallRegistry
{
    std::mutex mutex;
    std::map<std::string, InternalCallFunction, std::less<>> functions;
};

InternalCallRegistry& Registry()
{
    static InternalCallRegistry s_Registry;
    return s_Registry;
}
} // namespace

void RegisterInternalCallFunction(std::string_view name, InternalCallFunction function)
{
    InternalCallRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.functions.insert_or_assign(std::string(name), function);
}

InternalCallFunction ResolveInternalCall(std::string_view signature)
{
    InternalCallRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    auto found = registry.functions.find(signature);
    if (found == registry.functions.end())
    {
        std::size_t parameters = signature.find('(');
        if (parameters == std::string_view::npos)
            return nullptr;
        found = registry.functions.find(signature.substr(0, parameters));
        if (found == registry.functions.end())
            return nullptr;
    }
    return found->second;
}
} // namespace Kestro
