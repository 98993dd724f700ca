// Style drawing on the OpenGL ES device (Mesa, headless): a repaint delivered to a behaviour draws
// through the clip stack's projection, the GUI clip materials of the project's shaders (loaded as
// the built-in resources they are) and the GUI textures into a render texture, which is read back.
// Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/GUIStyleDrawing.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Rendering/GUIDrawRecording.h"
#include "Runtime/Rendering/GUITexture.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/GeneratedTextCache.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/Texture2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

namespace GUIDrawingOnDeviceTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

constexpr int kWidth = 128;
constexpr int kHeight = 32;

void FillWhite(UInt8* texel, int, int, int, int)
{
    texel[0] = texel[1] = texel[2] = texel[3] = 255;
}

class GUIDrawingOnDevice : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        if (IsSkipped())
            return;
        MakeGLESDevice(3);
        UseDefaultBackBuffer();
        // Under the instance IDs the built-in resource table reserved for them.
        for (const char* name :
             {"Internal-GUITexture.shader", "Internal-GUITextureClip.shader", "Internal-GUITextureClipText.shader"})
        {
            const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), name);
            ASSERT_NE(0, id) << name;
            m_Shaders[name] = LoadPackedShaderSource(ReadProjectShaderSource(name), id);
            ASSERT_NE(nullptr, m_Shaders[name]) << name;
        }
        IMGUIModuleStart();
        // The white texture of carets and selections.
        InitializeBuiltinTextures();
        m_White = BuildBuiltinTexture2D("test white", 4, 4, kTexFormatRGBA32, &FillWhite, 0, false);
        m_Target = static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Target->InitializeDefaults();
        m_Target->SetWidth(kWidth);
        m_Target->SetHeight(kHeight);
        m_Target->PostLoad(kPostLoadCreatedFromCode);
        ASSERT_TRUE(RenderTexture::BindTarget(m_Target));
        Device().Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            m_Behaviour.reset();
            IMGUIModuleShutdown();
            CleanupGUIStyleDrawing();
            CleanupBuiltinTextures();
            DestroySingleObject(m_Target);
            DestroySingleObject(m_White);
            for (auto& entry : m_Shaders)
                DestroySingleObject(entry.second);
            m_Shaders.clear();
        }
        GfxDeviceGLESTest::TearDown();
    }

    bool IsSkipped() const { return ::testing::Test::IsSkipped(); }

    // Repaints display 0 with the body as the only behaviour's OnGUI (called for the repaint only,
    // not for the layout event before it); the pointer at the position.
    void Repaint(FakeGUIBehaviour::Body body, Vector2f pointer = Vector2f(-100, -100))
    {
        FakeGUIBehaviour::Body onRepaint = [body](GUIState& state) {
            if (state.event->type == InputEvent::kRepaint)
                body(state);
        };
        m_Behaviour = std::make_unique<FakeGUIBehaviour>("painter", std::move(onRepaint), true);
        std::vector<std::string> log;
        m_Behaviour->log = &log;
        GetGUIManager().AddGUIObject(m_Behaviour->node);
        InputEvent event(0);
        event.type = InputEvent::kRepaint;
        event.mousePosition = pointer;
        GetGUIManager().DeliverEvent(event, false);
        m_Behaviour.reset();
    }

    // The target's pixels, top row first (GUI coordinates run down).
    std::vector<UInt8> ReadTopDown()
    {
        std::vector<UInt8> bottomUp(size_t(kWidth) * kHeight * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kWidth, kHeight, bottomUp.data()));
        std::vector<UInt8> topDown(bottomUp.size());
        for (int row = 0; row < kHeight; ++row)
            std::copy_n(&bottomUp[size_t(kHeight - 1 - row) * kWidth * 4], kWidth * 4,
                        &topDown[size_t(row) * kWidth * 4]);
        return topDown;
    }

    // Black, with the rect (GUI coordinates) in the grey level (and alpha: blending writes it too).
    static std::vector<UInt8> Expected(const Rectf& rect, UInt8 level, UInt8 alpha = 255)
    {
        std::vector<UInt8> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
            {
                const bool inside = x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;
                const UInt8 v = inside ? level : 0;
                pixels.insert(pixels.end(), {v, v, v, inside ? alpha : UInt8(255)});
            }
        return pixels;
    }

    GUIStyle WhiteStyle()
    {
        GUIStyle style;
        style.GetState(kGUIStyleNormal).background =
            PPtr<GUIStyleBackgroundClass>::FromInstanceID(m_White->GetInstanceID());
        return style;
    }

    std::map<std::string, Shader*> m_Shaders;
    Texture2D* m_White = nullptr;
    RenderTexture* m_Target = nullptr;
    std::unique_ptr<FakeGUIBehaviour> m_Behaviour;
};
} // namespace GUIDrawingOnDeviceTestsDetail
using GUIDrawingOnDeviceTestsDetail::GUIDrawingOnDevice;

