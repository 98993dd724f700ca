#pragma once
// One thread's temporary memory: a single block used as a stack. Freeing in reverse order only
// moves the top; a block freed out of order is marked and reclaimed once the blocks above it go.
// Requests that do not fit go to the overflow label's allocator. Used by its own thread only.

#include "Runtime/Core/Kernel/Memory/BaseAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

class MemoryManager;

class StackAllocator : public BaseAllocator
{
public:
    // blockSize bytes of system memory; overflow goes to the allocator of overflowLabel in manager.
    StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name, MemoryManager& manager);
    ~StackAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override { TryDeallocate(block); }
    // False for a block that is neither on the stack nor one of its overflow blocks.
    bool TryDeallocate(void* block) override;
    bool Contains(const void* pointer) override;
    size_t GetPtrSize(const void* block) override;
    // Grows the block when the stack is empty and overflowed since the last growth.
    void FrameMaintenance(bool cleanup) override;

    // Resizes the block; refused (false) while the stack holds allocations or the system cannot.
    bool SetBlockSize(size_t size);
    size_t GetBlockSize() const { return m_BlockSize; }
    bool IsEmpty() const { return m_Top == nullptr; }
    UInt64 GetOverflowBytes() const { return m_OverflowBytes; }

private:
    // The 16 bytes in front of every caller's pointer.
    struct Header
    {
        char* previousTop;
        size_t sizeWord; // size << 1, bit 0 set once freed
    };

    static Header* HeaderOf(const void* block);
    bool InBlock(const void* pointer) const;
    char* StackEnd() const;
    BaseAllocator* GetOverflowAllocator();
    void* AllocateOverflow(size_t size, size_t alignment);

    char* m_Block;
    size_t m_BlockSize;
    MemoryLabel m_OverflowLabel;
    char* m_Top; // the caller's pointer of the last allocation on the stack; null when empty
    UInt64 m_OverflowBytes;
    UInt64 m_OverflowPeak; // since the last growth
    MemoryManager& m_Manager;
};
