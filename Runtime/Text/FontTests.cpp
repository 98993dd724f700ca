// The font asset: its stored form in every backend, older stored versions, the character lookups
// and the set-up after loading.
#include "Runtime/Text/Font.h"

#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace FontTestsDetail
{
// This initialiser runs before main, so the environment is added ahead of the test run.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

using TextRenderingPrivate::CharacterInfo;
using TextRenderingPrivate::CharacterList;
using TextRenderingPrivate::Font;
using TextRenderingPrivate::KerningPair;

// The rectangle values are exact as floats, so tests can compare them with == after a round trip.
// The quad's width, 3, differs from every advance passed in (7, 5, 6 and 0), so a mix-up of the
// two would show.
CharacterInfo Character(SInt32 index, float advance, bool flipped = false)
{
    CharacterInfo character;
    character.index = index;
    character.uv = Rectf(0.25F, 0.5F, 0.125F, -0.25F);
    character.vert = Rectf(1.0F, 2.0F, 3.0F, -4.0F);
    character.advance = advance;
    character.flipped = flipped ? 1 : 0;
    return character;
}

// A font that is not dynamic, with one of everything.
void FillStoredFont(Font& font)
{
    // A one-letter name is stored in 8 bytes: a 4-byte length, the letter and 3 of padding.
    // ADynamicFontStoresNoCharactersAndDropsThoseItReads patches a field at a fixed offset that
    // counts on this, so a longer name can move it.
    font.SetName("F");
    font.SetLineSpacing(2.5F);
    font.GetCharacterRectsForWriting().push_back(Character(65, 7.0F, true));
    font.SetFontSize(12);
    font.SetAscent(10.0F);
    font.SetDefaultStyle(2);
    font.GetFontNames().emplace_back("Arial");
    font.SetFontRenderingMode(1);
    // Three bytes leave one byte of padding, so the stored form also exercises alignment.
    // TheStoredFontSizeIsAFloatTruncatedToAnInt searches for exactly these bytes to find the field
    // behind them.
    font.SetFontData("abc", 3);
}

// The bytes of FillStoredFont's font, written out field by field.
std::vector<UInt8> StoredFontBytes(bool bigEndian)
{
    StoredBytes bytes(bigEndian);
    bytes.String("F");
    // In order: start offset, tracking, line spacing, character spacing, character padding and
    // convert case. FillStoredFont sets just the 2.5 of these, so the others pin the values a font
    // from NewFont starts with.
    bytes.Int32(0).Value(1.0F).Value(2.5F).Int32(1).Int32(0).Int32(0);
    bytes.Int32(0).Value(SInt64(0)); // m_DefaultMaterial
    bytes.Int32(1);                  // m_CharacterRects: one 44-byte character
    // The 44 bytes are 4 for the index, 32 for the two rectangles, 4 for the advance, 1 for the
    // flag and 3 of padding.
    bytes.Value(UInt32(65)).Value(0.25F).Value(0.5F).Value(0.125F).Value(-0.25F);
    bytes.Value(1.0F).Value(2.0F).Value(3.0F).Value(-4.0F).Value(7.0F).Value(UInt8(1)).Align();
    bytes.Int32(0).Value(SInt64(0)); // m_Texture
    bytes.Int32(0);                  // m_KerningValues
    bytes.Value(0.1F);               // m_PixelScale
    bytes.Int32(3).Raw("abc", 3).Align();
    // The size is set as the int 12 but stored as a float, between the padded font data and the
    // ascent.
    bytes.Value(12.0F).Value(10.0F).Value(UInt32(2));
    bytes.Int32(1).String("Arial");
    bytes.Int32(0); // m_FallbackFonts
    bytes.Int32(1);
    return bytes.Bytes();
}

// A font's stored form of an older version: the fields the converting read upgrades.
template<int kCharacterVersion>
struct OldCharacter
{
    UInt32 index = 0;
    Rectf uv;
    Rectf vert;
    float width = 0.0F;

    // The type name matches the one in the current type tree, so the old data differs from the new
    // by version and fields, not by type.
    static const char* GetTypeString() { return "CharacterInfo"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kCharacterVersion);
        // There is no flipped flag here, so an old character takes 4 + 32 + 4 = 40 bytes and needs
        // no padding.
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        // Version 1 named the advance "width".
        transfer.Transfer(width, kCharacterVersion == 1 ? "width" : "advance");
    }
};

