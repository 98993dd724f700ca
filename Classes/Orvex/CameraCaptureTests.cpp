/*
 * Drives the camera controller against a synthetic test-pattern device, from preset and rate
 * choice through authorisation to pixels read back from the texture. The fixture grants video
 * access and makes a graphics context current before each of its tests, then undoes both. Frames
 * arrive only while the main run loop turns, so the streaming test pumps that loop itself. The
 * last tests check the pattern generator and the default device without the fixture.
 */
#include "Classes/Orvex/CameraCapture.h"
#include "Platform/AVFoundation/Capture.h"
#include "Platform/CoreVideo/CoreVideo.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/RunLoop.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <unistd.h>

namespace CameraCaptureTests
{

// Gives up after 2000 turns, so a frame that never comes fails the test instead of hanging it. The
// final check still counts a condition that came true on the last turn.
bool RunMainLoopUntil(const std::function<bool()>& condition)
{
    for (int turn = 0; turn < 2000 && !condition(); ++turn)
        RunLoop::Main().RunTurn(0.005);
    return condition();
}

// The ranges overlap from 1 to 30 fps, so rates there tie and the first range wins, while 60 fits
// only the second.
std::shared_ptr<CaptureDevice> TestCamera()
{
    return CaptureDevice::MakeTestPattern({FrameRateRange::Make(1.0, 30.0), FrameRateRange::Make(1.0, 60.0)});
}

class CameraCaptureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The status is shared by the whole process, which is why TearDown clears it again.
        CaptureDevice::SetAuthorizationStatus("vide", kCaptureAuthorizationAuthorized);
        m_Context = EAGLContext::Create(3, nullptr);
        ASSERT_NE(nullptr, m_Context);
        EAGLContext::SetCurrent(m_Context);
    }
    void TearDown() override
    {
        // Stops while the context is still current, since Stop also releases the video sampling
        // state.
        m_Capture.Stop();
        EAGLContext::SetCurrent(nullptr);
        CaptureDevice::ClearAuthorizationStatuses();
    }
    std::shared_ptr<EAGLContext> m_Context;
    CameraTextureRecord m_Record;
    CameraCaptureController m_Capture;
};

TEST_F(CameraCaptureTest, PicksTheClosestPresetAndFrameRateRange)
{
    ASSERT_TRUE(m_Capture.InitCapture(TestCamera(), 640, 480, 60.0F, &m_Record));
    // Some distances: 700 is 60 from 640 and 580 from 1280; 1000 is 360 from 640 but 280 from
    // 1280; 960 is a tie that the narrower preset wins.
    struct
    {
        int width;
        const char* preset;
    } presets[] = {{700, kCaptureSessionPreset640x480},
                   {1000, kCaptureSessionPreset1280x720},
                   {960, kCaptureSessionPreset640x480},
                   {100, kCaptureSessionPreset352x288},
                   {5000, kCaptureSessionPreset1920x1080}};
    for (const auto& c : presets)
        EXPECT_EQ(c.preset, m_Capture.PickPresetFromWidth(c.width, 0)) << c.width;
    EXPECT_EQ(kCaptureSessionPreset640x480, m_Capture.captureSession()->GetSessionPreset());

    const std::vector<FrameRateRange>& ranges =
        m_Capture.captureDevice()->GetActiveFormat()->videoSupportedFrameRateRanges;
    EXPECT_EQ(&ranges[1], m_Capture.PickFrameRateRange(60.0F));
    EXPECT_EQ(&ranges[0], m_Capture.PickFrameRateRange(15.0F));
    // Below both ranges the rate clamps to 1 in each, so the distances are equal at 0.5 and the
    // first range stays.
    EXPECT_EQ(&ranges[0], m_Capture.PickFrameRateRange(0.5F));
    // The 60 fps start set the second range's frame durations on the device.
    EXPECT_NEAR(1.0 / 60.0, m_Capture.captureDevice()->GetActiveVideoMinFrameDuration().Seconds(), 1e-6);
    EXPECT_NEAR(1.0, m_Capture.captureDevice()->GetActiveVideoMaxFrameDuration().Seconds(), 1e-6);
}

TEST_F(CameraCaptureTest, WithoutAnActiveFormatTheOutputTakesTheRate)
{
    ASSERT_TRUE(m_Capture.InitCapture(CaptureDevice::MakeTestPattern({}), 640, 480, 24.9F, &m_Record));
    EXPECT_EQ(nullptr, m_Capture.PickFrameRateRange(24.9F));
    // The fraction is cut off, not rounded: 24.9 gives 24.
    EXPECT_EQ(MediaTime::Make(1, 24), m_Capture.captureOutput()->GetMinFrameDuration());
    EXPECT_TRUE(m_Capture.captureOutput()->AlwaysDiscardsLateVideoFrames());
    EXPECT_EQ(kCVPixelFormatType_32BGRA, m_Capture.captureOutput()->GetPixelFormat());
}

