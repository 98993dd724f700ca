// The script-facing text generator over its engine record: a layout copied into script lists as
// raw records, the counts of a layout that is not valid, and the errors of null lists and disposed
// generators.
#include "Scripts/Engine/Text/TextGenerator.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Text/Font.h"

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
