/*
 * Checks the equality of sprite records, with missing and destroyed sprites among them, and that a
 * stencil request by id alone yields no material and adds no cache entry.
 */
#include "Scripts/UI/Core/StateSprites.h"

#include "Scripts/UI/Core/Masking.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Scripts/UI/Testing/UITextSupport.h"

#include <gtest/gtest.h>

namespace StateSpritesTests
{
// Initialising this static adds the environment before the tests start running.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

class SpriteRecords : public UIFrameTest
{
protected:
    UITextSupport::TestFonts m_Assets;
};
} // namespace StateSpritesTests
using StateSpritesTests::SpriteRecords;

TEST_F(SpriteRecords, RecordsAreEqualWhenTheirThreeSpritesAre)
{
    using OrvexEngine::UI::StateSprites;
    OrvexEngine::Sprite* a = m_Assets.MakeSprite("a");
    OrvexEngine::Sprite* b = m_Assets.MakeSprite("b");
    OrvexEngine::Sprite* c = m_Assets.MakeSprite("c");
    // No constructor runs and no engine object is attached, so this is a non-null pointer that
    // still compares as none.
    auto* dead = static_cast<OrvexEngine::Sprite*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::Sprite*>()));
    StateSprites full{};
    full.set_highlightedSprite(a);
    full.set_pressedSprite(b);
    full.set_disabledSprite(c);
    EXPECT_EQ(b, full.get_pressedSprite());

    const struct
    {
        const char* what;
        StateSprites other;
        bool equal;
    } cases[] = {
        {"the same three", StateSprites{a, b, c}, true},
        {"another pressed sprite", StateSprites{a, a, c}, false},
        {"one missing", StateSprites{a, b, nullptr}, false},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.what);
        // The copy is needed because Equals is not const and the table entries are.
        StateSprites other = test.other;
        // Both directions are checked, so equality must not depend on which record is asked.
        EXPECT_EQ(test.equal, full.Equals(other));
        EXPECT_EQ(test.equal, other.Equals(full));
    }
    // Missing and destroyed sprites are all none.
    StateSprites empty{};
    EXPECT_TRUE(empty.Equals(StateSprites{}));
    EXPECT_TRUE(empty.Equals(StateSprites{dead, nullptr, dead}));
}

TEST_F(SpriteRecords, TheOldStencilRequestByIdAloneGivesNoMaterial)
{
    using OrvexEngine::UI::StencilMaterialCache;
    auto* material =
        static_cast<OrvexEngine::Material*>(Kestro::Object::New(Kestro::ClassOf<OrvexEngine::Material*>()));
    // The cache is static and may hold entries from elsewhere, so the test compares counts before
    // and after rather than expecting zero.
    const std::int32_t entries = StencilMaterialCache::Entries().Count();
    EXPECT_EQ(nullptr, StencilMaterialCache::Acquire(material, 1));
    EXPECT_EQ(entries, StencilMaterialCache::Entries().Count());
}
