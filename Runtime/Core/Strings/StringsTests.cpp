/*
 * Checks the string layer from the block of common names up to the UTF codec, with literal inputs
 * and expected bytes. The ConstantString tests build on the common-name lookup: a name found there
 * must be pointed at, while another must get a heap text that its copies share. The codec tests
 * run tables of cases through the appending and the fixed-buffer conversions, then convert results
 * back so that the two directions check each other. A new edge case can be added as a table row,
 * and SCOPED_TRACE names the row that failed.
 */
#include "Runtime/Core/Strings/CommonStrings.h"
#include "Runtime/Core/Strings/ConstantString.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Core/Strings/UTFConversion.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(CommonStrings, BlockLayoutAndLookup)
{
    // Type trees store these offsets: the block's layout is fixed.
    const char* begin = GetCommonStringBufferBegin();
    EXPECT_STREQ("AABB", begin);
    // "AABB" takes four characters and a zero, so the second name starts at offset 5.
    EXPECT_STREQ("AnimationClip", begin + 5);
    EXPECT_STREQ("", GetCommonEmptyString());
    // The last name has 26 characters and a zero, so it starts 27 before the empty string that
    // closes the block.
    EXPECT_STREQ("m_ScriptingClassIdentifier", GetCommonEmptyString() - 27);

    const CommonStringTable* table = GetCommonStringTable();
    int found = 0;
    for (const char* name = begin; name < GetCommonEmptyString(); name += std::strlen(name) + 1, ++found)
    {
        // The copy has another address, so the lookup can succeed only by comparing text.
        // EXPECT_EQ on the pointers then demands the block's own address, which also fails if a
        // name stands in the block twice.
        std::string copy(name);
        EXPECT_EQ(name, FindCommonString(table, copy.c_str())) << name;
    }
    // The closing empty string ends the walk and is not counted.
    EXPECT_EQ(99, found);

    EXPECT_EQ(nullptr, FindCommonString(table, "Vector5f"));
    // A trailing blank makes it a different name: the match is exact.
    EXPECT_EQ(nullptr, FindCommonString(table, "vector "));
    EXPECT_EQ(nullptr, FindCommonString(table, nullptr));
    EXPECT_EQ(begin + 5, FindCommonString(table, begin + 5));
}

TEST(ConstantString, CommonNamesArePointedAtAndOthersShared)
{
    ConstantString common("vector", kMemString);
    EXPECT_FALSE(common.IsHeapCopy());
    // Equal addresses, not just equal text, show that nothing was copied.
    EXPECT_EQ(FindCommonString(GetCommonStringTable(), "vector"), common.c_str());

    ConstantString empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(empty.IsHeapCopy());

    ConstantString own("MyName", kMemSerialization);
    EXPECT_TRUE(own.IsHeapCopy());
    EXPECT_EQ(kMemSerialization, own.GetLabel());
    EXPECT_TRUE(own == "MyName");
    {
        // The inner scope destroys both strings at its end, which leaves own as the only holder of
        // its text for the steps after it.
        ConstantString shared(own);
        EXPECT_EQ(own.c_str(), shared.c_str());
        ConstantString copied;
        // AssignCopy must allocate even though the source could be shared, and it takes over the
        // source's label.
        copied.AssignCopy(own);
        EXPECT_NE(own.c_str(), copied.c_str());
        EXPECT_TRUE(copied == own);
        EXPECT_EQ(kMemSerialization, copied.GetLabel());
    }
    // Assigning a string its own text and re-creating from its own characters keep it valid.
    // (through a second name, which clang does not take for a slip).
    ConstantString& sameString = own;
    // With a single holder, releasing the old text before taking the new one would free the
    // characters still needed. The same order matters in Create on the next line.
    own = sameString;
    own.Create(own.c_str(), kMemSerialization);
    EXPECT_TRUE(own == "MyName");
    own.SetEmpty();
    EXPECT_TRUE(own.empty());
}

