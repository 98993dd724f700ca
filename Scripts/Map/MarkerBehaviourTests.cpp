#include "Scripts/Map/MarkerBehaviour.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/Testing/DeviceStandIn.h"
#include "Scripts/Map/Testing/MapTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace MarkerBehaviourTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::LocationMarkerBehaviour;
using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::MarkerBehaviour;
using OrvexSlippyMap::NewPair;

class Markers : public MapFrameTest
{
protected:
    void SetUp() override
    {
        MapFrameTest::SetUp();
        DeviceStandIn::Install();
    }
    static OrvexEngine::GameObject* Picture(const char* name)
    {
        return OrvexEngine::GameObject::New(Kestro::String::New(name));
    }
    static MapBehaviour* MapAt(double longitude, double latitude)
    {
        MapBehaviour* map = MapBehaviour::get_Instance();
        map->set_CurrentZoom(10.0F);
        map->set_CentreWgs84(NewPair(longitude, latitude));
        // Setting the centre can displace the map's object, so this reset has to come after it;
        // otherwise marker positions would carry that shift.
        map->get_transform()->set_position(OrvexEngine::Vector3::get_zero());
        return map;
    }
    // The world units of a longitude difference at the equator.
    static float UnitsOfDegrees(MapBehaviour* map, double degrees)
    {
        // Reads the map's current scale, so it must be called after MapAt has set the zoom. For 2
        // degrees it gives 2 / 360, or 1/180, of the equator's length in world units.
        return static_cast<float>(degrees / 360.0 * OrvexSlippyMap::GeoMath::EarthCircumference *
                                  map->get_CurrentWorldUnitsPerMetre());
    }
};

TEST_F(Markers, PositionsWrapTheShortWayAndLongitudesComeBackIntoRange)
{
    MapBehaviour* map = MapAt(-179.0, 0.0);
    MarkerBehaviour* east =
        map->CreateMarker<MarkerBehaviour>(Kestro::String::New("East"), NewPair(179.0, 0.0), Picture("EastPicture"));
    EXPECT_NEAR(-UnitsOfDegrees(map, 2.0), east->get_transform()->get_position().x, 1e-3F)
        << "179 seen from -179 lies 2 degrees west across the date line, not 358 degrees east";

    map->set_CentreWgs84(NewPair(179.0, 0.0));
    map->get_transform()->set_position(OrvexEngine::Vector3::get_zero());
    Kestro::ArrayRef<double> beyond = NewPair(181.0, 0.0);
    // 181 lies 2 degrees east of the centre at 179. It is stored as -179, in the caller's own
    // array, and the marker must still land on the east side.
    east->set_CoordinatesWgs84(beyond);
    EXPECT_EQ(beyond, east->get_CoordinatesWgs84()) << "the array given is kept";
    EXPECT_EQ(-179.0, beyond.GetAt(0));
    EXPECT_NEAR(UnitsOfDegrees(map, 2.0), east->get_transform()->get_position().x, 1e-3F);

    MarkerBehaviour* centre = map->CreateMarker<MarkerBehaviour>(Kestro::String::New("Centre"), NewPair(179.0, 0.0),
                                                                 Picture("CentrePicture"));
    EXPECT_EQ(0.0F, centre->get_transform()->get_position().x);
    EXPECT_EQ(0.0F, centre->get_transform()->get_position().z);
    EXPECT_EQ(2, map->get_Markers().Count());
    EXPECT_TRUE(map->get_IsDirty());

    // Created beyond the date line, a marker keeps the array it was given, brought back in range.
    for (const auto& [given, stored] :
         {std::pair{190.0, -170.0}, {-185.0, 175.0}, {180.0, 180.0}, {730.0, 10.0}, {-1e9, 80.0}})
    {
        // Wrapping adds or takes off whole turns: 730 - 720 = 10, and -1e9 + 2777778 * 360 = 80.
        // 180 stays 180, so the upper end belongs to the range.
        Kestro::ArrayRef<double> coordinates = NewPair(given, 0.0);
        MarkerBehaviour* made =
            map->CreateMarker<MarkerBehaviour>(Kestro::String::New("Wrapped"), coordinates, Picture("Wrapped"));
        EXPECT_EQ(coordinates, made->get_CoordinatesWgs84()) << given;
        EXPECT_EQ(stored, coordinates.GetAt(0)) << given;
    }

    // A coordinate that is no number leaves the marker where it was, its transform finite.
    const OrvexEngine::Vector3 before = east->get_transform()->get_position();
    const Kestro::ArrayRef<double> kept = east->get_CoordinatesWgs84();
    // In the third pair the longitude is good and the latitude infinite, so a setter that moved
    // the marker before checking both values would be caught here.
    for (const auto& [longitude, latitude] : {std::pair{std::nan(""), 0.0}, {HUGE_VAL, 0.0}, {10.0, -HUGE_VAL}})
    {
        east->set_CoordinatesWgs84(NewPair(longitude, latitude));
        EXPECT_EQ(kept, east->get_CoordinatesWgs84());
        EXPECT_EQ(before.x, east->get_transform()->get_position().x);
        EXPECT_EQ(before.z, east->get_transform()->get_position().z);
    }
}

