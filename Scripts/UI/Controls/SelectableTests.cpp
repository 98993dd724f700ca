#include "Scripts/UI/Controls/Button.h"
#include "Scripts/UI/Controls/Selectable.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SelectableTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Color;
using OrvexEngine::GameObject;
using OrvexEngine::Vector3;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::PointerButton;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::SystemEventInfo;
using OrvexEngine::UI::Button;
using OrvexEngine::UI::NavigationMode;
using OrvexEngine::UI::NavigationSettings;
using OrvexEngine::UI::Selectable;
using OrvexEngine::UI::SelectionState;
using OrvexEngine::UI::StateColors;
using UITestScripts::TestCanvasGroup;
using UITestScripts::TestCanvasRenderer;

// Counts the clicks of the button it listens to, and disables that button on a click when asked.
struct ClickListener : OrvexEngine::MonoBehaviour
{
    std::int32_t m_Clicks;
    bool m_DisableOnClick;
    Button* m_Button;

    void Clicked()
    {
        ++m_Clicks;
        if (m_DisableOnClick)
            m_Button->set_enabled(false);
    }
};
} // namespace SelectableTests

KESTRO_CLASS(SelectableTests::ClickListener, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "SelectableTests",
             "ClickListener")
{
    using SelectableTests::ClickListener;
    c.Field("m_Clicks", &ClickListener::m_Clicks);
    c.Field("m_DisableOnClick", &ClickListener::m_DisableOnClick);
    c.Field("m_Button", &ClickListener::m_Button);
}

