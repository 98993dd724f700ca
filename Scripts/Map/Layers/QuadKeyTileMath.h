#pragma once
// The quadkey tile system: 256-pixel tiles on the spherical Mercator projection, each tile named by
// one base-4 digit per level of detail, coarsest first ("213" is column 3, row 5 at level 3).

#include "Platform/Kestro/String.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace OrvexSlippyMap
{
struct QuadKeyTileMath : Kestro::Object
{
    static constexpr double kMinLatitude = -85.05112878;
    static constexpr double kMaxLatitude = 85.05112878;
    static constexpr double kMinLongitude = -180.0;
    static constexpr double kMaxLongitude = 180.0;
    static constexpr double kEarthRadius = 6378137.0;
    static constexpr std::int32_t kTileSize = 256;
    static constexpr double kMetresPerInch = 0.0254;

    // min(max(n, min), max).
    static double Clip(double n, double minValue, double maxValue);
    // The map's edge in pixels at the level: 256 << level.
    static std::uint32_t MapSize(std::int32_t level);
    // Metres per pixel at the latitude.
    static double GroundResolution(double latitude, std::int32_t level);
    // The scale denominator at the screen resolution (dots per inch).
    static double MapScale(double latitude, std::int32_t level, std::int32_t screenDpi);
    static void LatLongToPixelXY(double latitude, double longitude, std::int32_t level, std::int32_t& pixelX,
                                 std::int32_t& pixelY);
    static void PixelXYToLatLong(std::int32_t pixelX, std::int32_t pixelY, std::int32_t level, double& latitude,
                                 double& longitude);
    static void PixelXYToTileXY(std::int32_t pixelX, std::int32_t pixelY, std::int32_t& tileX, std::int32_t& tileY);
    static void TileXYToPixelXY(std::int32_t tileX, std::int32_t tileY, std::int32_t& pixelX, std::int32_t& pixelY);
    static Kestro::String* TileXYToQuadKey(std::int32_t tileX, std::int32_t tileY, std::int32_t level);
    // Raises ArgumentNullException for null and ArgumentException for a digit outside 0 to 3.
    static void QuadKeyToTileXY(Kestro::String* quadKey, std::int32_t& tileX, std::int32_t& tileY, std::int32_t& level);

    // The same on C++ text.
    static std::string TileXYToQuadKeyText(std::int32_t tileX, std::int32_t tileY, std::int32_t level);
    static void QuadKeyTextToTileXY(std::u16string_view quadKey, std::int32_t& tileX, std::int32_t& tileY,
                                    std::int32_t& level);
};
} // namespace OrvexSlippyMap
