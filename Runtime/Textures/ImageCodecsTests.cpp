#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/RasterImage.h"
#include "Runtime/Textures/Testing/ImageFileFixtures.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>
#include <zlib.h>

namespace ImageCodecsTestsDetail
{
// Decodes into a tight buffer of four bytes a pixel; empty when the decoder failed.
template<typename Decoder>
std::vector<UInt8> DecodeAll(const std::vector<UInt8>& file, TextureFormat format, bool flip, int* width = nullptr,
                             int* height = nullptr, int bytesPerPixel = 4)
{
    Decoder decoder;
    decoder.SetSource(file.data(), file.size());
    if (decoder.HasFailed())
        return {};
    std::vector<UInt8> pixels(size_t(decoder.GetWidth()) * decoder.GetHeight() * bytesPerPixel, 0xCD);
    decoder.Decode(pixels.data(), decoder.GetWidth() * bytesPerPixel, flip, format);
    if (decoder.HasFailed())
        return {};
    if (width != nullptr)
        *width = decoder.GetWidth();
    if (height != nullptr)
        *height = decoder.GetHeight();
    return pixels;
}

// The pixel at file position (x, y) of an ARGB32 buffer decoded with flip: file row y is memory
// row height - 1 - y.
TestPixel ArgbAt(const std::vector<UInt8>& pixels, int width, int height, int x, int y)
{
    const UInt8* p = &pixels[(size_t(height - 1 - y) * width + x) * 4];
    return TestPixel{p[1], p[2], p[3], p[0]};
}

std::string Describe(const TestPixel& p)
{
    return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b) + "," + std::to_string(p.a);
}

// Chunk types of a PNG file in order.
std::vector<std::string> ChunkTypes(const std::vector<UInt8>& png)
{
    std::vector<std::string> types;
    for (size_t at = 8; at + 8 <= png.size();)
    {
        const size_t length =
            (size_t(png[at]) << 24) | (size_t(png[at + 1]) << 16) | (size_t(png[at + 2]) << 8) | png[at + 3];
        types.emplace_back(reinterpret_cast<const char*>(&png[at + 4]), 4);
        at += 12 + length;
    }
    return types;
}
} // namespace ImageCodecsTestsDetail
using ImageCodecsTestsDetail::ArgbAt;
using ImageCodecsTestsDetail::ChunkTypes;
using ImageCodecsTestsDetail::DecodeAll;
using ImageCodecsTestsDetail::Describe;

TEST(PngDecoder, ExpandsEveryColourTypeToEightBitChannelsWithTheRightAlpha)
{
    struct Case
    {
        const char* name;
        TestPNGOptions options;
    };
    const Case cases[] = {
        {"grey 1-bit", {.width = 9, .height = 3, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1}},
        {"grey 2-bit", {.width = 5, .height = 2, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 2}},
        {"grey 4-bit with a transparent key",
         {.width = 4, .height = 4, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 4, .transparentKey = true}},
        {"grey 8-bit", {.width = 3, .height = 3, .colorType = PNG_COLOR_TYPE_GRAY}},
        {"grey-alpha 16-bit", {.width = 4, .height = 2, .colorType = PNG_COLOR_TYPE_GRAY_ALPHA, .bitDepth = 16}},
        {"palette 4-bit with tRNS",
         {.width = 5, .height = 3, .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4, .paletteAlpha = true}},
        {"palette 2-bit without tRNS", {.width = 3, .height = 2, .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 2}},
        {"RGB 8-bit", {.width = 4, .height = 3, .colorType = PNG_COLOR_TYPE_RGB}},
        {"RGB 16-bit with a transparent key",
         {.width = 4, .height = 3, .colorType = PNG_COLOR_TYPE_RGB, .bitDepth = 16, .transparentKey = true}},
        {"RGBA 8-bit", {.width = 6, .height = 2}},
        {"RGBA 16-bit", {.width = 4, .height = 3, .bitDepth = 16}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        const std::vector<UInt8> pixels =
            DecodeAll<PngDecoder>(MakeTestPNG(c.options), kTexFormatARGB32, true, &width, &height);
        ASSERT_FALSE(pixels.empty());
        ASSERT_EQ(c.options.width, width);
        ASSERT_EQ(c.options.height, height);
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const TestPixel expected = ExpectedTestPNGPixel(c.options, x, y);
                const TestPixel actual = ArgbAt(pixels, width, height, x, y);
                ASSERT_EQ(Describe(expected), Describe(actual)) << "at " << x << "," << y;
            }
        }
    }
}

