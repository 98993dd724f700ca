#pragma once
// Property-list values: the tree of dictionaries, arrays, strings, byte data, dates and numbers that
// the platform hands over for a notification's user info and a remote notification's payload.
// Numbers keep the type code they were made with ('c' boolean, 'i' 32-bit integer, 'q' 64-bit
// integer, 'f' float, 'd' double). Dictionary keys are values too (the platform allows any), kept
// in insertion order; dates are seconds since 2001-01-01 00:00:00 UTC.
//
//   PropertyList payload = PropertyList::Dictionary();
//   payload.Set("aps", PropertyList::Dictionary()).Set("alert", PropertyList::String("Tile ready"));
//   const PropertyList* aps = payload.Find("aps");
//
// A payload read from outside (a file, a test) comes through ReadPropertyListJSON, which bounds
// the text, the nesting and the element counts before it builds anything.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class PropertyList
{
public:
    enum Kind
    {
        kNull,
        kDictionary,
        kArray,
        kString,
        kData,
        kDate,
        kNumber,
    };

    PropertyList() = default;
    static PropertyList Dictionary();
    static PropertyList Array();
    static PropertyList String(std::string text);
    static PropertyList Data(std::vector<std::uint8_t> bytes);
    static PropertyList Date(double secondsSince2001);
    static PropertyList Boolean(bool value);
    static PropertyList Int32(std::int32_t value);
    static PropertyList Int64(std::int64_t value);
    static PropertyList Float(float value);
    static PropertyList Double(double value);

    Kind GetKind() const { return m_Kind; }
    bool Is(Kind kind) const { return m_Kind == kind; }

    // Strings.
    const std::string& GetText() const { return m_Text; }
    // Data.
    const std::vector<std::uint8_t>& GetBytes() const { return m_Bytes; }
    // Dates.
    double GetSecondsSince2001() const { return m_Real; }
    // Numbers: the type code, and the value read as each kind (as the platform's accessors do).
    char GetNumberType() const { return m_NumberType; }
    bool BoolValue() const;
    std::int32_t Int32Value() const;
    std::int64_t Int64Value() const;
    double DoubleValue() const;

    // Dictionaries: the entries in insertion order; Set replaces the value of an equal string key.
    typedef std::vector<std::pair<PropertyList, PropertyList>> Entries;
    const Entries& GetEntries() const { return m_Entries; }
    PropertyList& Set(const std::string& key, PropertyList value);
    void Add(PropertyList key, PropertyList value);
    // The value of the string key, or null.
    const PropertyList* Find(const std::string& key) const;

    // Arrays.
    const std::vector<PropertyList>& GetItems() const { return m_Items; }
    PropertyList& Append(PropertyList value);

    bool operator==(const PropertyList& other) const;
    bool operator!=(const PropertyList& other) const { return !(*this == other); }

private:
    Kind m_Kind = kNull;
    char m_NumberType = 0;
    std::int64_t m_Integer = 0;
    double m_Real = 0.0;
    std::string m_Text;
    std::vector<std::uint8_t> m_Bytes;
    Entries m_Entries;
    std::vector<PropertyList> m_Items;
};

// The bounds of a property list read from outside.
struct PropertyListLimits
{
    size_t maxBytes = 64 * 1024;
    int maxDepth = 16;
    // Elements of all arrays and entries of all dictionaries together.
    size_t maxElements = 4096;
};

// Reads a JSON text into a property list: objects become dictionaries (string keys), arrays
// arrays, strings strings, true/false boolean numbers, integers 32-bit numbers when they fit and
// 64-bit ones otherwise, other numbers doubles; null is dropped from its container. False, with a
// sentence in the error, for a text that is not JSON or passes a limit; the result is then empty.
bool ReadPropertyListJSON(const char* text, size_t length, PropertyList& result, std::string& error,
                          const PropertyListLimits& limits = PropertyListLimits());
