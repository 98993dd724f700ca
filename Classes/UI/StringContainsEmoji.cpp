#include "Classes/UI/StringContainsEmoji.h"

#include "Runtime/Core/Strings/UTFConversion.h"

#include <vector>

namespace StringContainsEmojiDetail
{
bool IsHighSurrogate(UInt32 unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(UInt32 unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Code points that extend the character before them into one composed sequence: combining marks,
// the enclosing keycap among them, variation selectors, skin-tone modifiers and the zero-width
// joiner (which also takes the character after it).
bool IsExtending(UInt32 codePoint)
{
    return (codePoint >= 0x0300 && codePoint <= 0x036F) || (codePoint >= 0x1AB0 && codePoint <= 0x1AFF) ||
           (codePoint >= 0x1DC0 && codePoint <= 0x1DFF) || (codePoint >= 0x20D0 && codePoint <= 0x20FF) ||
           (codePoint >= 0xFE00 && codePoint <= 0xFE0F) || (codePoint >= 0xFE20 && codePoint <= 0xFE2F) ||
           (codePoint >= 0x1F3FB && codePoint <= 0x1F3FF) || (codePoint >= 0xE0100 && codePoint <= 0xE01EF) ||
           codePoint == 0x200D;
}

// The code point at i and its length in units (a lone surrogate is one unit of its own value).
UInt32 CodePointAt(const UInt16* text, size_t length, size_t i, size_t& units)
{
    if (IsHighSurrogate(text[i]) && i + 1 < length && IsLowSurrogate(text[i + 1]))
    {
        units = 2;
        return 0x10000 + ((UInt32(text[i]) - 0xD800) << 10) + (UInt32(text[i + 1]) - 0xDC00);
    }
    units = 1;
    return text[i];
}

size_t SequenceLength(const UInt16* text, size_t length, size_t start)
{
    size_t units = 0;
    CodePointAt(text, length, start, units);
    size_t end = start + units;
    while (end < length)
    {
        size_t next = 0;
        const UInt32 codePoint = CodePointAt(text, length, end, next);
        if (!IsExtending(codePoint))
            break;
        end += next;
        if (codePoint == 0x200D && end < length)
        {
            CodePointAt(text, length, end, next);
            end += next;
        }
    }
    return end - start;
}

bool IsEmojiSequence(const UInt16* sequence, size_t units)
{
    const UInt32 c = sequence[0];
    if (IsHighSurrogate(c))
    {
        if (units < 2)
            return false;
        const UInt32 codePoint = 0x10000 + ((c - 0xD800) << 10) + (UInt32(sequence[1]) - 0xDC00);
        return codePoint >= 0x1D000 && codePoint <= 0x1F9FF;
    }
    if (IsLowSurrogate(c))
        return false;
    if (units >= 2)
        return sequence[1] == 0x20E3 || (c >= 0x270A && c <= 0x270D);
    return (c >= 0x2100 && c <= 0x27FF) || (c >= 0x2900 && c <= 0x297F) || (c >= 0x2B05 && c <= 0x2BFF);
}
} // namespace StringContainsEmojiDetail

bool StringContainsEmoji(const UInt16* text, size_t length)
{
    using namespace StringContainsEmojiDetail;
    bool found = false;
    // The whole text is walked, as the keyboard code expects of this test.
    for (size_t i = 0; i < length;)
    {
        const size_t units = SequenceLength(text, length, i);
        found = IsEmojiSequence(text + i, units) || found;
        i += units;
    }
    return found;
}

bool StringContainsEmoji(const std::string& text)
{
    std::vector<UInt16> units(text.size() + 1);
    const int count = ConvertUTF8ToUTF16(text.data(), text.size(), units.data(), units.size(), kRejectInvalidText);
    return count > 0 && StringContainsEmoji(units.data(), size_t(count));
}