TEST(ConstantString, CopiesSharedAcrossThreadsAreFreedOnce)
{
    // Beyond 65,535 live copies, a 16-bit count would wrap and free the text while in use.
    ConstantString original("NotACommonName", kMemString);
    // With the original there are 70,001 holders; a 16-bit count would show 4,465.
    std::vector<ConstantString> copies(70000, original);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // Thread t clears indexes t, t + 4, t + 8 and so on, so no two threads touch the same
        // ConstantString and only the shared count is contended. t is captured by value because
        // the loop goes on changing it.
        threads.emplace_back([&copies, t] {
            for (size_t i = t; i < copies.size(); i += 4)
                copies[i].SetEmpty();
        });
    }
    // The joins must come before the final read and before the vector that the threads refer to is
    // destroyed.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_STREQ("NotACommonName", original.c_str());
}

TEST(StringUtility, ComparisonsAndTrimming)
{
    EXPECT_EQ(0, StrICmp("Batchmode", "BATCHMODE"));
    // Only the sign counts. Without case folding 'a' (97) against 'A' (65) would give a positive
    // result.
    EXPECT_LT(StrICmp("abc", "ABD"), 0);
    EXPECT_GT(StrCmp("b", "a"), 0);
    EXPECT_TRUE(BeginsWith("mem:/x", "mem:"));
    // The lengths are passed explicitly and leave out the closing zero.
    EXPECT_TRUE(EndsWithCaseInsensitive("a.TMP", 5, ".tmp", 4));
    EXPECT_FALSE(EndsWith("a.TMP", 5, ".tmp", 4));
    EXPECT_EQ("x y", TrimString("  x y  ", " "));
    EXPECT_EQ("", TrimString("    ", " "));
    EXPECT_EQ("a/b", JoinWithSeparator("a", "/", "b"));
    // An empty left side brings no separator with it.
    EXPECT_EQ("b", JoinWithSeparator("", "/", "b"));
    EXPECT_EQ("-12", IntToString(-12));
    EXPECT_EQ(42, StringToInt("  42abc"));
    // A value too large for an int stops at the largest int instead of wrapping.
    EXPECT_EQ(2147483647, StringToInt("99999999999"));

    int consumed = 0;
    EXPECT_FLOAT_EQ(-2.5f, SimpleStringToFloat("-2.5x", &consumed));
    // The four characters of "-2.5" are counted and the x is left for the caller.
    EXPECT_EQ(4, consumed);
}

TEST(StringUtility, BlankSeparatedNamesMatchOnlyWholeEntries)
{
    // The first entry is also the beginning of the second, so a plain substring search is not
    // enough to tell them apart.
    const char* list = "EGL_KHR_image EGL_KHR_image_base EGL_MESA_platform_surfaceless";
    struct Case
    {
        const char* list;
        const char* name;
        bool expected;
    };
    // "EGL_KHR" begins an entry and "image_base" ends one, so both ends of a match need checking.
    // The last row has no blank on either side.
    const Case cases[] = {
        {list, "EGL_KHR_image", true},
        {list, "EGL_KHR_image_base", true},
        {list, "EGL_MESA_platform_surfaceless", true},
        {list, "EGL_KHR", false},
        {list, "image_base", false},
        {list, "", false},
        {nullptr, "EGL_KHR_image", false},
        {"EGL_X", "EGL_X", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, HasBlankSeparatedName(c.list, c.name)) << (c.name != nullptr ? c.name : "");
}

TEST(StringUtility, SplitAndSplitWithLimit)
{
    const char* text = ",a,,b,c,";
    // Leading, doubled and trailing separators yield no empty pieces.
    dynamic_array<std::string> split = Split(text, std::strlen(text), ',');
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), std::vector<std::string>(split.begin(), split.end()));

    struct Case
    {
        const char* text;
        // A positive limit is the largest number of pieces, the last of which keeps the remaining
        // separators: "a,b,c" with 2 gives "a" and "b,c". Zero or a negative value sets no limit.
        int limit;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a,b,c", 0, {"a", "b", "c"}},
        {"a,b,c", 2, {"a", "b,c"}},
        {"a,b,c", 1, {"a,b,c"}},
        {"a,,b,", -1, {"a", "b"}},
        {"", 3, {}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<std::string> pieces(kMemString);
        SplitWithLimit(c.text, ',', pieces, c.limit);
        EXPECT_EQ(c.pieces, std::vector<std::string>(pieces.begin(), pieces.end())) << c.text << " limit " << c.limit;
    }
}

