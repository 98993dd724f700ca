// Lights reaching lit draws: cameras culling lights and drawing mesh renderers with a lit shader
// through the forward loop on the OpenGL ES device (Mesa, headless), read back from an off-screen
// target. Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ForwardLoopLightingTests
{
// Filling this constant registers the environment while the program's globals are set up, before
// the test runner starts. GoogleTest needs its environments added before it runs the tests, so the
// line has to stay at namespace scope.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Side in pixels of the default square target. Render and Pixel both count with it, so a test that
// draws into another size has to cull, render and read back on its own, as the golden picture does
// with 64.
const int kSize = 32;

// Facing the camera (normal -z): the base pass lights with the main directional light, each
// additional pass adds one pixel light, fading to 0 at the light's range.
#define ORVEX_LIT_BASE_PROGRAM                                                                      \
    "#version 300 es\n"                                                                             \
    "#ifdef VERTEX\n"                                                                               \
    "in highp vec4 in_POSITION0;\n"                                                                 \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                      \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"                            \
    "#endif\n"                                                                                      \
    "#ifdef FRAGMENT\n"                                                                             \
    "precision mediump float;\n"                                                                    \
    "uniform lowp vec4 _Color;\n"                                                                   \
    "uniform highp vec4 _WorldSpaceLightPos0;\n"                                                    \
    "uniform lowp vec4 _LightColor0;\n"                                                             \
    "out lowp vec4 fragColor;\n"                                                                    \
    "void main() {\n"                                                                               \
    "  float lambert = max(0.0, dot(vec3(0.0, 0.0, -1.0), normalize(_WorldSpaceLightPos0.xyz)));\n" \
    "  fragColor = vec4(_Color.rgb * _LightColor0.rgb * lambert, 1.0);\n"                           \
    "}\n"                                                                                           \
    "#endif\n"
// _LightMatrix0 takes the world position into the light's space, where the fade is 1 minus the
// squared length: 1 at the light, 0.75 at length 0.5, 0 at length 1, and max holds it at 0 farther
// out. The world position has to be a highp varying of its own because the fragment stage sees no
// vertex position.
#define ORVEX_LIT_ADD_PROGRAM                                                                          \
    "#version 300 es\n"                                                                                \
    "#ifdef VERTEX\n"                                                                                  \
    "in highp vec4 in_POSITION0;\n"                                                                    \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                         \
    "uniform highp mat4 _Object2World;\n"                                                              \
    "out highp vec3 worldPosition;\n"                                                                  \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; worldPosition = (_Object2World * " \
    "in_POSITION0).xyz; }\n"                                                                           \
    "#endif\n"                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                \
    "precision mediump float;\n"                                                                       \
    "uniform lowp vec4 _Color;\n"                                                                      \
    "uniform lowp vec4 _LightColor0;\n"                                                                \
    "uniform highp mat4 _LightMatrix0;\n"                                                              \
    "in highp vec3 worldPosition;\n"                                                                   \
    "out lowp vec4 fragColor;\n"                                                                       \
    "void main() {\n"                                                                                  \
    "  highp vec3 light = (_LightMatrix0 * vec4(worldPosition, 1.0)).xyz;\n"                           \
    "  float attenuation = max(0.0, 1.0 - dot(light, light));\n"                                       \
    "  fragColor = vec4(_Color.rgb * _LightColor0.rgb * attenuation, 1.0);\n"                          \
    "}\n"                                                                                              \
    "#endif\n"

