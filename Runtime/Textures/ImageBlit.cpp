// The blit: copy, convert and scale between uncompressed images. Modes 0-2 run the integer blitter
// (8-bit family) or the float blitter (either side half or float); mode 3 the high-quality
// resampler (ImageResample.cpp).

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Textures/ImageBlitInternal.h"
#include "Runtime/Textures/PixelConversion.h"
#include "Runtime/Textures/RasterImage.h"

#include <algorithm>
#include <cstring>

namespace ImageBlitDetail
{
// Scaling walks each axis in 16.16 fixed point.
struct AxisStep
{
    // Position of the first sample, in units where 0x10000 is one source pixel: the high bits give
    // the pixel index, the low 16 bits the way to the next pixel.
    UInt64 start;
    UInt64 step;
};

// Steps for the bilinear paths, with both sizes at least 1. Halving 4 pixels to 2 gives step
// 0x20000 and start 0x8000, so the samples fall at 0.5 and 2.5 and each blends two neighbours
// evenly.
AxisStep BilinearStep(int source, int destination)
{
    // Widened before the shift: an int size shifted left by 16 needs up to 47 bits.
    const UInt64 s = UInt64(source);
    const UInt64 d = UInt64(destination);
    if (d < s)
    {
        // With d below s the step is at least 0x10000, so half of it is at least 0x8000 and the
        // unsigned subtraction in the start value can't wrap.
        const UInt64 step = (s << 16) / d;
        // Sample the centre of the source pixels each destination pixel covers.
        return AxisStep{step / 2 >= 0x8000 ? step / 2 - 0x8000 : 0, step};
    }
    // Growing (or keeping) lines up the first and last pixels of both images.
    return AxisStep{0, ((s << 16) - 0x10000) / std::max<UInt64>(d - 1, 1)};
}

// Steps for point sampling, starting half a step in so that each sample sits mid-span. Going from
// 2 pixels to 4 gives step 0x8000 and start 0x4000, which reads source pixels 0, 0, 1, 1.
AxisStep PointStep(int source, int destination)
{
    const UInt64 step = (UInt64(source) << 16) / UInt64(destination);
    return AxisStep{step / 2, step};
}

// Drops the fraction and clamps to the last pixel. The minimum is taken in 64 bits, before
// narrowing to int. The size must be at least 1, or size - 1 would turn into a huge unsigned
// limit.
inline int SourceIndex(UInt64 position, int size)
{
    return int(std::min<UInt64>(position >> 16, UInt64(size - 1)));
}

// Raw copy of the overlapping corner. The byte count comes from the source format alone, so both
// views must share one format; BlitImage calls it only then.
void CopyRows(const RasterView& destination, const RasterView& source)
{
    const int rows = std::min(destination.GetHeight(), source.GetHeight());
    // Counts pixel bytes, not the row pitch, so whatever lies beyond the copied width in a
    // destination row keeps its value.
    const size_t bytes =
        size_t(std::min(destination.GetWidth(), source.GetWidth())) * size_t(GetBytesPerPixel(source.GetFormat()));
    for (int y = 0; y < rows; ++y)
        std::memmove(destination.GetRow(y), source.GetRow(y), bytes);
}

// Point sampling by pixel size.
template<int Bytes>
void PointRow(UInt8* out, const UInt8* row, int count, const AxisStep& x, int sourceWidth)
{
    UInt64 position = x.start;
    for (int i = 0; i < count; ++i, position += x.step)
        std::memcpy(out + i * Bytes, row + SourceIndex(position, sourceWidth) * Bytes, Bytes);
}

// Blends two source rows, already in the work format, into one output row of `count` pixels.
// `fractionY` is the low 16 bits of the vertical position; each implementation keeps only as many
// of its top bits as its weights use.
typedef void (*BilinearRowFunction)(UInt8* out, const UInt8* row0, const UInt8* row1, int count, const AxisStep& x,
                                    int sourceWidth, UInt32 fractionY);

// Bytes with 8-bit weights (w and 256 - w, >> 8 per axis); horizontal first, then vertical.
template<int Bytes>
void BilinearRowBytes(UInt8* out, const UInt8* row0, const UInt8* row1, int count, const AxisStep& x, int sourceWidth,
                      UInt32 fractionY)
{
    // Weights run from 0 to 255, so the second row or pixel never gets the full 256. The two
    // weights sum to 256, which keeps a blend of bytes at 255 or below after the shift.
    const UInt32 wy = (fractionY >> 8) & 0xFF;
    UInt64 position = x.start;
    for (int i = 0; i < count; ++i, position += x.step)
    {
        const int x0 = SourceIndex(position, sourceWidth);
        // The last pixel is paired with itself, so nothing beyond the row is read.
        const int x1 = std::min(x0 + 1, sourceWidth - 1);
        const UInt32 wx = UInt32(position >> 8) & 0xFF;
        for (int c = 0; c < Bytes; ++c)
        {
            // Each of the two passes truncates: blending 1 and 2 with weight 128 gives (128 + 256)
            // >> 8 = 1.
            const UInt32 top = (row0[x0 * Bytes + c] * (256 - wx) + row0[x1 * Bytes + c] * wx) >> 8;
            const UInt32 bottom = (row1[x0 * Bytes + c] * (256 - wx) + row1[x1 * Bytes + c] * wx) >> 8;
            out[i * Bytes + c] = UInt8((top * (256 - wy) + bottom * wy) >> 8);
        }
    }
}

// Four bytes at once: two channels per 32-bit lane pair.
inline UInt32 Lerp8888(UInt32 a, UInt32 b, UInt32 w)
{
    // Bytes 0 and 2 are blended in one multiply. A channel's sum is at most 255 * 256 = 0xFF00,
    // which fits its 16 bits, so nothing carries into the other channel.
    const UInt32 rb = ((((a & 0x00FF00FF) * (256 - w)) + ((b & 0x00FF00FF) * w)) >> 8) & 0x00FF00FF;
    // Bytes 1 and 3 are moved down 8 bits first. The factor of 256 in the weights moves them back
    // up, so the result needs a mask but no shift.
    const UInt32 ag = ((((a >> 8) & 0x00FF00FF) * (256 - w)) + (((b >> 8) & 0x00FF00FF) * w)) & 0xFF00FF00;
    return rb | ag;
}

// Gives the same result as the byte loop with four channels. All bytes are weighted alike, so one
// function serves each of the 32-bit channel orders.
void BilinearRow8888(UInt8* out, const UInt8* row0, const UInt8* row1, int count, const AxisStep& x, int sourceWidth,
                     UInt32 fractionY)
{
    const UInt32 wy = (fractionY >> 8) & 0xFF;
    const UInt32* top = reinterpret_cast<const UInt32*>(row0);
    const UInt32* bottom = reinterpret_cast<const UInt32*>(row1);
    UInt64 position = x.start;
    for (int i = 0; i < count; ++i, position += x.step)
    {
        const int x0 = SourceIndex(position, sourceWidth);
        const int x1 = std::min(x0 + 1, sourceWidth - 1);
        const UInt32 wx = UInt32(position >> 8) & 0xFF;
        UInt32 a, b, c, d;
        std::memcpy(&a, top + x0, 4);
        std::memcpy(&b, top + x1, 4);
        std::memcpy(&c, bottom + x0, 4);
        std::memcpy(&d, bottom + x1, 4);
        const UInt32 value = Lerp8888(Lerp8888(a, b, wx), Lerp8888(c, d, wx), wy);
        std::memcpy(out + 4 * i, &value, 4);
    }
}

// 16-bit formats: each channel in its own bit field of a widened word, with Bits-bit weights.
template<UInt32 Mask, int Spread, int Bits>
void BilinearRowPacked16(UInt8* out, const UInt8* row0, const UInt8* row1, int count, const AxisStep& x,
                         int sourceWidth, UInt32 fractionY)
{
    // The free bits above each field must hold the growth from the weights, which sum to 2^Bits.
    // Raising Bits without wider gaps in Mask would let one channel spill into the next.
    constexpr UInt32 one = 1U << Bits;
    const UInt32 wy = (fractionY >> (16 - Bits)) & (one - 1);
    auto load = [](const UInt8* row, int index) {
        UInt16 p;
        std::memcpy(&p, row + 2 * index, 2);
        // Two copies of the pixel, one moved up by Spread, are masked so that each channel
        // survives once with empty bits above it.
        return (UInt32(p) | (UInt32(p) << Spread)) & Mask;
    };
    // Masking after the shift removes the fraction bits that drop into the gap below each field.
    // For a 4-bit channel, 0 and 15 at weight 8 give (15 * 8) >> 4 = 7.
    auto lerp = [](UInt32 a, UInt32 b, UInt32 w) { return ((a * (one - w) + b * w) >> Bits) & Mask; };
    UInt64 position = x.start;
    for (int i = 0; i < count; ++i, position += x.step)
    {
        const int x0 = SourceIndex(position, sourceWidth);
        const int x1 = std::min(x0 + 1, sourceWidth - 1);
        const UInt32 wx = UInt32(position >> (16 - Bits)) & (one - 1);
        const UInt32 v = lerp(lerp(load(row0, x0), load(row0, x1), wx), lerp(load(row1, x0), load(row1, x1), wx), wy);
        // Folds the raised channels back between the others; the cast range drops their upper
        // copies.
        const UInt16 packed = UInt16((v | (v >> Spread)) & 0xFFFF);
        std::memcpy(out + 2 * i, &packed, 2);
    }
}

// RGB565 spreads to 0x07E0F81F (green moved up 16 bits); the 4444 formats to 0x0F0F0F0F (two
// nibbles moved up 12 bits).
void BilinearRow565(UInt8* out, const UInt8* row0, const UInt8* row1, int count, const AxisStep& x, int sourceWidth,
                    UInt32 fractionY)
{
    // The gaps above blue, red and green are 6, 5 and 5 bits, so 5-bit weights are the finest that
    // fit.
    BilinearRowPacked16<0x07E0F81F, 16, 5>(out, row0, row1, count, x, sourceWidth, fractionY);
}

void BilinearRow4444(UInt8* out, const UInt8* row0, const UInt8* row1, int count, const AxisStep& x, int sourceWidth,
                     UInt32 fractionY)
{
    // Each nibble has four free bits above it, hence 4-bit weights. Channel order doesn't matter,
    // so ARGB4444 and RGBA4444 share this.
    BilinearRowPacked16<0x0F0F0F0F, 12, 4>(out, row0, row1, count, x, sourceWidth, fractionY);
}

// Returns null for a format without a bilinear loop; ScaleBlit tests for that and moves the work
// to ARGB32.
BilinearRowFunction GetBilinearRowFunction(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return &BilinearRowBytes<1>;
        case kTexFormatRGB565: return &BilinearRow565;
        case kTexFormatRGB24:
        case kTexFormatBGR24: return &BilinearRowBytes<3>;
        case kTexFormatARGB4444:
        case kTexFormatRGBA4444: return &BilinearRow4444;
        case kTexFormatARGB32:
        case kTexFormatABGR32:
        case kTexFormatBGRA32:
        case kTexFormatRGBA32: return &BilinearRow8888;
        default: return nullptr;
    }
}

