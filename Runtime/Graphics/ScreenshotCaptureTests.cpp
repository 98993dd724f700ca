/*
 * Checks the screenshot path from request to decoded PNG. One test draws a real frame on a GLES
 * device and compares the file with it; the others use a fake device whose pixels encode their own
 * position and read-back number, so a misplaced pixel or pass shows up as a wrong value. The
 * service callbacks are plain functions without a context argument, so they record into file-wide
 * variables that the fixture resets before each test. Tests wait for the writer before they look
 * at a file or at the stored result.
 */
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/PNGDecoding.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ScreenshotCaptureTestsDetail
{
// The rows of an RGBA image in the other order.
std::vector<UInt8> Flipped(const std::vector<UInt8>& rgba, int width, int height)
{
    // Row y moves to height - 1 - y: with 3 rows, row 0 becomes row 2 and row 1 stays. The tests
    // need this because the PNG holds the rows in the opposite order to the read-back.
    std::vector<UInt8> flipped(rgba.size());
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[size_t(height - 1 - y) * row], &rgba[size_t(y) * row], row);
    return flipped;
}

// A device whose frame is a pattern: each pixel holds its x and y and the number of the read-back
// (from 0); a read-back fails while asked to.
class PatternDevice : public GfxDeviceNull
{
public:
    bool CaptureScreenshot(int x, int y, int width, int height, UInt8* rgba32) override
    {
        // A failing read-back leaves the counter alone, so readBacks counts successes only.
        if (failReadBack)
            return false;
        for (int row = 0; row < height; ++row)
        {
            for (int column = 0; column < width; ++column)
            {
                UInt8* pixel = rgba32 + (size_t(row) * size_t(width) + size_t(column)) * 4;
                pixel[0] = UInt8(x + column);
                pixel[1] = UInt8(y + row);
                // The counter is stored before it is raised, so the first read-back writes 0 and
                // the ninth writes 8.
                pixel[2] = UInt8(readBacks);
                pixel[3] = 255;
            }
        }
        ++readBacks;
        return true;
    }

    bool failReadBack = false;
    int readBacks = 0;
};

// Width and height differ, so an image with its axes swapped would fail the size checks.
RectInt s_ScreenRect = {0, 0, 4, 3};
std::vector<std::pair<int, int>> s_Passes;
int s_Begun = 0;
int s_Ended = 0;
GfxDevice* s_PassDevice = nullptr;

bool ScreenRect(RectInt& rect)
{
    rect = s_ScreenRect;
    return true;
}

void BeginPasses(int)
{
    ++s_Begun;
}

// A pass draws its GUI without sRGB writes; the capture puts the caller's state back.
void RenderPass(int, int h, int v)
{
    s_Passes.emplace_back(h, v);
    s_PassDevice->SetSRGBWrite(false);
}

void EndPasses()
{
    ++s_Ended;
}

const ScreenshotServices kPatternServices = {&ScreenRect, &BeginPasses, &RenderPass, &EndPasses};

// Publishes the pattern device in place of the current one and installs the recording services.
// googletest builds a new fixture for each test, so the read-back counter and the failure switch
// start fresh.
class ScreenshotOfAPattern : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetGfxDevice();
        SetGfxDevice(&m_Device);
        s_PassDevice = &m_Device;
        s_Passes.clear();
        s_Begun = s_Ended = 0;
        SetScreenshotServices(&kPatternServices);
    }

    void TearDown() override
    {
        // Comes first because a writer still running would be storing into the temporary folder,
        // which goes away with the fixture after this method.
        WaitForScreenshotWriter();
        SetScreenshotServices(nullptr);
        SetGfxDevice(m_Previous);
    }

    PatternDevice m_Device;
    TestTemporaryFolder m_Folder;
    GfxDevice* m_Previous = nullptr;
};

class ScreenshotOnDriver : public GfxDeviceGLESTest
{
protected:
    TestTemporaryFolder m_Folder;
};
} // namespace ScreenshotCaptureTestsDetail
using ScreenshotCaptureTestsDetail::ScreenshotOfAPattern;
using ScreenshotCaptureTestsDetail::ScreenshotOnDriver;

TEST_F(ScreenshotOnDriver, AScreenshotOfADrawnFrameIsAPNGWithItsPixels)
{
    MakeGLESDevice();
    // The published device: the capture below reads the frame through it.
    ColoredQuadsScene scene(Device());
    scene.Draw();
    const std::vector<UInt8> expected = scene.ExpectedPixels();
    // The frame itself is checked before the capture, so that a later mismatch points at the
    // screenshot path and not at the drawing.
    ASSERT_TRUE(ImagesMatch(scene.ReadTarget(), expected, 16, 16, ImageTolerance{2, 0.0}, "screenshot-frame"));

    const std::string path = m_Folder.Path("frame.png");
    RequestScreenshot(path, 1);
    ASSERT_TRUE(IsScreenshotRequested());
    CaptureScreenshotIfRequested();
    EXPECT_FALSE(IsScreenshotRequested());
    WaitForScreenshotWriter();

    std::ifstream file(path, std::ios::binary);
    char signature[8] = {};
    file.read(signature, 8);
    // The eight bytes with which every PNG file starts.
    EXPECT_EQ(0, std::memcmp(signature, "\x89PNG\r\n\x1a\n", 8));
    DecodedPNG png;
    ASSERT_TRUE(DecodePNGFile(path, png));
    EXPECT_EQ(16, png.width);
    EXPECT_EQ(16, png.height);
    // The frame is read back as RGBA, but the writer stores RGB.
    EXPECT_FALSE(png.hasAlpha);
    EXPECT_TRUE(ImagesMatch(ScreenshotCaptureTestsDetail::Flipped(png.rgba, 16, 16), expected, 16, 16,
                            ImageTolerance{2, 0.0}, "screenshot-png"));
}

