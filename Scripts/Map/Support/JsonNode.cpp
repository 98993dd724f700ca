#include "Scripts/Map/Support/JsonNode.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

KESTRO_CLASS(OrvexSlippyMap::JsonNode, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "JsonNode")
{
    using OrvexSlippyMap::JsonNode;
    c.Flags(Kestro::kClassAbstract);
    c.Field("m_Tag", &JsonNode::m_Tag, Kestro::kFieldPrivate);
    const std::uint16_t kVirtual = Kestro::kMethodPublic | Kestro::kMethodVirtual | Kestro::kMethodHideBySig;
    c.Method<static_cast<Kestro::String* (JsonNode::*)()>(&JsonNode::ToString)>("ToString", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(Kestro::String*, JsonNode*)>(&JsonNode::Add)>("Add", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(JsonNode*)>(&JsonNode::Add)>("Add", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(std::int32_t)>(&JsonNode::GetAt)>("get_Item", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(std::int32_t, JsonNode*)>(&JsonNode::SetAt)>("set_Item", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(Kestro::String*)>(&JsonNode::Get)>("get_Item", kVirtual);
    c.Method<static_cast<void (JsonNode::*)(Kestro::String*, JsonNode*)>(&JsonNode::Set)>("set_Item", kVirtual);
    c.Method<&JsonNode::get_Value>("get_Value", kVirtual);
    c.Method<&JsonNode::set_Value>("set_Value", kVirtual);
    c.Method<&JsonNode::get_Count>("get_Count", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(Kestro::String*)>(&JsonNode::Remove)>("Remove", kVirtual);
    c.Method<&JsonNode::RemoveAt>("Remove", kVirtual);
    c.Method<static_cast<JsonNode* (JsonNode::*)(JsonNode*)>(&JsonNode::Remove)>("Remove", kVirtual);
    c.Method<&JsonNode::get_Children>("get_Children", kVirtual);
    c.Method<&JsonNode::ToIndentedString>("ToString", kVirtual);
    c.Method<&JsonNode::ToJson>("ToJSON", kVirtual);
    c.Method<&JsonNode::get_AsInt>("get_AsInt", kVirtual);
    c.Method<&JsonNode::set_AsInt>("set_AsInt", kVirtual);
    c.Method<&JsonNode::get_AsFloat>("get_AsFloat", kVirtual);
    c.Method<&JsonNode::set_AsFloat>("set_AsFloat", kVirtual);
    c.Method<&JsonNode::get_AsDouble>("get_AsDouble", kVirtual);
    c.Method<&JsonNode::set_AsDouble>("set_AsDouble", kVirtual);
    c.Method<&JsonNode::get_AsBool>("get_AsBool", kVirtual);
    c.Method<&JsonNode::set_AsBool>("set_AsBool", kVirtual);
    c.Method<&JsonNode::get_AsArray>("get_AsArray", kVirtual);
    c.Method<&JsonNode::get_AsObject>("get_AsObject", kVirtual);
    c.Method<&JsonNode::get_DeepChildren>("get_DeepChildren");
    c.Method<&JsonNode::Parse>("Parse");
    c.Method<&JsonNode::Escape>("Escape");
    c.Method<&JsonNode::SaveToBytes>("SaveToBytes");
    c.Method<&JsonNode::SaveToFile>("SaveToFile");
    c.Method<&JsonNode::SaveToBase64>("SaveToBase64");
    c.Method<&JsonNode::LoadFromBytes>("LoadFromBytes");
    c.Method<&JsonNode::LoadFromFile>("LoadFromFile");
    c.Method<&JsonNode::LoadFromBase64>("LoadFromBase64");
    c.Method<&JsonNode::SaveToCompressedBytes>("SaveToCompressedBytes");
    c.Method<&JsonNode::SaveToCompressedFile>("SaveToCompressedFile");
    c.Method<&JsonNode::SaveToCompressedBase64>("SaveToCompressedBase64");
    c.Method<&JsonNode::LoadFromCompressedBytes>("LoadFromCompressedBytes");
    c.Method<&JsonNode::LoadFromCompressedFile>("LoadFromCompressedFile");
    c.Method<&JsonNode::LoadFromCompressedBase64>("LoadFromCompressedBase64");
    c.Method<&JsonNode::FromText>("op_Implicit");
    c.Method<&JsonNode::ToText>("op_Implicit");
}

KESTRO_CLASS(OrvexSlippyMap::JsonArray, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonArray")
{
    c.Field("m_List", &OrvexSlippyMap::JsonArray::m_List, Kestro::kFieldPrivate);
    c.Constructor<&OrvexSlippyMap::JsonArray::Ctor>();
}

KESTRO_CLASS(OrvexSlippyMap::JsonObject, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonObject")
{
    c.Field("m_Keys", &OrvexSlippyMap::JsonObject::m_Keys, Kestro::kFieldPrivate);
    c.Field("m_Values", &OrvexSlippyMap::JsonObject::m_Values, Kestro::kFieldPrivate);
    c.Field("m_Index", &OrvexSlippyMap::JsonObject::m_Index, Kestro::kFieldPrivate);
    c.Constructor<&OrvexSlippyMap::JsonObject::Ctor>();
}

KESTRO_CLASS(OrvexSlippyMap::JsonValue, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonValue")
{
    c.Field("m_Data", &OrvexSlippyMap::JsonValue::m_Data, Kestro::kFieldPrivate);
}

KESTRO_CLASS(OrvexSlippyMap::JsonLazyCreator, OrvexSlippyMap::JsonNode, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "JsonLazyCreator")
{
    c.Field("m_Node", &OrvexSlippyMap::JsonLazyCreator::m_Node, Kestro::kFieldPrivate);
    c.Field("m_Key", &OrvexSlippyMap::JsonLazyCreator::m_Key, Kestro::kFieldPrivate);
}

namespace OrvexSlippyMap
{
// Native byte buffers of the binary form; they hold no script references.
class JsonBinaryWriter
{
public:
    std::string m_Bytes;

    void Byte(std::uint8_t value) { m_Bytes.push_back(static_cast<char>(value)); }
    void Int32(std::int32_t value)
    {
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
        for (int shift = 0; shift < 64; shift += 8)
            bits |= static_cast<std::uint64_t>(Byte()) << shift;
        double value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    Kestro::String* Text();

private:
    std::string_view m_Bytes;
    std::size_t m_Position = 0;
};

namespace
{
constexpr std::u16string_view kJsonIndentStep = u"  ";
constexpr std::u16string_view kJsonTrue = u"true";
constexpr std::u16string_view kJsonFalse = u"false";

Kestro::String* JsonNewString(std::u16string_view text)
{
    return Kestro::String::NewUTF16(text);
}

std::u16string_view JsonView(Kestro::String* text)
{
    return text != nullptr ? text->GetView() : std::u16string_view();
}

void JsonCheckDepth(int depth)
{
    if (depth > JsonNode::kMaxDepth)
        Kestro::Raise<Kestro::InvalidOperationException>("The JSON tree is nested too deeply to write.");
}

// The token as ASCII when it looks like a number the runtime would read (optional sign, digits,
// point, exponent); empty otherwise, which also refuses the words for infinities and NaN.
bool JsonNumberCharacters(std::u16string_view text, std::string& ascii)
{
    ascii.clear();
    if (text.empty())
        return false;
    for (char16_t character : text)
    {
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
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t' || text.front() == 0))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == 0))
        text.remove_suffix(1);
    if (JsonEqualsIgnoringCase(text, kJsonTrue))
        value = true;
    else if (JsonEqualsIgnoringCase(text, kJsonFalse))
        value = false;
    else
        return false;
    return true;
}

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

// A fresh random GUID in its usual lower-case text form.
Kestro::String* JsonNewGuidText()
{
    thread_local std::mt19937_64 s_Generator{std::random_device{}()};
    std::array<std::uint8_t, 16> bytes;
    for (std::size_t i = 0; i < bytes.size(); i += 8)
    {
        const std::uint64_t bits = s_Generator();
        for (std::size_t b = 0; b < 8; ++b)
            bytes[i + b] = static_cast<std::uint8_t>(bits >> (8 * b));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    static const char kHex[] = "0123456789abcdef";
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
    {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text.push_back(u'-');
        text.push_back(static_cast<char16_t>(kHex[bytes[i] >> 4]));
        text.push_back(static_cast<char16_t>(kHex[bytes[i] & 0x0F]));
    }
    return JsonNewString(text);
}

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
    constexpr std::size_t kShown = 48;
    std::string text = Kestro::UTF16ToUTF8(token.substr(0, kShown));
    if (token.size() > kShown)
        text += "...";
    return "\"" + text + "\"";
}

void JsonAddElement(JsonNode* context, std::u16string_view token, std::u16string_view tokenName, bool quoted)
{
    if (context == nullptr)
        Kestro::Raise<Kestro::FormatException>("JSON value " + JsonQuoteForMessage(token) +
                                               " is outside any container.");
    JsonNode* node;
    if (quoted)
    {
        node = JsonValue::FromText(token);
    }
    else
    {
        std::int32_t integer;
        double number;
        bool boolean;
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
        if (lead >= 0xC2 && lead <= 0xDF)
            code = lead & 0x1F, length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            code = lead & 0x0F, length = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            code = lead & 0x07, length = 4;
        else
            return false;
        if (bytes.size() - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            const auto next = static_cast<std::uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
        if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        if (code >= 0x10000)
        {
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
                if (quoteMode)
                {
                    token.push_back(character);
                    break;
                }
                if (stack.Count() >= JsonNode::kMaxDepth)
                    Kestro::Raise<Kestro::FormatException>("JSON text is nested too deeply.");
                JsonNode* container = character == u'{' ? static_cast<JsonNode*>(JsonObject::New())
                                                        : static_cast<JsonNode*>(JsonArray::New());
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
                stack.RemoveAt(stack.Count() - 1);
                if (!token.empty())
                {
                    JsonAddElement(context, token, tokenName, tokenIsQuoted);
                    tokenIsQuoted = false;
                }
                tokenName.clear();
                token.clear();
                if (stack.Count() > 0)
                    context = stack.GetAt(stack.Count() - 1);
                break;
            case u':':
                if (quoteMode)
                {
                    token.push_back(character);
                    break;
                }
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
                            i += 4;
                            break;
                        }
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

JsonNode* JsonDeserialize(JsonBinaryReader& reader, int depth)
{
    if (depth > JsonNode::kMaxDepth)
        Kestro::Raise<Kestro::FormatException>("Binary JSON data is nested too deeply.");
    const std::uint8_t tag = reader.Byte();
    switch (tag)
    {
        case static_cast<std::uint8_t>(JsonBinaryTag::Array):
        {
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
            if (!std::isfinite(value))
                Kestro::Raise<Kestro::FormatException>("Binary JSON data holds a number that is not finite.");
            return JsonValue::FromDouble(value);
        }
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

constexpr char kJsonBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string JsonBase64Encode(std::string_view bytes)
{
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3)
    {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
        if (left > 1)
            group |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
        if (left > 2)
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        text.push_back(kJsonBase64Alphabet[(group >> 18) & 63]);
        text.push_back(kJsonBase64Alphabet[(group >> 12) & 63]);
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
        if (character > 0x7F)
            return false;
        clean.push_back(static_cast<char>(character));
    }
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
                if (padding > 0)
                    return false;
                const char* found = std::strchr(kJsonBase64Alphabet, character);
                if (found == nullptr || character == 0)
                    return false;
                value = static_cast<int>(found - kJsonBase64Alphabet);
            }
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        bytes.push_back(static_cast<char>(group >> 16));
        if (padding < 2)
            bytes.push_back(static_cast<char>(group >> 8));
        if (padding < 1)
            bytes.push_back(static_cast<char>(group));
    }
    return true;
}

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

void JsonCreateDirectories(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    {
        const std::string folder = path.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            Kestro::Raise<Kestro::IOException>("Could not create the folder \"" + folder + "\".");
    }
}
} // namespace

Kestro::String* JsonBinaryReader::Text()
{
    std::uint32_t length = 0;
    for (int shift = 0;; shift += 7)
    {
        if (shift > 28)
            Kestro::Raise<Kestro::FormatException>("Binary JSON data has a malformed text length.");
        const std::uint8_t part = Byte();
        length |= static_cast<std::uint32_t>(part & 0x7F) << shift;
        if ((part & 0x80) == 0)
            break;
    }
    if (length > m_Bytes.size() - m_Position)
        Kestro::Raise<Kestro::EndOfStreamException>("The binary JSON data ends inside a text.");
    std::u16string text;
    if (!JsonDecodeUTF8(m_Bytes.substr(m_Position, length), text))
        Kestro::Raise<Kestro::FormatException>("Binary JSON data holds text that is not valid UTF-8.");
    m_Position += length;
    return JsonNewString(text);
}

// ---- JsonNode: the base behaviour ----

Kestro::String* JsonNode::ToString()
{
    std::u16string out;
    AppendCompact(out, 0);
    return JsonNewString(out);
}

void JsonNode::Add(Kestro::String*, JsonNode*) {}
JsonNode* JsonNode::GetAt(std::int32_t)
{
    return nullptr;
}
void JsonNode::SetAt(std::int32_t, JsonNode*) {}
JsonNode* JsonNode::Get(Kestro::String*)
{
    return nullptr;
}
void JsonNode::Set(Kestro::String*, JsonNode*) {}
Kestro::String* JsonNode::get_Value()
{
    return JsonNewString(u"");
}
void JsonNode::set_Value(Kestro::String*) {}
std::int32_t JsonNode::get_Count()
{
    return 0;
}
void JsonNode::Add(JsonNode* item)
{
    Add(JsonNewString(u""), item);
}
JsonNode* JsonNode::Remove(Kestro::String*)
{
    return nullptr;
}
JsonNode* JsonNode::RemoveAt(std::int32_t)
{
    return nullptr;
}
JsonNode* JsonNode::Remove(JsonNode* node)
{
    return node;
}
Kestro::ListRef<JsonNode*> JsonNode::get_Children()
{
    return Kestro::ListRef<JsonNode*>::New();
}

Kestro::String* JsonNode::ToIndentedString(Kestro::String* prefix)
{
    std::u16string out;
    AppendIndented(out, JsonView(prefix), 0);
    return JsonNewString(out);
}

Kestro::String* JsonNode::ToJson(std::int32_t level)
{
    std::u16string out;
    AppendJson(out, level, 0);
    return JsonNewString(out);
}

std::int32_t JsonNode::get_AsInt()
{
    std::int32_t value = 0;
    return JsonParseInt(JsonView(get_Value()), value) ? value : 0;
}
void JsonNode::set_AsInt(std::int32_t value)
{
    set_Value(JsonNewString(JsonNumberText(value)));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::IntValue);
}
float JsonNode::get_AsFloat()
{
    float value = 0;
    return JsonParseFloating(JsonView(get_Value()), value) ? value : 0.0f;
}
void JsonNode::set_AsFloat(float value)
{
    set_Value(JsonNewString(JsonNumberText(value)));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::FloatValue);
}
double JsonNode::get_AsDouble()
{
    double value = 0;
    return JsonParseFloating(JsonView(get_Value()), value) ? value : 0.0;
}
void JsonNode::set_AsDouble(double value)
{
    set_Value(JsonNewString(JsonNumberText(value)));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::DoubleValue);
}
bool JsonNode::get_AsBool()
{
    const std::u16string_view text = JsonView(get_Value());
    bool value = false;
    return JsonParseBool(text, value) ? value : !text.empty();
}
void JsonNode::set_AsBool(bool value)
{
    set_Value(JsonNewString(value ? kJsonTrue : kJsonFalse));
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::BoolValue);
}
JsonArray* JsonNode::get_AsArray()
{
    return dynamic_cast<JsonArray*>(this);
}
JsonObject* JsonNode::get_AsObject()
{
    return dynamic_cast<JsonObject*>(this);
}

namespace
{
void JsonCollectDeep(JsonNode* node, Kestro::ListRef<JsonNode*> out, int depth)
{
    JsonCheckDepth(depth);
    for (JsonNode* child : node->get_Children())
    {
        out.Add(child);
        if (child != nullptr)
            JsonCollectDeep(child, out, depth + 1);
    }
}
} // namespace

Kestro::ListRef<JsonNode*> JsonNode::get_DeepChildren()
{
    Kestro::ListRef<JsonNode*> out = Kestro::ListRef<JsonNode*>::New();
    JsonCollectDeep(this, out, 0);
    return out;
}

std::string JsonNode::ValueUTF8()
{
    Kestro::String* value = get_Value();
    return value != nullptr ? value->ToUTF8() : std::string();
}

bool JsonNode::IsNull(JsonNode* node)
{
    return node == nullptr || dynamic_cast<JsonLazyCreator*>(node) != nullptr;
}

Kestro::String* JsonNode::ToText(JsonNode* node)
{
    return IsNull(node) ? nullptr : node->get_Value();
}

JsonNode* JsonNode::FromText(Kestro::String* text)
{
    return JsonValue::FromText(text);
}

JsonNode* JsonNode::Parse(Kestro::String* text)
{
    // A copy: the parser allocates nodes while it reads.
    const std::u16string copy(JsonView(text));
    return JsonParseText(copy);
}

JsonNode* JsonNode::ParseUTF8(std::string_view text)
{
    std::u16string decoded;
    if (!JsonDecodeUTF8(text, decoded))
        Kestro::Raise<Kestro::FormatException>("JSON text is not valid UTF-8.");
    return JsonParseText(decoded);
}

Kestro::String* JsonNode::Escape(Kestro::String* text)
{
    std::u16string out;
    JsonAppendEscaped(out, JsonView(text));
    return JsonNewString(out);
}

void JsonNode::AppendCompact(std::u16string& out, int)
{
    out += u"JsonNode";
}
void JsonNode::AppendIndented(std::u16string& out, std::u16string_view, int)
{
    out += u"JsonNode";
}
void JsonNode::AppendJson(std::u16string&, int, int) {}
void JsonNode::Serialize(JsonBinaryWriter&, int) {}

Kestro::ArrayRef<std::uint8_t> JsonNode::SaveToBytes()
{
    JsonBinaryWriter writer;
    Serialize(writer, 0);
    Kestro::ArrayRef<std::uint8_t> bytes =
        Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(writer.m_Bytes.size()));
    for (std::size_t i = 0; i < writer.m_Bytes.size(); ++i)
        bytes.SetAt(static_cast<std::int32_t>(i), static_cast<std::uint8_t>(writer.m_Bytes[i]));
    return bytes;
}

void JsonNode::SaveToFile(Kestro::String* path)
{
    const std::string file = JsonPathText(path);
    JsonBinaryWriter writer;
    Serialize(writer, 0);
    JsonCreateDirectories(file);
    // Truncated: a shorter tree must not leave the old tree's tail behind.
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0)
        Kestro::Raise<Kestro::IOException>("Could not open \"" + file + "\" for writing.");
    std::size_t written = 0;
    while (written < writer.m_Bytes.size())
    {
        const ssize_t result = ::write(descriptor, writer.m_Bytes.data() + written, writer.m_Bytes.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
        {
            ::close(descriptor);
            Kestro::Raise<Kestro::IOException>("Could not write \"" + file + "\".");
        }
        written += static_cast<std::size_t>(result);
    }
    if (::close(descriptor) != 0)
        Kestro::Raise<Kestro::IOException>("Could not write \"" + file + "\".");
}

Kestro::String* JsonNode::SaveToBase64()
{
    JsonBinaryWriter writer;
    Serialize(writer, 0);
    return Kestro::String::New(JsonBase64Encode(writer.m_Bytes));
}

JsonNode* JsonNode::LoadFromBytes(Kestro::ArrayRef<std::uint8_t> bytes)
{
    if (!bytes)
        Kestro::Raise<Kestro::ArgumentNullException>("bytes");
    std::string copy(static_cast<std::size_t>(bytes.Length()), '\0');
    for (std::int32_t i = 0; i < bytes.Length(); ++i)
        copy[static_cast<std::size_t>(i)] = static_cast<char>(bytes.GetAt(i));
    JsonBinaryReader reader(copy);
    return JsonDeserialize(reader, 0);
}

JsonNode* JsonNode::LoadFromFile(Kestro::String* path)
{
    const std::string file = JsonPathText(path);
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        if (errno == ENOENT)
            Kestro::Raise<Kestro::FileNotFoundException>("Could not find the file \"" + file + "\".");
        Kestro::Raise<Kestro::IOException>("Could not open \"" + file + "\" for reading.");
    }
    std::string bytes;
    char buffer[16384];
    for (;;)
    {
        const ssize_t result = ::read(descriptor, buffer, sizeof(buffer));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
        {
            ::close(descriptor);
            Kestro::Raise<Kestro::IOException>("Could not read \"" + file + "\".");
        }
        if (result == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(result));
    }
    ::close(descriptor);
    JsonBinaryReader reader(bytes);
    return JsonDeserialize(reader, 0);
}

JsonNode* JsonNode::LoadFromBase64(Kestro::String* text)
{
    if (text == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("text");
    std::string bytes;
    if (!JsonBase64Decode(text->GetView(), bytes))
        Kestro::Raise<Kestro::FormatException>("The text is not valid Base64.");
    JsonBinaryReader reader(bytes);
    return JsonDeserialize(reader, 0);
}

Kestro::ArrayRef<std::uint8_t> JsonNode::SaveToCompressedBytes()
{
    JsonRaiseCompressed();
}
void JsonNode::SaveToCompressedFile(Kestro::String*)
{
    JsonRaiseCompressed();
}
Kestro::String* JsonNode::SaveToCompressedBase64()
{
    JsonRaiseCompressed();
}
JsonNode* JsonNode::LoadFromCompressedBytes(Kestro::ArrayRef<std::uint8_t>)
{
    JsonRaiseCompressed();
}
JsonNode* JsonNode::LoadFromCompressedFile(Kestro::String*)
{
    JsonRaiseCompressed();
}
JsonNode* JsonNode::LoadFromCompressedBase64(Kestro::String*)
{
    JsonRaiseCompressed();
}

// ---- JsonArray ----

JsonArray* JsonArray::New()
{
    auto* array = static_cast<JsonArray*>(Kestro::Object::New(Kestro::ClassOf<JsonArray*>()));
    array->Ctor();
    return array;
}

void JsonArray::Ctor()
{
    m_List = Kestro::ListRef<JsonNode*>::New();
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::Array);
}

void JsonArray::Add(Kestro::String*, JsonNode* item)
{
    m_List.Add(item);
}

JsonNode* JsonArray::GetAt(std::int32_t index)
{
    if (index < 0 || index >= m_List.Count())
        return JsonLazyCreator::New(this, nullptr);
    return m_List.GetAt(index);
}

void JsonArray::SetAt(std::int32_t index, JsonNode* value)
{
    if (index < 0 || index >= m_List.Count())
        m_List.Add(value);
    else
        m_List.SetAt(index, value);
}

JsonNode* JsonArray::Get(Kestro::String*)
{
    return JsonLazyCreator::New(this, nullptr);
}

void JsonArray::Set(Kestro::String*, JsonNode* value)
{
    m_List.Add(value);
}

std::int32_t JsonArray::get_Count()
{
    return m_List.Count();
}

void JsonArray::Add(JsonNode* item)
{
    m_List.Add(item);
}

JsonNode* JsonArray::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= m_List.Count())
        return nullptr;
    JsonNode* removed = m_List.GetAt(index);
    m_List.RemoveAt(index);
    return removed;
}

JsonNode* JsonArray::Remove(JsonNode* node)
{
    m_List.Remove(node);
    return node;
}

Kestro::ListRef<JsonNode*> JsonArray::get_Children()
{
    Kestro::ListRef<JsonNode*> children = Kestro::ListRef<JsonNode*>::New(m_List.Count());
    for (JsonNode* child : m_List)
        children.Add(child);
    return children;
}

namespace
{
void JsonAppendChildCompact(std::u16string& out, JsonNode* child, int depth)
{
    if (child != nullptr)
        child->AppendCompact(out, depth);
    else
        out += u"null";
}
void JsonAppendChildIndented(std::u16string& out, JsonNode* child, std::u16string_view prefix, int depth)
{
    if (child != nullptr)
        child->AppendIndented(out, prefix, depth);
    else
        out += u"null";
}
void JsonAppendChildJson(std::u16string& out, JsonNode* child, int level, int depth)
{
    if (child != nullptr)
        child->AppendJson(out, level, depth);
    else
        out += u"null";
}
} // namespace

void JsonArray::AppendCompact(std::u16string& out, int depth)
{
    JsonCheckDepth(depth);
    out.push_back(u'[');
    bool first = true;
    for (JsonNode* child : m_List)
    {
        if (!first)
            out.push_back(u',');
        first = false;
        JsonAppendChildCompact(out, child, depth + 1);
    }
    out.push_back(u']');
}

void JsonArray::AppendIndented(std::u16string& out, std::u16string_view prefix, int depth)
{
    JsonCheckDepth(depth);
    const std::u16string inner = std::u16string(prefix) + std::u16string(kJsonIndentStep);
    out.push_back(u'[');
    bool first = true;
    for (JsonNode* child : m_List)
    {
        if (!first)
            out.push_back(u',');
        first = false;
        out.push_back(u'\n');
        out += inner;
        JsonAppendChildIndented(out, child, inner, depth + 1);
    }
    out.push_back(u'\n');
    out += prefix;
    out.push_back(u']');
}

void JsonArray::AppendJson(std::u16string& out, int level, int depth)
{
    JsonCheckDepth(depth);
    const std::u16string indent(static_cast<std::size_t>(2 * (level + 1)), u' ');
    out.push_back(u'[');
    bool first = true;
    for (JsonNode* child : m_List)
    {
        if (!first)
            out.push_back(u',');
        first = false;
        out.push_back(u'\n');
        out += indent;
        JsonAppendChildJson(out, child, level + 1, depth + 1);
    }
    out.push_back(u'\n');
    out += indent;
    out.push_back(u']');
}

void JsonArray::Serialize(JsonBinaryWriter& writer, int depth)
{
    JsonCheckDepth(depth);
    writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::Array));
    writer.Int32(m_List.Count());
    for (JsonNode* child : m_List)
    {
        if (child == nullptr)
            Kestro::Raise<Kestro::InvalidOperationException>("A JSON array holds a null element.");
        child->Serialize(writer, depth + 1);
    }
}

// ---- JsonObject ----

namespace
{
constexpr std::int32_t kJsonIndexThreshold = 8;

std::size_t JsonKeyHash(Kestro::String* key)
{
    return std::hash<std::u16string_view>()(JsonView(key));
}
} // namespace

JsonObject* JsonObject::New()
{
    auto* object = static_cast<JsonObject*>(Kestro::Object::New(Kestro::ClassOf<JsonObject*>()));
    object->Ctor();
    return object;
}

void JsonObject::Ctor()
{
    m_Keys = Kestro::ListRef<Kestro::String*>::New();
    m_Values = Kestro::ListRef<JsonNode*>::New();
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::Class);
}

std::int32_t JsonObject::IndexOfKey(Kestro::String* key)
{
    const std::u16string_view wanted = JsonView(key);
    if (!m_Index)
    {
        for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
            if (JsonView(m_Keys.GetAt(i)) == wanted)
                return i;
        return -1;
    }
    const auto mask = static_cast<std::size_t>(m_Index.Length() - 1);
    for (std::size_t slot = JsonKeyHash(key) & mask;; slot = (slot + 1) & mask)
    {
        const std::int32_t entry = m_Index.GetAt(static_cast<std::int32_t>(slot));
        if (entry == 0)
            return -1;
        if (JsonView(m_Keys.GetAt(entry - 1)) == wanted)
            return entry - 1;
    }
}

void JsonObject::IndexInsert(std::int32_t position)
{
    const auto mask = static_cast<std::size_t>(m_Index.Length() - 1);
    std::size_t slot = JsonKeyHash(m_Keys.GetAt(position)) & mask;
    while (m_Index.GetAt(static_cast<std::int32_t>(slot)) != 0)
        slot = (slot + 1) & mask;
    m_Index.SetAt(static_cast<std::int32_t>(slot), position + 1);
}

void JsonObject::RebuildIndex()
{
    const std::int32_t count = m_Keys.Count();
    if (count <= kJsonIndexThreshold)
    {
        m_Index = Kestro::ArrayRef<std::int32_t>();
        return;
    }
    std::int32_t capacity = 16;
    while (capacity < count * 2)
        capacity *= 2;
    m_Index = Kestro::ArrayRef<std::int32_t>::New(capacity);
    for (std::int32_t i = 0; i < count; ++i)
        IndexInsert(i);
}

void JsonObject::AppendMember(Kestro::String* key, JsonNode* item)
{
    m_Keys.Add(key);
    m_Values.Add(item);
    const std::int32_t count = m_Keys.Count();
    if (!m_Index ? count > kJsonIndexThreshold : count * 2 > m_Index.Length())
        RebuildIndex();
    else if (m_Index)
        IndexInsert(count - 1);
}

void JsonObject::Add(Kestro::String* key, JsonNode* item)
{
    if (key == nullptr || key->GetLength() == 0)
    {
        AppendMember(JsonNewGuidText(), item);
        return;
    }
    const std::int32_t index = IndexOfKey(key);
    if (index >= 0)
        m_Values.SetAt(index, item);
    else
        AppendMember(key, item);
}

JsonNode* JsonObject::GetAt(std::int32_t index)
{
    if (index < 0 || index >= m_Values.Count())
        return nullptr;
    return m_Values.GetAt(index);
}

void JsonObject::SetAt(std::int32_t index, JsonNode* value)
{
    if (index >= 0 && index < m_Values.Count())
        m_Values.SetAt(index, value);
}

JsonNode* JsonObject::Get(Kestro::String* key)
{
    const std::int32_t index = IndexOfKey(key);
    if (index < 0)
        return JsonLazyCreator::New(this, key);
    return m_Values.GetAt(index);
}

void JsonObject::Set(Kestro::String* key, JsonNode* value)
{
    const std::int32_t index = IndexOfKey(key);
    if (index >= 0)
        m_Values.SetAt(index, value);
    else
        Add(key, value);
}

std::int32_t JsonObject::get_Count()
{
    return m_Values.Count();
}

void JsonObject::Add(JsonNode* item)
{
    AppendMember(JsonNewGuidText(), item);
}

JsonNode* JsonObject::Remove(Kestro::String* key)
{
    const std::int32_t index = IndexOfKey(key);
    if (index < 0)
        return nullptr;
    return RemoveAt(index);
}

JsonNode* JsonObject::RemoveAt(std::int32_t index)
{
    if (index < 0 || index >= m_Values.Count())
        return nullptr;
    JsonNode* removed = m_Values.GetAt(index);
    m_Keys.RemoveAt(index);
    m_Values.RemoveAt(index);
    if (m_Index)
        RebuildIndex();
    return removed;
}

JsonNode* JsonObject::Remove(JsonNode* node)
{
    const std::int32_t index = m_Values.IndexOf(node);
    if (index < 0)
        return nullptr;
    RemoveAt(index);
    return node;
}

Kestro::ListRef<JsonNode*> JsonObject::get_Children()
{
    Kestro::ListRef<JsonNode*> children = Kestro::ListRef<JsonNode*>::New(m_Values.Count());
    for (JsonNode* child : m_Values)
        children.Add(child);
    return children;
}

void JsonObject::AppendCompact(std::u16string& out, int depth)
{
    JsonCheckDepth(depth);
    out.push_back(u'{');
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        JsonAppendQuoted(out, JsonView(m_Keys.GetAt(i)));
        out.push_back(u':');
        JsonAppendChildCompact(out, m_Values.GetAt(i), depth + 1);
    }
    out.push_back(u'}');
}

void JsonObject::AppendIndented(std::u16string& out, std::u16string_view prefix, int depth)
{
    JsonCheckDepth(depth);
    const std::u16string inner = std::u16string(prefix) + std::u16string(kJsonIndentStep);
    out.push_back(u'{');
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        out.push_back(u'\n');
        out += inner;
        JsonAppendQuoted(out, JsonView(m_Keys.GetAt(i)));
        out += u": ";
        JsonAppendChildIndented(out, m_Values.GetAt(i), inner, depth + 1);
    }
    out.push_back(u'\n');
    out += prefix;
    out.push_back(u'}');
}

void JsonObject::AppendJson(std::u16string& out, int level, int depth)
{
    JsonCheckDepth(depth);
    const std::u16string indent(static_cast<std::size_t>(2 * (level + 1)), u' ');
    out.push_back(u'{');
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        if (i > 0)
            out.push_back(u',');
        out.push_back(u'\n');
        out += indent;
        JsonAppendQuoted(out, JsonView(m_Keys.GetAt(i)));
        out += u": ";
        JsonAppendChildJson(out, m_Values.GetAt(i), level + 1, depth + 1);
    }
    out.push_back(u'\n');
    out += indent;
    out.push_back(u'}');
}

