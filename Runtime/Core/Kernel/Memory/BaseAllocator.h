#pragma once
// Interface of every allocator the memory manager routes labels to, with the statistics the
// memory overview prints. Sizes are the caller's requested sizes; alignments are powers of two.

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <atomic>

class SmallBlockHeap;

// A statistic written by one thread at a time (under its allocator's lock, or by the thread that
// owns the allocator) and read by any thread, such as the memory overview: relaxed loads and
// stores, no read-modify-write.
class AllocatorStatistic
{
public:
    AllocatorStatistic() = default;
    AllocatorStatistic(const AllocatorStatistic&) = delete;
    AllocatorStatistic& operator=(const AllocatorStatistic&) = delete;

    operator size_t() const { return m_Value.load(std::memory_order_relaxed); }
    AllocatorStatistic& operator=(size_t value)
    {
        m_Value.store(value, std::memory_order_relaxed);
        return *this;
    }
    AllocatorStatistic& operator+=(size_t value) { return *this = size_t(*this) + value; }
    AllocatorStatistic& operator-=(size_t value) { return *this = size_t(*this) - value; }

private:
    std::atomic<size_t> m_Value{0};
};

class BaseAllocator
{
public:
    explicit BaseAllocator(const char* name);
    virtual ~BaseAllocator();
    BaseAllocator(const BaseAllocator&) = delete;
    BaseAllocator& operator=(const BaseAllocator&) = delete;

    virtual void* Allocate(size_t size, size_t alignment) = 0;
    // Null when the request cannot be served; the old block then stays allocated as it was.
    virtual void* Reallocate(void* block, size_t size, size_t alignment) = 0;
    virtual void Deallocate(void* block) = 0;
    // Frees the block when it is this allocator's and answers whether it was.
    virtual bool TryDeallocate(void* block);
    virtual bool Contains(const void* pointer) = 0;
    // The size requested for the block.
    virtual size_t GetPtrSize(const void* block) = 0;
    // Whether the allocator takes part in ownership lookups for the calling thread.
    virtual bool IsAssigned() { return true; }
    // The heap of per-thread caches that serves the allocator's small blocks, if it has one: the
    // memory manager allocates from it directly in the common case.
    virtual SmallBlockHeap* GetSmallBlockHeap() { return nullptr; }
    // Validates internal structures.
    virtual bool CheckIntegrity() { return true; }

    virtual size_t GetAllocatedMemorySize() { return m_AllocatedBytes; }
    virtual size_t GetReservedMemorySize() { return m_ReservedBytes; }
    virtual size_t GetPeakAllocatedMemorySize() { return m_PeakAllocatedBytes; }
    virtual size_t GetBookKeepingMemorySize() { return m_BookKeepingBytes; }
    virtual size_t GetNumberOfAllocations() { return m_NumAllocations; }

    virtual void ThreadInitialize(BaseAllocator* threadAllocator) {}
    virtual void ThreadCleanup() {}
    virtual void FrameMaintenance(bool cleanup) {}

    const char* GetName() const { return m_Name; }
    // 1 for the first allocator constructed in the process, then counting up.
    UInt32 GetAllocatorIdentifier() const { return m_AllocatorIdentifier; }

protected:
    // Reallocation where the block cannot be resized in place: a new block, the smaller of the two
    // sizes copied, the old block freed. Null (the old block kept) when the new one cannot be had.
    void* ReallocateByCopy(void* block, size_t oldSize, size_t size, size_t alignment);

    // Statistics bookkeeping for one block, under whatever lock guards the allocator.
    void AddAllocationStatistics(size_t size, size_t bookKeeping, size_t reserved)
    {
        m_NumAllocations += 1;
        m_AllocatedBytes += size;
        m_BookKeepingBytes += bookKeeping;
        m_ReservedBytes += reserved;
        UpdatePeak();
    }
    void RemoveAllocationStatistics(size_t size, size_t bookKeeping, size_t reserved)
    {
        m_NumAllocations -= 1;
        m_AllocatedBytes -= size;
        m_BookKeepingBytes -= bookKeeping;
        m_ReservedBytes -= reserved;
    }
    void UpdatePeak()
    {
        const size_t allocated = m_AllocatedBytes;
        if (allocated > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = allocated;
    }

    AllocatorStatistic m_NumAllocations;
    AllocatorStatistic m_AllocatedBytes;
    AllocatorStatistic m_ReservedBytes;
    AllocatorStatistic m_PeakAllocatedBytes;
    AllocatorStatistic m_BookKeepingBytes;

private:
    const char* m_Name;
    UInt32 m_AllocatorIdentifier;
};
