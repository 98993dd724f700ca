#include "Scripts/UI/Controls/Dropdown.h"

#include "Scripts/Engine/Canvas/Canvases.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DropdownTests
{
// Initialised before main, so the environment is requested before a test body runs; the pointer is
// there to give the call a place at namespace scope.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::UI::Dropdown;
using OrvexEngine::UI::DropdownChangedEvent;

// The clocks and the play flag the dropdown reads, as the test sets them.
inline float s_RealTime = 0.0F;
// Reads s_RealTime on each call, so a test moves the dropdown's clock by plain assignment, without
// installing anything again.
inline float RealTime()
{
    return s_RealTime;
}
// Constant true because the changed event is raised only while the player runs; with false the
// expected "selected:" entries would be absent.
inline bool Playing()
{
    return true;
}

// A component, so that the listener delegate has an object to bind to. Choosing index 2 adds the
// entry "selected:2".
struct SelectionLog : OrvexEngine::MonoBehaviour
{
    void OnSelection(std::int32_t index) { UITestSupport::s_Log.push_back("selected:" + std::to_string(index)); }
};
} // namespace DropdownTests

// AddComponent<SelectionLog>() needs the class registered. The body is empty because the listener
// is bound through a C++ member pointer, not looked up by a registered name.
KESTRO_CLASS(DropdownTests::SelectionLog, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "DropdownTests",
             "SelectionLog")
{
}

namespace DropdownTests
{
class Dropdowns : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        UITestSupport::StandIn("OrvexEngine.Time::get_realtimeSinceStartup()", &RealTime);
        UITestSupport::StandIn("OrvexEngine.Application::get_isPlaying()", &Playing);
        // The clock is shared by all tests in the process, and a test may leave it at 2.0, so each
        // one starts again from 0.
        s_RealTime = 0.0F;
    }
    void TearDown() override
    {
        // Objects go before the queues are cleared, so that entries queued while they are torn
        // down are removed as well.
        DestroyAllGameObjects();
        // The scheduler is reached through a single instance that outlives the test; entries left
        // here would point at objects of a finished test.
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        // Held in a static and not by a game object, so destroying the game objects above does not
        // cover it.
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        UIFrameTest::TearDown();
    }

    // Gives a dropdown without a list template, so tests built on it put an object into m_OpenList
    // themselves instead of calling Open().
    static Dropdown* MakeDropdown(std::vector<const char*> labels, std::int32_t selected)
    {
        GameObject* object = Make("dropdown");
        Dropdown* dropdown = object->AddComponent<Dropdown>();
        auto list = Kestro::ListRef<Kestro::String*>::New();
        for (const char* label : labels)
            list.Add(UITestSupport::Text(label));
        dropdown->AppendOptionLabels(list);
        // Written straight to the field: set_value would clamp the index and could raise the
        // event, while a case has to start from exactly this number.
        dropdown->m_Selected = selected;
        SelectionLog* log = object->AddComponent<SelectionLog>();
        dropdown->get_onSelectionChanged()->AddListener(
            DropdownChangedEvent::Listener::Bind<&SelectionLog::OnSelection>(log));
        return dropdown;
    }

    // A member, so it is built before SetUp and lasts until after TearDown, and each test gets its
    // own.
    UITestScripts::CanvasStandIn m_Canvas;
};

TEST_F(Dropdowns, TheValueIsClampedToTheOptionsAndHeardOnlyOnAChange)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> labels;
        // The index the dropdown starts from, then the one passed to set_value.
        std::int32_t selected, set;
        std::int32_t expected;
        std::vector<std::string> heard;
    };
    // Three labels allow 0 to 2, so 7 becomes 2 and -4 becomes 0. In the last two rows the clamped
    // value equals the starting one, hence no entry: with no options a request for 1 still leaves
    // 0.
    const Case cases[] = {
        {"past the end selects the last", {"a", "b", "c"}, 0, 7, 2, {"selected:2"}},
        {"below 0 selects the first", {"a", "b", "c"}, 1, -4, 0, {"selected:0"}},
        {"the current index is not heard", {"a", "b", "c"}, 2, 2, 2, {}},
        {"an empty list is not heard", {}, 0, 1, 0, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Dropdown* dropdown = MakeDropdown(c.labels, c.selected);
        // Drops what the construction may have logged, so that the check below sees set_value
        // alone.
        TakeLog();
        dropdown->set_value(c.set);
        EXPECT_EQ(c.expected, dropdown->get_value());
        EXPECT_EQ(c.heard, TakeLog());
        DestroyAllGameObjects();
    }
}

