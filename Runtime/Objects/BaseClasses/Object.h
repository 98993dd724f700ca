#pragma once
// Object: the base of every engine object (assets, game objects, components, managers).
//
// Every object carries an instance ID, one packed 32-bit word (memory label, a temporary mark,
// hide flags, the persistent bit and the cached class ID), its list of event callbacks and its
// script wrapper. Objects are created by class ID through Object::Produce (or a class's factory)
// and destroyed with DestroySingleObject, never as plain values.
//
// Instance IDs: 0 is none; objects created at run time get even negative IDs from -12 downward;
// objects read from serialized files get positive IDs from the persistent manager. The
// instance-ID map resolves an ID to the live object; one recursive object-registry mutex guards ID
// allocation with registration, the map's changes, destruction and the loading thread's lookups.

#include "Runtime/Core/Kernel/BaseTypes.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"
#include "Runtime/Objects/BaseClasses/ClassIDs.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/BaseClasses/ObjectDefines.h"
#include "Runtime/Objects/Scripting/ScriptingTypes.h"
#include "Runtime/Objects/Serialize/SerializeDefines.h"

class Object;
struct EventEntry;
struct MessageDescriptor;
struct MessageData;

// How Object::Produce registers the new object.
enum ObjectCreationMode : int
{
    kCreateObjectDefault = 0,           // main thread: registered under the object-registry mutex
    kCreateObjectFromLoadingThread = 1, // for the persistent manager: not registered yet
    kCreateObjectDefaultNoLock = 2,     // the caller holds the object-registry mutex
};

// The mode handed to PostLoad.
enum PostLoadMode : int
{
    kPostLoadSceneCreated = 0,    // created by the scene manager; a component attached to an inactive game object
    kPostLoadFromFile = 3,        // read or re-read from a serialized file
    kPostLoadCreatedFromCode = 4, // created, added or copied from code
    kPostLoadActivated = 8,       // the game object became active
};

// Hide flag values the engine itself gives meaning to.
enum HideFlags : UInt32
{
    kHideFlagsNone = 0,
    kHideFlagsSurvivesSceneLoad = 4, // kept by scene loads and by the destroy-everything pass
    kHideFlagsNotEditable = 8,
    kHideFlagsDroppedComponent = 61, // given to a component that a game object has to drop
    kHideFlagsAll = 63,
};

// Event kind sent by the object model when an object is being destroyed.
enum
{
    kObjectWillBeDestroyedEvent = 2
};

typedef void (*ObjectEventCallback)(void* userData, Object* sender, int eventKind);

class Object
{
public:
    static constexpr int kClassID = ClassID(Object);
    static const char* GetClassStringStatic() { return "Object"; }
    static void RegisterClass();

