/*
 * Creates, registers, finds and destroys engine objects. Produce takes a factory from the class
 * registry, caches the class ID in the object's packed word and usually enters the object in the
 * instance-ID map, from which lookups and type searches answer. Destruction runs the other way: a
 * persistent object's file identity is forgotten, CleanupBeforeDelete cuts the object's links
 * while it is still whole, and DeleteObjectWithoutCleanup runs the destructor and frees the block.
 * The map is shared by the whole process, so a change to it needs the object-registry mutex, taken
 * here or already held by the caller.
 */
#include "Runtime/Objects/BaseClasses/Object.h"

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"
#include "Runtime/Core/Kernel/Time/PictureChanges.h"
#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/BaseClasses/EventManager.h"
#include "Runtime/Objects/BaseClasses/IPersistentManager.h"
#include "Runtime/Objects/BaseClasses/InstanceIDToObjectMap.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"
#include "Runtime/Objects/Scripting/IScriptingObjectBridge.h"
#include "Runtime/Objects/Serialize/TransferBackends.h"

#include <algorithm>

namespace
{
// Constructed when the program is loaded, destroyed at process exit.
Mutex s_ObjectRegistryMutex;

InstanceIDToObjectMap* s_InstanceIDToObject = nullptr;
// The last runtime ID given out. It is lowered by 2 before use, so the first ID is -12 and IDs
// never meet the map's markers -1 and -2.
SInt32 s_RuntimeInstanceIDCounter = -10;
bool s_ImmediateDestroyDisallowed = false;

// 65535 expected entries give the map its 131072 starting buckets.
constexpr size_t kInstanceIDMapExpectedEntries = 65535;

// The map reserves -1 and -2 as markers; 0 is no instance ID.
inline bool IsMappableInstanceID(SInt32 instanceID)
{
    return instanceID != 0 && instanceID != kInstanceIDMapEmptyKey && instanceID != kInstanceIDMapDeletedKey;
}

void CreateObjectRegistries(void*)
{
    CreateClassRegistry();
    s_InstanceIDToObject = ORVEX_NEW(InstanceIDToObjectMap, kMemBaseObject)(kInstanceIDMapExpectedEntries);
    // A dense_hash_map needs its empty key before the first insert and its deleted key before the
    // first erase, so both are set at creation.
    s_InstanceIDToObject->set_empty_key(kInstanceIDMapEmptyKey);
    s_InstanceIDToObject->set_deleted_key(kInstanceIDMapDeletedKey);
}

void DestroyObjectRegistries(void*)
{
    ORVEX_DELETE(s_InstanceIDToObject, kMemBaseObject);
    s_InstanceIDToObject = nullptr;
    DestroyClassRegistry();
}

RuntimeInitializeAndCleanup s_ObjectRegistriesRegistration(&CreateObjectRegistries, &DestroyObjectRegistries, 0);
} // namespace

void Object::RegisterClass()
{
    RegisterClassType(kClassID, -1, GetClassStringStatic(), int(sizeof(Object)), nullptr, true);
}

// The packed word starts with the label alone. The class ID is cached only at registration,
// because a virtual call to QueryClassID from this constructor would not reach the derived class.
Object::Object(MemoryLabel label)
    : m_InstanceID(0), m_Bits(UInt32(label) & kMemLabelMask), m_EventList(nullptr), m_ScriptingGCHandle(0),
      m_ScriptingObject(nullptr)
{
}

Object::~Object() = default;

void Object::SetHideFlags(UInt32 flags)
{
    // Replaces bits 14 to 19. The mask keeps the low six bits of the flags, so 64 is stored as 0
    // instead of spilling into the persistent bit at 20.
    m_Bits = (m_Bits & ~(kHideFlagsMask << kHideFlagsShift)) | ((flags & kHideFlagsMask) << kHideFlagsShift);
}

void Object::SetIsPersistent(bool persistent)
{
    m_Bits = persistent ? (m_Bits | kPersistentBit) : (m_Bits & ~UInt32(kPersistentBit));
}

