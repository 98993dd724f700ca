// Dynamic font textures: glyphs rendered on request, packed into cells of the texture (on their
// side when wider than tall), the texture's growth when full, and the two upload routes.
#include "Runtime/Text/Font.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace DynamicFontTextureTestsDetail
{
// Initialised at namespace scope, so the environment is registered before the first test runs.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::Font;

const char* const kFamily = "Orvex Test Sans";

// A plain global because the rebuild handler is a bare function pointer with no user data. A test
// that counts notices sets it to 0 before installing the handler.
int s_RebuildNotices = 0;
void CountRebuildNotice(Font&)
{
    ++s_RebuildNotices;
}

// Shared helpers for the tests below. TestFont makes a new font per call, so a test that needs a
// glyph rendered again takes a second font instead of emptying the first.
struct DynamicFontTextureTest : FontTest
{
    Font& TestFont() { return NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {kFamily}); }

    // The glyph uploads a request made (the whole-texture zero fills left out).
    std::vector<FontTextureDevice::SubUpload> GlyphUploads()
    {
        // The device keeps adding to its upload list, so callers clear it before the request they
        // want to look at.
        std::vector<FontTextureDevice::SubUpload> glyphs;
        for (const FontTextureDevice::SubUpload& upload : device.subUploads)
        {
            // A zero fill is told apart by starting at (0, 0) and being at least 256 wide. A glyph
            // placed at the origin still counts, as the glyphs measured here are far narrower.
            if (!(upload.x == 0 && upload.y == 0 && upload.width >= 256))
                glyphs.push_back(upload);
        }
        return glyphs;
    }

    // Scans the table in the order characters were recorded and compares the code alone, so the
    // first entry wins whatever its size or style. The pointer goes into the font's vector and may
    // dangle once another character is recorded.
    static const CharacterInfo* Find(const Font& font, UInt16 code)
    {
        for (const CharacterInfo& character : font.GetCharacterRects())
        {
            if (character.index == code)
                return &character;
        }
        return nullptr;
    }
};
} // namespace DynamicFontTextureTestsDetail
using DynamicFontTextureTestsDetail::DynamicFontTextureTest;

// Compares the shape uploaded to the texture with the upright quad that a lookup returns, then
// checks the turned pixels themselves.
TEST_F(DynamicFontTextureTest, GlyphsWiderThanTallAreStoredOnTheirSide)
{
    using namespace DynamicFontTextureTestsDetail;
    const struct
    {
        UInt16 code;
        // 'A' is 20 wide and 10 high when upright, so it is stored as 10 x 20, while its quad
        // below keeps 20 x 10. 'C' is square and therefore not turned.
        int width, height; // as stored
        UInt8 flipped;
        Rectf vert;
    } cases[] = {
        {'A', 10, 20, 1, Rectf(0.0F, 10.0F, 20.0F, -10.0F)},
        {'B', 10, 12, 0, Rectf(0.0F, 12.0F, 10.0F, -12.0F)},
        {'C', 4, 4, 0, Rectf(0.0F, 4.0F, 4.0F, -4.0F)},
    };
    // The three cases share one font, so the later glyphs sit beside the earlier ones. The texture
    // rectangles are therefore compared with the upload position and not with fixed numbers.
    Font& font = TestFont();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(char(c.code));
        device.subUploads.clear();
        ASSERT_TRUE(font.RequestCharacters(&c.code, 1, 0, 1.0F, 0, nullptr));
        const std::vector<FontTextureDevice::SubUpload> uploads = GlyphUploads();
        ASSERT_EQ(1u, uploads.size());
        EXPECT_EQ(c.width, uploads[0].width);
        EXPECT_EQ(c.height, uploads[0].height);
        Rectf vert, uv;
        UInt8 flipped = 0;
        font.LookupCharacterInfo(c.code, 0, 0, vert, uv, flipped);
        EXPECT_EQ(c.flipped, flipped);
        EXPECT_EQ(c.vert, vert);
        EXPECT_EQ(float(c.width) / 256.0F, uv.width);
        // The texture rectangle starts at the bottom edge and runs upwards. For 'A' the height is
        // -20 / 256, and y is the upload's top row plus 20, over 256.
        EXPECT_EQ(-float(c.height) / 256.0F, uv.height);
        EXPECT_EQ(float(uploads[0].x) / 256.0F, uv.x);
        EXPECT_EQ(float(uploads[0].y + c.height) / 256.0F, uv.y);
    }
    // 'A' is a bar along its bottom with a square on its left end. On its side (turned so that
    // stored column c, row r shows glyph pixel (19 - r, 9 - c)), the bar fills stored columns 0 to 4
    // and the square stored rows 15 to 19.
    device.subUploads.clear();
    // The first font already holds 'A' and would upload nothing for it, so a fresh one is needed.
    Font& again = TestFont();
    const UInt16 code = 'A';
    ASSERT_TRUE(again.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
    const FontTextureDevice::SubUpload upload = GlyphUploads().at(0);
    for (int row = 0; row < 20; ++row)
        for (int column = 0; column < 10; ++column)
        {
            // Stored (0, 0) shows glyph pixel (19, 9), the bar's right end. Stored (5, 15) shows
            // (4, 4), the nearest corner of the square, while (5, 14) shows (5, 4), which is
            // empty.
            const bool filled = column <= 4 || row >= 15;
            EXPECT_EQ(filled ? 255 : 0, PixelAt(again, upload.x + column, upload.y + row)) << column << "," << row;
        }
}

