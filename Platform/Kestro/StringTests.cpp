/*
 * Checks script strings against tables of UTF-8 text and the UTF-16 expected for it. Valid text
 * must survive both directions unchanged, while malformed text must turn into a fixed number of
 * U+FFFD characters.
 */
#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/String.h"
#include "Platform/Kestro/Testing/KestroTestSupport.h"

#include <string>

namespace StringTests
{
class StringTest : public KestroTest::RuntimeTest
{};

TEST_F(StringTest, TextRoundTripsThroughUTF16)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The embedded NUL case passes its length of 3, since a constructor that takes only a pointer
    // would stop at the NUL and test just "a".
    const Case cases[] = {
        {"empty", "", u""},
        {"ascii", "Tile 12/345", u"Tile 12/345"},
        {"two-byte", "Zürich ß", u"Zürich ß"},
        {"three-byte", "東京 €", u"東京 €"},
        {"non-BMP pair", "map \xF0\x9F\x97\xBA!", u"map \U0001F5FA!"},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {"embedded NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Case& test : cases)
    {
        Kestro::String* string = Kestro::String::New(test.utf8);
        ASSERT_NE(nullptr, string) << test.name;
        EXPECT_EQ(Kestro::ClassOf<Kestro::String*>(), string->GetClass());
        // Length counts UTF-16 code units, not characters: U+10FFFF alone is a surrogate pair and
        // gives 2.
        EXPECT_EQ(static_cast<std::int32_t>(test.utf16.size()), string->GetLength()) << test.name;
        EXPECT_EQ(test.utf16, std::u16string(string->GetView())) << test.name;
        // The terminator sits one past the counted characters, so the empty string has it at index
        // 0.
        EXPECT_EQ(u'\0', string->GetChars()[string->GetLength()]) << test.name;
        EXPECT_EQ(test.utf8, string->ToUTF8()) << test.name;
        EXPECT_TRUE(string->Equals(test.utf8)) << test.name;
        EXPECT_EQ(test.utf8, Kestro::String::NewUTF16(test.utf16)->ToUTF8()) << test.name;
    }
    EXPECT_FALSE(Kestro::String::New("abc")->Equals("abd"));
}

TEST_F(StringTest, MalformedTextBecomesReplacementCharacters)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // The number of replacements matters. E6 9D is a valid start of a three-byte sequence that
    // breaks off, so both bytes become one U+FFFD; E0 80 cannot start any valid sequence, so each
    // byte of E0 80 AF is replaced on its own.
    const Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"truncated at the end", "a\xE6\x9D", u"a\uFFFD"},
        {"truncated before ascii", "\xE6\x9Dz", u"\uFFFDz"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"invalid lead", "\xFF", u"\uFFFD"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(test.utf16, Kestro::UTF8ToUTF16(test.utf8)) << test.name;

    // Unpaired surrogates in a string come out as U+FFFD.
    EXPECT_EQ("\xEF\xBF\xBD"
              "a",
              Kestro::UTF16ToUTF8(std::u16string(u"\xD83D"
                                                 u"a")));
    // A low surrogate with no high one before it.
    EXPECT_EQ("a\xEF\xBF\xBD", Kestro::UTF16ToUTF8(std::u16string(u"a\xDE3A")));
    // A high surrogate with the text ending right after it.
    EXPECT_EQ("\xEF\xBF\xBD", Kestro::UTF16ToUTF8(std::u16string(u"\xD83D")));
}
} // namespace StringTests
