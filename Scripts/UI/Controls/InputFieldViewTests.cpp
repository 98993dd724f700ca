#include "Scripts/UI/Controls/InputField.h"

#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Text/Font.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/Engine/Text/TextGenerator.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Core/VertexHelper.h"
#include "Scripts/UI/Layout/LayoutFitters.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/InputFieldStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"
#include "Scripts/UI/Testing/UITextSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace InputFieldViewTests
{
// Static initialisation registers the environment before main runs the tests, which is when
// GoogleTest needs it.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::Rect;
using OrvexEngine::UIVertex;
using OrvexEngine::Vector2;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::UI::EntryMode;
using OrvexEngine::UI::HorizontalWrapMode;
using OrvexEngine::UI::InputField;
using OrvexEngine::UI::LineMode;
using OrvexEngine::UI::Text;
using OrvexEngine::UI::VertexHelper;
using OrvexEngine::UI::VerticalWrapMode;

std::string UTF8(Kestro::String* text)
{
    // A null string becomes readable text, so a failed comparison prints it instead of crashing.
    return text != nullptr ? text->ToUTF8() : std::string("(null)");
}

// The field's view: a text on a 100 wide rect centred on its pivot (left edge -50), 40 high unless
// said, in a font whose characters all advance 10, on lines 20 apart.
class InputFieldViews : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        InputFieldStandIns::Install();
        // A rebuild pass that an earlier test of the program left on the engine's canvases would run in
        // these frames and empty the rebuild queue that the caret's redraws are read from.
        OrvexEngine::Canvas::s_WillRenderCanvases = {};
    }
    void TearDown() override
    {
        // The queues and the shared mesh are static state that outlives a test. They are emptied
        // before the base class tears down, so the next test does not find this one's fields
        // queued.
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        if (OrvexEngine::UI::Graphic::s_SharedMesh != nullptr)
            OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        // The pointer is cleared as well, because it would otherwise still refer to the destroyed
        // mesh.
        OrvexEngine::UI::Graphic::s_SharedMesh = nullptr;
        UIFrameTest::TearDown();
        InputFieldStandIns::Install();
    }

    // With these metrics a 100 wide rect holds ten characters and a 40 high one holds two lines,
    // which the expected values below rely on.
    OrvexEngine::Font* TableFont()
    {
        TextRenderingPrivate::Font& font = m_Fonts.MakeAsset(false, 16);
        font.SetLineSpacing(20.0F);
        font.SetAscent(16.0F);
        const auto add = [&font](int code) {
            TextRenderingPrivate::CharacterInfo character;
            character.index = code;
            character.vert = Rectf(1.0F, 12.0F, 8.0F, -12.0F);
            character.uv = Rectf(float(code) / 256.0F, 0.5F, 1.0F / 256.0F, 0.25F);
            character.advance = 10.0F;
            font.GetCharacterRectsForWriting().push_back(character);
        };
        for (int code = 'a'; code <= 'z'; ++code)
            add(code);
        // The password test masks with this character, so it needs an advance like the letters.
        add('*');
        // The characters were written straight into the font's list, so the lookup has to be
        // rebuilt before they can be found.
        font.RebuildCharacterLookup();
        return UITextSupport::TestFonts::Wrapper(font);
    }

    // m_Events and m_Text are overwritten on each call, so Shown and the pointer events work on
    // the field made last.
    InputField* MakeField(LineMode lineMode, const char* value, float height = 40.0F)
    {
        m_Events = Add<EventSystem>(Make("events"));
        GameObject* object = Make("field");
        Add<UITestScripts::TestCanvasRenderer>(object);
        GameObject* label = Make("label", object);
        label->AddComponent<OrvexEngine::RectTransform>();
        // A second child lets the caret test tell being first from merely being near the label.
        Make("sibling", object);
        Add<UITestScripts::TestCanvasRenderer>(label);
        m_Text = Add<Text>(label);
        // Centred vertically as well: a height of 20 runs from -10 to 10, and 40 from -20 to 20.
        m_Canvas.SetRect(label->get_transform(), Rect{-50.0F, -height / 2.0F, 100.0F, height});
        m_Text->set_font(TableFont());
        m_Text->set_fontSize(16);
        m_Text->set_alignment(OrvexEngine::TextAnchor::UpperLeft);
        m_Text->set_horizontalOverflow(HorizontalWrapMode::Overflow);
        m_Text->set_verticalOverflow(VerticalWrapMode::Overflow);
        InputField* field = Add<InputField>(object);
        field->set_textView(m_Text);
        field->set_lineMode(lineMode);
        field->set_value(Kestro::String::New(value));
        return field;
    }
    // Editing is checked after a frame has run. It begins with everything selected, so tests that
    // need a caret or another selection set it afterwards. A failed assertion here leaves this
    // helper, not the calling test.
    void StartEditing(InputField* field)
    {
        field->BeginEditing();
        Frame();
        ASSERT_TRUE(field->get_editing());
    }
    // What the text view shows, laid out as its rebuild would.
    std::string Shown()
    {
        VertexHelper* helper = VertexHelper::New();
        // This call fills the text's cached generator, which the caret, the selection and the
        // point lookup read.
        m_Text->OnPopulateMesh(helper);
        helper->Dispose();
        return UTF8(m_Text->get_text());
    }
    // Frames of a tenth of a second of game time until the condition holds (at most 100).
    bool RunFor(const std::function<bool()>& condition)
    {
        // The condition is tested before each frame, so one that already holds runs none. The
        // limit keeps a condition that is never met from hanging the test.
        for (int i = 0; i < 100 && !condition(); ++i)
        {
            UITestSupport::s_DeltaTime = 0.1F;
            m_TimeManager->SetCaptureFramerate(10);
            Frame();
        }
        return condition();
    }
    // Picks between caret and selection as FillCaretMesh does, but with a zero offset, so the
    // positions come without the pixel shift. The vertices are copied out before the stream is
    // disposed.
    static std::vector<UIVertex> Quads(InputField* field)
    {
        VertexHelper* stream = VertexHelper::New();
        if (field->HasSelection())
            field->BuildSelectionQuads(stream, Vector2{0, 0});
        else
            field->BuildCaretQuad(stream, Vector2{0, 0});
        std::vector<UIVertex> vertices;
        for (std::int32_t i = 0; i < stream->get_currentVertCount(); ++i)
        {
            UIVertex vertex{};
            stream->PopulateUIVertex(vertex, i);
            vertices.push_back(vertex);
        }
        stream->Dispose();
        return vertices;
    }

    UITestScripts::CanvasStandIn m_Canvas;
    UITextSupport::TestFonts m_Fonts;
    // Both are set by MakeField and are null until it has run.
    EventSystem* m_Events = nullptr;
    Text* m_Text = nullptr;
};

