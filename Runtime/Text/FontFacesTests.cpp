// Faces of dynamic fonts: the embedded font file, the metrics, and the search for a face that draws
// a character through the font's names, its fallback fonts and the system's fonts.
#include "Runtime/Text/FontFaces.h"

#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Objects/Resources/BuiltinResourcePaths.h"
#include "Runtime/Objects/SerializedFile/SerializedFileWriter.h"
#include "Runtime/Objects/Testing/SerializedFileTestSupport.h"
#include "Runtime/Text/Testing/FontTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <set>

namespace FontFacesTestsDetail
{
// Runs during static initialisation, ahead of the tests; the pointer itself is not used again
// here.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

using TextRenderingPrivate::Font;

// The family name stored inside the test font files as well as the one requested: the embedded
// faces are expected under exactly this key.
const char* const kFamily = "Orvex Test Sans";

// Copies the names into standard strings, so that a failed comparison prints them readably and in
// search order.
std::vector<std::string> Names(const Font& font)
{
    std::vector<std::string> names;
    for (const CoreString& name : font.GetFontNames())
        names.emplace_back(name.c_str());
    return names;
}

// Ignores the face, so a key that holds null is listed as well. Being a set, the result does not
// depend on the cache's order.
std::set<std::pair<std::string, int>> CacheKeys(Font& font)
{
    std::set<std::pair<std::string, int>> keys;
    font.GetFaceCache().ForEach([&](const FaceKey& key, FontFace) {
        keys.insert({std::string(key.family.c_str()), key.style});
    });
    return keys;
}

// Null both for a missing key and for a key that holds no face, since found is dropped; use
// CacheKeys where the difference matters.
FontFace CachedFace(Font& font, const char* family, int style)
{
    bool found = false;
    return font.GetFaceCache().Find(FaceKey{family, style}, found);
}

// The width of the quad of a rendered character at the default size.
float QuadWidth(Font& font, UInt16 code, UInt32 style)
{
    // The lookup below reads what this request rendered, so both must use the same code, size and
    // style.
    EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, style, nullptr));
    Rectf vert, uv;
    UInt8 flipped = 0;
    font.LookupCharacterInfo(code, 0, style, vert, uv, flipped);
    return vert.width;
}

struct FontFacesTest : FontTest
{
    // The test font answers for its own family; the bold file for bold requests when asked to.
    void InstallTestFamily(bool withBold)
    {
        systemFonts.Add(kFamily, {TestFontPath("OrvexTestSans.ttf"), kFamily, false, false});
        if (withBold)
            systemFonts.Add(kFamily, {TestFontPath("OrvexTestSans-Bold.ttf"), kFamily, true, false}, 1);
    }
};
} // namespace FontFacesTestsDetail
using FontFacesTestsDetail::FontFacesTest;

// The expected values are exact in binary, because dividing by 2048 loses nothing, so they are
// compared without a tolerance: 1854 * 16 / 2048 = 14.484375 and 2355 * 16 / 2048 = 18.3984375. At
// size 32 both double.
TEST_F(FontFacesTest, MetricsComeFromTheFirstNamedFaceAtTheFontSize)
{
    using namespace FontFacesTestsDetail;
    // EM 2048, ascender 1854, height 2355 (1854 + 434 + 67).
    struct Case
    {
        const char* file; // embedded, or none: the family found through the system's fonts
        const char* name;
        int fontSize;
        float ascent;
        float lineSpacing;
    };
    const Case cases[] = {
        {"OrvexTestSans.ttf", kFamily, 16, 14.484375F, 18.3984375F},
        {"OrvexTestSans.ttf", kFamily, 32, 28.96875F, 36.796875F},
        // No name has a face: the system fallback names do ("Arial" answers with the test family).
        {nullptr, "Nowhere Sans", 16, 14.484375F, 18.3984375F},
    };
    // Added before the loop because metrics are computed while a font loads. The first two cases
    // do not need it: their embedded face is found under the font's own name.
    systemFonts.Add("Arial", {TestFontPath("OrvexTestSans.ttf"), kFamily, false, false});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(c.fontSize));
        // An empty path stands for no embedded file, which leaves only the names to search.
        Font& font = NewDynamicFont(c.file != nullptr ? TestFontPath(c.file) : std::string(), {c.name}, c.fontSize);
        EXPECT_EQ(c.ascent, font.GetAscent());
        EXPECT_EQ(c.lineSpacing, font.GetLineSpacing());
    }
}