// No step here calls RefreshCaption: setting the label or icon, adding options, choosing one and
// removing them all must each update the caption by itself.
TEST_F(Dropdowns, TheCaptionShowsTheSelectedLabelOrNothing)
{
    Dropdown* dropdown = MakeDropdown({}, 0);
    GameObject* caption = Make("caption", dropdown->get_gameObject());
    Add<UITestScripts::TestCanvasRenderer>(caption);
    auto* label = Add<OrvexEngine::UI::Text>(caption);
    dropdown->set_captionLabel(label);
    EXPECT_EQ("", label->get_text()->ToUTF8());
    GameObject* iconObject = Make("icon", dropdown->get_gameObject());
    Add<UITestScripts::TestCanvasRenderer>(iconObject);
    auto* icon = Add<OrvexEngine::UI::Image>(iconObject);
    // Checked beforehand, so that the icon being off afterwards is known to come from
    // set_captionIcon.
    EXPECT_TRUE(icon->get_enabled());
    dropdown->set_captionIcon(icon);
    EXPECT_FALSE(icon->get_enabled()) << "no option, no sprite: the icon is off";

    auto labels = Kestro::ListRef<Kestro::String*>::New();
    labels.Add(UITestSupport::Text("first"));
    labels.Add(UITestSupport::Text("second"));
    // The selected index is still 0, so the first label appears without a selection being made.
    dropdown->AppendOptionLabels(labels);
    EXPECT_EQ("first", label->get_text()->ToUTF8());
    dropdown->set_value(1);
    EXPECT_EQ("second", label->get_text()->ToUTF8());
    // Index 1 was selected, so a caption left alone would go on showing "second".
    dropdown->RemoveAllOptions();
    EXPECT_EQ("", label->get_text()->ToUTF8());
}

TEST_F(Dropdowns, AClosedListGoesAfterTheFadeInRealTimeOrAtOnceWhenTheDropdownIsInactive)
{
    Dropdown* dropdown = MakeDropdown({"a", "b"}, 0);
    GameObject* list = Make("list");
    // A plain object takes the place of a cloned list; Close() needs only the field to be set.
    dropdown->m_OpenList = list;
    dropdown->Close();
    // The clock still reads 0, short of the 0.15 s delay, so the list has to survive this frame.
    Frame();
    EXPECT_TRUE(dropdown->get_isOpen()) << "still fading out";
    // Asks whether the engine object is alive. The local pointer itself keeps its value after
    // destruction, so comparing it with null would tell nothing.
    EXPECT_TRUE(OrvexEngine::Object::op_Implicit(list));
    s_RealTime = 0.2F;
    Frame();
    EXPECT_FALSE(dropdown->get_isOpen());
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(list));

    // An inactive dropdown runs no coroutine: the list goes at once, so the dropdown can open again.
    list = Make("list");
    dropdown->m_OpenList = list;
    dropdown->get_gameObject()->SetActive(false);
    dropdown->Close();
    // Checked before a frame passes: the dropdown must forget the list immediately, while the
    // object itself is looked at after the next Frame().
    EXPECT_FALSE(dropdown->get_isOpen());
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(list));

    // Deactivated while the list fades out: the coroutine that would destroy it stops, and the
    // list goes with the deactivation instead; active again, the dropdown opens again.
    dropdown->get_gameObject()->SetActive(true);
    list = Make("list");
    dropdown->m_OpenList = list;
    // Closing at 1.0 puts the end of the delay at 1.15, so the frame that follows at 1.0 is too
    // early to destroy the list.
    s_RealTime = 1.0F;
    dropdown->Close();
    Frame();
    EXPECT_TRUE(dropdown->get_isOpen()) << "still fading out";
    dropdown->get_gameObject()->SetActive(false);
    EXPECT_FALSE(dropdown->get_isOpen());
    dropdown->get_gameObject()->SetActive(true);
    // Well past 1.15, so a disposal that had survived the deactivation would show its effect in
    // this frame.
    s_RealTime = 2.0F;
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(list));
    EXPECT_FALSE(dropdown->get_isOpen());
}
// A rect under the parent with the anchors, pivot and size delta given.
OrvexEngine::RectTransform* Place(GameObject* object, GameObject* parent, OrvexEngine::Vector2 anchorMin,
                                  OrvexEngine::Vector2 anchorMax, OrvexEngine::Vector2 pivot, OrvexEngine::Vector2 size)
{
    auto* rect = object->AddComponent<OrvexEngine::RectTransform>();
    // When the add yields nothing, the object's own transform is used. The cast is unchecked, so
    // that transform must already be a RectTransform.
    if (rect == nullptr)
        rect = static_cast<OrvexEngine::RectTransform*>(object->get_transform());
    // The false keeps the local values instead of preserving the world position, so the rect is
    // laid out purely by the numbers set below.
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_pivot(pivot);
    // The size is added to the span of the anchors: under a 160-wide parent, x anchors 0 to 1 with
    // a width of 0 give 160, and equal anchors give the width itself.
    rect->set_sizeDelta(size);
    return rect;
}

