// What runs around a camera's own drawing, on the OpenGL ES device (Mesa, headless), read back from
// an off-screen target: command buffers at the camera's events and the final image filters.
// Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraCommandBuffers.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace CameraEffectsRenderingTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

const int kSize = 32;

std::string PassProgram(const char* fragment)
{
    return std::string(R"("#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in highp vec2 in_TEXCOORD0;
uniform highp mat4 glstate_matrix_mvp;
out highp vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp sampler2D _MainTex;
uniform lowp vec4 _Color;
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { )") +
           fragment + R"( }
#endif
")";
}

// One pass of the fragment code; the image filters' passes ignore depth.
std::string OnePassShader(const char* name, const char* fragment, bool fullScreen)
{
    const std::string program = PassProgram(fragment);
    return std::string("Shader \"") + name + "\" {\nProperties { _MainTex (\"Image\", 2D) = \"white\" {}\n" +
           "  _Color (\"Colour\", Color) = (1, 1, 1, 1) }\nSubShader {\n" +
           (fullScreen ? "    ZTest Always\n    ZWrite Off\n" : "") + "    Cull Off\n    Pass {\n" +
           (fullScreen ? "" : "        Tags { \"LightMode\" = \"ForwardBase\" }\n") +
           "        Program \"vp\" { SubProgram \"gles3\" { " + program + " } }\n" +
           "        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n}\nFallback Off\n}\n";
}

const char* const kColorFragment = "fragColor = _Color;";
const char* const kInvertFragment = "vec4 c = texture(_MainTex, uv); fragColor = vec4(1.0 - c.rgb, 1.0);";
// A 5 x 5 box around the texel (the images are kSize wide).
const char* const kBlurFragment =
    "vec4 sum = vec4(0.0); for (int y = -2; y <= 2; ++y) for (int x = -2; x <= 2; ++x) "
    "sum += texture(_MainTex, uv + vec2(float(x), float(y)) / 32.0); fragColor = vec4(sum.rgb / 25.0, 1.0);";

Orvex::Material* s_Invert = nullptr;
Orvex::Material* s_Blur = nullptr;
void InvertFilter(Behaviour&, Object* source, Object* destination)
{
    Graphics::Blit(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination), *s_Invert, -1, true);
}
void BlurFilter(Behaviour&, Object* source, Object* destination)
{
    Graphics::Blit(static_cast<RenderTexture*>(source), static_cast<RenderTexture*>(destination), *s_Blur, -1, true);
}

class CameraEffectsRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        CreateTempBufferPool();
        // The plain copy under the instance ID of its built-in resource, as the player finds it.
        const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
        ASSERT_NE(0, id);
        Shader* copy = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), id));
        ASSERT_TRUE(copy != nullptr && copy->IsSupported());
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            GetRenderManager().SetCurrentCameraID(0);
            GetTempBufferPool()->ReleaseAll();
            DestroyTempBufferPool();
            ForgetBlitCopyMaterial();
        }
        MaterialDeviceTest::TearDown();
    }

    Orvex::Material* NewMaterial(const char* name, const char* fragment, bool fullScreen,
                                 const ColorRGBA& color = ColorRGBA(1, 1, 1, 1))
    {
        Shader* shader = LoadShader(OnePassShader(name, fragment, fullScreen));
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName("_Color").GetID(), color);
        return material;
    }

    // The forward scene: a red quad over the left half, a yellow one at the lower right.
    void AddScene(TestMeshRenderers& renderers)
    {
        Mesh* left = renderers.NewMesh("Left");
        SetQuad(*left, 0.0F, 0.0F, 0.5F, 1.0F);
        renderers.Add("Left", left,
                      {NewMaterial("Test/Red", kColorFragment, false, ColorRGBA(1, 0, 0, 1))->GetInstanceID()});
        Mesh* corner = renderers.NewMesh("Corner");
        SetQuad(*corner, 0.5F, 0.0F, 0.5F, 0.5F);
        renderers.Add("Corner", corner,
                      {NewMaterial("Test/Yellow", kColorFragment, false, ColorRGBA(1, 1, 0, 1))->GetInstanceID()});
    }

    Camera& NewCamera(TestCameras& cameras)
    {
        return AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kSize, kSize)), ColorRGBA(0, 0, 0.4F, 1));
    }

    std::vector<UInt8> Render(Camera& camera)
    {
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        RenderTexture::BindTarget(camera.GetTargetTexture());
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        RenderTexture::BindTarget(nullptr);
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
};
} // namespace CameraEffectsRenderingTests
using CameraEffectsRenderingTests::CameraEffectsRendering;

