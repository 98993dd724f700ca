/*
 * Walks a version text once from left to right with a single pointer and packs what it finds into
 * BCD fields. Parts that are absent keep their defaults: 0 for the numbers and the code of 'r' for
 * the release type.
 */
#include "Runtime/Core/Utilities/VersionString.h"

#include "Runtime/Core/Kernel/AsciiCase.h"

namespace VersionStringDetail
{
inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Only one decimal digit fits a BCD position; anything else counts as 0.
inline UInt32 DigitValue(char c)
{
    return IsDigit(c) ? UInt32(c - '0') : 0;
}

UInt32 ReleaseTypeCode(char letter)
{
    switch (ToLowerASCII(letter))
    {
        case 'a': return 0x4;
        case 'b': return 0x6;
        case 'd': return 0x2;
        case 'f':
        case 'r': return 0x8;
        case 'p': return 0xA;
        default: return 0;
    }
}
}

UInt32 ParseVersionString(const char* text)
{
    using namespace VersionStringDetail;
    if (text == nullptr || *text == 0)
        return 0;

    const char* p = text;
    UInt32 majorTens = 0;
    UInt32 majorOnes = DigitValue(*p++);
    if (IsDigit(*p))
    {
        majorTens = majorOnes;
        majorOnes = DigitValue(*p++);
    }

    UInt32 minor = 0;
    UInt32 patch = 0;
    if (*p == '.')
    {
        ++p;
        // The terminator is tested before the pointer moves; without that, a text such as "5."
        // would send the later reads past its end.
        if (*p != 0)
            minor = DigitValue(*p++);
        if (*p == '.')
        {
            ++p;
            if (*p != 0)
                patch = DigitValue(*p++);
        }
    }

    UInt32 releaseCode = ReleaseTypeCode('r');
    UInt32 build = 0;
    if (*p != 0)
    {
        // Whatever character follows the numbers is consumed as the release letter. In "5.3.4p12"
        // the 'p' gives 0xA and the build becomes 12, stored as the digits 0, 1 and 2: 0x0534A012.
        releaseCode = ReleaseTypeCode(*p++);
        for (int digits = 0; digits < 3 && IsDigit(*p); ++digits)
            build = build * 10 + DigitValue(*p++);
    }

    return (majorTens << 28) | (majorOnes << 24) | (minor << 20) | (patch << 16) | (releaseCode << 12) |
           (((build / 100) % 10) << 8) | (((build / 10) % 10) << 4) | (build % 10);
}
