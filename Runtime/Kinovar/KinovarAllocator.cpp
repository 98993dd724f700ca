/*
 * Implements the labelled heap allocator as a thin pass to the kernel's memory calls, and the
 * in-place one as a cursor that moves up through a caller's buffer.
 */
#include "Runtime/Kinovar/KinovarAllocator.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cstdint>

namespace kinovar
{
namespace memory
{
namespace KinovarAllocatorDetail
{
uintptr_t AlignUp(uintptr_t address, UInt32 align)
{
    // An alignment of 0 counts as 1; others must be powers of two for the mask to work. With align
    // 8, 13 becomes (13 + 7) & ~7 = 16.
    const uintptr_t mask = uintptr_t(align == 0 ? 1 : align) - 1;
    return (address + mask) & ~mask;
}
} // namespace KinovarAllocatorDetail

void* KinovarAllocator::Allocate(UInt32 size, UInt32 align)
{
    return MallocWithLabel(size, align, m_Label, kAllocateOptionNone, __FILE__, __LINE__);
}

void KinovarAllocator::Deallocate(void* pointer)
{
    FreeWithLabel(pointer, m_Label);
}

InPlaceAllocator::InPlaceAllocator(void* buffer, UInt32 size)
    : m_Cursor(static_cast<UInt8*>(buffer)), m_Begin(static_cast<UInt8*>(buffer)), m_Size(size)
{
}

void* InPlaceAllocator::Allocate(UInt32 size, UInt32 align)
{
    using namespace KinovarAllocatorDetail;
    const uintptr_t aligned = AlignUp(reinterpret_cast<uintptr_t>(m_Cursor), align);
    const uintptr_t limit = reinterpret_cast<uintptr_t>(m_Begin) + m_Size;
    // The first test keeps limit - aligned from wrapping below zero. A refused request leaves the
    // cursor where it was.
    if (aligned > limit || UInt64(size) > UInt64(limit - aligned))
        return nullptr;
    m_Cursor = reinterpret_cast<UInt8*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}
} // namespace memory
} // namespace kinovar
