/*
 * Creates zeroed script arrays and checks indexes into them. New first rejects a bad length or
 * element class, then the size; every failure raises a script exception, so callers never receive
 * null.
 */
#include "Platform/Kestro/Array.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"

namespace Kestro
{
namespace
{
// Arrays whose elements take more bytes than this are refused as out of memory rather than attempted.
constexpr std::size_t kMaxArrayBytes = (std::size_t(1) << 31) - 1;
}

Array* Array::New(Class* elementClass, std::int32_t length)
{
    if (length < 0)
        Raise<OverflowException>("Arithmetic operation resulted in an overflow.");
    Class* arrayClass = elementClass->GetArrayClass();
    if (arrayClass == nullptr)
        Raise<ArgumentException>("Cannot create an array of " + elementClass->GetFullName() + ".");
    // Void has the value size -1, which would become a huge unsigned number here, but
    // GetArrayClass has already refused it.
    std::size_t elementSize = static_cast<std::size_t>(elementClass->GetValueSize());
    std::size_t dataSize = static_cast<std::size_t>(length) * elementSize;
    Array* array = nullptr;
    if (dataSize <= kMaxArrayBytes)
    {
        // Testing ContainsReferences alone would not do: for a reference class it describes the
        // instances, while the array itself holds pointers the collector must scan.
        bool pointerFree = elementClass->IsValueType() && !elementClass->ContainsReferences();
        array = static_cast<Array*>(AllocateObject(arrayClass, kArrayDataOffset + dataSize,
                                                   pointerFree ? ObjectMemory::kPointerFree : ObjectMemory::kScanned));
    }
    if (array == nullptr)
        Raise(GetOutOfMemoryException());
    array->m_Length = length;
    return array;
}

void Array::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= m_Length)
        Raise<IndexOutOfRangeException>("Index was outside the bounds of the array.");
}
} // namespace Kestro
