#include "Runtime/Core/Kernel/Memory/ThreadsafeLinearAllocator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"
#include "Runtime/Core/Kernel/Memory/MemoryManager.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace
{
// The 16 bytes in front of every caller's pointer.
struct LinearAllocationHeader
{
    size_t size;
    UInt32 placement; // distance from the reservation's start << 9 | overflow bit 8 | block index
    UInt32 mark;      // frame slot << 28 | kLinearLiveMark or kLinearFreedMark
};
static_assert(sizeof(LinearAllocationHeader) == 16, "header layout");

const UInt32 kLinearLiveMark = 0xD06F00D;
const UInt32 kLinearFreedMark = 0xDCDCDCD;
const UInt32 kLinearMarkMask = 0x0FFFFFFF;
const UInt32 kLinearOverflowFlag = 1u << 8;
const size_t kLinearMaxDistance = (size_t(1) << 23) - 1;

const unsigned kLinearOffsetBits = 40;
const UInt64 kLinearOffsetMask = (UInt64(1) << kLinearOffsetBits) - 1;
const UInt64 kLinearOneLive = UInt64(1) << kLinearOffsetBits;

inline UInt64 LinearLiveCount(UInt64 state)
{
    return state >> kLinearOffsetBits;
}
inline UInt64 LinearUsedOffset(UInt64 state)
{
    return state & kLinearOffsetMask;
}

inline LinearAllocationHeader* LinearHeaderOf(const void* block)
{
    return reinterpret_cast<LinearAllocationHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                                     sizeof(LinearAllocationHeader));
}

inline size_t LinearAlignment(size_t alignment)
{
    return std::max<size_t>(alignment, 16);
}
} // namespace

ThreadsafeLinearAllocator::ThreadsafeLinearAllocator(size_t blockSize, int maxBlocks, const char* name,
                                                     MemoryManager& manager)
    : BaseAllocator(name), m_BlockSize(blockSize), m_MaxBlocks(std::min(maxBlocks, 256)),
      m_Blocks(static_cast<Block*>(LowLevelAllocator::Calloc(size_t(m_MaxBlocks), sizeof(Block)))), m_NumBlocks(0),
      m_CurrentBlock(-1), m_OverflowCount(0), m_FrameSlot(0), m_OverflowList{&m_OverflowList, &m_OverflowList, nullptr},
      m_Manager(manager)
{
    if (m_Blocks == nullptr)
        m_MaxBlocks = 0;
    for (int i = 0; i < m_MaxBlocks; ++i)
        new (&m_Blocks[i]) Block{nullptr, {0}};
    ScopedMutexLock lock(m_Mutex);
    SelectBlock();
}

ThreadsafeLinearAllocator::~ThreadsafeLinearAllocator()
{
    for (int i = 0; i < m_NumBlocks.load(); ++i)
        LowLevelAllocator::Free(m_Blocks[i].memory, m_BlockSize);
    LowLevelAllocator::Free(m_Blocks, sizeof(Block) * size_t(m_MaxBlocks));
}

// Under m_Mutex: makes an empty block (other than the current one) or a new block current.
bool ThreadsafeLinearAllocator::SelectBlock()
{
    const int current = m_CurrentBlock.load();
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (i == current)
            continue;
        UInt64 state = m_Blocks[i].state.load();
        if (LinearLiveCount(state) == 0 && m_Blocks[i].state.compare_exchange_strong(state, 0))
        {
            m_CurrentBlock.store(i);
            return true;
        }
    }
    if (count == m_MaxBlocks)
        return false;
    char* memory = static_cast<char*>(LowLevelAllocator::Malloc(m_BlockSize));
    if (memory == nullptr)
        return false;
    m_Blocks[count].memory = memory;
    m_Blocks[count].state.store(0);
    m_NumBlocks.store(count + 1);
    m_CurrentBlock.store(count);
    return true;
}

// The caller's pointer is the first multiple of alignment at least a header's size after the
// reservation's start (reservation + skip); the header records its distance from reservation.
void* ThreadsafeLinearAllocator::Place(char* reservation, size_t skip, size_t size, size_t alignment, UInt32 flags)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(reservation + skip);
    char* block =
        reinterpret_cast<char*>((start + sizeof(LinearAllocationHeader) + alignment - 1) & ~uintptr_t(alignment - 1));
    LinearAllocationHeader* header = LinearHeaderOf(block);
    header->size = size;
    header->placement = UInt32(block - reservation) << 9 | flags;
    header->mark = m_FrameSlot.load() << 28 | kLinearLiveMark;
    return block;
}

