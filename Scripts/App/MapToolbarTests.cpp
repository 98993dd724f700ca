#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/App/MainUIBehaviour.h"
#include "Scripts/App/Testing/AppTestSupport.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/LayerBehaviour.h"
#include "Scripts/Map/MapBehaviour.h"

#include <gtest/gtest.h>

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
    static inline GuiEventType s_Event = GuiEventType::Repaint;
    static inline OrvexEngine::Vector2 s_Pointer{};
    static inline std::string s_Click;
    static inline std::vector<std::string> s_Labels;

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
        gui.BeginHorizontal = [] { s_Labels.clear(); };
        gui.Button = &Control;
        gui.RepeatButton = &Control;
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
        ToolbarGui::s_Pointer = OrvexEngine::Vector2{-5.0F, 5.0F};
        m_UI = MakeUI();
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
            layer->get_gameObject()->SetActive(m_UI->m_LayerList.Count() == 0);
            m_UI->m_LayerList.Add(layer);
        }
    }
    void TearDown() override
    {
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

    for (int click = 1; click <= 4; ++click)
    {
        ToolbarGui::s_Click = m_UI->LayerButtonLabel(m_Map)->ToUTF8();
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
    ToolbarGui::s_Pointer = OrvexEngine::Vector2{25.0F, 5.0F};
    EXPECT_TRUE(m_UI->MapToolbarGUI(m_Map)) << "pointer on the third control in a repaint";
    ToolbarGui::s_Event = GuiEventType::MouseDown;
    EXPECT_FALSE(m_UI->MapToolbarGUI(m_Map)) << "only repaints test the pointer";
    ToolbarGui::s_Click = "-";
    EXPECT_TRUE(m_UI->MapToolbarGUI(m_Map)) << "a held zoom button takes the pointer";

    ToolbarGui::s_Click = "Tilt";
    m_UI->MapToolbarGUI(m_Map);
    EXPECT_EQ(30.0F, m_UI->m_TiltTarget);
    EXPECT_TRUE(m_UI->m_IsTilted);
    m_UI->MapToolbarGUI(m_Map);
    EXPECT_EQ(-30.0F, m_UI->m_TiltTarget) << "the second click tilts back";
    EXPECT_FALSE(m_UI->m_IsTilted);
}
} // namespace MapToolbarTests
