#pragma once
// The general allocator: each block is one system block with a small header (see
// MallocAllocationHeader.h), and a pointer table lets it tell its own blocks from any other.
// The mutex guards only the statistics and the table; the system calls run outside it.

#include "Runtime/Core/Memory/AllocationPointerTable.h"
#include "Runtime/Core/Memory/BaseAllocator.h"
#include "Runtime/Core/Threads/Mutex.h"

template<class LLAlloc>
class OrvexDefaultAllocator : public BaseAllocator
{
public:
    explicit OrvexDefaultAllocator(const char* name);

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    // Blocks that are not this allocator's are left alone.
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t GetPtrSize(const void* block) override;

private:
    Mutex m_Mutex;
    AllocationPointerTable<LLAlloc> m_Table;
};
