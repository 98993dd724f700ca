// The JSON nodes' text: parsing, escaping, numbers, UTF-8, base64 and the binary reader's texts.
#include "Scripts/Map/Support/JsonNodeDetail.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvexSlippyMap
{

// Turns JSON text and tagged binary data into trees of nodes, and holds the text helpers needed to
// write nodes out again. JsonParseText walks the characters once, gathers a token and hands it to
// JsonAddElement, which picks the value's type and adds the node to the open container.
// JsonDeserialize builds the same kind of tree by recursion, one tag byte at a time, from a reader
// whose position moves forward with what it reads. The low-level converters answer malformed input
// with false or -1, while the two tree builders and JsonBinaryReader::Text raise exceptions. Apart
// from the reader's position and a random generator kept per thread, nothing is remembered between
// calls.
Kestro::String* JsonNewString(std::u16string_view text)
{
    return Kestro::String::NewUTF16(text);
}

// A null string reads as empty text, so code working on the view needs no null check but cannot
// tell the two apart.
std::u16string_view JsonView(Kestro::String* text)
{
    return text != nullptr ? text->GetView() : std::u16string_view();
}

// A depth equal to kMaxDepth still passes; the first level beyond it raises, which ends a runaway
// recursion before the call stack runs out.
void JsonCheckDepth(int depth)
{
    if (depth > JsonNode::kMaxDepth)
        Kestro::Raise<Kestro::InvalidOperationException>("The JSON tree is nested too deeply to write.");
}

// The token as ASCII when it looks like a number the runtime would read (optional sign, digits,
// point, exponent); empty otherwise, which also refuses the words for infinities and NaN.
bool JsonNumberCharacters(std::u16string_view text, std::string& ascii)
{
    // The output is cleared first, so a refused text can leave a partial copy in ascii; it has
    // meaning only when the result is true.
    ascii.clear();
    if (text.empty())
        return false;
    for (char16_t character : text)
    {
        // This checks characters, not grammar: "1e" or "--" pass here and are left for from_chars
        // to refuse.
        const bool allowed = (character >= u'0' && character <= u'9') || character == u'.' || character == u'e' ||
                             character == u'E' || character == u'+' || character == u'-';
        if (!allowed)
            return false;
        ascii.push_back(static_cast<char>(character));
    }
    // from_chars takes no leading plus; the runtime's parsers do.
    if (ascii.size() > 1 && ascii[0] == '+' && ascii[1] != '-' && ascii[1] != '+')
        ascii.erase(0, 1);
    return true;
}

// Succeeds only when the whole text is one integer that fits 32 bits. "42" gives 42 and "+42" does
// too, its plus being dropped beforehand. "12.5" stops at the point, so result.ptr is not the end,
// and "3000000000" is out of range; both return false, which lets the caller try a floating-point
// reading instead.
bool JsonParseInt(std::u16string_view text, std::int32_t& value)
{
    std::string ascii;
    if (!JsonNumberCharacters(text, ascii))
        return false;
    const char* end = ascii.data() + ascii.size();
    const auto result = std::from_chars(ascii.data(), end, value);
    // A negative zero is read as a double, which keeps its sign through every form written.
    return result.ec == std::errc() && result.ptr == end && !(value == 0 && ascii.front() == '-');
}

// Folds ASCII capitals in the text alone, so the word passed in must already be lower case or it
// can never match.
bool JsonEqualsIgnoringCase(std::u16string_view text, std::u16string_view word)
{
    if (text.size() != word.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        char16_t character = text[i];
        if (character >= u'A' && character <= u'Z')
            character = static_cast<char16_t>(character - u'A' + u'a');
        if (character != word[i])
            return false;
    }
    return true;
}

bool JsonParseBool(std::u16string_view text, bool& value)
{
    // Spaces, tabs and NUL characters are trimmed from both ends, here and in the next loop. Other
    // white space stays and makes the comparison fail.
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == 0))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == 0))
        text.remove_suffix(1);
    // The value is written only on a match; on false the caller's variable keeps what it held.
    if (JsonEqualsIgnoringCase(text, kJsonTrue))
        value = true;
    else if (JsonEqualsIgnoringCase(text, kJsonFalse))
        value = false;
    else
        return false;
    return true;
}