TEST_F(CameraEffectsRendering, ACommandBufferDrawsAMeshAfterOpaqueAndBlitsThroughATemporaryGolden)
{
    using namespace CameraEffectsRenderingTests;
    if (IsSkipped())
        return;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddScene(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);

    // After the opaque objects: a green quad at the upper right, then the picture is copied into a
    // temporary and back through an inverting material.
    Mesh* upper = renderers.NewMesh("Upper");
    SetQuad(*upper, 0.5F, 0.5F, 0.5F, 0.5F);
    Orvex::Material* green = NewMaterial("Test/Green", kColorFragment, false, ColorRGBA(0, 1, 0, 1));
    Orvex::Material* invert = NewMaterial("Test/Invert", kInvertFragment, true);
    const int grabbed = FastPropertyName("_Grabbed").GetID();
    RenderingCommandBuffer* buffer = new RenderingCommandBuffer("After opaque");
    buffer->DrawMesh(Matrix4x4f::identity, upper->GetInstanceID(), green->GetInstanceID(), 0, -1, nullptr);
    buffer->GetTemporaryRT(grabbed, -1, -1, 0, kTexFilterNearest, kRTFormatARGB32, 0, 1);
    buffer->Blit(RenderTargetIdentifier::Builtin(kBuiltinRenderTargetCurrentActive),
                 RenderTargetIdentifier::Temporary(grabbed));
    buffer->Blit(RenderTargetIdentifier::Temporary(grabbed),
                 RenderTargetIdentifier::Builtin(kBuiltinRenderTargetCameraTarget), invert->GetInstanceID(), 0);
    AddCameraCommandBuffer(camera, kCameraEventAfterForwardOpaque, buffer);
    buffer->Release();

    const std::vector<UInt8> pixels = Render(camera);
    // Each colour inverted: red to cyan, yellow to blue, green to magenta.
    EXPECT_TRUE(IsRGB(pixels, 8, 16, 0, 255, 255));
    EXPECT_TRUE(IsRGB(pixels, 24, 8, 0, 0, 255));
    EXPECT_TRUE(IsRGB(pixels, 24, 24, 255, 0, 255));
    // The temporary went back to the pool after the render.
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());
    ExpectGolden(pixels, "command-buffer-after-opaque.png");
    RemoveAllCameraCommandBuffers(camera);
}

