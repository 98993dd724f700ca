#include "Scripts/UI/Controls/Slider.h"
#include "Scripts/UI/Controls/Toggle.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/UI/Core/CanvasRebuildScheduler.h"
#include "Scripts/UI/Core/RawImage.h"
#include "Scripts/UI/Image/Image.h"
#include "Scripts/UI/Testing/CanvasStandIns.h"
#include "Scripts/UI/Testing/RectTransformStandIns.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SliderToggleTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GameObject;
using OrvexEngine::RectTransform;
using OrvexEngine::Vector2;
using OrvexEngine::EventSystems::MoveDirection;
using OrvexEngine::EventSystems::MoveEventInfo;
using OrvexEngine::EventSystems::PointerButton;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::UI::Slider;
using OrvexEngine::UI::SliderDirection;
using OrvexEngine::UI::SliderEvent;
using OrvexEngine::UI::Toggle;
using OrvexEngine::UI::ToggleEvent;
using OrvexEngine::UI::ToggleGroup;

// Writes "object:value" into the test log for every event it hears.
struct ChangeLog : OrvexEngine::MonoBehaviour
{
    void OnFloat(float value)
    {
        UITestSupport::s_Log.push_back(get_gameObject()->get_name()->ToUTF8() + ":" + std::to_string(value));
    }
    void OnBool(bool value)
    {
        UITestSupport::s_Log.push_back(get_gameObject()->get_name()->ToUTF8() + (value ? ":on" : ":off"));
    }
};
} // namespace SliderToggleTests

KESTRO_CLASS(SliderToggleTests::ChangeLog, OrvexEngine::MonoBehaviour, MonoTest::kTestImage, "SliderToggleTests",
             "ChangeLog")
{
}

namespace SliderToggleTests
{
class ChoiceControls : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        RectTransformStandIns::Register();
    }
    void TearDown() override
    {
        DestroyAllGameObjects();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_LayoutQueue->Clear();
        OrvexEngine::UI::CanvasRebuildScheduler::get_instance()->m_GraphicQueue->Clear();
        OrvexEngine::Object::DestroyImmediate(OrvexEngine::UI::Graphic::s_SharedMesh);
        UIFrameTest::TearDown();
    }

    // A drawn graphic (a raw image on a recording canvas renderer) on a new object.
    static OrvexEngine::UI::Graphic* MakeGraphic(const char* name)
    {
        GameObject* object = Make(name);
        Add<UITestScripts::TestCanvasRenderer>(object);
        return Add<OrvexEngine::UI::RawImage>(object);
    }
    static OrvexEngine::Color Shown(OrvexEngine::UI::Graphic* graphic)
    {
        return graphic->get_gameObject()->GetComponent<UITestScripts::TestCanvasRenderer>()->m_Color;
    }

    static RectTransform* MakeRect(const char* name, RectTransform* parent, Vector2 size)
    {
        GameObject* gameObject = Make(name);
        auto* rect = gameObject->AddComponent<RectTransform>();
        if (rect == nullptr)
            rect = static_cast<RectTransform*>(gameObject->get_transform());
        if (parent != nullptr)
            rect->SetParent(parent, false);
        rect->set_sizeDelta(size);
        return rect;
    }

    static Slider* MakeSlider(const char* name)
    {
        GameObject* object = Make(name);
        Slider* slider = object->AddComponent<Slider>();
        ChangeLog* log = object->AddComponent<ChangeLog>();
        slider->get_onValueChanged()->AddListener(SliderEvent::Listener::Bind<&ChangeLog::OnFloat>(log));
        return slider;
    }

    static Toggle* MakeToggle(const char* name, ToggleGroup* group, bool on)
    {
        GameObject* object = Make(name);
        Toggle* toggle = object->AddComponent<Toggle>();
        toggle->set_isOn(on);
        toggle->set_group(group);
        ChangeLog* log = object->AddComponent<ChangeLog>();
        toggle->get_onValueChanged()->AddListener(ToggleEvent::Listener::Bind<&ChangeLog::OnBool>(log));
        return toggle;
    }

    static ToggleGroup* MakeGroup(bool allowSwitchOff)
    {
        ToggleGroup* group = Make("group")->AddComponent<ToggleGroup>();
        group->set_allowSwitchOff(allowSwitchOff);
        return group;
    }

    UITestScripts::CanvasStandIn m_Canvas;
};

