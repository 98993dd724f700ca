#include "Scripts/Map/MapBehaviour.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/GeoMath.h"
#include "Scripts/Map/Testing/MapTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace MapBehaviourTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::MapBehaviour;
using OrvexSlippyMap::NewPair;

class Map : public MapFrameTest
{
protected:
    MapBehaviour* NewMap() { return MapBehaviour::get_Instance(); }
};

// A layer that counts its refreshes, and one that fails in every refresh.
struct CountingLayer : OrvexSlippyMap::LayerBehaviour
{
    std::int32_t m_Refreshes;
    bool m_Fails;
    void RefreshContent() override
    {
        ++m_Refreshes;
        if (m_Fails)
            Kestro::Raise<Kestro::InvalidOperationException>("The layer's service is gone.");
    }
};
} // namespace MapBehaviourTests

KESTRO_CLASS(MapBehaviourTests::CountingLayer, OrvexSlippyMap::LayerBehaviour, OrvexSlippyMap::kMapImage,
             "MapBehaviourTests", "CountingLayer")
{
}

namespace MapBehaviourTests
{
TEST_F(Map, RoundedZoomStepsWithHysteresisAndLimitsStayInRange)
{
    MapBehaviour* map = NewMap();
    map->set_CurrentZoom(5.0F);
    ASSERT_EQ(5, map->get_RoundedZoom());
    struct Step
    {
        float zoom;
        int rounded;
    };
    // From 10, 10.2 stays: 10.2 - 10 in single precision is slightly below 0.2.
    for (const Step step : {Step{5.1F, 5}, Step{5.3F, 6}, Step{5.5F, 6}, Step{5.1F, 5}, Step{10.0F, 10},
                            Step{10.2F, 10}, Step{10.25F, 11}, Step{10.21F, 11}, Step{10.2F, 10}})
    {
        map->set_CurrentZoom(step.zoom);
        EXPECT_EQ(step.zoom, map->get_CurrentZoom());
        EXPECT_EQ(step.rounded, map->get_RoundedZoom()) << step.zoom;
    }
    // The sizes follow the zoom: a tile's edge at the rounded zoom, its metres per world unit.
    EXPECT_FLOAT_EQ(OrvexSlippyMap::GeoMath::ZoomToScale(10.0F, 0.0F, 256.0F, 72.0F) / 20000.0F, map->get_TileSize());
    EXPECT_FLOAT_EQ(OrvexSlippyMap::GeoMath::ZoomToScale(10.2F, 0.0F, 256.0F, 72.0F) / 20000.0F,
                    map->get_CurrentTileSize());
    EXPECT_FLOAT_EQ(map->get_TileSize() / (map->get_MetresPerPixel() * 256.0F), map->get_WorldUnitsPerMetre());

    // Setting the zoom it has changes nothing, not even the dirty flag; out of range is refused.
    map->set_IsDirty(false);
    map->set_CurrentZoom(10.2F);
    map->set_CurrentZoom(2.0F);
    map->set_CurrentZoom(19.0F);
    EXPECT_FALSE(map->get_IsDirty());
    EXPECT_EQ(10.2F, map->get_CurrentZoom());

    map->set_MinZoom(25.0F);
    EXPECT_EQ(18.0F, map->get_MinZoom());
    map->set_MaxZoom(1.0F);
    EXPECT_EQ(18.0F, map->get_MaxZoom()); // 3, then at least MinZoom
    map->set_MinZoom(4.0F);
    map->set_MaxZoom(12.0F);
    map->set_MinZoom(14.0F);
    EXPECT_EQ(12.0F, map->get_MinZoom());
}

TEST_F(Map, CentreLongitudeIsCorrectedOnceAndTheMapObjectFollowsTheMove)
{
    MapBehaviour* map = NewMap();
    map->set_CurrentZoom(4.0F);
    struct Case
    {
        double longitude, latitude, storedLongitude;
    };
    for (const Case c : {Case{190, 10, -170}, Case{-185, 0, 175}, Case{540, 0, 180}, Case{12.5, -3, 12.5}})
    {
        Kestro::ArrayRef<double> centre = NewPair(c.longitude, c.latitude);
        map->set_CentreWgs84(centre);
        // The array given is the one kept.
        EXPECT_EQ(centre, map->get_CentreWgs84());
        EXPECT_EQ(c.storedLongitude, map->get_CentreWgs84().GetAt(0)) << c.longitude;
        EXPECT_EQ(c.latitude, map->get_CentreWgs84().GetAt(1));
        EXPECT_TRUE(map->get_IsDirty());
    }
    // A null centre is ignored.
    map->set_CentreWgs84(nullptr);
    EXPECT_EQ(12.5, map->get_CentreWgs84().GetAt(0));

    // Metres: the easting wraps into the world, the degrees follow.
    const double east = OrvexSlippyMap::GeoMath::HalfEarthCircumference;
    map->set_CentreMetres(NewPair(east + 1000.0, 0.0));
    EXPECT_NEAR(-east + 1000.0, map->get_CentreMetres().GetAt(0), 1e-6);
    EXPECT_NEAR(-180.0 + 1000.0 / east * 180.0, map->get_CentreWgs84().GetAt(0), 1e-9);

    // Moving the centre east by one tile moves the map object one tile edge west, at once.
    map->get_transform()->set_position(OrvexEngine::Vector3::get_zero());
    const double tileMetres = map->get_MetresPerPixel() * 256.0;
    Kestro::ArrayRef<double> start = map->get_CentreMetres();
    map->set_CentreMetres(NewPair(start.GetAt(0) + tileMetres, start.GetAt(1)));
    EXPECT_NEAR(-map->get_TileSize(), map->get_transform()->get_position().x, map->get_TileSize() * 1e-4);
}

TEST_F(Map, LayersAreRefreshedInTheFirstStillFrameAndAFailingLayerDoesNotStopTheOthers)
{
    MapBehaviour* map = NewMap();
    map->set_CurrentZoom(6.0F);
    auto* failing = map->CreateLayer<CountingLayer>(Kestro::String::New("Failing"));
    failing->m_Fails = true;
    auto* counting = map->CreateLayer<CountingLayer>(Kestro::String::New("Counting"));
    auto* outOfRange = map->CreateLayer<CountingLayer>(Kestro::String::New("Deep"));
    outOfRange->set_MinZoom(10.0F);
    EXPECT_EQ(map->get_transform(), counting->get_transform()->get_parent());
    EXPECT_EQ(3.0F, counting->get_MinZoom());
    EXPECT_EQ(18.0F, counting->get_MaxZoom());

    // While the user moves the map nothing is refreshed; the next still frame refreshes once.
    map->set_HasMoved(true);
    RunFrames(1);
    EXPECT_EQ(0, counting->m_Refreshes);
    {
        LogCapture log;
        log.ExpectError("InvalidOperationException: The layer's service is gone.");
        map->get_transform()->set_position(OrvexEngine::Vector3{5.0F, 0.0F, 0.0F});
        RunFrames(2);
    }
    EXPECT_EQ(1, failing->m_Refreshes);
    EXPECT_EQ(1, counting->m_Refreshes);
    EXPECT_EQ(0, outOfRange->m_Refreshes);
    EXPECT_FALSE(map->get_IsDirty());
    // Back at the origin after the refresh.
    EXPECT_EQ(0.0F, map->get_transform()->get_position().x);

    // A disabled layer is skipped.
    counting->set_enabled(false);
    failing->m_Fails = false;
    map->set_IsDirty(true);
    RunFrames(1);
    EXPECT_EQ(2, failing->m_Refreshes);
    EXPECT_EQ(1, counting->m_Refreshes);
}
} // namespace MapBehaviourTests
