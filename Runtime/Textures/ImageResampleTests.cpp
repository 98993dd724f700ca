// The high-quality blit against the resampling library called directly with the filters, edges,
// channels and colour spaces the blit is meant to use, on images with detail in every direction
// (a flat image looks the same through any filter).
#include "Runtime/Textures/RasterImage.h"
#include "Runtime/Textures/StbImageResizeImplementation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace ImageResampleTestsDetail
{
struct ReferenceLayout
{
    stbir_datatype type;
    int channels;
    int alphaChannel;
};

// Per format: 8-bit channels for the byte formats, floats for the float formats; 1, 3 or 4
// channels; the alpha channel where the format keeps it.
ReferenceLayout ReferenceLayoutOf(TextureFormat format)
{
    switch (format)
    {
        case kTexFormatAlpha8: return {STBIR_TYPE_UINT8, 1, STBIR_ALPHA_CHANNEL_NONE};
        case kTexFormatRGB24:
        case kTexFormatBGR24: return {STBIR_TYPE_UINT8, 3, STBIR_ALPHA_CHANNEL_NONE};
        case kTexFormatRGBA32:
        case kTexFormatBGRA32: return {STBIR_TYPE_UINT8, 4, 3};
        case kTexFormatARGB32: return {STBIR_TYPE_UINT8, 4, 0};
        case kTexFormatRGBFloat: return {STBIR_TYPE_FLOAT, 3, STBIR_ALPHA_CHANNEL_NONE};
        case kTexFormatARGBFloat: return {STBIR_TYPE_FLOAT, 4, 0};
        case kTexFormatRGBAFloat: return {STBIR_TYPE_FLOAT, 4, 3};
        default: ADD_FAILURE() << "no layout for format " << format; return {STBIR_TYPE_UINT8, 4, 3};
    }
}

// Mitchell on an axis that shrinks, the cubic B-spline on one that grows or keeps its size.
stbir_filter FilterFor(int from, int to)
{
    return to < from ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
}

void FillWithDetail(RasterImage& image, unsigned seed)
{
    std::mt19937 random(seed);
    const bool floats = image.GetFormat() == kTexFormatRGBAFloat || image.GetFormat() == kTexFormatRGBFloat ||
                        image.GetFormat() == kTexFormatARGBFloat;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        UInt8* row = image.GetRow(y);
        if (floats)
        {
            float* values = reinterpret_cast<float*>(row);
            for (int i = 0; i < image.GetRowBytes() / 4; ++i)
                values[i] = float(random() % 1000) / 999.0F;
        }
        else
        {
            for (int i = 0; i < image.GetRowBytes(); ++i)
                row[i] = UInt8(random());
        }
    }
}
} // namespace ImageResampleTestsDetail

TEST(ImageResample, HighQualityBlitsMatchTheLibraryWithTheChosenFiltersEdgesAndColourSpaces)
{
    using namespace ImageResampleTestsDetail;
    struct Case
    {
        TextureFormat format;
        int fromWidth, fromHeight, toWidth, toHeight;
        bool sRGB;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, 7, 5, 3, 2, false},    // shrinks both ways
        {kTexFormatRGBA32, 5, 4, 11, 9, true},    // grows both ways, in sRGB
        {kTexFormatARGB32, 8, 3, 4, 7, false},    // alpha first; shrinks across, grows down
        {kTexFormatBGRA32, 6, 6, 13, 2, true},    // grows across, shrinks down
        {kTexFormatRGB24, 6, 6, 6, 3, true},      // keeps its width
        {kTexFormatBGR24, 9, 4, 2, 4, false},     // keeps its height
        {kTexFormatAlpha8, 9, 9, 4, 5, false},    // one plain channel
        {kTexFormatRGBAFloat, 4, 4, 9, 2, false}, // floats
        {kTexFormatARGBFloat, 5, 7, 3, 8, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << ", " << c.fromWidth << "x" << c.fromHeight << " to "
                                        << c.toWidth << "x" << c.toHeight << (c.sRGB ? ", sRGB" : ""));
        RasterImage source(c.fromWidth, c.fromHeight, c.format);
        FillWithDetail(source, unsigned(c.format * 31 + c.toWidth));
        RasterImage blitted(c.toWidth, c.toHeight, c.format);
        BlitImage(blitted, source, c.sRGB, kBlitHighQuality);

        RasterImage expected(c.toWidth, c.toHeight, c.format);
        const ReferenceLayout layout = ReferenceLayoutOf(c.format);
        ASSERT_TRUE(stbir_resize(source.GetPixels(), c.fromWidth, c.fromHeight, source.GetRowBytes(),
                                 expected.GetPixels(), c.toWidth, c.toHeight, expected.GetRowBytes(), layout.type,
                                 layout.channels, layout.alphaChannel, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                 FilterFor(c.fromWidth, c.toWidth), FilterFor(c.fromHeight, c.toHeight),
                                 c.sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr));
        const size_t bytes = size_t(expected.GetRowBytes()) * size_t(c.toHeight);
        EXPECT_EQ(0, std::memcmp(expected.GetPixels(), blitted.GetPixels(), bytes));

        // The detail matters: the library's default filters would have given another image.
        RasterImage byDefault(c.toWidth, c.toHeight, c.format);
        stbir_resize(source.GetPixels(), c.fromWidth, c.fromHeight, source.GetRowBytes(), byDefault.GetPixels(),
                     c.toWidth, c.toHeight, byDefault.GetRowBytes(), layout.type, layout.channels, layout.alphaChannel,
                     0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT,
                     c.sRGB ? STBIR_COLORSPACE_SRGB : STBIR_COLORSPACE_LINEAR, nullptr);
        if (c.toWidth > c.fromWidth || c.toHeight > c.fromHeight)
        {
            EXPECT_NE(0, std::memcmp(byDefault.GetPixels(), blitted.GetPixels(), bytes));
        }
    }
}
