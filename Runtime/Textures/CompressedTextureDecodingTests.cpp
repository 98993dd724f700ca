#include "Runtime/Textures/CompressedTextureDecoding.h"
#include "Runtime/Textures/ETCDecoder.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace
{
typedef std::array<UInt8, 4> Texel;

// Sets `count` bits of a 64-bit block word from bit `low` up.
UInt64 Field(UInt64 value, int low)
{
    return value << low;
}

// The 2-bit index of texel (x, y) of an ETC colour block: msb at 16 + i, lsb at i, i = x * 4 + y.
UInt64 Index(int x, int y, int index)
{
    const int i = x * 4 + y;
    return (UInt64(index >> 1) << (16 + i)) | (UInt64(index & 1) << i);
}

void AppendBigEndian(std::vector<UInt8>& out, UInt64 word)
{
    for (int i = 7; i >= 0; --i)
        out.push_back(UInt8(word >> (8 * i)));
}

// An ASTC constant-colour block with 16-bit channels.
void AppendASTCConstant(std::vector<UInt8>& out, UInt16 r, UInt16 g, UInt16 b, UInt16 a)
{
    const UInt8 header[8] = {0xFC, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    out.insert(out.end(), header, header + 8);
    for (UInt16 c : {r, g, b, a})
    {
        out.push_back(UInt8(c));
        out.push_back(UInt8(c >> 8));
    }
}

Texel At(const std::vector<UInt8>& pixels, int width, int x, int y)
{
    const UInt8* p = &pixels[(size_t(y) * width + x) * 4];
    return Texel{p[0], p[1], p[2], p[3]};
}

std::vector<UInt8> DecodeOneBlock(TextureFormat format, const std::vector<UInt8>& block)
{
    std::vector<UInt8> out(64, 0xEE);
    EXPECT_TRUE(DecompressNativeTextureFormat(format, 4, 4, block.data(), block.size(), 4, 4, out.data()));
    return out;
}

// A differential-mode block of one colour (5-bit channels), table 0, every index 0 (+2).
UInt64 FlatDifferentialBlock(int r, int g, int b)
{
    return Field(UInt64(r), 59) | Field(UInt64(g), 51) | Field(UInt64(b), 43) | Field(1, 33);
}
}

TEST(ETCDecoder, ColourBlockModes)
{
    struct Case
    {
        const char* name;
        UInt64 word;
        std::vector<std::pair<std::array<int, 2>, Texel>> texels;
    };
    const Case cases[] = {
        {"individual, side by side",
         Field(0xF, 60) | Field(0x8, 52) | Field(0x8, 48) | Field(0xF, 40) | Field(7, 34) | Index(3, 1, 3),
         {{{0, 0}, {255, 138, 2, 255}},
          {{1, 3}, {255, 138, 2, 255}},
          {{2, 0}, {47, 183, 255, 255}},
          {{3, 1}, {0, 0, 72, 255}}}},
        {"differential, stacked",
         Field(16, 59) | Field(1, 56) | Field(31, 43) | Field(1, 37) | Field(2, 34) | Field(3, 32) | Field(0xFFFF, 16),
         {{{0, 0}, {127, 0, 250, 255}}, {{3, 1}, {127, 0, 250, 255}}, {{0, 2}, {131, 0, 246, 255}}}},
        {"T mode",
         Field(0x1F, 59) | Field(1, 56) | Field(8, 40) | Field(1, 33) | Field(1, 32) | Index(1, 0, 1) | Index(2, 0, 2) |
             Index(3, 0, 3),
         {{{0, 0}, {221, 0, 0, 255}},
          {{1, 0}, {6, 142, 6, 255}},
          {{2, 0}, {0, 136, 0, 255}},
          {{3, 0}, {0, 130, 0, 255}}}},
        {"H mode",
         Field(8, 59) | Field(7, 53) | Field(1, 52) | Field(1, 51) | Field(4, 47) | Field(1, 34) | Field(1, 33) |
             Index(0, 1, 1) | Index(0, 2, 2) | Index(0, 3, 3),
         {{{0, 0}, {168, 49, 236, 255}},
          {{0, 1}, {104, 0, 172, 255}},
          {{0, 2}, {32, 32, 32, 255}},
          {{0, 3}, {0, 0, 0, 255}}}},
        {"planar",
         Field(7, 45) | Field(3, 43) | Field(2, 39) | Field(31, 34) | Field(1, 33) | Field(1, 32) | Field(127, 6),
         {{{0, 0}, {0, 0, 105, 255}},
          {{1, 0}, {64, 0, 79, 255}},
          {{3, 2}, {191, 128, 0, 255}},
          {{0, 3}, {0, 191, 26, 255}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UInt8> block;
        AppendBigEndian(block, c.word);
        for (TextureFormat format : {kTexFormatETC_RGB4, kTexFormatETC2_RGB})
        {
            const std::vector<UInt8> out = DecodeOneBlock(format, block);
            for (const auto& [position, texel] : c.texels)
                EXPECT_EQ(texel, At(out, 4, position[0], position[1])) << position[0] << ", " << position[1];
        }
    }
}

TEST(ETCDecoder, PunchThroughAndAlpha)
{
    // Opaque bit clear: selector 2 is transparent (all four bytes 0), selector 0 keeps the base.
    std::vector<UInt8> block;
    AppendBigEndian(block,
                    Field(16, 59) | Field(16, 51) | Field(16, 43) | Index(0, 0, 2) | Index(2, 0, 1) | Index(3, 0, 3));
    std::vector<UInt8> out = DecodeOneBlock(kTexFormatETC2_RGBA1, block);
    EXPECT_EQ((Texel{0, 0, 0, 0}), At(out, 4, 0, 0));
    EXPECT_EQ((Texel{132, 132, 132, 255}), At(out, 4, 1, 0));
    EXPECT_EQ((Texel{140, 140, 140, 255}), At(out, 4, 2, 0));
    EXPECT_EQ((Texel{124, 124, 124, 255}), At(out, 4, 3, 0));
    EXPECT_EQ((Texel{132, 132, 132, 255}), At(out, 4, 3, 3));

    // Opaque bit set: the same selectors decode as plain differential texels.
    block.clear();
    AppendBigEndian(block, FlatDifferentialBlock(16, 16, 16) | Index(0, 0, 2));
    out = DecodeOneBlock(kTexFormatETC2_RGBA1, block);
    EXPECT_EQ((Texel{130, 130, 130, 255}), At(out, 4, 0, 0));

    // ETC2_RGBA8: the alpha block first (base 100, multiplier 2, table 0; texel i has index i % 8),
    // then the colour block.
    UInt64 alpha = Field(100, 56) | Field(2, 52);
    for (int i = 0; i < 16; ++i)
        alpha |= Field(UInt64(i % 8), 45 - 3 * i);
    block.clear();
    AppendBigEndian(block, alpha);
    AppendBigEndian(block, FlatDifferentialBlock(31, 0, 0));
    out = DecodeOneBlock(kTexFormatETC2_RGBA8, block);
    const int modifiers[8] = {-3, -6, -9, -15, 2, 5, 8, 14};
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
            EXPECT_EQ((Texel{255, 2, 2, UInt8(100 + 2 * modifiers[(x * 4 + y) % 8])}), At(out, 4, x, y));

    // Values clamp at 255.
    block.clear();
    AppendBigEndian(block, Field(250, 56) | Field(15, 52) | Field(7, 45));
    AppendBigEndian(block, FlatDifferentialBlock(0, 0, 0));
    out = DecodeOneBlock(kTexFormatETC2_RGBA8, block);
    EXPECT_EQ(255, At(out, 4, 0, 0)[3]);
    EXPECT_EQ(250 - 3 * 15, At(out, 4, 0, 1)[3]);
}

TEST(ETCDecoder, WritesOnlyTheDestinationAndReadsOnlyTheBytesGiven)
{
    std::vector<UInt8> blocks;
    for (int i = 0; i < 4; ++i)
        AppendBigEndian(blocks, FlatDifferentialBlock(8 * i, 4, 4));

    // A 6 x 6 image into a 6 x 6 destination writes exactly its 36 texels.
    std::vector<UInt8> out(6 * 6 * 4 + 16, 0xEE);
    EXPECT_TRUE(
        DecompressNativeTextureFormat(kTexFormatETC2_RGB, 6, 6, blocks.data(), blocks.size(), 6, 6, out.data()));
    int written = 0;
    for (int i = 0; i < 36; ++i)
        written += out[i * 4 + 3] == 255;
    EXPECT_EQ(36, written);
    EXPECT_EQ(std::vector<UInt8>(16, 0xEE), std::vector<UInt8>(out.end() - 16, out.end()));
    EXPECT_EQ((Texel{200, 35, 35, 255}), At(out, 6, 5, 5)); // 5-bit 24 and 4 widened, then + 2

    // An 8 x 8 image writes all 64 texels of its four blocks.
    std::vector<UInt8> full(8 * 8 * 4, 0xEE);
    DecodeETC2RGBImage(full.data(), blocks.data(), blocks.size(), 8, 8, 8, 8);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(255, full[i * 4 + 3]) << i;

    // The stored size of a 6 x 6 level is 18 bytes: the decoder reads only those (two whole
    // blocks) and writes the texels of the missing blocks as transparent black.
    const size_t stored = ComputeImageByteSize(6, 6, kTexFormatETC2_RGB);
    std::vector<UInt8> level(blocks.begin(), blocks.begin() + stored);
    std::vector<UInt8> partial(6 * 6 * 4, 0xEE);
    DecodeETC2RGBImage(partial.data(), level.data(), level.size(), 6, 6, 6, 6);
    EXPECT_EQ(255, At(partial, 6, 5, 0)[3]);
    EXPECT_EQ((Texel{0, 0, 0, 0}), At(partial, 6, 0, 4));
    EXPECT_EQ((Texel{0, 0, 0, 0}), At(partial, 6, 5, 5));
}

TEST(ASTCDecoder, FillsTheImageRowsOfALargerDestination)
{
    // 7 x 7 texels in 5 x 5 blocks: 2 x 2 blocks of four colours.
    std::vector<UInt8> blocks;
    AppendASTCConstant(blocks, 0xFFFF, 0, 0, 0xFFFF);
    AppendASTCConstant(blocks, 0, 0xFFFF, 0, 0x8080);
    AppendASTCConstant(blocks, 0, 0, 0xFFFF, 0xFFFF);
    AppendASTCConstant(blocks, 0x4040, 0x4040, 0x4040, 0);
    ASSERT_EQ(ComputeImageByteSize(7, 7, kTexFormatASTC_RGBA_5x5), blocks.size());
    const Texel colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 255}, {64, 64, 64, 0}};

    std::vector<UInt8> out(8 * 8 * 4, 0xEE);
    EXPECT_TRUE(
        DecompressNativeTextureFormat(kTexFormatASTC_RGBA_5x5, 7, 7, blocks.data(), blocks.size(), 8, 8, out.data()));
    for (int y = 0; y < 8; ++y)
    {
        for (int x = 0; x < 8; ++x)
        {
            const Texel expected = x < 7 && y < 7 ? colours[(y / 5) * 2 + x / 5] : Texel{0xEE, 0xEE, 0xEE, 0xEE};
            ASSERT_EQ(expected, At(out, 8, x, y)) << x << ", " << y;
        }
    }

    // Short data: the missing blocks decode as transparent black, and the codec reads nothing more.
    std::vector<UInt8> one(blocks.begin(), blocks.begin() + 20);
    std::vector<UInt8> partial(7 * 7 * 4, 0xEE);
    DecompressNativeTextureFormat(kTexFormatASTC_RGB_5x5, 7, 7, one.data(), one.size(), 7, 7, partial.data());
    EXPECT_EQ(colours[0], At(partial, 7, 4, 4));
    EXPECT_EQ((Texel{0, 0, 0, 0}), At(partial, 7, 5, 0));
    EXPECT_EQ((Texel{0, 0, 0, 0}), At(partial, 7, 6, 6));

    // Fewer destination rows than the image has.
    std::vector<UInt8> strip(7 * 2 * 4 + 8, 0xEE);
    DecompressNativeTextureFormat(kTexFormatASTC_RGB_5x5, 7, 7, blocks.data(), blocks.size(), 7, 2, strip.data());
    EXPECT_EQ(colours[1], At(strip, 7, 6, 1));
    EXPECT_EQ(std::vector<UInt8>(8, 0xEE), std::vector<UInt8>(strip.end() - 8, strip.end()));
}

namespace
{
// A PVRTC block: modulation word then colour word, little-endian.
void AppendPVRTCBlock(std::vector<UInt8>& out, UInt32 modulation, UInt16 colourA, UInt16 colourB)
{
    const UInt32 colour = UInt32(colourA) | (UInt32(colourB) << 16);
    for (UInt32 word : {modulation, colour})
        for (int i = 0; i < 4; ++i)
            out.push_back(UInt8(word >> (8 * i)));
}

const UInt16 kOpaqueRedA = 0x8000 | (31 << 10); // colour A: opaque, red 31, mode bit clear
const UInt16 kOpaqueBlueA = 0x8000 | (15 << 1); // colour A's blue has 4 bits
const UInt16 kOpaqueBlueB = 0x8000 | 31;
const UInt16 kOpaqueGreenA = 0x8000 | (31 << 5);
}

TEST(PVRTCDecoder, FourBitsPerPixel)
{
    // A 4 x 4 texture still has a 2 x 2 grid of blocks (32 bytes).
    EXPECT_EQ(32u, ComputeImageByteSize(4, 4, kTexFormatPVRTC_RGB4));
    struct Case
    {
        const char* name;
        UInt32 modulation;
        UInt16 colourA;
        Texel texel;
    };
    const Case cases[] = {
        {"colour A", 0x00000000, kOpaqueRedA, {255, 0, 0, 255}},
        {"colour B", 0xFFFFFFFF, kOpaqueRedA, {0, 0, 255, 255}},
        {"3/8 of the way", 0x55555555, kOpaqueRedA, {159, 0, 95, 255}},
        // Punch-through mode (bit 0 of the colour word): modulation 2 is the mean and alpha 0.
        {"punch-through", 0xAAAAAAAA, UInt16(kOpaqueRedA | 1), {127, 0, 127, 0}},
        {"punch-through weight 4", 0x55555555, UInt16(kOpaqueRedA | 1), {127, 0, 127, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<UInt8> data;
        for (int i = 0; i < 4; ++i)
            AppendPVRTCBlock(data, c.modulation, c.colourA, kOpaqueBlueB);
        std::vector<UInt8> out(4 * 4 * 4, 0xEE);
        EXPECT_TRUE(
            DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, 4, 4, data.data(), data.size(), 4, 4, out.data()));
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(c.texel, At(out, 4, i % 4, i / 4)) << i;
    }

    // The three other blocks take part: texel (0, 0) blends all four blocks equally (around the
    // wrapped edges), one red and three blue.
    std::vector<UInt8> data;
    AppendPVRTCBlock(data, 0, kOpaqueRedA, kOpaqueBlueB);
    for (int i = 0; i < 3; ++i)
        AppendPVRTCBlock(data, 0, kOpaqueBlueA, kOpaqueBlueB);
    std::vector<UInt8> out(4 * 4 * 4);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 4, 4, data.data(), data.size(), 4, 4, out.data());
    EXPECT_EQ((Texel{63, 0, 191, 255}), At(out, 4, 0, 0));

    // Blocks lie in twiddled order: block (1, 0) is the third stored, block (0, 1) the second.
    data.clear();
    for (int i = 0; i < 4; ++i)
        AppendPVRTCBlock(data, 0, i == 2 ? kOpaqueGreenA : kOpaqueBlueA, kOpaqueBlueB);
    std::vector<UInt8> eight(8 * 8 * 4);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 8, 8, data.data(), data.size(), 8, 8, eight.data());
    EXPECT_EQ((Texel{0, 255, 0, 255}), At(eight, 8, 6, 2));
    EXPECT_EQ((Texel{0, 0, 255, 255}), At(eight, 8, 2, 6));

    // Short data reads as zero blocks, not past the end.
    std::vector<UInt8> first(data.begin(), data.begin() + 12);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, 8, 8, first.data(), first.size(), 8, 8, eight.data());
    EXPECT_EQ((Texel{0, 0, 0, 0}), At(eight, 8, 6, 6));
}

