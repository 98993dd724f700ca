#include "Platform/Kestro/Collections.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/String.h"

#include <cstring>
#include <ctime>

namespace Kestro
{
bool KeysEqual(Object* a, Object* b)
{
    if (a == b)
        return true;
    if (a == nullptr || b == nullptr || a->GetClass() != b->GetClass())
        return false;
    Class* klass = a->GetClass();
    if (klass == ClassOf<String*>())
        return static_cast<String*>(a)->ToUTF8() == static_cast<String*>(b)->ToUTF8();
    if (klass->IsValueType())
        return klass->GetValueSize() > 0 && std::memcmp(Unbox(a), Unbox(b), size_t(klass->GetValueSize())) == 0;
    return false;
}

Hashtable* Hashtable::New()
{
    Hashtable* table = static_cast<Hashtable*>(Object::New(ClassOf<Hashtable*>()));
    table->Ctor();
    return table;
}

void Hashtable::Ctor()
{
    m_Keys = ListRef<Object*>::New();
    m_Values = ListRef<Object*>::New();
}

std::int32_t Hashtable::IndexOfKey(Object* key) const
{
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (KeysEqual(m_Keys.GetAt(i), key))
            return i;
    }
    return -1;
}

void Hashtable::Add(Object* key, Object* value)
{
    if (key == nullptr)
        Raise<ArgumentNullException>("key");
    if (IndexOfKey(key) >= 0)
        Raise<ArgumentException>("An item with the same key has already been added.");
    m_Keys.Add(key);
    m_Values.Add(value);
}

std::int32_t Hashtable::get_Count() const
{
    return m_Keys.Count();
}

Object* Hashtable::get_Item(Object* key) const
{
    const std::int32_t index = key != nullptr ? IndexOfKey(key) : -1;
    return index >= 0 ? m_Values.GetAt(index) : nullptr;
}

bool Hashtable::ContainsKey(Object* key) const
{
    return key != nullptr && IndexOfKey(key) >= 0;
}

ArrayList* ArrayList::New()
{
    ArrayList* list = static_cast<ArrayList*>(Object::New(ClassOf<ArrayList*>()));
    list->Ctor();
    return list;
}

void ArrayList::Ctor()
{
    m_Items = ListRef<Object*>::New();
}

std::int32_t ArrayList::Add(Object* value)
{
    m_Items.Add(value);
    return m_Items.Count() - 1;
}

std::int32_t ArrayList::get_Count() const
{
    return m_Items.Count();
}

Object* ArrayList::get_Item(std::int32_t index) const
{
    return m_Items.GetAt(index);
}

DateTime DateTime::ToUniversalTime() const
{
    if (m_Kind == DateTimeKind::Utc)
        return *this;
    // The offset of the local zone at that time, taken as if the ticks were universal (the
    // difference matters only within an hour of a change of offset).
    const std::int64_t seconds = (m_Ticks - kUnixEpochTicks) / kTicksPerSecond;
    const std::time_t when = std::time_t(seconds);
    std::tm local = {};
    long offset = 0;
    if (localtime_r(&when, &local) != nullptr)
        offset = local.tm_gmtoff;
    std::int64_t ticks = m_Ticks - std::int64_t(offset) * kTicksPerSecond;
    if (ticks < 0)
        ticks = 0;
    if (ticks > kMaxTicks)
        ticks = kMaxTicks;
    return DateTime{ticks, DateTimeKind::Utc};
}

KESTRO_CLASS(IDictionary, void, kCoreLibraryName, "System.Collections", "IDictionary") {}
KESTRO_CLASS(IList, void, kCoreLibraryName, "System.Collections", "IList") {}

KESTRO_CLASS(Hashtable, Object, kCoreLibraryName, "System.Collections", "Hashtable")
{
    c.Flags(kClassPublic | kClassSerializable);
    c.Implements<IDictionary>();
    c.Field("keys", &Hashtable::m_Keys, kFieldPrivate);
    c.Field("values", &Hashtable::m_Values, kFieldPrivate);
    c.Constructor<&Hashtable::Ctor>();
    c.Method<&Hashtable::Add>("Add");
    c.Method<&Hashtable::get_Count>("get_Count");
    c.Method<&Hashtable::get_Item>("get_Item");
    c.Method<&Hashtable::ContainsKey>("ContainsKey");
}

KESTRO_CLASS(ArrayList, Object, kCoreLibraryName, "System.Collections", "ArrayList")
{
    c.Flags(kClassPublic | kClassSerializable);
    c.Implements<IList>();
    c.Field("_items", &ArrayList::m_Items, kFieldPrivate);
    c.Constructor<&ArrayList::Ctor>();
    c.Method<&ArrayList::Add>("Add");
    c.Method<&ArrayList::get_Count>("get_Count");
    c.Method<&ArrayList::get_Item>("get_Item");
}

KESTRO_CLASS(DateTimeKind, void, kCoreLibraryName, "System", "DateTimeKind") {}

KESTRO_CLASS(DateTime, void, kCoreLibraryName, "System", "DateTime")
{
    c.Field("ticks", &DateTime::m_Ticks, kFieldPrivate);
    c.Field("kind", &DateTime::m_Kind, kFieldPrivate);
    c.Method<&DateTime::get_Ticks>("get_Ticks");
    c.Method<&DateTime::get_Kind>("get_Kind");
    c.Method<&DateTime::ToUniversalTime>("ToUniversalTime");
}
} // namespace Kestro
