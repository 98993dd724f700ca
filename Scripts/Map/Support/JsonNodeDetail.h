/*
 * Moves numbers and text between memory and the tree's byte and text forms. The bytes carry no
 * field marks, so they must be read with the same sequence of calls that wrote them. Fixed-width
 * values go out byte by byte, lowest first, whatever the machine's byte order, and the reader
 * draws them through one bounds-checked step. The two templates at the end convert floating-point
 * numbers without consulting a locale.
 */
#pragma once
// What the JSON node classes share beside their header: the binary form's byte buffers and the
// text helpers (escaping, numbers, UTF-8, base64, files) of JsonText.cpp.

#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/Support/JsonNode.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace OrvexSlippyMap
{
// Native byte buffers of the binary form; they hold no script references.
class JsonBinaryWriter
{
public:
    // Raw bytes, not text: zero bytes are ordinary content, so the length must come from size().
    std::string m_Bytes;

    void Byte(std::uint8_t value) { m_Bytes.push_back(static_cast<char>(value)); }
    void Int32(std::int32_t value)
    {
        // Shifting the unsigned copy keeps the sign out of it: 12 goes out as 0C 00 00 00 and -1
        // as FF FF FF FF.
        const auto bits = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            Byte(static_cast<std::uint8_t>(bits >> shift));
    }
    void Float(float value)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        Int32(static_cast<std::int32_t>(bits));
    }
    void Double(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        for (int shift = 0; shift < 64; shift += 8)
            Byte(static_cast<std::uint8_t>(bits >> shift));
    }
    // Writes the count of UTF-8 bytes, not characters, in groups of seven bits, lowest group
    // first, with the top bit set on each length byte but the last; 300 becomes AC 02. Null and
    // empty text both give a single zero byte, so they cannot be told apart afterwards.
    void Text(Kestro::String* text)
    {
        const std::string utf8 = text != nullptr ? text->ToUTF8() : std::string();
        auto length = static_cast<std::uint32_t>(utf8.size());
        while (length >= 0x80)
        {
            Byte(static_cast<std::uint8_t>(length | 0x80));
            length >>= 7;
        }
        Byte(static_cast<std::uint8_t>(length));
        m_Bytes += utf8;
    }
};

class JsonBinaryReader
{
public:
    explicit JsonBinaryReader(std::string_view bytes) : m_Bytes(bytes) {}

    std::uint8_t Byte()
    {
        // Checked before the access, and the position stays at the end, so a further read raises
        // again.
        if (m_Position >= m_Bytes.size())
            Kestro::Raise<Kestro::EndOfStreamException>("The binary JSON data ends before the node does.");
        return static_cast<std::uint8_t>(m_Bytes[m_Position++]);
    }
    std::int32_t Int32()
    {
        std::uint32_t bits = 0;
        for (int shift = 0; shift < 32; shift += 8)
            bits |= static_cast<std::uint32_t>(Byte()) << shift;
        return static_cast<std::int32_t>(bits);
    }
    float Float()
    {
        const auto bits = static_cast<std::uint32_t>(Int32());
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    double Double()
    {
        std::uint64_t bits = 0;
        // The byte is widened before the shift; left as a promoted int, shifts of 32 and more
        // would be undefined.
        for (int shift = 0; shift < 64; shift += 8)
            bits |= static_cast<std::uint64_t>(Byte()) << shift;
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    Kestro::String* Text();

private:
    // A view, not a copy: the caller's bytes must outlive the reader.
    std::string_view m_Bytes;
    std::size_t m_Position = 0;
};

inline constexpr std::u16string_view kJsonIndentStep = u"  ";
inline constexpr std::u16string_view kJsonTrue = u"true";
inline constexpr std::u16string_view kJsonFalse = u"false";
inline constexpr char kJsonBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

Kestro::String* JsonNewString(std::u16string_view text);
std::u16string_view JsonView(Kestro::String* text);
void JsonCheckDepth(int depth);
bool JsonNumberCharacters(std::u16string_view text, std::string& ascii);
bool JsonParseInt(std::u16string_view text, std::int32_t& value);
bool JsonEqualsIgnoringCase(std::u16string_view text, std::u16string_view word);
bool JsonParseBool(std::u16string_view text, bool& value);
Kestro::String* JsonNewGuidText();
void JsonAppendEscaped(std::u16string& out, std::u16string_view text);
void JsonAppendQuoted(std::u16string& out, std::u16string_view text);
std::string JsonQuoteForMessage(std::u16string_view token);
void JsonAddElement(JsonNode* context, std::u16string_view token, std::u16string_view tokenName, bool quoted);
int JsonHexDigit(char16_t character);
bool JsonDecodeUTF8(std::string_view bytes, std::u16string& out);
JsonNode* JsonParseText(std::u16string_view text);
JsonNode* JsonDeserialize(JsonBinaryReader& reader, int depth);
std::string JsonBase64Encode(std::string_view bytes);
bool JsonBase64Decode(std::u16string_view text, std::string& bytes);
std::string JsonPathText(Kestro::String* path);
void JsonCreateDirectories(const std::string& path);
[[noreturn]] void JsonRaiseCompressed();

// Succeeds when the whole text is one finite number. The end check refuses trailing characters,
// and the finite check refuses the infinities and NaN that from_chars can accept. On false, value
// must not be used.
template<typename T>
bool JsonParseFloating(std::u16string_view text, T& value)
{
    std::string ascii;
    if (!JsonNumberCharacters(text, ascii))
        return false;
    const char* end = ascii.data() + ascii.size();
    const auto result = std::from_chars(ascii.data(), end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}
// Gives the shortest text that reads back as the same T, so the float 0.1 gives "0.1" and not its
// longer double expansion. Exponents get a capital E, as in 1E+20. The shortest form of a double
// needs at most 24 characters, well within the buffer.
template<typename T>
std::u16string JsonNumberText(T value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    std::u16string text;
    for (const char* p = buffer.data(); p != result.ptr; ++p)
        text.push_back(*p == 'e' ? u'E' : static_cast<char16_t>(*p));
    return text;
}
} // namespace OrvexSlippyMap
