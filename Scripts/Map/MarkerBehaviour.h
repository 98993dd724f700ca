#pragma once
// Markers pin a game object (a picture, a model) to a geographic position on the map. A marker
// keeps its position in WGS84 degrees and in Web Mercator metres (either setter updates both) and
// places its own object relative to the map's centre; the map creates them (MapBehaviour's
// CreateMarker), keeps them in its list and repositions them when it refreshes. The location
// marker is the device's own position, with an optional child that shows the compass heading.
//
//   MarkerBehaviour* pin = map->CreateMarker<MarkerBehaviour>(name, NewPair(4.83, 45.76), picture);
//   pin->set_CoordinatesWgs84(NewPair(181.0, 0.0));   // stored as (-179, 0)
//   map->RemoveMarker(pin);

#include "Scripts/Engine/Core/EngineScriptClasses.h"

namespace OrvexSlippyMap
{
struct MapBehaviour;

struct MarkerBehaviour : OrvexEngine::MonoBehaviour
{
    MapBehaviour* m_Map;
    Kestro::ArrayRef<double> m_CoordinatesWgs84;
    Kestro::ArrayRef<double> m_CoordinatesMetres;

    void Ctor();

    MapBehaviour* get_Map() { return m_Map; }
    void set_Map(MapBehaviour* map) { m_Map = map; }
    // Longitude, latitude. A null array is ignored; the array given is kept, its longitude brought
    // into [-180, 180] by one correction of 360.
    Kestro::ArrayRef<double> get_CoordinatesWgs84() { return m_CoordinatesWgs84; }
    void set_CoordinatesWgs84(Kestro::ArrayRef<double> coordinates);
    // Easting, northing. A null array is ignored.
    Kestro::ArrayRef<double> get_CoordinatesMetres() { return m_CoordinatesMetres; }
    void set_CoordinatesMetres(Kestro::ArrayRef<double> metres);

    // Rescales the marker to the map's current tile size (so it keeps its size on screen while the
    // camera follows the zoom) and repositions it. The map calls it when it refreshes.
    virtual void UpdateMarker();
    void CallUpdateMarker() { UpdateMarker(); }

protected:
    // Places the marker at its offset from the map's centre (the easting taken the short way round
    // the world), relative to the map's object: while the map is displaced by a move in progress the
    // marker moves with it, and once the map is back at the origin it is where the refresh put it.
    void Reposition();
};

struct LocationMarkerBehaviour : MarkerBehaviour
{
    OrvexEngine::Transform* m_OrientationMarker;

    OrvexEngine::Transform* get_OrientationMarker() { return m_OrientationMarker; }
    // The previous marker is let go of (parent cleared); the new one becomes a child at the
    // marker's origin, active as the marker's object is.
    void set_OrientationMarker(OrvexEngine::Transform* orientationMarker);
};
} // namespace OrvexSlippyMap