TEST_F(ScreenshotOfAPattern, FactorsBelowTwoCaptureOnePassAtScreenSize)
{
    for (int factor : {0, 1})
    {
        // The same device serves both factors, so the count starts again for each.
        m_Device.readBacks = 0;
        const std::string path = m_Folder.Path("one-pass-" + std::to_string(factor) + ".png");
        RequestScreenshot(path, factor);
        CaptureScreenshotIfRequested();
        WaitForScreenshotWriter();
        EXPECT_EQ(1, m_Device.readBacks);
        // One pass at screen size must not touch the cameras, so the supersize services stay
        // uncalled.
        EXPECT_EQ(0, ScreenshotCaptureTestsDetail::s_Begun);
        DecodedPNG png;
        ASSERT_TRUE(DecodePNGFile(path, png));
        EXPECT_EQ(4, png.width);
        EXPECT_EQ(3, png.height);
    }
}

TEST_F(ScreenshotOfAPattern, FactorThreeInterleavesNinePassesIntoAnImageThreeTimesLarger)
{
    // Switched on here because RenderPass switches it off; the check after the capture proves that
    // the caller's state came back.
    m_Device.SetSRGBWrite(true);
    const std::string path = m_Folder.Path("super.png");
    RequestScreenshot(path, 3);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    EXPECT_EQ(1, ScreenshotCaptureTestsDetail::s_Begun);
    EXPECT_EQ(1, ScreenshotCaptureTestsDetail::s_Ended);
    // h runs fastest, so pass (h, v) is read-back number v * 3 + h; the blue channel check below
    // relies on this order.
    const std::vector<std::pair<int, int>> passes = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1},
                                                     {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    EXPECT_EQ(passes, ScreenshotCaptureTestsDetail::s_Passes);
    EXPECT_TRUE(m_Device.GetSRGBWrite());

    DecodedPNG png;
    ASSERT_TRUE(DecodePNGFile(path, png));
    ASSERT_EQ(12, png.width);
    ASSERT_EQ(9, png.height);
    const std::vector<UInt8> image = ScreenshotCaptureTestsDetail::Flipped(png.rgba, 12, 9);
    for (int v = 0; v < 3; ++v)
    {
        for (int h = 0; h < 3; ++h)
        {
            for (int y = 0; y < 3; ++y)
            {
                for (int x = 0; x < 4; ++x)
                {
                    // For x = 1, y = 2 in pass (2, 1) this is row 7, column 5, so byte (7 * 12 +
                    // 5) * 4 = 356. It must hold 1, 2 and the read-back number 1 * 3 + 2 = 5.
                    const UInt8* pixel = &image[(size_t(3 * y + v) * 12 + size_t(3 * x + h)) * 4];
                    EXPECT_EQ(x, pixel[0]);
                    EXPECT_EQ(y, pixel[1]);
                    EXPECT_EQ(v * 3 + h, pixel[2]) << "pass " << h << ", " << v;
                }
            }
        }
    }
}

TEST_F(ScreenshotOfAPattern, AFailedReadBackIsReportedAndClearsTheRequest)
{
    m_Device.failReadBack = true;
    const std::string path = m_Folder.Path("none.png");
    // Factor 1 fails in the single pass and factor 2 in the first of its four; both must log the
    // same error.
    for (int factor : {1, 2})
    {
        LogCapture log;
        log.ExpectError("Failed to capture screen shot");
        RequestScreenshot(path, factor);
        CaptureScreenshotIfRequested();
        EXPECT_FALSE(IsScreenshotRequested());
    }
    WaitForScreenshotWriter();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(LastScreenshotWasStored());
    // Without a request nothing is captured at all.
    m_Device.failReadBack = false;
    CaptureScreenshotIfRequested();
    // Still 0 although the device works again: the call returned at the missing request, and the
    // failed attempts were not counted.
    EXPECT_EQ(0, m_Device.readBacks);
}

TEST_F(ScreenshotOfAPattern, AFileThatCannotBeWrittenIsReportedByTheWriter)
{
    LogCapture log;
    log.ExpectError("Failed to store screen shot");
    // The folder in the path was never created, so the capture succeeds and the failure arises
    // only on the writer thread.
    RequestScreenshot(m_Folder.Path("missing-folder/shot.png"), 1);
    CaptureScreenshotIfRequested();
    // The error is logged from the writer thread, so the wait must come while the log capture is
    // still in place.
    WaitForScreenshotWriter();
    EXPECT_FALSE(LastScreenshotWasStored());
    // The next that is written says so.
    RequestScreenshot(m_Folder.Path("shot.png"), 1);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    EXPECT_TRUE(LastScreenshotWasStored());
}

TEST_F(ScreenshotOfAPattern, SuccessiveCapturesEachGetTheirFile)
{
    const std::string first = m_Folder.Path("first.png");
    const std::string second = m_Folder.Path("second.png");
    RequestScreenshot(first, 1);
    CaptureScreenshotIfRequested();
    // Filed without waiting for the first file; the second capture itself waits for the running
    // writer before it starts its own job.
    RequestScreenshot(second, 1);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    DecodedPNG a, b;
    ASSERT_TRUE(DecodePNGFile(first, a));
    ASSERT_TRUE(DecodePNGFile(second, b));
    // Blue is the read-back number, so 0 and 1 show that each file holds its own frame and the
    // second did not replace the first.
    EXPECT_EQ(0, a.rgba[2]);
    EXPECT_EQ(1, b.rgba[2]);
}