    explicit Object(MemoryLabel label);
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // The virtual operations every class may override, in slot order.
    virtual ~Object();
    // Called by destruction before the destructor, with the object already out of the map.
    virtual void PrepareForDestroy() {}
    virtual void PostLoad(int mode) {}
    // Called right after the data was read, on the reading thread.
    virtual void PostLoadOnLoadingThread() {}
    // Repairs broken links after loading and logs what it repaired.
    virtual void CheckConsistency() {}
    // Sets every serialized field to its default.
    virtual void InitializeDefaults() {}
    // Sets defaults that depend on the object's surroundings, once it is attached.
    virtual void Reset() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* name) {}
    virtual bool IsLeafForUnusedAssetScan() const { return false; }
    virtual void SetHideFlags(UInt32 flags);
    virtual size_t GetMemoryFootprint() const { return 0; }
    virtual int QueryClassID() const { return kClassID; }
    // With a wrapper: holds it through a strong GC handle. With null: detaches the bound wrapper.
    virtual void BindScriptingObject(ScriptingObjectPtr wrapper);
    virtual bool HasInstanceSpecificLayout() const { return false; }
    // One entry per serialization backend, each running the class's transfer routine (see
    // SerializeDefines.h); Object's describe an object without fields.
    virtual void WriteBinary(BinaryWriteTransfer& transfer);
    virtual void ReadBinary(BinaryReadTransfer& transfer);
    virtual void RemapObjectRefs(ObjectRefRemapTransfer& transfer);
    virtual void BuildTypeTree(TypeTreeBuilder& transfer);
    virtual void ReadBinarySwapped(SwappedBinaryReadTransfer& transfer);
    virtual void ReadConverting(ConvertingReadTransfer& transfer);

    // Object's transfer routine; derived classes run it first.
    template<typename TransferFunction>
    void Transfer(TransferFunction&)
    {
    }

    SInt32 GetInstanceID() const { return m_InstanceID; }

    // The packed word.
    MemoryLabel GetMemoryLabel() const { return MemoryLabel(m_Bits & kMemLabelMask); }
    UInt32 GetHideFlags() const { return (m_Bits >> kHideFlagsShift) & kHideFlagsMask; }
    bool IsPersistent() const { return (m_Bits & kPersistentBit) != 0; }
    void SetIsPersistent(bool persistent);
    // The class ID cached when the object was registered; every class test reads it.
    int GetClassID() const { return int(m_Bits >> kClassIDShift); }
    const char* GetClassName() const { return ClassIDToString(GetClassID()); }
    // The animation binding's temporary mark.
    bool GetTemporaryMark() const { return (m_Bits & kTemporaryMarkBit) != 0; }
    void SetTemporaryMark(bool mark);

    // Event callbacks (see EventManager). New entries go to the front of the list.
    void AddEventCallback(ObjectEventCallback callback, void* userData);
    void RemoveEventCallback(ObjectEventCallback callback, void* userData);
    bool HasEventCallback(ObjectEventCallback callback, void* userData) const;
    void InvokeEventCallbacks(int eventKind);
    bool HasAnyEventCallback() const { return m_EventList != nullptr; }

    // Delivers the message to this object when its class handles it.
    void SendMessage(const MessageDescriptor& message, MessageData& data);

    // Read with acquire: callers look the wrapper up without the object-registry mutex while another
    // thread may be binding one under it (BindScriptingObject publishes with release), and then read
    // the wrapper's fields.
    ScriptingObjectPtr GetCachedScriptingObject() const
    {
        return __atomic_load_n(&m_ScriptingObject, __ATOMIC_ACQUIRE);
    }
    ScriptingGCHandle GetScriptingGCHandle() const { return m_ScriptingGCHandle; }

    // Creates an object of the class: see the modes. instanceID 0 allocates a runtime ID. Null for
    // an unregistered class, for Object itself and for abstract classes.
    static Object* Produce(int classID, SInt32 instanceID, MemoryLabel label, ObjectCreationMode mode);

    // Gives the object the next runtime ID, caches its class ID and registers it, under the mutex.
    static Object* AllocateInstanceID(Object* object);
    // Inserts the object under its instance ID, without / with the mutex.
    static void InsertIntoInstanceIDMap(Object* object);
    static void RegisterInstanceID(Object* object);
    // Caches the class ID, then inserts without the mutex (the caller holds it).
    static void RegisterLoadedInstanceID(Object* object);

    // The live object of an instance ID from the map, or null; no lock, never loads.
    static Object* IDToPointer(SInt32 instanceID);
    // The same under the object-registry mutex, for threads other than the main thread.
    static Object* IDToPointerLocked(SInt32 instanceID);

private:
    friend void DeleteObjectInternal(Object* object);
    friend void DeleteObjectWithoutCleanup(Object* object);
    friend void CleanupObjectBeforeDelete(Object* object);

    enum : UInt32
    {
        kMemLabelMask = 0xFFF,
        kTemporaryMarkBit = 1u << 13,
        kHideFlagsShift = 14,
        kHideFlagsMask = 0x3F,
        kPersistentBit = 1u << 20,
        kClassIDShift = 21,
        kClassIDMask = 0x7FF,
    };

    void SetInstanceIDAndCachedClassID(SInt32 instanceID);
    void CacheClassID();
    // Steps of destruction before the destructor: callbacks, map removal, PrepareForDestroy,
    // instance ID 0, wrapper detached.
    void CleanupBeforeDelete();

    SInt32 m_InstanceID;
    UInt32 m_Bits;
    EventEntry* m_EventList;
    ScriptingGCHandle m_ScriptingGCHandle;
    ScriptingObjectPtr m_ScriptingObject;
};

