#pragma once
// The script heap's collector. Script objects live in the heap of a conservative, non-moving
// mark-and-sweep collector: the stacks and registers of attached threads, the program's static
// data, strong GC handles and the collector's own heap are scanned for pointers; memory from the
// engine's allocators is not. Objects never move, so a pointer held on the stack stays valid.

#include <cstddef>

namespace Kestro
{
// A full collection. Finalizers of objects it found unreachable run afterwards on the finalizer
// thread.
void GCCollect();
// Runs the finalizers that are waiting, on the calling thread; answers how many ran.
int GCRunPendingFinalizers();
// Bytes the collector's heap holds (in use or free).
std::size_t GCGetHeapSize();
} // namespace Kestro
