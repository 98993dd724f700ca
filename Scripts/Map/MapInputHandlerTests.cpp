#include "Scripts/Map/MapInputHandler.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/Testing/DeviceStandIn.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Scripts/Map/TileBehaviour.h"

#include <gtest/gtest.h>

namespace MapInputHandlerTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using DeviceStandIn::TouchAt;
using OrvexEngine::TouchPhase;
using OrvexEngine::Vector3;
using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::MapInputHandler;

class MapInput : public MapFrameTest
{
protected:
    void SetUp() override
    {
        MapFrameTest::SetUp();
        DeviceStandIn::Install();
        MapInputHandler::s_LastHitPosition = Vector3{};
        MapInputHandler::s_LastZoomFactor = 0.0F;
        m_Map = MapBehaviour::get_Instance();
        m_Map->set_CurrentZoom(10.0F);
        m_Map->set_CentreWgs84(OrvexSlippyMap::NewPair(4.0, 45.0));
        m_Map->get_transform()->set_position(Vector3::get_zero());
        // A wide collider for the pan's rays.
        OrvexSlippyMap::TileBehaviour* ground = OrvexSlippyMap::TileBehaviour::CreateTileTemplateDefault();
        ground->get_transform()->set_localScale(Vector3{10000.0F, 1.0F, 10000.0F});
        ground->get_gameObject()->GetComponent<OrvexEngine::BoxCollider>()->set_size(Vector3{1.0F, 0.1F, 1.0F});
        RunFrames(1);
    }
    void TearDown() override
    {
        OrvexSlippyMap::SetImmediateGui(nullptr);
        MapTestSupport::s_Platform = 13;
        MapFrameTest::TearDown();
    }
    double Easting() { return m_Map->get_CentreMetres().GetAt(0); }

    MapBehaviour* m_Map = nullptr;
};

