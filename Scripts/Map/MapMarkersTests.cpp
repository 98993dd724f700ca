/*
 * Drives the marker factories with two small marker kinds and a fake location service. The first
 * test follows coordinates through wrap, projection and adoption and checks how visual, marker and
 * map are parented. The second steps the fake service through its statuses and checks when a
 * location marker is active and holds a fix. The fake's status and the installed source outlive a
 * single test body, so the fixture removes the source on teardown.
 */
#include "Scripts/Map/MapMarkers.h"

#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/Testing/MapTestSupport.h"

#include <gtest/gtest.h>

namespace MapMarkersTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::NewPair;

// A marker kind as the factories expect one: it keeps the map and the coordinates its setter wraps
// and projects.
struct Pin : OrvexEngine::MonoBehaviour
{
    MapBehaviour* m_Map;
    Kestro::ArrayRef<double> m_CoordinatesWgs84;
    Kestro::ArrayRef<double> m_CoordinatesMetres;

    void set_Map(MapBehaviour* map) { m_Map = map; }
    void set_CoordinatesWgs84(Kestro::ArrayRef<double> wgs84)
    {
        // A null array leaves the earlier coordinates and their projection as they are.
        if (!wgs84)
            return;
        // The wrap comes before the projection so that degrees and metres describe the same,
        // in-range longitude.
        OrvexSlippyMap::MarkerCoordinates::WrapLongitude(wgs84);
        m_CoordinatesWgs84 = wgs84;
        // Needs set_Map to have run, since ToMetres raises on a null map; the factories set the
        // map first for this reason.
        m_CoordinatesMetres = OrvexSlippyMap::MarkerCoordinates::ToMetres(m_Map, wgs84);
    }
};

struct LocationPin : Pin
{
    OrvexEngine::Transform* m_OrientationMarker;
    void set_OrientationMarker(OrvexEngine::Transform* orientation) { m_OrientationMarker = orientation; }
};

// Changing this value moves the fake service to another state without installing a new source.
std::int32_t s_Status = 0;
std::int32_t TestStatus()
{
    return s_Status;
}
void TestFix(double& longitude, double& latitude)
{
    longitude = 4.83527;
    latitude = 45.76487;
}
// Static storage, because SetMapLocationSource keeps only the pointer and the object must still
// exist at each later query.
const OrvexSlippyMap::MapLocationSource s_Source{&TestStatus, &TestFix};
} // namespace MapMarkersTests

KESTRO_CLASS(MapMarkersTests::Pin, OrvexEngine::MonoBehaviour, OrvexSlippyMap::kMapImage, "MapMarkersTests", "Pin")
{
    using MapMarkersTests::Pin;
    c.Field("m_Map", &Pin::m_Map);
    c.Field("m_CoordinatesWgs84", &Pin::m_CoordinatesWgs84);
    c.Field("m_CoordinatesMetres", &Pin::m_CoordinatesMetres);
}

KESTRO_CLASS(MapMarkersTests::LocationPin, MapMarkersTests::Pin, OrvexSlippyMap::kMapImage, "MapMarkersTests",
             "LocationPin")
{
    c.Field("m_OrientationMarker", &MapMarkersTests::LocationPin::m_OrientationMarker);
}

