#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
    if (size != 0 && count > SIZE_MAX / size)
    {
        MemoryLogMessage("Overflow in memory allocator.", kError | kFatal);
        return nullptr;
    }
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
    duration.tv_nsec = long((seconds - double(duration.tv_sec)) * 1e9);
    while (nanosleep(&duration, &duration) != 0 && errno == EINTR)
    {
    }
}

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