void JsonObject::Serialize(JsonBinaryWriter& writer, int depth)
{
    JsonCheckDepth(depth);
    writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::Class));
    writer.Int32(m_Keys.Count());
    for (std::int32_t i = 0; i < m_Keys.Count(); ++i)
    {
        JsonNode* child = m_Values.GetAt(i);
        if (child == nullptr)
            Kestro::Raise<Kestro::InvalidOperationException>("A JSON object holds a null member.");
        writer.Text(m_Keys.GetAt(i));
        child->Serialize(writer, depth + 1);
    }
}

// ---- JsonValue ----

JsonValue* JsonValue::New()
{
    return static_cast<JsonValue*>(Kestro::Object::New(Kestro::ClassOf<JsonValue*>()));
}

JsonValue* JsonValue::FromText(Kestro::String* text)
{
    JsonValue* value = New();
    value->set_Value(text);
    return value;
}

JsonValue* JsonValue::FromFloat(float number)
{
    JsonValue* value = New();
    value->set_AsFloat(number);
    return value;
}

JsonValue* JsonValue::FromDouble(double number)
{
    JsonValue* value = New();
    value->set_AsDouble(number);
    return value;
}

JsonValue* JsonValue::FromBool(bool flag)
{
    JsonValue* value = New();
    value->set_AsBool(flag);
    return value;
}