// An 800 x 600 canvas centred on the origin holding a 160 x 30 dropdown at the position, whose
// template hangs below it with the anchors, pivot and size given (one 20-high toggle row).
Dropdown* DropdownOnCanvas(std::vector<const char*> labels, std::int32_t selected, OrvexEngine::Vector2 at,
                           OrvexEngine::Vector2 anchorMin = {0.0F, 0.0F}, OrvexEngine::Vector2 anchorMax = {1.0F, 0.0F},
                           OrvexEngine::Vector2 pivot = {0.5F, 1.0F}, OrvexEngine::Vector2 size = {0.0F, 150.0F});

TEST_F(Dropdowns, OpeningBuildsOneRowPerOptionFromTheTemplateWithTheFirstOnTop)
{
    Dropdown* dropdown = DropdownOnCanvas({"a", "b", "c"}, 1, {0.0F, 0.0F});
    dropdown->Open();
    ASSERT_TRUE(dropdown->get_isOpen());
    ASSERT_EQ(3, dropdown->m_Rows.Count());
    std::vector<std::string> names;
    std::vector<float> heights;
    for (std::int32_t i = 0; i < 3; ++i)
    {
        names.push_back(dropdown->m_Rows.GetAt(i)->get_gameObject()->get_name()->ToUTF8());
        heights.push_back(dropdown->m_Rows.GetAt(i)->get_rect()->get_anchoredPosition().y);
    }
    EXPECT_EQ((std::vector<std::string>{"Row 0: a", "Row 1: b", "Row 2: c"}), names);
    // Heights fall as the index grows because y points upwards.
    EXPECT_GT(heights[0], heights[1]);
    EXPECT_GT(heights[1], heights[2]);
    EXPECT_TRUE(dropdown->m_Rows.GetAt(1)->get_toggle()->get_isOn());
    // Rows are linked for keyboard and gamepad use: moving down from row 0 must reach row 1.
    EXPECT_EQ(dropdown->m_Rows.GetAt(1)->get_toggle(),
              dropdown->m_Rows.GetAt(0)->get_toggle()->get_navigation().get_selectOnDown());

    // Choosing the row already selected closes the list and is not heard.
    TakeLog();
    // Row 1 matches the selected index, so the value does not change although the list closes.
    dropdown->OnRowToggled(dropdown->m_Rows.GetAt(1)->get_toggle());
    EXPECT_EQ(std::vector<std::string>{}, TakeLog());
    EXPECT_EQ(nullptr, dropdown->m_ClickShield);
    // The first list is still held in m_OpenList while it fades, so this call must do nothing; a
    // new shield would betray a second opening.
    dropdown->Open();
    EXPECT_EQ(nullptr, dropdown->m_ClickShield) << "no second list while the first fades out";
}