void Object::SetTemporaryMark(bool mark)
{
    m_Bits = mark ? (m_Bits | kTemporaryMarkBit) : (m_Bits & ~UInt32(kTemporaryMarkBit));
}

void Object::CacheClassID()
{
    // The class ID fills the top 11 bits, so it must not exceed 2047; a larger one would be cut
    // and fail later class tests.
    m_Bits = (m_Bits & ~(kClassIDMask << kClassIDShift)) | ((UInt32(QueryClassID()) & kClassIDMask) << kClassIDShift);
}

void Object::SetInstanceIDAndCachedClassID(SInt32 instanceID)
{
    m_InstanceID = instanceID;
    CacheClassID();
}

void Object::BindScriptingObject(ScriptingObjectPtr wrapper)
{
    IScriptingObjectBridge* bridge = GetIScriptingObjectBridge();
    if (bridge == nullptr)
        return;
    // A wrapper bound before is let go first, so its handle is never leaked.
    if (ScriptingObjectPtr previous = GetCachedScriptingObject())
    {
        // The old wrapper loses its engine pointer while the strong handle still keeps it alive;
        // the handle is freed after that.
        bridge->ScriptingObjectSetCachedPtr(previous, nullptr);
        bridge->ScriptingGCHandleFree(m_ScriptingGCHandle);
        __atomic_store_n(&m_ScriptingObject, nullptr, __ATOMIC_RELEASE);
        m_ScriptingGCHandle = 0;
    }
    if (wrapper != nullptr)
    {
        m_ScriptingGCHandle = bridge->ScriptingGCHandleNew(wrapper);
        // Published last, with release: a thread that reads it without the mutex sees the wrapper
        // complete (its instance ID and engine object set by the binder).
        __atomic_store_n(&m_ScriptingObject, wrapper, __ATOMIC_RELEASE);
    }
}

void Object::CleanupBeforeDelete()
{
    if (m_EventList != nullptr)
    {
        // Listeners are told first, while the object is whole and its ID still resolves through
        // the map.
        InvokeEventCallbacks(kObjectWillBeDestroyedEvent);
        GetEventManager().FreeList(m_EventList);
        m_EventList = nullptr;
    }

    // Only this object's own entry goes: another object may hold the ID in the map.
    if (IsMappableInstanceID(m_InstanceID) && s_InstanceIDToObject != nullptr)
    {
        auto found = s_InstanceIDToObject->find(m_InstanceID);
        if (found != s_InstanceIDToObject->end() && found->second == this)
            s_InstanceIDToObject->erase(found);
    }

    // The object has left the map but still knows its instance ID, so an override can read it
    // here.
    PrepareForDestroy();
    m_InstanceID = 0;

    if (ScriptingObjectPtr wrapper = GetCachedScriptingObject())
    {
        // The wrapper's ID must be cleared before the unbinding below, after which the object no
        // longer knows its wrapper.
        if (IScriptingObjectBridge* bridge = GetIScriptingObjectBridge())
            bridge->ScriptingObjectSetInstanceID(wrapper, 0);
        BindScriptingObject(nullptr);
    }
}

Object* Object::Produce(int classID, SInt32 instanceID, MemoryLabel label, ObjectCreationMode mode)
{
    const ClassTypeRecord* record = FindClassTypeRecord(classID);
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;
    NotePictureChange("object created");

    // With a given ID and kCreateObjectFromLoadingThread neither branch below applies: the object
    // has its ID and class but stays out of the map until it is registered separately.
    if (instanceID != 0)
    {
        object->SetInstanceIDAndCachedClassID(instanceID);
        if (mode == kCreateObjectDefault)
            RegisterInstanceID(object);
        else if (mode == kCreateObjectDefaultNoLock)
            InsertIntoInstanceIDMap(object);
    }
    else if (mode == kCreateObjectDefaultNoLock)
    {
        object->SetInstanceIDAndCachedClassID(AllocateRuntimeInstanceID());
        InsertIntoInstanceIDMap(object);
    }
    else
        AllocateInstanceID(object);
    return object;
}

