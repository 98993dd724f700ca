/*
 * Forwards allocation, retry waits and region mapping to the system, with optional hooks per
 * thread that can replace malloc, realloc, free and the wait. Each hook is tested separately, so a
 * set may replace some calls and leave the others to the system. Region mapping and
 * SystemAllocator do not consult the hooks.
 */
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"
#include "Runtime/Core/Kernel/Sanitizers.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <sys/mman.h>

#if defined(ORVEX_ADDRESS_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

// Constant initialisation means that the pointer can be read by the earliest allocation on a
// thread without running any initialiser.
thread_local constinit const LowLevelAllocatorHooks* t_LowLevelAllocatorHooks = nullptr;

void* LowLevelAllocator::Malloc(size_t size)
{
    if (ORVEX_UNLIKELY(t_LowLevelAllocatorHooks != nullptr) && t_LowLevelAllocatorHooks->malloc != nullptr)
        return t_LowLevelAllocatorHooks->malloc(size);
    return std::malloc(size);
}

void* LowLevelAllocator::Realloc(void* block, size_t newSize, size_t)
{
    if (ORVEX_UNLIKELY(t_LowLevelAllocatorHooks != nullptr) && t_LowLevelAllocatorHooks->realloc != nullptr)
        return t_LowLevelAllocatorHooks->realloc(block, newSize);
    return std::realloc(block, newSize);
}

void LowLevelAllocator::Free(void* block, size_t)
{
    if (ORVEX_UNLIKELY(t_LowLevelAllocatorHooks != nullptr) && t_LowLevelAllocatorHooks->free != nullptr)
        t_LowLevelAllocatorHooks->free(block);
    else
        std::free(block);
}

void* LowLevelAllocator::Calloc(size_t count, size_t size)
{
    // Dividing avoids the overflow being tested for: with size 16, a count above SIZE_MAX / 16 is
    // refused. The zero test protects the division.
    if (size != 0 && count > SIZE_MAX / size)
    {
        MemoryLogMessage("Overflow in memory allocator.", kError | kFatal);
        return nullptr;
    }
    // Goes through Malloc so that a malloc hook also sees these requests; the memory is then
    // cleared by hand.
    void* block = Malloc(count * size);
    if (block != nullptr)
        std::memset(block, 0, count * size);
    return block;
}

void LowLevelAllocator::SleepBeforeRetry(double seconds)
{
    if (ORVEX_UNLIKELY(t_LowLevelAllocatorHooks != nullptr) && t_LowLevelAllocatorHooks->sleep != nullptr)
    {
        t_LowLevelAllocatorHooks->sleep(seconds);
        return;
    }
    timespec duration;
    duration.tv_sec = time_t(seconds);
    // The fraction in nanoseconds: 1.25 seconds gives 1 and 250000000.
    duration.tv_nsec = long((seconds - double(duration.tv_sec)) * 1e9);
    // An interrupted sleep writes the remaining time back into duration, so the loop continues
    // with the rest.
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}

void* LowLevelAllocator::MapRegion(size_t size, size_t alignment)
{
    // Mapped with room to spare, the ends beyond the aligned region given back at once.
    if (size == 0 || alignment == 0 || size > SIZE_MAX - alignment)
        return nullptr;
    const size_t span = size + alignment;
    void* mapped = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    // Rounds up, which needs a power-of-two alignment. For 2 MB at 2 MB, a 4 MB span mapped 1 MB
    // past a boundary loses 1 MB at each end.
    const uintptr_t start = (reinterpret_cast<uintptr_t>(mapped) + alignment - 1) & ~uintptr_t(alignment - 1);
    const size_t head = start - reinterpret_cast<uintptr_t>(mapped);
    if (head != 0)
        munmap(mapped, head);
    if (span - head > size)
        munmap(reinterpret_cast<void*>(start + size), span - head - size);
    void* region = reinterpret_cast<void*>(start);
    // A hint: without huge pages (or with them turned off) the region has small ones.
    madvise(region, size, MADV_HUGEPAGE);
#if defined(ORVEX_ADDRESS_SANITIZED)
    // The leak checker looks for pointers in the blocks malloc gave; the region's are ours.
    __lsan_register_root_region(region, size);
#endif
    return region;
}

void LowLevelAllocator::UnmapRegion(void* region, size_t size)
{
    if (region == nullptr)
        return;
#if defined(ORVEX_ADDRESS_SANITIZED)
    // Done before the unmapping, with the same address and size as at registration, so the leak
    // checker never scans unmapped memory.
    __lsan_unregister_root_region(region, size);
#endif
    munmap(region, size);
}

// Keeps the pointer, not a copy, so the hooks must outlive their use; null restores the system
// calls.
void LowLevelAllocator::SetHooksForCurrentThread(const LowLevelAllocatorHooks* hooks)
{
    t_LowLevelAllocatorHooks = hooks;
}

void* SystemAllocator::Calloc(size_t count, size_t size)
{
    return std::calloc(count, size);
}

void SystemAllocator::Free(void* block, size_t)
{
    std::free(block);
}
