// The script GUI as OnGUI code uses it: the layout passes, recording and replay, events, controls,
// skins and the per-pass utility. Measuring uses a font without glyphs (its line spacing only).
#include "Platform/Kestro/Exception.h"
#include "Platform/Kestro/InternalCalls.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/IMGUI/Testing/IMGUITestSupport.h"
#include "Runtime/Mono/ScriptingBindings.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Scripts/Engine/IMGUI/GUILayoutScript.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace GUILayoutScriptTestsDetail
{
// Exercises the script GUI from the engine side: layout trees are built by hand or recorded
// through simulated events, and the resulting rects, control states and raised exceptions are
// compared with worked numbers. The fixture provides the script runtime, a measuring font and a
// screen size, and clears the static GUI state after each test. Tests enter a pass in one of two
// ways: BeginPass sets up the master event directly and needs a matching EndGUI, while DeliverTo
// sends an event through a behaviour. Replay depends on order, because a layout event must be
// recorded and ended before another event can ask for its rects.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using namespace OrvexEngine;

// The screen size is in pixels, not points: at two pixels per point the 640 become a width of 320
// points, which the root layout test relies on.
std::int32_t s_ScreenWidth = 640;
std::int32_t s_ScreenHeight = 480;
std::int32_t ScreenWidth()
{
    return s_ScreenWidth;
}
std::int32_t ScreenHeight()
{
    return s_ScreenHeight;
}

// Only allocates the script object. Callers run Ctor themselves before using it, as NewStyle does.
template<typename T>
T* NewObject()
{
    return static_cast<T*>(Kestro::Object::New(Kestro::ClassOf<T*>()));
}

// Makes a style with the same margin on all four sides. The offset returned by get_margin belongs
// to the style, so writing to it is enough and nothing has to be set back.
OrvexEngine::GUIStyle* NewStyle(std::int32_t margin, bool stretchWidth)
{
    OrvexEngine::GUIStyle* style = NewObject<OrvexEngine::GUIStyle>();
    style->Ctor();
    OrvexEngine::RectOffset* offset = style->get_margin();
    offset->set_left(margin);
    offset->set_right(margin);
    offset->set_top(margin);
    offset->set_bottom(margin);
    style->set_stretchWidth(stretchWidth);
    return style;
}

// Turns a script exception into a return value, so that a test can look at its class and message.
// The result is null when the call completes normally.
Kestro::Exception* Raised(const std::function<void()>& call)
{
    return Kestro::CatchExceptions(call);
}

// Members are initialised before the constructor body runs, so the script manager already exists
// when the body registers calls and makes the font, and the font pointer's null default does not
// overwrite the assignment. On the way out the destructor body runs first, while the manager is
// still alive.
class ScriptGUI : public IMGUITest
{
protected:
    ScriptGUI()
    {
        // The screen's script face is not part of this program.
        if (Kestro::ResolveInternalCall("OrvexEngine.Screen::get_width") == nullptr)
        {
            // Registrations outlive the fixture, so they are made only if the name is still
            // unresolved. Width and height are registered together, which is why testing for the
            // width alone is enough.
            Kestro::RegisterInternalCall("OrvexEngine.Screen::get_width", &ScreenWidth);
            Kestro::RegisterInternalCall("OrvexEngine.Screen::get_height", &ScreenHeight);
        }
        font = static_cast<TextRenderingPrivate::Font*>(
            ::Object::Produce(TextRenderingPrivate::Font::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        font->InitializeDefaults();
        font->SetLineSpacing(12.5F);
        font->SetFontSize(16);
        // The default GUI font is named by instance ID, not by pointer. Styles and skins without a
        // font of their own then measure with this one, so its line spacing decides the heights
        // the tests see.
        SetDefaultGUIFont(font->GetInstanceID());
        GetGUIState(0).pixelsPerPoint = 1.0F;
    }
    ~ScriptGUI() override
    {
        // The skin made for the test's passes goes with its test.
        if (OrvexEngine::GUIUtility::s_BuiltinSkin != nullptr)
            DestroyObjectByInstanceID(OrvexEngine::GUIUtility::s_BuiltinSkin->m_InstanceID);
        // The native object goes first, since its instance ID is read through this pointer. All
        // three statics are then cleared, so the next test cannot pick up a skin that belonged to
        // this test's runtime.
        OrvexEngine::GUIUtility::s_BuiltinSkin = nullptr;
        OrvexEngine::GUI::s_Skin = nullptr;
        OrvexEngine::GUISkin::s_Current = nullptr;
        GetGUIState(0).onGUIDepth = 0;
        // The default font is unset before the font is destroyed, so the GUI does not keep the ID
        // of an object that is gone.
        SetDefaultGUIFont(0);
        DestroyObjectByInstanceID(font->GetInstanceID());
    }

    // Enters an OnGUI pass of the owner with the master event of the type.
    static void BeginPass(std::int32_t type, std::int32_t owner = 1, Vector2f mouse = Vector2f(0, 0))
    {
        // The order matters. The depth marks the code as being inside OnGUI, the master event must
        // be current before its type and mouse position can be written, and BeginGUI comes last
        // because the event's type decides whether the pass records a layout or replays one.
        GetGUIState(0).onGUIDepth = 1;
        Event::Internal_MakeMasterEventCurrent(0);
        SetType(type);
        ScriptingObjectGetNativeRecord<InputEvent>(Event::get_current())->mousePosition = mouse;
        GUIUtility::BeginGUI(0, owner, 1);
    }
    static void SetType(std::int32_t type)
    {
        // Writes straight into the native record behind the current script event, so a test can
        // give the pass any type it needs.
        ScriptingObjectGetNativeRecord<InputEvent>(Event::get_current())->type = type;
    }

    // Delivers the event to a behaviour whose OnGUI (after the engine's layout pass) runs the body;
    // returns the type the GUI left.
    int DeliverTo(std::int32_t type, Vector2f mouse, std::function<void(std::int32_t)> body)
    {
        // The behaviour is added once and its callback reads m_Body when it runs, so each later
        // delivery only swaps the body. The body runs for the layout pass as well as for the
        // delivered event; a test that wants only the latter must check the type it is passed.
        m_Body = std::move(body);
        if (m_Behaviour == nullptr)
            m_Behaviour = &AddBehaviour("script", [this](GUIState& state) {
                // Taken before the body runs, because a control may use the event and change its
                // type.
                const std::int32_t seen = state.event->type;
                // Script exceptions are caught inside the callback and reported as a test failure
                // with their message, rather than travelling up through the native code that
                // delivers the event.
                Kestro::Exception* raised = Kestro::CatchExceptions([&] {
                    OrvexEngine::GUIUtility::BeginGUI(0, 1, 1);
                    m_Body(seen);
                });
                EXPECT_EQ(nullptr, raised) << (raised != nullptr ? raised->GetMessageUTF8() : "");
            });
        return Deliver(type, mouse);
    }

    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
    TextRenderingPrivate::Font* font = nullptr;
    FakeGUIBehaviour* m_Behaviour = nullptr;
    std::function<void(std::int32_t)> m_Body;
};
} // namespace GUILayoutScriptTestsDetail
using GUILayoutScriptTestsDetail::ScriptGUI;

TEST_F(ScriptGUI, GroupsCollapseMarginsStretchRoundAndObeyConstraints)
{
    using namespace GUILayoutScriptTestsDetail;
    // Three items with margins 4 in a style-less row: gaps of 4, the outer margins handed up.
    OrvexEngine::GUIStyle* margined = NewStyle(4, false);
    GUILayoutItemGroup* row = GUILayoutItemGroup::New();
    row->m_Vertical = false;
    const float widths[] = {10, 20, 30};
    const float heights[] = {20, 30, 10};
    for (int i = 0; i < 3; ++i)
        row->Add(GUILayoutItem::New(widths[i], widths[i], heights[i], heights[i], margined));
    row->MeasureWidth();
    // Neighbouring margins collapse to the larger one instead of adding up: 10 + 4 + 20 + 4 + 30 =
    // 68. The outer margins of 4 are not part of this width; the row reports them as its own
    // margin.
    EXPECT_FLOAT_EQ(68.0F, row->m_ContentMinWidth);
    EXPECT_EQ(4, row->m_OwnMargin->get_left());
    EXPECT_EQ(4, row->m_OwnMargin->get_right());
    row->PlaceHorizontally(100, 68);
    // Each start is the previous start plus the previous width plus one gap of 4: 100, then 100 +
    // 10 + 4 = 114, then 114 + 20 + 4 = 138.
    EXPECT_FLOAT_EQ(100.0F, row->m_Items.GetAt(0)->m_Rect.m_XMin);
    EXPECT_FLOAT_EQ(114.0F, row->m_Items.GetAt(1)->m_Rect.m_XMin);
    EXPECT_FLOAT_EQ(138.0F, row->m_Items.GetAt(2)->m_Rect.m_XMin);
    // Across the row, heights compare without margins; the margins become the group's own.
    row->MeasureHeight();
    EXPECT_FLOAT_EQ(30.0F, row->m_ContentMinHeight);
    EXPECT_EQ(4, row->m_OwnMargin->get_top());

    // Fixed widths 50 with stretch weights 1 and 2 in a row 300 wide.
    OrvexEngine::GUIStyle* plain = NewStyle(0, false);
    GUILayoutItemGroup* stretching = GUILayoutItemGroup::New();
    stretching->m_Vertical = false;
    for (int weight = 1; weight <= 2; ++weight)
    {
        GUILayoutItem* item = GUILayoutItem::New(50, 50, 10, 10, plain);
        item->m_StretchWidth = weight;
        stretching->Add(item);
    }
    stretching->MeasureWidth();
    stretching->PlaceHorizontally(0, 300);
    EXPECT_FLOAT_EQ(0.0F, stretching->m_Items.GetAt(0)->m_Rect.m_XMin);
    // The surplus of 300 - 100 = 200 is shared by weight, so the first item gets 50 + 66.67 =
    // 116.67 and the second 50 + 133.33 = 183.33. Rounded they are 117 and 183, which still fill
    // the 300 without a gap or an overlap.
    EXPECT_FLOAT_EQ(117.0F, stretching->m_Items.GetAt(0)->m_Rect.m_Width);
    EXPECT_FLOAT_EQ(117.0F, stretching->m_Items.GetAt(1)->m_Rect.m_XMin);
    EXPECT_FLOAT_EQ(183.0F, stretching->m_Items.GetAt(1)->m_Rect.m_Width);

    // Placed positions round halves to even: 2.5 -> 2, 3.5 -> 4.
    GUILayoutItemGroup* halves = GUILayoutItemGroup::New();
    halves->m_Vertical = false;
    for (float width : {2.5F, 1.0F, 1.0F})
        halves->Add(GUILayoutItem::New(width, width, 1, 1, plain));
    halves->MeasureWidth();
    // The row gets exactly the sum of its widths, 4.5, so nothing stretches or shrinks and the
    // unrounded starts are 0, 2.5 and 3.5. Rounding halves upwards would give 3 for the second
    // item instead of 2.
    halves->PlaceHorizontally(0, 4.5F);
    EXPECT_FLOAT_EQ(2.0F, halves->m_Items.GetAt(0)->m_Rect.m_Width);
    EXPECT_FLOAT_EQ(2.0F, halves->m_Items.GetAt(1)->m_Rect.m_XMin);
    EXPECT_FLOAT_EQ(4.0F, halves->m_Items.GetAt(2)->m_Rect.m_XMin);

    // An empty group is its style's padding.
    OrvexEngine::GUIStyle* padded = NewStyle(0, false);
    padded->get_padding()->set_left(3);
    padded->get_padding()->set_right(5);
    padded->get_padding()->set_top(2);
    padded->get_padding()->set_bottom(2);
    GUILayoutItemGroup* empty = GUILayoutItemGroup::New();
    empty->set_style(padded);
    empty->MeasureWidth();
    empty->MeasureHeight();
    // With no items, only the padding remains: 3 + 5 = 8 wide and 2 + 2 = 4 high. Minimum and
    // maximum width agree, so the empty group has no range to grow in.
    EXPECT_FLOAT_EQ(8.0F, empty->m_MinWidth);
    EXPECT_FLOAT_EQ(8.0F, empty->m_MaxWidth);
    EXPECT_FLOAT_EQ(4.0F, empty->m_MinHeight);

    // Later constraints win; a maximum below the minimum pulls it down and stops stretching.
    GUILayoutConstraints fixedThenMin = GUILayoutConstraints::New(2);
    fixedThenMin.SetAt(0, GUILayout::Width(50));
    fixedThenMin.SetAt(1, GUILayoutConstraint::New(GUILayoutConstraint::MinWidth, 80));
    GUILayoutItem* widened = GUILayoutItem::New(0, 0, 0, 0, plain, fixedThenMin);
    // The fixed width first sets minimum and maximum to 50. The minimum of 80 that follows raises
    // the lower bound and takes the maximum up with it, so the range never ends up reversed.
    EXPECT_FLOAT_EQ(80.0F, widened->m_MinWidth);
    EXPECT_FLOAT_EQ(80.0F, widened->m_MaxWidth);
    GUILayoutConstraints capped = GUILayoutConstraints::New(1);
    capped.SetAt(0, GUILayoutConstraint::New(GUILayoutConstraint::MaxWidth, 30));
    GUILayoutItem* narrowed = GUILayoutItem::New(50, 60, 0, 0, NewStyle(0, true), capped);
    // The item starts at 50 to 60 with a stretching style. The cap of 30 lowers both bounds to 30
    // and clears the stretch weight; otherwise the item could still be widened past its cap.
    EXPECT_FLOAT_EQ(30.0F, narrowed->m_MinWidth);
    EXPECT_FLOAT_EQ(30.0F, narrowed->m_MaxWidth);
    EXPECT_EQ(0, narrowed->m_StretchWidth);
    // A constraint carrying a value of the wrong type is an invalid cast.
    GUILayoutConstraints wrong = GUILayoutConstraints::New(1);
    // FixedWidth expects a boxed float. The boxed int32 is not converted, and the failure already
    // shows while the item is being constructed, when its constraints are applied.
    wrong.SetAt(0, GUILayoutConstraint::NewInt(GUILayoutConstraint::FixedWidth, 5));
    Kestro::Exception* raised = Raised([&] { GUILayoutItem::New(0, 0, 0, 0, plain, wrong); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::InvalidCastException*>()));
}

namespace GUILayoutScriptTestsDetail
{
// A scroll group around one item fixed at 200 x 100; the bars' styles: a horizontal bar 15 high
// below a margin of 1, a vertical bar 12 wide right of a margin of 2.
GUILayoutScrollGroup* ScrollGroupAround(GUILayoutItem* item)
{
    // Made from its class through the utility, the same way layout code opens groups of a derived
    // type. The bar styles are assigned afterwards because the passes read their fixed sizes and
    // margins: a horizontal bar costs 15 + 1 = 16 points of height, a vertical one 12 + 2 = 14
    // points of width.
    GUILayoutScrollGroup* group = static_cast<GUILayoutScrollGroup*>(
        GUILayoutUtility::CreateGroupOfType(Kestro::ClassOf<GUILayoutScrollGroup*>()));
    group->Add(item);
    group->m_HorizontalBarStyle = NewStyle(0, false);
    group->m_HorizontalBarStyle->set_fixedHeight(15);
    group->m_HorizontalBarStyle->get_margin()->set_top(1);
    group->m_VerticalBarStyle = NewStyle(0, false);
    group->m_VerticalBarStyle->set_fixedWidth(12);
    group->m_VerticalBarStyle->get_margin()->set_left(2);
    return group;
}

// The four passes of a root, in their order.
void LayOut(GUILayoutItem* root, float width, float height)
{
    // Heights are measured only after the widths have been placed. Swapping the middle two passes
    // would measure word-wrapped text at a width it does not have yet, and a scroll group would
    // not yet know whether its horizontal bar takes up height.
    root->MeasureWidth();
    root->PlaceHorizontally(0, width);
    root->MeasureHeight();
    root->PlaceVertically(0, height);
}
} // namespace GUILayoutScriptTestsDetail

TEST_F(ScriptGUI, ScrollGroupsReportAtMost32AndShowWhatDoesNotFitBehindBars)
{
    using namespace GUILayoutScriptTestsDetail;
    OrvexEngine::GUIStyle* plain = NewStyle(0, false);
    // In "narrow", 150 is less than the content's 200, so the bar appears and the maximum height
    // becomes 100 + 16 = 116. The remaining 80 - 16 = 64 is below the content's 100, so the view
    // stays 100 high. In "low", 80 is less than 100, and the view narrows to 250 - 14 = 236, which
    // still holds the 200 of content.
    const struct
    {
        const char* name;
        float width, height;
        bool scrollsHorizontally;
        bool horizontalBar;
        float viewWidth, viewHeight;
        float itemWidth, itemHeight;
        float minWidth, minHeight, maxHeight;
    } cases[] = {
        // Room for all of it: the view is the rect, the item keeps its size.
        {"fits", 300, 200, true, false, 300, 200, 200, 100, 32, 32, 100},
        // Too narrow: a horizontal bar, the item at its natural width; the bar's 16 points come off
        // the view's height, which is then too low as well.
        {"narrow", 150, 80, true, true, 200, 100, 200, 100, 32, 32, 116},
        // Only too low: the view narrows by the vertical bar's 14 points, not below the content.
        {"low", 250, 80, true, false, 236, 100, 200, 100, 32, 32, 100},
        // An axis that does not scroll reports its content's minimum.
        {"fixed axis", 300, 200, false, false, 300, 200, 200, 100, 200, 32, 100},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        GUILayoutItem* item = GUILayoutItem::New(200, 200, 100, 100, plain);
        GUILayoutScrollGroup* group = ScrollGroupAround(item);
        // Only the horizontal flag is set here. The minimum height of 32 in each case comes from
        // vertical scrolling, which a new scroll group has switched on already.
        group->m_ScrollsHorizontally = c.scrollsHorizontally;
        group->MeasureWidth();
        EXPECT_FLOAT_EQ(c.minWidth, group->m_MinWidth);
        // The content's real minimum is kept aside when the reported one is cut to 32. Placement
        // needs it to decide whether the content fits and how wide to lay it out behind a bar.
        EXPECT_FLOAT_EQ(200.0F, group->m_NaturalMinWidth);
        group->PlaceHorizontally(0, c.width);
        EXPECT_EQ(c.horizontalBar, group->m_HasHorizontalBar);
        group->MeasureHeight();
        EXPECT_FLOAT_EQ(c.minHeight, group->m_MinHeight);
        EXPECT_FLOAT_EQ(c.maxHeight, group->m_MaxHeight);
        EXPECT_FLOAT_EQ(100.0F, group->m_NaturalMinHeight);
        group->PlaceVertically(0, c.height);
        // The group keeps the rect it was given; the view holds what scrolls.
        EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, c.width, c.height}, group->m_Rect));
        EXPECT_FLOAT_EQ(c.viewWidth, group->m_ViewWidth);
        EXPECT_FLOAT_EQ(c.viewHeight, group->m_ViewHeight);
        EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, c.itemWidth, c.itemHeight}, item->m_Rect));
        // The passes leave the vertical bar to the control that draws it.
        EXPECT_FALSE(group->m_HasVerticalBar);
    }

    // Minimum and maximum sizes given to the group hold; a maximum stops it stretching.
    GUILayoutConstraints limits = GUILayoutConstraints::New(4);
    limits.SetAt(0, GUILayoutConstraint::New(GUILayoutConstraint::MinWidth, 60));
    limits.SetAt(1, GUILayoutConstraint::New(GUILayoutConstraint::MaxWidth, 120));
    limits.SetAt(2, GUILayoutConstraint::New(GUILayoutConstraint::MinHeight, 40));
    limits.SetAt(3, GUILayoutConstraint::New(GUILayoutConstraint::MaxHeight, 90));
    OrvexEngine::GUIStyle* stretching = NewStyle(0, true);
    stretching->set_stretchHeight(true);
    GUILayoutScrollGroup* limited = ScrollGroupAround(GUILayoutItem::New(200, 200, 100, 100, plain));
    limited->set_style(stretching);
    // The style is set before the constraints. It asks for stretching on both axes, and the two
    // maximums then have something to switch off, which is what the zero stretch weights below
    // confirm.
    limited->ApplyConstraints(limits);
    limited->MeasureWidth();
    EXPECT_FLOAT_EQ(60.0F, limited->m_MinWidth);
    EXPECT_FLOAT_EQ(120.0F, limited->m_MaxWidth);
    EXPECT_EQ(0, limited->m_StretchWidth);
    // Placed too narrow, the group takes its content's sizes for the bar's sake.
    limited->PlaceHorizontally(0, 120);
    // 120 is less than the content's natural 200, so placing brings the natural sizes back and
    // lays the content out at full width. After this pass m_MinWidth no longer holds the 60 from
    // the constraint, so that value has to be checked before placing.
    EXPECT_FLOAT_EQ(200.0F, limited->m_MinWidth);
    limited->MeasureHeight();
    limited->PlaceVertically(0, 90);
    EXPECT_FLOAT_EQ(40.0F, limited->m_MinHeight);
    EXPECT_FLOAT_EQ(90.0F, limited->m_MaxHeight);
    EXPECT_EQ(0, limited->m_StretchHeight);
}

