/*
 * Checks the settings record (defaults, zeroed state, size repair after loading) and the way
 * FontRebuildWatcher files elements under their fonts. The watcher is driven with a small element
 * type that is registered here and writes its name to s_Told when it is notified, so a test can
 * compare both who was told and in which order. The fixture empties that list before each test,
 * and a test that fires several rebuilds clears it in between.
 */
#include "Scripts/UI/Core/FontRebuildWatcher.h"
#include "Scripts/UI/Core/TextFontSettings.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Scripts/UI/EventSystems/UIImage.h"
#include "Scripts/UI/Testing/UITextSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TextFontSettingsTests
{
// Initialised with the program's other globals, so the environment is registered before any test
// runs.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Font;
using OrvexEngine::UI::FontRebuildWatcher;
using OrvexEngine::UI::TextFontSettings;

// Which watched element heard of a rebuilt texture, in order.
std::vector<std::string> s_Told;

// A text element as the watcher sees one: a font and the call it makes.
struct WatchedText : Kestro::Object
{
    Font* m_Font;
    Kestro::String* m_Name;
    // Text has this call and the next under the same names, which is why either type can be handed
    // to the watcher.
    Font* get_font() { return m_Font; }
    void FontTextureChanged() { s_Told.push_back(m_Name->ToUTF8()); }

    // Creating an element does not watch it; each test calls Watch itself, where a Text would do
    // so through being enabled or given a font.
    static WatchedText* New(const char* name, Font* font)
    {
        auto* text = static_cast<WatchedText*>(Kestro::Object::New(Kestro::ClassOf<WatchedText*>()));
        text->m_Name = Kestro::String::New(name);
        text->m_Font = font;
        return text;
    }
};

class FontSettings : public ::testing::Test
{
protected:
    void SetUp() override { s_Told.clear(); }
    // Declared before the fonts, so it is destroyed after them: members go in reverse order. The
    // image list has to include the test image, because WatchedText is registered there.
    MonoTest::ScopedMonoManager m_Manager{
        {"OrvexEngine.dll", OrvexEngine::EventSystems::kUIImage, MonoTest::kTestImage}};
    UITextSupport::TestFonts m_Fonts;
};
} // namespace TextFontSettingsTests

// Without this registration ClassOf<WatchedText*>() would have no class to give to Object::New.
KESTRO_CLASS(TextFontSettingsTests::WatchedText, Kestro::Object, MonoTest::kTestImage, "UITestScripts", "WatchedText")
{
    c.Field("m_Font", &TextFontSettingsTests::WatchedText::m_Font);
    c.Field("m_Name", &TextFontSettingsTests::WatchedText::m_Name);
}

using TextFontSettingsTests::FontSettings;

TEST_F(FontSettings, DefaultsAndThePlainRecordDiffer)
{
    using namespace TextFontSettingsTests;
    TextFontSettings* defaults = TextFontSettings::get_defaultSettings();
    EXPECT_EQ(nullptr, defaults->get_font());
    EXPECT_EQ(14, defaults->get_fontSize());
    EXPECT_EQ(10, defaults->get_minSize());
    EXPECT_EQ(40, defaults->get_maxSize());
    EXPECT_TRUE(defaults->get_richText());
    EXPECT_FALSE(defaults->get_bestFit());
    EXPECT_FALSE(defaults->get_geometryAlignment());
    EXPECT_EQ(OrvexEngine::TextAnchor::UpperLeft, defaults->get_alignment());
    EXPECT_EQ(1.0F, defaults->get_lineSpacing());

    // The constructor's body is empty, so the zeros checked below come from the allocation. Such a
    // record has size 0 and line spacing 0, where the defaults have 14 and 1.
    auto* plain = static_cast<TextFontSettings*>(Kestro::Object::New(Kestro::ClassOf<TextFontSettings*>()));
    plain->Ctor();
    EXPECT_EQ(0, plain->get_fontSize());
    EXPECT_FALSE(plain->get_richText());
    EXPECT_EQ(0.0F, plain->get_lineSpacing());
}

