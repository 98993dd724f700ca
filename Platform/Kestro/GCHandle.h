#pragma once
// GC handles: numbers that engine memory (which the collector does not scan) holds in place of
// script object pointers. A strong handle keeps its object alive; a weak handle does not, and its
// target becomes null once the object has been collected. Handles are freed explicitly.

#include "Platform/Kestro/KestroTypes.h"

namespace Kestro
{
enum GCHandleKind
{
    kGCHandleWeak = 0,
    kGCHandleStrong = 1,
};

// A new handle of the object (which may be null); safe on any attached thread. Refused (answers
// 0) for an object on a thread that is not attached.
GCHandle GCHandleNew(Object* object, GCHandleKind kind);
// The handle's object; null for a weak handle whose object was collected, and for handle 0.
// Refused (answers null) on a thread that is not attached.
Object* GCHandleGetTarget(GCHandle handle);
GCHandleKind GCHandleGetKind(GCHandle handle);
// Frees the handle, on any thread; handle 0 is ignored.
void GCHandleFree(GCHandle handle);
} // namespace Kestro