// Each program text appears twice, once per stage, and its VERTEX and FRAGMENT blocks tell the
// stages apart. It sits between quotes in the shader source, so it holds no quotes of its own. The
// base pass has no Blend and so replaces the background: an unlit quad is black, not dark blue.
// The additional pass uses Blend One One to add its light to what the base pass drew, and leaves
// depth unwritten.
const char* const kLitShader = "Shader \"Test/Lit\" {\n"
                               "Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) }\n"
                               "SubShader {\n"
                               "  Tags { \"Queue\" = \"Geometry\" }\n"
                               "  Pass {\n"
                               "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
                               "    Cull Off\n"
                               "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_LIT_BASE_PROGRAM "\" } }\n"
                               "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_LIT_BASE_PROGRAM "\" } }\n"
                               "  }\n"
                               "  Pass {\n"
                               "    Tags { \"LightMode\" = \"ForwardAdd\" }\n"
                               "    Cull Off\n"
                               "    ZWrite Off\n"
                               "    Blend One One\n"
                               "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_LIT_ADD_PROGRAM "\" } }\n"
                               "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_LIT_ADD_PROGRAM "\" } }\n"
                               "  }\n"
                               "}\n"
                               "Fallback Off\n"
                               "}\n";

// Lights shown flat, without falloff: a base pass alone, adding the first vertex light's colour to
// the main light's; and a base pass with an additional pass that adds each pixel light's colour
// wherever it draws.
#define ORVEX_FLAT_PROGRAM(COLOR)                                        \
    "#version 300 es\n"                                                  \
    "#ifdef VERTEX\n"                                                    \
    "in highp vec4 in_POSITION0;\n"                                      \
    "uniform highp mat4 glstate_matrix_mvp;\n"                           \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n"                                                           \
    "#ifdef FRAGMENT\n"                                                  \
    "precision mediump float;\n"                                         \
    "uniform lowp vec4 _LightColor0;\n"                                  \
    "uniform lowp vec4 orvex_LightColor0;\n"                             \
    "out lowp vec4 fragColor;\n"                                         \
    "void main() { fragColor = vec4((" COLOR ").rgb, 1.0); }\n"          \
    "#endif\n"
// TAGS becomes the LightMode value and COLOR a GLSL expression. The program puts that expression
// in brackets, so .rgb applies to a whole sum such as _LightColor0 + orvex_LightColor0. Unlike the
// lit shader, a base pass made here blends too, so the background stays in the result: a green
// light over (0, 0, 51) gives (0, 255, 51).
#define ORVEX_FLAT_PASS(TAGS, COLOR)                                                                 \
    "  Pass {\n"                                                                                     \
    "    Tags { \"LightMode\" = \"" TAGS "\" }\n"                                                    \
    "    Cull Off\n"                                                                                 \
    "    Blend One One\n"                                                                            \
    "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_FLAT_PROGRAM(                             \
        COLOR) "\" } }\n"                                                                            \
               "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_FLAT_PROGRAM(COLOR) "\" } }\n" \
                                                                                          "  }\n"
// With no ForwardAdd pass there is nothing to draw a pixel light with. A further light can show
// only through orvex_LightColor0, which the base pass adds to the main light's colour.
const char* const kBaseOnlyShader =
    "Shader \"Test/BaseOnly\" {\n"
    "SubShader {\n" ORVEX_FLAT_PASS("ForwardBase", "_LightColor0 + orvex_LightColor0") "}\n"
                                                                                       "Fallback Off\n"
                                                                                       "}\n";
// The additional pass writes the light's full colour on each pixel it touches, with no falloff.
// The picture therefore shows exactly where the pass was allowed to draw, which a fading light
// would blur.
const char* const kFlatAddShader = "Shader \"Test/FlatAdd\" {\n"
                                   "SubShader {\n" ORVEX_FLAT_PASS("ForwardBase", "_LightColor0")
                                       ORVEX_FLAT_PASS("ForwardAdd", "_LightColor0") "}\n"
                                                                                     "Fallback Off\n"
                                                                                     "}\n";

