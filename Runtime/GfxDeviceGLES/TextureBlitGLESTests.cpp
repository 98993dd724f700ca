/*
 * Runs the texture blit on a real GL context and compares the pixels read back from a small render
 * target with the bytes expected. The fixture uploads a source texture, binds a target and reads
 * it back, and each test does its blits between those steps. Entry-point replacement and call
 * counting cover what pixels cannot show: a failed build that is not retried, a program that is
 * built once, and objects deleted on release.
 */
#include "Runtime/GfxDeviceGLES/TestSupport/GLCallCounter.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestContext.h"
#include "Runtime/GfxDeviceGLES/TestSupport/GLESTestDevice.h"
#include "Runtime/GfxDeviceGLES/TextureBlitGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace TextureBlitTestsDetail
{
typedef std::vector<UInt8> Bytes;

// The driver's own entry point, kept in a static because the replacement is a plain function and
// cannot capture it. It must be set before the replacement is installed.
PFNGLSHADERSOURCEPROC s_RealShaderSource = nullptr;
void GL_APIENTRY BrokenShaderSource(GLuint shader, GLsizei, const GLchar* const*, const GLint*)
{
    // The caller's text is dropped and an invalid one handed to the driver, so the compile failure
    // and its log are genuine.
    const char* broken = "#version 300 es\nthis is not a shader\n";
    s_RealShaderSource(shader, 1, &broken, nullptr);
}

class TextureBlitOnDriver : public GLESDeviceTest
{
protected:
    // A texture of the format and size holding the bytes.
    TextureID Texture(TextureFormat format, int width, int height, const Bytes& bytes)
    {
        const TextureID id = m_Device->NewTextureID();
        const TextureRecordGLES* record = GetOrCreateTextureGLES(id, 2);
        // One level of a 2D texture: face stride 0, depth 1, one mip, no flags and linear colour.
        // The bytes go through the same format conversion and swizzle as any other upload.
        UploadTextureGLES(m_Device->State(), record->texture, 2, format, bytes.data(), bytes.size(), 0, width, height,
                          1, 1, 0, 0);
        return id;
    }

    // A colour render texture of the size, made the bound target.
    RenderSurfaceGLES* BindTarget(int width, int height)
    {
        RenderSurfaceGLES* surface = m_Device->NewColorSurface(width, height);
        m_Device->Cache().SetRenderTarget(MakeRenderTargetSetup(surface, nullptr));
        m_Device->Cache().PrepareTarget();
        return surface;
    }

    Bytes ReadTarget(int width, int height)
    {
        GLWrapperGLES& gl = *m_Wrapper;
        // The target's framebuffer is bound explicitly so that the read does not depend on what
        // the blit left bound.
        gl.BindFramebuffer(1, m_Device->Cache().GetCurrentFramebuffer());
        // Rows of four-byte pixels are always a multiple of four bytes long, so GL's default pack
        // alignment adds no padding between them.
        Bytes pixels(size_t(width) * size_t(height) * 4);
        gl.gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};
} // namespace TextureBlitTestsDetail
using TextureBlitTestsDetail::Bytes;
using TextureBlitTestsDetail::TextureBlitOnDriver;

TEST_F(TextureBlitOnDriver, ASubRectangleBlittedOntoATargetReadsBackAsTheSourcesPixels)
{
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    Bytes pattern(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
    {
        for (int x = 0; x < 256; ++x)
        {
            // Red holds the column and green the row, so each texel is unique and a blit shifted
            // by even one texel shows up as mismatches.
            UInt8* p = &pattern[size_t(y * 256 + x) * 4];
            p[0] = UInt8(x);
            p[1] = UInt8(y);
            p[2] = UInt8(x ^ y);
            p[3] = UInt8(255 - x);
        }
    }
    const TextureID source = Texture(kTexFormatRGBA32, 256, 256, pattern);
    BindTarget(128, 128);

    struct Case
    {
        bool scissor;
    };
    for (const Case& c : {Case{true}, Case{false}})
    {
        // Viewport and scissor are deliberately much smaller than the 128x128 target: a blit that
        // kept either would fill only a few pixels.
        device.SetViewport(RectInt{5, 6, 7, 8});
        if (c.scissor)
            device.SetScissorRect(RectInt{1, 2, 3, 4});
        else
            device.DisableScissor();
        TextureBlitGLES& blit = device.Cache().GetTextureBlit(device);
        ASSERT_TRUE(blit.Prepare(device, 1, false));
        blit.BlitRect(device, device.State(), 256, 256, source, 64, 32, 128, 128, 0, 0, 128, 128);

        const Bytes pixels = ReadTarget(128, 128);
        int mismatches = 0;
        for (int y = 0; y < 128; ++y)
        {
            for (int x = 0; x < 128; ++x)
            {
                // Target pixel (0, 0) must show source texel (64, 32), at byte (32 * 256 + 64) * 4
                // = 33024. The copy is one to one, so pixel centres fall on texel centres (u =
                // 64.5 / 256 for the first) and the comparison can be exact.
                const UInt8* expected = &pattern[size_t((y + 32) * 256 + x + 64) * 4];
                const UInt8* actual = &pixels[size_t(y * 128 + x) * 4];
                if (!std::equal(expected, expected + 4, actual))
                    ++mismatches;
            }
        }
        EXPECT_EQ(0, mismatches) << "scissor " << c.scissor;

        RectInt viewport = {};
        device.GetViewport(viewport);
        EXPECT_EQ(RectInt({5, 6, 7, 8}), viewport);
        // GL itself is asked as well as the device, because the device's record alone could be
        // right while the driver still held the blit's values.
        GLint glViewport[4] = {};
        gl.gl.glGetIntegerv(GL_VIEWPORT, glViewport);
        EXPECT_EQ(RectInt({5, 6, 7, 8}), RectInt({glViewport[0], glViewport[1], glViewport[2], glViewport[3]}));
        EXPECT_EQ(c.scissor, device.IsScissorEnabled());
        EXPECT_EQ(c.scissor, gl.gl.glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE);
        if (c.scissor)
        {
            GLint box[4] = {};
            gl.gl.glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(RectInt({1, 2, 3, 4}), RectInt({box[0], box[1], box[2], box[3]}));
        }
    }
}

TEST_F(TextureBlitOnDriver, SwizzledAndConvertedFormatsSampleAsTheirChannels)
{
    GLESTestDevice& device = MakeDevice();
    // Swizzles are set only when this value is 2; with another one the Alpha8 row below would not
    // be tested through its swizzle.
    ASSERT_EQ(2, GetGraphicsCaps().gles.bgraSupport);
    struct Case
    {
        TextureFormat format;
        Bytes texels; // 2 x 1
        Bytes sampled;
    };
    // BGR24 is reordered on the CPU and must not be swizzled again: bytes 10, 20, 30 have to read
    // as 30, 20, 10. Formats without alpha read it as 255, and Alpha8 reads its colour as 0.
    const Case cases[] = {
        {kTexFormatBGR24, {10, 20, 30, 40, 50, 60}, {30, 20, 10, 255, 60, 50, 40, 255}},
        {kTexFormatBGRA32, {10, 20, 30, 40, 50, 60, 70, 80}, {30, 20, 10, 40, 70, 60, 50, 80}},
        {kTexFormatAlpha8, {99, 200}, {0, 0, 0, 99, 0, 0, 0, 200}},
        {kTexFormatRGB24, {10, 20, 30, 40, 50, 60}, {10, 20, 30, 255, 40, 50, 60, 255}},
    };
    BindTarget(2, 1);
    TextureBlitGLES& blit = device.Cache().GetTextureBlit(device);
    for (const Case& c : cases)
    {
        blit.Blit(device, device.State(), Texture(c.format, 2, 1, c.texels));
        EXPECT_EQ(c.sampled, ReadTarget(2, 1)) << "format " << c.format;
    }
}

TEST_F(TextureBlitOnDriver, AProgramThatDoesNotBuildIsReportedOnceAndEveryBlitIsSkipped)
{
    using namespace TextureBlitTestsDetail;
    GLESTestDevice& device = MakeDevice();
    GLWrapperGLES& gl = device.GL();
    BindTarget(4, 4);
    const TextureID source = Texture(kTexFormatRGBA32, 1, 1, Bytes{1, 2, 3, 4});
    s_RealShaderSource = gl.gl.glShaderSource;
    // A blit of the test's own, so the broken build does not touch the one the framebuffer cache
    // holds.
    TextureBlitGLES blit;
    LogCapture log;
    {
        ScopedGLEntryPoint broken(gl.gl.glShaderSource, BrokenShaderSource);
        GLCallCounter calls(gl.gl);
        EXPECT_FALSE(blit.Prepare(device, 1, false));
        EXPECT_EQ(0, calls.LiveObjects()) << "no program, shader or buffer is kept";
        EXPECT_EQ(0, calls.Created(GLCallCounter::kBuffer));
    }
    // The real entry point is back by now, so a second build would succeed; the false answer shows
    // that the first failure is remembered.
    GLCallCounter calls(gl.gl);
    EXPECT_FALSE(blit.Prepare(device, 0, true)) << "not built again";
    blit.Blit(device, device.State(), source);
    blit.BlitRect(device, device.State(), 1, 1, source, 0, 0, 1, 1, 0, 0, 4, 4);
    EXPECT_EQ(0, calls.Count(kGLSlot_glDrawElements));
    EXPECT_EQ(0, calls.Count(kGLSlot_glCreateShader));

    const std::vector<LogCapture::Entry> entries = log.Entries();
    // Two Prepare calls and two blits together leave a single message.
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(0u, entries[0].message.find("The texture blit program cannot be used, so texture blits are skipped: the "
                                          "vertex shader did not compile: "))
        << entries[0].message;
    log.ExpectError(entries[0].message);
}

TEST_F(TextureBlitOnDriver, TheProgramIsBuiltOnceWhateverLaterPreparesAskFor)
{
    GLESTestDevice& device = MakeDevice();
    TextureBlitGLES blit;
    ASSERT_TRUE(blit.Prepare(device, 1, false));
    const GLuint program = blit.GetProgram();
    GLCallCounter calls(device.GL().gl);
    EXPECT_TRUE(blit.Prepare(device, 0, true));
    EXPECT_EQ(program, blit.GetProgram());
    // The second Prepare asks for another variant and conversion, yet makes no GL call at all.
    EXPECT_EQ(0, calls.Total());
    blit.Release();
    EXPECT_EQ(0, calls.LiveObjects() + int(blit.GetProgram()));
    EXPECT_EQ(1, calls.Count(kGLSlot_glDeleteProgram));
    // One for the vertex buffer and one for the index buffer.
    EXPECT_EQ(2, calls.Count(kGLSlot_glDeleteBuffers));
}

TEST_F(TextureBlitOnDriver, TheOpaqueVariantAndSRGBEncodingChangeTheColourWritten)
{
    GLESTestDevice& device = MakeDevice();
    const TextureID source = Texture(kTexFormatRGBA32, 1, 1, Bytes{128, 0, 255, 64});
    BindTarget(1, 1);
    struct Case
    {
        int variant;
        bool sRGB;
        Bytes expected;
    };
    // sRGB encoding of 128/255 (0.502) gives about 0.735.
    const Case cases[] = {
        {1, false, {128, 0, 255, 64}},
        {0, false, {128, 0, 255, 255}},
        {1, true, {188, 0, 255, 64}},
        {0, true, {188, 0, 255, 255}},
    };
    for (const Case& c : cases)
    {
        // A new blit for each case, because Prepare ignores its arguments once it has built.
        TextureBlitGLES blit;
        ASSERT_TRUE(blit.Prepare(device, c.variant, c.sRGB));
        blit.Blit(device, device.State(), source);
        const Bytes pixel = ReadTarget(1, 1);
        // One step of tolerance leaves room for the rounding of mediump arithmetic and of the
        // 8-bit target.
        for (size_t i = 0; i < 4; ++i)
            EXPECT_NEAR(int(c.expected[i]), int(pixel[i]), 1) << "variant " << c.variant << " sRGB " << c.sRGB;
        // The class has no destructor that frees GL objects, so they have to be released by hand
        // before it goes out of scope.
        blit.Release();
    }
}