TEST_F(DynamicFontTextureTest, PaddingSurroundsTheImageAndSpacingSeparatesTheRectangles)
{
    using namespace DynamicFontTextureTestsDetail;
    // Padding and spacing are set before the request because they take effect when a glyph is
    // packed.
    Font& font = TestFont();
    font.SetCharacterPadding(2);
    font.SetCharacterSpacing(1);
    device.subUploads.clear();
    const UInt16 code = 'B'; // 10 x 12
    ASSERT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
    ASSERT_EQ(1u, font.GetPlacedRects().size());
    const Font::PackedRect rect = font.GetPlacedRects()[0];
    // Padding counts on both sides and spacing once: 10 + 2 * 2 + 1 = 15 wide and 12 + 2 * 2 + 1 =
    // 17 high.
    EXPECT_EQ(15, rect.width);
    EXPECT_EQ(17, rect.height);
    const FontTextureDevice::SubUpload upload = GlyphUploads().at(0);
    EXPECT_EQ(rect.x + 2, upload.x);
    EXPECT_EQ(rect.y + 2, upload.y);
    Rectf vert, uv;
    UInt8 flipped = 0;
    font.LookupCharacterInfo('B', 0, 0, vert, uv, flipped);
    // The texture rectangle takes in the padding but not the spacing, hence 14 x 16 out of the
    // packed 15 x 17.
    EXPECT_EQ(14.0F, uv.width * 256.0F);
    EXPECT_EQ(-16.0F, uv.height * 256.0F);
    EXPECT_EQ(float(rect.x), uv.x * 256.0F);
    // The quad grows by the padding on each side, so the image keeps its place: the left edge
    // moves from 0 to -2 and the top from 12 to 14.
    EXPECT_EQ(Rectf(-2.0F, 14.0F, 14.0F, -16.0F), vert);
    // The image starts two pixels inside; the padding around it stays empty.
    for (int x = rect.x; x < rect.x + 14; ++x)
    {
        EXPECT_EQ(0, PixelAt(font, x, rect.y + 1)) << x;
        // Row rect.y + 2 is the first image row. Its ten filled pixels are columns 2 to 11 of the
        // rectangle, with two empty ones on either side.
        EXPECT_EQ(x >= rect.x + 2 && x < rect.x + 12 ? 255 : 0, PixelAt(font, x, rect.y + 2)) << x;
    }
}

TEST_F(DynamicFontTextureTest, AFullTextureIsRebuiltLargerWithTheCharactersStillNeeded)
{
    using namespace DynamicFontTextureTestsDetail;
    Font& font = TestFont();
    // Font size 16 on 256 x 256: cells of 128, four of them.
    EXPECT_EQ(256u, font.GetTextureWidth());
    EXPECT_EQ(256u, font.GetTextureHeight());
    EXPECT_EQ(128u, font.GetCellSize());
    // The counter is shared by the whole file, so it is reset before the handler goes in.
    s_RebuildNotices = 0;
    const auto previous = TextRenderingPrivate::SetFontTextureRebuiltHandler(&CountRebuildNotice);
    std::vector<int> sizes;
    UInt32 lastCell = 0;
    // A new size per pass means a new character per pass, so space runs out. The loop stops at the
    // first change of height, and the bound of 140 ends it even if the texture does not grow.
    for (int size = 100; size < 140 && font.GetTextureHeight() == 256; ++size)
    {
        // Read before the request, so after the loop it holds the cell in use just before the
        // texture grew. Index 3 is the last of the four.
        lastCell = font.GetCellIndex();
        const UInt16 code = 'B';
        ASSERT_TRUE(font.RequestCharacters(&code, 1, size, 1.0F, 0, nullptr));
        sizes.push_back(size);
    }
    // The handler is global to the process, so the previous one is put back for later tests.
    TextRenderingPrivate::SetFontTextureRebuiltHandler(previous);
    // Every cell was used before the texture grew, its height first; the cells grew with the
    // largest size requested.
    EXPECT_EQ(3u, lastCell);
    EXPECT_EQ(256u, font.GetTextureWidth());
    EXPECT_EQ(512u, font.GetTextureHeight());
    EXPECT_EQ(256u, font.GetCellSize());
    EXPECT_EQ(1, s_RebuildNotices);
    // A rebuild forgets the recorded characters, so finding these sizes shows they were put into
    // the larger texture as well. The equal count below shows that none was recorded twice.
    for (int size : sizes)
        EXPECT_TRUE(font.TouchCharacter('B', size, 0)) << size;
    EXPECT_EQ(sizes.size(), font.GetCharacterRects().size());
}

