/*
 * Text helpers for comparing, joining, trimming, splitting and converting numbers, working on C
 * strings, views or pointer-and-length ranges. They keep no state between calls, and results are
 * returned by value or appended to the caller's array. Functions taking a bare C string need it
 * terminated and, except for HasBlankSeparatedName, non-null.
 */
#include "Runtime/Core/Strings/StringUtility.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int StrICmp(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        // Going through UInt8 makes bytes above 127 sort after ASCII whether or not char is
        // signed.
        int ca = UInt8(ToLowerASCII(*a));
        int cb = UInt8(ToLowerASCII(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

int StrCmp(const char* a, const char* b)
{
    return std::strcmp(a, b);
}

bool BeginsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens to what is there, so a text shorter than the prefix simply compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

bool EndsWith(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    // The length test comes first, so the pointer never moves before the start of the text.
    return length >= suffixLength && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool EndsWithCaseInsensitive(const char* text, size_t length, const char* suffix, size_t suffixLength)
{
    return length >= suffixLength &&
           EqualsIgnoringCaseASCII(std::string_view(text + length - suffixLength, suffixLength),
                                   std::string_view(suffix, suffixLength));
}

std::string ConcatStrings(const char* a, const char* b)
{
    std::string result(a);
    result += b;
    return result;
}

std::string ConcatStrings(const std::string& a, const char* b)
{
    return a + b;
}

TempString JoinWithSeparator(std::string_view a, std::string_view separator, std::string_view b)
{
    TempString result;
    result.reserve(a.size() + separator.size() + b.size());
    result += a;
    if (!a.empty() && !b.empty())
        result += separator;
    result += b;
    return result;
}

std::string TrimString(std::string_view text, std::string_view characters)
{
    size_t first = text.find_first_not_of(characters);
    // Reached for an empty text and for one made up only of the given characters.
    if (first == std::string_view::npos)
        return std::string();
    size_t last = text.find_last_not_of(characters);
    return std::string(text.substr(first, last - first + 1));
}

dynamic_array<std::string> Split(const char* text, size_t length, char separator)
{
    dynamic_array<std::string> pieces(kMemString);
    size_t start = 0;
    // Runs one step past the end so that the last piece is flushed too; text[length] itself is not
    // read. "a,,b" gives "a" and "b".
    for (size_t i = 0; i <= length; ++i)
    {
        if (i == length || text[i] == separator)
        {
            if (i > start)
                pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    return pieces;
}

// "a,b,c" with limit 2 gives "a" and "b,c"; with limit 1 the whole text is one piece. Only pieces
// found in this call count, not those already in the array. The remainder keeps its separators, so
// "a,,b" with limit 2 ends in ",b".
void SplitWithLimit(std::string_view text, char separator, dynamic_array<std::string>& pieces, int limit)
{
    size_t found = 0;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (limit > 0 && found >= size_t(limit - 1))
            break;
        if (text[i] != separator)
            continue;
        if (i > start)
        {
            pieces.emplace_back(text.substr(start, i - start));
            ++found;
        }
        start = i + 1;
    }
    if (start < text.size())
        pieces.emplace_back(text.substr(start));
}

std::string IntToString(int value)
{
    // The longest int, "-2147483648", needs 12 bytes with its terminator.
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "%i", value);
    return buffer;
}

int StringToInt(const char* text)
{
    // Where long is wider than int the tests below clamp; where both have 32 bits strtol itself
    // saturates.
    long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

float SimpleStringToFloat(const char* text, int* consumed)
{
    const char* p = text;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Sums in double and narrows once at the end, which limits rounding error. "-1.5e3" gives -1.5
    // with 4 characters consumed, since reading stops at the "e".
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if (*p == '.')
    {
        ++p;
        double weight = 0.1;
        while (*p >= '0' && *p <= '9')
        {
            value += (*p++ - '0') * weight;
            weight *= 0.1;
        }
    }
    if (consumed != nullptr)
        *consumed = int(p - text);
    return float(negative ? -value : value);
}

bool HasBlankSeparatedName(const char* list, const char* name)
{
    // An empty name must be refused here, as strstr would match it everywhere, even at the list's
    // terminator.
    if (list == nullptr || name == nullptr || name[0] == '\0')
        return false;
    const size_t length = std::strlen(name);
    // A hit inside a longer entry does not end the search: for "ab" in "abc ab" the first hit
    // fails the end test and the second succeeds.
    for (const char* p = std::strstr(list, name); p != nullptr; p = std::strstr(p + 1, name))
    {
        // The test for the list's start comes first, so p[-1] is not read there.
        const bool starts = p == list || p[-1] == ' ';
        const bool ends = p[length] == '\0' || p[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}