TEST_F(ScriptGUI, WordWrappedItemsTakeTheTextHeightAtTheWidthTheyWereGiven)
{
    using namespace GUILayoutScriptTestsDetail;
    // Glyphs of the measuring font: 'B' advances 10, the space 5, so "BBBB BBBB" is 85 wide.
    for (const auto& glyph : {std::make_pair(66, 10.0F), std::make_pair(32, 5.0F)})
    {
        TextRenderingPrivate::CharacterInfo character;
        character.index = glyph.first;
        character.vert = Rectf(0, 0, glyph.second, -12);
        character.uv = Rectf(0, 0, 1, 1);
        character.advance = glyph.second;
        font->GetCharacterRectsForWriting().push_back(character);
    }
    // The lookup is built from the character rects, so it must be rebuilt after the glyphs are
    // added; until then, measuring would not find them.
    font->RebuildCharacterLookup();
    CreateTextRenderingModule();
    OrvexEngine::GUIStyle* wrapping = NewStyle(0, false);
    wrapping->set_wordWrap(true);
    // The temporary content is shared by all the cases. That works because this test never ends a
    // GUI pass, and ending one would clear the text.
    GUIContent* content = GUIContent::TempText(Kestro::String::New("BBBB BBBB"));
    // The text is 40 + 5 + 40 = 85 wide, so it fits on one line at 100 and breaks at the space at
    // 50. These heights come from the style itself, and the layout must arrive at the same ones.
    const float oneLine = wrapping->CalcHeight(content, 100);
    const float twoLines = wrapping->CalcHeight(content, 50);
    ASSERT_GT(oneLine, 0.0F);
    ASSERT_GT(twoLines, oneLine);
    float minimum = 0, maximum = 0;
    wrapping->CalcMinMaxWidth(content, minimum, maximum);
    EXPECT_FLOAT_EQ(32.0F, minimum);

    GUILayoutConstraints fixedHeight = GUILayoutConstraints::New(1);
    fixedHeight.SetAt(0, GUILayout::Height(7));
    // The last case has the same width as the second but a fixed height of 7, which must win over
    // the height of the wrapped text.
    const struct
    {
        float width;
        GUILayoutConstraints constraints;
        float height;
    } cases[] = {{100, nullptr, oneLine}, {50, nullptr, twoLines}, {50, fixedHeight, 7}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        GUILayoutWordWrapItem* item =
            static_cast<GUILayoutWordWrapItem*>(Kestro::Object::New(Kestro::ClassOf<GUILayoutWordWrapItem*>()));
        item->Ctor(wrapping, content, c.constraints);
        // Placed inside a column of that width: the width pass measured the text unwrapped.
        GUILayoutItemGroup* column = GUILayoutItemGroup::New();
        column->Add(item);
        LayOut(column, c.width, 500);
        EXPECT_FLOAT_EQ(32.0F, item->m_MinWidth);
        EXPECT_FLOAT_EQ(maximum, item->m_MaxWidth);
        // The column offers its whole width, but the item does not stretch. At 100 it stops at its
        // unwrapped maximum, and at 50 it takes all there is and wraps.
        EXPECT_FLOAT_EQ(std::min(c.width, maximum), item->m_Rect.m_Width);
        EXPECT_FLOAT_EQ(c.height, item->m_MinHeight);
        EXPECT_FLOAT_EQ(c.height, item->m_MaxHeight);
        EXPECT_FLOAT_EQ(c.height, item->m_Rect.m_Height);
    }
    DestroyTextRenderingModule();
}

