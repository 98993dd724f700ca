/*
 * Converts between the stored bytes of a texture format and colours, for one texel, a bilinear
 * sample or a rectangle. Uncompressed texels are addressed directly and go through the ReadPixel
 * and WritePixel functions, while compressed ones are first decoded by DecodeCompressedRegion into
 * a temporary RGBA buffer that its caller must free. Coordinates of single texels and samples are
 * wrapped or clamped into the image, but rectangles must lie inside it and are refused otherwise.
 * Single reads that cannot be served return white. Two further functions choose the HDR decode
 * vector for a usage mode.
 */
#include "Runtime/Textures/PixelAccess.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/ColorSpaceConversion.h"
#include "Runtime/Core/Math/HalfFloat.h"
#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/HalfTables.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace PixelAccessDetail
{
const char* const kWriteFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats";
const char* const kReadFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or one of float formats";
const char* const kRectangleFormatMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one of "
    "supported compressed formats.";

// A float channel scaled to an integer field of `maximum`: clamped, then rounded half up.
inline UInt32 Quantize(float value, UInt32 maximum)
{
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0 and
    // never reaches the integer conversion.
    if (!(value > 0.0F))
        return 0;
    if (value > 1.0F)
        return maximum;
    // With a maximum of 255, 0.5 gives 127.5 + 0.5 = 128; with 31 it gives 15.5 + 0.5 = 16.
    return UInt32(value * float(maximum) + 0.5F);
}

inline void StoreFloats(UInt8* destination, const float* values, int count)
{
    // Texel addresses need not be aligned for float, so the float and half helpers copy bytes
    // instead of casting the pointer.
    std::memcpy(destination, values, sizeof(float) * size_t(count));
}

inline float LoadFloat(const UInt8* source, int index)
{
    float value;
    std::memcpy(&value, source + 4 * index, 4);
    return value;
}

// The index counts channels, not bytes; the same holds for LoadFloat and StoreHalf.
inline float LoadHalf(const UInt8* source, int index)
{
    UInt16 half;
    std::memcpy(&half, source + 2 * index, 2);
    return HalfToFloatExact(half);
}

inline void StoreHalf(UInt8* destination, int index, float value)
{
    const UInt16 half = FloatToHalf(value);
    std::memcpy(destination + 2 * index, &half, 2);
}

inline UInt16 Load16(const UInt8* source)
{
    // Assembled byte by byte, low byte first, so the result does not depend on the alignment of
    // the address or the byte order of the machine. Store16 is the exact inverse.
    return UInt16(source[0] | (source[1] << 8));
}

inline void Store16(UInt8* destination, UInt32 value)
{
    destination[0] = UInt8(value);
    destination[1] = UInt8(value >> 8);
}

bool IsRegionDecodable(TextureFormat format)
{
    // The range tests depend on the order of the TextureFormat enumerators: a format inserted
    // between two ends would count as decodable here.
    return format == kTexFormatETC_RGB4 || (format >= kTexFormatETC2_RGB && format <= kTexFormatETC2_RGBA8) ||
           (format >= kTexFormatASTC_RGB_4x4 && format <= kTexFormatASTC_RGBA_12x12);
}

// Kept apart from the region formats because each PVRTC texel blends neighbouring blocks that lie
// in twiddled order, so DecodeCompressedRegion decodes the whole image for it.
bool IsPVRTC(TextureFormat format)
{
    return format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4;
}

// Formats whose texels cannot be read one by one: the compressed ones without a region decoder and
// the formats without a channel layout.
bool IsUnreadable(TextureFormat format)
{
    return (IsCompressedTextureFormat(format) && !IsRegionDecodable(format)) || format == kTexFormatR16 ||
           format == kTexFormatYUY2 || format == kTexFormatUnsized22;
}

inline ColorRGBAf BytesToColour(const UInt8* rgba)
{
    const float scale = 1.0F / 255.0F;
    return ColorRGBAf(rgba[0] * scale, rgba[1] * scale, rgba[2] * scale, rgba[3] * scale);
}

// The texel (x, y) of a compressed image, decoded with the blocks around it.
ColorRGBAf ReadCompressedTexel(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y)
{
    const DecodedRegion region = DecodeCompressedRegion(pixels, width, height, format, x, y, 1, 1);
    if (region.pixels == nullptr)
        return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    // The buffer starts at the corner of the block that holds the texel, not at the texel itself.
    // With an edge of 4, x = 13 is column 1 of the decoded block.
    const UInt8* texel =
        region.pixels + (size_t(y % region.blockEdge) * size_t(region.bufferWidth) + size_t(x % region.blockEdge)) * 4;
    const ColorRGBAf colour = BytesToColour(texel);
    // The colour has been copied out by now, so the temporary buffer can go.
    ORVEX_FREE(kMemTempAlloc, region.pixels);
    return colour;
}

// Checks a rectangle as the reads do and logs why it is refused.
bool CheckRectangle(int width, int height, int x, int y, int blockWidth, int blockHeight)
{
    // An empty rectangle is refused here with its own message, so the loops in ReadRectangle run
    // at least once.
    if (blockWidth < 1 || blockHeight < 1)
    {
        ErrorString("Width and height must be positive");
        return false;
    }
    // Every failed test overwrites the message; the last one is logged.
    std::string message;
    if (x < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", x);
    if (y < 0)
        message = FormatString("Texture rectangle is out of bounds (%d < 0)", y);
    // The sum is taken in 64 bits because x + blockWidth could overflow an int and slip below
    // width.
    if (SInt64(x) + blockWidth > width)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", x, blockWidth, width);
    if (SInt64(y) + blockHeight > height)
        message = FormatString("Texture rectangle is out of bounds (%d + %d > %d)", y, blockHeight, height);
    if (message.empty())
        return true;
    ErrorString(message);
    return false;
}

// Fills out row by row, blockWidth colours per row without gaps. Decoded blocks pass through
// fromBytes, which takes four RGBA bytes; uncompressed texels pass through readTexel, which takes
// the address of a texel in its own format. Returns false with out untouched when the rectangle,
// the format or the decoding fails.
template<typename Colour, typename ReadTexel>
bool ReadRectangle(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                   int blockHeight, Colour* out, ReadTexel readTexel, Colour (*fromBytes)(const UInt8*))
{
    if (!CheckRectangle(width, height, x, y, blockWidth, blockHeight))
        return false;
    // PVRTC is accepted only when the rectangle covers the whole image; a smaller one falls
    // through to the switch and is refused with a message.
    if (IsRegionDecodable(format) ||
        (IsPVRTC(format) && x == 0 && y == 0 && blockWidth == width && blockHeight == height))
    {
        const DecodedRegion region =
            DecodeCompressedRegion(pixels, width, height, format, x, y, blockWidth, blockHeight);
        if (region.pixels == nullptr)
            return false;
        // The buffer begins on a block boundary, so the rectangle starts this far into it: x = 6
        // with an edge of 4 gives ox = 2.
        const int ox = x % region.blockEdge, oy = y % region.blockEdge;
        for (int j = 0; j < blockHeight; ++j)
            for (int i = 0; i < blockWidth; ++i)
                out[size_t(j) * size_t(blockWidth) + size_t(i)] =
                    fromBytes(region.pixels + (size_t(oy + j) * size_t(region.bufferWidth) + size_t(ox + i)) * 4);
        ORVEX_FREE(kMemTempAlloc, region.pixels);
        return true;
    }
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatRGB565:
        case kTexFormatBGRA32:
        case kTexFormatRGBAHalf:
        case kTexFormatRGBAFloat: break;
        // Rectangles take fewer formats than single reads: the 4444 formats, for instance, end
        // here although ReadPixelFloat handles them.
        default: ErrorString(kRectangleFormatMessage); return false;
    }
    const size_t bpp = size_t(GetBytesPerPixel(format));
    for (int j = 0; j < blockHeight; ++j)
    {
        // Source rows follow one another with no padding, and the index is computed in size_t so
        // that large images do not overflow int.
        const UInt8* row = pixels + (size_t(y + j) * size_t(width) + size_t(x)) * bpp;
        for (int i = 0; i < blockWidth; ++i)
            out[size_t(j) * size_t(blockWidth) + size_t(i)] = readTexel(row + size_t(i) * bpp);
    }
    return true;
}

Color32 BytesToColour32(const UInt8* rgba)
{
    return Color32(rgba[0], rgba[1], rgba[2], rgba[3]);
}
}

