/*
 * Converts between latitude and longitude, map pixels, tile columns and rows, and quadkeys, and
 * registers these conversions with the class runtime. The functions keep no state. A place becomes
 * a quadkey in three steps: LatLongToPixelXY, PixelXYToTileXY, then TileXYToQuadKey with the same
 * level throughout. The pixel conversions get the map's size from MapSize, which also refuses
 * levels out of range; the quadkey functions do not call it and take longer keys.
 */
#include "Scripts/Map/Layers/QuadKeyTileMath.h"

#include "Platform/Kestro/ClassBuilder.h"
#include "Platform/Kestro/Exception.h"
#include "Scripts/Map/MapImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

KESTRO_CLASS(OrvexSlippyMap::QuadKeyTileMath, Kestro::Object, OrvexSlippyMap::kMapImage, OrvexSlippyMap::kMapNamespace,
             "QuadKeyTileMath")
{
    using Math = OrvexSlippyMap::QuadKeyTileMath;
    // Abstract and sealed together is how the runtime marks a static class: it can be neither
    // created nor derived from.
    c.Flags(Kestro::kClassPublic | Kestro::kClassAbstract | Kestro::kClassSealed);
    c.Method<&Math::Clip>("Clip");
    c.Method<&Math::MapSize>("MapSize");
    c.Method<&Math::GroundResolution>("GroundResolution");
    c.Method<&Math::MapScale>("MapScale");
    c.Method<&Math::LatLongToPixelXY>("LatLongToPixelXY");
    c.Method<&Math::PixelXYToLatLong>("PixelXYToLatLong");
    c.Method<&Math::PixelXYToTileXY>("PixelXYToTileXY");
    c.Method<&Math::TileXYToPixelXY>("TileXYToPixelXY");
    c.Method<&Math::TileXYToQuadKey>("TileXYToQuadKey");
    c.Method<&Math::QuadKeyToTileXY>("QuadKeyToTileXY");
}

