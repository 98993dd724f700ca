#include "Scripts/Map/MapInputHandler.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Application/ApplicationServices.h"
#include "Scripts/Engine/Core/Cameras.h"
#include "Scripts/Engine/Core/Logging.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

#include <cmath>
#include <cstdio>
#include <limits>

KESTRO_CLASS(OrvexSlippyMap::MapInputHandler, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "MapInputHandler")
{
    using OrvexSlippyMap::MapInputHandler;
    c.StaticField("s_LastHitPosition", &MapInputHandler::s_LastHitPosition, Kestro::kFieldPrivate);
    c.StaticField("s_LastZoomFactor", &MapInputHandler::s_LastZoomFactor, Kestro::kFieldPrivate);
    c.Method<&MapInputHandler::HandleInput>("HandleInput");
}

KESTRO_CLASS(OrvexSlippyMap::MapGUIHandler, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "MapGUIHandler")
{
    c.Method<&OrvexSlippyMap::MapGUIHandler::DrawZoomButtons>("DrawZoomButtons");
}

namespace OrvexSlippyMap
{
OrvexEngine::Vector3 MapInputHandler::s_LastHitPosition{};
float MapInputHandler::s_LastZoomFactor = 0.0F;

namespace MapInputHandlerDetail
{
constexpr std::int32_t kIPhonePlayer = 8;
constexpr std::int32_t kAndroidPlayer = 11;
constexpr std::int32_t kKeyZ = 122;
constexpr std::int32_t kKeyS = 115;
constexpr float kNoMove = 1e-10F;

// A notch of the mouse wheel zooms by a fixed step, whatever the frame rate.
constexpr float kZoomLevelsPerWheelNotch = 0.5F;
// More notches in one frame than a hand turns are a stuck or hostile device.
constexpr float kMostWheelNotchesPerFrame = 10.0F;

bool IsZero(OrvexEngine::Vector3 v)
{
    return v.x == 0.0F && v.y == 0.0F && v.z == 0.0F;
}

struct KeyZoom
{
    bool doZoom = false;
    bool releaseZoom = false;
    float zoomFactor = 0.0F;
};

// The z and s keys: held, they zoom in and out (s wins when both are); let go, the zoom is released.
KeyZoom ReadZoomKeys()
{
    using OrvexEngine::Input;
    KeyZoom keys;
    if (Input::GetKeyInt(kKeyZ))
    {
        keys.zoomFactor = 1.0F;
        keys.doZoom = true;
        MapInputHandler::s_LastZoomFactor = 0.0F;
    }
    else
    {
        keys.releaseZoom = Input::GetKeyUpInt(kKeyZ);
    }
    if (Input::GetKeyInt(kKeyS))
    {
        keys.zoomFactor = -1.0F;
        keys.doZoom = true;
        MapInputHandler::s_LastZoomFactor = 0.0F;
    }
    else if (Input::GetKeyUpInt(kKeyS))
    {
        keys.releaseZoom = true;
    }
    return keys;
}

// How far the drag under way has moved the centre (Mercator metres east and north); said once the
// drag ends, so that a log shows what a pan did without naming where the map is.
double s_DragEast = 0.0;
double s_DragNorth = 0.0;

void EndDrag()
{
    if (s_DragEast == 0.0 && s_DragNorth == 0.0)
        return;
    // Whole metres, without a "-0".
    const double east = std::round(s_DragEast) + 0.0;
    const double north = std::round(s_DragNorth) + 0.0;
    char line[128];
    std::snprintf(line, sizeof(line), "The drag moved the map's centre %.0f m east and %.0f m north.",
                  east == 0.0 ? 0.0 : east, north == 0.0 ? 0.0 : north);
    OrvexEngine::Debug::Log(Kestro::String::New(line));
    s_DragEast = s_DragNorth = 0.0;
}

// The game time of the frame whose wheel notches were applied: the map's GUI pass may call the
// handler for several events of one frame, and the frame's notches count once.
float s_WheelAppliedAt = -1.0F;

// The wheel's notches of this frame as zoom levels (up zooms in); zero without a wheel.
float WheelZoomLevels()
{
    const float notches = OrvexEngine::Input::get_mouseScrollDelta().y;
    if (notches != 0.0F)
    {
        const float now = OrvexEngine::Time::get_time();
        if (now == s_WheelAppliedAt)
            return 0.0F;
        s_WheelAppliedAt = now;
    }
    if (!(notches == notches) || notches == 0.0F)
        return 0.0F;
    const float bounded = notches > kMostWheelNotchesPerFrame    ? kMostWheelNotchesPerFrame
                          : notches < -kMostWheelNotchesPerFrame ? -kMostWheelNotchesPerFrame
                                                                 : notches;
    return bounded * kZoomLevelsPerWheelNotch;
}
} // namespace MapInputHandlerDetail

void MapInputHandler::HandleInput(MapBehaviour* map, bool wasInputInterceptedByGUI)
{
    using namespace MapInputHandlerDetail;
    using OrvexEngine::Input;
    using OrvexEngine::TouchPhase;
    using OrvexEngine::Vector3;
    // No log line here: the centre is the user's position.
    Vector3 screenPoint{};
    bool doZoom = false;
    bool releaseZoom = false;
    float zoomFactor = 0.0F;
    const std::int32_t platform = static_cast<std::int32_t>(OrvexEngine::Application::get_platform());
    if (wasInputInterceptedByGUI)
        return;
    // The keys and the wheel come from a keyboard and a mouse, never from a touch screen: they
    // zoom on every platform, also where fingers pan and pinch.
    const KeyZoom keys = ReadZoomKeys();
    doZoom = keys.doZoom;
    releaseZoom = keys.releaseZoom;
    zoomFactor = keys.zoomFactor;
    const float wheelLevels = doZoom ? 0.0F : WheelZoomLevels();
    if (platform == kIPhonePlayer || platform == kAndroidPlayer)
    {
        if (Input::get_touchCount() == 0)
        {
            FinishZoom(map, doZoom, releaseZoom, zoomFactor, wheelLevels);
            return;
        }
        Kestro::ArrayRef<OrvexEngine::Touch> touches = Input::get_touches();
        const std::int32_t count = touches.Length();
        Vector3 sum{};
        std::int32_t active = 0;
        for (std::int32_t i = 0; i < count; ++i)
        {
            const OrvexEngine::Touch touch = touches.GetAt(i);
            if (touch.get_phase() != TouchPhase::Ended)
            {
                sum = sum + Vector3{touch.get_position().x, touch.get_position().y, 0.0F};
                ++active;
            }
            if (touch.get_phase() == TouchPhase::Began || touch.get_phase() == TouchPhase::Ended)
                s_LastHitPosition = Vector3{};
        }
        // A single finger coming down picks the marker under it (or none).
        if (count == 1 && touches.GetAt(0).get_phase() == TouchPhase::Began)
            SelectAt(map, Vector3{touches.GetAt(0).get_position().x, touches.GetAt(0).get_position().y, 0.0F});
        if (active > 0)
            screenPoint = sum * (1.0F / static_cast<float>(active));
        if (count >= 2)
        {
            // A pinch takes the zoom over from the keys and the wheel.
            doZoom = false;
            releaseZoom = false;
            float spread = 0.0F;
            bool changed = false;
            for (std::int32_t i = 0; i < count; ++i)
            {
                const OrvexEngine::Touch touch = touches.GetAt(i);
                if (touch.get_phase() != TouchPhase::Ended)
                    spread +=
                        Vector3::Distance(Vector3{touch.get_position().x, touch.get_position().y, 0.0F}, screenPoint);
                if (touch.get_phase() == TouchPhase::Began || touch.get_phase() == TouchPhase::Ended)
                    changed = true;
            }
            zoomFactor = active > 0 ? spread / (static_cast<float>(active) * 10.0F) : 0.0F;
            if (changed)
                s_LastZoomFactor = zoomFactor;
            if (active == 0)
                releaseZoom = true;
            else
                doZoom = true;
        }
        if (active > 0)
        {
            PanAt(map, screenPoint);
        }
        else
        {
            s_LastHitPosition = Vector3{};
            map->set_IsDirty(true);
            EndDrag();
        }
    }
    else
    {
        bool pressed = false;
        bool released = false;
        if (Input::GetMouseButton(0))
        {
            screenPoint = Input::get_mousePosition();
            pressed = true;
            // The press's first frame picks the marker under the pointer (or none).
            if (Input::GetMouseButtonDown(0))
                SelectAt(map, screenPoint);
        }
        else
        {
            released = Input::GetMouseButtonUp(0);
        }
        if (pressed)
        {
            PanAt(map, screenPoint);
        }
        else if (released)
        {
            s_LastHitPosition = Vector3{};
            map->set_IsDirty(true);
            EndDrag();
        }
    }
    FinishZoom(map, doZoom, releaseZoom, zoomFactor, wheelLevels);
}

void MapInputHandler::FinishZoom(MapBehaviour* map, bool doZoom, bool releaseZoom, float zoomFactor, float wheelLevels)
{
    if (doZoom)
    {
        map->Zoom(zoomFactor - s_LastZoomFactor);
        s_LastZoomFactor = zoomFactor;
    }
    else if (wheelLevels != 0.0F)
    {
        map->set_CurrentZoom(map->get_CurrentZoom() + wheelLevels);
        map->PlaceCamera();
        map->set_HasMoved(true);
        map->set_IsDirty(true);
    }
    else if (releaseZoom)
    {
        s_LastZoomFactor = 0.0F;
    }
}

void MapInputHandler::SelectAt(MapBehaviour* map, OrvexEngine::Vector3 screenPoint)
{
    // Without a camera nothing lies under a point.
    OrvexEngine::Camera* camera = map->get_CurrentCamera();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return;
    const OrvexEngine::Ray ray = camera->ScreenPointToRay(screenPoint);
    OrvexEngine::RaycastHit hit{};
    MarkerBehaviour* marker = nullptr;
    if (OrvexEngine::Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(),
                                      OrvexEngine::Physics::kDefaultRaycastLayers) &&
        OrvexEngine::Object::op_Implicit(hit.get_collider()))
        marker = map->MarkerOf(hit.get_collider()->get_gameObject());
    map->set_SelectedMarker(marker);
}