TEST_F(FontFacesTest, AnEmbeddedStyledFaceIsRegisteredForItsStyleAndAsRegular)
{
    using namespace FontFacesTestsDetail;
    // The file's own style is 0, so its one entry already serves regular requests and no second
    // face is opened.
    Font& regular = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {kFamily});
    EXPECT_EQ((std::set<std::pair<std::string, int>>{{kFamily, 0}}), CacheKeys(regular));

    // The same bytes are opened twice: once under the file's style 1 and once under style 0.
    // Without the second entry, a regular request would go past the embedded font to the fallback
    // fonts and the system.
    Font& bold = NewDynamicFont(TestFontPath("OrvexTestSans-Bold.ttf"), {kFamily});
    EXPECT_EQ((std::set<std::pair<std::string, int>>{{kFamily, 0}, {kFamily, 1}}), CacheKeys(bold));
    FontFace boldFace = CachedFace(bold, kFamily, 1);
    FontFace regularEntry = CachedFace(bold, kFamily, 0);
    ASSERT_NE(nullptr, boldFace);
    ASSERT_NE(nullptr, regularEntry);
    // Two faces of the same bold file, each with its own size and transform.
    EXPECT_NE(boldFace, regularEntry);
    EXPECT_EQ(1, FaceStyleBits(boldFace));
    // The style in a key is the style asked for, not what the face is: the entry for style 0 still
    // reports bold, because it comes from the bold file.
    EXPECT_EQ(1, FaceStyleBits(regularEntry));
    // Drawn bold from its own face: no synthetic widening.
    EXPECT_EQ(10.0F, FontFacesTestsDetail::QuadWidth(bold, 'B', 1));
}

TEST_F(FontFacesTest, TheEmbeddedFamilyNameComesFirstAmongTheNames)
{
    using namespace FontFacesTestsDetail;
    struct Case
    {
        std::vector<const char*> names;
        std::vector<std::string> after;
    };
    // The three cases are: already first, absent, and present but not first. In the last one the
    // family is inserted again and the later copy stays, because only the front name is compared.
    const Case cases[] = {
        {{kFamily}, {kFamily}},
        {{"Arial"}, {kFamily, "Arial"}},
        {{"Arial", kFamily}, {kFamily, "Arial", kFamily}},
    };
    for (const Case& c : cases)
    {
        Font& font = NewFont("named");
        font.SetConvertCase(Font::kDynamicFont);
        for (const char* name : c.names)
            font.GetFontNames().emplace_back(name);
        const std::vector<UInt8> bytes = ReadTestFile(TestFontPath("OrvexTestSans.ttf"));
        font.SetFontData(bytes.data(), bytes.size());
        // Called directly, without PostLoad, so the names change through this function alone.
        LoadEmbeddedFontData(font);
        EXPECT_EQ(c.after, Names(font));
    }

    // A face without a family name is registered under a fixed one (its spelling is the engine's).
    std::vector<UInt8> bytes = ReadTestFile(TestFontPath("OrvexTestSans.ttf"));
    // The first "name" in the file is taken to be the tag in the table directory, which sits near
    // the start of a TrueType file.
    const size_t nameTag = std::string(bytes.begin(), bytes.end()).find("name");
    ASSERT_NE(std::string::npos, nameTag);
    // Turns the tag into "nome", so FreeType finds no name table and leaves family_name null,
    // while the outlines stay usable.
    bytes[nameTag + 1] = 'o';
    Font& unnamed = NewFont("unnamed");
    unnamed.SetConvertCase(Font::kDynamicFont);
    unnamed.GetFontNames().emplace_back("Arial");
    unnamed.SetFontData(bytes.data(), bytes.size());
    LoadEmbeddedFontData(unnamed);
    // The text is written out because the constant is not declared in the header; a change to its
    // spelling there must fail here.
    EXPECT_EQ((std::vector<std::string>{"Unreadeable font name.", "Arial"}), Names(unnamed));
    // Only the name is missing: the face itself opened and is cached like any other.
    EXPECT_NE(nullptr, CachedFace(unnamed, "Unreadeable font name.", 0));
}