TEST_F(GUIDrawingOnDevice, AFixedWidthStyleDrawsItsBackgroundThatWideWhateverTheRect)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    GUIStyle style = WhiteStyle();
    style.fixedWidth = 100;
    Repaint([&](GUIState& state) {
        style.DrawState(state, Rectf(10, 5, 20, 10), NativeGUIContent(), false, false, false, false);
    });
    EXPECT_TRUE(ImagesMatch(ReadTopDown(), Expected(Rectf(10, 5, 100, 10), 255), kWidth, kHeight,
                            ImageTolerance{0, 0.0}, "gui-fixed-width"));
}

TEST_F(GUIDrawingOnDevice, ADisabledGUIDrawsTheNormalBackgroundAtHalfAlphaEvenWhenHovered)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    GUIStyle style = WhiteStyle();
    // A hover background that must not be chosen while disabled.
    style.GetState(kGUIStyleHover).background = style.GetState(kGUIStyleNormal).background;
    Repaint(
        [&](GUIState& state) {
            state.enabled = 0;
            style.DrawState(state, Rectf(0, 0, 40, 20), NativeGUIContent(), true, false, false, false);
        },
        Vector2f(5, 5));
    EXPECT_TRUE(ImagesMatch(ReadTopDown(), Expected(Rectf(0, 0, 40, 20), 128, 191), kWidth, kHeight,
                            ImageTolerance{1, 0.0}, "gui-disabled-half-alpha"));
}

TEST_F(GUIDrawingOnDevice, WhatADrawLeavesOutsideItsGroupIsClippedAway)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    GUIStyle style = WhiteStyle();
    Repaint([&](GUIState& state) {
        state.clipStack.Push(*state.event, Rectf(20, 4, 30, 20), Vector2f(), Vector2f(), false);
        // In the group's coordinates: starts 10 points left of it and runs far past its right.
        style.DrawState(state, Rectf(-10, 0, 100, 30), NativeGUIContent(), false, false, false, false);
        state.clipStack.Pop(*state.event);
    });
    EXPECT_TRUE(ImagesMatch(ReadTopDown(), Expected(Rectf(20, 4, 30, 20), 255), kWidth, kHeight, ImageTolerance{0, 0.0},
                            "gui-group-clip"));
}

TEST_F(GUIDrawingOnDevice, TheGUIMaterialsAreMaterialsOfTheBuiltinShadersMadeOnceAndAgainWhenDestroyed)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    const struct
    {
        Orvex::Material* (*get)();
        const char* shader;
    } cases[] = {
        {&GetGUIClipMaterial, "Internal-GUITextureClip.shader"},
        {&GetGUIClipTextMaterial, "Internal-GUITextureClipText.shader"},
        {&GetDefaultGUITextureMaterial, "Internal-GUITexture.shader"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shader);
        Orvex::Material* material = c.get();
        ASSERT_NE(nullptr, material);
        EXPECT_EQ(m_Shaders[c.shader], material->GetShader());
        EXPECT_EQ(UInt32(kHideFlagsDroppedComponent), material->GetHideFlags());
        EXPECT_EQ(material, c.get());
        // Something else destroys it (a clean-up of every object): the next use makes a new one.
        DestroySingleObject(material);
        Orvex::Material* again = c.get();
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(m_Shaders[c.shader], again->GetShader());
    }
}

