#pragma once
// Growable contiguous array whose storage is allocated and freed under a MemoryLabel.
//   dynamic_array<int> values(kMemFile);
//   values.push_back(3);
//
// The array may also wrap memory it does not own (a loaded file, a caller's buffer): it reads and
// writes it in place, copies it into storage of its own the first time it has to grow, and never
// frees it. Trivially copyable elements move with plain byte copies (storage grows through
// ReallocWithLabel); other elements are moved by their move constructor.
//
// Nearly every file includes this header, so it takes no more of the standard library than the
// memory header's <new>, <type_traits> and <utility>, and <cstring>: its element loops are its own.

#include "Runtime/Core/Kernel/Memory/Memory.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace DynamicArrayDetail
{
// Iterators as the range operations take them: an integer is a count, never an iterator.
template<typename It>
concept Iterator = !std::is_integral_v<It> && requires(It it)
{
    *it;
    ++it;
    it != it;
};

// Ranges that can be walked twice (counted first, then copied): pointers and class iterators with a
// category, except stream iterators, which read as they go.
template<typename It>
concept MultiPassIterator = std::is_pointer_v<It> ||(
    requires { typename It::iterator_category; } && !requires { typename It::istream_type; });
} // namespace DynamicArrayDetail

template<typename T>
class dynamic_array
{
public:
    typedef T value_type;
    typedef T* iterator;
    typedef const T* const_iterator;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef ptrdiff_t difference_type;

    dynamic_array() noexcept : dynamic_array(kMemDynamicArray) {}
    explicit dynamic_array(MemoryLabel label) noexcept : m_Data(nullptr), m_Label(label), m_Size(0), m_Capacity(0) {}

    // count value-initialised elements.
    dynamic_array(size_t count, MemoryLabel label) : dynamic_array(label) { resize(count); }
    dynamic_array(size_t count, const T& value, MemoryLabel label) : dynamic_array(label) { resize(count, value); }

    template<DynamicArrayDetail::Iterator InputIt>
    dynamic_array(InputIt first, InputIt last, MemoryLabel label) : dynamic_array(label)
    {
        insert(end(), first, last);
    }

    // The copy owns its storage and keeps the source's label.
    dynamic_array(const dynamic_array& other) : dynamic_array(other.m_Label)
    {
        insert(end(), other.begin(), other.end());
    }

    dynamic_array(dynamic_array&& other) noexcept
        : m_Data(other.m_Data), m_Label(other.m_Label), m_Size(other.m_Size), m_Capacity(other.m_Capacity)
    {
        other.m_Data = nullptr;
        other.m_Size = 0;
        other.m_Capacity = 0;
    }

    ~dynamic_array()
    {
        DestroyRange(m_Data, m_Data + m_Size);
        if (owns_data())
            FreeWithLabel(m_Data, m_Label);
    }

    dynamic_array& operator=(const dynamic_array& other)
    {
        if (this != &other)
            assign(other.begin(), other.end());
        return *this;
    }

    dynamic_array& operator=(dynamic_array&& other) noexcept
    {
        if (this != &other)
        {
            dynamic_array taken(std::move(other));
            swap(taken);
        }
        return *this;
    }

    void swap(dynamic_array& other) noexcept
    {
        std::swap(m_Data, other.m_Data);
        std::swap(m_Label, other.m_Label);
        std::swap(m_Size, other.m_Size);
        std::swap(m_Capacity, other.m_Capacity);
    }

    // Wraps [begin, end) without owning it: size and capacity are its length. The owner of that
    // memory must outlive the array (or its first growth, which copies the elements out).
    void assign_external(T* first, T* last)
    {
        clear_dealloc();
        m_Data = first;
        m_Size = static_cast<size_t>(last - first);
        m_Capacity = m_Size | kNotOwnedBit;
    }

    template<typename InputIt>
    void assign(InputIt first, InputIt last)
    {
        clear();
        insert(end(), first, last);
    }

    // Destroys the elements and releases owned storage (wrapped memory is only let go of).
    void clear_dealloc()
    {
        clear();
        if (owns_data())
            FreeWithLabel(m_Data, m_Label);
        m_Data = nullptr;
        m_Capacity = 0;
    }

    void clear() noexcept
    {
        DestroyRange(m_Data, m_Data + m_Size);
        m_Size = 0;
    }