JsonValue* JsonValue::FromInt(std::int32_t number)
{
    JsonValue* value = New();
    value->set_AsInt(number);
    return value;
}

Kestro::String* JsonValue::get_Value()
{
    return m_Data != nullptr ? m_Data : JsonNewString(u"");
}

void JsonValue::set_Value(Kestro::String* value)
{
    m_Data = value;
    m_Tag = static_cast<std::int32_t>(JsonBinaryTag::Value);
}

void JsonValue::AppendCompact(std::u16string& out, int)
{
    JsonAppendQuoted(out, JsonView(m_Data));
}

void JsonValue::AppendIndented(std::u16string& out, std::u16string_view, int depth)
{
    AppendCompact(out, depth);
}

void JsonValue::AppendJson(std::u16string& out, int, int)
{
    const std::u16string_view text = JsonView(m_Data);
    switch (m_Tag)
    {
        case static_cast<std::int32_t>(JsonBinaryTag::Value): JsonAppendQuoted(out, text); break;
        case static_cast<std::int32_t>(JsonBinaryTag::IntValue):
        case static_cast<std::int32_t>(JsonBinaryTag::DoubleValue):
        case static_cast<std::int32_t>(JsonBinaryTag::BoolValue):
        case static_cast<std::int32_t>(JsonBinaryTag::FloatValue):
        {
            // Written bare only when the text is a JSON number or word, so the output stays JSON
            // whatever text was stored under the tag.
            double number;
            const bool bare = JsonParseFloating(text, number) || text == kJsonTrue || text == kJsonFalse;
            if (bare)
                out += text;
            else
                JsonAppendQuoted(out, text);
            break;
        }
        default:
            Kestro::Raise<Kestro::NotSupportedException>("A JSON value with tag " + std::to_string(m_Tag) +
                                                         " has no JSON text.");
    }
}