TEST_F(ScriptGUI, LayoutRecordsPlaceholdersAndReplaysTheComputedRects)
{
    using namespace GUILayoutScriptTestsDetail;
    OrvexEngine::GUIStyle* style = NewStyle(0, false);
    // With both sizes fixed, the rects do not depend on the content. That matters because the
    // content is temporary and is used again after passes have ended, and ending a pass clears
    // temporary text.
    style->set_fixedWidth(40);
    style->set_fixedHeight(10);
    GUIContent* content = GUIContent::TempText(Kestro::String::New(""));
    const auto body = [&] {
        GUILayoutUtility::GetRect(content, style, nullptr);
        GUILayoutUtility::GetRect(content, style, nullptr);
    };

    BeginPass(EventType::Layout);
    const Rect placeholder = GUILayoutUtility::GetRect(content, style, nullptr);
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, 1, 1}, placeholder));
    GUILayoutUtility::GetRect(content, style, nullptr);
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, 1, 1}, GUILayoutUtility::GetLastRect()));
    // Ending the layout pass with layout type 1 computes the tree. Without this step the repaint
    // below would have no finished rects to replay.
    GUIUtility::EndGUI(1);

    BeginPass(EventType::Repaint);
    // The root stacks its items vertically, so the second control starts where the first ends, at
    // 0 + 10. Each GetRect moves the cursor on by one item, and GetLastRect answers the latest one
    // without moving it.
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, 40, 10}, GUILayoutUtility::GetRect(content, style, nullptr)));
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 10, 40, 10}, GUILayoutUtility::GetRect(content, style, nullptr)));
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 10, 40, 10}, GUILayoutUtility::GetLastRect()));
    // One more call than the layout event made.
    Kestro::Exception* raised = Raised([&] { GUILayoutUtility::GetRect(content, style, nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
    EXPECT_NE(std::string::npos, raised->GetMessageUTF8().find("control 2's position in a group with only 2 "
                                                               "controls when doing Repaint"));
    GUIUtility::EndGUI(1);

    // A group opened where a control was recorded.
    BeginPass(EventType::Layout);
    body();
    GUIUtility::EndGUI(1);
    BeginPass(EventType::MouseDown);
    raised = Raised([] { GUILayout::BeginHorizontal(nullptr); });
    ASSERT_NE(nullptr, raised);
    EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
    // Read from the current event after the exception, so the expected message names the type the
    // event has at that point rather than a text fixed in the test.
    const std::string eventName = EventType::Name(Event::get_current()->get_type())->ToUTF8();
    EXPECT_EQ("A layout group was opened where the layout event recorded a control: the calls differ between "
              "events (event " +
                  eventName + ").",
              raised->GetMessageUTF8());
    GUIUtility::EndGUI(1);

    // Another owner keeps its own tree.
    BeginPass(EventType::Layout, 1);
    body();
    GUIUtility::EndGUI(1);
    // Owner 2 records an empty layout between owner 1's layout and its repaint. If both shared one
    // tree, the repaint for owner 1 would find no items and raise.
    BeginPass(EventType::Layout, 2);
    GUIUtility::EndGUI(1);
    BeginPass(EventType::Repaint, 1);
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, 40, 10}, GUILayoutUtility::GetRect(content, style, nullptr)));
    GUIUtility::EndGUI(1);
}