// The font and its characters carry separate version numbers, so they are separate parameters: the
// tests pair font 1 with character 1, and font 3 with character 2.
template<int kVersion, int kCharacterVersion>
struct OldFont
{
    CoreString name{"Old"};
    SInt32 asciiStartOffset = 0;
    // Not a value the upgrade gives by itself: version 1 must turn this 2 into 3, while version 3
    // must leave it at 2.
    float lineSpacing = 2.0F;
    std::vector<OldCharacter<kCharacterVersion>> characters;
    TextRenderingPrivate::KerningTable kerning;
    float pixelScale = 0.1F;
    bool gridFont = false;
    SInt32 countX = 0;
    SInt32 countY = 0;
    // A vector of pairs rather than a map, so that a test can store the same key twice and check
    // which value wins.
    std::vector<std::pair<SInt32, float>> perCharacterKerning;

    static const char* GetTypeString() { return "Font"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kVersion);
        transfer.Transfer(name, "m_Name");
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(lineSpacing, "m_LineSpacing");
        transfer.Transfer(characters, "m_CharacterRects");
        transfer.Transfer(kerning, "m_KerningValues");
        transfer.Transfer(pixelScale, "m_PixelScale");
        transfer.Transfer(gridFont, "m_GridFont");
        // The bool takes one byte; without this padding the two counts after it would start off a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(countX, "m_FontCountX");
        transfer.Transfer(countY, "m_FontCountY");
        transfer.Transfer(perCharacterKerning, "m_PerCharacterKerning");
    }
};

// The tree and the bytes both come from the same Transfer, so the tree describes the bytes
// exactly. The font is then read through that old tree, which is what makes the read a converting
// one.
template<typename Stored>
void ReadOld(Font& font, Stored& stored)
{
    TypeTree tree;
    BuildValueTree(stored, tree);
    const std::vector<UInt8> bytes = WriteBytes(0, [&](BinaryWriteTransfer& transfer) { stored.Transfer(transfer); });
    ReadObjectConverted(font, tree, bytes);
}

// Adds nothing to FontTest; it gives the tests here a suite name of their own. The using
// declaration below makes it visible to TEST_F at global scope.
struct FontAssetTest : FontTest
{};
} // namespace FontTestsDetail
using FontTestsDetail::FontAssetTest;