// Puts the camera light culling and the forward loop's lighting in place as the global
// implementations for one test, and the earlier ones back afterwards. A test builds its scene with
// NewLit and NewCamera, registers its lights, then calls Render and checks single pixels of the
// result.
class LitRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        // The base class goes first because it can skip or fail the test. A return inside it ends
        // only its own SetUp, so the state is asked for again below before anything global is
        // touched.
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        // The current implementations are read before the two setters replace them; the other way
        // round, TearDown would put back the test's own.
        m_PreviousCulling = GetLightCulling();
        m_PreviousLighting = GetForwardObjectLighting();
        SetLightCulling(&GetCameraLightCulling());
        SetForwardObjectLighting(&GetForwardLoopLighting());
    }

    void TearDown() override
    {
        // GoogleTest calls TearDown even after a SetUp that skipped, so the device may be missing
        // here. There is then no target to unbind.
        if (m_Device != nullptr)
        {
            // The target is unbound and the global hooks are put back before the base class's
            // TearDown, while the device is still there to take the call.
            RenderTexture::BindTarget(nullptr);
            SetLightCulling(m_PreviousCulling);
            SetForwardObjectLighting(m_PreviousLighting);
        }
        MaterialDeviceTest::TearDown();
    }

    // An orthographic camera at z = -5 over the unit square, clearing to dark blue, rendering into a
    // target of size x size pixels.
    Camera& NewCamera(TestCameras& cameras, int size = kSize)
    {
        // The blue of 0.2 reads back as 0.2 * 255 = 51, the (0, 0, 51) that the tests expect
        // wherever only the background shows. The target goes through Track, like the materials
        // and textures made by the tests.
        return AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(size, size)), ColorRGBA(0, 0, 0.2F, 1));
    }

    // A material of the lit shader in that colour.
    Orvex::Material* NewLit(const ColorRGBA& color)
    {
        // The checks are EXPECT and not ASSERT because an ASSERT returns without a value, which a
        // function returning a material can't do.
        Shader* shader = LoadShader(kLitShader);
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), color);
        return material;
    }

    // Draws one frame with the camera and returns its pixels, four bytes each, row after row. It
    // reads a kSize square from the corner (0, 0), so the camera has to come from NewCamera with
    // the default size.
    std::vector<UInt8> Render(Camera& camera)
    {
        // Runs before the cull so that renderers and meshes set up just before the call take part
        // in this frame.
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        // Culling fills the results that Render draws from, so it has to come first. The check
        // that the results carry lights makes a culling without them fail here rather than show up
        // as an unexplained dark picture.
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        EXPECT_NE(nullptr, results.lights);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        // 32 * 32 pixels of 4 bytes make 4096 bytes, the room the capture below writes into.
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        // Only after the capture, which reads the target the camera has just drawn into.
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    // The pointer leads into the vector passed in, so the vector has to outlive it; the tests keep
    // the pixels in a local variable for that reason.
    static const UInt8* Pixel(const std::vector<UInt8>& pixels, int x, int y)
    {
        // Rows follow one another without padding: pixel (8, 16) starts at byte (16 * 32 + 8) * 4
        // = 2080. Row 0 lies at the lower end of the view's y, which the screen rectangle test
        // depends on.
        return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    }

    // Both are borrowed pointers, filled in SetUp and handed back in TearDown. They stay null when
    // SetUp returns early.
    ILightCulling* m_PreviousCulling = nullptr;
    IForwardObjectLighting* m_PreviousLighting = nullptr;
};

// Each colour channel within 2 of the expected value.
::testing::AssertionResult IsRGB(const UInt8* pixel, int r, int g, int b)
{
    // Alpha is left out of the comparison.
    const int expected[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
    {
        // The margin takes up rounding: half of 255 is 127.5, so an expected 128 may well come
        // back as 127. With 128 expected, 126 to 130 pass and 131 fails.
        if (std::abs(int(pixel[c]) - expected[c]) > 2)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ")";
    }
    return ::testing::AssertionSuccess();
}
} // namespace ForwardLoopLightingTests
using ForwardLoopLightingTests::LitRendering;

