// Halos and lens flares of lights drawn by a camera through the forward loop and camera rendering
// on the OpenGL ES device (Mesa, headless), read back from an off-screen target. Skipped, saying
// why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/LightHalosAndFlares.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/FlareLayer.h"
#include "Runtime/Rendering/FlareManager.h"
#include "Runtime/Rendering/HaloManager.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace LightGlowRenderingTests
{
// A namespace-scope constant, so the environment is added during static initialisation, before any
// test runs.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Side of the square render target in pixels. The camera shows one world unit across it, so a
// world position times 32 gives a pixel: (0.25, 0.5) is pixel (8, 16).
const int kSize = 32;

// Runs each test with the camera light culling and the forward loop lighting installed in place of
// whatever was there, and puts the previous ones back afterwards. Tests build a scene, take a
// picture with Render() and compare single pixels of it.
class LightGlowRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        // Both are read before they are replaced, as TearDown can only restore what was saved
        // here.
        m_PreviousCulling = GetLightCulling();
        m_PreviousLighting = GetForwardObjectLighting();
        SetLightCulling(&GetCameraLightCulling());
        SetForwardObjectLighting(&GetForwardLoopLighting());
        // The engine's own halo and flare shaders, under the instance IDs of their built-in
        // resources, as the player finds them.
        for (const char* name : {"Internal-Halo.shader", "Internal-Flare.shader"})
        {
            const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), name);
            ASSERT_NE(0, id) << name;
            Shader* shader = Track(LoadPackedShaderSource(ReadProjectShaderSource(name), id));
            ASSERT_TRUE(shader != nullptr && shader->IsSupported()) << name;
        }
        ASSERT_NE(nullptr, GetHaloManager());
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The target is unbound and the two replaced services go back before the base class
            // tears down, so that nothing of this test stays installed for the next one.
            RenderTexture::BindTarget(nullptr);
            SetLightCulling(m_PreviousCulling);
            SetForwardObjectLighting(m_PreviousLighting);
            GetRenderManager().SetCurrentCameraID(0);
        }
        MaterialDeviceTest::TearDown();
    }

    // An orthographic camera at z = -5 over the unit square, clearing to dark blue.
    Camera& NewCamera(TestCameras& cameras)
    {
        return AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kSize, kSize)), ColorRGBA(0, 0, 0.2F, 1));
    }

    // A 4 x 4 texture of one colour.
    Texture2D* NewTexture(UInt8 r, UInt8 g, UInt8 b, UInt8 a)
    {
        std::vector<UInt8> texels(4 * 4 * 4);
        for (size_t i = 0; i < texels.size(); i += 4)
        {
            texels[i] = r;
            texels[i + 1] = g;
            texels[i + 2] = b;
            texels[i + 3] = a;
        }
        // LoadImage takes an encoded picture, so the texels go through a PNG first. The row length
        // is 4 pixels x 4 bytes = 16 bytes.
        dynamic_array<UInt8> png(kMemTempAlloc);
        EXPECT_TRUE(EncodeImageToPNG(RasterView(4, 4, 16, kTexFormatRGBA32, texels.data()), png));
        Texture2D* texture = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
        EXPECT_TRUE(texture->LoadImage(png.data(), png.size(), 0, false));
        return texture;
    }

    // A quad of an unlit base pass on the right half (x 0.5 to 1): the camera has something to draw.
    void AddRightQuad(TestMeshRenderers& renderers)
    {
        Shader* shader = LoadShader(kBlackShader);
        ASSERT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        Mesh* quad = renderers.NewMesh("Quad");
        // The quad covers x 0.5 to 1 over the full height, which makes pixel (24, 16) black
        // instead of dark blue. A test that finds (0, 0, 0) there knows that the ordinary scene
        // was drawn too.
        SetQuad(*quad, 0.5F, 0.0F, 0.5F, 1.0F);
        renderers.Add("Quad", quad, {material->GetInstanceID()});
    }

    // Takes one picture: culls the scene for the camera, draws the result into the camera's target
    // and returns its 32 x 32 x 4 = 4096 bytes. Failed checks in here are reported without ending
    // the calling test.
    std::vector<UInt8> Render(Camera& camera)
    {
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        // Scene changes made since the last picture are applied before culling, which would
        // otherwise work on the old state.
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        // Read back while the target set up by the render is still bound; the unbinding below must
        // stay after it.
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    // Four bytes per pixel in rows of 32, with row 0 at world y = 0: pixel (8, 16) starts at (16 x
    // 32 + 8) x 4 = 2080. The pointer reaches into the vector, so a picture passed directly from
    // Render() may only be looked at within the same expression.
    static const UInt8* Pixel(const std::vector<UInt8>& pixels, int x, int y)
    {
        return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    }

    // Each program holds both stages and lets VERTEX or FRAGMENT choose between them. The
    // ForwardBase tag makes it a base pass of the forward loop, and with Cull Off the winding of
    // the quad does not matter.
    static constexpr const char* kBlackShader =
        "Shader \"Test/Black\" {\n"
        "SubShader {\n"
        "  Pass {\n"
        "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
        "    Cull Off\n"
        "    Program \"vp\" { SubProgram \"gles3\" { \"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
        "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
        "#endif\n#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }\n"
        "#endif\n\" } }\n"
        "    Program \"fp\" { SubProgram \"gles3\" { \"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n"
        "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
        "#endif\n#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(0.0, 0.0, 0.0, 1.0); }\n"
        "#endif\n\" } }\n"
        "  }\n"
        "}\n"
        "Fallback Off\n"
        "}\n";

    // Borrowed pointers, kept only to be handed back in TearDown.
    ILightCulling* m_PreviousCulling = nullptr;
    IForwardObjectLighting* m_PreviousLighting = nullptr;
};