TEST_F(FontAssetTest, TheTypeTreeGivesTheStoredFieldsInOrder)
{
    using namespace FontTestsDetail;
    Font& font = NewFont("tree");
    TypeTree tree;
    BuildObjectTypeTree(font, tree);
    // The stored fields in order, with their types, versions and meta flags (0x1 the fields after
    // the texture; 0x4000 padded after; 0x8000 a field inside is padded).
    const char* const expected = "Base Font v4 0x8000\n"
                                 " m_Name string 0x8001\n"
                                 "  Array Array 0x4001\n"
                                 "   size int 0x1\n"
                                 "   data char 0x1\n"
                                 " m_AsciiStartOffset int\n"
                                 " m_Tracking float\n"
                                 " m_LineSpacing float\n"
                                 " m_CharacterSpacing int\n"
                                 " m_CharacterPadding int\n"
                                 " m_ConvertCase int\n"
                                 " m_DefaultMaterial PPtr<Material>\n"
                                 "  m_FileID int 0x1\n"
                                 "  m_PathID SInt64 0x1\n"
                                 " m_CharacterRects vector 0x8000\n"
                                 "  Array Array 0x8000\n"
                                 "   size int\n"
                                 "   data CharacterInfo v2 0x8000\n"
                                 "    index unsigned int\n"
                                 "    uv Rectf v2\n"
                                 "     x float\n"
                                 "     y float\n"
                                 "     width float\n"
                                 "     height float\n"
                                 "    vert Rectf v2\n"
                                 "     x float\n"
                                 "     y float\n"
                                 "     width float\n"
                                 "     height float\n"
                                 "    advance float\n"
                                 "    flipped bool 0x4000\n"
                                 " m_Texture PPtr<Texture> 0x1\n"
                                 "  m_FileID int 0x1\n"
                                 "  m_PathID SInt64 0x1\n"
                                 " m_KerningValues map 0x1\n"
                                 "  Array Array 0x1\n"
                                 "   size int 0x1\n"
                                 "   data pair 0x1\n"
                                 "    first pair 0x1\n"
                                 "     first UInt16 0x1\n"
                                 "     second UInt16 0x1\n"
                                 "    second float 0x1\n"
                                 " m_PixelScale float 0x4001\n"
                                 " m_FontData vector 0x4001\n"
                                 "  Array Array 0x1\n"
                                 "   size int 0x1\n"
                                 "   data char 0x1\n"
                                 " m_FontSize float 0x1\n"
                                 " m_Ascent float 0x1\n"
                                 " m_DefaultStyle unsigned int 0x1\n"
                                 " m_FontNames vector 0x8001\n"
                                 "  Array Array 0x8001\n"
                                 "   size int 0x1\n"
                                 "   data string 0x8001\n"
                                 "    Array Array 0x4001\n"
                                 "     size int 0x1\n"
                                 "     data char 0x1\n"
                                 " m_FallbackFonts vector 0x4001\n"
                                 "  Array Array 0x1\n"
                                 "   size int 0x1\n"
                                 "   data PPtr<Font> 0x1\n"
                                 "    m_FileID int 0x1\n"
                                 "    m_PathID SInt64 0x1\n"
                                 " m_FontRenderingMode int\n";
    // The whole description is compared as one text, so a field that is added, moved or renamed,
    // or a changed type, version or flag, fails here. Such a change alters the stored form, and
    // data already written then needs a converting read.
    EXPECT_EQ(expected, DescribeTypeTree(tree));
}

TEST_F(FontAssetTest, TheStoredBytesAreTheDocumentedLayoutInBothByteOrders)
{
    using namespace FontTestsDetail;
    Font& font = NewFont("stored");
    FillStoredFont(font);
    // Writing is checked in little-endian only; the loop below reads both byte orders.
    EXPECT_EQ(StoredFontBytes(false), WriteObjectBytes(font));

    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        Font& read = NewFont("read");
        const std::vector<UInt8> bytes = StoredFontBytes(bigEndian);
        // The count returned must equal the whole input, so a field read too short or too long
        // shows up even when the values checked below happen to match.
        EXPECT_EQ(bytes.size(), ReadObjectBytes(read, bytes, kNoTransferInstructionFlags, bigEndian));
        EXPECT_STREQ("F", read.GetName());
        EXPECT_EQ(2.5F, read.GetLineSpacing());
        // An assertion rather than an expectation, because the next line indexes the first
        // element.
        ASSERT_EQ(1u, read.GetCharacterRects().size());
        const CharacterInfo& character = read.GetCharacterRects()[0];
        EXPECT_EQ(65, character.index);
        EXPECT_EQ(Rectf(0.25F, 0.5F, 0.125F, -0.25F), character.uv);
        EXPECT_EQ(Rectf(1.0F, 2.0F, 3.0F, -4.0F), character.vert);
        EXPECT_EQ(7.0F, character.advance);
        EXPECT_EQ(1, character.flipped);
        EXPECT_EQ(12, read.GetFontSize());
        EXPECT_EQ(10.0F, read.GetAscent());
        EXPECT_EQ(2u, read.GetDefaultStyle());
        EXPECT_EQ(1, read.GetFontRenderingMode());
        // The size must be right before memcmp reads three bytes. The data is raw, so it has to
        // come out as "abc" in both byte orders.
        ASSERT_EQ(3u, read.GetFontData().size());
        EXPECT_EQ(0, std::memcmp("abc", read.GetFontData().data(), 3));
        ASSERT_EQ(1u, read.GetFontNames().size());
        EXPECT_STREQ("Arial", read.GetFontNames()[0].c_str());
    }
}

