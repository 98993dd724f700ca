/*
 * Pins the format arithmetic to worked numbers and checks two pixel helpers from RasterImage.h on
 * small buffers. The size, level and predicate tests compare plain return values, including those
 * for numbers that name no format. The helper tests prefill the destination with a marker or known
 * pixels, so a byte that was wrongly written or wrongly left alone shows up in the comparison.
 * Each test builds its own data, so their order doesn't matter.
 */
#include "Runtime/Textures/RasterImage.h"
#include "Runtime/Textures/TextureFormat.h"

#include <gtest/gtest.h>

#include <vector>

TEST(TextureFormat, ImageByteSizes)
{
    struct Case
    {
        int width, height;
        TextureFormat format;
        size_t bytes;
    };
    // The rows cover each size formula at its floor and above it. 5 x 5 DXT5 needs 2 x 2 blocks of
    // 16 bytes, 64 in all; 32 x 16 PVRTC_RGB2 is past both floors, so it is 64 bits * 16 rows / 8
    // = 128 bytes. Empty sizes and formats without a pixel size must give 0.
    const Case cases[] = {
        {1, 1, kTexFormatDXT1, 8},
        {5, 5, kTexFormatDXT5, 64},
        {1, 1, kTexFormatPVRTC_RGB2, 32},
        {8, 8, kTexFormatPVRTC_RGBA4, 32},
        {32, 16, kTexFormatPVRTC_RGB2, 128},
        {1, 1, kTexFormatETC_RGB4, 8},
        // Stored per pixel, not per whole block: 6 x 6 ETC2 is 18 bytes though its blocks take 32.
        {6, 6, kTexFormatETC2_RGB, 18},
        {6, 6, kTexFormatETC2_RGBA8, 36},
        {6, 6, kTexFormatASTC_RGB_5x5, 64},
        {7, 7, kTexFormatASTC_RGBA_5x5, 64},
        {13, 1, kTexFormatASTC_RGB_12x12, 32},
        {0, 5, kTexFormatRGBA32, 0},
        {-3, 5, kTexFormatRGBA32, 0},
        {3, 2, kTexFormatRGB24, 18},
        {4, 4, kTexFormatRGBAHalf, 128},
        {3, 3, kTexFormatYUY2, 18},
        {2, 2, kTexFormatABGR32, 16},
        {2, 2, kTexFormatRGBFloat, 48},
        {4, 4, kTexFormatCrunchDXT1, 0},
        {4, 4, kTexFormatCrunchDXT5, 0},
        {4, 4, kTexFormatUnsized22, 0},
        {4, 4, kTexFormatUnsized60, 0},
        {4, 4, kTexFormatUnsized61, 0},
        {4, 4, 62, 0},
        {4, 4, -1, 0},
    };
    for (const Case& c : cases)
    {
        // The loop shares one expectation line, so the trace is what tells which row failed.
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
        EXPECT_EQ(c.bytes, ComputeImageByteSize(c.width, c.height, c.format));
    }
}

TEST(TextureFormat, MipChainsAndLevelCounts)
{
    // 4 x 4, 2 x 2 and 1 x 1 at 4 bytes each pixel: 64 + 16 + 4 = 84.
    EXPECT_EQ(84u, SumMipChainBytes(4, 4, kTexFormatRGBA32, 3));
    EXPECT_EQ(28u, SumMipChainBytes(4, 1, kTexFormatRGBA32, 3)); // never below 1 x 1
    EXPECT_EQ(0u, SumMipChainBytes(4, 4, kTexFormatRGBA32, 0));
    EXPECT_EQ(4u * 40, SumMipChainBytes(1, 1, kTexFormatRGBA32, 40)); // shifts stop at 31
    EXPECT_EQ(84u, ComputeMipChainByteSize(4, 4, kTexFormatRGBA32));

    // The count follows the highest set bit, so 256 and 257 both give 9 levels, and depth counts
    // as much as the other edges: 32 gives 6.
    EXPECT_EQ(9, ComputeMipLevelCount(257, 1, 1));
    EXPECT_EQ(9, ComputeMipLevelCount(256, 16, 1));
    EXPECT_EQ(1, ComputeMipLevelCount(1, 1, 1));
    EXPECT_EQ(6, ComputeMipLevelCount(1, 1, 32));
    EXPECT_EQ(0, ComputeMipLevelCount(0, 0, 0));
    EXPECT_EQ(0, ComputeMipLevelCount(-4, -4, -4));
}

