#pragma once
// System.Collections.Generic.List`1: a growable list over a backing array. Every instance
// List<T> has the same layout: the backing array of T, the size (elements in use, which may be
// fewer than the array's length) and a version that each change advances. The class's fields are,
// in order: the static literal "DefaultCapacity", "_items", "_size", "_version".
//
// C++ script code declares list fields and parameters as ListRef<T>:
//   ListRef<Marker*> m_Markers;   m_Markers = ListRef<Marker*>::New();  m_Markers.Add(marker);

#include "Platform/Kestro/Array.h"

namespace Kestro
{
// The List`1 instance of an element class.
Class* GetListClass(Class* elementClass);

struct ListObject : Object
{
    static constexpr std::int32_t kDefaultCapacity = 4;

    // A new empty list of the element class (a List`1 instance); raises OutOfMemoryException.
    static ListObject* New(Class* elementClass, std::int32_t capacity = 0);

    Class* GetElementClass() const;
    std::int32_t GetSize() const { return m_Size; }
    std::int32_t GetVersion() const { return m_Version; }
    // The backing array; its length is the capacity.
    Array* GetItems() const { return m_Items; }
    std::int32_t GetCapacity() const { return m_Items ? m_Items->GetLength() : 0; }

    // Grows the backing array (doubling, at least kDefaultCapacity) to hold the count.
    void EnsureCapacity(std::int32_t count);
    // Adds one element whose value (object pointer for references) is at the address.
    void AddValue(const void* value);
    // These raise ArgumentOutOfRangeException for an index outside [0, size).
    void* GetValueAddress(std::int32_t index);
    void SetValue(std::int32_t index, const void* value);
    void RemoveAt(std::int32_t index);
    // Inserts before the index (the size for the end); ArgumentOutOfRangeException outside [0, size].
    void InsertValue(std::int32_t index, const void* value);
    // The index of the first element whose bytes equal the value's (the same object for
    // references); -1 when none.
    std::int32_t IndexOfValue(const void* value) const;
    void Clear();
    // Replaces the backing array and the size (the size must not exceed the array's length).
    void SetItems(Array* items, std::int32_t size);

    // Adds the fields and the constructor of a new List`1 instance (registration of List`1).
    static void BuildGenericInstance(Class& instance);

private:
    void CheckIndex(std::int32_t index) const;
    static Object* InvokeDefaultConstructor(const Method& method, Object* self, void* const* args, void* result);

    Array* m_Items;
    std::int32_t m_Size;
    std::int32_t m_Version;
};

// A typed reference to a List<T>; null when it holds no list.
template<typename T>
class ListRef
{
public:
    ListRef() = default;
    ListRef(std::nullptr_t) {}
    explicit ListRef(ListObject* list) : m_List(list) {}

    static ListRef New(std::int32_t capacity = 0) { return ListRef(ListObject::New(ClassOf<T>(), capacity)); }

    ListObject* Get() const { return m_List; }
    ListObject* operator->() const { return m_List; }
    explicit operator bool() const { return m_List != nullptr; }
    bool operator==(const ListRef& other) const { return m_List == other.m_List; }

    std::int32_t Count() const { return m_List->GetSize(); }
    void Add(const T& value) const { m_List->AddValue(&value); }
    T GetAt(std::int32_t index) const { return *static_cast<T*>(m_List->GetValueAddress(index)); }
    void SetAt(std::int32_t index, const T& value) const { m_List->SetValue(index, &value); }
    void Insert(std::int32_t index, const T& value) const { m_List->InsertValue(index, &value); }
    std::int32_t IndexOf(const T& value) const { return m_List->IndexOfValue(&value); }
    // Removes the first element equal to the value; false when there is none.
    bool Remove(const T& value) const
    {
        std::int32_t index = IndexOf(value);
        if (index >= 0)
            RemoveAt(index);
        return index >= 0;
    }
    void RemoveAt(std::int32_t index) const { m_List->RemoveAt(index); }
    void Clear() const { m_List->Clear(); }

    // Range-for over the elements. Each step reads the element at its index from the list as it
    // then is, so adding to the list while walking it is safe (the walk sees the new size).
    class Iterator
    {
    public:
        Iterator(ListObject* list, std::int32_t index) : m_List(list), m_Index(index) {}
        T operator*() const { return *static_cast<T*>(m_List->GetValueAddress(m_Index)); }
        Iterator& operator++()
        {
            ++m_Index;
            return *this;
        }
        // The end iterator is reached once the index passes the list's size at that moment.
        bool operator!=(const Iterator&) const { return m_Index < m_List->GetSize(); }

    private:
        ListObject* m_List;
        std::int32_t m_Index;
    };
    Iterator begin() const { return Iterator(m_List, 0); }
    Iterator end() const { return Iterator(m_List, 0); }

private:
    ListObject* m_List = nullptr;
};

template<typename T>
struct ScriptReference<ListRef<T>>
{
    static constexpr bool kIsReference = true;
    static Class* GetClass()
    {
        Class* elementClass = ClassOf<T>();
        return elementClass ? GetListClass(elementClass) : nullptr;
    }
    static ListRef<T> FromObject(Object* object) { return ListRef<T>(static_cast<ListObject*>(object)); }
    static Object* ToObject(ListRef<T> value) { return value.Get(); }
};
} // namespace Kestro