TEST_F(CameraCaptureTest, DeniedAccessFailsWithoutTouchingTheDevice)
{
    struct
    {
        int status;
        int code;
    } statuses[] = {{kCaptureAuthorizationNotDetermined, 0},
                    {kCaptureAuthorizationRestricted, 2},
                    {kCaptureAuthorizationDenied, 2},
                    {kCaptureAuthorizationAuthorized, 1}};
    for (const auto& s : statuses)
    {
        CaptureDevice::SetAuthorizationStatus("vide", s.status);
        EXPECT_EQ(s.code, GetCaptureAuthorization(1)) << s.status;
    }
    // A kind other than 1 or 2 gets the refusal code without a status lookup.
    EXPECT_EQ(2, GetCaptureAuthorization(7));

    CaptureDevice::SetAuthorizationStatus("vide", kCaptureAuthorizationDenied);
    std::shared_ptr<CaptureDevice> camera = TestCamera();
    EXPECT_FALSE(m_Capture.InitCapture(camera, 640, 480, 30.0F, &m_Record));
    // The authorisation check comes before InitCapture stores or wraps the device, so both the
    // device and the session stay untouched.
    EXPECT_EQ(0, camera->GetUseCount());
    EXPECT_EQ(nullptr, m_Capture.captureSession());
}

// The test-pattern source delivers 640 x 480 frames whose bar moves by its step each frame; each
// becomes the record's texture.
TEST_F(CameraCaptureTest, TheTestPatternReachesTheTextureFrameByFrame)
{
    ASSERT_TRUE(m_Capture.InitCapture(TestCamera(), 640, 480, 60.0F, &m_Record));
    m_Capture.Start();
    ASSERT_TRUE(m_Capture.captureSession()->IsRunning());
    // Finds the bar in the current texture, or gives -1 when the pixels cannot be read at the
    // expected size or no edge is found.
    auto barLeft = [this]() {
        std::vector<uint8_t> rgba = ReadTexturePixelsRGBA(unsigned(m_Record.nativeTexture), 640, 480);
        if (rgba.size() != size_t(640) * 480 * 4)
            return -1;
        // Row 240 is halfway down; each row takes 640 pixels of 4 bytes.
        const uint8_t* row = rgba.data() + size_t(240) * 640 * 4;
        // The bar's left edge: a white pixel whose left neighbour is grey (wrapping round).
        for (int x = 0; x < 640; ++x)
            if (row[x * 4] == 255 && row[((x + 639) % 640) * 4] != 255)
                return x;
        return -1;
    };
    int previous = -1;
    for (int frame = 0; frame < 3; ++frame)
    {
        // Cleared first, so the wait ends on a new frame and not on the one already checked.
        m_Record.updated = false;
        ASSERT_TRUE(RunMainLoopUntil([this] { return m_Record.updated; }));
        EXPECT_NE(0, m_Record.nativeTexture);
        EXPECT_EQ(640.0F, m_Capture.GetWidth());
        EXPECT_EQ(480.0F, m_Capture.GetHeight());
        const int left = barLeft();
        ASSERT_GE(left, 0);
        // The first frame has nothing to compare with. Later ones must follow directly on the
        // last, as a skipped frame would move the bar by more than one step.
        if (previous >= 0)
        {
            EXPECT_EQ((previous + kTestPatternBarStep) % 640, left);
        }
        previous = left;
    }
    m_Capture.Pause();
    // Pause leaves the session in place, so it can still be asked here; after Stop the pointers
    // are null.
    EXPECT_FALSE(m_Capture.captureSession()->IsRunning());
    m_Capture.Stop();
    EXPECT_EQ(nullptr, m_Capture.captureDevice());
}

TEST(TestPatternFrames, TheBarWrapsRoundTheWidth)
{
    const std::vector<uint8_t> frame = MakeTestPatternFrame(64, 2, 7);
    // Frame 7's bar starts at 56 and its last 8 columns wrap to 0..7.
    for (int x : {56, 63, 0, 7})
        EXPECT_EQ(255, frame[size_t(x) * 4]) << x;
    // Columns 55 and 8 lie just outside the two parts of the bar, so they pin its width to 16.
    for (int x : {55, 8})
        EXPECT_EQ(96, frame[size_t(x) * 4]) << x;
}

} // namespace CameraCaptureTests

namespace CameraCaptureTests
{
TEST(CaptureDevices, WithoutACaptureDeviceTheDefaultCameraIsTheTestPattern)
{
    // A real camera would replace the test pattern as the default device, so the test is skipped
    // when a video node exists.
    for (int i = 0; i < 64; ++i)
        if (access(("/dev/video" + std::to_string(i)).c_str(), F_OK) == 0)
            GTEST_SKIP() << "This machine has a capture device.";
    std::shared_ptr<CaptureDevice> camera = CaptureDevice::DefaultDeviceWithMediaType("vide");
    ASSERT_NE(nullptr, camera);
    EXPECT_TRUE(camera->IsTestPattern());
    EXPECT_EQ(2u, camera->GetActiveFormat()->videoSupportedFrameRateRanges.size());
    EXPECT_EQ(nullptr, CaptureDevice::DefaultDeviceWithMediaType("soun"));
    // No status is set here, so this relies on the fixture's TearDown having cleared those of
    // earlier tests.
    EXPECT_EQ(kCaptureAuthorizationAuthorized, CaptureDevice::AuthorizationStatusForMediaType("vide"));
}
} // namespace CameraCaptureTests
