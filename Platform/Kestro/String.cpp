/*
 * Creates script strings in the collector's heap and converts text between UTF-8 and UTF-16.
 * String::New converts its text and passes it to NewUTF16, which allocates through AllocateString
 * and raises the out-of-memory exception when that answers null.
 */
#include "Platform/Kestro/String.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Heap.h"
#include "Runtime/Core/Strings/UTFConversion.h"

#include <cstring>
#include <limits>

namespace Kestro
{
// Script strings take any text: what is not valid becomes U+FFFD.
std::u16string UTF8ToUTF16(std::string_view utf8)
{
    std::u16string output;
    ConvertUTF8ToUTF16(utf8, output, kReplaceInvalidText);
    return output;
}

std::string UTF16ToUTF8(std::u16string_view utf16)
{
    std::string output;
    ConvertUTF16ToUTF8(utf16, output, kReplaceInvalidText);
    return output;
}

// Answers null both for text over the length limit and for a failed allocation; it does not raise,
// so the caller decides.
String* AllocateString(std::u16string_view text)
{
    // The characters and a terminating NUL, with the length as int32.
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 2 - kStringCharsOffset))
        return nullptr;
    // "abc" takes kStringCharsOffset plus (3 + 1) * 2 = 8 bytes.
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
    // Compares code units after conversion, so invalid bytes in the argument match U+FFFD in the
    // string.
    return GetView() == UTF8ToUTF16(utf8);
}
} // namespace Kestro