// Drives the growth by hand: one step up to the limit, which rebuilds, and one step past it, which
// fails.
TEST_F(DynamicFontTextureTest, TheTextureGrowsToTheLargestSizeTheDeviceAllowsAndNoFurther)
{
    using namespace DynamicFontTextureTestsDetail;
    const struct
    {
        int deviceMaximum;
        // The smaller of the device maximum and 4096.
        int limit;
    } cases[] = {{8192, 4096}, {2048, 2048}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.deviceMaximum);
        GetGraphicsCaps().maxTextureSize = c.deviceMaximum;
        Font& font = TestFont();
        // With the width at half the height, the next enlargement doubles the width: 2048 x 4096
        // becomes 4096 x 4096. Being square, it then doubles the height to 8192, which is over the
        // limit.
        font.SetTextureSize(UInt32(c.limit / 2), UInt32(c.limit));
        font.EnlargeTexture(0);
        EXPECT_EQ(UInt32(c.limit), font.GetTextureWidth());
        EXPECT_TRUE(font.RebuildDynamicTexture());
        font.EnlargeTexture(0);
        EXPECT_EQ(UInt32(c.limit * 2), font.GetTextureHeight());
        LogCapture log;
        log.ExpectError(FormatString("Failed to update dynamic font (font) texture; all the needed characters do not "
                                     "fit onto a single texture (max size %d). Try using less text or a smaller font "
                                     "size.",
                                     c.limit));
        EXPECT_FALSE(font.RebuildDynamicTexture());
        // After the failure both sides are back at the limit, so the oversized height is not kept.
        EXPECT_EQ(UInt32(c.limit), font.GetTextureWidth());
        EXPECT_EQ(UInt32(c.limit), font.GetTextureHeight());
    }
}

TEST_F(DynamicFontTextureTest, ARequestRendersEachPrintableCharacterOnceAtItsEffectiveSize)
{
    using namespace DynamicFontTextureTestsDetail;
    Font& font = TestFont();
    device.subUploads.clear();
    // Control characters are never rendered; the font size is the default size 0.
    const UInt16 codes[] = {'\n', '\t', 31, 'B', 'B'};
    // 16 is this font's own size, so the character is recorded under size 0. The later request
    // with size 0 finds that same entry and adds nothing.
    ASSERT_TRUE(font.RequestCharacters(codes, 5, 16, 1.0F, 0, nullptr));
    ASSERT_EQ(1u, font.GetCharacterRects().size());
    EXPECT_EQ(0, font.GetCharacterRects()[0].size);
    EXPECT_EQ(1u, GlyphUploads().size());
    EXPECT_TRUE(font.TouchCharacter('B', 0, 0));
    ASSERT_TRUE(font.RequestCharacters(codes, 5, 0, 1.0F, 0, nullptr));
    EXPECT_EQ(1u, font.GetCharacterRects().size());

    // A character no face can draw is packed once, empty, until the next rebuild.
    const UInt16 missing[] = {'Z', 'Z'};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(font.RequestCharacters(missing, 2, 0, 1.0F, 0, nullptr));
    // Fetched after the last request, since recording a character can move the vector's storage.
    const CharacterInfo* z = Find(font, 'Z');
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(0.0F, z->advance);
    EXPECT_EQ(Rectf(), z->vert);
    EXPECT_EQ(2u, font.GetCharacterRects().size());
    // The empty character takes up a packed rectangle too, next to the one of 'B'.
    EXPECT_EQ(2u, font.GetPlacedRects().size());
    // With an advance of 0 the entry would look unset, so it is its rendered flag that makes it
    // present.
    EXPECT_TRUE(font.TouchCharacter('Z', 0, 0));
}