// One quad and one camera serve all cases and only the light changes, so a differing pixel can
// only come from the light.
TEST_F(LitRendering, DirectionalLightLightsTheQuadItShinesOnAndNoneLeavesItDark)
{
    using namespace ForwardLoopLightingTests;
    ForwardCameraRenderSteps steps;
    Orvex::Material* material = NewLit(ColorRGBA(1, 1, 1, 1));
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    // Covers the left half of the view, which leaves the right half to show the background in the
    // same picture.
    SetQuad(*quad, 0.0F, 0.0F, 0.5F, 1.0F);
    renderers.Add("Quad", quad, {material->GetInstanceID()});
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    struct Case
    {
        const char* name;
        // False leaves the light unregistered, so the frame is drawn with no light at all.
        bool light;
        // Shines along +z onto the quad's front, or along -z onto its back.
        bool towardsQuad;
        ColorRGBA color;
        float intensity;
        // Expected colour of the pixel on the quad; the background pixel is the same in each case.
        int r, g, b;
    };
    // The quad is white, so its colour is light colour * intensity * lambert. Orange on the front
    // gives 255, 0.5 * 255 rounded to 128, and 0. From behind, the dot product with the normal is
    // -1 and max makes it 0. Black without a light also proves that the base pass drew, since the
    // bare background would have 51 in blue.
    const Case cases[] = {
        {"no light", false, true, ColorRGBA(1, 1, 1, 1), 1.0F, 0, 0, 0},
        {"orange light on the front", true, true, ColorRGBA(1, 0.5F, 0, 1), 1.0F, 255, 128, 0},
        {"half intensity", true, true, ColorRGBA(1, 1, 1, 1), 0.5F, 128, 128, 128},
        {"light on the back", true, false, ColorRGBA(1, 1, 1, 1), 1.0F, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new light for each case, so no colour, intensity or direction written for one case
        // carries over to the next.
        TestLight sun(kLightDirectional);
        sun.record->color = c.color;
        sun.record->intensity = c.intensity;
        if (!c.towardsQuad)
        {
            // Negating the x and z axes together is a half turn about y: the light now shines
            // along -z and the matrix is still a rotation. Negating z alone would make it a
            // mirror.
            sun.record->localToWorld.Get(0, 0) = -1.0F;
            sun.record->localToWorld.Get(2, 2) = -1.0F;
        }
        // Comes after the last write to the record and before the light is registered, so that
        // what is derived from the fields matches them when the camera culls.
        sun.Update();
        if (c.light)
            sun.Register();
        const std::vector<UInt8> pixels = Render(camera);
        // Column 8 of 32 lies in the left half, on the quad; column 24, checked next, lies at
        // about 0.77 of the width, past the quad's edge at 0.5.
        EXPECT_TRUE(IsRGB(Pixel(pixels, kSize / 4, kSize / 2), c.r, c.g, c.b)) << c.name;
        // The right half shows the background whatever the light.
        EXPECT_TRUE(IsRGB(Pixel(pixels, kSize * 3 / 4, kSize / 2), 0, 0, 51)) << c.name;
    }
}

TEST_F(LitRendering, PointLightAddsItsColourNearItAndNothingBeyondItsRange)
{
    using namespace ForwardLoopLightingTests;
    ForwardCameraRenderSteps steps;
    Orvex::Material* material = NewLit(ColorRGBA(1, 1, 1, 1));
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    // Fills the whole view, so the sample beyond the light's range still lands on the quad and can
    // be told from the background.
    SetQuad(*quad, 0.0F, 0.0F, 1.0F, 1.0F);
    renderers.Add("Quad", quad, {material->GetInstanceID()});
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    // An important light is a pixel light whatever the quality level allows.
    TestLight lamp(kLightPoint);
    lamp.record->color = ColorRGBA(0, 1, 0, 1);
    lamp.record->renderMode = kLightRenderImportant;
    // A range of 0.3 around x = 0.25 ends at x = 0.55. The light stands just in front of the quad,
    // so the fade depends almost wholly on the distance across the picture.
    PlaceLight(lamp, Vector3f(0.25F, 0.5F, -0.01F), 0.3F);
    lamp.Register();

    const std::vector<UInt8> pixels = Render(camera);
    const UInt8* nearLight = Pixel(pixels, kSize / 4, kSize / 2);
    EXPECT_EQ(0, nearLight[0]);
    // The pixel's centre is about 0.02 from the light across the picture. Over the range of 0.3
    // that is 0.07, and its square takes less than 1 percent off the full 255, so 200 leaves ample
    // room.
    EXPECT_GT(nearLight[1], 200);
    EXPECT_EQ(0, nearLight[2]);
    // Farther within the range: dimmer, still green.
    const UInt8* dimmer = Pixel(pixels, kSize / 4 + 6, kSize / 2);
    // Six pixels farther the distance is about 0.2, or 0.68 of the range: 1 - 0.46 leaves a little
    // over half of the green.
    EXPECT_GT(dimmer[1], 0);
    EXPECT_LT(dimmer[1], nearLight[1]);
    // Beyond the range the quad stays unlit (no directional light): black, not the background.
    EXPECT_TRUE(IsRGB(Pixel(pixels, kSize * 3 / 4, kSize / 2), 0, 0, 0));
}

// A small scene as the player draws one: a camera, a directional light and a point light over a lit
// quad, and a textured quad of the map's tile shader in the transparent queue, read back through
// the engine's screenshot capture and compared with its golden picture (`./dev golden` renews it).
TEST_F(LitRendering, LitSceneMatchesItsGoldenPicture)
{
    using namespace ForwardLoopLightingTests;
    // Differs from kSize, so this test can't use the fixture's Render and goes through the same
    // steps itself.
    const int size = 64;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    Mesh* litQuad = renderers.NewMesh("Lit quad");
    SetQuad(*litQuad, 0.05F, 0.05F, 0.45F, 0.9F);
    renderers.Add("Lit", litQuad, {NewLit(ColorRGBA(1, 1, 1, 1))->GetInstanceID()});

    // A 4 x 4 checker of red and white, drawn texel for texel.
    std::vector<UInt8> checker(4 * 4 * 4);
    for (int i = 0; i < 16; ++i)
    {
        // Red where column and row add up to an even number: i = 5 is column 1, row 1 and red; i =
        // 1 is column 1, row 0 and white.
        const bool red = ((i % 4) + (i / 4)) % 2 == 0;
        const UInt8 texel[4] = {255, UInt8(red ? 40 : 255), UInt8(red ? 40 : 255), 255};
        std::memcpy(&checker[size_t(i) * 4], texel, 4);
    }
    dynamic_array<UInt8> png(kMemTempAlloc);
    // The 16 is the row's length in bytes, 4 texels of 4 bytes. Encoding the checker first lets
    // the texture be filled by LoadImage from PNG bytes instead of raw texels.
    ASSERT_TRUE(EncodeImageToPNG(RasterView(4, 4, 16, kTexFormatRGBA32, checker.data()), png));
    Texture2D* texture = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
    ASSERT_TRUE(texture->LoadImage(png.data(), png.size(), 0, false));
    // Keeps the texel edges hard. The tile quad is 0.4 * 64 = 25.6 pixels wide, so each texel
    // spans about 6.4 pixels and a smoothing filter would blend red into white.
    texture->SetFilterMode(kTexFilterNearest);
    Shader* tile = LoadProjectShader("Map-Tile.shader");
    ASSERT_TRUE(tile != nullptr && tile->IsSupported());
    Orvex::Material* tileMaterial = Track(Orvex::Material::NewForShader(tile, 0));
    tileMaterial->SetTexture(FastPropertyName::AssignID("_MainTex"), texture);
    Mesh* tileQuad = renderers.NewMesh("Tile quad");
    // Spans x from 0.55 to 0.95, clear of the lit quad, which ends at 0.5; neither quad hides the
    // other.
    SetQuad(*tileQuad, 0.55F, 0.3F, 0.4F, 0.4F);
    renderers.Add("Tile", tileQuad, {tileMaterial->GetInstanceID()});

    TestLight sun(kLightDirectional);
    sun.record->color = ColorRGBA(1.0F, 0.6F, 0.2F, 1.0F);
    // Halves the sun's colour to (0.5, 0.3, 0.1), which leaves headroom for the lamp's light to
    // show on top before the channels reach 255.
    sun.record->intensity = 0.5F;
    sun.Update();
    sun.Register();
    TestLight lamp(kLightPoint);
    lamp.record->color = ColorRGBA(0.2F, 0.6F, 1.0F, 1.0F);
    lamp.record->renderMode = kLightRenderImportant;
    PlaceLight(lamp, Vector3f(0.3F, 0.7F, -0.05F), 0.35F);
    lamp.Register();

    TestCameras cameras;
    Camera& camera = NewCamera(cameras, size);
    // The same order as in Render: scene updates, cull, draw. The target stays bound afterwards
    // for the screenshot.
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);

    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/lit-scene.png";
    // The request only names the file; the capture on the next line takes the picture from the
    // target still bound.
    RequestScreenshot(picture, 1);
    CaptureScreenshotIfRequested();
    // The file is written apart from the capture. Without the wait the comparison could open a
    // picture that is missing or half written.
    WaitForScreenshotWriter();
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/lit-scene.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}

