// The script-facing text generator over its engine record: a layout copied into script lists as
// raw records, the counts of a layout that is not valid, and the errors of null lists and disposed
// generators.
#include "Scripts/Engine/Text/TextGenerator.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace TextGeneratorTests
{
// The call matters more than the pointer: a namespace-scope initialiser runs before the tests
// start, which is when GoogleTest needs its global environments registered.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using EngineFont = TextRenderingPrivate::Font;
using OrvexEngine::Color;
using OrvexEngine::FontStyle;
using OrvexEngine::TextAnchor;
using OrvexEngine::TextGenerator;

// GoogleTest builds a new fixture for each test, so a test starts with its own script manager and
// an empty list of fonts. Generators are not tracked here: each test disposes of the ones it
// makes.
class ScriptTextGenerators : public ::testing::Test
{
protected:
    // The destructor body runs before the members are destroyed, so the fonts go while m_Manager
    // is still alive.
    ~ScriptTextGenerators() override
    {
        // Fonts are remembered by instance ID instead of by pointer, so one that is already gone
        // looks up as null and is skipped rather than destroyed twice.
        for (SInt32 instanceID : m_Made)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
    }

    // Size 16, line height 20, ascent 16: letters advance 10 with a quad 8 wide and 12 high.
    OrvexEngine::Font* TableFont()
    {
        // The engine object is built by hand, and its ID is recorded before the table is filled,
        // so the fixture destroys it however the test ends. Callers get only the script wrapper
        // and don't own the font.
        EngineFont* font =
            static_cast<EngineFont*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        font->InitializeDefaults();
        m_Made.push_back(font->GetInstanceID());
        font->SetFontSize(16);
        font->SetLineSpacing(20.0F);
        font->SetAscent(16.0F);
        // Only a to z get an entry. The space and the line break used by later tests have none,
        // yet the layout still gives each of them a quad.
        for (int code = 'a'; code <= 'z'; ++code)
        {
            TextRenderingPrivate::CharacterInfo character;
            character.index = code;
            // Left edge 1, top 12, width 8, and a negative height because the quad runs downward
            // from its top. With the ascent of 16, a letter on the first line has its top at 12 -
            // 16 = -4, and the second letter starts at 10 + 1 = 11.
            character.vert = Rectf(1.0F, 12.0F, 8.0F, -12.0F);
            // The code picks the horizontal texture position, so a vertex shows which letter it
            // came from. The upper edge lies at 0.5 + 0.25 = 0.75.
            character.uv = Rectf(float(code) / 256.0F, 0.5F, 1.0F / 256.0F, 0.25F);
            character.advance = 10.0F;
            font->GetCharacterRectsForWriting().push_back(character);
        }
        // The entries were pushed straight into the font's table, so the lookup has to be rebuilt
        // after the last one and before the first layout.
        font->RebuildCharacterLookup();
        return static_cast<OrvexEngine::Font*>(GetScriptingWrapper(font));
    }

    // Allocation and construction are separate steps here. Ctor must follow New, since it creates
    // the engine's record, and a generator without one raises "GetRef" on use.
    static TextGenerator* NewGenerator()
    {
        TextGenerator* generator = static_cast<TextGenerator*>(Kestro::Object::New(Kestro::ClassOf<TextGenerator*>()));
        generator->Ctor();
        return generator;
    }

    // Goes straight to the engine call, past the comparison with the last run and past
    // ValidateSettings. The size is therefore passed as 0, because the engine logs an error when a
    // font that is not dynamic is given a size.
    static bool Populate(TextGenerator* generator, const char* text, OrvexEngine::Font* font,
                         Color color = Color{1.0F, 1.0F, 1.0F, 1.0F})
    {
        return generator->Populate_Internal_cpp(Kestro::String::New(text), font, color, 0, 1.0F, 1.0F,
                                                FontStyle::Normal, false, false, 0, 0, 0, 0, false,
                                                TextAnchor::UpperLeft, 200.0F, 100.0F, 0.0F, 1.0F, false, false);
    }

    // Colour white, size 0, scale and line spacing 1, upper left, 200 x 100, pivot (0, 1).
    static OrvexEngine::TextGeneratorSettings Settings(OrvexEngine::Font* font)
    {
        // The empty braces zero what is not set below: size 0, normal style, upper left anchor,
        // both overflow modes 0, and rich text, best fit and bounds off.
        OrvexEngine::TextGeneratorSettings settings{};
        settings.font = font;
        settings.color = Color{1.0F, 1.0F, 1.0F, 1.0F};
        settings.scaleFactor = 1.0F;
        settings.lineSpacing = 1.0F;
        settings.generationExtents = OrvexEngine::Vector2{200.0F, 100.0F};
        // Pivot (0, 1) puts the origin at the top left corner of the extents. With y upward, the
        // first line starts at y 0 and later lines have negative y.
        settings.pivot = OrvexEngine::Vector2{0.0F, 1.0F};
        return settings;
    }

    // Declared first, so it is constructed before m_Made and destroyed after it.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    std::vector<SInt32> m_Made;
};

// Runs the call and checks both the class and the exact message of what it raises. The ASSERT
// leaves only this helper, so a caller looping over a table carries on with its next entry; the
// label says which one failed.
void ExpectRaised(const std::function<void()>& call, Kestro::Class* kind, const std::string& message,
                  const std::string& what)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    ASSERT_NE(nullptr, raised) << what;
    EXPECT_TRUE(raised->IsInstanceOf(kind)) << what;
    EXPECT_EQ(message, raised->GetMessageUTF8()) << what;
}
} // namespace TextGeneratorTests
using TextGeneratorTests::ScriptTextGenerators;