TEST_F(ChoiceControls, SliderValuesAreClampedRoundedHalfToEvenAndHeardOnlyWhenTheyMove)
{
    struct Case
    {
        const char* what;
        float min, max;
        bool whole;
        float set;
        float value;
        float normalized;
    };
    const Case cases[] = {
        {"2.5 rounds down to the even 2", 0.0F, 10.0F, true, 2.5F, 2.0F, 0.2F},
        {"3.5 rounds up to the even 4", 0.0F, 10.0F, true, 3.5F, 4.0F, 0.4F},
        {"-2.5 rounds to the even -2", -10.0F, 10.0F, true, -2.5F, -2.0F, 0.4F},
        {"above the range stops at the maximum", 0.0F, 10.0F, false, 12.0F, 10.0F, 1.0F},
        {"equal ends: the value is that end and normalized 0", 3.0F, 3.0F, false, 7.0F, 3.0F, 0.0F},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Slider* slider = MakeSlider("slider");
        slider->set_maxValue(c.max);
        slider->set_minValue(c.min);
        slider->set_wholeNumbers(c.whole);
        TakeLog();
        slider->set_value(c.set);
        EXPECT_FLOAT_EQ(c.value, slider->get_value());
        EXPECT_FLOAT_EQ(c.normalized, slider->get_normalizedValue());
        DestroyAllGameObjects();
    }

    // Raising the minimum above the value pulls the value up and is heard once; the same minimum
    // again changes nothing.
    Slider* slider = MakeSlider("slider");
    slider->set_value(0.25F);
    TakeLog();
    slider->set_minValue(0.5F);
    slider->set_minValue(0.5F);
    EXPECT_EQ((std::vector<std::string>{"slider:0.500000"}), TakeLog());
}

TEST_F(ChoiceControls, SliderShowsItsValueThroughTheAnchorsAndTheArrowsStepAlongIt)
{
    RectTransform* track = MakeRect("track", nullptr, Vector2{200.0F, 20.0F});
    RectTransform* fillArea = MakeRect("fill area", track, Vector2{200.0F, 20.0F});
    RectTransform* fill = MakeRect("fill", fillArea, Vector2{0.0F, 0.0F});
    RectTransform* handleArea = MakeRect("handle area", track, Vector2{200.0F, 20.0F});
    RectTransform* handle = MakeRect("handle", handleArea, Vector2{10.0F, 0.0F});
    Slider* slider = track->get_gameObject()->AddComponent<Slider>();
    slider->set_fillRect(fill);
    slider->set_handleRect(handle);
    slider->set_direction(SliderDirection::RightToLeft);
    slider->set_value(0.25F);
    EXPECT_FLOAT_EQ(0.75F, fill->get_anchorMin().x);
    EXPECT_FLOAT_EQ(0.0F, fill->get_anchorMin().y);
    EXPECT_FLOAT_EQ(1.0F, fill->get_anchorMax().x);
    EXPECT_FLOAT_EQ(1.0F, fill->get_anchorMax().y);
    EXPECT_FLOAT_EQ(0.75F, handle->get_anchorMin().x);
    EXPECT_FLOAT_EQ(0.75F, handle->get_anchorMax().x);

    // Right on a right-to-left slider with no neighbour takes a tenth of the range off; with whole
    // numbers a whole step.
    MoveEventInfo* move = MoveEventInfo::New(nullptr);
    move->set_moveDirection(MoveDirection::Right);
    slider->OnMove(move);
    EXPECT_FLOAT_EQ(0.15F, slider->get_value());
    slider->set_maxValue(10.0F);
    slider->set_wholeNumbers(true);
    slider->set_direction(SliderDirection::LeftToRight);
    slider->OnMove(move);
    EXPECT_FLOAT_EQ(1.0F, slider->get_value());

    // A secondary button neither jumps nor drags.
    PointerEventInfo* press = PointerEventInfo::New(nullptr);
    press->set_button(PointerButton::Right);
    press->set_position(Vector2{90.0F, 0.0F});
    slider->OnPointerDown(press);
    slider->OnDrag(press);
    EXPECT_FLOAT_EQ(1.0F, slider->get_value());
    // The primary button beside the handle jumps the value to the press: 190 of 200 from the left.
    press->set_button(PointerButton::Left);
    slider->OnPointerDown(press);
    EXPECT_FLOAT_EQ(10.0F, slider->get_value());
}