TEST_F(FontSettings, LoadingBringsTheSizesIntoOrder)
{
    using namespace TextFontSettingsTests;
    // In the third case the size -3 becomes 0, which leaves the minimum only the range 0..0, so 5
    // turns into 0; the maximum may lie in 0..300 and keeps its 5.
    const struct
    {
        int size, min, max;
        int wantSize, wantMin, wantMax;
    } cases[] = {
        {500, 600, 10, 300, 300, 300}, // size first, then the limits follow it
        {12, -4, 8, 12, 0, 12},
        {-3, 5, 5, 0, 0, 5},
        {20, 10, 40, 20, 10, 40}, // already in order
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.size << " " << c.min << " " << c.max);
        TextFontSettings* settings = TextFontSettings::get_defaultSettings();
        settings->set_fontSize(c.size);
        settings->set_minSize(c.min);
        settings->set_maxSize(c.max);
        // Called to show that storing repairs nothing: the size is still the one set.
        settings->OnBeforeSerialize();
        EXPECT_EQ(c.size, settings->get_fontSize());
        settings->OnAfterDeserialize();
        EXPECT_EQ(c.wantSize, settings->get_fontSize());
        EXPECT_EQ(c.wantMin, settings->get_minSize());
        EXPECT_EQ(c.wantMax, settings->get_maxSize());
    }
}

TEST_F(FontSettings, TheWatcherListensExactlyWhileItWatchesAFont)
{
    using namespace TextFontSettingsTests;
    Font* shared = m_Fonts.Make(true, 16);
    Font* other = m_Fonts.Make(true, 16);
    WatchedText* a = WatchedText::New("a", shared);
    WatchedText* b = WatchedText::New("b", shared);
    WatchedText* c = WatchedText::New("c", other);
    WatchedText* none = WatchedText::New("none", nullptr);
    // Its Font object comes straight from the allocator with no engine font made for it, and the
    // watcher treats it like no font at all.
    WatchedText* dead = WatchedText::New("dead", static_cast<Font*>(Kestro::Object::New(Kestro::ClassOf<Font*>())));

    FontRebuildWatcher::Watch(none);
    FontRebuildWatcher::Watch(dead);
    EXPECT_EQ(0, FontRebuildWatcher::WatchedFontCount());
    EXPECT_FALSE(FontRebuildWatcher::IsListening());

    FontRebuildWatcher::Watch(a);
    FontRebuildWatcher::Watch(b);
    FontRebuildWatcher::Watch(a); // kept once
    FontRebuildWatcher::Watch(c);
    EXPECT_EQ(2, FontRebuildWatcher::WatchedFontCount());
    EXPECT_EQ(2, FontRebuildWatcher::WatchedCount(shared));
    EXPECT_EQ(1, Font::textureRebuilt.GetInvocationCount()); // subscribed once

    // Only the rebuilt font's elements hear it, in the order they came.
    Font::InvokeTextureRebuilt_Internal(shared);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), s_Told);
    s_Told.clear();
    // The watcher is still subscribed and hears this event too, but has no elements under that
    // font to tell.
    Font* unwatched = m_Fonts.Make(true, 12);
    Font::InvokeTextureRebuilt_Internal(unwatched);
    EXPECT_TRUE(s_Told.empty());

    // Unwatching what was never watched changes nothing; the last element of the last font
    // ends the subscription.
    FontRebuildWatcher::Unwatch(none);
    FontRebuildWatcher::Unwatch(WatchedText::New("stranger", unwatched));
    FontRebuildWatcher::Unwatch(a);
    FontRebuildWatcher::Unwatch(b);
    // Removing a and b emptied the first font's list, and the font went with it; c alone keeps the
    // subscription alive.
    EXPECT_EQ(1, FontRebuildWatcher::WatchedFontCount());
    EXPECT_TRUE(FontRebuildWatcher::IsListening());
    FontRebuildWatcher::Unwatch(c);
    EXPECT_EQ(0, FontRebuildWatcher::WatchedFontCount());
    EXPECT_FALSE(FontRebuildWatcher::IsListening());
    Font::InvokeTextureRebuilt_Internal(shared);
    EXPECT_TRUE(s_Told.empty());
}
