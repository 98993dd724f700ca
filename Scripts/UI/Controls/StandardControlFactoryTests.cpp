/*
 * Checks the controls that StandardControlFactory builds: the layers their objects take, their
 * rectangles and tints, and the references between their parts. A test calls a maker with an empty
 * set of sprites, finds parts by the factory's name constants through FindMade, and reads their
 * components. The two table-driven tests make a new control per case and destroy all objects
 * before the next. The dropdown and the scroll view are also run, one by opening its list and the
 * other by passing frames. The rebuild queues and the shared mesh are static state, so the fixture
 * clears them after each test.
 */
#include "Scripts/UI/Controls/StandardControlFactory.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Canvas/Canvases.h"
#include "Scripts/Engine/Core/Behaviours.h"
#include "Scripts/Engine/Core/RectTransforms.h"
#include "Scripts/UI/Controls/Dropdown.h"
#include "Scripts/UI/Controls/InputField.h"
#include "Scripts/UI/Controls/ScrollRect.h"
#include "Scripts/UI/Controls/Scrollbar.h"
#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/Toggle.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/Masking.h"
#include "Scripts/UI/Core/Text.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/RectTransformStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace StandardControlFactoryTests
{
// A test environment must be registered before the tests start, so the initialiser of a
// namespace-scope constant does it.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::RectTransform;
using OrvexEngine::Transform;
using OrvexEngine::Vector2;
using OrvexEngine::UI::StandardControlFactory;
using OrvexEngine::UI::StandardControlSprites;

// The makers share one signature, so a table can hold any of them beside the values expected of
// its control.
typedef GameObject* (*Maker)(StandardControlSprites);

// Replaces the engine's own answer in the scroll view test, so its signature must match
// get_isPlaying().
inline bool Playing()
{
    return true;
}

// The first object of the name at or below the root, depth first; none when there is none.
GameObject* FindMade(GameObject* root, const char* name)
{
    if (root->get_name()->ToUTF8() == name)
        return root;
    // The walk goes through transforms and does not ask whether an object is active, so parts
    // inside the dropdown's inactive list template are found too. One child's whole subtree is
    // searched before the next child; where a name occurs twice, the earlier one in that order is
    // returned.
    Transform* transform = root->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        if (GameObject* found = FindMade(transform->GetChild(i)->get_gameObject(), name))
            return found;
    return nullptr;
}

// The cast is unchecked, so the object must already carry a rect transform. Objects from the
// factory do; one from Make needs AddComponent<RectTransform>() first, as the canvas below shows.
RectTransform* RectOf(GameObject* gameObject)
{
    return static_cast<RectTransform*>(gameObject->get_transform());
}

// Every object of the tree, depth first, with the layer it carries.
void CollectLayers(GameObject* root, std::vector<std::pair<std::string, std::int32_t>>& layers)
{
    // The name is kept beside the layer so that a failed expectation can tell which object of the
    // tree has the wrong one.
    layers.emplace_back(root->get_name()->ToUTF8(), root->get_layer());
    Transform* transform = root->get_transform();
    for (std::int32_t i = 0; i < transform->get_childCount(); ++i)
        CollectLayers(transform->GetChild(i)->get_gameObject(), layers);
}

// GoogleTest constructs a new fixture for every test, so m_Canvas starts afresh each time. The
// scheduler's queues and Graphic::s_SharedMesh outlive the fixture and would carry over into the
// next test if TearDown left them.
class ControlFactory : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        m_Canvas.m_AddsRenderers = true;
    }
    void TearDown() override
    {
        // Objects go before the queues are cleared, so that anything queued while they are being
        // destroyed is dropped as well.
        DestroyAllGameObjects();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        // The base comes last, the reverse of SetUp, because the steps above still use the engine
        // objects of the running test.
        UIFrameTest::TearDown();
    }

    // As a member it lives until after TearDown, so it is still in place while the objects are
    // destroyed.
    UITestScripts::CanvasStandIn m_Canvas;
};

