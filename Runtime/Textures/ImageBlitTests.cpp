/*
 * Checks the blit modes, view and image operations, mip generation and half-float tables against
 * small images whose results can be worked out by hand. Most cases build a source and a
 * destination, run one operation and compare raw bytes. Destinations that must stay untouched are
 * pre-filled with a marker such as 0xAB, and expected errors are caught by a LogCapture that lives
 * just around the call. TestImage supplies tightly packed pixels with a view over them, while
 * RasterImage is used where its own storage or the high-quality path is under test.
 */
#include "Runtime/Textures/HalfTables.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// A tightly packed image in a byte vector, for fixtures written by hand.
struct TestImage
{
    // Without bytes the image starts zeroed. The row pitch is exactly width times pixel size, so
    // expected vectors contain no padding.
    TestImage(int w, int h, TextureFormat f, std::vector<UInt8> bytes = {})
        : pixels(bytes.empty() ? std::vector<UInt8>(size_t(w) * h * GetBytesPerPixel(f), 0) : std::move(bytes)),
          view(w, h, w * GetBytesPerPixel(f), f, pixels.data())
    {
    }

    // Gives the values' in-memory bytes, so 16-bit and float pixels can be written as numbers and
    // still be compared with `pixels`.
    template<typename T>
    static std::vector<UInt8> Bytes(const std::vector<T>& values)
    {
        std::vector<UInt8> bytes(values.size() * sizeof(T));
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    }

    // Declared before `view`, because members are initialised in declaration order and the view
    // takes this vector's data pointer.
    std::vector<UInt8> pixels;
    RasterView view;
};
}

