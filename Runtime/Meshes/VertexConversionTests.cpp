/*
 * Checks the scalar conversions against tables of exact results, then whole channels through
 * CopyVertexChannels on blocks of one or two vertices. The channel tests write known bytes into a
 * source, copy into a second layout and compare the destination's raw bytes or floats. The last
 * test mixes a refused channel with a supported one to show that they do not affect each other.
 */
#include "Runtime/Meshes/VertexConversion.h"

#include "Runtime/Meshes/VertexData.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace VertexConversionTestsDetail
{
// Single-channel vertex data of one vertex holding the given bytes.
struct OneChannel
{
    VertexData data;

    // All channels are assigned to the first stream and just one is present, so its components
    // start at the beginning of the block. A non-null bytes must point to at least GetVertexSize
    // bytes, as that many are read.
    OneChannel(int channel, UInt8 format, UInt8 dimension, const void* bytes = nullptr)
    {
        const UInt32 single[kMaxVertexStreams] = {0xFF, 0, 0, 0};
        ChannelFormat formats[kShaderChannelCount] = {};
        formats[channel] = ChannelFormat{format, dimension};
        // A fatal ASSERT returns from the function, which a constructor does not allow, so this is
        // an EXPECT.
        EXPECT_TRUE(data.Resize(1, ChannelMaskBit(channel), 0, single, formats));
        if (bytes != nullptr)
            std::memcpy(data.GetDataPtr(), bytes, data.GetVertexSize());
    }
};

float Float(const UInt8* p)
{
    float value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}
}

TEST(VertexConversion, ComponentConversionsRoundInSinglePrecision)
{
    struct Case
    {
        float value;
        int color;
        int signedByte;
    };
    // The values sit around the rounding and clamping edges. As signed bytes, -0.003 scales to
    // -0.381 and rounds to 0, while -0.004 scales to -0.508 and rounds to -1.
    const Case cases[] = {
        {0.5F, 128, 64},  {0.25F, 64, 32},  {1.0F, 255, 127},
        {1.5F, 255, 127}, {2.0F, 255, 127}, {-0.2F, 0, -25},
        {-0.5F, 0, -64},  {-0.25F, 0, -32}, {-1.0F, 0, -127},
        {-3.0F, 0, -127}, {-0.003F, 0, 0},  {-0.004F, 0, -1},
        {0.0F, 0, 0},     {-0.0F, 0, 0},    {std::numeric_limits<float>::quiet_NaN(), 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.color, VertexFloatToColorByte(c.value)) << c.value;
        EXPECT_EQ(c.signedByte, VertexFloatToSignedByte(c.value)) << c.value;
    }

    struct HalfCase
    {
        UInt16 half;
        float value;
    };
    // Covers both ends of each range: 0x03FF is the largest denormal and 0x7BFF the largest finite
    // half, where exponent 30 and a full mantissa give 65504.
    const HalfCase halves[] = {
        {0x3C00, 1.0F},
        {0xC000, -2.0F},
        {0x0001, std::ldexp(1.0F, -24)}, // the smallest denormal becomes a normal float
        {0x03FF, std::ldexp(1023.0F, -24)},
        {0x7BFF, 65504.0F},
        {0x7C00, std::numeric_limits<float>::infinity()},
    };
    for (const HalfCase& h : halves)
        EXPECT_EQ(h.value, VertexHalfToFloat(h.half)) << std::hex << h.half;
    // Negative zero equals positive zero, so the comparison below would not notice a lost sign.
    // NaN equals nothing and needs its own check too.
    EXPECT_TRUE(std::signbit(VertexHalfToFloat(0x8000)));
    EXPECT_EQ(0.0F, VertexHalfToFloat(0x8000));
    EXPECT_TRUE(std::isnan(VertexHalfToFloat(0x7E00)));
}

