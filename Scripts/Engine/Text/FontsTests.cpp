/*
 * Checks the script font against engine fonts made in memory, from both ends: scripts asking a
 * wrapper, and the engine announcing a rebuilt glyph texture. The fixture makes the engine objects
 * for a test and destroys them afterwards. The event tests record what ran in one shared list,
 * s_Rebuilt, as a font's address or a small number per handler, so one comparison shows both which
 * handlers ran and in what order. That list outlives a test, so it is cleared before a new
 * expectation is built up.
 */
#include "Scripts/Engine/Text/Fonts.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Text/Font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace FontsTests
{
// Runs while the program's statics are initialised, so the environment is added before the tests
// start; the pointer is there to make that call happen.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using EngineFont = TextRenderingPrivate::Font;
using ScriptFont = OrvexEngine::Font;

// The fonts the callback was called with, by address (compared at once, never dereferenced).
std::vector<std::uintptr_t> s_Rebuilt;

// Owns the script manager and the engine objects of one test, and leaves the static event empty
// for the next.
class ScriptFonts : public ::testing::Test
{
protected:
    // A destructor's body runs before its members are destroyed, so m_Manager is still alive while
    // the engine objects go.
    ~ScriptFonts() override
    {
        // The event is a static and would otherwise carry one test's handlers into the next.
        ScriptFont::textureRebuilt = ScriptFont::TextureRebuiltCallback();
        // Found again by instance ID rather than by pointer: a test may have destroyed an object
        // itself, and its ID then finds nothing.
        for (SInt32 instanceID : m_Made)
            if (Object* object = Object::IDToPointer(instanceID))
                DestroySingleObject(object);
    }

    // Produces an engine object of the class ID and notes it for the destructor. The cast is
    // unchecked, so T must be the class the ID names or a base of it, as with Object for a
    // Material.
    template<typename T>
    T& NewObject(int classID)
    {
        T* object = static_cast<T*>(Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault));
        object->InitializeDefaults();
        m_Made.push_back(object->GetInstanceID());
        return *object;
    }

    // A font set up without loading faces: dynamic ones render nothing in these tests.
    EngineFont& NewFont(bool dynamic, int fontSize)
    {
        EngineFont& font = NewObject<EngineFont>(ClassID(Font));
        // The convert-case value decides what get_dynamic answers: kDynamicFont makes the font
        // dynamic, 0 does not.
        font.SetConvertCase(dynamic ? EngineFont::kDynamicFont : 0);
        font.SetFontSize(fontSize);
        return font;
    }

    static ScriptFont* Wrapper(EngineFont& font) { return static_cast<ScriptFont*>(GetScriptingWrapper(&font)); }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    std::vector<SInt32> m_Made;
};
} // namespace FontsTests
using FontsTests::ScriptFonts;

