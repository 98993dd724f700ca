#include "Scripts/UI/Core/Text.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Text/Font.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/CanvasServices.h"
#include "Scripts/UI/Core/FontRebuildWatcher.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Scripts/UI/Testing/UITextSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace TextTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color;
using OrvexEngine::Color32;
using OrvexEngine::Component;
using OrvexEngine::FontStyle;
using OrvexEngine::Rect;
using OrvexEngine::TextAnchor;
using OrvexEngine::UIVertex;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::UI::FontRebuildWatcher;
using OrvexEngine::UI::Text;
using OrvexEngine::UI::VertexHelper;

// What the canvas answers: the rect of every rect transform, whether there is a canvas (the parent's
// transform stands for it), its scale factor and pixel snapping; and the pivot MakeText gives the
// text's rect transform.
struct CanvasState
{
    // Agrees with the default pivot: half of 100 by 20 lies to the left of and below the origin,
    // which puts the corner at (-50, -10). A test that needs positions to fit changes both
    // together.
    Rect rect{-50.0F, -10.0F, 100.0F, 20.0F};
    Vector2 pivot{0.5F, 0.5F};
    // Null stands for no canvas, the state in which every test begins.
    OrvexEngine::Transform* canvas = nullptr;
    float scaleFactor = 1.0F;
    bool pixelPerfect = false;
    // Counts the meshes handed to any renderer; a test takes the difference across a step to see
    // whether a rebuild happened at once.
    int meshesSet = 0;
};
// Global because the services are reached through one installed object; the fixture resets it, so
// nothing carries over between tests.
CanvasState s_Canvas;

// Only the canvas, its scale factor and snapping, the rect and the mesh count involve s_Canvas.
// The other answers are constants or follow from the arguments alone, so they cannot explain a
// difference between two cases.
class StandInCanvas final : public OrvexEngine::UI::CanvasServices
{
public:
    using Component = OrvexEngine::Component;
    using Transform = OrvexEngine::Transform;
    // The transform serves as the renderer, which spares the tests a separate renderer component
    // on each object.
    Component* CanvasRendererOf(OrvexEngine::GameObject* gameObject) override { return gameObject->get_transform(); }
    void CanvasesInParents(OrvexEngine::GameObject*, Kestro::ListRef<Component*> canvases) override
    {
        // The caller owns the list and may pass one with old entries, so it is emptied even when
        // there is no canvas to add.
        canvases.Clear();
        if (s_Canvas.canvas != nullptr)
            canvases.Add(s_Canvas.canvas);
    }
    bool IsCanvas(Component* component) override { return component == s_Canvas.canvas; }
    bool IsCanvasGroup(Component*) override { return false; }
    bool CanvasIsActiveAndEnabled(Component*) override { return true; }
    bool CanvasOverrideSorting(Component*) override { return false; }
    bool CanvasPixelPerfect(Component*) override { return s_Canvas.pixelPerfect; }
    OrvexEngine::UI::CanvasRenderMode CanvasRenderModeOf(Component*) override
    {
        return OrvexEngine::UI::CanvasRenderMode::ScreenSpaceOverlay;
    }
    OrvexEngine::Camera* CanvasWorldCamera(Component*) override { return nullptr; }
    std::int32_t CanvasSortingOrder(Component*) override { return 0; }
    std::int32_t CanvasRenderOrder(Component*) override { return 0; }
    std::int32_t CanvasSortingLayerID(Component*) override { return 0; }
    float CanvasScaleFactor(Component*) override { return s_Canvas.scaleFactor; }
    OrvexEngine::Material* DefaultCanvasMaterial() override { return nullptr; }
    // The delegate is dropped, so no rebuild ever starts from this canvas; a test has to trigger
    // each one.
    void AddWillRenderCanvases(Kestro::DelegateRef<void()>) override {}
    bool CanvasGroupAcceptsRaycastAt(Component*, Vector2, OrvexEngine::Camera*) override { return true; }
    bool CanvasGroupIgnoreParentGroups(Component*) override { return false; }
    bool CanvasGroupInteractable(Component*) override { return true; }
    Color RendererGetColor(Component*) override { return Color{1, 1, 1, 1}; }
    void RendererSetColor(Component*, Color) override {}
    void RendererEnableRectClipping(Component*, Rect) override {}
    void RendererDisableRectClipping(Component*) override {}
    void RendererSetHasPopInstruction(Component*, bool) override {}
    void RendererSetMaterialCount(Component*, std::int32_t) override {}
    void RendererSetMaterial(Component*, OrvexEngine::Material*, std::int32_t) override {}
    void RendererSetPopMaterialCount(Component*, std::int32_t) override {}
    void RendererSetPopMaterial(Component*, OrvexEngine::Material*, std::int32_t) override {}
    void RendererSetTexture(Component*, OrvexEngine::Texture*) override {}
    void RendererSetMesh(Component*, OrvexEngine::Mesh*) override { ++s_Canvas.meshesSet; }
    void RendererClear(Component*) override {}
    bool RendererGetCull(Component*) override { return false; }
    void RendererSetCull(Component*, bool) override {}
    std::int32_t RendererAbsoluteDepth(Component*) override { return 0; }
    bool RendererHasMoved(Component*) override { return false; }
    Rect RectOf(Transform*) override { return s_Canvas.rect; }
    void WorldCorners(Transform*, Vector3 (&corners)[4]) override
    {
        for (Vector3& corner : corners)
            corner = Vector3{0, 0, 0};
    }
    Vector2 AnchorMin(Transform*) override { return Vector2{0, 0}; }
    void SetAnchorMax(Transform*, Vector2) override {}
    void SetSizeDelta(Transform*, Vector2) override {}
    bool RectangleContainsScreenPoint(Transform*, Vector2, OrvexEngine::Camera*) override { return true; }
    // Handed back unadjusted, so any snapping seen in a mesh must come from PixelAdjustPoint.
    Rect PixelAdjustRect(Transform*, Component*) override { return s_Canvas.rect; }
    // Treats one unit as one pixel and ignores the scale factor, which fits the snapping test
    // because it uses scale 1. Halves round away from zero: 0.5 gives 1 and -0.5 gives -1.
    Vector2 PixelAdjustPoint(Vector2 point, Transform*, Component*) override
    {
        return Vector2{std::round(point.x), std::round(point.y)};
    }
};

