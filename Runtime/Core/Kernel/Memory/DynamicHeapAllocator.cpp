#include "Runtime/Core/Kernel/Memory/DynamicHeapAllocator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MallocAllocationHeader.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"
#include "Runtime/Core/Kernel/Memory/TlsfPool.h"
#include "Runtime/Core/Kernel/Threads/ThreadId.h"

#include <cstdint>

// A pool's record sits at the start of its system memory, before the TLSF pool.
template<class LLAlloc>
struct DynamicHeapAllocator<LLAlloc>::Pool
{
    Pool* previous;
    Pool* next;
    bool small;
    size_t size; // system bytes, this record included
    TlsfPool* tlsf;
    size_t liveBlocks;
    alignas(16) char memory[1];
};

// A large block's record sits at the start of its system block, before the padding and header.
template<class LLAlloc>
struct alignas(16) DynamicHeapAllocator<LLAlloc>::LargeBlock
{
    LargeBlock* next;
    void* block; // the caller's pointer
    size_t systemSize;
    size_t size;
};

namespace
{
const int kHeapLargeBlockAttempts = 5;
const double kHeapProbeDelaySeconds = 0.05;
} // namespace

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking,
                                                    const char* name)
    : BaseAllocator(name), m_PoolSize(poolSize),
      m_SplitSize(splitSize), m_SmallPools{nullptr, nullptr}, m_LargePools{nullptr, nullptr}, m_LargeBlocks(nullptr),
      m_UseLocking(useLocking)
{
}