TEST_F(FontAssetTest, ADynamicFontStoresNoCharactersAndDropsThoseItReads)
{
    using namespace FontTestsDetail;
    Font& dynamic = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {"Orvex Test Sans"});
    const UInt16 codes[] = {'A', 'B'};
    // Both letters must really be in the font's list before it is written; otherwise the empty
    // copy below would prove nothing.
    ASSERT_TRUE(dynamic.RequestCharacters(codes, 2, 0, 1.0F, 0, nullptr));
    ASSERT_EQ(2u, dynamic.GetCharacterRects().size());
    Font& copy = NewFont("copy");
    copy.SetConvertCase(Font::kDynamicFont);
    ReadObjectBytes(copy, WriteObjectBytes(dynamic));
    // An empty list does not tell whether writing left the characters out or reading dropped them.
    // The second half tests reading alone, with bytes that do hold a character.
    EXPECT_TRUE(copy.GetCharacterRects().empty());

    // Characters stored with a font read as dynamic are dropped; a font that is not keeps them.
    Font& stored = NewFont("stored");
    // This font is not dynamic, so its one character is written.
    FillStoredFont(stored);
    std::vector<UInt8> bytes = WriteObjectBytes(stored);
    for (int convertCase : {int(Font::kDynamicFont), 0})
    {
        std::vector<UInt8> variant = bytes;
        // The value is copied in the host's byte order, which fits these little-endian bytes on a
        // little-endian host. The offset is 8 + 20 = 28, where a 0 was stored.
        const SInt32 value = convertCase;
        std::memcpy(&variant[8 + 5 * 4], &value, 4); // m_ConvertCase, after the name "F" and five fields
        Font& read = NewFont("read");
        ReadObjectBytes(read, variant);
        EXPECT_EQ(convertCase, read.GetConvertCase());
        EXPECT_EQ(convertCase == Font::kDynamicFont ? 0u : 1u, read.GetCharacterRects().size());
    }
}

TEST_F(FontAssetTest, TheStoredFontSizeIsAFloatTruncatedToAnInt)
{
    using namespace FontTestsDetail;
    // Fractions are cut toward zero, so -3.7 gives -3 and not -4. A plain cast of NaN or of 1e20
    // to int is undefined in C++, so the read has to settle these cases itself: NaN gives 0, and
    // values out of range give the nearest int limit.
    const struct
    {
        float stored;
        int read;
    } cases[] = {
        {12.9F, 12},
        {-3.7F, -3},
        {std::numeric_limits<float>::quiet_NaN(), 0},
        {1e20F, std::numeric_limits<int>::max()},
        {-1e20F, std::numeric_limits<int>::min()},
    };
    Font& stored = NewFont("stored");
    FillStoredFont(stored);
    const std::vector<UInt8> bytes = WriteObjectBytes(stored);
    // m_FontSize follows the three bytes of m_FontData and their padding.
    const std::vector<UInt8> marker = {3, 0, 0, 0, 'a', 'b', 'c', 0};
    // The marker is the count 3, the three bytes and one of padding. It starts at byte 112 here,
    // so adding its 8 bytes gives 120, the first byte of the size. It must occur in the bytes, or
    // the position would lie past their end.
    const size_t position =
        std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end()) - bytes.begin() + marker.size();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        std::vector<UInt8> variant = bytes;
        std::memcpy(&variant[position], &c.stored, 4);
        // A new font for each case, so a size left from the case before cannot pass for the one
        // read.
        Font& read = NewFont("read");
        ReadObjectBytes(read, variant);
        EXPECT_EQ(c.read, read.GetFontSize());
    }
}

