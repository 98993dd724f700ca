/*
 * Keeps the tables that link engine class IDs to script classes, the shared map of script caches,
 * and the record of threads attached to the script runtime. RebuildClassIDTable fills both
 * directions of the class tables; until it has run, lookups give null or -1. The caches are
 * reference counted: the map holds one reference to each, and access to the map goes through
 * m_CacheMutex. Thread attachment does not involve the manager: nested attaches of a thread share
 * one counted entry in a fixed table, and ScopedScriptingThreadAttach pairs each attach with its
 * detach.
 */
#include "Runtime/Mono/ScriptingManager.h"

#include "Platform/Kestro/Class.h"
#include "Platform/Kestro/Image.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"

#include <algorithm>
#include <mutex>

namespace scripting_manager_detail
{
// Searched in this order, so a name that qualifies in two of them resolves to the earlier one.
const char* const kEngineScriptNamespaces[] = {"OrvexEngine", "OrvexEngine.Audio", "OrvexEngine.Experimental.Director"};

// The engine assembly's class of that name deriving from OrvexEngine.Object; null when none.
ScriptingClassPtr FindEngineScriptClass(const char* name, ScriptingClassPtr objectClass)
{
    for (const char* namespaceName : kEngineScriptNamespaces)
    {
        ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", namespaceName, name);
        if (klass != nullptr && objectClass != nullptr && klass->IsSubclassOf(objectClass))
            return klass;
    }
    return nullptr;
}

// A special class found in the engine namespaces, whatever it derives from.
ScriptingClassPtr FindSpecialScriptClass(const char* name)
{
    for (const char* namespaceName : kEngineScriptNamespaces)
    {
        if (ScriptingClassPtr klass = GetScriptingClass("OrvexEngine.dll", namespaceName, name))
            return klass;
    }
    return nullptr;
}
} // namespace scripting_manager_detail

ScriptingManager::ScriptingManager(MemoryLabel label)
    : GlobalGameManager(label), m_ClassIDToClass(kMemScriptManager), m_ClassToClassID(kMemScriptManager)
{
}

ScriptingManager::~ScriptingManager()
{
    // Taken out of the map first: a release below must not find its cache there again.
    decltype(m_Caches) caches;
    {
        ScopedMutexLock lock(m_CacheMutex);
        caches.swap(m_Caches);
    }
    for (const CacheEntry& entry : caches)
        entry.second->Release();
}

ScriptingClassPtr ScriptingManager::GetClassForClassID(int classID) const
{
    if (classID < 0 || size_t(classID) >= m_ClassIDToClass.size())
        return nullptr;
    return m_ClassIDToClass[size_t(classID)];
}

int ScriptingManager::GetClassIDForClass(ScriptingClassPtr klass) const
{
    // The binary search needs the table sorted by std::less on the handle, the order in which
    // RebuildClassIDTable leaves it.
    auto found = std::lower_bound(m_ClassToClassID.begin(), m_ClassToClassID.end(), klass,
                                  [](const std::pair<ScriptingClassPtr, int>& entry, ScriptingClassPtr key) {
                                      return std::less<ScriptingClassPtr>()(entry.first, key);
                                  });
    return found != m_ClassToClassID.end() && found->first == klass ? found->second : -1;
}

ScriptingObjectPtr ScriptingManager::CreateScriptObject(ScriptingClassPtr klass) const
{
    return klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
}

