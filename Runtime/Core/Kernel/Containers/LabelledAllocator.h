#pragma once
// Standard-library allocator that takes every block under one MemoryLabel, aligned to at least
// 16 bytes, optionally capping the bytes one allocation may ask for (strings use that cap through
// StringAllocator). It carries the full classic allocator vocabulary (pointer, size_type,
// construct...) because the sparsehash tables still require it; the standard containers use it as
// well.
//   std::map<int, Record, std::less<int>, LabelledAllocator<std::pair<const int, Record>, kMemPermanent>> records;

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cstddef>
#include <new>

template<typename T, MemoryLabel Label, size_t MaxBytes = size_t(-1) / 2>
class LabelledAllocator
{
public:
    typedef T value_type;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;

    template<typename U>
    struct rebind
    {
        typedef LabelledAllocator<U, Label, MaxBytes> other;
    };

    LabelledAllocator() noexcept = default;
    template<typename U>
    LabelledAllocator(const LabelledAllocator<U, Label, MaxBytes>&) noexcept
    {
    }

    pointer allocate(size_type count, const void* = nullptr)
    {
        if (count > max_size())
            throw std::bad_alloc();
        void* memory = MallocWithLabel(
            count * sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : size_t(kDefaultMemoryAlignment),
            Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<pointer>(memory);
    }

    void deallocate(pointer p, size_type) noexcept { FreeWithLabel(p, Label); }

    size_type max_size() const noexcept { return MaxBytes / sizeof(T); }

    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }

    template<typename U>
    bool operator==(const LabelledAllocator<U, Label, MaxBytes>&) const noexcept
    {
        return true;
    }
    template<typename U>
    bool operator!=(const LabelledAllocator<U, Label, MaxBytes>&) const noexcept
    {
        return false;
    }
};
