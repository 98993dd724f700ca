/*
 * Keeps a process-wide map from 16-byte identifiers to interface pointers, reached through a table
 * of two functions. One mutex guards both the map pointer and its contents, so lookups,
 * registrations, creation and destruction may come from different threads. The map exists only
 * between CreateRegistry and DestroyRegistry, which the static registration object at the end of
 * the namespace schedules.
 */
#include "Runtime/GfxDevice/PluginInterfaceRegistry.h"

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"

#include <map>
#include <mutex>

namespace PluginInterfaceRegistryDetail
{
typedef std::map<PluginInterfaceGUID, void*, std::less<PluginInterfaceGUID>,
                 LabelledAllocator<std::pair<const PluginInterfaceGUID, void*>, kMemPermanent>>
    Registry;

Registry* s_Registry = nullptr;
std::mutex s_Mutex;

void* GetInterface(const PluginInterfaceGUID& guid)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Registry == nullptr)
        return nullptr;
    auto it = s_Registry->find(guid);
    return it != s_Registry->end() ? it->second : nullptr;
}

void RegisterInterface(const PluginInterfaceGUID& guid, void* ptr)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // emplace does nothing when the identifier is already present, which is what keeps the first
    // pointer.
    if (s_Registry != nullptr)
        s_Registry->emplace(guid, ptr);
}

PluginInterfaces s_Interfaces = {&GetInterface, &RegisterInterface};
CallbackArray<int> s_RenderEventCallbacks;

void CreateRegistry(void*)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (s_Registry == nullptr)
        s_Registry = ORVEX_NEW(Registry, kMemPermanent)();
}

void DestroyRegistry(void*)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Frees the map alone; the registered objects behind the void pointers are left to their
    // owners.
    ORVEX_DELETE(s_Registry, kMemPermanent);
    s_Registry = nullptr;
}

// Before the initialisers of order 0, among them the one registering the graphics interface.
RuntimeInitializeAndCleanup s_Registration(&CreateRegistry, &DestroyRegistry, -1);
}

bool PluginInterfaceGUID::operator<(const PluginInterfaceGUID& other) const
{
    // b is widened before the shift, since shifting a 32-bit value by 32 is undefined. With a = 5
    // and b = 1 the key is 0x100000005.
    const UInt64 high = (UInt64(b) << 32) | a;
    const UInt64 otherHigh = (UInt64(other.b) << 32) | other.a;
    if (high != otherHigh)
        return high < otherHigh;
    const UInt64 low = (UInt64(d) << 32) | c;
    const UInt64 otherLow = (UInt64(other.d) << 32) | other.c;
    return low < otherLow;
}

PluginInterfaces& GetPluginInterfaces()
{
    return PluginInterfaceRegistryDetail::s_Interfaces;
}

CallbackArray<int>& GetNativePluginRenderEventCallbacks()
{
    return PluginInterfaceRegistryDetail::s_RenderEventCallbacks;
}
