// Text layout: the shapes of simple texts, wrapping, kerning, alignment, tabs, the height limit and
// the character cap on a font whose table the test writes; rich text on a dynamic font; and the
// script-facing populate with best fit, overflow and anchoring.
#include "Runtime/Text/TextMeshGenerator.h"

#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/Text/Testing/TextLayoutTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <cmath>
#include <string>

namespace TextMeshGeneratorTestsDetail
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

struct TextLayoutTest : FontTest
{
    using Font = TextRenderingPrivate::Font;

    Font& TableFont()
    {
        Font& font = NewFont("table");
        FillTableFont(font);
        return font;
    }
    Font& DynamicFont()
    {
        Font& font = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {"Orvex Test Sans"});
        font.SetLineSpacing(18.0F);
        font.SetAscent(15.0F);
        return font;
    }
};

// The y of the baseline the table font's glyphs sit on in their first line.
const float kTableBaseline = 16.0F;
} // namespace TextMeshGeneratorTestsDetail
using TextMeshGeneratorTestsDetail::TextLayoutTest;

TEST_F(TextLayoutTest, EmptyTextAndLineFeedShapes)
{
    Font& font = TableFont();
    const LaidOutText empty = LayOut(font, u"");
    EXPECT_TRUE(empty.generated);
    ASSERT_EQ(4u, empty.vertices.size());
    ASSERT_EQ(1u, empty.carets.size());
    EXPECT_EQ(Vector2f(0.0F, 0.0F), empty.carets[0]);
    EXPECT_EQ(0.0F, empty.advances[0]);
    ASSERT_EQ(1u, empty.lines.size());
    EXPECT_EQ(0, empty.lines[0].startCharIdx);
    EXPECT_EQ(20, empty.lines[0].height);
    EXPECT_EQ(0.0F, empty.lines[0].topY);

    // Line spacing 1.5 adds half a line below each line.
    TextLayoutOptions spaced;
    spaced.lineSpacing = 1.5F;
    const LaidOutText twoLines = LayOut(font, u"a\nb", spaced);
    EXPECT_TRUE(twoLines.generated);
    EXPECT_EQ(16u, twoLines.vertices.size()); // 'a', the line feed, 'b', the end
    EXPECT_EQ(4u, twoLines.carets.size());
    ASSERT_EQ(2u, twoLines.lines.size());
    EXPECT_EQ(2, twoLines.lines[1].startCharIdx);
    EXPECT_EQ(30.0F, twoLines.lines[1].topY);
    EXPECT_EQ(Vector2f(0.0F, 30.0F), twoLines.carets[2]);
    // Quads sit on their line's baseline.
    EXPECT_EQ(1.0F, twoLines.Left(0));
    EXPECT_EQ(9.0F, twoLines.Right(0));
    EXPECT_EQ(TextMeshGeneratorTestsDetail::kTableBaseline - 12.0F, twoLines.Top(0));
    EXPECT_EQ(TextMeshGeneratorTestsDetail::kTableBaseline, twoLines.Bottom(0));
    EXPECT_EQ(30.0F + TextMeshGeneratorTestsDetail::kTableBaseline, twoLines.Bottom(2));
    EXPECT_TRUE(twoLines.Degenerate(1));
    EXPECT_EQ(Rectf(0.0F, 0.0F, 10.0F, 50.0F), twoLines.rect);
    // Each visible quad is two triangles in material 0.
    const std::vector<UInt16> expected = {1, 2, 0, 2, 3, 0, 9, 10, 8, 10, 11, 8};
    EXPECT_EQ(expected, twoLines.indices[0]);
}

TEST_F(TextLayoutTest, WrappingSplitsAtSpacesOrInsideAnOverWideWord)
{
    Font& font = TableFont();
    TextLayoutOptions narrow;
    narrow.width = 40.0F;
    // "ab cd": 'd' would end at 45, so "cd" goes to the next line; nothing is split.
    const LaidOutText words = LayOut(font, u"ab cd", narrow);
    EXPECT_TRUE(words.generated);
    ASSERT_EQ(2u, words.lines.size());
    EXPECT_EQ(3, words.lines[1].startCharIdx);
    EXPECT_EQ(Vector2f(0.0F, 20.0F), words.carets[3]);
    EXPECT_EQ(Vector2f(10.0F, 20.0F), words.carets[4]);
    EXPECT_EQ(1.0F, words.Left(3));

    // One word wider than the box is split before the character that overflows.
    narrow.width = 35.0F;
    const LaidOutText split = LayOut(font, u"abcdef", narrow);
    EXPECT_FALSE(split.generated);
    ASSERT_EQ(2u, split.lines.size());
    EXPECT_EQ(3, split.lines[1].startCharIdx);
    EXPECT_EQ(Vector2f(0.0F, 20.0F), split.carets[3]);
    EXPECT_EQ(Vector2f(20.0F, 20.0F), split.carets[5]);
    EXPECT_EQ(30.0F, split.rect.width);
}