TEST(ImageBlit, ConvertsBetweenFormats)
{
    struct Case
    {
        const char* name;
        TextureFormat from;
        std::vector<UInt8> source;
        TextureFormat to;
        std::vector<UInt8> expected;
    };
    const float half = 0.5F, above = 1.5F, below = -2.0F;
    // One float as pixel bytes, for the single-channel cases.
    auto floatBytes = [](float f) { return TestImage::Bytes(std::vector<float>{f}); };
    // Packed pixels are written low byte first. {0x00, 0x8F} is 0x8F00, so alpha 8 widens to 136
    // and red 15 to 255. RGBA4444 0xF800 has green 8, widened to 136 and cut to 34 of 63, which
    // gives 0xFC40 in RGB565. Floats are clamped when stored as bytes, and 0.5 rounds up to 128;
    // channels missing from a float source read as 1.
    const Case cases[] = {
        {"RGB565 white", kTexFormatRGB565, {0xFF, 0xFF}, kTexFormatRGB24, {255, 255, 255}},
        {"ARGB4444", kTexFormatARGB4444, {0x00, 0x8F}, kTexFormatARGB32, {136, 255, 0, 0}},
        {"RFloat 0.5", kTexFormatRFloat, floatBytes(half), kTexFormatRGBA32, {128, 255, 255, 255}},
        {"RFloat above 1", kTexFormatRFloat, floatBytes(above), kTexFormatRGBA32, {255, 255, 255, 255}},
        {"RFloat below 0", kTexFormatRFloat, floatBytes(below), kTexFormatRGBA32, {0, 255, 255, 255}},
        {"Alpha8 is black", kTexFormatAlpha8, {0x40}, kTexFormatARGB32, {0x40, 0, 0, 0}},
        {"to Alpha8 keeps alpha", kTexFormatRGBA32, {1, 2, 3, 0x90}, kTexFormatAlpha8, {0x90}},
        {"missing alpha is opaque", kTexFormatRGB24, {10, 20, 30}, kTexFormatRGBA4444, {0x1F, 0x01}},
        {"RGB565 widens", kTexFormatRGB565, {0x1F, 0x08}, kTexFormatBGRA32, {0xFF, 0x00, 0x08, 0xFF}},
        {"BGR24 to ABGR32", kTexFormatBGR24, {1, 2, 3}, kTexFormatABGR32, {255, 1, 2, 3}},
        {"RGBA4444 to RGB565", kTexFormatRGBA4444, {0x00, 0xF8}, kTexFormatRGB565, {0x40, 0xFC}},
        {"ARGB32 to RGBAHalf",
         kTexFormatARGB32,
         {255, 0, 51, 255},
         kTexFormatRGBAHalf,
         TestImage::Bytes(std::vector<UInt16>{0x0000, 0x3266, 0x3C00, 0x3C00})},
        {"RGHalf to ARGBFloat", kTexFormatRGHalf, TestImage::Bytes(std::vector<UInt16>{0x3800, 0xC000}),
         kTexFormatARGBFloat, TestImage::Bytes(std::vector<float>{1.0F, 0.5F, -2.0F, 1.0F})},
        {"ARGBFloat to RGB24",
         kTexFormatARGBFloat,
         TestImage::Bytes(std::vector<float>{0.0F, 1.0F, 0.2F, -1.0F}),
         kTexFormatRGB24,
         {255, 51, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestImage source(1, 1, c.from, c.source);
        TestImage destination(1, 1, c.to);
        // Equal sizes and copy mode leave format conversion as the sole work.
        BlitImage(destination.view, source.view, false, kBlitCopy);
        EXPECT_EQ(c.expected, destination.pixels);
    }
}

TEST(ImageBlit, CopyWithoutScalingTakesTheOverlappingCorner)
{
    TestImage source(3, 2, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6});
    TestImage destination(2, 3, kTexFormatAlpha8, {9, 9, 9, 9, 9, 9});
    BlitImage(destination.view, source.view, false, kBlitCopy);
    // The overlap is 2 x 2: the third source column is dropped and the third destination row keeps
    // its 9s.
    EXPECT_EQ((std::vector<UInt8>{1, 2, 4, 5, 9, 9}), destination.pixels);

    // Converting does the same.
    TestImage wide(2, 3, kTexFormatRGB24);
    BlitImage(wide.view, source.view, false, kBlitCopy);
    // Rows are 6 bytes wide, so index 15 is the start of the second pixel in row 2.
    EXPECT_EQ(0, wide.pixels[15]); // row 2 untouched
}

TEST(ImageBlit, PointAndBilinearHalving)
{
    // Point sampling 4 -> 2 takes source pixels 1 and 3.
    TestImage row(4, 1, kTexFormatAlpha8, {10, 20, 30, 40});
    TestImage half(2, 1, kTexFormatAlpha8);
    // The step is 2.0 and the start 1.0, so the samples land on 1 and 3.
    BlitImage(half.view, row.view, false, kBlitPointSample);
    EXPECT_EQ((std::vector<UInt8>{20, 40}), half.pixels);

    // Bilinear 4 x 4 -> 2 x 2 averages each 2 x 2 quad, in every work format.
    std::vector<UInt8> rgba(64);
    // The largest value is 48 + 192 + 3 = 243, so no channel wraps.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            for (int c = 0; c < 4; ++c)
                rgba[(y * 4 + x) * 4 + c] = UInt8(16 * x + 64 * y + c);
    TestImage source(4, 4, kTexFormatRGBA32, rgba);
    TestImage quads(2, 2, kTexFormatRGBA32);
    BlitImage(quads.view, source.view, false, kBlitBilinear);
    // Stepping right adds 16 and stepping down adds 64, so a quad's mean is its first pixel plus 8
    // plus 32. The first red quad is 0, 16, 64, 80 with mean 40. Every halving is exact, so
    // truncation in the weights doesn't show.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(UInt8(16 * (2 * x) + 8 + 64 * (2 * y) + 32 + c), quads.pixels[(y * 2 + x) * 4 + c]);

    // Growing lines up the first pixels.
    TestImage grown(4, 4, kTexFormatRGBA32);
    BlitImage(grown.view, quads.view, false, kBlitBilinear);
    // The first sample sits at position 0 with zero weights, so the corner pixel comes through
    // unchanged.
    EXPECT_EQ(0, std::memcmp(grown.pixels.data(), quads.pixels.data(), 4));

    // 16-bit formats filter each channel in its own field: the means of 0 and full fields.
    struct Packed
    {
        TextureFormat format;
        UInt16 mean;
    };
    // Truncated halves of the full fields: 15 gives 7, 31 gives 15 and 63 gives 31. A carry
    // between neighbouring fields would alter these patterns.
    for (const Packed& p : {Packed{kTexFormatARGB4444, 0x7777}, Packed{kTexFormatRGBA4444, 0x7777},
                            Packed{kTexFormatRGB565, UInt16((15 << 11) | (31 << 5) | 15)}})
    {
        TestImage pair(2, 1, p.format, TestImage::Bytes(std::vector<UInt16>{0x0000, 0xFFFF}));
        TestImage one(1, 1, p.format);
        BlitImage(one.view, pair.view, false, kBlitBilinear);
        EXPECT_EQ(TestImage::Bytes(std::vector<UInt16>{p.mean}), one.pixels) << p.format;
    }

    // Scaling with conversion: RGB24 source, Alpha8 destination (opaque).
    TestImage rgb(2, 2, kTexFormatRGB24);
    TestImage alpha(1, 1, kTexFormatAlpha8);
    BlitImage(alpha.view, rgb.view, false, kBlitBilinear);
    EXPECT_EQ(255, alpha.pixels[0]);
}

// The resampler checks formats before it writes, so each refusal must log its message and leave
// the marker bytes in place.
TEST(ImageBlit, UnsupportedFloatScalingLeavesTheDestination)
{
    // Both sides have the same format and pass the first check; 8 bytes per pixel then fails the
    // second.
    TestImage source(2, 2, kTexFormatRGBAHalf);
    TestImage destination(1, 1, kTexFormatRGBAHalf, std::vector<UInt8>(8, 0xAB));
    {
        LogCapture log;
        log.ExpectError("Bilinear floating-point blitter is only supported for RGBA float formats");
        BlitImage(destination.view, source.view, false, kBlitBilinear);
    }
    EXPECT_EQ(std::vector<UInt8>(8, 0xAB), destination.pixels);

    // Both formats have 16 bytes per pixel but order their channels differently, so the format
    // check refuses them.
    TestImage floats(2, 2, kTexFormatRGBAFloat);
    TestImage argb(1, 1, kTexFormatARGBFloat, std::vector<UInt8>(16, 0xAB));
    {
        LogCapture log;
        log.ExpectError("Bilinear floating-point blitter is not supported for different pixel formats");
        // Point sampling is requested, yet the bilinear message is expected, since resizing float
        // images has a single path.
        BlitImage(argb.view, floats.view, false, kBlitPointSample);
    }
    EXPECT_EQ(std::vector<UInt8>(16, 0xAB), argb.pixels);

    // Half source, byte destination: the refused resample leaves the destination unchanged too.
    TestImage bytes(1, 1, kTexFormatRGBA32, std::vector<UInt8>(4, 0xAB));
    {
        LogCapture log;
        log.ExpectError("Bilinear floating-point blitter is only supported for RGBA float formats");
        // Here the resample targets a temporary half image; its failure must also stop the
        // conversion into the destination.
        BlitImage(bytes.view, source.view, false, kBlitBilinear);
    }
    EXPECT_EQ(std::vector<UInt8>(4, 0xAB), bytes.pixels);
}

TEST(ImageBlit, FloatScalingOfRGBAFloat)
{
    TestImage source(2, 1, kTexFormatRGBAFloat,
                     TestImage::Bytes(std::vector<float>{0.0F, 1.0F, 2.0F, 3.0F, 1.0F, 3.0F, 6.0F, 5.0F}));
    TestImage destination(1, 1, kTexFormatRGBAFloat);
    BlitImage(destination.view, source.view, false, kBlitBilinear);
    // The sample lies midway between the two pixels, so each channel is a plain mean: (0 + 1) / 2,
    // (1 + 3) / 2, (2 + 6) / 2, (3 + 5) / 2. These are exact in float and can be compared
    // bytewise.
    EXPECT_EQ(TestImage::Bytes(std::vector<float>{0.5F, 2.0F, 4.0F, 4.0F}), destination.pixels);

    // A byte source scaled into RGBAFloat goes through a float image of the source's size.
    TestImage bytes(2, 1, kTexFormatRGBA32, {0, 0, 0, 0, 255, 255, 255, 255});
    // The bytes become 0.0 and 1.0 before filtering, so the mean is 0.5 rather than a rounded
    // byte.
    BlitImage(destination.view, bytes.view, false, kBlitBilinear);
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(0.5F, reinterpret_cast<const float*>(destination.pixels.data())[c], 1e-6F);
}

TEST(ImageBlit, HighQualityResampling)
{
    // A flat image stays flat through every resampling format, shrinking and growing.
    struct Case
    {
        TextureFormat from, to;
    };
    const Case cases[] = {
        {kTexFormatRGBA32, kTexFormatRGBA32},   {kTexFormatARGB32, kTexFormatRGB24},
        {kTexFormatRGB565, kTexFormatRGB565},   {kTexFormatRGBA4444, kTexFormatARGB32},
        {kTexFormatBGRA32, kTexFormatARGB4444}, {kTexFormatAlpha8, kTexFormatRGBA32},
    };
    for (const Case& c : cases)
    {
        // From 6 pixels, 3 shrinks and 9 grows, which exercises both filters.
        for (int size : {3, 9})
        {
            SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " at " << size);
            RasterImage source(6, 6, c.from);
            RasterImage one(1, 1, c.from);
            RasterView::Clear(source, ColorRGBA32(255, 255, 255, 255), kClearColorAndAlpha);
            RasterView::Clear(one, ColorRGBA32(255, 255, 255, 255), kClearColorAndAlpha);
            RasterImage expected(1, 1, c.to);
            // The expected pixel comes from a plain 1 x 1 conversion, so the test needs no table
            // of what white looks like in each format.
            BlitImage(expected, one, false, kBlitCopy);
            RasterImage destination(size, size, c.to);
            // The sRGB flag is on; white must survive because full intensity maps to itself in
            // both directions of the curve.
            BlitImage(destination, source, true, kBlitHighQuality);
            const int bpp = GetBytesPerPixel(c.to);
            for (int i = 0; i < size * size; ++i)
                ASSERT_EQ(0, std::memcmp(destination.GetPixels() + i * bpp, expected.GetPixels(), bpp)) << i;
        }
    }
    RasterImage floats(6, 6, kTexFormatRGBAFloat);
    for (int i = 0; i < 36 * 4; ++i)
        reinterpret_cast<float*>(floats.GetPixels())[i] = 0.6F;
    RasterImage grownFloats(9, 9, kTexFormatRGBAFloat);
    BlitImage(grownFloats, floats, false, kBlitHighQuality);
    // The filter weights are summed in float, so a small tolerance replaces the byte comparison.
    for (int i = 0; i < 81 * 4; ++i)
        ASSERT_NEAR(0.6F, reinterpret_cast<const float*>(grownFloats.GetPixels())[i], 1e-5F);

    // Alpha8 is resampled as a plain single channel (never an alpha index outside the pixel), and
    // its coverage values are not gamma-decoded even for an sRGB blit.
    RasterImage coverage(4, 4, kTexFormatAlpha8);
    // A mid value is used because gamma decoding would disturb 128, while 0 and 255 would hide it.
    RasterView::Clear(coverage, ColorRGBA32(0, 0, 0, 128), kClearAlpha);
    RasterImage smaller(2, 2, kTexFormatAlpha8);
    BlitImage(smaller, coverage, true, kBlitHighQuality);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(128, smaller.GetPixels()[i]);

    // Formats the resampler has no layout for are left alone.
    RasterImage halves(2, 2, kTexFormatRHalf);
    RasterImage out(1, 1, kTexFormatRHalf);
    // A marker rather than zero, since the zeroed source could otherwise look like a successful
    // resample.
    std::memset(out.GetPixels(), 0xAB, 2);
    BlitImage(out, halves, false, kBlitHighQuality);
    EXPECT_EQ(0xAB, out.GetPixels()[0]);
}