// A fresh random GUID in its usual lower-case text form.
Kestro::String* JsonNewGuidText()
{
    // One generator per thread, seeded at that thread's first call, so no lock is needed around
    // its state.
    thread_local std::mt19937_64 s_Generator{std::random_device{}()};
    std::array<std::uint8_t, 16> bytes;
    for (std::size_t i = 0; i < bytes.size(); i += 8)
    {
        // One 64-bit draw fills eight bytes, lowest byte first, so two draws cover all sixteen.
        const std::uint64_t bits = s_Generator();
        for (std::size_t b = 0; b < 8; ++b)
            bytes[i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    // The high half of byte 6 becomes 4, the mark of a random (version 4) GUID: 0xAB turns into
    // 0x4B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    // The top two bits of byte 8 become 10, the standard variant, so its first digit is 8, 9, a or
    // b: 0xFF turns into 0xBF.
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char kHex[] = "0123456789abcdef";
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        // A dash before bytes 4, 6, 8 and 10 gives the digit groups 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(u'-');
        text.push_back(static_cast<char16_t>(kHex[bytes[i] >> 4]));
        text.push_back(static_cast<char16_t>(kHex[bytes[i] & 0x0F]));
    }
    return JsonNewString(text);
}

// Appends to out without clearing it and adds no quotation marks. Characters from 0x20 up, other
// than the quotation mark and backslash, are copied unit by unit, so surrogate pairs and non-Latin
// letters stay as they are.
void JsonAppendEscaped(std::u16string& out, std::u16string_view text)
{
    static const char kHex[] = "0123456789abcdef";
    for (char16_t character : text)
    {
        switch (character)
        {
            case u'\\': out += u"\\\\"; break;
            case u'"': out += u"\\\""; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            case u'\b': out += u"\\b"; break;
            case u'\f': out += u"\\f"; break;
            default:
                if (character < 0x20)
                {
                    out += u"\\u00";
                    out.push_back(static_cast<char16_t>(kHex[character >> 4]));
                    out.push_back(static_cast<char16_t>(kHex[character & 0x0F]));
                }
                else
                {
                    out.push_back(character);
                }
        }
    }
}

void JsonAppendQuoted(std::u16string& out, std::u16string_view text)
{
    out.push_back(u'"');
    JsonAppendEscaped(out, text);
    out.push_back(u'"');
}

// A token in an error message, shortened so that a hostile token does not flood the log.
std::string JsonQuoteForMessage(std::u16string_view token)
{
    // Counted in UTF-16 units, not bytes; the dots are added only when something was cut off.
    constexpr std::size_t kShown = 48;
    std::string text = Kestro::UTF16ToUTF8(token.substr(0, kShown));
    if (token.size() > kShown)
        text += "...";
    return "\"" + text + "\"";
}

// Makes a node from a finished token and adds it to the container. tokenName is used only when the
// container is not an array. A token outside any container raises, so a bare number or word is not
// accepted as a whole document.
void JsonAddElement(JsonNode* context, std::u16string_view token, std::u16string_view tokenName, bool quoted)
{
    if (context == nullptr)
        Kestro::Raise<Kestro::FormatException>("JSON value " + JsonQuoteForMessage(token) +
                                               " is outside any container.");
    JsonNode* node;
    // Quotation marks settle the type: "12" in quotes stays text, while a bare 12 goes through the
    // number readers.
    if (quoted)
    {
        node = JsonValue::FromText(token);
    }
    else
    {
        std::int32_t integer;
        double number;
        bool boolean;
        // The order matters. Integers come first so that 12 is kept as an integer; 3000000000 and
        // -0 fail there and go on to the floating-point reader. Words come last, and a bare word
        // that is neither true nor false, null included, raises.
        if (JsonParseInt(token, integer))
            node = JsonValue::FromInt(integer);
        else if (JsonParseFloating(token, number))
            node = JsonValue::FromDouble(number);
        else if (JsonParseBool(token, boolean))
            node = JsonValue::FromBool(boolean);
        else
            Kestro::Raise<Kestro::FormatException>("JSON value " + JsonQuoteForMessage(token) + " is not understood.");
    }
    if (dynamic_cast<JsonArray*>(context) != nullptr)
        context->Add(node);
    else
        context->Add(JsonNewString(tokenName), node);
}

// Returns 0 to 15, or -1 for a character that is not a hex digit; callers must test for the
// negative value before using it.
int JsonHexDigit(char16_t character)
{
    if (character >= u'0' && character <= u'9')
        return character - u'0';
    if (character >= u'a' && character <= u'f')
        return character - u'a' + 10;
    if (character >= u'A' && character <= u'F')
        return character - u'A' + 10;
    return -1;
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF) to UTF-16; false on
// anything else.
bool JsonDecodeUTF8(std::string_view bytes, std::u16string& out)
{
    out.clear();
    // UTF-16 never needs more units than UTF-8 needs bytes, so this one reservation is enough for
    // the whole text.
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size())
    {
        const auto lead = static_cast<std::uint8_t>(bytes[i]);
        std::uint32_t code;
        std::size_t length;
        if (lead < 0x80)
        {
            out.push_back(lead);
            ++i;
            continue;
        }
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of characters
        // below 0x80. That is why the overlong test further down looks at lengths three and four
        // alone.
        if (lead >= 0xC2 && lead <= 0xDF)
            code = lead & 0x1F, length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            code = lead & 0x0F, length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            code = lead & 0x07, length = 4;
        else
            return false;
        // Checked before the following bytes are read; without it a sequence cut off at the end
        // would be read past the view.
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each following byte adds six bits. For E2 82 AC the code goes from 0x2 to 0x82 to
            // 0x20AC, the euro sign.
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        // These cases slip through the lead byte ranges: E0 80 80 is overlong, ED A0 80 is a
        // surrogate, and F4 90 80 80 lies past U+10FFFF.
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000)
        {
            // Codes past 0xFFFF become a surrogate pair holding ten bits each. U+1F600 less
            // 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
            code -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        }
        else
        {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length;
    }
    return true;
}

