/*
 * Converts between longitude and latitude, tile numbers, map scales, zoom levels and scene
 * positions, and registers the conversions with the script runtime. TileOf and NorthWestCornerOf
 * hold the tile arithmetic; the array-returning forms call them and copy the pair into a new
 * runtime array. The scale functions share one latitude cosine. The functions keep no state of
 * their own; ScenePositionToWgs84 alone reads a map, for its centre, its unit size and its
 * transform.
 */
#include "Scripts/Map/GeoMath.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapBehaviour.h"
#include "Scripts/Map/MapImage.h"

#include <cmath>

// TileOf and NorthWestCornerOf are not registered; scripts reach them through Wgs84ToTile and
// TileToWgs84.
KESTRO_CLASS(OrvexSlippyMap::GeoMath, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "GeoMath")
{
    using OrvexSlippyMap::GeoMath;
    c.Method<&GeoMath::Wgs84ToTile>("Wgs84ToTile");
    c.Method<&GeoMath::TileToWgs84>("TileToWgs84");
    c.Method<&GeoMath::GetMetresPerPixel>("GetMetresPerPixel");
    c.Method<&GeoMath::ZoomToScale>("ZoomToScale");
    c.Method<&GeoMath::ScaleToZoom>("ScaleToZoom");
    c.Method<&GeoMath::ScenePositionToWgs84>("ScenePositionToWgs84");
}

namespace OrvexSlippyMap
{
namespace GeoMathDetail
{
// The cosine of the latitude: the degrees turned into radians in single precision, the cosine in
// double.
double LatitudeCosine(float latitude)
{
    const float radians = latitude * 0.017453292F;
    return std::cos(static_cast<double>(radians));
}
} // namespace GeoMathDetail

Kestro::ArrayRef<double> NewPair(double x, double y)
{
    Kestro::ArrayRef<double> pair = Kestro::ArrayRef<double>::New(2);
    pair.Data()[0] = x;
    pair.Data()[1] = y;
    return pair;
}

std::array<std::int32_t, 2> GeoMath::TileOf(double longitude, double latitude, std::int32_t zoom)
{
    // The mask keeps the shift count within 0 to 63, as a larger or negative count is undefined;
    // zoom 64 therefore gives n = 1, like zoom 0.
    const double n = static_cast<double>(std::int64_t{1} << (zoom & 63));
    const double column = n * ((longitude + 180.0) / 360.0);
    const double r = latitude * kPi / 180.0;
    // On the equator the logarithm is ln(0 + 1) = 0, so the row is n * 0.5: row 1 at zoom 1.
    const double row = n * ((1.0 - std::log(std::tan(r) + 1.0 / std::cos(r)) / kPi) * 0.5);
    // Truncation toward zero; rows beyond the Mercator limit are not clamped (a non-finite row,
    // at the poles, reads as 0 rather than as undefined behaviour).
    auto truncate = [](double value) {
        if (!std::isfinite(value))
            return std::int32_t{0};
        // The value is limited before the cast because converting a double outside the int32 range
        // is undefined.
        return static_cast<std::int32_t>(std::fmax(std::fmin(std::trunc(value), 2147483647.0), -2147483648.0));
    };
    return {truncate(column), truncate(row)};
}

std::array<double, 2> GeoMath::NorthWestCornerOf(std::int32_t column, std::int32_t row, std::int32_t zoom)
{
    const double n = std::pow(2.0, static_cast<double>(zoom));
    const double longitude = column / n * 360.0 - 180.0;
    // The inverse of the row formula in TileOf: row 0 gives atan(sinh(pi)), about 85.0511 degrees,
    // and row n / 2 gives 0. The last factor turns radians into degrees.
    const double latitude = std::atan(std::sinh(kPi - row * 2.0 * kPi / n)) * 57.29577951308232;
    return {longitude, latitude};
}

Kestro::ArrayRef<std::int32_t> GeoMath::Wgs84ToTile(double longitude, double latitude, std::int32_t zoom)
{
    const std::array<std::int32_t, 2> tile = TileOf(longitude, latitude, zoom);
    Kestro::ArrayRef<std::int32_t> result = Kestro::ArrayRef<std::int32_t>::New(2);
    result.Data()[0] = tile[0];
    result.Data()[1] = tile[1];
    return result;
}

Kestro::ArrayRef<double> GeoMath::TileToWgs84(std::int32_t column, std::int32_t row, std::int32_t zoom)
{
    const std::array<double, 2> corner = NorthWestCornerOf(column, row, zoom);
    return NewPair(corner[0], corner[1]);
}

float GeoMath::GetMetresPerPixel(float latitude, float zoom)
{
    const double c = GeoMathDetail::LatitudeCosine(latitude);
    // The 8 stands for the 256 = 2^8 pixels of a tile: at zoom 0 on the equator, 40075016.69 / 256
    // is about 156543.03 metres.
    const float exponent = zoom + 8.0F;
    return static_cast<float>(EarthCircumference * c / std::pow(2.0, static_cast<double>(exponent)));
}

float GeoMath::ZoomToScale(float zoom, float latitude, float tileResolution, float dotsPerInch)
{
    const double c = GeoMathDetail::LatitudeCosine(latitude);
    // Ground metres per pixel divided by the metres of a pixel on the screen. Zoom 0 on the
    // equator with 256 pixels and 72 dpi gives about 443.7 million.
    const double scale = dotsPerInch * (EarthCircumference * c) / std::pow(2.0, static_cast<double>(zoom)) /
                         static_cast<double>(tileResolution) / static_cast<double>(InchToMetre);
    return static_cast<float>(scale);
}

float GeoMath::ScaleToZoom(float scale, float latitude, float tileResolution, float dotsPerInch)
{
    const double c = GeoMathDetail::LatitudeCosine(latitude);
    const float perPixel = scale * (tileResolution * InchToMetre);
    const double x = dotsPerInch * (EarthCircumference * c) / static_cast<double>(perPixel);
    // Here x is 2^zoom, so the base-2 logarithm undoes ZoomToScale; half the scale is one zoom
    // level more.
    return static_cast<float>(std::log(x) / std::log(2.0));
}

Kestro::ArrayRef<double> GeoMath::ScenePositionToWgs84(MapBehaviour* map, OrvexEngine::Vector3 position)
{
    if (map == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("map");
    const Kestro::ArrayRef<double> centre = map->get_CentreMetres();
    const float unitsPerMetre = map->get_CurrentWorldUnitsPerMetre();
    // Scene x runs east and z north. At 0.01 units per metre, an x of 10 lies 1000 metres east of
    // the centre.
    Kestro::ArrayRef<double> metres =
        NewPair(centre.GetAt(0) + position.x / unitsPerMetre, centre.GetAt(1) + position.z / unitsPerMetre);
    return map->get_MetresToWgs84()->Transform(metres);
}
} // namespace OrvexSlippyMap