TEST(PngDecoder, WritesTheChannelOrderOfEachTargetFormatAndTheRowOrderAsked)
{
    const TestPNGOptions rgb{.width = 2, .height = 2, .colorType = PNG_COLOR_TYPE_RGB};
    const TestPixel topLeft = ExpectedTestPNGPixel(rgb, 0, 0);
    const std::vector<UInt8> file = MakeTestPNG(rgb);
    // Without the flip, the file's top row is memory row 0.
    const std::vector<UInt8> rgba = DecodeAll<PngDecoder>(file, kTexFormatRGBA32, false);
    EXPECT_EQ((std::vector<UInt8>{topLeft.r, topLeft.g, topLeft.b, 255}),
              std::vector<UInt8>(rgba.begin(), rgba.begin() + 4));
    const std::vector<UInt8> bgra = DecodeAll<PngDecoder>(file, kTexFormatBGRA32, false);
    EXPECT_EQ((std::vector<UInt8>{topLeft.b, topLeft.g, topLeft.r, 255}),
              std::vector<UInt8>(bgra.begin(), bgra.begin() + 4));
    // With it, the file's top row lands in the last memory row.
    const std::vector<UInt8> argb = DecodeAll<PngDecoder>(file, kTexFormatARGB32, true);
    EXPECT_EQ((std::vector<UInt8>{255, topLeft.r, topLeft.g, topLeft.b}),
              std::vector<UInt8>(argb.begin() + 8, argb.begin() + 12));

    // Formats other than the three four-byte orders fail the decoder.
    EXPECT_TRUE(DecodeAll<PngDecoder>(file, kTexFormatRGB24, false).empty());
}

TEST(PngDecoder, AnInterlacedFileDecodesLikeItsTwin)
{
    for (int colorType : {PNG_COLOR_TYPE_RGB_ALPHA, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_GRAY})
    {
        TestPNGOptions plain{.width = 13,
                             .height = 11,
                             .colorType = colorType,
                             .bitDepth = colorType == PNG_COLOR_TYPE_PALETTE ? 4 : 8,
                             .paletteAlpha = true};
        TestPNGOptions interlaced = plain;
        interlaced.interlaced = true;
        const std::vector<UInt8> a = DecodeAll<PngDecoder>(MakeTestPNG(plain), kTexFormatARGB32, true);
        const std::vector<UInt8> b = DecodeAll<PngDecoder>(MakeTestPNG(interlaced), kTexFormatARGB32, true);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, b) << "colour type " << colorType;
    }
}

TEST(PngDecoder, BrokenFilesFailWithoutWritingPastTheImage)
{
    LogCapture log;
    const std::vector<UInt8> good = MakeTestPNG({.width = 8, .height = 8});

    std::vector<UInt8> cut(good.begin(), good.begin() + good.size() / 2);
    EXPECT_TRUE(DecodeAll<PngDecoder>(cut, kTexFormatARGB32, true).empty());

    std::vector<UInt8> headerOnly(good.begin(), good.begin() + 20);
    PngDecoder headerless;
    headerless.SetSource(headerOnly.data(), headerOnly.size());
    EXPECT_TRUE(headerless.HasFailed());
    EXPECT_EQ(0, headerless.GetWidth());

    // A damaged byte in the image data: the checksum catches it unless checks are off.
    std::vector<UInt8> damaged = good;
    const size_t idat = std::string(damaged.begin(), damaged.end()).find("IDAT");
    ASSERT_NE(std::string::npos, idat);
    damaged[idat + 6] ^= 0x01;
    EXPECT_TRUE(DecodeAll<PngDecoder>(damaged, kTexFormatARGB32, true).empty());

    PngDecoder none;
    none.SetSource(nullptr, 0);
    EXPECT_TRUE(none.HasFailed());
    none.Decode(nullptr, 0, true, kTexFormatARGB32); // does nothing once failed
    EXPECT_NE(std::string::npos, log.ConsoleText().find("libpng error"));
}

