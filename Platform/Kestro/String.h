#pragma once
// System.String: an immutable UTF-16 string in the collector's heap, with conversions from and to
// UTF-8. Invalid UTF-8 and unpaired surrogates become U+FFFD.

#include "Platform/Kestro/Object.h"

#include <string>
#include <string_view>

namespace Kestro
{
struct String : Object
{
    // New strings; raise OutOfMemoryException.
    static String* New(std::string_view utf8);
    static String* NewUTF16(std::u16string_view text);

    std::int32_t GetLength() const { return m_Length; }
    const char16_t* GetChars() const
    {
        return reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(this) + kStringCharsOffset);
    }
    std::u16string_view GetView() const { return {GetChars(), static_cast<std::size_t>(m_Length)}; }
    std::string ToUTF8() const;
    bool Equals(std::string_view utf8) const;

private:
    friend String* AllocateString(std::u16string_view text);
    std::int32_t m_Length;
};

static_assert(kStringLengthOffset == sizeof(Object) && kStringCharsOffset == sizeof(Object) + sizeof(std::int32_t));

// Text conversions shared by strings and their callers.
std::u16string UTF8ToUTF16(std::string_view utf8);
std::string UTF16ToUTF8(std::u16string_view utf16);
} // namespace Kestro