// Picks the format in which scaling runs, aiming for few conversions. Equal formats need none.
TextureFormat ChooseWorkFormat(TextureFormat source, TextureFormat destination, int mode, bool narrower)
{
    if (source == destination)
        return source;
    // Point sampling only moves whole pixels, so the conversion goes on the side with shorter
    // rows: after sampling when the output is narrower, before it otherwise.
    if (mode == kBlitPointSample)
        return narrower ? source : destination;
    // The first entry matching either side wins, so only the other side is converted. The order
    // puts 8-bit channels ahead of the 16-bit formats and Alpha8 last: RGB24 to Alpha8 is filtered
    // as RGB24.
    static const TextureFormat kPreferred[] = {
        kTexFormatARGB32, kTexFormatABGR32, kTexFormatBGRA32,   kTexFormatRGBA32,   kTexFormatRGB24,
        kTexFormatBGR24,  kTexFormatRGB565, kTexFormatARGB4444, kTexFormatRGBA4444, kTexFormatAlpha8,
    };
    for (TextureFormat format : kPreferred)
        if (format == source || format == destination)
            return format;
    return kTexFormatARGB32;
}

// A source row in the work format; converted rows are kept and reused while consecutive
// destination rows read the same source rows.
class WorkRowCache
{
public:
    // Keeps a reference to the source view, which must outlive the cache. `rowPixels` must be at
    // least the source width, since Get converts whole source rows.
    WorkRowCache(const RasterView& source, TextureFormat workFormat, int rowPixels)
        : m_Source(source), m_Converter(source.GetFormat(), workFormat), m_Convert(source.GetFormat() != workFormat)
    {
        // When the source is already in the work format no buffers are needed, and Get hands out
        // pointers straight into the source image.
        if (m_Convert)
        {
            const size_t bytes = size_t(rowPixels + 1) * size_t(GetBytesPerPixel(workFormat));
            for (int i = 0; i < 2; ++i)
                m_Rows[i] = static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, bytes));
        }
    }

    ~WorkRowCache()
    {
        for (int i = 0; i < 2; ++i)
            ORVEX_FREE(kMemTempAlloc, m_Rows[i]);
    }

    WorkRowCache(const WorkRowCache&) = delete;
    WorkRowCache& operator=(const WorkRowCache&) = delete;

    // The row `y`; `keep` names a row that must stay cached (the other row of the pair).
    const UInt8* Get(int y, int keep)
    {
        if (!m_Convert)
            return m_Source.GetRow(y);
        for (int i = 0; i < 2; ++i)
            if (m_RowIndex[i] == y)
                return m_Rows[i];
        // Evicts the row that isn't `keep`. Moving from rows 0 and 1 to rows 1 and 2, row 1 is
        // found in slot 1 and row 2 replaces row 0 in slot 0. A returned pointer holds only until
        // its slot is refilled.
        const int slot = m_RowIndex[0] == keep ? 1 : 0;
        m_Converter.Convert(m_Source.GetRow(y), m_Rows[slot], m_Source.GetWidth());
        m_RowIndex[slot] = y;
        return m_Rows[slot];
    }