TEST_F(InputFieldViews, AOneLineWindowFollowsTheCaret)
{
    InputField* field = MakeField(LineMode::Single, "abcdefghijklmnopqrst", 20.0F);
    StartEditing(field);
    EXPECT_EQ("abcdefghij", Shown()) << "as many characters as fit from the start";
    field->CaretEnd(false);
    // The caret at 20 is past the window's end at 10, so the window is refilled leftwards from 20
    // and starts at 10.
    EXPECT_EQ("klmnopqrst", Shown()) << "the last characters that fit";
    field->set_caretPosition(5);
    field->RefreshView();
    // Index 5 is left of the start at 10. The window restarts at 5 and takes ten characters, up to
    // 15.
    EXPECT_EQ("fghijklmno", Shown()) << "moved back past the window's start: it starts at the caret";
    field->EndEditing();
    field->RefreshView();
    EXPECT_EQ("abcdefghij", Shown()) << "not editing: from the start again";
}

TEST_F(InputFieldViews, ManyLinesScrollSoThatTheCaretsLineIsTheLastShown)
{
    InputField* field = MakeField(LineMode::MultiNewline, "ab\ncd\nef\ngh");
    StartEditing(field);
    // The third line would end 60 below the top of the first, more than the height of 40.
    EXPECT_EQ("ab\ncd", Shown()) << "the two lines the 40 high rect holds";
    field->CaretEnd(false);
    // The caret's line is the last shown, and only one more line fits above it.
    EXPECT_EQ("ef\ngh", Shown());
    field->set_entryMode(EntryMode::Password);
    field->RefreshView();
    // The value has eight letters and three line feeds, so eleven characters in all.
    EXPECT_EQ(std::string(11, '*'), Shown()) << "one mask character for every character, line feeds too";
}