namespace MapMarkersTests
{
class MapMarkers : public MapFrameTest
{
protected:
    void TearDown() override
    {
        // The source is process-wide: left installed, it would answer for tests that run after
        // this one.
        OrvexSlippyMap::SetMapLocationSource(nullptr);
        MapFrameTest::TearDown();
    }
    static OrvexEngine::GameObject* Visual(const char* name, OrvexEngine::Vector3 position)
    {
        OrvexEngine::GameObject* visual = OrvexEngine::GameObject::New(Kestro::String::New(name));
        // Set while the visual has no parent yet, so after a factory reparents it the tests can
        // tell a kept offset from one put back to zero.
        visual->get_transform()->set_position(position);
        return visual;
    }
};

TEST_F(MapMarkers, MarkersWrapTheirLongitudeAndHangUnderTheMap)
{
    MapBehaviour* map = MapBehaviour::get_Instance();
    struct Case
    {
        double longitude;
        double stored;
    };
    // One longitude past each end, the upper end itself, which must not flip to -180, and one
    // already in range.
    for (const Case c : {Case{190.0, -170.0}, Case{-185.0, 175.0}, Case{180.0, 180.0}, Case{-12.5, -12.5}})
    {
        // The previous round left the map dirty; without clearing it the check at the end of the
        // loop would pass on the old flag.
        map->set_IsDirty(false);
        OrvexEngine::GameObject* visual = Visual("dot", OrvexEngine::Vector3{3, 4, 5});
        Kestro::ArrayRef<double> coordinates = NewPair(c.longitude, 45.0);
        Pin* pin = map->CreateMarker<Pin>(Kestro::String::New("pin"), coordinates, visual);
        ASSERT_NE(nullptr, pin);
        // The array given is the one kept, wrapped.
        EXPECT_EQ(coordinates.Get(), pin->m_CoordinatesWgs84.Get());
        // Exact comparison holds because these values and the 360 added or taken away are whole or
        // half numbers, which a double stores without rounding.
        EXPECT_EQ(c.stored, coordinates.GetAt(0)) << c.longitude;
        EXPECT_EQ(map, pin->m_Map);
        EXPECT_TRUE(bool(pin->m_CoordinatesMetres));
        EXPECT_EQ(map->get_transform(), pin->get_transform()->get_parent());
        EXPECT_EQ(pin->get_transform(), visual->get_transform()->get_parent());
        // The visual started at x 3, so zero here shows that the factory reset its local position.
        EXPECT_EQ(0.0F, visual->get_transform()->get_localPosition().x);
        EXPECT_EQ(static_cast<OrvexEngine::MonoBehaviour*>(pin),
                  map->get_Markers().GetAt(map->get_Markers().Count() - 1));
        EXPECT_TRUE(map->get_IsDirty());
    }
    EXPECT_EQ(4, map->get_Markers().Count());

    // The keeping form leaves the visual's offset under the marker.
    OrvexEngine::GameObject* offset = Visual("offset", OrvexEngine::Vector3{3, 4, 5});
    Pin* kept = map->CreateMarkerKeepingPosition<Pin>(Kestro::String::New("kept"), NewPair(0, 0), offset);
    EXPECT_NE(0.0F, offset->get_transform()->get_localPosition().y);
    EXPECT_EQ(kept->get_transform(), offset->get_transform()->get_parent());

    // No visual: the null-reference error, the marker's object left in place.
    EXPECT_NE(nullptr, Kestro::CatchExceptions(
                           [&] { map->CreateMarker<Pin>(Kestro::String::New("bare"), NewPair(0, 0), nullptr); }));
    // Adoption is the factory's last step, so the marker that failed never reached the list: four
    // from the loop and the kept one.
    EXPECT_EQ(5, map->get_Markers().Count());
}

TEST_F(MapMarkers, TheLocationMarkerWaitsForARunningService)
{
    MapBehaviour* map = MapBehaviour::get_Instance();
    // With the flag off SetLocationMarker would not ask the source at all, and the statuses below
    // would make no difference.
    map->set_UsesLocation(true);
    OrvexSlippyMap::SetMapLocationSource(&s_Source);
    for (const std::int32_t status : {0, 1, 3})
    {
        s_Status = status;
        OrvexEngine::GameObject* arrow = Visual("arrow", OrvexEngine::Vector3{1, 0, 0});
        LocationPin* here = map->SetLocationMarker<LocationPin>(Visual("dot", OrvexEngine::Vector3{}), arrow);
        EXPECT_FALSE(here->get_gameObject()->get_activeSelf()) << status;
        // Pin makes no default pair, so an empty array shows that the coordinate setter was not
        // called.
        EXPECT_FALSE(bool(here->m_CoordinatesWgs84)) << status;
        // The orientation visual is attached before the fix is looked up, so it is set even when
        // the marker ends up inactive.
        EXPECT_EQ(arrow->get_transform(), here->m_OrientationMarker);
        EXPECT_EQ(static_cast<OrvexEngine::MonoBehaviour*>(here), map->get_LocationMarker());
    }

    s_Status = OrvexSlippyMap::kLocationServiceRunning;
    LocationPin* running = map->SetLocationMarker<LocationPin>(Visual("dot", OrvexEngine::Vector3{}), nullptr);
    EXPECT_TRUE(running->get_gameObject()->get_activeSelf());
    ASSERT_TRUE(bool(running->m_CoordinatesWgs84));
    // The fix passes through unrounded, as 4.83527 lies within range and the wrap leaves it alone.
    EXPECT_EQ(4.83527, running->m_CoordinatesWgs84.GetAt(0));
    EXPECT_EQ(45.76487, running->m_CoordinatesWgs84.GetAt(1));
    EXPECT_EQ(nullptr, running->m_OrientationMarker);

    // A map that does not use the location leaves its marker inactive, running service or not.
    map->set_UsesLocation(false);
    // The fake still reports 2 here, so the map's flag alone decides the outcome.
    LocationPin* unused = map->SetLocationMarker<LocationPin>(Visual("dot", OrvexEngine::Vector3{}), nullptr);
    EXPECT_FALSE(unused->get_gameObject()->get_activeSelf());
}
} // namespace MapMarkersTests
