/*
 * Checks the conversion tables at the borders of their exponent ranges, then whole conversions
 * through FloatToHalf, including signed zero, infinity and NaN.
 */
#include "Runtime/Core/Math/HalfFloat.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

TEST(HalfFloat, TableEntriesByExponentByte)
{
    InitHalfConversionTables();
    ASSERT_EQ(1, g_HalfConversionTables.initialized.load());
    struct Entry
    {
        int exponentByte;
        UInt16 base;
        UInt8 shift;
    };
    // The neighbouring bytes 102 and 103, 112 and 113, 142 and 143, 254 and 255 sit on both sides
    // of each change of range. Byte 127, the exponent of 1.0, gives (0 + 15) * 1024 = 15360, which
    // is 0x3C00.
    const Entry entries[] = {
        {0, 0, 24},       {102, 0, 24},     {103, 1, 23},      {112, 512, 14},    {113, 1024, 13},
        {127, 15360, 13}, {142, 30720, 13}, {143, 0x7C00, 24}, {254, 0x7C00, 24}, {255, 0x7C00, 13},
    };
    for (const Entry& e : entries)
    {
        SCOPED_TRACE(e.exponentByte);
        EXPECT_EQ(e.base, g_HalfConversionTables.base[e.exponentByte]);
        EXPECT_EQ(e.shift, g_HalfConversionTables.shift[e.exponentByte]);
    }
}

TEST(HalfFloat, ConversionTruncates)
{
    struct Case
    {
        float value;
        UInt16 half;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {0.0F, 0x0000},
        {-0.0F, 0x8000},
        {1.0F, 0x3C00},
        {-2.0F, 0xC000},
        {0.5F, 0x3800},
        {65504.0F, 0x7BFF},              // largest half
        {65536.0F, 0x7C00},              // beyond the range: infinity
        {1.0F + 1.0F / 1024.0F, 0x3C01}, // one half step
        {1.0F + 1.0F / 2048.0F, 0x3C00}, // half a step is dropped, not rounded
        {std::ldexp(1.0F, -14), 0x0400}, // smallest normal half
        {std::ldexp(1.0F, -24), 0x0001}, // smallest subnormal half
        {std::ldexp(1.0F, -25), 0x0000}, // below it: zero
        {inf, 0x7C00},
        {-inf, 0xFC00},
        {std::numeric_limits<float>::quiet_NaN(), 0x7E00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.half, FloatToHalf(c.value)) << c.value;

    // A NaN with only low payload bits stays a NaN.
    const UInt16 nan = FloatToHalf(std::bit_cast<float>(0x7F800001U));
    // The mantissa is 1, and 1 >> 13 is 0, so the tables alone would give 0x7C00, which is
    // infinity. The exponent bits must be all set and at least one mantissa bit must remain.
    EXPECT_EQ(0x7C00, nan & 0x7C00);
    EXPECT_NE(0, nan & 0x03FF);
}