    // Makes the capacity at least n; never shrinks. Wrapped memory is copied into owned storage.
    void reserve(size_t n)
    {
        if (n <= capacity())
            return;
        if (n > kMaxCapacity)
            throw std::bad_alloc();

        if constexpr (std::is_trivially_copyable_v<T>)
        {
            if (owns_data())
            {
                m_Data = static_cast<T*>(CheckAllocation(ReallocWithLabel(m_Data, n * sizeof(T), alignof(T), m_Label,
                                                                          kAllocateOptionNone, __FILE__, __LINE__)));
                m_Capacity = n;
                return;
            }
        }

        T* storage = static_cast<T*>(CheckAllocation(
            MallocWithLabel(n * sizeof(T), alignof(T), m_Label, kAllocateOptionNone, __FILE__, __LINE__)));
        if (m_Size != 0)
        {
            if constexpr (std::is_trivially_copyable_v<T>)
                std::memcpy(static_cast<void*>(storage), m_Data, m_Size * sizeof(T));
            else
            {
                for (size_t i = 0; i < m_Size; ++i)
                    new (storage + i) T(std::move(m_Data[i]));
                DestroyRange(m_Data, m_Data + m_Size);
            }
        }
        if (owns_data())
            FreeWithLabel(m_Data, m_Label);
        m_Data = storage;
        m_Capacity = n;
    }

    // Growing by resize reserves exactly n: arrays sized once (from files, counts) waste nothing.
    void resize(size_t n)
    {
        if (n > m_Size)
        {
            reserve(n);
            ConstructValues(m_Data + m_Size, m_Data + n);
        }
        else
            DestroyRange(m_Data + n, m_Data + m_Size);
        m_Size = n;
    }

    void resize(size_t n, const T& value)
    {
        if (n > m_Size)
        {
            if (n > capacity() && IsInside(&value))
            {
                T copy(value);
                reserve(n);
                ConstructFills(m_Data + m_Size, m_Data + n, copy);
            }
            else
            {
                reserve(n);
                ConstructFills(m_Data + m_Size, m_Data + n, value);
            }
        }
        else
            DestroyRange(m_Data + n, m_Data + m_Size);
        m_Size = n;
    }

    // New elements are left for the caller to fill.
    void resize_uninitialized(size_t n)
    {
        static_assert(std::is_trivially_copyable_v<T>, "resize_uninitialized needs trivially copyable elements");
        reserve(n);
        m_Size = n;
    }

    T& push_back(const T& value)
    {
        if (m_Size == capacity() && IsInside(&value))
        {
            T copy(value);
            GrowForAppend();
            return *new (m_Data + m_Size++) T(std::move(copy));
        }
        GrowForAppend();
        return *new (m_Data + m_Size++) T(value);
    }

    T& push_back(T&& value) { return emplace_back(std::move(value)); }

    // Appends a default-initialised element (trivial types stay unset for the caller to fill).
    T& push_back()
    {
        GrowForAppend();
        return *new (m_Data + m_Size++) T;
    }

    template<typename... Args>
    T& emplace_back(Args&&... args)
    {
        if (m_Size == capacity())
        {
            // An argument may refer to an element: build the value before the storage moves.
            T value(std::forward<Args>(args)...);
            GrowForAppend();
            return *new (m_Data + m_Size++) T(std::move(value));
        }
        return *new (m_Data + m_Size++) T(std::forward<Args>(args)...);
    }

    void pop_back()
    {
        --m_Size;
        DestroyRange(m_Data + m_Size, m_Data + m_Size + 1);
    }

    iterator insert(const_iterator position, const T& value) { return insert(position, &value, &value + 1); }

    // Inserts [first, last) before position and returns the address of the first inserted element.
    template<DynamicArrayDetail::Iterator InputIt>
    iterator insert(const_iterator position, InputIt first, InputIt last)
    {
        const size_t offset = static_cast<size_t>(position - m_Data);
        if constexpr (std::is_pointer_v<InputIt>)
        {
            // The storage may move while growing: a range taken from this array is copied out first.
            if (first != last && IsInside(first))
            {
                dynamic_array copy(first, last, m_Label);
                return insert(m_Data + offset, copy.begin(), copy.end());
            }
        }

        const size_t oldSize = m_Size;
        if constexpr (DynamicArrayDetail::MultiPassIterator<InputIt>)
        {
            const size_t count = Distance(first, last);
            const size_t newSize = oldSize + count;
            if (newSize > capacity())
                reserve(newSize > 2 * capacity() ? newSize : 2 * capacity());
            if constexpr (std::is_trivially_copyable_v<T>)
            {
                // An empty array has no storage: memmove must not see its null pointer.
                if (oldSize > offset)
                    std::memmove(static_cast<void*>(m_Data + offset + count), m_Data + offset,
                                 (oldSize - offset) * sizeof(T));
                ConstructCopies(m_Data + offset, first, last);
                m_Size = newSize;
                return m_Data + offset;
            }
            else
            {
                ConstructCopies(m_Data + oldSize, first, last);
                m_Size = newSize;
            }
        }
        else
        {
            for (; first != last; ++first)
                emplace_back(*first);
        }
        Rotate(m_Data + offset, m_Data + oldSize, m_Data + m_Size);
        return m_Data + offset;
    }

