/*
 * Feeds PNG and JPEG bytes built in memory to Texture2D::LoadImage and checks the size, format,
 * mips, pixels and device uploads that result. Bytes that can't be decoded still give a true
 * result and leave an 8 x 8 placeholder image, so the failure tests look at the texture and not
 * only at the return value. The fixture holds the helpers for loading, for reading pixels in file
 * order and for recognising the placeholder. Some tests change process-wide settings (the decode
 * limit and the graphics caps), so what one test sets can matter to the next.
 */
#include "Runtime/TextureAssets/ImageLoading.h"

#include "Runtime/Core/Testing/MemoryTestSupport.h"
#include "Runtime/Objects/Testing/SystemMemoryMeasure.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Testing/ImageFileFixtures.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <iterator>
#include <string>

namespace ImageLoadingTestsDetail
{
struct ImageLoading : TextureTest
{
    // The decode limit outlives a test, so it goes back to 0 (no configured side) here, where it
    // is reached even after a failed ASSERT has left the test body early.
    ~ImageLoading() override { SetMaxDecodedImageSide(0); }

    // The texture's pixel at file position (x, y), the file's top row being its last row.
    static Color32 FilePixel(Texture2D& texture, int x, int y)
    {
        // Memory rows run from the bottom up: in an image 3 rows high, file row 0 is read from
        // memory row 2.
        Color32 pixel;
        EXPECT_TRUE(texture.GetPixels(x, texture.GetDataHeight() - 1 - y, 1, 1, 0, &pixel, 0));
        return pixel;
    }

    static std::vector<UInt8> PlaceholderBytes(Texture2D& texture)
    {
        // A missing store or one of another size gives an empty vector, which can't equal the
        // placeholder, so the comparison fails instead of reading bytes that aren't there.
        const SharedTextureData* data = texture.GetPixelStore();
        if (data == nullptr || data->GetDataSize() != sizeof(kMissingImagePlaceholder))
            return {};
        return std::vector<UInt8>(data->GetData(), data->GetData() + data->GetDataSize());
    }

    static bool IsPlaceholder(Texture2D& texture)
    {
        // Works only on readable textures, since the last test needs the pixel store; tests of
        // unreadable ones look at the width of the last upload instead.
        return texture.GetDataWidth() == 8 && texture.GetDataHeight() == 8 &&
               texture.GetTextureFormat() == kTexFormatRGB24 && texture.MipLevelCount() == 1 &&
               PlaceholderBytes(texture) ==
                   std::vector<UInt8>(std::begin(kMissingImagePlaceholder), std::end(kMissingImagePlaceholder));
    }