TEST_F(Markers, AMarkerStaysWhereTheRefreshPutItOnceTheMapIsBackAtTheOrigin)
{
    MapBehaviour* map = MapAt(4.0, 45.0);
    OrvexEngine::GameObject* picture = Picture("Picture");
    picture->get_transform()->set_localPosition(OrvexEngine::Vector3{0.0F, 0.0F, 3.0F});
    MarkerBehaviour* marker =
        map->CreateMarkerKeepingPosition<MarkerBehaviour>(Kestro::String::New("Pin"), NewPair(4.0, 45.0), picture);
    EXPECT_EQ(3.0F, picture->get_transform()->get_localPosition().z) << "the shown object keeps its offset";
    // A pan displaces the map's object; the refresh of the next still frame puts it back.
    map->set_CentreWgs84(NewPair(4.01, 45.0));
    // Makes sure that the pan really displaced the map's object; without that, the return to the
    // origin checked below would prove nothing.
    ASSERT_GT(OrvexEngine::Vector3::SqrMagnitude(map->get_transform()->get_position()), 0.0F);
    RunFrames(2);
    ASSERT_EQ(0.0F, OrvexEngine::Vector3::SqrMagnitude(map->get_transform()->get_position()));
    // The marker stays at longitude 4.0 while the centre is now 4.01, so it lies 0.01 degree to
    // the west, hence the minus sign.
    EXPECT_NEAR(-UnitsOfDegrees(map, 0.01), marker->get_transform()->get_position().x, 1e-3F);
    EXPECT_EQ(map->get_CurrentTileSize(), marker->get_transform()->get_localScale().x);
}

TEST_F(Markers, RemovingRefusesNullAndForeignMarkersAndChangesNothing)
{
    MapBehaviour* map = MapAt(0.0, 0.0);
    MarkerBehaviour* kept =
        map->CreateMarker<MarkerBehaviour>(Kestro::String::New("Kept"), NewPair(1.0, 1.0), Picture("A"));
    OrvexEngine::GameObject* strayObject = Picture("Stray");
    // Added straight to an object rather than through CreateMarker, so the map's list does not
    // hold it.
    MarkerBehaviour* stray = strayObject->AddComponent<MarkerBehaviour>();

    Kestro::Exception* none = Kestro::CatchExceptions([map] { map->RemoveMarker(nullptr); });
    ASSERT_NE(nullptr, none);
    EXPECT_EQ("ArgumentNullException", none->GetClass()->GetName());
    Kestro::Exception* foreign = Kestro::CatchExceptions([map, stray] { map->RemoveMarker(stray); });
    ASSERT_NE(nullptr, foreign);
    EXPECT_EQ("ArgumentOutOfRangeException", foreign->GetClass()->GetName());
    EXPECT_EQ(1, map->get_Markers().Count());
    // The engine's conversion to bool gives false for a destroyed object, so this shows that the
    // refused marker was left alive.
    EXPECT_TRUE(OrvexEngine::Object::op_Implicit(stray));

    // Fetched before the removal, since the marker is destroyed along with its object and should
    // not be asked for it afterwards.
    OrvexEngine::GameObject* keptObject = kept->get_gameObject();
    map->RemoveMarker(kept);
    EXPECT_EQ(0, map->get_Markers().Count());
    EXPECT_FALSE(OrvexEngine::Object::op_Implicit(keptObject));
}

