/*
 * Checks that camera-relative temporary buffer sizes and the back buffer's viewport follow the
 * camera being rendered at that moment. The tests put their requests in the duringRender hook,
 * which runs inside a pass, and compare what it captured once the pass has returned. The fixture
 * puts a real render manager and a temporary pool in place first, so the answers come from the
 * manager's current camera.
 */
#include "Runtime/Rendering/RenderManager.h"

#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Testing/RenderTargetTestSupport.h"

#include <gtest/gtest.h>

namespace RenderManagerTargetTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Render textures and the temporary pool on a recording device, with the render manager (not a
// stand-in) telling them the camera being rendered.
class RenderManagerTargetTest : public RenderTargetTest
{
protected:
    RenderManagerTargetTest()
    {
        // Making the manager again installs its services over the fixture's stand-in; the fixture
        // puts them back when it ends.
        CleanupRenderManager();
        InitializeRenderManager();
        CreateTempBufferPool();
    }
    ~RenderManagerTargetTest() override
    {
        // The pool is emptied before it is destroyed.
        GetTempBufferPool()->ReleaseAll();
        DestroyTempBufferPool();
        // A pass leaves its last camera current, so the ID is cleared for the next test.
        GetRenderManager().SetCurrentCameraID(0);
    }

    TestScreen m_Screen{1024, 768};
    RecordingRenderSteps m_Steps;
};

TEST_F(RenderManagerTargetTest, CameraSizedTemporariesFollowTheCameraBeingRendered)
{
    TestCameras cameras;
    Camera& camera = cameras.Add("Main");
    // No camera is current before the first pass, so a size relative to the camera cannot be
    // worked out and the pool returns null.
    EXPECT_EQ(nullptr, GetTempBufferPool()->GetTempBuffer(-2, -2, kDepthFormat24, kRTFormatARGB32, 0, 1, 1));

    RenderTexture* half = nullptr;
    RenderTexture* right = nullptr;
    m_Steps.duringRender = [&](Camera&) {
        // A size of -2 means half the camera's pixels: 1024 / 2 = 512 by 768 / 2 = 384.
        half = GetTempBufferPool()->GetTempBuffer(-2, -2, kDepthFormat24, kRTFormatARGB32, 0, 1, 1);
        // Changing the rectangle in mid-pass shows that the size is worked out at each request. A
        // size of 0 takes the full camera rectangle, now 0.5 * 1024 = 512 by 768.
        camera.SetNormalizedViewportRect(Rectf(0.5F, 0.0F, 0.5F, 1.0F));
        right = GetTempBufferPool()->GetTempBuffer(0, 0, kDepthFormat24, kRTFormatARGB32, 0, 1, 1);
    };
    GetRenderManager().RenderCameras(0);
    ASSERT_NE(nullptr, half);
    EXPECT_EQ(512, half->GetWidth());
    EXPECT_EQ(384, half->GetHeight());
    ASSERT_NE(nullptr, right);
    EXPECT_EQ(512, right->GetWidth());
    EXPECT_EQ(768, right->GetHeight());
}

TEST_F(RenderManagerTargetTest, TheBackBufferTakesTheOnscreenCamerasViewport)
{
    TestCameras cameras;
    Camera& camera = cameras.Add("Main");
    // The rectangle starts at the middle and reaches past the screen, so only the part on the
    // screen counts: 1024 - 512 = 512 wide and 768 - 384 = 384 high.
    camera.SetNormalizedViewportRect(Rectf(0.5F, 0.5F, 1.0F, 1.0F));
    RenderTexture& target = NewRenderTexture(64, 32);
    RectInt onBackBuffer = {};
    RectInt onTexture = {};
    m_Steps.duringRender = [&](Camera&) {
        // A bound texture gets its own full size as the viewport, 64 by 32; the camera's rectangle
        // comes in only when the back buffer is bound.
        ASSERT_TRUE(RenderTexture::BindTarget(&target));
        device.GetViewport(onTexture);
        ASSERT_TRUE(RenderTexture::BindTarget(nullptr));
        device.GetViewport(onBackBuffer);
    };
    GetRenderManager().RenderCameras(0);
    EXPECT_EQ((RectInt{0, 0, 64, 32}), onTexture);
    EXPECT_EQ((RectInt{512, 384, 512, 384}), onBackBuffer);

    // A camera rendering into a texture leaves the back buffer whole.
    Camera& offscreen = cameras.Add("Offscreen", 0.0F, &NewRenderTexture(16, 16));
    offscreen.SetNormalizedViewportRect(Rectf(0.5F, 0.5F, 1.0F, 1.0F));
    m_Steps.duringRender = [&](Camera&) {
        ASSERT_TRUE(RenderTexture::BindTarget(nullptr));
        device.GetViewport(onBackBuffer);
    };
    GetRenderManager().RenderOffscreenCameras();
    EXPECT_EQ((RectInt{0, 0, 1024, 768}), onBackBuffer);
}
} // namespace RenderManagerTargetTests
