/*
 * Keeps a dense list of object references beside a hash map from each reference to its list
 * position, so that membership, lookup and removal need no scan of the list. Each change to the
 * list is paired with a change to the map, and the invariant is that the map gives i for the
 * element at position i. Removal fills the gap with the last element, so just one other position
 * has to be mapped again. The class blocks at the end register both types with the script runtime.
 */
#include "Scripts/UI/EventSystems/IndexedList.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/UI/EventSystems/ListSorting.h"
#include "Scripts/UI/EventSystems/UIImage.h"

#include <cstdint>

namespace OrvexEngine
{
namespace UI
{
namespace
{
// The slot count must be a power of two, because FindSlot and Remove use length minus one as a bit
// mask; Grow keeps this by doubling.
constexpr std::int32_t kInitialMapSlots = 16;

std::uint32_t HashOfReference(Kestro::Object* key)
{
    // Objects never move; the low bits are alignment.
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key)) >> 4;
    // The upper half of the product is returned because FindSlot keeps only the low bits of the
    // result, and there the address bits are well mixed.
    return static_cast<std::uint32_t>((bits * 0x9E3779B97F4A7C15ull) >> 32);
}
} // namespace

// Keys and values are parallel arrays: slot i of one belongs to slot i of the other. A null key
// marks an empty slot, which is why null can't be stored as a key.
ReferenceIndexMap* ReferenceIndexMap::New()
{
    auto* map = static_cast<ReferenceIndexMap*>(Kestro::Object::New(Kestro::ClassOf<ReferenceIndexMap*>()));
    map->m_Keys = Kestro::ArrayRef<Kestro::Object*>::New(kInitialMapSlots);
    map->m_Values = Kestro::ArrayRef<std::int32_t>::New(kInitialMapSlots);
    map->m_Count = 0;
    return map;
}

// The slot holding the key, or the empty slot where it would go.
std::int32_t ReferenceIndexMap::FindSlot(Kestro::Object* key)
{
    const std::int32_t mask = m_Keys.Length() - 1;
    // With 16 slots the mask is 15, so a hash of 37 starts at slot 5. The probe then steps by one
    // and wraps from 15 to 0 until it meets the key or an empty slot.
    std::int32_t slot = static_cast<std::int32_t>(HashOfReference(key) & static_cast<std::uint32_t>(mask));
    for (;;)
    {
        Kestro::Object* held = m_Keys.GetAt(slot);
        if (held == nullptr || held == key)
            return slot;
        slot = (slot + 1) & mask;
    }
}

void ReferenceIndexMap::Grow()
{
    Kestro::ArrayRef<Kestro::Object*> keys = m_Keys;
    Kestro::ArrayRef<std::int32_t> values = m_Values;
    // The new arrays must be in place before the loop, since FindSlot probes m_Keys. A key's home
    // depends on the array length, so each key is placed afresh; m_Count does not change.
    m_Keys = Kestro::ArrayRef<Kestro::Object*>::New(keys.Length() * 2);
    m_Values = Kestro::ArrayRef<std::int32_t>::New(keys.Length() * 2);
    for (std::int32_t i = 0; i < keys.Length(); ++i)
    {
        if (keys.GetAt(i) == nullptr)
            continue;
        const std::int32_t slot = FindSlot(keys.GetAt(i));
        m_Keys.SetAt(slot, keys.GetAt(i));
        m_Values.SetAt(slot, values.GetAt(i));
    }
}

