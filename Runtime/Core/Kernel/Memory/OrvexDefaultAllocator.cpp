#include "Runtime/Core/Kernel/Memory/OrvexDefaultAllocator.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/LowLevelAllocator.h"
#include "Runtime/Core/Kernel/Memory/MallocAllocationHeader.h"
#include "Runtime/Core/Kernel/Memory/MemoryDiagnostics.h"

#include <algorithm>
#include <cstring>

namespace
{
inline size_t DefaultAllocatorAlignment(size_t alignment)
{
    return std::max<size_t>(alignment, 16);
}
} // namespace

template<class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::OrvexDefaultAllocator(const char* name)
    : BaseAllocator(name), m_SmallBlocks(*this, m_AllocatedBytes)
{
}

template<class LLAlloc>
OrvexDefaultAllocator<LLAlloc>::~OrvexDefaultAllocator() = default;

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Allocate(size_t size, size_t alignment)
{
    if (m_SmallBlocks.Serves(size, alignment))
        return m_SmallBlocks.Allocate(size);
    return AllocateLarge(size, alignment);
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::AllocateLarge(size_t size, size_t alignment)
{
    alignment = DefaultAllocatorAlignment(alignment);
    const size_t systemSize = MallocAllocationHeader::GetSystemSize(size, alignment);
    if (systemSize == 0)
        return nullptr;
    void* systemBlock = LLAlloc::Malloc(systemSize);
    if (systemBlock == nullptr)
        return nullptr;
    void* block = MallocAllocationHeader::Write(systemBlock, size, alignment);

    ScopedMutexLock lock(m_Mutex);
    size_t nodeBytes;
    if (!m_Table.Insert(block, nodeBytes))
    {
        LLAlloc::Free(systemBlock, systemSize);
        return nullptr;
    }
    AddAllocationStatistics(size, MallocAllocationHeader::kBlockOverhead + nodeBytes,
                            size + MallocAllocationHeader::kBlockOverhead);
    m_SmallBlocks.RaisePeak();
    return block;
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocate(void* block)
{
    if (block == nullptr)
        return false;
    return m_SmallBlocks.TryDeallocate(block) || TryDeallocateLarge(block);
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::TryDeallocateLarge(void* block)
{
    size_t size;
    {
        // Unregistered before the system sees the block again, so that a block the system hands
        // out at the same address meanwhile is never confused with this one. The header is read
        // only once the block is known to be this allocator's.
        ScopedMutexLock lock(m_Mutex);
        size_t nodeBytes;
        if (!m_Table.Remove(block, nodeBytes))
            return false;
        size = MallocAllocationHeader::GetSize(block);
        RemoveAllocationStatistics(size, MallocAllocationHeader::kBlockOverhead + nodeBytes,
                                   size + MallocAllocationHeader::kBlockOverhead);
    }
    LLAlloc::Free(MallocAllocationHeader::GetSystemBlock(block), size);
    return true;
}

template<class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::Deallocate(void* block)
{
    if (!TryDeallocate(block) && m_SmallBlocks.Covers(block))
        MemoryLogMessage("Invalid memory pointer was detected in OrvexDefaultAllocator::Deallocate!", kError);
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block == nullptr)
        return Allocate(size, alignment);
    if (!m_SmallBlocks.Covers(block))
        return ReallocateLarge(block, size, alignment);
    if (!m_SmallBlocks.IsLiveBlock(block))
    {
        MemoryLogMessage("Invalid memory pointer was detected in OrvexDefaultAllocator::Reallocate!", kError);
        return nullptr;
    }
    if (m_SmallBlocks.Serves(size, alignment) && m_SmallBlocks.ResizeInPlace(block, size))
        return block;
    return ReallocateByCopy(block, SmallBlockHeap::GetSize(block), size, alignment);
}

template<class LLAlloc>
void* OrvexDefaultAllocator<LLAlloc>::ReallocateLarge(void* block, size_t size, size_t alignment)
{
    alignment = DefaultAllocatorAlignment(alignment);
    const size_t systemSize = MallocAllocationHeader::GetSystemSize(size, alignment);
    if (systemSize == 0)
        return nullptr;

    {
        // Hidden from the table while the system moves it (see TryDeallocate).
        ScopedMutexLock lock(m_Mutex);
        if (!m_Table.ClearBit(block))
            return nullptr;
    }
    const size_t oldSize = MallocAllocationHeader::GetSize(block);
    const size_t oldPadding = MallocAllocationHeader::GetPaddingOfBlock(block);
    void* oldSystemBlock = MallocAllocationHeader::GetSystemBlock(block);
    const size_t keep = std::min(oldSize, size);

    // The system keeps only the first systemSize bytes of the old system block: when the kept
    // bytes lie beyond them (a block shrinking to a smaller alignment), copy into a new block.
    const bool keptBySystem = oldPadding + MallocAllocationHeader::kHeaderSize + keep <= systemSize;
    char* systemBlock = static_cast<char*>(keptBySystem ? LLAlloc::Realloc(oldSystemBlock, systemSize, oldSize)
                                                        : LLAlloc::Malloc(systemSize));
    if (systemBlock == nullptr)
    {
        ScopedMutexLock lock(m_Mutex);
        m_Table.SetBit(block);
        return nullptr;
    }

    const size_t padding = MallocAllocationHeader::GetPadding(systemBlock, alignment);
    char* const target = systemBlock + padding + MallocAllocationHeader::kHeaderSize;
    if (!keptBySystem)
    {
        std::memcpy(target, block, keep);
        LLAlloc::Free(oldSystemBlock, oldSize);
    }
    else if (padding != oldPadding)
    {
        // The system may place the block at another alignment: move the bytes to the new aligned place.
        std::memmove(target, systemBlock + oldPadding + MallocAllocationHeader::kHeaderSize, keep);
    }
    void* newBlock = MallocAllocationHeader::Write(systemBlock, size, alignment);

    ScopedMutexLock lock(m_Mutex);
    m_BookKeepingBytes += size_t(m_Table.FinishMove(block, newBlock));
    m_AllocatedBytes += size - oldSize;
    m_ReservedBytes += size - oldSize;
    UpdatePeak();
    m_SmallBlocks.RaisePeak();
    return newBlock;
}

template<class LLAlloc>
bool OrvexDefaultAllocator<LLAlloc>::Contains(const void* pointer)
{
    if (m_SmallBlocks.Covers(pointer))
        return m_SmallBlocks.IsLiveBlock(pointer);
    ScopedMutexLock lock(m_Mutex);
    return m_Table.Contains(pointer);
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPtrSize(const void* block)
{
    if (m_SmallBlocks.Covers(block))
        return SmallBlockHeap::GetSize(block);
    return MallocAllocationHeader::GetSize(block);
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetAllocatedMemorySize()
{
    return m_AllocatedBytes + m_SmallBlocks.GetAllocatedBytes();
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetReservedMemorySize()
{
    return m_ReservedBytes + m_SmallBlocks.GetReservedBytes();
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetPeakAllocatedMemorySize()
{
    return std::max<size_t>(m_PeakAllocatedBytes, m_SmallBlocks.GetPeakBytes());
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetBookKeepingMemorySize()
{
    return m_BookKeepingBytes + m_SmallBlocks.GetBookKeepingBytes();
}

template<class LLAlloc>
size_t OrvexDefaultAllocator<LLAlloc>::GetNumberOfAllocations()
{
    return m_NumAllocations + m_SmallBlocks.GetAllocationCount();
}

template<class LLAlloc>
void OrvexDefaultAllocator<LLAlloc>::ThreadCleanup()
{
    m_SmallBlocks.ThreadCleanup();
}

template class OrvexDefaultAllocator<LowLevelAllocator>;