class Texts : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        s_Canvas = CanvasState{};
        OrvexEngine::UI::CanvasServices::Install(&m_Services);
    }
    void TearDown() override
    {
        // The mesh all graphics share, made by the first rebuild.
        if (OrvexEngine::UI::Graphic::s_SharedMesh != nullptr)
            OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        // The pointer is static and outlives the test; left as it was, the next rebuild would use
        // a destroyed mesh.
        OrvexEngine::UI::Graphic::s_SharedMesh = nullptr;
        UIFrameTest::TearDown();
        OrvexEngine::UI::CanvasServices::Install(nullptr);
        s_Canvas.canvas = nullptr;
    }

    // A font with a character table: letters advance 10 with a quad 8 wide and 12 high at size 16.
    OrvexEngine::Font* TableFont(int fontSize = 16)
    {
        // The size given here is only the font's own size. The metrics below stay the same for any
        // value, so TableFont(32) also advances 10 pixels per letter, which is 5 units when shown
        // at size 16.
        TextRenderingPrivate::Font& font = m_Fonts.MakeAsset(false, fontSize);
        font.SetLineSpacing(20.0F);
        font.SetAscent(16.0F);
        // A space gets no entry, and the preferred width test counts on it adding nothing.
        for (int code = 'a'; code <= 'z'; ++code)
        {
            TextRenderingPrivate::CharacterInfo character;
            character.index = code;
            // The height is negative because the quad starts at its top edge, 12, and runs down to
            // 0. The offset of 1 and width of 8 leave one pixel free on each side within the
            // advance of 10.
            character.vert = Rectf(1.0F, 12.0F, 8.0F, -12.0F);
            // Each letter has its own strip of the texture, so the coordinates tell letters apart:
            // 'a' is 97 and starts at 97/256.
            character.uv = Rectf(float(code) / 256.0F, 0.5F, 1.0F / 256.0F, 0.25F);
            character.advance = 10.0F;
            font.GetCharacterRectsForWriting().push_back(character);
        }
        // Must follow the last push, since the lookup is built from the finished table.
        font.RebuildCharacterLookup();
        return UITextSupport::TestFonts::Wrapper(font);
    }

    // A text on a rect transform whose pivot is s_Canvas.pivot.
    Text* MakeText(OrvexEngine::Font* font = nullptr, const char* text = nullptr)
    {
        OrvexEngine::GameObject* gameObject = Make("text");
        auto* rect = gameObject->AddComponent<OrvexEngine::RectTransform>();
        // When no new component was added, the object's own transform is used; the cast relies on
        // that already being a RectTransform.
        if (rect == nullptr)
            rect = static_cast<OrvexEngine::RectTransform*>(gameObject->get_transform());
        // Copied once, so a later change to s_Canvas.pivot does not reach this text.
        rect->set_pivot(s_Canvas.pivot);
        Text* label = Add<Text>(gameObject);
        // Null arguments leave the setters uncalled, which gives a text in its untouched state.
        if (font != nullptr)
            label->set_font(font);
        if (text != nullptr)
            label->set_text(Kestro::String::New(text));
        return label;
    }

    // A canvas above the text (the parent's transform stands for it).
    void UseCanvas(float scaleFactor, bool pixelPerfect)
    {
        // The new object is not made a parent of any text. CanvasesInParents ignores which object
        // is asked about, so naming it in s_Canvas is enough.
        s_Canvas.canvas = Make("canvas")->get_transform();
        s_Canvas.scaleFactor = scaleFactor;
        s_Canvas.pixelPerfect = pixelPerfect;
    }

    // Copies the vertices out, so two meshes can be compared whatever later happens to their
    // helpers.
    static std::vector<UIVertex> Vertices(VertexHelper* helper)
    {
        std::vector<UIVertex> vertices;
        for (std::int32_t i = 0; i < helper->get_currentVertCount(); ++i)
        {
            UIVertex vertex{};
            helper->PopulateUIVertex(vertex, i);
            vertices.push_back(vertex);
        }
        return vertices;
    }

    StandInCanvas m_Services;
    UITextSupport::TestFonts m_Fonts;
};
} // namespace TextTests
using TextTests::Texts;

