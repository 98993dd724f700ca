/*
 * Converts strings to bytes and back for five encodings, each a shared script object told apart by
 * its code page. The static functions that hand out an instance run MakeEncodings before they read
 * a shared pointer. Names are matched in Find, and GetEncoding wraps it to turn a null or unknown
 * name into a script exception. GetBytes and GetString then branch on m_CodePage alone, so an
 * instance holds no conversion state. The registration at the end ties the fields and methods to
 * their script names.
 */
#include "Platform/Kestro/Encoding.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"

#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>

namespace Kestro
{
// These pointers are null until MakeEncodings has run. Go through get_ASCII, get_UTF8 or Find
// rather than reading them directly.
Encoding* Encoding::s_ASCII;
Encoding* Encoding::s_UTF8;
Encoding* Encoding::s_Latin1;
Encoding* Encoding::s_UTF16;
Encoding* Encoding::s_UTF16BigEndian;

namespace
{
Encoding* NewEncoding(std::int32_t codePage, std::string_view webName)
{
    Encoding* encoding = static_cast<Encoding*>(Object::New(ClassOf<Encoding*>()));
    encoding->m_CodePage = codePage;
    encoding->m_WebName = String::New(webName);
    return encoding;
}

// Threads that arrive together wait in call_once until all five pointers are stored. If an
// allocation throws, the flag stays unset and the next call starts again from the first encoding.
void MakeEncodings()
{
    static std::once_flag s_Made;
    std::call_once(s_Made, [] {
        // The name given here is what get_WebName answers. Find does not read it, so a new
        // encoding needs its names added there as well.
        Encoding::s_ASCII = NewEncoding(Encoding::kASCII, "us-ascii");
        Encoding::s_UTF8 = NewEncoding(Encoding::kUTF8, "utf-8");
        Encoding::s_Latin1 = NewEncoding(Encoding::kLatin1, "iso-8859-1");
        Encoding::s_UTF16 = NewEncoding(Encoding::kUTF16, "utf-16");
        Encoding::s_UTF16BigEndian = NewEncoding(Encoding::kUTF16BigEndian, "utf-16BE");
    });
}

// Only the name is folded to lower case, so candidates must be written in lower case: "UTF8"
// matches "utf8", but a candidate with a capital could never match. Folding covers A to Z only and
// does not depend on the locale.
bool IsOneOf(std::string_view name, std::initializer_list<std::string_view> names)
{
    for (std::string_view candidate : names)
    {
        // Equal lengths keep candidate[i] in range below. They also make "utf-8 " with its
        // trailing space a miss, as nothing is trimmed.
        if (candidate.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
        {
            const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] - 'A' + 'a') : name[i];
            same = c == candidate[i];
        }
        if (same)
            return true;
    }
    return false;
}

ArrayRef<std::uint8_t> BytesOf(const void* data, std::size_t size)
{
    ArrayRef<std::uint8_t> bytes = ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(size));
    // An empty source may have a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (size != 0)
        std::memcpy(bytes.Data(), data, size);
    return bytes;
}
} // namespace

Encoding* Encoding::get_ASCII()
{
    MakeEncodings();
    return s_ASCII;
}

Encoding* Encoding::get_UTF8()
{
    MakeEncodings();
    return s_UTF8;
}

Encoding* Encoding::Find(std::string_view name)
{
    MakeEncodings();
    if (IsOneOf(name, {"utf-8", "utf8"}))
        return s_UTF8;
    if (IsOneOf(name, {"us-ascii", "ascii", "ansi_x3.4-1968", "iso646-us", "us"}))
        return s_ASCII;
    if (IsOneOf(name, {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "l1", "cp819", "ibm819"}))
        return s_Latin1;
    // Plain "utf-16" means little-endian here; big-endian has to be asked for by name.
    if (IsOneOf(name, {"utf-16", "utf-16le", "unicode", "ucs-2"}))
        return s_UTF16;
    if (IsOneOf(name, {"utf-16be", "unicodefffe"}))
        return s_UTF16BigEndian;
    return nullptr;
}

Encoding* Encoding::GetEncoding(String* name)
{
    if (name == nullptr)
        Raise<ArgumentNullException>("name");
    const std::string text = name->ToUTF8();
    Encoding* encoding = Find(text);
    if (encoding == nullptr)
        Raise<ArgumentException>("'" + text + "' is not a supported encoding name.");
    return encoding;
}

