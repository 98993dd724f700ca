// The text module: what its start registers and its stop withdraws, device resets rebuilding the
// dynamic fonts, and measuring how many characters fit a width.
#include "Runtime/Text/TextRenderingModule.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/Text/Testing/FontTestSupport.h"

namespace TextRenderingModuleTestsDetail
{
// Added during static initialisation, before the test runner starts, so the environment is in
// place when the first test runs.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

using TextRenderingPrivate::Font;

struct TextRenderingModuleTest : FontTest
{};
} // namespace TextRenderingModuleTestsDetail
using TextRenderingModuleTestsDetail::TextRenderingModuleTest;

TEST_F(TextRenderingModuleTest, StartPublishesTheModuleAndItsRegistrationsAndStopWithdrawsThem)
{
    GfxDeviceCallbacks& device = GetGfxDeviceCallbacks();
    // The counts are read before the start and compared as differences, so callbacks registered
    // elsewhere do not disturb the checks.
    const UInt32 beforeReload = device.beforeResourcesReload.GetCount();
    const UInt32 afterTextures = device.afterTexturesReloaded.GetCount();
    const UInt32 sceneLoads = GetGlobalCallbacks().didLoadScene.GetCount();
    // A module still published at this point would make the checks after the start meaningless, so
    // the test ends here in that case.
    ASSERT_EQ(nullptr, GetITextRendering());

    CreateTextRenderingModule();
    EXPECT_NE(nullptr, GetITextRendering());
    EXPECT_EQ(&ExpireGeneratedTexts, GetPlayerLoopCallbacks().textRenderingUpdate);
    EXPECT_EQ(beforeReload + 1, device.beforeResourcesReload.GetCount());
    EXPECT_EQ(afterTextures + 1, device.afterTexturesReloaded.GetCount());
    EXPECT_EQ(sceneLoads + 1, GetGlobalCallbacks().didLoadScene.GetCount());

    DestroyTextRenderingModule();
    EXPECT_EQ(nullptr, GetITextRendering());
    EXPECT_EQ(nullptr, GetPlayerLoopCallbacks().textRenderingUpdate);
    EXPECT_EQ(beforeReload, device.beforeResourcesReload.GetCount());
    EXPECT_EQ(afterTextures, device.afterTexturesReloaded.GetCount());
    EXPECT_EQ(sceneLoads, GetGlobalCallbacks().didLoadScene.GetCount());
}

TEST_F(TextRenderingModuleTest, ADeviceResetRendersEveryDynamicFontAgain)
{
    using namespace TextRenderingModuleTestsDetail;
    Font& font = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {"Orvex Test Sans"});
    const UInt16 codes[] = {'A', 'B'};
    ASSERT_TRUE(font.RequestCharacters(codes, 2, 0, 1.0F, 0, nullptr));
    ASSERT_EQ(2u, font.GetCharacterRects().size());
    CreateTextRenderingModule();
    // Drops the uploads recorded while the characters were first rendered, so the single upload
    // expected below comes from the reset.
    device.subUploads.clear();
    ReloadDeviceResources(kReloadTextures);
    // Stopping before the checks keeps the callbacks balanced: a failed ASSERT leaves the test at
    // once and would otherwise skip this call.
    DestroyTextRenderingModule();
    // The characters are gone, the texture is empty again: the next request renders them afresh.
    EXPECT_TRUE(font.GetCharacterRects().empty());
    ASSERT_EQ(1u, device.subUploads.size());
    EXPECT_EQ(256, device.subUploads[0].width);
    EXPECT_EQ(256, device.subUploads[0].height);
    EXPECT_FALSE(font.TouchCharacter('A', 0, 0));
}

TEST_F(TextRenderingModuleTest, CountsTheCharactersThatFitAWidth)
{
    using namespace TextRenderingModuleTestsDetail;
    // Advances at size 16: A 22, B 12, C 6; 'Z' has no glyph.
    const struct
    {
        const char* text;
        float width;
        int fitting;
    } cases[] = {
        {"ABC", 0.0F, 0},    {"ABC", 40.0F, 3}, {"ABC", 39.0F, 2}, {"CA", 27.0F, 1},
        {"AZB", 100.0F, -1}, {"", 10.0F, 0},    {"ZA", 0.0F, -1},
    };
    Font& font = NewDynamicFont(TestFontPath("OrvexTestSans.ttf"), {"Orvex Test Sans"});
    // A module on the stack is enough, because measuring works on its arguments alone and needs
    // neither the start nor the published pointer.
    TextRenderingModule module;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.width));
        const std::string text = c.text;
        // Each char becomes one 16-bit code, which is right for the plain ASCII texts in the
        // table.
        const std::vector<UInt16> codes(text.begin(), text.end());
        // Size and style are passed as 0, and the expected counts follow from the size 16 advances
        // above. For CA at 27, C takes 6 and A brings the total to 28, so 1 fits. For ZA the
        // missing glyph gives -1 before the zero width is ever compared.
        EXPECT_EQ(c.fitting, module.CountCharactersFittingWidth(font, codes.data(), int(codes.size()), c.width, 0, 0));
    }
}