TEST_F(ScriptGUI, RootsFitTheScreenInPointsAndAreasKeepTheirSize)
{
    using namespace GUILayoutScriptTestsDetail;
    GetGUIState(0).pixelsPerPoint = 2.0F;
    OrvexEngine::GUIStyle* plain = NewStyle(0, false);
    // At two pixels per point the screen is 640 / 2 = 320 points wide. Layout type 1 gives the
    // root its maximum width up to the screen's: 500 is cut to 320 and 200 stays 200. Layout type
    // 2 gives it the whole screen, so 200 becomes 320 too.
    struct Case
    {
        float maxWidth;
        std::int32_t layoutType;
        float expected;
    } const cases[] = {{500, 1, 320}, {500, 2, 320}, {200, 1, 200}, {200, 2, 320}};
    for (const Case& c : cases)
    {
        BeginPass(EventType::Layout);
        // The item goes straight into the root group, past GetRect, so that it can have a minimum
        // of 0 and a freely chosen maximum. It must be added during the layout pass, before EndGUI
        // computes the tree.
        GUILayoutUtility::get_activeCache()->m_TopGroup->Add(GUILayoutItem::New(0, c.maxWidth, 5, 5, plain));
        GUIUtility::EndGUI(c.layoutType);
        EXPECT_FLOAT_EQ(c.expected, GUILayoutUtility::get_activeCache()->m_TopGroup->m_Rect.m_Width)
            << c.maxWidth << " with layout " << c.layoutType;
    }
    GetGUIState(0).pixelsPerPoint = 1.0F;

    // BeginPass raised the depth by hand. It goes back to zero because the next event is delivered
    // through a behaviour and should not start as if it were already inside OnGUI.
    GetGUIState(0).onGUIDepth = 0;

    // An area fixed at 300 x 40 keeps that size whatever its content needs, and its controls are
    // placed from its corner.
    OrvexEngine::GUIStyle* big = NewStyle(0, false);
    big->set_fixedWidth(500);
    big->set_fixedHeight(100);
    Rect inner{0, 0, 0, 0};
    Rect area{0, 0, 0, 0};
    // The body runs for layout and then for repaint, and both variables are overwritten the second
    // time. The values checked below are therefore the replayed rects, not the placeholders.
    DeliverTo(EventType::Repaint, Vector2f(0, 0), [&](std::int32_t) {
        GUILayout::BeginArea(Rect{10, 20, 300, 40});
        inner = GUILayoutUtility::GetRect(GUIContent::get_none(), big, nullptr);
        GUILayout::EndArea();
        GUILayoutItemGroup* areas = GUILayoutUtility::get_activeCache()->m_AreaGroup;
        area = static_cast<GUILayoutItemGroup*>(areas->m_Items.GetAt(0))->m_Rect;
    });
    EXPECT_TRUE(Rect::op_Equality(Rect{10, 20, 300, 40}, area));
    // The control's rect is relative to the area, so it starts at 0, 0 and not at 10, 20. Its
    // fixed 500 x 100 is neither shrunk nor cut to the area's 300 x 40.
    EXPECT_TRUE(Rect::op_Equality(Rect{0, 0, 500, 100}, inner));
}

