#pragma once
// The allocator behind the global new and delete ("IOS new_delete"): plain system blocks, with no
// header and no statistics. Its blocks are recorded in a pointer table so that Contains is exact
// (the system cannot tell whether a pointer starts one of its blocks).

#include "Runtime/Core/Kernel/Memory/AllocationPointerTable.h"
#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

class IphoneNewLabelAllocator : public BaseAllocator
{
public:
    IphoneNewLabelAllocator();

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    // The usable size the system reports for the block (at least the requested size).
    size_t GetPtrSize(const void* block) override;

private:
    bool Register(void* block);

    Mutex m_Mutex;
    AllocationPointerTable<SystemAllocator> m_Table;
};