TEST_F(Markers, TheLocationMarkerWaitsInactiveUntilTheServiceRuns)
{
    MapBehaviour* map = MapAt(0.0, 0.0);
    map->set_UsesLocation(true);
    EXPECT_EQ(1, DeviceStandIn::s_Starts) << "using the location starts the service";
    OrvexEngine::GameObject* heading = Picture("Heading");
    LocationMarkerBehaviour* marker = map->CreateLocationMarker<LocationMarkerBehaviour>(Picture("Dot"), heading);
    EXPECT_FALSE(marker->get_gameObject()->get_activeSelf());
    // Parented beneath the marker, the heading is hidden by the marker's inactive state, whatever
    // its own flag says.
    EXPECT_EQ(marker->get_transform(), heading->get_transform()->get_parent());
    EXPECT_FALSE(heading->get_activeInHierarchy()) << "the heading shows as the marker does";

    DeviceStandIn::s_Status = OrvexEngine::LocationServiceStatus::Running;
    // 2.5 and 1.5 are exact in binary, so the float fix can be compared with the stored doubles by
    // equality.
    DeviceStandIn::s_Fix.m_Longitude = 2.5F;
    DeviceStandIn::s_Fix.m_Latitude = 1.5F;
    RunFrames(1);
    EXPECT_TRUE(marker->get_gameObject()->get_activeSelf());
    EXPECT_EQ(2.5, marker->get_CoordinatesWgs84().GetAt(0));
    EXPECT_EQ(2.5, map->get_CentreWgs84().GetAt(0)) << "the centre follows the fix";

    // A fix off the map is not used.
    DeviceStandIn::s_Fix.m_Latitude = 95.0F;
    RunFrames(1);
    // Latitude 95 lies beyond the pole at 90, so the marker keeps the 1.5 of the previous fix.
    EXPECT_EQ(1.5, marker->get_CoordinatesWgs84().GetAt(1));

    // Panning stops the following; centring on the location brings it back.
    map->set_UpdatesCentreWithLocation(false);
    map->set_CentreWgs84(NewPair(10.0, 10.0));
    map->CentreOnLocation();
    EXPECT_EQ(2.5, map->get_CentreWgs84().GetAt(0));
    EXPECT_TRUE(map->get_UpdatesCentreWithLocation());
}
// The compass turns the location marker's heading picture: the true heading negated in portrait,
// as it is in landscape-left, not at all in the other orientations; a camera that follows the
// heading orbits the origin by it.
TEST_F(Markers, TheHeadingPictureTurnsWithTheCompassByTheScreensOrientation)
{
    struct Case
    {
        std::int32_t orientation;
        float heading;
        float turned;
    };
    // Orientation 4 follows a case that left the picture turned by 30 degrees, so the expected 0
    // means that it is turned back, not merely left alone.
    const Case cases[] = {{1, 30.0F, -30.0F}, {3, 30.0F, 30.0F}, {4, 30.0F, 0.0F}, {2, 30.0F, 0.0F}};
    MapBehaviour* map = MapAt(0.0, 0.0);
    map->set_UsesOrientation(true);
    OrvexEngine::GameObject* heading = Picture("Heading");
    map->CreateLocationMarker<LocationMarkerBehaviour>(Picture("Dot"), heading);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.orientation);
        MapTestSupport::s_ScreenOrientation = c.orientation;
        DeviceStandIn::s_TrueHeading = c.heading;
        RunFrames(1);
        const OrvexEngine::Quaternion expected =
            OrvexEngine::Quaternion::AngleAxis(c.turned, OrvexEngine::Vector3::get_up());
        const OrvexEngine::Quaternion rotation = heading->get_transform()->get_rotation();
        // A quaternion and its negation describe the same rotation, so the absolute value of the
        // dot product is compared with 1.
        EXPECT_NEAR(1.0F, std::fabs(OrvexEngine::Quaternion::Dot(expected, rotation)), 1e-5F);
    }

    // A camera that follows the heading turns by the whole heading the first time.
    MapTestSupport::s_ScreenOrientation = 3;
    DeviceStandIn::s_TrueHeading = 90.0F;
    OrvexEngine::GameObject* eye = OrvexEngine::GameObject::New(Kestro::String::New("Eye"));
    map->set_CurrentCamera(eye->AddComponent<OrvexEngine::Camera>());
    map->set_CameraFollowsOrientation(true);
    OrvexEngine::Transform* camera = eye->get_transform();
    // Tilted by 60 degrees, the view keeps a horizontal part of length cos 60 = 0.5, which the
    // quarter turn carries from z to x.
    camera->set_rotation(OrvexEngine::Quaternion::Euler(60.0F, 0.0F, 0.0F));
    const OrvexEngine::Vector3 before = camera->get_forward();
    map->set_IsDirty(false);
    RunFrames(1);
    // The camera took no part in the loop above, so it must turn by the full 90 degrees, not by
    // the 60 between this heading and the last one of 30.
    const OrvexEngine::Vector3 after = camera->get_forward();
    const OrvexEngine::Vector3 turned =
        OrvexEngine::Quaternion::AngleAxis(90.0F, OrvexEngine::Vector3::get_up()) * before;
    EXPECT_NEAR(turned.x, after.x, 1e-4F);
    EXPECT_NEAR(turned.z, after.z, 1e-4F);
}
} // namespace MarkerBehaviourTests