TEST_F(ControlFactory, EveryMadeObjectTakesTheLayerOfTheObjectItIsAttachedTo)
{
    struct Case
    {
        const char* what;
        Maker make;
        // Size of the whole tree, the root included.
        std::size_t objects;
    };
    // The counts follow from the parts. A slider is its root, background, fill zone, fill, handle
    // zone and handle, which makes 6. A scroll view is its root, view and content plus two
    // scrollbars of 3 objects each, so 3 + 6 = 9. Adding an object to a maker means changing its
    // count here, and a change to the scrollbar also alters the dropdown and the scroll view.
    const Case cases[] = {
        {"panel", &StandardControlFactory::MakePanel, 1},
        {"button", &StandardControlFactory::MakeButton, 2},
        {"text", &StandardControlFactory::MakeText, 1},
        {"image", &StandardControlFactory::MakeImage, 1},
        {"raw image", &StandardControlFactory::MakeRawImage, 1},
        {"slider", &StandardControlFactory::MakeSlider, 6},
        {"scrollbar", &StandardControlFactory::MakeScrollbar, 3},
        {"toggle", &StandardControlFactory::MakeToggle, 4},
        {"input field", &StandardControlFactory::MakeInputField, 3},
        // Ten objects of its own and the three of its scrollbar, made by the scrollbar's maker.
        {"dropdown", &StandardControlFactory::MakeDropdown, 13},
        {"scroll view", &StandardControlFactory::MakeScrollView, 9},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* parent = Make("parent");
        // Set before attaching, because AttachTo hands down the layer the parent has at that
        // moment.
        parent->set_layer(5);
        GameObject* root = c.make(StandardControlSprites{});
        EXPECT_EQ(nullptr, root->get_transform()->get_parent()) << "the caller places the root";
        StandardControlFactory::AttachTo(root, parent);
        EXPECT_EQ(parent->get_transform(), root->get_transform()->get_parent());
        std::vector<std::pair<std::string, std::int32_t>> layers;
        CollectLayers(root, layers);
        // Without the count, a tree that lost some of its children would still pass the loop
        // below, which looks just at the objects it finds.
        EXPECT_EQ(c.objects, layers.size());
        for (const auto& [name, layer] : layers)
            EXPECT_EQ(5, layer) << name;
        DestroyAllGameObjects();
    }
}

TEST_F(ControlFactory, TheDropdownComesClosedWithItsTemplateInactiveAndOpensOneRowPerOption)
{
    StandardControlSprites sprites{};
    GameObject* root = StandardControlFactory::MakeDropdown(sprites);
    auto* dropdown = root->GetComponent<OrvexEngine::UI::Dropdown>();
    ASSERT_NE(nullptr, dropdown);
    GameObject* listTemplate = FindMade(root, StandardControlFactory::kListTemplateName);
    ASSERT_NE(nullptr, listTemplate);
    // FindMade reaches the template although it is inactive, so finding it says nothing about its
    // state; activeSelf has to be read separately.
    EXPECT_FALSE(listTemplate->get_activeSelf());
    EXPECT_EQ(RectOf(listTemplate), dropdown->get_listTemplate());

    GameObject* row = FindMade(root, StandardControlFactory::kRowName);
    ASSERT_NE(nullptr, row);
    // The template's row starts switched on. This matters for the opened rows checked at the end
    // of this test.
    EXPECT_TRUE(row->GetComponent<OrvexEngine::UI::Toggle>()->get_isOn());
    EXPECT_EQ(3, dropdown->get_options().Count());
    // The caption already shows the first option before anything is chosen, so it and the
    // selection agree from the start.
    EXPECT_EQ(StandardControlFactory::kFirstOption, dropdown->get_captionLabel()->get_text()->ToUTF8());
    EXPECT_EQ(FindMade(root, StandardControlFactory::kLabelName)->GetComponent<OrvexEngine::UI::Text>(),
              dropdown->get_captionLabel());
    EXPECT_EQ(StandardControlFactory::kFirstOption, dropdown->get_rowLabel()->get_text()->ToUTF8());

    // The list scrolls vertically only, clamped, through its bar pinned to the right edge.
    auto* scroll = listTemplate->GetComponent<OrvexEngine::UI::ScrollRect>();
    ASSERT_NE(nullptr, scroll);
    GameObject* bar = FindMade(root, StandardControlFactory::kListBarName);
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(bar->GetComponent<OrvexEngine::UI::Scrollbar>(), scroll->get_verticalBar());
    EXPECT_EQ(OrvexEngine::UI::ScrollbarDirection::BottomToTop,
              bar->GetComponent<OrvexEngine::UI::Scrollbar>()->get_fillDirection());
    EXPECT_FALSE(scroll->get_scrollHorizontally());
    EXPECT_EQ(OrvexEngine::UI::ScrollMovement::Clamped, scroll->get_movement());
    EXPECT_EQ((Vector2{20.0F, 0.0F}), RectOf(bar)->get_sizeDelta()) << "the bar's 20 of thickness turned upright";
    // A pivot of (1, 1) is the bar's upper-right corner.
    EXPECT_EQ((Vector2{1.0F, 1.0F}), RectOf(bar)->get_pivot());
    EXPECT_FALSE(FindMade(root, StandardControlFactory::kListViewName)
                     ->GetComponent<OrvexEngine::UI::Mask>()
                     ->get_drawMaskGraphic());

    // Placed on a canvas, the made template passes the dropdown's checks.
    GameObject* canvas = Make("canvas");
    // The rect transform has to be added before RectOf may cast this object's transform.
    canvas->AddComponent<RectTransform>();
    RectOf(canvas)->set_sizeDelta(Vector2{800.0F, 600.0F});
    canvas->AddComponent<OrvexEngine::Canvas>();
    StandardControlFactory::AttachTo(root, canvas);
    dropdown->Open();
    ASSERT_TRUE(dropdown->get_isOpen());
    // A fatal assertion, since the lines below index the rows up to 2 and would read past the end
    // of a shorter list.
    ASSERT_EQ(3, dropdown->m_Rows.Count());
    // Row names carry the option's index counted from zero, so the third row is the prefix, "2",
    // the separator and then "Third choice".
    EXPECT_EQ(std::string(OrvexEngine::UI::Dropdown::kRowPrefix) + "2" + OrvexEngine::UI::Dropdown::kRowSeparator +
                  StandardControlFactory::kThirdOption,
              dropdown->m_Rows.GetAt(2)->get_gameObject()->get_name()->ToUTF8());
    // The first option is the selected one. The template's toggle is on, so a second row that is
    // off shows that opening sets each row from the selection and does not leave the template's
    // state in place.
    EXPECT_TRUE(dropdown->m_Rows.GetAt(0)->get_toggle()->get_isOn());
    EXPECT_FALSE(dropdown->m_Rows.GetAt(1)->get_toggle()->get_isOn());
}

