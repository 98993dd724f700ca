#pragma once
// OffsetPtr<T>: a reference inside an evaluation-core data block, held as the signed distance in
// bytes from the field itself to its target (0: null). A block whose references are all offsets
// can be copied byte for byte and stays valid. The distance is 64 bits wide so that the records of
// one owner may come from heap blocks that lie far apart; stored data never holds offsets (a
// reference adds no bytes to a stream, the record follows inline).
//
//   struct Clip { UInt32 count; OffsetPtr<float> values; };
//   clip.values = array;            // array - &clip.values
//   float* values = clip.values.Get();

#include "Runtime/Core/Kernel/BaseTypes.h"

#include <cstdint>

namespace kinovar
{
template<typename T>
class OffsetPtr
{
public:
    OffsetPtr() : m_Offset(0) {}
    // A copy points where the source points, from its own address.
    OffsetPtr(const OffsetPtr& other) : m_Offset(0) { Set(other.Get()); }
    OffsetPtr& operator=(const OffsetPtr& other)
    {
        Set(other.Get());
        return *this;
    }
    OffsetPtr& operator=(T* target)
    {
        Set(target);
        return *this;
    }

    void Set(T* target)
    {
        m_Offset =
            target == nullptr ? 0 : SInt64(reinterpret_cast<intptr_t>(target) - reinterpret_cast<intptr_t>(this));
    }
    T* Get() const
    {
        return m_Offset == 0 ? nullptr : reinterpret_cast<T*>(reinterpret_cast<intptr_t>(this) + intptr_t(m_Offset));
    }
    bool IsNull() const { return m_Offset == 0; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    SInt64 m_Offset;
};
} // namespace kinovar