TEST_F(FontAssetTest, OlderVersionsAreUpgradedWhenRead)
{
    using namespace FontTestsDetail;
    // Version 1 gains a line of spacing; its characters' advance was the quad's width.
    {
        OldFont<1, 1> old;
        OldCharacter<1> character;
        character.index = 65;
        // The quad is 9 wide and the stored width is 5, so the advance shows which one was used; 9
        // is expected.
        character.vert = Rectf(0.0F, 0.0F, 9.0F, -9.0F);
        character.width = 5.0F;
        old.characters.push_back(character);
        Font& font = NewFont("version 1");
        ReadOld(font, old);
        // 2 stored plus the one line gained.
        EXPECT_EQ(3.0F, font.GetLineSpacing());
        ASSERT_EQ(1u, font.GetCharacterRects().size());
        EXPECT_EQ(9.0F, font.GetCharacterRects()[0].advance);
    }
    // Version 2 characters keep their advance, stored under its old name or its own.
    {
        OldFont<3, 2> old;
        OldCharacter<2> character;
        character.vert = Rectf(0.0F, 0.0F, 9.0F, -9.0F);
        character.width = 5.0F;
        old.characters.push_back(character);
        Font& font = NewFont("version 3");
        ReadOld(font, old);
        // Unlike version 1, version 3 gains no line, so the stored 2 stays.
        EXPECT_EQ(2.0F, font.GetLineSpacing());
        ASSERT_EQ(1u, font.GetCharacterRects().size());
        EXPECT_EQ(5.0F, font.GetCharacterRects()[0].advance);
    }
    // A version 3 grid font of 16 x 8 cells becomes 128 characters, tiling its texture from the top
    // row down, in pixels of its 256-wide texture once loaded.
    {
        OldFont<3, 2> old;
        old.asciiStartOffset = 32;
        old.gridFont = true;
        old.countX = 16;
        old.countY = 8;
        // The key is a character code, not a cell, and it appears twice on purpose.
        old.perCharacterKerning = {{97, 0.5F}, {97, 0.75F}};
        Font& font = NewFont("grid");
        ReadOld(font, old);
        // The 16 columns, negated. The size of a cell in pixels is not known until there is a
        // texture, so the scale stays in this form until PostLoad below replaces it with 0.0625.
        EXPECT_EQ(-16.0F, font.GetPixelScale());
        ASSERT_EQ(128u, font.GetCharacterRects().size());
        const CharacterInfo& first = font.GetCharacterRects()[0];
        // A cell is 1/16 wide and 1/8 high. V runs upward, so the top row starts at 1 - 1/8 =
        // 0.875.
        EXPECT_EQ(Rectf(0.0F, 0.875F, 0.0625F, 0.125F), first.uv);
        const CharacterInfo& seventeenth = font.GetCharacterRects()[17];
        // The index is the plain cell number, without the start offset of 32. Cell 17 is column 1
        // of row 1, so its corner is at 1/16 and 1 - 2/8 = 0.75.
        EXPECT_EQ(17, seventeenth.index);
        EXPECT_EQ(Rectf(0.0625F, 0.75F, 0.0625F, 0.125F), seventeenth.uv);
        // The last pair for a cell wins: 'a' - 32 is cell 65.
        EXPECT_EQ(0.75F, font.GetCharacterRects()[65].advance);
        // No pair names this cell, so it keeps an advance of one full cell. Advances are in cells
        // at this stage, not pixels.
        EXPECT_EQ(1.0F, font.GetCharacterRects()[64].advance);

        Texture2D& texture = NewObject<Texture2D>("grid texture");
        // 256 / 16 and 128 / 8 both give 16, so a cell is 16 x 16 pixels.
        ASSERT_TRUE(texture.Reinitialize(256, 128, kTexFormatAlpha8, 0, 1, -1, 0));
        font.SetTexture(&texture);
        // The texture has to be set before this call, which takes the cell size from it and turns
        // the values in cells into pixels.
        font.PostLoad(kPostLoadFromFile);
        EXPECT_EQ(0.0625F, font.GetPixelScale());
        EXPECT_EQ(Rectf(0.0F, 0.0F, 16.0F, -16.0F), font.GetCharacterRects()[0].vert);
        // 2 lines of 16 pixels.
        EXPECT_EQ(32.0F, font.GetLineSpacing());
        // 'a' is 97, and 97 - 32 is cell 65, whose 0.75 of a cell makes 12 pixels. The '`' below
        // is 96, cell 64, with the full 16.
        EXPECT_EQ(12.0F, font.CharacterAdvance('a', 0, 0));
        EXPECT_EQ(16.0F, font.CharacterAdvance('`', 0, 0));
    }
    // Cell counts that hold nothing make nothing.
    for (const std::pair<SInt32, SInt32>& counts : {std::pair<SInt32, SInt32>{0, 8}, {-16, 8}, {16, 0}})
    {
        OldFont<3, 2> old;
        old.gridFont = true;
        // With -16 x 8 the product is -128, which must not be taken as a number of characters; the
        // other two pairs multiply to 0.
        old.countX = counts.first;
        old.countY = counts.second;
        Font& font = NewFont("empty grid");
        ReadOld(font, old);
        EXPECT_TRUE(font.GetCharacterRects().empty());
    }
}

