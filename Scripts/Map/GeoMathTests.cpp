/*
 * Checks the map's arithmetic against known values and by round trips. The first test covers tile
 * numbers and tile corners, the second ground resolution and map scales, and the third the
 * transformation between geographic coordinates and Web Mercator metres, with its refusal of bad
 * definitions and points. The expected numbers follow from the Earth's circumference and the
 * spherical Mercator formulas.
 */
#include "Scripts/Map/GeoMath.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Scripts/Map/CoordinateTransforms.h"
#include "Scripts/Map/MapBehaviour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GeoMathTests
{
// Initialised before main, so the environment is registered by the time gtest runs the tests,
// which create runtime arrays and strings.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::GeoMath;

TEST(GeoMath, TileNumbersAndCornersFollowTheSlippyMapScheme)
{
    struct Case
    {
        double longitude, latitude;
        int zoom, column, row;
    };
    // Longitude 179.999 at zoom 2 gives 4 * 359.999 / 360, about 3.99999, and so the last column,
    // 3. Latitude 86 at zoom 5 gives a row of about -1.09, which truncates to -1.
    const Case cases[] = {
        {0.0, 0.0, 1, 1, 1},
        {-180.0, 85.0511, 0, 0, 0},
        {-180.0, 85.0511, 3, 0, 0},
        {179.999, -85.05, 2, 3, 3},
        // Beyond the Mercator limit the row leaves the grid; it is not clamped.
        {0.0, 86.0, 5, 16, -1},
        {0.0, -86.0, 5, 16, 33},
    };
    for (const Case& c : cases)
    {
        Kestro::ArrayRef<std::int32_t> tile = GeoMath::Wgs84ToTile(c.longitude, c.latitude, c.zoom);
        ASSERT_EQ(2, tile.Length());
        EXPECT_EQ(c.column, tile.GetAt(0)) << c.longitude << " " << c.latitude << " " << c.zoom;
        EXPECT_EQ(c.row, tile.GetAt(1)) << c.longitude << " " << c.latitude << " " << c.zoom;
    }

    Kestro::ArrayRef<double> world = GeoMath::TileToWgs84(0, 0, 0);
    EXPECT_EQ(-180.0, world.GetAt(0));
    EXPECT_NEAR(85.0511, world.GetAt(1), 1e-4);
    Kestro::ArrayRef<double> middle = GeoMath::TileToWgs84(1, 1, 1);
    EXPECT_EQ(0.0, middle.GetAt(0));
    EXPECT_NEAR(0.0, middle.GetAt(1), 1e-12);
    // A tile's north-west corner maps back to that tile.
    for (int zoom : {4, 11, 18})
    {
        // Integer division picks a tile well inside the grid: column 5 and row 3 at zoom 4.
        const int column = (1 << zoom) / 3, row = (1 << zoom) / 5;
        Kestro::ArrayRef<double> corner = GeoMath::TileToWgs84(column, row, zoom);
        // The corner lies exactly on the tile's edge, where a rounding error could truncate to the
        // neighbour. The nudge goes east and south, into the tile, and is tiny beside a tile's
        // width of about 0.0014 degrees at zoom 18.
        Kestro::ArrayRef<std::int32_t> back =
            GeoMath::Wgs84ToTile(corner.GetAt(0) + 1e-9, corner.GetAt(1) - 1e-9, zoom);
        EXPECT_EQ(column, back.GetAt(0)) << zoom;
        EXPECT_EQ(row, back.GetAt(1)) << zoom;
    }
}

TEST(GeoMath, ScalesHalveWithEachZoomAndInvert)
{
    EXPECT_FLOAT_EQ(156543.03F, GeoMath::GetMetresPerPixel(0.0F, 0.0F));
    for (int zoom = 1; zoom <= 18; ++zoom)
        EXPECT_FLOAT_EQ(GeoMath::GetMetresPerPixel(0.0F, float(zoom - 1)) / 2.0F,
                        GeoMath::GetMetresPerPixel(0.0F, float(zoom)))
            << zoom;
    // The cosine of 60 degrees is one half. The tolerance leaves room for the angle's
    // single-precision radians.
    EXPECT_NEAR(156543.03F / 2.0F, GeoMath::GetMetresPerPixel(60.0F, 0.0F), 0.05F);

    for (const float latitude : {0.0F, 45.0F, -33.9F})
    {
        for (const float zoom : {3.0F, 7.25F, 12.5F, 18.0F})
        {
            const float scale = GeoMath::ZoomToScale(zoom, latitude, 256.0F, 72.0F);
            // Fractional zooms must survive the round trip too, as the zoom is a continuous value
            // here and not a tile level.
            EXPECT_NEAR(zoom, GeoMath::ScaleToZoom(scale, latitude, 256.0F, 72.0F), 1e-5F)
                << zoom << " at " << latitude;
        }
    }
    // On a 72-dpi screen one tile pixel is a 72nd of an inch; the scale halves with each zoom.
    const float world = GeoMath::ZoomToScale(0.0F, 0.0F, 256.0F, 72.0F);
    EXPECT_FLOAT_EQ(float(72.0 * GeoMath::EarthCircumference / 256.0 / double(0.0254F)), world);
    // Ten zoom levels halve the scale ten times, and 2^10 is 1024.
    EXPECT_FLOAT_EQ(world / 1024.0F, GeoMath::ZoomToScale(10.0F, 0.0F, 256.0F, 72.0F));
}

TEST(CoordinateTransforms, WebMercatorMetresRoundTripWithLongitudeFirst)
{
    using namespace OrvexSlippyMap;
    CoordinateSystem* mercator = CoordinateSystem::FromWkt(MapBehaviour::get_WebMercatorWkt());
    EXPECT_TRUE(mercator->get_IsProjected());
    EXPECT_TRUE(CoordinateSystem::get_Wgs84()->get_IsGeographic());
    // The geographic system is the source, so the forward transform takes degrees and returns
    // metres, and the inverse does the opposite.
    CoordinateTransformation* transformation =
        CoordinateTransformationFactory::New()->CreateFromCoordinateSystems(CoordinateSystem::get_Wgs84(), mercator);
    MathTransform* forward = transformation->get_MathTransform();
    MathTransform* inverse = forward->Inverse();

    struct Case
    {
        double longitude, latitude, easting, northing;
    };
    // Longitude -90 is a quarter turn, hence half of the half circumference. Latitude
    // 85.0511287798066 is where the northing equals the half circumference, which makes the
    // projected world a square.
    const Case cases[] = {
        {0.0, 0.0, 0.0, 0.0},
        {180.0, 0.0, GeoMath::HalfEarthCircumference, 0.0},
        {-90.0, 0.0, -GeoMath::HalfEarthCircumference / 2.0, 0.0},
        {0.0, 85.0511287798066, 0.0, GeoMath::HalfEarthCircumference},
        // Spherical: the northing of 45 degrees is R ln(tan(67.5 degrees)).
        {10.0, 45.0, 1113194.9079327357, 6378137.0 * std::log(std::tan(GeoMath::kPi * 67.5 / 180.0))},
    };
    for (const Case& c : cases)
    {
        Kestro::ArrayRef<double> metres = forward->Transform(OrvexSlippyMap::NewPair(c.longitude, c.latitude));
        EXPECT_NEAR(c.easting, metres.GetAt(0), 1e-3) << c.longitude << " " << c.latitude;
        EXPECT_NEAR(c.northing, metres.GetAt(1), 1e-3) << c.longitude << " " << c.latitude;
        Kestro::ArrayRef<double> back = inverse->Transform(metres);
        // A billionth of a degree is about a tenth of a millimetre on the ground, tighter than the
        // millimetre allowed for the metres above.
        EXPECT_NEAR(c.longitude, back.GetAt(0), 1e-9);
        EXPECT_NEAR(c.latitude, back.GetAt(1), 1e-9);
    }

    // Unreadable definitions and short points are refused as argument errors.
    for (const char* text : {"", "PROJCS[", "not a system"})
    {
        Kestro::Exception* raised =
            Kestro::CatchExceptions([&] { CoordinateSystem::FromWkt(Kestro::String::New(text)); });
        ASSERT_NE(nullptr, raised) << text;
        // IsInstanceOf also accepts classes derived from ArgumentException.
        EXPECT_TRUE(raised->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>())) << text;
    }
    // An array of one element has a longitude but no latitude.
    Kestro::Exception* shortPoint =
        Kestro::CatchExceptions([&] { forward->Transform(Kestro::ArrayRef<double>::New(1)); });
    ASSERT_NE(nullptr, shortPoint);
    EXPECT_TRUE(shortPoint->IsInstanceOf(Kestro::ClassOf<Kestro::ArgumentException*>()));
}
} // namespace GeoMathTests