TEST_F(ScriptTextGenerators, ALayoutIsCopiedIntoScriptListsAsRawRecords)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    // Colour channels: below 0 is 0, above 1 is 255, others round to the nearest step.
    ASSERT_TRUE(Populate(generator, "ab\nc", TableFont(), Color{1.2F, -0.5F, 0.5F, 1.0F}));
    // Four characters, counting the line break, plus one quad for the end of the text: 5 quads of
    // 4 vertices. The character count has the same extra entry, hence 5.
    EXPECT_EQ(20, generator->get_vertexCount());
    EXPECT_EQ(5, generator->get_characterCount());
    EXPECT_EQ(2, generator->get_lineCount());
    // The extents are those asked for, 200 by 100, not the size of the text, which is much
    // smaller.
    const OrvexEngine::Rect extents = generator->get_rectExtents();
    EXPECT_EQ(0.0F, extents.m_XMin);
    EXPECT_NEAR(200.0F, extents.m_Width, 0.001F);
    EXPECT_NEAR(100.0F, extents.m_Height, 0.001F);

    // Every field of the script structs holds what the engine wrote, y upward.
    Kestro::ListRef<OrvexEngine::UIVertex> vertices = Kestro::ListRef<OrvexEngine::UIVertex>::New();
    generator->GetVertices(vertices);
    ASSERT_EQ(20, vertices.Count());
    // Index 4 is the first vertex of the second quad, the letter b; the checks below show it is
    // the upper left corner.
    const OrvexEngine::UIVertex b = vertices.GetAt(4);
    EXPECT_EQ(11.0F, b.position.x);
    EXPECT_EQ(-4.0F, b.position.y);
    EXPECT_EQ(0.0F, b.position.z);
    EXPECT_EQ(-1.0F, b.normal.z);
    EXPECT_EQ(255, b.color.r);
    EXPECT_EQ(0, b.color.g);
    // 0.5 * 255 is 127.5, which rounds up to 128.
    EXPECT_EQ(128, b.color.b);
    EXPECT_EQ(255, b.color.a);
    EXPECT_FLOAT_EQ(float('b') / 256.0F, b.uv0.x);
    EXPECT_FLOAT_EQ(0.75F, b.uv0.y);
    EXPECT_EQ(0.0F, b.uv1.x);
    EXPECT_EQ(1.0F, b.tangent.x);
    EXPECT_EQ(-1.0F, b.tangent.w);

    Kestro::ListRef<OrvexEngine::UICharInfo> characters = generator->get_characters();
    ASSERT_EQ(5, characters.Count());
    // In "ab\nc" the line break is character 2, so character 3 is c. It opens the second line, one
    // line height of 20 below the first, with the cursor back at 0.
    EXPECT_EQ(0.0F, characters.GetAt(3).cursorPos.x);
    EXPECT_EQ(-20.0F, characters.GetAt(3).cursorPos.y);
    EXPECT_EQ(10.0F, characters.GetAt(3).charWidth);
    Kestro::ListRef<OrvexEngine::UILineInfo> lines = generator->get_lines();
    ASSERT_EQ(2, lines.Count());
    EXPECT_EQ(3, lines.GetAt(1).startCharIdx);
    EXPECT_EQ(20, lines.GetAt(1).height);
    EXPECT_EQ(-20.0F, lines.GetAt(1).topY);
    generator->Dispose();
}

