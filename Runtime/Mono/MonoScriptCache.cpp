#include "Runtime/Mono/MonoScriptCache.h"

#include "Runtime/Core/Containers/LabelledAllocator.h"
#include "Runtime/Core/Memory/Memory.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Mono/Serialization/ScriptFieldCommands.h"

#include <map>

namespace mono_script_cache_detail
{
typedef std::map<ScriptingClassPtr, MonoScriptCache*, std::less<ScriptingClassPtr>,
                 LabelledAllocator<std::pair<const ScriptingClassPtr, MonoScriptCache*>, kMemScriptManager>>
    CacheMap;

// The caches by class. An entry lives as long as its cache has holders; the map itself holds no
// reference.
Mutex& CacheMutex()
{
    static Mutex mutex;
    return mutex;
}
CacheMap& Caches()
{
    static CacheMap caches;
    return caches;
}
} // namespace mono_script_cache_detail

void MonoScriptCache::AddRef()
{
    refCount.fetch_add(1, std::memory_order_relaxed);
}

void MonoScriptCache::Release()
{
    using namespace mono_script_cache_detail;
    ScopedMutexLock lock(CacheMutex());
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Caches().erase(klass);
    ReleaseScriptFieldCommandSet(fieldCommands.load(std::memory_order_acquire));
    ORVEX_DELETE(this, kMemScriptManager);
}

MonoScriptCache* AcquireMonoScriptCache(ScriptingClassPtr klass)
{
    using namespace mono_script_cache_detail;
    if (klass == nullptr)
        return nullptr;
    ScopedMutexLock lock(CacheMutex());
    auto found = Caches().find(klass);
    if (found != Caches().end())
    {
        found->second->AddRef();
        return found->second;
    }
    MonoScriptCache* cache = ORVEX_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = klass;
    Caches().emplace(klass, cache);
    return cache;
}
