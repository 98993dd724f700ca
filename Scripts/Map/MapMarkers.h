#pragma once
// The map's marker factories, generic over the marker kind, and the device location they read.
//
//   Pin* pin = map->CreateMarker<Pin>(Text("Harbour"), NewPair(190.0, 45.0), pinVisual);   // stores -170
//   Here* here = map->SetLocationMarker<Here>(dotVisual, arrowVisual);                     // inactive until a fix
//
// A marker kind T is a script component with set_Map(MapBehaviour*) and
// set_CoordinatesWgs84(Kestro::ArrayRef<double>), whose coordinate setter applies
// MarkerCoordinates::WrapLongitude to the array it keeps and projects it with
// MarkerCoordinates::ToMetres; a location-marker kind also has
// set_OrientationMarker(OrvexEngine::Transform*).
//
// The location service's face sits above the map's library, so the map reads the device location
// through a source the application installs (SetMapLocationSource); without one the service counts
// as stopped.

#include "Scripts/Map/MapBehaviour.h"

namespace OrvexSlippyMap
{
// The location service's status (0 stopped, 1 initialising, 2 running, 3 failed) and its last fix.
struct MapLocationSource
{
    std::int32_t (*status)();
    void (*lastFix)(double& longitude, double& latitude);
};
// The source is the application's and outlives the map; null removes it.
void SetMapLocationSource(const MapLocationSource* source);
std::int32_t MapLocationStatus();
inline constexpr std::int32_t kLocationServiceRunning = 2;

namespace MarkerCoordinates
{
// A longitude above 180 loses 360 and one below -180 gains 360, in the array itself ([0]).
void WrapLongitude(Kestro::ArrayRef<double> wgs84);
// The map's projection of the degrees to Web Mercator metres; the map without its projection
// raises the null-reference error.
Kestro::ArrayRef<double> ToMetres(MapBehaviour* map, Kestro::ArrayRef<double> wgs84);
} // namespace MarkerCoordinates

// The location marker's object name.
inline constexpr const char kLocationMarkerName[] = "LocationMarker";

template<typename T>
T* MapBehaviour::CreateMarker(Kestro::String* name, Kestro::ArrayRef<double> coordinatesWgs84,
                              OrvexEngine::GameObject* visual)
{
    OrvexEngine::GameObject* markerObject = NewMarkerObject(name);
    ParentVisual(visual, markerObject, true);
    T* marker = markerObject->AddComponent<T>();
    marker->set_Map(this);
    marker->set_CoordinatesWgs84(coordinatesWgs84);
    AdoptMarker(marker);
    return marker;
}

template<typename T>
T* MapBehaviour::CreateMarkerKeepingPosition(Kestro::String* name, Kestro::ArrayRef<double> coordinatesWgs84,
                                             OrvexEngine::GameObject* visual)
{
    OrvexEngine::GameObject* markerObject = NewMarkerObject(name);
    ParentVisual(visual, markerObject, false);
    T* marker = markerObject->AddComponent<T>();
    marker->set_Map(this);
    marker->set_CoordinatesWgs84(coordinatesWgs84);
    AdoptMarker(marker);
    return marker;
}

template<typename T>
T* MapBehaviour::SetLocationMarker(OrvexEngine::GameObject* visual, OrvexEngine::GameObject* orientationVisual)
{
    OrvexEngine::GameObject* markerObject = NewMarkerObject(Kestro::String::New(kLocationMarkerName));
    T* marker = markerObject->AddComponent<T>();
    ParentVisual(visual, markerObject, true);
    if (OrvexEngine::Object::op_Inequality(orientationVisual, nullptr))
        marker->set_OrientationMarker(orientationVisual->get_transform());
    marker->set_Map(this);
    Kestro::ArrayRef<double> fix = m_UsesLocation ? LocationFixIfRunning() : Kestro::ArrayRef<double>();
    if (fix)
        marker->set_CoordinatesWgs84(fix);
    else
        markerObject->SetActive(false);
    m_LocationMarker = marker;
    m_IsDirty = true;
    return marker;
}
} // namespace OrvexSlippyMap
