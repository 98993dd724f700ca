/*
 * Drives the Metal graphics device through its own calls and checks the results by reading back
 * pixels, frame counters, pass state and log text. The base fixture creates the device against a
 * test shell and hands out surfaces, a second one adds programs, a quad and a bound 8x8 target,
 * and a third adds cube surfaces. Most tests take the same path: name the render targets, clear or
 * draw, finish the commands, compare bytes. The open encoder, the command buffer and the frame
 * number live in the shared MetalContext, so a test reaches them there and teardown resets them
 * after the device is gone. Row order is the recurring subject: engine rows count from the bottom,
 * Metal rows from the top, and an inverted projection changes which of the two a render texture
 * holds.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/GfxDeviceMetal/GfxDeviceMetal.h"
#include "Runtime/GfxDeviceMetal/GpuProgramMetal.h"
#include "Runtime/GfxDeviceMetal/Testing/MetalTestShell.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

namespace
{
// Base of the device tests. The order of teardown is the contract here: surfaces go first, then
// the device, then the context, because each of them is released through the next.
class GfxDeviceMetalTest : public testing::Test
{
protected:
    // Runs before each test. A skip or a failed assertion leaves the test body unrun, but gtest
    // still calls TearDown, which therefore has to cope with a null device.
    void SetUp() override
    {
        if (MTLCreateSystemDefaultDevice() == nullptr)
            GTEST_SKIP() << "no Vulkan device";
        // Captures the log for the rest of SetUp, so what device creation prints does not mix with
        // what a test captures later.
        LogCapture log;
        // The factory hands back an owning raw pointer of a more general type. A null result stays
        // null through the cast, so the assertion after it still catches a failed creation.
        device.reset(static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal()));
        ASSERT_NE(nullptr, device);
    }
    void TearDown() override
    {
        // The deleters stored in this vector call into the device, so it must be emptied while the
        // device still exists.
        owned.clear();
        device.reset();
        // The context is shared by all tests in the process. Without this reset the next test
        // would start with the frame number and command state of this one.
        MetalContext::Get().Reset();
    }

    // A surface with a texture of its own, as the shell's display surfaces are.
    RenderSurfaceBase* Surface(bool color, uint32_t size, MTLPixelFormat format)
    {
        // The flag chooses between a colour and a depth surface; the pixel format passed by the
        // caller has to match that choice.
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(device->AllocRenderSurface(color));
        MTLTextureDescriptor descriptor;
        descriptor.pixelFormat = format;
        descriptor.width = descriptor.height = size;
        surface->texture = device->GetMTLDevice()->newTexture(descriptor);
        // The surface record keeps a size of its own beside the texture's. The viewport test
        // relies on that when it changes the record and leaves the texture at 8x8.
        surface->width = surface->height = int(size);
        // The vector owns the surface through a deleter that gives it back to the device. Callers
        // get a plain pointer that stays good until TearDown and must not free it.
        owned.emplace_back(surface, [this](RenderSurfaceBase* s) { device->DeallocRenderSurface(s); });
        return surface;
    }

    // Declared before the device so that it is constructed first: the device factory takes no
    // arguments and works with the shell that exists when it is called.
    MetalTestShell shell;
    std::unique_ptr<GfxDeviceMetal> device;
    // Shared pointers are used for their type-erased deleter, which lets each entry release its
    // surface through the device.
    std::vector<std::shared_ptr<RenderSurfaceBase>> owned;
};

// Uses no fixture, because the fixture's SetUp would already have created a device with a shell
// that has one. The shell is still initialised once and the screen size logged before the factory
// gives up and returns null.
TEST(GfxDeviceMetalCreation, WithoutAShellDeviceOnlyTheScreenSizeIsLogged)
{
    MetalTestShell shell;
    shell.withDevice = false;
    LogCapture log;
    EXPECT_EQ(nullptr, CreateGfxDeviceMetal());
    EXPECT_EQ("Init: screen size 480x320\n", log.ConsoleText());
    EXPECT_EQ(1, shell.initCalls);
}

// The mask has the bit numbered by each supported sample count set: counts 2 and 4 give 4 + 16 =
// 20, and adding 8 gives 20 + 256 = 276. A missing probe falls back to 20, while a probe that
// refuses every count gives 0.
TEST(GfxDeviceMetalCaps, TheSampleMaskFollowsTheDevicesProbe)
{
    const struct
    {
        const char* what;
        std::set<int> supported;
        // Tells a missing probe from one that answers no. With false the function object stays
        // empty and the default mask is expected; with true and an empty set every question is
        // answered with no.
        bool answers;
        UInt32 mask;
    } cases[] = {
        {"no probe", {}, false, 20},
        {"2 and 4", {2, 4}, true, 20},
        {"2, 4 and 8", {2, 4, 8}, true, 276},
        {"none", {}, true, 0},
    };
    for (const auto& c : cases)
    {
        GraphicsCaps caps;
        LogCapture log;
        // Left empty for the first case. The lambda assigned below refers to the table entry,
        // which outlives both the probe and the call that uses it.
        std::function<bool(int)> probe;
        if (c.answers)
            probe = [&c](int samples) { return c.supported.count(samples) != 0; };
        FillGraphicsCapsMetal(caps, "Test GPU", probe);
        EXPECT_EQ("Initializing Metal device caps: Test GPU\n", log.ConsoleText()) << c.what;
        // The same mask has to appear for all 22 formats, in the linear and in the sRGB table, so
        // a format left out of the fill shows up by its number.
        for (int format = 0; format < 22; ++format)
        {
            EXPECT_EQ(c.mask, caps.renderTextureSampleMask[format]) << c.what << " format " << format;
            EXPECT_EQ(c.mask, caps.renderTextureSampleMaskSRGB[format]) << c.what << " format " << format;
        }
        EXPECT_EQ(c.mask, caps.depthBufferSampleMask[2]) << c.what;
        // The values from here on do not depend on the probe, so they are expected to be the same
        // in all four cases.
        EXPECT_EQ("Apple", caps.vendorString);
        EXPECT_EQ(30, caps.shaderLevel);
        EXPECT_EQ(134U, caps.substituteChannelMask);
        EXPECT_TRUE(caps.supportsRenderTextureFormat[0]);
        EXPECT_FALSE(caps.supportsTextureFormat[10]);
        EXPECT_TRUE(caps.hasRenderToCubemap && caps.hasRenderTextureMips) << c.what;
    }
}

// StartFrame arms one refresh and the first BeginFrame after it uses it up. The sequence start,
// begin, end, begin therefore leaves the shell's count at 1, and only a second StartFrame followed
// by BeginFrame brings it to 2.
TEST_F(GfxDeviceMetalTest, TwoBeginFramesInOneFrameRefreshTheBackBufferOnce)
{
    shell.color = Surface(true, 8, MTLPixelFormatBGRA8Unorm);
    shell.depth = Surface(false, 8, MTLPixelFormatDepth32Float);
    device->StartFrame(shell.color, shell.depth);
    device->BeginFrame();
    device->EndFrame();
    device->BeginFrame();
    EXPECT_EQ(1, shell.startFrameCalls);
    // The device records the frame number for which it last fetched the back buffer; it has to
    // equal the context's current one after both begins.
    EXPECT_EQ(MetalContext::Get().GetFrameNumber(), device->GetBackBufferFrame());
    EXPECT_TRUE(device->IsInsideFrame());
    device->EndFrame();
    device->StartFrame(shell.color, shell.depth);
    device->BeginFrame();
    EXPECT_EQ(2, shell.startFrameCalls);
}

// Inverting negates the Y row of the stored projection in place. Because it works on the stored
// values, applying it twice for the same setting would undo it, so the device must compare against
// the current setting first.
TEST_F(GfxDeviceMetalTest, InvertingTheProjectionFlipsItOnlyWhenTheValueChanges)
{
    // Column-major, with a Y scale of 2 at index 5 and a Y offset of 3 at index 13. Both belong to
    // row 1, the row that inversion negates.
    float projection[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1};
    // Points into the device's own storage, so the checks further down see the sign change without
    // asking for the matrix again.
    float* builtin = device->GetBuiltinParamValues().GetMatrix(kShaderMatProj);
    std::copy(projection, projection + 16, builtin);
    RenderTargetSetup setup{};
    setup.color[0] = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    // A raster state has to be current before the state can be applied; otherwise the dirty flags
    // checked below would have nothing to settle on.
    device->SetRasterState(device->CreateRasterState(GfxRasterState()));
    device->EnsureRenderPass();
    device->ApplyRenderState(); // what a draw does first
    // Both flags must start clean. If they were still set from setup, the later checks for dirty
    // state would pass without the inversion having done anything.
    ASSERT_FALSE(device->IsRasterDirty());
    ASSERT_FALSE(device->IsDepthStencilDirty());
    device->SetInvertProjectionMatrix(false); // already false
    EXPECT_EQ(2.0F, builtin[5]);
    EXPECT_FALSE(device->IsRasterDirty());
    EXPECT_FALSE(device->IsDepthStencilDirty());

    // Mirroring Y also reverses the winding of every triangle, so state that depends on front and
    // back faces has to be applied again. That is why raster and depth-stencil state turn dirty
    // along with the built-in parameters.
    device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(-2.0F, builtin[5]);
    EXPECT_EQ(-3.0F, builtin[13]);
    EXPECT_TRUE(device->IsRasterDirty());
    EXPECT_TRUE(device->IsDepthStencilDirty());
    EXPECT_TRUE(device->IsBuiltinParamsDirty());
    device->SetInvertProjectionMatrix(true);
    EXPECT_EQ(-2.0F, builtin[5]) << "the same value flips nothing";
}

// Setting the view discards the world matrix, so a caller has to set the view first and the world
// second. Had the old world survived, its Z offset of 7 would combine with the view's -10 to -3 at
// index 14 instead of the -10 expected here.
TEST_F(GfxDeviceMetalTest, SettingTheViewResetsTheWorldMatrix)
{
    const float world[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1};
    device->SetWorldMatrix(world);
    EXPECT_EQ(5.0F, device->GetWorldMatrix()[12]);
    device->SetViewMatrix(view);
    const float* reset = device->GetWorldMatrix();
    // In a 4x4 matrix stored as 16 floats the diagonal sits at 0, 5, 10 and 15, the indices
    // divisible by 5.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(i % 5 == 0 ? 1.0F : 0.0F, reset[i]) << i;
    EXPECT_EQ(-10.0F, device->GetWorldViewMatrix()[14]);
}

// State records are shared by description: asking twice with equal contents returns the same
// pointer. Callers may therefore compare states by pointer and need not keep their own cache.
TEST_F(GfxDeviceMetalTest, EqualStateDescriptionsShareOneRecord)
{
    GfxBlendState blend;
    EXPECT_EQ(device->CreateBlendState(blend), device->CreateBlendState(blend));
    GfxBlendState trailing = blend;
    trailing.padding = 1; // the bytes Metal does not read still tell records apart
    EXPECT_NE(device->CreateBlendState(blend), device->CreateBlendState(trailing));
    GfxRasterState raster;
    // Makes the record current first, to show that a later request with the same description still
    // finds it rather than making a second one.
    device->SetRasterState(device->CreateRasterState(raster));
    EXPECT_EQ(device->CreateRasterState(raster), device->CreateRasterState(raster));
}

// Naming targets only marks a pass as pending; the clear is what opens it. A clear at that point
// can be carried by the pass itself, as opposed to a clear in a pass already open, which has to
// draw.
TEST_F(GfxDeviceMetalTest, AClearOfAFreshPassReadsBack)
{
    RenderSurfaceBase* color = Surface(true, 16, MTLPixelFormatRGBA8Unorm);
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    EXPECT_EQ(kMetalPassPending, device->GetPassState());
    device->Clear(kGfxClearColor, ColorRGBA(0.25F, 0.5F, 0.75F, 1.0F), 1.0F, 0);
    EXPECT_EQ(kMetalPassOpen, device->GetPassState());
    device->EndRenderPass();
    // Ending the frame hands over the command buffer without submitting it. The test has to commit
    // and wait itself, because the CPU may read the texture only after the GPU has finished
    // writing it.
    std::shared_ptr<MTLCommandBuffer> commands = MetalEndFrame();
    ASSERT_NE(nullptr, commands);
    commands->commit();
    commands->waitUntilCompleted();
    // 16 pixels of 4 bytes make a row of 64 bytes, the stride passed to the read below.
    std::vector<UInt8> pixels(16 * 16 * 4);
    static_cast<RenderSurfaceMetal*>(color)->texture->getBytes(pixels.data(), 64, MTLRegion{{0, 0, 0}, {16, 16, 1}}, 0);
    const float expected[] = {0.25F, 0.5F, 0.75F, 1.0F};
    // The tolerance of one step covers rounding to 8 bits: 0.25 is 63.75 of 255, so it is stored
    // as a whole number near it. Bytes repeat in R, G, B, A order, hence the index modulo 4.
    for (size_t i = 0; i < pixels.size(); ++i)
        ASSERT_NEAR(expected[i % 4], pixels[i] / 255.0F, 1.0F / 255.0F) << i;
    EXPECT_GT(MetalContext::Get().GetFrameNumber() + 1, 0U);
}

TEST_F(GfxDeviceMetalTest, TheBuiltInBlitCopiesATextureExactly)
{
    const uint32_t size = 64;
    RenderSurfaceBase* target = Surface(true, size, MTLPixelFormatRGBA8Unorm);
    // The pixel format stays at the descriptor's default; the upload below supplies 4 bytes for
    // each pixel.
    MTLTextureDescriptor descriptor;
    descriptor.width = descriptor.height = size;
    std::shared_ptr<MTLTexture> source = device->GetMTLDevice()->newTexture(descriptor);
    std::vector<UInt8> pattern(size * size * 4);
    // A row is 256 bytes and 29 * 256 is a multiple of 256, so the first term alone would give
    // identical rows. The second term adds one every 512 bytes, that is every two rows, which
    // makes a vertically flipped or shifted copy differ from the source.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = UInt8((i * 29 + i / 512) & 0xFF);
    source->replaceRegion(MTLRegion{{0, 0, 0}, {size, size, 1}}, 0, 0, pattern.data(), size * 4);

    // The blit functions take no device argument and find it through this global, so it has to be
    // set before the first of them is called.
    SetGfxDevice(device.get());
    // Prepared twice on purpose: the second call must find the pipeline that the first one built
    // for this pixel format.
    ASSERT_TRUE(PrepareMetalBlit(target));
    ASSERT_TRUE(PrepareMetalBlit(target));
    EXPECT_EQ(1, device->GetBlitProgram().GetPipelineBuildCount()) << "one pipeline per pixel format";
    MetalBlitTexture(source);
    std::shared_ptr<MTLCommandBuffer> commands = MetalEndFrame();
    commands->commit();
    commands->waitUntilCompleted();
    // Cleared before the fixture destroys the device, so the global does not outlive what it
    // points to.
    SetGfxDevice(nullptr);
    std::vector<UInt8> pixels(pattern.size());
    static_cast<RenderSurfaceMetal*>(target)->texture->getBytes(pixels.data(), size * 4,
                                                                MTLRegion{{0, 0, 0}, {size, size, 1}}, 0);
    // Exact equality is fair here: source and target have the same size, so each pixel comes from
    // a single texel without filtering.
    EXPECT_EQ(pattern, pixels);
}

// A frame counts as completed only when the GPU has finished its command buffer, not when the
// frame was ended. Resources tagged with a frame number may be written again only after that.
TEST_F(GfxDeviceMetalTest, ACompletedFrameMakesItsBuffersReusable)
{
    MetalContext& context = MetalContext::Get();
    // Starts a new frame number, so that completion of an earlier frame cannot answer for the one
    // under test.
    context.AdvanceFrame();
    const UInt32 frame = context.GetFrameNumber();
    // EndFrame returns the frame's command buffer, so one has to exist even though nothing is
    // encoded into it.
    context.EnsureCommandBuffer();
    std::shared_ptr<MTLCommandBuffer> commands = context.EndFrame();
    // No race is possible at this point: the buffer has not been committed, so the GPU cannot have
    // finished it.
    EXPECT_FALSE(context.IsFrameCompleted(frame));
    commands->commit();
    commands->waitUntilCompleted();
    EXPECT_TRUE(context.IsFrameCompleted(frame));
    EXPECT_FALSE(context.IsFrameCompleted(frame + 1));
}
} // namespace

namespace
{
// Reads one whole mip level of a texture with 4 bytes per pixel, top row first. It reads memory
// directly and waits for nothing, so work the GPU still has to do on the texture must be finished
// before the call.
std::vector<UInt8> ReadLevel(MTLTexture& texture, uint32_t level)
{
    // Each level halves the size and stops at 1. For an 8 pixel texture level 2 is 2 wide and
    // level 3 is 1 wide; without the clamp a level of a narrow texture could come out as 0.
    const uint32_t w = std::max(1U, texture.width() >> level);
    const uint32_t h = std::max(1U, texture.height() >> level);
    std::vector<UInt8> pixels(size_t(w) * h * 4);
    texture.getBytes(pixels.data(), w * 4, MTLRegion{{0, 0, 0}, {w, h, 1}}, level);
    return pixels;
}

// Checks that a partial upload reaches the named level and leaves its neighbours alone, then that
// unsuitable data changes nothing at all.
TEST_F(GfxDeviceMetalTest, ASubUploadWritesTheLevelItNames)
{
    const TextureID id = device->CreateTextureID();
    // The full chain of an 8x8 texture: 64, 16, 4 and 1 texels of 4 bytes, 340 bytes in all, laid
    // out largest level first.
    std::vector<UInt8> levels((64 + 16 + 4 + 1) * 4, 0);
    ASSERT_TRUE(device->UploadTexture2D(id, 2, levels.data(), levels.size(), 8, 8, 4, 4, 0, 0, 0));
    const std::vector<UInt8> white(2 * 2 * 4, 0xFF);
    // Level 2 of an 8x8 texture is 2x2, so this rectangle covers it completely and the whole level
    // must read white.
    device->UploadTextureSubData2D(id, white.data(), white.size(), 2, 0, 0, 2, 2, 4, 0);
    // Refers to the texture held by the device. Partial uploads write into it in place, so the
    // reference stays good until the deletion at the end.
    MTLTexture& texture = *device->FindTexture(id)->texture;
    EXPECT_EQ(white, ReadLevel(texture, 2));
    EXPECT_EQ(std::vector<UInt8>(64 * 4, 0), ReadLevel(texture, 0));
    EXPECT_EQ(std::vector<UInt8>(16 * 4, 0), ReadLevel(texture, 1));
    // Data of another format writes nothing (it would be read at the texture's pixel size).
    const std::vector<UInt8> alpha(2 * 2, 0xFF);
    device->UploadTextureSubData2D(id, alpha.data(), alpha.size(), 1, 0, 0, 2, 2, 1, 0);
    EXPECT_EQ(std::vector<UInt8>(16 * 4, 0), ReadLevel(texture, 1));
    // A rectangle beyond the level writes nothing.
    device->UploadTextureSubData2D(id, white.data(), white.size(), 3, 0, 0, 2, 2, 4, 0);
    // Level 3 is a single texel and the rectangle was 2x2. It is refused as a whole, not clipped,
    // or this texel would be white.
    EXPECT_EQ(std::vector<UInt8>(4, 0), ReadLevel(texture, 3));
    device->DeleteTexture(id);
    EXPECT_EQ(nullptr, device->FindTexture(id));
}

// An upload keeps the existing texture while size and pixel format agree and replaces it
// otherwise. Code that holds on to the Metal texture itself must look it up again after an upload
// that changes either.
TEST_F(GfxDeviceMetalTest, ReUploadingAnotherSizeOrFormatMakesTheTextureAgain)
{
    const TextureID id = device->CreateTextureID();
    // Parameters set before the first upload stay with the texture.
    device->SetTextureParams(id, 2, 1, 1, 0, 0.0F, false, 0, 0);
    // Sized for the largest case, 16x16 with 4 bytes per pixel; the smaller uploads simply read
    // less of it.
    std::vector<UInt8> pixels(16 * 16 * 4, 7);
    ASSERT_TRUE(device->UploadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, 0));
    // Kept only to compare identity with the texture after the next upload.
    const MTLTexture* first = device->FindTexture(id)->texture.get();
    EXPECT_EQ(1, device->FindTexture(id)->sampler.filterMode);
    EXPECT_EQ(1, device->FindTexture(id)->sampler.wrapMode);
    ASSERT_TRUE(device->UploadTexture2D(id, 2, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, 0));
    EXPECT_EQ(first, device->FindTexture(id)->texture.get()) << "the same size and format write in place";
    // Each entry differs from the one before it in size or in the resulting Metal pixel format,
    // and either is enough to force a new texture. The colour space alone does so as well, since
    // sRGB is a pixel format of its own.
    const struct
    {
        const char* what;
        int size;
        int format;
        int colorSpace;
        MTLPixelFormat pixelFormat;
    } cases[] = {
        {"larger", 16, 4, 0, MTLPixelFormatRGBA8Unorm},     {"another format", 16, 14, 0, MTLPixelFormatBGRA8Unorm},
        {"sRGB", 16, 14, 1, MTLPixelFormatBGRA8Unorm_sRGB}, {"RGB24 converted", 16, 3, 0, MTLPixelFormatRGBA8Unorm},
        {"Alpha8", 16, 1, 0, MTLPixelFormatA8Unorm},        {"RGBA32 again", 16, 4, 0, MTLPixelFormatRGBA8Unorm},
    };
    const MTLTexture* previous = first;
    for (const auto& c : cases)
    {
        ASSERT_TRUE(device->UploadTexture2D(id, 2, pixels.data(), pixels.size(), c.size, c.size, c.format, 1, 0, 0,
                                            c.colorSpace))
            << c.what;
        const MTLTexture& texture = *device->FindTexture(id)->texture;
        // Compares addresses and nothing more. The earlier texture may already have been released
        // by the upload, so the old pointer must not be followed.
        EXPECT_NE(previous, &texture) << c.what;
        EXPECT_EQ(uint32_t(c.size), texture.width()) << c.what;
        EXPECT_EQ(c.pixelFormat, texture.pixelFormat()) << c.what;
        previous = &texture;
    }
    // The last case was RGBA32, so the alpha byte has to be the 7 of the data and not the 255 that
    // a conversion from RGB24 would fill in.
    EXPECT_EQ(7, ReadLevel(*device->FindTexture(id)->texture, 0)[3]);
    // A 16x16 RGBA image needs 1024 bytes and 10 are offered. The upload reports failure instead
    // of reading past the data.
    EXPECT_FALSE(device->UploadTexture2D(id, 2, pixels.data(), 10, 16, 16, 4, 1, 0, 0, 0)) << "too little data";
}

// Engine rectangles count from the bottom, Metal's from the top. On a display surface y becomes
// height - y - rectangle height: 480 - 20 - 50 = 410. On other surfaces the rectangle passes
// unchanged.
TEST_F(GfxDeviceMetalTest, ViewportsOnDisplaySurfacesAreFlipped)
{
    RenderSurfaceBase* back = Surface(true, 8, MTLPixelFormatBGRA8Unorm);
    // Only the record's size changes, as the flip is computed from it. The texture stays 8x8,
    // which does no harm because the test draws nothing.
    back->width = 320;
    back->height = 480;
    back->backBuffer = 1;
    RenderTargetSetup setup{};
    setup.color[0] = back;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    device->SetViewport(RectInt{10, 20, 100, 50});
    EXPECT_EQ((RectInt{10, 410, 100, 50}), device->GetAppliedViewport());
    RectInt asPassed;
    // The getter gives back the rectangle in engine terms, so code that saves and restores a
    // viewport does not have it flipped twice.
    device->GetViewport(asPassed);
    EXPECT_EQ((RectInt{10, 20, 100, 50}), asPassed);
    // The targets are not set again after this change, so the expectation below also shows that
    // the flag is looked at when the rectangle is set.
    back->backBuffer = 0;
    device->SetScissorRect(RectInt{10, 20, 100, 50});
    EXPECT_EQ((RectInt{10, 20, 100, 50}), device->GetAppliedScissor()) << "render textures keep their rectangle";
    // Setting the rectangle and switching scissoring on are separate matters; the first must not
    // imply the second.
    EXPECT_FALSE(device->IsScissorEnabled());
}

// A multisampled colour surface holds two textures: one that is drawn into and a single-sampled
// one that receives the resolved result. Anything that reads the surface's pixels has to use the
// second.
TEST_F(GfxDeviceMetalTest, MultisampledSurfacesResolveIntoTheirSecondTexture)
{
    // The fourth argument is the requested sample count. It is a wish, not a promise: 8 is lowered
    // to 4 here, so code must ask the texture for the real count.
    RenderSurfaceHandle color = device->CreateRenderColorSurface(device->CreateTextureID(), 16, 16, 8, 1, 2, 0, 0);
    ASSERT_TRUE(color.IsValid());
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(color.object);
    ASSERT_NE(nullptr, metal->texture);
    EXPECT_EQ(MTLTextureType2DMultisample, metal->texture->textureType());
    EXPECT_EQ(4U, metal->texture->sampleCount()) << "8 samples become 4";
    ASSERT_NE(nullptr, metal->second);
    EXPECT_EQ(1U, metal->second->sampleCount());

    RenderTargetSetup setup{};
    setup.color[0] = color.object;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, ColorRGBA(1.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    // Ending the pass is what resolves the samples into the second texture; until then it does not
    // hold the clear colour.
    device->EndRenderPass();
    std::shared_ptr<MTLCommandBuffer> commands = MetalEndFrame();
    commands->commit();
    commands->waitUntilCompleted();
    // Read from the resolve texture, because a multisample texture cannot be copied out to memory
    // directly.
    const std::vector<UInt8> resolved = ReadLevel(*metal->second, 0);
    EXPECT_EQ(255, resolved[0]);
    EXPECT_EQ(0, resolved[1]);
    EXPECT_EQ(255, resolved[2]);

    // Both depth formats are stored as Depth32Float with one sample. Format 2 alone brings a
    // second texture, so a null there is normal for format 1.
    for (int format : {1, 2})
    {
        RenderSurfaceHandle depth = device->CreateRenderDepthSurface(0, 16, 16, 1, 2, format, 0);
        RenderSurfaceMetal* d = static_cast<RenderSurfaceMetal*>(depth.object);
        EXPECT_EQ(MTLPixelFormatDepth32Float, d->texture->pixelFormat());
        EXPECT_EQ(format == 2, d->second != nullptr) << "format " << format;
        device->DestroyRenderSurface(depth);
    }
    device->DestroyRenderSurface(color);
}
} // namespace

#include "Runtime/GfxDevice/GpuProgramParameters.h"

namespace
{
// One text holds both stages, and the kind given when a program is made from it decides which
// branch is compiled. The colour is the only uniform, so it sits at the start of the fragment
// stage's constants, where SetPrograms writes it.
const char* kColorProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
)";

// Adds what a draw needs: programs for both stages, a quad covering the target, its vertex layout,
// and an 8x8 target that is already set. A test calls SetPrograms, then Draw, then reads the
// target.
class GfxDeviceMetalDrawTest : public GfxDeviceMetalTest
{
protected:
    void SetUp() override
    {
        GfxDeviceMetalTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the code
        // below would run on and use the device that was never created.
        if (IsSkipped())
            return;
        const std::string source = kColorProgram;
        vertex = std::make_unique<GpuProgramMetal>(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(),
                                                   source.data(), source.size());
        fragment = std::make_unique<GpuProgramMetal>(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(),
                                                     source.data(), source.size());
        // Reserves 16 bytes of constants for the fragment stage, one four-component colour. The
        // vertex stage reads no uniforms, so its parameters stay empty.
        fragmentParameters.AddConstantBuffer("$Globals", 16);
        target = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
        RenderTargetSetup setup{};
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
        VertexChannelsLayout layout{};
        // The position is three floats at offset 0 of stream 0, which makes the stride 12 bytes.
        layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
        declaration = device->GetVertexDeclaration(layout);
        bindings.Reset();
        // Here 12 is the index of the vertex input that reads the position, not the stride. The
        // reflected bindings of the program compiled at run time use the same input for it.
        bindings.Bind(kShaderChannelVertex, 12);
        // A quad over the whole target, as two triangles.
        const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
        // Triangles 0, 1, 2 and 2, 3, 0 share the diagonal and run the same way round, so culling
        // would treat both halves alike.
        const UInt16 indices[] = {0, 1, 2, 2, 3, 0};
        vertices = device->CreateVertexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof(quad), quad, 0);
        indexBuffer = device->CreateIndexBuffer();
        device->UpdateBuffer(indexBuffer, 0, 0, sizeof(indices), indices, 0);
    }
    void TearDown() override
    {
        // After a skip there is neither a device nor any buffer. Otherwise the buffers have to go
        // before the base class destroys the device that made them.
        if (device != nullptr)
        {
            device->DeleteBuffer(vertices);
            device->DeleteBuffer(indexBuffer);
        }
        GfxDeviceMetalTest::TearDown();
    }

    // Sets the given vertex program together with the fixture's fragment program and makes the
    // output colour red. Null is a legal argument and serves to provoke a draw without a pipeline.
    void SetPrograms(GpuProgramMetal* vertexProgram)
    {
        ShaderPassPrograms programs;
        programs.programs[kShaderVertex] = vertexProgram;
        programs.programs[kShaderFragment] = fragment.get();
        // Indexed by shader type, with the first slot unused. Empty parameters are passed for the
        // vertex stage rather than null, because a program set without parameters has its draws
        // skipped.
        const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
        device->SetPrograms(programs, parameters);
        const float red[4] = {1, 0, 0, 1};
        // Has to follow the call above: setting the programs lays out each stage's region in the
        // constant ring, and the address asked for earlier would belong to an older layout.
        std::memcpy(device->GetConstantRing().GetStageRegion(kShaderFragment), red, sizeof(red));
    }

    // Issues one indexed draw of the fixture's quad. The stream gives the stride of 12 bytes and
    // the range names the quad's 4 vertices; only topology and index count vary between tests.
    void Draw(int topology, UInt32 indexCount)
    {
        const VertexStreamSource stream = {vertices, 12};
        const DrawBuffersRange range = {topology, 0, indexCount, 0, 0, 4, 1};
        device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, &bindings);
    }

    std::unique_ptr<GpuProgramMetal> vertex;
    std::unique_ptr<GpuProgramMetal> fragment;
    GpuProgramParameters vertexParameters;
    GpuProgramParameters fragmentParameters;
    // Owned by the base fixture's list of surfaces, so nothing here releases it.
    RenderSurfaceBase* target = nullptr;
    VertexDeclaration* declaration = nullptr;
    VertexInputBindings bindings;
    GfxBuffer* vertices = nullptr;
    GfxBuffer* indexBuffer = nullptr;
};

// Red over a blue clear tells the sources of error apart: blue left over means a pixel was not
// covered, and a missing red means the constants did not arrive.
TEST_F(GfxDeviceMetalDrawTest, ADrawReadsItsConstantsAndVertices)
{
    device->Clear(kGfxClearColor, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
    SetPrograms(vertex.get());
    Draw(kPrimitiveTriangles, 6);
    // The clear opened the pass and is not counted, so the one draw belongs to the quad. This is
    // looked at before the readback, while the encoder is still the one drawn with.
    EXPECT_EQ(1U, MetalContext::Get().GetEncoder()->GetDrawCount());
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(target, 0, 0, 8, 8, pixels));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        ASSERT_EQ(255, pixels[i]) << i;
        ASSERT_EQ(0, pixels[i + 2]) << i;
    }
    const GfxDeviceFrameCounters& counters = device->GetFrameStats().counters;
    EXPECT_EQ(1U, counters.drawCalls);
    // Six indices make two triangles.
    EXPECT_EQ(2U, counters.primitives);
    EXPECT_EQ(1U, counters.batches);
}

// Primitives are counted as triangles. A strip of 10 indices gives 10 - 2 = 8, and 8 quad indices
// give 2 quads of 2 triangles each, 4 more.
TEST_F(GfxDeviceMetalDrawTest, PrimitivesAreCountedByTopology)
{
    SetPrograms(vertex.get());
    Draw(kPrimitiveTriangleStrip, 10);
    Draw(kPrimitiveQuads, 8);
    EXPECT_EQ(8U + 4U, device->GetFrameStats().counters.primitives);
    EXPECT_EQ(2U, device->GetFrameStats().counters.drawCalls);
}

// A pipeline that cannot be made is remembered under its key. Later draws with the same state are
// skipped silently, so a broken shader does not fill the log frame after frame.
TEST_F(GfxDeviceMetalDrawTest, ADrawWhosePipelineFailedIsSkipped)
{
    SetPrograms(nullptr); // no vertex program: no pipeline can be made
    {
        // Confined to its own block, so that the capture for the second draw starts with an empty
        // text.
        LogCapture log;
        Draw(kPrimitiveTriangles, 6);
        // Position 0 asks that the message comes first in the log; what follows it is left open,
        // since the reason may vary.
        EXPECT_EQ(0U, log.ConsoleText().find("Metal: Error creating pipeline state: ")) << log.ConsoleText();
    }
    LogCapture log;
    Draw(kPrimitiveTriangles, 6);
    EXPECT_EQ("", log.ConsoleText()) << "reported once for its key";
    EXPECT_EQ(0U, MetalContext::Get().GetEncoder()->GetDrawCount());
    // Skipped draws must not reach the statistics either, or the counters would disagree with the
    // encoder.
    EXPECT_EQ(0U, device->GetFrameStats().counters.drawCalls);
}
} // namespace

#include "Runtime/GfxDevice/DynamicVBO.h"

namespace
{
// The dynamic buffer works in a fixed order: get a chunk, write its memory, release it with the
// counts used, then draw it. The memory is meant for writing only between the first and the third
// step.
TEST_F(GfxDeviceMetalDrawTest, TheDynamicVertexBufferDrawsThroughTheDevicesBuffers)
{
    device->Clear(kGfxClearColor, ColorRGBA(0, 0, 1, 1), 1.0F, 0);
    SetPrograms(vertex.get());
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    // Asks for room for 4 vertices of 12 bytes and 6 indices. The pointers copied through below
    // are filled in by this call, so its result has to be checked first.
    ASSERT_TRUE(vbo.GetChunk(12, 4, 6, kPrimitiveTriangles, &chunk));
    const float quad[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    const UInt16 indices[] = {0, 1, 2, 2, 3, 0};
    std::memcpy(chunk.vertexData, quad, sizeof(quad));
    std::memcpy(chunk.indexData, indices, sizeof(indices));
    vbo.ReleaseChunk(chunk, 4, 6);
    // The channel mask names the position as the only channel the vertices carry.
    vbo.DrawChunk(chunk, bindings, 1U << kShaderChannelVertex, declaration, nullptr, 0);
    EXPECT_EQ(1U, device->GetFrameStats().counters.drawCalls);
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(target, 0, 0, 8, 8, pixels));
    // Red where the clear had left blue shows that the chunk's own vertices and indices were used
    // for the draw.
    EXPECT_EQ(255, pixels[0]);
    EXPECT_EQ(0, pixels[2]);
}
} // namespace

#include "Runtime/Textures/RasterImage.h"

namespace
{
// Pixels that name their place: (x, Metal row from the top, 7, 255).
void FillWithCoordinates(RenderSurfaceBase* surface)
{
    // Takes the width for both directions, so the surface has to be square, with 4 bytes per pixel
    // in RGBA order. Coordinates are stored in single bytes and stay unambiguous up to a size of
    // 256.
    RenderSurfaceMetal* metal = static_cast<RenderSurfaceMetal*>(surface);
    const uint32_t size = metal->texture->width();
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    for (uint32_t row = 0; row < size; ++row)
        for (uint32_t x = 0; x < size; ++x)
        {
            UInt8* p = &pixels[(size_t(row) * size + x) * 4];
            p[0] = UInt8(x);
            p[1] = UInt8(row);
            p[2] = 7;
            p[3] = 255;
        }
    // Writes from the CPU straight into the texture, outside any command buffer. It has to happen
    // before commands that read the surface are submitted.
    metal->texture->replaceRegion(MTLRegion{{0, 0, 0}, {size, size, 1}}, 0, 0, pixels.data(), size_t(size) * 4);
}

RenderTargetSetup TargetOf(RenderSurfaceBase* color)
{
    RenderTargetSetup setup{};
    setup.color[0] = color;
    setup.colorCount = 1;
    // Zero would name the first face of a cube, so a target that is not a cube face must say -1
    // explicitly; the zeroed setup does not do that by itself.
    setup.cubemapFace = -1;
    return setup;
}

// The arguments are the source corner (1, 2), the size 3x2 and the destination pixel (1, 1). Image
// pixel (1, 1) thus comes from engine row 2, Metal row 5, and the image row after it from Metal
// row 4.
TEST_F(GfxDeviceMetalTest, ReadbackImageCopiesTheRegionBottomRowFirstAtTheDestinationPixel)
{
    RenderSurfaceBase* target = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    FillWithCoordinates(target);
    device->SetRenderTargets(TargetOf(target));
    // Opens a pass on purpose: the readback has to end it before it can copy, and the state
    // checked afterwards shows that the next draw will open a new one.
    device->EnsureRenderPass();
    RasterImage image(6, 4, kTexFormatRGBA32);
    // Fills the image with a value that no source pixel contains, so a write outside the copied
    // rectangle is noticed.
    RasterView::Clear(image, ColorRGBA32(200, 200, 200, 200), kClearColorAndAlpha);
    ASSERT_TRUE(device->ReadbackImage(image, 1, 2, 3, 2, 1, 1));
    EXPECT_EQ(kMetalPassPending, device->GetPassState());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const UInt8* p = image.GetRow(y) + x * 4;
            // A 3x2 rectangle at (1, 1) covers columns 1 to 3 and rows 1 to 2.
            const bool inside = x >= 1 && x < 4 && y >= 1 && y < 3;
            if (!inside)
            {
                EXPECT_EQ(200, p[0]) << x << "," << y << " is outside the copy";
                continue;
            }
            // Image row 1 + j is engine row 2 + j, which is Metal row 8 - 1 - (2 + j).
            EXPECT_EQ(1 + (x - 1), p[0]) << x << "," << y;
            EXPECT_EQ(8 - 1 - (2 + (y - 1)), p[1]) << x << "," << y;
            EXPECT_EQ(7, p[2]);
        }
    // A copy that reaches past the image is clipped to it; one outside the target is refused.
    EXPECT_TRUE(device->ReadbackImage(image, 0, 0, 8, 8, 4, 2));
    // Of the 8x8 region only 2x2 pixels fit at (4, 2) in the 6x4 image. Pixel 4 of row 1 lies just
    // below that corner and must keep its fill.
    EXPECT_EQ(200, image.GetRow(1)[4 * 4]);
    // The source region would run from 4 to 12 on an 8 pixel target. Clipping applies to the image
    // side alone; on the target side the call fails.
    EXPECT_FALSE(device->ReadbackImage(image, 4, 4, 8, 8, 0, 0));
}

// A read of what a frame drew goes with the frame's own commands: one submission finishes both,
// for a pixel or a region, frame after frame (a read of its own would wake the driver and be
// waited for a second time).
TEST_F(GfxDeviceMetalTest, AScreenshotOfAFrameIsOneSubmissionWithTheFrame)
{
    RenderSurfaceBase* target = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    // This reference is used to count submissions, which makes an additional command buffer
    // visible even though the pixels would be right.
    const MTLDevice& layer = *device->GetMTLDevice();
    const struct
    {
        ColorRGBA colour;
        int x, y, width, height;
    } frames[] = {
        {ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 0, 0, 1, 1},
        {ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 3, 2, 4, 5},
        {ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 0, 0, 8, 8},
        {ColorRGBA(1.0F, 1.0F, 0.0F, 1.0F), 7, 7, 1, 1},
    };
    for (const auto& frame : frames)
    {
        device->SetRenderTargets(TargetOf(target));
        device->Clear(kGfxClearColor, frame.colour, 1.0F, 0);
        // Taken after the clear has been recorded, so exactly one further submission has to carry
        // both the clear and the copy.
        const uint64_t before = layer.GetSubmissionCount();
        std::vector<UInt8> shot(size_t(frame.width) * size_t(frame.height) * 4, 0);
        ASSERT_TRUE(device->CaptureScreenshot(frame.x, frame.y, frame.width, frame.height, shot.data()));
        EXPECT_EQ(before + 1, layer.GetSubmissionCount()) << frame.width << "x" << frame.height;
        // The colours use only 0 and 1, which convert to 0 and 255 without rounding, so the bytes
        // are compared exactly.
        const UInt8 expected[4] = {UInt8(frame.colour.r * 255), UInt8(frame.colour.g * 255),
                                   UInt8(frame.colour.b * 255), 255};
        for (size_t i = 0; i < shot.size(); ++i)
            ASSERT_EQ(expected[i % 4], shot[i]) << frame.width << "x" << frame.height << " byte " << i;
    }
    // A region past the target reads nothing, and the frame is finished all the same.
    device->SetRenderTargets(TargetOf(target));
    device->Clear(kGfxClearColor, ColorRGBA(0.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    std::vector<UInt8> outside(4 * 4 * 4, 0);
    // Starting at 6 with a size of 4 the region would end at 10 on an 8 pixel target.
    EXPECT_FALSE(device->CaptureScreenshot(6, 6, 4, 4, outside.data()));
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 1, 1, outside.data()));
    EXPECT_EQ(0, outside[0]);
    // The buffer started as zeros, so the 255 in alpha is what proves that this second capture
    // wrote to it; the black colour channels would look the same either way.
    EXPECT_EQ(255, outside[3]);
}

// A render texture drawn with the projection inverted holds the engine's bottom row first, so it
// is read without the flip a display surface needs.
TEST_F(GfxDeviceMetalTest, ReadbackImageReadsARenderTextureTheWayTheProjectionDrawsIt)
{
    RenderSurfaceBase* target = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    FillWithCoordinates(target);
    device->SetRenderTargets(TargetOf(target));
    for (bool inverted : {false, true})
    {
        // Only the reading changes. The texture keeps the same contents through both rounds, so
        // any difference in the result comes from the row mapping.
        device->SetInvertProjectionMatrix(inverted);
        RasterImage image(3, 2, kTexFormatRGBA32);
        ASSERT_TRUE(device->ReadbackImage(image, 1, 2, 3, 2, 0, 0));
        for (int y = 0; y < 2; ++y)
        {
            // Image row y is engine row 2 + y: Metal row 2 + y when inverted, else 8 - 1 - (2 + y).
            const int metalRow = inverted ? 2 + y : 8 - 1 - (2 + y);
            // Inversion affects rows alone: the first column is source column 1 in both rounds.
            EXPECT_EQ(1, image.GetRow(y)[0]) << "inverted " << inverted;
            EXPECT_EQ(metalRow, image.GetRow(y)[1]) << "inverted " << inverted << " row " << y;
        }
    }
    device->SetInvertProjectionMatrix(false);
}

// The surface stores blue first and the image red first. A copy without conversion would put the
// 255 into the image's third byte.
TEST_F(GfxDeviceMetalTest, ReadbackImageConvertsIntoTheImagesFormat)
{
    RenderSurfaceBase* target = Surface(true, 4, MTLPixelFormatBGRA8Unorm);
    device->SetRenderTargets(TargetOf(target));
    device->Clear(kGfxClearColor, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 1.0F, 0);
    RasterImage image(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(image, 0, 0, 4, 4, 0, 0));
    EXPECT_EQ(255, image.GetPixels()[0]) << "red stays red through the BGRA surface";
    EXPECT_EQ(0, image.GetPixels()[2]);
}

// One destination format for the grab tests together with the way the copy has to take for it.
struct GrabCase
{
    MTLPixelFormat destination;
    // A label for failure messages; it has no influence on the test.
    const char* path;
};

// Adds the format parameter to the base fixture, so each test below runs once per grab case.
class GfxDeviceMetalGrabTest : public GfxDeviceMetalTest, public testing::WithParamInterface<GrabCase>
{};

TEST_P(GfxDeviceMetalGrabTest, GrabCopiesTheRegionIntoTheDestinationsOwnFormat)
{
    RenderSurfaceBase* source = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    RenderSurfaceBase* destination = Surface(true, 4, GetParam().destination);
    FillWithCoordinates(source);
    device->SetRenderTargets(TargetOf(source));
    // A grab needs an open pass to take from; with a pass that is merely pending it would do
    // nothing.
    device->EnsureRenderPass();
    RenderSurfaceHandle color;
    // The surface comes from the fixture and not from one of the device's create calls, so its
    // handle is put together by hand.
    color.object = destination;
    device->GrabIntoRenderTexture(color, RenderSurfaceHandle(), 2, 1, 4, 4);
    // The copy cannot run inside a render pass, so the grab ends the pass and leaves the targets
    // waiting for a new one.
    EXPECT_EQ(kMetalPassPending, device->GetPassState());
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(destination, 0, 0, 4, 4, pixels));
    // Engine rows 1..4 of the source are its Metal rows 3..6, top first.
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x)
        {
            // Red and green are expected in the same bytes for both destination formats, so the
            // test reader is relied on to return RGBA order whatever the surface stores.
            const UInt8* p = &pixels[size_t(row * 4 + x) * 4];
            EXPECT_EQ(2 + x, p[0]) << GetParam().path << " " << x << "," << row;
            EXPECT_EQ(3 + row, p[1]) << GetParam().path << " " << x << "," << row;
            EXPECT_EQ(7, p[2]) << GetParam().path;
        }
}

// A render texture drawn with the projection inverted holds its bottom row first: the grab takes
// the region's rows from there, and the destination, read the same way, shows what a screenshot
// of the source's region shows.
TEST_P(GfxDeviceMetalGrabTest, AGrabFromAnInvertedRenderTextureKeepsItsRowsAsScreenshotsAndReadbackSeeThem)
{
    RenderSurfaceBase* source = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    RenderSurfaceBase* destination = Surface(true, 4, GetParam().destination);
    FillWithCoordinates(source);
    // Set before anything is read and left on through the last screenshot, so source and
    // destination are read under the same row order.
    device->SetInvertProjectionMatrix(true);
    device->SetRenderTargets(TargetOf(source));
    std::vector<UInt8> shot(4 * 4 * 4);
    ASSERT_TRUE(device->CaptureScreenshot(2, 1, 4, 4, shot.data()));
    RasterImage read(4, 4, kTexFormatRGBA32);
    ASSERT_TRUE(device->ReadbackImage(read, 2, 1, 4, 4, 0, 0));
    // The screenshot and the readback have both ended the pass, so it has to be opened again or
    // the grab below would be ignored.
    device->EnsureRenderPass();
    RenderSurfaceHandle color;
    color.object = destination;
    device->GrabIntoRenderTexture(color, RenderSurfaceHandle(), 2, 1, 4, 4);
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(destination, 0, 0, 4, 4, pixels));
    // Engine rows 1..4 of the source are its Metal rows 1..4, bottom first.
    for (int row = 0; row < 4; ++row)
        for (int x = 0; x < 4; ++x)
        {
            const UInt8* p = &pixels[size_t(row * 4 + x) * 4];
            EXPECT_EQ(2 + x, p[0]) << GetParam().path << " " << x << "," << row;
            EXPECT_EQ(1 + row, p[1]) << GetParam().path << " stored row " << row;
        }
    // Screenshots read the current target, so the destination has to become that target before its
    // pixels can be captured.
    device->SetRenderTargets(TargetOf(destination));
    std::vector<UInt8> grabbed(4 * 4 * 4);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 4, 4, grabbed.data()));
    for (int row = 0; row < 4; ++row)
    {
        // A row of 4 pixels is 16 bytes and the extra 1 selects green, which holds the source row.
        EXPECT_EQ(1 + row, shot[size_t(row) * 16 + 1]) << "the screenshot's row " << row << " is engine row 1 + row";
        EXPECT_EQ(0, std::memcmp(&shot[size_t(row) * 16], read.GetRow(row), 16)) << "readback row " << row;
        EXPECT_EQ(0, std::memcmp(&shot[size_t(row) * 16], &grabbed[size_t(row) * 16], 16))
            << GetParam().path << " row " << row;
    }
    device->SetInvertProjectionMatrix(false);
}

// The RGBA destination matches the source and can be copied by the GPU as it is. The BGRA one
// needs its bytes reordered, so that case goes through memory.
INSTANTIATE_TEST_SUITE_P(Formats, GfxDeviceMetalGrabTest,
                         testing::Values(GrabCase{MTLPixelFormatRGBA8Unorm, "blit copy"},
                                         GrabCase{MTLPixelFormatBGRA8Unorm, "through memory"}));

TEST_F(GfxDeviceMetalTest, GrabWithoutAnOpenPassDoesNothing)
{
    RenderSurfaceBase* source = Surface(true, 4, MTLPixelFormatRGBA8Unorm);
    RenderSurfaceBase* destination = Surface(true, 4, MTLPixelFormatRGBA8Unorm);
    FillWithCoordinates(source);
    // The destination is cleared to blue through a pass of its own first, which gives it contents
    // that an unwanted copy would overwrite with a blue value of 7.
    device->SetRenderTargets(TargetOf(destination));
    device->Clear(kGfxClearColor, ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    // Naming the source as target only makes a pass pending. Nothing opens it before the grab, and
    // that is the condition under test.
    device->SetRenderTargets(TargetOf(source));
    RenderSurfaceHandle color;
    color.object = destination;
    device->GrabIntoRenderTexture(color, RenderSurfaceHandle(), 0, 0, 4, 4);
    EXPECT_EQ(kMetalPassPending, device->GetPassState());
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(destination, 0, 0, 4, 4, pixels));
    EXPECT_EQ(0, pixels[0]);
    EXPECT_EQ(255, pixels[2]) << "the destination keeps its clear";
}
} // namespace

#include "Runtime/Textures/CompressedTextureDecoding.h"

namespace
{
// Like ReadLevel, but for a cube face (slice), a depth image of a volume (z) and pixels of other
// sizes (bytes). It likewise expects the texture to be idle.
std::vector<UInt8> ReadImage(MTLTexture& texture, uint32_t level, uint32_t slice, uint32_t z, uint32_t bytes)
{
    const uint32_t w = std::max(1U, texture.width() >> level);
    const uint32_t h = std::max(1U, texture.height() >> level);
    std::vector<UInt8> pixels(size_t(w) * h * bytes);
    texture.getBytes(pixels.data(), w * bytes, MTLRegion{{0, 0, z}, {w, h, 1}}, level, slice);
    return pixels;
}

TEST_F(GfxDeviceMetalTest, ACubeMapReadsItsSixFacesAtTheFaceStride)
{
    const TextureID id = device->CreateTextureID();
    // The levels of a face take 84 bytes and the stride is 96. The 12 bytes in between are never
    // part of an image, so a reader that ignored the stride would be off from the second face on.
    const size_t faceBytes = (16 + 4 + 1) * 4 + 12; // three levels and some padding after them
    std::vector<UInt8> data(6 * faceBytes, 0);
    // The value of each byte names its face and level: level 0 ends at byte 64, level 1 at 80 and
    // level 2 at 84, so face 2, level 1 is filled with 22.
    for (int face = 0; face < 6; ++face)
        for (size_t i = 0; i < (16 + 4 + 1) * 4; ++i)
            data[face * faceBytes + i] = UInt8(10 * face + (i < 64 ? 1 : i < 80 ? 2 : 3));
    ASSERT_TRUE(device->UploadTextureCube(id, data.data(), data.size(), faceBytes, 4, kTexFormatRGBA32, 3, 0, 0));
    MTLTexture& texture = *device->FindTexture(id)->texture;
    EXPECT_EQ(MTLTextureTypeCube, texture.textureType());
    EXPECT_EQ(3U, texture.mipmapLevelCount());
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 3; ++level)
        {
            const std::vector<UInt8> image = ReadImage(texture, level, face, 0, 4);
            EXPECT_EQ(std::vector<UInt8>(image.size(), UInt8(10 * face + level + 1)), image)
                << "face " << face << " level " << level;
        }
    // This leaves 563 bytes, one fewer than the 5 * 96 + 84 = 564 at which the levels of the last
    // face end.
    EXPECT_FALSE(device->UploadTextureCube(id, data.data(), data.size() - 13, faceBytes, 4, kTexFormatRGBA32, 3, 0, 0))
        << "the last face is short";
    // A stride of 16 is less than the 84 bytes one face needs, so the faces would overlap; the
    // upload refuses it even though the data is long enough.
    EXPECT_FALSE(device->UploadTextureCube(id, data.data(), data.size(), 16, 4, kTexFormatRGBA32, 3, 0, 0))
        << "faces closer together than their levels";
}

TEST_F(GfxDeviceMetalTest, AVolumeTextureUploadsEveryDepthImageOfEveryLevel)
{
    const TextureID id = device->CreateTextureID();
    // Level 0: 4x4x2, level 1: 2x2x1; one value per depth image.
    std::vector<UInt8> data;
    // Data runs level by level, and within a level one depth image after the other. Depth halves
    // with each level too, so level 1 has a single image.
    data.insert(data.end(), 16 * 4, 1);
    data.insert(data.end(), 16 * 4, 2);
    data.insert(data.end(), 4 * 4, 3);
    device->UploadTexture3D(id, data.data(), data.size(), 4, 4, 2, kTexFormatRGBA32, 2, 0);
    ASSERT_NE(nullptr, device->FindTexture(id));
    MTLTexture& texture = *device->FindTexture(id)->texture;
    EXPECT_EQ(MTLTextureType3D, texture.textureType());
    EXPECT_EQ(2U, texture.depth());
    EXPECT_EQ(std::vector<UInt8>(64, 1), ReadImage(texture, 0, 0, 0, 4));
    EXPECT_EQ(std::vector<UInt8>(64, 2), ReadImage(texture, 0, 0, 1, 4));
    EXPECT_EQ(std::vector<UInt8>(16, 3), ReadImage(texture, 1, 0, 0, 4));
    // The same id as a 2D texture is made again as one.
    ASSERT_TRUE(device->UploadTexture2D(id, 2, data.data(), data.size(), 4, 4, kTexFormatRGBA32, 1, 0, 0, 0));
    // Looked up again, because the reference taken earlier belongs to the volume texture that this
    // upload has replaced.
    EXPECT_EQ(MTLTextureType2D, device->FindTexture(id)->texture->textureType());
}

// Formats without a Metal counterpart are widened to RGBA8 on upload, and an alpha channel missing
// from the source becomes 255. RGB565 does have a counterpart and has to arrive with its bytes
// unchanged.
TEST_F(GfxDeviceMetalTest, UploadsConvertFormatsTheDeviceDoesNotTake)
{
    const struct
    {
        int format;
        std::vector<UInt8> pixel;
        MTLPixelFormat pixelFormat;
        std::vector<UInt8> stored;
    } cases[] = {
        {kTexFormatRGB24, {1, 2, 3}, MTLPixelFormatRGBA8Unorm, {1, 2, 3, 255}},
        {kTexFormatARGB32, {9, 1, 2, 3}, MTLPixelFormatRGBA8Unorm, {1, 2, 3, 9}},
        {kTexFormatBGR24, {3, 2, 1}, MTLPixelFormatRGBA8Unorm, {1, 2, 3, 255}},
        // ARGB4444 0xF123 (A=F, R=1, G=2, B=3) and RGBA4444 0x123F widen to RGBA8.
        {kTexFormatARGB4444, {0x23, 0xF1}, MTLPixelFormatRGBA8Unorm, {0x11, 0x22, 0x33, 0xFF}},
        {kTexFormatRGBA4444, {0x3F, 0x12}, MTLPixelFormatRGBA8Unorm, {0x11, 0x22, 0x33, 0xFF}},
        {kTexFormatRGB565, {0x00, 0xF8}, MTLPixelFormatB5G6R5Unorm, {0x00, 0xF8}},
    };
    for (const auto& c : cases)
    {
        const TextureID id = device->CreateTextureID();
        std::vector<UInt8> data;
        // Four equal pixels make a 2x2 image with rows packed tightly, so a 3 byte format has rows
        // of 6 bytes.
        for (int i = 0; i < 4; ++i)
            data.insert(data.end(), c.pixel.begin(), c.pixel.end());
        ASSERT_TRUE(device->UploadTexture2D(id, 2, data.data(), data.size(), 2, 2, c.format, 1, 0, 0, 0)) << c.format;
        MTLTexture& texture = *device->FindTexture(id)->texture;
        EXPECT_EQ(c.pixelFormat, texture.pixelFormat()) << c.format;
        const std::vector<UInt8> image = ReadImage(texture, 0, 0, 0, uint32_t(c.stored.size()));
        // The first and the last pixel are compared: a wrong source stride would show at the end
        // even where the start is right.
        EXPECT_EQ(c.stored, std::vector<UInt8>(image.begin(), image.begin() + c.stored.size())) << c.format;
        EXPECT_EQ(c.stored, std::vector<UInt8>(image.end() - c.stored.size(), image.end())) << c.format;
        device->DeleteTexture(id);
    }
}

// The compressed block is decoded on the CPU, and the log has to say so, because the texture then
// takes the memory of an uncompressed one.
TEST_F(GfxDeviceMetalTest, ACompressedTextureIsDecodedToRGBA8WithAWarning)
{
    const TextureID id = device->CreateTextureID();
    const UInt8 block[8] = {0x52, 0x94, 0x31, 0x02, 0x9C, 0x3A, 0x55, 0xE1}; // one 4x4 ETC2 RGB block
    LogCapture log;
    ASSERT_TRUE(device->UploadTexture2D(id, 2, block, sizeof(block), 4, 4, kTexFormatETC2_RGB, 1, 0, 0, 0));
    EXPECT_NE(std::string::npos, log.ConsoleText().find("ETC2")) << log.ConsoleText();
    MTLTexture& texture = *device->FindTexture(id)->texture;
    EXPECT_EQ(MTLPixelFormatRGBA8Unorm, texture.pixelFormat());
    std::vector<UInt8> decoded(16 * 4);
    // The expected pixels come from running the decoder directly on the same block, so the test
    // checks the upload path and not the decoder's own results.
    ASSERT_TRUE(DecompressNativeTextureFormat(kTexFormatETC2_RGB, 4, 4, block, sizeof(block), 4, 4, decoded.data()));
    EXPECT_EQ(decoded, ReadImage(texture, 0, 0, 0, 4));
    // A 4x4 block of this format takes 8 bytes; with 7 the upload has to fail rather than decode
    // past the end.
    EXPECT_FALSE(device->UploadTexture2D(id, 2, block, 7, 4, 4, kTexFormatETC2_RGB, 1, 0, 0, 0)) << "a short block";
}
} // namespace

namespace
{
// Maps the position from -1..1 to 0..1, so the colour that is written shows where in the pixel the
// varying was read.
const char* kGradientProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
out highp vec2 position;
void main() { gl_Position = vec4(in_POSITION0, 1.0); position = in_POSITION0.xy * 0.5 + 0.5; }
#endif
#ifdef FRAGMENT
precision highp float;
in highp vec2 position;
out lowp vec4 fragColor;
void main() { fragColor = vec4(position, 0.0, 1.0); }
#endif
)";

// Single-sample and multisampled targets alike read a varying at the pixel's centre.
TEST_F(GfxDeviceMetalDrawTest, VaryingsAreReadAtPixelCentres)
{
    const std::string source = kGradientProgram;
    // Made once and used for both sample counts, so the device also has to build a pipeline for
    // each target type from the same programs.
    GpuProgramMetal gradientVertex(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(), source.data(),
                                   source.size());
    GpuProgramMetal gradientFragment(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(), source.data(),
                                     source.size());
    for (int samples : {1, 4})
    {
        RenderSurfaceHandle color =
            device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, samples, 1, 2, 0, 0);
        ASSERT_TRUE(color.IsValid());
        RenderTargetSetup setup{};
        setup.color[0] = color.object;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
        ShaderPassPrograms programs;
        programs.programs[kShaderVertex] = &gradientVertex;
        programs.programs[kShaderFragment] = &gradientFragment;
        const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
        device->SetPrograms(programs, parameters);
        Draw(kPrimitiveTriangles, 6);
        std::vector<UInt8> pixels;
        ASSERT_TRUE(device->ReadSurfaceForTests(color.object, 0, 0, 8, 8, pixels)) << samples;
        // Pixel x has its centre at (x + 0.5) / 8, which in bytes is close to 32 * x + 16; x = 0
        // gives about 16 and a reading at the pixel's edge would give 0. Red depends on x alone,
        // so one row is enough.
        for (int x = 0; x < 8; ++x)
            EXPECT_NEAR(32 * x + 16, pixels[size_t(3 * 8 + x) * 4], 1) << x << " samples " << samples;
        // Moves the device back to the fixture's target first, so the surface is not destroyed
        // while it is still the current target.
        device->SetRenderTargets(TargetOf(target));
        device->DestroyRenderSurface(color);
    }
}
} // namespace

namespace
{
// The first clear opens the pass and fills it whole. Clears that follow must respect the viewport,
// which a clear at the start of a pass cannot do, so they are drawn as quads inside the pass that
// is already open.
TEST_F(GfxDeviceMetalTest, AClearWhileAPassIsOpenDrawsAQuadOverTheViewportInThatPass)
{
    RenderSurfaceBase* color = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    RenderSurfaceBase* depth = Surface(false, 8, MTLPixelFormatDepth32Float);
    RenderTargetSetup setup = TargetOf(color);
    setup.depth = depth;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBA(0.0F, 0.0F, 1.0F, 1.0F), 1.0F, 0);
    ASSERT_EQ(kMetalPassOpen, device->GetPassState());
    // Kept to show by identity that the later clears did not end the pass and begin another, which
    // would have cost a store and a load of the targets.
    const MTLRenderCommandEncoder* pass = MetalContext::Get().GetEncoder().get();
    device->SetViewport(RectInt{0, 0, 4, 8});
    device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBA(1.0F, 0.0F, 0.0F, 1.0F), 0.25F, 0);
    EXPECT_EQ(pass, MetalContext::Get().GetEncoder().get()) << "the pass goes on";
    // The opening clear is not a draw, so the count of 1 is the quad of the second clear.
    EXPECT_EQ(1U, MetalContext::Get().GetEncoder()->GetDrawCount());
    // Only depth: the colour stays.
    device->SetViewport(RectInt{4, 0, 4, 8});
    device->Clear(kGfxClearDepth, ColorRGBA(0.0F, 1.0F, 0.0F, 1.0F), 0.5F, 0);
    // Viewport and clear values are not part of the pipeline; whether colour is written is. Two
    // clears of the same kind share one.
    EXPECT_EQ(2, device->GetClearProgram().GetPipelineCount()) << "one pipeline with colour writes, one without";
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(color, 0, 0, 8, 8, pixels));
    for (int x = 0; x < 8; ++x)
    {
        // The left half is red from the second clear, the right half still blue from the first.
        // Green stays 0 throughout, since the third clear carried a green colour but only the
        // depth flag.
        const UInt8* p = &pixels[size_t(3 * 8 + x) * 4];
        EXPECT_EQ(x < 4 ? 255 : 0, p[0]) << x;
        EXPECT_EQ(0, p[1]) << x;
        EXPECT_EQ(x < 4 ? 0 : 255, p[2]) << x;
    }
    float depths[8 * 8] = {};
    // The depth texture is read directly; this works here because the colour readback before it
    // has already finished the commands of the pass.
    static_cast<RenderSurfaceMetal*>(depth)->texture->getBytes(depths, 8 * sizeof(float),
                                                               MTLRegion{{0, 0, 0}, {8, 8, 1}}, 0);
    EXPECT_FLOAT_EQ(0.25F, depths[3 * 8 + 1]);
    EXPECT_FLOAT_EQ(0.5F, depths[3 * 8 + 6]);
}
} // namespace

namespace
{
// Derives the texture coordinate from the position, so the quad shows the whole texture once,
// upright in engine terms.
const char* kTextureProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
out highp vec2 uv;
void main() { gl_Position = vec4(in_POSITION0, 1.0); uv = in_POSITION0.xy * 0.5 + 0.5; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform lowp sampler2D _MainTex;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
#endif
)";

// A bilinear texture over a target of its own size reads each texel whole, its bottom row (the
// engine's row 0) at the target's bottom.
TEST_F(GfxDeviceMetalDrawTest, ATextureDrawnOneToOneReadsEachTexelWhole)
{
    const std::string source = kTextureProgram;
    GpuProgramMetal textureVertex(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(), source.data(), source.size());
    GpuProgramMetal textureFragment(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(), source.data(),
                                    source.size());
    const TextureID id = device->CreateTextureID();
    std::vector<UInt8> texels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            // Red names the column and green the engine row, row 0 being the first in the data.
            // Steps of 32 keep neighbours far apart, so any blending between texels would break
            // the tolerance of 1.
            UInt8* p = &texels[size_t(y * 8 + x) * 4];
            p[0] = UInt8(32 * x);
            p[1] = UInt8(32 * y);
            p[2] = 0;
            p[3] = 255;
        }
    // Bilinear filtering is chosen deliberately: at matching sizes each pixel centre falls on a
    // texel centre and one texel gets the full weight, while a shift of half a pixel would mix
    // two.
    device->SetTextureParams(id, 2, 1, 1, 0, 0.0F, false, 0, 0);
    ASSERT_TRUE(device->UploadTexture2D(id, 2, texels.data(), texels.size(), 8, 8, kTexFormatRGBA32, 1, 0, 0, 0));
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = &textureVertex;
    programs.programs[kShaderFragment] = &textureFragment;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
    device->SetPrograms(programs, parameters);
    // This test clears nothing, so the pass is opened explicitly before the texture is bound.
    device->EnsureRenderPass();
    const GfxTextureParam unit = {0, 0, id};
    device->SetTextures(kShaderFragment, 1, &unit);
    Draw(kPrimitiveTriangles, 6);
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(target, 0, 0, 8, 8, pixels));
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_NEAR(32 * x, pixels[size_t(row * 8 + x) * 4], 1) << x << "," << row;
            // Rows are read from the top, so row 0 has to show texel row 7, a green of 224, and
            // row 7 the texel row uploaded first.
            EXPECT_NEAR(32 * (7 - row), pixels[size_t(row * 8 + x) * 4 + 1], 1) << x << "," << row;
        }
    device->DeleteTexture(id);
}
// Compares the map against 0.25 in the left half of the target and 0.75 in the right half, which
// lie on either side of the depth of 0.5 that the tests store.
const char* kShadowProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
out highp vec2 uv;
void main() { gl_Position = vec4(in_POSITION0, 1.0); uv = in_POSITION0.xy * 0.5 + 0.5; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2DShadow _ShadowMapTexture;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = vec4(texture(_ShadowMapTexture, vec3(uv, uv.x < 0.5 ? 0.25 : 0.75)), 0.0, 0.0, 1.0); }
#endif
)";

// A shadow map's depth is read by comparison: a reference at or before the stored depth gives 1,
// one beyond it 0. The shadow-map create flag turns comparison on, and so does comparison mode 0
// of the texture parameters; mode 2 leaves it as the surface made it.
TEST_F(GfxDeviceMetalDrawTest, AShadowMapIsSampledByDepthComparison)
{
    // Covers comparison switched on by the create flag alone, by the flag with a later mode that
    // must not switch it off, and by the texture parameters alone.
    const struct
    {
        UInt32 surfaceFlags;
        int comparisonMode; // -1: no parameters set
    } cases[] = {{8, -1}, {8, 2}, {0, 0}};
    const std::string source = kShadowProgram;
    GpuProgramMetal shadowVertex(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(), source.data(), source.size());
    GpuProgramMetal shadowFragment(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(), source.data(),
                                   source.size());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "flags " << c.surfaceFlags << ", mode " << c.comparisonMode);
        const TextureID id = device->CreateTextureID();
        RenderSurfaceHandle map = device->CreateRenderDepthSurface(id, 8, 8, 1, kTexDim2D, 1, c.surfaceFlags);
        ASSERT_TRUE(map.IsValid());
        if (c.comparisonMode >= 0)
            device->SetTextureParams(id, kTexDim2D, 0, 1, 0, 0.0F, false, 0, c.comparisonMode);
        // The map's depth is cleared to one half by the load action of its own pass.
        RenderTargetSetup depthOnly{};
        depthOnly.depth = map.object;
        depthOnly.cubemapFace = -1;
        // A setup without any colour target is valid for drawing a shadow map.
        device->SetRenderTargets(depthOnly);
        device->Clear(kGfxClearDepth, ColorRGBA(0, 0, 0, 0), 0.5F, 0);
        RenderTargetSetup colorOnly{};
        colorOnly.color[0] = target;
        colorOnly.colorCount = 1;
        colorOnly.cubemapFace = -1;
        // Changing targets ends the depth pass, so the cleared depth is stored before the draw
        // below samples it.
        device->SetRenderTargets(colorOnly);
        device->Clear(kGfxClearColor, ColorRGBA(0, 0, 1, 1), 1.0F, 0);

        ShaderPassPrograms programs;
        programs.programs[kShaderVertex] = &shadowVertex;
        programs.programs[kShaderFragment] = &shadowFragment;
        const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
        device->SetPrograms(programs, parameters);
        const GfxTextureParam unit = {0, 0, id};
        device->SetTextures(kShaderFragment, 1, &unit);
        Draw(kPrimitiveTriangles, 6);
        std::vector<UInt8> pixels;
        ASSERT_TRUE(device->ReadSurfaceForTests(target, 0, 0, 8, 8, pixels));
        // Pixel 3 has its centre at 3.5 / 8 = 0.4375, still in the left half, where 0.25 is not
        // beyond 0.5 and the result is 1. Pixel 4 is the first to use 0.75, which fails.
        for (int row = 0; row < 8; ++row)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(x < 4 ? 255 : 0, pixels[size_t(row * 8 + x) * 4]) << x << "," << row;
        device->DestroyRenderSurface(map);
        device->DeleteTexture(id);
    }
}
// The target's depth is copied into the loop's own depth texture: the copy holds the depth the
// target was cleared to, read by comparison; a destination of another format is left alone.
TEST_F(GfxDeviceMetalDrawTest, ResolvingDepthCopiesTheTargetsDepthIntoTheTexture)
{
    const std::string source = kShadowProgram;
    GpuProgramMetal shadowVertex(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(), source.data(), source.size());
    GpuProgramMetal shadowFragment(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(), source.data(),
                                   source.size());
    // The depth that is drawn into has no texture ID and is never sampled itself. The copy has the
    // same size and format, which the resolve needs, plus the flag that lets it be read by
    // comparison.
    RenderSurfaceHandle drawn = device->CreateRenderDepthSurface(0, 8, 8, 1, kTexDim2D, 2, 0);
    const TextureID id = device->CreateTextureID();
    RenderSurfaceHandle copy = device->CreateRenderDepthSurface(id, 8, 8, 1, kTexDim2D, 2, 8);
    RenderSurfaceHandle otherFormat = device->CreateRenderColorSurface(0, 8, 8, 1, 1, kTexDim2D, 0, 0);
    ASSERT_TRUE(drawn.IsValid() && copy.IsValid() && otherFormat.IsValid());

    RenderTargetSetup setup{};
    setup.color[0] = target;
    setup.colorCount = 1;
    setup.depth = drawn.object;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor | kGfxClearDepth, ColorRGBA(0, 0, 1, 1), 0.5F, 0);
    // With an empty source handle the depth of the current targets is taken.
    device->ResolveDepthIntoTexture(RenderSurfaceHandle(), copy);
    // A colour surface and an empty handle are both ignored. They come after the valid copy, so
    // the draw below also shows that neither disturbed it or the targets.
    device->ResolveDepthIntoTexture(RenderSurfaceHandle(), otherFormat);
    device->ResolveDepthIntoTexture(RenderSurfaceHandle(), RenderSurfaceHandle());

    // The same targets draw on, reading the copy.
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = &shadowVertex;
    programs.programs[kShaderFragment] = &shadowFragment;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
    device->SetPrograms(programs, parameters);
    const GfxTextureParam unit = {0, 0, id};
    device->SetTextures(kShaderFragment, 1, &unit);
    Draw(kPrimitiveTriangles, 6);
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(target, 0, 0, 8, 8, pixels));
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(x < 4 ? 255 : 0, pixels[size_t(row * 8 + x) * 4]) << x << "," << row;
    // Takes the depth surface out of the current targets before it is destroyed.
    setup.depth = nullptr;
    device->SetRenderTargets(setup);
    device->DestroyRenderSurface(otherFormat);
    device->DestroyRenderSurface(copy);
    device->DestroyRenderSurface(drawn);
    device->DeleteTexture(id);
}

// Writes a different constant colour to each of four outputs, so swapped or repeated targets are
// recognised by their colour.
const char* kFourTargetsProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0, 1.0); }
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out lowp vec4 first;
layout(location = 1) out lowp vec4 second;
layout(location = 2) out lowp vec4 third;
layout(location = 3) out lowp vec4 fourth;
void main()
{
    first = vec4(1.0, 0.0, 0.0, 1.0);
    second = vec4(0.0, 1.0, 0.0, 1.0);
    third = vec4(0.0, 0.0, 1.0, 1.0);
    fourth = vec4(1.0, 1.0, 0.0, 1.0);
}
#endif
)";

// One draw writes each of four colour targets its own output; a clear of the fresh pass clears
// them all.
TEST_F(GfxDeviceMetalDrawTest, ADrawWritesEveryColourTargetItsOwnOutput)
{
    const std::string source = kFourTargetsProgram;
    GpuProgramMetal fourVertex(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(), source.data(), source.size());
    GpuProgramMetal fourFragment(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(), source.data(), source.size());
    RenderTargetSetup setup{};
    for (int i = 0; i < 4; ++i)
        setup.color[i] = Surface(true, 8, MTLPixelFormatRGBA8Unorm);
    setup.colorCount = 4;
    setup.cubemapFace = -1;
    device->SetRenderTargets(setup);
    device->Clear(kGfxClearColor, ColorRGBA(0.5F, 0.5F, 0.5F, 0.5F), 1.0F, 0);
    std::vector<UInt8> pixels;
    // The last target is read, not the first, because a clear that reached only the first would
    // otherwise go unnoticed.
    ASSERT_TRUE(device->ReadSurfaceForTests(setup.color[3], 0, 0, 8, 8, pixels));
    EXPECT_NEAR(128, pixels[0], 1);

    // Names the targets again after the readback. The draw covers each of them completely, so
    // nothing of the grey clear may remain.
    device->SetRenderTargets(setup);
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = &fourVertex;
    programs.programs[kShaderFragment] = &fourFragment;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
    device->SetPrograms(programs, parameters);
    Draw(kPrimitiveTriangles, 6);
    // The rows repeat the shader's outputs in the order of their locations.
    const UInt8 expected[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(device->ReadSurfaceForTests(setup.color[i], 0, 0, 8, 8, pixels));
        for (size_t p = 0; p < pixels.size(); p += 4)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(expected[i][c], pixels[p + size_t(c)]) << "target " << i << ", byte " << p + size_t(c);
    }
}
} // namespace

namespace
{
// The cube's texel in the direction (xyz) at the mip level (w), read with point filtering.
const char* kCubeProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0, 1.0); }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Direction;
uniform lowp samplerCube _Cube;
out lowp vec4 fragColor;
void main() { fragColor = textureLod(_Cube, _Direction.xyz, _Direction.w); }
#endif
)";

using RGBA8 = std::array<int, 4>;

// Every face and level of the cubes below has a colour of its own.
RGBA8 FaceColor(int face, int level)
{
    // Red runs from 20 to 220 over the faces and green from 30 to 210 over the levels, so all 24
    // colours fit into a byte and differ by far more than the tolerance. Blue at 200 sets them
    // apart from both an untouched image and the red quad.
    return {40 * face + 20, 60 * level + 30, 200, 255};
}

// Adds cube render surfaces to the draw fixture, with helpers to target, clear and check a single
// face at a single level.
class GfxDeviceMetalCubeTest : public GfxDeviceMetalDrawTest
{
protected:
    void TearDown() override
    {
        // The cubes come from the device's create calls and go back through it, so they are
        // destroyed before the base TearDown removes the device.
        if (device != nullptr)
            for (RenderSurfaceHandle& cube : cubes)
                device->DestroyRenderSurface(cube);
        GfxDeviceMetalDrawTest::TearDown();
    }

    // An 8x8 RGBA8 cube render surface (four levels with the mipmap flag).
    RenderSurfaceBase* NewCube(UInt32 flags)
    {
        RenderSurfaceHandle cube =
            device->CreateRenderColorSurface(device->CreateTextureID(), 8, 8, 1, 1, kTexDimCube, 7, flags);
        // An EXPECT and not an ASSERT, since the latter returns without a value and cannot be used
        // in a function that has one to return.
        EXPECT_TRUE(cube.IsValid());
        cubes.push_back(cube);
        return cube.object;
    }

    // Takes the level before the face, the same order as the helpers below. Changing the targets
    // ends the pass on the previous image.
    void BindFace(RenderSurfaceBase* cube, int level, int face)
    {
        RenderTargetSetup setup{};
        setup.color[0] = cube;
        setup.colorCount = 1;
        setup.mipLevel = level;
        setup.cubemapFace = face;
        device->SetRenderTargets(setup);
    }

    // Relies on each BindFace starting a fresh pass, so the clear fills the whole image and needs
    // no viewport. Dividing by 255 gives back the same byte on an 8-bit surface.
    void ClearFace(RenderSurfaceBase* cube, int level, int face, const RGBA8& c)
    {
        BindFace(cube, level, face);
        device->Clear(kGfxClearColor, ColorRGBA(c[0] / 255.0F, c[1] / 255.0F, c[2] / 255.0F, c[3] / 255.0F), 1.0F, 0);
    }

    // Every pixel of the face's level within 1 of the colour.
    ::testing::AssertionResult IsUniform(RenderSurfaceBase* cube, int level, int face, const RGBA8& c)
    {
        // Assumes the 8x8 cubes made by NewCube: levels 0 to 3 are 8, 4, 2 and 1 pixels wide.
        const int size = 8 >> level;
        std::vector<UInt8> pixels;
        // A failed read counts as a failed check; otherwise an empty pixel list would pass as
        // uniform.
        if (!device->ReadSurfaceForTests(cube, 0, 0, size, size, pixels, level, face))
            return ::testing::AssertionFailure() << "level " << level << " face " << face << " cannot be read";
        for (size_t i = 0; i < pixels.size(); ++i)
            if (std::abs(int(pixels[i]) - c[i % 4]) > 1)
                return ::testing::AssertionFailure()
                       << "level " << level << " face " << face << " pixel " << i / 4 << " channel " << i % 4 << " is "
                       << int(pixels[i]) << ", expected " << c[i % 4];
        return ::testing::AssertionSuccess();
    }

    std::vector<RenderSurfaceHandle> cubes;
};

// A pass onto one face and level clears or draws into that image alone, and readback and
// screenshots read the image the targets name.
TEST_F(GfxDeviceMetalCubeTest, EachFaceAndLevelIsATargetOfItsOwn)
{
    RenderSurfaceBase* cube = NewCube(kSurfaceCreateMipmap);
    const MTLTexture& texture = *static_cast<RenderSurfaceMetal*>(cube)->texture;
    EXPECT_EQ(MTLTextureTypeCube, texture.textureType());
    EXPECT_EQ(6U, texture.arrayLength());
    EXPECT_EQ(4U, texture.mipmapLevelCount());
    for (int level = 0; level < 4; ++level)
        for (int face = 0; face < 6; ++face)
            ClearFace(cube, level, face, FaceColor(face, level));
    // A draw into face 2, level 1 covers that 4x4 image (the viewport follows the level).
    BindFace(cube, 1, 2);
    SetPrograms(vertex.get());
    Draw(kPrimitiveTriangles, 6);
    // Only the image drawn into may be red; the other 23 must still hold their clear colours.
    for (int level = 0; level < 4; ++level)
        for (int face = 0; face < 6; ++face)
            EXPECT_TRUE(
                IsUniform(cube, level, face, face == 2 && level == 1 ? RGBA8{255, 0, 0, 255} : FaceColor(face, level)));

    // Level 2 of face 4, an image of 2x2 pixels whose colour is (180, 150, 200, 255).
    BindFace(cube, 2, 4);
    std::vector<UInt8> shot(2 * 2 * 4);
    ASSERT_TRUE(device->CaptureScreenshot(0, 0, 2, 2, shot.data()));
    for (size_t i = 0; i < shot.size(); ++i)
        EXPECT_EQ(FaceColor(4, 2)[i % 4], int(shot[i])) << "screenshot byte " << i;
    std::vector<UInt8> pixels;
    EXPECT_FALSE(device->ReadSurfaceForTests(cube, 0, 0, 8, 8, pixels, 1, 0)) << "level 1 is 4x4";
    EXPECT_FALSE(device->ReadSurfaceForTests(cube, 0, 0, 1, 1, pixels, 4, 0)) << "there is no level 4";
}

// After its faces were drawn the cube samples as a cube: each axis reads its own face, each level
// its own image.
TEST_F(GfxDeviceMetalCubeTest, TheDrawnCubeSamplesEachFaceAndLevel)
{
    RenderSurfaceBase* cube = NewCube(kSurfaceCreateMipmap);
    for (int level = 0; level < 4; ++level)
        for (int face = 0; face < 6; ++face)
            ClearFace(cube, level, face, FaceColor(face, level));
    const TextureID id = cube->textureID;
    // Point filtering keeps each lookup inside one texel, so the colour read belongs to exactly
    // one face and level.
    device->SetTextureParams(id, kTexDimCube, 0, 1, 0, 0.0F, true, 0, 0);

    const std::string source = kCubeProgram;
    GpuProgramMetal cubeVertex(kShaderGpuProgramMetalVS, device->GetMTLDevice().get(), source.data(), source.size());
    GpuProgramMetal cubeFragment(kShaderGpuProgramMetalFS, device->GetMTLDevice().get(), source.data(), source.size());
    device->SetRenderTargets(TargetOf(target));
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = &cubeVertex;
    programs.programs[kShaderFragment] = &cubeFragment;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, &vertexParameters, &fragmentParameters};
    // +X, -X, +Y, -Y, +Z, -Z: the faces in their order.
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int level : {0, 2, 3})
        for (int face = 0; face < 6; ++face)
        {
            // Set again for every lookup: the readback finishes the frame's commands, and a new
            // constant region is needed before the next direction is written.
            device->SetPrograms(programs, parameters);
            const GfxTextureParam unit = {0, 0, id};
            device->SetTextures(kShaderFragment, 1, &unit);
            // The fourth component carries the mip level that the shader passes to the explicit
            // lookup.
            const float direction[4] = {axes[face][0], axes[face][1], axes[face][2], float(level)};
            std::memcpy(device->GetConstantRing().GetStageRegion(kShaderFragment), direction, sizeof(direction));
            Draw(kPrimitiveTriangles, 6);
            std::vector<UInt8> pixels;
            // The direction is the same for the whole target, so a single pixel stands for all of
            // them.
            ASSERT_TRUE(device->ReadSurfaceForTests(target, 4, 4, 1, 1, pixels));
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(FaceColor(face, level)[k], pixels[k], 1) << "face " << face << " level " << level;
        }
}

// A surface that generates its mips after rendering fills every level of the face drawn.
TEST_F(GfxDeviceMetalCubeTest, GeneratedMipsFollowTheDrawnFace)
{
    RenderSurfaceBase* cube = NewCube(kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    ClearFace(cube, 0, 3, FaceColor(3, 0));
    device->SetRenderTargets(TargetOf(target)); // ends the pass: the mips are made
    for (int level = 0; level < 4; ++level)
        EXPECT_TRUE(IsUniform(cube, level, 3, FaceColor(3, 0)));
    EXPECT_TRUE(IsUniform(cube, 1, 0, {0, 0, 0, 0})) << "faces not drawn stay clear";
}
} // namespace

namespace
{
// Both stages read loose uniforms (the vertex stage hands its own on as a varying), the fragment
// stage a texture; the position comes through the built-in matrix.
const char* kRuntimeGlslProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec3 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
uniform highp vec4 _Tint;
out highp vec4 tint;
void main() { gl_Position = glstate_matrix_mvp * vec4(in_POSITION0, 1.0); tint = _Tint; }
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp vec4 _Color;
uniform highp float _Scale;
uniform sampler2D _MainTex;
in highp vec4 tint;
out highp vec4 fragColor;
void main() { fragColor = texture(_MainTex, vec2(0.5)) * tint * _Color * _Scale; }
#endif
)";

// Parameters and property sheets are keyed by number, so a test has to turn a name into its ID
// before it can look anything up.
int NameID(const char* name)
{
    return FastPropertyName(name).GetID();
}

// Searches the values of all constant buffers and returns null for a name that is not listed.
// Textures and built-in matrix bindings are kept elsewhere and are not found here. The result
// points into the parameters and lives no longer than they do.
const ValueParameter* FindValue(const GpuProgramParameters& parameters, const char* name)
{
    for (const ConstantBufferParameters& buffer : parameters.GetConstantBuffers())
    {
        for (const ValueParameter& value : buffer.values)
        {
            if (value.nameID == NameID(name))
                return &value;
        }
    }
    return nullptr;
}

// Follows a combined GLSL program from creation to destruction. One object stands for both stages:
// the vertex program carries the fragment stage, so the caller sets, binds and destroys only the
// vertex program.
TEST_F(GfxDeviceMetalDrawTest, AnOpenGLESProgramGivenAtRunTimeListsWhatBothStagesReadAndDrawsWithThem)
{
    GpuProgramOutput output;
    const std::string source = kRuntimeGlslProgram;
    GpuProgram* program = device->CreateGpuProgram(kShaderGpuProgramGLES3, source.data(), source.size(), output);
    ASSERT_NE(nullptr, program);
    ASSERT_TRUE(program->IsSupported());
    GpuProgramMetal* metal = static_cast<GpuProgramMetal*>(program);
    ASSERT_NE(nullptr, metal->GetFragmentStage());
    EXPECT_EQ(kShaderVertex, metal->GetStage());
    EXPECT_EQ(kShaderFragment, metal->GetFragmentStage()->GetStage());

    // One block for both stages, each name at its own offset; the built-in matrix is bound apart.
    ASSERT_TRUE(output.HasParameters());
    const GpuProgramParameters& parameters = *output.m_Parameters;
    // The stages share one block, so a uniform's offset is the same whichever stage reads it and a
    // single parameter list can serve both.
    ASSERT_EQ(1U, parameters.GetConstantBuffers().size());
    const ValueParameter* tint = FindValue(parameters, "_Tint");
    const ValueParameter* color = FindValue(parameters, "_Color");
    const ValueParameter* scale = FindValue(parameters, "_Scale");
    ASSERT_TRUE(tint != nullptr && color != nullptr && scale != nullptr);
    EXPECT_EQ(4, tint->columns);
    EXPECT_EQ(1, scale->columns);
    // A set drops duplicates, so four entries mean that no two of the uniforms were given the same
    // offset. The built-in matrix is included because it lies in the same block.
    const std::set<int> offsets = {tint->index, color->index, scale->index,
                                   parameters.GetBuiltinMatrixBindings()[kShaderMatMVP].location};
    EXPECT_EQ(4U, offsets.size()) << "every uniform has its own place in the block";
    EXPECT_LE(*offsets.rbegin() + 4, parameters.GetConstantBuffers()[0].size);
    ASSERT_EQ(1U, parameters.GetTextureParams().size());
    EXPECT_EQ(NameID("_MainTex"), parameters.GetTextureParams()[0].nameID);
    EXPECT_EQ(2, parameters.GetTextureParams()[0].dimension);
    // The position input, bound from input 12 by its location.
    ASSERT_NE(nullptr, output.m_ChannelBindings);
    EXPECT_EQ(1U << 12, output.m_ChannelBindings->inputMask);
    EXPECT_EQ(kShaderChannelVertex, output.m_ChannelBindings->inputChannel[12]);

    // A white texel, tinted by the vertex stage's value and the fragment stage's two.
    const TextureID texture = device->CreateTextureID();
    const UInt8 white[4] = {255, 255, 255, 255};
    // A single white texel leaves the product of the other factors unchanged.
    ASSERT_TRUE(device->UploadTexture2D(texture, 2, white, sizeof(white), 1, 1, kTexFormatRGBA32, 1, 0, 0, 0));
    ShaderPropertySheet properties(kMemTempAlloc);
    // The expected colour is the product of all factors. Red is 1 * 1 * 0.5, about 128; green is 1
    // * 0.5 * 0.5 and blue 0.5 * 1 * 0.5, both about 64; alpha is 0.5, again about 128. Each
    // uniform alters the result, so losing one is visible.
    properties.SetVector(NameID("_Tint"), Vector4f(1.0F, 1.0F, 0.5F, 1.0F));
    properties.SetVector(NameID("_Color"), Vector4f(1.0F, 0.5F, 1.0F, 1.0F));
    properties.SetFloat(NameID("_Scale"), 0.5F);
    properties.SetTextureID(NameID("_MainTex"), texture, 2);
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = program;
    // Only the vertex slot is filled. The fragment stage comes along with the vertex program, as
    // the check after the call confirms.
    const GpuProgramParameters* stageParameters[kShaderTypeCount] = {nullptr, output.m_Parameters};
    device->SetShadersThreadable(programs, stageParameters, properties);
    EXPECT_EQ(metal->GetFragmentStage(), device->GetActiveProgram(kShaderFragment));
    const VertexStreamSource stream = {vertices, 12};
    const DrawBuffersRange range = {kPrimitiveTriangles, 0, 6, 0, 0, 4, 1};
    // Uses the channel bindings reflected from this program instead of the fixture's.
    device->DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, output.m_ChannelBindings);
    EXPECT_EQ(1U, device->GetFrameStats().counters.drawCalls);
    std::vector<UInt8> pixels;
    ASSERT_TRUE(device->ReadSurfaceForTests(target, 0, 0, 8, 8, pixels));
    for (size_t i = 0; i < pixels.size(); i += 4)
    {
        ASSERT_NEAR(128, pixels[i], 1) << i;
        ASSERT_NEAR(64, pixels[i + 1], 1) << i;
        ASSERT_NEAR(64, pixels[i + 2], 1) << i;
        ASSERT_NEAR(128, pixels[i + 3], 1) << i;
    }

    // Destroying the program takes both of its stages off the device.
    device->DestroyGpuProgram(program);
    EXPECT_EQ(nullptr, device->GetActiveProgram(kShaderVertex));
    EXPECT_EQ(nullptr, device->GetActiveProgram(kShaderFragment));
    device->DeleteTexture(texture);
}

// Creation hands back an object even when compilation fails. Callers must therefore ask
// IsSupported rather than test for null, and still have to destroy the program.
TEST_F(GfxDeviceMetalDrawTest, AnOpenGLESProgramThatDoesNotCompileIsUnsupportedAndSaysWhy)
{
    const struct
    {
        const char* what;
        const char* source;
        const char* message;
    } cases[] = {
        {"a syntax error",
         "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = ; }\n#endif\n"
         "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
         "Compilation failed\n"},
        {"no fragment stage", "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n",
         "Metal: A GLSL program needs a vertex and a fragment stage with the entry point 'xlatMtlMain'\n"},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        GpuProgramOutput output;
        GpuProgram* program = device->CreateGpuProgram(kShaderGpuProgramGLES3, c.source, std::strlen(c.source), output);
        ASSERT_NE(nullptr, program) << c.what;
        EXPECT_FALSE(program->IsSupported()) << c.what;
        // Searches for the message anywhere in the log, since the compiler may add details of its
        // own.
        EXPECT_NE(std::string::npos, log.ConsoleText().find(c.message)) << c.what << ": " << log.ConsoleText();
        device->DestroyGpuProgram(program);
    }
}

// Reflection fills the parameters only when the caller brought none. A stage loaded with stored
// parameters keeps those, because its constants are laid out by them.
TEST_F(GfxDeviceMetalDrawTest, AStageGivenAsGLSLListsWhatItReadsUnlessItCameWithParameters)
{
    const std::string source = kRuntimeGlslProgram;
    {
        GpuProgramOutput output;
        std::unique_ptr<GpuProgram> fragmentStage(
            CreateGpuProgramMetal(kShaderGpuProgramMetalFS, source.data(), source.size(), output));
        ASSERT_TRUE(fragmentStage != nullptr && fragmentStage->IsSupported());
        ASSERT_TRUE(output.HasParameters());
        EXPECT_NE(nullptr, FindValue(*output.m_Parameters, "_Color"));
        EXPECT_EQ(nullptr, FindValue(*output.m_Parameters, "_Tint")) << "the vertex stage's own";
        EXPECT_EQ(1U, output.m_Parameters->GetTextureParams().size());
    }
    {
        GpuProgramOutput output;
        // Asking for the parameters creates them, which from then on counts as the program having
        // come with its own, even though they are empty.
        GpuProgramParameters* given = &output.GetParameters();
        std::unique_ptr<GpuProgram> vertexStage(
            CreateGpuProgramMetal(kShaderGpuProgramMetalVS, source.data(), source.size(), output));
        ASSERT_TRUE(vertexStage != nullptr && vertexStage->IsSupported());
        EXPECT_EQ(given, output.m_Parameters);
        EXPECT_TRUE(output.m_Parameters->GetConstantBuffers().empty()) << "the given parameters are kept";
    }
}

// Null parameters differ from empty ones: with null the layout of the constants is unknown, so the
// draw is dropped. The report names the shader and appears once per program.
TEST_F(GfxDeviceMetalDrawTest, AProgramSetWithoutParametersDrawsNothingAndSaysSoOnce)
{
    vertex->SetName("Hidden/Unlaid");
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = vertex.get();
    programs.programs[kShaderFragment] = fragment.get();
    // Only the vertex entry is null, so the message can be tied to that stage.
    const GpuProgramParameters* parameters[kShaderTypeCount] = {nullptr, nullptr, &fragmentParameters};
    device->SetPrograms(programs, parameters);
    {
        LogCapture log;
        Draw(kPrimitiveTriangles, 6);
        EXPECT_EQ("Metal: The vertex program 'Hidden/Unlaid' was set without parameters; its draws are skipped\n",
                  log.ConsoleText());
    }
    LogCapture log;
    Draw(kPrimitiveTriangles, 6);
    EXPECT_EQ("", log.ConsoleText()) << "reported once for the program";
    EXPECT_EQ(0U, device->GetFrameStats().counters.drawCalls);
}
} // namespace

namespace
{
TEST_F(GfxDeviceMetalTest, ReflectedArraysAreListedByElementAndIntegersAndBooleansAsWords)
{
    // Each uniform contributes to the output, because a compiler may drop unused ones and they
    // would then be missing from the reflection. There are no stage branches, as this text is
    // compiled only as a fragment stage.
    const std::string source = R"(#version 300 es
precision highp float;
uniform highp vec4 _Colors[3];
uniform highp mat4 _Frames[2];
uniform highp vec4 _Single[1];
uniform int _Count;
uniform bool _Enabled;
uniform highp ivec2 _Cell;
uniform highp mat3 _Unlisted;
out highp vec4 fragColor;
void main()
{
    vec4 c = _Colors[0] + _Colors[1] + _Colors[2] + _Single[0] + _Frames[1] * _Frames[0] * vec4(_Unlisted[0], 1.0);
    fragColor = _Enabled ? c * float(_Count + _Cell.x + _Cell.y) : vec4(0.0);
}
)";
    GpuProgramOutput output;
    std::unique_ptr<GpuProgram> program(
        CreateGpuProgramMetal(kShaderGpuProgramMetalFS, source.data(), source.size(), output));
    ASSERT_TRUE(program != nullptr && program->IsSupported());
    ASSERT_TRUE(output.HasParameters());
    const GpuProgramParameters& parameters = *output.m_Parameters;
    // Array elements are listed as separate values named by the array and the index, since a
    // property sheet sets one value per name. The bare array name is therefore not found.
    const ValueParameter* colors[3] = {FindValue(parameters, "_Colors0"), FindValue(parameters, "_Colors1"),
                                       FindValue(parameters, "_Colors2")};
    ASSERT_TRUE(colors[0] != nullptr && colors[1] != nullptr && colors[2] != nullptr);
    // Elements follow each other at the size of the type: 16 bytes for a four-component vector,
    // and 64 bytes for the 4x4 matrices checked below.
    EXPECT_EQ(colors[0]->index + 16, colors[1]->index);
    EXPECT_EQ(colors[0]->index + 32, colors[2]->index);
    const ValueParameter* frames[2] = {FindValue(parameters, "_Frames0"), FindValue(parameters, "_Frames1")};
    ASSERT_TRUE(frames[0] != nullptr && frames[1] != nullptr);
    EXPECT_EQ(frames[0]->index + 64, frames[1]->index);
    EXPECT_NE(0, frames[0]->isMatrix);
    const struct
    {
        const char* name;
        int columns;
    } words[] = {{"_Count", 1}, {"_Enabled", 1}, {"_Cell", 2}};
    for (const auto& word : words)
    {
        const ValueParameter* value = FindValue(parameters, word.name);
        ASSERT_NE(nullptr, value) << word.name;
        EXPECT_EQ(1, value->dataType) << word.name << ": 32-bit integers in the block";
        EXPECT_EQ(word.columns, value->columns) << word.name;
    }
    EXPECT_EQ(nullptr, FindValue(parameters, "_Unlisted")) << "a 3x3 matrix has no value layout here";
    EXPECT_EQ(nullptr, FindValue(parameters, "_Colors"));
    // The compiler reports a one-element array as one value of its name.
    EXPECT_NE(nullptr, FindValue(parameters, "_Single"));
}
} // namespace

namespace
{
// A stored program's constants name offsets and sizes the device writes at: a value past its
// buffer, a value of no buffer, a per-draw matrix past the stage's constants or a buffer larger
// than a stage may have is refused when the program is made, with the shader's name, and the
// program stays unsupported; values that end exactly at their buffer's end are taken.
TEST_F(GfxDeviceMetalTest, AProgramWhoseConstantsLieOutsideTheirBufferIsRefusedWithTheShadersName)
{
    // One stored value in one constant buffer, together with the reason expected for refusing it.
    struct Layout
    {
        const char* what;
        int bufferSize;
        const char* name;
        int offset;
        int dataType;
        int columns;
        bool matrix;
        bool inBuffer;
        const char* message; // empty: taken
    };
    // A value's end is its offset plus its size, and it may equal the buffer's size but not exceed
    // it. A float vector at 240 ends at 240 + 16 = 256 and fits, a half vector takes 8 bytes and
    // fits at 248, a matrix takes 64 and fits at 192 but not at 200. The stage limit works the
    // same way: 0x40000 bytes are accepted and a larger or negative size is refused.
    const Layout cases[] = {
        {"a vector inside", 256, "_Color", 240, 0, 4, false, true, ""},
        {"a half vector ending at the end", 256, "_Color", 248, 3, 4, false, true, ""},
        {"a matrix ending at the end", 256, "_Frame", 192, 0, 4, true, true, ""},
        {"at the buffer's end", 64, "_Color", 64, 0, 4, false, true,
         "its value '_Color' at bytes 64 to 80 lies outside its constant buffer 'orvex_Globals' of 64 bytes"},
        {"4096 in 256", 256, "_Color", 4096, 0, 4, false, true,
         "its value '_Color' at bytes 4096 to 4112 lies outside its constant buffer 'orvex_Globals' of 256 bytes"},
        {"1 GiB", 256, "_Color", 1 << 30, 0, 4, false, true,
         "its value '_Color' at bytes 1073741824 to 1073741840 lies outside its constant buffer 'orvex_Globals' of "
         "256 bytes"},
        {"a matrix crossing the end", 256, "_Frame", 200, 0, 4, true, true,
         "its value '_Frame' at bytes 200 to 264 lies outside its constant buffer 'orvex_Globals' of 256 bytes"},
        {"a value of no buffer past the largest", 32, "_Color", 32, 1, 2, false, false,
         "its value '_Color' at bytes 32 to 40 lies outside its constants of 32 bytes"},
        {"a per-draw matrix past the constants", 128, "glstate_matrix_mvp", 96, 0, 4, true, true,
         "its matrix 'glstate_matrix_mvp' at bytes 96 to 160 lies outside its constants of 128 bytes"},
        {"a buffer larger than the ring gives a stage", 0x80001, "_Color", 0, 0, 4, false, true,
         "its constant buffer 'orvex_Globals' of 524289 bytes is larger than the 262144 bytes of constants a stage "
         "may have"},
        {"the largest buffer a stage may have", 0x40000, "_Color", 0x40000 - 16, 0, 4, false, true, ""},
        {"a negative size", -16, "_Color", 0, 0, 4, false, true,
         "its constant buffer 'orvex_Globals' of -16 bytes is larger than the 262144 bytes of constants a stage may "
         "have"},
    };
    const std::string source = kColorProgram;
    for (const Layout& c : cases)
    {
        SCOPED_TRACE(c.what);
        GpuProgramOutput output;
        output.m_ShaderName = "Test/Outside";
        GpuProgramParameters& parameters = output.GetParameters();
        const int buffer = parameters.AddConstantBuffer("orvex_Globals", c.bufferSize);
        // An index of -1 puts the value outside any buffer. It is then measured against the size
        // of the stage's constants as a whole.
        const int target = c.inBuffer ? buffer : -1;
        if (c.matrix)
            parameters.AddMatrixParam(c.name, c.offset, c.dataType, 4, 4, target, nullptr);
        else
            parameters.AddValueParam(c.name, c.offset, c.dataType, c.columns, target, nullptr);
        // The parameters have to be finished before the program is created, because creation is
        // the moment at which they are checked.
        parameters.MakeReady();
        LogCapture log;
        std::unique_ptr<GpuProgram> program(
            CreateGpuProgramMetal(kShaderGpuProgramMetalFS, source.data(), source.size(), output));
        ASSERT_NE(nullptr, program);
        // An accepted program must also stay silent, so a warning on a valid layout would fail
        // here.
        if (c.message[0] == '\0')
        {
            EXPECT_TRUE(program->IsSupported());
            EXPECT_EQ("", log.ConsoleText());
            continue;
        }
        EXPECT_FALSE(program->IsSupported());
        // A refused program keeps no Metal function, so nothing can be drawn with it even if a
        // caller ignores the support flag.
        EXPECT_EQ(nullptr, static_cast<GpuProgramMetal*>(program.get())->GetFunction());
        EXPECT_EQ(std::string("Metal: Shader 'Test/Outside' is refused: ") + c.message + ".\n", log.ConsoleText());
    }

    // A program of both stages given as GLSL with such parameters loses both stages.
    GpuProgramOutput output;
    output.m_ShaderName = "Test/BothStages";
    GpuProgramParameters& parameters = output.GetParameters();
    // The vector at 4096 lies far outside its 16 byte buffer. Both stages share these parameters,
    // so neither of them may remain usable.
    parameters.AddValueParam("_Color", 4096, 0, 4, parameters.AddConstantBuffer("orvex_Globals", 16), nullptr);
    parameters.MakeReady();
    LogCapture log;
    std::unique_ptr<GpuProgram> program(
        device->CreateGpuProgram(kShaderGpuProgramGLES3, source.data(), source.size(), output));
    ASSERT_NE(nullptr, program);
    EXPECT_FALSE(program->IsSupported());
    GpuProgramMetal* fragmentStage = static_cast<GpuProgramMetal*>(program.get())->GetFragmentStage();
    ASSERT_NE(nullptr, fragmentStage);
    EXPECT_FALSE(fragmentStage->IsSupported());
    EXPECT_NE(std::string::npos, log.ConsoleText().find("Metal: Shader 'Test/BothStages' is refused: "))
        << log.ConsoleText();
}

// Parameters set with a program however they were made (a recorded list replays them) write
// nothing past the stage's region: of values at 0, at the region's last bytes but crossing its
// end, at 4096 and at 1 GiB only the first reaches the constant buffer.
TEST_F(GfxDeviceMetalDrawTest, ValuesOutsideTheStagesRegionAreNotWritten)
{
    GpuProgramParameters parameters;
    const int buffer = parameters.AddConstantBuffer("orvex_Globals", 256);
    // The region is 256 bytes. The value at 248 starts inside but would end at 264, and it has to
    // be dropped whole rather than written in part.
    const struct
    {
        const char* name;
        int offset;
    } values[] = {{"_Color", 0}, {"_Edge", 248}, {"_Far", 4096}, {"_Huge", 1 << 30}};
    ShaderPropertySheet sheet(kMemTempAlloc);
    for (const auto& value : values)
    {
        parameters.AddValueParam(value.name, value.offset, 0, 4, buffer, nullptr);
        sheet.SetVector(NameID(value.name), Vector4f(0.25F, 0.5F, 0.75F, 1.0F));
    }
    parameters.MakeReady();
    // Holds the values in prepared form, the way a recorded command list would carry them until it
    // is replayed.
    dynamic_array<UInt8> record(kMemTempAlloc);
    const ShaderPropertySheetLookup lookup(&sheet, nullptr, &device->GetBuiltinParamValues());
    parameters.PrepareValues(lookup, record, nullptr, nullptr);

    device->EnsureRenderPass();
    MetalConstantRing& ring = device->GetConstantRing();
    UInt8* contents = static_cast<UInt8*>(ring.GetBuffer()->contents());
    const size_t length = ring.GetBuffer()->length();
    // Marks every byte of the ring, so that a stray write can be found wherever it lands and not
    // only next to the region.
    std::memset(contents, 0xAB, length);
    ShaderPassPrograms programs;
    programs.programs[kShaderVertex] = vertex.get();
    programs.programs[kShaderFragment] = fragment.get();
    // Hands the prepared values to SetPrograms, which copies them into the stage's region; no
    // property sheet is consulted at that point.
    programs.values[kShaderFragment] = record.data();
    const GpuProgramParameters* stages[kShaderTypeCount] = {nullptr, &vertexParameters, &parameters};
    device->SetPrograms(programs, stages);
    // Had the ring moved to another buffer, the marked bytes would no longer be the ones written
    // to and the count below would mean nothing.
    ASSERT_EQ(contents, static_cast<UInt8*>(ring.GetBuffer()->contents())) << "the block stayed in the buffer";
    const UInt8* region = ring.GetStageRegion(kShaderFragment);
    ASSERT_EQ(256U, ring.GetStageSize(kShaderFragment));
    const float expected[4] = {0.25F, 0.5F, 0.75F, 1.0F};
    EXPECT_EQ(0, std::memcmp(region, expected, sizeof(expected)));
    size_t changed = 0;
    for (size_t i = 0; i < length; ++i)
    {
        // Only the 16 bytes of the value at offset 0 may differ from the marker. Each other byte
        // that changed is counted, and the total must be zero.
        const bool color = contents + i >= region && contents + i < region + sizeof(expected);
        changed += !color && contents[i] != 0xAB;
    }
    EXPECT_EQ(0U, changed) << "bytes written outside the value inside the region";
}
} // namespace
