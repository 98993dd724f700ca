/*
 * Code under test calls the device and the camera service through their interfaces, and the calls
 * of interest become entries in public vectors that a test reads afterwards. Requests that create,
 * destroy or bind surfaces are also passed on to the null device, so its own state follows them;
 * resolves, discards and grabs end at the record. The fixture installs device, capabilities and
 * services before the test body and hands out textures it keeps ownership of. Nothing here clears
 * the vectors, so a test that counts entries after some setup has to compare with the earlier size
 * or clear them itself.
 */
#pragma once
// Test support for render textures and what uses them: a null device that records the render
// surfaces it is asked for, resolves, discards and grabs, with a 640 x 480 back buffer; a camera
// service the test sets; and a fixture that publishes both with render-texture capabilities
// (maximum 2048, every format, cube targets, mips, up to 4 samples).
//
//   struct MyTest : RenderTargetTest {};
//   TEST_F(MyTest, Something)
//   {
//       RenderTexture& texture = NewRenderTexture(128, 128);
//       EXPECT_TRUE(texture.Create());
//       EXPECT_EQ(128, device.colorSurfaces.back().width);
//   }

#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Objects/BaseClasses/Object.h"
#include "Runtime/TextureAssets/RenderTargetServices.h"
#include "Runtime/TextureAssets/RenderTexture.h"

#include <gtest/gtest.h>

#include <vector>

class RenderTargetRecordingDevice : public GfxDeviceNull
{
public:
    // One request for a surface, with the arguments as they came in. Colour and depth requests
    // share the struct, so format is a colour format in colorSurfaces and a depth format in
    // depthSurfaces.
    struct SurfaceRequest
    {
        TextureID texture;
        int width, height, samples, depth, dimension, format;
        UInt32 flags;
    };
    struct Grab
    {
        RenderSurfaceBase* color;
        int x, y, width, height;
    };

    // Gives the device a back buffer and binds it, so code that asks for the active targets finds
    // some before a test has bound its own.
    RenderTargetRecordingDevice()
    {
        RenderSurfaceBase color = {};
        color.width = 640;
        color.height = 480;
        color.samples = 1;
        color.dim = kTexDim2D;
        color.colorSurface = 1;
        // Starting from a copy keeps size, sample count and dimension equal to those of the colour
        // surface; only the colorSurface flag differs.
        RenderSurfaceBase depth = color;
        depth.colorSurface = 0;
        SetBackBufferColorDepthSurface(&color, &depth);
        RenderTargetSetup setup = {};
        setup.color[0] = GetBackBufferColorSurface().object;
        setup.depth = GetBackBufferDepthSurface().object;
        setup.colorCount = 1;
        // The qualified call bypasses the override below, so this first binding leaves no entry in
        // targetSwitches.
        GfxDeviceNull::SetRenderTargets(setup);
    }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int format, UInt32 createFlags) override
    {
        // Recorded ahead of the failure check, so a refused request still shows up in
        // colorSurfaces.
        colorSurfaces.push_back(SurfaceRequest{texture, width, height, samples, depth, dimension, format, createFlags});
        if (failColorSurfaces)
            return RenderSurfaceHandle();
        return GfxDeviceNull::CreateRenderColorSurface(texture, width, height, samples, depth, dimension, format,
                                                       createFlags);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, UInt32 createFlags) override
    {
        // The call has no depth argument, so the entry carries 1 in that place. failColorSurfaces
        // has no effect here: a test can have colour requests refused while depth requests go on
        // to the null device.
        depthSurfaces.push_back(
            SurfaceRequest{texture, width, height, samples, 1, dimension, depthFormat, createFlags});
        return GfxDeviceNull::CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat,
                                                       createFlags);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // The pointer is noted before the base call, which receives the handle by reference and
        // may change it. Invalid handles leave no entry, so destroyed counts surfaces and not
        // calls.
        if (surface.IsValid())
            destroyed.push_back(surface.object);
        GfxDeviceNull::DestroyRenderSurface(surface);
    }
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override
    {
        // Only the source is kept, so this record cannot tell a test where the resolve went.
        resolves.push_back(source.object);
    }
    void DiscardContents(RenderSurfaceHandle& surface) override { discarded.push_back(surface.object); }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                               int height) override
    {
        grabs.push_back(Grab{color.object, x, y, width, height});
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        targetSwitches.push_back(setup);
        GfxDeviceNull::SetRenderTargets(setup);
    }
    int GetDefaultRTFormat() override { return 0; }
    int GetDefaultHDRRTFormat() override { return 2; }

    std::vector<SurfaceRequest> colorSurfaces;
    std::vector<SurfaceRequest> depthSurfaces;
    // The recorded pointers identify surfaces that may be gone by the time a test looks: compare
    // them with a pointer saved earlier, but do not read through them.
    std::vector<RenderSurfaceBase*> destroyed;
    std::vector<RenderSurfaceBase*> resolves;
    std::vector<RenderSurfaceBase*> discarded;
    std::vector<Grab> grabs;
    std::vector<RenderTargetSetup> targetSwitches;
    bool failColorSurfaces = false;
};