    bool Load(Texture2D& texture, const std::vector<UInt8>& bytes, bool markNonReadable = false)
    {
        // An empty vector may still return a non-null data(), so null is passed outright to make
        // the "nothing" case a null pointer with length 0.
        return texture.LoadImage(bytes.empty() ? nullptr : bytes.data(), bytes.size(), 0, markNonReadable);
    }
};

std::string DescribeLoaded(Color32 c)
{
    // Pixels are compared as text so that a failure prints the four channels, such as
    // "255,0,0,255".
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// A 1 x 1 PNG whose header announces another size (its checksum made right).
std::vector<UInt8> PngAnnouncing(UInt32 width, UInt32 height)
{
    // A PNG starts with an 8-byte signature and then its IHDR chunk: length at 8, type at 12,
    // width at 16, height at 20, five more bytes, and the checksum at 29.
    std::vector<UInt8> file = MakeTestPNG({.width = 1, .height = 1});
    auto put = [&](size_t at, UInt32 v) {
        // PNG numbers are big-endian: 100000 is 0x000186A0 and is written as 00 01 86 A0.
        file[at] = UInt8(v >> 24), file[at + 1] = UInt8(v >> 16), file[at + 2] = UInt8(v >> 8), file[at + 3] = UInt8(v);
    };
    put(16, width);
    put(20, height);
    // The checksum covers the 4 type bytes and the 13 data bytes, hence 17 from offset 12. It has
    // to be computed after both sizes are in place; with a stale one the file could be refused for
    // its checksum and the size would go untested.
    put(29, UInt32(crc32(0, &file[12], 17)));
    return file;
}
} // namespace ImageLoadingTestsDetail
using ImageLoadingTestsDetail::DescribeLoaded;
using ImageLoadingTestsDetail::ImageLoading;
using ImageLoadingTestsDetail::PngAnnouncing;

TEST_F(ImageLoading, PngFilesOfEveryKindBecomeEightBitARGB32)
{
    struct Case
    {
        const char* name;
        TestPNGOptions options;
    };
    // The sizes leave rows that don't fill their last byte: 9 pixels of 1 bit take two bytes with
    // one bit used in the second, and 5 pixels of 4 bits take two and a half.
    const Case cases[] = {
        {"grey 1-bit", {.width = 9, .height = 3, .colorType = PNG_COLOR_TYPE_GRAY, .bitDepth = 1}},
        {"palette with tRNS",
         {.width = 5, .height = 3, .colorType = PNG_COLOR_TYPE_PALETTE, .bitDepth = 4, .paletteAlpha = true}},
        {"16-bit RGBA", {.width = 4, .height = 3, .bitDepth = 16}},
        {"RGB", {.width = 3, .height = 5, .colorType = PNG_COLOR_TYPE_RGB}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Texture2D& texture = NewTexture2D();
        ASSERT_TRUE(Load(texture, MakeTestPNG(c.options)));
        EXPECT_EQ(kTexFormatARGB32, texture.GetTextureFormat());
        ASSERT_EQ(c.options.width, texture.GetDataWidth());
        ASSERT_EQ(c.options.height, texture.GetDataHeight());
        for (int y = 0; y < c.options.height; ++y)
        {
            for (int x = 0; x < c.options.width; ++x)
            {
                const TestPixel e = ExpectedTestPNGPixel(c.options, x, y);
                // ASSERT ends the test at the first wrong pixel, so one bad row doesn't print an
                // error for each of its pixels.
                ASSERT_EQ(DescribeLoaded(Color32(e.r, e.g, e.b, e.a)), DescribeLoaded(FilePixel(texture, x, y)))
                    << x << "," << y;
            }
        }
    }
}

TEST_F(ImageLoading, JpegFilesBecomeRGB24WithTheTopRowLast)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(Load(texture, MakeTestJPEG({.width = 24, .height = 16})));
    EXPECT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
    EXPECT_EQ(24, texture.GetDataWidth());
    // Memory row h - 1 holds the file's top row: its green (4 y + 40) is the smallest there.
    Color32 top, bottom;
    ASSERT_TRUE(texture.GetPixels(0, 15, 1, 1, 0, &top, 0));
    ASSERT_TRUE(texture.GetPixels(0, 0, 1, 1, 0, &bottom, 0));
    // JPEG is lossy, hence the tolerance of 6. File row 0 has green 4 * 0 + 40 = 40 and file row
    // 15 has 4 * 15 + 40 = 100, far enough apart that a missing flip can't pass.
    EXPECT_NEAR(40, top.g, 6);
    EXPECT_NEAR(100, bottom.g, 6);
    EXPECT_EQ(1u, device.uploads2D.size());
}

TEST_F(ImageLoading, AnInterlacedPngLoadsLikeItsTwin)
{
    // Interlacing works in 8 x 8 blocks, and 17 x 9 is one pixel more than whole blocks both ways,
    // so partly filled blocks are covered too.
    TestPNGOptions options{.width = 17, .height = 9};
    Texture2D& plain = NewTexture2D("plain");
    ASSERT_TRUE(Load(plain, MakeTestPNG(options)));
    options.interlaced = true;
    Texture2D& interlaced = NewTexture2D("interlaced");
    ASSERT_TRUE(Load(interlaced, MakeTestPNG(options)));
    const SharedTextureData& a = *plain.GetPixelStore();
    const SharedTextureData& b = *interlaced.GetPixelStore();
    // Equal sizes have to be settled first, or memcmp could read past the shorter store.
    ASSERT_EQ(a.GetDataSize(), b.GetDataSize());
    EXPECT_EQ(0, std::memcmp(a.GetData(), b.GetData(), a.GetDataSize()));
}

TEST_F(ImageLoading, UndecodableBytesGiveThePlaceholderAndStillSucceed)
{
    const std::vector<UInt8> png = MakeTestPNG({.width = 16, .height = 16});
    const std::vector<UInt8> jpeg = MakeTestJPEG({.width = 16, .height = 16});
    struct Case
    {
        const char* name;
        std::vector<UInt8> bytes;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"neither first byte", {'G', 'I', 'F', '8', '9', 'a'}},
        {"0x89 then garbage", {0x89, 'P', 'N', 'G', 1, 2, 3, 4, 5}},
        {"0xFF then garbage", {0xFF, 0x00, 0x13, 0x37}},
        {"a cut PNG", std::vector<UInt8>(png.begin(), png.begin() + png.size() / 2)},
        {"a JPEG header only", std::vector<UInt8>(jpeg.begin(), jpeg.begin() + 20)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log; // the libraries' own texts go to the console
        Texture2D& texture = NewTexture2D();
        // The texture starts with another size, another format and mips, so IsPlaceholder can't
        // succeed on state left from before the load.
        ASSERT_TRUE(texture.Reinitialize(32, 32, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
        EXPECT_TRUE(Load(texture, c.bytes));
        EXPECT_TRUE(IsPlaceholder(texture));
        // The placeholder has to reach the device as well as the pixel store.
        EXPECT_EQ(8, device.uploads2D.back().width);
    }
}

TEST_F(ImageLoading, AnnouncedSizesAboveTheLimitGiveThePlaceholderWithoutAllocatingThem)
{
    Texture2D& texture = NewTexture2D();
    {
        SystemMemoryMeasure measure;
        // At 4 bytes a pixel this image would take 40 GB, while the peak allowed during the load
        // is 1 MiB, so the size has to be refused from the header alone.
        EXPECT_TRUE(Load(texture, PngAnnouncing(100000, 100000)));
        EXPECT_LT(measure.GetPeakBytes(), size_t(1) << 20);
    }
    EXPECT_TRUE(IsPlaceholder(texture));

    // The limit is the configured side, and the device's largest texture while it is smaller.
    SetMaxDecodedImageSide(64);
    // The limit is inclusive and holds for each side: 65 x 1 is refused for its width alone, while
    // 64 x 2 below loads.
    EXPECT_TRUE(Load(texture, PngAnnouncing(65, 1)));
    EXPECT_TRUE(IsPlaceholder(texture));
    ASSERT_TRUE(Load(texture, MakeTestPNG({.width = 64, .height = 2})));
    EXPECT_EQ(64, texture.GetDataWidth());
    SetMaxDecodedImageSide(0);
    GetGraphicsCaps().maxTextureSize = 32;
    EXPECT_EQ(32, GetMaxDecodedImageSide());
}

TEST_F(ImageLoading, FilesWhoseDataEndsBeforeTheirImageGiveThePlaceholderWithoutAllocatingTheImage)
{
    const std::vector<UInt8> jpeg = MakeTestJPEG({.width = 64, .height = 64});
    // The same file with its frame header claiming 4096 x 4096.
    std::vector<UInt8> claiming = jpeg;
    // The marker FF C0 opens a baseline JPEG's frame header: two length bytes and one precision
    // byte follow, then the height at +5 and the width at +7, both big-endian, so 10 00 is 4096.
    // The bound on i + 8 keeps the last write inside the file.
    for (size_t i = 0; i + 8 < claiming.size(); ++i)
    {
        if (claiming[i] == 0xFF && claiming[i + 1] == 0xC0)
        {
            claiming[i + 5] = 0x10, claiming[i + 6] = 0;
            claiming[i + 7] = 0x10, claiming[i + 8] = 0;
            break;
        }
    }
    struct Case
    {
        const char* name;
        std::vector<UInt8> bytes;
    };
    const Case cases[] = {
        {"a JPEG cut in its scan", std::vector<UInt8>(jpeg.begin(), jpeg.end() - jpeg.size() / 3)},
        {"a JPEG claiming 4096 x 4096", claiming},
        {"a PNG claiming 4096 x 4096", PngAnnouncing(4096, 4096)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log; // the libraries' own texts go to the console
        Texture2D& texture = NewTexture2D();
        {
            SystemMemoryMeasure measure;
            EXPECT_TRUE(Load(texture, c.bytes));
            // 4096 x 4096 pixels take 48 MiB even at 3 bytes each, so a peak below 1 MiB shows
            // that the claimed size wasn't believed.
            EXPECT_LT(measure.GetPeakBytes(), size_t(1) << 20) << "the claimed image was allocated";
        }
        EXPECT_TRUE(IsPlaceholder(texture));
    }
}

TEST_F(ImageLoading, PixelsThatCannotBeAllocatedGiveThePlaceholder)
{
    Texture2D& texture = NewTexture2D();
    // The file is made before the refusing allocator is in place, so that only the load meets it.
    const std::vector<UInt8> png = MakeTestPNG({.width = 512, .height = 512});
    {
        LogCapture log;
        log.ExpectError("Failed to allocate the pixels of a 512x512 texture");
        CapturedMemoryMessages messages; // the allocator's report of the refused request
        FailingLowLevelAllocator refuse(512 * 512);
        EXPECT_TRUE(Load(texture, png));
        // Without a refused request, the placeholder could have come from some other failure.
        EXPECT_GT(refuse.GetRefusedCount(), 0);
    }
    EXPECT_TRUE(IsPlaceholder(texture));
}

TEST_F(ImageLoading, ATextureKeepsItsMipsAndItsPixelsWhenTheImageFits)
{
    Texture2D& texture = NewTexture2D();
    // Same size and same format as the decoded PNG, which is what lets the load keep the existing
    // pixel store.
    ASSERT_TRUE(texture.Reinitialize(4, 3, kTexFormatARGB32, Texture2D::kCreateMipmaps, 1, -1, 0));
    const UInt8* pixels = texture.GetPixelStore()->GetData();
    const TestPNGOptions options{.width = 4, .height = 3};
    ASSERT_TRUE(Load(texture, MakeTestPNG(options)));
    EXPECT_EQ(pixels, texture.GetPixelStore()->GetData()); // overwritten in place
    // The chain for 4 x 3 is 4 x 3, 2 x 1, 1 x 1; for the 8 x 8 JPEG below it is 8, 4, 2, 1.
    EXPECT_EQ(3, texture.MipLevelCount());
    // Level 1 (2 x 1) was rebuilt from the decoded image.
    Color32 level1;
    ASSERT_TRUE(texture.GetPixels(0, 0, 1, 1, 1, &level1, 0));
    EXPECT_NE(0, level1.a);

    // A JPEG changes the format, so the texture is made anew, still with mips.
    ASSERT_TRUE(Load(texture, MakeTestJPEG({.width = 8, .height = 8})));
    EXPECT_EQ(kTexFormatRGB24, texture.GetTextureFormat());
    EXPECT_EQ(4, texture.MipLevelCount());
}

TEST_F(ImageLoading, MarkingNonReadableLeavesOnlyTheGpuCopy)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(Load(texture, MakeTestPNG({.width = 4, .height = 4}), true));
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_EQ(nullptr, texture.GetPixelStore());
    // Loading again into the unreadable texture works, and so does the placeholder.
    ASSERT_TRUE(Load(texture, MakeTestPNG({.width = 4, .height = 4}), true));
    // No pixels are left to read on the CPU side, so the upload's width tells the outcomes apart:
    // 4 for the image, 8 for the placeholder.
    EXPECT_EQ(4, device.uploads2D.back().width);
    LogCapture log;
    ASSERT_TRUE(Load(texture, {0x89, 0x00}, true));
    EXPECT_FALSE(texture.IsReadable());
    EXPECT_EQ(8, device.uploads2D.back().width);
}

TEST_F(ImageLoading, ACompressionRequestOnADxtDeviceStillGivesTheUncompressedImage)
{
    GetGraphicsCaps().hasS3TC = true;
    Texture2D& texture = NewTexture2D();
    // Both the device and the texture's earlier format would allow DXT, so an ARGB32 result can't
    // be put down to missing support.
    ASSERT_TRUE(texture.Reinitialize(8, 8, kTexFormatDXT5, 0, 1, -1, 0));
    const std::vector<UInt8> png = MakeTestPNG({.width = 8, .height = 8});
    EXPECT_TRUE(texture.LoadImage(png.data(), png.size(), 2, false));
    EXPECT_EQ(kTexFormatARGB32, texture.GetTextureFormat());
    const TestPixel e = ExpectedTestPNGPixel({.width = 8, .height = 8}, 3, 2);
    EXPECT_EQ(DescribeLoaded(Color32(e.r, e.g, e.b, e.a)), DescribeLoaded(FilePixel(texture, 3, 2)));
}

TEST_F(ImageLoading, ThePlaceholderEncodesToTheSamePngBytesEveryTime)
{
    LogCapture log;
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(Load(texture, {0x00}));
    dynamic_array<UInt8> encoded(kMemTempAlloc);
    ASSERT_TRUE(texture.EncodeTo(encoded, 0, 0));
    std::ifstream golden(ORVEX_TEXTURE_TEST_DATA "/MissingImagePlaceholder.png", std::ios::binary);
    ASSERT_TRUE(golden.good());
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The comparison is byte for byte, so it holds the encoder's settings fixed as
    // well as the pixels.
    const std::vector<UInt8> expected((std::istreambuf_iterator<char>(golden)), std::istreambuf_iterator<char>());
    EXPECT_EQ(expected, std::vector<UInt8>(encoded.begin(), encoded.end()));
}
