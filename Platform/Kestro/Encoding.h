#pragma once
// System.Text.Encoding: the text encodings scripts convert strings with. US-ASCII and UTF-8 are
// the shared static instances ASCII and UTF8; GetEncoding finds those and ISO-8859-1 and UTF-16
// (either byte order) by their usual names, in any case. Decoding never fails: US-ASCII turns
// bytes above 127 into "?", UTF-8 and UTF-16 turn invalid sequences into U+FFFD. Encoding writes
// "?" for a character the encoding cannot hold (US-ASCII, ISO-8859-1) and U+FFFD for an unpaired
// surrogate (UTF-8).
//
//   Kestro::ArrayRef<std::uint8_t> bytes = Kestro::Encoding::get_UTF8()->GetBytes(text);

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/String.h"

#include <cstdint>
#include <string_view>

namespace Kestro
{
struct Encoding : Object
{
    // Code pages of the encodings there are.
    static constexpr std::int32_t kUTF16 = 1200;
    static constexpr std::int32_t kUTF16BigEndian = 1201;
    static constexpr std::int32_t kASCII = 20127;
    static constexpr std::int32_t kLatin1 = 28591;
    static constexpr std::int32_t kUTF8 = 65001;

    std::int32_t m_CodePage;
    String* m_WebName;

    static Encoding* get_ASCII();
    static Encoding* get_UTF8();
    // Raises ArgumentNullException for null and ArgumentException for a name it does not know.
    static Encoding* GetEncoding(String* name);
    // Null for a name it does not know.
    static Encoding* Find(std::string_view name);

    std::int32_t get_CodePage() { return m_CodePage; }
    String* get_WebName() { return m_WebName; }
    // Raise ArgumentNullException for null.
    ArrayRef<std::uint8_t> GetBytes(String* text);
    String* GetString(ArrayRef<std::uint8_t> bytes);

    // The shared instances, made on first use (static fields, so the collector keeps them).
    static Encoding* s_ASCII;
    static Encoding* s_UTF8;
    static Encoding* s_Latin1;
    static Encoding* s_UTF16;
    static Encoding* s_UTF16BigEndian;
};
} // namespace Kestro