private:
    const RasterView& m_Source;
    PixelRowConverter m_Converter;
    bool m_Convert;
    UInt8* m_Rows[2] = {nullptr, nullptr};
    // Source row held by each slot; -1 matches no real row, so an unfilled slot is never returned.
    int m_RowIndex[2] = {-1, -1};
};

// Scales row by row: fetch source rows in the work format, sample them into an output row, then
// convert that row if the destination differs. Both formats must belong to the 8-bit family and
// both images must be non-empty.
void ScaleBlit(const RasterView& destination, const RasterView& source, int mode)
{
    const int sw = source.GetWidth();
    const int sh = source.GetHeight();
    const int dw = destination.GetWidth();
    const int dh = destination.GetHeight();
    TextureFormat work = ChooseWorkFormat(source.GetFormat(), destination.GetFormat(), mode, dw < sw);
    // Has to precede the lines below, as the pixel size, the cache and the output converter all
    // depend on the final work format.
    if (mode == kBlitBilinear && GetBilinearRowFunction(work) == nullptr)
        work = kTexFormatARGB32;
    const int workBytes = GetBytesPerPixel(work);

    WorkRowCache rows(source, work, std::max(sw, dw));
    const bool convertOut = destination.GetFormat() != work;
    PixelRowConverter outConverter(work, destination.GetFormat());
    // Without an output conversion the row functions write directly into the destination and this
    // stays null.
    UInt8* outRow = convertOut
                        ? static_cast<UInt8*>(ORVEX_MALLOC(kMemTempAlloc, size_t(std::max(sw, dw) + 1) * workBytes))
                        : nullptr;

    const AxisStep xs = mode == kBlitBilinear ? BilinearStep(sw, dw) : PointStep(sw, dw);
    const AxisStep ys = mode == kBlitBilinear ? BilinearStep(sh, dh) : PointStep(sh, dh);
    // May be null when point sampling, where it isn't called.
    const BilinearRowFunction bilinear = GetBilinearRowFunction(work);
    UInt64 fy = ys.start;
    for (int y = 0; y < dh; ++y, fy += ys.step)
    {
        const int r0 = SourceIndex(fy, sh);
        UInt8* out = convertOut ? outRow : destination.GetRow(y);
        if (mode == kBlitBilinear)
        {
            const int r1 = std::min(r0 + 1, sh - 1);
            // Each call names the other row of the pair, so fetching row1 can't overwrite the
            // buffer row0 points to. On the last source row both are the same row.
            const UInt8* row0 = rows.Get(r0, r1);
            const UInt8* row1 = rows.Get(r1, r0);
            bilinear(out, row0, row1, dw, xs, sw, UInt32(fy & 0xFFFF));
        }
        else
        {
            // The -1 equals slot 0's initial index, so converted rows go to slot 1, and a repeated
            // row is still found there.
            const UInt8* row = rows.Get(r0, -1);
            switch (workBytes)
            {
                case 1: PointRow<1>(out, row, dw, xs, sw); break;
                case 2: PointRow<2>(out, row, dw, xs, sw); break;
                case 3: PointRow<3>(out, row, dw, xs, sw); break;
                default: PointRow<4>(out, row, dw, xs, sw); break;
            }
        }
        if (convertOut)
            outConverter.Convert(outRow, destination.GetRow(y), dw);
    }
    ORVEX_FREE(kMemTempAlloc, outRow);
}

