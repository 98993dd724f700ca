/*
 * Tests the toolbar's labels, layer switching, pointer claims and camera tilt against a scripted
 * GUI. ToolbarGui replaces the GUI's functions with ones that read static fields, so a test picks
 * the event, the pointer position and the clicked label before it calls MapToolbarGUI. The Toolbar
 * fixture installs that GUI and fills the screen with four layers. Time passes only where a test
 * sets it, and Update is called by hand.
 */
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace MapToolbarTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexApp::MainUIBehaviour;
using OrvexSlippyMap::GuiEventType;

// A GUI whose controls lie side by side, 10 units wide, and which clicks the control of the label
// the test names; it keeps the labels drawn.
struct ToolbarGui
{
    // The GUI's functions are captureless and can reach only static state, which outlives a test;
    // SetUp therefore resets the event, the pointer and the click.
    static inline GuiEventType s_Event = GuiEventType::Repaint;
    static inline OrvexEngine::Vector2 s_Pointer{};
    static inline std::string s_Click;
    static inline std::vector<std::string> s_Labels;

    // Stands in for both button kinds. The click matches the complete label, so clicking the layer
    // button needs its current text, suffix included.
    static bool Control(Kestro::String* label)
    {
        s_Labels.push_back(label->ToUTF8());
        return s_Click == s_Labels.back();
    }
    static OrvexSlippyMap::ImmediateGui Make()
    {
        OrvexSlippyMap::ImmediateGui gui;
        gui.CurrentEventType = [] { return s_Event; };
        gui.MousePosition = [] { return s_Pointer; };
        // Each pass starts with an empty list, which makes the number of labels the position of
        // the control drawn last.
        gui.BeginHorizontal = [] { s_Labels.clear(); };
        gui.Button = &Control;
        gui.RepeatButton = &Control;
        // After the third label the rectangle starts at 10 * (3 - 1) = 20 and ends at 30. It needs
        // at least one label drawn.
        gui.LastRect = [] { return OrvexEngine::Rect{10.0F * float(s_Labels.size() - 1), 0.0F, 10.0F, 10.0F}; };
        return gui;
    }
};

class Toolbar : public AppFrameTest
{
protected:
    void SetUp() override
    {
        AppFrameTest::SetUp();
        m_Gui = ToolbarGui::Make();
        OrvexSlippyMap::SetImmediateGui(&m_Gui);
        ToolbarGui::s_Click.clear();
        ToolbarGui::s_Event = GuiEventType::Repaint;
        // Left of the first control, which starts at x = 0, so the pointer claims nothing by
        // default.
        ToolbarGui::s_Pointer = OrvexEngine::Vector2{-5.0F, 5.0F};
        m_UI = MakeUI();
        // Disabled so that the tests decide when Update runs.
        m_UI->set_enabled(false);
        m_Map = OrvexSlippyMap::MapBehaviour::get_Instance();
        m_UI->m_MapBehaviour = m_Map;
        m_UI->m_LayerList = Kestro::ListRef<OrvexSlippyMap::LayerBehaviour*>::New();
        for (const char* name : {"Streets", "Server", "Imagery", "Offline"})
        {
            OrvexSlippyMap::LayerBehaviour* layer =
                m_Map->CreateLayer<OrvexSlippyMap::LayerBehaviour>(Kestro::String::New(name));
            layer->set_MinZoom(3.0F);
            layer->set_MaxZoom(18.0F);
            // The list is still empty when the first layer is made, so that layer alone starts
            // active, matching index 0.
            layer->get_gameObject()->SetActive(m_UI->m_LayerList.Count() == 0);
            m_UI->m_LayerList.Add(layer);
        }
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it is cleared before the
        // fixture goes away.
        OrvexSlippyMap::SetImmediateGui(nullptr);
        AppFrameTest::TearDown();
    }

    OrvexSlippyMap::ImmediateGui m_Gui;
    MainUIBehaviour* m_UI = nullptr;
    OrvexSlippyMap::MapBehaviour* m_Map = nullptr;
};