TEST_F(ScriptFonts, WrappersAnswerFromTheFontAsset)
{
    using namespace FontsTests;
    EngineFont& dynamic = NewFont(true, 14);
    ScriptFont* dynamicWrapper = Wrapper(dynamic);
    ASSERT_NE(nullptr, dynamicWrapper);
    EXPECT_STREQ("Font", ScriptingClassGetName(ScriptingObjectGetClass(dynamicWrapper)));
    EXPECT_TRUE(dynamicWrapper->get_dynamic());
    EXPECT_EQ(14, dynamicWrapper->get_fontSize());
    // No default material was set, so the answer is null and nothing is raised.
    EXPECT_EQ(nullptr, dynamicWrapper->get_material());

    // A character table of one entry, 'a'.
    EngineFont& fixed = NewFont(false, 12);
    TextRenderingPrivate::CharacterInfo a;
    a.index = 'a';
    a.advance = 5.0F;
    fixed.GetCharacterRectsForWriting().push_back(a);
    // The entry was written straight into the table, so the lookup has to be rebuilt before
    // HasCharacter can find it.
    fixed.RebuildCharacterLookup();
    ScriptFont* fixedWrapper = Wrapper(fixed);
    EXPECT_FALSE(fixedWrapper->get_dynamic());
    EXPECT_EQ(12, fixedWrapper->get_fontSize());

    // A dynamic font has every character from the space up, whether a face draws it or not.
    const struct
    {
        // U+001F is the last character below the space (U+0020), so the first two rows mark the
        // edge where a dynamic font starts to answer true. The fixed font answers true for 'a'
        // alone, its one entry.
        char16_t character;
        bool dynamicHas;
        bool fixedHas;
    } cases[] = {{u'\x1f', false, false},
                 {u' ', true, false},
                 {u'a', true, true},
                 {u'b', true, false},
                 {u'\x4e00', true, false}};
    for (const auto& c : cases)
    {
        // Traced as a number, since a control character would not show: a failure at U+001F reads
        // 31.
        SCOPED_TRACE(int(c.character));
        EXPECT_EQ(c.dynamicHas, dynamicWrapper->HasCharacter(c.character));
        EXPECT_EQ(c.fixedHas, fixedWrapper->HasCharacter(c.character));
    }

    // The material's wrapper.
    Object& material = NewObject<Object>(ClassID(Material));
    // The material was produced as a plain Object, so it is handed over by instance ID instead of
    // a typed pointer.
    fixed.SetDefaultMaterial(PPtr<Orvex::Material>::FromInstanceID(material.GetInstanceID()));
    ASSERT_NE(nullptr, fixedWrapper->get_material());
    EXPECT_EQ(GetScriptingWrapper(&material), fixedWrapper->get_material());
}

// Tries two ways of being dead: a wrapper that never had an engine font, and one whose font was
// destroyed while the script still held it. Both must raise for each call in the table.
TEST_F(ScriptFonts, EveryCallOnADeadWrapperRaisesANullReference)
{
    using namespace FontsTests;
    // Made by the script constructor alone: no engine font behind it.
    auto* bare = static_cast<ScriptFont*>(Kestro::Object::New(Kestro::ClassOf<ScriptFont*>()));
    bare->Ctor();
    EngineFont& gone = NewFont(true, 16);
    ScriptFont* destroyed = Wrapper(gone);
    DestroySingleObject(&gone);

    const std::pair<const char*, std::function<void(ScriptFont*)>> calls[] = {
        {"material", [](ScriptFont* f) { f->get_material(); }},
        {"HasCharacter", [](ScriptFont* f) { f->HasCharacter(u'a'); }},
        {"dynamic", [](ScriptFont* f) { f->get_dynamic(); }},
        {"fontSize", [](ScriptFont* f) { f->get_fontSize(); }},
    };
    for (ScriptFont* wrapper : {bare, destroyed})
        for (const auto& [name, call] : calls)
        {
            // The init-capture is needed because C++17 does not let a lambda capture a structured
            // binding such as call directly.
            Kestro::Exception* raised = Kestro::CatchExceptions([&, &call = call] { call(wrapper); });
            ASSERT_NE(nullptr, raised) << name;
            EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>())) << name;
        }
}

TEST_F(ScriptFonts, ARebuiltTextureIsAnnouncedToScriptsThatHaveSeenTheFont)
{
    using namespace FontsTests;
    EngineFont& seen = NewFont(true, 16);
    EngineFont& unseen = NewFont(true, 16);
    ScriptFont* wrapper = Wrapper(seen);

    // Without a callback nothing is called, and nothing raised.
    s_Rebuilt.clear();
    seen.NotifyScriptsTextureRebuilt();

    ScriptFont::textureRebuilt = ScriptFont::TextureRebuiltCallback::New(
        [](ScriptFont* font) { s_Rebuilt.push_back(reinterpret_cast<std::uintptr_t>(font)); });
    seen.NotifyScriptsTextureRebuilt();
    // This font has no wrapper, so only the call before it reaches the handler and one address is
    // expected.
    unseen.NotifyScriptsTextureRebuilt();
    EXPECT_EQ(std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(wrapper)}, s_Rebuilt);
    // The font the scripts never saw was not given a wrapper for it.
    EXPECT_EQ(nullptr, unseen.GetCachedScriptingObject());

    // The font's own callback (1) runs after the static one; a null font raises after the static
    // one ran with it (0).
    s_Rebuilt.clear();
    wrapper->m_FontTextureRebuildCallback = ScriptFont::FontTextureRebuildCallback::New([] { s_Rebuilt.push_back(1); });
    seen.NotifyScriptsTextureRebuilt();
    EXPECT_EQ((std::vector<std::uintptr_t>{reinterpret_cast<std::uintptr_t>(wrapper), 1}), s_Rebuilt);
    s_Rebuilt.clear();
    // The static handler set above is still in place and records the null font as 0 before the
    // exception is raised.
    Kestro::Exception* raised = Kestro::CatchExceptions([] { ScriptFont::InvokeTextureRebuilt_Internal(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::NullReferenceException*>()));
    EXPECT_EQ(std::vector<std::uintptr_t>{0}, s_Rebuilt);
}

