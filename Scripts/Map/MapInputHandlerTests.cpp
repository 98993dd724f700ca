#include "Scripts/Map/MapInputHandler.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/Testing/DeviceStandIn.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Scripts/Map/TileBehaviour.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace MapInputHandlerTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using DeviceStandIn::TouchAt;
using OrvexEngine::TouchPhase;
using OrvexEngine::Vector3;
using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::MapInputHandler;
using OrvexSlippyMap::MarkerBehaviour;

class MapInput : public MapFrameTest
{
protected:
    // The handler's two statics outlive a test, so they are zeroed here; a hit left over from an
    // earlier test would turn the first press into a pan.
    void SetUp() override
    {
        MapFrameTest::SetUp();
        DeviceStandIn::Install();
        MapInputHandler::s_LastHitPosition = Vector3{};
        MapInputHandler::s_LastZoomFactor = 0.0F;
        m_Map = MapBehaviour::get_Instance();
        // The rays come from the device stand-in; the map casts them through its camera.
        OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Eye"));
        m_Map->set_CurrentCamera(eye->AddComponent<OrvexEngine::Camera>());
        m_Map->set_CurrentZoom(10.0F);
        m_Map->set_CentreWgs84(OrvexSlippyMap::NewPair(4.0, 45.0));
        m_Map->get_transform()->set_position(Vector3::get_zero());
        // A wide collider for the pan's rays.
        OrvexSlippyMap::TileBehaviour* ground = OrvexSlippyMap::TileBehaviour::CreateTileTemplateDefault();
        ground->get_transform()->set_localScale(Vector3{10000.0F, 1.0F, 10000.0F});
        ground->get_gameObject()->GetComponent<OrvexEngine::BoxCollider>()->set_size(Vector3{1.0F, 0.1F, 1.0F});
        RunFrames(1);
    }
    // Undoes the global state a test may leave: the GUI table, which can point to a test's local
    // variable, and the platform number, back to the mouse branch. Both go before the base class
    // tears down.
    void TearDown() override
    {
        OrvexSlippyMap::SetImmediateGui(nullptr);
        MapTestSupport::s_Platform = 13;
        MapFrameTest::TearDown();
    }
    // The centre's first coordinate, in metres. It falls when the map is dragged east, because the
    // centre moves against the pointer.
    double Easting() { return m_Map->get_CentreMetres().GetAt(0); }

    MapBehaviour* m_Map = nullptr;
};