// The camera being rendered, as a test sets it (none by default); remembers released surfaces.
class TestRenderTargetServices : public IRenderTargetServices
{
public:
    bool GetCurrentCamera(CurrentCameraInfo& outCamera) override
    {
        // Written even when the answer is false; until SetCamera runs, the caller receives the
        // zero-initialized camera.
        outCamera = camera;
        return hasCamera;
    }
    bool GetScreenSize(int& outWidth, int& outHeight) override
    {
        // Differs from the 640 x 480 back buffer, so a size taken from the wrong one of the two
        // shows up in the numbers.
        outWidth = 800;
        outHeight = 600;
        return true;
    }
    void OnRenderTextureReleased(RenderSurfaceBase* surface, RenderTexture* texture) override
    {
        released.push_back(surface);
    }
    void SetCamera(int width, int height, bool hdr = false)
    {
        hasCamera = true;
        camera = CurrentCameraInfo{RectInt{0, 0, width, height}, false, hdr};
    }

    bool hasCamera = false;
    CurrentCameraInfo camera = {};
    std::vector<RenderSurfaceBase*> released;
};

// The declaration order of the members carries the setup: device is constructed before m_Current
// receives its address, and m_Caps before the constructor body changes the capabilities.
// Destruction runs the other way, so device outlives m_Current.
class RenderTargetTest : public ::testing::Test
{
protected:
    RenderTargetTest() : m_Current(&device)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderToTexture = true;
        caps.maxRenderBufferSize = 2048;
        caps.npotSupportCopy = 2;
        caps.npotSupport = 2;
        caps.has3DTextures = true;
        caps.hasRenderToCubemap = true;
        caps.hasRenderTextureMips = true;
        caps.hasDepthTextures = true;
        caps.hasShadowSamplers = true;
        caps.usesOpenGLTextureCoords = true;
        caps.hasMSAARenderBuffers = true;
        caps.hasMultisampledRenderToTexture = false;
        for (int format = 0; format < kRenderTextureFormatCount; ++format)
        {
            caps.supportsRenderTextureFormat[format] = true;
            // Bit n stands for n samples: 2 + 4 + 16 = 22 allows 1, 2 and 4, while a request for 8
            // would test bit 8 (256) and find it clear.
            caps.renderTextureSampleMask[format] = caps.renderTextureSampleMaskSRGB[format] =
                (1U << 1) | (1U << 2) | (1U << 4);
        }
        for (UInt32& mask : caps.depthBufferSampleMask)
            mask = (1U << 1) | (1U << 2) | (1U << 4);
        m_PreviousServices = GetRenderTargetServices();
        SetRenderTargetServices(&services);
    }
    ~RenderTargetTest() override
    {
        // Textures go while the device is still current, after the back buffer is bound again.
        RenderTexture::BindTarget(nullptr);
        // The test's services are still installed during this loop, so releases caused by the
        // destruction can reach them and not the previous ones.
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        SetRenderTargetServices(m_PreviousServices);
    }

    // A render texture made from code, described and post-loaded, not created.
    RenderTexture& NewRenderTexture(int width, int height, int colorFormat = kRTFormatARGB32,
                                    int depthFormat = kDepthFormat24, const char* name = "target")
    {
        RenderTexture* texture = static_cast<RenderTexture*>(
            Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        texture->InitializeDefaults();
        texture->SetName(name);
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->SetColorFormat(colorFormat);
        texture->SetDepthFormat(depthFormat);
        texture->PostLoad(kPostLoadCreatedFromCode);
        // From here the fixture owns the texture and destroys it at the end, so a test must not
        // destroy it itself. The list holds pointers, so references returned earlier stay good
        // when it grows.
        m_Objects.push_back(texture);
        return *texture;
    }

    RenderTargetRecordingDevice device;
    TestRenderTargetServices services;

private:
    ScopedGraphicsCaps m_Caps;
    ScopedCurrentGfxDevice m_Current;
    IRenderTargetServices* m_PreviousServices = nullptr;
    std::vector<Object*> m_Objects;
};
