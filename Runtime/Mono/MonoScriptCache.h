#pragma once
// The per-class record that every script component and script asset of one script class share:
// the class, what kind of script it is (or why it cannot be used), and its message table, one
// method per engine message, found once by name and checked against the message's signature.
//
// The table has 28 fixed slots (ScriptMessageNames) followed by one slot per message of the message
// registry that may go to scripts (slot kScriptMessageCount + message ID). A slot holds the method
// to call or null.
//   MonoScriptCache* cache = GetOrCreateMonoScriptCache(klass, behaviour);
//   if (ScriptingMethodPtr update = cache->GetMethod(kScriptMessageUpdate)) ...
//   cache->Release();

#include "Runtime/Core/Kernel/Containers/CoreString.h"
#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Mono/ScriptingHandles.h"

#include <atomic>
#include <initializer_list>

class Object;
struct ScriptFieldCommandSet;

// The fixed slots of every message table.
enum ScriptMessageSlot
{
    kScriptMessageUpdate = 0,
    kScriptMessageLateUpdate = 1,
    kScriptMessageFixedUpdate = 2,
    kScriptMessageAwake = 3,
    // A Start or Main that returns nothing; one that is a coroutine has only the coroutine slot.
    kScriptMessageStart = 4,
    kScriptMessageMain = 5,
    kScriptMessageRenderObject = 6,
    kScriptMessageEnable = 7,
    kScriptMessageDisable = 8,
    kScriptMessageDisableInternal = 9,
    // Start and Main as coroutines; a plain Start or Main fills these too.
    kScriptMessageCoroutineStart = 10,
    kScriptMessageCoroutineMain = 11,
    kScriptMessageRenderImage = 12,
    kScriptMessageDrawGizmos = 13,
    kScriptMessageGUI = 14,
    kScriptMessageValidate = 15,
    kScriptMessageSerializeNetworkView = 16,
    kScriptMessageNetworkInstantiate = 17,
    kScriptMessageDestroy = 18,
    kScriptMessageAudioFilterRead = 19,
    kScriptMessageDidApplyAnimationProperties = 20,
    // Slots 21 to 27 belong to modules (the animator's state-machine messages).
    kScriptMessageFirstModuleSlot = 21,
    kScriptMessageCount = 28,
};

// What a script class is; the negative kinds say why it cannot be used.
enum ScriptKind
{
    kScriptKindNotInitialized = -1,
    kScriptKindNotDerived = -2,
    kScriptKindDoesNotExist = -3,
    kScriptKindAbstract = -4,
    kScriptKindInterface = -5,
    kScriptKindGeneric = -6,
    kScriptKindMissing = -7,
    kScriptKindBehaviour = 0,
    kScriptKindScriptableObject = 1,
    kScriptKindOther = 2,
};

// Decides whether a method fills a module slot: the method, or null to leave the slot empty.
typedef ScriptingMethodPtr (*ScriptMessageChecker)(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                                   Object* behaviour);
// Receives the name of each method of a script class that carries the "RPC" attribute.
typedef void (*RPCMethodRegistrationCallback)(const char* methodName);

struct MonoScriptCache
{
    // Takes a reference. A cache that is in no scripting manager's map yet enters it.
    void AddRef();
    // Drops a reference; the last one frees the cache. When only the scripting manager's map still
    // holds it, the map lets it go too.
    void Release();

    ScriptingMethodPtr GetMethod(int slot) const
    {
        return slot >= 0 && size_t(slot) < methods.size() ? methods[size_t(slot)] : nullptr;
    }
    // The method of a registered message (by its ID), or null.
    ScriptingMethodPtr GetMessageMethod(int messageID) const { return GetMethod(kScriptMessageCount + messageID); }
    bool IsUsable() const { return kind >= kScriptKindBehaviour; }

    std::atomic<int> referenceCount{1};
    ScriptingClassPtr klass = nullptr;
    dynamic_array<ScriptingMethodPtr> methods{kMemDynamicArray};
    int kind = kScriptKindNotInitialized;
    // The key of the scripting manager's map (MonoScriptCacheNameHash).
    UInt32 nameHash = 0;
    bool isStateMachineBehaviour = false;
    bool sharedBetweenAnimators = false;
    // The game-object messages the class has methods for (MonoBehaviour::GetSupportedMessages),
    // found by name the first time a behaviour of the class is activated; kSupportedMessagesUnknown
    // until then.
    static constexpr UInt32 kSupportedMessagesUnknown = 0xFFFFFFFFU;
    std::atomic<UInt32> supportedMessages{kSupportedMessagesUnknown};
    // The class's script-field command lists (one per serialization backend): empty until an
    // instance is first transferred, then published once with a compare-and-swap and never
    // changed; freed with the cache.
    std::atomic<ScriptFieldCommandSet*> fieldCommands{nullptr};
};

// The cache of the class: the scripting manager's one of that class name, else a new one (its
// refusals logged about the behaviour). The caller owns one reference.
MonoScriptCache* GetOrCreateMonoScriptCache(ScriptingClassPtr klass, Object* behaviour);
// A new cache of the class (null: a missing script), not shared with any other.
MonoScriptCache* BuildMonoScriptCache(ScriptingClassPtr klass, Object* behaviour);

// The class's full name: image name, ":", namespace, ":", class name (nested classes outer first,
// joined by "+"); "ClassNotFound" for null. Its hash keys the scripting manager's cache map.
CoreString MonoScriptCacheFullName(ScriptingClassPtr klass);
UInt32 MonoScriptCacheNameHash(ScriptingClassPtr klass);

// The name of a fixed slot (a module slot's once registered); null for an empty module slot.
const char* GetScriptMessageName(int slot);
// Fills one of the module slots 21 to 27; false (with an error) for another index.
bool RegisterScriptMessageChecker(int slot, ScriptMessageChecker checker, const char* name);
// Installed by the networking module; null removes it.
void SetRPCMethodRegistrationCallback(RPCMethodRegistrationCallback callback);

// Whether the method takes exactly parameters of the classes (each the base object class or a
// base of the expected class). A mismatch is logged as a script error about the behaviour.
bool CheckScriptMessageSignature(ScriptingMethodPtr method, ScriptingClassPtr klass,
                                 std::initializer_list<ScriptingClassPtr> expected, Object* behaviour);

// Why a script of the kind cannot be used, naming the class ("Unknown" for an empty name); empty
// for a usable kind.
CoreString GetScriptKindMessage(int kind, const char* className);
