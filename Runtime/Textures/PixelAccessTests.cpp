/*
 * Checks single-texel reads and writes, wrapping, bilinear sampling, rectangle reads and HDR
 * decode vectors against small images built in memory. Expected values are worked out by hand from
 * the byte layouts, so a changed channel order, rounding rule or fallback shows up as a wrong
 * number. Compressed cases use flat ETC2 blocks, in which a texel's colour tells which block it
 * was read from. Failure cases register the expected log text with a LogCapture before making the
 * call, then check the fallback colour, the false result or the untouched destination.
 */
#include "Runtime/Textures/PixelAccess.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Logged when a single-texel or bilinear read meets a format it can't read. Writes and rectangle
// reads log different texts, which their tests spell out.
const char* const kReadMessage =
    "Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8 or one of float formats";

// The tolerance is absolute and applies to each channel. The default is far below one 8-bit step
// (1/255, about 0.0039), so being off by a single byte value still fails.
void ExpectColour(const ColorRGBAf& expected, const ColorRGBAf& actual, float tolerance = 1e-6F)
{
    EXPECT_NEAR(expected.r, actual.r, tolerance);
    EXPECT_NEAR(expected.g, actual.g, tolerance);
    EXPECT_NEAR(expected.b, actual.b, tolerance);
    EXPECT_NEAR(expected.a, actual.a, tolerance);
}

// An ETC2 block of one colour: differential mode, 5-bit channels, table 0, every index 0 (+2).
void AppendFlatETCBlock(std::vector<UInt8>& out, int r, int g, int b)
{
    // The channels sit in the top five bits of the first three bytes, with their 3-bit deltas left
    // at zero, so both halves of the block share one colour. Bit 33 selects differential mode. A
    // channel value of 8 widens to (8 << 3) | (8 >> 2) = 66 and the +2 modifier makes it 68; 0
    // becomes 2, and 31 becomes 257, clamped to 255.
    const UInt64 word = (UInt64(r) << 59) | (UInt64(g) << 51) | (UInt64(b) << 43) | (UInt64(1) << 33);
    // ETC blocks are stored most significant byte first, so the word is written out from the top,
    // whatever the byte order of the host.
    for (int i = 7; i >= 0; --i)
        out.push_back(UInt8(word >> (8 * i)));
}
}

TEST(PixelAccess, WrapsOrClampsCoordinates)
{
    // Each texel holds ten times its index, so the value read back names the texel that was
    // chosen.
    std::vector<UInt8> row = {0, 10, 20, 30, 40, 50, 60, 70};
    auto read = [&](int x, bool clamp) {
        return GetPixelInImage(row.data(), 8, 1, kTexFormatAlpha8, clamp, x, 0).a * 255.0F;
    };
    // Repeating must give a non-negative index: -1 becomes 7, where the % operator alone would
    // leave -1. The -2147483647 case is 7 short of a multiple of 8 below zero, which lands on
    // texel 1.
    EXPECT_FLOAT_EQ(70, read(-1, false));
    EXPECT_FLOAT_EQ(0, read(-1, true));
    EXPECT_FLOAT_EQ(70, read(8, true));
    EXPECT_FLOAT_EQ(0, read(8, false));
    EXPECT_FLOAT_EQ(0, read(-8, false));
    EXPECT_FLOAT_EQ(10, read(-2147483647, false)); // far away, no overflow
    // An axis without texels gives 0 rather than dividing by zero.
    EXPECT_EQ(0, WrapOrClampCoordinate(5, 0, false));
}