// Nests canvas, dropdown, template, content and item in that order. The template is what the
// arguments vary; content and item stay the same, so the row height is known to the tests.
Dropdown* DropdownOnCanvas(std::vector<const char*> labels, std::int32_t selected, OrvexEngine::Vector2 at,
                           OrvexEngine::Vector2 anchorMin, OrvexEngine::Vector2 anchorMax, OrvexEngine::Vector2 pivot,
                           OrvexEngine::Vector2 size)
{
    GameObject* canvas = OrvexEngine::GameObject::New(UITestSupport::Text("canvas"));
    Place(canvas, nullptr, {0.5F, 0.5F}, {0.5F, 0.5F}, {0.5F, 0.5F}, {800.0F, 600.0F});
    canvas->AddComponent<OrvexEngine::Canvas>();
    GameObject* object = OrvexEngine::GameObject::New(UITestSupport::Text("dropdown"));
    Place(object, canvas, {0.5F, 0.5F}, {0.5F, 0.5F}, {0.5F, 0.5F}, {160.0F, 30.0F})->set_anchoredPosition(at);
    Dropdown* dropdown = object->AddComponent<Dropdown>();
    auto list = Kestro::ListRef<Kestro::String*>::New();
    for (const char* label : labels)
        list.Add(UITestSupport::Text(label));
    dropdown->AppendOptionLabels(list);
    dropdown->m_Selected = selected;
    SelectionLog* log = object->AddComponent<SelectionLog>();
    dropdown->get_onSelectionChanged()->AddListener(
        DropdownChangedEvent::Listener::Bind<&SelectionLog::OnSelection>(log));
    GameObject* listTemplate = OrvexEngine::GameObject::New(UITestSupport::Text("template"));
    OrvexEngine::RectTransform* listRect = Place(listTemplate, object, anchorMin, anchorMax, pivot, size);
    GameObject* content = OrvexEngine::GameObject::New(UITestSupport::Text("content"));
    // Content and item are both 20 high, leaving no margin around the row: three options need 3 x
    // 20 = 60, and a 150-high template has to shrink to that.
    Place(content, listTemplate, {0.0F, 1.0F}, {1.0F, 1.0F}, {0.5F, 1.0F}, {0.0F, 20.0F});
    GameObject* item = OrvexEngine::GameObject::New(UITestSupport::Text("item"));
    Place(item, content, {0.0F, 0.5F}, {1.0F, 0.5F}, {0.5F, 0.5F}, {0.0F, 20.0F});
    // Marks the item as the row to clone; a template without a child toggle is rejected. Row label
    // and icon are left unset.
    item->AddComponent<OrvexEngine::UI::Toggle>();
    dropdown->set_listTemplate(listRect);
    listTemplate->SetActive(false);
    return dropdown;
}

// The open list's extent in canvas space (the canvas is centred on the world's origin).
OrvexEngine::Rect OpenListExtent(Dropdown* dropdown)
{
    auto corners = Kestro::ArrayRef<OrvexEngine::Vector3>::New(4);
    // Corners 0 and 2 are the lower left and the upper right, and their difference gives width and
    // height.
    static_cast<OrvexEngine::RectTransform*>(dropdown->m_OpenList->get_transform())->GetWorldCorners(corners);
    const OrvexEngine::Vector3 low = corners.GetAt(0);
    const OrvexEngine::Vector3 high = corners.GetAt(2);
    return OrvexEngine::Rect{low.x, low.y, high.x - low.x, high.y - low.y};
}

