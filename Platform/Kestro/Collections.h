#pragma once
// The core library's non-generic collections and the date-time value: System.Collections.IDictionary
// and IList (interfaces), Hashtable (keys and values in insertion order; keys compare by value for
// strings and boxed values, by identity otherwise), ArrayList, and System.DateTime (ticks of 100 ns
// from 0001-01-01 00:00:00 and a kind). Script code and the engine's bridges hand dictionaries and
// lists of any element through them.
//   Kestro::Hashtable* table = Kestro::Hashtable::New();
//   table->Add(Kestro::String::New("level"), Kestro::BoxInt32(3));

#include "Platform/Kestro/List.h"

namespace Kestro
{
struct IDictionary : Interface
{};
struct IList : Interface
{};

struct Hashtable : Object
{
    ListRef<Object*> m_Keys;
    ListRef<Object*> m_Values;

    static Hashtable* New();
    void Ctor();
    // Raises ArgumentNullException for a null key and ArgumentException for a key already present.
    void Add(Object* key, Object* value);
    std::int32_t get_Count() const;
    // The value of the key, or null.
    Object* get_Item(Object* key) const;
    bool ContainsKey(Object* key) const;
    Object* KeyAt(std::int32_t index) const { return m_Keys.GetAt(index); }
    Object* ValueAt(std::int32_t index) const { return m_Values.GetAt(index); }

private:
    std::int32_t IndexOfKey(Object* key) const;
};

struct ArrayList : Object
{
    ListRef<Object*> m_Items;

    static ArrayList* New();
    void Ctor();
    // Answers the new element's index.
    std::int32_t Add(Object* value);
    std::int32_t get_Count() const;
    // Raises ArgumentOutOfRangeException outside [0, count).
    Object* get_Item(std::int32_t index) const;
};

// Whether two keys are equal: the same object, strings of the same text, or boxed values of one
// class with the same bytes.
bool KeysEqual(Object* a, Object* b);

enum class DateTimeKind : std::int32_t
{
    Unspecified = 0,
    Utc = 1,
    Local = 2,
};

struct DateTime
{
    std::int64_t m_Ticks;
    DateTimeKind m_Kind;

    static constexpr std::int64_t kTicksPerSecond = 10000000;
    // 1970-01-01 00:00:00 in ticks.
    static constexpr std::int64_t kUnixEpochTicks = 621355968000000000;
    static constexpr std::int64_t kMaxTicks = 3155378975999999999;

    std::int64_t get_Ticks() const { return m_Ticks; }
    DateTimeKind get_Kind() const { return m_Kind; }
    // A local or unspecified time moved by the offset of the system's time zone at that instant;
    // a universal time unchanged.
    DateTime ToUniversalTime() const;
};
} // namespace Kestro
