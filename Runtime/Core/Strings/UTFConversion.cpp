/*
 * Converts between UTF-8 and UTF-16 one code point at a time: a decoder advances a cursor or
 * index, the caller judges the result, and an encoder writes the units or bytes.
 * DecodeUTF8Sequence holds the rules for valid UTF-8 and serves the policy-driven conversions, the
 * validity check and UTF8ToUTF16String. The encoders check nothing themselves, so callers replace
 * or reject surrogates before encoding. No state is kept between calls.
 */
#include "Runtime/Core/Strings/UTFConversion.h"

namespace UTFConversionDetail
{
constexpr char32_t kReplacementCharacter = 0xFFFD;

enum DecodeStatus
{
    kDecoded,
    kInvalidSequence,
    // The input ended inside a sequence whose bytes so far were valid.
    kCutOffSequence,
};

// Decodes the sequence at the cursor and moves past it. For an invalid or cut-off sequence the
// cursor passes the longest valid start (at least one byte). Encoded surrogates (U+D800-U+DFFF)
// are invalid unless allowed.
DecodeStatus DecodeUTF8Sequence(const UInt8*& cursor, const UInt8* end, char32_t& codePoint, bool allowSurrogates)
{
    // Reads without a check, so callers must make sure that cursor is before end.
    const UInt8 lead = *cursor++;
    if (lead < 0x80)
    {
        codePoint = lead;
        return kDecoded;
    }
    // The sequence's length and the range of its second byte, which rules out overlong forms,
    // surrogates and values above U+10FFFF.
    int length;
    // These narrowed bounds apply to the second byte only; the loop widens them again after it.
    UInt8 low = 0x80;
    UInt8 high = 0xBF;
    // C0 and C1 are left out because they could only encode values below 0x80, which take one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        codePoint = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        codePoint = lead & 0x0F;
        // E0 A0 80 is U+0800, the first value that needs three bytes, so a smaller second byte is
        // overlong. ED 9F BF is U+D7FF, the last value before the surrogates.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED && !allowSurrogates)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        codePoint = lead & 0x07;
        // F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF, the two ends of the four-byte range.
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return kInvalidSequence;
    for (int i = 1; i < length; ++i)
    {
        if (cursor == end)
            return kCutOffSequence;
        // The offending byte is not consumed, so the next call reads it as a lead: E6 9D 7A fails
        // once and then yields z.
        if (*cursor < low || *cursor > high)
            return kInvalidSequence;
        // Each continuation byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (*cursor++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return kDecoded;
}

bool DecodeUTF8(const UInt8*& cursor, const UInt8* end, char32_t& codePoint)
{
    // A cut-off sequence counts as invalid here; only UTF8ToUTF16String tells the two apart.
    return DecodeUTF8Sequence(cursor, end, codePoint, false) == kDecoded;
}

// The number of UTF-16 units of a code point, and the units.
int EncodeUTF16(char32_t codePoint, char16_t units[2])
{
    if (codePoint < 0x10000)
    {
        units[0] = char16_t(codePoint);
        return 1;
    }
    // The remaining 20 bits are split ten and ten: U+1F5FA leaves F5FA, which gives D83D and DDFA.
    codePoint -= 0x10000;
    units[0] = char16_t(0xD800 + (codePoint >> 10));
    units[1] = char16_t(0xDC00 + (codePoint & 0x3FF));
    return 2;
}

// The number of UTF-8 bytes of a code point, and the bytes.
int EncodeUTF8(char32_t codePoint, char bytes[4])
{
    if (codePoint < 0x80)
    {
        bytes[0] = char(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        bytes[0] = char(0xC0 | (codePoint >> 6));
        bytes[1] = char(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        bytes[0] = char(0xE0 | (codePoint >> 12));
        bytes[1] = char(0x80 | ((codePoint >> 6) & 0x3F));
        bytes[2] = char(0x80 | (codePoint & 0x3F));
        return 3;
    }
    bytes[0] = char(0xF0 | (codePoint >> 18));
    bytes[1] = char(0x80 | ((codePoint >> 12) & 0x3F));
    bytes[2] = char(0x80 | ((codePoint >> 6) & 0x3F));
    bytes[3] = char(0x80 | (codePoint & 0x3F));
    return 4;
}

void AppendUTF8(std::string& output, char32_t codePoint)
{
    char bytes[4];
    // EncodeUTF8 fills bytes while the arguments are evaluated, so they are ready when append
    // reads them.
    output.append(bytes, size_t(EncodeUTF8(codePoint, bytes)));
}

// The code point of the UTF-16 text at index i, which moves past it: a surrogate pair's, else the
// unit's own value (an unpaired surrogate included).
char32_t NextUTF16CodePoint(const char16_t* units, size_t count, size_t& i)
{
    const char32_t unit = units[i++];
    // The test i < count must precede the read of the next unit. If that unit is no low surrogate,
    // i stays on it and the next call returns it.
    if (unit >= 0xD800 && unit <= 0xDBFF && i < count && units[i] >= 0xDC00 && units[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (char32_t(units[i++]) - 0xDC00);
    return unit;
}

bool IsSurrogate(char32_t codePoint)
{
    return codePoint >= 0xD800 && codePoint <= 0xDFFF;
}
} // namespace UTFConversionDetail

bool ConvertUTF8ToUTF16(std::string_view utf8, std::u16string& output, InvalidTextPolicy policy)
{
    using namespace UTFConversionDetail;
    // A sequence never gives more units than it has bytes, so the loop needs no further growth.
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
        // Checked for the whole code point before writing, so a surrogate pair is never split at
        // the end of the buffer.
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
    // Only a lower bound: U+20AC is one unit but three bytes, so the string may still grow.
    output.reserve(output.size() + utf16.size());
    for (size_t i = 0; i < utf16.size();)
    {
        char32_t codePoint = NextUTF16CodePoint(utf16.data(), utf16.size(), i);
        // A proper pair has already become a value of at least 0x10000, so what is left in this
        // range is unpaired.
        if (IsSurrogate(codePoint))
        {
            if (policy == kRejectInvalidText)
                return false;
            codePoint = kReplacementCharacter;
        }
        AppendUTF8(output, codePoint);
    }
    return true;
}

bool UTF8ToUTF16String(const char* bytes, int byteCount, UInt16* units, int& unitCount)
{
    using namespace UTFConversionDetail;
    // Set first, so a failure reports no units even if some were written.
    unitCount = 0;
    const UInt8* cursor = reinterpret_cast<const UInt8*>(bytes);
    const UInt8* end = cursor + (byteCount > 0 ? byteCount : 0);
    int written = 0;
    while (cursor < end)
    {
        char32_t codePoint;
        // Surrogates are let through so that ED A0 80 becomes one U+FFFD below instead of failing
        // the call.
        const DecodeStatus status = DecodeUTF8Sequence(cursor, end, codePoint, true);
        if (status == kCutOffSequence)
            break;
        if (status == kInvalidSequence)
            return false;
        units[written++] =
            codePoint > 0xFFFF || IsSurrogate(codePoint) ? UInt16(kReplacementCharacter) : UInt16(codePoint);
    }
    unitCount = written;
    return true;
}

bool UTF16ToUTF8String(const UInt16* units, int unitCount, char* bytes, int& byteCount)
{
    using namespace UTFConversionDetail;
    const size_t count = unitCount > 0 ? size_t(unitCount) : 0;
    const char16_t* text = reinterpret_cast<const char16_t*>(units);
    int written = 0;
    for (size_t i = 0; i < count;)
    {
        char32_t codePoint = NextUTF16CodePoint(text, count, i);
        if (IsSurrogate(codePoint))
            codePoint = kReplacementCharacter;
        // Three bytes per unit are enough: a single unit takes at most three, and a pair takes
        // four for its two units.
        written += EncodeUTF8(codePoint, bytes + written);
    }
    byteCount = written;
    return true;
}
