#pragma once
// The one allocator object behind label TempAlloc: it forwards every call to the calling thread's
// own stack allocator, registered by the memory manager's per-thread set-up.

#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

class MemoryManager;

template<class ThreadAllocator>
class TLSAllocator : public BaseAllocator
{
public:
    TLSAllocator(const char* name, MemoryManager& manager);
    ~TLSAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t GetPtrSize(const void* block) override;
    // Only threads with a stack take part in ownership lookups.
    bool IsAssigned() override;
    void FrameMaintenance(bool cleanup) override;

    // Sums over the registered threads' stacks.
    size_t GetAllocatedMemorySize() override;
    size_t GetReservedMemorySize() override;
    size_t GetBookKeepingMemorySize() override;

    // Makes threadAllocator the calling thread's stack.
    void ThreadInitialize(BaseAllocator* threadAllocator) override;
    // Destroys the calling thread's stack and frees it under label Manager.
    void ThreadCleanup() override;

    ThreadAllocator* GetCurrentThreadAllocator();

private:
    enum
    {
        kMaxThreads = 128
    };

    template<class Statistic>
    size_t SumOverThreads(Statistic statistic);

    ThreadAllocator* m_ThreadTable[kMaxThreads]; // for the statistics; a thread beyond 128 is left out
    Mutex m_TableMutex;
    int m_SlotIndex; // this instance's entry in the per-thread slots
    MemoryManager& m_Manager;
};