TEST_F(FontFacesTest, ADamagedEmbeddedFontGivesAnErrorAndNoFace)
{
    using namespace FontFacesTestsDetail;
    const std::vector<UInt8> good = ReadTestFile(TestFontPath("OrvexTestSans.ttf"));
    // Each copy breaks one thing: the first byte belongs to the sfnt version tag, and bytes 4 and
    // 5 hold the number of tables.
    std::vector<UInt8> badMagic = good;
    badMagic[0] = 'X';
    std::vector<UInt8> noTables = good;
    noTables[4] = 0;
    noTables[5] = 0;
    const std::vector<std::vector<UInt8>> damaged = {
        std::vector<UInt8>(good.begin(), good.begin() + 16),
        badMagic,
        noTables,
        std::vector<UInt8>(64, 0xFF),
    };
    for (const std::vector<UInt8>& bytes : damaged)
    {
        SCOPED_TRACE(bytes.size());
        Font& font = NewFont("damaged");
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(16);
        // A name without a face, so that nothing can stand in for the damaged font and hide the
        // failure.
        font.GetFontNames().emplace_back("Nowhere Sans");
        font.SetFontData(bytes.data(), bytes.size());
        font.SetTexture(&NewObject<Texture2D>("texture"));
        {
            // The capture covers the load alone; the error is expected from there, not from the
            // character requests further down.
            LogCapture log;
            log.ExpectError("Failed to load font from memory");
            font.PostLoad(kPostLoadCreatedFromCode);
        }
        EXPECT_TRUE(font.GetFaceCache().IsEmpty());
        // The family name is inserted only after the face has opened, so a failed load leaves the
        // list as it was.
        EXPECT_EQ((std::vector<std::string>{"Nowhere Sans"}), Names(font));
        // No face draws: the character is there, empty.
        const UInt16 code = 'A';
        // A request succeeds even when nothing can draw the character. It is still recorded, with
        // a zero advance, so text using it can be laid out.
        EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
        EXPECT_TRUE(font.TouchCharacter('A', 0, 0));
        EXPECT_EQ(0.0F, font.CharacterAdvance('A', 0, 0));
    }
}

TEST_F(FontFacesTest, StyledNamesAndStylesFallBackToTheRegularFaceWithSyntheticStyle)
{
    using namespace FontFacesTestsDetail;
    // 'B' is 10 x 12 pixels: synthetic bold widens by 1.25 (13), italic slants by a quarter of the
    // height (10 + 3), both together 12.5 + 3 (16).
    struct Case
    {
        const char* name;
        UInt32 requestStyle;
        bool boldFileInstalled;
        std::vector<std::string> questions;
        float width;
    };
    // With "Orvex Test Sans Bold" at style 0, the full name finds no face, then the shortened name
    // is tried at style 1. Without a bold file that leads to the regular face, drawn 10 * 1.25 =
    // 12.5 wide and rounded up to 13. With a bold file its own face is used, and the width stays
    // 10.
    const Case cases[] = {
        // "Family Bold" is not a family: the family is asked for its bold, and its regular face
        // drawn bold where it has none.
        {"Orvex Test Sans Bold", 0, false, {"Orvex Test Sans bold"}, 13.0F},
        {"Orvex Test Sans Bold", 0, true, {"Orvex Test Sans bold"}, 10.0F},
        {"Orvex Test Sans", 1, false, {"Orvex Test Sans bold"}, 13.0F},
        {"Orvex Test Sans", 2, false, {"Orvex Test Sans italic"}, 13.0F},
        {"Orvex Test Sans Bold Italic", 0, false, {"Orvex Test Sans bold italic"}, 16.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " style " + std::to_string(c.requestStyle));
        // Each case gets its own scripted answers, so a bold file added for one case cannot serve
        // the next.
        ScriptedSystemFonts scripted;
        scripted.Add(kFamily, {TestFontPath("OrvexTestSans.ttf"), kFamily, false, false});
        if (c.boldFileInstalled)
            scripted.Add(kFamily, {TestFontPath("OrvexTestSans-Bold.ttf"), kFamily, true, false}, 1);
        Font& font = NewDynamicFont(std::string(), {c.name});
        // Loading has already asked about the name at style 0 to compute the metrics. Those
        // questions are dropped, so that only the ones caused by drawing are compared.
        scripted.questions.clear();
        EXPECT_EQ(c.width, QuadWidth(font, 'B', c.requestStyle));
        // Regular faces are found in the index the first question filled: asked no more.
        EXPECT_EQ(c.questions, scripted.questions);
    }
}

