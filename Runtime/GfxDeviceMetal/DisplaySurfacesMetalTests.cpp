/*
 * Runs whole display frames on a real device against a 32x16 layer and checks which textures exist
 * and what the presented pixels are. The fixture makes the device and one display record; each
 * test picks its setup with Recreate, and most then call RunFrame and read the result back through
 * ReadDisplayPixels. Without a device every test is skipped.
 */
#include "Platform/QuartzCore/MetalLayer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceMetal/DisplaySurfacesMetal.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/Testing/MetalTestShell.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// A window with a Metal layer and nothing else.
class MetalWindow : public IDisplayDrawable
{
public:
    int GetAPI() const override { return apiMetal; }
    // CreateDisplaySurface casts the void pointer back to MTLDrawableSource, so it must be
    // converted to exactly that type first: the address of a base can differ from that of the
    // whole object.
    void* GetNativeLayer() const override { return static_cast<MTLDrawableSource*>(const_cast<CAMetalLayer*>(&layer)); }
    void EnterContext(bool) override {}
    void LeaveContext() override {}
    bool AttachColorStorage() override { return true; }
    bool DetachColorStorage() override { return true; }
    void PresentColorStorage() override {}
    void CaptureScreenshot(RenderSurfaceBase*) override {}

    CAMetalLayer layer;
};

class DisplaySurfacesMetalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The skip comes before anything is made. TearDown still runs after it, which is why it
        // tests record for null.
        if (MTLCreateSystemDefaultDevice() == nullptr)
            GTEST_SKIP() << "no Vulkan device";
        LogCapture log;
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        SetGfxDevice(device.get());
        // The size matches the system size that Recreate writes into the record.
        window.layer.SetBoundsSize(32, 16);
        surfaces.InitRendering();
        record = surfaces.CreateDisplaySurface(&window);
    }
    // The display goes while its device is still current, because its surfaces are freed through
    // GetMetalDevice. The global pointer is cleared before the device is deleted, so it never
    // points at a dead one.
    void TearDown() override
    {
        if (record != nullptr)
            surfaces.DestroyDisplaySurface(*record);
        record.reset();
        SetGfxDevice(nullptr);
        device.reset();
        MetalContext::Get().Reset();
    }

    OrvexDisplaySurfaceMTL& Surface() { return static_cast<OrvexDisplaySurfaceMTL&>(*record); }

    // The shell's request: a target of the size (0: the screen's), samples and sRGB.
    void Recreate(unsigned width, unsigned height, int samples, int srgb, int noDepth = 0)
    {
        OrvexDisplaySurfaceBase& s = *record;
        s.systemWidth = 32;
        s.systemHeight = 16;
        s.targetWidth = width != 0 ? width : 32;
        s.targetHeight = height != 0 ? height : 16;
        s.msaaSampleCount = samples;
        s.srgb = srgb;
        s.disableDepthAndStencil = noDepth;
        SurfaceRecreation all;
        // All four steps run each time, so a test that calls this repeatedly gets fresh textures
        // on every call.
        all.system = all.target = all.depth = all.buffers = true;
        surfaces.RecreateDisplaySurface(s, all);
    }

    // One frame that clears the engine's colour buffer, presented and committed.
    void RunFrame(const ColorRGBA& color)
    {
        // The drawable has to be in place before the device's frame starts, since the pass takes
        // its textures from these surfaces.
        surfaces.StartFrameRendering(*record);
        device->StartFrame(record->orvexColorBuffer, record->orvexDepthBuffer);
        // The targets were just set, so this clear becomes the load action of a new pass and no
        // quad is drawn.
        device->Clear(kGfxClearAll, color, 1.0F, 0);
        // The pass must end here: it is what stores or resolves the image that the blit and the
        // presentation use.
        device->EndRenderPass();
        surfaces.PreparePresent(*record);
        surfaces.Present(*record);
        surfaces.EndFrameRendering(*record);
        surfaces.CommitFrame();
    }

    // Declared first and therefore destroyed last, after the device and the window.
    MetalTestShell shell;
    std::unique_ptr<GfxDeviceMetal> device;
    MetalWindow window;
    // The same object for every test in the process, so what it holds itself carries over from one
    // test to the next.
    IDisplaySurfaces& surfaces = GetDisplaySurfacesMetal();
    std::unique_ptr<OrvexDisplaySurfaceBase> record;
};

TEST_F(DisplaySurfacesMetalTest, SRGBSelectsItsPixelFormat)
{
    for (int srgb : {0, 1})
    {
        // 64x64 differs from the 32x16 screen, which forces a separate target whose format can be
        // checked.
        Recreate(64, 64, 0, srgb);
        const unsigned expected = srgb != 0 ? 81 : 80;
        EXPECT_EQ(expected, Surface().colorFormat);
        EXPECT_EQ(MTLPixelFormat(expected), window.layer.GetPixelFormat());
        ASSERT_NE(nullptr, Surface().targetColorTexture);
        EXPECT_EQ(MTLPixelFormat(expected), Surface().targetColorTexture->pixelFormat());
        EXPECT_EQ("targetColorRT", Surface().targetColorTexture->label());
        EXPECT_FALSE(window.layer.IsFramebufferOnly());
    }
}