TEST(PixelAccess, ReadsEveryFormat)
{
    // Alpha8 reads as white with the stored alpha, 128 / 255 = 0.50196.
    const UInt8 alpha8[] = {0x80};
    ExpectColour(ColorRGBAf(1, 1, 1, 0.5019608F), ReadPixelFloat(alpha8, kTexFormatAlpha8));
    EXPECT_EQ(Color32(255, 255, 255, 0x80), ReadPixel32(alpha8, kTexFormatAlpha8));

    // One set of bytes is read under three formats, so only the channel order differs. BGR24 uses
    // the first three bytes and reports an alpha of 255.
    const UInt8 argb[] = {1, 2, 3, 4};
    EXPECT_EQ(Color32(2, 3, 4, 1), ReadPixel32(argb, kTexFormatARGB32));
    EXPECT_EQ(Color32(3, 2, 1, 4), ReadPixel32(argb, kTexFormatBGRA32));
    EXPECT_EQ(Color32(3, 2, 1, 255), ReadPixel32(argb, kTexFormatBGR24));

    // The low byte comes first: the word is 0xF81F. Full 5-bit fields must widen to exactly 255,
    // not 248.
    const UInt8 rgb565[] = {0x1F, 0xF8}; // R 31, G 0, B 31
    EXPECT_EQ(Color32(255, 0, 255, 255), ReadPixel32(rgb565, kTexFormatRGB565));
    ExpectColour(ColorRGBAf(1, 0, 1, 1), ReadPixelFloat(rgb565, kTexFormatRGB565));

    // The word is 0xF821. A 4-bit value v widens to v x 17, hence 8 to 136, 2 to 34 and 1 to 17.
    const UInt8 rgba4444[] = {0x21, 0xF8}; // R 15, G 8, B 2, A 1
    EXPECT_EQ(Color32(255, 136, 34, 17), ReadPixel32(rgba4444, kTexFormatRGBA4444));
    ExpectColour(ColorRGBAf(1.0F, 8 * 0.06666667F, 2 * 0.06666667F, 0.06666667F),
                 ReadPixelFloat(rgba4444, kTexFormatRGBA4444));

    // These are the halves 0.5 and -2.0. The float read keeps the negative value, while the 32-bit
    // read clamps it to 0 and rounds 127.5 up to 128. The absent blue and alpha read as 1.
    const UInt16 halves[] = {0x3800, 0xC000};
    ExpectColour(ColorRGBAf(0.5F, -2.0F, 1, 1),
                 ReadPixelFloat(reinterpret_cast<const UInt8*>(halves), kTexFormatRGHalf));
    EXPECT_EQ(Color32(128, 0, 255, 255), ReadPixel32(reinterpret_cast<const UInt8*>(halves), kTexFormatRGHalf));
    const float floats[] = {0.25F, 2.0F, -1.0F};
    ExpectColour(ColorRGBAf(0.25F, 2.0F, -1.0F, 1),
                 ReadPixelFloat(reinterpret_cast<const UInt8*>(floats), kTexFormatRGBFloat));
    // The same floats read as RFloat yield only the first one; the other channels fall back to 1
    // instead of picking up the neighbouring values.
    ExpectColour(ColorRGBAf(0.25F, 1, 1, 1), ReadPixelFloat(reinterpret_cast<const UInt8*>(floats), kTexFormatRFloat));

    LogCapture log;
    log.ExpectError(kReadMessage);
    ExpectColour(ColorRGBAf(1, 1, 1, 1), ReadPixelFloat(argb, kTexFormatYUY2));
}

TEST(PixelAccess, WritesEveryFormat)
{
    struct Case
    {
        TextureFormat format;
        std::vector<UInt8> expected;
    };
    // One half falls between two steps at every depth used here, and the upper one is expected:
    // 127.5 gives 128, 7.5 gives 8, 15.5 gives 16 and 31.5 gives 32.
    const ColorRGBAf half(0.5F, 0.5F, 0.5F, 0.5F);
    const Case cases[] = {
        {kTexFormatRGBA4444, {0x88, 0x88}}, {kTexFormatARGB4444, {0x88, 0x88}},
        {kTexFormatRGB565, {0x10, 0x84}}, // R 16, G 32, B 16
        {kTexFormatAlpha8, {128}},          {kTexFormatBGR24, {128, 128, 128}},
    };
    for (const Case& c : cases)
    {
        // The 0xEE filler makes a byte that was not written differ from the expected ones.
        std::vector<UInt8> out(c.expected.size(), 0xEE);
        WritePixelFloat(out.data(), half, c.format);
        EXPECT_EQ(c.expected, out) << c.format;
    }

    // Channels clamp to [0, 1]; NaN writes 0.
    UInt8 rgba[4];
    // 0.2 x 255 = 51, which is 0x33.
    WritePixelFloat(rgba, ColorRGBAf(-1.0F, 2.0F, NAN, 0.2F), kTexFormatRGBA32);
    EXPECT_EQ(0, std::memcmp(rgba, "\x00\xFF\x00\x33", 4));
    WritePixel32(rgba, Color32(1, 2, 3, 4), kTexFormatABGR32);
    EXPECT_EQ(0, std::memcmp(rgba, "\x04\x03\x02\x01", 4));

    // Float formats round-trip; halves truncate their mantissa and do not clamp.
    float argb[4];
    WritePixelFloat(reinterpret_cast<UInt8*>(argb), ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F), kTexFormatARGBFloat);
    ExpectColour(ColorRGBAf(0.25F, 0.5F, 0.75F, 1.0F),
                 ReadPixelFloat(reinterpret_cast<UInt8*>(argb), kTexFormatARGBFloat));
    UInt16 halves[4];
    // 3.0 is 1.5 x 2, giving 0x4200. For -0.1 = -1.6 / 16 the mantissa is 0.6 x 1024 = 614.4, cut
    // to 614 (0x266). 1.0019 has a mantissa of 1.95, which rounding would have turned into 0x3C02.
    WritePixelFloat(reinterpret_cast<UInt8*>(halves), ColorRGBAf(3.0F, -0.1F, 1.0019F, 1.0F), kTexFormatRGBAHalf);
    EXPECT_EQ(0x4200, halves[0]);
    EXPECT_EQ(0xAE66, halves[1]);
    EXPECT_EQ(0x3C01, halves[2]); // 1.0019 truncates to 1 + 1/1024

    LogCapture log;
    log.ExpectError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
    UInt8 untouched[2] = {7, 7};
    WritePixelFloat(untouched, half, kTexFormatYUY2);
    EXPECT_EQ(7, untouched[0]);
}

