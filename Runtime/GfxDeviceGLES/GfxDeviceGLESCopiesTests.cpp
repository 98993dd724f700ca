/*
 * Drives an OpenGL ES device through its copy paths and checks both the pixels that arrive and the
 * GL work spent on them. Two tests question the format rules directly; the others draw or clear a
 * target, read it back or grab it into a texture, and compare bytes. GL calls are observed by
 * counting created objects or by swapping the glReadPixels entry point for a recorder that keeps
 * its state in globals. Tests that make another surface the current target bind a different one
 * before destroying it.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/FramebufferCopiesGLES.h"
#include "Runtime/GfxDeviceGLES/GLTranslateGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Textures/RasterImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace GfxDeviceGLESCopiesTestsDetail
{
class GfxDeviceGLESCopies : public GfxDeviceGLESTest
{};

struct ReadCall
{
    // The arguments of one glReadPixels call; pixels is kept only to compare addresses and is not
    // read through.
    GLenum format;
    GLenum type;
    void* pixels;
};
// Outlives a single test, so a test clears it just before the readback it wants to observe.
std::vector<ReadCall> s_Reads;
// Must hold the real entry point before the recorder is called, because RecordReadPixels forwards
// through it without a null check.
PFNGLREADPIXELSPROC s_RealReadPixels = nullptr;
// Takes the place of glReadPixels in the GL function table. A plain function pointer cannot carry
// captured state, hence the two globals above. The call is still forwarded, so the test receives
// real pixels as well as the record.
void GL_APIENTRY RecordReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                                  void* pixels)
{
    s_Reads.push_back({format, type, pixels});
    s_RealReadPixels(x, y, width, height, format, type, pixels);
}
} // namespace GfxDeviceGLESCopiesTestsDetail
using namespace GfxDeviceGLESCopiesTestsDetail;

TEST(FramebufferCopiesGLES, ReadbackImagesKnowTheirPixelSizeAndWhenTheDriversFormatDiffers)
{
    struct Case
    {
        int format;
        GLenum readFormat;
        int bytes;
        bool mismatch;
    };
    // The byte count follows the image format, not the driver's: RGB24 read as GL_RGBA stays at 3
    // bytes and is flagged as a mismatch. Equal sizes are not enough either, since ARGB32 has 4
    // bytes in both rows but matches only GL_BGRA_EXT, where the channel order agrees.
    const Case cases[] = {
        {kTexFormatAlpha8, GL_ALPHA, 1, false},
        {kTexFormatRGB24, GL_RGBA, 3, true},
        {kTexFormatRGBA32, GL_RGBA, 4, false},
        {kTexFormatARGB32, GL_RGBA, 4, true},
        {kTexFormatARGB32, GL_BGRA_EXT, 4, false},
        {kTexFormatARGBFloat, GL_RGB, 16, true},
        {kTexFormatRGB565, GL_UNSIGNED_SHORT_5_6_5, 2, false},
        {kTexFormatRGBAHalf, GL_RGBA, 8, false},
        {kTexFormatRGBAFloat, GL_RGBA, 16, false},
    };
    for (const Case& c : cases)
    {
        int bytes = 0;
        bool mismatch = false;
        ASSERT_TRUE(ReadbackImageLayout(c.format, c.readFormat, bytes, mismatch)) << c.format;
        EXPECT_EQ(c.bytes, bytes) << c.format;
        EXPECT_EQ(c.mismatch, mismatch) << c.format;
    }
    int bytes = 0;
    bool mismatch = false;
    // A block-compressed format has no whole number of bytes per pixel, so the layout query must
    // refuse it.
    EXPECT_FALSE(ReadbackImageLayout(kTexFormatDXT1, GL_RGBA, bytes, mismatch));
}

TEST_F(GfxDeviceGLESCopies, CopiesByChannelsNeedAtLeastTheDestinationsColourAndAlpha)
{
    GfxDeviceGLES& device = MakeGLESDevice();
    const GLTranslateGLES& translate = device.GetGL().GetTranslate();
    const int rgb = translate.FormatFromInternalFormat(GL_RGB8);
    const int rgba = translate.FormatFromInternalFormat(GL_RGBA8);
    // If both internal formats translated to the same index, the expectations below would compare
    // a format with itself and prove nothing.
    ASSERT_NE(rgb, rgba);
    EXPECT_TRUE(CanCopyTexSubImage(translate, rgba, rgba, false));
    // The surplus alpha of the source is simply dropped, so RGBA into RGB is allowed.
    EXPECT_TRUE(CanCopyTexSubImage(translate, rgba, rgb, false));
    // An RGB source has no alpha for an RGBA texture: another path copies it.
    EXPECT_FALSE(CanCopyTexSubImage(translate, rgb, rgba, false));
    // The same pair that was just refused passes once the last argument is true.
    EXPECT_TRUE(CanCopyTexSubImage(translate, rgb, rgba, true));
}

TEST_F(GfxDeviceGLESCopies, AReadbackAtDestinationXTenWritesFromByteFortyOfTheRow)
{
    MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    ColoredQuadsScene scene(device);
    scene.Draw();
    const int width = 32;
    // The value 7 marks untouched bytes. The image is 32 pixels wide and the readback 16, which
    // leaves marked bytes on both sides of the written block.
    std::vector<UInt8> pixels(size_t(width) * 16 * 4, 7);
    RasterView image(width, 16, width * 4, kTexFormatRGBA32, pixels.data());
    ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 16, 16, 10, 0));
    const std::vector<UInt8> expected = scene.ExpectedPixels();
    for (int y = 0; y < 16; ++y)
    {
        // One image row is 32 * 4 = 128 bytes. Destination x 10 starts at byte 10 * 4 = 40 and 16
        // pixels take 64 bytes, so bytes 40 to 103 are written and byte 104 must still be 7.
        const UInt8* row = pixels.data() + size_t(y) * width * 4;
        for (int i = 0; i < 40; ++i)
            ASSERT_EQ(7, row[i]) << "row " << y << " byte " << i;
        // The expected pixels are packed 16 to a row, so their stride is 64 bytes while the
        // image's is 128.
        EXPECT_EQ(0, std::memcmp(row + 40, &expected[size_t(y) * 16 * 4], 16 * 4)) << "row " << y;
        EXPECT_EQ(7, row[40 + 16 * 4]) << "row " << y;
    }
    // A format outside OpenGL ES's readback table writes nothing (the Metal device converts into
    // any format it can blit).
    if (m_Metal == nullptr)
    {
        RasterImage compressed(16, 16, kTexFormatAlpha8);
        RasterView wrong(16, 16, 16, TextureFormat(kTexFormatRGBA4444), compressed.GetPixels());
        EXPECT_FALSE(device.ReadbackImage(wrong, 0, 0, 16, 16, 0, 0));
    }
}

TEST_F(GfxDeviceGLESCopies, AHalfFloatTargetReadsStraightIntoAFloatImage)
{
    GfxDeviceGLES& gles = MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    const int kARGBHalf = 2;
    const TextureID texture = device.CreateTextureID();
    RenderSurfaceHandle half = device.CreateRenderColorSurface(texture, 8, 8, 1, 1, 2, kARGBHalf, 0);
    RenderSurfaceBase* color = half.object;
    SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
    // 2.5 and -1 lie outside 0 to 1, so a path that clamps or goes through 8-bit channels would
    // fail. All four values are exact in half precision, so the conversion to float loses nothing.
    device.Clear(kGfxClearColor, ColorRGBA(0.25F, 2.5F, -1.0F, 1.0F), 1.0F, 0);

    RasterImage image(8, 8, kTexFormatRGBAFloat);
    ScopedGLEntryPoint<PFNGLREADPIXELSPROC> record(gles.GetGL().gl.glReadPixels, &RecordReadPixels);
    // Has to come before the readback, as the recorder is already installed and calls through this
    // pointer.
    s_RealReadPixels = record.Saved();
    s_Reads.clear();
    ASSERT_TRUE(device.ReadbackImage(image, 0, 0, 8, 8, 0, 0));
    if (m_Metal == nullptr)
    {
        // OpenGL ES reads the floats straight into the image.
        ASSERT_EQ(1U, s_Reads.size());
        // An equal address shows that the driver wrote into the image itself and not into an
        // intermediate buffer.
        EXPECT_EQ(static_cast<void*>(image.GetPixels()), s_Reads[0].pixels);
        EXPECT_EQ(GLenum(GL_FLOAT), s_Reads[0].type);
    }
    // Pixel 3 of row 5, four floats per pixel. The clear filled the whole target, so an arbitrary
    // inner pixel will do.
    const float* values = reinterpret_cast<const float*>(image.GetRow(5)) + 4 * 3;
    EXPECT_FLOAT_EQ(0.25F, values[0]);
    EXPECT_FLOAT_EQ(2.5F, values[1]);
    EXPECT_FLOAT_EQ(-1.0F, values[2]);
    EXPECT_FLOAT_EQ(1.0F, values[3]);
    // Moves the device off the half-float surface before that surface is destroyed.
    UseDefaultBackBuffer();
    SetRenderTargetsFromSurfaces(device, 0, nullptr, nullptr, 0, -1, 0);
    device.DestroyRenderSurface(half);
}

TEST_F(GfxDeviceGLESCopies, GrabsCopyTheRectangleOfTheCurrentTargetIntoTheTexture)
{
    GfxDeviceGLES& gles = MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    ColoredQuadsScene scene(device);
    scene.Draw();
    const std::vector<UInt8> expected = scene.ExpectedPixels();
    struct Case
    {
        int x, y, size;
    };
    // The whole 16 x 16 target, then an 8 x 8 part away from the origin, which would expose a
    // swapped or ignored offset.
    const Case cases[] = {{0, 0, 16}, {4, 8, 8}};
    for (const Case& c : cases)
    {
        const TextureID texture = device.CreateTextureID();
        RenderSurfaceHandle grab =
            device.CreateRenderColorSurface(texture, c.size, c.size, 1, 1, 2, device.GetDefaultRTFormat(), 0);
        // The previous round left another target bound for its check, so the scene is bound and
        // drawn again before each grab.
        scene.Bind();
        scene.SetMatrices();
        scene.DrawMesh();
        // Counting starts after the grab texture exists, so only objects created by the grab
        // itself are seen.
        GLCallCounter calls(gles.GetGL().gl);
        device.GrabIntoRenderTexture(grab, RenderSurfaceHandle(), c.x, c.y, c.size, c.size);
        // No temporary surface for a one-sample source.
        EXPECT_EQ(0, calls.Created(GLCallCounter::kRenderbuffer)) << c.x;
        EXPECT_EQ(0, calls.Created(GLCallCounter::kTexture)) << c.x;

        RenderSurfaceBase* grabbed = grab.object;
        // CaptureScreenshot reads the current target, so the grabbed texture is made the target
        // first.
        SetRenderTargetsFromSurfaces(device, 1, &grabbed, nullptr, 0, -1, 0);
        std::vector<UInt8> pixels(size_t(c.size) * size_t(c.size) * 4);
        ASSERT_TRUE(device.CaptureScreenshot(0, 0, c.size, c.size, pixels.data()));
        // Rows of the grab are compared with the matching part of the 16-pixel-wide scene. For the
        // grab at (4, 8), row 0 starts at byte (8 * 16 + 4) * 4 = 528 of the expected pixels.
        for (int y = 0; y < c.size; ++y)
            EXPECT_EQ(0, std::memcmp(&pixels[size_t(y) * size_t(c.size) * 4],
                                     &expected[(size_t(c.y + y) * 16 + size_t(c.x)) * 4], size_t(c.size) * 4))
                << "grab at " << c.x << " row " << y;
        scene.Bind();
        device.DestroyRenderSurface(grab);
    }
}

TEST_F(GfxDeviceGLESCopies, AMultisampledTargetIsResolvedStraightWhenWholeAndThroughOneTemporarySurfaceWhenNot)
{
    GfxDeviceGLES& gles = MakeGLESDevice();
    GfxThreadableDevice& device = Device();
    if (!GetGraphicsCaps().hasMSAARenderBuffers || GetGraphicsCaps().hasMultisampledRenderToTexture)
        GTEST_SKIP() << "the driver resolves multisampled targets itself";
    const int kSize = 16;
    const TextureID sourceTexture = device.CreateTextureID();
    RenderSurfaceHandle source =
        device.CreateRenderColorSurface(sourceTexture, kSize, kSize, 4, 1, 2, device.GetDefaultRTFormat(), 0);
    // With fewer samples than asked for, the counts below would describe a different copy path.
    ASSERT_EQ(4, source.object->samples);
    RenderSurfaceBase* color = source.object;
    struct Case
    {
        int size;
        int temporaryTextures;
    };
    // A grab of the full 16 x 16 surface may resolve directly into the texture; the 8 x 8 one
    // needs one temporary texture in between.
    const Case cases[] = {{kSize, 0}, {kSize / 2, 1}};
    for (const Case& c : cases)
    {
        const TextureID texture = device.CreateTextureID();
        RenderSurfaceHandle grab =
            device.CreateRenderColorSurface(texture, c.size, c.size, 1, 1, 2, device.GetDefaultRTFormat(), 0);
        SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
        device.Clear(kGfxClearColor, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);
        GLCallCounter calls(gles.GetGL().gl);
        device.GrabIntoRenderTexture(grab, RenderSurfaceHandle(), 0, 0, c.size, c.size);
        if (m_Metal == nullptr)
        {
            EXPECT_EQ(c.temporaryTextures, calls.Created(GLCallCounter::kTexture)) << c.size;
            EXPECT_EQ(0, calls.LiveObjects(GLCallCounter::kTexture)) << c.size; // the temporary one is gone again
        }

        RenderSurfaceBase* grabbed = grab.object;
        SetRenderTargetsFromSurfaces(device, 1, &grabbed, nullptr, 0, -1, 0);
        std::vector<UInt8> pixels(size_t(c.size) * size_t(c.size) * 4);
        ASSERT_TRUE(device.CaptureScreenshot(0, 0, c.size, c.size, pixels.data()));
        // Steps one RGBA pixel at a time and checks the green byte, which the clear set to 1.0 and
        // so must read 255.
        for (size_t p = 0; p < pixels.size(); p += 4)
            ASSERT_EQ(255, pixels[p + 1]) << "grab of " << c.size << " pixel " << p / 4;
        SetRenderTargetsFromSurfaces(device, 1, &color, nullptr, 0, -1, 0);
        device.DestroyRenderSurface(grab);
    }
    UseDefaultBackBuffer();
    SetRenderTargetsFromSurfaces(device, 0, nullptr, nullptr, 0, -1, 0);
    device.DestroyRenderSurface(source);
}
