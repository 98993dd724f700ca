#pragma once
// The encoding side of script web requests, as plain functions the script-facing classes call:
// URL escaping and quoted-printable words, URL-encoded form bodies, the header text a script reads
// back as a dictionary, and the decoding of a response body by its charset.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace WebEscaper
{
// Printable bytes that URL escaping escapes besides controls and non-ASCII bytes: the escape and
// space bytes themselves and the characters that separate URL and form parts.
extern const char kUrlForbidden[];
// Printable bytes that quoted-printable words escape.
extern const char kQpForbidden[];

// A space becomes spaceByte; other printable bytes not forbidden stay; every other byte becomes
// escapeByte and two hexadecimal digits (upper or lower case).
std::string Escape(std::string_view bytes, char escapeByte, char spaceByte, std::string_view forbidden, bool upperCase);
// "%" and two lower-case digits per escaped byte, "+" for a space.
std::string EncodeForURL(std::string_view bytes);
// The reverse of EncodeForURL: "%" and two hexadecimal digits (either case) become that byte, "+"
// a space; a "%" without two digits after it stays as it is.
std::string DecodeForURL(std::string_view bytes);
// "=" and two upper-case digits per escaped byte, "_" for a space.
std::string EncodeQuotedPrintable(std::string_view bytes);
// Every byte from 32 to 126.
bool IsSevenBitClean(std::string_view bytes);
} // namespace WebEscaper

// A form of text fields, posted URL-encoded.
class WebForm
{
public:
    // rangeRandom(min, max) draws an integer from min up to max - 1 (the boundary's characters).
    explicit WebForm(const std::function<int(int, int)>& rangeRandom);

    // The name and value as UTF-8.
    void AddTextField(const std::string& name, const std::string& value);
    // "name=value&name=value", each escaped for URLs.
    std::string GetBody() const;
    // "Content-Type" and its value.
    std::map<std::string, std::string> GetHeaders() const;
    // 40 ASCII letters and digits.
    const std::string& GetBoundary() const { return m_Boundary; }
    size_t GetFieldCount() const { return m_Names.size(); }

private:
    std::vector<std::string> m_Names;
    std::vector<std::string> m_Data;
    std::string m_Boundary;
};

// The response header text as a dictionary: names upper-cased with ASCII rules, a first line that
// begins with "HTTP/" kept whole under "STATUS", other lines split at their first ": " (lines
// without one skipped), a later line replacing an earlier one of the same name.
std::map<std::string, std::string> ParseHeaderText(std::string_view text);

// The charset parameter of a Content-Type value ("" when it has none): after "charset" (any case)
// and "=", up to a ";", without surrounding white space and quotes.
std::string CharsetFromContentType(std::string_view contentType);

// Decodes the bytes in the charset (UTF-8, US-ASCII, ISO-8859-1, UTF-16 in either byte order,
// by their usual names in any case) into UTF-16: false for a charset it does not know. Bytes
// that are not valid in the charset become U+FFFD (US-ASCII: "?").
bool DecodeText(std::string_view bytes, std::string_view charset, std::u16string& text);

// A response body as text, decoded by the Content-Type's charset (UTF-8 when there is none or it
// is unknown; an unknown name is returned in unsupportedCharset for the caller to report).
std::u16string DecodeResponseText(std::string_view bytes, const std::map<std::string, std::string>& parsedHeaders,
                                  std::string* unsupportedCharset);