TEST(TextureFormat, Predicates)
{
    for (TextureFormat f : {23, 24, 25, 26, 27, 28, 29, 37, 38, 39, 40, 62, 1000, 0, -1})
        EXPECT_FALSE(IsValidTextureFormat(f)) << f;
    // Samples the ends of the three valid ranges together with 9; the list above holds the numbers
    // around and between them.
    for (TextureFormat f : {1, 9, 22, 30, 36, 41, 61})
        EXPECT_TRUE(IsValidTextureFormat(f)) << f;

    EXPECT_TRUE(IsCompressedTextureFormat(kTexFormatCrunchDXT1));
    EXPECT_FALSE(IsCompressedTextureFormat(kTexFormatUnsized60));
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatASTC_RGBA_12x12));
    EXPECT_FALSE(HasAlphaTextureFormat(kTexFormatASTC_RGB_12x12));
    EXPECT_TRUE(HasAlphaTextureFormat(kTexFormatR16));
    EXPECT_TRUE(IsFloatTextureFormat(kTexFormatRGBFloat));
    EXPECT_FALSE(IsFloatTextureFormat(kTexFormatRHalf));

    EXPECT_EQ(16, GetTextureFormatBlockSize(kTexFormatPVRTC_RGBA2));
    EXPECT_EQ(8, GetTextureFormatBlockSize(kTexFormatPVRTC_RGB4));
    EXPECT_EQ(4, GetTextureFormatBlockDimension(kTexFormatEAC_RG));
    // ASTC answers 1 here even for 4 x 4 blocks; its real edge comes from GetCompressedBlockEdge,
    // checked below.
    EXPECT_EQ(1, GetTextureFormatBlockDimension(kTexFormatASTC_RGB_4x4));
    EXPECT_EQ(8, GetCompressedBlockBytes(kTexFormatEAC_R_SIGNED));
    EXPECT_EQ(16, GetCompressedBlockBytes(kTexFormatETC2_RGBA8));
    EXPECT_EQ(10, GetCompressedBlockEdge(kTexFormatASTC_RGBA_10x10));
    EXPECT_EQ(4, GetCompressedBlockEdge(kTexFormatETC2_RGB));

    EXPECT_EQ(12, GetBytesPerPixel(kTexFormatRGBFloat));
    EXPECT_EQ(4, GetBytesPerPixel(kTexFormatABGR32));
    EXPECT_EQ(0, GetBytesPerPixel(kTexFormatDXT1));
    EXPECT_EQ(0, GetBytesPerPixelIfUncompressed(kTexFormatCrunchDXT5));
    EXPECT_EQ(2, GetBytesPerPixelIfUncompressed(kTexFormatR16));
}

TEST(TextureFormat, DescriptorsPlaceChannels)
{
    const FormatDescriptor& argb4444 = GetFormatDescriptor(kTexFormatARGB4444);
    // Four bits at shift 12 give 15 << 12 = 0xF000; red sits one nibble lower.
    EXPECT_EQ(0xF000u, argb4444.alpha.mask);
    EXPECT_EQ(0x0F00u, argb4444.red.mask);
    const FormatDescriptor& rgb565 = GetFormatDescriptor(kTexFormatRGB565);
    EXPECT_EQ(0x07E0u, rgb565.green.mask);
    EXPECT_EQ(0u, rgb565.alpha.bits);
    const FormatDescriptor& argbFloat = GetFormatDescriptor(kTexFormatARGBFloat);
    EXPECT_EQ(kFormatKindFloat, argbFloat.kind);
    // In float formats the shift is an element index and the mask 1 << index: alpha is element 0
    // and blue element 3, so its mask is 8.
    EXPECT_EQ(0u, argbFloat.alpha.shift);
    EXPECT_EQ(8u, argbFloat.blue.mask);
    // Numbers without a layout of their own answer with RGBA32's.
    for (TextureFormat f : std::initializer_list<TextureFormat>{kTexFormatRGBA32, kTexFormatDXT1, 5000})
    {
        const FormatDescriptor& d = GetFormatDescriptor(f);
        EXPECT_EQ(4, d.bytesPerPixel);
        EXPECT_EQ(0xFF000000u, d.alpha.mask);
        EXPECT_EQ(0x000000FFu, d.red.mask);
    }
}