TEST_F(ControlFactory, RectanglesTextsAndTintsFollowTheStandardLayout)
{
    struct Case
    {
        const char* what;
        Maker make;
        const char* object;
        // The five vectors must stay in this order, as the rows below fill them by position. To
        // get back to the insets, take the anchored position minus and plus half the size delta,
        // the pivot being centred. For the input field's text, (0, -0.5) and (-20, -13) give a
        // lower-left of (10, 6) and an upper-right of (-10, -7): 10 free at the sides, 6 below and
        // 7 above.
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    };
    // Offsets show as the anchored position and size delta they give: lower-left (23, 1) and
    // upper-right (-5, -2) about a centred pivot are a size delta of (-28, -3) at (9, -0.5).
    const Case cases[] = {
        {"panel stretched over its parent",
         &StandardControlFactory::MakePanel,
         StandardControlFactory::kPanelName,
         {0, 0},
         {1, 1},
         {0.5F, 0.5F},
         {0, 0},
         {0, 0}},
        {"button text",
         &StandardControlFactory::MakeButton,
         StandardControlFactory::kTextName,
         {0, 0},
         {1, 1},
         {0.5F, 0.5F},
         {0, 0},
         {0, 0}},
        {"text root",
         &StandardControlFactory::MakeText,
         StandardControlFactory::kTextName,
         {0.5F, 0.5F},
         {0.5F, 0.5F},
         {0.5F, 0.5F},
         {0, 0},
         {160, 30}},
        {"slider fill zone",
         &StandardControlFactory::MakeSlider,
         StandardControlFactory::kFillZoneName,
         {0, 0.25F},
         {1, 0.75F},
         {0.5F, 0.5F},
         {-5, 0},
         {-20, 0}},
        {"toggle label",
         &StandardControlFactory::MakeToggle,
         StandardControlFactory::kLabelName,
         {0, 0},
         {1, 1},
         {0.5F, 0.5F},
         {9, -0.5F},
         {-28, -3}},
        {"toggle box",
         &StandardControlFactory::MakeToggle,
         StandardControlFactory::kBackgroundName,
         {0, 1},
         {0, 1},
         {0.5F, 0.5F},
         {10, -10},
         {20, 20}},
        {"input field text",
         &StandardControlFactory::MakeInputField,
         StandardControlFactory::kTextName,
         {0, 0},
         {1, 1},
         {0.5F, 0.5F},
         {0, -0.5F},
         {-20, -13}},
        {"dropdown template",
         &StandardControlFactory::MakeDropdown,
         StandardControlFactory::kListTemplateName,
         {0, 0},
         {1, 0},
         {0.5F, 1},
         {0, 2},
         {0, 150}},
        {"dropdown caption",
         &StandardControlFactory::MakeDropdown,
         StandardControlFactory::kLabelName,
         {0, 0},
         {1, 1},
         {0.5F, 0.5F},
         {-7.5F, -0.5F},
         {-35, -13}},
        {"dropdown row check",
         &StandardControlFactory::MakeDropdown,
         StandardControlFactory::kRowCheckName,
         {0, 0.5F},
         {0, 0.5F},
         {0.5F, 0.5F},
         {10, 0},
         {20, 20}},
        {"scroll view's horizontal bar",
         &StandardControlFactory::MakeScrollView,
         StandardControlFactory::kHorizontalBarName,
         {0, 0},
         {1, 0},
         {0, 0},
         {0, 0},
         {0, 20}},
        {"scroll view's vertical bar",
         &StandardControlFactory::MakeScrollView,
         StandardControlFactory::kVerticalBarName,
         {1, 0},
         {1, 1},
         {1, 1},
         {0, 0},
         {20, 0}},
        {"scroll view content",
         &StandardControlFactory::MakeScrollView,
         StandardControlFactory::kContentName,
         {0, 1},
         {1, 1},
         {0, 1},
         {0, 0},
         {0, 300}},
    };
    // Where both anchors coincide, the size delta is the full size, as with the text root's 160 by
    // 30. Where they are apart, it is the difference from the anchored span, so 0 means exactly as
    // large. The dropdown's template mixes both: as wide as the dropdown, 150 high, and hung by
    // its top edge 2 above the dropdown's bottom edge.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* made = FindMade(c.make(StandardControlSprites{}), c.object);
        // A missing part ends the whole test, not just this case, because the lines below
        // dereference it. TearDown still destroys what was made.
        ASSERT_NE(nullptr, made);
        RectTransform* rect = RectOf(made);
        EXPECT_EQ(c.anchorMin, rect->get_anchorMin());
        EXPECT_EQ(c.anchorMax, rect->get_anchorMax());
        EXPECT_EQ(c.pivot, rect->get_pivot());
        EXPECT_EQ(c.anchoredPosition, rect->get_anchoredPosition());
        EXPECT_EQ(c.sizeDelta, rect->get_sizeDelta());
        DestroyAllGameObjects();
    }

    // A graphic made in code asks the engine for its canvas renderer.
    Kestro::ArrayRef<Kestro::SystemType*> required =
        OrvexEngine::AttributeHelperEngine::GetRequiredComponents(OrvexEngine::TypeOf<OrvexEngine::UI::Image>());
    // The array itself is tested first, as Length() and GetAt() need one to work on.
    ASSERT_TRUE(required);
    ASSERT_EQ(1, required.Length());
    EXPECT_EQ(OrvexEngine::TypeOf<OrvexEngine::CanvasRenderer>(), required.GetAt(0));

    // Texts are 50/255 grey; the panel is a sliced, translucent background.
    GameObject* button = StandardControlFactory::MakeButton(StandardControlSprites{});
    auto* label = FindMade(button, StandardControlFactory::kTextName)->GetComponent<OrvexEngine::UI::Text>();
    // kButtonName serves twice, as the name of the root object and as the words on the button.
    EXPECT_EQ(StandardControlFactory::kButtonName, label->get_text()->ToUTF8());
    EXPECT_EQ(OrvexEngine::TextAnchor::MiddleCenter, label->get_alignment());
    EXPECT_FLOAT_EQ(50.0F / 255.0F, label->get_color().r);
    // The button tints the image on its own root, not one on a child.
    EXPECT_EQ(button->GetComponent<OrvexEngine::UI::Image>(),
              button->GetComponent<OrvexEngine::UI::Button>()->get_stateGraphic());
    auto* panel = StandardControlFactory::MakePanel(StandardControlSprites{})->GetComponent<OrvexEngine::UI::Image>();
    EXPECT_EQ(OrvexEngine::UI::ImageKind::Sliced, panel->get_imageKind());
    // EXPECT_FLOAT_EQ allows 4 units in the last place, so the tint must be 0.392 itself; 100/255,
    // about 0.39216, would fail.
    EXPECT_FLOAT_EQ(0.392F, panel->get_color().a);

    // The scroll view's bars hide when not needed and the view makes room for them.
    GameObject* view = StandardControlFactory::MakeScrollView(StandardControlSprites{});
    auto* scroll = view->GetComponent<OrvexEngine::UI::ScrollRect>();
    EXPECT_EQ(FindMade(view, StandardControlFactory::kHorizontalBarName)->GetComponent<OrvexEngine::UI::Scrollbar>(),
              scroll->get_horizontalBar());
    EXPECT_EQ(OrvexEngine::UI::ScrollbarVisibility::AutoHideAndExpand, scroll->get_verticalBarVisibility());
    // Negative spacing lets the view reach 3 under the bar's edge. The last test in this file
    // depends on this value.
    EXPECT_FLOAT_EQ(-3.0F, scroll->get_horizontalBarSpacing());
    EXPECT_EQ(RectOf(FindMade(view, StandardControlFactory::kContentName)), scroll->get_content());

    // The input field shows its text and, while empty, a hint at half the text's alpha.
    GameObject* fieldRoot = StandardControlFactory::MakeInputField(StandardControlSprites{});
    auto* field = fieldRoot->GetComponent<OrvexEngine::UI::InputField>();
    auto* shown = FindMade(fieldRoot, StandardControlFactory::kTextName)->GetComponent<OrvexEngine::UI::Text>();
    auto* hint = FindMade(fieldRoot, StandardControlFactory::kHintName)->GetComponent<OrvexEngine::UI::Text>();
    EXPECT_EQ(shown, field->get_textView());
    EXPECT_EQ(hint, field->get_emptyHint());
    // With rich text off, markup typed by the user shows as plain characters and is not taken as
    // formatting.
    EXPECT_FALSE(shown->get_richText());
    EXPECT_EQ(OrvexEngine::FontStyle::Italic, hint->get_fontStyle());
    // The hint has the same grey as the text and differs in alpha, 0.5 against 1.
    EXPECT_FLOAT_EQ(50.0F / 255.0F, hint->get_color().r);
    EXPECT_FLOAT_EQ(0.5F, hint->get_color().a);
    EXPECT_FLOAT_EQ(1.0F, shown->get_color().a);
    EXPECT_EQ(StandardControlFactory::kHintText, hint->get_text()->ToUTF8());
    // compare() gives 0 for equal strings, so this expects the hint to be child 0.
    EXPECT_EQ(0, fieldRoot->get_transform()->GetChild(0)->get_gameObject()->get_name()->ToUTF8().compare(
                     StandardControlFactory::kHintName))
        << "the hint is made first";

    // The slider drives its fill and handle.
    GameObject* sliderRoot = StandardControlFactory::MakeSlider(StandardControlSprites{});
    auto* slider = sliderRoot->GetComponent<OrvexEngine::UI::Slider>();
    // Comparing pointers proves that the slider refers to the parts of its own tree, not merely to
    // some rectangles.
    EXPECT_EQ(RectOf(FindMade(sliderRoot, StandardControlFactory::kFillName)), slider->get_fillRect());
    EXPECT_EQ(RectOf(FindMade(sliderRoot, StandardControlFactory::kHandleName)), slider->get_handleRect());
}
} // namespace StandardControlFactoryTests