TEST_F(GUIDrawingOnDevice, ABackgroundIsTheClipMaterialsTextureAndTheDefaultMaterialDoesNotClip)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    GUIStyle style = WhiteStyle();
    static const FastPropertyName kMainTex("_MainTex");
    Repaint([&](GUIState& state) {
        state.clipStack.Push(*state.event, Rectf(20, 4, 30, 20), Vector2f(), Vector2f(), false);
        style.DrawState(state, Rectf(0, 0, 10, 10), NativeGUIContent(), false, false, false, false);
        // Without a material the texture shader draws, which knows nothing of the group's clip.
        DrawGUITextureSimple(Rectf(-10, 12, 100, 4), m_White, ColorRGBA32(255, 255, 255, 255), nullptr);
        state.clipStack.Pop(*state.event);
    });
    ASSERT_NE(nullptr, GetGUIClipMaterial());
    EXPECT_EQ(m_White, GetGUIClipMaterial()->GetTexture(kMainTex.GetID()));
    std::vector<UInt8> expected = Expected(Rectf(20, 4, 10, 10), 255);
    const std::vector<UInt8> unclipped = Expected(Rectf(10, 16, 100, 4), 255);
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = std::max(expected[i], unclipped[i]);
    EXPECT_TRUE(ImagesMatch(ReadTopDown(), expected, kWidth, kHeight, ImageTolerance{0, 0.0},
                            "gui-default-material-unclipped"));
}

namespace GUIDrawingOnDeviceTestsDetail
{
// Labels of the test font ('B' is a filled 10 x 12 rectangle at 16 pixels per em) through the text
// module and the clip text material.
class GUITextOnDevice : public GUIDrawingOnDevice
{
protected:
    void SetUp() override
    {
        GUIDrawingOnDevice::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CreateTextRenderingModule();
        m_Font = static_cast<TextRenderingPrivate::Font*>(
            Object::Produce(TextRenderingPrivate::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_Font->InitializeDefaults();
        m_Font->SetConvertCase(TextRenderingPrivate::Font::kDynamicFont);
        m_Font->SetFontSize(16);
        m_Font->GetFontNames().emplace_back("Orvex Test Sans");
        std::string bytes;
        ASSERT_TRUE(ReadStringFromFile(&bytes, std::string(ORVEX_TEXT_TEST_DATA) + "/OrvexTestSans.ttf"));
        m_Font->SetFontData(reinterpret_cast<const UInt8*>(bytes.data()), bytes.size());
        m_FontTexture =
            static_cast<Texture2D*>(Object::Produce(Texture2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        m_FontTexture->InitializeDefaults();
        m_Font->SetTexture(m_FontTexture);
        m_Font->PostLoad(kPostLoadCreatedFromCode);
        m_FontTexture->SetFilterMode(kTexFilterNearest);
    }
    void TearDown() override
    {
        if (m_Font != nullptr)
        {
            DestroyTextRenderingModule();
            DestroySingleObject(m_Font);
            DestroySingleObject(m_FontTexture);
        }
        GUIDrawingOnDevice::TearDown();
    }

    // White text, upper left, no padding, the test font.
    GUIStyle TextStyle(int clipping)
    {
        GUIStyle style;
        style.GetState(kGUIStyleNormal).textColor = ColorRGBA(1, 1, 1, 1);
        style.font = PPtr<GUIStyleFontClass>::FromInstanceID(m_Font->GetInstanceID());
        style.textClipping = clipping;
        return style;
    }

    // The columns of the image's top-down rows that hold any lit pixel.
    static int RightmostLitColumn(const std::vector<UInt8>& pixels)
    {
        int rightmost = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixels[(size_t(y) * kWidth + size_t(x)) * 4] > 128)
                    rightmost = std::max(rightmost, x);
        return rightmost;
    }

    TextRenderingPrivate::Font* m_Font = nullptr;
    Texture2D* m_FontTexture = nullptr;
};
} // namespace GUIDrawingOnDeviceTestsDetail
using GUIDrawingOnDeviceTestsDetail::GUITextOnDevice;

TEST_F(GUITextOnDevice, ALabelDrawsItsGlyphsAndAClippingStyleCutsThemAtItsRect)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    const NativeGUIContent content("BBBB");
    for (const int clipping : {0, 1})
    {
        SCOPED_TRACE(clipping);
        GUIStyle style = TextStyle(clipping);
        Device().Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        Repaint([&](GUIState& state) { DoGUILabel(state, Rectf(4, 4, 25, 20), content, style); });
        const std::vector<UInt8> pixels = ReadTopDown();
        const int rightmost = RightmostLitColumn(pixels);
        // Four glyphs run past the rect's right edge (x 29) unless the style clips them there.
        if (clipping == 0)
            EXPECT_GT(rightmost, 40);
        else
            EXPECT_EQ(28, rightmost);
        // The first glyph starts at the rect's left edge and is lit.
        EXPECT_GT(pixels[(size_t(10) * kWidth + size_t(6)) * 4], 128);
    }
    // The text material samples the font's texture in white: the glyph vertices carry the colour.
    static const FastPropertyName kMainTex("_MainTex");
    static const FastPropertyName kColor("_Color");
    Orvex::Material* material = GetGUIClipTextMaterial();
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(m_Font->GetFontMainTexture(), material->GetTexture(kMainTex.GetID()));
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), material->GetColor(kColor.GetID()));
}

