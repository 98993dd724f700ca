#pragma once
// What the native side of an internal call uses to turn script arguments into engine values:
//   void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent)
//   {
//       Transform* transform = ScriptingReference<Transform>::GetNative(self);   // raises for null or dead
//       Transform* newParent = ScriptingReference<Transform>::GetNative(RaiseNullReferenceIfNull(parent));
//       ...
//   }
// and what script classes that own an engine record (not an engine object) use for it: the record
// read by the bindings, and the release their finaliser hands to the main thread.

#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingWrapper.h"

// The engine object of class T behind a wrapper. A null reference or a dead wrapper (its engine
// object destroyed) raises System.NullReferenceException with an empty message. The class is not
// checked: the wrapper's script class fixes it.
template<typename T>
struct ScriptingReference
{
    static T* GetNative(ScriptingObjectPtr wrapper)
    {
        Object* object = ScriptingObjectGetCachedPtr(wrapper);
        if (object == nullptr)
            RaiseNullExceptionForObject(wrapper);
        return static_cast<T*>(object);
    }
};

// The engine record of a record script class (ScriptingRecordWrapper); a null object or a record
// already released raises System.NullReferenceException "GetRef".
template<typename T>
T* ScriptingObjectGetNativeRecord(ScriptingObjectPtr object)
{
    void* record = object != nullptr ? static_cast<ScriptingRecordWrapper*>(object)->m_NativeRecord.m_Value : nullptr;
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<T*>(record);
}

// Finalisers run on the runtime's finaliser thread, while the main thread may be using the same
// records: a finaliser never frees its record itself. It takes the record out of its object and
// hands its release to the main thread, which runs it with the calls it runs once per frame
// (RunMainThreadCalls).
//   void Finalize() { ReleaseNativeRecordOnMainThread(&ReleaseOperation, TakeNativeRecord(this)); }
typedef void (*NativeRecordRelease)(void* record);
void ReleaseNativeRecordOnMainThread(NativeRecordRelease release, void* record);
// The object's record, cleared in the object.
void* TakeNativeRecord(ScriptingObjectPtr object);