void WritePixel32(UInt8* destination, Color32 colour, TextureFormat format)
{
    ByteChannelOffsets at{};
    // A format without byte channels leaves the destination unchanged and logs nothing.
    if (!GetByteChannelOffsets(format, at))
        return;
    const int offsets[4] = {at.red, at.green, at.blue, at.alpha};
    const UInt8 values[4] = {colour.r, colour.g, colour.b, colour.a};
    // A negative offset marks a channel the format does not store.
    for (int i = 0; i < 4; ++i)
        if (offsets[i] >= 0)
            destination[offsets[i]] = values[i];
}

void WritePixelFloat(UInt8* destination, const ColorRGBAf& c, TextureFormat format)
{
    using namespace PixelAccessDetail;
    switch (format)
    {
        case kTexFormatAlpha8: destination[0] = UInt8(Quantize(c.a, 255)); break;
        case kTexFormatARGB4444:
            // Alpha takes the top four bits. For a = 1, r = 0.5, g = 0, b = 1 the fields are 15,
            // 8, 0 and 15, giving 0xF80F.
            Store16(destination, (Quantize(c.a, 15) << 12) | (Quantize(c.r, 15) << 8) | (Quantize(c.g, 15) << 4) |
                                     Quantize(c.b, 15));
            break;
        case kTexFormatRGBA4444:
            Store16(destination, (Quantize(c.r, 15) << 12) | (Quantize(c.g, 15) << 8) | (Quantize(c.b, 15) << 4) |
                                     Quantize(c.a, 15));
            break;
        case kTexFormatRGB565:
            // Green has six bits and the others five: r = 1, g = 0.5, b = 0 gives 31, 32 and 0,
            // packed as 0xFC00.
            Store16(destination, (Quantize(c.r, 31) << 11) | (Quantize(c.g, 63) << 5) | Quantize(c.b, 31));
            break;
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatBGRA32:
        case kTexFormatABGR32:
            // Only the quantizing happens here; WritePixel32 knows the byte order of each of these
            // formats.
            WritePixel32(destination,
                         Color32(UInt8(Quantize(c.r, 255)), UInt8(Quantize(c.g, 255)), UInt8(Quantize(c.b, 255)),
                                 UInt8(Quantize(c.a, 255))),
                         format);
            break;
        // The half formats share their tail: each case stores its highest channels and falls
        // through to the smaller format, so the order of these three cases matters.
        case kTexFormatRGBAHalf:
            StoreHalf(destination, 3, c.a);
            StoreHalf(destination, 2, c.b);
            [[fallthrough]];
        case kTexFormatRGHalf: StoreHalf(destination, 1, c.g); [[fallthrough]];
        case kTexFormatRHalf: StoreHalf(destination, 0, c.r); break;
        // The float formats store values unclamped, so numbers above 1 or below 0 survive. Reading
        // several floats from &c.r relies on r, g, b and a lying next to each other in ColorRGBAf.
        case kTexFormatRFloat: StoreFloats(destination, &c.r, 1); break;
        case kTexFormatRGFloat: StoreFloats(destination, &c.r, 2); break;
        case kTexFormatRGBFloat: StoreFloats(destination, &c.r, 3); break;
        case kTexFormatRGBAFloat: StoreFloats(destination, &c.r, 4); break;
        case kTexFormatARGBFloat:
        {
            // Alpha comes first in this format, so the channels are reordered before the copy.
            const float argb[4] = {c.a, c.r, c.g, c.b};
            StoreFloats(destination, argb, 4);
            break;
        }
        default: ErrorString(kWriteFormatMessage); break;
    }
}