TEST(PixelAccess, SetPixelWrapsIntoTheView)
{
    // Four texels by two at four bytes each, so a row is the 16 bytes given to the view.
    std::vector<UInt8> pixels(4 * 2 * 4, 0);
    const RasterView view(4, 2, 16, kTexFormatRGBA32, pixels.data());
    // Repeating maps x = -1 to 3 and y = 3 to 1 in a height of 2. The clamped write below goes to
    // x = 3, y = 0.
    SetPixelInImage(view, -1, 3, false, ColorRGBAf(1, 0, 0, 1));
    EXPECT_EQ(0, std::memcmp(&pixels[(1 * 4 + 3) * 4], "\xFF\x00\x00\xFF", 4));
    SetPixelInImage(view, 100, -5, true, ColorRGBAf(0, 1, 0, 1));
    EXPECT_EQ(0, std::memcmp(&pixels[3 * 4], "\x00\xFF\x00\xFF", 4));
}

TEST(PixelAccess, BilinearSampling)
{
    const UInt8 pair[] = {0, 200};
    auto sample = [&](float u, bool clamp) {
        return GetPixelBilinearInImage(pair, 2, 1, kTexFormatAlpha8, clamp, u, 0.0F).a * 255.0F;
    };
    EXPECT_NEAR(200, sample(0.5F, true), 1e-3F);   // exactly texel 1
    EXPECT_NEAR(100, sample(0.25F, true), 1e-3F);  // halfway between 0 and 1
    // 0.75 x 2 = 1.5 lies halfway between texel 1 and texel 2. Repeating takes texel 0 as the
    // second one and averages 200 with 0; clamping takes texel 1 twice.
    EXPECT_NEAR(100, sample(0.75F, false), 1e-3F); // texel 1 and the wrapped texel 0
    EXPECT_NEAR(200, sample(0.75F, true), 1e-3F);
    EXPECT_NEAR(200, sample(-0.5F, false), 1e-3F); // texel -1 repeats as texel 1
    // NaN samples texel 0, and a coordinate far beyond the int range still clamps to the last
    // texel.
    EXPECT_NEAR(0, sample(NAN, false), 1e-3F);
    EXPECT_NEAR(0, sample(1.0e30F, true) - 200, 1e-3F);

    // Compressed data decodes the blocks it needs, inside or across the edge.
    std::vector<UInt8> blocks;
    AppendFlatETCBlock(blocks, 0, 0, 0);
    AppendFlatETCBlock(blocks, 31, 31, 31);
    // u = 0.5 is texel 4, the first column of the second block, so no part of the dark block may
    // be mixed in.
    const ColorRGBAf inside = GetPixelBilinearInImage(blocks.data(), 8, 4, kTexFormatETC2_RGB, true, 0.5F, 0.5F);
    EXPECT_NEAR(1.0F, inside.r, 1e-6F);
    // 0.4375 x 8 = 3.5 mixes texel 3 of the first block (2) with texel 4 of the second (255).
    const ColorRGBAf across = GetPixelBilinearInImage(blocks.data(), 8, 4, kTexFormatETC2_RGB, false, 0.4375F, 0.0F);
    EXPECT_NEAR((2.0F + 255.0F) / 2 / 255, across.r, 1e-6F);
    // 0.9375 x 8 = 7.5 mixes texel 7 with the wrapped texel 0, and v = 3.6 wraps from row 3 to row
    // 0 as well. Both rows have the same colours, so only the horizontal mix affects the result.
    const ColorRGBAf wrapped = GetPixelBilinearInImage(blocks.data(), 8, 4, kTexFormatETC2_RGB, false, 0.9375F, 0.9F);
    EXPECT_NEAR((2.0F + 255.0F) / 2 / 255, wrapped.g, 1e-6F);

    LogCapture log;
    log.ExpectError(kReadMessage);
    ExpectColour(ColorRGBAf(1, 1, 1, 1), GetPixelBilinearInImage(blocks.data(), 4, 4, kTexFormatDXT1, true, 0, 0));
}

