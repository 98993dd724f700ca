/*
 * Serves blocks straight from the system's malloc family and records each start address in a
 * pointer table, which decides whether a pointer may be resized or freed. The mutex guards only
 * the table, never the system calls. Addresses therefore leave the table before the system can
 * reuse them and enter it only once the block exists.
 */
#include "Runtime/Core/Kernel/Memory/IphoneNewLabelAllocator.h"

#include <cstddef>
#include <cstdlib>
#include <malloc.h>

namespace
{
// Requests up to the system's own alignment take plain malloc; larger ones the aligned call.
inline bool NeedsAlignedSystemAllocation(size_t alignment)
{
    return alignment > alignof(std::max_align_t);
}

void* SystemAllocate(size_t size, size_t alignment)
{
    if (!NeedsAlignedSystemAllocation(alignment))
        return std::malloc(size);
    void* block = nullptr;
    // The error comes back as the return value. The alignment has to be a power of two and a
    // multiple of the pointer size.
    if (posix_memalign(&block, alignment, size) != 0)
        return nullptr;
    return block;
}
} // namespace

IphoneNewLabelAllocator::IphoneNewLabelAllocator() : BaseAllocator("IOS new_delete") {}

bool IphoneNewLabelAllocator::Register(void* block)
{
    ScopedMutexLock lock(m_Mutex);
    size_t nodeBytes;
    return m_Table.Insert(block, nodeBytes);
}

void* IphoneNewLabelAllocator::Allocate(size_t size, size_t alignment)
{
    void* block = SystemAllocate(size, alignment);
    // An unrecorded block could never be freed through this allocator, so it is given back and the
    // request fails.
    if (block != nullptr && !Register(block))
    {
        std::free(block);
        return nullptr;
    }
    return block;
}

bool IphoneNewLabelAllocator::TryDeallocate(void* block)
{
    if (block == nullptr)
        return false;
    {
        ScopedMutexLock lock(m_Mutex);
        size_t nodeBytes;
        // Removal comes before the free: afterwards another thread could receive and record the
        // same address, and a late removal would erase its entry. It also makes a second free
        // return false.
        if (!m_Table.Remove(block, nodeBytes))
            return false;
    }
    std::free(block);
    return true;
}

void IphoneNewLabelAllocator::Deallocate(void* block)
{
    TryDeallocate(block);
}

void* IphoneNewLabelAllocator::Reallocate(void* block, size_t size, size_t alignment)
{
    if (block != nullptr && !Contains(block))
        return nullptr;

    if (size != 0 && NeedsAlignedSystemAllocation(alignment))
    {
        if (block == nullptr)
            return Allocate(size, alignment);
        // No requested size is stored, so the usable size stands in for the old one.
        return ReallocateByCopy(block, malloc_usable_size(block), size, alignment);
    }

    if (block == nullptr)
        return size != 0 ? Allocate(size, alignment) : nullptr;
    if (size == 0)
    {
        Deallocate(block);
        return nullptr;
    }

    {
        // Hidden while the system moves it, so that its old address can be handed out again safely.
        ScopedMutexLock lock(m_Mutex);
        m_Table.ClearBit(block);
    }
    void* newBlock = std::realloc(block, size);
    ScopedMutexLock lock(m_Mutex);
    // Only the old address is used after the call, as the table's key (clang has no such warning).
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    // A failed realloc leaves the old block valid, so its address is made visible again.
    if (newBlock == nullptr)
        m_Table.SetBit(block);
    else
        m_Table.FinishMove(block, newBlock);
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    return newBlock;
}

bool IphoneNewLabelAllocator::Contains(const void* pointer)
{
    if (pointer == nullptr)
        return false;
    ScopedMutexLock lock(m_Mutex);
    return m_Table.Contains(pointer);
}

size_t IphoneNewLabelAllocator::GetPtrSize(const void* block)
{
    return malloc_usable_size(const_cast<void*>(block));
}