namespace SelectableTests
{
const Color kRed{1, 0, 0, 1};
const Color kWhite{1, 1, 1, 1};

bool SameColor(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

class Selectables : public UIFrameTest
{
protected:
    void TearDown() override
    {
        CanvasRebuildScheduler()->m_LayoutQueue->Clear();
        CanvasRebuildScheduler()->m_GraphicQueue->Clear();
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        UIFrameTest::TearDown();
    }
    static OrvexEngine::UI::CanvasRebuildScheduler* CanvasRebuildScheduler()
    {
        return OrvexEngine::UI::CanvasRebuildScheduler::get_instance();
    }

    // A control of type T with a drawn graphic as its state graphic, at the position.
    template<typename T = Selectable>
    T* Control(const char* name, Vector3 position = Vector3{0, 0, 0}, GameObject* parent = nullptr)
    {
        GameObject* object = Make(name, parent);
        object->get_transform()->set_position(position);
        Add<TestCanvasRenderer>(object);
        Add<OrvexEngine::UI::RawImage>(object);
        return Add<T>(object);
    }
    static Color Shown(Selectable* control)
    {
        return control->get_gameObject()->GetComponent<TestCanvasRenderer>()->m_Color;
    }
    PointerEventInfo* Pointer(PointerButton button)
    {
        PointerEventInfo* info = PointerEventInfo::New(EventSystem::get_current());
        info->set_button(button);
        return info;
    }
    EventSystem* Events()
    {
        GameObject* object = Make("events");
        return Add<EventSystem>(object);
    }

    UITestScripts::CanvasStandIn m_Canvas;
};

TEST_F(Selectables, DirectionSearchScoresByAlignmentOverDistanceAndKeepsTheEarlierOnTies)
{
    // The searching control sits at the origin (its rect spans 0..100 on both axes), so its right
    // edge point is (100, 50); a candidate at position p has its centre at p + (50, 50).
    struct Case
    {
        const char* what;
        std::vector<Vector3> candidates; // in enabling order
        int expected;                    // index, or -1 for none
    };
    const Case cases[] = {
        {"equal scores: the one enabled first", {{200, 0, 0}, {200, 0, 0}}, 0},
        {"straight ahead beats nearer but off to the side", {{150, 300, 0}, {400, 0, 0}}, 1},
        {"beside the edge point (dot 0) is never chosen", {{50, 200, 0}}, -1},
        {"behind is never chosen", {{-300, 0, 0}}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Selectable* self = Control("self");
        std::vector<Selectable*> candidates;
        for (const Vector3& position : c.candidates)
            candidates.push_back(Control("candidate", position));
        Selectable* found = self->FindRightNeighbour();
        EXPECT_EQ(c.expected < 0 ? nullptr : candidates[static_cast<std::size_t>(c.expected)], found);
        DestroyAllGameObjects();
    }
}

TEST_F(Selectables, NeighbourRulesForModesAndCandidatesThatTakeNoInput)
{
    Selectable* self = Control("self");
    Selectable* off = Control("off", Vector3{200, 0, 0});
    NavigationSettings offNavigation = NavigationSettings::get_defaultNavigation();
    offNavigation.m_Mode = NavigationMode::Off;
    off->set_navigation(offNavigation);
    Selectable* disabled = Control("disabled", Vector3{300, 0, 0});
    disabled->set_canInteract(false);
    EXPECT_EQ(nullptr, self->FindRightNeighbour());

    Selectable* below = Control("below", Vector3{0, -300, 0});
    EXPECT_EQ(below, self->FindDownNeighbour());
    NavigationSettings horizontal = NavigationSettings::get_defaultNavigation();
    horizontal.m_Mode = NavigationMode::Horizontal;
    self->set_navigation(horizontal);
    EXPECT_EQ(nullptr, self->FindDownNeighbour());

    // Manual uses the stored neighbours only, whatever they are; an empty side searches nothing.
    NavigationSettings manual = NavigationSettings::get_defaultNavigation();
    manual.m_Mode = NavigationMode::Manual;
    manual.m_SelectOnUp = disabled;
    self->set_navigation(manual);
    EXPECT_EQ(disabled, self->FindUpNeighbour());
    EXPECT_EQ(nullptr, self->FindDownNeighbour());

    // A control whose own mode is Off finds nothing on any side.
    self->set_navigation(offNavigation);
    EXPECT_EQ(nullptr, self->FindLeftNeighbour());
    EXPECT_EQ(nullptr, self->FindRightNeighbour());
    EXPECT_EQ(nullptr, self->FindUpNeighbour());
    EXPECT_EQ(nullptr, self->FindDownNeighbour());
}

TEST_F(Selectables, EdgePointOfAZeroDirectionIsTheCentre)
{
    Selectable* self = Control("self");
    m_Canvas.SetRect(self->get_transform(), OrvexEngine::Rect{-20, -10, 40, 20});
    const Vector3 centre = Selectable::EdgePointToward(self->get_transform(), OrvexEngine::Vector2{0, 0});
    EXPECT_EQ(0.0F, centre.x);
    EXPECT_EQ(0.0F, centre.y);
    const Vector3 corner = Selectable::EdgePointToward(self->get_transform(), OrvexEngine::Vector2{0.5F, 0.25F});
    EXPECT_EQ(20.0F, corner.x);
    EXPECT_EQ(5.0F, corner.y);
}

TEST_F(Selectables, StateOnEnableIsInstantAndClearingTintsWhite)
{
    StateColors colors = StateColors::get_defaultColorBlock();
    colors.m_NormalColor = kRed;
    colors.m_FadeDuration = 10.0F;
    Selectable* control = Control("control");
    control->set_colors(colors);
    // Later changes fade over the fade duration: the colour is on its way, not there.
    EXPECT_FALSE(SameColor(kRed, Shown(control)));
    control->set_enabled(false);
    control->set_enabled(true);
    EXPECT_TRUE(SameColor(kRed, Shown(control))) << "the state on enable is shown at once";
    control->set_enabled(false);
    EXPECT_TRUE(SameColor(kWhite, Shown(control))) << "clearing tints to white, not to the normal colour";
}

TEST_F(Selectables, CanvasGroupsAboveDecideWhetherTheControlShowsDisabled)
{
    struct Case
    {
        const char* what;
        bool outerInteractable;
        bool middleIgnoresParents;
        bool middleInteractable;
        bool disabled;
    };
    const Case cases[] = {
        {"a non-interactable group above", false, false, true, true},
        {"an ignoring group in between stops the walk", false, true, true, false},
        {"a non-interactable group on the ignoring level still disables", true, true, false, true},
        {"interactable groups", true, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* outer = Make("outer");
        Add<TestCanvasGroup>(outer)->m_Interactable = c.outerInteractable;
        GameObject* middle = Make("middle", outer);
        TestCanvasGroup* group = Add<TestCanvasGroup>(middle);
        group->m_IgnoreParentGroups = c.middleIgnoresParents;
        group->m_Interactable = c.middleInteractable;
        StateColors colors = StateColors::get_defaultColorBlock();
        colors.m_FadeDuration = 0.0F;
        Selectable* control = Control("control", Vector3{0, 0, 0}, middle);
        control->set_colors(colors);
        control->OnCanvasGroupChanged();
        Frame();
        EXPECT_EQ(!c.disabled, control->AcceptsInteraction());
        EXPECT_TRUE(SameColor(c.disabled ? colors.m_DisabledColor : colors.m_NormalColor, Shown(control)));
        DestroyAllGameObjects();
    }
}

TEST_F(Selectables, PointerPressSelectsOnlyAControlThatTakesInputAndLosingInputDropsTheSelection)
{
    EventSystem* events = Events();
    Selectable* control = Control("control");
    control->set_canInteract(false);
    control->OnPointerDown(Pointer(PointerButton::Left));
    EXPECT_EQ(nullptr, events->get_selectedObject());
    EXPECT_TRUE(control->get_pointerHeld());

    control->set_canInteract(true);
    control->OnPointerUp(Pointer(PointerButton::Left));
    control->OnPointerDown(Pointer(PointerButton::Left));
    EXPECT_EQ(control->get_gameObject(), events->get_selectedObject());
    // The right button neither presses nor releases.
    control->OnPointerUp(Pointer(PointerButton::Right));
    EXPECT_TRUE(control->get_pointerHeld());

    control->set_canInteract(false);
    EXPECT_EQ(nullptr, events->get_selectedObject());
}

TEST_F(Selectables, HighlightFollowsThePressedObject)
{
    Events();
    Selectable* held = Control("held");
    Selectable* other = Control("other", Vector3{300, 0, 0});
    PointerEventInfo* pointer = Pointer(PointerButton::Left);
    pointer->set_pressedObject(held->get_gameObject());
    held->OnPointerEnter(pointer);
    held->OnPointerDown(pointer);
    EXPECT_EQ(SelectionState::Pressed, held->get_currentState());
    held->OnPointerExit(pointer);
    EXPECT_EQ(SelectionState::Highlighted, held->get_currentState()) << "dragged off while held";
    other->OnPointerEnter(pointer);
    EXPECT_EQ(SelectionState::Normal, other->get_currentState()) << "hovered while another is held";
}

class Buttons : public Selectables
{
protected:
    Button* MakeButton(float fadeDuration)
    {
        Button* button = Control<Button>("button");
        StateColors colors = StateColors::get_defaultColorBlock();
        colors.m_FadeDuration = fadeDuration;
        colors.m_PressedColor = kRed;
        button->set_colors(colors);
        m_Listener = Add<ClickListener>(Make("listener"));
        m_Listener->m_Button = button;
        button->get_onClick()->AddListener(Kestro::DelegateRef<void()>::Bind<&ClickListener::Clicked>(m_Listener));
        return button;
    }
    ClickListener* m_Listener = nullptr;
};

TEST_F(Buttons, OnlyThePrimaryButtonClicks)
{
    Events();
    Button* button = MakeButton(0.1F);
    for (PointerButton which : {PointerButton::Right, PointerButton::Middle, PointerButton::Left})
        button->OnClick(Pointer(which));
    EXPECT_EQ(1, m_Listener->m_Clicks);
    button->set_canInteract(false);
    button->OnClick(Pointer(PointerButton::Left));
    EXPECT_EQ(1, m_Listener->m_Clicks);
}

TEST_F(Buttons, SubmitShowsPressedThenTheStateAgainAndAListenerThatDisablesPreventsIt)
{
    EventSystem* events = Events();
    Button* button = MakeButton(0.0F);
    button->OnSubmit(SystemEventInfo::New(events));
    EXPECT_EQ(1, m_Listener->m_Clicks);
    // A zero fade re-applies the current state in the fade's first step.
    Frame();
    Frame();
    EXPECT_TRUE(SameColor(kWhite, Shown(button)));

    m_Listener->m_DisableOnClick = true;
    button->OnSubmit(SystemEventInfo::New(events));
    EXPECT_EQ(2, m_Listener->m_Clicks);
    Frame();
    EXPECT_FALSE(SameColor(kRed, Shown(button)));
}

TEST_F(Buttons, SubmitFadeHoldsThePressedLookForItsDuration)
{
    EventSystem* events = Events();
    Button* button = MakeButton(0.05F);
    UITestSupport::s_UnscaledDeltaTime = 0.02F;
    button->OnSubmit(SystemEventInfo::New(events));
    for (int i = 0; i < 6; ++i)
        Frame();
    // The pressed tint faded in, and the fade back to normal has run its course.
    EXPECT_TRUE(SameColor(kWhite, Shown(button)));
}
} // namespace SelectableTests