ArrayRef<std::uint8_t> Encoding::GetBytes(String* text)
{
    if (text == nullptr)
        Raise<ArgumentNullException>("s");
    const std::u16string_view chars = text->GetView();
    switch (m_CodePage)
    {
        case kUTF8:
        {
            const std::string utf8 = UTF16ToUTF8(chars);
            return BytesOf(utf8.data(), utf8.size());
        }
        case kUTF16:
        case kUTF16BigEndian:
        {
            // Code units are written as they are, without a byte order mark and without checking
            // surrogates. U+00E9 becomes E9 00 in little-endian order and 00 E9 in big-endian
            // order.
            std::string bytes;
            bytes.reserve(chars.size() * 2);
            const bool bigEndian = m_CodePage == kUTF16BigEndian;
            for (char16_t c : chars)
            {
                const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
                bytes += bigEndian ? high : low;
                bytes += bigEndian ? low : high;
            }
            return BytesOf(bytes.data(), bytes.size());
        }
        default:
        {
            // One byte per character; a surrogate pair is one character the encoding cannot hold.
            const char16_t highest = m_CodePage == kASCII ? 0x7F : 0xFF;
            std::string bytes;
            bytes.reserve(chars.size());
            for (std::size_t i = 0; i < chars.size(); ++i)
            {
                const char16_t c = chars[i];
                // Skipping the low half makes a pair one "?". The variable c still holds the high
                // half, which is above either limit, so U+1F5FA gives a single "?" and not two. A
                // lone surrogate ends up as "?" too.
                if (c >= 0xD800 && c <= 0xDBFF && i + 1 < chars.size() && chars[i + 1] >= 0xDC00 &&
                    chars[i + 1] <= 0xDFFF)
                    ++i;
                bytes += c <= highest ? static_cast<char>(c) : '?';
            }
            return BytesOf(bytes.data(), bytes.size());
        }
    }
}

String* Encoding::GetString(ArrayRef<std::uint8_t> bytes)
{
    // A null array raises, while an empty one passes and decodes to an empty string.
    if (!bytes)
        Raise<ArgumentNullException>("bytes");
    const std::string_view view(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::size_t>(bytes.Length()));
    switch (m_CodePage)
    {
        case kUTF8: return String::NewUTF16(UTF8ToUTF16(view));
        case kUTF16:
        case kUTF16BigEndian:
        {
            // Code units in the byte order; an odd last byte and unpaired surrogates become U+FFFD.
            const bool bigEndian = m_CodePage == kUTF16BigEndian;
            std::u16string units;
            units.reserve(view.size() / 2 + 1);
            // The condition stops before an odd last byte: five bytes give two units here, and the
            // fifth is handled after the loop.
            for (std::size_t i = 0; i + 1 < view.size(); i += 2)
            {
                // The casts to unsigned char matter: where char is signed, a byte such as E9 would
                // be negative and its sign bits would spoil the combined unit.
                const auto first = static_cast<unsigned char>(view[i]),
                           second = static_cast<unsigned char>(view[i + 1]);
                units += static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
            }
            // This is added before surrogates are paired, so a high surrogate just before the odd
            // byte counts as unpaired. The bytes 3D D8 41 in little-endian order give two U+FFFD.
            if (view.size() % 2 != 0)
                units += u'\uFFFD';
            std::u16string text;
            text.reserve(units.size());
            for (std::size_t i = 0; i < units.size(); ++i)
            {
                const char16_t c = units[i];
                const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
                // A valid pair is copied whole and the index moves past its low half, which would
                // otherwise be seen as unpaired on the next round. D83D DDFA stays as it is.
                if (high && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
                {
                    text += c;
                    text += units[++i];
                }
                else
                    text += high || low ? u'\uFFFD' : c;
            }
            return String::NewUTF16(text);
        }
        default:
        {
            std::u16string text;
            text.reserve(view.size());
            for (char c : view)
            {
                const auto byte = static_cast<unsigned char>(c);
                text += m_CodePage == kASCII && byte > 0x7F ? u'?' : static_cast<char16_t>(byte);
            }
            return String::NewUTF16(text);
        }
    }
}

// The quoted names are the ones scripts see and differ from the C++ names, as with
// "unicodeEncoding" for s_UTF16. Find is not registered, and Latin-1 and UTF-16 have no getter, so
// scripts obtain those through GetEncoding.
KESTRO_CLASS(Encoding, Object, kCoreLibraryName, "System.Text", "Encoding")
{
    c.Flags(kClassPublic | kClassSerializable);
    c.Field("codePage", &Encoding::m_CodePage, kFieldPrivate);
    c.Field("webName", &Encoding::m_WebName, kFieldPrivate);
    c.StaticField("asciiEncoding", &Encoding::s_ASCII, kFieldPrivate);
    c.StaticField("utf8Encoding", &Encoding::s_UTF8, kFieldPrivate);
    c.StaticField("latin1Encoding", &Encoding::s_Latin1, kFieldPrivate);
    c.StaticField("unicodeEncoding", &Encoding::s_UTF16, kFieldPrivate);
    c.StaticField("bigEndianUnicode", &Encoding::s_UTF16BigEndian, kFieldPrivate);
    c.Method<&Encoding::get_ASCII>("get_ASCII");
    c.Method<&Encoding::get_UTF8>("get_UTF8");
    c.Method<&Encoding::GetEncoding>("GetEncoding");
    c.Method<&Encoding::get_CodePage>("get_CodePage");
    c.Method<&Encoding::get_WebName>("get_WebName");
    c.Method<&Encoding::GetBytes>("GetBytes");
    c.Method<&Encoding::GetString>("GetString");
}
} // namespace Kestro
