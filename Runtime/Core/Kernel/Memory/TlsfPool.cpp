#include "Runtime/Core/Kernel/Memory/TlsfPool.h"

#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"

#include <cstdint>
#include <new>

// Every block starts with a 16-byte header; its payload follows and is a multiple of 16 bytes, so
// every header and payload is 16-byte aligned. A free block keeps its list links in its payload.
// The pool ends with a zero-sized used sentinel block.
struct TlsfPool::BlockHeader
{
    BlockHeader* previousPhysical; // null for the first block
    size_t sizeAndFlags;           // payload bytes | kFreeBit | kPreviousFreeBit
    BlockHeader* nextFree;         // in the payload, free blocks only
    BlockHeader* previousFree;
};

namespace
{
typedef TlsfPool::BlockHeader TlsfBlock;

const size_t kTlsfHeaderSize = 16;
const size_t kTlsfGranularity = 16;
const size_t kTlsfMinimumBlock = 16; // room for the list links of a free block
const size_t kTlsfFreeBit = 1;
const size_t kTlsfPreviousFreeBit = 2;
const size_t kTlsfSizeMask = ~size_t(kTlsfGranularity - 1);
const size_t kTlsfSmallBlockSize = 512; // below this the 32 second-level classes are 16 bytes apart
const size_t kTlsfMaximumBlock = (size_t(1) << 30) - kTlsfGranularity;

inline size_t TlsfSize(const TlsfBlock* block)
{
    return block->sizeAndFlags & kTlsfSizeMask;
}
inline bool TlsfIsFree(const TlsfBlock* block)
{
    return (block->sizeAndFlags & kTlsfFreeBit) != 0;
}
inline bool TlsfIsPreviousFree(const TlsfBlock* block)
{
    return (block->sizeAndFlags & kTlsfPreviousFreeBit) != 0;
}
inline void TlsfSetSize(TlsfBlock* block, size_t size)
{
    block->sizeAndFlags = size | (block->sizeAndFlags & ~kTlsfSizeMask);
}

inline void TlsfSetFlag(TlsfBlock* block, size_t flag, bool on)
{
    if (on)
        block->sizeAndFlags |= flag;
    else
        block->sizeAndFlags &= ~flag;
}

inline void* TlsfPayload(TlsfBlock* block)
{
    return reinterpret_cast<char*>(block) + kTlsfHeaderSize;
}
inline TlsfBlock* TlsfFromPayload(const void* payload)
{
    return reinterpret_cast<TlsfBlock*>(const_cast<char*>(static_cast<const char*>(payload)) - kTlsfHeaderSize);
}
inline TlsfBlock* TlsfNext(TlsfBlock* block)
{
    return reinterpret_cast<TlsfBlock*>(static_cast<char*>(TlsfPayload(block)) + TlsfSize(block));
}

// Marks block free or used in itself and in the following block's previous-free flag.
inline void TlsfMarkFree(TlsfBlock* block, bool isFree)
{
    TlsfSetFlag(block, kTlsfFreeBit, isFree);
    TlsfSetFlag(TlsfNext(block), kTlsfPreviousFreeBit, isFree);
}

inline int TlsfHighestBit(size_t value)
{
    return 63 - __builtin_clzll(value);
}
inline int TlsfLowestBit(UInt32 value)
{
    return __builtin_ctz(value);
}

constexpr size_t TlsfAlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

inline size_t TlsfAdjustRequest(size_t size)
{
    if (size > kTlsfMaximumBlock)
        return 0;
    const size_t adjusted = TlsfAlignUp(size, kTlsfGranularity);
    return adjusted < kTlsfMinimumBlock ? kTlsfMinimumBlock : adjusted;
}

// The size class a block of this size belongs to.
inline void TlsfMapping(size_t size, int& firstLevel, int& secondLevel)
{
    if (size < kTlsfSmallBlockSize)
    {
        firstLevel = 0;
        secondLevel = int(size / (kTlsfSmallBlockSize / 32));
        return;
    }
    const int highest = TlsfHighestBit(size);
    secondLevel = int(size >> (highest - 5)) ^ 32;
    firstLevel = highest - 8;
}

constexpr size_t kTlsfControlBytes = TlsfAlignUp(sizeof(TlsfPool), 16);
// Control, the first block's header, a minimum payload and the sentinel.
constexpr size_t kTlsfPoolOverhead = kTlsfControlBytes + 2 * kTlsfHeaderSize;
} // namespace