// Covers both paths of the copy: a list with enough room keeps its array and a smaller one gets a
// new array. It ends with a failed layout, which zeroes the counts but leaves the copied data in
// place.
TEST_F(ScriptTextGenerators, ListsKeepABackingArrayThatIsLongEnough)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    ASSERT_TRUE(Populate(generator, "abc", TableFont()));
    Kestro::ListRef<OrvexEngine::UILineInfo> roomy = Kestro::ListRef<OrvexEngine::UILineInfo>::New(8);
    Kestro::Array* roomyItems = roomy->GetItems();
    // The array and the version are read before the copy, as the checks below compare against
    // them.
    const std::int32_t version = roomy->GetVersion();
    // The internal call returns the list's new version, not a number of lines. A copy raises the
    // version by one, so code that watches it can notice the change.
    EXPECT_EQ(version + 1, generator->GetLinesInternal(roomy.Get()));
    EXPECT_EQ(roomyItems, roomy->GetItems());
    EXPECT_EQ(1, roomy.Count());

    // Room for 2 is too little for the 4 entries of "abc", three letters and the end of the text,
    // so the copy has to replace the array.
    Kestro::ListRef<OrvexEngine::UICharInfo> tight = Kestro::ListRef<OrvexEngine::UICharInfo>::New(2);
    Kestro::Array* tightItems = tight->GetItems();
    generator->GetCharacters(tight);
    EXPECT_NE(tightItems, tight->GetItems());
    EXPECT_EQ(4, tight.Count());
    // The last entry is the end of the text: the cursor after three advances of 10.
    EXPECT_EQ(30.0F, tight.GetAt(3).cursorPos.x);

    // A layout that is not valid (no font) counts nothing, but the copies still hold the last one.
    EXPECT_FALSE(Populate(generator, "xyz", nullptr));
    EXPECT_EQ(0, generator->get_vertexCount());
    EXPECT_EQ(0, generator->get_characterCount());
    EXPECT_EQ(0, generator->get_lineCount());
    Kestro::ListRef<OrvexEngine::UIVertex> vertices = Kestro::ListRef<OrvexEngine::UIVertex>::New();
    generator->GetVertices(vertices);
    // These are the vertices of "abc", (3 + 1) * 4 = 16, not of "xyz", whose layout failed.
    EXPECT_EQ(16, vertices.Count());
    generator->Dispose();
}