TEST_F(Texts, SettingTheTextMarksWhatTheChangeNeeds)
{
    using namespace TextTests;
    Text* text = MakeText(TableFont(), "abc");
    text->AddLayoutDirtyListener(Kestro::DelegateRef<void()>::New([] { UITestSupport::s_Log.push_back("layout"); }));
    text->AddVerticesDirtyListener(
        Kestro::DelegateRef<void()>::New([] { UITestSupport::s_Log.push_back("vertices"); }));
    // The cases form a chain, each starting from the text the one before left, with "abc" at
    // first. So "" is a change after "abc" but none after null, which is stored as an empty
    // string. The marks are compared in order, vertices before layout.
    const struct
    {
        const char* value; // null for none
        const char* stored;
        std::vector<std::string> marks;
    } cases[] = {
        {nullptr, "", {"vertices"}}, {"", "", {}},           {"abc", "abc", {"vertices", "layout"}},
        {"abc", "abc", {}},          {"", "", {"vertices"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value != nullptr ? c.value : "null");
        // Throws away what was logged before this case, so only the marks of the one set_text
        // below are compared.
        TakeLog();
        text->set_text(c.value != nullptr ? Kestro::String::New(c.value) : nullptr);
        EXPECT_TRUE(text->get_text()->Equals(c.stored));
        EXPECT_EQ(c.marks, TakeLog());
    }
}

TEST_F(Texts, TheGenerationSettingsCarryTheTextsSettings)
{
    using namespace TextTests;
    // Uneven on both axes, so swapped coordinates or a default pivot would show up below.
    s_Canvas.pivot = Vector2{0.25F, 0.75F};
    OrvexEngine::Font* dynamic = m_Fonts.Make(true, 16);
    OrvexEngine::Font* fixed = TableFont();
    for (OrvexEngine::Font* font : {dynamic, fixed})
    {
        const bool isDynamic = font == dynamic;
        SCOPED_TRACE(isDynamic ? "dynamic" : "fixed");
        Text* text = MakeText(font, "abc");
        text->set_color(Color{0.5F, 0.25F, 1, 1});
        text->set_fontSize(20);
        text->set_minSize(5);
        text->set_maxSize(50);
        text->set_lineSpacing(1.5F);
        text->set_richText(false);
        text->set_fontStyle(FontStyle::Italic);
        text->set_alignment(TextAnchor::LowerRight);
        text->set_alignByGeometry(true);
        text->set_bestFit(true);
        text->set_horizontalOverflow(OrvexEngine::UI::HorizontalWrapMode::Overflow);
        const OrvexEngine::TextGeneratorSettings s = text->GetGenerationSettings(Vector2{30, 40});
        EXPECT_EQ(font, s.font);
        EXPECT_EQ(0.25F, s.color.g);
        // Sizes are passed on for a dynamic font only. A fixed font gets 0 for all three, and its
        // scaling is done through pixels per unit instead.
        EXPECT_EQ(isDynamic ? 20 : 0, s.fontSize);
        EXPECT_EQ(isDynamic ? 5 : 0, s.resizeTextMinSize);
        EXPECT_EQ(isDynamic ? 50 : 0, s.resizeTextMaxSize);
        EXPECT_EQ(1.5F, s.lineSpacing);
        EXPECT_FALSE(s.richText);
        EXPECT_EQ(1.0F, s.scaleFactor); // no canvas
        EXPECT_EQ(FontStyle::Italic, s.fontStyle);
        EXPECT_EQ(TextAnchor::LowerRight, s.textAnchor);
        EXPECT_TRUE(s.alignByGeometry);
        EXPECT_TRUE(s.resizeTextForBestFit);
        EXPECT_FALSE(s.updateBounds);
        // The vertical mode was left at its default, Truncate, which is 0; the horizontal one was
        // set to Overflow, which is 1.
        EXPECT_EQ(0, s.verticalOverflow);
        EXPECT_EQ(1, s.horizontalOverflow);
        EXPECT_EQ(30.0F, s.generationExtents.x);
        EXPECT_EQ(40.0F, s.generationExtents.y);
        EXPECT_EQ(0.25F, s.pivot.x);
        EXPECT_EQ(0.75F, s.pivot.y);
        EXPECT_FALSE(s.generateOutOfBounds);
    }

    // Indexed by the anchor's number, three to a row: 5 is row 1, column 2, hence (1, 0.5). The
    // tenth entry lies past the nine anchors and expects the fallback (0, 0).
    const float pivots[10][2] = {{0, 1},    {0.5F, 1}, {1, 1},    {0, 0.5F}, {0.5F, 0.5F},
                                 {1, 0.5F}, {0, 0},    {0.5F, 0}, {1, 0},    {0, 0}};
    for (int anchor = 0; anchor < 10; ++anchor)
    {
        const Vector2 pivot = Text::GetTextAnchorPivot(static_cast<TextAnchor>(anchor));
        EXPECT_EQ(pivots[anchor][0], pivot.x) << anchor;
        EXPECT_EQ(pivots[anchor][1], pivot.y) << anchor;
    }
}

TEST_F(Texts, PixelsPerUnitFollowTheCanvasOrTheFixedFontsOwnSize)
{
    using namespace TextTests;
    // With 32 over 16 the font rule would give 2, so the 1 expected here shows that a missing
    // canvas is decided first.
    Text* text = MakeText(TableFont(32));
    text->set_fontSize(16);
    EXPECT_EQ(1.0F, text->get_pixelsPerUnit()) << "no canvas";

    // Chosen so that each result names its rule: 1.5 comes from the canvas, 2 from the font's 32
    // over 16, and 1 from the fallback when either size is 0.
    UseCanvas(1.5F, false);
    const struct
    {
        const char* what;
        OrvexEngine::Font* font;
        std::int32_t fontSize;
        float expected;
    } cases[] = {
        {"fixed 32 at 16", TableFont(32), 16, 2.0F},
        {"fixed 32 at 0", TableFont(32), 0, 1.0F},
        {"fixed 0 at 16", TableFont(0), 16, 1.0F},
        {"dynamic", m_Fonts.Make(true, 32), 16, 1.5F},
        {"no font", nullptr, 16, 1.5F},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Text* label = MakeText();
        label->set_font(c.font);
        label->set_fontSize(c.fontSize);
        EXPECT_EQ(c.expected, label->get_pixelsPerUnit());
    }
}

TEST_F(Texts, TheMeshHoldsTheGlyphQuadsScaledToCanvasUnits)
{
    using namespace TextTests;
    UseCanvas(1.0F, false);
    // Matches the pivot (0, 1) below: the origin is the rect's upper left corner, and y runs from
    // -20 up to 0.
    s_Canvas.rect = Rect{0, -20, 100, 20};
    s_Canvas.pivot = Vector2{0, 1};
    Text* text = MakeText(TableFont(32), "ab");
    text->set_fontSize(16); // two pixels per unit: every position halved
    VertexHelper* helper = VertexHelper::New();
    text->OnPopulateMesh(helper);
    // Two quads; the generator's end-of-text quad is left out.
    ASSERT_EQ(8, helper->get_currentVertCount());
    ASSERT_EQ(12, helper->get_currentIndexCount());
    const Kestro::ListRef<OrvexEngine::UIVertex> generated = text->get_cachedTextGenerator()->get_verts();
    // Three quads of four vertices: a, b and the end of the text. The mesh keeps the first two,
    // hence its 8 vertices and, at two triangles a quad, 12 indices.
    ASSERT_EQ(12, generated.Count());
    const std::vector<UIVertex> vertices = Vertices(helper);
    for (std::size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        // Exact equality is justified because halving a float of this size loses nothing and no
        // snapping is on.
        EXPECT_EQ(generated.GetAt(static_cast<std::int32_t>(i)).position.x / 2, vertices[i].position.x);
        EXPECT_EQ(generated.GetAt(static_cast<std::int32_t>(i)).position.y / 2, vertices[i].position.y);
        EXPECT_EQ(generated.GetAt(static_cast<std::int32_t>(i)).uv0.x, vertices[i].uv0.x);
    }
    EXPECT_EQ(0, helper->m_Indices.GetAt(0));
    // The seventh index opens the second quad, whose vertices start at 4.
    EXPECT_EQ(4, helper->m_Indices.GetAt(6));

    // Only the end-of-text quad: nothing, and what the helper held is gone.
    text->set_text(nullptr);
    text->OnPopulateMesh(helper);
    EXPECT_EQ(0, helper->get_currentVertCount());
    EXPECT_EQ(0, helper->get_currentIndexCount());

    // Without a font the helper is left as it is.
    helper->AddVert(Vector3{1, 2, 3}, Color32{0, 0, 0, 255}, Vector2{0, 0});
    Text* bare = MakeText();
    bare->OnPopulateMesh(helper);
    EXPECT_EQ(1, helper->get_currentVertCount());
    helper->Dispose();
}

TEST_F(Texts, APixelPerfectCanvasShiftsEveryVertexByTheSnapOfTheReferencePoint)
{
    using namespace TextTests;
    const struct
    {
        const char* what;
        Rect rect;
        TextAnchor alignment;
        // The snapped reference point minus the original one. For the odd corner, x is -50 -
        // (-50.25) = 0.25 and y is 10 - 10.25 = -0.25, where 10.25 is the rect's top, -10 + 20.25.
        float shiftX, shiftY;
    } cases[] = {
        // Centred on (-50, -10, 100, 20): the reference point (0, 0) needs no snap.
        {"centred", Rect{-50, -10, 100, 20}, TextAnchor::MiddleCenter, 0, 0},
        // Upper left of (-50.25, -10, 100, 20.25): (-50.25, 10.25) snaps to (-50, 10).
        {"odd corner", Rect{-50.25F, -10, 100, 20.25F}, TextAnchor::UpperLeft, 0.25F, -0.25F},
    };
    OrvexEngine::Font* font = TableFont();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_Canvas.rect = c.rect;
        // Has to come before MakeText, and puts the pivot at the same corner or centre that the
        // text is aligned to.
        s_Canvas.pivot = Text::GetTextAnchorPivot(c.alignment);
        UseCanvas(1.0F, false);
        Text* text = MakeText(font, "ab");
        text->set_alignment(c.alignment);
        VertexHelper* plain = VertexHelper::New();
        text->OnPopulateMesh(plain);
        // Switched on between two builds of the same text, so the snap is the only thing that can
        // move a vertex.
        s_Canvas.pixelPerfect = true;
        VertexHelper* snapped = VertexHelper::New();
        text->OnPopulateMesh(snapped);
        const std::vector<UIVertex> a = Vertices(plain);
        const std::vector<UIVertex> b = Vertices(snapped);
        ASSERT_EQ(8U, a.size());
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i)
        {
            // Compared with a few units of float tolerance, because the text and the test may add
            // the shift at different points of the sum.
            EXPECT_FLOAT_EQ(a[i].position.x + c.shiftX, b[i].position.x) << i;
            EXPECT_FLOAT_EQ(a[i].position.y + c.shiftY, b[i].position.y) << i;
        }
        plain->Dispose();
        snapped->Dispose();
    }
}

