/*
 * Resize is the one place the storage grows: it moves the records to a larger block byte by byte,
 * which is why T must be trivially copyable. PushBack builds on it, and Clear, which the
 * destructor also runs, gives the block back. Pointers and references to elements stop being valid
 * once the block is replaced.
 */
#pragma once
// A growable array of plain records whose storage comes from the GI kit's allocator.

#include "Platform/Enlighten/GeoCore.h"

#include <type_traits>

namespace Geo
{
template<typename T>
class GeoArray
{
    static_assert(std::is_trivially_copyable<T>::value, "GeoArray holds plain records only.");

public:
    GeoArray() = default;
    ~GeoArray() { Clear(); }
    GeoArray(const GeoArray&) = delete;
    GeoArray& operator=(const GeoArray&) = delete;

    size_t Size() const { return m_Size; }
    bool Empty() const { return m_Size == 0; }
    T* Data() { return m_Data; }
    const T* Data() const { return m_Data; }
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }

    // Grows to size elements, the new ones zeroed; false (unchanged) when memory runs out.
    bool Resize(size_t size)
    {
        if (size > m_Capacity)
        {
            size_t capacity = m_Capacity == 0 ? 16 : m_Capacity;
            // Doubles from 16, so 40 elements in an empty array get room for 64 (16, 32, 64) and
            // repeated PushBack calls rarely reallocate.
            while (capacity < size)
                capacity *= 2;
            T* data = static_cast<T*>(GEO_ALLOCATE(capacity * sizeof(T), 16, "GeoArray"));
            if (data == nullptr)
                return false;
            if (m_Size > 0)
                std::memcpy(static_cast<void*>(data), m_Data, m_Size * sizeof(T));
            GEO_FREE(m_Data, "GeoArray");
            m_Data = data;
            m_Capacity = capacity;
        }
        // Also wipes slots left over from an earlier shrink, since shrinking only lowers m_Size
        // and keeps the block.
        if (size > m_Size)
            std::memset(static_cast<void*>(m_Data + m_Size), 0, (size - m_Size) * sizeof(T));
        m_Size = size;
        return true;
    }

    bool PushBack(const T& value)
    {
        if (!Resize(m_Size + 1))
            return false;
        m_Data[m_Size - 1] = value;
        return true;
    }

    void Clear()
    {
        GEO_FREE(m_Data, "GeoArray");
        m_Data = nullptr;
        m_Size = m_Capacity = 0;
    }

private:
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};
}