template<class LLAlloc>
DynamicHeapAllocator<LLAlloc>::~DynamicHeapAllocator()
{
    ScopedMutexLock lock(m_Mutex);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
    {
        while (list->first != nullptr)
        {
            Pool* pool = list->first;
            Unlink(*list, pool);
            LLAlloc::Free(pool, pool->size);
        }
    }
    while (m_LargeBlocks != nullptr)
    {
        LargeBlock* large = m_LargeBlocks;
        m_LargeBlocks = large->next;
        LLAlloc::Free(large, large->systemSize);
    }
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::PoolList& DynamicHeapAllocator<LLAlloc>::ListOf(Pool* pool)
{
    return pool->small ? m_SmallPools : m_LargePools;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Unlink(PoolList& list, Pool* pool)
{
    (pool->previous != nullptr ? pool->previous->next : list.first) = pool->next;
    (pool->next != nullptr ? pool->next->previous : list.last) = pool->previous;
    pool->previous = pool->next = nullptr;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::MoveToFront(PoolList& list, Pool* pool)
{
    if (list.first == pool)
        return;
    if (pool->previous != nullptr || pool->next != nullptr || list.last == pool)
        Unlink(list, pool);
    pool->next = list.first;
    (list.first != nullptr ? list.first->previous : list.last) = pool;
    list.first = pool;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateFromPool(Pool* pool, PoolList& list, size_t size, size_t alignment)
{
    void* block = pool->tlsf->Allocate(size, alignment);
    if (block == nullptr)
        return nullptr;
    MoveToFront(list, pool);
    pool->liveBlocks += 1;
    AddAllocationStatistics(TlsfPool::GetBlockSize(block), 0, 0);
    return block;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::CreatePool(PoolList& list,
                                                                                        size_t requestSize)
{
    // Take less than a whole pool when the system is short, as long as it still holds the request well.
    size_t amount = m_PoolSize;
    void* memory = nullptr;
    while ((memory = LLAlloc::Malloc(amount)) == nullptr)
    {
        amount /= 2;
        if (amount <= 2 * requestSize)
            return nullptr;
    }

    Pool* pool = static_cast<Pool*>(memory);
    const size_t recordBytes = offsetof(Pool, memory);
    pool->tlsf = TlsfPool::Create(pool->memory, amount - recordBytes);
    if (pool->tlsf == nullptr)
    {
        LLAlloc::Free(memory, amount);
        return nullptr;
    }
    pool->previous = pool->next = nullptr;
    pool->small = &list == &m_SmallPools;
    pool->size = amount;
    pool->liveBlocks = 0;
    MoveToFront(list, pool);
    m_ReservedBytes += amount;
    return pool;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::AllocateLargeBlock(size_t size, size_t alignment)
{
    const size_t blockSize = MallocAllocationHeader::GetSystemSize(size, alignment);
    const size_t systemSize = blockSize > SIZE_MAX - sizeof(LargeBlock) ? 0 : blockSize + sizeof(LargeBlock);
    if (blockSize == 0 || systemSize == 0)
        return nullptr;

    void* memory = nullptr;
    for (int attempt = 1;; ++attempt)
    {
        memory = LLAlloc::Malloc(systemSize);
        if (memory != nullptr)
            break;
        if (attempt == kHeapLargeBlockAttempts)
        {
            MemoryPrintConsoleFormat(
                "DynamicHeapAllocator out of memory - Could not get memory for large allocation %llu!\n",
                (unsigned long long)size);
            return nullptr;
        }
        MemoryPrintConsoleFormat(
            "DynamicHeapAllocator allocation probe %d failed - Could not get memory for large allocation %llu.\n",
            attempt, (unsigned long long)size);
        LLAlloc::SleepBeforeRetry(attempt * kHeapProbeDelaySeconds);
    }

    LargeBlock* large = static_cast<LargeBlock*>(memory);
    large->block = MallocAllocationHeader::Write(large + 1, size, alignment);
    large->systemSize = systemSize;
    large->size = size;
    large->next = m_LargeBlocks;
    m_LargeBlocks = large;
    AddAllocationStatistics(size, systemSize - size, size);
    return large->block;
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    ConditionalLock lock(m_Mutex, m_UseLocking);

    // Round as TLSF's size classes do (to 1/32 of the size's power of two), so that the first
    // block found of a class fits.
    if (size > SIZE_MAX - alignment)
    {
        MemoryLogMessage("Size overflow in allocator.", kError | kFatal);
        return nullptr;
    }
    size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded > 32)
    {
        const int highest = 63 - __builtin_clzll(rounded);
        const size_t step = size_t(1) << (highest - 5);
        if (rounded > SIZE_MAX - (step - 1))
        {
            MemoryLogMessage("Size overflow in allocator.", kError | kFatal);
            return nullptr;
        }
        rounded = (rounded + step - 1) & ~(step - 1);
    }

    PoolList& list = rounded < m_SplitSize ? m_SmallPools : m_LargePools;
    void* block = nullptr;
    if (size < m_PoolSize && list.first != nullptr)
        block = AllocateFromPool(list.first, list, rounded, alignment);
    if (block == nullptr && size < m_PoolSize / 4)
    {
        for (Pool* pool = list.last; block == nullptr && pool != nullptr && pool != list.first; pool = pool->previous)
            block = AllocateFromPool(pool, list, rounded, alignment);
        if (block == nullptr)
        {
            Pool* pool = CreatePool(list, size);
            if (pool != nullptr)
                block = AllocateFromPool(pool, list, rounded, alignment);
        }
    }
    if (block != nullptr)
        return block;
    return AllocateLargeBlock(size, alignment);
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::Pool* DynamicHeapAllocator<LLAlloc>::FindPool(const void* pointer)
{
    const char* address = static_cast<const char*>(pointer);
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = list->first; pool != nullptr; pool = pool->next)
            if (address >= pool->memory && address < reinterpret_cast<const char*>(pool) + pool->size)
                return pool;
    return nullptr;
}

template<class LLAlloc>
typename DynamicHeapAllocator<LLAlloc>::LargeBlock* DynamicHeapAllocator<LLAlloc>::FindLargeBlock(const void* pointer,
                                                                                                  LargeBlock** previous)
{
    LargeBlock* before = nullptr;
    for (LargeBlock* large = m_LargeBlocks; large != nullptr; before = large, large = large->next)
    {
        if (large->block == pointer)
        {
            if (previous != nullptr)
                *previous = before;
            return large;
        }
    }
    return nullptr;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::ReleasePool(PoolList& list, Pool* pool)
{
    Unlink(list, pool);
    m_ReservedBytes -= pool->size;
    LLAlloc::Free(pool, pool->size);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    ConditionalLock lock(m_Mutex, m_UseLocking);
    if (Pool* pool = FindPool(block))
    {
        // A block freed twice or a pointer into a block would corrupt the pool and its live
        // count (which decides when the pool goes back to the system): refused.
        if (!pool->tlsf->IsLiveBlock(block))
        {
            MemoryLogMessage("Invalid memory pointer was detected in DynamicHeapAllocator::Deallocate!", kError);
            return true;
        }
        RemoveAllocationStatistics(TlsfPool::GetBlockSize(block), 0, 0);
        pool->tlsf->Free(block);
        if (--pool->liveBlocks == 0)
            ReleasePool(ListOf(pool), pool);
        return true;
    }
    LargeBlock* previous = nullptr;
    LargeBlock* large = FindLargeBlock(block, &previous);
    if (large == nullptr)
        return false;
    (previous != nullptr ? previous->next : m_LargeBlocks) = large->next;
    RemoveAllocationStatistics(large->size, large->systemSize - large->size, large->size);
    LLAlloc::Free(large, large->systemSize);
    return true;
}

template<class LLAlloc>
void DynamicHeapAllocator<LLAlloc>::Deallocate(void* block)
{
    TryDeallocate(block);
}

template<class LLAlloc>
void* DynamicHeapAllocator<LLAlloc>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }

    ConditionalLock lock(m_Mutex, m_UseLocking);
    size_t oldSize;
    if (Pool* pool = FindPool(block))
    {
        if (!pool->tlsf->IsLiveBlock(block))
        {
            MemoryLogMessage("Invalid memory pointer was detected in DynamicHeapAllocator::Reallocate!", kError);
            return nullptr;
        }
        oldSize = TlsfPool::GetBlockSize(block);
        const size_t wanted = size > SIZE_MAX - alignment ? 0 : (size + alignment - 1) & ~(alignment - 1);
        if (wanted != 0 && pool->tlsf->ReallocateInPlace(block, wanted, alignment) != nullptr)
        {
            m_AllocatedBytes += TlsfPool::GetBlockSize(block) - oldSize;
            UpdatePeak();
            return block;
        }
    }
    else if (LargeBlock* large = FindLargeBlock(block, nullptr))
        oldSize = large->size;
    else
        return nullptr;

    return ReallocateByCopy(block, oldSize, size, alignment);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::Contains(const void* pointer)
{
    ConditionalLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    return FindPool(pointer) != nullptr || FindLargeBlock(pointer, nullptr) != nullptr;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPtrSize(const void* block)
{
    ConditionalLock lock(m_Mutex, m_UseLocking || !CurrentThreadIsMainThread());
    if (FindPool(block) != nullptr)
        return TlsfPool::GetBlockSize(block);
    return MallocAllocationHeader::GetSize(block);
}

template<class LLAlloc>
bool DynamicHeapAllocator<LLAlloc>::CheckIntegrity()
{
    ScopedMutexLock lock(m_Mutex);
    bool valid = true;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = list->first; pool != nullptr; pool = pool->next)
            valid = pool->tlsf->Check() && valid;
    return valid;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetPoolCount()
{
    ScopedMutexLock lock(m_Mutex);
    size_t count = 0;
    for (PoolList* list : {&m_SmallPools, &m_LargePools})
        for (Pool* pool = list->first; pool != nullptr; pool = pool->next)
            ++count;
    return count;
}

template<class LLAlloc>
size_t DynamicHeapAllocator<LLAlloc>::GetLargeBlockCount()
{
    ScopedMutexLock lock(m_Mutex);
    size_t count = 0;
    for (LargeBlock* large = m_LargeBlocks; large != nullptr; large = large->next)
        ++count;
    return count;
}

template class DynamicHeapAllocator<LowLevelAllocator>;
