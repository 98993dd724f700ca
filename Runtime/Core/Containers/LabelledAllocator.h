#pragma once
// Standard-library allocator that takes every block under one MemoryLabel (strings use
// StringAllocator, which also caps their length). It carries the full
// classic allocator vocabulary (pointer, size_type, construct...) because the sparsehash tables
// still require it; the standard containers use it as well.
//   std::map<int, Record, std::less<int>, LabelledAllocator<std::pair<const int, Record>, kMemPermanent>> records;

#include "Runtime/Core/Memory/Memory.h"

#include <cstddef>
#include <new>

template<typename T, MemoryLabel Label>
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
        typedef LabelledAllocator<U, Label> other;
    };

    LabelledAllocator() noexcept = default;
    template<typename U>
    LabelledAllocator(const LabelledAllocator<U, Label>&) noexcept {}

    pointer allocate(size_type count, const void* = nullptr)
    {
        if (count > max_size())
            throw std::bad_alloc();
        void* memory = MallocWithLabel(count * sizeof(T), alignof(T) > kDefaultMemoryAlignment ? alignof(T) : size_t(kDefaultMemoryAlignment),
                                       Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<pointer>(memory);
    }

    void deallocate(pointer p, size_type) noexcept { FreeWithLabel(p, Label); }

    size_type max_size() const noexcept { return size_type(-1) / 2 / sizeof(T); }

    void construct(pointer p, const T& value) { new (p) T(value); }
    void destroy(pointer p) { p->~T(); }

    template<typename U>
    bool operator==(const LabelledAllocator<U, Label>&) const noexcept { return true; }
    template<typename U>
    bool operator!=(const LabelledAllocator<U, Label>&) const noexcept { return false; }
};