// Bilinear resampling of 16-byte float pixels (RGBAFloat, ARGBFloat) with float weights.
bool ResampleFloat(const RasterView& destination, const RasterView& source)
{
    if (destination.GetFormat() != source.GetFormat())
    {
        ErrorString("Bilinear floating-point blitter is not supported for different pixel formats");
        return false;
    }
    if (GetBytesPerPixel(source.GetFormat()) != 16)
    {
        ErrorString("Bilinear floating-point blitter is only supported for RGBA float formats");
        return false;
    }
    const int sw = source.GetWidth();
    const int sh = source.GetHeight();
    const AxisStep xs = BilinearStep(sw, destination.GetWidth());
    const AxisStep ys = BilinearStep(sh, destination.GetHeight());
    UInt64 fy = ys.start;
    for (int y = 0; y < destination.GetHeight(); ++y, fy += ys.step)
    {
        const int r0 = SourceIndex(fy, sh);
        const int r1 = std::min(r0 + 1, sh - 1);
        const float* row0 = reinterpret_cast<const float*>(source.GetRow(r0));
        const float* row1 = reinterpret_cast<const float*>(source.GetRow(r1));
        float* out = reinterpret_cast<float*>(destination.GetRow(y));
        // Uses all 16 fraction bits, where the byte loops keep 8.
        const float ty = float(fy & 0xFFFF) * (1.0F / 65536.0F);
        UInt64 fx = xs.start;
        for (int x = 0; x < destination.GetWidth(); ++x, fx += xs.step)
        {
            const int x0 = SourceIndex(fx, sw);
            const int x1 = std::min(x0 + 1, sw - 1);
            const float tx = float(fx & 0xFFFF) * (1.0F / 65536.0F);
            for (int c = 0; c < 4; ++c)
            {
                const float top = row0[4 * x0 + c] * (1.0F - tx) + row0[4 * x1 + c] * tx;
                const float bottom = row1[4 * x0 + c] * (1.0F - tx) + row1[4 * x1 + c] * tx;
                // Nothing is clamped, so values below 0 or above 1 pass through.
                out[4 * x + c] = top * (1.0F - ty) + bottom * ty;
            }
        }
    }
    return true;
}

