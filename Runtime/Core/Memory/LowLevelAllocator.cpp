#include "Runtime/Core/Memory/LowLevelAllocator.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryDiagnostics.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
thread_local const LowLevelAllocatorHooks* t_LowLevelHooks = nullptr;
}

void* LowLevelAllocator::Malloc(size_t size)
{
    if (ORVEX_UNLIKELY(t_LowLevelHooks != nullptr) && t_LowLevelHooks->malloc != nullptr)
        return t_LowLevelHooks->malloc(size);
    return std::malloc(size);
}

void* LowLevelAllocator::Realloc(void* block, size_t newSize, size_t)
{
    if (ORVEX_UNLIKELY(t_LowLevelHooks != nullptr) && t_LowLevelHooks->realloc != nullptr)
        return t_LowLevelHooks->realloc(block, newSize);
    return std::realloc(block, newSize);
}

void LowLevelAllocator::Free(void* block, size_t)
{
    if (ORVEX_UNLIKELY(t_LowLevelHooks != nullptr) && t_LowLevelHooks->free != nullptr)
        t_LowLevelHooks->free(block);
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
    if (ORVEX_UNLIKELY(t_LowLevelHooks != nullptr) && t_LowLevelHooks->sleep != nullptr)
    {
        t_LowLevelHooks->sleep(seconds);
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
    t_LowLevelHooks = hooks;
}

void* SystemAllocator::Calloc(size_t count, size_t size)
{
    return std::calloc(count, size);
}

void SystemAllocator::Free(void* block, size_t)
{
    std::free(block);
}
