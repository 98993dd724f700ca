#pragma once
// GeoMath: the constants of the spherical Web Mercator world and the conversions between
// longitude and latitude, slippy-map tile numbers (2^z by 2^z tiles, column 0 at longitude -180,
// row 0 at the northern edge), map scales and zoom levels, and scene positions. Coordinates are
// two doubles, longitude (or easting, or column) first. The single- and double-precision steps of
// each formula are the map's own: its tile sizes and camera height come from them.
//
//   std::array<std::int32_t, 2> tile = GeoMath::TileOf(lon, lat, 12);
//   float tileEdge = GeoMath::ZoomToScale(zoom, 0, 256, 72) / scaleDivider;

#include "Platform/Kestro/Array.h"
#include "Platform/Kestro/Object.h"
#include "Scripts/Engine/Core/VectorMath.h"

#include <array>
#include <cstdint>

namespace OrvexSlippyMap
{
struct MapBehaviour;

struct GeoMath : Kestro::Object
{
    static constexpr double kPi = 3.141592653589793;
    static constexpr double OriginShift = 20037508.342789244;
    static constexpr float InchToMetre = 0.0254F;
    static constexpr double HalfEarthCircumference = 20037508.342789244;
    static constexpr double EarthCircumference = 40075016.68557849;

    // The native forms.
    static std::array<std::int32_t, 2> TileOf(double longitude, double latitude, std::int32_t zoom);
    static std::array<double, 2> NorthWestCornerOf(std::int32_t column, std::int32_t row, std::int32_t zoom);

    // The script forms: new two-element arrays.
    static Kestro::ArrayRef<std::int32_t> Wgs84ToTile(double longitude, double latitude, std::int32_t zoom);
    static Kestro::ArrayRef<double> TileToWgs84(std::int32_t column, std::int32_t row, std::int32_t zoom);
    // Ground metres per tile pixel (256-pixel tiles) at the latitude and zoom.
    static float GetMetresPerPixel(float latitude, float zoom);
    // The map scale denominator at the zoom on a screen of the resolution, and back.
    static float ZoomToScale(float zoom, float latitude, float tileResolution, float dotsPerInch);
    static float ScaleToZoom(float scale, float latitude, float tileResolution, float dotsPerInch);
    // The geographic position under a scene position (y ignored) of the map.
    static Kestro::ArrayRef<double> ScenePositionToWgs84(MapBehaviour* map, OrvexEngine::Vector3 position);
};

// A new two-element array (x, y).
Kestro::ArrayRef<double> NewPair(double x, double y);
} // namespace OrvexSlippyMap