TEST_F(TextLayoutTest, KerningPairsReachAcrossSpaces)
{
    Font& font = TableFont();
    font.GetKerningValuesForWriting().push_back({{UInt16('A'), UInt16('V')}, -2.0F});
    font.GetKerningValuesForWriting().push_back({{UInt16('V'), UInt16('A')}, -1.0F});

    // The caret is the pen before kerning; the quad and the pen move.
    const LaidOutText pair = LayOut(font, u"AV");
    EXPECT_EQ(10.0F, pair.carets[1].x);
    EXPECT_EQ(9.0F, pair.Left(1));
    EXPECT_EQ(18.0F, pair.carets[2].x);

    const LaidOutText spaced = LayOut(font, u"A V");
    EXPECT_EQ(15.0F, spaced.carets[2].x);
    EXPECT_EQ(14.0F, spaced.Left(2));
    EXPECT_EQ(23.0F, spaced.carets[3].x);

    const LaidOutText none = LayOut(font, u"AB");
    EXPECT_EQ(11.0F, none.Left(1));
}

TEST_F(TextLayoutTest, AlignmentPlacesLinesAroundZero)
{
    Font& font = TableFont();
    struct Case
    {
        int alignment;
        float firstLeft, secondLeft; // caret x of each line's first character
    };
    const Case cases[] = {
        {kTextAlignLeft, 0.0F, 0.0F},
        {kTextAlignCenter, -10.0F, -20.0F},
        {kTextAlignRight, -20.0F, -40.0F},
    };
    for (const Case& c : cases)
    {
        TextLayoutOptions options;
        options.alignment = c.alignment;
        const LaidOutText text = LayOut(font, u"ab\nabcd", options);
        EXPECT_EQ(c.firstLeft, text.carets[0].x) << c.alignment;
        EXPECT_EQ(c.secondLeft, text.carets[3].x) << c.alignment;
        // The right edge of each line is its last caret plus its advance.
        if (c.alignment == kTextAlignCenter)
        {
            EXPECT_EQ(-text.carets[0].x, text.carets[1].x + text.advances[1]);
            EXPECT_EQ(-text.carets[3].x, text.carets[6].x + text.advances[6]);
            EXPECT_EQ(Rectf(-20.0F, 0.0F, 40.0F, 40.0F), text.rect);
        }
    }
}

TEST_F(TextLayoutTest, TabsAdvanceToTheNextStopAndReportThatAdvance)
{
    Font& font = TableFont();
    // Tab size 4 at a space advance of 5: stops every 20.
    const LaidOutText text = LayOut(font, u"a\tb\t\tc");
    EXPECT_EQ(10.0F, text.advances[1]);
    EXPECT_EQ(20.0F, text.carets[2].x);
    EXPECT_EQ(10.0F, text.advances[3]); // 30 to 40
    EXPECT_EQ(20.0F, text.advances[4]); // 40 to 60
    EXPECT_EQ(60.0F, text.carets[5].x);

    // A line ending in a tab is measured to the tab's stop.
    TextLayoutOptions right;
    right.alignment = kTextAlignRight;
    const LaidOutText trailing = LayOut(font, u"a\t", right);
    EXPECT_EQ(-20.0F, trailing.carets[0].x);
}