Color32 ReadPixel32(const UInt8* s, TextureFormat format)
{
    using namespace PixelAccessDetail;
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatBGR24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGRA32:
        case kTexFormatABGR32:
        {
            ByteChannelOffsets at{};
            GetByteChannelOffsets(format, at);
            // A channel the format lacks reads as 255, so an Alpha8 texel comes back white with
            // its stored alpha.
            auto channel = [s](int offset) { return offset >= 0 ? s[offset] : UInt8(255); };
            return Color32(channel(at.red), channel(at.green), channel(at.blue), channel(at.alpha));
        }
        case kTexFormatRGB565:
        {
            const UInt32 p = Load16(s);
            const UInt32 r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
            // Repeating the top bits stretches the fields to the full byte range: red 31 gives 248
            // | 7 = 255, and green 32 gives 128 | 2 = 130.
            return Color32(UInt8((r << 3) | (r >> 2)), UInt8((g << 2) | (g >> 4)), UInt8((b << 3) | (b >> 2)), 255);
        }
        case kTexFormatARGB4444:
        {
            const UInt32 p = Load16(s);
            // Multiplying by 17 repeats the four bits in both halves of the byte: 8 becomes 136,
            // or 0x88, and 15 becomes 255.
            return Color32(UInt8(((p >> 8) & 0xF) * 17), UInt8(((p >> 4) & 0xF) * 17), UInt8((p & 0xF) * 17),
                           UInt8((p >> 12) * 17));
        }
        case kTexFormatRGBA4444:
        {
            const UInt32 p = Load16(s);
            return Color32(UInt8((p >> 12) * 17), UInt8(((p >> 8) & 0xF) * 17), UInt8(((p >> 4) & 0xF) * 17),
                           UInt8((p & 0xF) * 17));
        }
        default:
            // Values outside 0 to 1 are clamped by Quantize, so a stored 3.0 reads as 255.
            // ReadPixelFloat calls back into this function only for formats handled in the cases
            // above, so the two cannot recurse endlessly.
            if (IsHalfOrFloatTextureFormat(format))
            {
                const ColorRGBAf c = ReadPixelFloat(s, format);
                return Color32(UInt8(Quantize(c.r, 255)), UInt8(Quantize(c.g, 255)), UInt8(Quantize(c.b, 255)),
                               UInt8(Quantize(c.a, 255)));
            }
            return Color32(255, 255, 255, 255);
    }
}

