#pragma once
// The script heap's collector. Script objects live in the heap of a conservative, non-moving
// mark-and-sweep collector: the stacks and registers of attached threads, the program's static
// data, strong GC handles and the collector's own heap are scanned for pointers; memory from the
// engine's allocators and thread-local storage are not. Objects never move, so a pointer held on
// the stack stays valid, and a pointer to any byte of an object keeps the whole object alive.

#include <cstddef>
#include <cstdint>

namespace Kestro
{
// A full collection. Finalizers of objects it found unreachable run afterwards on the finalizer
// thread.
void GCCollect();
// Runs the finalizers that are waiting, on the calling thread; answers how many ran.
int GCRunPendingFinalizers();
// Bytes the collector's heap holds (in use or free).
std::size_t GCGetHeapSize();
// Bytes allocated in the script heap since the collector started.
std::uint64_t GCGetTotalAllocatedBytes();
// Bytes the runtime asked the heap for (objects, arrays, strings, roots) since it started. Unlike
// the collector's own total, it leaves out the collector's bookkeeping, which other threads (the
// finalizer thread's start among them) add to at moments of their own.
std::uint64_t GCGetRequestedBytes();
// Collections so far.
std::uint64_t GCGetCollectionCount();

// Collection stress: with an interval N > 0 every Nth allocation of the script heap runs a full
// collection first, so that a reference kept where the collector does not look loses its object
// at once. The environment variable sets it when the runtime starts (KESTRO_GC_STRESS=50); 0
// turns it off.
constexpr const char kCollectionStressVariable[] = "KESTRO_GC_STRESS";
void GCSetStressInterval(int interval);
int GCGetStressInterval();
} // namespace Kestro