TEST_F(TextLayoutTest, LinesPastTheHeightAreDropped)
{
    Font& font = TableFont();
    TextLayoutOptions low;
    low.height = 45.0F;
    const LaidOutText cut = LayOut(font, u"a\nb\nc", low);
    // The third line would end at 60: it and everything after it go, its first quad stays as the end.
    ASSERT_EQ(2u, cut.lines.size());
    EXPECT_EQ(4u, cut.carets.size());
    EXPECT_EQ(20u, cut.vertices.size());
    EXPECT_TRUE(cut.generated); // cut at the end of the text: the result stands
    for (const std::vector<UInt16>& indices : cut.indices)
        for (UInt16 index : indices)
            EXPECT_LT(index, cut.vertices.size());

    const LaidOutText feedCut = LayOut(font, u"a\nb\nc\nd", low);
    EXPECT_FALSE(feedCut.generated);

    low.generateOutOfBounds = true;
    const LaidOutText all = LayOut(font, u"a\nb\nc", low);
    EXPECT_EQ(3u, all.lines.size());

    // Not even one line fits: nothing is laid out, and the per-character values read 0.
    TextLayoutOptions tiny;
    tiny.height = 10.0F;
    const LaidOutText none = LayOut(font, u"a\tb", tiny);
    EXPECT_FALSE(none.prepared);
    EXPECT_TRUE(none.vertices.empty());
    ASSERT_EQ(4u, none.carets.size());
    for (size_t i = 0; i < none.carets.size(); ++i)
    {
        EXPECT_EQ(Vector2f(0.0F, 0.0F), none.carets[i]);
        EXPECT_EQ(0.0F, none.advances[i]);
    }
}

TEST_F(TextLayoutTest, TextsPastTheCapAreCut)
{
    Font& font = TableFont();
    {
        const LaidOutText atCap = LayOut(font, Repeat(u"a", kMaxTextMeshCharacters));
        EXPECT_EQ(65532u, atCap.vertices.size());
    }
    LogCapture log;
    log.ExpectError("String too long for TextMeshGenerator. Cutting off characters.");
    const LaidOutText cut = LayOut(font, Repeat(u"a", kMaxTextMeshCharacters + 1));
    EXPECT_EQ(size_t(kMaxTextMeshCharacters) + 1, cut.carets.size());
    EXPECT_EQ(65532u, cut.vertices.size());
    EXPECT_EQ(float(kMaxTextMeshCharacters) * 10.0F, cut.carets.back().x);
}

TEST_F(TextLayoutTest, RichTextTagsTakeNoRoomAndChangeTheFormat)
{
    TextLayoutOptions rich;
    rich.richText = true;
    {
        // Tags that change only the colour work on any font.
        Font& font = TableFont();
        const LaidOutText red = LayOut(font, u"<color=#F00>B</color>B", rich);
        EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), red.vertices[12 * 4].color);
        EXPECT_EQ(ColorRGBA32(255, 255, 255, 255), red.vertices[21 * 4].color);
        EXPECT_EQ(10.0F, red.carets[21].x);
        // Unclosed: all four characters are drawn as they are.
        const LaidOutText literal = LayOut(font, u"<b>B", rich);
        EXPECT_EQ(30.0F, literal.carets[3].x);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(literal.Degenerate(i)) << i;
        // Without rich text the markup is text too.
        rich.richText = false;
        EXPECT_EQ(120.0F, LayOut(font, u"<color=red>B", rich).carets.back().x);
        rich.richText = true;
    }

    Font& font = DynamicFont();
    const LaidOutText bold = LayOut(font, u"<b>B</b>C", rich);
    for (int i : {0, 1, 2, 4, 5, 6, 7})
    {
        EXPECT_TRUE(bold.Degenerate(i)) << i;
        EXPECT_EQ(0.0F, bold.advances[i]) << i;
        EXPECT_EQ(bold.carets[i].x, bold.vertices[size_t(i) * 4].position.x) << i;
    }
    EXPECT_LT(0.0F, bold.advances[3]);
    EXPECT_EQ(bold.advances[3], bold.carets[8].x);

    // Size 0 in a tag means the text's own size times the scale factor: 'B' advances 12 at 16.
    rich.scaleFactor = 2.0F;
    const LaidOutText sized = LayOut(font, u"<size=0>B</size>", rich);
    EXPECT_EQ(24.0F, sized.advances[8]);
    // The taller characters set the line height: 2 x 18.
    EXPECT_EQ(36, sized.lines[0].height);
}