void JsonValue::Serialize(JsonBinaryWriter& writer, int)
{
    const std::u16string_view text = JsonView(m_Data);
    JsonValue* scratch = New();
    scratch->set_AsInt(get_AsInt());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::IntValue));
        writer.Int32(scratch->get_AsInt());
        return;
    }
    scratch->set_AsFloat(get_AsFloat());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::FloatValue));
        writer.Float(scratch->get_AsFloat());
        return;
    }
    scratch->set_AsDouble(get_AsDouble());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::DoubleValue));
        writer.Double(scratch->get_AsDouble());
        return;
    }
    scratch->set_AsBool(get_AsBool());
    if (JsonView(scratch->m_Data) == text)
    {
        writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::BoolValue));
        writer.Byte(scratch->get_AsBool() ? 1 : 0);
        return;
    }
    writer.Byte(static_cast<std::uint8_t>(JsonBinaryTag::Value));
    writer.Text(m_Data);
}

// ---- JsonLazyCreator ----

JsonLazyCreator* JsonLazyCreator::New(JsonNode* node, Kestro::String* key)
{
    auto* creator = static_cast<JsonLazyCreator*>(Kestro::Object::New(Kestro::ClassOf<JsonLazyCreator*>()));
    creator->m_Node = node;
    creator->m_Key = key;
    return creator;
}

