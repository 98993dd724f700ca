// A script's command buffer on a camera, drawn on the OpenGL ES device (Mesa, headless) and read
// back from the camera's off-screen target. Skipped, saying why, where no EGL display can be opened.
#include "Scripts/Engine/Rendering/CommandBuffers.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraCommandBuffers.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace CommandBufferFaceTests
{
// These initialisers run during static initialisation, so both environments are requested before
// gtest starts its first test. The pointers just give the calls something to initialise.
const ::testing::Environment* const s_Bridge = BridgeTestEnvironment::AddOnce();
const ::testing::Environment* const s_Materials = MaterialTestEnvironment::AddOnce(false);

using OrvexEngine::Rendering::BuiltinRenderTextureType;
using ScriptCameraEvent = OrvexEngine::Rendering::CameraEvent;
using OrvexEngine::Rendering::CommandBuffer;
using OrvexEngine::Rendering::RenderTargetIdentifier;
using ScriptCamera = OrvexEngine::Camera;
using ScriptObject = OrvexEngine::Object;

// Edge of the square target in pixels. The sample points in the tests are picked for this size: x
// 8 is a quarter of the way across and x 24 three quarters, so a new size means new points.
const int kSize = 32;

// Runs the call and turns a raised managed exception into "Class: message", such as
// "ArgumentException: mesh is null". A call that raises nothing gives an empty string, so a
// refusal that did not happen fails the comparison too.
std::string Raised(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return "";
    return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
}

// Builds the source of a shader with a single pass. The caller's fragment text becomes the body of
// the fragment main, where it can read _MainTex, _Color and uv and must write fragColor.
std::string OnePassShader(const char* name, const char* fragment, bool fullScreen)
{
    // The raw string carries its own opening and closing double quotes, because the program sits
    // in the shader source as a quoted string. #version follows the quote directly: GLSL ES
    // accepts nothing but white space and comments before it.
    const std::string program = std::string(R"("#version 300 es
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
void main() { )") + fragment + R"( }
#endif
")";
    // A full-screen pass ignores and leaves alone the depth buffer, so what the scene drew cannot
    // reject it. A scene pass keeps the default depth state and carries the ForwardBase tag
    // instead. The same program text goes into both the vp and fp blocks, and its VERTEX and
    // FRAGMENT sections separate the two stages.
    return std::string("Shader \"") + name + "\" {\nProperties { _MainTex (\"Image\", 2D) = \"white\" {}\n" +
           "  _Color (\"Colour\", Color) = (1, 1, 1, 1) }\nSubShader {\n" +
           (fullScreen ? "    ZTest Always\n    ZWrite Off\n" : "") + "    Cull Off\n    Pass {\n" +
           (fullScreen ? "" : "        Tags { \"LightMode\" = \"ForwardBase\" }\n") +
           "        Program \"vp\" { SubProgram \"gles3\" { " + program + " } }\n" +
           "        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n}\nFallback Off\n}\n";
}

// Adds to the material device fixture what a camera render with blits needs: a back buffer, the
// pool of temporary targets and the copy shader. Its helpers then make materials, render a camera
// to pixels and check single pixels.
class CommandBufferFace : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp ends just that function, so it has to be
        // checked here before anything uses the device.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        CreateTempBufferPool();
        // The copy shader is loaded under the instance ID the built-in resource manager gives for
        // its name, so a lookup by that ID meets this shader. An ID of 0 means the name was not
        // found and ends the set-up.
        const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
        ASSERT_NE(0, id);
        Shader* copy = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), id));
        ASSERT_TRUE(copy != nullptr && copy->IsSupported());
    }

    void TearDown() override
    {
        // gtest calls TearDown even after a skipped or failed SetUp, so the rendering clean-up
        // depends on there being a device.
        if (m_Device != nullptr)
        {
            // The target is unbound and the current camera cleared before the pool gives up its
            // buffers, so neither still refers to something being destroyed. The base TearDown
            // comes last, as the steps here still work with the device.
            RenderTexture::BindTarget(nullptr);
            GetRenderManager().SetCurrentCameraID(0);
            GetTempBufferPool()->ReleaseAll();
            DestroyTempBufferPool();
            ForgetBlitCopyMaterial();
        }
        MaterialDeviceTest::TearDown();
    }

    // Makes a tracked material from a one-pass shader and stores the colour in its _Color
    // property, which the red and green fragments write out unchanged.
    Orvex::Material* NewMaterial(const char* name, const char* fragment, bool fullScreen, const ColorRGBA& color)
    {
        Shader* shader = LoadShader(OnePassShader(name, fragment, fullScreen));
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName("_Color").GetID(), color);
        return material;
    }

    // Culls and renders the camera into its own target, then returns that target as rows of
    // four-byte pixels. The camera must have a target texture of at least kSize by kSize.
    std::vector<UInt8> Render(Camera& camera)
    {
        GetRenderManager().SetCurrentCameraID(camera.GetInstanceID());
        // Pending scene changes are applied before culling, so that renderers added just before
        // the call are taken into account.
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
        // The capture reads whatever target is bound, so the camera's is bound again here instead
        // of relying on what rendering left behind. The buffer holds 32 * 32 * 4 = 4096 bytes.
        RenderTexture::BindTarget(camera.GetTargetTexture());
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    // Compares red, green and blue and ignores alpha. Pixel (8, 16) starts at byte (16 * 32 + 8) *
    // 4 = 2080. Coordinates must lie inside the picture, as the index is not checked.
    static ::testing::AssertionResult IsRGB(const std::vector<UInt8>& pixels, int x, int y, int r, int g, int b)
    {
        const UInt8* pixel = &pixels[(size_t(y) * kSize + size_t(x)) * 4];
        const int expected[3] = {r, g, b};
        for (int c = 0; c < 3; ++c)
        {
            // A difference of up to 3 steps per channel passes, which leaves room for rounding in
            // 8-bit targets and low-precision shaders.
            if (std::abs(int(pixel[c]) - expected[c]) > 3)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is (" << int(pixel[0]) << ", "
                                                     << int(pixel[1]) << ", " << int(pixel[2]) << ")";
        }
        return ::testing::AssertionSuccess();
    }

    static ScriptObject* Wrapper(Object* object) { return static_cast<ScriptObject*>(GetScriptingWrapper(object)); }

    // As a member it is built before SetUp and destroyed after TearDown, so the managed side is
    // there for the whole of each test.
    MonoTest::ScopedMonoManager m_Manager{"OrvexEngine.dll"};
};
} // namespace CommandBufferFaceTests
using CommandBufferFaceTests::CommandBufferFace;

