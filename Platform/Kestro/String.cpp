#include "Platform/Kestro/String.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"

#include <cstring>
#include <limits>

namespace Kestro
{
namespace
{
constexpr char32_t kReplacementCharacter = 0xFFFD;

void AppendUTF16(std::u16string& output, char32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        output.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    codePoint -= 0x10000;
    output.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    output.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
}

void AppendUTF8(std::string& output, char32_t codePoint)
{
    if (codePoint < 0x80)
    {
        output.push_back(static_cast<char>(codePoint));
    }
    else if (codePoint < 0x800)
    {
        output.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        output.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else if (codePoint < 0x10000)
    {
        output.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        output.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        output.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
    else
    {
        output.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        output.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        output.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        output.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}
} // namespace

std::u16string UTF8ToUTF16(std::string_view utf8)
{
    std::u16string output;
    output.reserve(utf8.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    std::size_t size = utf8.size();
    std::size_t i = 0;
    while (i < size)
    {
        unsigned char lead = bytes[i];
        if (lead < 0x80)
        {
            output.push_back(lead);
            ++i;
            continue;
        }
        // Sequence length and the allowed range of the second byte (which rules out overlong
        // forms, surrogates and values above U+10FFFF).
        int length;
        unsigned char low = 0x80, high = 0xBF;
        char32_t codePoint;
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
        {
            output.push_back(static_cast<char16_t>(kReplacementCharacter));
            ++i;
            continue;
        }
        // A broken sequence becomes one replacement character for its valid beginning.
        int consumed = 1;
        for (; consumed < length && i + consumed < size; ++consumed)
        {
            unsigned char next = bytes[i + consumed];
            if (next < low || next > high)
                break;
            codePoint = (codePoint << 6) | (next & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        AppendUTF16(output, consumed == length ? codePoint : kReplacementCharacter);
        i += consumed;
    }
    return output;
}

std::string UTF16ToUTF8(std::u16string_view utf16)
{
    std::string output;
    output.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i)
    {
        char32_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF)
        {
            AppendUTF8(output, 0x10000 + ((unit - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
            ++i;
        }
        else if (unit >= 0xD800 && unit <= 0xDFFF)
        {
            AppendUTF8(output, kReplacementCharacter); // an unpaired surrogate
        }
        else
        {
            AppendUTF8(output, unit);
        }
    }
    return output;
}

String* AllocateString(std::u16string_view text)
{
    // The characters and a terminating NUL, with the length as int32.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2 - kStringCharsOffset))
        return nullptr;
    std::size_t size = kStringCharsOffset + (text.size() + 1) * sizeof(char16_t);
    Class* stringClass = ClassOf<String*>();
    auto* string = static_cast<String*>(AllocateObject(stringClass, size, ObjectMemory::kPointerFree));
    if (string == nullptr)
        return nullptr;
    string->m_Length = static_cast<std::int32_t>(text.size());
    std::memcpy(const_cast<char16_t*>(string->GetChars()), text.data(), text.size() * sizeof(char16_t));
    return string;
}

String* String::New(std::string_view utf8)
{
    return NewUTF16(UTF8ToUTF16(utf8));
}

String* String::NewUTF16(std::u16string_view text)
{
    String* string = AllocateString(text);
    if (string == nullptr)
        Raise(GetOutOfMemoryException());
    return string;
}

std::string String::ToUTF8() const
{
    return UTF16ToUTF8(GetView());
}

bool String::Equals(std::string_view utf8) const
{
    return GetView() == UTF8ToUTF16(utf8);
}
} // namespace Kestro
