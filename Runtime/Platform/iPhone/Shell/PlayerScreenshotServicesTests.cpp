/*
 * Takes real screenshots through the GLES test device and checks what the player's services do
 * during supersized passes. The plain callbacks append each stage to a shared list, and the GUI
 * stage also notes the sampler settings in force and fills the frame with a colour that belongs to
 * its pass. The first test decodes the written PNG and finds each pass's colour at its sub-pixel
 * places; the second records the projection a camera renders with and derives the shift from it.
 * Both wait for the screenshot writer before they look at the results, and both check that changed
 * state is back afterwards.
 */
#include "Runtime/Platform/iPhone/Shell/PlayerScreenshotServices.h"

#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Platform/iPhone/Shell/ScreenManagerIPhone.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/PNGDecoding.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace PlayerScreenshotServicesTestsDetail
{
// What the passes saw, stage by stage.
std::vector<std::string> s_Stages;
// The player loop's callbacks are plain function pointers, so what they use is kept in these
// variables, and each test sets what its callbacks need before it requests a capture.
GfxDeviceGLES* s_Device = nullptr;
Texture2D* s_WithMips = nullptr;
Texture2D* s_WithoutMips = nullptr;
Cubemap* s_Cube = nullptr;
int s_Pass = 0;

// The colour pass p clears the frame to.
ColorRGBA32 PassColor(int pass)
{
    // Nine passes are the most used, 0 to 8. Red wraps from pass 6 on (20 + 240 = 260 becomes 4),
    // but green falls from 250 to 10 without wrapping, so no two passes share a colour.
    return ColorRGBA32(UInt8(20 + 40 * pass), UInt8(250 - 30 * pass), UInt8(7 * pass), 255);
}

void CanvasForCamera(int)
{
    s_Stages.push_back("canvas camera");
}
void CanvasWillRender()
{
    s_Stages.push_back("canvas will render");
}
void CanvasAfterJobSync()
{
    s_Stages.push_back("canvas after sync");
}
void CanvasOverlays(int display)
{
    s_Stages.push_back("overlays " + std::to_string(display));
}

// The GUI pass draws the frame: one colour a pass. It also looks at what the passes changed.
void GUIRepaint(int display)
{
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    // std::to_string writes six decimals, which is why the expected biases are texts such as
    // -1.750000.
    s_Stages.push_back("gui " + std::to_string(display) + " aniso " + std::to_string(minimum) + "-" +
                       std::to_string(maximum) + " biases " + std::to_string(s_WithMips->GetSettings().m_MipBias) +
                       " " + std::to_string(s_WithoutMips->GetSettings().m_MipBias) + " " +
                       std::to_string(s_Cube->GetSettings().m_MipBias));
    // The counter moves on with each repaint, so the colour tells which pass drew the pixel. The
    // test sets it back to 0 before each capture.
    const ColorRGBA32 c = PassColor(s_Pass++);
    s_Device->ClearWithStateOverride(true, false, false, ColorRGBA(c.r / 255.0F, c.g / 255.0F, c.b / 255.0F, 1.0F),
                                     1.0F, 0);
}

// Gives each test a screen manager, the installed services and its own temporary folder, and keeps
// the player loop's callbacks so that a test may replace them freely.
class ScreenshotServicesOnDriver : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        ResetScreenState();
        // The factory has to be set before the manager is initialised; the teardown goes the other
        // way, releasing the manager before it clears the factory.
        SetScreenManagerFactory(&CreateScreenManagerIPhone);
        InitializeScreenManager();
        m_Saved = GetPlayerLoopCallbacks();
        InstallPlayerScreenshotServices();
    }

    void TearDown() override
    {
        // A capture may still be writing its file, so this wait comes before the services, the
        // screen manager and, after the teardown, the temporary folder go away.
        WaitForScreenshotWriter();
        UninstallPlayerScreenshotServices();
        GetPlayerLoopCallbacks() = m_Saved;
        // The camera test makes no textures, so these may be null. They are set to null after
        // destruction because they outlive the fixture, and the next teardown would otherwise
        // destroy them again.
        for (Object* texture :
             {static_cast<Object*>(s_WithMips), static_cast<Object*>(s_WithoutMips), static_cast<Object*>(s_Cube)})
            if (texture != nullptr)
                DestroySingleObject(texture);
        s_WithMips = s_WithoutMips = nullptr;
        s_Cube = nullptr;
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
        ResetScreenState();
        GfxDeviceGLESTest::TearDown();
    }

    template<typename T>
    static T* MakeTexture(int size, bool mips, float bias)
    {
        T* texture = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitializeDefaults();
        EXPECT_TRUE(
            texture->Reinitialize(size, size, kTexFormatRGBA32, mips ? Texture2D::kCreateMipmaps : 0u, 1, -1, 0));
        // Set after the texture has its size and format, and different for each texture, so a
        // mixed-up or lowered bias shows in the recorded stage.
        texture->GetSettingsForWriting().m_MipBias = bias;
        return texture;
    }

    PlayerLoopCallbacks m_Saved = {};
    TestTemporaryFolder m_Folder;
};
} // namespace PlayerScreenshotServicesTestsDetail
using PlayerScreenshotServicesTestsDetail::ScreenshotServicesOnDriver;