TEST_F(ChoiceControls, AGroupKeepsOneToggleOnUnlessSwitchingOffIsAllowed)
{
    ToggleGroup* group = MakeGroup(false);
    Toggle* a = MakeToggle("a", group, true);
    Toggle* b = MakeToggle("b", group, false);
    TakeLog();

    b->set_isOn(true);
    EXPECT_FALSE(a->get_isOn());
    EXPECT_EQ((std::vector<std::string>{"a:off", "b:on"}), TakeLog());

    b->set_isOn(false);
    EXPECT_TRUE(b->get_isOn()) << "the last toggle on stays on";
    EXPECT_EQ((std::vector<std::string>{"b:on"}), TakeLog());

    group->SetAllTogglesOff();
    EXPECT_FALSE(a->get_isOn());
    EXPECT_FALSE(b->get_isOn());
    EXPECT_FALSE(group->get_allowSwitchOff()) << "the flag is restored";

    group->set_allowSwitchOff(true);
    b->set_isOn(true);
    b->set_isOn(false);
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(ChoiceControls, OnlyActiveTogglesBelongToTheirGroupAndStrangersAreRefused)
{
    ToggleGroup* group = MakeGroup(false);
    Toggle* a = MakeToggle("a", group, true);
    Toggle* b = MakeToggle("b", group, false);
    Toggle* stranger = MakeToggle("stranger", nullptr, true);

    EXPECT_THROW(group->NotifyToggleOn(stranger), Kestro::ScriptException);
    EXPECT_TRUE(a->get_isOn()) << "a refused call changes no member";

    a->set_enabled(false);
    EXPECT_EQ(1, group->m_Toggles.Count());
    b->set_isOn(true);
    a->set_enabled(true);
    EXPECT_EQ(2, group->m_Toggles.Count());
    EXPECT_TRUE(b->get_isOn()) << "rejoining the same group turns nobody off";
    EXPECT_EQ(2, group->ActiveToggles().Count());

    // The primary button and a submit toggle; another button does not.
    TakeLog();
    PointerEventInfo* click = PointerEventInfo::New(nullptr);
    click->set_button(PointerButton::Middle);
    stranger->OnClick(click);
    click->set_button(PointerButton::Left);
    stranger->OnClick(click);
    stranger->OnSubmit(nullptr);
    EXPECT_EQ((std::vector<std::string>{"stranger:off", "stranger:on"}), TakeLog());
}

// A fill rectangle carrying a filled image shows the value as the image's fill amount and keeps its
// full anchors; the same rectangle with a simple image is stretched instead.
TEST_F(ChoiceControls, AFilledFillImageShowsTheValueAsItsFillAmount)
{
    for (const bool filled : {true, false})
    {
        SCOPED_TRACE(filled ? "filled image" : "simple image");
        RectTransform* track = MakeRect("track", nullptr, Vector2{200.0F, 20.0F});
        RectTransform* fillArea = MakeRect("fill area", track, Vector2{200.0F, 20.0F});
        RectTransform* fill = MakeRect("fill", fillArea, Vector2{0.0F, 0.0F});
        Add<UITestScripts::TestCanvasRenderer>(fill->get_gameObject());
        OrvexEngine::UI::Image* image = Add<OrvexEngine::UI::Image>(fill->get_gameObject());
        if (filled)
            image->set_imageKind(OrvexEngine::UI::ImageKind::Filled);
        Slider* slider = track->get_gameObject()->AddComponent<Slider>();
        slider->set_fillRect(fill);
        slider->set_value(0.25F);
        EXPECT_FLOAT_EQ(filled ? 0.25F : 1.0F, image->get_fillAmount());
        EXPECT_FLOAT_EQ(0.0F, fill->get_anchorMin().x);
        EXPECT_FLOAT_EQ(0.0F, fill->get_anchorMin().y);
        EXPECT_FLOAT_EQ(filled ? 1.0F : 0.25F, fill->get_anchorMax().x);
        EXPECT_FLOAT_EQ(1.0F, fill->get_anchorMax().y);
        DestroyAllGameObjects();
    }
}

// The check mark fades in and out over a tenth of a second of unscaled time (the time scale does
// not matter), or at once without a transition.
TEST_F(ChoiceControls, TheCheckMarkFadesOverATenthOfASecondOrAtOnce)
{
    OrvexEngine::UI::Graphic* mark = MakeGraphic("mark");
    Toggle* toggle = MakeToggle("toggle", nullptr, true);
    toggle->set_graphic(mark);
    // The fade takes its first step at once and is finished by frames of 0.04 s unscaled (none
    // scaled) within the tenth of a second.
    UITestSupport::s_DeltaTime = 0.0F;
    UITestSupport::s_UnscaledDeltaTime = 0.04F;
    toggle->set_isOn(false);
    const float started = Shown(mark).a;
    EXPECT_GT(started, 0.0F);
    EXPECT_LT(started, 1.0F);
    Frame();
    Frame();
    EXPECT_EQ(0.0F, Shown(mark).a);
    EXPECT_EQ(1.0F, Shown(mark).r) << "only the alpha fades";

    toggle->set_toggleTransition(OrvexEngine::UI::ToggleTransition::None);
    toggle->set_isOn(true);
    Frame();
    EXPECT_EQ(1.0F, Shown(mark).a);
}

// A graphic fades its canvas renderer's colour, never its own: the colour alone, the alpha alone
// or both, scaled or unscaled time; a fade to the shown colour starts nothing.
TEST_F(ChoiceControls, GraphicsFadeTheirShownColourAndAlpha)
{
    using OrvexEngine::Color;
    struct Case
    {
        const char* what;
        bool useAlpha, useRGB, ignoreTimeScale;
        Color done;
    };
    const Color target{0.0F, 0.5F, 1.0F, 0.25F};
    const Case cases[] = {
        {"colour and alpha", true, true, true, target},
        {"colour only", false, true, true, Color{0.0F, 0.5F, 1.0F, 1.0F}},
        {"alpha only", true, false, true, Color{1.0F, 1.0F, 1.0F, 0.25F}},
        {"scaled time", true, true, false, target},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OrvexEngine::UI::Graphic* graphic = MakeGraphic("graphic");
        UITestSupport::s_UnscaledDeltaTime = c.ignoreTimeScale ? 0.25F : 0.0F;
        UITestSupport::s_DeltaTime = c.ignoreTimeScale ? 0.0F : 0.25F;
        graphic->FadeColorTo(target, 0.5F, c.ignoreTimeScale, c.useAlpha, c.useRGB);
        const Color midway = Shown(graphic);
        EXPECT_FALSE(midway.r == c.done.r && midway.g == c.done.g && midway.b == c.done.b && midway.a == c.done.a);
        Frame();
        Frame();
        const Color done = Shown(graphic);
        // Fading to what is shown starts nothing: a later frame changes nothing.
        graphic->FadeColorTo(done, 0.5F, c.ignoreTimeScale, c.useAlpha, c.useRGB);
        Frame();
        EXPECT_FLOAT_EQ(done.a, Shown(graphic).a);
        EXPECT_FLOAT_EQ(c.done.r, done.r);
        EXPECT_FLOAT_EQ(c.done.g, done.g);
        EXPECT_FLOAT_EQ(c.done.b, done.b);
        EXPECT_FLOAT_EQ(c.done.a, done.a);
        EXPECT_FLOAT_EQ(1.0F, graphic->get_color().a) << "the graphic's own colour is left alone";
        DestroyAllGameObjects();
    }
}
} // namespace SliderToggleTests