ColorRGBAf ReadPixelFloat(const UInt8* s, TextureFormat format)
{
    using namespace PixelAccessDetail;
    switch (format)
    {
        case kTexFormatAlpha8:
        case kTexFormatRGB24:
        case kTexFormatRGBA32:
        case kTexFormatARGB32:
        case kTexFormatBGR24:
        case kTexFormatBGRA32:
        case kTexFormatABGR32:
        {
            const Color32 c = ReadPixel32(s, format);
            const UInt8 rgba[4] = {c.r, c.g, c.b, c.a};
            return BytesToColour(rgba);
        }
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444:
        {
            const Color32 c = ReadPixel32(s, format);
            const float scale = 0.06666667F;
            // Dividing by 17 undoes the expansion in ReadPixel32 and recovers the 4-bit value,
            // which is then scaled by 1/15.
            return ColorRGBAf(float(c.r / 17) * scale, float(c.g / 17) * scale, float(c.b / 17) * scale,
                              float(c.a / 17) * scale);
        }
        case kTexFormatRGB565:
        {
            const UInt32 p = Load16(s);
            // The fields are divided directly instead of going through ReadPixel32, whose 8-bit
            // rounding would shift them: red 16 is 16/31, about 0.516, where 132/255 would give
            // about 0.518.
            return ColorRGBAf(float(p >> 11) / 31.0F, float((p >> 5) & 0x3F) / 63.0F, float(p & 0x1F) / 31.0F, 1.0F);
        }
        // Channels that a half or float format does not store read as 1, matching the 255 of the
        // byte formats.
        case kTexFormatRHalf: return ColorRGBAf(LoadHalf(s, 0), 1.0F, 1.0F, 1.0F);
        case kTexFormatRGHalf: return ColorRGBAf(LoadHalf(s, 0), LoadHalf(s, 1), 1.0F, 1.0F);
        case kTexFormatRGBAHalf: return ColorRGBAf(LoadHalf(s, 0), LoadHalf(s, 1), LoadHalf(s, 2), LoadHalf(s, 3));
        case kTexFormatRFloat: return ColorRGBAf(LoadFloat(s, 0), 1.0F, 1.0F, 1.0F);
        case kTexFormatRGFloat: return ColorRGBAf(LoadFloat(s, 0), LoadFloat(s, 1), 1.0F, 1.0F);
        case kTexFormatRGBFloat: return ColorRGBAf(LoadFloat(s, 0), LoadFloat(s, 1), LoadFloat(s, 2), 1.0F);
        case kTexFormatRGBAFloat: return ColorRGBAf(LoadFloat(s, 0), LoadFloat(s, 1), LoadFloat(s, 2), LoadFloat(s, 3));
        case kTexFormatARGBFloat: return ColorRGBAf(LoadFloat(s, 1), LoadFloat(s, 2), LoadFloat(s, 3), LoadFloat(s, 0));
        default: ErrorString(kReadFormatMessage); return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    }
}