TEST_F(GUITextOnDevice, TextIsMeasuredWithTheStylesFontAndPadding)
{
    GUIStyle style = TextStyle(0);
    style.padding = RectOffset{2, 3, 4, 5};
    const NativeGUIContent content("BB");
    const Vector2f size = style.CalcSize(GetGUIState(0), content, Vector2f());
    GeneratedText* text = style.RequestMeasuringText(GetGUIState(0), Rectf(), content);
    ASSERT_NE(nullptr, text);
    // Two 10-pixel glyphs and their advance; the padding around them.
    EXPECT_GE(text->m_TextRect.width, 20.0F);
    EXPECT_FLOAT_EQ(text->m_TextRect.width + 5.0F, size.x);
    EXPECT_FLOAT_EQ(text->m_TextRect.height + 9.0F, size.y);
    // Texts are laid out plain unless the style asks for markup.
    EXPECT_FALSE(text->m_RichText);
}

TEST_F(GUITextOnDevice, SelectionsCoverTheirLinesAndTheCaretAtTheEndStepsBack)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    // Three lines of two glyphs at a size that fits them into the target; the glyphs themselves are
    // transparent, so only the selection shows.
    const NativeGUIContent content("BB\nBB\nBB");
    GUIStyle style = TextStyle(0);
    style.fontSize = 8;
    style.GetState(kGUIStyleNormal).textColor = ColorRGBA(0, 0, 0, 0);
    const Rectf rect(4, 1, 60, 30);
    const struct
    {
        int first, last;
        int rects; // how many the selection or caret is made of
    } cases[] = {
        {1, 7, 3}, // the rest of the first line, the whole second, the start of the third
        {7, 1, 3}, // the same, selected backwards
        {1, 6, 2}, // ends exactly where the third line starts
        {4, 4, 1}, // a caret inside the text
        {8, 8, 1}, // a caret after the last character, one point further left
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.first << " to " << c.last);
        Device().Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        std::vector<Rectf> expected;
        Repaint([&](GUIState& state) {
            const float line = style.GetLineHeight();
            const Vector2f a = style.GetCursorPixelPosition(state, rect, content, std::min(c.first, c.last));
            const Vector2f b = style.GetCursorPixelPosition(state, rect, content, std::max(c.first, c.last));
            ASSERT_GT(line, 0.0F);
            if (c.first == c.last)
                expected.push_back(Rectf(c.first == 8 ? b.x - 1 : b.x, b.y, 1, line));
            else
            {
                // The selection ends on the third line.
                ASSERT_GT(b.y, a.y + line);
                expected.push_back(Rectf(a.x, a.y, rect.x + rect.width - a.x, line));
                expected.push_back(Rectf(rect.x, a.y + line, rect.width, b.y - a.y - line));
                if (c.rects == 3)
                    expected.push_back(Rectf(rect.x, b.y, b.x - rect.x + 1, line));
                else
                    EXPECT_FLOAT_EQ(rect.x, b.x);
            }
            style.DrawWithTextSelection(state, rect, content, false, false, false, true, false, c.first, c.last,
                                        ColorRGBA(1, 1, 1, 1), ColorRGBA(1, 1, 1, 1));
        });
        ASSERT_EQ(size_t(c.rects), expected.size());
        std::vector<UInt8> pixels(size_t(kWidth) * kHeight * 4, 0);
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        for (const Rectf& r : expected)
        {
            const std::vector<UInt8> one = Expected(Rectf(std::floor(r.x + 0.5F), std::floor(r.y + 0.5F),
                                                          std::floor(r.x + r.width + 0.5F) - std::floor(r.x + 0.5F),
                                                          std::floor(r.y + r.height + 0.5F) - std::floor(r.y + 0.5F)),
                                                    255);
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = std::max(pixels[i], one[i]);
        }
        EXPECT_TRUE(ImagesMatch(ReadTopDown(), pixels, kWidth, kHeight, ImageTolerance{0, 0.0}, "gui-text-selection"));
    }
}