TEST_F(FontFacesTest, AFamilyTheSystemLacksIsAskedForOnce)
{
    using namespace FontFacesTestsDetail;
    Font& first = NewDynamicFont(std::string(), {"Nowhere Sans"});
    // The second font has a face cache of its own, so whatever spares it a question must be shared
    // between fonts.
    Font& second = NewDynamicFont(std::string(), {"Nowhere Sans"});
    const UInt16 codes[] = {'A', 'B'};
    EXPECT_TRUE(first.RequestCharacters(codes, 2, 0, 1.0F, 0, nullptr));
    EXPECT_TRUE(second.RequestCharacters(codes, 2, 0, 1.0F, 0, nullptr));
    // Another size needs new glyphs but no new face, so it must not ask again either.
    EXPECT_TRUE(second.RequestCharacters(codes, 2, 20, 1.0F, 0, nullptr));
    // Counts every question, including those for the system fallback names that are tried once
    // "Nowhere Sans" has failed.
    std::map<std::string, int> asked;
    for (const std::string& question : systemFonts.questions)
        ++asked[question];
    // Without this check the loop below would pass on an empty map.
    ASSERT_FALSE(asked.empty());
    for (const auto& entry : asked)
        EXPECT_EQ(1, entry.second) << entry.first;
}

TEST_F(FontFacesTest, ACharacterNoFaceHasIsSoughtInTheSystemNamesThenInTheDefaultFont)
{
    using namespace FontFacesTestsDetail;
    // The built-in default font: dynamic, embedding a font that has the character.
    TestTemporaryFolder folder;
    ScopedPersistentManager manager;
    // Must come before the resources are registered and the default font is first needed, so that
    // the lookup leads to the file written below.
    manager->SetPathRemap(kBuiltinResourcesLookupName, folder.Path(kBuiltinResourcesFileName));
    {
        Font* stored = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault));
        stored->InitializeDefaults();
        texture->InitializeDefaults();
        stored->SetName("Arial.ttf");
        texture->SetName("Arial.ttf");
        stored->SetConvertCase(Font::kDynamicFont);
        stored->SetFontSize(16);
        stored->GetFontNames().emplace_back("Arial");
        // Needs this font installed on the machine; when it cannot be read, the check for empty
        // bytes below stops the test.
        const std::vector<UInt8> bytes =
            ReadTestFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
        stored->SetFontData(bytes.data(), bytes.size());
        stored->SetTexture(texture);
        SerializedFileWriter writer(kBuiltinResourcesPathName, SerializedFileLayout());
        writer.AddObject(*stored, 10102);
        writer.AddObject(*texture, 10103);
        const bool written = writer.Write(folder.Path(kBuiltinResourcesFileName));
        // The stored objects exist only to be written. They are destroyed before the assertions,
        // because a failing ASSERT returns from the test at once and would leak them.
        DestroySingleObject(stored);
        DestroySingleObject(texture);
        ASSERT_FALSE(bytes.empty());
        ASSERT_TRUE(written) << writer.GetError();
    }
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    resources.RegisterBuiltinResources();

    // The embedded face is cached under the font's only name but has no 'Z'. That entry still
    // counts as found, so the system is not asked about the test family, and the expected list
    // starts with the fallback names.
    Font& font = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {kFamily});
    // Drops anything asked while the font loaded; the comparison below is for the request alone.
    systemFonts.questions.clear();
    const UInt16 code = 'Z';
    EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));

    std::vector<std::string> expected;
    for (const char* name : {"Arial", "Arial Unicode MS", "Microsoft Sans Serif", "Microsoft YaHei", "Gulim",
                             "Malgun Gothic", "MS Gothic", "Nirmala UI"})
        expected.emplace_back(name);
    // The platform's list ends with a null pointer.
    for (const char* const* name = GetPlatformFallbackFontNames(); *name != nullptr; ++name)
        expected.emplace_back(*name);
    expected.emplace_back("LastResort");
    // Eight fixed names and "LastResort" leave 16 for the platform's list. A name added to or
    // removed from any of them changes this total.
    EXPECT_EQ(25u, expected.size());
    // Compares order as well as content, and also shows that no name is asked for twice.
    EXPECT_EQ(expected, systemFonts.questions);
    // The default font drew it.
    EXPECT_GT(font.CharacterAdvance('Z', 0, 0), 0.0F);
    // Done while the manager and the temporary folder still exist; both go away at the end of the
    // test.
    resources.UnloadAllResources();
}

