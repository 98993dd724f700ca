#include "Scripts/UI/Controls/Dropdown.h"

#include "Scripts/Engine/Canvas/Canvases.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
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
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::UI::Dropdown;
using OrvexEngine::UI::DropdownChangedEvent;

// The clocks and the play flag the dropdown reads, as the test sets them.
inline float s_RealTime = 0.0F;
inline float RealTime()
{
    return s_RealTime;
}
inline bool Playing()
{
    return true;
}

struct SelectionLog : OrvexEngine::MonoBehaviour
{
    void OnSelection(std::int32_t index) { UITestSupport::s_Log.push_back("selected:" + std::to_string(index)); }
};
} // namespace DropdownTests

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
        s_RealTime = 0.0F;
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        UIFrameTest::TearDown();
    }

    static Dropdown* MakeDropdown(std::vector<const char*> labels, std::int32_t selected)
    {
        GameObject* object = Make("dropdown");
        Dropdown* dropdown = object->AddComponent<Dropdown>();
        auto list = Kestro::ListRef<Kestro::String*>::New();
        for (const char* label : labels)
            list.Add(UITestSupport::Text(label));
        dropdown->AppendOptionLabels(list);
        dropdown->m_Selected = selected;
        SelectionLog* log = object->AddComponent<SelectionLog>();
        dropdown->get_onSelectionChanged()->AddListener(
            DropdownChangedEvent::Listener::Bind<&SelectionLog::OnSelection>(log));
        return dropdown;
    }

    UITestScripts::CanvasStandIn m_Canvas;
};

TEST_F(Dropdowns, TheValueIsClampedToTheOptionsAndHeardOnlyOnAChange)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> labels;
        std::int32_t selected, set;
        std::int32_t expected;
        std::vector<std::string> heard;
    };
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
        TakeLog();
        dropdown->set_value(c.set);
        EXPECT_EQ(c.expected, dropdown->get_value());
        EXPECT_EQ(c.heard, TakeLog());
        DestroyAllGameObjects();
    }
}

TEST_F(Dropdowns, TheCaptionShowsTheSelectedLabelOrNothing)
{
    Dropdown* dropdown = MakeDropdown({}, 0);
    GameObject* caption = Make("caption", dropdown->get_gameObject());
    Add<UITestScripts::TestCanvasRenderer>(caption);
    auto* label = Add<OrvexEngine::UI::Text>(caption);
    dropdown->set_captionLabel(label);
    EXPECT_EQ("", label->get_text()->ToUTF8());

    auto labels = Kestro::ListRef<Kestro::String*>::New();
    labels.Add(UITestSupport::Text("first"));
    labels.Add(UITestSupport::Text("second"));
    dropdown->AppendOptionLabels(labels);
    EXPECT_EQ("first", label->get_text()->ToUTF8());
    dropdown->set_value(1);
    EXPECT_EQ("second", label->get_text()->ToUTF8());
    dropdown->RemoveAllOptions();
    EXPECT_EQ("", label->get_text()->ToUTF8());
}

TEST_F(Dropdowns, AClosedListGoesAfterTheFadeInRealTimeOrAtOnceWhenTheDropdownIsInactive)
{
    Dropdown* dropdown = MakeDropdown({"a", "b"}, 0);
    GameObject* list = Make("list");
    dropdown->m_OpenList = list;
    dropdown->Close();
    Frame();
    EXPECT_TRUE(dropdown->get_isOpen()) << "still fading out";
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
    EXPECT_FALSE(dropdown->get_isOpen());
    Frame();
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(list));
}
// A rect under the parent with the anchors, pivot and size delta given.
OrvexEngine::RectTransform* Place(GameObject* object, GameObject* parent, OrvexEngine::Vector2 anchorMin,
                                  OrvexEngine::Vector2 anchorMax, OrvexEngine::Vector2 pivot, OrvexEngine::Vector2 size)
{
    auto* rect = object->AddComponent<OrvexEngine::RectTransform>();
    if (rect == nullptr)
        rect = static_cast<OrvexEngine::RectTransform*>(object->get_transform());
    if (parent != nullptr)
        rect->SetParent(parent->get_transform(), false);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
    rect->set_pivot(pivot);
    rect->set_sizeDelta(size);
    return rect;
}

TEST_F(Dropdowns, OpeningBuildsOneRowPerOptionFromTheTemplateWithTheFirstOnTop)
{
    GameObject* canvas = Make("canvas");
    Place(canvas, nullptr, {0.5F, 0.5F}, {0.5F, 0.5F}, {0.5F, 0.5F}, {800.0F, 600.0F});
    canvas->AddComponent<OrvexEngine::Canvas>();
    Dropdown* dropdown = MakeDropdown({"a", "b", "c"}, 1);
    Place(dropdown->get_gameObject(), canvas, {0.5F, 0.5F}, {0.5F, 0.5F}, {0.5F, 0.5F}, {160.0F, 30.0F});
    GameObject* list = Make("template");
    OrvexEngine::RectTransform* listRect =
        Place(list, dropdown->get_gameObject(), {0.0F, 0.0F}, {1.0F, 0.0F}, {0.5F, 1.0F}, {0.0F, 150.0F});
    GameObject* content = Make("content");
    Place(content, list, {0.0F, 1.0F}, {1.0F, 1.0F}, {0.5F, 1.0F}, {0.0F, 20.0F});
    GameObject* item = Make("item");
    Place(item, content, {0.0F, 0.5F}, {1.0F, 0.5F}, {0.5F, 0.5F}, {0.0F, 20.0F});
    item->AddComponent<OrvexEngine::UI::Toggle>();
    dropdown->set_listTemplate(listRect);
    list->SetActive(false);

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
    EXPECT_GT(heights[0], heights[1]);
    EXPECT_GT(heights[1], heights[2]);
    EXPECT_TRUE(dropdown->m_Rows.GetAt(1)->get_toggle()->get_isOn());
    EXPECT_EQ(dropdown->m_Rows.GetAt(1)->get_toggle(),
              dropdown->m_Rows.GetAt(0)->get_toggle()->get_navigation().get_selectOnDown());

    // Choosing the row already selected closes the list and is not heard.
    TakeLog();
    dropdown->OnRowToggled(dropdown->m_Rows.GetAt(1)->get_toggle());
    EXPECT_EQ(std::vector<std::string>{}, TakeLog());
    EXPECT_EQ(nullptr, dropdown->m_ClickShield);
    dropdown->Open();
    EXPECT_EQ(nullptr, dropdown->m_ClickShield) << "no second list while the first fades out";
}
} // namespace DropdownTests