// The mode isn't passed in, so a resize here filters bilinearly even when point sampling was asked
// for. Resampling always happens in a float format, with any conversion before or after it.
void FloatBlit(const RasterView& destination, const RasterView& source, bool resize)
{
    if (!resize)
    {
        ConvertImageRows(destination, source);
        return;
    }
    const bool sourceFloat = IsHalfOrFloatTextureFormat(source.GetFormat());
    const bool destinationFloat = IsHalfOrFloatTextureFormat(destination.GetFormat());
    if (sourceFloat && destinationFloat)
        ResampleFloat(destination, source);
    else if (sourceFloat)
    {
        RasterImage resized(destination.GetWidth(), destination.GetHeight(), source.GetFormat());
        // A refused resample skips the conversion; otherwise the temporary's contents would
        // overwrite the destination.
        if (ResampleFloat(resized, source))
            ConvertImageRows(destination, resized);
    }
    else
    {
        // Converted at the source's size first, so filtering works on floats and the destination's
        // format is the one that must have 16 bytes per pixel.
        RasterImage converted(source.GetWidth(), source.GetHeight(), destination.GetFormat());
        ConvertImageRows(converted, source);
        ResampleFloat(destination, converted);
    }
}
}

void ConvertImageRows(const RasterView& destination, const RasterView& source)
{
    PixelRowConverter converter(source.GetFormat(), destination.GetFormat());
    if (!converter.IsValid())
        return;
    const int rows = std::min(destination.GetHeight(), source.GetHeight());
    const int width = std::min(destination.GetWidth(), source.GetWidth());
    for (int y = 0; y < rows; ++y)
        converter.Convert(source.GetRow(y), destination.GetRow(y), width);
}