TEST_F(ScriptGUI, EventsHashCompareAndUse)
{
    using namespace GUILayoutScriptTestsDetail;
    Event* fresh = NewObject<Event>();
    fresh->Ctor();
    EXPECT_EQ(EventType::Ignore, fresh->get_type());
    EXPECT_EQ(EventType::Ignore, fresh->get_rawType());
    EXPECT_EQ(0, ScriptingObjectGetNativeRecord<InputEvent>(fresh)->displayIndex);
    EXPECT_EQ(u'\0', fresh->get_character());
    EXPECT_EQ("", fresh->get_commandName()->ToUTF8());

    const auto make = [](std::int32_t type, std::int32_t keyCode, std::int32_t modifiers) {
        Event* event = NewObject<Event>();
        event->Ctor();
        InputEvent& record = *ScriptingObjectGetNativeRecord<InputEvent>(event);
        record.type = type;
        record.keyCode = static_cast<UInt16>(keyCode);
        record.modifiers = modifiers;
        return event;
    };
    // A key event hashes its key code times 37, so 10 gives 370 with no modifiers. The repaint
    // event has no key to contribute and starts from 37, and its modifier 2 makes that 39.
    EXPECT_EQ(370, make(EventType::KeyDown, 10, 0)->GetHashCode());
    EXPECT_EQ(39, make(EventType::Repaint, 0, 2)->GetHashCode());
    // Key events are equal when key code and modifiers match, with modifier bit 0x20 left out of
    // the comparison. Repaint events do not compare by content: two of them with identical fields
    // are still different.
    EXPECT_TRUE(make(EventType::KeyDown, 10, 1)->Equals(make(EventType::KeyDown, 10, 1 | 0x20)));
    EXPECT_FALSE(make(EventType::KeyDown, 10, 1)->Equals(make(EventType::KeyDown, 11, 1)));
    EXPECT_FALSE(make(EventType::Repaint, 0, 0)->Equals(make(EventType::Repaint, 0, 0)));
    EXPECT_FALSE(fresh->Equals(GUIContent::get_none()));

    Event* used = make(EventType::Repaint, 0, 0);
    used->Use();
    // Use changes the raw type along with the visible one. The failed PopEvent afterwards must
    // leave the record as it was.
    EXPECT_EQ(EventType::Used, used->get_type());
    EXPECT_EQ(EventType::Used, used->get_rawType());
    EXPECT_FALSE(Event::PopEvent(used));
    EXPECT_EQ(EventType::Used, used->get_rawType());
}

