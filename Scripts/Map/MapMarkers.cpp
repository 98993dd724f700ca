/*
 * Holds the parts of the marker factories that do not depend on the marker kind. The header's
 * templates make the marker's object here and hang the visual under it, and a kind's coordinate
 * setter comes back for the wrap and the projection. The installed location source is shared by
 * the whole process and read afresh at each query.
 */
#include "Scripts/Map/MapMarkers.h"

#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/GeoMath.h"

#include <atomic>

namespace OrvexSlippyMap
{
namespace MapMarkersDetail
{
std::atomic<const MapLocationSource*> s_LocationSource{nullptr};
} // namespace MapMarkersDetail

void SetMapLocationSource(const MapLocationSource* source)
{
    MapMarkersDetail::s_LocationSource.store(source);
}

std::int32_t MapLocationStatus()
{
    const MapLocationSource* source = MapMarkersDetail::s_LocationSource.load();
    // A missing source or status function reads as 0, so callers need no null check before
    // comparing.
    return source != nullptr && source->status != nullptr ? source->status() : 0;
}

void MarkerCoordinates::WrapLongitude(Kestro::ArrayRef<double> wgs84)
{
    if (!wgs84 || wgs84.Length() < 1)
        return;
    const double longitude = wgs84.GetAt(0);
    // Both ends of the range stay: 180 is kept, 190 becomes -170 and -185 becomes 175. Input from
    // -540 to 540 ends in range.
    if (longitude > 180.0)
        wgs84.SetAt(0, longitude - 360.0);
    else if (longitude < -180.0)
        wgs84.SetAt(0, longitude + 360.0);
}

Kestro::ArrayRef<double> MarkerCoordinates::ToMetres(MapBehaviour* map, Kestro::ArrayRef<double> wgs84)
{
    if (map == nullptr || map->get_Wgs84ToMetres() == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("The map has no projection.");
    return map->get_Wgs84ToMetres()->Transform(wgs84);
}

OrvexEngine::GameObject* MapBehaviour::NewMarkerObject(Kestro::String* name)
{
    OrvexEngine::GameObject* markerObject = OrvexEngine::GameObject::New(name);
    markerObject->get_transform()->set_parent(get_transform());
    return markerObject;
}

void MapBehaviour::ParentVisual(OrvexEngine::GameObject* visual, OrvexEngine::GameObject* markerObject, bool atOrigin)
{
    if (visual == nullptr)
        Kestro::Raise<Kestro::NullReferenceException>("The marker has no visual.");
    OrvexEngine::Transform* visualTransform = visual->get_transform();
    visualTransform->set_parent(markerObject->get_transform());
    // Reparenting alone leaves the visual its offset from the marker.
    if (atOrigin)
        visualTransform->set_localPosition(OrvexEngine::Vector3::get_zero());
}

void MapBehaviour::AdoptMarker(OrvexEngine::MonoBehaviour* marker)
{
    m_Markers.Add(marker);
    m_IsDirty = true;
}

Kestro::ArrayRef<double> MapBehaviour::LocationFixIfRunning()
{
    const MapLocationSource* source = MapMarkersDetail::s_LocationSource.load();
    // The empty array stands for no fix, on which SetLocationMarker deactivates the marker's
    // object.
    if (MapLocationStatus() != kLocationServiceRunning || source->lastFix == nullptr)
        return Kestro::ArrayRef<double>();
    double longitude = 0.0;
    double latitude = 0.0;
    source->lastFix(longitude, latitude);
    return NewPair(longitude, latitude);
}
} // namespace OrvexSlippyMap