int WrapOrClampCoordinate(SInt64 c, int size, bool clamp)
{
    // Guards the division and remainder below against a size of 0.
    if (size <= 0)
        return 0;
    if (c >= 0 && c < size)
        return int(c);
    if (clamp)
        return int(std::min<SInt64>(std::max<SInt64>(c, 0), size - 1));
    // Division truncates toward zero, so this lifts any negative c to a value of at least 0. With
    // size 4, -5 becomes -5 + 2 * 4 = 3, and -4 becomes 4, which the final remainder turns into 0.
    if (c < 0)
        c += (1 - c / size) * SInt64(size);
    return int(c % size);
}

void SetPixelInImage(const RasterView& image, int x, int y, bool clamp, const ColorRGBAf& colour)
{
    if (image.IsEmpty())
        return;
    // After these two calls both coordinates are inside the image, so no x or y is refused; an
    // outside one lands on the opposite side or on the edge.
    x = WrapOrClampCoordinate(x, image.GetWidth(), clamp);
    y = WrapOrClampCoordinate(y, image.GetHeight(), clamp);
    WritePixelFloat(image.GetRow(y) + size_t(x) * size_t(GetBytesPerPixel(image.GetFormat())), colour,
                    image.GetFormat());
}

ColorRGBAf GetPixelInImage(const UInt8* pixels, int width, int height, TextureFormat format, bool clamp, int x, int y)
{
    using namespace PixelAccessDetail;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    x = WrapOrClampCoordinate(x, width, clamp);
    y = WrapOrClampCoordinate(y, height, clamp);
    // Each such read allocates a buffer and decodes a block for a single texel, so reading many
    // texels is cheaper through the rectangle functions.
    if (IsRegionDecodable(format))
        return ReadCompressedTexel(pixels, width, height, format, x, y);
    if (IsUnreadable(format))
    {
        ErrorString(kReadFormatMessage);
        return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    }
    return ReadPixelFloat(pixels + (size_t(y) * size_t(width) + size_t(x)) * size_t(GetBytesPerPixel(format)), format);
}