// A label recorded instead of drawn (the frames a player may leave out): the recording draws
// nothing, its fingerprint follows the label's text, and its replay draws what a direct repaint
// draws.
TEST_F(GUITextOnDevice, ARecordedLabelDrawsNothingFingerprintsItsTextAndReplaysAsDrawn)
{
    using namespace GUIDrawingOnDeviceTestsDetail;
    GUIStyle style = TextStyle(0);
    const Rectf rect(4, 4, 100, 20);
    auto record = [&](const char* text) {
        const NativeGUIContent content(text);
        BeginGUIDrawPass(true);
        Repaint([&](GUIState& state) { DoGUILabel(state, rect, content, style); });
        EndGUIDrawPass();
        EXPECT_FALSE(GUIDrawPassDrewDirectly());
        return GetGUIDrawPassHash();
    };
    const UInt64 two = record("BB");
    EXPECT_EQ(-1, RightmostLitColumn(ReadTopDown())) << "a recording draws nothing";
    EXPECT_EQ(1, GetRecordedGUIDrawCount());
    EXPECT_EQ(two, record("BB"));
    const UInt64 three = record("BBB");
    EXPECT_NE(two, three) << "a label whose text changed, without any input, changes the GUI";

    // The replay of the last recording against a direct repaint of the same label.
    ReplayGUIDraws(0);
    const std::vector<UInt8> replayed = ReadTopDown();
    EXPECT_GT(RightmostLitColumn(replayed), 30);
    Device().Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    const NativeGUIContent content("BBB");
    Repaint([&](GUIState& state) { DoGUILabel(state, rect, content, style); });
    EXPECT_TRUE(ImagesMatch(ReadTopDown(), replayed, kWidth, kHeight, ImageTolerance{0, 0.0}, "gui-label-replay"));

    // A font texture rebuilt after the recording drops every laid-out text: the replay lays the
    // label out again rather than reading a deleted one.
    record("BBB");
    FlushGeneratedTexts();
    Device().Clear(kGfxClearColor, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
    ReplayGUIDraws(0);
    EXPECT_TRUE(
        ImagesMatch(ReadTopDown(), replayed, kWidth, kHeight, ImageTolerance{0, 0.0}, "gui-label-replay-flushed"));
}
