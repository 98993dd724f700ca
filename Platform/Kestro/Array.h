#pragma once
// One-dimensional script arrays (System.Array). An array's class is the array class of its element
// class; elements follow the array header at kArrayDataOffset, each GetElementSize() bytes: the
// value for value-type elements, the object pointer for reference elements.
//
// C++ script code declares array fields and parameters as ArrayRef<T>, a typed reference to an
// array of T (T a value type, or a pointer to a script class, or another ArrayRef/ListRef):
//   ArrayRef<Node*> m_Children;     ArrayRef<float> m_Weights;

#include "Platform/Kestro/Marshal.h"

namespace Kestro
{
struct Array : Object
{
    // A new zeroed array; raises OverflowException for a negative length and OutOfMemoryException.
    static Array* New(Class* elementClass, std::int32_t length);

    std::int32_t GetLength() const { return m_Length; }
    Class* GetElementClass() const { return GetClass()->GetElementClass(); }
    std::int32_t GetElementSize() const { return GetElementClass()->GetValueSize(); }
    // Address of element i (no bounds check).
    void* GetElementAddress(std::int32_t index, std::int32_t elementSize)
    {
        return reinterpret_cast<char*>(this) + kArrayDataOffset + static_cast<std::size_t>(index) * elementSize;
    }
    void* GetElementAddress(std::int32_t index) { return GetElementAddress(index, GetElementSize()); }
    // Raises IndexOutOfRangeException when the index is outside the array.
    void CheckIndex(std::int32_t index) const;

private:
    std::int32_t m_Length;
    std::int32_t m_Reserved;
};

static_assert(sizeof(Array) == kArrayDataOffset && kArrayLengthOffset == sizeof(Object));

// A typed reference to an array of T; null when it holds no array. As small as a pointer and
// stored in fields and array elements as one.
template<typename T>
class ArrayRef
{
public:
    ArrayRef() = default;
    ArrayRef(std::nullptr_t) {}
    // The array must be an array of T's class (or null).
    explicit ArrayRef(Array* array) : m_Array(array) {}

    // A new zeroed array of T; raises as Array::New.
    static ArrayRef New(std::int32_t length) { return ArrayRef(Array::New(ClassOf<T>(), length)); }

    Array* Get() const { return m_Array; }
    Array* operator->() const { return m_Array; }
    explicit operator bool() const { return m_Array != nullptr; }
    bool operator==(const ArrayRef& other) const { return m_Array == other.m_Array; }

    std::int32_t Length() const { return m_Array->GetLength(); }
    T* Data() const { return static_cast<T*>(m_Array->GetElementAddress(0, sizeof(T))); }
    // Checked element access; raises IndexOutOfRangeException.
    T GetAt(std::int32_t index) const
    {
        m_Array->CheckIndex(index);
        return Data()[index];
    }
    void SetAt(std::int32_t index, const T& value) const
    {
        m_Array->CheckIndex(index);
        Data()[index] = value;
    }

private:
    Array* m_Array = nullptr;
};

template<typename T>
struct ScriptReference<ArrayRef<T>>
{
    static constexpr bool kIsReference = true;
    static Class* GetClass()
    {
        Class* elementClass = ClassOf<T>();
        return elementClass ? elementClass->GetArrayClass() : nullptr;
    }
    static ArrayRef<T> FromObject(Object* object) { return ArrayRef<T>(static_cast<Array*>(object)); }
    static Object* ToObject(ArrayRef<T> value) { return value.Get(); }
};
} // namespace Kestro