TEST(PngDecoder, AFileAnnouncingAHugeImageReportsItsSizeWithoutDecoding)
{
    std::vector<UInt8> file = MakeTestPNG({.width = 1, .height = 1});
    // IHDR's width and height, then its checksum made right again.
    auto put32 = [&](size_t at, UInt32 v) {
        file[at] = UInt8(v >> 24), file[at + 1] = UInt8(v >> 16), file[at + 2] = UInt8(v >> 8), file[at + 3] = UInt8(v);
    };
    put32(16, 100000);
    put32(20, 100000);
    put32(29, UInt32(crc32(0, &file[12], 17)));
    PngDecoder decoder;
    decoder.SetSource(file.data(), file.size());
    ASSERT_FALSE(decoder.HasFailed());
    EXPECT_EQ(100000, decoder.GetWidth());
    EXPECT_EQ(100000, decoder.GetHeight());
}

TEST(JpegDecoder, DecodesColourGreyAndProgressiveFilesIntoEveryFormat)
{
    struct Case
    {
        const char* name;
        TestJPEGOptions options;
    };
    const Case cases[] = {
        {"baseline", {.width = 24, .height = 16}},
        {"odd size", {.width = 7, .height = 5}},
        {"greyscale", {.width = 16, .height = 8, .greyscale = true}},
        {"progressive", {.width = 16, .height = 16, .progressive = true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<UInt8> file = MakeTestJPEG(c.options);
        int width = 0, height = 0;
        const std::vector<UInt8> rgb = DecodeAll<JpegDecoder>(file, kTexFormatRGB24, true, &width, &height, 3);
        ASSERT_FALSE(rgb.empty());
        EXPECT_EQ(c.options.width, width);
        EXPECT_EQ(c.options.height, height);
        // Lossy: each channel of the file's top-left pixel comes back within a small error, in
        // the last memory row.
        const TestPixel p = TestGradientPixel(0, 0);
        const UInt8* top = &rgb[size_t(height - 1) * width * 3];
        const int grey = (p.r * 3 + p.g * 5 + p.b * 2) / 10;
        const int expected[3] = {c.options.greyscale ? grey : p.r, c.options.greyscale ? grey : p.g,
                                 c.options.greyscale ? grey : p.b};
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(expected[channel], top[channel], 6) << "channel " << channel;

        // The four-byte formats carry the same colour in their own order with opaque alpha.
        const std::vector<UInt8> argb = DecodeAll<JpegDecoder>(file, kTexFormatARGB32, true);
        const std::vector<UInt8> bgra = DecodeAll<JpegDecoder>(file, kTexFormatBGRA32, true);
        const std::vector<UInt8> rgba = DecodeAll<JpegDecoder>(file, kTexFormatRGBA32, true);
        const std::vector<UInt8> bgr = DecodeAll<JpegDecoder>(file, kTexFormatBGR24, true, nullptr, nullptr, 3);
        for (size_t i = 0; i < size_t(width) * height; ++i)
        {
            const UInt8* q = &rgb[i * 3];
            ASSERT_EQ((std::vector<UInt8>{255, q[0], q[1], q[2]}),
                      std::vector<UInt8>(argb.begin() + i * 4, argb.begin() + i * 4 + 4));
            ASSERT_EQ((std::vector<UInt8>{q[2], q[1], q[0], 255}),
                      std::vector<UInt8>(bgra.begin() + i * 4, bgra.begin() + i * 4 + 4));
            ASSERT_EQ((std::vector<UInt8>{q[0], q[1], q[2], 255}),
                      std::vector<UInt8>(rgba.begin() + i * 4, rgba.begin() + i * 4 + 4));
            ASSERT_EQ((std::vector<UInt8>{q[2], q[1], q[0]}),
                      std::vector<UInt8>(bgr.begin() + i * 3, bgr.begin() + i * 3 + 3));
        }
        EXPECT_TRUE(DecodeAll<JpegDecoder>(file, kTexFormatAlpha8, true).empty());
    }
}

TEST(JpegDecoder, AStreamCutShortFailsAsAGarbledHeaderDoes)
{
    LogCapture log;
    const std::vector<UInt8> file = MakeTestJPEG({.width = 64, .height = 64});
    // The missing rows would only be the library's grey: the image is not the file's.
    const std::vector<UInt8> cut(file.begin(), file.begin() + file.size() * 2 / 3);
    EXPECT_TRUE(DecodeAll<JpegDecoder>(cut, kTexFormatRGB24, true, nullptr, nullptr, 3).empty());

    const std::vector<UInt8> markerOnly = {0xFF, 0xD8, 0xFF};
    EXPECT_TRUE(DecodeAll<JpegDecoder>(markerOnly, kTexFormatRGB24, true, nullptr, nullptr, 3).empty());
    const std::vector<UInt8> garbage(300, 0xFF);
    EXPECT_TRUE(DecodeAll<JpegDecoder>(garbage, kTexFormatRGB24, true, nullptr, nullptr, 3).empty());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("libjpeg"));
}

// Every scan of a progressive file is a pass over the whole image: a short file of many scans
// would hold the decoding thread for minutes. Real encoders write a few dozen at most.
TEST(JpegDecoder, ProgressiveFilesOfMoreThan500ScansAreRefused)
{
    LogCapture log;
    struct Case
    {
        int scansPerCoefficient;
        bool decodes;
    };
    const Case cases[] = {{1, true}, {7, true}, {8, false}, {10, false}}; // 64, 442, 505 and 631 scans
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scansPerCoefficient);
        const std::vector<UInt8> file =
            MakeTestJPEG({.width = 16, .height = 16, .greyscale = true, .scansPerCoefficient = c.scansPerCoefficient});
        EXPECT_EQ(c.decodes, !DecodeAll<JpegDecoder>(file, kTexFormatRGB24, true, nullptr, nullptr, 3).empty());
    }
    EXPECT_NE(std::string::npos, log.ConsoleText().find("more than 500 scans"));
}