TEST_F(TextLayoutTest, InlineImagesAreQuadsOfTheirOwnMaterial)
{
    Font& font = DynamicFont();
    TextLayoutOptions rich;
    rich.richText = true;
    LogCapture log;
    const LaidOutText text = LayOut(font, u"<quad material=9 size=20 x=0.5 y=0 width=0.5 height=1>B", rich);
    const std::vector<LogCapture::Entry> warnings = log.Entries();
    ASSERT_EQ(1u, warnings.size());
    EXPECT_EQ("Only 8 materials are allowed per TextMesh.", warnings[0].message);
    EXPECT_EQ(1, text.materialCount);
    // 20 high, 10 wide, the texture's right half; the pen moves by 10.
    EXPECT_EQ(10.0F, text.Right(0) - text.Left(0));
    EXPECT_EQ(20.0F, text.Bottom(0) - text.Top(0));
    EXPECT_EQ(Vector2f(0.5F, 1.0F), text.vertices[0].uv0);
    EXPECT_EQ(Vector2f(1.0F, 0.0F), text.vertices[2].uv0);
    EXPECT_EQ(10.0F, text.advances[0]);
    const size_t b = text.carets.size() - 2;
    EXPECT_EQ(10.0F, text.carets[b].x);
    EXPECT_EQ(12u, text.indices[0].size()); // the image and 'B'

    const LaidOutText second = LayOut(font, u"B<quad material=2>", rich);
    EXPECT_EQ(3, second.materialCount);
    EXPECT_EQ((std::vector<UInt16>{5, 6, 4, 6, 7, 4}), second.indices[2]);
}

TEST_F(TextLayoutTest, ExtremeRichTextNumbersStayWithinTheLayoutsBound)
{
    // Each text an extreme number as the size, the image rectangle's sides or the scale factor: the
    // image is at most 500 high (a size of 2147483647 used to make a line of about 2.1 billion), and
    // its width is finite.
    Font& font = DynamicFont();
    const char* const numbers[] = {
        "0", "-0", "-3", "1e-30", "1e30", "2147483648", "nan", "inf", "-inf", "99999999999999999999", "2147483647"};
    const float scales[] = {1.0F, 0.0F, -0.0F, -3.0F, 1e-30F, 1e30F, 2147483648.0F, std::nanf(""), INFINITY, -INFINITY};
    for (const char* number : numbers)
    {
        const std::string n(number);
        const std::string texts[] = {"<quad size=" + n + " width=1 height=1>B",
                                     "<quad size=20 width=" + n + " height=1>B",
                                     "<quad size=20 width=1 height=" + n + ">B", "<size=" + n + ">A<quad>B</size>"};
        for (const std::string& text : texts)
        {
            for (float scale : scales)
            {
                TextLayoutOptions rich;
                rich.richText = true;
                rich.scaleFactor = scale;
                const std::u16string utf16(text.begin(), text.end());
                const LaidOutText laidOut = LayOut(font, utf16, rich);
                bool bounded = true;
                for (const UIVertex& vertex : laidOut.vertices)
                    bounded = bounded && std::isfinite(vertex.position.x) && std::fabs(vertex.position.y) <= 1000.0F;
                EXPECT_TRUE(bounded) << text << " at " << scale;
            }
        }
    }
}

namespace TextMeshGeneratorTestsDetail
{
struct PopulateSettings
{
    int fontSize = 0;
    float scaleFactor = 1.0F;
    bool richText = false;
    bool bestFit = false;
    int minSize = 0, maxSize = 0;
    int verticalOverflow = 0, horizontalOverflow = 0;
    bool updateBounds = false;
    int anchor = 0;
    Vector2f extents{100.0F, 100.0F};
    Vector2f pivot{0.0F, 1.0F};
};

void Populate(TextGeneratorData& data, const char* text, TextRenderingPrivate::Font* font,
              const PopulateSettings& s = PopulateSettings())
{
    PopulateTextGeneratorData(data, text, font, ColorRGBA32(255, 255, 255, 255), s.fontSize, s.scaleFactor, 1.0F, 0,
                              s.richText, s.bestFit, s.minSize, s.maxSize, s.verticalOverflow, s.horizontalOverflow,
                              s.updateBounds, s.anchor, s.extents, s.pivot, false, false);
}
} // namespace TextMeshGeneratorTestsDetail

