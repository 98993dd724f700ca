#include "Runtime/Core/Strings/UTFConversion.h"

namespace UTFConversionDetail
{
constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the sequence at the cursor and moves past it. False for an invalid sequence, of which
// the cursor passes the longest valid start (at least one byte).
bool DecodeUTF8(const UInt8*& cursor, const UInt8* end, char32_t& codePoint)
{
    const UInt8 lead = *cursor++;
    if (lead < 0x80)
    {
        codePoint = lead;
        return true;
    }
    // The sequence's length and the range of its second byte, which rules out overlong forms,
    // surrogates and values above U+10FFFF.
    int length;
    UInt8 low = 0x80;
    UInt8 high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        codePoint = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        codePoint = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        codePoint = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return false;
    for (int i = 1; i < length; ++i)
    {
        if (cursor == end || *cursor < low || *cursor > high)
            return false;
        codePoint = (codePoint << 6) | (*cursor++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

// The number of UTF-16 units of a code point, and the units.
int EncodeUTF16(char32_t codePoint, char16_t units[2])
{
    if (codePoint < 0x10000)
    {
        units[0] = char16_t(codePoint);
        return 1;
    }
    codePoint -= 0x10000;
    units[0] = char16_t(0xD800 + (codePoint >> 10));
    units[1] = char16_t(0xDC00 + (codePoint & 0x3FF));
    return 2;
}

void AppendUTF8(std::string& output, char32_t codePoint)
{
    if (codePoint < 0x80)
        output.push_back(char(codePoint));
    else if (codePoint < 0x800)
    {
        output.push_back(char(0xC0 | (codePoint >> 6)));
        output.push_back(char(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        output.push_back(char(0xE0 | (codePoint >> 12)));
        output.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        output.push_back(char(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        output.push_back(char(0xF0 | (codePoint >> 18)));
        output.push_back(char(0x80 | ((codePoint >> 12) & 0x3F)));
        output.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
        output.push_back(char(0x80 | (codePoint & 0x3F)));
    }
}
} // namespace UTFConversionDetail

bool ConvertUTF8ToUTF16(std::string_view utf8, std::u16string& output, InvalidTextPolicy policy)
{
    using namespace UTFConversionDetail;
    output.reserve(output.size() + utf8.size());
    const UInt8* cursor = reinterpret_cast<const UInt8*>(utf8.data());
    const UInt8* end = cursor + utf8.size();
    while (cursor < end)
    {
        char32_t codePoint;
        if (!DecodeUTF8(cursor, end, codePoint))
        {
            if (policy == kRejectInvalidText)
                return false;
            codePoint = kReplacementCharacter;
        }
        char16_t units[2];
        output.append(units, size_t(EncodeUTF16(codePoint, units)));
    }
    return true;
}

int ConvertUTF8ToUTF16(const char* utf8, size_t length, UInt16* output, size_t capacity, InvalidTextPolicy policy)
{
    using namespace UTFConversionDetail;
    const UInt8* cursor = reinterpret_cast<const UInt8*>(utf8);
    const UInt8* end = cursor + length;
    size_t written = 0;
    while (cursor < end)
    {
        char32_t codePoint;
        if (!DecodeUTF8(cursor, end, codePoint))
        {
            if (policy == kRejectInvalidText)
                return -1;
            codePoint = kReplacementCharacter;
        }
        char16_t units[2];
        const int count = EncodeUTF16(codePoint, units);
        if (written + size_t(count) > capacity)
            return -1;
        for (int i = 0; i < count; ++i)
            output[written++] = UInt16(units[i]);
    }
    return int(written);
}

bool IsValidUTF8(std::string_view utf8)
{
    const UInt8* cursor = reinterpret_cast<const UInt8*>(utf8.data());
    const UInt8* end = cursor + utf8.size();
    char32_t codePoint;
    while (cursor < end)
    {
        if (!UTFConversionDetail::DecodeUTF8(cursor, end, codePoint))
            return false;
    }
    return true;
}

bool ConvertUTF16ToUTF8(std::u16string_view utf16, std::string& output, InvalidTextPolicy policy)
{
    using namespace UTFConversionDetail;
    output.reserve(output.size() + utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            AppendUTF8(output, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            if (policy == kRejectInvalidText)
                return false;
            AppendUTF8(output, kReplacementCharacter);
        }
        else
            AppendUTF8(output, unit);
    }
    return true;
}