TEST_F(CameraEffectsRendering, TwoFinalImageFiltersInvertThenBlurTheForwardSceneGolden)
{
    using namespace CameraEffectsRenderingTests;
    if (IsSkipped())
        return;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddScene(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    s_Invert = NewMaterial("Test/Invert", kInvertFragment, true);
    s_Blur = NewMaterial("Test/Blur", kBlurFragment, true);
    for (ImageFilterCallback callback : {&InvertFilter, &BlurFilter})
    {
        GUILayer* component =
            static_cast<GUILayer*>(Object::Produce(ClassID(GUILayer), 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        camera.GetGameObject().AddComponentInternal(*component);
        component->SetEnabled(false);
        camera.AddImageFilter(ImageFilter{component, callback, false, false});
    }

    const std::vector<UInt8> pixels = Render(camera);
    // Inside the red half, away from the edges: cyan; the blur softens the edges between.
    EXPECT_TRUE(IsRGB(pixels, 4, 16, 0, 255, 255));
    EXPECT_TRUE(IsRGB(pixels, 28, 4, 0, 0, 255));
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());
    ExpectGolden(pixels, "image-filters-invert-blur.png");
    s_Invert = s_Blur = nullptr;
}

namespace CameraEffectsRenderingTests
{
// What each filter of a chain was handed: the formats of its source and destination (-1 for the
// screen or no texture), whether its source was still taken from the pool, and how many pooled
// textures were taken.
struct FilterCall
{
    int sourceFormat;
    int destinationFormat;
    bool sourceInPool;
    size_t pooled;
};
std::vector<FilterCall> s_FilterCalls;
void RecordFilter(Behaviour&, Object* source, Object* destination)
{
    const RenderTexture* from = static_cast<RenderTexture*>(source);
    const RenderTexture* to = static_cast<RenderTexture*>(destination);
    s_FilterCalls.push_back(FilterCall{from != nullptr ? from->GetColorFormat() : -1,
                                       to != nullptr ? to->GetColorFormat() : -1,
                                       from != nullptr && GetTempBufferPool()->inUse.count(from->GetInstanceID()) != 0,
                                       GetTempBufferPool()->inUse.size()});
}
} // namespace CameraEffectsRenderingTests

// A high-range camera with final filters A, B (turns the image into an ordinary one) and C: A reads
// and writes high-range temporaries; B writes into a fresh ordinary temporary and its high-range
// source goes back to the pool; C reads that ordinary image into the camera's target. Every
// temporary is back in the pool afterwards.
TEST_F(CameraEffectsRendering, AFilterThatTransformsToOrdinaryRangeSwitchesTheChain)
{
    using namespace CameraEffectsRenderingTests;
    if (IsSkipped())
        return;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddScene(renderers);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras);
    camera.SetHDR(true);
    if (!camera.IsHDRActive())
    {
        // Made active by the render itself on some paths: ask once through a render.
        Render(camera);
        if (!camera.IsHDRActive())
            GTEST_SKIP() << "no high-range render textures on this device";
    }
    for (bool toLDR : {false, true, false})
    {
        GUILayer* component =
            static_cast<GUILayer*>(Object::Produce(ClassID(GUILayer), 0, kMemBaseObject, kCreateObjectDefault));
        component->InitializeDefaults();
        camera.GetGameObject().AddComponentInternal(*component);
        component->SetEnabled(false);
        camera.AddImageFilter(ImageFilter{component, &RecordFilter, toLDR, false});
    }
    s_FilterCalls.clear();
    Render(camera);
    ASSERT_EQ(3U, s_FilterCalls.size());
    const int high = s_FilterCalls[0].sourceFormat;
    EXPECT_EQ(high, s_FilterCalls[0].destinationFormat);
    EXPECT_EQ(high, s_FilterCalls[1].sourceFormat);
    EXPECT_NE(high, s_FilterCalls[1].destinationFormat);
    EXPECT_NE(-1, s_FilterCalls[1].destinationFormat);
    EXPECT_EQ(s_FilterCalls[1].destinationFormat, s_FilterCalls[2].sourceFormat);
    EXPECT_EQ(camera.GetTargetTexture()->GetColorFormat(), s_FilterCalls[2].destinationFormat);
    for (const FilterCall& call : s_FilterCalls)
        EXPECT_TRUE(call.sourceInPool);
    // A's source and destination; B's source and its fresh ordinary destination (A's source went
    // back); C's source alone (B's high-range source went back once B was done).
    EXPECT_EQ(2U, s_FilterCalls[0].pooled);
    EXPECT_EQ(2U, s_FilterCalls[1].pooled);
    EXPECT_EQ(1U, s_FilterCalls[2].pooled);
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());
    s_FilterCalls.clear();
}
