#pragma once
// Interface of every allocator the memory manager routes labels to, with the statistics the
// memory overview prints. Sizes are the caller's requested sizes; alignments are powers of two.

#include "Runtime/Core/BaseTypes.h"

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
        if (m_AllocatedBytes > m_PeakAllocatedBytes)
            m_PeakAllocatedBytes = m_AllocatedBytes;
    }

    size_t m_NumAllocations;
    size_t m_AllocatedBytes;
    size_t m_ReservedBytes;
    size_t m_PeakAllocatedBytes;
    size_t m_BookKeepingBytes;

private:
    const char* m_Name;
    UInt32 m_AllocatorIdentifier;
};
