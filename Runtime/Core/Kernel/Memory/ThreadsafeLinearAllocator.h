#pragma once
// Job-temporary memory (label TempJobAlloc): large blocks carved by atomic bumps, so that any
// thread can allocate and free without a lock. A block is reused once all its allocations are
// freed; with every block full, requests overflow to label TempOverflow until one empties.

#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Threads/Mutex.h"

#include <atomic>

class MemoryManager;

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    // At most maxBlocks blocks (up to 256) of blockSize bytes (below 512 MB); overflow goes
    // through manager.
    ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name, MemoryManager& manager);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    // A pointer that is not a live allocation of this allocator is refused with an error.
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t GetPtrSize(const void* block) override;
    size_t GetAllocatedMemorySize() override;
    size_t GetReservedMemorySize() override;
    // Advances the frame slot; with cleanup reports allocations still alive in the blocks.
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_NumBlocks.load(); }
    // -1 while there is no current block.
    int GetCurrentBlockIndex() const { return m_CurrentBlock.load(); }
    int GetOverflowCount() const { return m_OverflowCount.load(); }

private:
    struct Block
    {
        char* memory;
        // Live allocations in the high bits, used offset in the low bits: one atomic word, so a
        // block is reset only while nobody is reserving in it.
        std::atomic<UInt64> state;
    };

    // In front of an overflow reservation, so that Contains can find overflow blocks exactly.
    struct alignas(16) OverflowLink
    {
        OverflowLink* previous;
        OverflowLink* next;
        void* block;
    };

    bool SelectBlock();
    void* AllocateOverflow(size_t size, size_t alignment, size_t need);
    void* Place(char* reservation, size_t skip, size_t size, size_t alignment, UInt32 flags);

    size_t m_BlockSize;
    int m_MaxBlocks;
    Block* m_Blocks;
    std::atomic<int> m_NumBlocks;
    std::atomic<int> m_CurrentBlock;
    std::atomic<int> m_OverflowCount;
    std::atomic<UInt32> m_FrameSlot;
    Mutex m_Mutex; // block switching and the overflow list
    OverflowLink m_OverflowList;
    MemoryManager& m_Manager;
};
