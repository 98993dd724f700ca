// The worker in front of the OpenGL ES device: the context is current on the worker's thread,
// every GL call of the device happens there, and what it draws reads back through a waiting
// record.
#include "Runtime/GfxDevice/GfxDevicePlatformGlue.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESInternals.h"
#include "Runtime/GfxDeviceThreaded/GfxCommandWriter.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceWorker.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace GfxDeviceWorkerGLESTests
{
// The shell's part for the test's context: current on whichever thread acquires the device.
GLESTestContext* s_Context = nullptr;

void AcquireTestContext()
{
    s_Context->MakeCurrent();
}

void ReleaseTestContext()
{
    s_Context->ReleaseCurrent();
}

const GfxDevicePlatformGlue kTestGlue = {nullptr, &AcquireTestContext, &ReleaseTestContext, nullptr, nullptr, nullptr};

class GfxDeviceWorkerGLES : public GLESContextTest
{
protected:
    void SetUp() override
    {
        GLESContextTest::SetUp();
        if (m_Context == nullptr)
            return;
        s_Context = m_Context.get();
        SetGfxDevicePlatformGlue(&kTestGlue);
        m_PreviousRenderingAPI = GetSelectedRenderingAPI();
        SetSelectedRenderingAPI(3);
        m_Stream.Create(StreamRingBuffer::kModeThreaded, 8 * 1024 * 1024);
        m_Worker = std::make_unique<GfxDeviceWorker>(4, &m_Stream);
        GfxDevice* device = nullptr;
        {
            LogCapture quiet;
            device = m_Worker->Startup(kGfxRendererOpenGLES3x, true, 0);
        }
        ASSERT_NE(nullptr, device);
        m_Writer.SetStream(&m_Stream, false);
    }

    void TearDown() override
    {
        if (m_Worker != nullptr)
        {
            if (m_Worker->GetRealDevice() != nullptr && !m_Worker->IsQuitRequested())
            {
                m_Writer.WriteCommand(kGfxCmd_Quit);
                m_Writer.Submit();
                m_Worker->WaitForReply();
            }
            LogCapture quiet;
            m_Worker.reset();
        }
        if (s_Context != nullptr)
        {
            s_Context->MakeCurrent();
            SetGfxDevicePlatformGlue(nullptr);
            SetSelectedRenderingAPI(m_PreviousRenderingAPI);
            s_Context = nullptr;
        }
        GLESContextTest::TearDown();
    }

    // Waits for everything written so far.
    void Sync()
    {
        m_Writer.ExpectReply(nullptr, true);
        m_Writer.FinishRendering();
        m_Writer.Submit();
        m_Worker->WaitForReply();
    }

    StreamRingBuffer m_Stream;
    std::unique_ptr<GfxDeviceWorker> m_Worker;
    GfxCommandWriter m_Writer;
    int m_PreviousRenderingAPI = 0;
};
} // namespace GfxDeviceWorkerGLESTests

using namespace GfxDeviceWorkerGLESTests;

// The worker's thread owns the device and its context: a target created, cleared and read back
// through records draws real pixels, and no GL call of the device comes from the main thread,
// which has no context while the worker runs.
TEST_F(GfxDeviceWorkerGLES, TheWorkerOwnsTheContextAndDrawsWhatTheRecordsSay)
{
    const int offOwnerBefore = GetGLCallsOffOwnerThread();
    EXPECT_EQ(nullptr, GetCurrentGLContext());

    RenderSurfaceHandle target;
    TextureID texture = TextureID(0);
    m_Writer.ExpectReply(&texture, true);
    m_Writer.CreateTextureID();
    m_Writer.Submit();
    m_Worker->WaitForReply();
    ASSERT_NE(TextureID(0), texture);

    int format = 0;
    m_Writer.ExpectReply(&format, true);
    m_Writer.GetDefaultRTFormat();
    m_Writer.Submit();
    m_Worker->WaitForReply();

    m_Writer.ExpectReply(&target, true);
    m_Writer.CreateRenderColorSurface(texture, 8, 8, 1, 1, 2, format, 0);
    m_Writer.Submit();
    m_Worker->WaitForReply();
    ASSERT_TRUE(target.IsValid());

    RenderTargetSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    setup.color[0] = target.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    m_Writer.SetRenderTargets(setup);
    m_Writer.SetViewport(RectInt{0, 0, 8, 8});
    m_Writer.Clear(kGfxClearColor, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    std::vector<UInt8> pixels(4 * 4 * 4, UInt8(0));
    bool captured = false;
    m_Writer.ExpectReply(&captured, true);
    m_Writer.CaptureScreenshot(2, 2, 4, 4, pixels.data());
    m_Writer.Submit();
    m_Worker->WaitForReply();
    EXPECT_TRUE(captured);
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        EXPECT_EQ(255, pixels[i]) << i;
        EXPECT_EQ(0, pixels[i + 1]) << i;
        EXPECT_EQ(255, pixels[i + 3]) << i;
    }

    LogCapture log;
    log.ExpectError("RenderTexture warning: Destroying active render texture. Switching to main context.");
    m_Writer.ExpectReply(nullptr, true);
    m_Writer.DestroyRenderSurface(target);
    m_Writer.Submit();
    m_Worker->WaitForReply();
    EXPECT_FALSE(target.IsValid());
    EXPECT_EQ(offOwnerBefore, GetGLCallsOffOwnerThread());
    EXPECT_EQ(nullptr, GetCurrentGLContext());
}

// The device's thread-owner check: a GL call of the device made on the main thread while the
// worker owns it is reported, naming the GL function.
TEST_F(GfxDeviceWorkerGLES, AGLCallOnTheMainThreadWhileTheWorkerOwnsTheDeviceIsReported)
{
    Sync();
    LogCapture log;
    log.AllowAnyErrors();
    const int offOwnerBefore = GetGLCallsOffOwnerThread();
    m_Worker->GetRealDevice()->FinishRendering();
    EXPECT_LT(offOwnerBefore, GetGLCallsOffOwnerThread());
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(0U, entries[0].message.find("OpenGL call gl"));
    EXPECT_NE(std::string::npos, entries[0].message.find(" on a thread that does not own the graphics device."));
}

// Ownership travels to the writer's thread and back through the two ownership records: between
// them the main thread may call the device itself, and the check stays quiet.
TEST_F(GfxDeviceWorkerGLES, OwnershipHandedToTheMainThreadAndBackLetsItCallTheDevice)
{
    const int offOwnerBefore = GetGLCallsOffOwnerThread();
    m_Writer.ExpectReply(nullptr, true);
    m_Writer.ReleaseThreadOwnership();
    m_Writer.Submit();
    m_Worker->WaitForReply();
    EXPECT_FALSE(m_Worker->OwnsDevice());

    GfxDevice* device = m_Worker->GetRealDevice();
    device->AcquireThreadOwnership();
    SetRealGfxDeviceThreadOwnership();
    EXPECT_NE(nullptr, GetCurrentGLContext());
    device->FinishRendering();
    device->ReleaseThreadOwnership();

    m_Writer.ExpectReply(nullptr, true);
    m_Writer.AcquireThreadOwnership();
    m_Writer.Submit();
    m_Worker->WaitForReply();
    EXPECT_TRUE(m_Worker->OwnsDevice());
    Sync();
    EXPECT_EQ(offOwnerBefore, GetGLCallsOffOwnerThread());
}