TEST_F(Texts, PreferredSizesAreMeasuredUnwrappedAndAtTheRectsWidth)
{
    using namespace TextTests;
    UseCanvas(1.0F, false);
    // At two pixels per unit this is 70 pixels, enough for the 60 that the six letters take.
    s_Canvas.rect = Rect{0, 0, 35, 10};
    Text* text = MakeText(TableFont(32), "abc abc");
    text->set_fontSize(16);
    // Six letters advance 10 each on one line, in canvas units at two pixels per unit.
    EXPECT_NEAR(30.0F, text->get_preferredWidth(), 0.5F);
    // At the rect's 35 units (70 pixels) the words share one line of 20 pixels.
    EXPECT_NEAR(10.0F, text->get_preferredHeight(), 0.5F);
    // 15 units are 30 pixels, just the width of one "abc", so the second word wraps: two lines of
    // 20 pixels make 40, or 20 units. Nothing marks the text dirty here, so the height must be
    // worked out from the current rect.
    s_Canvas.rect = Rect{0, 0, 15, 10};
    EXPECT_NEAR(20.0F, text->get_preferredHeight(), 0.5F) << "two lines at 30 pixels";
    EXPECT_EQ(0.0F, text->get_minWidth());
    EXPECT_EQ(-1.0F, text->get_flexibleHeight());
    EXPECT_EQ(0, text->get_layoutPriority());
}