TEST_F(ScriptGUI, RepeatButtonsHoldTheHotControlUntilAnyRelease)
{
    using namespace GUILayoutScriptTestsDetail;
    OrvexEngine::GUIStyle* style = NewStyle(0, false);
    GUIContent* content = GUIContent::get_none();
    const Rect button{10, 10, 20, 20};
    // The steps build on one another, because the hot control carries over from one delivery to
    // the next; reordering them changes the results. A press inside takes the hot control and uses
    // the event but answers false. Repaints answer true only while the pointer is over the held
    // button. Any release gives up the hold and uses the event, but answers true only inside. A
    // release with nothing held is left for others.
    struct Step
    {
        std::int32_t type;
        Vector2f mouse;
        bool result;
        bool hot;
        std::int32_t typeAfter;
    } const steps[] = {
        {EventType::MouseDown, Vector2f(0, 0), false, false, EventType::MouseDown},
        {EventType::MouseDown, Vector2f(15, 15), false, true, EventType::Used},
        {EventType::Repaint, Vector2f(15, 15), true, true, EventType::Repaint},
        {EventType::Repaint, Vector2f(50, 50), false, true, EventType::Repaint},
        {EventType::MouseUp, Vector2f(15, 15), true, false, EventType::Used},
        {EventType::MouseUp, Vector2f(15, 15), false, false, EventType::MouseUp},
        {EventType::MouseDown, Vector2f(15, 15), false, true, EventType::Used},
        {EventType::MouseUp, Vector2f(90, 90), false, false, EventType::Used},
    };
    int index = 0;
    for (const Step& step : steps)
    {
        // Starts as the opposite of the expected answer, so a step fails if its body never runs
        // for the delivered event.
        bool result = !step.result;
        const int typeAfter = DeliverTo(step.type, step.mouse, [&](std::int32_t seen) {
            const bool pressed = GUI::RepeatButton(button, content, style);
            if (seen != EventType::Layout)
                result = pressed;
        });
        EXPECT_EQ(step.result, result) << "step " << index;
        EXPECT_EQ(step.hot, GUIUtility::get_hotControl() != 0) << "step " << index;
        EXPECT_EQ(step.typeAfter, typeAfter) << "step " << index;
        ++index;
    }

    // A box takes a control ID on every event, drawing or not.
    for (const std::int32_t type : {EventType::Layout, EventType::MouseDown, EventType::Repaint})
    {
        BeginPass(type);
        const std::int32_t before = GUIUtility::GetControlID(1, 2);
        GUI::Box(button, content, style);
        // IDs are handed out one after another, so a difference of two means the box took exactly
        // one in between. If it skipped an event type, the controls after it would get different
        // IDs from one event to the next.
        EXPECT_EQ(before + 2, GUIUtility::GetControlID(1, 2)) << type;
        GUIUtility::EndGUI(0);
    }

    // Outside OnGUI the controls refuse.
    GetGUIState(0).onGUIDepth = 0;
    const std::function<void()> outside[] = {
        [&] { GUI::Label(button, content, style); },
        [&] { GUI::Button(button, content, style); },
        [&] { GUILayout::BeginArea(button); },
    };
    for (const auto& call : outside)
    {
        Kestro::Exception* raised = Raised(call);
        ASSERT_NE(nullptr, raised);
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
        EXPECT_EQ("GUI functions can only be called from inside OnGUI.", raised->GetMessageUTF8());
    }
}