// Follows a buffer from script calls to pixels: record, attach, render, detach, render again. The
// second render shows that the changed colours came from the buffer and not from the scene.
TEST_F(CommandBufferFace, AScriptsBufferDrawsAfterOpaqueAndBlitsThroughATemporaryUntilRemoved)
{
    using namespace CommandBufferFaceTests;
    if (IsSkipped())
        return;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    Mesh* left = renderers.NewMesh("Left");
    // The quad covers the left half, pixels 0 to 15 across, at full height.
    SetQuad(*left, 0.0F, 0.0F, 0.5F, 1.0F);
    renderers.Add("Left", left,
                  {NewMaterial("Test/Red", "fragColor = _Color;", false, ColorRGBA(1, 0, 0, 1))->GetInstanceID()});
    TestCameras cameras;
    Camera& camera = AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kSize, kSize)), ColorRGBA(0, 0, 0.4F, 1));
    ScriptCamera* script = static_cast<ScriptCamera*>(GetScriptingWrapper(&camera));

    // The script's buffer: a green quad at the upper right, then the picture copied into a
    // temporary and back through an inverting material.
    Mesh* upper = renderers.NewMesh("Upper");
    SetQuad(*upper, 0.5F, 0.5F, 0.5F, 0.5F);
    Orvex::Material* green = NewMaterial("Test/Green", "fragColor = _Color;", false, ColorRGBA(0, 1, 0, 1));
    Orvex::Material* invert =
        NewMaterial("Test/Invert", "vec4 c = texture(_MainTex, uv); fragColor = vec4(1.0 - c.rgb, 1.0);", true,
                    ColorRGBA(1, 1, 1, 1));
    // The braces zero all sixteen entries, and the diagonal makes it the identity. Left at zero,
    // the matrix would collapse the quad to a point.
    OrvexEngine::Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0F;
    // This one ID ties the commands together: GetTemporaryRT creates the target under it and both
    // blits refer to it.
    const std::int32_t grabbed = FastPropertyName("_Grabbed").GetID();

    CommandBuffer* buffer = CommandBuffer::New();
    buffer->set_name(Kestro::String::New("Script after opaque"));
    EXPECT_EQ("Script after opaque", buffer->get_name()->ToUTF8());
    // The name is not a command, so setting it leaves the recorded size at 0.
    EXPECT_EQ(0, buffer->get_sizeInBytes());
    buffer->DrawMesh(Wrapper(upper), identity, Wrapper(green), 0, -1);
    buffer->GetTemporaryRT(grabbed, -1, -1, 0, kTexFilterNearest, kRTFormatARGB32, 0, 1);
    // The picture has to leave the camera's target before it can be inverted into it, since
    // sampling a texture while drawing to it is undefined in OpenGL ES.
    buffer->Blit(RenderTargetIdentifier::op_Implicit(BuiltinRenderTextureType::CurrentActive),
                 RenderTargetIdentifier::op_Implicit(grabbed));
    buffer->Blit(RenderTargetIdentifier::op_Implicit(grabbed),
                 RenderTargetIdentifier::op_Implicit(BuiltinRenderTextureType::CameraTarget), Wrapper(invert), 0);
    // Draw mesh 84, get temporary 36, two blits 36 each.
    EXPECT_EQ(84 + 36 + 36 + 36, buffer->get_sizeInBytes());
    script->AddCommandBuffer(ScriptCameraEvent::AfterForwardOpaque, buffer);
    EXPECT_EQ(1, script->get_commandBufferCount());

    // The camera's list holds its own reference: the script's Dispose does not take it away.
    buffer->Dispose();
    std::vector<UInt8> pixels = Render(camera);
    // Each colour inverted: red to cyan, green to magenta, the dark blue background to light yellow.
    EXPECT_TRUE(IsRGB(pixels, 8, 16, 0, 255, 255));
    EXPECT_TRUE(IsRGB(pixels, 24, 24, 255, 0, 255));
    // This point is right of the red quad and below the green one. Its blue of 0.4 is stored as
    // 102 and inverts to 255 - 102 = 153.
    EXPECT_TRUE(IsRGB(pixels, 24, 8, 255, 255, 153));
    // The buffer records no ReleaseTemporaryRT, so this checks that the temporary goes back to the
    // pool without one.
    EXPECT_TRUE(GetTempBufferPool()->inUse.empty());

    script->RemoveCommandBuffers(ScriptCameraEvent::AfterForwardOpaque);
    EXPECT_EQ(0, script->get_commandBufferCount());
    pixels = Render(camera);
    // Without the buffer the left half is plain red again, and the upper right shows the
    // background where the green quad was.
    EXPECT_TRUE(IsRGB(pixels, 8, 16, 255, 0, 0));
    EXPECT_TRUE(IsRGB(pixels, 24, 24, 0, 0, 102));
}