// A single pass with an explicit stack instead of recursion. context is the container now being
// filled, tokenName the member name waiting for its value, and token the characters gathered so
// far. Values are added when a comma or closing bracket ends them, not when they begin. Text
// without any container or token returns null.
JsonNode* JsonParseText(std::u16string_view text)
{
    Kestro::ListRef<JsonNode*> stack = Kestro::ListRef<JsonNode*>::New();
    JsonNode* context = nullptr;
    std::u16string token;
    std::u16string tokenName;
    bool quoteMode = false;
    bool tokenIsQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char16_t character = text[i];
        switch (character)
        {
            case u'{':
            case u'[':
            {
                // Inside quotation marks brackets, colons and commas are plain text, so each of
                // these cases tests quoteMode before acting on the structure.
                if (quoteMode)
                {
                    token.push_back(character);
                    break;
                }
                // Tested before the container is added, so at most kMaxDepth containers are open
                // at once.
                if (stack.Count() >= JsonNode::kMaxDepth)
                    Kestro::Raise<Kestro::FormatException>("JSON text is nested too deeply.");
                JsonNode* container = character == u'{' ? static_cast<JsonNode*>(JsonObject::New())
                                                        : static_cast<JsonNode*>(JsonArray::New());
                // The new container joins its parent when it opens, not when it closes; its
                // members are added to it afterwards, while it is already part of the tree.
                stack.Add(container);
                if (context != nullptr)
                {
                    // A name is kept as written, wherever its member stands: the spaces it holds
                    // are inside its quotation marks (outside them none are taken).
                    if (dynamic_cast<JsonArray*>(context) != nullptr)
                        context->Add(container);
                    else if (!tokenName.empty())
                        context->Add(JsonNewString(tokenName), container);
                }
                tokenName.clear();
                token.clear();
                context = container;
                break;
            }
            case u'}':
            case u']':
                if (quoteMode)
                {
                    token.push_back(character);
                    break;
                }
                if (stack.Count() == 0)
                    Kestro::Raise<Kestro::FormatException>("JSON text has too many closing brackets.");
                // Only the stack is popped here. context still points to the container being
                // closed, so a last value with no comma after it, such as the 2 in [1,2], is added
                // to the right one.
                stack.RemoveAt(stack.Count() - 1);
                if (!token.empty())
                {
                    JsonAddElement(context, token, tokenName, tokenIsQuoted);
                    tokenIsQuoted = false;
                }
                tokenName.clear();
                token.clear();
                // When the outermost container closes, the stack is empty and context is left on
                // it; that is how the root reaches the return at the end.
                if (stack.Count() > 0)
                    context = stack.GetAt(stack.Count() - 1);
                break;
            case u':':
                if (quoteMode)
                {
                    token.push_back(character);
                    break;
                }
                // What was gathered before the colon becomes the name. The quoted flag must be
                // reset here, or the quotation marks around the name in {"a":5} would turn the 5
                // into text.
                tokenName = token;
                token.clear();
                tokenIsQuoted = false;
                break;
            case u',':
                if (quoteMode)
                {
                    token.push_back(character);
                    break;
                }
                if (!token.empty())
                    JsonAddElement(context, token, tokenName, tokenIsQuoted);
                tokenName.clear();
                token.clear();
                tokenIsQuoted = false;
                break;
            case u'"':
                quoteMode = !quoteMode;
                // Set by an opening mark and left alone by a closing one, so the flag is still
                // there when the token ends.
                tokenIsQuoted |= quoteMode;
                break;
            case u'\r':
            case u'\n': break;
            case u' ':
            case u'\t':
                if (quoteMode)
                    token.push_back(character);
                break;
            case u'\\':
                // Steps onto the escaped character so that the loop never sees it by itself;
                // otherwise the mark in \" would end the text.
                ++i;
                if (i >= text.size())
                    Kestro::Raise<Kestro::FormatException>("JSON text ends inside an escape.");
                if (quoteMode)
                {
                    switch (const char16_t escaped = text[i])
                    {
                        case u't': token.push_back(u'\t'); break;
                        case u'r': token.push_back(u'\r'); break;
                        case u'n': token.push_back(u'\n'); break;
                        case u'b': token.push_back(u'\b'); break;
                        case u'f': token.push_back(u'\f'); break;
                        case u'u':
                        {
                            // i stands on the u and the digits lie at i + 1 to i + 4, so more than
                            // four characters must remain, counting the u.
                            if (text.size() - i <= 4)
                                Kestro::Raise<Kestro::FormatException>("JSON text ends inside a \\u escape.");
                            int code = 0;
                            for (std::size_t k = 1; k <= 4; ++k)
                            {
                                const int digit = JsonHexDigit(text[i + k]);
                                if (digit < 0)
                                    Kestro::Raise<Kestro::FormatException>(
                                        "JSON text has a \\u escape that is not hexadecimal.");
                                code = code * 16 + digit;
                            }
                            token.push_back(static_cast<char16_t>(code));
                            // Leaves i on the last digit; the loop's own step then moves past it.
                            i += 4;
                            break;
                        }
                        // Covers the quotation mark, backslash and slash, which stand for
                        // themselves; an unknown escape also keeps its character and loses the
                        // backslash.
                        default: token.push_back(escaped); break;
                    }
                }
                break;
            default: token.push_back(character); break;
        }
    }
    if (quoteMode)
        Kestro::Raise<Kestro::FormatException>("JSON text has unbalanced quotation marks.");
    // A document cut short would otherwise come back as a partial tree.
    if (stack.Count() > 0)
        Kestro::Raise<Kestro::FormatException>("JSON text ends before all of its brackets are closed.");
    return context;
}

