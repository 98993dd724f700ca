#pragma once
// The general allocator. Small blocks (up to 32 KB, alignment up to 16) come from per-thread
// caches of size-classed slots without a lock (see SmallBlockHeap.h). Every other block is one
// system block with a small header (see MallocAllocationHeader.h), registered in a pointer table
// so that the allocator can tell its own blocks from any other; the mutex guards only their
// statistics and the table, and the system calls run outside it.
//
// A pointer that is not the start of one of its live blocks (a block freed already, a pointer
// into a block) is never freed: TryDeallocate answers false, and Deallocate refuses it, with an
// error when it points into the allocator's small-block chunks.

#include "Runtime/Core/Kernel/Memory/AllocationPointerTable.h"
#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Memory/SmallBlockHeap.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

template<class LLAlloc>
class OrvexDefaultAllocator : public BaseAllocator
{
public:
    explicit OrvexDefaultAllocator(const char* name);
    ~OrvexDefaultAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    // Blocks that are not this allocator's are left alone.
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t GetPtrSize(const void* block) override;

    size_t GetAllocatedMemorySize() override;
    size_t GetReservedMemorySize() override;
    size_t GetPeakAllocatedMemorySize() override;
    size_t GetBookKeepingMemorySize() override;
    size_t GetNumberOfAllocations() override;
    // Gives the calling thread's cached small blocks back.
    void ThreadCleanup() override;
    SmallBlockHeap* GetSmallBlockHeap() override { return m_SmallBlocks.HasThreadCaches() ? &m_SmallBlocks : nullptr; }

private:
    void* AllocateLarge(size_t size, size_t alignment);
    bool TryDeallocateLarge(void* block);
    void* ReallocateLarge(void* block, size_t size, size_t alignment);

    Mutex m_Mutex;
    AllocationPointerTable<LLAlloc> m_Table;
    SmallBlockHeap m_SmallBlocks;
};
