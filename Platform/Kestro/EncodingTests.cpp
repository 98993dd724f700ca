/*
 * Checks encoding lookup, encoding and decoding against a running script runtime. The conversion
 * tests are tables of cases that fetch the encoding by name through GetEncoding, so each row also
 * exercises the lookup. Bytes and Array translate between std::string and script arrays, and
 * raised exceptions are collected with CatchExceptions and compared by class.
 */
#include "Platform/Kestro/Encoding.h"

#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <string>

namespace EncodingTests
{
class EncodingTest : public KestroTest::RuntimeTest
{};

// The length comes from the array and not from a terminator, so zero bytes, common in UTF-16, are
// kept.
std::string Bytes(Kestro::ArrayRef<std::uint8_t> bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.Data()), static_cast<std::size_t>(bytes.Length()));
}

Kestro::ArrayRef<std::uint8_t> Array(const std::string& bytes)
{
    Kestro::ArrayRef<std::uint8_t> array = Kestro::ArrayRef<std::uint8_t>::New(static_cast<std::int32_t>(bytes.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        array.SetAt(static_cast<std::int32_t>(i), static_cast<std::uint8_t>(bytes[i]));
    return array;
}

TEST_F(EncodingTest, SharedInstancesAndLookupByName)
{
    Kestro::Encoding* ascii = Kestro::Encoding::get_ASCII();
    Kestro::Encoding* utf8 = Kestro::Encoding::get_UTF8();
    EXPECT_EQ(20127, ascii->get_CodePage());
    EXPECT_EQ("us-ascii", ascii->get_WebName()->ToUTF8());
    EXPECT_EQ(65001, utf8->get_CodePage());
    EXPECT_EQ("utf-8", utf8->get_WebName()->ToUTF8());
    EXPECT_EQ(Kestro::ClassOf<Kestro::Encoding*>(), utf8->GetClass());
    // Comparing pointers shows that repeated calls and lookups by name give the same shared
    // object, not an equal copy.
    EXPECT_EQ(utf8, Kestro::Encoding::get_UTF8());
    EXPECT_EQ(utf8, Kestro::Encoding::GetEncoding(Kestro::String::New("UTF8")));
    EXPECT_EQ(ascii, Kestro::Encoding::GetEncoding(Kestro::String::New("US-ASCII")));
    EXPECT_EQ(28591, Kestro::Encoding::GetEncoding(Kestro::String::New("Latin1"))->get_CodePage());

    struct Case
    {
        Kestro::String* name;
        Kestro::Class* raises;
    };
    // Null has its own exception class. The empty name and "utf-8 " with a trailing space count as
    // unknown names, which pins down that lookup does not trim.
    const Case cases[] = {
        {nullptr, Kestro::ClassOf<Kestro::ArgumentNullException*>()},
        {Kestro::String::New("klingon"), Kestro::ClassOf<Kestro::ArgumentException*>()},
        {Kestro::String::New(""), Kestro::ClassOf<Kestro::ArgumentException*>()},
        {Kestro::String::New("utf-8 "), Kestro::ClassOf<Kestro::ArgumentException*>()},
    };
    for (const Case& c : cases)
    {
        Kestro::Exception* raised = Kestro::CatchExceptions([&] { Kestro::Encoding::GetEncoding(c.name); });
        // CatchExceptions gives null when nothing was raised, so the test must stop here before
        // GetClass is called on the result.
        ASSERT_NE(nullptr, raised);
        EXPECT_EQ(c.raises, raised->GetClass());
    }
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { utf8->GetBytes(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentNullException*>(), raised->GetClass());
}

TEST_F(EncodingTest, TextBecomesBytes)
{
    struct Case
    {
        const char* encoding;
        std::u16string text;
        std::string bytes;
    };
    // UTF-16 rows pass an explicit length because their bytes contain zeros, at which a plain
    // literal would end. In the little-endian row U+1F5FA is the pair D83D DDFA, stored as 3D D8
    // FA DD.
    const Case cases[] = {
        {"utf-8", u"caf\u00E9 \U0001F5FA", "caf\xC3\xA9 \xF0\x9F\x97\xBA"},
        {"utf-8", std::u16string(u"a\xD800z"), "a\xEF\xBF\xBDz"},
        // A character the encoding cannot hold is one "?", a surrogate pair included.
        {"us-ascii", u"caf\u00E9 \U0001F5FA~", "caf? ?~"},
        {"iso-8859-1", u"caf\u00E9 \u20AC", "caf\xE9 ?"},
        {"utf-16", u"a\u00E9\U0001F5FA", std::string("a\0\xE9\0\x3D\xD8\xFA\xDD", 8)},
        {"utf-16be", u"a\u00E9", std::string("\0a\0\xE9", 4)},
        {"utf-8", u"", ""},
    };
    for (const Case& c : cases)
    {
        Kestro::Encoding* encoding = Kestro::Encoding::GetEncoding(Kestro::String::New(c.encoding));
        // The encoding name is streamed into the failure message to show which row failed.
        EXPECT_EQ(c.bytes, Bytes(encoding->GetBytes(Kestro::String::NewUTF16(c.text)))) << c.encoding;
    }
}

TEST_F(EncodingTest, BytesBecomeTextWithReplacementsForWhatIsNotValid)
{
    struct Case
    {
        const char* encoding;
        std::string bytes;
        std::u16string text;
    };
    // In "a\xE9z\xC3" the E9 lacks its continuation bytes, so it becomes one U+FFFD and the z
    // after it survives; the C3 cut off at the end becomes another. US-ASCII replaces C3 and A9
    // separately but keeps 7F, its highest valid byte. One UTF-16 literal is split after \xDC
    // because the b that follows would be read as another hex digit.
    const Case cases[] = {
        {"utf-8", "caf\xC3\xA9 \xF0\x9F\x97\xBA", u"caf\u00E9 \U0001F5FA"},
        {"utf-8", "a\xE9z\xC3", u"a\uFFFDz\uFFFD"},
        {"us-ascii", "caf\xC3\xA9\x7F", u"caf??\x7F"},
        {"iso-8859-1", "caf\xE9\xFF", u"caf\u00E9\u00FF"},
        {"utf-16", std::string("a\0\x3D\xD8\xFA\xDD", 6), u"a\U0001F5FA"},
        // An unpaired surrogate and an odd last byte.
        {"utf-16",
         std::string("\0\xDC"
                     "b\0"
                     "c",
                     5),
         u"\uFFFDb\uFFFD"},
        {"utf-16be", std::string("\0a\xD8\x3D", 4), u"a\uFFFD"},
        {"utf-8", "", u""},
    };
    for (const Case& c : cases)
    {
        Kestro::Encoding* encoding = Kestro::Encoding::GetEncoding(Kestro::String::New(c.encoding));
        EXPECT_EQ(c.text, std::u16string(encoding->GetString(Array(c.bytes))->GetView())) << c.encoding;
    }
    // A null array must raise even though invalid bytes never do.
    Kestro::Exception* raised = Kestro::CatchExceptions([&] { Kestro::Encoding::get_ASCII()->GetString(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentNullException*>(), raised->GetClass());
}
} // namespace EncodingTests
