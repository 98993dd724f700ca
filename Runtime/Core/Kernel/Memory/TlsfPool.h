#pragma once
// Two-level segregated-fit allocator over one caller-supplied memory range: allocation and free in
// constant time, with immediate coalescing of neighbouring free blocks. Free blocks are kept in
// lists by size class: the first level is the power of two of the size, the second splits each
// power of two into 32 classes. The control structure sits at the start of the range.
// Not thread-safe: the owner locks around it.

#include "Runtime/Core/Kernel/BaseTypes.h"

class TlsfPool
{
public:
    // The range must be 16-byte aligned. Null, after printing the accepted bounds, when its size
    // lies outside them.
    static TlsfPool* Create(void* memory, size_t bytes);
    static size_t GetMinimumPoolBytes();
    static size_t GetMaximumPoolBytes();

    // Null when no free block can serve the request. alignment is a power of two.
    void* Allocate(size_t size, size_t alignment);
    // Resizes the block where it lies (taking from or giving back to the following free space);
    // null when it cannot. A size of 0 frees the block.
    void* ReallocateInPlace(void* block, size_t size, size_t alignment);
    void Free(void* block);

    // Whether pointer is the start of a block in use in this pool: a pointer into the middle of a
    // block, or to a block already freed, answers false. Reads only inside the pool.
    bool IsLiveBlock(const void* pointer) const;

    // The usable bytes of a block (its size rounded up to the pool's granularity).
    static size_t GetBlockSize(const void* block);

    // Walks every block and validates the block chain, the free lists and the bitmaps.
    bool Check() const;

    struct BlockHeader;

private:
    TlsfPool() = default;

    void InsertFreeBlock(BlockHeader* block);
    void RemoveFreeBlock(BlockHeader* block);
    BlockHeader* FindFreeBlock(size_t size);
    void SplitTail(BlockHeader* block, size_t size);
    BlockHeader* MergeWithNext(BlockHeader* block);

    enum
    {
        kSecondLevelLog2 = 5,
        kSecondLevelCount = 1 << kSecondLevelLog2,
        kFirstLevelMax = 30,
        kFirstLevelShift = kSecondLevelLog2 + 4,
        kFirstLevelCount = kFirstLevelMax - kFirstLevelShift + 1,
    };

    UInt32 m_FirstLevelBitmap;
    UInt32 m_SecondLevelBitmaps[kFirstLevelCount];
    BlockHeader* m_FreeLists[kFirstLevelCount][kSecondLevelCount];
    BlockHeader* m_FirstBlock;
    BlockHeader* m_Sentinel;
};