TEST(PVRTCDecoder, TwoBitsPerPixel)
{
    // Direct mode: one bit per texel selects colour A or B.
    std::vector<UInt8> data;
    for (int i = 0; i < 4; ++i)
        AppendPVRTCBlock(data, 0x00000001, kOpaqueRedA, kOpaqueBlueB);
    std::vector<UInt8> out(16 * 8 * 4);
    EXPECT_TRUE(
        DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, 16, 8, data.data(), data.size(), 16, 8, out.data()));
    EXPECT_EQ((Texel{0, 0, 255, 255}), At(out, 16, 0, 0));
    EXPECT_EQ((Texel{255, 0, 0, 255}), At(out, 16, 1, 0));
    EXPECT_EQ((Texel{0, 0, 255, 255}), At(out, 16, 8, 4));

    // Interpolated mode (mode bit set): stored texels on a checkerboard, the others the rounded
    // mean of their four neighbours. All stored codes 3 (weight 8) but texel (0, 0), whose low bit
    // repeats its high bit.
    data.clear();
    for (int i = 0; i < 4; ++i)
        AppendPVRTCBlock(data, 0xFFFFFFFE, UInt16(kOpaqueRedA | 1), kOpaqueBlueB);
    EXPECT_TRUE(
        DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA2, 16, 8, data.data(), data.size(), 16, 8, out.data()));
    EXPECT_EQ((Texel{0, 0, 255, 255}), At(out, 16, 0, 0));
    EXPECT_EQ((Texel{0, 0, 255, 255}), At(out, 16, 1, 0));
}

