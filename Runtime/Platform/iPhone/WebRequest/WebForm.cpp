/*
 * Encodes form fields into a URL-encoded request body, and turns the header text and bytes of a
 * response into a header map and UTF-16 text. On the way out, WebForm collects names and values
 * and GetBody joins them through WebEscaper. On the way in, ParseHeaderText stores header names in
 * capitals, and DecodeResponseText relies on that when it looks up the content type, takes the
 * charset from it and picks a decoder. Malformed input does not stop the decoding: it is passed
 * through, skipped or replaced by a substitute character.
 */
#include "Runtime/Platform/iPhone/WebRequest/WebForm.h"

#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Utilities/HexString.h"

#include <cstring>

// Holds the characters the format itself uses (& and = between fields, % and + from the escaping),
// so that they can't be mistaken for it inside a value.
const char WebEscaper::kUrlForbidden[] = "@&;:<>=?\"'/\\!#%+$,{}|^[]`";
const char WebEscaper::kQpForbidden[] = "=_?\"";

// A space becomes spaceByte, a printable ASCII character outside the forbidden set stays, and any
// other byte becomes escapeByte and two hex digits. With the URL settings "a b&" gives "a+b%26".
std::string WebEscaper::Escape(std::string_view bytes, char escapeByte, char spaceByte, std::string_view forbidden,
                               bool upperCase)
{
    static const char kUpper[] = "0123456789ABCDEF";
    static const char kLower[] = "0123456789abcdef";
    const char* digits = upperCase ? kUpper : kLower;
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
    {
        // Where char is signed, a byte from 0x80 up would be negative, and the shift below would
        // index outside the digits.
        const unsigned char b = static_cast<unsigned char>(c);
        if (b == 32)
            out += spaceByte;
        else if (b > 32 && b <= 126 && forbidden.find(c) == std::string_view::npos)
            out += c;
        else
        {
            out += escapeByte;
            out += digits[b >> 4];
            out += digits[b & 15];
        }
    }
    return out;
}

std::string WebEscaper::EncodeForURL(std::string_view bytes)
{
    return Escape(bytes, '%', '+', kUrlForbidden, false);
}

std::string WebEscaper::EncodeQuotedPrintable(std::string_view bytes)
{
    return Escape(bytes, '=', '_', kQpForbidden, true);
}

// Reverses EncodeForURL and accepts hex digits of either case. A % without two hex digits after it
// stays as it is, so "100%" comes back unchanged.
std::string WebEscaper::DecodeForURL(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const char c = bytes[i];
        // -1 stands for "no escape here". The bound makes sure both digits exist before either is
        // read; for "%41" the result is 4 * 16 + 1 = 65, an "A".
        const int high = c == '%' && i + 2 < bytes.size() ? HexDigitValue(bytes[i + 1]) : -1;
        const int low = high >= 0 ? HexDigitValue(bytes[i + 2]) : -1;
        if (low >= 0)
        {
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step skips the %.
            i += 2;
        }
        else
            out += c == '+' ? ' ' : c;
    }
    return out;
}

// Control characters count as unclean too, tabs and line breaks included. Empty input is clean.
bool WebEscaper::IsSevenBitClean(std::string_view bytes)
{
    for (char c : bytes)
    {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 32 || b > 126)
            return false;
    }
    return true;
}

WebForm::WebForm(const std::function<int(int, int)>& rangeRandom)
{
    for (int i = 0; i < 40; ++i)
    {
        // Closes the gaps between the ASCII ranges: draws of 48 to 57 stay digits, 58 to 83 become
        // A to Z, and 84 to 109 pass through both steps to a to z (84 + 7 + 6 = 97).
        int r = rangeRandom(48, 110);
        if (r >= 58)
            r += 7;
        if (r >= 91)
            r += 6;
        m_Boundary += char(r);
    }
}

void WebForm::AddTextField(const std::string& name, const std::string& value)
{
    // The two lists are parallel: a name and its value share an index, so they must grow together.
    // Repeated names are kept in order.
    m_Names.push_back(name);
    m_Data.push_back(value);
}