TEST_F(Texts, ATextIsWatchedUnderItsFontWhileEnabled)
{
    using namespace TextTests;
    OrvexEngine::Font* first = TableFont();
    OrvexEngine::Font* second = TableFont();
    Text* text = MakeText(first, "abc");
    // MakeText sets the font on a component that is already added, so here it is set_font that
    // puts the text on the list.
    EXPECT_EQ(1, FontRebuildWatcher::WatchedCount(first));
    text->set_font(second);
    EXPECT_EQ(0, FontRebuildWatcher::WatchedCount(first));
    EXPECT_EQ(1, FontRebuildWatcher::WatchedCount(second));
    // Disabling takes the text off the list but keeps its font, which is why enabling it again
    // restores the watch without another set_font.
    text->set_enabled(false);
    EXPECT_EQ(0, FontRebuildWatcher::WatchedCount(second));
    text->set_enabled(true);
    EXPECT_EQ(1, FontRebuildWatcher::WatchedCount(second));
    MakeText(nullptr, "none"); // a text without a font is never watched
    EXPECT_EQ(1, FontRebuildWatcher::WatchedFontCount());
    text->set_enabled(false);
    EXPECT_EQ(0, FontRebuildWatcher::WatchedFontCount());
}

TEST_F(Texts, ARebuiltGlyphTextureRebuildsTheText)
{
    using namespace TextTests;
    OrvexEngine::Font* font = TableFont();
    Text* text = MakeText(font, "abc");
    // Cleared by hand: setting the font and text marked it, and no canvas runs here to rebuild and
    // clear it.
    text->m_VerticesDirty = false;

    // Outside the canvas's rebuild: marked dirty for the next one.
    OrvexEngine::Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_TRUE(text->m_VerticesDirty);

    // During the graphic rebuild: rebuilt at once.
    text->m_VerticesDirty = false;
    // Taken after the first notice, so the difference below counts only what the second one
    // causes.
    const int meshesBefore = s_Canvas.meshesSet;
    {
        // The scheduler outlives the test: the flag is put back even if the rebuild throws, or the
        // text's removal at tear-down (and every later test) would find the queue still rebuilding.
        struct RebuildingGraphics
        {
            OrvexEngine::UI::CanvasRebuildScheduler* scheduler =
                OrvexEngine::UI::CanvasRebuildScheduler::get_instance();
            RebuildingGraphics() { scheduler->m_RebuildingGraphics = true; }
            ~RebuildingGraphics() { scheduler->m_RebuildingGraphics = false; }
        } rebuilding;
        OrvexEngine::Font::InvokeTextureRebuilt_Internal(font);
    }
    EXPECT_FALSE(text->m_VerticesDirty);
    // Exactly one mesh: the rebuild ran inside the notice and also cleared the mark, so nothing is
    // left for a later pass.
    EXPECT_EQ(meshesBefore + 1, s_Canvas.meshesSet);

    // While the text lays itself out the notice is its own doing: nothing.
    text->m_DisableFontTextureRebuiltCallback = true;
    OrvexEngine::Font::InvokeTextureRebuilt_Internal(font);
    text->m_DisableFontTextureRebuiltCallback = false;
    EXPECT_FALSE(text->m_VerticesDirty);
}
