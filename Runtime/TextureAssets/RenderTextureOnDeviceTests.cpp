// Render textures on the OpenGL ES device: created, bound, cleared, grabbed into and read back.
// Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace RenderTextureOnDeviceTestsDetail
{
class RenderTextureOnDriver : public GfxDeviceGLESTest
{
protected:
    void TearDown() override
    {
        if (m_Device != nullptr)
            RenderTexture::BindTarget(nullptr);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
        GfxDeviceGLESTest::TearDown();
    }

    // The published device with its headless default framebuffer known as the back buffer (the
    // Metal run's fixture gives the Metal device its own back buffer).
    GfxThreadableDevice& StartDevice()
    {
        MakeGLESDevice();
        UseDefaultBackBuffer();
        return Device();
    }

    RenderTexture& NewRenderTexture(int width, int height)
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitializeDefaults();
        texture->SetName("target");
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->PostLoad(kPostLoadCreatedFromCode);
        m_Objects.push_back(texture);
        return *texture;
    }

    static std::vector<UInt8> Filled(int width, int height, UInt8 r, UInt8 g, UInt8 b)
    {
        std::vector<UInt8> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {r, g, b, 255});
        return pixels;
    }

    std::vector<UInt8> ReadCurrent(int width, int height)
    {
        std::vector<UInt8> pixels(size_t(width) * size_t(height) * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, width, height, pixels.data()));
        return pixels;
    }

    std::vector<Object*> m_Objects;
};
} // namespace RenderTextureOnDeviceTestsDetail
using RenderTextureOnDeviceTestsDetail::RenderTextureOnDriver;

TEST_F(RenderTextureOnDriver, TargetsKeepWhatWasClearedIntoThemAndGrabsCopyIt)
{
    GfxThreadableDevice& device = StartDevice();
    ASSERT_TRUE(GetGraphicsCaps().hasRenderToTexture);
    RenderTexture& red = NewRenderTexture(32, 32);
    RenderTexture& green = NewRenderTexture(24, 12); // not a power of two
    RenderTexture& copy = NewRenderTexture(32, 32);

    ASSERT_TRUE(RenderTexture::BindTarget(&red));
    ASSERT_TRUE(red.IsCreated());
    RectInt viewport;
    device.GetViewport(viewport);
    EXPECT_EQ((RectInt{0, 0, 32, 32}), viewport);
    device.Clear(kGfxClearAll, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    ASSERT_TRUE(RenderTexture::BindTarget(&green));
    device.Clear(kGfxClearAll, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 1.0F, 0);

    // Bound again, each target still holds its own colour.
    ASSERT_TRUE(RenderTexture::BindTarget(&red));
    EXPECT_EQ(&red, RenderTexture::GetCurrentTarget());
    EXPECT_TRUE(ImagesMatch(ReadCurrent(32, 32), Filled(32, 32, 255, 0, 0), 32, 32, ImageTolerance{0, 0.0},
                            "render-texture-red"));
    // A grab copies the current target's region into another render texture, from inside a pass
    // on the target (the Metal device grabs only then): a clear of nothing begins one there.
    device.Clear(0, ColorRGBA(0.0F, 0.0F, 0.0F, 0.0F), 1.0F, 0);
    copy.GrabScreenRegion(0, 0, 32, 32);
    if (GfxDeviceGLES* gles = dynamic_cast<GfxDeviceGLES*>(&device))
    {
        EXPECT_EQ(1U, gles->GetGrabCount());
    }
    ASSERT_TRUE(RenderTexture::BindTarget(&green));
    EXPECT_TRUE(ImagesMatch(ReadCurrent(24, 12), Filled(24, 12, 0, 255, 0), 24, 12, ImageTolerance{0, 0.0},
                            "render-texture-green"));
    ASSERT_TRUE(RenderTexture::BindTarget(&copy));
    EXPECT_TRUE(ImagesMatch(ReadCurrent(32, 32), Filled(32, 32, 255, 0, 0), 32, 32, ImageTolerance{0, 0.0},
                            "render-texture-grabbed"));

    // Releasing the bound one goes back to the back buffer first.
    {
        LogCapture log;
        log.ExpectError("Releasing render texture that is set to be RenderTexture.active!");
        copy.ReleaseChecked();
    }
    EXPECT_EQ(nullptr, RenderTexture::GetCurrentTarget());
    ASSERT_TRUE(device.GetActiveRenderColorSurface(0).IsValid());
    EXPECT_EQ(1, device.GetActiveRenderColorSurface(0).object->backBuffer);
    EXPECT_FALSE(copy.IsCreated());
}