Object* Object::AllocateInstanceID(Object* object)
{
    // The lock spans both taking the ID and inserting, so threads that come through here cannot
    // draw the same ID.
    ObjectRegistryLock lock;
    object->SetInstanceIDAndCachedClassID(AllocateRuntimeInstanceID());
    InsertIntoInstanceIDMap(object);
    return object;
}

void Object::InsertIntoInstanceIDMap(Object* object)
{
    // If the ID is already taken, the insert leaves the older object in place and this one cannot
    // be found by ID.
    if (IsMappableInstanceID(object->m_InstanceID))
        s_InstanceIDToObject->insert(std::make_pair(object->m_InstanceID, object));
}

void Object::RegisterInstanceID(Object* object)
{
    ObjectRegistryLock lock;
    InsertIntoInstanceIDMap(object);
}

void Object::RegisterLoadedInstanceID(Object* object)
{
    object->CacheClassID();
    InsertIntoInstanceIDMap(object);
}

Object* Object::IDToPointer(SInt32 instanceID)
{
    // The map must not be searched for its own marker keys, so these IDs are answered before find.
    if (!IsMappableInstanceID(instanceID) || s_InstanceIDToObject == nullptr)
        return nullptr;
    auto found = s_InstanceIDToObject->find(instanceID);
    return found == s_InstanceIDToObject->end() ? nullptr : found->second;
}

Object* Object::IDToPointerLocked(SInt32 instanceID)
{
    ObjectRegistryLock lock;
    return IDToPointer(instanceID);
}

SInt32 AllocateRuntimeInstanceID()
{
    s_RuntimeInstanceIDCounter -= 2;
    return s_RuntimeInstanceIDCounter;
}

void RaiseRuntimeInstanceIDFloor()
{
    // A counter at -10 jumps to -10000, making the next ID -10002. A counter already that low
    // stays, so no ID is given out twice.
    if (s_RuntimeInstanceIDCounter >= -9999)
        s_RuntimeInstanceIDCounter = -10000;
}

bool IsObjectAvailable(SInt32 instanceID)
{
    if (Object::IDToPointer(instanceID) != nullptr)
        return true;
    IPersistentManager* manager = GetIPersistentManager();
    return manager != nullptr && instanceID != 0 && manager->IsLoadableInstanceID(instanceID);
}

size_t GetLoadedObjectCount()
{
    return s_InstanceIDToObject != nullptr ? s_InstanceIDToObject->size() : 0;
}

void RemoveLoadedInstanceIDs(SInt32* instanceIDs, size_t count)
{
    // The array keeps its length and order: with only -12 loaded, {-12, 5} becomes {0, 5}.
    for (size_t i = 0; i < count; ++i)
    {
        if (Object::IDToPointer(instanceIDs[i]) != nullptr)
            instanceIDs[i] = 0;
    }
}