TEST_F(FontAssetTest, LookupsMapCodesSizesAndStylesToTheirEntries)
{
    using namespace FontTestsDetail;
    Font& font = NewFont("lookups");
    font.SetFontSize(16);
    font.SetAsciiStartOffset(32);
    // With 2 here, codes are lower-cased before the lookup: 'Q' becomes 'q', 113, and 113 - 32 =
    // 81 is the index looked for.
    font.SetConvertCase(2);
    CharacterList& characters = font.GetCharacterRectsForWriting();
    characters.push_back(Character('q' - 32, 5.0F));
    // 'É' narrowed to a signed byte is -55: index -87, found only in the sorted cache.
    characters.push_back(Character(SInt8(UInt8(0xC9)) - 32, 6.0F));
    characters.push_back(Character('z' - 32, 0.0F));
    // The entries were pushed straight into the list, so the lookup has to be rebuilt before the
    // queries below.
    font.RebuildCharacterLookup();

    const struct
    {
        UInt32 code;
        // This tells whether the quad is filled in, while touched also needs an advance other than
        // 0. The 'z' entry separates the two: its quad is found, yet TouchCharacter returns false.
        bool found;
        float advance;
        bool touched;
    } cases[] = {
        {'Q', true, 5.0F, true},   // lower-cased to 'q'
        {'q', true, 5.0F, true},   //
        {0xC9, true, 6.0F, true},  // narrowed, negative index
        {0x1C9, true, 6.0F, true}, // narrowed to the same low byte
        {'z', true, 0.0F, false},  // an entry without advance is missing to TouchCharacter
        {'y', false, 0.0F, false}, //
        {10, false, 0.0F, false},  // index -22, not before the table
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.advance, font.CharacterAdvance(c.code, 0, 0));
        EXPECT_EQ(c.touched, font.TouchCharacter(c.code, 0, 0));
        Rectf vert, uv;
        // Set to 7 beforehand, so the check for 0 proves that the lookup writes the flag even for
        // a code it does not find.
        UInt8 flipped = 7;
        // 16 is the font's own size, so it finds the same entries as the size 0 used above.
        font.LookupCharacterInfo(c.code, 16, 0, vert, uv, flipped);
        EXPECT_EQ(c.found ? Rectf(1.0F, 2.0F, 3.0F, -4.0F) : Rectf(), vert);
        EXPECT_EQ(0, flipped);
    }
    // Sizes and styles are for dynamic fonts only.
    LogCapture log;
    // Declared after the loop and before the call that logs, so the error is expected from the
    // size 20 lookup alone. The override is reported and then ignored: the advance is still 5.
    log.ExpectError("Font size and style overrides are only supported for dynamic fonts.");
    EXPECT_EQ(5.0F, font.CharacterAdvance('q', 20, 0));
}