void ScriptingManager::RebuildClassIDTable()
{
    using namespace scripting_manager_detail;

    dynamic_array<int> classIDs(kMemTempAlloc);
    FindDerivedClasses(ClassID(Object), classIDs, false);
    m_ClassIDToClass.clear();
    // The last ID is taken as the highest: if it is 200, the table gets 201 entries. The loop
    // below indexes by ID without a range check and relies on this.
    m_ClassIDToClass.resize(classIDs.empty() ? 0 : size_t(classIDs.back()) + 1, nullptr);
    m_ClassToClassID.clear();

    const ScriptingClassPtr objectClass = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Object");
    for (int classID : classIDs)
    {
        // An engine class with no script class of its own takes that of its nearest base that has
        // one. The walk ends at Object, found or not.
        for (int candidate = classID;; candidate = GetBaseClassID(candidate))
        {
            if (ScriptingClassPtr klass = FindEngineScriptClass(ClassIDToString(candidate), objectClass))
            {
                m_ClassIDToClass[size_t(classID)] = klass;
                // Only an exact match goes into the reverse table; otherwise a script class would
                // also be listed under the IDs of engine classes that merely borrow it.
                if (candidate == classID)
                    m_ClassToClassID.emplace_back(klass, classID);
                break;
            }
            if (candidate == ClassID(Object))
                break;
        }
    }

    const std::pair<ScriptingClassPtr, int> specials[] = {
        {FindSpecialScriptClass("Collision"), kScriptingClassIDCollision},
        {FindSpecialScriptClass("Collision2D"), kScriptingClassIDCollision2D},
        {Kestro::FindCoreClass("System", "Boolean"), kScriptingClassIDBoolean},
        {Kestro::FindCoreClass("System", "Int32"), kScriptingClassIDInt32},
        {Kestro::FindCoreClass("System", "Single"), kScriptingClassIDSingle},
    };
    for (const auto& special : specials)
    {
        // A null key in the table would make a lookup of the null class return an ID instead of
        // -1.
        if (special.first != nullptr)
            m_ClassToClassID.push_back(special);
    }

    auto byClass = [](const std::pair<ScriptingClassPtr, int>& a, const std::pair<ScriptingClassPtr, int>& b) {
        return std::less<ScriptingClassPtr>()(a.first, b.first);
    };
    // Stable, so that among equal classes the entry added first stays in front and is the one
    // std::unique keeps. An engine class thus wins over a special.
    std::stable_sort(m_ClassToClassID.begin(), m_ClassToClassID.end(), byClass);
    auto sameClass = [](const std::pair<ScriptingClassPtr, int>& a, const std::pair<ScriptingClassPtr, int>& b) {
        return a.first == b.first;
    };
    m_ClassToClassID.erase(std::unique(m_ClassToClassID.begin(), m_ClassToClassID.end(), sameClass),
                           m_ClassToClassID.end());
    m_ObjectClass = GetClassForClassID(ClassID(Object));
}

MonoScriptCache* ScriptingManager::FindCache(UInt32 nameHash) const
{
    ScopedMutexLock lock(m_CacheMutex);
    auto found = m_Caches.find(nameHash);
    // No reference is taken, so unlike the result of AcquireCache this pointer does not itself
    // keep the cache alive.
    return found != m_Caches.end() ? found->second : nullptr;
}

MonoScriptCache* ScriptingManager::AcquireCache(UInt32 nameHash)
{
    ScopedMutexLock lock(m_CacheMutex);
    auto found = m_Caches.find(nameHash);
    if (found == m_Caches.end())
        return nullptr;
    // Counted while the lock is held, so ReleaseCacheReference cannot drop the entry between the
    // search and the increment.
    found->second->referenceCount.fetch_add(1, std::memory_order_relaxed);
    return found->second;
}

MonoScriptCache* ScriptingManager::AcquireOrRegisterCache(MonoScriptCache* built)
{
    ScopedMutexLock lock(m_CacheMutex);
    // If another cache already has the hash, that one is returned and built is left untouched,
    // still the caller's to release.
    auto inserted = m_Caches.emplace(built->nameHash, built);
    // A new entry takes the map's reference; an existing one gives the caller one.
    inserted.first->second->referenceCount.fetch_add(1, std::memory_order_relaxed);
    return inserted.first->second;
}

void ScriptingManager::RegisterCache(MonoScriptCache* cache)
{
    ScopedMutexLock lock(m_CacheMutex);
    // If the hash is taken, the map keeps the cache it has and no reference is added.
    if (m_Caches.emplace(cache->nameHash, cache).second)
        cache->referenceCount.fetch_add(1, std::memory_order_relaxed);
}

bool ScriptingManager::ReleaseCacheReference(MonoScriptCache* cache)
{
    MonoScriptCache* freed = nullptr;
    {
        ScopedMutexLock lock(m_CacheMutex);
        auto found = m_Caches.find(cache->nameHash);
        // A different cache under the same hash also gives false. The count is then unchanged, and
        // the reference is still the caller's to drop.
        if (found == m_Caches.end() || found->second != cache)
            return false;
        // Under the lock no other thread can take a reference from the map meanwhile.
        if (cache->referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 2)
        {
            // fetch_sub gives the count before the drop, so 2 means that only the map's reference
            // is left. From 3, another holder remains and the entry stays.
            m_Caches.erase(found);
            freed = cache;
        }
    }
    // Drops the map's reference once the entry is erased and the lock is free, so code reached
    // from Release can take the mutex and will not find the cache.
    if (freed != nullptr)
        freed->Release();
    return true;
}