TEST(TextureFormat, CopyCompressedBlocksPadded)
{
    std::vector<UInt8> block(8);
    for (int i = 0; i < 8; ++i)
        block[i] = UInt8(i + 1);
    std::vector<UInt8> padded(32, 0xEE);
    // A 4 x 4 DXT1 image is one 8-byte block and the 8 x 8 destination holds 2 x 2 of them. The
    // block must land first and the other 24 bytes turn to zero, with no 0xEE left.
    CopyCompressedBlocksPadded(kTexFormatDXT1, block.data(), 4, 4, padded.data(), 8, 8, true);
    std::vector<UInt8> expected(32, 0);
    std::copy(block.begin(), block.end(), expected.begin());
    EXPECT_EQ(expected, padded);

    // Without zero fill the blocks outside the source keep what they held.
    std::vector<UInt8> kept(32, 0xEE);
    CopyCompressedBlocksPadded(kTexFormatDXT1, block.data(), 4, 4, kept.data(), 8, 8, false);
    EXPECT_EQ(0xEE, kept[8]);
    EXPECT_EQ(1, kept[0]);

    // ASTC 5x5: a 10 x 5 source (two blocks) into 15 x 10 (three by two).
    std::vector<UInt8> astc(32);
    for (int i = 0; i < 32; ++i)
        astc[i] = UInt8(100 + i);
    std::vector<UInt8> out(6 * 16, 0xEE);
    // The destination has three blocks per row and the source two, so the 32 source bytes fill the
    // start of the first row. The third block and the whole second row, 64 bytes, are zeroed.
    CopyCompressedBlocksPadded(kTexFormatASTC_RGB_5x5, astc.data(), 10, 5, out.data(), 15, 10, true);
    EXPECT_EQ(std::vector<UInt8>(astc.begin(), astc.end()), std::vector<UInt8>(out.begin(), out.begin() + 32));
    EXPECT_EQ(std::vector<UInt8>(64, 0), std::vector<UInt8>(out.begin() + 32, out.end()));

    // A source larger than the destination is cut, never written past the destination's end.
    std::vector<UInt8> big(4 * 8, 7);
    std::vector<UInt8> small(8, 0);
    // Only one of the four source blocks fits; small is exactly that one block long.
    CopyCompressedBlocksPadded(kTexFormatDXT1, big.data(), 8, 8, small.data(), 4, 4, true);
    EXPECT_EQ(std::vector<UInt8>(8, 7), small);

    // A source whose stored bytes end inside its blocks (a 6 x 6 ETC level holds 18 bytes): the
    // whole blocks it has are copied and nothing past its bytes is read.
    std::vector<UInt8> etc(18);
    for (int i = 0; i < 18; ++i)
        etc[i] = UInt8(50 + i);
    std::vector<UInt8> etcPadded(32, 0xEE);
    // 18 bytes hold two whole 8-byte blocks, so bytes 16 and 17 are dropped. The two blocks fill
    // the destination's first row and its second row stays zero.
    CopyCompressedBlocksPadded(kTexFormatETC2_RGB, etc.data(), 6, 6, etcPadded.data(), 8, 8, true, etc.size());
    std::vector<UInt8> etcExpected(32, 0);
    std::copy(etc.begin(), etc.begin() + 16, etcExpected.begin());
    EXPECT_EQ(etcExpected, etcPadded);
}

TEST(TextureFormat, ExtendImageEdgesRepeatsLastColumnAndRow)
{
    // 4 x 3 Alpha8 image whose content is the 2 x 2 corner.
    std::vector<UInt8> pixels = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0};
    // Row 0 becomes 1 2 2 2 and row 1 becomes 3 4 4 4. Row 2 must repeat row 1 with its extended
    // columns, not just the two content pixels.
    ExtendImageEdges(RasterView(4, 3, 4, kTexFormatAlpha8, pixels.data()), 2, 2);
    const std::vector<UInt8> expected = {1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4};
    EXPECT_EQ(expected, pixels);
}
