#pragma once
// Heap of system-memory pools, each managed by a TLSF pool allocator; requests of a quarter of the
// pool size or more (and all requests the pools cannot serve) get a system block of their own.
// The memory manager's fallback heap, which serves everything before the manager is initialised.

#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

class TlsfPool;

template<class LLAlloc>
class DynamicHeapAllocator : public BaseAllocator
{
public:
    // Requests whose rounded size is below splitSize use the small pools, the others the large
    // pools. With useLocking every operation holds the allocator's mutex.
    DynamicHeapAllocator(size_t poolSize, size_t splitSize, bool useLocking, const char* name);
    ~DynamicHeapAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    // A pointer inside a pool that is not the start of a live block (freed already, or into the
    // middle of a block) is refused with an error: null from Reallocate, nothing freed.
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t GetPtrSize(const void* block) override;
    bool CheckIntegrity() override;

    size_t GetPoolCount();
    size_t GetLargeBlockCount();

    struct Pool;
    struct LargeBlock;

private:
    struct PoolList
    {
        Pool* first;
        Pool* last;
    };

    // Locks the mutex when the flag says so (a conditional scoped lock).
    class ConditionalLock
    {
    public:
        ConditionalLock(Mutex& mutex, bool lock) : m_Mutex(lock ? &mutex : nullptr)
        {
            if (m_Mutex != nullptr)
                m_Mutex->Lock();
        }
        ~ConditionalLock()
        {
            if (m_Mutex != nullptr)
                m_Mutex->Unlock();
        }

    private:
        Mutex* m_Mutex;
    };

    void* AllocateFromPool(Pool* pool, PoolList& list, size_t size, size_t alignment);
    Pool* CreatePool(PoolList& list, size_t requestSize);
    void* AllocateLargeBlock(size_t size, size_t alignment);
    Pool* FindPool(const void* pointer);
    LargeBlock* FindLargeBlock(const void* pointer, LargeBlock** previous);
    void MoveToFront(PoolList& list, Pool* pool);
    void Unlink(PoolList& list, Pool* pool);
    void ReleasePool(PoolList& list, Pool* pool);
    PoolList& ListOf(Pool* pool);

    size_t m_PoolSize;
    size_t m_SplitSize;
    PoolList m_SmallPools;
    PoolList m_LargePools;
    LargeBlock* m_LargeBlocks;
    Mutex m_Mutex;
    bool m_UseLocking;
};