TEST(PixelAccess, CompressedTexels)
{
    // 8 x 8 ETC2 image: four blocks of different colours.
    std::vector<UInt8> blocks;
    AppendFlatETCBlock(blocks, 0, 0, 0);
    AppendFlatETCBlock(blocks, 8, 0, 0);
    AppendFlatETCBlock(blocks, 0, 8, 0);
    AppendFlatETCBlock(blocks, 0, 0, 8);
    // Blocks are stored row by row, so (5, 6) falls into the fourth one. Below, x = -1 repeats to
    // 7, in the second block.
    ExpectColour(ColorRGBAf(2 / 255.0F, 2 / 255.0F, 68 / 255.0F, 1),
                 GetPixelInImage(blocks.data(), 8, 8, kTexFormatETC2_RGB, false, 5, 6));
    ExpectColour(ColorRGBAf(68 / 255.0F, 2 / 255.0F, 2 / 255.0F, 1),
                 GetPixelInImage(blocks.data(), 8, 8, kTexFormatETC2_RGB, false, -1, 0));

    // A rectangle across all four blocks.
    Color32 texels[4];
    // The rectangle starts at the last texel of the first block, so each of its four texels comes
    // from a different block, and the output order must be row by row.
    ASSERT_TRUE(GetPixels32InImage(blocks.data(), 8, 8, kTexFormatETC2_RGB, 3, 3, 2, 2, texels));
    EXPECT_EQ(Color32(2, 2, 2, 255), texels[0]);
    EXPECT_EQ(Color32(68, 2, 2, 255), texels[1]);
    EXPECT_EQ(Color32(2, 68, 2, 255), texels[2]);
    EXPECT_EQ(Color32(2, 2, 68, 255), texels[3]);

    // PVRTC only as a whole image.
    std::vector<UInt8> pvrtc(32, 0);
    ColorRGBAf whole[16];
    EXPECT_TRUE(GetPixelsInImage(pvrtc.data(), 4, 4, kTexFormatPVRTC_RGBA4, 0, 0, 4, 4, whole));
    LogCapture log;
    log.ExpectError("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                    "RGBAHalf or one of supported compressed formats.");
    EXPECT_FALSE(GetPixelsInImage(pvrtc.data(), 4, 4, kTexFormatPVRTC_RGBA4, 0, 0, 2, 2, whole));
    log.ExpectError(kReadMessage);
    ExpectColour(ColorRGBAf(1, 1, 1, 1), GetPixelInImage(blocks.data(), 8, 8, kTexFormatDXT5, false, 0, 0));
}

TEST(PixelAccess, RectangleReads)
{
    struct Case
    {
        int x, y, w, h;
        const char* message;
    };
    // The cases fix the order of the checks: size first, then the far edges, then negative
    // origins. (-1, 1) with height 4 therefore reports 1 + 4 > 4 and not -1 < 0. The last case
    // needs a sum wider than int, as 2147483647 + 1 would overflow.
    const Case cases[] = {
        {0, 0, 0, 1, "Width and height must be positive"},
        {0, 0, 1, -1, "Width and height must be positive"},
        {-1, 0, 1, 1, "Texture rectangle is out of bounds (-1 < 0)"},
        {-1, 1, 1, 4, "Texture rectangle is out of bounds (1 + 4 > 4)"},
        {3, -2, 2, 1, "Texture rectangle is out of bounds (3 + 2 > 4)"},
        {0, -2, 1, 1, "Texture rectangle is out of bounds (-2 < 0)"},
        {2147483647, 0, 1, 1, "Texture rectangle is out of bounds (2147483647 + 1 > 4)"},
    };
    std::vector<UInt8> pixels(4 * 4 * 4, 0);
    ColorRGBAf out[64];
    for (const Case& c : cases)
    {
        // A new capture for each case ties one message to one call.
        LogCapture log;
        log.ExpectError(c.message);
        EXPECT_FALSE(GetPixelsInImage(pixels.data(), 4, 4, kTexFormatRGBA32, c.x, c.y, c.w, c.h, out));
    }

    // RGBAFloat is copied as stored; RGBAHalf converts.
    const float floats[8] = {2.0F, -1.0F, 0.5F, 0.25F, 0, 0, 0, 0};
    ColorRGBAf two[2];
    ASSERT_TRUE(GetPixelsInImage(reinterpret_cast<const UInt8*>(floats), 2, 1, kTexFormatRGBAFloat, 0, 0, 2, 1, two));
    ExpectColour(ColorRGBAf(2.0F, -1.0F, 0.5F, 0.25F), two[0]);
    Color32 clamped[1];
    ASSERT_TRUE(
        GetPixels32InImage(reinterpret_cast<const UInt8*>(floats), 2, 1, kTexFormatRGBAFloat, 0, 0, 1, 1, clamped));
    // The 32-bit read clamps 2.0 and -1.0 to 255 and 0, and rounds 127.5 to 128 and 63.75 to 64.
    EXPECT_EQ(Color32(255, 0, 128, 64), clamped[0]);

    LogCapture log;
    log.ExpectError("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, "
                    "RGBAHalf or one of supported compressed formats.");
    // Rectangle reads accept fewer formats than single texels: ReadPixel32 handles BGR24, yet this
    // call must fail.
    EXPECT_FALSE(GetPixelsInImage(pixels.data(), 4, 4, kTexFormatBGR24, 0, 0, 1, 1, out));
}

TEST(PixelAccess, HDRDecodeVectors)
{
    struct Case
    {
        int mode;
        bool linear;
        Vector4f expected;
    };
    // The larger linear multipliers are powers of the gamma ones: 2^2.2 = 4.5948 and 5^2.2 =
    // 34.493. The loop compares x, y and z.
    const Case cases[] = {
        {1, false, Vector4f(2.0F, 0.01F, 0, 0)},    {7, true, Vector4f(4.5947938F, 0.01F, 0, 0)},
        {5, false, Vector4f(5.0F, 1.0F, 0, 0)},     {2, true, Vector4f(34.493244F, 2.2F, 0, 0)},
        {4, true, Vector4f(2.0F, 0.01F, -1.0F, 0)}, {0, true, Vector4f(1.0F, 0.01F, 0, 0)},
    };
    for (const Case& c : cases)
    {
        const Vector4f v = ComputeHDRDecodeVector(c.mode, c.linear);
        EXPECT_FLOAT_EQ(c.expected.x, v.x) << c.mode;
        EXPECT_FLOAT_EQ(c.expected.y, v.y) << c.mode;
        EXPECT_FLOAT_EQ(c.expected.z, v.z) << c.mode;
    }
    // In linear mode the intensity goes through the sRGB curve first, so 0.5 becomes 0.21404. The
    // 0.04 case below lies on the straight part of that curve, hence the division by 12.92.
    EXPECT_NEAR(0.21404114F, ComputeHDRDecodeVectorScaled(0, true, 0.5F).x, 1e-6F);
    EXPECT_FLOAT_EQ(0.5F, ComputeHDRDecodeVectorScaled(0, false, 0.5F).x);
    // Mode 1 takes the intensity unconverted even in linear mode: 2 x 0.5 = 1.
    EXPECT_FLOAT_EQ(1.0F, ComputeHDRDecodeVectorScaled(1, true, 0.5F).x);
    EXPECT_NEAR(std::pow(2.0F, 2.2F), ComputeHDRDecodeVectorScaled(7, true, 1.0F).x, 1e-5F);
    EXPECT_NEAR(34.493244F * 0.04F / 12.92F, ComputeHDRDecodeVectorScaled(5, true, 0.04F).x, 1e-6F);
    EXPECT_FLOAT_EQ(2.5F, ComputeHDRDecodeVectorScaled(2, false, 0.5F).x);
    // Intensity must not scale the offset, and in the next case mode 9 ignores it and keeps a
    // multiplier of 1.
    EXPECT_FLOAT_EQ(-1.0F, ComputeHDRDecodeVectorScaled(4, false, 3.0F).z);
    EXPECT_FLOAT_EQ(1.0F, ComputeHDRDecodeVectorScaled(9, true, 3.0F).x);
}
