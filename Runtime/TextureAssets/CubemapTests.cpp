/*
 * Tests cube maps and, in the last two tests, volume textures, against a test device that records
 * its uploads. The cube tests cover the accepted shapes, the layout of the uploaded bytes and the
 * refusal of a store without six faces. The volume tests cover the order of checking before
 * changing, and the device capability.
 */
#include "Runtime/TextureAssets/Cubemap.h"

#include "Runtime/TextureAssets/Testing/TextureTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace CubemapTestsDetail
{
struct CubemapTest : TextureTest
{};
} // namespace CubemapTestsDetail
using CubemapTestsDetail::CubemapTest;

TEST_F(CubemapTest, FacesAreSquarePowersOfTwoAndAlwaysSix)
{
    Cubemap& cube = NewTexture<Cubemap>();
    {
        // The capture ends with this block, so the valid calls after it run outside it.
        LogCapture log;
        log.ExpectError("Cubemap faces must be square");
        log.ExpectError("Texture has non-power of two size");
        EXPECT_FALSE(cube.Reinitialize(64, 32, kTexFormatRGBA32, 0, 6, -1, 0));
        EXPECT_FALSE(cube.Reinitialize(48, 48, kTexFormatRGBA32, 0, 6, -1, 0));
    }
    // Asks for one image on purpose; the six below show that the argument is ignored.
    ASSERT_TRUE(cube.Reinitialize(64, 64, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    EXPECT_EQ(6, cube.GetImageCount());
    EXPECT_EQ(kTexDimCube, cube.SerializedDimension());
    EXPECT_EQ(6u, cube.GetSourceTextures().size());
}

TEST_F(CubemapTest, UploadsSixFacesAndAlwaysClamps)
{
    Cubemap& cube = NewTexture<Cubemap>();
    ASSERT_TRUE(cube.Reinitialize(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    // A new cube still repeats; clamping comes with the upload, as checked further down.
    EXPECT_EQ(kTexWrapRepeat, cube.GetWrapMode());
    RasterView face5;
    // Only the last face is written, so a wrong face size or order would move the 9s away from
    // where they are looked for.
    ASSERT_TRUE(cube.GetWritableImage(face5, 5, 0));
    RasterView::Clear(face5, ColorRGBA32(9, 9, 9, 9), kClearColorAndAlpha);
    cube.Apply(true, false);
    ASSERT_EQ(1u, device.uploadsCube.size());
    const auto& upload = device.uploadsCube[0];
    // Levels of 16, 8, 4, 2 and 1 texels a side take 1024 + 256 + 64 + 16 + 4 = 1364 bytes; face 5
    // therefore starts at byte 6820.
    const size_t faceSize = ComputeMipChainByteSize(16, 16, kTexFormatRGBA32);
    EXPECT_EQ(6 * faceSize, upload.bytes.size());
    EXPECT_EQ(int(faceSize), upload.usage); // the face size, as the device was told
    EXPECT_EQ(3u, upload.flags);
    EXPECT_EQ(5, upload.mipCount);
    EXPECT_EQ(9, upload.bytes[5 * faceSize]);
    EXPECT_EQ(9, upload.bytes[5 * faceSize + 16 * 16 * 4]); // level 1 rebuilt from level 0
    EXPECT_EQ(kTexWrapClamp, cube.GetWrapMode());
    cube.Apply(false, false);
    // The texture is already uploaded and the upload is not forced, so the flags fall from 3 to 1.
    EXPECT_EQ(1u, device.uploadsCube.back().flags);
}

TEST_F(CubemapTest, AStoreThatIsNotACubeIsNotUploaded)
{
    // Read as a cube map, the data of a 2D texture would be six faces long: it is refused.
    Cubemap& cube = NewTexture<Cubemap>();
    // The qualified call bypasses the cube's override and leaves a store with a single image.
    ASSERT_TRUE(cube.Texture2D::Reinitialize(16, 16, kTexFormatRGBA32, 0, 1, -1, 0));
    LogCapture log;
    log.ExpectError("GetGLWidth() != GetGLHeight() || GetImageCount() != 6");
    log.ExpectError("Cubemap must have 6 faces");
    cube.UploadPixels(false);
    EXPECT_TRUE(device.uploadsCube.empty());
    // Made again with mips, since the face check in RebuildMipmaps applies only to a texture that
    // has them.
    ASSERT_TRUE(cube.Texture2D::Reinitialize(16, 16, kTexFormatRGBA32, Texture2D::kCreateMipmaps, 1, -1, 0));
    cube.RebuildMipmaps();
}

TEST_F(CubemapTest, VolumeTexturesCheckEverythingBeforeTheyChange)
{
    Texture3D& volume = NewTexture<Texture3D>();
    ASSERT_TRUE(volume.Reinitialize(4, 4, 4, kTexFormatRGBA32, false));
    EXPECT_EQ(256u, volume.GetDataSize());
    // New pixels hold the byte 0xCD, not zero, and so do the four bytes after the 256 of the
    // image.
    for (int i = 0; i < 260; ++i)
        ASSERT_EQ(0xCD, volume.GetPixels()[i]);

    LogCapture log;
    log.ExpectError("Texture3D has non-power of two size");
    log.ExpectError("Invalid texture format for Texture3D");
    log.ExpectError("Texture3D has out of range width / height / depth");
    log.ExpectError("Texture3D is too large");
    EXPECT_FALSE(volume.Reinitialize(4, 6, 4, kTexFormatRGBA32, false));
    EXPECT_FALSE(volume.Reinitialize(16, 16, 16, kTexFormatDXT1, false)); // valid, but not for volumes
    // A power of two, so it passes the first check and fails on the range.
    EXPECT_FALSE(volume.Reinitialize(4096, 1, 1, kTexFormatRGBA32, false));
    // Each side is within range, but level 0 alone needs 2^33 texels of 4 bytes, or 32 GiB.
    EXPECT_FALSE(volume.Reinitialize(2048, 2048, 2048, kTexFormatRGBA32, true));
    // Refused without a change: the description is still the 4 x 4 x 4 one.
    EXPECT_EQ(4, volume.GetDataWidth());
    EXPECT_EQ(4, volume.GetDepth());
    EXPECT_EQ(256u, volume.GetDataSize());
}

TEST_F(CubemapTest, VolumeTexturesUploadOnlyWhereTheDeviceHasThem)
{
    Texture3D& volume = NewTexture<Texture3D>();
    ASSERT_TRUE(volume.Reinitialize(4, 4, 2, kTexFormatAlpha8, true));
    EXPECT_EQ(3, volume.MipLevelCount());
    volume.Apply(true);
    ASSERT_EQ(1u, device.uploads3D.size());
    EXPECT_EQ(2u, device.uploads3D[0].flags);
    EXPECT_EQ(2, device.uploads3D[0].usage); // the depth
    // The levels are 4 x 4 x 2, 2 x 2 x 1 and 1 x 1 x 1: the depth stops at 1 while the other
    // sides go on halving.
    EXPECT_EQ(size_t(32 + 4 + 1), device.uploads3D[0].bytes.size());
    EXPECT_TRUE(volume.IsUploaded());

    GetGraphicsCaps().has3DTextures = false;
    // An earlier successful upload does not matter; the capability is looked at again on this
    // call.
    EXPECT_FALSE(volume.UploadToDevice(true));
    EXPECT_EQ(1u, device.uploads3D.size());
}