// The fields a = "1" and "b c" = "x&y" give "a=1&b+c=x%26y"; a form without fields gives an empty
// body.
std::string WebForm::GetBody() const
{
    std::string body;
    body.reserve(1024);
    for (size_t i = 0; i < m_Names.size(); ++i)
    {
        if (i > 0)
            body += '&';
        body += WebEscaper::EncodeForURL(m_Names[i]);
        body += '=';
        body += WebEscaper::EncodeForURL(m_Data[i]);
    }
    return body;
}

std::map<std::string, std::string> WebForm::GetHeaders() const
{
    return {{"Content-Type", "application/x-www-form-urlencoded"}};
}

// Names are stored in capitals, so lookups must use capitals, and a repeated name keeps its last
// value.
std::map<std::string, std::string> ParseHeaderText(std::string_view text)
{
    std::map<std::string, std::string> headers;
    bool first = true;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        const std::string_view line = text.substr(at, end - at);
        // A line ends at LF, CR or CR LF.
        at = end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? end + 2
                                                                                                      : end + 1;
        // Only the very first line can be a bare status line. A later "Status: ..." line is an
        // ordinary header and lands under the same key.
        if (first && line.substr(0, 5) == "HTTP/")
        {
            headers["STATUS"] = std::string(line);
            first = false;
            continue;
        }
        first = false;
        // Lines without a colon and a space, empty ones included, are skipped.
        const size_t separator = line.find(": ");
        if (separator == std::string_view::npos)
            continue;
        std::string name(line.substr(0, separator));
        for (char& c : name)
            c = ToUpperASCII(c);
        headers[name] = std::string(line.substr(separator + 2));
    }
    return headers;
}

// Finds the first "charset" in any case and reads what follows the next "=". For text/html;
// Charset="UTF-8" ; x=1 the cut leaves "UTF-8" with quotes and a blank, and the trims leave UTF-8.
// An empty result means none was named.
std::string CharsetFromContentType(std::string_view contentType)
{
    static const char kName[] = "charset";
    const size_t nameLength = std::strlen(kName);
    size_t found = std::string_view::npos;
    // Adding on the left avoids a subtraction that would wrap around for text shorter than the
    // name.
    for (size_t i = 0; i + nameLength <= contentType.size(); ++i)
    {
        size_t k = 0;
        while (k < nameLength && ToLowerASCII(contentType[i + k]) == kName[k])
            ++k;
        if (k == nameLength)
        {
            found = i;
            break;
        }
    }
    if (found == std::string_view::npos)
        return std::string();
    const size_t equals = contentType.find('=', found + nameLength);
    if (equals == std::string_view::npos)
        return std::string();
    // Cut at ";" before the quotes come off, so that a parameter after a quoted charset stays out.
    std::string_view rest = contentType.substr(equals + 1);
    rest = rest.substr(0, rest.find(';'));
    // Outer blanks have to go first, or the quotes would not be at the ends for the next trim; the
    // last one takes blanks from inside the quotes.
    std::string value = TrimString(rest, " \t\r\n");
    value = TrimString(value, "'\"");
    return TrimString(value, " \t\r\n");
}

namespace WebFormDetail
{
// Only the first argument is lowered, so the second must be given in lower case.
bool EqualsIgnoringCase(std::string_view a, const char* b)
{
    const size_t length = std::strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (ToLowerASCII(a[i]) != b[i])
            return false;
    }
    return true;
}

bool IsOneOf(std::string_view name, std::initializer_list<const char*> names)
{
    for (const char* candidate : names)
    {
        if (EqualsIgnoringCase(name, candidate))
            return true;
    }
    return false;
}

void AppendCodePoint(std::u16string& text, char32_t c)
{
    if (c < 0x10000)
        text += char16_t(c);
    else
    {
        // Splits the code point into a surrogate pair: U+1F600 leaves 0xF600, which gives 0xD83D
        // and 0xDE00. The caller keeps c at or below 0x10FFFF.
        c -= 0x10000;
        text += char16_t(0xD800 + (c >> 10));
        text += char16_t(0xDC00 + (c & 0x3FF));
    }
}