TEST_F(ScriptGUI, SkinsFindStylesIgnoringCaseAndCustomStylesWin)
{
    using namespace GUILayoutScriptTestsDetail;
    BeginPass(EventType::Repaint);
    GUISkin* skin = GUI::get_skin();
    ASSERT_NE(nullptr, skin);
    OrvexEngine::GUIStyle* button = skin->get_button();
    EXPECT_EQ(button, skin->FindStyle(Kestro::String::New("BUTTON")));
    EXPECT_EQ(nullptr, skin->FindStyle(Kestro::String::New("no such style")));

    OrvexEngine::GUIStyle* custom = NewStyle(0, false);
    // The custom style has the same name as the built-in button apart from its case, so the lookup
    // below has two candidates and must prefer the custom one.
    custom->set_name(Kestro::String::New("Button"));
    Kestro::ArrayRef<OrvexEngine::GUIStyle*> customs = Kestro::ArrayRef<OrvexEngine::GUIStyle*>::New(1);
    customs.SetAt(0, custom);
    skin->set_customStyles(customs);
    EXPECT_EQ(custom, skin->FindStyle(Kestro::String::New("button")));

    {
        LogCapture log;
        OrvexEngine::GUIStyle* first = skin->GetStyle(Kestro::String::New("missing"));
        OrvexEngine::GUIStyle* second = skin->GetStyle(Kestro::String::New("missing"));
        // An unknown name gives the shared error style, not null and not a new style per call, so
        // drawing code can go on with the result.
        EXPECT_EQ(first, second);
        EXPECT_EQ(GUISkin::get_error(), first);
        EXPECT_EQ((Color{1, 0, 0, 1}.r), first->get_normal()->get_textColor().r);
    }

    // Line heights round halves to even (the skin has no font of its own: the test's font measures).
    SetDefaultGUIFont(font->GetInstanceID());
    // 12.5 lies halfway between 12 and 13 and goes to the even 12, while 13.5 goes to the even 14.
    // One case alone could not tell this from plain rounding down or up.
    for (const auto& [spacing, expected] : {std::pair{12.5F, 12.0F}, std::pair{13.5F, 14.0F}})
    {
        font->SetLineSpacing(spacing);
        EXPECT_FLOAT_EQ(expected, button->get_lineHeight()) << spacing;
    }

    // A caret that does not flash is always drawn in the settings' colour.
    skin->get_settings()->m_CursorFlashSpeed = 0.0F;
    skin->get_settings()->m_CursorColor = Color{0, 1, 0, 1};
    EXPECT_EQ(1.0F, OrvexEngine::GUIStyle::CurrentCaretColor().g);
    GUIUtility::EndGUI(0);
}

namespace GUILayoutScriptTestsDetail
{
// What the script side handed the native selection drawing last.
struct SelectionCall
{
    int calls = 0;
    std::int32_t first = 0, last = 0;
    Color caret{}, selection{};
    bool hover = false, active = false, on = false, keyboardFocus = false, composition = false;
};
// Static because the capturing function is registered as a plain function pointer and cannot carry
// state of its own.
SelectionCall s_Selection;

void CaptureSelection(Kestro::Object*, Rect&, GUIContent*, std::int32_t first, std::int32_t last, Color& caret,
                      Color& selection, bool hover, bool active, bool on, bool keyboardFocus, bool composition)
{
    const int calls = s_Selection.calls + 1;
    // The values are listed in the order of the struct's members. The five flags at the end have
    // the same type, so a swapped pair would still compile and only give wrong results.
    s_Selection = SelectionCall{calls, first, last, caret, selection, hover, active, on, keyboardFocus, composition};
}
} // namespace GUILayoutScriptTestsDetail

