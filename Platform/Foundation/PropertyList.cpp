/*
 * Builds, queries and compares property-list values, and parses JSON text into them. A value is a
 * tagged record: m_Kind says what it holds, and for numbers m_NumberType says whether m_Integer or
 * m_Real is the one to read. ReadPropertyListJSON checks the length and runs a recursive-descent
 * JSONReader, which makes its values through the same factories, Set and Append that other callers
 * use. One cursor, one element count and one error text are shared by the whole parse, and the
 * first failure ends it.
 */
#include "Platform/Foundation/PropertyList.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

PropertyList PropertyList::Dictionary()
{
    PropertyList value;
    value.m_Kind = kDictionary;
    return value;
}

PropertyList PropertyList::Array()
{
    PropertyList value;
    value.m_Kind = kArray;
    return value;
}

PropertyList PropertyList::String(std::string text)
{
    PropertyList value;
    value.m_Kind = kString;
    value.m_Text = std::move(text);
    return value;
}

PropertyList PropertyList::Data(std::vector<std::uint8_t> bytes)
{
    PropertyList value;
    value.m_Kind = kData;
    value.m_Bytes = std::move(bytes);
    return value;
}

PropertyList PropertyList::Date(double secondsSince2001)
{
    PropertyList value;
    value.m_Kind = kDate;
    value.m_Real = secondsSince2001;
    return value;
}

// A boolean is a number of type 'c', so the number accessors work on it, yet it does not compare
// equal to Int32(1).
PropertyList PropertyList::Boolean(bool flag)
{
    PropertyList value;
    value.m_Kind = kNumber;
    value.m_NumberType = 'c';
    value.m_Integer = flag ? 1 : 0;
    value.m_Real = value.m_Integer;
    return value;
}

PropertyList PropertyList::Int32(std::int32_t number)
{
    PropertyList value;
    value.m_Kind = kNumber;
    value.m_NumberType = 'i';
    value.m_Integer = number;
    value.m_Real = number;
    return value;
}

PropertyList PropertyList::Int64(std::int64_t number)
{
    PropertyList value;
    value.m_Kind = kNumber;
    value.m_NumberType = 'q';
    value.m_Integer = number;
    // A double holds integers exactly only up to 2^53: 9007199254740993 becomes 9007199254740992
    // here, while m_Integer keeps the exact number.
    value.m_Real = double(number);
    return value;
}

PropertyList PropertyList::Float(float number)
{
    PropertyList value;
    value.m_Kind = kNumber;
    value.m_NumberType = 'f';
    // Widening keeps the float's rounding, so Float(0.1f) holds about 0.100000001, not the double
    // 0.1.
    value.m_Real = number;
    return value;
}

PropertyList PropertyList::Double(double number)
{
    PropertyList value;
    value.m_Kind = kNumber;
    value.m_NumberType = 'd';
    value.m_Real = number;
    return value;
}