TEST_F(ScriptFonts, RebuildHandlersRunInOrderAfterTheCallbackAndLeaveWhenRemoved)
{
    using namespace FontsTests;
    EngineFont& font = NewFont(true, 16);
    ScriptFont* wrapper = Wrapper(font);
    const auto address = reinterpret_cast<std::uintptr_t>(wrapper);
    s_Rebuilt.clear();
    ScriptFont::textureRebuilt = ScriptFont::TextureRebuiltCallback::New([](ScriptFont*) { s_Rebuilt.push_back(0); });
    // Two delegates of one capture-free lambda count as one handler when removing.
    auto first = [](ScriptFont* f) { s_Rebuilt.push_back(reinterpret_cast<std::uintptr_t>(f)); };
    auto second = [](ScriptFont*) { s_Rebuilt.push_back(2); };
    // Adding combines with the delegate assigned directly above, so the order is 0, the address,
    // 2.
    ScriptFont::add_textureRebuilt(ScriptFont::TextureRebuiltCallback::New(first));
    ScriptFont::add_textureRebuilt(ScriptFont::TextureRebuiltCallback::New(second));
    font.NotifyScriptsTextureRebuilt();
    EXPECT_EQ((std::vector<std::uintptr_t>{0, address, 2}), s_Rebuilt);

    s_Rebuilt.clear();
    // The delegate passed here is a new one, yet equal to the one added, so the first call takes
    // that out. The second finds no match and changes nothing: {0, address, 2} becomes {0, 2}.
    ScriptFont::remove_textureRebuilt(ScriptFont::TextureRebuiltCallback::New(first));
    ScriptFont::remove_textureRebuilt(ScriptFont::TextureRebuiltCallback::New(first));
    font.NotifyScriptsTextureRebuilt();
    EXPECT_EQ((std::vector<std::uintptr_t>{0, 2}), s_Rebuilt);
    ScriptFont::remove_textureRebuilt(ScriptFont::TextureRebuiltCallback::New(second));
    EXPECT_EQ(1, ScriptFont::textureRebuilt.GetInvocationCount()); // the first handler, set directly
    s_Rebuilt.clear();
    font.NotifyScriptsTextureRebuilt();
    EXPECT_EQ(std::vector<std::uintptr_t>{0}, s_Rebuilt);

    // A handler that adds another while the event runs is heard from the next rebuild on.
    s_Rebuilt.clear();
    ScriptFont::textureRebuilt = ScriptFont::TextureRebuiltCallback();
    // The run in progress keeps the delegate it started with, while adding stores a new
    // combination in textureRebuilt. The first rebuild therefore records 3 alone and the second 3,
    // 4. Each run adds one more handler, so a third would record 3, 4, 4.
    ScriptFont::add_textureRebuilt(ScriptFont::TextureRebuiltCallback::New([](ScriptFont*) {
        s_Rebuilt.push_back(3);
        ScriptFont::add_textureRebuilt(
            ScriptFont::TextureRebuiltCallback::New([](ScriptFont*) { s_Rebuilt.push_back(4); }));
    }));
    font.NotifyScriptsTextureRebuilt();
    EXPECT_EQ(std::vector<std::uintptr_t>{3}, s_Rebuilt);
    s_Rebuilt.clear();
    font.NotifyScriptsTextureRebuilt();
    EXPECT_EQ((std::vector<std::uintptr_t>{3, 4}), s_Rebuilt);
}