// Checks the bookkeeping of a camera's lists and the exact errors for bad arguments. Nothing is
// rendered here.
TEST_F(CommandBufferFace, ListsCountTheirEntriesAndRefuseWhatIsNoBufferOrNoEvent)
{
    using namespace CommandBufferFaceTests;
    if (IsSkipped())
        return;
    TestCameras cameras;
    Camera& camera = AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(kSize, kSize)), ColorRGBA(0, 0, 0, 1));
    ScriptCamera* script = static_cast<ScriptCamera*>(GetScriptingWrapper(&camera));
    CommandBuffer* first = CommandBuffer::New();
    CommandBuffer* second = CommandBuffer::New();
    first->SetGlobalFloat(FastPropertyName("_Fade").GetID(), 0.5F);
    EXPECT_EQ(12, first->get_sizeInBytes());
    // Clear drops the 12 recorded bytes but keeps the buffer usable, as the calls below attach it.
    first->Clear();
    EXPECT_EQ(0, first->get_sizeInBytes());

    script->AddCommandBuffer(ScriptCameraEvent::BeforeSkybox, first);
    script->AddCommandBuffer(ScriptCameraEvent::BeforeSkybox, second);
    script->AddCommandBuffer(ScriptCameraEvent::AfterEverything, first);
    script->AddCommandBuffer(ScriptCameraEvent::AfterEverything, first);
    // Adding the same buffer twice at one event makes two entries, so the count is 2 + 2 = 4.
    EXPECT_EQ(4, script->get_commandBufferCount());
    // Every entry of the buffer at that event, and only there.
    script->RemoveCommandBuffer(ScriptCameraEvent::AfterEverything, first);
    EXPECT_EQ(2, script->get_commandBufferCount());
    // The lookup can give null, so this assertion ends the test before the next line would
    // dereference it.
    ASSERT_NE(nullptr, GetCameraCommandBuffers(camera, int(ScriptCameraEvent::BeforeSkybox)));
    EXPECT_EQ(2u, GetCameraCommandBuffers(camera, int(ScriptCameraEvent::BeforeSkybox))->size());

    // One refused call: a label printed on a mismatch, the call itself and the exact text Raised
    // must return for it.
    struct Case
    {
        const char* name;
        std::function<void()> call;
        const char* raised;
    };
    CommandBuffer* disposed = CommandBuffer::New();
    disposed->Dispose();
    // The second Dispose meets a buffer that has already been released and must return normally
    // for the test to go on.
    disposed->Dispose();
    const Case refusals[] = {
        {"a null buffer", [&] { script->AddCommandBuffer(ScriptCameraEvent::AfterSkybox, nullptr); },
         "NullReferenceException: (null)"},
        {"a disposed buffer", [&] { script->AddCommandBuffer(ScriptCameraEvent::AfterSkybox, disposed); },
         "NullReferenceException: GetRef"},
        {"an event past the last", [&] { script->AddCommandBuffer(ScriptCameraEvent(23), first); },
         "ArgumentException: Invalid camera event 23"},
        {"a negative event", [&] { script->RemoveCommandBuffers(ScriptCameraEvent(-1)); },
         "ArgumentException: Invalid camera event -1"},
        {"recording into a disposed buffer", [&] { disposed->ReleaseTemporaryRT(1); },
         "NullReferenceException: GetRef"},
        {"a null mesh", [&] { first->DrawMesh(nullptr, OrvexEngine::Matrix4x4{}, nullptr, 0, -1); },
         "ArgumentException: mesh is null"},
    };
    for (const Case& refusal : refusals)
        EXPECT_EQ(refusal.raised, Raised(refusal.call)) << refusal.name;
    // The refused calls must leave the lists as they were, with the two BeforeSkybox entries.
    EXPECT_EQ(2, script->get_commandBufferCount());

    script->RemoveAllCommandBuffers();
    EXPECT_EQ(0, script->get_commandBufferCount());

    // A texture names itself by its instance ID, a null one names no target.
    RenderTexture* texture = camera.GetTargetTexture();
    const RenderTargetIdentifier byTexture = RenderTargetIdentifier::op_Implicit(Wrapper(texture));
    EXPECT_EQ(texture->GetInstanceID(), byTexture.m_InstanceID);
    // The texture is named by instance ID, so the property name slot holds -1.
    EXPECT_EQ(-1, byTexture.m_NameID);
    EXPECT_EQ(0, RenderTargetIdentifier::op_Implicit(static_cast<ScriptObject*>(nullptr)).m_InstanceID);
    first->SetRenderTarget(byTexture);
    ASSERT_EQ(24, first->get_sizeInBytes());
    first->Release();
    second->Dispose();
}
