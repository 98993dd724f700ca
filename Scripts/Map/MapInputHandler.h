#pragma once
// The map's default input and GUI callbacks. MapInputHandler turns touches (two or more fingers
// pinch), the mouse, its wheel (half a zoom level a notch) and the keys z (zoom in) and s (zoom out)
// into panning and zooming; the keys and the wheel work on touch platforms too, where a desktop's
// pointer arrives as a finger. A pan casts
// a ray from the map's camera through the pointer onto the tiles and moves the centre by the
// difference to the last hit, so the first touch or press only records where it hit. A press of
// the mouse or a single finger coming down also selects the marker whose picture the ray hits
// first, or clears the selection when it hits none.
// MapGUIHandler draws a zoom label and two zoom buttons.
//
//   map->set_InputDelegate(CombineInputDelegates(map->get_InputDelegate(),
//                                                MapInputDelegate::New(&MapInputHandler::HandleInput)));

#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexSlippyMap
{
struct MapBehaviour;

struct MapInputHandler : Kestro::Object
{
    // The last hit of a pan (zero: none yet) and the pinch's last zoom factor; class-wide.
    static OrvexEngine::Vector3 s_LastHitPosition;
    static float s_LastZoomFactor;

    static void HandleInput(MapBehaviour* map, bool wasInputInterceptedByGUI);

private:
    static void FinishZoom(MapBehaviour* map, bool doZoom, bool releaseZoom, float zoomFactor, float wheelLevels);
    static void SelectAt(MapBehaviour* map, OrvexEngine::Vector3 screenPoint);
    static void PanAt(MapBehaviour* map, OrvexEngine::Vector3 screenPoint);
};

struct MapGUIHandler : Kestro::Object
{
    static bool DrawZoomButtons(MapBehaviour* map);
};
} // namespace OrvexSlippyMap
