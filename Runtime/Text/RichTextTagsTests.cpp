// Rich-text markup: the scanners one case at a time, the nesting check, and the records a whole text
// parses into.
#include "Runtime/Text/RichTextTags.h"

#include <gtest/gtest.h>

#include <string>

namespace RichTextTagsTestsDetail
{
const UInt16* Units(const std::u16string& text)
{
    return reinterpret_cast<const UInt16*>(text.data());
}

dynamic_array<RichTextTag> Parse(const std::u16string& text)
{
    dynamic_array<RichTextTag> tags(kMemTempAlloc);
    ParseRichTextTags(Units(text), int(text.size()), tags);
    return tags;
}

RichTextTag Record(SInt32 flags)
{
    RichTextTag tag;
    tag.flags = flags;
    return tag;
}
} // namespace RichTextTagsTestsDetail

TEST(RichTextTags, TagNamesMatchIgnoringCaseAndNeedTheRightFollower)
{
    using namespace RichTextTagsTestsDetail;
    struct Case
    {
        std::u16string text;
        int tag;
        bool closing;
        int position; // after the call
    };
    const Case cases[] = {
        {u"<b>", 0, false, 2},       {u"<B>", 0, false, 2},
        {u"<br>", -1, false, 0},                                   // the character after the b is an r
        {u"</size>", 3, true, 6},    {u"</size=4>", -1, false, 0}, // a closing tag takes no value
        {u"<size=4>", 3, false, 5},  {u"<quad x=1>", 5, false, 5}, // an inline image takes its attributes after a space
        {u"<color >", -1, false, 0},                               // other tags do not
        {u"<\u0162>", 0, false, 2},                                // the low byte of U+0162 is 'b'
        {u"<", -1, false, 0},                                      // '<' as the last character
        {u"<b", -1, false, 0},                                     // the text ends after the name
        {u"<x>", 6, false, 2}, // attribute names match as tags (and disable all tags)
        {u"b>", -1, false, 0},
    };
    for (const Case& c : cases)
    {
        int position = 0;
        bool closing = false;
        EXPECT_EQ(c.tag, MatchRichTextTag(Units(c.text), int(c.text.size()), position, closing))
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.closing, closing) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.position, position) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(RichTextTags, AttributesAndValues)
{
    using namespace RichTextTagsTestsDetail;
    {
        const std::u16string text = u"Width=3";
        int position = 0;
        EXPECT_EQ(kRichTextWidth, MatchRichTextAttribute(Units(text), int(text.size()), position));
        EXPECT_EQ(5, position);
        const std::u16string none = u"widths=3";
        position = 0;
        EXPECT_EQ(-1, MatchRichTextAttribute(Units(none), int(none.size()), position));
        EXPECT_EQ(0, position);
    }
    struct Case
    {
        std::u16string text;
        bool spacesEnd;
        std::string value;
        int position;
    };
    const Case cases[] = {
        {u"=red>", false, "red", 4},       {u"='red'>", false, "red", 6}, {u"=\"red\">", false, "red", 6},
        {u"=''>", false, "''", 3},         // exactly two quote characters stay
        {u"='red\">", false, "'red\"", 6}, // quotes that differ stay
        {u"=a b>", false, "a b", 4},       {u"=a b>", true, "a", 2},      {u"=>", false, "", 1},
        {u"=abc", false, "abc", 4}, // the text ends the value
        {u"x=1>", false, "", 0},    // no '=' at the position
    };
    for (const Case& c : cases)
    {
        int position = 0;
        EXPECT_EQ(c.value, std::string(ReadRichTextValue(Units(c.text), int(c.text.size()), position, c.spacesEnd)))
            << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.position, position) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(RichTextTags, BalanceNeedsEveryTagClosedInOrder)
{
    using namespace RichTextTagsTestsDetail;
    const SInt32 b = RichTextTag::kSetsBold, i = RichTextTag::kSetsItalic, close = RichTextTag::kClosing;
    struct Case
    {
        std::vector<SInt32> flags;
        bool balanced;
    };
    const Case cases[] = {
        {{}, true},
        {{b, b | close}, true},
        {{i, b, b | close, i | close}, true},
        {{i, b, i | close, b | close}, false}, // bold opened inside italic, closed after it
        {{b | close}, false},                  // closing without opening
        {{b}, false},                          // left open
        {{close}, false},                      // an attribute name used as a tag
    };
    for (const Case& c : cases)
    {
        dynamic_array<RichTextTag> tags(kMemTempAlloc);
        for (SInt32 flags : c.flags)
            tags.push_back(Record(flags));
        EXPECT_EQ(c.balanced, RichTextTagsBalanced(tags)) << c.flags.size();
    }
}

TEST(RichTextTags, TextsParseIntoRecordsOrNoneAtAll)
{
    using namespace RichTextTagsTestsDetail;
    {
        const dynamic_array<RichTextTag> tags = Parse(u"<b>x</b>");
        ASSERT_EQ(2u, tags.size());
        EXPECT_EQ(0, tags[0].start);
        EXPECT_EQ(3, tags[0].length);
        EXPECT_EQ(RichTextTag::kSetsBold, tags[0].flags);
        EXPECT_EQ(4, tags[1].start);
        EXPECT_EQ(4, tags[1].length);
        EXPECT_EQ(RichTextTag::kSetsBold | RichTextTag::kClosing, tags[1].flags);
    }
    // Unclosed, or disabled by a name that is no tag: the text is literal.
    EXPECT_TRUE(Parse(u"<b>x").empty());
    EXPECT_TRUE(Parse(u"<b>x</b><x>").empty());
    EXPECT_TRUE(Parse(u"<b>x</i>").empty());

    struct ColorCase
    {
        std::u16string text;
        ColorRGBA32 color;
    };
    const ColorCase colors[] = {
        {u"<color=#F00>r</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color=#00ff0080>r</color>", ColorRGBA32(0, 255, 0, 128)},
        {u"<color='red'>r</color>", ColorRGBA32(255, 0, 0, 255)},
        {u"<color=Navy>r</color>", ColorRGBA32(0, 0, 128, 255)},
        {u"<color=>r</color>", ColorRGBA32(255, 255, 255, 255)},
        {u"<color=#12345>r</color>", ColorRGBA32(255, 255, 255, 255)},
    };
    for (const ColorCase& c : colors)
    {
        const dynamic_array<RichTextTag> tags = Parse(c.text);
        ASSERT_EQ(2u, tags.size()) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(c.color, tags[0].format.color) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(RichTextTag::kSetsColor, tags[0].flags);
    }

    {
        const dynamic_array<RichTextTag> tags = Parse(u"<size=12abc>s</size><material=99999999999>m</material>");
        ASSERT_EQ(4u, tags.size());
        EXPECT_EQ(12, tags[0].format.size);
        EXPECT_EQ(0x7FFFFFFF, tags[2].format.material);
    }
}

TEST(RichTextTags, InlineImageReadsItsAttributesAndClosesItself)
{
    using namespace RichTextTagsTestsDetail;
    const std::u16string text = u"a<quad material=2 size=20 x=0.5 y=0 width=0.5 height=abc color=#0F0 b=1>z";
    const dynamic_array<RichTextTag> tags = Parse(text);
    ASSERT_EQ(2u, tags.size());
    const RichTextTag& image = tags[0];
    EXPECT_EQ(1, image.start);
    EXPECT_EQ(int(text.size()) - 2, image.length);
    EXPECT_EQ(RichTextTag::kInlineImage | RichTextTag::kSetsMaterial | RichTextTag::kSetsSize | RichTextTag::kSetsColor,
              image.flags);
    EXPECT_EQ(2, image.format.material);
    EXPECT_EQ(20, image.format.size);
    EXPECT_EQ(ColorRGBA32(0, 255, 0, 255), image.format.color);
    EXPECT_FLOAT_EQ(0.5F, image.format.imageX);
    EXPECT_FLOAT_EQ(0.0F, image.format.imageY);
    EXPECT_FLOAT_EQ(0.5F, image.format.imageWidth);
    EXPECT_FLOAT_EQ(1.0F, image.format.imageHeight); // unparsable: the default stays
    EXPECT_EQ(image.flags | RichTextTag::kClosing, tags[1].flags);
    EXPECT_EQ(0, tags[1].length);

    // An image tag that the text cuts off still balances: it runs to the end.
    const dynamic_array<RichTextTag> cut = Parse(u"<quad size=4");
    ASSERT_EQ(2u, cut.size());
    EXPECT_EQ(13, cut[0].length);
}