TEST(ImageBlit, ClearFlipAndSubViews)
{
    TestImage rgb565(2, 2, kTexFormatRGB565);
    RasterView::Clear(rgb565.view, ColorRGBA32(255, 0, 0, 0), kClearColor);
    // Red fills the top five bits: 31 << 11 = 0xF800.
    EXPECT_EQ(TestImage::Bytes(std::vector<UInt16>(4, 0xF800)), rgb565.pixels);

    // Only the alpha field changes with mask 2.
    TestImage argb(1, 1, kTexFormatARGB4444, TestImage::Bytes(std::vector<UInt16>{0x1234}));
    RasterView::Clear(argb.view, ColorRGBA32(255, 255, 255, 0xA0), kClearAlpha);
    // 0xA0 shrinks to the nibble 0xA, which replaces the top nibble; the 234 below it stays.
    EXPECT_EQ(TestImage::Bytes(std::vector<UInt16>{0xA234}), argb.pixels);

    TestImage floats(1, 1, kTexFormatRGBAFloat, std::vector<UInt8>(16, 7));
    {
        LogCapture log;
        log.ExpectError("Clearing float images not supported in player");
        RasterView::Clear(floats.view, ColorRGBA32(0, 0, 0, 0), kClearColorAndAlpha);
    }
    EXPECT_EQ(std::vector<UInt8>(16, 7), floats.pixels);

    TestImage odd(2, 3, kTexFormatAlpha8, {1, 2, 3, 4, 5, 6});
    RasterView::FlipVertically(odd.view);
    // With three rows the outer two swap and the middle one stays where it is.
    EXPECT_EQ((std::vector<UInt8>{5, 6, 3, 4, 1, 2}), odd.pixels);

    TestImage grid(4, 4, kTexFormatAlpha8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // The requested 10 x 10 is cut to what remains from column 1 and row 2, which is 3 x 2. Its
    // first pixel is 2 * 4 + 1 = 9.
    const RasterView inner = RasterView::MakeSubView(grid.view, 1, 2, 10, 10);
    EXPECT_EQ(3, inner.GetWidth());
    EXPECT_EQ(2, inner.GetHeight());
    EXPECT_EQ(9, inner.GetPixels()[0]);
    // A negative origin moves to 0 without shortening the size.
    const RasterView corner = RasterView::MakeSubView(grid.view, -1, -1, 2, 2);
    EXPECT_EQ(2, corner.GetWidth());
    EXPECT_EQ(0, corner.GetPixels()[0]);
    // Column 5 lies beyond the width of 4, so nothing remains.
    EXPECT_TRUE(RasterView::MakeSubView(grid.view, 5, 0, 2, 2).IsEmpty());

    // BlitAt clips the source to the destination on every side.
    TestImage stamp(2, 2, kTexFormatRGB24, {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4});
    TestImage canvas(3, 2, kTexFormatAlpha8, {9, 9, 9, 9, 9, 9});
    // At (-1, 1) only the stamp's top right pixel lands on the canvas, at column 0 of row 1, which
    // is index 3. It stores 255 because RGB24 converts to opaque alpha.
    RasterView::BlitAt(canvas.view, -1, 1, stamp.view);
    EXPECT_EQ((std::vector<UInt8>{9, 9, 9, 255, 9, 9}), canvas.pixels);
    // At (2, 0) just the stamp's left column fits, filling indices 2 and 5; index 3 still holds
    // the earlier result.
    RasterView::BlitAt(canvas.view, 2, 0, stamp.view);
    EXPECT_EQ((std::vector<UInt8>{9, 9, 255, 255, 9, 255}), canvas.pixels);
}

TEST(ImageBlit, ViewsOfUnusableFormatsAreEmpty)
{
    UInt8 bytes[64] = {};
    for (TextureFormat f :
         std::initializer_list<TextureFormat>{kTexFormatDXT1, kTexFormatR16, kTexFormatETC2_RGB, kTexFormatNone, 5000})
        EXPECT_TRUE(RasterView(2, 2, 8, f, bytes).IsEmpty()) << f;
    EXPECT_TRUE(RasterView(0, 2, 8, kTexFormatRGBA32, bytes).IsEmpty());
    // A valid view as a control, so the checks above can't pass merely because every view is
    // empty.
    EXPECT_FALSE(RasterView(2, 2, 8, kTexFormatABGR32, bytes).IsEmpty());
    RasterImage invalid(4, 4, kTexFormatDXT5);
    EXPECT_TRUE(invalid.IsEmpty());
    // A row that would not fit an int gives an image without pixels, not a wrapped-around size.
    RasterImage huge(0x7FFFFFFF / 8, 2, kTexFormatRGBAFloat);
    EXPECT_TRUE(huge.IsEmpty());
}

TEST(ImageBlit, ReformatCopyAndResample)
{
    RasterImage image(4, 4, kTexFormatRGBA32);
    UInt8* block = image.GetPixels();
    // 16 bytes fit in the 64 already held, so the pointer must not change.
    image.Reformat(2, 2, kTexFormatRGBA32, false); // smaller: kept
    EXPECT_EQ(block, image.GetPixels());
    image.Reformat(8, 8, kTexFormatRGBA32, false); // larger: replaced
    EXPECT_EQ(8, image.GetWidth());
    EXPECT_EQ(32, image.GetRowBytes());
    image.Reformat(4, 4, kTexFormatDXT1, false); // no block for a compressed format
    EXPECT_TRUE(image.IsEmpty());

    TestImage source(2, 1, kTexFormatRGB24, {1, 2, 3, 4, 5, 6});
    // The image is empty at this point, so the copy also shows that it can take on a new size and
    // format after a refused one.
    image.CopyFrom(source.view, true);
    EXPECT_EQ(kTexFormatRGB24, image.GetFormat());
    EXPECT_EQ(0, std::memcmp(image.GetPixels(), source.pixels.data(), 6));

    image.Resample(1, 1, kTexFormatARGB32, kBlitPointSample);
    EXPECT_EQ(1, image.GetWidth());
    EXPECT_EQ(4, image.GetRowBytes());
    // Going from 2 pixels to 1, point sampling picks pixel 1, which is 4, 5, 6; ARGB32 puts the
    // opaque alpha in front.
    EXPECT_EQ(0, std::memcmp(image.GetPixels(), "\xFF\x04\x05\x06", 4));
}

TEST(ImageBlit, GenerateMipLevels)
{
    // 4 x 2 Alpha8: level 1 is 2 x 1 (2 x 2 means), level 2 is 1 x 1.
    std::vector<UInt8> chain = {0, 2, 4, 6, 10, 12, 14, 16, 0, 0, 0};
    GenerateMipLevels(chain.data(), 4, 2, 1, kTexFormatAlpha8);
    EXPECT_EQ((std::vector<UInt8>{0, 2, 4, 6, 10, 12, 14, 16, 6, 10, 8}), chain);

    // A 2 x 2 x 2 volume: level 1 averages the two slices' means.
    std::vector<UInt8> volume = {0, 0, 0, 0, 100, 100, 100, 100, 0};
    GenerateMipLevels(volume.data(), 2, 2, 2, kTexFormatAlpha8);
    // The slices average 0 and 100, so reading just one of them would not give 50.
    EXPECT_EQ(50, volume[8]);

    // Float volumes average values, not bytes.
    std::vector<float> floats(2 * 2 * 2 * 4 + 4, 0.0F);
    for (int i = 16; i < 32; ++i)
        floats[i] = 2.0F;
    GenerateMipLevels(reinterpret_cast<UInt8*>(floats.data()), 2, 2, 2, kTexFormatRGBAFloat);
    for (int i = 32; i < 36; ++i)
        EXPECT_EQ(1.0F, floats[i]);
}

TEST(HalfTables, ConvertExactlyAndRound)
{
    EXPECT_EQ(1.0F, HalfToFloatExact(0x3C00));
    EXPECT_EQ(-2.0F, HalfToFloatExact(0xC000));
    EXPECT_EQ(5.9604645e-08F, HalfToFloatExact(0x0001)); // denormal
    // The table keeps the sign of negative zero, while the rounding conversion below turns it into
    // +0.
    EXPECT_TRUE(std::signbit(HalfToFloatExact(0x8000)));
    EXPECT_TRUE(std::isinf(HalfToFloatExact(0x7C00)));
    EXPECT_TRUE(std::isnan(HalfToFloatExact(0x7E00)));

    struct Case
    {
        float value;
        UInt16 half;
    };
    // 65520 lies half a step above the largest finite half, 65504, so the rounding carry runs into
    // the exponent and gives infinity, 0x7C00. The values 0x0001 and 0x0400 are the smallest
    // denormal and the smallest normal half.
    const Case cases[] = {
        {0.0F, 0x0000},           {-0.0F, 0x0000},          {1.0F, 0x3C00},      {-2.0F, 0xC000},
        {1.00048828125F, 0x3C01}, // exactly half a step above 1: rounds up
        {65504.0F, 0x7BFF},       {65520.0F, 0x7C00},       {1.0e10F, 0x7C00},   {5.9604645e-08F, 0x0001},
        {1.0e-10F, 0x0000},       {6.1035156e-05F, 0x0400}, {-INFINITY, 0xFC00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalfRounded(c.value)) << c.value;
    // NaN has many encodings, so the test asks for a full exponent and a non-zero mantissa instead
    // of one exact value.
    EXPECT_EQ(0x7C00, FloatToHalfRounded(NAN) & 0x7C00);
    EXPECT_NE(0, FloatToHalfRounded(NAN) & 0x03FF);

    // Every half survives the round trip.
    for (UInt32 h = 0; h < 0x7C00; ++h)
        ASSERT_EQ(h, FloatToHalfRounded(HalfToFloatExact(UInt16(h)))) << h;
}
