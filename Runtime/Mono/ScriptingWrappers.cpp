/*
 * Connects native objects to the script objects that represent them, creating those on demand.
 * Engine objects keep their wrapper themselves, and binding is decided under the registry lock;
 * other records use a weak handle supplied by the caller. Instance IDs are first resolved to an
 * object and then take the same path.
 */
#include "Runtime/Mono/ScriptingWrappers.h"

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrapper.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/Objects/BaseClasses/PPtr.h"

ScriptingObjectPtr GetScriptingWrapper(Object* object)
{
    if (object == nullptr)
        return nullptr;
    // Comes before the class check, so a MonoBehaviour that already has its script instance still
    // gets it back.
    if (ScriptingObjectPtr wrapper = object->GetCachedScriptingObject())
        return wrapper;
    if (object->GetClassID() == ClassID(MonoBehaviour))
        return nullptr;
    ScriptingObjectPtr wrapper = NewScriptingWrapperForClassID(object->GetClassID());
    return wrapper != nullptr ? BindScriptingWrapper(wrapper, object) : nullptr;
}

ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    // Wrappers may be made on the loading thread too: the first one bound wins.
    ObjectRegistryLock lock;
    // Looked up again under the lock: two threads may both have found no wrapper and made one. The
    // later one gets the first wrapper, and its own stays without ID and address.
    if (ScriptingObjectPtr bound = object->GetCachedScriptingObject())
        return bound;
    ScriptingObjectSetInstanceID(wrapper, object->GetInstanceID());
    ScriptingObjectSetCachedPtr(wrapper, object);
    object->BindScriptingObject(wrapper);
    return wrapper;
}

ScriptingObjectPtr ScriptingWrapperForInstanceID(SInt32 instanceID, UInt32 transferFlags)
{
    if (instanceID == 0)
        return nullptr;
    return GetScriptingWrapper(ResolveInstanceIDForTransfer(instanceID, (transferFlags & kLoadByInstanceID) != 0));
}

ScriptingObjectPtr GetOrCreateHandleTrackedWrapper(void* record, ScriptingGCHandle& handle, ScriptingClassPtr klass)
{
    if (record == nullptr)
        return nullptr;
    if (handle != 0)
    {
        if (ScriptingObjectPtr wrapper = ScriptingGCHandleGetTarget(handle))
            return wrapper;
        // The handle outlives its collected target, so it is freed before being replaced;
        // otherwise it would leak.
        ScriptingGCHandleFree(handle);
        handle = 0;
    }
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper == nullptr)
        return nullptr;
    static_cast<ScriptingRecordWrapper*>(wrapper)->m_NativeRecord.m_Value = record;
    // Weak: a wrapper no script refers to any more goes, and the next call makes another.
    handle = ScriptingGCHandleWeakNew(wrapper);
    return wrapper;
}