namespace ImageCodecsTestsDetail
{
// A target that makes the image's memory only when the decoder asks, and counts the asks.
struct CountingTarget
{
    const ImageDecoder* decoder;
    int bytesPerPixel;
    std::vector<UInt8> pixels;
    int asked = 0;

    static bool Give(void* context, void*& pixels, int& rowBytes)
    {
        CountingTarget& target = *static_cast<CountingTarget*>(context);
        ++target.asked;
        rowBytes = target.decoder->GetWidth() * target.bytesPerPixel;
        target.pixels.assign(size_t(rowBytes) * size_t(target.decoder->GetHeight()), 0xCD);
        pixels = target.pixels.data();
        return true;
    }
};

// The offsets of the markers of a kind (0xFF, kind) in a JPEG file.
std::vector<size_t> MarkersOf(const std::vector<UInt8>& file, UInt8 kind)
{
    std::vector<size_t> at;
    for (size_t i = 0; i + 1 < file.size(); ++i)
        if (file[i] == 0xFF && file[i + 1] == kind)
            at.push_back(i);
    return at;
}

// The file with the width and height of its frame header replaced.
std::vector<UInt8> JpegAnnouncing(std::vector<UInt8> file, int width, int height)
{
    const size_t frame = MarkersOf(file, 0xC0).at(0);
    file[frame + 5] = UInt8(height >> 8), file[frame + 6] = UInt8(height);
    file[frame + 7] = UInt8(width >> 8), file[frame + 8] = UInt8(width);
    return file;
}

// A PNG header announcing the size, with an image data chunk of two bytes: a zlib header and no
// data (checksums right).
std::vector<UInt8> PngHeaderOnly(UInt32 width, UInt32 height)
{
    std::vector<UInt8> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<UInt8>& data) {
        const UInt32 length = UInt32(data.size());
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(UInt8(length >> shift));
        const size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        const UInt32 crc = UInt32(crc32(0, &file[start], uInt(file.size() - start)));
        for (int shift = 24; shift >= 0; shift -= 8)
            file.push_back(UInt8(crc >> shift));
    };
    std::vector<UInt8> header;
    for (UInt32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.push_back(UInt8(v >> shift));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit RGBA, no interlace
    chunk("IHDR", header);
    chunk("IDAT", {0x78, 0x9C});
    chunk("IEND", {});
    return file;
}
} // namespace ImageCodecsTestsDetail