// One long gesture in steps: the statics carry over from call to call, so a step moved or removed
// changes what the later ones measure.
TEST_F(MapInput, TouchesPanFromTheSecondEventAndPinchesZoomByTheChangeOfSpread)
{
    MapTestSupport::s_Platform = 8;
    const double easting = Easting();
    // With no last hit stored the handler's delta stays zero, so this call stores the hit and
    // leaves the centre alone.
    DeviceStandIn::s_Touches = {TouchAt(0, 500.0F, 500.0F, TouchPhase::Began)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(easting, Easting()) << "a touch that begins only records where it hit";
    EXPECT_NE(0.0F, Vector3::SqrMagnitude(MapInputHandler::s_LastHitPosition));
    // The first touch already stops the centre from following the location, before anything has
    // moved.
    EXPECT_FALSE(m_Map->get_UpdatesCentreWithLocation());

    DeviceStandIn::s_Touches = {TouchAt(0, 520.0F, 500.0F, TouchPhase::Moved)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_LT(Easting(), easting) << "dragging east moves the centre west";
    EXPECT_TRUE(m_Map->get_HasMoved());

    // Two fingers 100 px from their centroid, then 120: factors 10 then 12, a zoom of +2.
    const float zoom = m_Map->get_CurrentZoom();
    // The centroid is (500, 500) and both fingers are 100 px from it, so the factor is 200 / (2 *
    // 10) = 10. A beginning finger also clears the last hit, so the jump from one finger to the
    // centroid does not pan.
    DeviceStandIn::s_Touches = {TouchAt(0, 400.0F, 500.0F, TouchPhase::Began),
                                TouchAt(1, 600.0F, 500.0F, TouchPhase::Began)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(zoom, m_Map->get_CurrentZoom()) << "the fingers touching down do not jump the zoom";
    EXPECT_EQ(10.0F, MapInputHandler::s_LastZoomFactor);
    // Now 240 / (2 * 10) = 12. No finger begins or ends, so the stored 10 is kept and the map is
    // told to zoom by 12 - 10 = 2.
    DeviceStandIn::s_Touches = {TouchAt(0, 380.0F, 500.0F, TouchPhase::Moved),
                                TouchAt(1, 620.0F, 500.0F, TouchPhase::Moved)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_FLOAT_EQ(zoom + 2.0F * 4.0F * MapTestSupport::s_DeltaTime, m_Map->get_CurrentZoom());

    // A third finger resets the factor to the new spread instead of jumping.
    DeviceStandIn::s_Touches.push_back(TouchAt(2, 500.0F, 600.0F, TouchPhase::Began));
    // The centroid shifts to about (500, 533), giving a factor near 10.5. As a finger has begun,
    // that value is stored before the difference is taken, and the map zooms by zero.
    const float before = m_Map->get_CurrentZoom();
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(before, m_Map->get_CurrentZoom());

    // A cancelled touch still counts; once every finger has lifted the pan ends.
    DeviceStandIn::s_Touches = {TouchAt(0, 380.0F, 500.0F, TouchPhase::Canceled)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_NE(0.0F, Vector3::SqrMagnitude(MapInputHandler::s_LastHitPosition));
    // The touch is still listed but none is active, which is the case that clears the last hit and
    // marks the map dirty.
    DeviceStandIn::s_Touches = {TouchAt(0, 380.0F, 500.0F, TouchPhase::Ended)};
    MapInputHandler::HandleInput(m_Map, false);
    EXPECT_EQ(0.0F, Vector3::SqrMagnitude(MapInputHandler::s_LastHitPosition));
    EXPECT_TRUE(m_Map->get_IsDirty());
}

// Everything that could act is staged at once: a lifted finger, a released button and a held z
// key. An intercepted call has to return before it reads any of them.
TEST_F(MapInput, InputTheGUITookIsIgnoredEvenOnRelease)
{
    for (const std::int32_t platform : {8, 13})
    {
        MapTestSupport::s_Platform = platform;
        // An arbitrary non-zero hit. A release that got through would zero it, which the check on
        // y = 2 below would show.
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

// The keys and the wheel zoom on every platform: a desktop's pointer arrives as a finger where the
// platform is a touch one, and its keyboard and wheel are still there.
TEST_F(MapInput, KeysAndTheWheelZoomOnEveryPlatformAndSWinsWhenBothKeysAreHeld)
{
    // levels is the change expected from one call of the handler, starting at zoom 10.
    struct Case
    {
        const char* name;
        std::set<std::int32_t> held;
        float notches;
        float levels;
    };
    // A held key zooms by 4 levels a second, scaled by the frame's length.
    const float keyStep = 4.0F * MapTestSupport::s_DeltaTime;
    // A notch is half a level, so -3 notches give -1.5. The handler bounds 1e9 notches to 10,
    // hence 5 levels. A held key keeps the wheel from being read at all, so the last case moves by
    // the key's step alone.
    const Case cases[] = {
        {"z", {122}, 0.0F, keyStep},
        {"s", {115}, 0.0F, -keyStep},
        {"z and s", {122, 115}, 0.0F, -keyStep},
        {"a notch up", {}, 1.0F, 0.5F},
        {"three notches down", {}, -3.0F, -1.5F},
        {"a stuck wheel, bounded", {}, 1e9F, 5.0F},
        {"z with the wheel: the key's frame", {122}, -3.0F, keyStep},
    };
    for (const std::int32_t platform : {8, 13})
    {
        MapTestSupport::s_Platform = platform;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " on platform " + std::to_string(platform));
            // A frame of its own: the wheel's notches count once a frame.
            MapTestSupport::s_Time += 1.0F;
            // Starting again from 10 leaves room both ways: the largest step ends at 15, within
            // the zoom range, where set_CurrentZoom would ignore a value outside it.
            m_Map->set_CurrentZoom(10.0F);
            DeviceStandIn::s_KeysHeld = c.held;
            DeviceStandIn::s_ScrollNotches = c.notches;
            MapInputHandler::HandleInput(m_Map, false);
            EXPECT_FLOAT_EQ(10.0F + c.levels, m_Map->get_CurrentZoom());
            // Same time, second call. The wheel's notches were already applied at this time and
            // add nothing, while a held key resets the last zoom factor in the handler and so
            // steps again.
            MapInputHandler::HandleInput(m_Map, false);
            EXPECT_FLOAT_EQ(10.0F + c.levels * (c.held.empty() ? 1.0F : 2.0F), m_Map->get_CurrentZoom())
                << "another event of the frame";
        }
    }
    DeviceStandIn::s_ScrollNotches = 0.0F;
}

// The GUI pass: the GUI callback's answer reaches the input callback, only for pointer events.
bool s_Intercepted = false;
// These live at namespace scope because the callbacks below are lambdas without captures.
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
    // Two callbacks that disagree, true then false, so the result shows which of them decides.
    m_Map->set_GuiDelegate(
        OrvexSlippyMap::CombineGuiDelegates(OrvexSlippyMap::MapGUIDelegate::New([](MapBehaviour*) { return true; }),
                                            OrvexSlippyMap::MapGUIDelegate::New([](MapBehaviour*) { return false; })));
    m_Map->set_InputDelegate(OrvexSlippyMap::MapInputDelegate::New([](MapBehaviour*, bool intercepted) {
        ++s_InputCalls;
        s_Intercepted = intercepted;
    }));
    // Starts as the opposite of the expected answer, so the false checked below must have come
    // from the input callback.
    s_Intercepted = true;
    m_Map->OnGUI();
    EXPECT_EQ(1, s_InputCalls);
    EXPECT_FALSE(s_Intercepted) << "a chain answers as its last callback";
    // The count has to stay at the 1 of the Repaint pass; one more call for any of these events
    // would raise it.
    for (const auto type : {OrvexSlippyMap::GuiEventType::Layout, static_cast<OrvexSlippyMap::GuiEventType>(4),
                            OrvexSlippyMap::GuiEventType::NoEvent})
    {
        s_EventType = type;
        m_Map->OnGUI();
    }
    EXPECT_EQ(1, s_InputCalls) << "layout, keyboard and unknown events never reach the input callback";
    s_EventType = OrvexSlippyMap::GuiEventType::Repaint;
}
// The zoom buttons: a label with the zoom, then "+" and "-" repeat buttons that zoom by 4 levels a
// second while held and report that the GUI took the pointer; with none held nothing changes.
TEST_F(MapInput, TheZoomButtonsZoomWhileHeldAndSayTheyTookThePointer)
{
    // Static so that the capture-less lambdas can reach them.
    static std::string s_Held;
    static std::vector<std::string> s_Drawn;
    OrvexSlippyMap::ImmediateGui gui;
    gui.Label = [](Kestro::String* text) { s_Drawn.push_back(text->ToUTF8()); };
    // Plays a button as held when its text equals s_Held; with an empty s_Held neither "+" nor "-"
    // matches.
    gui.RepeatButton = [](Kestro::String* text) {
        s_Drawn.push_back(text->ToUTF8());
        return s_Held == s_Drawn.back();
    };
    OrvexSlippyMap::SetImmediateGui(&gui);
    // 4 levels a second over 0.05 s make 0.2 of a level for one held pass.
    MapTestSupport::s_DeltaTime = 0.05F;
    struct Case
    {
        const char* held;
        bool used;
        float zoom;
    };
    // The zoom is not reset between cases: "+" takes 10 to 10.2 and "-" brings it back to 10, so
    // the order counts.
    for (const Case c : {Case{"", false, 10.0F}, Case{"+", true, 10.2F}, Case{"-", true, 10.0F}})
    {
        SCOPED_TRACE(c.held);
        s_Held = c.held;
        s_Drawn.clear();
        EXPECT_EQ(c.used, OrvexSlippyMap::MapGUIHandler::DrawZoomButtons(m_Map));
        EXPECT_NEAR(c.zoom, m_Map->get_CurrentZoom(), 1e-5F);
        // Label and buttons are drawn whether or not one is held, and in this order.
        ASSERT_EQ(3U, s_Drawn.size());
        EXPECT_EQ(0U, s_Drawn[0].find("Zoom: ")) << s_Drawn[0];
        EXPECT_EQ("+", s_Drawn[1]);
        EXPECT_EQ("-", s_Drawn[2]);
    }
    // Taken out while the local table still exists.
    OrvexSlippyMap::SetImmediateGui(nullptr);
}

// Two pins either side of the centre, their pictures raised above the ground so that a ray down
// through one meets its picture first.
TEST_F(MapInput, APressOrATapSelectsTheMarkerUnderItAndOneBesideThemClearsTheSelection)
{
    // Builds a marker with a picture of its own. The picture is raised after CreateMarker, when it
    // is the marker's child, so the 5 units are measured from the marker.
    const auto pin = [this](const char* name, double longitude) {
        OrvexSlippyMap::TileBehaviour* picture = OrvexSlippyMap::TileBehaviour::CreateTileTemplateDefault();
        picture->get_gameObject()->GetComponent<OrvexEngine::BoxCollider>()->set_size(Vector3{1.0F, 1.0F, 1.0F});
        MarkerBehaviour* marker = m_Map->CreateMarker<MarkerBehaviour>(
            Kestro::String::New(name), OrvexSlippyMap::NewPair(longitude, 45.0), picture->get_gameObject());
        picture->get_transform()->set_localPosition(Vector3{0.0F, 5.0F, 0.0F});
        return marker;
    };
    MarkerBehaviour* east = pin("East", 4.5);
    MarkerBehaviour* west = pin("West", 3.5);
    RunFrames(1);
    // The stand-in's rays go straight down through (x / 10, z / 10).
    const auto screenOf = [](MarkerBehaviour* marker, float shiftZ) {
        const Vector3 at = marker->get_transform()->GetChild(0)->get_position();
        return Vector3{at.x * 10.0F, (at.z + shiftZ) * 10.0F, 0.0F};
    };
    // Also serves as the shift for the presses that should miss, so it has to be wide enough to
    // clear the pictures.
    const float apart = east->get_transform()->get_position().x - west->get_transform()->get_position().x;
    ASSERT_GT(apart, 2.0F) << "the pins' pictures must not overlap";
    struct Case
    {
        const char* what;
        std::int32_t platform;
        Vector3 point;
        bool down; // the press's first frame (or a finger beginning)
        MarkerBehaviour* selected;
    };
    // The cases run in order and some expect the selection the one before left: the drag keeps
    // west from the click above it, the moving finger keeps east from the tap. The points are
    // worked out once, before the loop, and hold only while the map stays put.
    const Case cases[] = {
        {"a click on the east pin", 13, screenOf(east, 0.0F), true, east},
        {"a click on the west pin", 13, screenOf(west, 0.0F), true, west},
        {"a held press dragged over the other pin keeps the selection", 13, screenOf(east, 0.0F), false, west},
        {"a click beside the pins", 13, screenOf(east, apart), true, nullptr},
        {"a tap on the east pin", 8, screenOf(east, 0.0F), true, east},
        {"a moving finger over the west pin", 8, screenOf(west, 0.0F), false, east},
        {"a tap beside the pins", 8, screenOf(west, -apart), true, nullptr},
    };
    for (const Case& c : cases)
    {
        MapTestSupport::s_Platform = c.platform;
        // Each case starts a press afresh: none of them pans.
        MapInputHandler::s_LastHitPosition = Vector3{};
        // The handler asks for the button's first frame only while the button is held, so a click
        // needs both flags and a drag only this one.
        DeviceStandIn::s_MouseHeld = c.platform == 13;
        DeviceStandIn::s_MouseDown = c.platform == 13 && c.down;
        DeviceStandIn::s_MousePosition = c.point;
        DeviceStandIn::s_Touches.clear();
        // Began is what makes a single finger select; Moved goes through the pan alone.
        if (c.platform == 8)
            DeviceStandIn::s_Touches = {
                TouchAt(0, c.point.x, c.point.y, c.down ? TouchPhase::Began : TouchPhase::Moved)};
        MapInputHandler::HandleInput(m_Map, false);
        EXPECT_EQ(c.selected, m_Map->get_SelectedMarker()) << c.what;
    }
    // The last case left nothing selected, so west is tapped again to give the removal something
    // to clear. The platform is still 8 from that case, and the beginning touch drops the old hit,
    // so this does not pan.
    DeviceStandIn::s_Touches = {TouchAt(0, screenOf(west, 0.0F).x, screenOf(west, 0.0F).y, TouchPhase::Began)};
    MapInputHandler::HandleInput(m_Map, false);
    ASSERT_EQ(west, m_Map->get_SelectedMarker());
    m_Map->RemoveMarker(west);
    EXPECT_EQ(nullptr, m_Map->get_SelectedMarker()) << "a removed marker is no longer selected";
}
} // namespace MapInputHandlerTests