// Reads one node and, for containers, everything below it. Each level passes depth + 1, so the
// limit bounds the recursion whatever the data says. The reader ends up just after the node, which
// is what lets siblings be read one after another.
JsonNode* JsonDeserialize(JsonBinaryReader& reader, int depth)
{
    if (depth > JsonNode::kMaxDepth)
        Kestro::Raise<Kestro::FormatException>("Binary JSON data is nested too deeply.");
    const std::uint8_t tag = reader.Byte();
    switch (tag)
    {
        case static_cast<std::uint8_t>(JsonBinaryTag::Array):
        {
            // The count comes straight from the data. Elements are added as they are read, and no
            // room is set aside from the count beforehand.
            const std::int32_t count = reader.Int32();
            if (count < 0)
                Kestro::Raise<Kestro::FormatException>("Binary JSON data has a negative element count.");
            JsonArray* array = JsonArray::New();
            for (std::int32_t i = 0; i < count; ++i)
                array->Add(JsonDeserialize(reader, depth + 1));
            return array;
        }
        case static_cast<std::uint8_t>(JsonBinaryTag::Class):
        {
            const std::int32_t count = reader.Int32();
            if (count < 0)
                Kestro::Raise<Kestro::FormatException>("Binary JSON data has a negative member count.");
            JsonObject* object = JsonObject::New();
            for (std::int32_t i = 0; i < count; ++i)
            {
                // The key is read in a statement of its own because C++ does not fix the order in
                // which arguments are evaluated; within one call the value might be read before
                // its key.
                Kestro::String* key = reader.Text();
                object->Add(key, JsonDeserialize(reader, depth + 1));
            }
            return object;
        }
        case static_cast<std::uint8_t>(JsonBinaryTag::Value): return JsonValue::FromText(reader.Text());
        case static_cast<std::uint8_t>(JsonBinaryTag::IntValue): return JsonValue::FromInt(reader.Int32());
        case static_cast<std::uint8_t>(JsonBinaryTag::DoubleValue):
        {
            const double value = reader.Double();
            // JSON has no way to write infinities or NaN, so they are refused on reading and not
            // discovered when the tree is written. The float case below follows the same rule.
            if (!std::isfinite(value))
                Kestro::Raise<Kestro::FormatException>("Binary JSON data holds a number that is not finite.");
            return JsonValue::FromDouble(value);
        }
        // Any byte other than zero counts as true.
        case static_cast<std::uint8_t>(JsonBinaryTag::BoolValue): return JsonValue::FromBool(reader.Byte() != 0);
        case static_cast<std::uint8_t>(JsonBinaryTag::FloatValue):
        {
            const float value = reader.Float();
            if (!std::isfinite(value))
                Kestro::Raise<Kestro::FormatException>("Binary JSON data holds a number that is not finite.");
            return JsonValue::FromFloat(value);
        }
        default: Kestro::Raise<Kestro::FormatException>("Binary JSON data has an unknown tag: " + std::to_string(tag));
    }
}