// Checks the fallback of the light setup: a light that asks to be a pixel light still reaches the
// quad when its shader has no pass for one.
TEST_F(LitRendering, AdditionalLightsOfAShaderWithoutAnAdditivePassBecomeVertexLights)
{
    using namespace ForwardLoopLightingTests;
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(kBaseOnlyShader);
    // ASSERT ends the test here, before a material is made from a missing shader.
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    SetQuad(*quad, 0.0F, 0.0F, 1.0F, 1.0F);
    renderers.Add("Quad", quad, {material->GetInstanceID()});
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    // Important: a pixel light wherever the shader can draw one; here it has to light per vertex.
    TestLight lamp(kLightPoint);
    lamp.record->color = ColorRGBA(0, 1, 0, 1);
    lamp.record->renderMode = kLightRenderImportant;
    // The light is 0.5 in front of a quad that fills the view and reaches 5, so the whole quad is
    // well within range.
    PlaceLight(lamp, Vector3f(0.5F, 0.5F, -0.5F), 5.0F);
    lamp.Register();

    const std::vector<UInt8> pixels = Render(camera);
    // The passes add to the background (0, 0, 51).
    EXPECT_TRUE(IsRGB(Pixel(pixels, kSize / 2, kSize / 2), 0, 255, 51));
}