ColorRGBAf GetPixelBilinearInImage(const UInt8* pixels, int width, int height, TextureFormat format, bool clamp,
                                   float u, float v)
{
    using namespace PixelAccessDetail;
    if (pixels == nullptr || width <= 0 || height <= 0)
        return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    // Checked once up front; otherwise each of the four texel reads below would log the same
    // message.
    if (IsUnreadable(format))
    {
        ErrorString(kReadFormatMessage);
        return ColorRGBAf(1.0F, 1.0F, 1.0F, 1.0F);
    }
    // Coordinates far outside the image keep their place within it but stay in integer range.
    auto limit = [](double value) { return std::isfinite(value) ? std::min(std::max(value, -1.0e9), 1.0e9) : 0.0; };
    // There is no half-texel shift: a sample falls exactly on a texel when u * width is whole.
    // With width 4, u = 0.375 gives 1.5, an equal mix of columns 1 and 2.
    const double fx = limit(double(u) * width), fy = limit(double(v) * height);
    const SInt64 x0 = SInt64(std::floor(fx)), y0 = SInt64(std::floor(fy));
    ColorRGBAf s[4];
    // When all four texels lie inside, one rectangle read decodes them together. At the edges the
    // rectangle would be refused, so the texels are wrapped or clamped one at a time.
    if (IsRegionDecodable(format) && x0 >= 0 && x0 + 1 < width && y0 >= 0 && y0 + 1 < height)
        GetPixelsInImage(pixels, width, height, format, int(x0), int(y0), 2, 2, s);
    else
    {
        for (int i = 0; i < 4; ++i)
        {
            // Bit 0 of i steps in x and bit 1 in y, which gives the same order as the 2 x 2
            // rectangle read: s[0] and s[1] on row y0, s[2] and s[3] on the next.
            const int x = WrapOrClampCoordinate(x0 + (i & 1), width, clamp);
            const int y = WrapOrClampCoordinate(y0 + (i >> 1), height, clamp);
            s[i] = GetPixelInImage(pixels, width, height, format, clamp, x, y);
        }
    }
    // Measured from the floor, so the fractions are not negative even left of the image: fx =
    // -0.25 gives x0 = -1 and tx = 0.75.
    const float tx = float(fx - double(x0)), ty = float(fy - double(y0));
    ColorRGBAf result;
    for (int c = 0; c < 4; ++c)
        result[c] = (s[0][c] * (1.0F - tx) + s[1][c] * tx) * (1.0F - ty) + (s[2][c] * (1.0F - tx) + s[3][c] * tx) * ty;
    return result;
}

bool GetPixelsInImage(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                      int blockHeight, ColorRGBAf* out)
{
    using namespace PixelAccessDetail;
    auto read = [format](const UInt8* texel) {
        // Gives the same colour as ReadPixelFloat would, without going through its switch for
        // every texel.
        if (format == kTexFormatRGBAFloat)
            return ColorRGBAf(LoadFloat(texel, 0), LoadFloat(texel, 1), LoadFloat(texel, 2), LoadFloat(texel, 3));
        return ReadPixelFloat(texel, format);
    };
    return ReadRectangle(pixels, width, height, format, x, y, blockWidth, blockHeight, out, read, &BytesToColour);
}

bool GetPixels32InImage(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y, int blockWidth,
                        int blockHeight, Color32* out)
{
    using namespace PixelAccessDetail;
    auto read = [format](const UInt8* texel) { return ReadPixel32(texel, format); };
    return ReadRectangle(pixels, width, height, format, x, y, blockWidth, blockHeight, out, read, &BytesToColour32);
}