void JsonLazyCreator::Attach(JsonNode* node)
{
    // A placeholder that has attached itself once stays spent: writing through it again would
    // otherwise vanish without a trace.
    if (m_Node == nullptr)
        Kestro::Raise<Kestro::InvalidOperationException>("This JSON placeholder has already been written through.");
    JsonNode* parent = m_Node;
    m_Node = nullptr;
    if (m_Key != nullptr)
        parent->Add(m_Key, node);
    else
        parent->Add(node);
}

Kestro::String* JsonLazyCreator::ToString()
{
    return JsonNewString(u"");
}

void JsonLazyCreator::Add(Kestro::String* key, JsonNode* item)
{
    JsonObject* object = JsonObject::New();
    object->Add(key, item);
    Attach(object);
}

JsonNode* JsonLazyCreator::GetAt(std::int32_t)
{
    return JsonLazyCreator::New(this, nullptr);
}

void JsonLazyCreator::SetAt(std::int32_t, JsonNode* value)
{
    JsonArray* array = JsonArray::New();
    array->Add(value);
    Attach(array);
}

JsonNode* JsonLazyCreator::Get(Kestro::String* key)
{
    return JsonLazyCreator::New(this, key);
}

void JsonLazyCreator::Set(Kestro::String* key, JsonNode* value)
{
    JsonObject* object = JsonObject::New();
    object->Add(key, value);
    Attach(object);
}

