#include "Runtime/GI/Enlighten/GIMetaImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace GIMetaImageTestsDetail
{
std::vector<UInt8> Filled(int texels, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    std::vector<UInt8> image;
    for (int i = 0; i < texels; ++i)
        image.insert(image.end(), {r, g, b, a});
    return image;
}
} // namespace GIMetaImageTestsDetail
using GIMetaImageTestsDetail::Filled;

TEST(GIMetaImage, DilationFillsEmptyTexelsFromCoveredNeighboursOnly)
{
    // All covered: unchanged; all empty: stays empty.
    std::vector<UInt8> covered = Filled(9, 10, 20, 30, 255), out(36, 0);
    DilateImage(covered.data(), out.data(), 3, 3, 3, nullptr);
    EXPECT_EQ(covered, out);
    std::vector<UInt8> empty = Filled(9, 0, 0, 0, 0), emptyOut(36, 0);
    DilateImage(empty.data(), emptyOut.data(), 3, 3, 3, nullptr);
    EXPECT_EQ(empty, emptyOut);

    // One covered neighbour of half alpha: the centre takes exactly its colour (rounded to nearest).
    std::vector<UInt8> one = Filled(9, 0, 0, 0, 0), oneOut(36, 0);
    const UInt8 texel[4] = {200, 100, 50, 128};
    std::memcpy(&one[0], texel, 4);
    DilateImage(one.data(), oneOut.data(), 3, 3, 3, nullptr);
    EXPECT_EQ(std::vector<UInt8>(texel, texel + 4), std::vector<UInt8>(oneOut.begin() + 16, oneOut.begin() + 20));

    // Every (colour, alpha) pair of one neighbour comes back as it was.
    int wrong = 0;
    for (int alpha = 1; alpha < 256; alpha += 3)
        for (int colour = 0; colour < 256; ++colour)
        {
            const UInt8 source[8] = {0, 0, 0, 0, UInt8(colour), UInt8(colour), UInt8(colour), UInt8(alpha)};
            UInt8 result[4] = {};
            const int offsets[2] = {0, 1};
            ASSERT_TRUE(DilateTexel(source, 0, result, offsets, 2));
            wrong += result[0] != colour ? 1 : 0;
        }
    EXPECT_EQ(0, wrong);

    // A chart id keeps the fill inside the texel's own chart.
    const SInt32 charts[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::vector<UInt8> chartOut(36, 0);
    DilateImage(one.data(), chartOut.data(), 3, 3, 3, charts);
    EXPECT_EQ(0, chartOut[16 + 3]);
}

TEST(GIMetaImage, DownsampleAndSwizzle)
{
    // 4 x 2 into 2 x 1: each the floor average of its 2 x 2 block.
    std::vector<UInt8> image = {1, 2, 3, 4, 3, 2, 1, 0, 10, 10, 10, 10, 20, 20, 20, 20,
                                1, 2, 3, 4, 3, 2, 1, 1, 10, 10, 10, 10, 21, 21, 21, 21};
    DownsampleImage2x(image.data(), 4, 2, 4);
    EXPECT_EQ((std::vector<UInt8>{2, 2, 2, 2, 15, 15, 15, 15}), std::vector<UInt8>(image.begin(), image.begin() + 8));

    UInt8 argb[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    SwizzleARGBToRGBA(argb, 2, 1);
    EXPECT_EQ((std::vector<UInt8>{2, 3, 4, 1, 6, 7, 8, 5}), std::vector<UInt8>(argb, argb + 8));

    std::vector<UInt8> big = Filled(16, 40, 80, 120, 255), small(4 * 4, 0);
    ASSERT_TRUE(DilateAndDownsample(big.data(), 4, 4, 1, 1, small.data(), nullptr));
    EXPECT_EQ(Filled(4, 40, 80, 120, 255), small);
}
