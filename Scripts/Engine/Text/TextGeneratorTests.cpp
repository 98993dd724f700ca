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
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using EngineFont = TextRenderingPrivate::Font;
using OrvexEngine::Color;
using OrvexEngine::FontStyle;
using OrvexEngine::TextAnchor;
using OrvexEngine::TextGenerator;

class ScriptTextGenerators : public ::testing::Test
{
protected:
    ~ScriptTextGenerators() override
    {
        for (SInt32 instanceID : m_Made)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
    }

    // Size 16, line height 20, ascent 16: letters advance 10 with a quad 8 wide and 12 high.
    OrvexEngine::Font* TableFont()
    {
        EngineFont* font =
            static_cast<EngineFont*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        font->InitializeDefaults();
        m_Made.push_back(font->GetInstanceID());
        font->SetFontSize(16);
        font->SetLineSpacing(20.0F);
        font->SetAscent(16.0F);
        for (int code = 'a'; code <= 'z'; ++code)
        {
            TextRenderingPrivate::CharacterInfo character;
            character.index = code;
            character.vert = Rectf(1.0F, 12.0F, 8.0F, -12.0F);
            character.uv = Rectf(float(code) / 256.0F, 0.5F, 1.0F / 256.0F, 0.25F);
            character.advance = 10.0F;
            font->GetCharacterRectsForWriting().push_back(character);
        }
        font->RebuildCharacterLookup();
        return static_cast<OrvexEngine::Font*>(GetScriptingWrapper(font));
    }

    static TextGenerator* NewGenerator()
    {
        TextGenerator* generator = static_cast<TextGenerator*>(Kestro::Object::New(Kestro::ClassOf<TextGenerator*>()));
        generator->Ctor();
        return generator;
    }

    static bool Populate(TextGenerator* generator, const char* text, OrvexEngine::Font* font,
                         Color color = Color{1.0F, 1.0F, 1.0F, 1.0F})
    {
        return generator->Populate_Internal_cpp(Kestro::String::New(text), font, color, 0, 1.0F, 1.0F,
                                                FontStyle::Normal, false, false, 0, 0, 0, 0, false,
                                                TextAnchor::UpperLeft, 200.0F, 100.0F, 0.0F, 1.0F, false, false);
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    std::vector<SInt32> m_Made;
};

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
    EXPECT_EQ(20, generator->get_vertexCount());
    EXPECT_EQ(5, generator->get_characterCount());
    EXPECT_EQ(2, generator->get_lineCount());
    const OrvexEngine::Rect extents = generator->get_rectExtents();
    EXPECT_EQ(0.0F, extents.m_XMin);
    EXPECT_NEAR(200.0F, extents.m_Width, 0.001F);
    EXPECT_NEAR(100.0F, extents.m_Height, 0.001F);

    // Every field of the script structs holds what the engine wrote, y upward.
    Kestro::ListRef<OrvexEngine::UIVertex> vertices = Kestro::ListRef<OrvexEngine::UIVertex>::New();
    generator->GetVertices(vertices);
    ASSERT_EQ(20, vertices.Count());
    const OrvexEngine::UIVertex b = vertices.GetAt(4);
    EXPECT_EQ(11.0F, b.position.x);
    EXPECT_EQ(-4.0F, b.position.y);
    EXPECT_EQ(0.0F, b.position.z);
    EXPECT_EQ(-1.0F, b.normal.z);
    EXPECT_EQ(255, b.color.r);
    EXPECT_EQ(0, b.color.g);
    EXPECT_EQ(128, b.color.b);
    EXPECT_EQ(255, b.color.a);
    EXPECT_FLOAT_EQ(float('b') / 256.0F, b.uv0.x);
    EXPECT_FLOAT_EQ(0.75F, b.uv0.y);
    EXPECT_EQ(0.0F, b.uv1.x);
    EXPECT_EQ(1.0F, b.tangent.x);
    EXPECT_EQ(-1.0F, b.tangent.w);

    Kestro::ListRef<OrvexEngine::UICharInfo> characters = generator->get_characters();
    ASSERT_EQ(5, characters.Count());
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

TEST_F(ScriptTextGenerators, ListsKeepABackingArrayThatIsLongEnough)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    ASSERT_TRUE(Populate(generator, "abc", TableFont()));
    Kestro::ListRef<OrvexEngine::UILineInfo> roomy = Kestro::ListRef<OrvexEngine::UILineInfo>::New(8);
    Kestro::Array* roomyItems = roomy->GetItems();
    const std::int32_t version = roomy->GetVersion();
    EXPECT_EQ(version + 1, generator->GetLinesInternal(roomy.Get()));
    EXPECT_EQ(roomyItems, roomy->GetItems());
    EXPECT_EQ(1, roomy.Count());

    Kestro::ListRef<OrvexEngine::UICharInfo> tight = Kestro::ListRef<OrvexEngine::UICharInfo>::New(2);
    Kestro::Array* tightItems = tight->GetItems();
    generator->GetCharacters(tight);
    EXPECT_NE(tightItems, tight->GetItems());
    EXPECT_EQ(4, tight.Count());
    EXPECT_EQ(30.0F, tight.GetAt(3).cursorPos.x);