TEST_F(ScriptTextGenerators, NullListsAndDisposedGeneratorsRaise)
{
    using namespace TextGeneratorTests;
    TextGenerator* fresh = NewGenerator();
    // A new generator has its record but no layout yet, so reading it gives an empty rectangle and
    // zero counts and raises nothing.
    const OrvexEngine::Rect empty = fresh->get_rectExtents();
    EXPECT_EQ(0.0F, empty.m_Width);
    EXPECT_EQ(0.0F, empty.m_Height);
    EXPECT_EQ(0, fresh->get_vertexCount());

    Kestro::Class* argument = Kestro::ClassOf<Kestro::ArgumentException*>();
    Kestro::Class* nullReference = Kestro::ClassOf<Kestro::NullReferenceException*>();
    ExpectRaised([&] { fresh->GetVerticesInternal(nullptr); }, argument, "The results list cannot be null", "vertices");

    TextGenerator* disposed = NewGenerator();
    disposed->Dispose();
    disposed->Dispose(); // a second time does nothing
    // The list is checked first.
    ExpectRaised([&] { disposed->GetLinesInternal(nullptr); }, argument, "The results list cannot be null", "lines");
    OrvexEngine::Font* font = TableFont();
    // The same vertex list also goes to the character and line calls. They take a plain object,
    // and the missing record is raised before the element type could matter.
    Kestro::ListRef<OrvexEngine::UIVertex> list = Kestro::ListRef<OrvexEngine::UIVertex>::New();
    const std::pair<const char*, std::function<void()>> calls[] = {
        {"populate", [&] { Populate(disposed, "a", font); }},
        {"rectExtents", [&] { disposed->get_rectExtents(); }},
        {"vertexCount", [&] { disposed->get_vertexCount(); }},
        {"characterCount", [&] { disposed->get_characterCount(); }},
        {"lineCount", [&] { disposed->get_lineCount(); }},
        {"vertices", [&] { disposed->GetVertices(list); }},
        {"characters", [&] { disposed->GetCharactersInternal(list.Get()); }},
        {"lines", [&] { disposed->GetLinesInternal(list.Get()); }},
    };
    for (const auto& call : calls)
        ExpectRaised(call.second, nullReference, "GetRef", call.first);
    fresh->Dispose();
}

// Whether a layout ran is read from m_CachedVerts, because Populate returns the validity of the
// last result in both cases and so can't tell a run from a skip.
TEST_F(ScriptTextGenerators, EqualInputSkipsTheLayout)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    const OrvexEngine::TextGeneratorSettings settings = Settings(TableFont());
    Kestro::String* text = Kestro::String::New("abc");
    ASSERT_TRUE(generator->Populate(text, settings));
    // A run leaves the lists stale; reading them copies them and marks them fresh, so a fresh list
    // after the next Populate means no layout ran.
    auto ranAgain = [&](Kestro::String* nextText, const OrvexEngine::TextGeneratorSettings& next) {
        // This read must come first: it sets the flag that a run then clears. Without it the flag
        // could still be false from an earlier run and a skipped layout would look like a new one.
        generator->get_verts();
        EXPECT_TRUE(generator->m_CachedVerts);
        generator->Populate(nextText, next);
        return !generator->m_CachedVerts;
    };
    struct Case
    {
        const char* what;
        void (*change)(OrvexEngine::TextGeneratorSettings&);
        bool runs;
    };
    // The scale case does change the value: 1 + 1e-7 rounds to the next float above 1, about
    // 1.00000012, so an exact comparison would run again.
    const Case cases[] = {
        {"same", [](OrvexEngine::TextGeneratorSettings&) {}, false},
        {"out of bounds only", [](OrvexEngine::TextGeneratorSettings& s) { s.generateOutOfBounds = true; }, false},
        {"scale within tolerance", [](OrvexEngine::TextGeneratorSettings& s) { s.scaleFactor += 1e-7F; }, false},
        {"colour within tolerance", [](OrvexEngine::TextGeneratorSettings& s) { s.color.g -= 1e-8F; }, false},
        {"scale", [](OrvexEngine::TextGeneratorSettings& s) { s.scaleFactor = 2.0F; }, true},
        {"pivot", [](OrvexEngine::TextGeneratorSettings& s) { s.pivot.x = 0.5F; }, true},
        {"overflow", [](OrvexEngine::TextGeneratorSettings& s) { s.horizontalOverflow = 1; }, true},
        {"font", [](OrvexEngine::TextGeneratorSettings& s) { s.font = nullptr; }, true},
    };
    for (const Case& c : cases)
    {
        OrvexEngine::TextGeneratorSettings changed = settings;
        c.change(changed);
        EXPECT_EQ(c.runs, ranAgain(text, changed)) << c.what;
        // Puts the unchanged settings back as the last ones. Otherwise the case after "scale"
        // would be compared with a scale of 2 and would run for the wrong reason.
        generator->PopulateAlways(text, settings);
    }
    // Equal text of another string object is equal; other text and Invalidate run again.
    EXPECT_FALSE(ranAgain(Kestro::String::New("abc"), settings));
    EXPECT_TRUE(ranAgain(Kestro::String::New("abd"), settings));
    // Invalidate clears only m_HasGenerated, so the same text and settings that would have been
    // skipped are laid out once more.
    generator->Invalidate();
    EXPECT_TRUE(ranAgain(Kestro::String::New("abd"), settings));

    // A preferred size keeps its own settings as the last ones: the ordinary run after it runs.
    EXPECT_NEAR(30.0F, generator->GetPreferredWidth(text, settings), 0.001F);
    // The width run stored settings with both overflows and the bounds on. They differ from the
    // plain ones, so equal text alone is not enough to skip.
    EXPECT_TRUE(ranAgain(text, settings));
    EXPECT_NEAR(20.0F, generator->GetPreferredHeight(text, settings), 0.001F);

    // The cached list is copied once per run: a second read returns it untouched.
    generator->PopulateAlways(text, settings);
    Kestro::ListRef<OrvexEngine::UIVertex> verts = generator->get_verts();
    ASSERT_EQ(16, verts.Count());
    // Emptying the returned list empties the generator's own cached list, since both refer to one
    // object. It stays empty on the next read because m_CachedVerts is still set, so callers
    // should not modify it.
    verts.Clear();
    EXPECT_EQ(0, generator->get_verts().Count());
    generator->Dispose();
}