TEST_F(Toolbar, TheLayerButtonNamesTheLayerAndItsZoomRangeAndCyclesThroughTheLayers)
{
    OrvexSlippyMap::LayerBehaviour* first = m_UI->m_LayerList.GetAt(0);
    const struct
    {
        float zoom, minZoom, maxZoom;
        const char* label;
    } cases[] = {
        {19.0F, 3.0F, 18.0F, "Streets (zoom out)"},
        {2.0F, 3.0F, 18.0F, "Streets (zoom in)"},
        {10.0F, 3.0F, 18.0F, "Streets"},
    };
    for (const auto& c : cases)
    {
        m_Map->m_CurrentZoom = c.zoom;
        first->set_MinZoom(c.minZoom);
        first->set_MaxZoom(c.maxZoom);
        EXPECT_EQ(c.label, m_UI->LayerButtonLabel(m_Map)->ToUTF8());
    }

    // The last case left the zoom at 10, within the range of all four layers. The clicks lead to
    // index 1, 2, 3 and back to 0.
    for (int click = 1; click <= 4; ++click)
    {
        // The label is read again for every click because it follows the active layer.
        ToolbarGui::s_Click = m_UI->LayerButtonLabel(m_Map)->ToUTF8();
        // Cleared first, so the check below proves that this click marked the map.
        m_Map->set_IsDirty(false);
        m_UI->MapToolbarGUI(m_Map);
        EXPECT_EQ(click % 4, m_UI->m_ActiveLayerIndex);
        EXPECT_TRUE(m_Map->get_IsDirty());
        int active = 0;
        for (OrvexSlippyMap::LayerBehaviour* layer : m_UI->m_LayerList)
            active += layer->get_gameObject()->get_activeSelf() ? 1 : 0;
        EXPECT_EQ(1, active);
        EXPECT_TRUE(m_UI->m_LayerList.GetAt(click % 4)->get_gameObject()->get_activeSelf());
    }
    m_UI->m_ActiveLayerIndex = 7;
    EXPECT_EQ("No layer", m_UI->LayerButtonLabel(m_Map)->ToUTF8());
}

TEST_F(Toolbar, ItTakesThePointerOnlyOverItsControlsOrWhileAZoomButtonIsHeld)
{
    m_Map->m_CurrentZoom = 10.0F;
    EXPECT_FALSE(m_UI->MapToolbarGUI(m_Map)) << "pointer left of every control";
    ASSERT_EQ(5u, ToolbarGui::s_Labels.size());
    // x = 25 falls in the third control, which spans 20 to 30.
    ToolbarGui::s_Pointer = OrvexEngine::Vector2{25.0F, 5.0F};
    EXPECT_TRUE(m_UI->MapToolbarGUI(m_Map)) << "pointer on the third control in a repaint";
    ToolbarGui::s_Event = GuiEventType::MouseDown;
    EXPECT_FALSE(m_UI->MapToolbarGUI(m_Map)) << "only repaints test the pointer";
    // The event is still a mouse press, so the claim can come only from the button and not from
    // the pointer test.
    ToolbarGui::s_Click = "-";
    EXPECT_TRUE(m_UI->MapToolbarGUI(m_Map)) << "a held zoom button takes the pointer";

    ToolbarGui::s_Click = "Tilt";
    m_UI->MapToolbarGUI(m_Map);
    // The click sets target and state at once; no Update has run, so the camera plays no part
    // here.
    EXPECT_EQ(30.0F, m_UI->m_TiltTarget);
    EXPECT_TRUE(m_UI->m_IsTilted);
    m_UI->MapToolbarGUI(m_Map);
    EXPECT_EQ(-30.0F, m_UI->m_TiltTarget) << "the second click tilts back";
    EXPECT_FALSE(m_UI->m_IsTilted);
}