// Picks the path from mode, size and format. `sRGB` reaches only the high-quality resampler. Empty
// views are rejected first because the step functions divide by the destination size.
void BlitImage(const RasterView& destination, const RasterView& source, bool sRGB, int mode)
{
    using namespace ImageBlitDetail;
    if (destination.IsEmpty() || source.IsEmpty())
        return;
    if (mode == kBlitHighQuality)
    {
        BlitHighQuality(destination, source, sRGB);
        return;
    }
    if (mode < kBlitCopy || mode > kBlitBilinear)
        return;
    // Copy mode never counts as a resize: with unequal sizes it handles just the overlapping
    // corner.
    const bool resize = mode != kBlitCopy &&
                        (destination.GetWidth() != source.GetWidth() || destination.GetHeight() != source.GetHeight());
    const bool convert = destination.GetFormat() != source.GetFormat();
    // Tested before the format families, so equal formats are copied byte for byte, floats
    // included, without a converter.
    if (!resize && !convert)
        CopyRows(destination, source);
    else if (IsHalfOrFloatTextureFormat(source.GetFormat()) || IsHalfOrFloatTextureFormat(destination.GetFormat()))
        FloatBlit(destination, source, resize);
    else if (!resize)
        ConvertImageRows(destination, source);
    else if (IsEightBitFamilyFormat(source.GetFormat()) && IsEightBitFamilyFormat(destination.GetFormat()))
        ScaleBlit(destination, source, mode);
    // Formats without a channel layout (YUY2) are only ever copied, never converted or scaled.
}

// Passes false for `sRGB`, which matters only in mode 3.
void RasterView::Blit(const RasterView& destination, const RasterView& source, int mode)
{
    BlitImage(destination, source, false, mode);
}