TEST_F(MapInput, TouchesPanFromTheSecondEventAndPinchesZoomByTheChangeOfSpread)
{
    MapTestSupport::s_Platform = 8;
    const double easting = Easting();
    DeviceStandIn::s_Touches = {TouchAt(0, 500.0F, 500.0F, TouchPhase::Began)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(easting, Easting()) << "a touch that begins only records where it hit";
    EXPECT_NE(0.0F, Vector3::SqrMagnitude(MapInputHandler::s_LastHitPosition));
    EXPECT_FALSE(m_Map->get_UpdatesCentreWithLocation());

    DeviceStandIn::s_Touches = {TouchAt(0, 520.0F, 500.0F, TouchPhase::Moved)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_LT(Easting(), easting) << "dragging east moves the centre west";
    EXPECT_TRUE(m_Map->get_HasMoved());

    // Two fingers 100 px from their centroid, then 120: factors 10 then 12, a zoom of +2.
    const float zoom = m_Map->get_CurrentZoom();
    DeviceStandIn::s_Touches = {TouchAt(0, 400.0F, 500.0F, TouchPhase::Began),
                                TouchAt(1, 600.0F, 500.0F, TouchPhase::Began)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(zoom, m_Map->get_CurrentZoom()) << "the fingers touching down do not jump the zoom";
    EXPECT_EQ(10.0F, MapInputHandler::s_LastZoomFactor);
    DeviceStandIn::s_Touches = {TouchAt(0, 380.0F, 500.0F, TouchPhase::Moved),
                                TouchAt(1, 620.0F, 500.0F, TouchPhase::Moved)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_FLOAT_EQ(zoom + 2.0F * 4.0F * MapTestSupport::s_DeltaTime, m_Map->get_CurrentZoom());

    // A third finger resets the factor to the new spread instead of jumping.
    DeviceStandIn::s_Touches.push_back(TouchAt(2, 500.0F, 600.0F, TouchPhase::Began));
    const float before = m_Map->get_CurrentZoom();
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(before, m_Map->get_CurrentZoom());

    // A cancelled touch still counts; once every finger has lifted the pan ends.
    DeviceStandIn::s_Touches = {TouchAt(0, 380.0F, 500.0F, TouchPhase::Canceled)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_NE(0.0F, Vector3::SqrMagnitude(MapInputHandler::s_LastHitPosition));
    DeviceStandIn::s_Touches = {TouchAt(0, 380.0F, 500.0F, TouchPhase::Ended)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(0.0F, Vector3::SqrMagnitude(MapInputHandler::s_LastHitPosition));
    EXPECT_TRUE(m_Map->get_IsDirty());
}

TEST_F(MapInput, InputTheGUITookIsIgnoredEvenOnRelease)
{
    for (const std::int32_t platform : {8, 13})
    {
        MapTestSupport::s_Platform = platform;
        MapInputHandler::s_LastHitPosition = Vector3{1.0F, 2.0F, 3.0F};
        DeviceStandIn::s_Touches = {TouchAt(0, 520.0F, 500.0F, TouchPhase::Ended)};
        DeviceStandIn::s_MouseUp = true;
        DeviceStandIn::s_KeysHeld = {122};
        const double easting = Easting();
        const float zoom = m_Map->get_CurrentZoom();
        MapInputHandler::HandleInput(m_Map, true);
        EXPECT_EQ(easting, Easting()) << platform;
        EXPECT_EQ(zoom, m_Map->get_CurrentZoom()) << platform;
        EXPECT_EQ(2.0F, MapInputHandler::s_LastHitPosition.y) << platform;
    }
}

TEST_F(MapInput, KeysZoomAndSWinsWhenBothAreHeld)
{
    struct Case
    {
        std::set<std::int32_t> held;
        float steps;
    };
    for (const Case& c : {Case{{122}, 1.0F}, Case{{115}, -1.0F}, Case{{122, 115}, -1.0F}})
    {
        const float zoom = m_Map->get_CurrentZoom();
        DeviceStandIn::s_KeysHeld = c.held;
        MapInputHandler::HandleInput(m_Map, false);
        EXPECT_FLOAT_EQ(zoom + c.steps * 4.0F * MapTestSupport::s_DeltaTime, m_Map->get_CurrentZoom()) << c.held.size();
    }
}

// The GUI pass: the GUI callback's answer reaches the input callback, only for pointer events.
bool s_Intercepted = false;
int s_InputCalls = 0;
OrvexSlippyMap::GuiEventType s_EventType = OrvexSlippyMap::GuiEventType::Repaint;

TEST_F(MapInput, TheGUIPassHandsPointerEventsToTheInputCallbackWithTheGUIsAnswer)
{
    OrvexSlippyMap::ImmediateGui gui;
    gui.CurrentEventType = [] { return s_EventType; };
    OrvexSlippyMap::SetImmediateGui(&gui);
    s_InputCalls = 0;
    m_Map->set_ShowsGUIControls(true);
    m_Map->set_InputsEnabled(true);
    m_Map->set_GuiDelegate(
        OrvexSlippyMap::CombineGuiDelegates(OrvexSlippyMap::MapGUIDelegate::New([](MapBehaviour*) { return true; }),
                                            OrvexSlippyMap::MapGUIDelegate::New([](MapBehaviour*) { return false; })));
    m_Map->set_InputDelegate(OrvexSlippyMap::MapInputDelegate::New([](MapBehaviour*, bool intercepted) {
        ++s_InputCalls;
        s_Intercepted = intercepted;
    }));
    s_Intercepted = true;
    m_Map->OnGUI();
    EXPECT_EQ(1, s_InputCalls);
    EXPECT_FALSE(s_Intercepted) << "a chain answers as its last callback";
    for (const auto type : {OrvexSlippyMap::GuiEventType::Layout, static_cast<OrvexSlippyMap::GuiEventType>(4),
                            OrvexSlippyMap::GuiEventType::NoEvent})
    {
        s_EventType = type;
        m_Map->OnGUI();
    }
    EXPECT_EQ(1, s_InputCalls) << "layout, keyboard and unknown events never reach the input callback";
    s_EventType = OrvexSlippyMap::GuiEventType::Repaint;
}
} // namespace MapInputHandlerTests