size_t TlsfPool::GetMinimumPoolBytes()
{
    return kTlsfPoolOverhead + kTlsfMinimumBlock;
}

size_t TlsfPool::GetMaximumPoolBytes()
{
    return kTlsfPoolOverhead + kTlsfMaximumBlock;
}

TlsfPool* TlsfPool::Create(void* memory, size_t bytes)
{
    if (bytes < GetMinimumPoolBytes() || bytes > GetMaximumPoolBytes())
    {
        MemoryPrintConsoleFormat("tlsf_create: Pool size must be between %u and %u bytes.\n",
                                 unsigned(GetMinimumPoolBytes()), unsigned(GetMaximumPoolBytes()));
        return nullptr;
    }

    TlsfPool* pool = new (memory) TlsfPool();
    pool->m_FirstLevelBitmap = 0;
    for (int fl = 0; fl < kFirstLevelCount; ++fl)
    {
        pool->m_SecondLevelBitmaps[fl] = 0;
        for (int sl = 0; sl < kSecondLevelCount; ++sl)
            pool->m_FreeLists[fl][sl] = nullptr;
    }

    TlsfBlock* first = reinterpret_cast<TlsfBlock*>(static_cast<char*>(memory) + kTlsfControlBytes);
    const size_t payload = (bytes - kTlsfPoolOverhead) & kTlsfSizeMask;
    first->previousPhysical = nullptr;
    first->sizeAndFlags = payload;
    TlsfBlock* sentinel = TlsfNext(first);
    sentinel->previousPhysical = first;
    sentinel->sizeAndFlags = 0;
    TlsfMarkFree(first, true);
    pool->m_FirstBlock = first;
    pool->m_Sentinel = sentinel;
    pool->InsertFreeBlock(first);
    return pool;
}

void TlsfPool::InsertFreeBlock(BlockHeader* block)
{
    int fl, sl;
    TlsfMapping(TlsfSize(block), fl, sl);
    BlockHeader* head = m_FreeLists[fl][sl];
    block->nextFree = head;
    block->previousFree = nullptr;
    if (head != nullptr)
        head->previousFree = block;
    m_FreeLists[fl][sl] = block;
    m_FirstLevelBitmap |= 1u << fl;
    m_SecondLevelBitmaps[fl] |= 1u << sl;
}

void TlsfPool::RemoveFreeBlock(BlockHeader* block)
{
    int fl, sl;
    TlsfMapping(TlsfSize(block), fl, sl);
    if (block->nextFree != nullptr)
        block->nextFree->previousFree = block->previousFree;
    if (block->previousFree != nullptr)
        block->previousFree->nextFree = block->nextFree;
    else
    {
        m_FreeLists[fl][sl] = block->nextFree;
        if (block->nextFree == nullptr)
        {
            m_SecondLevelBitmaps[fl] &= ~(1u << sl);
            if (m_SecondLevelBitmaps[fl] == 0)
                m_FirstLevelBitmap &= ~(1u << fl);
        }
    }
}

// A free block of at least size bytes, taken out of its list; null when there is none.
TlsfPool::BlockHeader* TlsfPool::FindFreeBlock(size_t size)
{
    // Round up to the next class boundary, so that any block of the class found is large enough.
    if (size >= kTlsfSmallBlockSize)
        size += (size_t(1) << (TlsfHighestBit(size) - kSecondLevelLog2)) - 1;
    int fl, sl;
    TlsfMapping(size, fl, sl);
    if (fl >= kFirstLevelCount)
        return nullptr;

    UInt32 secondMap = m_SecondLevelBitmaps[fl] & (~0u << sl);
    if (secondMap == 0)
    {
        const UInt32 firstMap = fl + 1 < 32 ? m_FirstLevelBitmap & (~0u << (fl + 1)) : 0;
        if (firstMap == 0)
            return nullptr;
        fl = TlsfLowestBit(firstMap);
        secondMap = m_SecondLevelBitmaps[fl];
    }
    BlockHeader* block = m_FreeLists[fl][TlsfLowestBit(secondMap)];
    RemoveFreeBlock(block);
    return block;
}