// Each colour channel within 3 of the expected value.
::testing::AssertionResult IsRGB(const UInt8* pixel, int r, int g, int b)
{
    // Alpha is not compared, only printed colour channels count. With 51 expected, 48 to 54 pass.
    const int expected[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
    {
        if (std::abs(int(pixel[c]) - expected[c]) > 3)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ")";
    }
    return ::testing::AssertionSuccess();
}

// A light on a game object of its own.
struct LightOnObject
{
    // The light gets its object before any refresh, because a light without one does not count as
    // live and would receive neither halo nor flare.
    explicit LightOnObject(int type, const Vector3f& position)
        : light(type, position), gameObject(NewTestGameObject("Light"))
    {
        light.light.gameObject = gameObject;
    }
    ~LightOnObject()
    {
        // Disabling comes first: it makes both updates take their removing branch, so the shared
        // managers give up the halo and the flare while the light still holds their handles. The
        // game object goes last.
        light.light.enabled = false;
        UpdateLightHalo(light.light);
        UpdateLightFlare(light.light);
        DestroyTestHierarchy(gameObject);
    }
    TestLight light;
    Orvex::GameObject* gameObject;
};
} // namespace LightGlowRenderingTests
using LightGlowRenderingTests::LightGlowRendering;

// Moves the light's object between layers and changes the camera's mask to match or miss it, then
// looks at the centre of the halo, at a point outside it and at the quad.
TEST_F(LightGlowRendering, AHaloGlowsAroundItsLightOnTheCamerasLayersOnly)
{
    using namespace LightGlowRenderingTests;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddRightQuad(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    // An opaque falloff: the disc is drawn flat in the halo's colour.
    SetGlobalTextureProperty(FastPropertyName::AssignID("_HaloFalloff"), NewTexture(255, 255, 255, 255),
                             GetShaderPassContext());

    // Radius 0.5 (the strength without render settings) x 0.4: 6.4 pixels around (8, 16).
    LightOnObject lamp(kLightPoint, Vector3f(0.25F, 0.5F, 0.0F));
    lamp.light.record->drawHalo = true;
    lamp.light.record->range = 0.4F;
    lamp.light.record->color = ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F);
    lamp.light.Update();
    // The refresh walks the light manager's list, so a light that is not registered there would
    // get no halo from it.
    lamp.light.Register();
    RefreshLightHalosAndFlares(0);
    ASSERT_NE(0, lamp.light.light.haloHandle);
    // The strength 0.5 becomes about 0.7354 in gamma space, so the halo is (188, 94, 0) and the
    // lit pixel is expected at (188, 94, 51).
    const ColorRGBA32 halo = HaloColorFor(ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F), 1.0F, 0.5F);

    struct Case
    {
        const char* name;
        UInt32 layer;
        UInt32 cullingMask;
        bool drawn;
    };
    const Case cases[] = {
        {"default layer", 0, 0xFFFFFFFFU, true},
        {"layer the camera culls", 5, ~(1U << 5), false},
        {"layer the camera shows", 5, 1U << 5, true},
    };
    for (const Case& c : cases)
    {
        lamp.gameObject->SetLayer(c.layer);
        // Bit 0 stays set for the quad on the default layer. The last case therefore uses the mask
        // 0x21, layers 0 and 5.
        camera.SetCullingMask(c.cullingMask | 1U);
        // The halo holds a copy of the layer bit, so a new layer on the game object has no effect
        // until the light is refreshed. Mode 1 does this for halos alone.
        RefreshLightHalosAndFlares(1);
        const std::vector<UInt8> pixels = Render(camera);
        // Added to the background (0, 0, 51).
        if (c.drawn)
            EXPECT_TRUE(IsRGB(Pixel(pixels, 8, 16), halo.r, halo.g, 51 + halo.b)) << c.name;
        else
            EXPECT_TRUE(IsRGB(Pixel(pixels, 8, 16), 0, 0, 51)) << c.name;
        // Outside the disc: the background, and the quad on the right.
        EXPECT_TRUE(IsRGB(Pixel(pixels, 8, 28), 0, 0, 51)) << c.name;
        // Both points are well past the radius of 6.4 pixels: row 28 is 12 rows from the centre
        // and column 24 is 16 columns away.
        EXPECT_TRUE(IsRGB(Pixel(pixels, 24, 16), 0, 0, 0)) << c.name;
    }

    // Switched off, the halo is gone from the next picture.
    lamp.light.record->drawHalo = false;
    // The mask lets every layer through, so a missing halo can only come from the light itself.
    camera.SetCullingMask(0xFFFFFFFFU);
    RefreshLightHalosAndFlares(0);
    EXPECT_EQ(0, lamp.light.light.haloHandle);
    EXPECT_TRUE(IsRGB(Pixel(Render(camera), 8, 16), 0, 0, 51));
}

