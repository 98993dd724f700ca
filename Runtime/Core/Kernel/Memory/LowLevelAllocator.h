#pragma once
// The system allocator as the engine's allocators see it. Every system call of the memory system
// goes through here, so tests can make it fail (Linux overcommit never fails large requests).

#include "Runtime/Core/Kernel/BaseTypes.h"

// Replacements for the calling thread; a null member keeps the system function.
struct LowLevelAllocatorHooks
{
    void* (*malloc)(size_t size);
    void* (*realloc)(void* block, size_t size);
    void (*free)(void* block);
    // The pause before a failed system allocation is tried again.
    void (*sleep)(double seconds);
};

// The calling thread's hooks (null: none); set through LowLevelAllocator::SetHooksForCurrentThread.
extern thread_local constinit const LowLevelAllocatorHooks* t_LowLevelAllocatorHooks;

class LowLevelAllocator
{
public:
    static void* Malloc(size_t size);
    // The old size is not needed by the system allocator.
    static void* Realloc(void* block, size_t newSize, size_t oldSize);
    static void Free(void* block, size_t size);
    // Zeroed memory; a count * size that wraps is refused with "Overflow in memory allocator.".
    static void* Calloc(size_t count, size_t size);
    static void SleepBeforeRetry(double seconds);
    // A region of its own from the system: size bytes, zeroed, at a multiple of alignment (both
    // powers of two, at least the page size), backed by huge pages where the system has them; null
    // when there is no room. UnmapRegion gives the whole region back.
    static void* MapRegion(size_t size, size_t alignment);
    static void UnmapRegion(void* region, size_t size);

    // Test seam: the hooks stay in effect for the calling thread until reset with null.
    static void SetHooksForCurrentThread(const LowLevelAllocatorHooks* hooks);
    // Allocators that serve requests without asking the system (caches) bypass themselves
    // while hooks are set, so that a test's failing system fails their requests too.
    static bool HasHooksForCurrentThread() { return t_LowLevelAllocatorHooks != nullptr; }
};

// The system allocator without the test hooks, for the allocator that calls the system directly
// ("IOS new_delete"): its bookkeeping stays out of tests that make the low-level allocator fail.
struct SystemAllocator
{
    static void* Calloc(size_t count, size_t size);
    static void Free(void* block, size_t size);
};
