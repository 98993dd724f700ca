/*
 * Checks the quadkey conversions in both directions, the refusal of malformed quadkeys, and the
 * pixel arithmetic at the edges of the map. Expected values are written out as numbers or derived
 * from MapSize, so a change in rounding or clipping shows up here.
 */
#include "Scripts/Map/Layers/QuadKeyTileMath.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"

#include <gtest/gtest.h>

namespace QuadKeyTileMathTests
{
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexSlippyMap::QuadKeyTileMath;

TEST(QuadKeyTileMath, QuadKeysAndTilesConvertBothWays)
{
    struct Case
    {
        std::int32_t x, y, level;
        const char* quadKey;
    };
    // Level 0 has a single tile and no digits, hence the empty quadkey. The last case uses all 16
    // bits of its level, so a swapped axis or a reversed digit order would be noticed.
    const Case cases[] = {
        {3, 5, 3, "213"}, {0, 0, 1, "0"}, {0, 0, 0, ""}, {1, 1, 1, "3"}, {35210, 21493, 16, "1202102332221212"}};
    for (const Case& test : cases)
    {
        EXPECT_EQ(test.quadKey, QuadKeyTileMath::TileXYToQuadKey(test.x, test.y, test.level)->ToUTF8());
        // Starting from -1 proves that the conversion writes all three results, even where the
        // right answer is 0.
        std::int32_t x = -1, y = -1, level = -1;
        QuadKeyTileMath::QuadKeyToTileXY(Kestro::String::New(test.quadKey), x, y, level);
        EXPECT_EQ(test.x, x) << test.quadKey;
        EXPECT_EQ(test.y, y) << test.quadKey;
        EXPECT_EQ(test.level, level) << test.quadKey;
    }
    // One digit above 3, one letter after two good digits, and a space in the middle.
    for (const char* refused : {"4", "21a", "0 1"})
    {
        std::int32_t x = 0, y = 0, level = 0;
        Kestro::Exception* raised = Kestro::CatchExceptions(
            [&] { QuadKeyTileMath::QuadKeyToTileXY(Kestro::String::New(refused), x, y, level); });
        ASSERT_NE(nullptr, raised) << refused;
        // The class is compared exactly, so a derived exception class would not pass.
        EXPECT_EQ(Kestro::ClassOf<Kestro::ArgumentException*>(), raised->GetClass()) << refused;
        EXPECT_EQ("Invalid quadkey digit sequence.", raised->GetMessageUTF8());
    }
}

TEST(QuadKeyTileMath, PixelsClipToTheMapAndItsSizeDoublesPerLevel)
{
    EXPECT_EQ(256u, QuadKeyTileMath::MapSize(0));
    EXPECT_EQ(512u, QuadKeyTileMath::MapSize(1));
    EXPECT_EQ(256u << 23, QuadKeyTileMath::MapSize(23));

    std::int32_t pixelX = -1, pixelY = -1;
    // Latitude 90 clips to the projection's limit, the top row; longitude 180 to the last column.
    QuadKeyTileMath::LatLongToPixelXY(90.0, 180.0, 3, pixelX, pixelY);
    EXPECT_EQ(0, pixelY);
    EXPECT_EQ(static_cast<std::int32_t>(QuadKeyTileMath::MapSize(3)) - 1, pixelX);
    QuadKeyTileMath::LatLongToPixelXY(-90.0, -180.0, 3, pixelX, pixelY);
    EXPECT_EQ(0, pixelX);
    EXPECT_EQ(static_cast<std::int32_t>(QuadKeyTileMath::MapSize(3)) - 1, pixelY);
    // The centre of the map at level 1 is half of 512 on both axes.
    QuadKeyTileMath::LatLongToPixelXY(0.0, 0.0, 1, pixelX, pixelY);
    EXPECT_EQ(256, pixelX);
    EXPECT_EQ(256, pixelY);

    double latitude = 0, longitude = 0;
    // The way back from the top left pixel returns the clipped latitude limit, not 90.
    QuadKeyTileMath::PixelXYToLatLong(0, 0, 2, latitude, longitude);
    EXPECT_NEAR(QuadKeyTileMath::kMaxLatitude, latitude, 1e-6);
    EXPECT_DOUBLE_EQ(-180.0, longitude);

    std::int32_t tileX = 0, tileY = 0;
    // Tile 1 covers pixels 256 to 511, so its first and last pixel are both tried.
    QuadKeyTileMath::PixelXYToTileXY(511, 256, tileX, tileY);
    EXPECT_EQ(1, tileX);
    EXPECT_EQ(1, tileY);
    QuadKeyTileMath::TileXYToPixelXY(3, 2, pixelX, pixelY);
    EXPECT_EQ(768, pixelX);
    EXPECT_EQ(512, pixelY);

    // At the equator a pixel of level 0 covers the earth's circumference over 256.
    EXPECT_NEAR(156543.034, QuadKeyTileMath::GroundResolution(0.0, 0), 1e-3);
    // One level more doubles the map's pixels, so each covers half the distance.
    EXPECT_NEAR(QuadKeyTileMath::GroundResolution(0.0, 0) / 2, QuadKeyTileMath::GroundResolution(0.0, 1), 1e-9);
}
} // namespace QuadKeyTileMathTests