// A file whose data ends before its image does is refused, and the memory for the image is asked
// for only once a row has decoded: a header's size alone costs nothing.
TEST(ImageDecoders, DataThatEndsBeforeTheImageFailsBeforeTheImagesMemoryIsAskedFor)
{
    using namespace ImageCodecsTestsDetail;
    LogCapture log; // the libraries' texts
    const std::vector<UInt8> baseline = MakeTestJPEG({.width = 64, .height = 64});
    const std::vector<UInt8> progressive = MakeTestJPEG({.width = 64, .height = 64, .progressive = true});
    const std::vector<size_t> scans = MarkersOf(progressive, 0xDA);
    ASSERT_GT(scans.size(), 2u);
    const std::vector<UInt8> png = MakeTestPNG({.width = 64, .height = 64});
    struct Case
    {
        const char* name;
        bool png;
        std::vector<UInt8> file;
        bool decodes;
        int asked;
    };
    const Case cases[] = {
        {"a whole baseline JPEG", false, baseline, true, 1},
        {"a baseline JPEG cut in its scan", false, std::vector<UInt8>(baseline.begin(), baseline.end() - 200), false,
         1},
        {"a small JPEG announcing 4096 x 4096", false, JpegAnnouncing(baseline, 4096, 4096), false, 0},
        {"a progressive JPEG cut inside its first scan", false,
         std::vector<UInt8>(progressive.begin(), progressive.begin() + scans[0] + 40), false, 0},
        // The scans so far make the image, as a progressive display shows it.
        {"a progressive JPEG cut between two scans", false,
         std::vector<UInt8>(progressive.begin(), progressive.begin() + scans.back()), true, 1},
        {"a whole PNG", true, png, true, 1},
        {"a PNG header announcing 4096 x 4096", true, PngHeaderOnly(4096, 4096), false, 0},
        // libpng reads a chunk's data whole before it inflates any of it.
        {"a PNG cut in its image data", true, std::vector<UInt8>(png.begin(), png.end() - 100), false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PngDecoder pngDecoder;
        JpegDecoder jpegDecoder;
        ImageDecoder& decoder = c.png ? static_cast<ImageDecoder&>(pngDecoder) : jpegDecoder;
        decoder.SetSource(c.file.data(), c.file.size());
        ASSERT_FALSE(decoder.HasFailed()) << "the header reads";
        CountingTarget target{&decoder, c.png ? 4 : 3, {}};
        decoder.Decode(&CountingTarget::Give, &target, true, c.png ? kTexFormatARGB32 : kTexFormatRGB24);
        EXPECT_EQ(c.decodes, !decoder.HasFailed());
        EXPECT_EQ(c.asked, target.asked);
    }
}

// A short progressive file of many scans over a large image would hold the caller for seconds:
// the blocks its scans pass over are limited to 16 passes over the image, with a floor under
// which small images are free.
TEST(JpegDecoder, TheScansOfAProgressiveFileMayPassOverTheImageSixteenTimes)
{
    using namespace ImageCodecsTestsDetail;
    LogCapture log;
    struct Case
    {
        int width, height;
        bool progressive;
        int scansPerCoefficient; // 64 scans over every block with 1
        bool decodes;
    };
    const Case cases[] = {
        {16, 16, false, 1, true},      // 256 blocks in all: under the floor
        {1032, 1024, false, 1, false}, // 64 x 16512 blocks: over the floor of 2^20
        {2048, 2056, false, 1, false}, // over 16 passes of 65792 blocks, which is above the floor
        {2048, 2056, true, 0, true},   // an encoder's progression: a few passes
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const std::vector<UInt8> file = MakeTestJPEG({.width = c.width,
                                                      .height = c.height,
                                                      .greyscale = true,
                                                      .progressive = c.progressive,
                                                      .scansPerCoefficient = c.scansPerCoefficient});
        EXPECT_EQ(c.decodes, !DecodeAll<JpegDecoder>(file, kTexFormatRGB24, true, nullptr, nullptr, 3).empty());
    }
    const std::string console = log.ConsoleText();
    EXPECT_NE(std::string::npos, console.find("libjpeg: the stream's scans pass over more than 1048576 blocks by scan "
                                              "64\n"));
    EXPECT_NE(std::string::npos, console.find("libjpeg: the stream's scans pass over more than 1052672 blocks by scan "
                                              "17\n"));
}

TEST(ImageEncoding, PngFilesHoldOnlyTheImageAndDecodeToTheSamePixels)
{
    RasterImage rgba(5, 3, kTexFormatRGBA32);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            const TestPixel p = TestPatternPixel(x, y);
            UInt8* texel = rgba.GetRow(y) + x * 4;
            texel[0] = p.r, texel[1] = p.g, texel[2] = p.b, texel[3] = p.a;
        }
    }
    dynamic_array<UInt8> out(kMemTempAlloc);
    out.push_back(42); // encoding appends
    ASSERT_TRUE(EncodeImageToPNG(rgba, out));
    EXPECT_EQ(42, out[0]);
    const std::vector<UInt8> file(out.begin() + 1, out.end());
    EXPECT_EQ((std::vector<std::string>{"IHDR", "IDAT", "IEND"}), ChunkTypes(file));
    EXPECT_EQ(PNG_COLOR_TYPE_RGB_ALPHA, file[25]);
    // Decoded without a flip, memory row 0 is the file's top: the image's last row.
    const std::vector<UInt8> back = DecodeAll<PngDecoder>(file, kTexFormatRGBA32, true);
    ASSERT_EQ(size_t(5 * 3 * 4), back.size());
    EXPECT_EQ(0, std::memcmp(back.data(), rgba.GetPixels(), back.size()));

    // Formats without alpha are written as RGB; other formats are converted first.
    RasterImage rgb565(4, 4, kTexFormatRGB565);
    RasterView::Clear(rgb565, ColorRGBA32(255, 0, 0, 255), kClearColorAndAlpha);
    dynamic_array<UInt8> rgbFile(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(rgb565, rgbFile));
    EXPECT_EQ(PNG_COLOR_TYPE_RGB, rgbFile[25]);
    const std::vector<UInt8> red =
        DecodeAll<PngDecoder>(std::vector<UInt8>(rgbFile.begin(), rgbFile.end()), kTexFormatRGBA32, true);
    EXPECT_EQ((std::vector<UInt8>{255, 0, 0, 255}), std::vector<UInt8>(red.begin(), red.begin() + 4));

    EXPECT_FALSE(EncodeImageToPNG(RasterView(), out));
}