// Runtime instance IDs.
// The next runtime ID, without an object, the mutex or the map (main thread).
SInt32 AllocateRuntimeInstanceID();
// Moves the runtime counter to -10000 when it is -9999 or higher.
void RaiseRuntimeInstanceIDFloor();

// Lookups; null for instance ID 0 or an absent object.
// With lookAmongLoading false the ordinary reference dereference (which may load). With true:
// the map under the mutex, else the persistent manager's load in progress; never loads.
Object* FindObjectFromInstanceIDNoLoad(SInt32 instanceID, bool lookAmongLoading);
// True when the map holds a live object, or the persistent manager would load one.
bool IsObjectAvailable(SInt32 instanceID);
// The number of objects in the instance-ID map.
size_t GetLoadedObjectCount();
// Sets to 0 every element whose ID is in the map.
void RemoveLoadedInstanceIDs(SInt32* instanceIDs, size_t count);
// Every live object whose cached class derives from the class, in map order or, with sort,
// by ascending instance ID.
void FindObjectsOfType(int classID, dynamic_array<Object*>& result, bool sortByInstanceID = false);
void FindInstanceIDsOfType(int classID, dynamic_array<SInt32>& result, bool sortByInstanceID = false);

// Destruction.
// Forgets a persistent object's file identity, then under the mutex runs the event callbacks of
// kind 2, removes it from the map, PrepareForDestroy, clears its instance ID and wrapper, runs the
// destructor and frees it under its label. Null is ignored.
void DestroySingleObject(Object* object);
// Tells the persistent manager to forget the ID, then deletes the live object of the ID, if any.
void DestroyObjectByInstanceID(SInt32 instanceID);
// DestroySingleObject now, or, while a DeferredDestructionScope is open, when the outermost one
// closes. The repairs after a load use it: other objects of the load may still point at an object
// a repair takes away, until their own repairs have run.
void DestroySingleObjectWhenSafe(Object* object);
class DeferredDestructionScope
{
public:
    DeferredDestructionScope();
    // The outermost scope destroys what was left to it (objects gone meanwhile are skipped).
    ~DeferredDestructionScope();
    DeferredDestructionScope(const DeferredDestructionScope&) = delete;
    DeferredDestructionScope& operator=(const DeferredDestructionScope&) = delete;
};
// The shared deletion step (cleanup, destructor, free) under the mutex; null is ignored.
void DeleteObjectInternal(Object* object);
// Destructor and free only, for objects that were never registered or were cleaned up already.
void DeleteObjectWithoutCleanup(Object* object);
// The cleanup half of the deletion step (event callbacks, map removal, PrepareForDestroy, instance
// ID 0, wrapper detached); the caller holds the object-registry mutex and deletes the object later,
// possibly on another thread, with DeleteObjectWithoutCleanup. Null is ignored.
void CleanupObjectBeforeDelete(Object* object);

void LockObjectRegistry();
void UnlockObjectRegistry();

struct ObjectRegistryLock
{
    ObjectRegistryLock() { LockObjectRegistry(); }
    ~ObjectRegistryLock() { UnlockObjectRegistry(); }
    ObjectRegistryLock(const ObjectRegistryLock&) = delete;
    ObjectRegistryLock& operator=(const ObjectRegistryLock&) = delete;
};

// Set around physics contact callbacks and animation events: no immediate destruction then.
void SetImmediateDestroyDisallowed(bool disallowed);
bool IsImmediateDestroyDisallowed();
// The play-mode flag: always true in the player.
bool IsPlaying();

// The object when its cached class derives from T's class, else null.
template<typename T>
inline T* CastObjectTo(Object* object)
{
    if (object == nullptr || !IsDerivedFromClassID(object->GetClassID(), T::kClassID))
        return nullptr;
    return static_cast<T*>(object);
}

template<typename T>
inline const T* CastObjectTo(const Object* object)
{
    return CastObjectTo<T>(const_cast<Object*>(object));
}
