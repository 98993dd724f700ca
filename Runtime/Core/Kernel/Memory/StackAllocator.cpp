/*
 * Serves temporary blocks by moving a top pointer through a single system block, where a header in
 * front of each stacked block links back to the one before it. Allocate places a block behind
 * StackEnd or, when it does not fit, asks the overflow label's allocator; later calls on a block
 * tell the two kinds apart with InBlock. Overflowed bytes are tallied along the way, and
 * FrameMaintenance uses their peak to swap in a larger block once nothing is live.
 */
#include "Runtime/Core/Kernel/Memory/StackAllocator.h"

#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdint>

namespace
{
// The mask works for powers of two only: 1000 with alignment 64 gives 1063 & ~63 = 1024.
inline uintptr_t StackAlignUp(uintptr_t value, size_t alignment)
{
    return (value + alignment - 1) & ~uintptr_t(alignment - 1);
}

const size_t kStackGrowthStep = 1024 * 1024;
} // namespace

// m_BlockSize is initialised from m_Block, so m_Block must stay declared before it. When the
// system gives no memory the size is 0 and Allocate sends its requests to the overflow allocator.
StackAllocator::StackAllocator(size_t blockSize, MemoryLabel overflowLabel, const char* name, MemoryManager& manager)
    : BaseAllocator(name), m_Block(static_cast<char*>(LowLevelAllocator::Malloc(blockSize))),
      m_BlockSize(m_Block != nullptr ? blockSize : 0), m_OverflowLabel(overflowLabel), m_Top(nullptr),
      m_OverflowBytes(0), m_OverflowPeak(0), m_Manager(manager)
{
    m_ReservedBytes = m_BlockSize;
}

StackAllocator::~StackAllocator()
{
    LowLevelAllocator::Free(m_Block, m_BlockSize);
}

StackAllocator::Header* StackAllocator::HeaderOf(const void* block)
{
    return reinterpret_cast<Header*>(const_cast<char*>(static_cast<const char*>(block)) - sizeof(Header));
}

bool StackAllocator::InBlock(const void* pointer) const
{
    const char* address = static_cast<const char*>(pointer);
    return m_Block != nullptr && address >= m_Block && address < m_Block + m_BlockSize;
}

// The shift drops the freed bit. Since the end is derived from the top block's size word, resizing
// the top moves the end with no other bookkeeping.
char* StackAllocator::StackEnd() const
{
    return m_Top != nullptr ? m_Top + (HeaderOf(m_Top)->sizeWord >> 1) : m_Block;
}

BaseAllocator* StackAllocator::GetOverflowAllocator()
{
    return m_Manager.GetAllocator(m_OverflowLabel);
}

void* StackAllocator::AllocateOverflow(size_t size, size_t alignment)
{
    BaseAllocator* overflow = GetOverflowAllocator();
    void* block = overflow->Allocate(size, MemoryManager::GetEffectiveAlignment(alignment));
    if (block == nullptr)
        return nullptr;
    // Counts the size the overflow allocator reports, not the requested one, because TryDeallocate
    // subtracts the reported size too.
    m_OverflowBytes += overflow->GetPtrSize(block);
    m_OverflowPeak = std::max(m_OverflowPeak, m_OverflowBytes);
    return block;
}

void* StackAllocator::Allocate(size_t size, size_t alignment)
{
    // The header space is rounded up so that the caller's pointer is aligned while the header
    // still sits directly before it. With alignment 64 and a stack end at address 1000, position
    // is 1024, the block starts at 1088 and its 16-byte header at 1072.
    const size_t headerSpace = StackAlignUp(sizeof(Header), alignment);
    const uintptr_t position = StackAlignUp(reinterpret_cast<uintptr_t>(StackEnd()), alignment);
    const uintptr_t end = reinterpret_cast<uintptr_t>(m_Block + m_BlockSize);
    // Rounding alone can carry position past the end; testing that first keeps end - position from
    // wrapping to a huge value.
    if (m_Block == nullptr || position > end || end - position < StackAlignUp(size + headerSpace, alignment))
        return AllocateOverflow(size, alignment);

    char* block = reinterpret_cast<char*>(position + headerSpace);
    Header* header = HeaderOf(block);
    header->previousTop = m_Top;
    header->sizeWord = size << 1;
    m_Top = block;
    AddAllocationStatistics(size, sizeof(Header), 0);
    return block;
}