// Takes three pictures of the same light: before the camera has a flare layer, with an enabled one
// and with a disabled one. Only the second may show the flare.
TEST_F(LightGlowRendering, AFlareShowsWhereItsLightIsOnlyForACameraWithAFlareLayer)
{
    using namespace LightGlowRenderingTests;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddRightQuad(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    // One element on the flare, half size 2 x 5 x 0.01 = 0.1 (pixels 5 to 11 around (8, 16)),
    // in the light's colour without fading, over a white texture.
    FlareAsset flare;
    FlareElement element;
    element.size = 2.0F;
    element.fade = 0;
    flare.elements.push_back(element);
    flare.texture = NewTexture(255, 255, 255, 255)->GetInstanceID();
    const SInt32 flareID = 777;
    // The registry keeps the pointer and not a copy, so the asset has to live as long as it is
    // registered. The light refers to it by the number alone.
    RegisterFlareAsset(flareID, &flare);

    LightOnObject lamp(kLightPoint, Vector3f(0.25F, 0.5F, 0.0F));
    lamp.light.record->color = ColorRGBA(1.0F, 0.5F, 0.0F, 1.0F);
    lamp.light.record->flareInstanceID = flareID;
    lamp.light.Update();
    lamp.light.Register();
    RefreshLightHalosAndFlares(0);
    // Flare handles count from 0, so -1 stands for none, whereas a halo handle of 0 does.
    ASSERT_NE(-1, lamp.light.light.flareHandle);

    // No flare layer: no flares.
    EXPECT_TRUE(IsRGB(Pixel(Render(camera), 8, 16), 0, 0, 51));

    FlareLayer* layer =
        static_cast<FlareLayer*>(Object::Produce(ClassID(FlareLayer), 0, kMemBaseObject, kCreateObjectDefault));
    camera.GetGameObject().AddComponentInternal(*layer);
    layer->UpdateEnabledState(true);
    // The flare manager draws only for cameras it knows, and the enabled layer is what enters this
    // one.
    ASSERT_TRUE(GetFlareManager().HasCamera(camera));
    // The first picture with the layer already expects full strength: red 1.0 adds 255, green 0.5
    // adds 128 and blue 0 leaves the background's 51.
    const std::vector<UInt8> pixels = Render(camera);
    // Added to the background (0, 0, 51); beside it the background and the quad stay.
    EXPECT_TRUE(IsRGB(Pixel(pixels, 8, 16), 255, 128, 51));
    // Row 4 is 12 rows below the light, while the flare reaches only 0.1 x 32 = 3.2 pixels.
    EXPECT_TRUE(IsRGB(Pixel(pixels, 8, 4), 0, 0, 51));
    EXPECT_TRUE(IsRGB(Pixel(pixels, 24, 16), 0, 0, 0));
    EXPECT_EQ(1, GetFlareManager().GetLastDrawCount());

    // A disabled layer draws none.
    layer->SetEnabled(false);
    EXPECT_FALSE(GetFlareManager().HasCamera(camera));
    EXPECT_TRUE(IsRGB(Pixel(Render(camera), 8, 16), 0, 0, 51));
    // The asset is a local variable, so its registration is withdrawn before it goes out of scope.
    RegisterFlareAsset(flareID, nullptr);
}

// Fills the flare manager directly, without lights, to control the order of the flares exactly.
// The draw count shows where a batch ended and the pixels show that each flare kept its own
// texture.
TEST_F(LightGlowRendering, FlaresSharingATextureAreDrawnTogether)
{
    using namespace LightGlowRenderingTests;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddRightQuad(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    FlareLayer* layer =
        static_cast<FlareLayer*>(Object::Produce(ClassID(FlareLayer), 0, kMemBaseObject, kCreateObjectDefault));
    camera.GetGameObject().AddComponentInternal(*layer);
    layer->UpdateEnabledState(true);

    FlareAsset red, green;
    FlareElement element;
    // Half size 1 x 5 x 0.01 = 0.05, or 1.6 pixels. The flares stand 0.3 apart, 9.6 pixels, and so
    // do not overlap.
    element.size = 1.0F;
    element.fade = 0;
    red.elements.push_back(element);
    green.elements.push_back(element);
    red.texture = NewTexture(255, 0, 0, 255)->GetInstanceID();
    green.texture = NewTexture(0, 255, 0, 255)->GetInstanceID();
    RegisterFlareAsset(1001, &red);
    RegisterFlareAsset(1002, &green);

    struct Case
    {
        std::vector<SInt32> flares;
        int draws;
    };
    // A batch ends when the next flare has another texture; flares are not sorted to bring equal
    // textures together. Red, green, red therefore costs 3 draws, although only two textures are
    // in use.
    const Case cases[] = {{{1001, 1001}, 1}, {{1001, 1002, 1001}, 3}, {{1002, 1002, 1001}, 2}};
    for (const Case& c : cases)
    {
        FlareManager& flares = GetFlareManager();
        std::vector<int> slots;
        for (size_t i = 0; i < c.flares.size(); ++i)
        {
            const int slot = flares.AddFlare();
            slots.push_back(slot);
            // Along the left column, white light.
            flares.UpdateFlare(slot, c.flares[i], Vector3f(0.15F, 0.2F + 0.3F * float(i), 0.0F), false, 1.0F,
                               ColorRGBA(1, 1, 1, 1), 3.0F, 1, 6);
        }
        const std::vector<UInt8> pixels = Render(camera);
        EXPECT_EQ(c.draws, flares.GetLastDrawCount()) << c.flares.size();
        for (size_t i = 0; i < c.flares.size(); ++i)
        {
            // The rows are 6, 16 and 25, from world heights 0.2, 0.5 and 0.8.
            const int y = int((0.2F + 0.3F * float(i)) * kSize);
            const bool isRed = c.flares[i] == 1001;
            EXPECT_TRUE(IsRGB(Pixel(pixels, 5, y), isRed ? 255 : 0, isRed ? 0 : 255, 51)) << i;
        }
        // The slots are freed after each case, as flares left over would add to the next case's
        // draw count.
        for (int slot : slots)
            flares.RemoveFlare(slot);
    }
    RegisterFlareAsset(1001, nullptr);
    RegisterFlareAsset(1002, nullptr);
}

// Draws the same scene without and with the halos and compares what the device counted, so the
// cost of the camera and the quad cancels out.
TEST_F(LightGlowRendering, SixtyFiveHalosAreDrawnAsOneStripOfTheirVertices)
{
    using namespace LightGlowRenderingTests;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddRightQuad(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    SetGlobalTextureProperty(FastPropertyName::AssignID("_HaloFalloff"), NewTexture(255, 255, 255, 255),
                             GetShaderPassContext());

    // The drawing device's own counters, once it has drawn everything (behind the threaded client
    // its worker counts).
    const auto counters = [&]() { return DeviceStatsWhenDone().counters; };
    // Renders once and returns the draw calls and vertices added by that picture, since the
    // counters keep running between pictures.
    const auto drawn = [&]() {
        const GfxDeviceFrameCounters before = counters();
        Render(camera);
        const GfxDeviceFrameCounters after = counters();
        return std::make_pair(after.drawCalls - before.drawCalls, after.vertices - before.vertices);
    };
    const std::pair<UInt32, UInt32> without = drawn();

    HaloManager& halos = *GetHaloManager();
    std::vector<int> handles;
    for (int i = 0; i < 65; ++i)
    {
        handles.push_back(halos.AddHalo());
        // The centres run from x = 0.05 to 0.05 + 0.006 x 64 = 0.434, all within the picture and
        // left of the quad.
        halos.UpdateHalo(handles.back(), Vector3f(0.05F + 0.006F * float(i), 0.5F, 0.0F), ColorRGBA32(0, 40, 0, 255),
                         0.01F, 1);
    }
    const std::pair<UInt32, UInt32> with = drawn();
    // The halo manager is shared with the other tests, so these halos must not stay in it.
    for (int handle : handles)
        halos.RemoveHalo(handle);
    EXPECT_EQ(without.first + 1, with.first);
    // 65 x 21 = 1365 vertices in a single extra draw. Each halo begins and ends with its centre
    // doubled, which joins neighbours in the strip by triangles without area.
    EXPECT_EQ(without.second + 65U * 21U, with.second);
}

// Compares a halo and a flare of several elements with a stored picture, then lengthens the same
// flare past the batch limit and watches the log.
TEST_F(LightGlowRendering, ALightWithAThreeElementFlareAndAHaloGolden)
{
    using namespace LightGlowRenderingTests;
    if (IsSkipped())
        return;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    // The warning tested at the end is given once only, so earlier messages are forgotten first;
    // otherwise a previous one could suppress it.
    ClearLogOnceMessages();
    SetGlobalTextureProperty(FastPropertyName::AssignID("_HaloFalloff"), NewTexture(255, 255, 255, 160),
                             GetShaderPassContext());

    // Three elements along the line from the light through the screen centre: on the light, at the
    // centre and beyond it, each of its own colour.
    FlareAsset flare;
    const struct
    {
        // An element stands at the light's offset from the screen centre times (1 - position). The
        // light is at (-0.25, 0.2) from the centre, so position 1.6 gives (0.15, -0.12), on the
        // opposite side.
        float position, size;
        ColorRGBA color;
    } elements[] = {{0.0F, 1.2F, ColorRGBA(1.0F, 0.8F, 0.2F, 1.0F)},
                    {1.0F, 0.8F, ColorRGBA(0.2F, 1.0F, 0.3F, 1.0F)},
                    {1.6F, 1.0F, ColorRGBA(0.3F, 0.4F, 1.0F, 1.0F)}};
    for (const auto& e : elements)
    {
        FlareElement element;
        element.position = e.position;
        element.size = e.size;
        element.color = e.color;
        // The elements show their own colours, not the orange of the lamp, which then appears only
        // in the halo.
        element.useLightColor = 0;
        element.fade = 0;
        flare.elements.push_back(element);
    }
    flare.texture = NewTexture(255, 255, 255, 255)->GetInstanceID();
    const SInt32 flareID = 778;
    RegisterFlareAsset(flareID, &flare);

    LightOnObject lamp(kLightPoint, Vector3f(0.25F, 0.7F, 0.0F));
    lamp.light.record->drawHalo = true;
    lamp.light.record->range = 0.25F;
    lamp.light.record->color = ColorRGBA(1.0F, 0.6F, 0.3F, 1.0F);
    lamp.light.record->flareInstanceID = flareID;
    lamp.light.Update();
    lamp.light.Register();
    RefreshLightHalosAndFlares(0);
    FlareLayer* layer =
        static_cast<FlareLayer*>(Object::Produce(ClassID(FlareLayer), 0, kMemBaseObject, kCreateObjectDefault));
    camera.GetGameObject().AddComponentInternal(*layer);
    layer->UpdateEnabledState(true);

    std::vector<UInt8> pixels = Render(camera);
    // The three elements share the flare's one texture and go out in one draw.
    EXPECT_EQ(1, GetFlareManager().GetLastDrawCount());
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data()), png));
    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/flare-and-halo.png";
    // The stream is a temporary that is flushed and closed at the end of this statement, so the
    // comparison below reads a complete file.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/flare-and-halo.png",
                                   {3, 0.002, GetGraphicsCaps().rendererString}));

    // A flare of more elements than one batch holds draws its first 64 and says so once.
    FlareElement extra;
    extra.size = 0.1F;
    extra.useLightColor = 0;
    extra.fade = 0;
    // Adds 62 elements to the three, one more than the 64 a batch holds. The registered asset is
    // this very object, so it need not be registered again.
    while (flare.elements.size() < 65)
        flare.elements.push_back(extra);
    {
        LogCapture log;
        // Drawn twice on purpose: the second picture meets the same long flare and must not repeat
        // the warning.
        Render(camera);
        Render(camera);
        size_t warnings = 0;
        for (const LogCapture::Entry& entry : log.Entries())
            warnings += entry.message == "A flare of 65 elements draws only its first 64." ? 1 : 0;
        EXPECT_EQ(1u, warnings);
    }
    // The 64 elements kept still fit one batch.
    EXPECT_EQ(1, GetFlareManager().GetLastDrawCount());
    layer->SetEnabled(false);
    lamp.light.record->drawHalo = false;
    // Removes the halo now that the record no longer asks for it. The flare's slot is given back
    // when the lamp is destroyed.
    RefreshLightHalosAndFlares(0);
    RegisterFlareAsset(flareID, nullptr);
}
