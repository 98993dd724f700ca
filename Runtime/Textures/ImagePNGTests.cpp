/*
 * Checks the PNG encoder by reading its output back. The first test encodes a small image in
 * several formats, walks the file's chunks with ChunkTypes, then decodes it and compares each
 * pixel with the source. The second checks that refused input leaves the output array at its
 * earlier size.
 */
#include "Runtime/Textures/ImagePNG.h"

#include "Tools/TestSupport/PNGDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ImagePNGTestsDetail
{
// The chunk types of the file in order, after its signature.
std::vector<std::string> ChunkTypes(const dynamic_array<UInt8>& bytes)
{
    std::vector<std::string> types;
    size_t at = 8;
    while (at + 8 <= bytes.size())
    {
        // PNG stores chunk lengths with the high byte first.
        const UInt32 length = (UInt32(bytes[at]) << 24) | (UInt32(bytes[at + 1]) << 16) | (UInt32(bytes[at + 2]) << 8) |
                              UInt32(bytes[at + 3]);
        std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        // Runs of one type count once, as libpng may split the image data over several IDAT
        // chunks.
        if (types.empty() || types.back() != type)
            types.push_back(type);
        // Length, type and checksum take 4 bytes each around the data. IHDR holds 13 bytes, so the
        // next chunk starts at 8 + 12 + 13 = 33.
        at += 12 + size_t(length);
    }
    return types;
}
} // namespace ImagePNGTestsDetail

TEST(ImagePNG, ImagesAreWrittenTopRowFirstAsRGBOrRGBAByWhetherTheirFormatHasAlpha)
{
    using namespace ImagePNGTestsDetail;
    struct Case
    {
        TextureFormat format;
        bool alpha;
    };
    // The first two formats are encoded as they are; the other three go through the conversion in
    // EncodeImageToPNG.
    const Case cases[] = {{kTexFormatRGB24, false},
                          {kTexFormatRGBA32, true},
                          {kTexFormatARGB32, true},
                          {kTexFormatBGR24, false},
                          {kTexFormatRGB565, false}};
    for (const Case& c : cases)
    {
        // Three columns and two rows: red, green, blue along the bottom, their halves above.
        RasterImage source(3, 2, kTexFormatRGBA32);
        // The alphas of 128 and 0 in the bottom row show that alpha is kept and that colour under
        // zero alpha survives.
        const UInt8 pixels[2][3][4] = {{{255, 0, 0, 255}, {0, 255, 0, 128}, {0, 0, 255, 0}},
                                       {{128, 0, 0, 255}, {0, 128, 0, 255}, {0, 0, 128, 255}}};
        for (int y = 0; y < 2; ++y)
            std::memcpy(source.GetRow(y), pixels[y], 12);
        RasterImage image(3, 2, c.format);
        RasterView::Blit(image, source, 0);

        dynamic_array<UInt8> bytes(kMemTempAlloc);
        ASSERT_TRUE(EncodeImageToPNG(image, bytes)) << c.format;
        EXPECT_EQ(0, std::memcmp(bytes.data(), "\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), ChunkTypes(bytes)) << c.format;
        DecodedPNG decoded;
        ASSERT_TRUE(DecodePNG(bytes.data(), bytes.size(), decoded)) << c.format;
        EXPECT_EQ(c.alpha, decoded.hasAlpha) << c.format;
        ASSERT_EQ(3, decoded.width);
        ASSERT_EQ(2, decoded.height);
        // The file's first row is the image's top row; RGB565 keeps only the high bits.
        const int tolerance = c.format == kTexFormatRGB565 ? 8 : 0;
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 3; ++x)
            {
                // Source row y is decoded row 1 - y: for x = 2, y = 0 the index is (1 * 3 + 2) * 4
                // = 20.
                const UInt8* actual = &decoded.rgba[(size_t(1 - y) * 3 + size_t(x)) * 4];
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(pixels[y][x][channel], actual[channel], tolerance) << c.format << " " << x << " " << y;
                EXPECT_EQ(c.alpha ? pixels[y][x][3] : 255, actual[3]) << c.format;
            }
        }
    }
}

TEST(ImagePNG, NothingIsWrittenForAnEmptyImage)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    // A byte already present shows that a failure neither adds to the array nor clears it.
    bytes.push_back(42);
    EXPECT_FALSE(EncodeImageToPNG(RasterView(), bytes));
    EXPECT_EQ(1U, bytes.size());
    EXPECT_FALSE(WritePNGToMemory(nullptr, 4, 4, 16, kTexFormatRGBA32, bytes));
    const UInt8 pixel[4] = {};
    // ARGB32 has 4 bytes per pixel like RGBA32 but another channel order, so the library half
    // refuses it; only EncodeImageToPNG converts.
    EXPECT_FALSE(WritePNGToMemory(pixel, 1, 1, 4, kTexFormatARGB32, bytes));
    EXPECT_EQ(1U, bytes.size());
}
