/*
 * Exercises Texture2D against a recording device, so that the tests can inspect uploads, readbacks
 * and deletions without a real GPU. Most tests set the graphics caps they need, build a texture
 * whose texels encode their own coordinates, call Apply or a pixel operation, and compare the
 * recorded bytes or the CPU store. The caps and the mip limit are shared global state and have to
 * be set before the step that reads them. Errors are declared on a LogCapture ahead of the calls
 * that cause them. Later tests write textures to bytes, alter or replace those bytes, and read
 * them into fresh objects.
 */
#include "Runtime/TextureAssets/Texture2D.h"

#include "Runtime/Core/Files/Async/AsyncReadManager.h"
#include "Runtime/GfxDevice/AsyncUploadManager.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Objects/Testing/SystemMemoryMeasure.h"
#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Runtime/TextureAssets/TextureDeviceServices.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>

namespace Texture2DTestsDetail
{
// Adds a recognisable picture and a reader for recorded uploads to the common texture fixture, so
// a test can tell from a texel's colour which source position it came from.
struct Texture2DTest : TextureTest
{
    // The limit is static and outlives a test. Left at 2, it would make later tests upload fewer
    // levels than they expect.
    ~Texture2DTest() override { Texture::SetGlobalMipLimit(0, 0); }

    // A texture whose level-0 pixels are (R = x, G = y, B = 7, A = 255).
    Texture2D& PatternTexture(int width, int height, bool mips, TextureFormat format = kTexFormatRGBA32)
    {
        // EXPECT is used here because gtest's ASSERT macros work only in functions returning void.
        // The loop writes level 0 alone; with mips, the smaller levels keep the zeros they were
        // created with. Coordinates are cut to 8 bits, so positions are unique up to 255.
        Texture2D& texture = NewTexture2D("pattern");
        EXPECT_TRUE(texture.Reinitialize(width, height, format, mips ? Texture2D::kCreateMipmaps : 0u, 1, -1, 0));
        RasterView view;
        EXPECT_TRUE(texture.GetWritableImage(view, 0, 0));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                WritePixel32(view.GetRow(y) + x * GetBytesPerPixel(format), Color32(UInt8(x), UInt8(y), 7, 255),
                             format);
        return texture;
    }

    static Color32 PixelAt(const TextureRecordingDevice::Upload& upload, int x, int y)
    {
        // Level 0 comes first in the recorded bytes, with rows packed tightly. In an RGBA32 upload
        // 128 wide, texel (5, 6) starts at byte (6 * 128 + 5) * 4 = 3092.
        return ReadPixel32(&upload.bytes[(size_t(y) * upload.width + x) * GetBytesPerPixel(upload.format)],
                           upload.format);
    }
};

std::string DescribeTexel(Color32 c)
{
    // As text, a failed comparison shows all four channels at once.
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}
} // namespace Texture2DTestsDetail
using Texture2DTestsDetail::DescribeTexel;
using Texture2DTestsDetail::Texture2DTest;