// The tilt turns the main camera about the map's origin over half a second of game time: part way
// at a quarter second, the full 30 degrees once the time is up (the map then redraws), and the
// second click brings it back. The camera keeps its distance and keeps looking at the origin.
TEST_F(Toolbar, TheTiltTurnsTheMainCameraAboutTheOriginOverItsDurationAndBack)
{
    OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Main Camera"));
    DeviceStandIn::s_MainCamera = eye->AddComponent<OrvexEngine::Camera>();
    OrvexEngine::Transform* camera = eye->get_transform();
    camera->set_position(OrvexEngine::Vector3{0.0F, 10.0F, 0.0F});
    camera->set_rotation(OrvexEngine::Quaternion::Euler(90.0F, 0.0F, 0.0F)); // looking straight down

    // The camera's angle from straight above the origin, in degrees.
    const auto tilt = [camera] {
        const OrvexEngine::Vector3 at = camera->get_position();
        // Rounding can push the ratio just above 1, where acos has no result, hence the fmin. The
        // angle carries no sign.
        return std::acos(std::fmin(1.0F, at.y / std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z))) * 57.29578F;
    };
    const auto expectOnItsSphereFacingTheOrigin = [camera](const char* when) {
        const OrvexEngine::Vector3 at = camera->get_position();
        const float distance = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
        EXPECT_NEAR(10.0F, distance, 1e-3F) << when;
        const OrvexEngine::Vector3 forward = camera->get_forward();
        EXPECT_NEAR(-at.x / distance, forward.x, 1e-3F) << when;
        EXPECT_NEAR(-at.y / distance, forward.y, 1e-3F) << when;
        EXPECT_NEAR(-at.z / distance, forward.z, 1e-3F) << when;
    };

    const struct
    {
        const char* name;
        float clickAt;
        float partWay, partWayTilt;
        float done, doneTilt;
    } steps[] = {
        {"tilting", 1.0F, 1.25F, 15.0F, 1.6F, 30.0F},
        {"tilting back", 2.0F, 2.25F, 15.0F, 2.5F, 0.0F},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.name);
        SetTime(step.clickAt);
        ToolbarGui::s_Click = "Tilt";
        m_UI->MapToolbarGUI(m_Map);
        ToolbarGui::s_Click.clear();
        // No time has elapsed, so the angle is 0 and the camera turns by nothing.
        m_UI->Update();
        EXPECT_NEAR(step.doneTilt == 0.0F ? 30.0F : 0.0F, tilt(), 1e-2F) << "nothing turns at the click's own time";

        SetTime(step.partWay);
        m_Map->set_IsDirty(false);
        m_UI->Update();
        EXPECT_NEAR(step.partWayTilt, tilt(), 1e-2F);
        EXPECT_TRUE(m_Map->get_HasMoved());
        EXPECT_FALSE(m_Map->get_IsDirty()) << "the map redraws only at the end";
        expectOnItsSphereFacingTheOrigin("part way");

        SetTime(step.done);
        // Elapsed time is 0.6 in the first step and exactly 0.5 in the second; both take the
        // finishing branch, since only less than the duration counts as running.
        m_UI->Update();
        EXPECT_NEAR(step.doneTilt, tilt(), 1e-2F);
        EXPECT_EQ(0.0F, m_UI->m_TiltTarget) << "the tilt is over";
        EXPECT_TRUE(m_Map->get_IsDirty());
        expectOnItsSphereFacingTheOrigin("done");

        SetTime(step.done + 1.0F);
        m_UI->Update();
        EXPECT_NEAR(step.doneTilt, tilt(), 1e-2F) << "a finished tilt leaves the camera alone";
    }
    // The angle alone would not show a sideways offset well, so the position is checked too.
    const OrvexEngine::Vector3 back = camera->get_position();
    EXPECT_NEAR(0.0F, back.x, 1e-3F);
    EXPECT_NEAR(0.0F, back.z, 1e-3F);
}
} // namespace MapToolbarTests