bool StackAllocator::TryDeallocate(void* block)
{
    if (block == nullptr)
        return true;
    if (!InBlock(block))
    {
        // An overflow block, or a block this stack never gave out (then the caller looks further).
        BaseAllocator* overflow = GetOverflowAllocator();
        if (!overflow->Contains(block))
            return false;
        // The size has to be read before the block is given back.
        m_OverflowBytes -= overflow->GetPtrSize(block);
        overflow->Deallocate(block);
        return true;
    }

    Header* header = HeaderOf(block);
    // The bytes leave the statistics at once, even when the block lies under others and its space
    // cannot be reused yet.
    RemoveAllocationStatistics(header->sizeWord >> 1, sizeof(Header), 0);
    header->sizeWord |= 1;
    // With A, B and C stacked, freeing B only marks it; freeing C then pops both C and B and
    // leaves A as the top.
    if (block == m_Top)
    {
        // Pop the top and every block under it that was already freed out of order.
        while (m_Top != nullptr && (HeaderOf(m_Top)->sizeWord & 1) != 0)
            m_Top = HeaderOf(m_Top)->previousTop;
    }
    return true;
}

void* StackAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);

    if (!InBlock(block))
    {
        BaseAllocator* overflow = GetOverflowAllocator();
        const size_t oldSize = overflow->GetPtrSize(block);
        void* newBlock = overflow->Reallocate(block, size, MemoryManager::GetEffectiveAlignment(alignment));
        if (newBlock != nullptr)
        {
            // When the block shrank the difference wraps around, and the unsigned sum still drops
            // by the right amount.
            m_OverflowBytes += overflow->GetPtrSize(newBlock) - oldSize;
            m_OverflowPeak = std::max(m_OverflowPeak, m_OverflowBytes);
        }
        return newBlock;
    }

    Header* header = HeaderOf(block);
    const size_t oldSize = header->sizeWord >> 1;
    const size_t freeBehind = size_t(m_Block + m_BlockSize - StackEnd());
    const bool aligned = (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0;
    // A block under others may only shrink, as growing would run into the one above. The top may
    // also use the space behind it: with 100 bytes in the top and 50 free, sizes up to 149 stay in
    // place.
    if (aligned && (size <= oldSize || block == m_Top) && size < oldSize + freeBehind)
    {
        header->sizeWord = (size << 1) | (header->sizeWord & 1);
        m_AllocatedBytes += size - oldSize;
        UpdatePeak();
        return block;
    }

    return ReallocateByCopy(block, oldSize, size, alignment);
}

bool StackAllocator::Contains(const void* pointer)
{
    if (pointer != nullptr && pointer == m_Top)
        return true;
    // While the stack holds anything, every address in the block counts, headers and freed blocks
    // included.
    if (m_Top != nullptr && InBlock(pointer))
        return true;
    return GetOverflowAllocator()->Contains(pointer);
}

size_t StackAllocator::GetPtrSize(const void* block)
{
    if (InBlock(block))
        return HeaderOf(block)->sizeWord >> 1;
    return GetOverflowAllocator()->GetPtrSize(block);
}

void StackAllocator::FrameMaintenance(bool)
{
    // Pointers into the old block would dangle after the swap, so it waits for an empty stack.
    if (m_Top != nullptr || m_OverflowBytes != 0 || m_OverflowPeak == 0)
        return;

    // Large enough for the block and everything that overflowed: doubling up to 1 MB, then 1 MB steps.
    size_t newSize = 1;
    // A 1 MB block with an overflow peak of 1.5 MB needs 2.5 MB: doubling reaches 2 MB and one
    // further step gives 3 MB.
    while (newSize < m_OverflowPeak + m_BlockSize)
        newSize = newSize <= kStackGrowthStep ? newSize * 2 : newSize + kStackGrowthStep;

    // The old block stays when the system cannot give the larger one; growth is tried again later.
    char* newBlock = static_cast<char*>(LowLevelAllocator::Malloc(newSize));
    if (newBlock == nullptr)
        return;
    LowLevelAllocator::Free(m_Block, m_BlockSize);
    m_Block = newBlock;
    m_BlockSize = newSize;
    m_ReservedBytes = newSize;
    m_OverflowBytes = 0;
    // Left standing, the old peak would make the next call on an empty stack grow the block again.
    m_OverflowPeak = 0;
}

bool StackAllocator::SetBlockSize(size_t size)
{
    if (m_Top != nullptr || size == 0)
        return false;
    // With the stack empty the block may move without invalidating a caller's pointer.
    char* block = static_cast<char*>(LowLevelAllocator::Realloc(m_Block, size, m_BlockSize));
    if (block == nullptr)
        return false;
    m_Block = block;
    m_BlockSize = size;
    m_ReservedBytes = size;
    return true;
}
