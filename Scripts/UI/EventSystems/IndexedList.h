#pragma once
// IndexedList: a list of object references with a map from each element to its position, for
// registries touched every frame (constant-time membership, insertion and removal). Every element
// is held once. The order is no promise: removing an element moves the last one into its place.
// Inserting at a position is refused (NotSupportedException) and so is enumeration
// (NotImplementedException); callers walk the elements by position.
//   IndexedList* graphics = IndexedList::New();
//   graphics->AddIfAbsent(graphic);
//   for (std::int32_t i = 0; i < graphics->get_Count(); ++i) Rebuild(graphics->GetAt<Graphic>(i));
//
// ReferenceIndexMap: the map behind it, keyed by reference identity, in script arrays that the
// collector scans (open addressing with linear probing).

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Delegate.h"
#include "Platform/Kestro/List.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
struct ReferenceIndexMap : Kestro::Object
{
    Kestro::ArrayRef<Kestro::Object*> m_Keys;
    Kestro::ArrayRef<std::int32_t> m_Values;
    std::int32_t m_Count;

    static ReferenceIndexMap* New();
    std::int32_t get_Count() { return m_Count; }
    // Raises ArgumentException when the key is present, ArgumentNullException for null.
    void Add(Kestro::Object* key, std::int32_t value);
    // Adds or replaces.
    void Set(Kestro::Object* key, std::int32_t value);
    bool TryGetValue(Kestro::Object* key, std::int32_t& value);
    bool Remove(Kestro::Object* key);
    void Clear();

private:
    std::int32_t FindSlot(Kestro::Object* key);
    void Grow();
};

struct IndexedList : Kestro::Object
{
    typedef Kestro::DelegateRef<bool(Kestro::Object*)> Predicate;
    typedef Kestro::DelegateRef<std::int32_t(Kestro::Object*, Kestro::Object*)> Comparison;

    Kestro::ListRef<Kestro::Object*> m_List;
    ReferenceIndexMap* m_Map;

    void Ctor();
    static IndexedList* New();

    // The element must not be present (ArgumentException, as a map's duplicate key).
    void Add(Kestro::Object* element);
    // False when present; otherwise appends it.
    bool AddIfAbsent(Kestro::Object* element);
    bool Remove(Kestro::Object* element);
    void RemoveAt(std::int32_t index);
    void Clear();
    bool Contains(Kestro::Object* element);
    // The element's position, or -1.
    std::int32_t IndexOf(Kestro::Object* element);
    std::int32_t get_Count() { return m_List.Count(); }
    bool get_IsReadOnly() { return false; }
    Kestro::Object* get_Item(std::int32_t index) { return m_List.GetAt(index); }
    template<typename T>
    T* GetAt(std::int32_t index)
    {
        return static_cast<T*>(m_List.GetAt(index));
    }
    // Forgets the element held there and maps the new one to the position.
    void set_Item(std::int32_t index, Kestro::Object* element);
    // Copies the elements in their current order from the array's start position.
    void CopyTo(Kestro::ArrayRef<Kestro::Object*> array, std::int32_t arrayIndex);
    // Removes every element the predicate accepts (the element moved into a freed position is
    // examined in turn).
    void RemoveWhere(Predicate match);
    // Sorts by the comparison (equal elements may change places) and maps every element again.
    void SortBy(Comparison comparison);
    // Refused: NotSupportedException.
    void Insert(std::int32_t index, Kestro::Object* element);
    // Refused: NotImplementedException.
    Kestro::Object* GetEnumerator();
};
} // namespace UI
} // namespace OrvexEngine
