#pragma once
// How each value kind is serialized, for every transfer backend. A transfer routine calls
//   transfer.Transfer(value, "m_Name", metaFlags);
// and the backend asks SerializeTraits<T> for the value's type name (the type-tree node's type),
// whether it is a basic fixed-size value, whether it may hold object references (the reference
// remapper skips values that cannot), meta flags the type always carries, and how its parts are
// transferred. Classes and structs with a member
//   static const char* GetTypeString();
//   template<typename TransferFunction> void Transfer(TransferFunction& transfer);
// need no traits of their own. Containers are transferred as arrays of their elements; maps and
// sets go through an array of their elements.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Objects/Serialize/TransferFlags.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct SerializeTraitsBase
{
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr UInt32 GetMetaFlags() { return 0; }
    // The fewest bytes a stored value takes: the readers check element counts from data with it.
    static constexpr size_t GetMinimumStoredSize() { return 1; }
};

template<typename T, typename Enable = void>
struct SerializeTraits : SerializeTraitsBase
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
};

// Fixed-size values of 1, 2, 4 or 8 bytes.
template<typename T>
struct SerializeTraitsBasic : SerializeTraitsBase
{
    static constexpr bool IsBasicType() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return sizeof(T); }
    template<typename TransferFunction>
    static void Transfer(T& data, TransferFunction& transfer)
    {
        transfer.TransferBasicData(data);
    }
};

#define ORVEX_BASIC_SERIALIZE_TRAITS(Type, TypeName)            \
    template<>                                                  \
    struct SerializeTraits<Type> : SerializeTraitsBasic<Type>   \
    {                                                           \
        static const char* GetTypeString() { return TypeName; } \
    };

ORVEX_BASIC_SERIALIZE_TRAITS(bool, "bool")
ORVEX_BASIC_SERIALIZE_TRAITS(char, "char")
ORVEX_BASIC_SERIALIZE_TRAITS(SInt8, "SInt8")
ORVEX_BASIC_SERIALIZE_TRAITS(UInt8, "UInt8")
ORVEX_BASIC_SERIALIZE_TRAITS(SInt16, "SInt16")
ORVEX_BASIC_SERIALIZE_TRAITS(UInt16, "UInt16")
ORVEX_BASIC_SERIALIZE_TRAITS(SInt32, "int")
ORVEX_BASIC_SERIALIZE_TRAITS(UInt32, "unsigned int")
ORVEX_BASIC_SERIALIZE_TRAITS(SInt64, "SInt64")
ORVEX_BASIC_SERIALIZE_TRAITS(UInt64, "UInt64")
ORVEX_BASIC_SERIALIZE_TRAITS(float, "float")
ORVEX_BASIC_SERIALIZE_TRAITS(double, "double")
#undef ORVEX_BASIC_SERIALIZE_TRAITS

// Contiguous sequences (size, resize, data): a "vector" node holding the "Array".
template<typename Container>
struct SerializeTraitsSequence : SerializeTraitsBase
{
    typedef typename Container::value_type value_type;
    static constexpr bool MightContainPPtr() { return SerializeTraits<value_type>::MightContainPPtr(); }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return "vector"; }
    template<typename TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data);
    }
};

template<typename T>
struct SerializeTraits<dynamic_array<T>> : SerializeTraitsSequence<dynamic_array<T>>
{
};

template<typename T, typename Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : SerializeTraitsSequence<std::vector<T, Allocator>>
{
    static_assert(!std::is_same_v<T, bool>, "std::vector<bool> is not contiguous");
};

// Strings: a "string" node holding an "Array" of "char", padded to a multiple of 4 after it.
template<typename Traits, typename Allocator>
struct SerializeTraits<std::basic_string<char, Traits, Allocator>> : SerializeTraitsBase
{
    typedef std::basic_string<char, Traits, Allocator> value_type;
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    static const char* GetTypeString() { return "string"; }
    template<typename TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kHiddenPartMetaFlag);
        transfer.Align();
    }
};

template<typename First, typename Second>
struct SerializeTraits<std::pair<First, Second>> : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<First>::MightContainPPtr() || SerializeTraits<Second>::MightContainPPtr();
    }
    static constexpr size_t GetMinimumStoredSize()
    {
        return SerializeTraits<First>::GetMinimumStoredSize() + SerializeTraits<Second>::GetMinimumStoredSize();
    }
    static const char* GetTypeString() { return "pair"; }
    template<typename TransferFunction>
    static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.first, "first");
        transfer.Transfer(data.second, "second");
    }
};

// Ordered containers travel as an array of their elements: the elements are copied out before
// they are written or visited and put back after a read (or a remap that writes back).
template<typename Container, typename Element>
struct SerializeTraitsAssociative : SerializeTraitsBase
{
    static constexpr bool MightContainPPtr() { return SerializeTraits<Element>::MightContainPPtr(); }
    static constexpr size_t GetMinimumStoredSize() { return 4; }
    template<typename TransferFunction>
    static void Transfer(Container& data, TransferFunction& transfer)
    {
        dynamic_array<Element> elements(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            elements.reserve(data.size());
            for (const auto& element : data)
                elements.push_back(Element(element));
        }
        transfer.TransferSTLStyleArray(elements);
        bool storeBack = TransferFunction::IsReading();
        if constexpr (TransferFunction::IsRemapping())
            storeBack = transfer.IsWritingBack();
        if (storeBack)
        {
            data.clear();
            for (Element& element : elements)
                data.insert(std::move(element));
        }
    }
};

template<typename Key, typename Value, typename Compare, typename Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : SerializeTraitsAssociative<std::map<Key, Value, Compare, Allocator>, std::pair<Key, Value>>
{
    static const char* GetTypeString() { return "map"; }
};

// Equal keys keep their stored order.
template<typename Key, typename Value, typename Compare, typename Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : SerializeTraitsAssociative<std::multimap<Key, Value, Compare, Allocator>, std::pair<Key, Value>>
{
    static const char* GetTypeString() { return "map"; }
};

template<typename Key, typename Compare, typename Allocator>
struct SerializeTraits<std::set<Key, Compare, Allocator>>
    : SerializeTraitsAssociative<std::set<Key, Compare, Allocator>, Key>
{
    static const char* GetTypeString() { return "set"; }
};
