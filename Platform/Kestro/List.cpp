/*
 * Implements a script list on raw element bytes: values are copied, shifted and compared by the
 * backing array's element size, so the same code serves every element class. Methods that add, set
 * or remove elements first check the index or make room, then move bytes, then advance the
 * version. Making room can replace the backing array, so an element address taken before a growth
 * no longer points into the list. The fields given to a generic instance lie at the offsets of the
 * C++ members, so script and native code share the same data.
 */
#include "Platform/Kestro/List.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Field.h"
#include "Platform/Kestro/Method.h"

#include <algorithm>
#include <cstring>

namespace Kestro
{
// The parameterless constructor of every List`1 instance: an empty backing array.
Object* ListObject::InvokeDefaultConstructor(const Method&, Object* self, void* const*, void*)
{
    auto* list = static_cast<ListObject*>(self);
    list->m_Items = Array::New(list->GetElementClass(), 0);
    return nullptr;
}

Class* GetListClass(Class* elementClass)
{
    Class* definition = ClassOf<ListObject*>();
    Class* arguments[] = {elementClass};
    return definition->MakeGenericInstance(arguments);
}

void ListObject::BuildGenericInstance(Class& instance)
{
    Class* elementClass = instance.GetGenericArguments()[0];
    Field& capacity = instance.AddField("DefaultCapacity", ClassOf<std::int32_t>()->GetType(),
                                        kFieldPrivate | kFieldStatic | kFieldLiteral);
    capacity.SetLiteralValue(kDefaultCapacity);
    Class* arrayClass = elementClass->GetArrayClass();
    // Without an array class the field is still added, with a null type, so the order of the
    // fields stays the same.
    instance.AddField("_items", arrayClass ? arrayClass->GetType() : nullptr, kFieldPrivate)
        .SetOffset(MemberOffset(&ListObject::m_Items));
    instance.AddField("_size", ClassOf<std::int32_t>()->GetType(), kFieldPrivate)
        .SetOffset(MemberOffset(&ListObject::m_Size));
    instance.AddField("_version", ClassOf<std::int32_t>()->GetType(), kFieldPrivate)
        .SetOffset(MemberOffset(&ListObject::m_Version));
    Method& constructor =
        instance.AddMethod(".ctor", kMethodPublic | kMethodHideBySig | kMethodSpecialName | kMethodRTSpecialName);
    constructor.SetSignature(ClassOf<void>()->GetType(), {});
    constructor.SetInvoker(&InvokeDefaultConstructor);
}

ListObject* ListObject::New(Class* elementClass, std::int32_t capacity)
{
    // Allocated before the list, so a failure here leaves no list without a backing array. The
    // capacity becomes the array's length and does not count as size.
    Array* items = Array::New(elementClass, capacity);
    auto* list = static_cast<ListObject*>(Object::New(GetListClass(elementClass)));
    list->m_Items = items;
    return list;
}

Class* ListObject::GetElementClass() const
{
    return GetClass()->GetGenericArguments()[0];
}

void ListObject::EnsureCapacity(std::int32_t count)
{
    std::int32_t capacity = GetCapacity();
    if (count <= capacity)
        return;
    // Capacity 0 and count 1 give 4, capacity 4 and count 5 give 8, capacity 4 and count 20 give
    // 20. Above 0x3FFFFFFF doubling would overflow int32, so the count itself is used.
    std::int32_t grown = std::max({capacity > 0x3FFFFFFF ? count : capacity * 2, kDefaultCapacity, count});
    Array* items = Array::New(GetElementClass(), grown);
    if (m_Size > 0)
        std::memcpy(items->GetElementAddress(0), m_Items->GetElementAddress(0),
                    static_cast<std::size_t>(m_Size) * items->GetElementSize());
    m_Items = items;
}

void ListObject::AddValue(const void* value)
{
    // Must come before m_Items is read, because it may swap in a larger array.
    EnsureCapacity(m_Size + 1);
    std::int32_t elementSize = m_Items->GetElementSize();
    std::memcpy(m_Items->GetElementAddress(m_Size, elementSize), value, elementSize);
    ++m_Size;
    ++m_Version;
}

void ListObject::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= m_Size)
        Raise<ArgumentOutOfRangeException>(
            "Index was out of range. Must be non-negative and less than the size of the collection.");
}

void* ListObject::GetValueAddress(std::int32_t index)
{
    CheckIndex(index);
    return m_Items->GetElementAddress(index);
}

void ListObject::SetValue(std::int32_t index, const void* value)
{
    CheckIndex(index);
    std::int32_t elementSize = m_Items->GetElementSize();
    std::memcpy(m_Items->GetElementAddress(index, elementSize), value, elementSize);
    ++m_Version;
}

void ListObject::RemoveAt(std::int32_t index)
{
    CheckIndex(index);
    std::int32_t elementSize = m_Items->GetElementSize();
    char* element = static_cast<char*>(m_Items->GetElementAddress(index, elementSize));
    // The ranges overlap, hence memmove. With size 4 and index 1, two elements move down one slot;
    // for the last index nothing moves.
    std::memmove(element, element + elementSize, static_cast<std::size_t>(m_Size - index - 1) * elementSize);
    // Lowered first, so that m_Size is now the index of the freed slot.
    --m_Size;
    // The freed slot must not keep its object alive.
    std::memset(m_Items->GetElementAddress(m_Size, elementSize), 0, elementSize);
    ++m_Version;
}

void ListObject::InsertValue(std::int32_t index, const void* value)
{
    // An index equal to the size is allowed: the shift below then covers zero bytes and the value
    // is appended.
    if (index < 0 || index > m_Size)
        Raise<ArgumentOutOfRangeException>("Index must be within the bounds of the List.");
    EnsureCapacity(m_Size + 1);
    std::int32_t elementSize = m_Items->GetElementSize();
    char* element = static_cast<char*>(m_Items->GetElementAddress(index, elementSize));
    std::memmove(element + elementSize, element, static_cast<std::size_t>(m_Size - index) * elementSize);
    std::memcpy(element, value, elementSize);
    ++m_Size;
    ++m_Version;
}

std::int32_t ListObject::IndexOfValue(const void* value) const
{
    std::int32_t elementSize = m_Items->GetElementSize();
    for (std::int32_t i = 0; i < m_Size; ++i)
    {
        // Bytes decide, so in a list of floats 0.0 does not find -0.0, and padding inside a value
        // type counts too.
        if (std::memcmp(m_Items->GetElementAddress(i, elementSize), value, elementSize) == 0)
            return i;
    }
    return -1;
}

void ListObject::Clear()
{
    // Drops the references held in the used slots; the array itself stays, so the capacity is
    // kept.
    if (m_Size > 0)
        std::memset(m_Items->GetElementAddress(0), 0, static_cast<std::size_t>(m_Size) * m_Items->GetElementSize());
    m_Size = 0;
    ++m_Version;
}

void ListObject::SetItems(Array* items, std::int32_t size)
{
    m_Items = items;
    m_Size = size;
    ++m_Version;
}
} // namespace Kestro