void ReferenceIndexMap::Add(Kestro::Object* key, std::int32_t value)
{
    if (key == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("key");
    // Set alone would quietly replace the value of a key that is already there.
    if (m_Keys.GetAt(FindSlot(key)) == key)
        Kestro::Raise<Kestro::ArgumentException>("An item with the same key has already been added.");
    Set(key, value);
}

// With 16 slots the eighth key still fits (8 * 2 = 16), while the ninth gives 18 and doubles the
// arrays to 32 first. The slot is looked up after that step because growing moves the keys.
void ReferenceIndexMap::Set(Kestro::Object* key, std::int32_t value)
{
    if (key == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("key");
    // At most half full, so that probes stay short and always end.
    if ((m_Count + 1) * 2 > m_Keys.Length())
        Grow();
    const std::int32_t slot = FindSlot(key);
    if (m_Keys.GetAt(slot) == nullptr)
    {
        m_Keys.SetAt(slot, key);
        ++m_Count;
    }
    m_Values.SetAt(slot, value);
}

// On a miss the value argument is left untouched, so callers must go by the result.
bool ReferenceIndexMap::TryGetValue(Kestro::Object* key, std::int32_t& value)
{
    if (key == nullptr)
        return false;
    const std::int32_t slot = FindSlot(key);
    if (m_Keys.GetAt(slot) != key)
        return false;
    value = m_Values.GetAt(slot);
    return true;
}

bool ReferenceIndexMap::Remove(Kestro::Object* key)
{
    if (key == nullptr)
        return false;
    const std::int32_t mask = m_Keys.Length() - 1;
    std::int32_t hole = FindSlot(key);
    if (m_Keys.GetAt(hole) != key)
        return false;
    // Emptying the slot alone would end later probes too early and hide keys that had been pushed
    // past it, hence the shifting below.
    m_Keys.SetAt(hole, nullptr);
    --m_Count;
    // Shift later members of the probe run back so that every lookup still reaches its key.
    for (std::int32_t slot = (hole + 1) & mask; m_Keys.GetAt(slot) != nullptr; slot = (slot + 1) & mask)
    {
        // Example with 16 slots, the hole at 14 and a member at slot 1: a home of 15 or 0 lies
        // after the hole, so the member stays; a home of 14 means its probe would stop at the
        // hole, so it moves there and slot 1 becomes the new hole.
        const std::int32_t home =
            static_cast<std::int32_t>(HashOfReference(m_Keys.GetAt(slot)) & static_cast<std::uint32_t>(mask));
        // The member stays when its home lies cyclically in (hole, slot].
        const bool stays = hole <= slot ? (hole < home && home <= slot) : (hole < home || home <= slot);
        if (stays)
            continue;
        m_Keys.SetAt(hole, m_Keys.GetAt(slot));
        m_Values.SetAt(hole, m_Values.GetAt(slot));
        m_Keys.SetAt(slot, nullptr);
        hole = slot;
    }
    return true;
}

void ReferenceIndexMap::Clear()
{
    // Old values may remain, as a value is read only after its key has matched. The arrays keep
    // their grown size.
    for (std::int32_t i = 0; i < m_Keys.Length(); ++i)
        m_Keys.SetAt(i, nullptr);
    m_Count = 0;
}

void IndexedList::Ctor()
{
    m_List = Kestro::ListRef<Kestro::Object*>::New();
    m_Map = ReferenceIndexMap::New();
}

IndexedList* IndexedList::New()
{
    auto* list = static_cast<IndexedList*>(Kestro::Object::New(Kestro::ClassOf<IndexedList*>()));
    list->Ctor();
    return list;
}

void IndexedList::Add(Kestro::Object* element)
{
    // The map goes first: it raises on a null or duplicate element before the list has changed.
    // The count before appending is the new element's position.
    m_Map->Add(element, m_List.Count());
    m_List.Add(element);
}

bool IndexedList::AddIfAbsent(Kestro::Object* element)
{
    // Null is never contained, so it goes on to Add and raises there.
    if (Contains(element))
        return false;
    Add(element);
    return true;
}

bool IndexedList::Remove(Kestro::Object* element)
{
    std::int32_t index = -1;
    if (!m_Map->TryGetValue(element, index))
        return false;
    RemoveAt(index);
    return true;
}

void IndexedList::RemoveAt(std::int32_t index)
{
    Kestro::Object* element = m_List.GetAt(index);
    m_Map->Remove(element);
    const std::int32_t last = m_List.Count() - 1;
    // Removing position 1 from [A, B, C, D] gives [A, D, C], with D mapped to 1. When the element
    // is itself the last, this step must be skipped, or Set would map the removed element again.
    if (index != last)
    {
        Kestro::Object* moved = m_List.GetAt(last);
        m_List.SetAt(index, moved);
        m_Map->Set(moved, index);
    }
    m_List.RemoveAt(last);
}

void IndexedList::Clear()
{
    m_List.Clear();
    m_Map->Clear();
}

bool IndexedList::Contains(Kestro::Object* element)
{
    std::int32_t index = -1;
    return m_Map->TryGetValue(element, index);
}

std::int32_t IndexedList::IndexOf(Kestro::Object* element)
{
    std::int32_t index = -1;
    return m_Map->TryGetValue(element, index) ? index : -1;
}

void IndexedList::set_Item(std::int32_t index, Kestro::Object* element)
{
    Kestro::Object* old = m_List.GetAt(index);
    // The old mapping goes before the new one is set, so storing the same element again at its own
    // position leaves it mapped.
    m_Map->Remove(old);
    m_List.SetAt(index, element);
    m_Map->Set(element, index);
}

void IndexedList::CopyTo(Kestro::ArrayRef<Kestro::Object*> array, std::int32_t arrayIndex)
{
    if (!array)
        Kestro::Raise<Kestro::ArgumentNullException>("array");
    // The subtraction avoids an overflowing sum. With 3 elements and an array of 5, the start may
    // be 0 to 2; with an array of 2 the limit is -1 and any start is refused.
    if (arrayIndex < 0 || arrayIndex > array.Length() - m_List.Count())
        Kestro::Raise<Kestro::ArgumentException>(
            "Destination array was not long enough. Check destIndex and length, and the array's lower bounds.");
    for (std::int32_t i = 0; i < m_List.Count(); ++i)
        array.SetAt(arrayIndex + i, m_List.GetAt(i));
}

void IndexedList::RemoveWhere(Predicate match)
{
    std::int32_t i = 0;
    while (i < m_List.Count())
    {
        // The index stays put after a removal because the last element now stands there. In [A, B,
        // C], removing A puts C at 0, and C is tested next.
        Kestro::Object* element = m_List.GetAt(i);
        if (match(element))
            Remove(element);
        else
            ++i;
    }
}

void IndexedList::SortBy(Comparison comparison)
{
    ListSorting::SortList(m_List, [&](Kestro::Object* a, Kestro::Object* b) { return comparison(a, b); });
    // Sorting moves elements behind the map's back, so each position is written again; the keys
    // themselves stay the same.
    for (std::int32_t i = 0; i < m_List.Count(); ++i)
        m_Map->Set(m_List.GetAt(i), i);
}

void IndexedList::Insert(std::int32_t, Kestro::Object*)
{
    Kestro::Raise<Kestro::NotSupportedException>(
        "An indexed list keeps no order: inserting at a position is not supported. Use Add.");
}

Kestro::Object* IndexedList::GetEnumerator()
{
    Kestro::Raise<Kestro::NotImplementedException>("An indexed list is not enumerated: walk its elements by position.");
}
} // namespace UI
} // namespace OrvexEngine