// Gives the part of block beyond size back as a free block when it can hold one.
void TlsfPool::SplitTail(BlockHeader* block, size_t size)
{
    const size_t blockSize = TlsfSize(block);
    if (blockSize < size + kTlsfHeaderSize + kTlsfMinimumBlock)
        return;
    TlsfSetSize(block, size);
    BlockHeader* rest = TlsfNext(block);
    rest->previousPhysical = block;
    rest->sizeAndFlags = blockSize - size - kTlsfHeaderSize;
    TlsfSetFlag(rest, kTlsfPreviousFreeBit, TlsfIsFree(block));
    TlsfNext(rest)->previousPhysical = rest;
    TlsfMarkFree(rest, true);
    InsertFreeBlock(MergeWithNext(rest));
}

// Absorbs the following block when it is free; block must not be in a free list.
TlsfPool::BlockHeader* TlsfPool::MergeWithNext(BlockHeader* block)
{
    BlockHeader* next = TlsfNext(block);
    if (!TlsfIsFree(next))
        return block;
    RemoveFreeBlock(next);
    TlsfSetSize(block, TlsfSize(block) + kTlsfHeaderSize + TlsfSize(next));
    TlsfNext(block)->previousPhysical = block;
    return block;
}

void* TlsfPool::Allocate(size_t size, size_t alignment)
{
    const size_t adjusted = TlsfAdjustRequest(size);
    if (adjusted == 0)
        return nullptr;
    if (alignment <= kTlsfGranularity)
    {
        BlockHeader* block = FindFreeBlock(adjusted);
        if (block == nullptr)
            return nullptr;
        TlsfMarkFree(block, false);
        SplitTail(block, adjusted);
        return TlsfPayload(block);
    }

    // Room for the request, the alignment and a free block in front of the aligned place.
    const size_t gapMinimum = kTlsfHeaderSize + kTlsfMinimumBlock;
    if (adjusted > kTlsfMaximumBlock - alignment - gapMinimum)
        return nullptr;
    BlockHeader* block = FindFreeBlock(adjusted + alignment + gapMinimum);
    if (block == nullptr)
        return nullptr;

    const uintptr_t payload = reinterpret_cast<uintptr_t>(TlsfPayload(block));
    uintptr_t aligned = TlsfAlignUp(payload, alignment);
    if (aligned != payload && aligned - payload < gapMinimum)
        aligned = TlsfAlignUp(payload + gapMinimum, alignment);
    const size_t gap = aligned - payload;
    if (gap != 0)
    {
        // The gap in front becomes a free block of its own.
        BlockHeader* alignedBlock = TlsfFromPayload(reinterpret_cast<void*>(aligned));
        alignedBlock->previousPhysical = block;
        alignedBlock->sizeAndFlags = TlsfSize(block) - gap;
        TlsfNext(alignedBlock)->previousPhysical = alignedBlock;
        TlsfSetSize(block, gap - kTlsfHeaderSize);
        TlsfMarkFree(block, true);
        InsertFreeBlock(block);
        block = alignedBlock;
    }
    TlsfMarkFree(block, false);
    SplitTail(block, adjusted);
    return TlsfPayload(block);
}

void* TlsfPool::ReallocateInPlace(void* payload, size_t size, size_t alignment)
{
    if (size == 0)
    {
        Free(payload);
        return nullptr;
    }
    const size_t adjusted = TlsfAdjustRequest(size);
    if (adjusted == 0 || (reinterpret_cast<uintptr_t>(payload) & (alignment - 1)) != 0)
        return nullptr;

    BlockHeader* block = TlsfFromPayload(payload);
    if (adjusted > TlsfSize(block))
    {
        BlockHeader* next = TlsfNext(block);
        if (!TlsfIsFree(next) || TlsfSize(block) + kTlsfHeaderSize + TlsfSize(next) < adjusted)
            return nullptr;
        MergeWithNext(block);
        TlsfSetFlag(TlsfNext(block), kTlsfPreviousFreeBit, false);
    }
    SplitTail(block, adjusted);
    return payload;
}