TEST_F(ScriptGUI, SelectionsShowFocusOnlyForTheKeyboardControlWhileFocusIsShown)
{
    using namespace GUILayoutScriptTestsDetail;
    const char* const kCall = "OrvexEngine.GUIStyle::Internal_DrawWithTextSelection";
    typedef void Signature(Kestro::Object*, Rect&, GUIContent*, std::int32_t, std::int32_t, Color&, Color&, bool, bool,
                           bool, bool, bool);
    // The call the script side makes is the one the bindings registered, of the same type.
    Kestro::InternalCallFunction native = nullptr;
    ASSERT_EQ(nullptr, Raised([&] { native = Kestro::ResolveInternalCallAs(kCall, typeid(Signature)); }));
    ASSERT_NE(nullptr, native);
    // Replaces the real drawing call for the whole program, not just for this test. The original
    // function is fetched first so that it can be put back at the end.
    Kestro::RegisterInternalCall(kCall, &CaptureSelection);

    const Rect field{10, 10, 100, 20};
    const std::int32_t id = 7;
    // The field spans 10 to 110 across and 10 to 30 down. Its left and top edges count as inside
    // but its right and bottom edges do not, so 110 and 30 are no hover. Active follows the hot
    // control alone; keyboard focus needs the matching control ID and the show-focus flag
    // together.
    const struct
    {
        const char* name;
        Vector2f pointer;
        std::int32_t keyboardControl, hotControl;
        bool showFocus;
        bool composition;
        bool hover, active, keyboardFocus;
    } cases[] = {
        {"focused under the pointer", Vector2f(10, 10), id, 0, true, false, true, false, true},
        {"pointer on the right edge", Vector2f(110, 15), id, 0, true, false, false, false, true},
        {"pointer on the bottom edge", Vector2f(50, 30), id, 0, true, false, false, false, true},
        {"held, another control focused", Vector2f(0, 0), 3, id, true, true, false, true, false},
        {"focus not shown", Vector2f(50, 15), id, 0, false, false, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        BeginPass(EventType::Repaint, 1, c.pointer);
        GUISkin* skin = GUI::get_skin();
        ASSERT_NE(nullptr, skin);
        // A flash speed of zero keeps the caret colour independent of the time at which the test
        // runs. Green for the caret and blue for the selection make it visible if the two colours
        // are passed the wrong way round.
        skin->get_settings()->m_CursorFlashSpeed = 0.0F;
        skin->get_settings()->m_CursorColor = Color{0, 1, 0, 1};
        skin->get_settings()->m_SelectionColor = Color{0, 0, 1, 0.5F};
        GetGUIState(0).keyboardControl = c.keyboardControl;
        GUIUtility::set_hotControl(c.hotControl);
        OrvexEngine::GUIStyle::s_ShowKeyboardFocus = c.showFocus;
        const int before = s_Selection.calls;
        NewStyle(0, false)->DrawWithTextSelection(field, GUIContent::TempText(Kestro::String::New("text")), id, 1, 3,
                                                  c.composition);
        // The flag and the hot control are reset before the assertions, because a failing ASSERT
        // leaves the test at once and would hand this case's values on to later tests.
        OrvexEngine::GUIStyle::s_ShowKeyboardFocus = true;
        GUIUtility::set_hotControl(0);
        GUIUtility::EndGUI(1);
        ASSERT_EQ(before + 1, s_Selection.calls);
        EXPECT_EQ(1, s_Selection.first);
        EXPECT_EQ(3, s_Selection.last);
        EXPECT_EQ(c.hover, s_Selection.hover);
        EXPECT_EQ(c.active, s_Selection.active);
        EXPECT_FALSE(s_Selection.on);
        EXPECT_EQ(c.keyboardFocus, s_Selection.keyboardFocus);
        EXPECT_EQ(c.composition, s_Selection.composition);
        EXPECT_EQ(1.0F, s_Selection.caret.g);
        EXPECT_EQ(1.0F, s_Selection.selection.b);
        EXPECT_EQ(0.5F, s_Selection.selection.a);
    }
    // Puts the native drawing function back with its signature, so that later tests and
    // type-checked lookups find the call as the bindings registered it.
    Kestro::RegisterInternalCallFunction(kCall, native, typeid(Signature));
}

TEST_F(ScriptGUI, PassesEndQuietlyOnlyForTheExitRequestAndAlwaysClearTemporaries)
{
    using namespace GUILayoutScriptTestsDetail;
    Kestro::Class* exitClass = Kestro::ClassOf<GUIExitRequest*>();
    Kestro::Exception* exit = Kestro::Exception::New(exitClass, "exit");
    Kestro::Exception* once = Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "once");
    once->m_InnerException = exit;
    Kestro::Exception* twice = Kestro::Exception::New(Kestro::ClassOf<Kestro::InvalidOperationException*>(), "twice");
    twice->m_InnerException = once;
    // The exit request is recognised directly or as the immediate inner exception. Wrapped twice
    // it counts as an ordinary error, and so does a null exception.
    EXPECT_TRUE(GUIUtility::EndGUIFromException(exit));
    EXPECT_TRUE(GUIUtility::EndGUIFromException(once));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(twice));
    EXPECT_FALSE(GUIUtility::EndGUIFromException(nullptr));

    Kestro::SystemType* type =
        static_cast<Kestro::SystemType*>(Kestro::ClassOf<OrvexEngine::GUIStyle*>()->GetSystemType());
    // Neither name leads to a target value on this type, and the answer is -1 rather than an
    // exception.
    EXPECT_EQ(-1, GUITargetAttribute::GetGUITargetAttrValue(type, Kestro::String::New("OnGUI")));
    EXPECT_EQ(-1, GUITargetAttribute::GetGUITargetAttrValue(type, Kestro::String::New("get_name")));

    // Layout type 0 lays nothing out but still selects the owner's cache and clears the temporaries.
    BeginPass(EventType::Layout, 7);
    GUIContent* temporary = GUIContent::TempText(Kestro::String::New("kept?"));
    GUILayoutCache* own = GUILayoutUtility::SelectCache(7, false);
    // Selects another owner's cache on purpose. Without this, owner 7's cache would still be
    // active and the check below would pass even if EndGUI selected nothing.
    GUILayoutUtility::SelectCache(8, false);
    GUIUtility::EndGUI(0);
    EXPECT_EQ(nullptr, temporary->m_Text);
    EXPECT_EQ(own->m_TopGroup, GUILayoutUtility::get_activeCache()->m_TopGroup);
    // A width of zero shows that the root was never placed, even though the pass was a layout
    // event.
    EXPECT_FLOAT_EQ(0.0F, GUILayoutUtility::get_activeCache()->m_TopGroup->m_Rect.m_Width);
}
