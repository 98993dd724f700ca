#pragma once
// Engine objects and their script wrappers. An engine object gets its wrapper on first demand: an
// object of the script class bound to its class ID (or its nearest bound base class), made without
// running a constructor, holding the object's instance ID and address; the object keeps it alive
// through a GC handle until it is destroyed, and the same wrapper is answered every time.

#include "Runtime/Mono/ScriptingHandles.h"

class Object;

// The object's wrapper, made when it has none; null for null, for a script component (its wrapper
// is its script instance, made by the component alone) and when no script class is bound.
ScriptingObjectPtr GetScriptingWrapper(Object* object);
// Binds a script object made by a script constructor to a new engine object and answers the
// object's wrapper: the given one, or the one bound before (by another thread), in which case the
// given one stays unbound. Serialised by the object-registry mutex.
ScriptingObjectPtr BindScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
// The wrapper of an instance ID for a script field being read: null for 0 and for an ID that names
// nothing. With kLoadByInstanceID in the transfer flags (a read on the loading thread) the object
// is looked up as the loading thread must (the objects of the load in progress included).
ScriptingObjectPtr ScriptingWrapperForInstanceID(SInt32 instanceID, UInt32 transferFlags);

// The wrapper of a native record that is not an engine object (a curve, a gradient) and keeps its
// wrapper through a weak GC handle: the handle's object while it lives; otherwise a new object of
// the class (no constructor) whose first field holds the record's address, with the handle
// replaced. Null for a null record. The record frees the handle when it goes.
ScriptingObjectPtr GetOrCreateHandleTrackedWrapper(void* record, ScriptingGCHandle& handle, ScriptingClassPtr klass);
