#pragma once
// The runtime's own access to the collector (not for engine code). Memory is zeroed; allocation
// answers null when the heap is exhausted.

#include "Platform/Kestro/KestroTypes.h"

#include <string_view>

namespace Kestro
{
enum class ObjectMemory;

// A new object of the class in size bytes of zeroed memory, its native part constructed and its
// finalizer registered; null when the heap is exhausted. On a thread that is not attached the
// allocation is refused: the refusal is logged and the unattached-thread exception raised.
Object* AllocateObject(Class* klass, std::size_t size, ObjectMemory memory);
// A new string; null when the heap is exhausted.
String* AllocateString(std::u16string_view text);
// The exception raised when the heap is exhausted; made when the runtime starts.
Exception* GetOutOfMemoryException();
// The exception of an operation refused on a thread that is not attached; made when the runtime
// starts.
Exception* GetUnattachedThreadException();
// True for the two exceptions above, which are never collected.
bool IsPermanentException(const Exception* exception);
// Makes the shared boxes of BoxBoolean and BoxInt32 (Marshal.h); once, when the runtime starts.
void CreateSharedBoxes();
// True for one of those boxes, which nothing may write into.
bool IsSharedBox(const Object* object);

namespace Heap
{
// Once per process, on the main thread, before anything else of the collector.
void Initialize();
// Memory the collector scans for pointers (pointerFree false) or not (true).
void* Allocate(std::size_t size, bool pointerFree);
// Scanned memory that is never collected (a root).
void* AllocateUncollectable(std::size_t size);
// Runs the object's class finalizer once the object becomes unreachable.
void RegisterFinalizer(Object* object);
void StartFinalizerThread();
void StopFinalizerThread();
} // namespace Heap
} // namespace Kestro