// The tags are written out by hand, so the test depends on their positions and not on a parser.
TEST_F(DynamicFontTextureTest, RichTextTagsChangeTheSizeAndStyleOfTheCharactersAfterThem)
{
    using namespace DynamicFontTextureTestsDetail;
    Font& font = TestFont();
    // "<b>B</b><size=20>C</size>C"
    const std::string text = "<b>B</b><size=20>C</size>C";
    std::vector<UInt16> codes(text.begin(), text.end());
    dynamic_array<RichTextTag> tags(kMemTempAlloc);
    RichTextTag tag;
    // Start and length count characters of the string: the first tag covers 0 to 2, 'B' is at 3,
    // the first 'C' at 17 and the second at 25. One variable is reused, so fields not set again
    // carry over from the tag before.
    tag.start = 0, tag.length = 3, tag.flags = RichTextTag::kSetsBold;
    tags.push_back(tag);
    tag.start = 4, tag.length = 4, tag.flags = RichTextTag::kSetsBold | RichTextTag::kClosing;
    tags.push_back(tag);
    tag.start = 8, tag.length = 9, tag.flags = RichTextTag::kSetsSize, tag.format.size = 20;
    tags.push_back(tag);
    tag.start = 18, tag.length = 7, tag.flags = RichTextTag::kSetsSize | RichTextTag::kClosing;
    tags.push_back(tag);
    ASSERT_TRUE(font.RequestCharacters(codes.data(), int(codes.size()), 0, 1.0F, 0, &tags));
    EXPECT_TRUE(font.TouchCharacter('B', 0, 1));
    // A plain 'B' must be missing, which shows that the bold style replaced the requested one.
    EXPECT_FALSE(font.TouchCharacter('B', 0, 0));
    EXPECT_TRUE(font.TouchCharacter('C', 20, 0));
    EXPECT_TRUE(font.TouchCharacter('C', 0, 0));
    // The markup itself is skipped.
    EXPECT_FALSE(font.TouchCharacter('<', 0, 0));
    // Bold 'B', 'C' at 20 and 'C' at the default size. Any markup character let through would
    // raise the count.
    EXPECT_EQ(3u, font.GetCharacterRects().size());
}