TEST_F(TextLayoutTest, PopulateTurnsYUpAndAnchorsTheBlockInItsBox)
{
    using namespace TextMeshGeneratorTestsDetail;
    Font& font = TableFont();
    TextGeneratorData data;
    PopulateSettings lowerRight;
    lowerRight.anchor = 8;
    lowerRight.pivot = Vector2f(0.5F, 0.5F);
    Populate(data, "ab\nabcd", &font, lowerRight);
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(32, data.vertexCount);
    EXPECT_EQ(32u, data.vertices.size());
    ASSERT_EQ(8u, data.characters.size());
    ASSERT_EQ(2u, data.lines.size());
    // Right-aligned lines end at the box's right edge, the block's bottom is the box's bottom (the
    // pivot at the box's centre).
    EXPECT_NEAR(50.0F, data.characters[6].cursorPos.x + data.characters[6].charWidth, 0.001F);
    EXPECT_NEAR(50.0F, data.characters[1].cursorPos.x + data.characters[1].charWidth, 0.001F);
    EXPECT_NEAR(-10.0F, data.lines[0].topY, 0.001F);
    EXPECT_NEAR(-30.0F, data.lines[1].topY, 0.001F);
    EXPECT_NEAR(-30.0F, data.characters[3].cursorPos.y, 0.001F);
    // 'd' sits on the last baseline, 4 above the bottom of its line.
    EXPECT_NEAR(-46.0F, data.vertices[6 * 4 + 2].position.y, 0.001F);
    EXPECT_NEAR(100.0F, data.extents.x, 0.001F);

    // Overflow with updated bounds: the box takes the text's size in that direction.
    PopulateSettings overflow;
    overflow.verticalOverflow = 1;
    overflow.horizontalOverflow = 1;
    overflow.updateBounds = true;
    Populate(data, "a\nbc", &font, overflow);
    EXPECT_EQ(Vector2f(20.0F, 40.0F), data.extents);

    // Without a font nothing changes but the valid flag.
    Populate(data, "xyz", nullptr);
    EXPECT_FALSE(data.valid);
    EXPECT_EQ(20u, data.vertices.size());
}

TEST_F(TextLayoutTest, PopulateWithoutRoomForOneLineIsValidAndEmpty)
{
    using namespace TextMeshGeneratorTestsDetail;
    Font& font = TableFont();
    TextGeneratorData data;
    PopulateSettings low;
    low.extents = Vector2f(100.0F, 10.0F);
    low.anchor = 4;
    Populate(data, "ab", &font, low);
    EXPECT_TRUE(data.valid);
    EXPECT_EQ(0, data.vertexCount);
    EXPECT_TRUE(data.lines.empty());
    ASSERT_EQ(3u, data.characters.size());
    // Anchored at the top: the middle row would centre a line that is not there.
    for (const UICharInfo& character : data.characters)
    {
        EXPECT_EQ(0.0F, character.charWidth);
        EXPECT_EQ(0.0F, character.cursorPos.y);
    }
}

TEST_F(TextLayoutTest, BestFitFindsTheLargestSizeThatFits)
{
    using namespace TextMeshGeneratorTestsDetail;
    Font& font = DynamicFont();
    // The advance of 'B' at each size, as the layout rounds it.
    auto advanceAt = [&font](int size) {
        const UInt16 b = 'B';
        font.RequestCharacters(&b, 1, size, 1.0F, 0, nullptr);
        return std::floor(font.CharacterAdvance('B', size, 0) + 0.5F);
    };
    int expected = 10;
    for (int size = 10; size <= 40; ++size)
        if (4.0F * advanceAt(size) <= 100.0F)
            expected = size;
    ASSERT_LT(expected, 40);

    TextGeneratorData data;
    PopulateSettings fit;
    fit.fontSize = 40;
    fit.bestFit = true;
    fit.minSize = 10;
    fit.maxSize = 40;
    fit.extents = Vector2f(100.0F, 1000.0F);
    Populate(data, "BBBB", &font, fit);
    ASSERT_TRUE(data.valid);
    ASSERT_EQ(1u, data.lines.size());
    EXPECT_EQ(int(18.0F * float(expected) / 16.0F), data.lines[0].height);
    EXPECT_EQ(advanceAt(expected), data.characters[0].charWidth);
}

TEST_F(TextLayoutTest, PopulateSizesItsArraysByTheCharactersItLaysOut)
{
    using namespace TextMeshGeneratorTestsDetail;
    Font& font = TableFont();
    TextGeneratorData data;
    PopulateSettings wide;
    wide.horizontalOverflow = 1;
    wide.verticalOverflow = 1;
    LogCapture log;
    log.ExpectError("String too long for TextMeshGenerator. Cutting off characters.");
    const std::string text(100000, 'a');
    Populate(data, text.c_str(), &font, wide);
    ASSERT_TRUE(data.valid);
    EXPECT_EQ(65532, data.vertexCount);
    EXPECT_LE(data.vertices.capacity(), 65532u);
    EXPECT_EQ(size_t(kMaxTextMeshCharacters) + 1, data.characters.size());
}