std::string JsonBase64Encode(std::string_view bytes)
{
    std::string text;
    // Four characters for each three bytes, rounded up: 4 bytes give (4 + 2) / 3 * 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::size_t left = bytes.size() - i;
        // The cast to an unsigned byte comes first; a char above 0x7F may be negative and would
        // otherwise spill ones over the upper bits of the group.
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        text.push_back(kJsonBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kJsonBase64Alphabet[(group >> 12) & 63]);
        // Missing bytes are marked with padding. The single byte 0x4D makes the group 0x4D0000,
        // hence alphabet places 19 and 16 followed by two equals signs.
        text.push_back(left > 1 ? kJsonBase64Alphabet[(group >> 6) & 63] : '=');
        text.push_back(left > 2 ? kJsonBase64Alphabet[group & 63] : '=');
    }
    return text;
}

// Standard Base64 with its padding; white space is skipped, anything else out of place refused.
bool JsonBase64Decode(std::u16string_view text, std::string& bytes)
{
    std::string clean;
    for (char16_t character : text)
    {
        if (character == u' ' || character == u'\t' || character == u'\r' || character == u'\n')
            continue;
        // Refused before the narrowing cast, which would otherwise turn U+0141 into the letter A.
        if (character > 0x7F)
            return false;
        clean.push_back(static_cast<char>(character));
    }
    // Counted after white space is gone. Up to this point a refusal leaves bytes untouched; later
    // ones can leave it partly filled. Empty text passes and gives no bytes.
    if (clean.size() % 4 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < clean.size(); i += 4)
    {
        std::uint32_t group = 0;
        int padding = 0;
        for (std::size_t k = 0; k < 4; ++k)
        {
            const char character = clean[i + k];
            int value;
            if (character == '=')
            {
                // Padding only closes the last group, in its last one or two places.
                if (i + 4 != clean.size() || k < 2)
                    return false;
                ++padding;
                value = 0;
            }
            else
            {
                // Once padding has begun, nothing but padding may follow in the group.
                if (padding > 0)
                    return false;
                const char* found = std::strchr(kJsonBase64Alphabet, character);
                // strchr also finds the closing zero of the alphabet, so a NUL character has to be
                // refused separately.
                if (found == nullptr || character == 0)
                    return false;
                value = static_cast<int>(found - kJsonBase64Alphabet);
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        // Three bytes come back, less one for each padding sign. Places 19, 16, 0, 0 rebuild
        // 0x4D0000, and with two signs only 0x4D is stored.
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<char>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<char>(group));
    }
    return true;
}

// Marked noreturn, so a caller that must return a value needs no return statement after calling
// it.
[[noreturn]] void JsonRaiseCompressed()
{
    Kestro::Raise<Kestro::NotSupportedException>("Compressed binary JSON is not supported.");
}

std::string JsonPathText(Kestro::String* path)
{
    if (path == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("path");
    return path->ToUTF8();
}

// Makes the folders leading to the path, but not the part after the last slash, so a file's own
// path can be passed. "/a/b/c.json" makes "/a" and then "/a/b". The search starts at 1 to pass
// over a leading slash, and parents come first because mkdir makes a single level.
void JsonCreateDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        // An existing folder is the normal case on later runs, so EEXIST is not an error. errno
        // has to be read directly after mkdir, before another call can change it.
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            Kestro::Raise<Kestro::IOException>("Could not create the folder \"" + folder + "\".");
    }
}