// Uses a real outline font, whose curves give intermediate greys when smoothed.
TEST_F(DynamicFontTextureTest, RenderingModesChooseHintingAndGreyLevels)
{
    using namespace DynamicFontTextureTestsDetail;
    const std::string liberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    const struct
    {
        // Mode 9 is outside the enumeration: it logs an error, and the glyph still comes out with
        // grey levels.
        int mode;
        bool unknown;
        bool onlyBlackAndWhite;
    } cases[] = {{0, false, false}, {1, false, false}, {2, false, true}, {3, false, false}, {9, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // A new font per mode, because a character already present would not be rendered again
        // after the mode changed.
        Font& font = NewDynamicFont(liberation, {"Liberation Sans"});
        font.SetFontRenderingMode(c.mode);
        device.subUploads.clear();
        const UInt16 code = 'a';
        {
            LogCapture log;
            if (c.unknown)
                log.ExpectError("Unknown font rendering mode.");
            ASSERT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
        }
        const std::vector<FontTextureDevice::SubUpload> uploads = GlyphUploads();
        ASSERT_EQ(1u, uploads.size());
        // The set reduces the pixels to their distinct values. As 0 and 255 are both required, a
        // size of 2 means there is no grey between them.
        std::set<int> levels(uploads[0].pixels.begin(), uploads[0].pixels.end());
        EXPECT_TRUE(levels.count(0) != 0 && levels.count(255) != 0);
        EXPECT_EQ(c.onlyBlackAndWhite, levels.size() == 2);
    }
}

TEST_F(DynamicFontTextureTest, OnTheCPUPathGlyphsGoIntoThePixelsAndTheTextureIsAppliedOncePerRequest)
{
    using namespace DynamicFontTextureTestsDetail;
    // Set before the font is made, so that its texture is created with readable pixels.
    GetGraphicsCaps().updateDynamicFontsOnCPU = true;
    Font& font = TestFont();
    Texture2D* texture = CastObjectTo<Texture2D>(font.GetTexture().Dereference());
    ASSERT_NE(nullptr, texture);
    EXPECT_TRUE(texture->IsReadable());
    const UInt16 codes[] = {'B', 'C', 'B'};
    // Counting starts here, so whole uploads made while the font was set up do not matter.
    const int before = device.wholeUploads;
    ASSERT_TRUE(font.RequestCharacters(codes, 3, 0, 1.0F, 0, nullptr));
    // Two new glyphs and a repeat share one upload. The second request finds both characters
    // present and uploads nothing.
    EXPECT_EQ(before + 1, device.wholeUploads);
    ASSERT_TRUE(font.RequestCharacters(codes, 3, 0, 1.0F, 0, nullptr));
    EXPECT_EQ(before + 1, device.wholeUploads);
    // The list is not cleared in this test, so this covers the font's set-up as well as both
    // requests.
    EXPECT_TRUE(device.subUploads.empty());

    Rectf vert, uv;
    UInt8 flipped = 0;
    font.LookupCharacterInfo('B', 0, 0, vert, uv, flipped);
    RasterView image;
    ASSERT_TRUE(texture->GetWritableImage(image, 0, 0));
    const int left = int(std::lround(uv.x * 256.0F));
    // The height is negative, so adding it to the bottom edge gives the top row: 12 / 256 - 12 /
    // 256 is row 0 for a glyph at the top.
    const int top = int(std::lround((uv.y + uv.height) * 256.0F));
    // The 10 x 12 image is filled at its first and last pixel and empty one row below and one
    // column to the right.
    EXPECT_EQ(255, image.GetRow(top)[left]);
    EXPECT_EQ(255, image.GetRow(top + 11)[left + 9]);
    EXPECT_EQ(0, image.GetRow(top + 12)[left + 9]);
    EXPECT_EQ(0, image.GetRow(top)[left + 10]);
}

// A character that cannot be rendered is still recorded, and the request still succeeds.
TEST_F(DynamicFontTextureTest, GlyphsNoTextureCouldHoldAreNotRendered)
{
    using namespace DynamicFontTextureTestsDetail;
    const struct
    {
        int size;
        float scale;
        float advance;
    } cases[] = {
        // 'A' is 1.25 em wide: at the largest pixel size (4096) wider than any texture.
        {100, 100.0F, 0.0F},
        {500, 10.0F, 0.0F},
        // A scale that is no number, or no positive finite one, counts as 1.
        {0, std::numeric_limits<float>::quiet_NaN(), 22.0F},
        {0, std::numeric_limits<float>::infinity(), 22.0F},
        {0, -2.0F, 22.0F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.scale));
        Font& font = TestFont();
        const UInt16 code = 'A';
        ASSERT_TRUE(font.RequestCharacters(&code, 1, c.size, c.scale, 0, nullptr));
        EXPECT_TRUE(font.TouchCharacter('A', c.size, 0));
        EXPECT_EQ(c.advance, font.CharacterAdvance('A', c.size, 0));
        // The size is unchanged: the texture is not enlarged for a glyph that could not fit after
        // any growth.
        EXPECT_EQ(256u, font.GetTextureWidth());
        EXPECT_EQ(256u, font.GetTextureHeight());
    }
}

// 'A' is requested first, so its failure comes before 'B' and must not end the request.
TEST_F(DynamicFontTextureTest, ABitmapGlyphWithoutItsBitsIsNotRenderedAndTheOthersAre)
{
    using namespace DynamicFontTextureTestsDetail;
    // 'A' claims an 8 x 8 box but its bitmap lines are missing; 'B' has its bits.
    const std::string bdf = "STARTFONT 2.1\nFONT -orvex-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
                            "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 -1\nCHARS 2\n"
                            "STARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 -1\nENDCHAR\n"
                            "STARTCHAR B\nENCODING 66\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 6 7 1 0\nBITMAP\n"
                            "F8\n84\n84\nF8\n84\n84\nF8\nENDCHAR\nENDFONT\n";
    Font& font = NewDynamicFont("", {"Orvex Tiny"}, 8);
    // The bytes go in before PostLoad, which sets up the faces and the texture from them.
    font.SetFontData(reinterpret_cast<const UInt8*>(bdf.data()), bdf.size());
    font.PostLoad(kPostLoadCreatedFromCode);
    const UInt16 codes[] = {'A', 'B'};
    EXPECT_TRUE(font.RequestCharacters(codes, 2, 8, 1.0F, 0, nullptr));
    EXPECT_EQ(0.0F, font.CharacterAdvance('A', 8, 0));
    // The advance is the 8 given by DWIDTH, not the 6 pixel width of the bitmap.
    EXPECT_EQ(8.0F, font.CharacterAdvance('B', 8, 0));
}