void MapInputHandler::PanAt(MapBehaviour* map, OrvexEngine::Vector3 screenPoint)
{
    using namespace MapInputHandlerDetail;
    using OrvexEngine::Vector3;
    map->set_UpdatesCentreWithLocation(false);
    OrvexEngine::Camera* camera = map->get_CurrentCamera();
    if (!OrvexEngine::Object::op_Implicit(camera))
        return;
    const OrvexEngine::Ray ray = camera->ScreenPointToRay(screenPoint);
    OrvexEngine::RaycastHit hit{};
    if (!OrvexEngine::Physics::Raycast(ray, hit, std::numeric_limits<float>::infinity(),
                                       OrvexEngine::Physics::kDefaultRaycastLayers))
        return;
    Vector3 delta{};
    if (!IsZero(s_LastHitPosition))
        delta = hit.m_Point - s_LastHitPosition;
    s_LastHitPosition = hit.m_Point;
    if (Vector3::SqrMagnitude(delta) >= kNoMove)
    {
        Kestro::ArrayRef<double> centre = map->get_CentreMetres();
        const float unitsPerMetre = map->get_WorldUnitsPerMetre();
        map->set_CentreMetres(
            NewPair(centre.GetAt(0) - delta.x / unitsPerMetre, centre.GetAt(1) - delta.z / unitsPerMetre));
        s_DragEast -= delta.x / unitsPerMetre;
        s_DragNorth -= delta.z / unitsPerMetre;
    }
    map->set_HasMoved(true);
}

bool MapGUIHandler::DrawZoomButtons(MapBehaviour* map)
{
    const ImmediateGui& gui = GetImmediateGui();
    bool used = false;
    gui.BeginVertical();
    char zoom[32];
    std::snprintf(zoom, sizeof(zoom), "Zoom: %g", static_cast<double>(map->get_CurrentZoom()));
    gui.Label(Kestro::String::New(zoom));
    if (gui.RepeatButton(Kestro::String::New("+")))
    {
        map->Zoom(1.0F);
        used = true;
    }
    if (gui.RepeatButton(Kestro::String::New("-")))
    {
        map->Zoom(-1.0F);
        used = true;
    }
    gui.EndVertical();
    return used;
}
} // namespace OrvexSlippyMap