void DecodeUTF8(std::string_view bytes, std::u16string& text)
{
    size_t i = 0;
    while (i < bytes.size())
    {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80)
        {
            text += char16_t(b);
            ++i;
            continue;
        }
        int length = 0;
        char32_t c = 0;
        // The smallest code point that needs this length. It rejects overlong forms: C0 AF would
        // decode to 0x2F, below 0x80.
        char32_t minimum = 0;
        if ((b & 0xE0) == 0xC0)
        {
            length = 2;
            c = b & 0x1F;
            minimum = 0x80;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            length = 3;
            c = b & 0x0F;
            minimum = 0x800;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            length = 4;
            c = b & 0x07;
            minimum = 0x10000;
        }
        int taken = 1;
        // Length is still 0 for a byte that can't start a sequence, such as a stray continuation
        // byte.
        bool valid = length != 0;
        while (valid && taken < length)
        {
            // The byte that breaks a sequence is not counted in taken, so it is read again as a
            // start: E2 41 gives U+FFFD and then "A".
            if (i + taken >= bytes.size() || (static_cast<unsigned char>(bytes[i + taken]) & 0xC0) != 0x80)
            {
                valid = false;
                break;
            }
            c = (c << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
            ++taken;
        }
        if (valid && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)))
            valid = false;
        if (valid)
            AppendCodePoint(text, c);
        else
            text += char16_t(0xFFFD);
        // taken is at least 1, so the loop always moves on.
        i += taken;
    }
}

void DecodeUTF16(std::string_view bytes, bool bigEndian, std::u16string& text)
{
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const unsigned char a = static_cast<unsigned char>(bytes[i]);
        const unsigned char b = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 20 AC give 0x20AC in big-endian order and 0xAC20 in little-endian order.
        text += bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
    }
    // A last byte without a partner becomes one replacement character.
    if (bytes.size() % 2 != 0)
        text += char16_t(0xFFFD);
}
} // namespace WebFormDetail

// Returns false with text left empty when the charset is not in the lists; malformed bytes do not
// make it fail.
bool DecodeText(std::string_view bytes, std::string_view charset, std::u16string& text)
{
    using namespace WebFormDetail;
    text.clear();
    if (IsOneOf(charset, {"utf-8", "utf8"}))
        DecodeUTF8(bytes, text);
    else if (IsOneOf(charset, {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us"}))
    {
        for (char c : bytes)
            text += static_cast<unsigned char>(c) < 0x80 ? char16_t(c) : u'?';
    }
    else if (IsOneOf(charset, {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "cp819", "ibm819"}))
    {
        // Latin-1 values equal their code points. Without the cast a signed 0xE9 would widen to
        // 0xFFE9.
        for (char c : bytes)
            text += char16_t(static_cast<unsigned char>(c));
    }
    else if (IsOneOf(charset, {"utf-16", "utf-16le", "unicode", "ucs-2"}))
        DecodeUTF16(bytes, false, text);
    else if (IsOneOf(charset, {"utf-16be", "unicodefffe"}))
        DecodeUTF16(bytes, true, text);
    else
        return false;
    return true;
}

std::u16string DecodeResponseText(std::string_view bytes, const std::map<std::string, std::string>& parsedHeaders,
                                  std::string* unsupportedCharset)
{
    std::u16string text;
    auto contentType = parsedHeaders.find("CONTENT-TYPE");
    if (contentType != parsedHeaders.end())
    {
        const std::string charset = CharsetFromContentType(contentType->second);
        if (!charset.empty())
        {
            if (DecodeText(bytes, charset, text))
                return text;
            // Written only when a named charset is not supported, so the caller has to set it to a
            // known value beforehand.
            if (unsupportedCharset != nullptr)
                *unsupportedCharset = charset;
        }
    }
    // Reached without a content type, without a charset or with an unsupported one. The result can
    // be ignored, since this name is in the list.
    DecodeText(bytes, "utf-8", text);
    return text;
}