void FindObjectsOfType(int classID, dynamic_array<Object*>& result, bool sortByInstanceID)
{
    if (s_InstanceIDToObject == nullptr)
        return;
    // Matches are appended without clearing the result first; a requested sort then covers the
    // elements that were already there too.
    for (const auto& entry : *s_InstanceIDToObject)
    {
        if (IsDerivedFromClassID(entry.second->GetClassID(), classID))
            result.push_back(entry.second);
    }
    if (sortByInstanceID)
    {
        std::sort(result.begin(), result.end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    }
}

void FindInstanceIDsOfType(int classID, dynamic_array<SInt32>& result, bool sortByInstanceID)
{
    if (s_InstanceIDToObject == nullptr)
        return;
    for (const auto& entry : *s_InstanceIDToObject)
    {
        if (IsDerivedFromClassID(entry.second->GetClassID(), classID))
            result.push_back(entry.first);
    }
    if (sortByInstanceID)
        std::sort(result.begin(), result.end());
}

void DestroySingleObject(Object* object)
{
    if (object == nullptr)
        return;
    NotePictureChange("object destroyed");
    // This has to come before the deletion, which sets the instance ID to 0 and so loses the key
    // to the file identity.
    if (object->IsPersistent())
    {
        if (IPersistentManager* manager = GetIPersistentManager())
            manager->ForgetObject(object->GetInstanceID(), true);
    }
    DeleteObjectInternal(object);
}

namespace ObjectDeferredDestruction
{
// Main thread only, as the repairs after loading are.
int s_OpenScopes = 0;
dynamic_array<SInt32>* s_Deferred = nullptr;
} // namespace ObjectDeferredDestruction

void DestroySingleObjectWhenSafe(Object* object)
{
    using namespace ObjectDeferredDestruction;
    if (object == nullptr)
        return;
    if (s_OpenScopes == 0)
    {
        DestroySingleObject(object);
        return;
    }
    if (s_Deferred == nullptr)
        s_Deferred = ORVEX_NEW(dynamic_array<SInt32>, kMemBaseObject)(kMemBaseObject);
    // The ID is kept instead of the pointer. If the object is gone when the scope closes, or was
    // listed twice, the lookup gives null and DestroySingleObject ignores it.
    s_Deferred->push_back(object->GetInstanceID());
}

DeferredDestructionScope::DeferredDestructionScope()
{
    ++ObjectDeferredDestruction::s_OpenScopes;
}

DeferredDestructionScope::~DeferredDestructionScope()
{
    using namespace ObjectDeferredDestruction;
    if (--s_OpenScopes > 0 || s_Deferred == nullptr)
        return;
    dynamic_array<SInt32>* deferred = s_Deferred;
    // The list is detached before the loop, so a destruction that opens a scope of its own fills a
    // new list and does not change the one being walked.
    s_Deferred = nullptr;
    for (SInt32 instanceID : *deferred)
        DestroySingleObject(Object::IDToPointer(instanceID));
    ORVEX_DELETE(deferred, kMemBaseObject);
}

void DestroyObjectByInstanceID(SInt32 instanceID)
{
    // Unlike DestroySingleObject, this passes false, so the file is not told that the object was
    // destroyed.
    if (IPersistentManager* manager = GetIPersistentManager())
        manager->ForgetObject(instanceID, false);
    // Held from lookup to deletion, so the object cannot be removed in between.
    // DeleteObjectInternal locks again, which works because the mutex is recursive.
    ObjectRegistryLock lock;
    DeleteObjectInternal(Object::IDToPointer(instanceID));
}

void DeleteObjectInternal(Object* object)
{
    if (object == nullptr)
        return;
    ObjectRegistryLock lock;
    object->CleanupBeforeDelete();
    DeleteObjectWithoutCleanup(object);
}

void CleanupObjectBeforeDelete(Object* object)
{
    if (object != nullptr)
        object->CleanupBeforeDelete();
}

void DeleteObjectWithoutCleanup(Object* object)
{
    if (object == nullptr)
        return;
    // The block starts at the most derived object, wherever Object sits in it.
    const MemoryLabel label = object->GetMemoryLabel();
    // Both the label and the block address are taken before the destructor runs, since they are
    // read from the living object.
    void* block = dynamic_cast<void*>(object);
    // The destructor is virtual, so the most derived one runs; the memory is then returned
    // separately, under the label it was allocated with.
    object->~Object();
    DeleteWithLabel(block, label);
}

void LockObjectRegistry()
{
    s_ObjectRegistryMutex.Lock();
}

void UnlockObjectRegistry()
{
    s_ObjectRegistryMutex.Unlock();
}

void SetImmediateDestroyDisallowed(bool disallowed)
{
    // The flag blocks nothing by itself: the destroy functions above do not read it, so code that
    // must respect it has to ask first.
    s_ImmediateDestroyDisallowed = disallowed;
}

bool IsImmediateDestroyDisallowed()
{
    return s_ImmediateDestroyDisallowed;
}

bool IsPlaying()
{
    return true;
}

ORVEX_IMPLEMENT_SERIALIZE(Object)
