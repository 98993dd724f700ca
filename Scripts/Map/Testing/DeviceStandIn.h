/*
 * Answers engine calls from plain variables that a test sets. Install resets those variables and
 * registers a function for each call; the functions read the variables when called, so a test can
 * change the answers at any time afterwards. Reset restores the starting values without touching
 * the registrations, which suits use between tests. Being inline, the variables are one set shared
 * by all sources that include the header.
 */
#pragma once
// Test support: the device as the map's scripts see it, set by the test: the frame's touches, held
// and released keys and mouse button 0, the camera's rays (straight down from 1000 units, 10 screen
// pixels per world unit, screen origin at the world origin), and a scripted location service whose
// status answers follow a list the test gives (the last one stays), with the fix the test sets.
// Registered in place of the faces' internal calls for the rest of the program.
//   DeviceStandIn::Install();
//   DeviceStandIn::s_Statuses = {1, 1, 2};   // initialising twice, then running
//   DeviceStandIn::s_Touches = {DeviceStandIn::TouchAt(0, 100, 100, OrvexEngine::TouchPhase::Began)};

#include "Platform/Kestro/InternalCalls.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Map/Testing/EngineSignatures.h"

#include <deque>
#include <set>
#include <vector>

namespace DeviceStandIn
{
// GetTouch takes a position in this vector, not a finger id.
inline std::vector<OrvexEngine::Touch> s_Touches;
// Held and released keys are independent sets: nothing moves a key from one to the other, and
// entries stay until the test removes them. The mouse flags work the same way.
inline std::set<std::int32_t> s_KeysHeld;
inline std::set<std::int32_t> s_KeysUp;
inline bool s_MouseHeld = false;
inline bool s_MouseUp = false;
inline bool s_MouseDown = false;
inline OrvexEngine::Vector3 s_MousePosition{};
inline float s_ScrollNotches = 0.0F;
inline bool s_LocationAllowed = true;
// Answers still to be given, one used up by each status read.
inline std::deque<OrvexEngine::LocationServiceStatus> s_Statuses;
// The latest answer, repeated once the list above is empty.
inline OrvexEngine::LocationServiceStatus s_Status = OrvexEngine::LocationServiceStatus::Stopped;
// Returned whatever the status is, so a test that needs an unset fix must leave it zeroed.
inline OrvexEngine::LocationRecord s_Fix{};
inline int s_StatusReads = 0;
inline int s_Starts = 0;
inline int s_Stops = 0;
inline float s_TrueHeading = 0.0F;
// Null until a test sets it, so by default there is no main camera.
inline OrvexEngine::Camera* s_MainCamera = nullptr;

// Fields other than the finger, position and phase are zero.
inline OrvexEngine::Touch TouchAt(std::int32_t finger, float x, float y, OrvexEngine::TouchPhase phase)
{
    OrvexEngine::Touch touch{};
    touch.m_FingerId = finger;
    touch.m_Position = OrvexEngine::Vector2{x, y};
    touch.m_Phase = phase;
    return touch;
}

// A variable added above needs a line here, or its value carries over from one test to the next.
inline void Reset()
{
    s_Touches.clear();
    s_KeysHeld.clear();
    s_KeysUp.clear();
    s_MouseHeld = s_MouseUp = s_MouseDown = false;
    s_MousePosition = OrvexEngine::Vector3{};
    s_ScrollNotches = 0.0F;
    s_LocationAllowed = true;
    s_Statuses.clear();
    s_Status = OrvexEngine::LocationServiceStatus::Stopped;
    s_Fix = OrvexEngine::LocationRecord{};
    s_StatusReads = s_Starts = s_Stops = 0;
    s_TrueHeading = 0.0F;
    s_MainCamera = nullptr;
}

// The unary plus turns each lambda into a plain function pointer. That works only for lambdas
// without captures, which is why the state lives in namespace variables.
inline void Install()
{
    using OrvexEngine::LocationServiceStatus;
    Reset();
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::get_touchCount()", +[]() { return static_cast<std::int32_t>(s_Touches.size()); });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::GetTouch(System.Int32)",
        +[](std::int32_t i) { return s_Touches.at(static_cast<std::size_t>(i)); });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::GetKeyInt(System.Int32)", +[](std::int32_t key) { return s_KeysHeld.count(key) > 0; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::GetKeyUpInt(System.Int32)", +[](std::int32_t key) { return s_KeysUp.count(key) > 0; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::GetMouseButton(System.Int32)",
        +[](std::int32_t button) { return button == 0 && s_MouseHeld; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::GetMouseButtonDown(System.Int32)",
        +[](std::int32_t button) { return button == 0 && s_MouseDown; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::GetMouseButtonUp(System.Int32)",
        +[](std::int32_t button) { return button == 0 && s_MouseUp; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::INTERNAL_get_mousePosition(OrvexEngine.Vector3&)",
        +[](OrvexEngine::Vector3* value) { *value = s_MousePosition; });
    // Scrolling is vertical only: the notches go into y and x stays 0.
    Kestro::RegisterInternalCall(
        "OrvexEngine.Input::INTERNAL_get_mouseScrollDelta(OrvexEngine.Vector2&)", +[](OrvexEngine::Vector2* value) {
            *value = OrvexEngine::Vector2{0.0F, s_ScrollNotches};
        });
    Kestro::RegisterInternalCall(
        "OrvexEngine.LocationService::get_isEnabledByUser()", +[](Kestro::Object*) { return s_LocationAllowed; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.LocationService::get_status()", +[](Kestro::Object*) {
            // With the list {1, 1, 2}, successive reads give 1, 1, 2 and then 2 for every further
            // read. Each read advances the script, so code that asks twice in a frame uses two
            // entries.
            ++s_StatusReads;
            if (!s_Statuses.empty())
            {
                s_Status = s_Statuses.front();
                s_Statuses.pop_front();
            }
            return s_Status;
        });
    Kestro::RegisterInternalCall(
        "OrvexEngine.LocationService::get_lastData()", +[](Kestro::Object*) { return s_Fix; });
    // Only counts the call; the status does not move to running unless the test lists it.
    Kestro::RegisterInternalCall(
        "OrvexEngine.LocationService::Start(System.Single,System.Single)",
        +[](Kestro::Object*, float, float) { ++s_Starts; });
    Kestro::RegisterInternalCall(
        "OrvexEngine.LocationService::Stop()", +[](Kestro::Object*) {
            ++s_Stops;
            // Takes effect on the next read only if no scripted answers remain, as those are used
            // first.
            s_Status = LocationServiceStatus::Stopped;
        });
    Kestro::RegisterInternalCall(
        "OrvexEngine.Compass::get_trueHeading()", +[](Kestro::Object*) { return s_TrueHeading; });
    // Accepts the switch and ignores it, so the heading is reported either way.
    Kestro::RegisterInternalCall(
        "OrvexEngine.Compass::set_enabled(System.Boolean)", +[](Kestro::Object*, bool) {});
    using namespace MapEngineSignatures;
    // The explicit return type makes the function return the base object pointer instead of the
    // camera's own type.
    Kestro::RegisterInternalCall(
        kMainCamera, +[]() -> Kestro::Object* { return s_MainCamera; });
    Kestro::RegisterInternalCall(
        kCameraAspect, +[](Kestro::Object*) { return 1.5F; });
    // Ignores which camera asks. Screen y becomes world z: point (250, 400) gives a ray from (25,
    // 1000, 40) that meets the plane y = 0 at (25, 0, 40).
    Kestro::RegisterInternalCall(
        kCameraScreenPointToRay, +[](Kestro::Object*, OrvexEngine::Vector3& point, OrvexEngine::Ray& ray) {
            ray.m_Origin = OrvexEngine::Vector3{point.x / 10.0F, 1000.0F, point.y / 10.0F};
            ray.m_Direction = OrvexEngine::Vector3{0.0F, -1.0F, 0.0F};
        });
}
} // namespace DeviceStandIn