TEST_F(ScreenshotServicesOnDriver, ASupersizedScreenshotRendersEachPassAgainAtTheScreensSize)
{
    using namespace PlayerScreenshotServicesTestsDetail;
    GfxDeviceGLES& device = MakeGLESDevice();
    s_Device = &device;
    // The current target is larger than the screen: the screen is what is captured.
    ColoredQuadsScene scene(device, 16);
    scene.Bind();
    // The screen is 6 by 4, so the images must be 12 by 8 and 18 by 12, whatever the size of the
    // bound target.
    UpdateSurfaceSize(6, 4, 3);
    s_WithMips = MakeTexture<Texture2D>(8, true, 0.25F);
    s_WithoutMips = MakeTexture<Texture2D>(8, false, 0.5F);
    s_Cube = MakeTexture<Cubemap>(8, true, 0.75F);
    int previousMinimum = 0, previousMaximum = 0;
    Texture::GetAnisoLimits(previousMinimum, previousMaximum);
    // Limits unlike the 16-16 of the passes, so the check after each capture can tell a restored
    // range from one left behind.
    Texture::SetAnisoLimits(1, 9);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // All five callbacks are set, so each pass leaves exactly five entries in the list.
    callbacks.canvasRenderForCamera = &CanvasForCamera;
    callbacks.canvasWillRender = &CanvasWillRender;
    callbacks.canvasAfterJobSync = &CanvasAfterJobSync;
    callbacks.imguiRepaint = &GUIRepaint;
    callbacks.canvasRenderOverlays = &CanvasOverlays;
    s_Stages.clear();
    s_Pass = 0;

    struct Case
    {
        int factor;
        const char* sharperBias; // the 2D texture with mips during the passes
    };
    // The bias starts at 0.25 and drops by 1 + log2(factor): 0.25 - 2 = -1.75 for factor 2, and
    // 0.25 - 2.584962 = -2.334962 for factor 3. The second case also shows that the first put the
    // bias back, as it starts from 0.25 again.
    const Case cases[] = {{2, "-1.750000"}, {3, "-2.334962"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.factor);
        s_Stages.clear();
        s_Pass = 0;
        const std::string path = m_Folder.Path("super" + std::to_string(c.factor) + ".png");
        RequestScreenshot(path, c.factor);
        CaptureScreenshotIfRequested();
        WaitForScreenshotWriter();

        const int passes = c.factor * c.factor;
        // Factor 2 gives 4 passes and 20 entries, factor 3 gives 9 and 45. This must hold before
        // the loop cuts the list into slices of five, which would otherwise run past its end.
        ASSERT_EQ(size_t(passes) * 5, s_Stages.size());
        // The other two biases stay as they were made: one texture has no mips, and the cubemap
        // has mips but is not 2D.
        const std::string gui = std::string("gui 0 aniso 16-16 biases ") + c.sharperBias + " 0.500000 0.750000";
        for (int p = 0; p < passes; ++p)
        {
            const std::vector<std::string> pass(s_Stages.begin() + p * 5, s_Stages.begin() + p * 5 + 5);
            EXPECT_EQ((std::vector<std::string>{"canvas camera", "canvas will render", "canvas after sync", gui,
                                                "overlays 0"}),
                      pass);
        }
        // Put back afterwards.
        int minimum = 0, maximum = 0;
        Texture::GetAnisoLimits(minimum, maximum);
        EXPECT_EQ(1, minimum);
        EXPECT_EQ(9, maximum);
        EXPECT_EQ(0.25F, s_WithMips->GetSettings().m_MipBias);

        // Screen pixel (x, y) of pass (h, v) lands at (x * factor + h, y * factor + v).
        DecodedPNG png;
        ASSERT_TRUE(DecodePNGFile(path, png));
        // The size is asserted first because the loops below index the pixels by it.
        ASSERT_EQ(6 * c.factor, png.width);
        ASSERT_EQ(4 * c.factor, png.height);
        for (int y = 0; y < png.height; ++y)
        {
            for (int x = 0; x < png.width; ++x)
            {
                // Passes run with h fastest, so pass = v * factor + h. For factor 3, pixel (4, 2)
                // has h = 1 and v = 2, which is pass 7 with the colour (44, 40, 49).
                const ColorRGBA32 expected = PassColor((y % c.factor) * c.factor + x % c.factor);
                // The file holds the top row first.
                const unsigned char* p = &png.rgba[(size_t(png.height - 1 - y) * size_t(png.width) + size_t(x)) * 4];
                ASSERT_EQ((std::vector<int>{expected.r, expected.g, expected.b}), (std::vector<int>{p[0], p[1], p[2]}))
                    << x << ", " << y;
            }
        }
    }
    Texture::SetAnisoLimits(previousMinimum, previousMaximum);
}

