// The high-quality blit: resampling filters from stb_image_resize, compiled here (functions
// static) so that its working memory comes from the engine's allocator.

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Textures/ImageBlitInternal.h"
#include "Runtime/Textures/RasterImage.h"

#include <cassert>

// Both macros must be defined before the implementation is included, as it picks its allocator
// when compiled. The context is evaluated only to count as used.
#define STBIR_MALLOC(size, context) ((void)(context), ORVEX_MALLOC_NULL(kMemTempAlloc, (size)))
#define STBIR_FREE(pointer, context) ((void)(context), ORVEX_FREE(kMemTempAlloc, (pointer)))
#include "Runtime/Textures/StbImageResizeImplementation.h"

namespace ImageResampleDetail
{
// How stb_image_resize is to read a pixel: element type, elements per pixel, and the index of
// alpha among them or STBIR_ALPHA_CHANNEL_NONE.
struct ResampleLayout
{
    stbir_datatype type;
    int channels;
    int alphaChannel;
};

// Expects one of the formats in kResampled; any other would fall into the default case and be read
// as 4-byte floats.
ResampleLayout LayoutOf(TextureFormat format)
{
    switch (format)
    {
        // The single channel of Alpha8 is filtered as a plain channel: there is no colour for it
        // to weight.
        case kTexFormatAlpha8: return {STBIR_TYPE_UINT8, 1, STBIR_ALPHA_CHANNEL_NONE};
        case kTexFormatRGB24:
        case kTexFormatBGR24:
        case kTexFormatRGBA32:
        case kTexFormatBGRA32:
        case kTexFormatARGB32:
        {
            ByteChannelOffsets at{};
            GetByteChannelOffsets(format, at);
            // Offset 0 is a real alpha position, that of ARGB32, so only a negative offset means
            // no alpha.
            return {STBIR_TYPE_UINT8, GetBytesPerPixel(format), at.alpha >= 0 ? at.alpha : STBIR_ALPHA_CHANNEL_NONE};
        }
        default:
        {
            // RGBFloat, ARGBFloat, RGBAFloat: the layout's element index of alpha.
            const FormatDescriptor& d = GetFormatDescriptor(format);
            // RGBFloat has 12 bytes per pixel, which gives 3 channels.
            const int channels = GetBytesPerPixel(format) / 4;
            return {STBIR_TYPE_FLOAT, channels, d.alpha.bits != 0 ? int(d.alpha.shift) : STBIR_ALPHA_CHANNEL_NONE};
        }
    }
}

// Picks the format to filter in so that, where possible, one side needs no conversion. When both
// formats are in the list, the earlier one wins: between RGBA32 and RGBAFloat, in either
// direction, the filtering runs in RGBA32.
TextureFormat ChooseResampleFormat(TextureFormat source, TextureFormat destination)
{
    static const TextureFormat kResampled[] = {
        kTexFormatAlpha8, kTexFormatRGB24,    kTexFormatBGR24,     kTexFormatRGBA32,    kTexFormatBGRA32,
        kTexFormatARGB32, kTexFormatRGBFloat, kTexFormatARGBFloat, kTexFormatRGBAFloat,
    };
    for (TextureFormat format : kResampled)
        if (format == destination || format == source)
            return format;
    // Reached only when neither format can be filtered directly. The 16-bit formats are widened to
    // bytes, and RGB565 comes last so that a pair with a 4444 format keeps its alpha.
    auto either = [&](TextureFormat f) { return source == f || destination == f; };
    if (either(kTexFormatARGB4444))
        return kTexFormatARGB32;
    if (either(kTexFormatRGBA4444))
        return kTexFormatRGBA32;
    if (either(kTexFormatRGB565))
        return kTexFormatRGB24;
    return kTexFormatNone;
}

// Both views are in the resampling format.
void Resample(const RasterView& destination, const RasterView& source, bool sRGB)
{
    const ResampleLayout layout = LayoutOf(source.GetFormat());
    const int sw = source.GetWidth();
    const int sh = source.GetHeight();
    const int dw = destination.GetWidth();
    const int dh = destination.GetHeight();
    // The library's own defaults differ: name the filters for each axis.
    const stbir_filter horizontal = dw < sw ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    // Each axis is judged alone: 8x3 to 4x7 uses Mitchell across and the B-spline down. An
    // unchanged size counts as not shrinking, so that axis is still smoothed by the B-spline.
    const stbir_filter vertical = dh < sh ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
    const bool linearOnly = source.GetFormat() == kTexFormatAlpha8; // coverage is never gamma-encoded
    const stbir_colorspace space = sRGB && !linearOnly ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR;
    // The flags of 0 declare alpha as not premultiplied, so the library weights colour by alpha
    // while filtering and divides it out afterwards.
    stbir_resize(source.GetPixels(), sw, sh, source.GetRowBytes(), destination.GetPixels(), dw, dh,
                 destination.GetRowBytes(), layout.type, layout.channels, layout.alphaChannel, 0, STBIR_EDGE_CLAMP,
                 STBIR_EDGE_CLAMP, horizontal, vertical, space, nullptr);
}
}

// Wraps Resample in the conversions the chosen format calls for. Conversions never scale: a
// temporary before the resize has the source's size, one after it the destination's.
void BlitHighQuality(const RasterView& destination, const RasterView& source, bool sRGB)
{
    using namespace ImageResampleDetail;
    const TextureFormat format = ChooseResampleFormat(source.GetFormat(), destination.GetFormat());
    // No common format: the destination is left untouched.
    if (format == kTexFormatNone)
        return;
    const bool sourceReady = source.GetFormat() == format;
    const bool destinationReady = destination.GetFormat() == format;
    if (sourceReady && destinationReady)
        Resample(destination, source, sRGB);
    else if (sourceReady)
    {
        RasterImage resized(destination.GetWidth(), destination.GetHeight(), format);
        Resample(resized, source, sRGB);
        ConvertImageRows(destination, resized);
    }
    else if (destinationReady)
    {
        RasterImage converted(source.GetWidth(), source.GetHeight(), format);
        ConvertImageRows(converted, source);
        Resample(destination, converted, sRGB);
    }
    else
    {
        // Neither side is in the filtering format, as with RGB565 to RGB565, which is widened to
        // RGB24, resized there and packed again.
        RasterImage converted(source.GetWidth(), source.GetHeight(), format);
        ConvertImageRows(converted, source);
        RasterImage resized(destination.GetWidth(), destination.GetHeight(), format);
        Resample(resized, converted, sRGB);
        ConvertImageRows(destination, resized);
    }
}
