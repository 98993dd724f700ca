#pragma once
// The base of the MonoManager: the tables that bind engine class IDs to the script classes that
// wrap them, and back, and the script caches shared by class name. RebuildClassIDTable fills the
// class tables once the script assemblies are loaded. Also the attachment of threads other than
// the main thread to the script runtime, for script calls made on them.

#include "Runtime/Core/Kernel/Containers/LabelledAllocator.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Mono/ScriptingHandles.h"
#include "Runtime/Objects/BaseClasses/GameManager.h"

#include <map>
#include <utility>

struct MonoScriptCache;

// Class IDs beyond the engine's for script classes that stand for message parameters.
enum : int
{
    kScriptingClassIDInt32 = 100000,
    kScriptingClassIDBoolean = 100001,
    kScriptingClassIDSingle = 100002,
    kScriptingClassIDCollision = 100004,
    kScriptingClassIDCollision2D = 100007,
};

class ScriptingManager : public GlobalGameManager
{
public:
    explicit ScriptingManager(MemoryLabel label);
    // Lets go of the shared caches (those still referenced elsewhere live on, unshared).
    ~ScriptingManager() override;

    // The script class bound to the class ID: its own or its nearest bound base's; null when none
    // (also for IDs outside the table).
    ScriptingClassPtr GetClassForClassID(int classID) const;
    // The engine class ID (or special ID above) that the script class stands for; -1 when none.
    int GetClassIDForClass(ScriptingClassPtr klass) const;
    // The script class of the engine's Object (class ID 0).
    ScriptingClassPtr GetObjectClass() const { return m_ObjectClass; }
    // A new object of the class without running its constructor; null for null.
    ScriptingObjectPtr CreateScriptObject(ScriptingClassPtr klass) const;

    // Binds every engine class ID to the script class of the same name in "OrvexEngine.dll"
    // (namespaces OrvexEngine, OrvexEngine.Audio, OrvexEngine.Experimental.Director, in that
    // order), which must derive from OrvexEngine.Object; a class without one gets its nearest bound
    // base's. Adds the special IDs.
    virtual void RebuildClassIDTable();

    // The shared caches by class-name hash (MonoScriptCache.h). The map holds one reference on each
    // cache; these run under the manager's lock, since script assets resolve their classes on the
    // loading thread too.
    // The cache of the hash with a reference taken for the caller; null when none.
    MonoScriptCache* AcquireCache(UInt32 nameHash);
    // The cache of the built one's hash with a reference for the caller: one registered before, or
    // the built one, which the map then holds too.
    MonoScriptCache* AcquireOrRegisterCache(MonoScriptCache* built);
    // Adds the cache under its hash (taking the map's reference) when the hash is absent.
    void RegisterCache(MonoScriptCache* cache);
    // Drops a reference of a cache the map holds, and the map's too when it would be the last;
    // false (nothing done) for a cache the map does not hold.
    bool ReleaseCacheReference(MonoScriptCache* cache);
    // The cache of the hash, no reference taken; null when none.
    MonoScriptCache* FindCache(UInt32 nameHash) const;

private:
    typedef std::pair<const UInt32, MonoScriptCache*> CacheEntry;

    dynamic_array<ScriptingClassPtr> m_ClassIDToClass;
    // Sorted by class, one entry per class.
    dynamic_array<std::pair<ScriptingClassPtr, int>> m_ClassToClassID;
    ScriptingClassPtr m_ObjectClass = nullptr;
    std::map<UInt32, MonoScriptCache*, std::less<UInt32>, LabelledAllocator<CacheEntry, kMemScriptManager>> m_Caches;
    mutable Mutex m_CacheMutex;
};

// The MonoManager as its scripting manager (manager-table slot 5); the first form requires it, the
// second answers null when there is none.
ScriptingManager& GetScriptingManager();
ScriptingManager* PeekScriptingManager();

// The engine class ID that the script class (or its nearest base deriving from OrvexEngine.Object)
// stands for, by class name; ScriptableObject stands for MonoBehaviour. A name whose engine class
// is a script component while the script class is not (or the other way round) counts for none.
// -1 when none.
int GetEngineClassIDForScriptClass(ScriptingClassPtr klass);

// Threads other than the main thread that call into scripts (audio callbacks, platform completion
// handlers) attach for the call. At most four such threads hold an attachment at a time; a thread
// attaching again counts up. A thread that holds none when the fifth asks is refused (null). A
// thread that was attached to the runtime before it attached here stays attached after its last
// detach. A thread that ends while attached gives its entry back.
ScriptingThreadPtr AttachCurrentThreadToScripting(ScriptingDomainPtr domain);
// Counts the calling thread's attachment down, detaching it at zero; false when it held none.
bool DetachCurrentThreadFromScripting();
constexpr int kMaxScriptingAttachedThreads = 4;

// Attaches the calling thread for the scope, unless it is the main thread.
class ScopedScriptingThreadAttach
{
public:
    ScopedScriptingThreadAttach();
    ~ScopedScriptingThreadAttach();
    ScopedScriptingThreadAttach(const ScopedScriptingThreadAttach&) = delete;
    ScopedScriptingThreadAttach& operator=(const ScopedScriptingThreadAttach&) = delete;

    // False when the attachment was refused: the scope must not call scripts.
    bool IsAttached() const { return m_Attached || m_MainThread; }

private:
    bool m_MainThread;
    bool m_Attached;
};