TEST_F(InputFieldViews, ASelectionOverThreeLinesIsThreeQuadsClampedToTheRightEdge)
{
    struct Quad
    {
        float left, bottom, right, top;
    };
    struct Case
    {
        const char* what;
        const char* value;
        float height;
        int anchor, focus; // -1: everything selected
        std::vector<Quad> expected;
    };
    const Case cases[] = {
        {"three lines", "ab\ncd\nef", 60.0F, 1, 7, {{-40, 10, -30, 30}, {-50, -10, -30, 10}, {-50, -30, -40, -10}}},
        {"a line longer than the rect", "abcdefghijkl\nab", 40.0F, -1, -1, {{-50, 0, 50, 20}, {-50, -20, -30, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        InputField* field = MakeField(LineMode::MultiNewline, c.value, c.height);
        StartEditing(field);
        if (c.anchor >= 0)
        {
            // Set after editing has begun, since beginning it selects everything.
            field->set_selectionAnchor(c.anchor);
            field->set_selectionFocus(c.focus);
        }
        field->RefreshView();
        // Called for the layout it leaves in the text view's generator; the text itself is not
        // needed.
        Shown();
        const std::vector<UIVertex> vertices = Quads(field);
        // Stops here on a wrong count, because the loop below indexes four vertices for each
        // expected quad.
        ASSERT_EQ(c.expected.size() * 4, vertices.size());
        for (std::size_t q = 0; q < c.expected.size(); ++q)
        {
            SCOPED_TRACE(q);
            const Quad& quad = c.expected[q];
            // Within a quad, vertex 0 is the bottom left corner and vertex 2 the top right.
            EXPECT_NEAR(quad.left, vertices[q * 4].position.x, 0.01F);
            EXPECT_NEAR(quad.bottom, vertices[q * 4].position.y, 0.01F);
            EXPECT_NEAR(quad.right, vertices[q * 4 + 2].position.x, 0.01F);
            EXPECT_NEAR(quad.top, vertices[q * 4 + 2].position.y, 0.01F);
            EXPECT_EQ(OrvexEngine::Color32(field->get_selectionColor()).r, vertices[q * 4].color.r);
        }
        // Each case makes its own objects, so the previous field must not stay behind.
        DestroyAllGameObjects();
    }
}

TEST_F(InputFieldViews, TheCaretIsALineHighQuadAtItsCharacterInItsColour)
{
    InputField* field = MakeField(LineMode::Single, "abc", 20.0F);
    field->set_useCaretTint(true);
    field->set_caretColor(OrvexEngine::Color{1, 0, 0, 1});
    field->set_caretThickness(2);
    StartEditing(field);
    field->CaretEnd(false);
    Shown();
    const std::vector<UIVertex> vertices = Quads(field);
    ASSERT_EQ(4U, vertices.size());
    // After three characters of 10 the caret stands at -50 + 30 = -20. Its thickness of 2 extends
    // to the right, and its height is that of the line.
    const float expected[4][2] = {{-20, -10}, {-18, -10}, {-18, 10}, {-20, 10}};
    for (int v = 0; v < 4; ++v)
    {
        EXPECT_NEAR(expected[v][0], vertices[v].position.x, 0.01F) << v;
        EXPECT_NEAR(expected[v][1], vertices[v].position.y, 0.01F) << v;
        EXPECT_EQ(255, vertices[v].color.r);
        EXPECT_EQ(0, vertices[v].color.g);
    }
    EXPECT_NEAR(-20.0F, InputFieldStandIns::s_CompositionCursor.x, 0.01F);
    EXPECT_NEAR(480.0F - 10.0F, InputFieldStandIns::s_CompositionCursor.y, 0.01F)
        << "the input method's candidates go under the caret, in screen pixels from the top";
    field->m_CaretShown = false;
    EXPECT_TRUE(Quads(field).empty()) << "the hidden phase draws nothing";
}

TEST_F(InputFieldViews, TheCaretBlinksOnUnscaledTimeAndRedrawsOnlyWithoutASelection)
{
    auto* graphics = OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue;
    InputField* field = MakeField(LineMode::Single, "abc", 20.0F);
    StartEditing(field);
    // The first blink check depends on a selection being there, so this is asserted rather than
    // assumed.
    ASSERT_TRUE(field->HasSelection());
    Frame();
    EXPECT_TRUE(field->m_CaretShown);
    // One step of the blink at the given unscaled time, and whether it asked for a redraw. (A frame
    // would also run the canvas stages, which rebuild and empty the queue in the same frame.)
    auto blinkAt = [&](float time) {
        // Emptied first, so that a queued field can only come from this step.
        graphics->Clear();
        UITestSupport::s_UnscaledTime = time;
        auto* blink = static_cast<OrvexEngine::UI::InputFieldBlink*>(field->m_BlinkTask);
        EXPECT_NE(nullptr, blink) << "the caret blinks while editing";
        if (blink != nullptr)
            blink->MoveNext();
        return graphics->Contains(field);
    };
    EXPECT_FALSE(blinkAt(0.7F)) << "a selection does not blink";
    EXPECT_FALSE(field->m_CaretShown) << "0.7 s is in the second half of the 1.18 s period";

    // Moving the caret shows it and counts the phase from then.
    field->CaretEnd(false);
    EXPECT_TRUE(field->m_CaretShown);
    // CaretEnd ran at 0.7 s, so 1.4 s is again 0.7 s into the period and hidden. Counted from 0 it
    // would be 0.22 s into the second period and visible, so this also proves the restart.
    EXPECT_TRUE(blinkAt(1.4F)) << "without a selection the blink redraws the caret";
    EXPECT_FALSE(field->m_CaretShown);

    field->set_blinkRate(0.0F);
    // Counted from 0.7 s at the old rate, 1.8 s and 3.0 s would fall in the hidden half, so a
    // blink still running would show up here.
    for (float time : {1.8F, 2.4F, 3.0F})
    {
        UITestSupport::s_UnscaledTime = time;
        Frame();
        EXPECT_TRUE(field->m_CaretShown) << "a rate of 0 keeps the caret steady";
    }
}

TEST_F(InputFieldViews, APointIsTheIndexOfTheCharacterWhoseHalfItHits)
{
    // Both lines fit the default height of 40, so the window starts at 0 and the returned indices
    // are also indices into the value.
    InputField* field = MakeField(LineMode::MultiNewline, "ab\ncd");
    StartEditing(field);
    Shown();
    struct Case
    {
        const char* what;
        Vector2 point;
        int index;
    };
    // The first line spans y 20 to 0 and the second 0 to -20. Index 2 is the line feed, so the
    // second line starts at 3 and its end is 5.
    const Case cases[] = {
        {"left half of the first character", {-46, 10}, 0},
        {"right half of the first character", {-41, 10}, 1},
        {"right half of the second line's first character", {-41, -5}, 4},
        {"past the end of a line", {30, -5}, 5},
        {"above the first line", {-46, 30}, 0},
        {"below the last line", {-46, -50}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, field->IndexAtPoint(c.point)) << c.what;
    OrvexEngine::TextGenerator* generator = m_Text->get_cachedTextGenerator();
    EXPECT_EQ(-1, field->LineAtHeight(Vector2{0, 30}, generator)) << "above the first line";
    EXPECT_EQ(0, field->LineAtHeight(Vector2{0, 15}, generator));
    EXPECT_EQ(2, field->LineAtHeight(Vector2{0, -50}, generator)) << "below: the line count";
    field->set_lineMode(LineMode::Single);
    EXPECT_EQ(0, field->LineAtHeight(Vector2{0, -50}, generator)) << "one line has only line 0";
}

TEST_F(InputFieldViews, TheCaretObjectSitsFirstUnderTheTextsParentAndLeavesWithTheFieldsDisable)
{
    InputField* field = MakeField(LineMode::Single, "abc", 20.0F);
    field->Rebuild(OrvexEngine::UI::CanvasRebuildStage::LateBeforeRender);
    ASSERT_NE(nullptr, field->m_CaretRenderer) << "made on the first rebuild";
    GameObject* caret = field->m_CaretRenderer->get_gameObject();
    EXPECT_EQ("field Caret", UTF8(caret->get_name()));
    // The label and its sibling were there before, so this holds only if the caret was moved to
    // the front.
    EXPECT_EQ(caret->get_transform(), field->get_transform()->GetChild(0));
    EXPECT_EQ(OrvexEngine::HideFlags::DontSave, caret->get_hideFlags());
    auto* element = caret->GetComponent<OrvexEngine::UI::LayoutElement>();
    ASSERT_NE(nullptr, element);
    EXPECT_TRUE(element->get_excludeFromLayout());
    auto* renderer = static_cast<UITestScripts::TestCanvasRenderer*>(field->m_CaretRenderer);
    EXPECT_EQ(0, renderer->m_MeshVertices) << "not editing: an empty mesh";

    StartEditing(field);
    field->CaretEnd(false);
    Shown();
    field->Rebuild(OrvexEngine::UI::CanvasRebuildStage::LateBeforeRender);
    EXPECT_EQ(4, renderer->m_MeshVertices);
    field->set_enabled(false);
    EXPECT_EQ(-1, renderer->m_MeshVertices) << "the renderer is cleared";
    // Disabling gives up the mesh but keeps the caret object, which the last check finds again
    // after RebuildCaretMesh has made a new mesh.
    EXPECT_EQ(nullptr, field->m_CaretMesh);
    field->set_enabled(true);
    ASSERT_TRUE(m_Text->m_VerticesDirtyListeners);
    EXPECT_EQ(2, m_Text->m_VerticesDirtyListeners.Count()) << "enabled with its text: it listens to it";
    field->set_enabled(false);
    EXPECT_EQ(0, m_Text->m_VerticesDirtyListeners.Count()) << "and stops listening when disabled";
    field->set_enabled(true);
    field->Rebuild(OrvexEngine::UI::CanvasRebuildStage::LateBeforeRender);
    EXPECT_EQ(caret, field->m_CaretRenderer->get_gameObject()) << "the same object again";
}

TEST_F(InputFieldViews, PressingPlacesTheCaretOnceEditingAndDraggingSelectsAndScrollsPastTheEdge)
{
    InputField* field = MakeField(LineMode::Single, "abcdefghijklmnopqrst", 20.0F);
    const auto pointer = [this](float x, float y) {
        auto* info = OrvexEngine::EventSystems::PointerEventInfo::New(m_Events);
        info->set_position(Vector2{x, y});
        info->set_button(OrvexEngine::EventSystems::PointerButton::Left);
        return info;
    };
    field->OnPointerDown(pointer(-36, 0));
    EXPECT_EQ(field->get_gameObject(), m_Events->get_selectedObject());
    field->OnClick(pointer(-36, 0));
    Frame();
    ASSERT_TRUE(field->get_editing());
    EXPECT_EQ("abcdefghijklmnopqrst", UTF8(field->SelectedText())) << "the press that starts editing selects all";
    Shown();

    field->OnPointerDown(pointer(-36, 0));
    // 'b' spans -40 to -30, so -36 is 4 from its left edge and 6 from its right.
    EXPECT_EQ(1, field->get_caretIndex()) << "the left half of 'b'";
    EXPECT_EQ(1, field->get_selectionEnd());
    field->OnDragBegin(pointer(-36, 0));
    field->OnDrag(pointer(-14, 0));
    // 'd' spans -20 to -10. The point -14 is nearer its right edge, so the selection runs from 1
    // to 4.
    EXPECT_EQ("bcd", UTF8(field->SelectedText())) << "the right half of 'd' ends the selection after it";
    EXPECT_EQ(nullptr, field->m_DragTask);

    // Held past the right edge, the selection walks on while the drag lasts.
    field->OnDrag(pointer(200, 0));
    ASSERT_NE(nullptr, field->m_DragTask);
    // The first window shows ten characters, so an end beyond 12 can be reached only if the view
    // scrolls during the drag.
    ASSERT_TRUE(RunFor([field] { return field->get_selectionEnd() > 12; }));
    EXPECT_EQ(1, field->get_caretIndex());
    field->OnDragEnd(pointer(200, 0));
    Frame();
    EXPECT_EQ(nullptr, field->m_DragTask) << "the walk ends with the drag";
    const std::int32_t stopped = field->get_selectionEnd();
    // Two more frames would expose a walk that went on after the drag had ended.
    Frame();
    Frame();
    EXPECT_EQ(stopped, field->get_selectionEnd());

    // Other buttons neither press nor drag.
    auto* right = pointer(-46, 0);
    right->set_button(OrvexEngine::EventSystems::PointerButton::Right);
    field->OnPointerDown(right);
    field->OnDrag(right);
    EXPECT_EQ(stopped, field->get_selectionEnd());
}

// With a real face: the window holds exactly the glyph advances that fit, however wide each is.
TEST_F(InputFieldViews, AWindowOfProportionalGlyphsHoldsWhatFits)
{
    const char* kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::ifstream file(kFace, std::ios::binary);
    ASSERT_TRUE(file.good()) << kFace << " (fonts-dejavu-core)";
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Glyphs are rasterised into the font's texture on the current device.
    struct CurrentDevice
    {
        GfxDeviceNull device;
        // Members are initialised before the constructor body, so this holds the old device. The
        // destructor puts it back before the null device is destroyed.
        GfxDevice* previous = GetGfxDevice();
        CurrentDevice() { SetGfxDevice(&device); }
        ~CurrentDevice() { SetGfxDevice(previous); }
    } current;
    TextRenderingPrivate::Font& face = m_Fonts.MakeAsset(true, 16);
    face.GetFontNames().emplace_back("DejaVu Sans");
    face.SetFontData(bytes.data(), bytes.size());
    Object* glyphs = Object::Produce(StringToClassID("Texture2D"), 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(nullptr, glyphs);
    glyphs->InitializeDefaults();
    face.SetTexture(PPtr<Texture>::FromInstanceID(glyphs->GetInstanceID()));
    face.PostLoad(kPostLoadCreatedFromCode);

    InputField* field = MakeField(LineMode::Single, "iiiiiiiiiiWWWWWWWWWW", 20.0F);
    // Replaces the table font before editing starts, so the window is worked out from the real
    // advances.
    m_Text->set_font(UITextSupport::TestFonts::Wrapper(face));
    StartEditing(field);
    field->CaretEnd(false);
    const std::string shown = Shown();
    OrvexEngine::TextGenerator* layout = field->get_layoutCache();
    // The layout cache covers all 20 characters, not just the window, so widths left of the window
    // can be summed too.
    ASSERT_EQ(20, layout->get_characterCountVisible());
    Kestro::ListRef<OrvexEngine::UICharInfo> characters = layout->get_characters();
    const auto width = [&](std::int32_t from, std::int32_t to) {
        float sum = 0.0F;
        for (std::int32_t i = from; i < to; ++i)
            sum += characters.GetAt(i).charWidth;
        return sum;
    };
    ASSERT_GT(characters.GetAt(0).charWidth, 0.0F);
    EXPECT_LT(characters.GetAt(0).charWidth, characters.GetAt(10).charWidth) << "'i' is narrower than 'W'";
    EXPECT_EQ(20, field->m_WindowEnd);
    const std::int32_t start = field->m_WindowStart;
    EXPECT_LE(width(start, 20), 100.0F);
    // Reads the character before the window, so the text has to be wider than the rect and start
    // above 0.
    EXPECT_GT(width(start - 1, 20), 100.0F) << "one more character would not fit";
    EXPECT_EQ(std::string("iiiiiiiiiiWWWWWWWWWW").substr(static_cast<std::size_t>(start)), shown);
    EXPECT_NE(std::string::npos, shown.find('W'));
    // The objects that use the font go first, then the texture made by hand above, while the null
    // device is still current.
    DestroyAllGameObjects();
    DestroySingleObject(glyphs);
}
} // namespace InputFieldViewTests