TEST(ImageEncoding, JpegQualityIsClampedAndLibraryErrorsAreRecovered)
{
    RasterImage image(16, 16, kTexFormatARGB32);
    RasterView::Clear(image, ColorRGBA32(10, 200, 30, 255), kClearColorAndAlpha);
    auto encode = [&](int quality) {
        dynamic_array<UInt8> out(kMemTempAlloc);
        EXPECT_TRUE(EncodeImageToJPG(image, out, quality));
        return std::vector<UInt8>(out.begin(), out.end());
    };
    EXPECT_EQ(encode(1), encode(0));
    EXPECT_EQ(encode(1), encode(-20));
    EXPECT_EQ(encode(100), encode(150));
    EXPECT_NE(encode(1), encode(100));
    const std::vector<UInt8> file = encode(90);
    const std::vector<UInt8> back = DecodeAll<JpegDecoder>(file, kTexFormatRGB24, true, nullptr, nullptr, 3);
    ASSERT_EQ(size_t(16 * 16 * 3), back.size());
    EXPECT_NEAR(200, back[1], 6);

    // Wider than the format allows: the library raises an error, which fails the encode instead
    // of ending the process.
    LogCapture log;
    RasterImage wide(70000, 1, kTexFormatRGB24);
    dynamic_array<UInt8> out(kMemTempAlloc);
    EXPECT_FALSE(EncodeImageToJPG(wide, out, 75));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("libjpeg"));
}

TEST(ImageEncoding, BytesAreAppendedWithCapacityGrowingByHalf)
{
    dynamic_array<UInt8> out(kMemTempAlloc);
    out.reserve(100);
    std::vector<UInt8> chunk(200, 7);
    AppendBytes(out, chunk.data(), 101);
    EXPECT_EQ(150u, out.capacity());
    AppendBytes(out, chunk.data(), 200);
    EXPECT_EQ(301u, out.capacity());
    EXPECT_EQ(301u, out.size());
}