Kestro::String* JsonBinaryReader::Text()
{
    // The length is stored seven bits to a byte, lowest first, with the high bit meaning that more
    // follow: AC 02 is 44 + 2 * 128 = 300. It counts UTF-8 bytes, not characters.
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7)
    {
        // A 32-bit length needs at most five bytes, with shifts 0 to 28; this stops before a sixth
        // is read.
        if (shift > 28)
            Kestro::Raise<Kestro::FormatException>("Binary JSON data has a malformed text length.");
        const std::uint8_t part = Byte();
        length |= static_cast<std::uint32_t>(part & 0x7F) << shift;
        if ((part & 0x80) == 0)
            break;
    }
    // Compared with what remains, not added to the position, so a huge length cannot wrap around
    // and pass. It relies on m_Position never exceeding the size.
    if (length > m_Bytes.size() - m_Position)
        Kestro::Raise<Kestro::EndOfStreamException>("The binary JSON data ends inside a text.");
    std::u16string text;
    if (!JsonDecodeUTF8(m_Bytes.substr(m_Position, length), text))
        Kestro::Raise<Kestro::FormatException>("Binary JSON data holds text that is not valid UTF-8.");
    // Moved by the byte length, not by the decoded text's length, which is shorter whenever
    // non-ASCII characters occur.
    m_Position += length;
    return JsonNewString(text);
}

} // namespace OrvexSlippyMap