TEST_F(ScriptTextGenerators, AFontThatIsNotDynamicTakesNoSizeStyleOrBestFit)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    OrvexEngine::TextGeneratorSettings settings = Settings(TableFont());
    settings.fontSize = 14;
    settings.fontStyle = FontStyle::Bold;
    Kestro::String* text = Kestro::String::New("ab");
    {
        LogCapture log;
        ASSERT_TRUE(generator->PopulateAlways(text, settings));
        ASSERT_TRUE(generator->PopulateAlways(text, settings));
        // Size and style share one warning, so two runs with both set give two entries, not four.
        // This is an ASSERT because the next line reads the second entry.
        ASSERT_EQ(2u, log.Entries().size()) << "warned on every run";
        EXPECT_EQ(LogType_Warning, log.Entries()[1].type);
        EXPECT_NE(std::string::npos, log.Entries()[1].message.find("dynamic fonts"));
    }
    // Laid out at the font's own size: the engine, which refuses a size for such a font with an
    // error, was asked for none (the capture above fails on errors).
    EXPECT_EQ(10.0F, generator->get_characters().GetAt(1).cursorPos.x);
    // The stored settings keep what was asked for, so equal input stays equal.
    EXPECT_EQ(14, generator->m_LastSettings.fontSize);
    EXPECT_EQ(FontStyle::Bold, generator->m_LastSettings.fontStyle);
    // The comparison is with the settings as given, size 14 and bold, not with the corrected copy.
    // The input therefore counts as equal, and the valid result of the last run is returned.
    EXPECT_TRUE(generator->Populate(text, settings));

    struct Case
    {
        std::int32_t size;
        bool bestFit;
        bool font;
        std::size_t warnings;
    };
    // One warning for size or style and one for best fit: size 14 with best fit gives 2, best fit
    // alone gives 1. The last row shows that a missing font is treated like one that is not
    // dynamic.
    const Case cases[] = {{0, false, true, 0}, {0, true, true, 1}, {14, true, true, 2}, {14, true, false, 2}};
    for (const Case& c : cases)
    {
        OrvexEngine::TextGeneratorSettings asked = Settings(c.font ? settings.font : nullptr);
        asked.fontSize = c.size;
        asked.resizeTextForBestFit = c.bestFit;
        LogCapture log;
        // ValidateSettings is static and takes its argument by value, so it needs no generator or
        // layout and leaves the caller's settings as they were.
        const OrvexEngine::TextGeneratorSettings valid = TextGenerator::ValidateSettings(asked);
        EXPECT_EQ(c.warnings, log.Entries().size()) << c.size << " " << c.bestFit << " " << c.font;
        EXPECT_EQ(0, valid.fontSize);
        EXPECT_FALSE(valid.resizeTextForBestFit);
    }
    generator->Dispose();
}