TEST_F(DisplaySurfacesMetalTest, AtTheScreensSizeTheEngineDrawsIntoTheDrawable)
{
    Recreate(0, 0, 0, 0);
    EXPECT_EQ(nullptr, Surface().targetColorTexture);
    EXPECT_EQ(nullptr, record->systemColorBuffer);
    // Starts and ends a frame without presenting it, so the present count checked at the end is 1
    // and not 2.
    surfaces.StartFrameRendering(*record);
    ASSERT_NE(nullptr, Surface().drawable);
    EXPECT_EQ(Surface().drawable->texture(), static_cast<RenderSurfaceMetal*>(record->orvexColorBuffer)->texture);
    surfaces.EndFrameRendering(*record);
    EXPECT_EQ(nullptr, Surface().drawable);

    RunFrame(ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F));
    UInt8 pixel[4] = {};
    // A point away from the corner, counted from the bottom left: row 13 from the top of the 16.
    ASSERT_TRUE(surfaces.ReadDisplayPixels(*record, 3, 2, 1, 1, pixel));
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[2]);
    EXPECT_EQ(1, window.layer.GetPresentCount());
}

TEST_F(DisplaySurfacesMetalTest, AnotherTargetSizeIsRenderedThenBlitted)
{
    Recreate(8, 8, 0, 0);
    ASSERT_NE(nullptr, Surface().targetColorTexture);
    ASSERT_NE(nullptr, record->systemColorBuffer);
    ASSERT_NE(nullptr, record->systemDepthBuffer);
    RunFrame(ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F));
    std::vector<UInt8> pixels(32 * 16 * 4);
    ASSERT_TRUE(surfaces.ReadDisplayPixels(*record, 0, 0, 32, 16, pixels.data()));
    // Looks at all 512 pixels, to show that the 8x8 image was stretched over the whole screen. The
    // bytes are RGBA, so offset 2 is blue.
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        ASSERT_EQ(0, pixels[i]) << i;
        ASSERT_EQ(255, pixels[i + 2]) << i;
    }
}

TEST_F(DisplaySurfacesMetalTest, MultisamplingResolvesIntoTheDrawable)
{
    // A size of 0x0 means the screen's, so the samples resolve straight into the drawable with no
    // target texture between.
    Recreate(0, 0, 4, 0);
    ASSERT_NE(nullptr, Surface().targetMsaaTexture);
    EXPECT_EQ(4U, Surface().targetMsaaTexture->sampleCount());
    EXPECT_EQ(nullptr, Surface().targetColorTexture);
    RunFrame(ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    UInt8 pixel[4] = {};
    ASSERT_TRUE(surfaces.ReadDisplayPixels(*record, 0, 0, 1, 1, pixel));
    EXPECT_EQ(255, pixel[1]);
}

TEST_F(DisplaySurfacesMetalTest, ASampleCountTheDeviceCannotMakeRendersWithoutMultisampling)
{
    int unsupported = 0;
    // When neither count is supported the last one tried, 8, is used.
    for (int samples : {2, 8})
        if (!Surface().device->supportsTextureSampleCount(uint32_t(samples)))
            unsupported = samples;
    if (unsupported == 0)
        GTEST_SKIP() << "the device makes textures of 2 and 8 samples";
    Recreate(0, 0, unsupported, 0);
    EXPECT_EQ(nullptr, Surface().targetMsaaTexture);
    EXPECT_EQ(unsupported, Surface().msaaSampleCount) << "the request stays, so the display is not made again";
    ASSERT_NE(nullptr, Surface().depthTexture);
    EXPECT_EQ(1U, Surface().depthTexture->sampleCount()) << "depth matches the colour it is drawn with";
    RunFrame(ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
    // Checked after the frame because StartFrameRendering describes the colour surface again when
    // it puts the drawable in.
    EXPECT_EQ(1, record->orvexColorBuffer->samples);
    UInt8 pixel[4] = {};
    ASSERT_TRUE(surfaces.ReadDisplayPixels(*record, 0, 0, 1, 1, pixel));
    EXPECT_EQ(255, pixel[1]);
}

TEST_F(DisplaySurfacesMetalTest, DepthAndStencilAreMadeEvenWhenDisabled)
{
    // The last argument sets disableDepthAndStencil, which the creation of the two textures does
    // not look at.
    Recreate(0, 0, 0, 0, 1);
    ASSERT_NE(nullptr, Surface().depthTexture);
    ASSERT_NE(nullptr, Surface().stencilTexture);
    EXPECT_EQ(MTLPixelFormatDepth32Float, Surface().depthTexture->pixelFormat());
    EXPECT_EQ(MTLPixelFormatStencil8, Surface().stencilTexture->pixelFormat());
}

TEST_F(DisplaySurfacesMetalTest, AFrameWithoutADrawablePresentsNothing)
{
    Recreate(0, 0, 0, 0);
    window.layer.SetDrawablesAvailable(false);
    RunFrame(ColorRGBA(1.0F, 1.0F, 1.0F, 1.0F));
    EXPECT_EQ(0, window.layer.GetPresentCount());
    // Left uninitialised on purpose of the check: a failed read returns before writing, and the
    // bytes are never looked at.
    UInt8 pixel[4];
    EXPECT_FALSE(surfaces.ReadDisplayPixels(*record, 0, 0, 1, 1, pixel));
}
} // namespace
