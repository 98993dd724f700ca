// The skybox a camera that clears to it draws behind everything, on the OpenGL ES device (Mesa,
// headless), read back from an off-screen target: six faces from a six-pass material, the
// tessellated sphere from any other. Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Skybox.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace SkyboxRenderingTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

const int kSize = 32;

// One pass of a colour, shaded by the texture coordinate so that the faces' orientation shows;
// lightMode empty leaves the pass's light mode unset.
std::string SkyPass(const char* color, const char* lightMode = "")
{
    const std::string program = std::string(R"("#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec3 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec3 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision mediump float;
in highp vec3 uv;
out lowp vec4 fragColor;
void main() { fragColor = vec4()") +
                                color + R"(, 1.0); }
#endif
")";
    std::string pass = "    Pass {\n";
    if (*lightMode != '\0')
        pass += std::string("        Tags { \"LightMode\" = \"") + lightMode + "\" }\n";
    return pass + "        Program \"vp\" { SubProgram \"gles3\" { " + program + " } }\n" +
           "        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n";
}

std::string SkyShader(const std::vector<std::string>& passes)
{
    std::string text = "Shader \"Test/Sky\" {\nSubShader {\n    Cull Off\n    ZWrite Off\n";
    for (const std::string& pass : passes)
        text += pass;
    return text + "}\nFallback Off\n}\n";
}

class SkyboxRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        m_Settings = static_cast<RenderSettings*>(
            Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->InitializeDefaults();
        SetManagerInTable(RenderSettings::kManagerTableSlot, m_Settings);
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            Skybox::ReleaseBuffers();
            GetRenderManager().SetCurrentCameraID(0);
        }
        if (m_Settings != nullptr)
        {
            SetManagerInTable(RenderSettings::kManagerTableSlot, nullptr);
            DestroySingleObject(m_Settings);
        }
        MaterialDeviceTest::TearDown();
    }

    // The render settings' skybox drawn from a material of the shader.
    void UseSky(const std::string& shaderText)
    {
        Shader* shader = LoadShader(shaderText);
        ASSERT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        m_Settings->SetSkyboxMaterial(material->GetInstanceID());
    }

    // A 90-degree camera at the origin clearing to the skybox, turned by yaw and pitch (degrees).
    Camera& NewCamera(TestCameras& cameras, float yaw, float pitch)
    {
        Camera& camera = cameras.Add("Sky camera", 0.0F, Track(NewTestRenderTarget(kSize, kSize)));
        camera.SetClearFlags(kCameraClearSkybox);
        camera.SetFov(90.0F);
        camera.SetNear(0.3F);
        camera.SetFar(100.0F);
        const float toRadians = 3.14159265F / 180.0F;
        const Quaternionf rotation = AxisAngleToQuaternion(Vector3f(0, 1, 0), yaw * toRadians) *
                                     AxisAngleToQuaternion(Vector3f(1, 0, 0), pitch * toRadians);
        camera.GetGameObject().QueryTransform()->SetRotation(rotation);
        return camera;
    }

    std::vector<UInt8> Render(Camera& camera)
    {
        SetCameraRenderSteps(&m_Steps);
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        SetCameraRenderSteps(nullptr);
        return pixels;
    }

    static ::testing::AssertionResult IsRGB(const std::vector<UInt8>& pixels, int x, int y, int r, int g, int b)
    {
        const UInt8* pixel = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
        const int expected[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(int(pixel[c]) - expected[c]) > 3)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(pixel[0]) << ", "
                                                     << int(pixel[1]) << ", " << int(pixel[2]) << ")";
        }
        return ::testing::AssertionSuccess();
    }

    static void ExpectGolden(std::vector<UInt8> pixels, const char* name)
    {
        dynamic_array<UInt8> png(kMemTempAlloc);
        ASSERT_TRUE(EncodeImageToPNG(RasterView(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data()), png));
        TestTemporaryFolder folder;
        const std::string picture = folder.Path() + "/" + name;
        std::ofstream(picture, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        EXPECT_TRUE(MatchesGoldenImage(picture, std::string(ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/") + name,
                                       {3, 0.002, GetGraphicsCaps().rendererString}));
    }

    RenderSettings* m_Settings = nullptr;
    ForwardCameraRenderSteps m_Steps{false};
};
} // namespace SkyboxRenderingTests
using SkyboxRenderingTests::SkyboxRendering;

TEST_F(SkyboxRendering, SixPassesDrawSixFacesEachWithItsOwnPassGolden)
{
    using namespace SkyboxRenderingTests;
    if (IsSkipped())
        return;
    // +Z red, -Z green, +X blue, -X yellow, +Y magenta, -Y cyan; brighter toward u = 1.
    UseSky(SkyShader(
        {SkyPass("vec3(1.0, 0.0, 0.0) * (0.4 + 0.6 * uv.x)"), SkyPass("vec3(0.0, 1.0, 0.0) * (0.4 + 0.6 * uv.x)"),
         SkyPass("vec3(0.0, 0.0, 1.0) * (0.4 + 0.6 * uv.x)"), SkyPass("vec3(1.0, 1.0, 0.0) * (0.4 + 0.6 * uv.x)"),
         SkyPass("vec3(1.0, 0.0, 1.0) * (0.4 + 0.6 * uv.x)"), SkyPass("vec3(0.0, 1.0, 1.0) * (0.4 + 0.6 * uv.x)")}));
    TestCameras cameras;
    // Looking along +Z the +Z face fills the view: red, half bright in its middle.
    const std::vector<UInt8> ahead = Render(NewCamera(cameras, 0.0F, 0.0F));
    EXPECT_TRUE(IsRGB(ahead, kSize / 2, kSize / 2, 179, 0, 0));
    // Turned right and up: three faces meet.
    ExpectGolden(Render(NewCamera(cameras, 45.0F, -30.0F)), "skybox-six-sided.png");
}