TEST(CompressedTextureDecoding, FormatsWithoutDecoderWriteNothing)
{
    std::vector<UInt8> blocks(64, 0x5A);
    for (TextureFormat format : std::initializer_list<TextureFormat>{
             kTexFormatDXT1, kTexFormatDXT5, kTexFormatCrunchDXT1, kTexFormatCrunchDXT5, kTexFormatATC_RGBA8,
             kTexFormatEAC_RG, kTexFormatRGBA32})
    {
        std::vector<UInt8> out(64, 0xEE);
        EXPECT_FALSE(DecompressNativeTextureFormat(format, 4, 4, blocks.data(), blocks.size(), 4, 4, out.data()))
            << format;
        EXPECT_EQ(std::vector<UInt8>(64, 0xEE), out);
    }

    EXPECT_FALSE(NeedsDecompression(kTexFormatRGBA32, false));
    EXPECT_TRUE(NeedsDecompression(kTexFormatCrunchDXT1, false));
    EXPECT_FALSE(NeedsDecompression(kTexFormatETC2_RGB, true));
}

TEST(CompressedTextureDecoding, WarningsNameTheFamily)
{
    struct Case
    {
        TextureFormat format;
        const char* text;
    };
    const Case cases[] = {
        {kTexFormatDXT5, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {kTexFormatCrunchDXT5, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {kTexFormatPVRTC_RGB2, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC_RGB4, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {kTexFormatATC_RGB4, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {kTexFormatEAC_RG_SIGNED, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {kTexFormatETC2_RGBA1, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {kTexFormatASTC_RGBA_12x12, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {kTexFormatRGBA32, "WARNING: Compressed texture format (4) is not supported, decompressing texture\n"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        PrintDecompressionWarning(c.format);
        EXPECT_EQ(c.text, log.ConsoleText());
        EXPECT_TRUE(log.Entries().empty()); // the console only, not the log
    }
    LogCapture log;
    ASTCencInternalError("astcenc_decompress.cpp", 42);
    EXPECT_EQ("ASTCenc: Internal error: File=astcenc_decompress.cpp Line=42\n", log.ConsoleText());
}

TEST(ASTCDecoder, DecodesOnSeveralThreadsAtOnce)
{
    std::vector<UInt8> blocks;
    for (int i = 0; i < 9; ++i)
        AppendASTCConstant(blocks, UInt16(i * 0x1010), 0xFFFF, 0, 0xFFFF);
    std::vector<int> failures(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
            {
                std::vector<UInt8> out(12 * 12 * 4);
                DecompressNativeTextureFormat(kTexFormatASTC_RGBA_4x4, 12, 12, blocks.data(), blocks.size(), 12, 12,
                                              out.data());
                for (int i = 0; i < 9; ++i)
                    failures[t] += At(out, 12, (i % 3) * 4 + 1, (i / 3) * 4 + 2) != Texel{UInt8(i * 16), 255, 0, 255};
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(4, 0), failures);
}
