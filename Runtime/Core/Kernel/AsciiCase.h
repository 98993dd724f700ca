#pragma once
// The engine's one set of ASCII character helpers: only A-Z and a-z have a case; every other byte,
// UTF-8 included, stays as it is. Paths, switches, colour names and resource keys all compare
// this way; hexadecimal text (colours, escapes, hashes) reads its digits here.
//   if (EqualsIgnoringCaseASCII(argument, "batchmode")) ...

#include <string_view>

constexpr char ToLowerASCII(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

constexpr char ToUpperASCII(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c;
}

// Lower-cases text of any string type in place.
template<typename Text>
void ToLowerASCIIInPlace(Text& text)
{
    for (char& c : text)
        c = ToLowerASCII(c);
}

// True when the texts are equal once A-Z are turned to a-z.
constexpr bool EqualsIgnoringCaseASCII(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerASCII(a[i]) != ToLowerASCII(b[i]))
            return false;
    }
    return true;
}

// The value of a hexadecimal digit of either case, -1 for any other character.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