void TlsfPool::Free(void* payload)
{
    BlockHeader* block = TlsfFromPayload(payload);
    TlsfMarkFree(block, true);
    if (TlsfIsPreviousFree(block))
    {
        BlockHeader* previous = block->previousPhysical;
        RemoveFreeBlock(previous);
        TlsfSetSize(previous, TlsfSize(previous) + kTlsfHeaderSize + TlsfSize(block));
        TlsfNext(previous)->previousPhysical = previous;
        block = previous;
    }
    InsertFreeBlock(MergeWithNext(block));
}

bool TlsfPool::IsLiveBlock(const void* pointer) const
{
    // A block start is 16-aligned between the first block and the sentinel, is in use, and is
    // linked both ways with its physical neighbours.
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    const uintptr_t first = reinterpret_cast<uintptr_t>(m_FirstBlock);
    const uintptr_t sentinel = reinterpret_cast<uintptr_t>(m_Sentinel);
    if ((address & (kTlsfGranularity - 1)) != 0 || address < first + kTlsfHeaderSize || address > sentinel)
        return false;
    BlockHeader* block = TlsfFromPayload(pointer);
    if (TlsfIsFree(block))
        return false;
    const size_t size = TlsfSize(block);
    if (size == 0 || size > sentinel - address)
        return false;
    if (TlsfNext(block)->previousPhysical != block)
        return false;
    const uintptr_t previous = reinterpret_cast<uintptr_t>(block->previousPhysical);
    if (block == m_FirstBlock)
        return previous == 0;
    if (previous < first || previous >= reinterpret_cast<uintptr_t>(block) || (previous & (kTlsfGranularity - 1)) != 0)
        return false;
    return TlsfNext(block->previousPhysical) == block;
}

size_t TlsfPool::GetBlockSize(const void* payload)
{
    return TlsfSize(TlsfFromPayload(payload));
}

bool TlsfPool::Check() const
{
    size_t freeBlocks = 0;
    bool previousFree = false;
    BlockHeader* previous = nullptr;
    BlockHeader* block = m_FirstBlock;
    for (;; block = TlsfNext(block))
    {
        if (block->previousPhysical != previous || TlsfIsPreviousFree(block) != previousFree)
            return false;
        if (TlsfSize(block) == 0)
            break; // the sentinel
        const bool isFree = TlsfIsFree(block);
        if (isFree)
        {
            // Neighbouring free blocks are always merged, and a free block sits in its class list.
            if (previousFree)
                return false;
            int fl, sl;
            TlsfMapping(TlsfSize(block), fl, sl);
            if ((m_SecondLevelBitmaps[fl] & (1u << sl)) == 0)
                return false;
            BlockHeader* listed = m_FreeLists[fl][sl];
            while (listed != nullptr && listed != block)
                listed = listed->nextFree;
            if (listed == nullptr)
                return false;
            ++freeBlocks;
        }
        previousFree = isFree;
        previous = block;
    }
    if (TlsfIsFree(block))
        return false;

    size_t listedBlocks = 0;
    for (int fl = 0; fl < kFirstLevelCount; ++fl)
    {
        if (((m_FirstLevelBitmap >> fl) & 1) != (m_SecondLevelBitmaps[fl] != 0 ? 1u : 0u))
            return false;
        for (int sl = 0; sl < kSecondLevelCount; ++sl)
        {
            if (((m_SecondLevelBitmaps[fl] >> sl) & 1) != (m_FreeLists[fl][sl] != nullptr ? 1u : 0u))
                return false;
            for (BlockHeader* listed = m_FreeLists[fl][sl]; listed != nullptr; listed = listed->nextFree)
                ++listedBlocks;
        }
    }
    return listedBlocks == freeBlocks;
}
