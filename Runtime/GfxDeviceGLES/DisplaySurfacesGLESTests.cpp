#include "Runtime/GfxDeviceGLES/DisplaySurfacesGLES.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GfxDeviceGLESTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace DisplaySurfacesGLESTests
{
// A window of the given size on the test's context: its storage is a plain renderbuffer.
class TestDrawable : public IDisplayDrawable
{
public:
    TestDrawable(GLWrapperGLES& gl, int width, int height) : m_GL(gl), m_Width(width), m_Height(height) {}

    int GetAPI() const override { return apiOpenGLES3; }
    void* GetNativeLayer() const override { return nullptr; }
    // A balance rather than a flag, so nested entries count too; zero after a sequence means that
    // each entry was matched by a leave.
    void EnterContext(bool) override { ++depth; }
    void LeaveContext() override { --depth; }
    bool AttachColorStorage() override
    {
        // Gives storage to whichever renderbuffer is bound, so the caller must have bound the
        // system colour renderbuffer first.
        m_GL.gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, m_Width, m_Height);
        return true;
    }
    bool DetachColorStorage() override { return true; }
    void PresentColorStorage() override { ++presented; }
    // Only the address is kept, to be compared with the surface's buffers.
    void CaptureScreenshot(RenderSurfaceBase* color) override { captured = color; }

    int depth = 0;
    int presented = 0;
    RenderSurfaceBase* captured = nullptr;

private:
    GLWrapperGLES& m_GL;
    int m_Width;
    int m_Height;
};

class DisplaySurfacesGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        MakeGLESDevice(3);
        // Needs the device made above, since the drawable keeps a reference to its GL wrapper.
        m_Drawable = std::make_unique<TestDrawable>(m_Device->GetGL(), 32, 16);
        Surfaces().InitRendering();
        m_Surface = Surfaces().CreateDisplaySurface(m_Drawable.get());
    }

    void TearDown() override
    {
        // GL objects go while the device and drawable still exist. A test may already have
        // destroyed the surface, so this can be the second call on it.
        if (m_Surface != nullptr)
            Surfaces().DestroyDisplaySurface(*m_Surface);
        m_Surface.reset();
        GfxDeviceGLESTest::TearDown();
    }

    IDisplaySurfaces& Surfaces() { return GetDisplaySurfacesGLES(); }

    // Sizes as the shell decides them, then everything made anew.
    void Make(unsigned targetWidth, unsigned targetHeight, int samples)
    {
        // The system size must match the drawable's 32 x 16; a target of another size is what
        // calls for a separate texture.
        m_Surface->systemWidth = 32;
        m_Surface->systemHeight = 16;
        m_Surface->targetWidth = targetWidth;
        m_Surface->targetHeight = targetHeight;
        m_Surface->msaaSampleCount = samples;
        SurfaceRecreation all;
        all.system = all.target = all.depth = all.buffers = true;
        Surfaces().RecreateDisplaySurface(*m_Surface, all);
    }

    // The engine's target cleared to a colour, as a frame does.
    void DrawFrame(const ColorRGBA& color)
    {
        // Read anew for each frame, because recreating the surface can replace the buffer.
        RenderSurfaceBase* target = m_Surface->orvexColorBuffer;
        SetRenderTargetsFromSurfaces(*m_Device, 1, &target, m_Surface->orvexDepthBuffer, 0, -1, 0);
        m_Device->Clear(kGfxClearAll, color, 1.0F, 0);
    }

    std::vector<UInt8> DisplayPixel(int x, int y)
    {
        std::vector<UInt8> pixel(4);
        EXPECT_TRUE(Surfaces().ReadDisplayPixels(*m_Surface, x, y, 1, 1, pixel.data()));
        return pixel;
    }

    std::unique_ptr<TestDrawable> m_Drawable;
    std::unique_ptr<OrvexDisplaySurfaceBase> m_Surface;
};