int GetEngineClassIDForScriptClass(ScriptingClassPtr klass)
{
    ScriptingClassPtr engineObject = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "Object");
    ScriptingClassPtr monoBehaviour = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "MonoBehaviour");
    ScriptingClassPtr scriptableObject = GetScriptingClass("OrvexEngine.dll", "OrvexEngine", "ScriptableObject");
    if (engineObject == nullptr)
        return -1;
    auto derivesFrom = [](ScriptingClassPtr derived, ScriptingClassPtr base) {
        return base != nullptr && ScriptingClassIsSubclassOf(derived, base);
    };
    const bool isScriptComponent = derivesFrom(klass, monoBehaviour) || derivesFrom(klass, scriptableObject);
    for (ScriptingClassPtr level = klass; level != nullptr && ScriptingClassIsSubclassOf(level, engineObject);
         level = ScriptingClassGetParent(level))
    {
        const char* name = ScriptingClassGetName(level);
        // Classes based on ScriptableObject share the engine class of MonoBehaviour, so they get
        // its ID.
        if (level == scriptableObject)
            name = "MonoBehaviour";
        const int classID = StringToClassID(name);
        // Names the engine does not know are passed over: a script class Player deriving from
        // MonoBehaviour gets its ID from the next level up.
        if (classID < 0)
            continue;
        // Catches a script class that merely shares an engine class's name: a MonoBehaviour
        // subclass called Transform would otherwise get the ID of Transform.
        if (IsDerivedFromClassID(classID, ClassID(MonoBehaviour)) != isScriptComponent)
            return -1;
        return classID;
    }
    return -1;
}

namespace scripting_thread_attach_detail
{
struct AttachedThread
{
    ThreadId thread;
    ScriptingThreadPtr runtimeThread;
    // Attaches not yet matched by a detach; 0 marks the entry as free.
    int count;
    // Attached to the runtime by this table, so detached from it at the last detach.
    bool attachedHere;
};

std::mutex s_Mutex;
AttachedThread s_Entries[kMaxScriptingAttachedThreads];

AttachedThread* FindEntry(ThreadId thread)
{
    for (AttachedThread& entry : s_Entries)
    {
        if (entry.count > 0 && pthread_equal(entry.thread, thread))
            return &entry;
    }
    return nullptr;
}

void ClearEntry(AttachedThread& entry)
{
    entry = AttachedThread();
}

// A thread that ends while holding an entry gives it back (the runtime detaches the thread itself
// when it ends).
struct EntryReleaseAtThreadEnd
{
    // Set at the thread's first attach and not reset by a detach. If the entry is already gone,
    // the destructor finds nothing to clear.
    bool armed = false;
    ~EntryReleaseAtThreadEnd()
    {
        if (!armed)
            return;
        std::lock_guard<std::mutex> lock(s_Mutex);
        if (AttachedThread* entry = FindEntry(GetCurrentThreadID()))
            ClearEntry(*entry);
    }
};
thread_local EntryReleaseAtThreadEnd t_EntryRelease;
} // namespace scripting_thread_attach_detail

ScriptingThreadPtr AttachCurrentThreadToScripting(ScriptingDomainPtr domain)
{
    using namespace scripting_thread_attach_detail;
    const ThreadId self = GetCurrentThreadID();
    std::lock_guard<std::mutex> lock(s_Mutex);
    if (AttachedThread* entry = FindEntry(self))
    {
        ++entry->count;
        return entry->runtimeThread;
    }
    for (AttachedThread& entry : s_Entries)
    {
        if (entry.count != 0)
            continue;
        // Has to be asked before the attach, since afterwards the thread would count as attached
        // in either case.
        const bool attachedBefore = ScriptingThreadCurrent() != nullptr;
        ScriptingThreadPtr runtimeThread = ScriptingThreadAttach(domain);
        if (runtimeThread == nullptr)
            return nullptr;
        entry = AttachedThread{self, runtimeThread, 1, !attachedBefore};
        // Touching the thread-local here also makes sure that it exists in this thread, so that
        // its destructor runs when the thread ends.
        t_EntryRelease.armed = true;
        return runtimeThread;
    }
    // The table is full; the caller sees the same null as when the runtime refuses the attach.
    return nullptr;
}

bool DetachCurrentThreadFromScripting()
{
    using namespace scripting_thread_attach_detail;
    std::lock_guard<std::mutex> lock(s_Mutex);
    AttachedThread* entry = FindEntry(GetCurrentThreadID());
    if (entry == nullptr)
        return false;
    // After two attaches the first detach only lowers the count to 1, and the second frees the
    // entry. A thread that was attached before it got its entry stays attached to the runtime.
    if (--entry->count == 0)
    {
        if (entry->attachedHere)
            ScriptingThreadDetach(entry->runtimeThread);
        ClearEntry(*entry);
    }
    return true;
}

// The main thread is not attached here, so m_Attached stays false for it. The second initializer
// reads m_MainThread, which must therefore be declared before m_Attached.
ScopedScriptingThreadAttach::ScopedScriptingThreadAttach()
    : m_MainThread(CurrentThreadIsMainThread()),
      m_Attached(!m_MainThread && AttachCurrentThreadToScripting(ScriptingGetRootDomain()) != nullptr)
{
}

ScopedScriptingThreadAttach::~ScopedScriptingThreadAttach()
{
    // A detach without an attach of its own would take away a count that belongs to an enclosing
    // scope.
    if (m_Attached)
        DetachCurrentThreadFromScripting();
}