TEST(AsciiCase, OnlyLettersOfASCIIHaveACase)
{
    // C3 84 is a capital letter in UTF-8 that Unicode lowering would change to C3 A4; ASCII
    // lowering must not.
    std::string text = "Data/LEVEL0 \xC3\x84@[`{";
    ToLowerASCIIInPlace(text);
    EXPECT_EQ("data/level0 \xC3\x84@[`{", text); // UTF-8 bytes and the neighbours of A-Z stay
    EXPECT_TRUE(EqualsIgnoringCaseASCII("-BatchMode", "-batchmode"));
    // Equal up to the end of the shorter text is not equal.
    EXPECT_FALSE(EqualsIgnoringCaseASCII("-batchmode", "-batchmod"));
    EXPECT_FALSE(EqualsIgnoringCaseASCII("@", "`")); // 0x40 and 0x60 differ by the case bit only
    EXPECT_EQ(0, StrICmp("Globalgamemanagers", "GLOBALGAMEMANAGERS"));
    EXPECT_TRUE(EndsWithCaseInsensitive("file.TMP", 8, ".tmp", 4));
    // The text is shorter than the suffix, so a start computed as 3 - 4 would lie before it.
    EXPECT_FALSE(EndsWithCaseInsensitive("tmp", 3, ".tmp", 4));
}