KESTRO_CLASS(OrvexEngine::UI::ReferenceIndexMap, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "ReferenceIndexMap")
{
    using OrvexEngine::UI::ReferenceIndexMap;
    c.Field("m_Keys", &ReferenceIndexMap::m_Keys, Kestro::kFieldPrivate);
    c.Field("m_Values", &ReferenceIndexMap::m_Values, Kestro::kFieldPrivate);
    c.Field("m_Count", &ReferenceIndexMap::m_Count, Kestro::kFieldPrivate);
    c.Method<&ReferenceIndexMap::get_Count>("get_Count");
}

KESTRO_CLASS(OrvexEngine::UI::IndexedList, Kestro::Object, OrvexEngine::EventSystems::kUIImage,
             OrvexEngine::UI::kUINamespace, "IndexedList")
{
    using OrvexEngine::UI::IndexedList;
    c.Field("m_List", &IndexedList::m_List, Kestro::kFieldPrivate);
    c.Field("m_Map", &IndexedList::m_Map, Kestro::kFieldPrivate);
    c.Constructor<&IndexedList::Ctor>();
    c.Method<&IndexedList::Add>("Add");
    c.Method<&IndexedList::AddIfAbsent>("AddIfAbsent");
    c.Method<&IndexedList::Remove>("Remove");
    c.Method<&IndexedList::RemoveAt>("RemoveAt");
    c.Method<&IndexedList::Clear>("Clear");
    c.Method<&IndexedList::Contains>("Contains");
    c.Method<&IndexedList::IndexOf>("IndexOf");
    c.Method<&IndexedList::get_Count>("get_Count");
    c.Method<&IndexedList::get_IsReadOnly>("get_IsReadOnly");
    c.Method<&IndexedList::get_Item>("get_Item");
    c.Method<&IndexedList::set_Item>("set_Item");
    c.Method<&IndexedList::CopyTo>("CopyTo");
    c.Method<&IndexedList::RemoveWhere>("RemoveWhere");
    // Scripts see SortBy under the name "Sort".
    c.Method<&IndexedList::SortBy>("Sort");
    c.Method<&IndexedList::Insert>("Insert");
    c.Method<&IndexedList::GetEnumerator>("GetEnumerator");
}
