#pragma once
// Test helper: the memory the calling thread takes from the system while the object lives, and its
// peak. Every engine allocator gets its blocks through LowLevelAllocator, whose hooks count here.
//   SystemMemoryMeasure measure;
//   LoadSomething();
//   EXPECT_LT(measure.GetPeakBytes(), 4 * inputSize);

#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"

#include <algorithm>
#include <cstdlib>
#include <malloc.h>

class SystemMemoryMeasure
{
public:
    SystemMemoryMeasure()
    {
        s_Current = this;
        LowLevelAllocator::SetHooksForCurrentThread(&kHooks);
    }
    ~SystemMemoryMeasure()
    {
        LowLevelAllocator::SetHooksForCurrentThread(nullptr);
        s_Current = nullptr;
    }
    SystemMemoryMeasure(const SystemMemoryMeasure&) = delete;
    SystemMemoryMeasure& operator=(const SystemMemoryMeasure&) = delete;

    // The most the thread held at once beyond what it held at the start.
    size_t GetPeakBytes() const { return size_t(std::max<SInt64>(m_Peak, 0)); }

private:
    static void Track(SInt64 change)
    {
        s_Current->m_Held += change;
        s_Current->m_Peak = std::max(s_Current->m_Peak, s_Current->m_Held);
    }
    static void* Malloc(size_t size)
    {
        void* block = std::malloc(size);
        if (block != nullptr)
            Track(SInt64(malloc_usable_size(block)));
        return block;
    }
    static void* Realloc(void* block, size_t size)
    {
        const SInt64 before = block != nullptr ? SInt64(malloc_usable_size(block)) : 0;
        void* moved = std::realloc(block, size);
        if (moved != nullptr)
            Track(SInt64(malloc_usable_size(moved)) - before);
        return moved;
    }
    static void Free(void* block)
    {
        if (block != nullptr)
            Track(-SInt64(malloc_usable_size(block)));
        std::free(block);
    }

    static constexpr LowLevelAllocatorHooks kHooks = {&Malloc, &Realloc, &Free, nullptr};
    static inline thread_local SystemMemoryMeasure* s_Current = nullptr;
    SInt64 m_Held = 0;
    SInt64 m_Peak = 0;
};