Kestro::String* JsonLazyCreator::get_Value()
{
    return JsonNewString(u"");
}

void JsonLazyCreator::Add(JsonNode* item)
{
    JsonArray* array = JsonArray::New();
    array->Add(item);
    Attach(array);
}

Kestro::String* JsonLazyCreator::ToIndentedString(Kestro::String*)
{
    return JsonNewString(u"");
}

Kestro::String* JsonLazyCreator::ToJson(std::int32_t)
{
    return JsonNewString(u"");
}

std::int32_t JsonLazyCreator::get_AsInt()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromInt(0));
    return 0;
}
void JsonLazyCreator::set_AsInt(std::int32_t value)
{
    Attach(JsonValue::FromInt(value));
}
float JsonLazyCreator::get_AsFloat()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromFloat(0.0f));
    return 0.0f;
}
void JsonLazyCreator::set_AsFloat(float value)
{
    Attach(JsonValue::FromFloat(value));
}
double JsonLazyCreator::get_AsDouble()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromDouble(0.0));
    return 0.0;
}
void JsonLazyCreator::set_AsDouble(double value)
{
    Attach(JsonValue::FromDouble(value));
}
bool JsonLazyCreator::get_AsBool()
{
    // Reading through a spent placeholder reads the default again.
    if (m_Node != nullptr)
        Attach(JsonValue::FromBool(false));
    return false;
}
void JsonLazyCreator::set_AsBool(bool value)
{
    Attach(JsonValue::FromBool(value));
}
JsonArray* JsonLazyCreator::get_AsArray()
{
    JsonArray* array = JsonArray::New();
    Attach(array);
    return array;
}
JsonObject* JsonLazyCreator::get_AsObject()
{
    JsonObject* object = JsonObject::New();
    Attach(object);
    return object;
}

void JsonLazyCreator::AppendCompact(std::u16string&, int) {}
void JsonLazyCreator::AppendIndented(std::u16string&, std::u16string_view, int) {}
void JsonLazyCreator::AppendJson(std::u16string&, int, int) {}
} // namespace OrvexSlippyMap