namespace StandardControlFactoryTests
{
TEST_F(ControlFactory, TheMadeScrollViewHidesTheBarItDoesNotNeedAndGivesItsRoomToTheView)
{
    GameObject* root = StandardControlFactory::MakeScrollView(StandardControlSprites{});
    GameObject* horizontal = FindMade(root, StandardControlFactory::kHorizontalBarName);
    GameObject* vertical = FindMade(root, StandardControlFactory::kVerticalBarName);
    GameObject* view = FindMade(root, StandardControlFactory::kViewName);
    // The content spans the view's width and is 300 high in a 200-high view: only the vertical
    // bar is needed.
    UITestSupport::StandIn("OrvexEngine.Application::get_isPlaying()", &Playing);
    // The playing answer is in place before the first frame. Each pass runs the frame and then the
    // queued rebuilds, and several passes let a change made in one, such as hiding a bar, take
    // effect in the layout of the next.
    for (int frame = 0; frame < 3; ++frame)
    {
        Frame();
        RectTransformStandIns::RunRebuilds();
    }
    EXPECT_FALSE(horizontal->get_activeSelf());
    EXPECT_TRUE(vertical->get_activeSelf());
    // The view gives the vertical bar its 20 less the -3 of spacing.
    EXPECT_FLOAT_EQ(-17.0F, RectOf(view)->get_sizeDelta().x);
    // The height is untouched because the horizontal bar is gone and takes no room.
    EXPECT_FLOAT_EQ(0.0F, RectOf(view)->get_sizeDelta().y);
}
} // namespace StandardControlFactoryTests