// In the first case the list hangs from the control's lower edge at -15 down to -75. In the second
// it would reach -285 - 60 = -345, below the canvas edge at -300, so it stands on the upper edge,
// -255 to -195. In the third it would span x 380 to 480, past 400, so it moves to 120 to 220,
// ending at the control's left edge.
TEST_F(Dropdowns, AListThatWouldLeaveTheCanvasOpensOnTheOtherSideOfTheControl)
{
    struct Case
    {
        const char* what;
        OrvexEngine::Vector2 at;
        OrvexEngine::Vector2 anchorMin, anchorMax, pivot, size;
        // The list's extent (x, y, width, height) once open.
        OrvexEngine::Rect expected;
    };
    // Three 20-high rows: the list shrinks to 60. The dropdown spans x -80..80 (or 220..380) and
    // its y from at.y - 15 to at.y + 15.
    const Case cases[] = {
        {"room below: it hangs below", {0.0F, 0.0F}, {0, 0}, {1, 0}, {0.5F, 1}, {0, 150}, {-80, -75, 160, 60}},
        {"near the bottom: it opens upwards",
         {0.0F, -270.0F},
         {0, 0},
         {1, 0},
         {0.5F, 1},
         {0, 150},
         {-80, -255, 160, 60}},
        {"near the right edge: a list beside the control goes to its left",
         {300.0F, 0.0F},
         {1, 1},
         {1, 1},
         {0, 1},
         {100, 150},
         {120, -45, 100, 60}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Dropdown* dropdown = DropdownOnCanvas({"a", "b", "c"}, 0, c.at, c.anchorMin, c.anchorMax, c.pivot, c.size);
        dropdown->Open();
        ASSERT_TRUE(dropdown->get_isOpen());
        const OrvexEngine::Rect extent = OpenListExtent(dropdown);
        EXPECT_NEAR(c.expected.m_XMin, extent.m_XMin, 1e-3F);
        EXPECT_NEAR(c.expected.m_YMin, extent.m_YMin, 1e-3F);
        EXPECT_NEAR(c.expected.m_Width, extent.m_Width, 1e-3F);
        EXPECT_NEAR(c.expected.m_Height, extent.m_Height, 1e-3F);
        // Removes this case's canvas, so that the next case is measured with its own alone.
        DestroyAllGameObjects();
    }
}

TEST_F(Dropdowns, AClickOnTheShieldClosesTheListAndItsRowsGoInRealTimeWhileGameTimeIsPaused)
{
    Dropdown* dropdown = DropdownOnCanvas({"a", "b", "c"}, 2, {0.0F, 0.0F});
    // Game time stands still from here on, so a fade or disposal counting scaled time would never
    // finish.
    m_TimeManager->SetTimeScale(0.0F);
    OrvexEngine::EventSystems::PointerEventInfo* click = OrvexEngine::EventSystems::PointerEventInfo::New(nullptr);
    click->set_button(OrvexEngine::EventSystems::PointerButton::Right);
    dropdown->OnClick(click);
    EXPECT_FALSE(dropdown->get_isOpen()) << "only the primary button opens the list";
    click->set_button(OrvexEngine::EventSystems::PointerButton::Left);
    dropdown->OnClick(click);
    ASSERT_TRUE(dropdown->get_isOpen());
    GameObject* shield = dropdown->m_ClickShield;
    ASSERT_NE(nullptr, shield);
    // Kept apart because the dropdown empties its own row list when the open list is destroyed.
    std::vector<GameObject*> rows;
    for (std::int32_t i = 0; i < dropdown->m_Rows.Count(); ++i)
        rows.push_back(dropdown->m_Rows.GetAt(i)->get_gameObject());

    // The shield covers the canvas, one sorting order below the list.
    auto* shieldCanvas = shield->GetComponent<OrvexEngine::Canvas>();
    EXPECT_EQ(Dropdown::kListSortingOrder - 1, shieldCanvas->get_sortingOrder());
    EXPECT_TRUE(shieldCanvas->get_overrideSorting());

    TakeLog();
    // The same left click, delivered to the shield's own button, so its wiring to Close() is
    // tested too.
    shield->GetComponent<OrvexEngine::UI::Button>()->OnClick(click);
    EXPECT_EQ(nullptr, dropdown->m_ClickShield);
    EXPECT_EQ(std::vector<std::string>{}, TakeLog()) << "closing without a choice changes nothing";
    EXPECT_EQ(2, dropdown->get_value());

    // Still short of 0.15: the shield is gone by now, but list and rows remain for the fade.
    s_RealTime = 0.1F;
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(shield));
    EXPECT_TRUE(dropdown->get_isOpen()) << "still fading out";
    for (GameObject* row : rows)
        EXPECT_TRUE(OrvexEngine::Object::op_Implicit(row));
    // Past the end only if the delay counts from Close() at 0; counted from the frame at 0.1 it
    // would end at 0.25.
    s_RealTime = 0.16F;
    Frame();
    Frame();
    EXPECT_FALSE(dropdown->get_isOpen());
    for (GameObject* row : rows)
        EXPECT_FALSE(OrvexEngine::Object::op_Implicit(row));
    EXPECT_EQ(0, dropdown->m_Rows.Count());

    // Closed, it opens again.
    dropdown->Open();
    EXPECT_TRUE(dropdown->get_isOpen());
    m_TimeManager->SetTimeScale(1.0F);
}
} // namespace DropdownTests
