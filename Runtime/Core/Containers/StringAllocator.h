#pragma once
// Standard-library allocator of the engine's strings: every buffer is allocated and freed under
// one MemoryLabel with alignment 16.

#include "Runtime/Core/Memory/Memory.h"

#include <new>

template<typename T, MemoryLabel Label>
class StringAllocator
{
public:
    typedef T value_type;
    template<typename U>
    struct rebind
    {
        typedef StringAllocator<U, Label> other;
    };

    StringAllocator() noexcept = default;
    template<typename U>
    StringAllocator(const StringAllocator<U, Label>&) noexcept {}

    T* allocate(size_t count)
    {
        if (count > max_size())
            throw std::bad_alloc();
        void* memory = MallocWithLabel(count * sizeof(T), kDefaultMemoryAlignment, Label, kAllocateOptionNone, __FILE__, __LINE__);
        if (memory == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(memory);
    }

    void deallocate(T* pointer, size_t) noexcept { FreeWithLabel(pointer, Label); }

    // The standard string allows (max_size() - 1) / 2 characters: this caps a string at
    // 2147483631 characters, the engine's limit on every platform.
    size_t max_size() const noexcept { return kMaxBytes / sizeof(T); }

    template<typename U>
    bool operator==(const StringAllocator<U, Label>&) const noexcept { return true; }

private:
    static constexpr size_t kMaxBytes = 2 * size_t(2147483631) + 1;
};