// Each pass renders the screen's cameras again, shifted by its own sub-pixel offset, before the
// interface, which each pass draws once over its own picture.
TEST_F(ScreenshotServicesOnDriver, ASupersizedScreenshotRendersTheCamerasInEachPassWithItsSubPixelOffset)
{
    using namespace PlayerScreenshotServicesTestsDetail;
    GfxDeviceGLES& device = MakeGLESDevice();
    s_Device = &device;
    ColoredQuadsScene scene(device, 16);
    scene.Bind();
    UpdateSurfaceSize(6, 4, 3);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    // The services skip a callback that is null, so the overlays are the one interface stage left
    // to mark the end of a pass.
    callbacks.canvasRenderForCamera = nullptr;
    callbacks.canvasWillRender = nullptr;
    callbacks.canvasAfterJobSync = nullptr;
    callbacks.imguiRepaint = nullptr;
    callbacks.canvasRenderOverlays = &CanvasOverlays;
    TestScreen screen(6, 4);
    TestCameras cameras;
    Camera& main = cameras.Add("Main");
    // A copy, since the passes replace the camera's projection while they render; it is both the
    // base for the shifts and the value expected at the end.
    const Matrix4x4f plain = main.GetProjectionMatrix();
    const RectInt viewport = main.GetScreenViewportRectInt();
    // A camera with an empty viewport would not be shifted, and the width also scales the shifts
    // below.
    ASSERT_GT(viewport.width, 0);
    RecordingRenderSteps steps;
    // The shift of a pass in pixels, read back from the projection the camera renders with.
    std::vector<std::pair<float, float>> shifts;
    steps.duringRender = [&](Camera& camera) {
        s_Stages.push_back("camera");
        // The services move the picture by -2 * offset / width in clip space. A perspective
        // projection has -1 in the last row of column 2, so the entry changes by +2 * offset /
        // width, and multiplying by width / 2 gives the offset in pixels again. For a width of 6
        // and an offset of -0.25 the entry changes by -0.0833, and times 3 that is -0.25.
        const Matrix4x4f& used = camera.GetProjectionMatrix();
        // The picture moves by -shift: column 2 carries it for a perspective projection.
        shifts.emplace_back((used.Get(0, 2) - plain.Get(0, 2)) * float(viewport.width) / 2.0F,
                            (used.Get(1, 2) - plain.Get(1, 2)) * float(viewport.height) / 2.0F);
    };
    s_Stages.clear();
    RequestScreenshot(m_Folder.Path("cameras.png"), 2);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();

    // For factor 2, (0 + 0.5) / 2 - 0.5 = -0.25 and (1 + 0.5) / 2 - 0.5 = 0.25. The horizontal
    // offset changes first, then the vertical one.
    const std::vector<std::pair<float, float>> expected = {
        {-0.25F, -0.25F}, {0.25F, -0.25F}, {-0.25F, 0.25F}, {0.25F, 0.25F}};
    ASSERT_EQ(expected.size(), shifts.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        // A tolerance is needed because the shift is the difference of two rounded floats, scaled
        // up by half the viewport.
        EXPECT_NEAR(expected[i].first, shifts[i].first, 1e-4F) << i;
        EXPECT_NEAR(expected[i].second, shifts[i].second, 1e-4F) << i;
    }
    // One camera render and one overlay per pass, in that order: cameras drawn after the overlays
    // would cover the interface.
    EXPECT_EQ((std::vector<std::string>{"camera", "overlays 0", "camera", "overlays 0", "camera", "overlays 0",
                                        "camera", "overlays 0"}),
              s_Stages);
    // The camera's own projection is back afterwards.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(plain.GetPtr()[i], main.GetProjectionMatrix().GetPtr()[i]) << i;
}