namespace PropertyListDetail
{
bool IsReal(char type)
{
    return type == 'f' || type == 'd';
}

// A real's integer value as the platform gives it: truncated, held to the type's range (NaN 0).
template<typename T>
T Truncated(double real)
{
    // NaN compares false with both limits and would reach the cast, which is undefined for it.
    if (std::isnan(real))
        return 0;
    if (real <= double(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    // The largest int64 rounds up to 2^63 as a double. Comparing with >= therefore catches 2^63
    // itself, which the cast could not represent. For int32, 3e9 gives 2147483647 and -2.7 falls
    // through to -2.
    if (real >= double(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return T(real);
}
} // namespace PropertyListDetail

bool PropertyList::BoolValue() const
{
    // Reals are tested without truncation, so 0.5 is true although its Int32Value is 0.
    return PropertyListDetail::IsReal(m_NumberType) ? m_Real != 0.0 : m_Integer != 0;
}

std::int32_t PropertyList::Int32Value() const
{
    if (PropertyListDetail::IsReal(m_NumberType))
        return PropertyListDetail::Truncated<std::int32_t>(m_Real);
    // Integers keep their low 32 bits instead of being held to the range as reals are: 4294967301,
    // which is 2^32 + 5, gives 5.
    return std::int32_t(std::uint32_t(std::uint64_t(m_Integer)));
}

std::int64_t PropertyList::Int64Value() const
{
    if (PropertyListDetail::IsReal(m_NumberType))
        return PropertyListDetail::Truncated<std::int64_t>(m_Real);
    return m_Integer;
}

double PropertyList::DoubleValue() const
{
    return PropertyListDetail::IsReal(m_NumberType) ? m_Real : double(m_Integer);
}

// Replaces the value of the first entry whose key is this string, leaving the entry in its place,
// or appends a new one. The search is linear and passes over keys that are not strings. The
// reference returned is to the stored value, not to the argument.
PropertyList& PropertyList::Set(const std::string& key, PropertyList value)
{
    for (auto& entry : m_Entries)
    {
        if (entry.first.Is(kString) && entry.first.m_Text == key)
        {
            entry.second = std::move(value);
            return entry.second;
        }
    }
    m_Entries.emplace_back(String(key), std::move(value));
    return m_Entries.back().second;
}

// Appends without looking for an equal key and takes keys of any kind. If a string key is added
// twice, Find and Set see the first entry.
void PropertyList::Add(PropertyList key, PropertyList value)
{
    m_Entries.emplace_back(std::move(key), std::move(value));
}

// The pointer is into this dictionary's own storage, so it must not outlive the dictionary. Null
// means no such string key.
const PropertyList* PropertyList::Find(const std::string& key) const
{
    for (const auto& entry : m_Entries)
    {
        if (entry.first.Is(kString) && entry.first.m_Text == key)
            return &entry.second;
    }
    return nullptr;
}

PropertyList& PropertyList::Append(PropertyList value)
{
    m_Items.push_back(std::move(value));
    return m_Items.back();
}

// Number types count, so Int32(1) and Int64(1) differ, and so does the order of entries and items.
// Two NaNs are taken as equal, which plain == would deny, so that a copy of a NaN value equals its
// source.
bool PropertyList::operator==(const PropertyList& other) const
{
    return m_Kind == other.m_Kind && m_NumberType == other.m_NumberType && m_Integer == other.m_Integer &&
           (m_Real == other.m_Real || (std::isnan(m_Real) && std::isnan(other.m_Real))) && m_Text == other.m_Text &&
           m_Bytes == other.m_Bytes && m_Entries == other.m_Entries && m_Items == other.m_Items;
}

namespace PropertyListDetail
{
// Walks the text once from m_At to m_End. Each reading method leaves the cursor just behind what
// it accepted; after a false answer the reader is finished and Error tells why.
class JSONReader
{
public:
    // Only references and pointers are kept, so the text and the limits must outlive the reader.
    // The text needs no terminating zero.
    JSONReader(const char* text, size_t length, const PropertyListLimits& limits)
        : m_At(text), m_End(text + length), m_Limits(limits)
    {
    }

    bool ReadDocument(PropertyList& result)
    {
        bool present = false;
        if (!ReadValue(result, 0, present))
            return false;
        SkipSpace();
        // Values stop at their own last character, so leftovers such as the second 1 in "1 1" are
        // caught here.
        if (m_At != m_End)
            return Fail("The payload has text after its value.");
        if (!present)
            return Fail("The payload is null.");
        return true;
    }

    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const char* message)
    {
        // The first message is the most exact one, so a later one does not replace it. The false
        // result lets callers write return Fail(...).
        if (m_Error.empty())
            m_Error = message;
        return false;
    }

    void SkipSpace()
    {
        while (m_At != m_End && (*m_At == ' ' || *m_At == '\t' || *m_At == '\n' || *m_At == '\r'))
            ++m_At;
    }

    // Moves the cursor only on a full match. It does not look at what follows: in "truex" the word
    // is accepted and the x fails in the caller.
    bool Literal(const char* word)
    {
        const char* at = m_At;
        for (; *word != '\0'; ++word, ++at)
        {
            if (at == m_End || *at != *word)
                return false;
        }
        m_At = at;
        return true;
    }

    // Counts array items and dictionary entries of all levels together, dropped nulls included.
    // With maxElements 2, [1,2] passes and [1,2,3] fails after its third item.
    bool CountElement()
    {
        if (++m_Elements > m_Limits.maxElements)
            return Fail("The payload has too many elements.");
        return true;
    }

    // present: false for a JSON null, which the caller drops.
    bool ReadValue(PropertyList& value, int depth, bool& present)
    {
        SkipSpace();
        present = true;
        if (m_At == m_End)
            return Fail("The payload ends before a value.");
        switch (*m_At)
        {
            // An outermost container has depth 1. With maxDepth 2, [[1]] is read and [[[1]]] is
            // refused, which also bounds the recursion of these methods.
            case '{': return ReadObject(value, depth + 1);
            case '[': return ReadArray(value, depth + 1);
            case '"':
            {
                std::string text;
                if (!ReadString(text))
                    return false;
                value = PropertyList::String(std::move(text));
                return true;
            }
            case 't':
                if (!Literal("true"))
                    return Fail("The payload has an unknown word.");
                value = PropertyList::Boolean(true);
                return true;
            case 'f':
                if (!Literal("false"))
                    return Fail("The payload has an unknown word.");
                value = PropertyList::Boolean(false);
                return true;
            case 'n':
                if (!Literal("null"))
                    return Fail("The payload has an unknown word.");
                present = false;
                return true;
            // Any other character goes to ReadNumber, which refuses it if no digit is found.
            default: return ReadNumber(value);
        }
    }

    bool ReadObject(PropertyList& value, int depth)
    {
        if (depth > m_Limits.maxDepth)
            return Fail("The payload is nested too deeply.");
        ++m_At;
        value = PropertyList::Dictionary();
        SkipSpace();
        // The empty dictionary is settled before the loop, so inside it a key is required. That is
        // why {"a":1,} fails: after the comma comes '}', not a quote.
        if (m_At != m_End && *m_At == '}')
        {
            ++m_At;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            if (m_At == m_End || *m_At != '"')
                return Fail("A dictionary key of the payload is not a string.");
            std::string key;
            if (!ReadString(key))
                return false;
            SkipSpace();
            if (m_At == m_End || *m_At != ':')
                return Fail("A dictionary entry of the payload has no ':'.");
            ++m_At;
            PropertyList entry;
            bool present = false;
            if (!ReadValue(entry, depth, present) || !CountElement())
                return false;
            // A null entry is left out, so Find answers null for its key as for one that was not
            // there. A repeated key keeps its last value that is not null.
            if (present)
                value.Set(key, std::move(entry));
            SkipSpace();
            if (m_At != m_End && *m_At == ',')
            {
                ++m_At;
                continue;
            }
            if (m_At != m_End && *m_At == '}')
            {
                ++m_At;
                return true;
            }
            return Fail("A dictionary of the payload is not closed.");
        }
    }

    bool ReadArray(PropertyList& value, int depth)
    {
        if (depth > m_Limits.maxDepth)
            return Fail("The payload is nested too deeply.");
        ++m_At;
        value = PropertyList::Array();
        SkipSpace();
        if (m_At != m_End && *m_At == ']')
        {
            ++m_At;
            return true;
        }
        for (;;)
        {
            PropertyList item;
            bool present = false;
            if (!ReadValue(item, depth, present) || !CountElement())
                return false;
            // Dropped nulls close the gap: [1,null,2] becomes two items, and 2 moves to index 1.
            if (present)
                value.Append(std::move(item));
            SkipSpace();
            if (m_At != m_End && *m_At == ',')
            {
                ++m_At;
                continue;
            }
            if (m_At != m_End && *m_At == ']')
            {
                ++m_At;
                return true;
            }
            return Fail("An array of the payload is not closed.");
        }
    }

    static int HexDigit(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    bool ReadHex4(unsigned& code)
    {
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            // The end of the text counts as a bad digit, so an escape cut short fails without
            // reading past m_End.
            const int digit = m_At == m_End ? -1 : HexDigit(*m_At);
            if (digit < 0)
                return Fail("A string of the payload has a broken \\u escape.");
            // Four bits a digit: 00E9 runs through 0, 0, 14 and 14 * 16 + 9 = 233.
            code = code * 16 + unsigned(digit);
            ++m_At;
        }
        return true;
    }

    // Writes one to four bytes by the size of the code; 0xE9 becomes C3 A9. Surrogates must be
    // dealt with before, as they have no UTF-8 form; ReadString does so.
    static void AppendUTF8(std::string& text, unsigned code)
    {
        if (code < 0x80)
        {
            text += char(code);
        }
        else if (code < 0x800)
        {
            text += char(0xC0 | (code >> 6));
            text += char(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            text += char(0xE0 | (code >> 12));
            text += char(0x80 | ((code >> 6) & 0x3F));
            text += char(0x80 | (code & 0x3F));
        }
        else
        {
            text += char(0xF0 | (code >> 18));
            text += char(0x80 | ((code >> 12) & 0x3F));
            text += char(0x80 | ((code >> 6) & 0x3F));
            text += char(0x80 | (code & 0x3F));
        }
    }

    bool ReadString(std::string& text)
    {
        ++m_At; // the opening quote
        for (;;)
        {
            if (m_At == m_End)
                return Fail("A string of the payload is not closed.");
            const char c = *m_At++;
            if (c == '"')
                return true;
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 text would be refused as control characters.
            if (static_cast<unsigned char>(c) < 0x20)
                return Fail("A string of the payload has a control character.");
            if (c != '\\')
            {
                text += c;
                continue;
            }
            if (m_At == m_End)
                return Fail("A string of the payload is not closed.");
            const char escape = *m_At++;
            switch (escape)
            {
                case '"': text += '"'; break;
                case '\\': text += '\\'; break;
                case '/': text += '/'; break;
                case 'b': text += '\b'; break;
                case 'f': text += '\f'; break;
                case 'n': text += '\n'; break;
                case 'r': text += '\r'; break;
                case 't': text += '\t'; break;
                case 'u':
                {
                    unsigned code = 0;
                    if (!ReadHex4(code))
                        return false;
                    // Codes above 0xFFFF come as two escapes, each carrying ten bits. D83D and
                    // DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                    if (code >= 0xD800 && code < 0xDC00)
                    {
                        unsigned low = 0;
                        // The length is tested first, so that the two characters are there to look
                        // at.
                        if (m_End - m_At < 2 || m_At[0] != '\\' || m_At[1] != 'u')
                            return Fail("A string of the payload has a lone surrogate.");
                        m_At += 2;
                        if (!ReadHex4(low))
                            return false;
                        if (low < 0xDC00 || low >= 0xE000)
                            return Fail("A string of the payload has a lone surrogate.");
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    }
                    else if (code >= 0xDC00 && code < 0xE000)
                    {
                        return Fail("A string of the payload has a lone surrogate.");
                    }
                    AppendUTF8(text, code);
                    break;
                }
                default: return Fail("A string of the payload has an unknown escape.");
            }
        }
    }

    // Checks the number's form itself and notes whether it has a point or an exponent, then
    // converts the accepted text. A whole number becomes the smallest fitting integer type,
    // anything else a double: 5 is Int32, 3000000000 is Int64, and 1.0 and 1e2 are Double.
    bool ReadNumber(PropertyList& value)
    {
        const char* start = m_At;
        bool real = false;
        if (m_At != m_End && *m_At == '-')
            ++m_At;
        const char* digits = m_At;
        while (m_At != m_End && *m_At >= '0' && *m_At <= '9')
            ++m_At;
        // Covers both a lone minus sign and characters that belong to no value at all.
        if (m_At == digits)
            return Fail("The payload has a character that starts no value.");
        if (m_At != m_End && *m_At == '.')
        {
            real = true;
            ++m_At;
            const char* fraction = m_At;
            while (m_At != m_End && *m_At >= '0' && *m_At <= '9')
                ++m_At;
            if (m_At == fraction)
                return Fail("A number of the payload has no digits after its point.");
        }
        if (m_At != m_End && (*m_At == 'e' || *m_At == 'E'))
        {
            real = true;
            ++m_At;
            if (m_At != m_End && (*m_At == '+' || *m_At == '-'))
                ++m_At;
            const char* exponent = m_At;
            while (m_At != m_End && *m_At >= '0' && *m_At <= '9')
                ++m_At;
            if (m_At == exponent)
                return Fail("A number of the payload has no exponent digits.");
        }
        // The number's text is short and bounded by the payload; copy it to end it for strto*.
        const std::string number(start, m_At);
        // strtoll reports overflow through errno and does not clear it on success, so an old error
        // would look like a new one.
        errno = 0;
        if (!real)
        {
            const long long integer = std::strtoll(number.c_str(), nullptr, 10);
            if (errno == 0)
            {
                if (integer >= std::numeric_limits<std::int32_t>::min() &&
                    integer <= std::numeric_limits<std::int32_t>::max())
                    value = PropertyList::Int32(std::int32_t(integer));
                else
                    value = PropertyList::Int64(integer);
                return true;
            }
            // A whole number beyond 64 bits is not an error: 9223372036854775808 goes on to strtod
            // and is kept as a double.
            errno = 0;
        }
        const double parsed = std::strtod(number.c_str(), nullptr);
        // 1e999 becomes infinity and is refused, while a number too small for a double, such as
        // 1e-999, is still finite and is accepted.
        if (!std::isfinite(parsed))
            return Fail("A number of the payload is out of range.");
        value = PropertyList::Double(parsed);
        return true;
    }

    const char* m_At;
    const char* m_End;
    const PropertyListLimits& m_Limits;
    // Shared by all nesting levels; it does not start again for an inner container.
    size_t m_Elements = 0;
    std::string m_Error;
};
} // namespace PropertyListDetail

// Clears both outputs first, so a failure leaves a default value with an error text, and a success
// leaves the error empty. A text over maxBytes is refused before any of it is read.
bool ReadPropertyListJSON(const char* text, size_t length, PropertyList& result, std::string& error,
                          const PropertyListLimits& limits)
{
    result = PropertyList();
    error.clear();
    if (length > limits.maxBytes)
    {
        error = "The payload is longer than " + std::to_string(limits.maxBytes) + " bytes.";
        return false;
    }
    PropertyListDetail::JSONReader reader(text, length, limits);
    // Parsing fills a separate value, so a half-read document does not reach the caller.
    PropertyList parsed;
    if (!reader.ReadDocument(parsed))
    {
        error = reader.Error();
        return false;
    }
    result = std::move(parsed);
    return true;
}
