#pragma once
// The allocators every evaluation-core data block is created and destroyed with, beside the
// chained arena of the kernel (Runtime/Core/Kernel/Containers/ChainedAllocator.h). Create routines
// take one by reference as their last argument, so the same routine builds a block on the heap, in
// an arena released as a whole, or inside a buffer the caller already owns.
//
//   kinovar::memory::KinovarAllocator heap(kMemAnimation);
//   kinovar::memory::InPlaceAllocator inPlace(buffer, sizeof(buffer));
//   void* record = inPlace.Allocate(sizeof(Record), 16);   // null when the buffer is full
//
// None of them locks: each is used by one thread at a time.

#include "Runtime/Core/Kernel/Containers/ChainedAllocator.h"
#include "Runtime/Core/Kernel/Memory/MemoryLabels.h"

namespace kinovar
{
namespace memory
{
// Heap blocks under one memory label.
class KinovarAllocator : public Allocator
{
public:
    explicit KinovarAllocator(MemoryLabel label) : m_Label(label) {}
    virtual ~KinovarAllocator() = default;

    void* Allocate(UInt32 size, UInt32 align) override;
    void Deallocate(void* pointer) override;
    MemoryLabel GetLabel() const { return m_Label; }

private:
    MemoryLabel m_Label;
};

// A bump allocator over a buffer it does not own; the memory it hands out is not cleared.
class InPlaceAllocator : public Allocator
{
public:
    InPlaceAllocator(void* buffer, UInt32 size);
    virtual ~InPlaceAllocator() = default;

    void* Allocate(UInt32 size, UInt32 align) override;
    void Deallocate(void*) override {}

    const UInt8* GetCursor() const { return m_Cursor; }

private:
    UInt8* m_Cursor;
    UInt8* m_Begin;
    UInt32 m_Size;
};
} // namespace memory
} // namespace kinovar