    // A layout that is not valid (no font) counts nothing, but the copies still hold the last one.
    EXPECT_FALSE(Populate(generator, "xyz", nullptr));
    EXPECT_EQ(0, generator->get_vertexCount());
    EXPECT_EQ(0, generator->get_characterCount());
    EXPECT_EQ(0, generator->get_lineCount());
    Kestro::ListRef<OrvexEngine::UIVertex> vertices = Kestro::ListRef<OrvexEngine::UIVertex>::New();
    generator->GetVertices(vertices);
    EXPECT_EQ(16, vertices.Count());
    generator->Dispose();
}

TEST_F(ScriptTextGenerators, NullListsAndDisposedGeneratorsRaise)
{
    using namespace TextGeneratorTests;
    TextGenerator* fresh = NewGenerator();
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

namespace TextGeneratorTests
{
OrvexEngine::TextGenerationSettings SettingsFor(OrvexEngine::Font* font)
{
    OrvexEngine::TextGenerationSettings settings{};
    settings.font = font;
    settings.color = Color{1.0F, 1.0F, 1.0F, 1.0F};
    settings.lineSpacing = 1.0F;
    settings.scaleFactor = 1.0F;
    settings.generationExtents = OrvexEngine::Vector2{200.0F, 100.0F};
    settings.pivot = OrvexEngine::Vector2{0.0F, 1.0F};
    return settings;
}
} // namespace TextGeneratorTests

TEST_F(ScriptTextGenerators, PopulateRunsTheLayoutOnlyForNewInput)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    OrvexEngine::Font* font = TableFont();
    Kestro::String* text = Kestro::String::New("abc");
    const OrvexEngine::TextGenerationSettings base = SettingsFor(font);
    ASSERT_TRUE(generator->Populate(text, base));

    // A run marks the cached vertices stale: reading them between calls shows whether one ran.
    const struct
    {
        const char* what;
        const char* text;
        void (*change)(OrvexEngine::TextGenerationSettings&);
        bool runs;
    } cases[] = {
        {"same input", "abc", [](OrvexEngine::TextGenerationSettings&) {}, false},
        {"an equal string object", "abc", [](OrvexEngine::TextGenerationSettings&) {}, false},
        {"out-of-bounds flag", "abc", [](OrvexEngine::TextGenerationSettings& s) { s.generateOutOfBounds = true; },
         false},
        {"scale within tolerance", "abc", [](OrvexEngine::TextGenerationSettings& s) { s.scaleFactor = 1.0000001F; },
         false},
        {"scale", "abc", [](OrvexEngine::TextGenerationSettings& s) { s.scaleFactor = 2.0F; }, true},
        {"pivot", "abc", [](OrvexEngine::TextGenerationSettings& s) { s.pivot.x = 0.5F; }, true},
        {"no font", "abc", [](OrvexEngine::TextGenerationSettings& s) { s.font = nullptr; }, true},
        {"string", "abd", [](OrvexEngine::TextGenerationSettings&) {}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(generator->Populate(text, base)); // back to the base input
        generator->get_verts();
        OrvexEngine::TextGenerationSettings changed = base;
        c.change(changed);
        generator->Populate(c.text == std::string("abc") && c.what != std::string("an equal string object")
                                ? text
                                : Kestro::String::New(c.text),
                            changed);
        EXPECT_EQ(!c.runs, generator->m_CachedVerts);
    }

    // Invalidate forces the next run.
    generator->Populate(text, base);
    generator->get_verts();
    generator->Invalidate();
    generator->Populate(text, base);
    EXPECT_FALSE(generator->m_CachedVerts);
    generator->Dispose();
}

TEST_F(ScriptTextGenerators, PreferredSizesMeasureWithoutWrapOrClipAndBecomeTheLastRun)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    Kestro::String* text = Kestro::String::New("abc abc");
    OrvexEngine::TextGenerationSettings narrow = SettingsFor(TableFont());
    narrow.generationExtents = OrvexEngine::Vector2{35.0F, 0.0F};
    // Unwrapped on one line: six letters advance 10 each (the font has no space).
    EXPECT_NEAR(60.0F, generator->GetPreferredWidth(text, narrow), 1.0F);
    // Wrapped at 35 units the two words take two lines of 20, unclipped by the zero height.
    EXPECT_NEAR(40.0F, generator->GetPreferredHeight(text, narrow), 1.0F);
    generator->get_verts();
    generator->Populate(text, narrow);
    EXPECT_FALSE(generator->m_CachedVerts) << "the measuring run's settings were the last ones";
    generator->Dispose();
}

TEST_F(ScriptTextGenerators, AFixedFontTakesNoSizeStyleOrBestFit)
{
    using namespace TextGeneratorTests;
    TextGenerator* generator = NewGenerator();
    Kestro::String* text = Kestro::String::New("ab");
    OrvexEngine::TextGenerationSettings settings = SettingsFor(TableFont());
    settings.fontSize = 14;
    settings.fontStyle = FontStyle::Bold;
    settings.resizeTextForBestFit = true;
    LogCapture log;
    ASSERT_TRUE(generator->Populate(text, settings));
    // The layout ran with the font's own size, while the last settings keep what was asked, so
    // the same input is still recognised.
    EXPECT_EQ(14, generator->m_LastSettings.fontSize);
    EXPECT_TRUE(generator->m_LastSettings.resizeTextForBestFit);
    EXPECT_NEAR(20.0F, generator->GetPreferredWidth(text, settings), 1.0F);
    std::size_t warnings = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        warnings += entry.type == LogType_Warning ? 1 : 0;
    EXPECT_EQ(4U, warnings); // two per run, two runs
    generator->Dispose();
}