TEST_F(FontAssetTest, DynamicLookupsTreatTheFontSizeAsDefaultAndClampSizesTo500)
{
    using namespace FontTestsDetail;
    // The entries are recorded by hand, so the lookups are tested without drawing a glyph. The
    // last two arguments of RecordRenderedCharacter are the size and the style, and each entry has
    // its own advance to show which one was found.
    Font& font = NewDynamicFont(std::string(), {"Nowhere Sans"}, 16);
    font.RecordRenderedCharacter(Rectf(), Rectf(0, 0, 1, -1), 3.0F, 'x', 0, 0, 0);
    font.RecordRenderedCharacter(Rectf(), Rectf(0, 0, 2, -2), 4.0F, 'x', 0, 500, 0);
    font.RecordRenderedCharacter(Rectf(), Rectf(0, 0, 3, -3), 5.0F, 'x', 0, 0, 3);
    // Recorded with the font's own size, 16, yet found below with 0 as well. The first entry shows
    // the reverse: recorded with 0, found with 16.
    font.RecordRenderedCharacter(Rectf(), Rectf(0, 0, 4, -4), 6.0F, 0x4E00, 0, 16, 0);
    // Size 800 is clamped to 500 and so finds that entry, with advance 4. Other sizes and styles
    // must match exactly: size 20 finds nothing, and style 1 does not fall back to the entry with
    // style 3 or 0.
    const struct
    {
        UInt32 code;
        int size;
        UInt32 style;
        float advance;
    } cases[] = {
        {'x', 0, 0, 3.0F},  {'x', 16, 0, 3.0F}, {'x', 500, 0, 4.0F}, {'x', 800, 0, 4.0F},  {'x', 0, 3, 5.0F},
        {'x', 16, 3, 5.0F}, {'x', 0, 1, 0.0F},  {'x', 20, 0, 0.0F},  {0x4E00, 0, 0, 6.0F}, {0x4E00, 16, 0, 6.0F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.code) + " " + std::to_string(c.size) + " " + std::to_string(c.style));
        EXPECT_EQ(c.advance, font.CharacterAdvance(c.code, c.size, c.style));
        // Each recorded entry has an advance other than 0, so here 0 means that no entry was
        // found.
        EXPECT_EQ(c.advance != 0.0F, font.TouchCharacter(c.code, c.size, c.style));
    }
    // Neither 32 nor 0x4E01 was recorded, so the answer does not depend on the recorded entries.
    // 31 and 32 pin the boundary: codes below the space are refused.
    EXPECT_TRUE(font.HasCharacterForScripts(32));
    EXPECT_TRUE(font.HasCharacterForScripts(0x4E01));
    EXPECT_FALSE(font.HasCharacterForScripts(31));
}

TEST_F(FontAssetTest, ADynamicFontWithoutNamesGetsArialWithAnError)
{
    using namespace FontTestsDetail;
    Font& font = NewFont("unnamed");
    // Made dynamic through its convert case, not through NewDynamicFont, which takes a list of
    // names; this leaves the list empty.
    font.SetConvertCase(Font::kDynamicFont);
    font.SetTexture(&NewObject<Texture2D>("texture"));
    LogCapture log;
    // The expectation has to be in place before PostLoad, which logs the error.
    log.ExpectError("Font does not contain font names!");
    font.PostLoad(kPostLoadCreatedFromCode);
    // The fallback name is put into the font's own list, exactly once. The assertion also guards
    // the index below.
    ASSERT_EQ(1u, font.GetFontNames().size());
    EXPECT_STREQ("Arial", font.GetFontNames()[0].c_str());
}