TEST_F(SkyboxRendering, OtherPassCountsDrawTheSphereWithItsBasePassesOnlyGolden)
{
    using namespace SkyboxRenderingTests;
    if (IsSkipped())
        return;
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, 0.0F, 0.0F);
    // Five passes: each draws the sphere, the last one shows.
    UseSky(SkyShader({SkyPass("vec3(1.0, 0.0, 0.0)"), SkyPass("vec3(0.0, 1.0, 0.0)"), SkyPass("vec3(0.0, 0.0, 1.0)"),
                      SkyPass("vec3(1.0, 1.0, 0.0)"), SkyPass("vec3(0.2, 0.4, 0.6)")}));
    std::vector<UInt8> pixels = Render(camera);
    EXPECT_TRUE(IsRGB(pixels, 0, 0, 51, 102, 153));
    EXPECT_TRUE(IsRGB(pixels, kSize / 2, kSize / 2, 51, 102, 153));
    // Seven passes, the last two for added lights: the fifth shows.
    UseSky(SkyShader({SkyPass("vec3(1.0, 0.0, 0.0)"), SkyPass("vec3(0.0, 1.0, 0.0)"), SkyPass("vec3(0.0, 0.0, 1.0)"),
                      SkyPass("vec3(1.0, 1.0, 0.0)"), SkyPass("vec3(0.6, 0.4, 0.2)", "ForwardBase"),
                      SkyPass("vec3(1.0, 1.0, 1.0)", "ForwardAdd"), SkyPass("vec3(1.0, 1.0, 1.0)", "ForwardAdd")}));
    pixels = Render(camera);
    EXPECT_TRUE(IsRGB(pixels, kSize / 2, kSize / 2, 153, 102, 51));
    // One pass coloured by direction: the sphere's tessellation around the horizon.
    UseSky(SkyShader({SkyPass("normalize(uv) * 0.5 + 0.5")}));
    ExpectGolden(Render(NewCamera(cameras, 30.0F, -20.0F)), "skybox-procedural-sphere.png");
}

// The skybox passes see the sun's final colour and the direction towards it, with w 0; while a
// reflection probe renders the colour is black (the direction stays), so that no sun shows in probes;
// without a sun both are the defaults.
TEST_F(SkyboxRendering, TheSunLightsTheSkyExceptInReflectionProbes)
{
    if (IsSkipped())
        return;
    auto get = [this](const char* name) {
        int index = -1;
        EXPECT_TRUE(BuiltinShaderParams::FindVector(name, &index)) << name;
        return Device().GetBuiltinParamValues().GetVector(index);
    };
    {
        TestLight sun(kLightDirectional);
        sun.record->color = ColorRGBA(1.0F, 0.5F, 0.25F, 1.0F);
        sun.record->intensity = 2.0F;
        // Shining along +x.
        sun.record->localToWorld.SetTR(Vector3f::zero, Quaternionf(0.0F, 0.70710678F, 0.0F, 0.70710678F));
        sun.Update();
        sun.Register();
        RenderSettings::SunLight found;
        ASSERT_TRUE(m_Settings->GetSun(found));

        Skybox::SetupLighting();
        EXPECT_EQ(found.finalColor.r, get("_LightColor0").x);
        EXPECT_EQ(found.finalColor.g, get("_LightColor0").y);
        EXPECT_NEAR(-1.0F, get("_WorldSpaceLightPos0").x, 1e-5F);
        EXPECT_EQ(0.0F, get("_WorldSpaceLightPos0").w);

        Skybox::BeginReflectionProbeRender();
        Skybox::BeginReflectionProbeRender();
        Skybox::EndReflectionProbeRender();
        EXPECT_TRUE(Skybox::IsRenderingReflectionProbe());
        Skybox::SetupLighting();
        EXPECT_EQ(Vector4f(0.0F, 0.0F, 0.0F, 0.0F), get("_LightColor0"));
        EXPECT_NEAR(-1.0F, get("_WorldSpaceLightPos0").x, 1e-5F);
        Skybox::EndReflectionProbeRender();
        EXPECT_FALSE(Skybox::IsRenderingReflectionProbe());
        Skybox::SetupLighting();
        EXPECT_EQ(found.finalColor.r, get("_LightColor0").x);
    }
    Skybox::SetupLighting();
    EXPECT_EQ(Vector4f(0.0F, 0.0F, 0.0F, 0.0F), get("_LightColor0"));
    EXPECT_EQ(Vector4f(0.0F, 0.0F, -1.0F, 0.0F), get("_WorldSpaceLightPos0"));
}
