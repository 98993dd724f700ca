/*
 * Checks the rules of RenderTexture against a recording device, which keeps lists of the surfaces,
 * target switches, resolves, grabs and discards it was asked for. Most tests follow one path:
 * NewRenderTexture gives a description, setters or capability changes alter it, then Create or
 * BindTarget turns it into surfaces, and the lists show what reached the device. The device and
 * the capabilities are shared within a test, so loops restore or clear them between cases.
 * Expected errors go into a LogCapture that must be in scope before the call that logs.
 */
#include "Runtime/TextureAssets/RenderTexture.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/BaseClasses/TransferUtility.h"
#include "Runtime/TextureAssets/Testing/RenderTargetTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Adds nothing to its base, which supplies the device, the services and NewRenderTexture; it only
// gives the tests their suite name.
class RenderTextureTests : public RenderTargetTest
{};

// Each row breaks one condition of Create and names the message that must result. A refusal has to
// leave no handle and no counted bytes behind, so that a later Create can start afresh.
TEST_F(RenderTextureTests, CreateRefusesWhatTheDeviceCannotMake)
{
    struct Case
    {
        const char* what;
        std::function<void(RenderTexture&)> describe;
        // Changes the capabilities before the texture is made and described, so that setters which
        // consult the device already see the limited one.
        std::function<void(GraphicsCaps&)> limit;
        const char* message;
    };
    const Case cases[] = {
        {"no width", [](RenderTexture& t) { t.SetWidth(0); }, [](GraphicsCaps&) {},
         "RenderTexture.Create failed: width & height must be larger than 0"},
        {"cube not square",
         [](RenderTexture& t) {
             t.SetDimension(kTexDimCube);
             // Width stays 128 against a height of 64. No PostLoad follows, which would make the
             // cube square again and hide the refusal.
             t.SetHeight(64);
         },
         [](GraphicsCaps&) {},
         "RenderTexture.Create failed: cube maps must be power of two and width must match height"},
        {"not a power of two over the maximum",
         [](RenderTexture& t) {
             // 3000 is over the maximum of 2048 but is not a power of two, so it is refused
             // instead of being halved.
             t.SetWidth(3000);
             t.SetHeight(3000);
         },
         [](GraphicsCaps&) {}, "RenderTexture.Create failed: requested size is too large."},
        {"tiny maximum",
         [](RenderTexture& t) {
             // 4096 is a power of two and could normally be halved, but a maximum of 2 leaves no
             // acceptable size, which has a message of its own.
             t.SetWidth(4096);
             t.SetHeight(4096);
         },
         [](GraphicsCaps& c) { c.maxRenderBufferSize = 2; },
         "RenderTexture.Create failed: maxRenderTextureSize is too small"},
        {"format", [](RenderTexture& t) { t.SetColorFormat(11); },
         [](GraphicsCaps& c) { c.supportsRenderTextureFormat[11] = false; },
         "RenderTexture.Create failed: format unsupported."},
        {"non-power-of-two", [](RenderTexture& t) { t.SetWidth(100); }, [](GraphicsCaps& c) { c.npotSupportCopy = 0; },
         "RenderTexture.Create failed: non-power-of-two sizes not supported."},
        {"cube targets", [](RenderTexture& t) { t.SetDimension(kTexDimCube); },
         [](GraphicsCaps& c) { c.hasRenderToCubemap = false; }, "RenderTexture.Create failed: cubemap not supported."},
        {"depth cube",
         [](RenderTexture& t) {
             // Cube targets are left enabled here: the depth format alone causes the refusal, with
             // the same message as a device without cube targets.
             t.SetDimension(kTexDimCube);
             t.SetColorFormat(kRTFormatDepth);
         },
         [](GraphicsCaps&) {}, "RenderTexture.Create failed: cubemap not supported."},
        {"volume targets", [](RenderTexture& t) { t.SetDimension(kTexDim3D); },
         [](GraphicsCaps& c) { c.hasRenderTo3D = false; },
         "RenderTexture.Create failed: volume texture not supported."},
        {"colour surface", [](RenderTexture&) {}, [](GraphicsCaps&) {}, "RenderTexture.Create failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Must come before the limit is applied: a maximum of 2 or a disabled format would
        // otherwise stay in force for the following rows.
        ScopedGraphicsCaps savedCaps;
        c.limit(GetGraphicsCaps());
        RenderTexture& texture = NewRenderTexture(128, 128);
        c.describe(texture);
        // Only the last row has exactly this text; the others merely begin with it. Full equality
        // therefore makes surfaces fail for that row alone, after the description itself has
        // passed.
        device.failColorSurfaces = std::string(c.message) == "RenderTexture.Create failed";
        LogCapture log;
        log.ExpectError(c.message);
        EXPECT_FALSE(texture.Create());
        EXPECT_FALSE(texture.IsCreated());
        EXPECT_EQ(0, device.GetRenderTextureBytes());
        // The device outlives the iteration, so the failure is switched off again by hand.
        device.failColorSurfaces = false;
    }
}

// One halving, 4096 to 2048, is enough to fit. The smaller size is written back to the
// description, so getters, surface and texel size agree after Create.
TEST_F(RenderTextureTests, PowerOfTwoSizesOverTheMaximumAreHalvedAndKept)
{
    RenderTexture& texture = NewRenderTexture(4096, 4096);
    ASSERT_TRUE(texture.Create());
    EXPECT_EQ(2048, texture.GetWidth());
    EXPECT_EQ(2048, texture.GetHeight());
    EXPECT_EQ(2048, device.colorSurfaces.back().width);
    EXPECT_FLOAT_EQ(1.0F / 2048.0F, texture.GetTexelSizeX());

    // Without any device there is nothing to create, and no message.
    RenderTexture& other = NewRenderTexture(64, 64);
    {
        // Takes the current device away for this scope only; Create must then return false before
        // it asks for any surface.
        ScopedCurrentGfxDevice none(nullptr);
        EXPECT_FALSE(other.Create());
    }
}

// Two checks guard a setter: first the argument, then whether the texture is created. An invalid
// value thus gives the same message before and after creation, and neither refusal changes the
// description.
TEST_F(RenderTextureTests, SettersRefuseOnceCreatedAndCheckTheirArgumentsFirst)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    {
        LogCapture log;
        log.ExpectError("Invalid antiAliasing value (must be 1, 2, 4 or 8)");
        log.ExpectError("Invalid DepthBufferFormat!");
        log.ExpectError("Invalid RenderTextureFormat!");
        texture.SetAntiAliasing(3);
        texture.SetDepthFormat(3);
        texture.SetColorFormat(22);
    }
    EXPECT_EQ(1, texture.GetAntiAliasing());
    // The value 7 is replaced while setting, so the getter returns the device's actual format and
    // not the placeholder.
    texture.SetColorFormat(kRTFormatDefault);
    EXPECT_EQ(device.GetDefaultRTFormat(), texture.GetColorFormat());
    ASSERT_TRUE(texture.Create());

    struct Case
    {
        std::function<void()> set;
        const char* message;
    };
    // The value 3 appears twice, for anti-aliasing and depth format, although the texture is
    // created by now: the argument message must win over the one about creation.
    const Case cases[] = {
        {[&] { texture.SetWidth(32); }, "Setting width of already created render texture is not supported!"},
        {[&] { texture.SetHeight(32); }, "Setting height of already created render texture is not supported!"},
        {[&] { texture.SetAntiAliasing(2); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[&] { texture.SetAntiAliasing(3); }, "Invalid antiAliasing value (must be 1, 2, 4 or 8)"},
        {[&] { texture.SetDepthFormat(1); },
         "Setting depth format of already created render texture is not supported!"},
        {[&] { texture.SetDepthFormat(3); }, "Invalid DepthBufferFormat!"},
        {[&] { texture.SetColorFormat(2); },
         "Setting color format of already created render texture is not supported!"},
        {[&] { texture.SetDimension(kTexDimCube); },
         "Setting dimension of already created render texture is not supported!"},
        {[&] { texture.SetMipMap(true); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[&] { texture.SetGenerateMips(false); },
         "Setting mipmap generation of already created render texture is not supported!"},
        {[&] { texture.SetSRGBReadWrite(true); },
         "Setting sRGB mode of already created render texture is not supported!"},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case ties the message to its own setter.
        LogCapture log;
        log.ExpectError(c.message);
        c.set();
    }
    EXPECT_EQ(64, texture.GetWidth());
    EXPECT_EQ(kDepthFormat24, texture.GetDepthFormat());
    EXPECT_EQ(kTexDim2D, texture.GetDimension());
    EXPECT_FALSE(texture.GetMipMap());

    // Released, the description may change again.
    texture.Release();
    texture.SetWidth(32);
    EXPECT_EQ(32, texture.GetWidth());
}

TEST_F(RenderTextureTests, ShadowMapsWithoutDepthGetSixteenBitsAndCompareDepths)
{
    RenderTexture& texture = NewRenderTexture(256, 256, kRTFormatShadowMap, kDepthFormatNone);
    // Nothing is announced as expected here; the entries are read back, so both the number of
    // messages and the exact text are checked.
    LogCapture log;
    ASSERT_TRUE(texture.Create());
    ASSERT_EQ(1U, log.Entries().size());
    EXPECT_EQ("RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. Changing to a 16 "
              "bit depth buffer.",
              log.Entries()[0].message);
    // Create changes the description itself, not just the surface it requests.
    EXPECT_EQ(kDepthFormat16, texture.GetDepthFormat());
    EXPECT_EQ(kShadowSamplingCompareDepths, texture.ShadowSamplingMode());
    // The depth surface carries the texture; the colour surface none.
    EXPECT_EQ(texture.GetTextureID(), device.depthSurfaces.back().texture);
    EXPECT_EQ(8U, device.depthSurfaces.back().flags & 8U);
    EXPECT_EQ(0, device.colorSurfaces.back().texture);
    EXPECT_EQ(0, texture.GetAnisoLevel());
    // Only the depth surface counts: 256 * 256 pixels at 2 bytes give 131072 bytes.
    EXPECT_EQ(size_t(256 * 256 * 2), texture.GetMemoryFootprint());
}

TEST_F(RenderTextureTests, AntiAliasingFallsToWhatTheFormatAllowsAndResolvesExplicitly)
{
    struct Case
    {
        // Bit n set means n samples are allowed. The first mask has bits 1, 2 and 4, so a request
        // for 8 falls to 4; the second has bit 1 alone, so it falls to 1.
        UInt32 mask;
        int expectedSamples;
    };
    for (const Case& c : {Case{(1U << 1) | (1U << 2) | (1U << 4), 4}, Case{1U << 1, 1}})
    {
        // Entry 0 belongs to kRTFormatARGB32, the format this test relies on NewRenderTexture to
        // use.
        GetGraphicsCaps().renderTextureSampleMask[0] = c.mask;
        RenderTexture& texture = NewRenderTexture(64, 64);
        texture.SetAntiAliasing(8);
        // Drops the surfaces of the previous case, so that indices 0 and 1 below mean this
        // texture's own.
        device.colorSurfaces.clear();
        ASSERT_TRUE(texture.Create());
        EXPECT_EQ(8, texture.GetAntiAliasing()); // the description keeps the request
        EXPECT_EQ(c.expectedSamples, device.colorSurfaces[0].samples);
        if (c.expectedSamples > 1)
        {
            // Explicitly resolved: the texture lives on a one-sample resolve surface.
            ASSERT_EQ(2U, device.colorSurfaces.size());
            EXPECT_EQ(0, device.colorSurfaces[0].texture);
            EXPECT_EQ(texture.GetTextureID(), device.colorSurfaces[1].texture);
            EXPECT_EQ(1, device.colorSurfaces[1].samples);
            EXPECT_TRUE(texture.GetResolvedColorSurfaceHandle().IsValid());
            // Switching away from it resolves it.
            RenderTexture::BindTarget(&texture);
            RenderTexture::BindTarget(nullptr);
            ASSERT_EQ(1U, device.resolves.size());
            EXPECT_EQ(texture.GetColorSurfaceHandle().object, device.resolves[0]);
        }
        else
        {
            EXPECT_EQ(1U, device.colorSurfaces.size());
        }
    }
}

TEST_F(RenderTextureTests, BindingSetsTheTargetTheViewportAndTheCurrentTexture)
{
    RenderTexture& texture = NewRenderTexture(128, 64);
    texture.SetMipMap(true);
    EXPECT_FALSE(texture.IsCreated());
    ASSERT_TRUE(RenderTexture::BindTarget(&texture, 1)); // creates on first binding
    EXPECT_TRUE(texture.IsCreated());
    EXPECT_EQ(&texture, RenderTexture::GetCurrentTarget());
    RectInt viewport;
    device.GetViewport(viewport);
    // Level 1 halves both sides: 128 by 64 becomes 64 by 32.
    EXPECT_EQ((RectInt{0, 0, 64, 32}), viewport);
    EXPECT_EQ(1, device.targetSwitches.back().mipLevel);
    // A mip level beyond the chain is clamped to the last one.
    RenderTexture::BindTarget(&texture, 40);
    // The longer side decides the chain: 128, 64, 32, 16, 8, 4, 2, 1 are eight levels, so the last
    // index is 7.
    EXPECT_EQ(7, device.targetSwitches.back().mipLevel);

    // The back buffer: the screen, or the camera's rectangle when it asks for it.
    RenderTexture::BindTarget(nullptr);
    EXPECT_EQ(nullptr, RenderTexture::GetCurrentTarget());
    device.GetViewport(viewport);
    EXPECT_EQ((RectInt{0, 0, 800, 600}), viewport);
    services.SetCamera(320, 200);
    services.camera.pixelRect.x = 10;
    services.camera.viewportRectOnBack = true;
    RenderTexture::BindTarget(nullptr);
    device.GetViewport(viewport);
    EXPECT_EQ((RectInt{10, 0, 320, 200}), viewport);

    // Flag bits reach the device's setup in its own places; load actions are forced.
    RenderTexture::BindTarget(&texture, 0, -1, kBindKeepViewport | kBindFlagBit1 | kBindDontLoadColor | kBindForce);
    const RenderTargetSetup& setup = device.targetSwitches.back();
    // kBindKeepViewport stays 1, kBindFlagBit1 moves from 2 to 8 and kBindForce stays 16, together
    // 25. kBindDontLoadColor is absent from the flags and shows up as the load action instead.
    EXPECT_EQ((1U << 3) | 1U | kBindForce, setup.flags);
    EXPECT_EQ(2, setup.colorLoadAction[0]);
    device.GetViewport(viewport);
    // Still the camera's rectangle from the bind before; without kBindKeepViewport it would be the
    // texture's size.
    EXPECT_EQ((RectInt{10, 0, 320, 200}), viewport);
}

TEST_F(RenderTextureTests, VolumeTexturesAreNeverBoundAndSayItOnce)
{
    // Lets Create accept the volume, so that the refusal comes from binding and not from a missing
    // capability.
    GetGraphicsCaps().hasRenderTo3D = true;
    RenderTexture& target = NewRenderTexture(32, 32);
    RenderTexture& volume = NewRenderTexture(32, 32);
    volume.SetDimension(kTexDim3D);
    volume.SetVolumeDepth(4);
    ASSERT_TRUE(RenderTexture::BindTarget(&target));
    {
        LogCapture log;
        log.ExpectError("3D RenderTexture cannot be set as active render target");
        EXPECT_FALSE(RenderTexture::BindTarget(&volume));
        // The second attempt fails too but logs nothing, which is why one expected error is
        // enough.
        EXPECT_FALSE(RenderTexture::BindTarget(&volume));
    }
    EXPECT_EQ(&target, RenderTexture::GetCurrentTarget());
    // Forgets which messages were already logged, so a later test can see this one again.
    ClearLogOnceMessages();
}

TEST_F(RenderTextureTests, ReleasingTheActiveTextureBindsTheBackBufferFirst)
{
    RenderTexture& texture = NewRenderTexture(64, 64);
    ASSERT_TRUE(RenderTexture::BindTarget(&texture));
    // The addresses are taken now because releasing empties the handles; later they serve only for
    // lookup and comparison.
    const RenderSurfaceBase* color = texture.GetColorSurfaceHandle().object;
    const RenderSurfaceBase* depth = texture.GetDepthSurfaceHandle().object;
    EXPECT_EQ(&texture, RenderTexture::FindBySurface(color));
    // Colour and 24-bit depth both take 4 bytes a pixel: 64 * 64 * 4 * 2 = 32768.
    EXPECT_EQ(SInt64(64 * 64 * 4 * 2), device.GetRenderTextureBytes());
    {
        LogCapture log;
        log.ExpectError("Releasing render texture that is set to be RenderTexture.active!");
        texture.ReleaseChecked();
    }
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_EQ(device.GetBackBufferColorSurface().object, device.GetActiveRenderColorSurface(0).object);
    EXPECT_EQ(nullptr, RenderTexture::FindBySurface(color));
    EXPECT_EQ(0, device.GetRenderTextureBytes());
    ASSERT_EQ(2U, services.released.size());
    EXPECT_EQ(color, services.released[0]);
    EXPECT_EQ(depth, services.released[1]);

    // Not active: released without a word; ReleaseAll reaches every texture.
    RenderTexture& other = NewRenderTexture(16, 16);
    ASSERT_TRUE(texture.Create());
    ASSERT_TRUE(other.Create());
    RenderTexture::ReleaseAll();
    EXPECT_FALSE(texture.IsCreated());
    EXPECT_FALSE(other.IsCreated());
}

// Covers three states: bound, created but not bound, and only described. The last must pass
// through the reload untouched.
TEST_F(RenderTextureTests, ADeviceReloadReleasesEveryTextureAfterBindingTheBackBuffer)
{
    RenderTexture& active = NewRenderTexture(64, 64);
    RenderTexture& other = NewRenderTexture(16, 16);
    RenderTexture& described = NewRenderTexture(32, 32);
    ASSERT_TRUE(other.Create());
    ASSERT_TRUE(RenderTexture::BindTarget(&active));
    // The count before the reload is also the index of the first switch the reload makes, which
    // has to be the one to the back buffer.
    const size_t switches = device.targetSwitches.size();

    // A reload of the textures alone leaves render textures as they are.
    ReloadDeviceResources(kReloadTextures);
    EXPECT_TRUE(active.IsCreated());
    EXPECT_EQ(&active, RenderTexture::GetCurrentTarget());

    // The active texture is released without the warning: the back buffer is bound first.
    ReloadDeviceResources(kReloadRenderTextures);
    EXPECT_FALSE(active.IsCreated());
    EXPECT_FALSE(other.IsCreated());
    EXPECT_FALSE(described.IsCreated());
    EXPECT_EQ(0, device.GetRenderTextureBytes());
    // Guards the index used next.
    ASSERT_LT(switches, device.targetSwitches.size());
    EXPECT_EQ(device.GetBackBufferColorSurface().object, device.targetSwitches[switches].color[0]);
    EXPECT_EQ(nullptr, RenderTexture::GetCurrentTarget());
    // Two created textures with a colour and a depth surface each; the described one adds none.
    EXPECT_EQ(4U, services.released.size());

    // They are made again the next time they are bound.
    ASSERT_TRUE(RenderTexture::BindTarget(&active));
    EXPECT_TRUE(active.IsCreated());
}

TEST_F(RenderTextureTests, PostLoadMakesTheDescriptionConsistent)
{
    RenderTexture& cube = NewRenderTexture(128, 64);
    cube.SetDimension(kTexDimCube);
    // The setter accepts a cube that is not square; PostLoad is what copies the width over the
    // height, 64 becoming 128.
    cube.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(128, cube.GetHeight());
    EXPECT_TRUE(cube.Create());

    RenderTexture& depth = NewRenderTexture(0, -5, kRTFormatDepth);
    depth.SetMipMap(true);
    depth.PostLoad(kPostLoadFromFile);
    EXPECT_EQ(1, depth.GetWidth());
    EXPECT_EQ(1, depth.GetHeight());
    EXPECT_FALSE(depth.GetMipMap());
    EXPECT_EQ(kTexWrapClamp, depth.GetWrapMode());
}

// The region starts outside and is larger than the texture. The negative x rises to 0, and the
// size is cut to 64 by 32, while y stays 5 because it is a position in the source. The texture is
// created by the grab itself.
TEST_F(RenderTextureTests, GrabsAreCutToTheTextureAndCounted)
{
    RenderTexture& texture = NewRenderTexture(64, 32);
    texture.GrabScreenRegion(-10, 5, 100, 100);
    ASSERT_EQ(1U, device.grabs.size());
    const RenderTargetRecordingDevice::Grab& grab = device.grabs[0];
    EXPECT_EQ(texture.GetColorSurfaceHandle().object, grab.color);
    EXPECT_EQ(0, grab.x);
    EXPECT_EQ(5, grab.y);
    EXPECT_EQ(64, grab.width);
    EXPECT_EQ(32, grab.height);
    EXPECT_EQ(1U, device.GetGrabCount());
}

TEST_F(RenderTextureTests, DiscardingReachesTheSurfacesOfCreatedTexturesOnly)
{
    RenderTexture& texture = NewRenderTexture(16, 16);
    // Not created yet, so the call neither reaches the device nor creates surfaces.
    RenderTexture::DiscardContents(&texture, true, true);
    EXPECT_TRUE(device.discarded.empty());
    ASSERT_TRUE(texture.Create());
    RenderTexture::DiscardContents(&texture, false, true);
    ASSERT_EQ(1U, device.discarded.size());
    EXPECT_EQ(texture.GetDepthSurfaceHandle().object, device.discarded[0]);
    RenderTexture::DiscardContents(nullptr, true, false);
    EXPECT_EQ(device.GetBackBufferColorSurface().object, device.discarded.back());
}

TEST_F(RenderTextureTests, TheDescriptionRoundTripsThroughTheStoredForm)
{
    RenderTexture& written = NewRenderTexture(320, 200, 2, kDepthFormatNone);
    written.SetAntiAliasing(4);
    written.SetMipMap(true);
    written.SetGenerateMips(false);
    // The filter mode is stored after three bools and an Align, so it comes back right only if
    // writing and reading pad alike.
    written.GetSettingsForWriting().m_FilterMode = kTexFilterTrilinear;
    dynamic_array<UInt8> bytes(kMemTempAlloc);
    WriteObjectToVector(written, bytes, 0);

    // Starts with other values, such as size 1 by 1 and a depth buffer, so a field that was not
    // read would be noticed.
    RenderTexture& read = NewRenderTexture(1, 1);
    ReadObjectFromVector(read, bytes, 0);
    EXPECT_EQ(320, read.GetWidth());
    EXPECT_EQ(200, read.GetHeight());
    EXPECT_EQ(4, read.GetAntiAliasing());
    EXPECT_EQ(2, read.GetColorFormat());
    EXPECT_EQ(kDepthFormatNone, read.GetDepthFormat());
    EXPECT_TRUE(read.GetMipMap());
    EXPECT_FALSE(read.GetGenerateMips());
    EXPECT_EQ(kTexFilterTrilinear, read.GetFilterMode());
    // Only the description is stored; surfaces wait for Create or the first bind.
    EXPECT_FALSE(read.IsCreated());
}