TEST_F(DisplaySurfacesGLESTest, EveryLayoutReachesTheDisplaysBufferAndServesTheScreenshotFromTheFinalImage)
{
    struct Case
    {
        unsigned width, height;
        int samples;
        bool target, multisampled;
    };
    // All four run on one surface, so the changes between layouts are covered too: the last case
    // has to drop the separate target of the one before.
    const Case cases[] = {
        {32, 16, 0, false, false},
        {16, 8, 0, true, false},
        {16, 8, 4, true, true},
        {32, 16, 4, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.samples << " samples");
        Make(c.width, c.height, c.samples);
        // Set before the present is prepared, as that step hands over the screenshot.
        m_Surface->allowScreenshot = 1;
        EXPECT_TRUE(Surfaces().HasSystemBuffer(*m_Surface));
        EXPECT_EQ(c.target, Surfaces().UsesSeparateTarget(*m_Surface));
        EXPECT_EQ(c.multisampled, Surfaces().UsesMultisampledTarget(*m_Surface));
        // With neither a separate target nor multisampling the engine draws straight into the
        // display's buffer, so no second surface stands for it.
        EXPECT_EQ(c.target || c.multisampled, m_Surface->systemColorBuffer != nullptr);
        EXPECT_EQ(c.target && c.multisampled, m_Surface->resolvedColorBuffer != nullptr);
        ASSERT_NE(nullptr, m_Surface->orvexColorBuffer);
        EXPECT_EQ(int(c.width), m_Surface->orvexColorBuffer->width);

        DrawFrame(ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F));
        Surfaces().PreparePresent(*m_Surface);
        // At 16 x 8 with 4 samples the image is resolved at its own size before being scaled up;
        // at 32 x 16 with 4 samples it resolves directly into the system buffer.
        RenderSurfaceBase* finalImage = c.target && c.multisampled ? m_Surface->resolvedColorBuffer
                                        : c.multisampled           ? m_Surface->systemColorBuffer
                                                                   : m_Surface->orvexColorBuffer;
        EXPECT_EQ(finalImage, m_Drawable->captured);
        // The count runs on across the cases, so only its increase is checked.
        const int presented = m_Drawable->presented;
        Surfaces().Present(*m_Surface);
        EXPECT_EQ(presented + 1, m_Drawable->presented);
        EXPECT_EQ(0, m_Drawable->depth) << "every context entered is left";
        const std::vector<UInt8> green = {0, 255, 0, 255};
        EXPECT_EQ(green, DisplayPixel(0, 0));
        // The far corner shows that a 16 x 8 target was stretched over the whole display; drawn
        // unscaled it would not reach both corners.
        EXPECT_EQ(green, DisplayPixel(31, 15));
    }
    std::vector<UInt8> outside(8);
    // Two pixels from x = 31 would need column 32, but the last column is 31.
    EXPECT_FALSE(Surfaces().ReadDisplayPixels(*m_Surface, 31, 0, 2, 1, outside.data()));
    EXPECT_FALSE(Surfaces().ReadDisplayPixels(*m_Surface, -1, 0, 1, 1, outside.data()));

    Surfaces().DestroyDisplaySurface(*m_Surface);
    EXPECT_FALSE(Surfaces().HasSystemBuffer(*m_Surface));
    EXPECT_EQ(nullptr, m_Surface->orvexColorBuffer);
    EXPECT_EQ(nullptr, m_Surface->systemColorBuffer);
}

TEST_F(DisplaySurfacesGLESTest, AGLErrorIsPrintedWithItsPlaceAndThePresentGoesOn)
{
    Make(32, 16, 0);
    LogCapture console;
    // Ending a query that never began is an invalid operation (0x0502).
    m_Device->GetGL().gl.glEndQuery(GL_ANY_SAMPLES_PASSED);
    // GL holds the error until it is queried, so the first checked call in the present sequence
    // reports it, with that call's place.
    Surfaces().PreparePresent(*m_Surface);
    Surfaces().Present(*m_Surface);
    EXPECT_EQ(1, m_Drawable->presented);
    // "OpenGLES error 0x0502 in <...>/DisplaySurfacesGLES.cpp:<line>", one line.
    const std::string text = console.ConsoleText();
    const size_t start = text.find("OpenGLES error 0x0502 in ");
    ASSERT_NE(std::string::npos, start) << text;
    // Without a newline the length is still huge, and substr cuts it at the end of the text.
    const std::string line = text.substr(start, text.find('\n', start) - start);
    const std::string file = "DisplaySurfacesGLES.cpp:";
    const size_t place = line.find(file);
    ASSERT_NE(std::string::npos, place) << line;
    const std::string number = line.substr(place + file.size());
    // Checked separately because the digit search below also succeeds on an empty string.
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(std::string::npos, number.find_first_not_of("0123456789")) << line;
}

TEST_F(DisplaySurfacesGLESTest, NothingIsMadeForADisplayWithoutContextOrWithoutTheDevice)
{
    std::unique_ptr<OrvexDisplaySurfaceBase> lone = Surfaces().CreateDisplaySurface(nullptr);
    // Valid sizes leave the missing drawable as the only reason for making nothing.
    lone->systemWidth = lone->targetWidth = 8;
    lone->systemHeight = lone->targetHeight = 8;
    SurfaceRecreation all;
    all.system = all.target = all.depth = all.buffers = true;
    Surfaces().RecreateDisplaySurface(*lone, all);
    EXPECT_FALSE(Surfaces().HasSystemBuffer(*lone));
    EXPECT_EQ(nullptr, lone->orvexColorBuffer);

    EXPECT_TRUE(Surfaces().ServesCurrentDevice());
    GfxDevice* device = GetGfxDevice();
    SetGfxDevice(nullptr);
    EXPECT_FALSE(Surfaces().ServesCurrentDevice());
    // Put back before TearDown, which destroys the fixture's surface through the current device.
    SetGfxDevice(device);
}
} // namespace DisplaySurfacesGLESTests