TEST_F(Texture2DTest, ReinitializeRefusesWhatItCannotHoldAndKeepsTheTextureAsItWas)
{
    Texture2D& texture = NewTexture2D();
    // A valid texture with an unusual shape and format comes first, so the checks after the
    // refusals can tell kept values from defaults.
    ASSERT_TRUE(texture.Reinitialize(16, 8, kTexFormatRGB24, 0, 1, -1, 0));
    const SharedTextureData* before = texture.GetPixelStore();

    LogCapture log;
    log.ExpectError("Texture has out of range width / height");
    log.ExpectError("Texture has out of range width / height");
    log.ExpectError("Texture has out of range width / height");
    log.ExpectError("TextureFormat is invalid!");
    // 16385 is one more than the largest accepted side, tried on both axes; -1 covers the lower
    // end.
    EXPECT_FALSE(texture.Reinitialize(16385, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_FALSE(texture.Reinitialize(4, 16385, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_FALSE(texture.Reinitialize(-1, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    EXPECT_FALSE(texture.Reinitialize(4, 4, 27, 0, 1, -1, 0));
    // Byte sizes beyond 32 bits are refused without a message.
    EXPECT_FALSE(texture.Reinitialize(16384, 16384, kTexFormatRGBAFloat, 0, 1, -1, 0));
    // The same pointer, not merely equal contents: the refused calls did not swap the store. The
    // RGBAFloat request came to 16384 * 16384 * 16 = 2^32 bytes, just past what 32 bits can hold.
    EXPECT_EQ(before, texture.GetPixelStore());
    EXPECT_EQ(16, texture.GetDataWidth());
    EXPECT_EQ(kTexFormatRGB24, texture.GetTextureFormat());

    // The largest side is accepted (no pixel store, to keep the test light).
    EXPECT_TRUE(texture.Reinitialize(16384, 16384, kTexFormatRGBA32, Texture2D::kCreateNoPixelStore, 1, -1, 0));
    // The size is known even though no pixels were allocated.
    EXPECT_EQ(16384, texture.GetDataWidth());
}

TEST_F(Texture2DTest, TexturesMadeFromCodeAreUploadedAtOnceOrNotMadeAtAll)
{
    Texture2D* texture = Texture2D::CreateFromCode(16, 16, kTexFormatARGB32, true, false, 0);
    ASSERT_NE(nullptr, texture);
    // Sides of 16, 8, 4, 2 and 1 make five levels.
    EXPECT_EQ(5, texture->MipLevelCount());
    EXPECT_EQ(1, texture->GetStoredColorSpace());
    EXPECT_TRUE(texture->IsReadable());
    // No Apply was called; the creation itself uploaded the texture, and did so once.
    ASSERT_EQ(1u, device.uploads2D.size());
    EXPECT_EQ(texture->GetTextureID(), device.uploads2D[0].texture);
    // Taken before the destruction, because the pointer may not be used afterwards. Looking the ID
    // up then shows that the object is gone.
    const SInt32 id = texture->GetInstanceID();
    DestroySingleObject(texture);
    EXPECT_EQ(nullptr, Object::IDToPointer(id));

    LogCapture log;
    log.ExpectError("Texture has out of range width / height");
    // Comparing the number of loaded objects shows that a failed creation leaves no half-made
    // texture behind.
    const size_t before = GetLoadedObjectCount();
    EXPECT_EQ(nullptr, Texture2D::CreateFromCode(16385, 16, kTexFormatARGB32, false, true, 0));
    EXPECT_EQ(before, GetLoadedObjectCount());
}

TEST_F(Texture2DTest, NewPixelsAreZeroedAndMipCountsFollowTheFlags)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.Reinitialize(100, 60, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    // 100, 50, 25, 12, 6, 3, 1: the longer side decides the length.
    EXPECT_EQ(7, texture.MipLevelCount()); // the full chain of 100 x 60
    const SharedTextureData& data = *texture.GetPixelStore();
    EXPECT_EQ(ComputeMipChainByteSize(100, 60, kTexFormatRGBA32), data.GetImageSize());
    // Runs over the whole store, so the smaller levels are checked along with level 0.
    for (size_t i = 0; i < data.GetDataSize(); ++i)
        ASSERT_EQ(0, data.GetData()[i]);

    // The argument after the image count limits the chain: 3 keeps three of the seven levels that
    // 64 x 64 could have, while -1 above asked for the full chain.
    ASSERT_TRUE(texture.Reinitialize(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, 3, 0));
    EXPECT_EQ(3, texture.MipLevelCount());
    ASSERT_TRUE(texture.Reinitialize(64, 64, kTexFormatRGBA32, 0, 1, -1, 0));
    // Without the mipmap flag, -1 means a single level.
    EXPECT_EQ(1, texture.MipLevelCount());
    EXPECT_FLOAT_EQ(1.0F / 64.0F, texture.GetTexelSizeX());
}

TEST_F(Texture2DTest, RestrictedNonPowerOfTwoSupportGetsARescaledChainAndAPaddedCopy)
{
    // Set before the texture is made, since the GL size and the wrap mode depend on it as soon as
    // the texture has its size.
    GetGraphicsCaps().npotSupport = 1;
    Texture2D& texture = PatternTexture(100, 60, true);
    // The next powers of two: 100 becomes 128 and 60 becomes 64. The data size stays 100 x 60.
    EXPECT_EQ(128, texture.GetGLWidth());
    EXPECT_EQ(64, texture.GetGLHeight());
    EXPECT_EQ(kTexWrapRepeat, texture.GetWrapMode()); // mips: the wrap mode stays
    texture.Apply(false, false);

    // One Apply gives two uploads: the picture stretched to 128 x 64 with a full chain, then the
    // unstretched picture padded to the same size.
    ASSERT_EQ(2u, device.uploads2D.size());
    const auto& main = device.uploads2D[0];
    EXPECT_EQ(texture.GetTextureID(), main.texture);
    EXPECT_EQ(128, main.width);
    EXPECT_EQ(64, main.height);
    // 128 halves to 1 in seven steps, which makes eight levels.
    EXPECT_EQ(8, main.mipCount);
    EXPECT_EQ(ComputeMipChainByteSize(128, 64, kTexFormatRGBA32), main.bytes.size());
    // Bilinearly stretched: the right edge holds the source's right edge.
    EXPECT_NEAR(99, PixelAt(main, 127, 0).r, 1);

    const auto& unscaled = device.uploads2D[1];
    EXPECT_EQ(texture.GetUnscaledTextureID(), unscaled.texture);
    EXPECT_EQ(128, unscaled.width);
    EXPECT_EQ(64, unscaled.height);
    // In the padded copy a texel keeps its position, unlike in the stretched one.
    EXPECT_EQ("5,6,7,255", DescribeTexel(PixelAt(unscaled, 5, 6)));
    // The last column and row repeat to the edges.
    EXPECT_EQ("99,6,7,255", DescribeTexel(PixelAt(unscaled, 127, 6)));
    // Row 63 lies beyond the last source row, 59, and so repeats it; the column is still inside
    // and keeps its 5.
    EXPECT_EQ("5,59,7,255", DescribeTexel(PixelAt(unscaled, 5, 63)));
    EXPECT_EQ("99,59,7,255", DescribeTexel(PixelAt(unscaled, 120, 62)));
    // When a padded copy exists, its ID is the one handed out as the GPU texture.
    EXPECT_EQ(texture.GetUnscaledTextureID(), texture.GPUTextureID());

    // Without mips the wrap mode is clamped as soon as the size is known.
    Texture2D& flat = PatternTexture(100, 60, false);
    EXPECT_EQ(kTexWrapClamp, flat.GetWrapMode());
    // Without mips and with clamping, the size is not rounded up to 128, so no second copy is
    // needed.
    EXPECT_EQ(100, flat.GetGLWidth());
}

TEST_F(Texture2DTest, ThePaddedUsageModeUploadsOnlyThePaddedCopy)
{
    GetGraphicsCaps().npotSupport = 1;
    Texture2D& texture = PatternTexture(100, 60, true);
    // The mode changes what Apply uploads, so it has to be set first.
    texture.SetLightmapFormat(kTexUsageLightmapPadded);
    texture.Apply(false, false);
    ASSERT_EQ(1u, device.uploads2D.size());
    // The padded picture goes to the main ID here, not to the unscaled one as in the test above.
    EXPECT_EQ(texture.GetTextureID(), device.uploads2D[0].texture);
    EXPECT_EQ(128, device.uploads2D[0].width);
    EXPECT_EQ("99,59,7,255", DescribeTexel(PixelAt(device.uploads2D[0], 127, 63)));
    // Texel sizes follow the padded 128 x 64 rather than the 100 x 60 picture, so one texel step
    // still reaches the next texel of the uploaded texture.
    EXPECT_FLOAT_EQ(1.0F / 128.0F, texture.GetTexelSizeX());
    EXPECT_FLOAT_EQ(1.0F / 64.0F, texture.GetTexelSizeY());
    // There is no separate unscaled copy, so the main ID is returned.
    EXPECT_EQ(texture.GetTextureID(), texture.GPUTextureID());
}

TEST_F(Texture2DTest, TheGlobalMipLimitSkipsTopLevelsOnlyWhileBothSidesStayAtLeastEight)
{
    // Asks for two top levels to be skipped; the textures uploaded after this differ in whether
    // they are big enough to allow it.
    Texture::SetGlobalMipLimit(2, 0);
    Texture2D& small = NewTexture2D("small");
    ASSERT_TRUE(small.Reinitialize(8, 8, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    small.Apply(false, false);
    Texture2D& large = NewTexture2D("large");
    ASSERT_TRUE(large.Reinitialize(1024, 1024, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    large.Apply(false, false);

    ASSERT_EQ(2u, device.uploads2D.size());
    EXPECT_EQ(8, device.uploads2D[0].width); // 8 >> 1 = 4 < 8: nothing skipped
    EXPECT_EQ(4, device.uploads2D[0].mipCount);
    // 1024 >> 2 = 256, and the chain from 256 down to 1 has nine levels.
    EXPECT_EQ(256, device.uploads2D[1].width); // two levels skipped
    EXPECT_EQ(9, device.uploads2D[1].mipCount);
    // The skipped levels are absent from the uploaded bytes, not just hidden by the size.
    EXPECT_EQ(ComputeMipChainByteSize(256, 256, kTexFormatRGBA32), device.uploads2D[1].bytes.size());
}

TEST_F(Texture2DTest, AnImageTooLargeForTheDeviceAtEveryLevelBecomesOnePixel)
{
    // 256 x 256 is over this limit, so what follows depends on whether a smaller level exists to
    // fall back on.
    GetGraphicsCaps().maxTextureSize = 64;
    Texture2D& withMips = NewTexture2D("mips");
    ASSERT_TRUE(withMips.Reinitialize(256, 256, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    withMips.Apply(false, false);
    EXPECT_EQ(64, device.uploads2D.back().width); // levels skipped until it fits
    Texture2D& without = NewTexture2D("no mips");
    // With a single level nothing smaller can be uploaded, and the placeholder checked below takes
    // the picture's place.
    ASSERT_TRUE(without.Reinitialize(256, 256, kTexFormatRGBA32, 0, 1, -1, 0));
    without.Apply(false, false);
    const auto& placeholder = device.uploads2D.back();
    EXPECT_EQ(1, placeholder.width);
    EXPECT_EQ(kTexFormatARGB32, placeholder.format);
    EXPECT_EQ((std::vector<UInt8>{0xFF, 0x80, 0x80, 0xFF}), placeholder.bytes);
}

TEST_F(Texture2DTest, UploadFlagsAndTheCpuCopyFollowReadability)
{
    Texture2D& texture = PatternTexture(4, 4, false);
    texture.Apply(false, false);
    // The masks of the first and second upload differ in the value 2 alone, which is there when
    // the texture first reaches the device and gone when its contents are replaced.
    EXPECT_EQ(1u | 2u | 16u, device.uploads2D.back().flags);
    texture.Apply(false, false);
    EXPECT_EQ(1u | 16u, device.uploads2D.back().flags); // replaces the contents
    EXPECT_NE(nullptr, texture.GetPixelStore());

    // The second argument gives up the CPU copy after the upload; from here on the texture can't
    // be read or uploaded again.
    texture.Apply(false, true);
    EXPECT_EQ(nullptr, texture.GetPixelStore()); // the GPU copy is the only one now
    EXPECT_FALSE(texture.IsReadable());
    // Dropping without force and re-uploading leave the only copy alone.
    const size_t uploads = device.uploads2D.size();
    // Neither call may act: the GPU copy could not be restored after a deletion, and there is
    // nothing to upload it from. Both lists the device records stay as they were.
    texture.DropGPUCopy(false);
    texture.ReuploadToGPU();
    EXPECT_TRUE(device.deleted.empty());
    EXPECT_EQ(uploads, device.uploads2D.size());

    LogCapture log;
    log.ExpectError("No texture data available to upload");
    // Called directly, the upload reports the absent pixels, where ReuploadToGPU above left the
    // count of uploads unchanged.
    texture.UploadPixels(false);
}

TEST_F(Texture2DTest, ThePixelStoreIsCopiedBeforeAWriteWhileTheDeviceHoldsIt)
{
    Texture2D& texture = PatternTexture(4, 4, false);
    // The const_cast is needed to take a reference; the pointer is also kept to look at the old
    // store after the write.
    SharedTextureData* store = const_cast<SharedTextureData*>(texture.GetPixelStore());
    store->Retain(); // a device still reading it
    // The colour written differs from the pattern's 0,0,7,255 in blue and alpha, so a write into
    // the held store would show up below.
    texture.SetPixel(0, 0, 0, ColorRGBAf(0, 0, 0, 0));
    // A new store shows that the write went to a private copy; the old one still holds the
    // pattern.
    EXPECT_NE(store, texture.GetPixelStore());
    EXPECT_EQ("0,0,7,255", DescribeTexel(ReadPixel32(store->GetData(), kTexFormatRGBA32)));
    // Returns the reference taken above, without which the old store would never be freed.
    SharedTextureData::Release(store);
}

TEST_F(Texture2DTest, PixelOperationsReportWhatTheyCannotDo)
{
    // Never given a size, so it has no store. It still counts as readable, which is why the
    // message speaks of no data and not of import settings.
    Texture2D& empty = NewTexture2D("empty");
    {
        LogCapture log;
        log.ExpectError("Texture 'empty' has no data");
        const ColorRGBAf white = empty.GetPixelBilinear(0, 0.5F, 0.5F);
        EXPECT_EQ(1.0F, white.r);
        EXPECT_EQ(1.0F, white.a);
        empty.GetPixelBilinear(0, 0.5F, 0.5F); // reported once
    }
    Texture2D& texture = PatternTexture(8, 4, false);
    {
        LogCapture log;
        // The pattern texture has one image, so 0 is the sole valid index; the tests ask for 1 and
        // 3.
        log.ExpectError("SetPixel called on an undefined image (valid values are 0 - 0");
        log.ExpectError("GetPixels called on an undefined image (valid values are 0 - 0");
        log.ExpectError("Invalid mip level");
        texture.SetPixel(1, 0, 0, ColorRGBAf(1, 1, 1, 1));
        Color32 out[4];
        EXPECT_FALSE(texture.GetPixels(0, 0, 2, 2, 0, out, 3));
        // The texture was made without mips, so level 1 is already out of range. The level is
        // checked before the image, which is why the call above uses level 0 to reach the image
        // error.
        EXPECT_FALSE(texture.GetPixels(0, 0, 2, 2, 1, out, 0));
        EXPECT_TRUE(texture.GetPixels(0, 0, 0, 2, 5, out, 9)); // nothing asked: nothing checked
    }
    // Repeat wraps coordinates, clamp keeps them at the edge.
    texture.SetPixel(0, 9, 0, ColorRGBAf(1, 0, 0, 1));
    Color32 pixel;
    // 9 modulo the width of 8 is 1. The pattern has red 1 at that place, so 255 can only come from
    // the write.
    ASSERT_TRUE(texture.GetPixels(1, 0, 1, 1, 0, &pixel, 0));
    EXPECT_EQ(255, pixel.r);
    texture.SetWrapMode(kTexWrapClamp);
    texture.SetPixel(0, 9, 0, ColorRGBAf(0, 1, 0, 1));
    // Clamped, the same x = 9 ends at the last column, 7, where green was 0 before.
    ASSERT_TRUE(texture.GetPixels(7, 0, 1, 1, 0, &pixel, 0));
    EXPECT_EQ(255, pixel.g);

    Texture2D& compressed = NewTexture2D("compressed");
    ASSERT_TRUE(compressed.Reinitialize(8, 8, kTexFormatDXT1, 0, 1, -1, 0));
    LogCapture log;
    log.ExpectError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
    log.ExpectError("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats");
    log.ExpectError("Failed to encode to JPG");
    log.ExpectError("Rebuilding mipmaps of compressed textures is not supported");
    compressed.SetPixel(0, 1, 1, ColorRGBAf(1, 1, 1, 1));
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    EXPECT_FALSE(compressed.EncodeTo(bytes, 0, 75));
    // The texture is uncompressed and gets past the format check, so it is the unknown kind that
    // makes the call fail.
    EXPECT_FALSE(texture.EncodeTo(bytes, 2, 75)); // no such kind
    // Reinitialized with a chain, so that the rebuild has smaller levels to make and is refused
    // because of the format.
    ASSERT_TRUE(compressed.Reinitialize(8, 8, kTexFormatDXT5, Texture2D::kCreateMipmaps, 1, -1, 0));
    compressed.RebuildMipmaps();
}

TEST_F(Texture2DTest, ReadPixelsClipsTheRectangleToTheTexture)
{
    Texture2D& texture = NewTexture2D();
    ASSERT_TRUE(texture.Reinitialize(64, 32, kTexFormatARGB32, 0, 1, -1, 0));
    // Inside a frame the readbacks are free of the frame buffer error, which the last part of the
    // test provokes on purpose.
    device.BeginFrame();
    texture.ReadPixels(0, -10, 0, 100, 10, 0, 0, false, false);
    ASSERT_EQ(1u, device.readbacks.size());
    const auto& read = device.readbacks[0];
    EXPECT_EQ(0, read.left);
    // Both cuts in one call: the left overhang first takes 10 off the 100 columns, then the
    // texture's width takes the rest.
    EXPECT_EQ(64, read.width); // 90 from source x 0, cut to the texture's 64
    texture.ReadPixels(0, 5, 3, 200, 200, 60, 30, false, false);
    // From the corner (60, 30), a 64 x 32 texture has room for 64 - 60 = 4 columns and 32 - 30 = 2
    // rows.
    EXPECT_EQ(4, device.readbacks.back().width);
    EXPECT_EQ(2, device.readbacks.back().height);
    Color32 pixel;
    // The device's picture also holds x in red and y in green. Texel (61, 30) is one column into
    // the rectangle, so it comes from source (5 + 1, 3).
    ASSERT_TRUE(texture.GetPixels(61, 30, 1, 1, 0, &pixel, 0));
    EXPECT_EQ(6, pixel.r);
    EXPECT_EQ(3, pixel.g);

    // Flipped: the first row read lands on top of the destination rectangle.
    texture.ReadPixels(0, 0, 0, 2, 2, 0, 0, true, false);
    // Two rows swapped: source row 0 now lies in row 1, so green reads 0 there and not 1.
    ASSERT_TRUE(texture.GetPixels(0, 1, 1, 1, 0, &pixel, 0));
    EXPECT_EQ(0, pixel.g);
    device.EndFrame();

    LogCapture log;
    log.ExpectError("Trying to read pixels out of bounds");
    log.ExpectError("Negative read pixels rectangle width|height");
    log.ExpectError("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame.");
    log.ExpectError("Unsupported texture format for ReadPixels - needs to be ARGB32, RGB24, RGBAFloat or RGBAHalf");
    // 64 is the first column past the texture, while the corner has to lie inside it.
    texture.ReadPixels(0, 0, 0, 4, 4, 64, 0, false, false);
    // The negative width is refused before the frame check, so this call logs one error although
    // no frame is open.
    texture.ReadPixels(0, 0, 0, -4, 4, 0, 0, false, false);
    Texture2D& rgba = NewTexture2D("rgba");
    ASSERT_TRUE(rgba.Reinitialize(4, 4, kTexFormatRGBA32, 0, 1, -1, 0));
    // Logs two errors: the frame error does not stop the call, which then fails because RGBA32 is
    // not among the formats for reading back.
    rgba.ReadPixels(0, 0, 0, 4, 4, 0, 0, false, false);
}

namespace Texture2DTestsDetail
{
// The texture written to bytes and read back into a fresh texture.
Texture2D& RoundTrip(Texture2D& source, Texture2D& destination)
{
    // The destination must already exist; it is filled in place and returned, so that a test can
    // write and read in one expression.
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(source, bytes, 0);
    ReadObjectFromVector(destination, bytes, 0);
    return destination;
}

// The bytes of a written texture, with its description changed by the function.
std::vector<UInt8> WrittenWith(Texture2D& texture, const std::function<void(std::vector<UInt8>&)>& change)
{
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(texture, bytes, 0);
    std::vector<UInt8> data(bytes.begin(), bytes.end());
    // The function gets the complete written bytes, may patch or resize them, and sees no checks
    // here; whatever it leaves is returned.
    change(data);
    return data;
}

void Put32(std::vector<UInt8>& bytes, size_t at, UInt32 value)
{
    // Overwrites four bytes in place without needing alignment. The caller makes sure that at + 4
    // lies within the vector.
    std::memcpy(&bytes[at], &value, 4);
}
} // namespace Texture2DTestsDetail
using Texture2DTestsDetail::Put32;
using Texture2DTestsDetail::RoundTrip;
using Texture2DTestsDetail::WrittenWith;

TEST_F(Texture2DTest, SerializationKeepsPixelsSettingsAndDescription)
{
    // Three-byte texels and an odd height: level 0 takes 6 * 5 * 3 = 90 bytes, not a multiple of
    // 4, so a wrong assumption about alignment would show in the comparison below.
    Texture2D& source = PatternTexture(6, 5, true, kTexFormatRGB24);
    source.SetFilterMode(kTexFilterTrilinear);
    source.SetLightmapFormat(3);
    source.SetIsReadable(true);
    Texture2D& copy = RoundTrip(source, NewTexture2D("copy"));
    EXPECT_EQ(6, copy.GetDataWidth());
    EXPECT_EQ(5, copy.GetDataHeight());
    EXPECT_EQ(kTexFormatRGB24, copy.GetTextureFormat());
    EXPECT_EQ(source.MipLevelCount(), copy.MipLevelCount());
    EXPECT_EQ(kTexFilterTrilinear, copy.GetFilterMode());
    EXPECT_EQ(3, copy.GetLightmapFormat());
    ASSERT_NE(nullptr, copy.GetPixelStore());
    // The sizes have to agree before memcmp runs, or it would read past the shorter store.
    ASSERT_EQ(source.GetPixelStore()->GetDataSize(), copy.GetPixelStore()->GetDataSize());
    EXPECT_EQ(0, std::memcmp(source.GetPixelStore()->GetData(), copy.GetPixelStore()->GetData(),
                             copy.GetPixelStore()->GetDataSize()));
    EXPECT_EQ(kTexDim2D, copy.SerializedDimension());
}

TEST_F(Texture2DTest, ADescriptionTheStoredBytesDoNotBackLeavesTheTextureEmptyWithoutAllocating)
{
    // 4 x 4 RGBA32 texels make the 64 stored bytes that the descriptions below are measured
    // against.
    Texture2D& source = PatternTexture(4, 4, false);
    // Offsets of the description in the written data: after the name (4 bytes length + "pattern"
    // + padding = 12 bytes) come width, height, image size, format, mip count.
    const size_t width = 12, height = 16, imageSize = 20;
    struct Case
    {
        const char* description; // as the error names it
        std::function<void(std::vector<UInt8>&)> change;
    };
    // Four ways to disagree with the bytes: a consistent description far larger than what is
    // stored, an image size too small for 4 x 4, a width over the limit, and a negative height.
    const Case cases[] = {
        {"16384x16384, format 4, 1 mip levels, 1 images of 1073741824 bytes, 64 bytes stored",
         [&](std::vector<UInt8>& d) {
             // 16384 * 16384 * 4 = 2^30, so size and dimensions agree with each other and only the
             // 64 stored bytes speak against them.
             Put32(d, width, 16384), Put32(d, height, 16384), Put32(d, imageSize, 1u << 30);
         }},
        {"4x4, format 4, 1 mip levels, 1 images of 8 bytes, 64 bytes stored",
         [&](std::vector<UInt8>& d) { Put32(d, imageSize, 8); }},
        {"40000x4, format 4, 1 mip levels, 1 images of 64 bytes, 64 bytes stored",
         [&](std::vector<UInt8>& d) { Put32(d, width, 40000); }},
        {"4x-4, format 4, 1 mip levels, 1 images of 64 bytes, 64 bytes stored",
         [&](std::vector<UInt8>& d) { Put32(d, height, UInt32(-4)); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        const std::vector<UInt8> data = WrittenWith(source, c.change);
        Texture2D& target = NewTexture2D("target");
        dynamic_array<UInt8> bytes(data.begin(), data.end(), kMemTempAlloc);
        LogCapture log;
        log.ExpectError(std::string("The pixels of a texture do not fit its description (") + c.description +
                        "); the texture is left empty.");
        // Started after the input has been built, so that the peak covers the read alone.
        SystemMemoryMeasure measure;
        ReadObjectFromVector(target, bytes, 0);
        // Allocating what the first case announces would take 1 GiB; staying below 1 MiB shows
        // that the description is checked before memory is requested.
        EXPECT_LT(measure.GetPeakBytes(), size_t(1) << 20);
        EXPECT_EQ(nullptr, target.GetPixelStore());
        EXPECT_EQ(0, target.GetDataWidth());
    }
}

TEST_F(Texture2DTest, StreamedPixelsAreReadBesideTheirCarrierAndUploadedAsynchronously)
{
    GetGraphicsCaps().npotSupport = 1;
    // The side file's bytes, served by a read function of the test.
    static std::map<std::string, std::vector<UInt8>> s_Files;
    static std::vector<std::string> s_Paths;
    // Statics let the read function work without captures, but they keep their contents if the
    // test runs again in the same process.
    s_Files.clear();
    s_Paths.clear();
    AsyncUploadManager& uploads = GetAsyncUploadManager();
    uploads.SetReadFunction([](AsyncReadCommand& command) {
        s_Paths.push_back(command.path.c_str());
        // The same bytes are served for whatever path is asked for; the path itself is recorded
        // above and checked later.
        const std::vector<UInt8>& file = s_Files["tiles.resS"];
        const bool ok = command.offset + command.size <= file.size();
        if (ok)
            std::memcpy(command.buffer, file.data() + command.offset, command.size);
        // Completing the command inside the request means that the read is over when the call
        // returns, so the test needs no waiting.
        command.CompleteInPlace(ok);
    });

    Texture2D& source = PatternTexture(10, 6, true);
    // 16 bytes of something else, then the pixels (sized once: GCC 12 misreads growing the vector).
    std::vector<UInt8> file(16 + source.GetPixelStore()->GetDataSize(), 0xEE);
    // The pixels start at 16, so reading from the file's beginning would give the 0xEE filler and
    // fail the texel check.
    std::memcpy(file.data() + 16, source.GetPixelStore()->GetData(), source.GetPixelStore()->GetDataSize());
    s_Files["tiles.resS"] = file;
    // The written texture with its inline pixels moved to the side file.
    const UInt32 dataSize = UInt32(source.GetPixelStore()->GetDataSize());
    const std::vector<UInt8> data = WrittenWith(source, [&](std::vector<UInt8>& d) {
        // The written form ends with the pixel byte count (4), the pixels padded to 4, and an
        // empty stream entry of offset, size and path length (12). The chain of 10 x 6 takes 240 +
        // 60 + 8 + 4 = 312 bytes, so 328 are cut off.
        const size_t at = d.size() - 12 - ((dataSize + 3) & ~3u) - 4;
        d.resize(at);
        // The new tail: no inline pixels, then offset 16, the size, and a path length of 10.
        for (UInt32 word : {0u, 16u, dataSize, 10u})
            d.insert(d.end(), reinterpret_cast<const UInt8*>(&word), reinterpret_cast<const UInt8*>(&word) + 4);
        // Ten characters plus two zero bytes fill up to a multiple of 4; the copy takes exactly
        // those 12.
        const char path[] = "tiles.resS\0\0";
        d.insert(d.end(), path, path + 12);
    });
    Texture2D& streamed = NewTexture2D("streamed");
    dynamic_array<UInt8> bytes(data.begin(), data.end(), kMemTempAlloc);
    ReadObjectFromVector(streamed, bytes, 0);
    // Reading the object only notes where the pixels are; they are fetched during the load steps
    // below.
    EXPECT_EQ(nullptr, streamed.GetPixelStore());
    ASSERT_EQ("tiles.resS", std::string(streamed.GetStreamData().path.c_str()));

    streamed.PostLoadOnLoadingThread();
    streamed.PostLoad(kPostLoadFromFile);
    // Put back before the assertions that follow, since a failing ASSERT leaves the test at once
    // and the manager outlives it.
    uploads.SetReadFunction(&AsyncReadManagerRequest);
    ASSERT_EQ(1u, s_Paths.size());
    // Searched for, not compared, because the request may carry a directory in front of the name.
    EXPECT_NE(std::string::npos, s_Paths[0].find("tiles.resS"));
    // Converted like a synchronous upload: a rescaled 16 x 8 and the padded copy.
    ASSERT_EQ(2u, device.uploads2D.size());
    EXPECT_EQ(16, device.uploads2D[0].width);
    EXPECT_EQ(8, device.uploads2D[0].height);
    EXPECT_EQ(streamed.GetUnscaledTextureID(), device.uploads2D[1].texture);
    // The last texel of the 16 x 8 padding repeats the picture's last one, (9, 5), which also
    // proves that the bytes came from the right offset.
    EXPECT_EQ("9,5,7,255", DescribeTexel(PixelAt(device.uploads2D[1], 15, 7)));
    EXPECT_TRUE(streamed.IsUploaded());
    EXPECT_EQ(streamed.GetUnscaledTextureID(), streamed.GPUTextureID());
}

namespace Texture2DTestsDetail
{
// The first stored form, which says whether there are mips instead of how many.
struct Texture2DVersion1
{
    SInt32 width = 100;
    SInt32 height = 60;
    SInt32 format = kTexFormatRGBA32;
    bool mipMap = true;
    bool readable = false;
    bool readAllowed = true;

    // The stored data goes by the name of the real type, so it can be read into a Texture2D.
    static const char* GetTypeString() { return "Texture2D"; }

    // One function describes the layout both for the type tree and for the bytes, so the two can't
    // disagree.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        // Room for the longest chain a reader may make of it.
        SInt32 imageSize = SInt32(SumMipChainBytes(width, height, TextureFormat(format), 8));
        SInt32 imageCount = 1, dimension = kTexDim2D;
        transfer.Transfer(width, "m_Width");
        transfer.Transfer(height, "m_Height");
        transfer.Transfer(imageSize, "m_CompleteImageSize");
        transfer.Transfer(format, "m_TextureFormat");
        // The flag stands where the reader would look for a number of levels; it has to derive the
        // count itself.
        transfer.Transfer(mipMap, "m_MipMap");
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed");
        // Three one-byte flags precede this, so the stream is brought back to a four-byte boundary
        // for the integers that follow.
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount");
        transfer.Transfer(dimension, "m_TextureDimension");
    }
};
} // namespace Texture2DTestsDetail
using Texture2DTestsDetail::Texture2DVersion1;

// Data of the first version gives a texture with mips the full chain of its GPU size.
TEST_F(Texture2DTest, FirstVersionDataWithMipsGetsTheChainOfItsGpuSize)
{
    struct Case
    {
        int npotSupport;
        bool mipMap;
        int expectedMipCount;
        int expectedGLWidth;
    };
    // With support 0 or 1 the GPU size is 128 x 64, giving 8 levels; with 2 it stays 100 x 60,
    // giving 7. Without mips there is a single level, and support 1 leaves the width at 100.
    const Case cases[] = {{1, true, 8, 128}, {0, true, 8, 128}, {2, true, 7, 100}, {1, false, 1, 100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "npot " << c.npotSupport << ", mips " << c.mipMap);
        // Set before the read, because the number of levels is worked out from the GPU size while
        // the object is loaded.
        GetGraphicsCaps().npotSupport = c.npotSupport;
        Texture2DVersion1 stored;
        stored.mipMap = c.mipMap;
        TypeTree tree;
        // Tree and bytes are made from the same object; the converting read relies on the tree to
        // find its way through the bytes.
        BuildValueTree(stored, tree);
        const std::vector<UInt8> bytes = WriteBytes(0, [&](auto& transfer) { transfer.Transfer(stored, "Base"); });
        Texture2D& texture = NewTexture2D("old");
        ReadObjectConverted(texture, tree, bytes);
        // The longer chain does not change the picture's own size: with 8 levels too, the data
        // stays 100 x 60.
        EXPECT_EQ(100, texture.GetDataWidth());
        EXPECT_EQ(60, texture.GetDataHeight());
        EXPECT_EQ(c.expectedMipCount, texture.MipLevelCount());
        EXPECT_EQ(c.expectedGLWidth, texture.GetGLWidth());
    }
}