DecodedRegion DecodeCompressedRegion(const UInt8* pixels, int width, int height, TextureFormat format, int x, int y,
                                     int regionWidth, int regionHeight)
{
    using namespace PixelAccessDetail;
    // The pixel pointer carries no length, so the size of a full image is assumed; the caller's
    // buffer must hold at least that much.
    const size_t imageBytes = ComputeImageByteSize(width, height, format);
    if (pixels == nullptr || width <= 0 || height <= 0)
        return DecodedRegion{nullptr, 1, 0};
    if (IsPVRTC(format))
    {
        // The requested rectangle is ignored here: the buffer holds the whole image from (0, 0),
        // and its width is reported as the block edge.
        UInt8* buffer = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, size_t(width) * size_t(height) * 4));
        DecompressNativeTextureFormat(format, width, height, pixels, imageBytes, width, height, buffer);
        return DecodedRegion{buffer, width, width};
    }
    if (!IsRegionDecodable(format) || regionWidth <= 0 || regionHeight <= 0)
        return DecodedRegion{nullptr, 1, 0};
    // One edge length serves both axes, so this path relies on square blocks.
    const int edge = GetCompressedBlockEdge(format);
    const size_t blockBytes = size_t(GetCompressedBlockBytes(format));
    const int firstX = x / edge, firstY = y / edge;
    // Counts every block the region touches by rounding its end up. With edge 4, x = 3 and a width
    // of 2 touch blocks 0 and 1: (3 + 2 + 3) / 4 - 0 = 2.
    const int blocksX = (x + regionWidth + edge - 1) / edge - firstX;
    const int blocksY = (y + regionHeight + edge - 1) / edge - firstY;
    const int bufferWidth = blocksX * edge;
    UInt8* buffer =
        static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, size_t(bufferWidth) * size_t(blocksY) * size_t(edge) * 4));
    // Blocks lie tightly packed, whole blocks per row, within the image's bytes.
    const size_t blocksPerRow = size_t((width + edge - 1) / edge);
    // Each pass decodes one row of blocks as if it were an image bufferWidth wide and one block
    // high. The blocks of a row are adjacent in the source, but the next row starts blocksPerRow
    // blocks later.
    for (int row = 0; row < blocksY; ++row)
    {
        const size_t offset = ((size_t(firstY + row)) * blocksPerRow + size_t(firstX)) * blockBytes;
        // A row that starts past the end of the image gets zero available bytes and a pointer held
        // at the end, so neither the subtraction nor the address runs out of range.
        const size_t available = offset < imageBytes ? imageBytes - offset : 0;
        DecompressNativeTextureFormat(format, bufferWidth, edge, pixels + std::min(offset, imageBytes), available,
                                      bufferWidth, edge, buffer + size_t(row) * size_t(edge) * size_t(bufferWidth) * 4);
    }
    return DecodedRegion{buffer, edge, bufferWidth};
}

// For modes 1, 7, 2 and 5 the linear multiplier is the other one raised to the power 2.2: 2
// becomes 4.5947938 and 5 becomes 34.493244. Mode 4 and the default ignore the linear flag.
Vector4f ComputeHDRDecodeVector(int usageMode, bool linear)
{
    switch (usageMode)
    {
        case 1:
        case 7: return linear ? Vector4f(4.5947938F, 0.01F, 0.0F, 0.0F) : Vector4f(2.0F, 0.01F, 0.0F, 0.0F);
        case 2:
        case 5: return linear ? Vector4f(34.493244F, 2.2F, 0.0F, 0.0F) : Vector4f(5.0F, 1.0F, 0.0F, 0.0F);
        case 4: return Vector4f(2.0F, 0.01F, -1.0F, 0.0F);
        default: return Vector4f(1.0F, 0.01F, 0.0F, 0.0F);
    }
}

// Folds an intensity into the first component and leaves the exponent in the second alone. With
// linear off, mode 2 and intensity 1.5 give 5 * 1.5 = 7.5.
Vector4f ComputeHDRDecodeVectorScaled(int usageMode, bool linear, float intensity)
{
    switch (usageMode)
    {
        case 0: return Vector4f(linear ? GammaToLinearSpace(intensity) : intensity, 0.01F, 0.0F, 0.0F);
        case 1:
        // The factor 2 is applied before the conversion to linear space, whereas modes 2 and 5
        // convert the intensity alone and multiply it by a constant that is already linear.
        case 7: return Vector4f(linear ? GammaToLinearSpace(2.0F * intensity) : 2.0F * intensity, 0.01F, 0.0F, 0.0F);
        case 2:
        case 5:
            return linear ? Vector4f(34.493244F * GammaToLinearSpace(intensity), 2.2F, 0.0F, 0.0F)
                          : Vector4f(5.0F * intensity, 1.0F, 0.0F, 0.0F);
        // Mode 4 and unlisted modes take the unscaled vector, so intensity has no effect on them.
        default: return ComputeHDRDecodeVector(usageMode, linear);
    }
}