// The quad fills the view and the shader has no falloff, so nothing but the pass's own screen
// rectangle can keep the light's colour off a pixel.
TEST_F(LitRendering, AdditionalPassOfAPointLightDrawsInsideItsScreenRectangleOnly)
{
    using namespace ForwardLoopLightingTests;
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(kFlatAddShader);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    SetQuad(*quad, 0.0F, 0.0F, 1.0F, 1.0F);
    renderers.Add("Quad", quad, {material->GetInstanceID()});
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    // Its bounding cube covers x and y from 0.1 to 0.4 of the view.
    TestLight lamp(kLightPoint);
    lamp.record->color = ColorRGBA(0, 1, 0, 1);
    lamp.record->renderMode = kLightRenderImportant;
    // 0.25 less and plus 0.15 gives 0.1 to 0.4, or pixels 3.2 to 12.8 of 32. The sample at (8, 8)
    // lies well inside and the ones at 24 well outside.
    PlaceLight(lamp, Vector3f(0.25F, 0.25F, 0.0F), 0.15F);
    lamp.Register();

    const std::vector<UInt8> pixels = Render(camera);
    // The passes add to the background (0, 0, 51).
    EXPECT_TRUE(IsRGB(Pixel(pixels, kSize / 4, kSize / 4), 0, 255, 51));
    // Differs from the lit sample in x alone, so it fails if the rectangle is too wide.
    EXPECT_TRUE(IsRGB(Pixel(pixels, kSize * 3 / 4, kSize / 4), 0, 0, 51));
    // Differs in y alone. A rectangle turned upside down would cover rows 19 to 28 and light this
    // pixel.
    EXPECT_TRUE(IsRGB(Pixel(pixels, kSize / 4, kSize * 3 / 4), 0, 0, 51));
    EXPECT_TRUE(IsRGB(Pixel(pixels, kSize * 3 / 4, kSize * 3 / 4), 0, 0, 51));
    // The scissor is off again after the pass.
    EXPECT_FALSE(Device().IsScissorEnabled());
}