TEST_F(ScriptTextGenerators, VisibleCharactersCountTheQuadsAfterTheFirst)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    const OrvexEngine::TextGeneratorSettings settings = Settings(TableFont());
    // Without a text the count is 0 before any vertices are considered.
    EXPECT_EQ(0, generator->get_characterCountVisible()) << "no run";
    struct Case
    {
        const char* text;
        std::int32_t vertices;
        std::int32_t visible;
    };
    // One quad per character (a line break too) and one for the end of the text.
    const Case cases[] = {{"", 4, 0}, {"a", 8, 1}, {"abc", 16, 3}, {"ab\nc", 20, 4}, {"a b", 16, 3}};
    for (const Case& c : cases)
    {
        generator->Populate(Kestro::String::New(c.text), settings);
        EXPECT_EQ(c.vertices, generator->get_vertexCount()) << c.text;
        // For "ab\nc" this is min(4, (20 - 4) / 4) = 4: the quad for the end of the text is taken
        // off and the line break still counts. For the empty text (4 - 4) / 4 gives 0.
        EXPECT_EQ(c.visible, generator->get_characterCountVisible()) << c.text;
    }
    // A layout that is not valid has no vertices.
    OrvexEngine::TextGeneratorSettings noFont = settings;
    noFont.font = nullptr;
    EXPECT_FALSE(generator->Populate(Kestro::String::New("abc"), noFont));
    // With 0 vertices the formula gives (0 - 4) / 4 = -1; the lower limit of 0 keeps a negative
    // count from reaching callers.
    EXPECT_EQ(0, generator->get_characterCountVisible());
    generator->Dispose();
}

TEST(ScriptUIVertex, DefaultsAreAnOpaqueWhiteVertexFacingTheViewer)
{
    const OrvexEngine::UIVertex& vertex = OrvexEngine::UIVertex::defaultVertex;
    EXPECT_EQ(0.0F, vertex.position.x + vertex.position.y + vertex.position.z);
    EXPECT_EQ(-1.0F, vertex.normal.z);
    EXPECT_EQ(0.0F, vertex.normal.x + vertex.normal.y);
    // Channels are single bytes added as int, so the sum does not wrap, and it reaches 1020 only
    // when all four are 255.
    for (const OrvexEngine::Color32& colour : {vertex.color, OrvexEngine::UIVertex::defaultColour})
        EXPECT_EQ(255 * 4, colour.r + colour.g + colour.b + colour.a);
    EXPECT_EQ(0.0F, vertex.uv0.x + vertex.uv0.y + vertex.uv1.x + vertex.uv1.y);
    // The vertex holds its own copy of the default tangent, taken when the statics were set, so
    // both are checked. The same goes for the colour above.
    for (const OrvexEngine::Vector4& tangent : {vertex.tangent, OrvexEngine::UIVertex::defaultTangent})
    {
        EXPECT_EQ(1.0F, tangent.x);
        EXPECT_EQ(0.0F, tangent.y + tangent.z);
        EXPECT_EQ(-1.0F, tangent.w);
    }
}