void* ThreadsafeLinearAllocator::AllocateOverflow(size_t size, size_t alignment, size_t need)
{
    m_OverflowCount.fetch_add(1);
    char* memory = static_cast<char*>(
        m_Manager.Allocate(need + sizeof(OverflowLink), 16, kMemTempOverflow, kAllocateOptionNone, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        m_OverflowCount.fetch_sub(1);
        return nullptr;
    }
    OverflowLink* link = reinterpret_cast<OverflowLink*>(memory);
    void* block = Place(memory, sizeof(OverflowLink), size, alignment, kLinearOverflowFlag);

    ScopedMutexLock lock(m_Mutex);
    link->block = block;
    link->previous = &m_OverflowList;
    link->next = m_OverflowList.next;
    m_OverflowList.next->previous = link;
    m_OverflowList.next = link;
    return block;
}

void* ThreadsafeLinearAllocator::Allocate(size_t size, size_t alignment)
{
    alignment = LinearAlignment(alignment);
    const size_t extra = alignment + sizeof(LinearAllocationHeader) - 1;
    if (alignment + sizeof(OverflowLink) + extra > kLinearMaxDistance || size > SIZE_MAX - extra - sizeof(OverflowLink))
        return nullptr;
    const size_t need = size + extra;
    if (need >= m_BlockSize)
        return AllocateOverflow(size, alignment, need);

    for (;;)
    {
        int index = m_CurrentBlock.load();
        if (index < 0)
            return AllocateOverflow(size, alignment, need);

        Block& block = m_Blocks[index];
        const UInt64 previous = block.state.fetch_add(kLinearOneLive + need);
        const UInt64 offset = LinearUsedOffset(previous) + need;
        if (offset <= m_BlockSize)
            return Place(block.memory + offset - need, 0, size, alignment, UInt32(index));

        // The block is full: switch blocks, unless another thread already did.
        block.state.fetch_sub(kLinearOneLive);
        ScopedMutexLock lock(m_Mutex);
        if (m_CurrentBlock.load() == index && !SelectBlock())
        {
            m_CurrentBlock.compare_exchange_strong(index, -1);
            return AllocateOverflow(size, alignment, need);
        }
    }
}

void ThreadsafeLinearAllocator::Deallocate(void* pointer)
{
    if (pointer == nullptr)
        return;
    LinearAllocationHeader* header = LinearHeaderOf(pointer);
    if ((header->mark & kLinearMarkMask) != kLinearLiveMark)
    {
        MemoryLogMessage("Invalid memory pointer was detected in ThreadsafeLinearAllocator::Deallocate!", kError);
        return;
    }
    header->mark = (header->mark & ~kLinearMarkMask) | kLinearFreedMark;

    char* reservation = static_cast<char*>(pointer) - (header->placement >> 9);
    if ((header->placement & kLinearOverflowFlag) != 0)
    {
        OverflowLink* link = reinterpret_cast<OverflowLink*>(reservation);
        {
            ScopedMutexLock lock(m_Mutex);
            link->previous->next = link->next;
            link->next->previous = link->previous;
        }
        m_Manager.Deallocate(reservation, kMemTempOverflow);
        m_OverflowCount.fetch_sub(1);
        return;
    }

    const int index = int(header->placement & 0xFF);
    Block& block = m_Blocks[index];
    const UInt64 previous = block.state.fetch_sub(kLinearOneLive);
    if (LinearLiveCount(previous) == 1 && m_CurrentBlock.load() == -1)
    {
        // Every block was full: the one that just emptied becomes current.
        ScopedMutexLock lock(m_Mutex);
        UInt64 state = block.state.load();
        if (m_CurrentBlock.load() == -1 && LinearLiveCount(state) == 0 && block.state.compare_exchange_strong(state, 0))
            m_CurrentBlock.store(index);
    }
}

bool ThreadsafeLinearAllocator::TryDeallocate(void* block)
{
    Deallocate(block);
    return true;
}

void* ThreadsafeLinearAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    const size_t oldSize = LinearHeaderOf(block)->size;
    if (oldSize >= size && (reinterpret_cast<uintptr_t>(block) & (alignment - 1)) == 0)
        return block;
    return ReallocateByCopy(block, oldSize, size, alignment);
}

bool ThreadsafeLinearAllocator::Contains(const void* pointer)
{
    const char* address = static_cast<const char*>(pointer);
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
        if (address >= m_Blocks[i].memory && address < m_Blocks[i].memory + m_BlockSize)
            return true;
    if (m_OverflowCount.load() == 0)
        return false;
    ScopedMutexLock lock(m_Mutex);
    for (OverflowLink* link = m_OverflowList.next; link != &m_OverflowList; link = link->next)
        if (link->block == pointer)
            return true;
    return false;
}

size_t ThreadsafeLinearAllocator::GetPtrSize(const void* block)
{
    return LinearHeaderOf(block)->size;
}

size_t ThreadsafeLinearAllocator::GetAllocatedMemorySize()
{
    size_t used = 0;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        const UInt64 state = m_Blocks[i].state.load();
        if (LinearLiveCount(state) != 0)
            used += std::min<size_t>(LinearUsedOffset(state), m_BlockSize);
    }
    return used;
}

size_t ThreadsafeLinearAllocator::GetReservedMemorySize()
{
    return size_t(m_NumBlocks.load()) * m_BlockSize;
}

void ThreadsafeLinearAllocator::FrameMaintenance(bool cleanup)
{
    m_FrameSlot.store((m_FrameSlot.load() + 1) & 3);
    if (!cleanup)
        return;
    const int count = m_NumBlocks.load();
    for (int i = 0; i < count; ++i)
    {
        if (LinearLiveCount(m_Blocks[i].state.load()) != 0)
        {
            MemoryLogMessage(
                "There are remaining Allocations on the JobTempAlloc. This is a leak, and will impact performance",
                kError);
            return;
        }
    }
}