// One table for both policies: valid text converts the same either way; each invalid sequence
// fails the rejecting conversion and becomes one U+FFFD in the replacing one.
TEST(UTFConversion, ConvertsValidTextAndRejectsOrReplacesTheRest)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        // Also the expected result of the rejecting conversion when the row is valid.
        std::u16string replaced;
        bool valid;
    };
    // The count of U+FFFD shows where decoding resumes. E6 9D before z is one valid start and
    // gives one, whereas ED A0 80 gives three: A0 may not follow ED, so the three bytes fail one
    // by one. The row with a NUL passes its length, as a plain literal would end there.
    const Case cases[] = {
        {"empty", "", u"", true},
        {"ascii and NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), true},
        {"two and three bytes", "Z\xC3\xBCrich \xE2\x82\xAC", u"Z\u00FCrich \u20AC", true},
        {"surrogate pair", "\xF0\x9F\x97\xBA", u"\U0001F5FA", true},
        {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", true},
        {"stray continuation", "a\x80z", u"a\uFFFDz", false},
        {"truncated at the end", "a\xE6\x9D", u"a\uFFFD", false},
        {"truncated before ascii", "\xE6\x9Dz", u"\uFFFDz", false},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD", false},
        {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false},
        {"invalid lead", "\xFF", u"\uFFFD", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::u16string replaced;
        EXPECT_TRUE(ConvertUTF8ToUTF16(c.utf8, replaced, kReplaceInvalidText));
        EXPECT_EQ(c.replaced, replaced);
        std::u16string rejected;
        EXPECT_EQ(c.valid, ConvertUTF8ToUTF16(c.utf8, rejected, kRejectInvalidText));
        UInt16 buffer[16];
        const int units = ConvertUTF8ToUTF16(c.utf8.data(), c.utf8.size(), buffer, 16, kRejectInvalidText);
        EXPECT_EQ(c.valid ? int(c.replaced.size()) : -1, units);
        EXPECT_EQ(int(c.replaced.size()),
                  ConvertUTF8ToUTF16(c.utf8.data(), c.utf8.size(), buffer, 16, kReplaceInvalidText));
        // Replaced text cannot round-trip, since U+FFFD comes back as EF BF BD and not as the
        // original bytes.
        if (c.valid)
        {
            std::string back;
            EXPECT_TRUE(ConvertUTF16ToUTF8(replaced, back, kRejectInvalidText));
            EXPECT_EQ(c.utf8, back);
        }
    }

    // A buffer too small fails either way.
    UInt16 small[1];
    // U+1F5FA needs two units, and half a pair must not count as success.
    EXPECT_EQ(-1, ConvertUTF8ToUTF16("\xF0\x9F\x97\xBA", 4, small, 1, kReplaceInvalidText));

    // Unpaired surrogates in UTF-16.
    for (const std::u16string& unpaired : {std::u16string(u"\xD83D"
                                                          u"a"),
                                           std::u16string(u"a\xDE3A")})
    {
        std::string text;
        EXPECT_FALSE(ConvertUTF16ToUTF8(unpaired, text, kRejectInvalidText));
        // Conversions append, and the rejected "a" plus surrogate has already left its "a" in the
        // output.
        text.clear();
        EXPECT_TRUE(ConvertUTF16ToUTF8(unpaired, text, kReplaceInvalidText));
        EXPECT_NE(std::string::npos, text.find("\xEF\xBF\xBD"));
    }
}

TEST(UTFConversion, FixedBufferFormsKeepOneUnitPerCharacter)
{
    struct Case
    {
        const char* name;
        std::string utf8;
        // Input cut off by its end still counts as converted; only a malformed sequence does not.
        bool converted;
        std::u16string units;
    } cases[] = {
        {"ASCII and two-byte", "a\xC3\xA9", true, u"a\u00E9"},
        {"above U+FFFF", "\xF0\x9F\x98\x80", true, u"\uFFFD"},
        {"an encoded surrogate", "x\xED\xA0\x80y", true, u"x\uFFFDy"},
        {"cut off by the end", "ab\xE2\x82", true, u"ab"},
        {"cut off four-byte", "\xF0\x9F\x98", true, u""},
        {"a stray continuation byte", "ab\x80", false, u""},
        {"an overlong form", "\xC0\xAF", false, u""},
        {"a lead byte not followed by a continuation", "\xE2(x", false, u""},
        {"empty", "", true, u""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        UInt16 units[16];
        int count = -1;
        EXPECT_EQ(c.converted, UTF8ToUTF16String(c.utf8.data(), int(c.utf8.size()), units, count));
        // Only the first count units were written; the rest of the buffer is uninitialised.
        EXPECT_EQ(c.units, std::u16string(reinterpret_cast<const char16_t*>(units), size_t(count)));
    }

    // UTF-16 to UTF-8: pairs become one sequence, unpaired surrogates U+FFFD, which the UTF-8
    // reader then accepts.
    struct Back
    {
        // The literals are split after D83D because a following a would be read as one more hex
        // digit.
        std::u16string units;
        std::string utf8;
    } backs[] = {
        {u"a\u00E9", "a\xC3\xA9"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xD83D"
         u"a",
         "\xEF\xBF\xBD"
         "a"},
        {u"a\xDE00", "a\xEF\xBF\xBD"},
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {u"", ""},
    };
    for (const Back& b : backs)
    {
        char bytes[64];
        int count = -1;
        // An assertion that stops the test, because the text below is built from bytes and count.
        ASSERT_TRUE(
            UTF16ToUTF8String(reinterpret_cast<const UInt16*>(b.units.data()), int(b.units.size()), bytes, count));
        const std::string text(bytes, size_t(count));
        EXPECT_EQ(b.utf8, text);
        EXPECT_TRUE(IsValidUTF8(text));
        UInt16 units[16];
        int unitCount = 0;
        // Only success is checked here: a character above U+FFFF comes back as U+FFFD, not as its
        // pair.
        EXPECT_TRUE(UTF8ToUTF16String(text.data(), int(text.size()), units, unitCount));
    }
}

TEST(UTF16String, ConvertsAndCopies)
{
    UTF16String text("a\xC3\xA9\xF0\x9F\x98\x80"); // a, é, U+1F600
    // Seven bytes become four units, 1 + 1 + 2. Stopping on a mismatch protects the indexed reads
    // below.
    ASSERT_EQ(4, text.GetLength());
    EXPECT_EQ(0x61, text.GetText()[0]);
    EXPECT_EQ(0xE9, text.GetText()[1]);
    // 1F600 - 10000 is F600: its upper bits 3D give D83D and its lower ten bits 200 give DE00.
    EXPECT_EQ(0xD83D, text.GetText()[2]);
    EXPECT_EQ(0xDE00, text.GetText()[3]);

    UTF16String copy;
    copy.CopyFrom(text);
    EXPECT_TRUE(copy.OwnsBuffer());
    EXPECT_EQ(4, copy.GetLength());

    UTF16String empty("");
    EXPECT_FALSE(empty.OwnsBuffer());
    EXPECT_EQ(0, UTF16String("\xC0\xAF").GetLength()); // an overlong form is not valid UTF-8
}