TEST_F(FontFacesTest, AnUnknownFamilyAnsweredWithAnotherFamilyBecomesItsAlias)
{
    using namespace FontFacesTestsDetail;
    struct Case
    {
        bool familyIndexedFirst;
        bool answerBold; // the answer claims a style the file does not index
        bool drawn;
    };
    // In the first case another font has already brought the real family into the index. In the
    // second the answer for the unknown name has to do that itself. In the third the answer claims
    // bold while the file holds a regular face, so no face results and nothing is drawn.
    const Case cases[] = {{true, false, true}, {false, false, true}, {false, true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.familyIndexedFirst) + std::to_string(c.answerBold));
        ScriptedSystemFonts scripted;
        scripted.Add(kFamily, {TestFontPath("OrvexTestSans.ttf"), kFamily, false, false});
        // The question names one family and the answer another, which is what makes the asked name
        // an alias.
        scripted.Add("Unknown Family", {TestFontPath("OrvexTestSans.ttf"), kFamily, c.answerBold, false});
        const UInt16 code = 'C';
        if (c.familyIndexedFirst)
        {
            Font& first = NewDynamicFont(std::string(), {kFamily});
            EXPECT_TRUE(first.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
        }
        Font& font = NewDynamicFont(std::string(), {"Unknown Family"});
        EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
        EXPECT_EQ(c.drawn ? 6.0F : 0.0F, font.CharacterAdvance('C', 0, 0));
        // The face is cached under the name that was asked for, not under the family the file
        // reports.
        EXPECT_EQ(c.drawn, CachedFace(font, "Unknown Family", 0) != nullptr);
        // Later fonts find the answer in the index.
        Font& later = NewDynamicFont(std::string(), {"Unknown Family"});
        // Cleared after the later font has loaded, so the count covers only its character request.
        scripted.questions.clear();
        EXPECT_TRUE(later.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
        EXPECT_EQ(0, std::count(scripted.questions.begin(), scripted.questions.end(), "Unknown Family"));
    }
}

TEST_F(FontFacesTest, ACollectionIsIndexedFaceByFaceAndTheFirstFaceOfAStyleKeepsIt)
{
    using namespace FontFacesTestsDetail;
    // Faces: 0 regular, 1 bold, 2 regular again.
    systemFonts.Add(kFamily, {TestFontPath("OrvexTestSans.ttc"), kFamily, false, false});
    Font& font = NewDynamicFont(std::string(), {kFamily});
    const UInt16 code = 'A';
    EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
    // The same character at bold: the key differs in its style, so a second face is looked up and
    // cached.
    EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 1, nullptr));
    FontFace regular = CachedFace(font, kFamily, 0);
    FontFace bold = CachedFace(font, kFamily, 1);
    ASSERT_NE(nullptr, regular);
    ASSERT_NE(nullptr, bold);
    // Faces 0 and 2 are both regular, so an index of 0 shows that the later one did not replace
    // the first.
    EXPECT_EQ(0, regular->face_index);
    EXPECT_EQ(1, bold->face_index);
    // One question for the file: the bold face came from the index the regular one filled.
    EXPECT_EQ((std::vector<std::string>{kFamily}), systemFonts.questions);
}

TEST_F(FontFacesTest, FallbackFontsLendTheFacesTheyOpenedToTheFamiliesAskedFor)
{
    using namespace FontFacesTestsDetail;
    struct Case
    {
        const char* name;
        bool drawn;
    };
    // The lender can draw 'B' in both cases, but its face is cached under the test family. Faces
    // are lent by key, so a borrower that asks for "Nowhere Sans" does not get it.
    const Case cases[] = {{kFamily, true}, {"Nowhere Sans", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Font& lender = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {kFamily});
        // Taken before the borrower exists, so any face opened in the lender on its behalf would
        // show as a difference.
        const size_t lenderFaces = lender.GetFaceCache().GetCount();
        Font& font = NewFont("borrower");
        font.SetConvertCase(Font::kDynamicFont);
        font.SetFontSize(16);
        font.GetFontNames().emplace_back(c.name);
        // The borrower has no font data of its own, so this reference is its only way to the test
        // family: the system fonts are given no answer for it here.
        font.GetFallbackFonts().push_back(PPtr<Font>(&lender));
        font.SetTexture(&NewObject<Texture2D>("texture"));
        font.PostLoad(kPostLoadCreatedFromCode);
        const UInt16 code = 'B';
        EXPECT_TRUE(font.RequestCharacters(&code, 1, 0, 1.0F, 0, nullptr));
        // This is the advance of 'B', 12, not the width of its quad, which is 10.
        EXPECT_EQ(c.drawn ? 12.0F : 0.0F, font.CharacterAdvance('B', 0, 0));
        // The lender is never asked to open anything.
        EXPECT_EQ(lenderFaces, lender.GetFaceCache().GetCount());
        // FindFace returns the lender's entry before it reaches the system fonts, so the test
        // family is never asked about.
        EXPECT_EQ(0, std::count(systemFonts.questions.begin(), systemFonts.questions.end(), std::string(kFamily)));
    }
}
