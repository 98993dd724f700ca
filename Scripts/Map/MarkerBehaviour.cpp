/*
 * Registers the two marker classes with the script runtime and turns geographic coordinates into a
 * place in the scene. Either coordinate setter stores one form, derives the other through the
 * map's transforms and then repositions; the map's refresh comes in through UpdateMarker, which
 * also rescales. Placement reads the metres, never the degrees, so both forms must be current
 * before it runs. The map has to be set before a coordinate setter or an update is called.
 */
#include "Scripts/Map/MarkerBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

#include <cmath>

KESTRO_CLASS(OrvexSlippyMap::MarkerBehaviour, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "MarkerBehaviour")
{
    using OrvexSlippyMap::MarkerBehaviour;
    c.Field("m_Map", &MarkerBehaviour::m_Map, Kestro::kFieldPrivate);
    c.Field("m_CoordinatesWgs84", &MarkerBehaviour::m_CoordinatesWgs84, Kestro::kFieldPrivate);
    c.Field("m_CoordinatesMetres", &MarkerBehaviour::m_CoordinatesMetres, Kestro::kFieldPrivate);
    c.Constructor<&MarkerBehaviour::Ctor>();
    c.Method<&MarkerBehaviour::get_Map>("get_Map");
    c.Method<&MarkerBehaviour::set_Map>("set_Map");
    c.Method<&MarkerBehaviour::get_CoordinatesWgs84>("get_CoordinatesWgs84");
    c.Method<&MarkerBehaviour::set_CoordinatesWgs84>("set_CoordinatesWgs84");
    c.Method<&MarkerBehaviour::get_CoordinatesMetres>("get_CoordinatesMetres");
    c.Method<&MarkerBehaviour::set_CoordinatesMetres>("set_CoordinatesMetres");
    // Bound through the plain wrapper, whose virtual call still reaches an override in a derived
    // marker.
    c.Method<&MarkerBehaviour::CallUpdateMarker>("UpdateMarker", Kestro::kMethodPublic | Kestro::kMethodVirtual);
}

KESTRO_CLASS(OrvexSlippyMap::LocationMarkerBehaviour, OrvexSlippyMap::MarkerBehaviour, OrvexSlippyMap::kMapImage,
             OrvexSlippyMap::kMapNamespace, "LocationMarkerBehaviour")
{
    using OrvexSlippyMap::LocationMarkerBehaviour;
    c.Field("m_OrientationMarker", &LocationMarkerBehaviour::m_OrientationMarker, Kestro::kFieldPrivate);
    c.Method<&LocationMarkerBehaviour::get_OrientationMarker>("get_OrientationMarker");
    c.Method<&LocationMarkerBehaviour::set_OrientationMarker>("set_OrientationMarker");
}

namespace OrvexSlippyMap
{
void MarkerBehaviour::Ctor()
{
    // Placement reads two elements of the metres, so a marker updated before it is given
    // coordinates needs a pair to read; it then sits at 0, 0.
    m_CoordinatesWgs84 = NewPair(0.0, 0.0);
    m_CoordinatesMetres = NewPair(0.0, 0.0);
}

void MarkerBehaviour::set_CoordinatesWgs84(Kestro::ArrayRef<double> coordinates)
{
    if (!coordinates)
        return;
    double& longitude = coordinates.Data()[0];
    // A place off the numbers (NaN, infinite) has no position: the marker stays where it was
    // rather than carry a NaN into its transform and every frame's physics.
    if (coordinates.Length() < 2 || !std::isfinite(longitude) || !std::isfinite(coordinates.GetAt(1)))
        return;
    // Any number of turns comes back into range, not only one: 1e9 degrees is a place too.
    if (longitude > 180.0 || longitude < -180.0)
        longitude = std::fmod(longitude, 360.0);
    // The remainder keeps its sign and lies within 360 of zero, so one correction is enough: 550
    // leaves 190 and becomes -170, while -900 leaves -180 and stays.
    if (longitude > 180.0)
        longitude -= 360.0;
    else if (longitude < -180.0)
        longitude += 360.0;
    m_CoordinatesWgs84 = coordinates;
    m_CoordinatesMetres = m_Map->get_Wgs84ToMetres()->Transform(coordinates);
    Reposition();
}

void MarkerBehaviour::set_CoordinatesMetres(Kestro::ArrayRef<double> metres)
{
    if (!metres)
        return;
    m_CoordinatesMetres = metres;
    m_CoordinatesWgs84 = m_Map->get_MetresToWgs84()->Transform(metres);
    Reposition();
}

void MarkerBehaviour::UpdateMarker()
{
    OrvexEngine::Transform* transform = get_transform();
    const float size = m_Map->get_CurrentTileSize();
    // Comparing x alone is enough for a scale set here, since the three axes get the same value;
    // an unchanged size skips the write.
    if (transform->get_localScale().x != size)
        transform->set_localScale(OrvexEngine::Vector3{size, size, size});
    Reposition();
}

void MarkerBehaviour::Reposition()
{
    Kestro::ArrayRef<double> centre = m_Map->get_CentreMetres();
    double dx = m_CoordinatesMetres.GetAt(0) - centre.GetAt(0);
    const double dz = m_CoordinatesMetres.GetAt(1) - centre.GetAt(1);
    // A marker at 179 degrees seen from a centre at -179 is 358 degrees away by plain subtraction;
    // taking off one circumference leaves 2 degrees to the west.
    if (dx > GeoMath::HalfEarthCircumference)
        dx -= GeoMath::EarthCircumference;
    if (dx < -GeoMath::HalfEarthCircumference)
        dx += GeoMath::EarthCircumference;
    const float unitsPerMetre = m_Map->get_CurrentWorldUnitsPerMetre();
    // A zero offset gives exactly 0 whatever the scale, where multiplying by an infinite one would
    // give NaN.
    const float x = dx == 0.0 ? 0.0F : static_cast<float>(unitsPerMetre * dx);
    const float z = dz == 0.0 ? 0.0F : static_cast<float>(unitsPerMetre * dz);
    OrvexEngine::Transform* transform = get_transform();
    // Coordinates decide x and z only; the height comes from where the object is now.
    OrvexEngine::Vector3 position{x, transform->get_position().y, z};
    // The map's displacement while a move is in progress (its object is back at the origin after
    // every refresh).
    const OrvexEngine::Vector3 mapOffset = m_Map->get_transform()->get_position();
    // The limit is on the squared length, so a displacement shorter than 0.00001 units counts as
    // none.
    if (OrvexEngine::Vector3::SqrMagnitude(mapOffset) >= 1e-10F)
        position = position + mapOffset;
    transform->set_position(position);
}

void LocationMarkerBehaviour::set_OrientationMarker(OrvexEngine::Transform* orientationMarker)
{
    // Done before the field is overwritten, as the old child could not be reached afterwards.
    // Passing the same transform again detaches it and attaches it anew.
    if (Object::op_Implicit(m_OrientationMarker))
        m_OrientationMarker->set_parent(nullptr);
    m_OrientationMarker = orientationMarker;
    // The field already holds the new value, so passing null simply leaves the marker without a
    // heading child.
    if (!Object::op_Implicit(orientationMarker))
        return;
    orientationMarker->set_parent(get_transform());
    // Has to follow the parenting, because a local position is measured from the current parent.
    orientationMarker->set_localPosition(OrvexEngine::Vector3::get_zero());
    orientationMarker->get_gameObject()->SetActive(get_gameObject()->get_activeSelf());
}
} // namespace OrvexSlippyMap
