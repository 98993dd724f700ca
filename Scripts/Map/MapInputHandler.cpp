#include "Scripts/Map/MapInputHandler.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Engine/Input/Input.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/Map/EngineCalls.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/ImmediateGui.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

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

bool IsZero(OrvexEngine::Vector3 v)
{
    return v.x == 0.0F && v.y == 0.0F && v.z == 0.0F;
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
    const std::int32_t platform = EngineCalls::Platform();
    if (platform == kIPhonePlayer || platform == kAndroidPlayer)
    {
        if (wasInputInterceptedByGUI || Input::get_touchCount() == 0)
            return;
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
        if (active > 0)
            screenPoint = sum * (1.0F / static_cast<float>(active));
        if (count >= 2)
        {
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
        }
    }
    else
    {
        if (wasInputInterceptedByGUI)
            return;
        bool pressed = false;
        bool released = false;
        if (Input::GetMouseButton(0))
        {
            screenPoint = Input::get_mousePosition();
            pressed = true;
        }
        else
        {
            released = Input::GetMouseButtonUp(0);
        }
        if (Input::GetKeyInt(kKeyZ))
        {
            zoomFactor = 1.0F;
            doZoom = true;
            s_LastZoomFactor = 0.0F;
        }
        else
        {
            releaseZoom = Input::GetKeyUpInt(kKeyZ);
        }
        if (Input::GetKeyInt(kKeyS))
        {
            zoomFactor = -1.0F;
            doZoom = true;
            s_LastZoomFactor = 0.0F;
        }
        else if (Input::GetKeyUpInt(kKeyS))
        {
            releaseZoom = true;
        }
        // A notch of the mouse wheel zooms as a frame of the z and s keys does.
        const float wheel = Input::get_mouseScrollDelta().y;
        if (!doZoom && wheel != 0.0F)
        {
            zoomFactor = wheel > 0.0F ? 1.0F : -1.0F;
            doZoom = true;
            s_LastZoomFactor = 0.0F;
        }
        if (pressed)
        {
            PanAt(map, screenPoint);
        }
        else if (released)
        {
            s_LastHitPosition = Vector3{};
            map->set_IsDirty(true);
        }
    }
    if (doZoom)
    {
        map->Zoom(zoomFactor - s_LastZoomFactor);
        s_LastZoomFactor = zoomFactor;
    }
    else if (releaseZoom)
    {
        s_LastZoomFactor = 0.0F;
    }
}

void MapInputHandler::PanAt(MapBehaviour* map, OrvexEngine::Vector3 screenPoint)
{
    using namespace MapInputHandlerDetail;
    using OrvexEngine::Vector3;
    map->set_UpdatesCentreWithLocation(false);
    const OrvexEngine::Ray ray = EngineCalls::CameraScreenPointToRay(map->get_CurrentCamera(), screenPoint);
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