TEST(VertexConversion, ChannelsWidenNarrowAndConvert)
{
    using namespace VertexConversionTestsDetail;
    struct Case
    {
        const char* what;
        int channel;
        UInt8 fromFormat, fromDimension;
        // Halves are stored low byte first, so 0, 0x3C is 0x3C00, or 1. Float cases leave this
        // empty and take their source from the floats array instead.
        UInt8 bytes[16];
        UInt8 toFormat, toDimension;
        float expected[4];
    };
    const float one = 1.0F, two = 2.0F, three = 3.0F, four = 4.0F;
    UInt8 floats[16];
    std::memcpy(floats, &one, 4);
    std::memcpy(floats + 4, &two, 4);
    std::memcpy(floats + 8, &three, 4);
    std::memcpy(floats + 12, &four, 4);
    const Case cases[] = {
        // Half positions widened to four floats get w = 1; float positions widened by a copy get 0.
        {"half position",
         kShaderChannelVertex,
         kChannelFormatFloat16,
         3,
         {0, 0x3C, 0, 0x40, 0, 0x42},
         kChannelFormatFloat,
         4,
         {1, 2, 3, 1}},
        {"float position", kShaderChannelVertex, kChannelFormatFloat, 3, {}, kChannelFormatFloat, 4, {1, 2, 3, 0}},
        {"float normal", kShaderChannelNormal, kChannelFormatFloat, 3, {}, kChannelFormatFloat, 4, {1, 2, 3, 0}},
        {"narrowed", kShaderChannelTexCoord0, kChannelFormatFloat, 4, {}, kChannelFormatFloat, 2, {1, 2}},
        {"colour bytes",
         kShaderChannelColor,
         kChannelFormatColor,
         4,
         {255, 0, 51, 255},
         kChannelFormatFloat,
         4,
         {1, 0, 0.2F, 1}},
        {"signed bytes",
         kShaderChannelNormal,
         kChannelFormatByte,
         3,
         {0x81, 0, 127},
         kChannelFormatFloat,
         3,
         {-127 * 0.007874016F, 0, 127 * 0.007874016F}},
    };
    for (const Case& c : cases)
    {
        const bool useFloats = c.fromFormat == kChannelFormatFloat;
        OneChannel from(c.channel, c.fromFormat, c.fromDimension, useFloats ? floats : c.bytes);
        OneChannel to(c.channel, c.toFormat, c.toDimension);
        // The fill value proves that zeros found afterwards were written by the copy and were not
        // there before.
        std::memset(to.data.GetDataPtr(), 0xAB, to.data.GetVertexSize());
        CopyVertexChannels(1, ChannelMaskBit(c.channel), from.data, to.data);
        for (int k = 0; k < c.toDimension; ++k)
            EXPECT_EQ(c.expected[k], Float(to.data.GetDataPtr() + 4 * k)) << c.what << " component " << k;
    }

    // Floats into colour bytes: alpha of a three-float colour is 0, not opaque.
    const float rgb[3] = {0.5F, 1.5F, -0.2F};
    OneChannel colors(kShaderChannelColor, kChannelFormatFloat, 3, rgb);
    OneChannel bytes(kShaderChannelColor, kChannelFormatColor, 4);
    CopyVertexChannels(1, ChannelMaskBit(kShaderChannelColor), colors.data, bytes.data);
    // 0.5 gives 127.5 + 0.5 = 128, 1.5 is clamped to 255 and -0.2 to 0.
    const UInt8 expectedBytes[4] = {128, 255, 0, 0};
    EXPECT_EQ(0, std::memcmp(expectedBytes, bytes.data.GetDataPtr(), 4));
}

TEST(VertexConversion, AnUnsupportedPairIsReportedAndTheOtherChannelsStillConvert)
{
    LogCapture log;
    // Position as floats to halves (not converted) and colour as floats to bytes (converted).
    const UInt32 single[kMaxVertexStreams] = {0xFF, 0, 0, 0};
    // A source vertex takes 12 bytes of position and 16 of colour, 28 in all; a destination vertex
    // takes 8 bytes of halves and 4 of colour. The mask 0x05 used below selects these two
    // channels.
    ChannelFormat fromFormats[kShaderChannelCount] = {};
    fromFormats[kShaderChannelVertex] = ChannelFormat{kChannelFormatFloat, 3};
    fromFormats[kShaderChannelColor] = ChannelFormat{kChannelFormatFloat, 4};
    ChannelFormat toFormats[kShaderChannelCount] = {};
    toFormats[kShaderChannelVertex] = ChannelFormat{kChannelFormatFloat16, 4};
    toFormats[kShaderChannelColor] = ChannelFormat{kChannelFormatColor, 4};
    VertexData from, to;
    // Fatal checks, because the lines below write through the data pointer.
    ASSERT_TRUE(from.Resize(2, 0x05, 0, single, fromFormats));
    ASSERT_TRUE(to.Resize(2, 0x05, 0, single, toFormats));
    const float vertex[7] = {1, 2, 3, 1, 1, 1, 1};
    std::memcpy(from.GetDataPtr(), vertex, sizeof(vertex));
    std::memcpy(from.GetDataPtr() + 28, vertex, sizeof(vertex));

    // Announced once: the error comes once for the channel, not per vertex.
    log.ExpectError("Unsupported conversion of vertex formats");
    CopyVertexChannels(2, 0x05, from, to);
    for (int v = 0; v < 2; ++v)
    {
        const UInt8* out = to.GetDataPtr() + v * to.GetVertexSize();
        // The first 8 bytes are the four halves, which must still hold the zeros they had before
        // the copy. The next 4 are the colour, where each 1.0 became 255.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(0, out[i]) << "the position stays as it was";
        for (int i = 8; i < 12; ++i)
            EXPECT_EQ(255, out[i]);
    }
}