    iterator erase(const_iterator position) { return erase(position, position + 1); }

    iterator erase(const_iterator first, const_iterator last)
    {
        T* target = m_Data + (first - m_Data);
        T* source = m_Data + (last - m_Data);
        T* newEnd = target;
        for (T* end = m_Data + m_Size; source != end; ++source, ++newEnd)
            *newEnd = std::move(*source);
        DestroyRange(newEnd, m_Data + m_Size);
        m_Size = static_cast<size_t>(newEnd - m_Data);
        return target;
    }

    T* data() noexcept { return m_Data; }
    const T* data() const noexcept { return m_Data; }
    size_t size() const noexcept { return m_Size; }
    size_t capacity() const noexcept { return m_Capacity & ~kNotOwnedBit; }
    bool empty() const noexcept { return m_Size == 0; }
    bool owns_data() const noexcept { return (m_Capacity & kNotOwnedBit) == 0; }

    MemoryLabel get_memory_label() const noexcept { return m_Label; }
    // Only valid while the array holds no owned storage (the storage is freed under its label).
    void set_memory_label(MemoryLabel label) noexcept { m_Label = label; }

    T& operator[](size_t index) noexcept { return m_Data[index]; }
    const T& operator[](size_t index) const noexcept { return m_Data[index]; }
    T& front() noexcept { return m_Data[0]; }
    const T& front() const noexcept { return m_Data[0]; }
    T& back() noexcept { return m_Data[m_Size - 1]; }
    const T& back() const noexcept { return m_Data[m_Size - 1]; }

    iterator begin() noexcept { return m_Data; }
    iterator end() noexcept { return m_Data + m_Size; }
    const_iterator begin() const noexcept { return m_Data; }
    const_iterator end() const noexcept { return m_Data + m_Size; }

private:
    static constexpr size_t kNotOwnedBit = size_t(1) << (sizeof(size_t) * 8 - 1);
    static constexpr size_t kMaxCapacity = (~kNotOwnedBit) / sizeof(T);

    static void* CheckAllocation(void* memory)
    {
        // The memory manager has already reported the failure; the array cannot continue.
        if (memory == nullptr)
            throw std::bad_alloc();
        return memory;
    }

    // Addresses compare as integers: pointers into different objects have no order of their own.
    bool IsInside(const T* pointer) const noexcept
    {
        const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
        return m_Size != 0 && reinterpret_cast<uintptr_t>(m_Data) <= address &&
               address < reinterpret_cast<uintptr_t>(m_Data + m_Size);
    }

    template<typename It>
    static size_t Distance(It first, It last)
    {
        if constexpr (requires { last - first; })
            return static_cast<size_t>(last - first);
        else
        {
            size_t count = 0;
            for (; first != last; ++first)
                ++count;
            return count;
        }
    }

    static void DestroyRange(T* first, T* last) noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (; first != last; ++first)
                first->~T();
        }
    }

    // Each builds elements in raw storage; when one throws, those already built are destroyed.
    template<typename It>
    static void ConstructCopies(T* out, It first, It last)
    {
        T* start = out;
        try
        {
            for (; first != last; ++first, ++out)
                new (out) T(*first);
        }
        catch (...)
        {
            DestroyRange(start, out);
            throw;
        }
    }

    static void ConstructFills(T* out, T* end, const T& value)
    {
        T* start = out;
        try
        {
            for (; out != end; ++out)
                new (out) T(value);
        }
        catch (...)
        {
            DestroyRange(start, out);
            throw;
        }
    }

    static void ConstructValues(T* out, T* end)
    {
        T* start = out;
        try
        {
            for (; out != end; ++out)
                new (out) T();
        }
        catch (...)
        {
            DestroyRange(start, out);
            throw;
        }
    }

    // [first, middle) and [middle, last) change places: three reversals.
    static void Rotate(T* first, T* middle, T* last)
    {
        Reverse(first, middle);
        Reverse(middle, last);
        Reverse(first, last);
    }

    static void Reverse(T* first, T* last)
    {
        using std::swap;
        for (; first != last && first != --last; ++first)
            swap(*first, *last);
    }

    // Doubling keeps appends amortised constant; an empty array starts with one element.
    void GrowForAppend()
    {
        if (m_Size == capacity())
            reserve(capacity() == 0 ? 1 : 2 * capacity());
    }

    T* m_Data;
    MemoryLabel m_Label;
    size_t m_Size;
    size_t m_Capacity; // element count; the top bit marks storage the array does not own
};