namespace OrvexSlippyMap
{
namespace QuadKeyTileMathImpl
{
constexpr const char kInvalidDigit[] = "Invalid quadkey digit sequence.";

// The bit of a level's digit; levels beyond the 32 bits of a column or row add nothing.
std::uint32_t LevelMask(std::int32_t i)
{
    // Shifting a 32-bit value by 32 or more is undefined in C++, so levels outside 1 to 32 get an
    // empty mask. Level 1 gives 1, level 3 gives 4.
    return i >= 1 && i <= 32 ? 1u << (i - 1) : 0u;
}
} // namespace QuadKeyTileMathImpl

double QuadKeyTileMath::Clip(double n, double minValue, double maxValue)
{
    return std::min(std::max(n, minValue), maxValue);
}

std::uint32_t QuadKeyTileMath::MapSize(std::int32_t level)
{
    // 256 << 23 is the last size a 32-bit count holds.
    if (level < 0 || level > 23)
        Kestro::Raise<Kestro::ArgumentOutOfRangeException>("level");
    // The shift is done on an unsigned value because level 23 gives 2147483648, one more than a
    // signed 32-bit integer holds.
    return static_cast<std::uint32_t>(kTileSize) << level;
}

double QuadKeyTileMath::GroundResolution(double latitude, std::int32_t level)
{
    latitude = Clip(latitude, kMinLatitude, kMaxLatitude);
    // The length of the parallel at this latitude divided by the pixels across the map. At the
    // equator and level 0 that is 40075016.69 / 256, or about 156543.034 metres.
    return std::cos(latitude * std::numbers::pi / 180.0) * 2.0 * std::numbers::pi * kEarthRadius / MapSize(level);
}

double QuadKeyTileMath::MapScale(double latitude, std::int32_t level, std::int32_t screenDpi)
{
    // Metres per pixel times pixels per inch gives map metres per screen inch; dividing by the
    // metres in an inch leaves a pure ratio. At the equator, level 0 and 96 dots per inch it is
    // about 591658711.
    return GroundResolution(latitude, level) * screenDpi / kMetresPerInch;
}

void QuadKeyTileMath::LatLongToPixelXY(double latitude, double longitude, std::int32_t level, std::int32_t& pixelX,
                                       std::int32_t& pixelY)
{
    // Without this limit latitude 90 would give a sine of 1 and a division by zero in the
    // logarithm below.
    latitude = Clip(latitude, kMinLatitude, kMaxLatitude);
    longitude = Clip(longitude, kMinLongitude, kMaxLongitude);
    const double x = (longitude + 180.0) / 360.0;
    const double sinLatitude = std::sin(latitude * std::numbers::pi / 180.0);
    const double y = 0.5 - std::log((1.0 + sinLatitude) / (1.0 - sinLatitude)) / (4.0 * std::numbers::pi);
    const double size = MapSize(level);
    // The half rounds to the nearest pixel before the cast cuts off the fraction: longitude 0 at
    // level 1 gives 0.5 * 512 + 0.5 = 256.5, so 256. The upper bound keeps longitude 180 in the
    // last column and, at level 23, keeps the result at 2147483647, which still fits.
    pixelX = static_cast<std::int32_t>(Clip(x * size + 0.5, 0.0, size - 1.0));
    pixelY = static_cast<std::int32_t>(Clip(y * size + 0.5, 0.0, size - 1.0));
}

void QuadKeyTileMath::PixelXYToLatLong(std::int32_t pixelX, std::int32_t pixelY, std::int32_t level, double& latitude,
                                       double& longitude)
{
    const double size = MapSize(level);
    const double x = Clip(pixelX, 0.0, size - 1.0) / size - 0.5;
    const double y = 0.5 - Clip(pixelY, 0.0, size - 1.0) / size;
    // The inverse of the Mercator formula above. Row 0 gives y = 0.5 and so a latitude of about
    // 85.0511, the northern limit.
    latitude = 90.0 - 360.0 * std::atan(std::exp(-y * 2.0 * std::numbers::pi)) / std::numbers::pi;
    longitude = 360.0 * x;
}

void QuadKeyTileMath::PixelXYToTileXY(std::int32_t pixelX, std::int32_t pixelY, std::int32_t& tileX,
                                      std::int32_t& tileY)
{
    tileX = pixelX / kTileSize;
    tileY = pixelY / kTileSize;
}

void QuadKeyTileMath::TileXYToPixelXY(std::int32_t tileX, std::int32_t tileY, std::int32_t& pixelX,
                                      std::int32_t& pixelY)
{
    pixelX = tileX * kTileSize;
    pixelY = tileY * kTileSize;
}

std::string QuadKeyTileMath::TileXYToQuadKeyText(std::int32_t tileX, std::int32_t tileY, std::int32_t level)
{
    std::string quadKey;
    // Runs from the highest bit down, so the coarsest level comes first. Column 3 (011) and row 5
    // (101) at level 3 give 2, 1, 3. Bits above the level are ignored, and level 0 gives the empty
    // text.
    for (std::int32_t i = level; i > 0; --i)
    {
        const std::uint32_t mask = QuadKeyTileMathImpl::LevelMask(i);
        char digit = '0';
        if ((static_cast<std::uint32_t>(tileX) & mask) != 0)
            ++digit;
        if ((static_cast<std::uint32_t>(tileY) & mask) != 0)
            digit += 2;
        quadKey += digit;
    }
    return quadKey;
}

Kestro::String* QuadKeyTileMath::TileXYToQuadKey(std::int32_t tileX, std::int32_t tileY, std::int32_t level)
{
    return Kestro::String::New(TileXYToQuadKeyText(tileX, tileY, level));
}

void QuadKeyTileMath::QuadKeyTextToTileXY(std::u16string_view quadKey, std::int32_t& tileX, std::int32_t& tileY,
                                          std::int32_t& level)
{
    // The results are cleared first because the loop only sets bits. When a bad digit raises, the
    // caller's variables already hold the level and the part read so far.
    tileX = 0;
    tileY = 0;
    level = static_cast<std::int32_t>(quadKey.size());
    for (std::int32_t i = level; i > 0; --i)
    {
        const std::int32_t mask = static_cast<std::int32_t>(QuadKeyTileMathImpl::LevelMask(i));
        // Character 0 belongs to the highest bit: with three digits, i = 3 reads index 0 and sets
        // bit value 4.
        switch (quadKey[static_cast<std::size_t>(level - i)])
        {
            case u'0': break;
            case u'1': tileX |= mask; break;
            case u'2': tileY |= mask; break;
            case u'3':
                tileX |= mask;
                tileY |= mask;
                break;
            default: Kestro::Raise<Kestro::ArgumentException>(QuadKeyTileMathImpl::kInvalidDigit);
        }
    }
}

void QuadKeyTileMath::QuadKeyToTileXY(Kestro::String* quadKey, std::int32_t& tileX, std::int32_t& tileY,
                                      std::int32_t& level)
{
    if (quadKey == nullptr)
        Kestro::Raise<Kestro::ArgumentNullException>("quadKey");
    QuadKeyTextToTileXY(quadKey->GetView(), tileX, tileY, level);
}
} // namespace OrvexSlippyMap
