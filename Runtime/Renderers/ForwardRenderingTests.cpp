// Cameras drawing mesh renderers through the render loop and the forward path on the OpenGL ES
// device (Mesa, headless), read back from an off-screen target. Skipped, saying why, where no EGL
// display can be opened.
#include "Runtime/Core/Modules/ActiveColorSpace.h"
#include "Runtime/Materials/GraphicsBlit.h"
#include "Runtime/Renderers/Billboards.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraDepthTextures.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/GUILayer.h"
#include "Runtime/Rendering/RenderLoop.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace ForwardRenderingTestsDetail
{
// The variable exists for its initialiser, which registers the environment during static
// initialisation, before the tests run.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Side of the square targets in pixels. DepthProbeShader divides by 32.0 in its source text, so
// the two must change together.
const int kSize = 32;

// One colour, no lighting, at the geometry queue unless the material says otherwise.
const char* const kUnlitShader = R"(Shader "Test/Unlit" {
Properties { _Color ("Colour", Color) = (1, 1, 1, 1) }
SubShader {
    Tags { "Queue" = "Geometry" }
    Pass {
        Cull Off
        Program "vp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" } }
        Program "fp" { SubProgram "gles3" { "#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform lowp vec4 _Color;
out lowp vec4 fragColor;
void main() { fragColor = _Color; }
#endif
" } }
    }
}
Fallback Off
})";

// Copies _MainTex with two channels exchanged (the swizzle is spliced in).
std::string SwizzleShader(const char* swizzle)
{
    // The source breaks off after the dot, so the swizzle completes the expression: "grba" gives
    // texture(_MainTex, uv).grba. The same text serves both programs, and the VERTEX and FRAGMENT
    // defines select the half that is compiled.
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
in highp vec2 uv;
out lowp vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv).)") +
                                swizzle + R"(; }
#endif
")";
    // Depth testing and writing are off so that the copy covers every pixel whatever the
    // destination's depth holds.
    return std::string("Shader \"Test/Swizzle\" {\nProperties { _MainTex (\"Image\", 2D) = \"white\" {} }\n"
                       "SubShader {\n    ZTest Always\n    ZWrite Off\n    Cull Off\n    Pass {\n"
                       "        Program \"vp\" { SubProgram \"gles3\" { ") +
           program + " } }\n        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n}\n}\n";
}

// What the image filters of the test were called with, and the materials they blit through.
struct FilterCall
{
    // The tests only compare these pointers and do not follow them, since a temporary target need
    // not outlive the render.
    Behaviour* behaviour;
    RenderTexture* source;
    RenderTexture* destination;
};
// Not cleared by the fixture, so a test that counts calls clears it before rendering.
std::vector<FilterCall> s_FilterCalls;
// Globals because an image filter is a plain function pointer and cannot carry its material; a
// test sets them before the camera renders.
Orvex::Material* s_SwapRedGreen = nullptr;
Orvex::Material* s_SwapGreenBlue = nullptr;

// Records the call, then blits the source into the destination through the material.
void FilterThrough(Orvex::Material& material, Behaviour& behaviour, Object* sourceObject, Object* destinationObject)
{
    RenderTexture* source = static_cast<RenderTexture*>(sourceObject);
    RenderTexture* destination = static_cast<RenderTexture*>(destinationObject);
    // Recorded in the order the camera calls the filters, which is what the tests on order and
    // chaining rely on.
    s_FilterCalls.push_back({&behaviour, source, destination});
    Graphics::Blit(source, destination, material, -1, true);
}

void SwapRedGreen(Behaviour& behaviour, Object* source, Object* destination)
{
    FilterThrough(*s_SwapRedGreen, behaviour, source, destination);
}

void SwapGreenBlue(Behaviour& behaviour, Object* source, Object* destination)
{
    FilterThrough(*s_SwapGreenBlue, behaviour, source, destination);
}

// Read by ReadColorSpace at each call and changed only by LinearColorSpace.
bool s_Linear = false;
bool ReadColorSpace(SInt32* space)
{
    *space = s_Linear ? kLinearColorSpace : kGammaColorSpace;
    return true;
}
bool AllowColorSpace()
{
    return true;
}

// The project renders in linear space while it lives.
struct LinearColorSpace
{
    LinearColorSpace()
    {
        // Set before the readers are installed, so a query made during the installation already
        // sees linear space.
        s_Linear = true;
        SetGraphicsColorSpaceCapabilityReader(&AllowColorSpace);
        SetPlayerSettingsColorSpaceReader(&ReadColorSpace);
    }
    ~LinearColorSpace()
    {
        // Undoes the constructor in reverse: the readers are gone before the flag returns to
        // gamma.
        SetPlayerSettingsColorSpaceReader(nullptr);
        SetGraphicsColorSpaceCapabilityReader(nullptr);
        s_Linear = false;
    }
};

class ForwardRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // A skip or a fatal failure in the base class returns only from the base SetUp, so it has
        // to be checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
    }

    void TearDown() override
    {
        // The device is null when SetUp was skipped. Otherwise the target is unbound first, so
        // that none of the test's targets is still bound while the base class tears down.
        if (m_Device != nullptr)
            RenderTexture::BindTarget(nullptr);
        MaterialDeviceTest::TearDown();
    }

    RenderTexture* NewTarget() { return Track(NewTestRenderTarget(kSize, kSize)); }

    // An orthographic camera over the unit square clearing to the colour, rendering into a target.
    Camera& NewCamera(TestCameras& cameras, const ColorRGBA& background)
    {
        return AddUnitSquareCamera(cameras, NewTarget(), background);
    }

    Orvex::Material* NewUnlit(const ColorRGBA& color, int queue = -1)
    {
        Shader* shader = LoadShader(kUnlitShader);
        // An EXPECT, because the ASSERT macros can't be used in a function that returns a value.
        EXPECT_TRUE(shader != nullptr && shader->IsSupported());
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), color);
        // The default of -1 leaves the queue to the shader, which is tagged for geometry.
        material->SetCustomRenderQueue(queue);
        return material;
    }

    // A quad over the rect of the unit square (where the cameras look), drawn with the material.
    static MeshRenderer& AddQuad(TestMeshRenderers& renderers, const char* name, float x, float y, float width,
                                 float height, const Orvex::Material* material)
    {
        Mesh* quad = renderers.NewMesh(name);
        SetQuad(*quad, x, y, width, height);
        // The renderer refers to its material by instance ID, so the material has to stay loaded
        // for as long as the quad is drawn.
        return renderers.Add(name, quad, {material->GetInstanceID()});
    }

    // The copy of _MainTex with the swizzle's channels.
    Orvex::Material* NewSwizzle(const char* swizzle)
    {
        return Track(Orvex::Material::NewForShader(LoadShader(SwizzleShader(swizzle)), 0));
    }

    // A component on the camera's game object for image filters to belong to.
    static Behaviour* AddFilteringComponent(Camera& camera)
    {
        // A GUILayer serves as an ordinary Behaviour here. The order in which these components are
        // added matters, because final filters run in component order.
        Behaviour* component =
            static_cast<Behaviour*>(Object::Produce(ClassID(GUILayer), 0, kMemBaseObject, kCreateObjectDefault));
        camera.GetGameObject().AddComponentInternal(*component);
        return component;
    }

    std::vector<UInt8> Read()
    {
        std::vector<UInt8> pixels(size_t(kSize) * kSize * 4);
        // Reads whatever target is bound, so a test binds the camera's target first where the
        // render may have left another one bound.
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }

    static const UInt8* Pixel(const std::vector<UInt8>& pixels, int x, int y)
    {
        // Rows of 32 pixels with four bytes each: pixel (16, 16) starts at byte (16 * 32 + 16) * 4
        // = 2112.
        return &pixels[(size_t(y) * kSize + size_t(x)) * 4];
    }

    void Render(Camera& camera, bool expectVisible = true)
    {
        // Renderers added or changed since the last frame have to reach the scene before culling,
        // or the camera would miss them.
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        // A failed ASSERT leaves only this helper; the test goes on and its pixel checks then fail
        // as well.
        ASSERT_TRUE(results.isValid);
        // Tests of an empty scene pass false, so an object left visible by mistake is noticed as
        // much as a missing one.
        ASSERT_EQ(expectVisible, !results.visibleNodes.empty());
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    }
};

// Each channel within 1 of the expected value.
::testing::AssertionResult IsRGBA(const UInt8* pixel, int r, int g, int b, int a)
{
    const int expected[4] = {r, g, b, a};
    for (int c = 0; c < 4; ++c)
    {
        // The tolerance takes up rounding: 0.5 * 255 is 127.5, and a device may store 127 or 128.
        if (std::abs(int(pixel[c]) - expected[c]) > 1)
            return ::testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                                 << int(pixel[2]) << ", " << int(pixel[3]) << ")";
    }
    return ::testing::AssertionSuccess();
}
} // namespace ForwardRenderingTestsDetail
using ForwardRenderingTestsDetail::ForwardRendering;

// Renders the same scene twice, first in gamma and then in linear space, and compares the
// background and the quad's colour.
TEST_F(ForwardRendering, AnUnlitQuadIsDrawnOverTheCamerasBackgroundInGammaAndLinearSpace)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    Orvex::Material* material = NewUnlit(ColorRGBA(1, 0, 0, 1), 2000);
    TestMeshRenderers renderers;
    // Covers 0.25 to 0.75 of the view, pixels 8 to 23 of 32. Pixels 2 and 29 therefore show the
    // background and pixel 16 the quad.
    AddQuad(renderers, "Quad", 0.25F, 0.25F, 0.5F, 0.5F, material);

    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0.5F, 0.5F, 0.5F, 1));
    Render(camera);
    std::vector<UInt8> gamma = Read();
    EXPECT_TRUE(IsRGBA(Pixel(gamma, 2, 2), 128, 128, 128, 255));
    EXPECT_TRUE(IsRGBA(Pixel(gamma, kSize - 3, kSize - 3), 128, 128, 128, 255));
    EXPECT_TRUE(IsRGBA(Pixel(gamma, kSize / 2, kSize / 2), 255, 0, 0, 255));

    {
        LinearColorSpace linear;
        Render(camera);
        // 0.5 linearised is 0.214 (55 of 255); the target holds linear values.
        std::vector<UInt8> pixels = Read();
        EXPECT_TRUE(IsRGBA(Pixel(pixels, 2, 2), 55, 55, 55, 255));
        // Full and zero channels are the same in both spaces, so the red quad reads alike in both
        // renders.
        EXPECT_TRUE(IsRGBA(Pixel(pixels, kSize / 2, kSize / 2), 255, 0, 0, 255));
    }
    RenderTexture::BindTarget(nullptr);
}

TEST_F(ForwardRendering, RenderObjectsSplitAtQueue2500AndShadowOnlyRenderersAreLeftOut)
{
    using namespace ForwardRenderingTestsDetail;
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    SetQuad(*quad, 0.25F, 0.25F, 0.5F, 0.5F);
    struct Case
    {
        // Each row gives a queue and a shadow mode with the number of objects expected in either
        // list. The rows 2500 and 2501 pin the border, which belongs to the opaque side; mode 3
        // must leave both lists empty.
        int queue;
        int castShadows;
        int opaque;
        int transparent;
    } cases[] = {
        {2000, 1, 1, 0}, {2500, 1, 1, 0}, {2501, 1, 0, 1}, {3000, 1, 0, 1}, {2000, 3, 0, 0}, {3000, 3, 0, 0},
    };
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 0, 1));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "queue " << c.queue << " shadow casting " << c.castShadows);
        Orvex::Material* material = NewUnlit(ColorRGBA(1, 1, 1, 1), c.queue);
        MeshRenderer& renderer = renderers.Add("Quad", quad, {material->GetInstanceID()});
        renderer.SetCastShadows(UInt8(c.castShadows));
        // Carries both this case's shadow mode and the previous renderer's disabling into the
        // scene before the cull.
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        RenderLoop loop(camera);
        // Sorts the visible objects into the two lists; nothing needs to be drawn to check them.
        loop.Prepare(results);
        EXPECT_EQ(c.opaque, int(loop.GetOpaqueObjects().size()));
        EXPECT_EQ(c.transparent, int(loop.GetTransparentObjects().size()));
        // Guards the access to the first element in the cases that expect no opaque object.
        if (!loop.GetOpaqueObjects().empty())
        {
            EXPECT_EQ(c.queue, loop.GetOpaqueObjects()[0].renderQueue);
        }
        // The renderers of earlier cases stay in the container, so each is disabled after its
        // case; otherwise the next cull would count it as well.
        renderer.SetEnabled(false);
    }
}

namespace ForwardRenderingTestsDetail
{
// Events in the order the camera ran them; cleared by the test just before the render it checks.
std::vector<int> s_Events;
void RecordEvent(Camera&, int event)
{
    s_Events.push_back(event);
}
} // namespace ForwardRenderingTestsDetail

// First renders an empty scene and checks its clear colour and its full event order, then draws
// the same quad through both rendering paths.
TEST_F(ForwardRendering, VertexLitAndForwardPathsBothDrawAndAnEmptySceneStillClearsAndRunsItsEvents)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    SetCameraEventRunner(&RecordEvent);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 1, 1));

    // Nothing to draw: the first forward pass still clears, and the events around both lists run.
    s_Events.clear();
    // Nothing has been added to the scene yet, so an empty cull result is required here.
    Render(camera, false);
    EXPECT_TRUE(IsRGBA(Pixel(Read(), kSize / 2, kSize / 2), 0, 0, 255, 255));
    // The whole sequence is compared, so a missing, repeated or misplaced event fails. The opaque
    // group must be finished before the alpha group starts, and the final event comes last.
    EXPECT_EQ((std::vector<int>{
                  kCameraEventBeforeForwardOpaque, kCameraEventAfterForwardOpaque, kCameraEventBeforeImageEffectsOpaque,
                  kCameraEventAfterImageEffectsOpaque, kCameraEventBeforeForwardAlpha, kCameraEventAfterForwardAlpha,
                  kCameraEventBeforeImageEffects, kCameraEventAfterImageEffects, kCameraEventAfterEverything}),
              s_Events);

    TestMeshRenderers renderers;
    AddQuad(renderers, "Quad", 0.25F, 0.25F, 0.5F, 0.5F, NewUnlit(ColorRGBA(0, 1, 0, 1)));
    // The path is switched on one camera, so the second pass also shows that nothing of the first
    // path's render spoils the next.
    for (int path : {kCameraRenderPathVertexLit, kCameraRenderPathForward})
    {
        SCOPED_TRACE(testing::Message() << "path " << path);
        camera.SetRenderingPath(path);
        Render(camera);
        const std::vector<UInt8> pixels = Read();
        EXPECT_TRUE(IsRGBA(Pixel(pixels, kSize / 2, kSize / 2), 0, 255, 0, 255));
        EXPECT_TRUE(IsRGBA(Pixel(pixels, 1, 1), 0, 0, 255, 255));
    }
    // The runner is global, so it is removed before the camera goes and other tests render.
    SetCameraEventRunner(nullptr);
    RenderTexture::BindTarget(nullptr);
}

namespace ForwardRenderingTestsDetail
{
std::vector<Matrix4x4f> s_Views;
void RecordView(Camera& camera, int event)
{
    // Taken at one event that comes once at the end of a render, so each rendered cubemap face
    // adds exactly one matrix.
    if (event == kCameraEventAfterEverything)
        s_Views.push_back(camera.GetWorldToCameraMatrix());
}
} // namespace ForwardRenderingTestsDetail

// Checks that every refusal logs its reason and leaves the camera alone, then that a face mask
// selects the faces and that the camera's settings come back after a successful render.
TEST_F(ForwardRendering, CubemapRendersRefuseWhatIsNoCubeAndDrawOnlyTheMaskedFaces)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 0, 1));
    // A perspective view of 60 degrees is set so that a field of view changed for the faces and
    // not put back would show.
    camera.SetOrthographic(false);
    camera.SetFov(60.0F);
    // Serves twice: as the target that the camera must still have afterwards, and as a render
    // texture that is not a cube.
    RenderTexture* flat = camera.GetTargetTexture();

    Cubemap* unreadable =
        Track(static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap), 0, kMemBaseObject, kCreateObjectDefault)));
    unreadable->InitializeDefaults();
    ASSERT_TRUE(unreadable->Reinitialize(16, 16, kTexFormatARGB32, 0, 6, 1, 0));
    // Its format is one of the accepted ones, so readability alone can cause the refusal.
    unreadable->SetIsReadable(false);
    Cubemap* wrongFormat =
        Track(static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap), 0, kMemBaseObject, kCreateObjectDefault)));
    wrongFormat->InitializeDefaults();
    ASSERT_TRUE(wrongFormat->Reinitialize(16, 16, kTexFormatRGBA32, 0, 6, 1, 0));
    // Readable, so only the RGBA32 format is left to be refused.
    wrongFormat->SetIsReadable(true);
    Texture2D* plain = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
    struct Case
    {
        Texture* texture;
        const char* error;
    } cases[] = {
        {unreadable, "Unable to render to cubemap, make sure it's marked as'Readable'"},
        {wrongFormat, "Unsupported cubemap format - needs to be ARGB32 or RGB24"},
        {flat, "Render texture must be a cubemap"},
        {plain, "A valid Cubemap texture or render texture must be provided"},
        {nullptr, "A valid Cubemap texture or render texture must be provided"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        LogCapture log;
        log.ExpectError(c.error);
        // The mask 0x3F has bits 0 to 5 set and asks for all six faces, so the refusal cannot come
        // from an empty mask.
        EXPECT_FALSE(RenderCameraToCubemap(camera, c.texture, 0x3F));
        EXPECT_EQ(60.0F, camera.GetFov());
        EXPECT_EQ(flat, camera.GetTargetTexture());
    }

    RenderTexture* cube = NewTarget();
    // The target was made flat; it is released before its dimension and size change to a cube of
    // 16 pixels a side.
    cube->Release();
    cube->SetDimension(kTexDimCube);
    cube->SetWidth(16);
    cube->SetHeight(16);
    s_Views.clear();
    SetCameraEventRunner(&RecordView);
    // Bits 0 and 2 are set, so faces 0 and 2 are drawn and the other four are skipped.
    EXPECT_TRUE(RenderCameraToCubemap(camera, cube, 0b000101));
    SetCameraEventRunner(nullptr);
    const Vector3f position = camera.GetPosition();
    // An ASSERT, because the loop below indexes both entries.
    ASSERT_EQ(2U, s_Views.size());
    for (int i = 0; i < 16; ++i)
    {
        // Compared exactly, element by element: the render is expected to use the very matrix this
        // function computes for the face and position.
        EXPECT_EQ(CubemapFaceWorldToCamera(0, position).m_Data[i], s_Views[0].m_Data[i]);
        EXPECT_EQ(CubemapFaceWorldToCamera(2, position).m_Data[i], s_Views[1].m_Data[i]);
    }
    // The camera is as it was.
    EXPECT_EQ(60.0F, camera.GetFov());
    EXPECT_EQ(flat, camera.GetTargetTexture());
    RenderTexture::BindTarget(nullptr);
}

// Follows the image through two filters by pixel colour and by the recorded targets, then removes
// the filters and checks that the camera stops using temporaries.
TEST_F(ForwardRendering, FinalImageFiltersRunInComponentOrderFromATemporaryIntoTheCamerasTarget)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddQuad(renderers, "Quad", 0.25F, 0.25F, 0.5F, 0.5F, NewUnlit(ColorRGBA(1, 0, 0, 1), 2000));
    // The output's red comes from the input's green and the other way round, so (1, 0, 0) becomes
    // (0, 1, 0). The second swizzle exchanges green and blue and makes that (0, 0, 1).
    s_SwapRedGreen = NewSwizzle("grba");
    s_SwapGreenBlue = NewSwizzle("rbga");
    s_FilterCalls.clear();

    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0.5F, 0.5F, 0.5F, 1));
    // Two filtering components after the camera; the later one's filter joins first.
    Behaviour* first = AddFilteringComponent(camera);
    Behaviour* second = AddFilteringComponent(camera);
    // Added in the opposite order to the components, so the check on the first entry tells sorting
    // by component from sorting by time of joining.
    camera.AddImageFilter(ImageFilter{second, &SwapGreenBlue, false, false});
    camera.AddImageFilter(ImageFilter{first, &SwapRedGreen, false, false});
    ASSERT_EQ(2u, camera.GetFinalImageFilters().size());
    EXPECT_EQ(first, camera.GetFinalImageFilters()[0].behaviour);

    // Red becomes green, then blue; the grey background stays grey.
    Render(camera);
    RenderTexture::BindTarget(camera.GetTargetTexture());
    std::vector<UInt8> pixels = Read();
    EXPECT_TRUE(IsRGBA(Pixel(pixels, 2, 2), 128, 128, 128, 255));
    // Blue also proves the order: with green and blue swapped first, red would stay red and then
    // end as green.
    EXPECT_TRUE(IsRGBA(Pixel(pixels, kSize / 2, kSize / 2), 0, 0, 255, 255));
    ASSERT_EQ(2u, s_FilterCalls.size());
    EXPECT_EQ(first, s_FilterCalls[0].behaviour);
    EXPECT_NE(nullptr, s_FilterCalls[0].source);
    EXPECT_NE(camera.GetTargetTexture(), s_FilterCalls[0].source);
    // The targets form a chain: the first filter writes the texture that the second reads, and
    // only the second writes the camera's own target.
    EXPECT_EQ(s_FilterCalls[0].destination, s_FilterCalls[1].source);
    EXPECT_EQ(camera.GetTargetTexture(), s_FilterCalls[1].destination);
    EXPECT_EQ(camera.GetTargetTexture(), camera.GetCurrentTargetTexture());

    // Filters that leave: the camera draws straight into its target again.
    s_FilterCalls.clear();
    // Removal takes an equal filter description, so the behaviour, the function and both flags
    // repeat the values used when adding.
    camera.RemoveImageFilter(ImageFilter{first, &SwapRedGreen, false, false});
    camera.RemoveImageFilter(ImageFilter{second, &SwapGreenBlue, false, false});
    EXPECT_TRUE(camera.GetFinalImageFilters().empty());
    Render(camera);
    RenderTexture::BindTarget(camera.GetTargetTexture());
    pixels = Read();
    EXPECT_TRUE(IsRGBA(Pixel(pixels, kSize / 2, kSize / 2), 255, 0, 0, 255));
    // No call was recorded since the list was cleared, so the removed filters were not run.
    EXPECT_TRUE(s_FilterCalls.empty());
    RenderTexture::BindTarget(nullptr);
    // Leaves no global pointing at materials that belong to this test.
    s_SwapRedGreen = s_SwapGreenBlue = nullptr;
}

namespace ForwardRenderingTestsDetail
{
// An unlit sub-shader of one colour, with the tags given.
std::string ColorSubShader(const char* tags, const char* color)
{
    // The colour is spliced in as the text of four GLSL numbers, such as "1.0, 0.0, 0.0, 1.0", and
    // becomes the argument of vec4.
    const std::string program = std::string(R"("#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
out lowp vec4 fragColor;
void main() { fragColor = vec4()") +
                                color + R"(); }
#endif
")";
    // Returns a sub-shader only. The caller wraps one or more of them in a Shader block, and their
    // order there decides which one counts as the first.
    return std::string("SubShader {\n    Tags { ") + tags + " }\n    Pass {\n        Cull Off\n" +
           "        Program \"vp\" { SubProgram \"gles3\" { " + program + " } }\n" +
           "        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n}\n";
}

int s_PreRenders = 0;
int s_PostRenders = 0;
void CountPreRender(Camera&)
{
    ++s_PreRenders;
}
void CountPostRender(Camera&)
{
    ++s_PostRenders;
}
} // namespace ForwardRenderingTestsDetail

// Draws three quads with different tags through a replacement shader, once with a tag to match and
// once without, then without any replacement, and at last with the replacement set on the camera
// itself.
TEST_F(ForwardRendering, AReplacementShaderDrawsEachMaterialWithTheSubShaderItsTagPicks)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    // These hooks are shared by all cameras and are therefore removed at the end of the test.
    Camera::SetFireOnRenderHooks(&CountPreRender, &CountPostRender);
    // The materials' own shaders: red, tagged "Opaque" or not tagged at all.
    Shader* opaque = LoadShader(
        ("Shader \"Test/TaggedRed\" {\n" + ColorSubShader("\"RenderType\" = \"Opaque\"", "1.0, 0.0, 0.0, 1.0") + "}\n")
            .c_str());
    Shader* untagged =
        LoadShader(("Shader \"Test/PlainRed\" {\n" + ColorSubShader("", "1.0, 0.0, 0.0, 1.0") + "}\n").c_str());
    // Blue for "Opaque", yellow for "Special".
    Shader* replacement = LoadShader(("Shader \"Test/Replacement\" {\n" +
                                      ColorSubShader("\"RenderType\" = \"Opaque\"", "0.0, 0.0, 1.0, 1.0") +
                                      ColorSubShader("\"RenderType\" = \"Special\"", "1.0, 1.0, 0.0, 1.0") + "}\n")
                                         .c_str());
    ASSERT_TRUE(opaque != nullptr && untagged != nullptr && replacement != nullptr);
    Orvex::Material* tagged = Track(Orvex::Material::NewForShader(opaque, 0));
    Orvex::Material* plain = Track(Orvex::Material::NewForShader(untagged, 0));
    // The material's own tag value wins over its shader's.
    Orvex::Material* special = Track(Orvex::Material::NewForShader(opaque, 0));
    // Its shader says "Opaque", so a yellow quad shows that the material's value was used and a
    // blue one that the shader's was.
    special->SetTag("RenderType", "Special");

    TestMeshRenderers renderers;
    // Left edges of quads 0.25 wide, which do not overlap and leave gaps between them.
    const float left[3] = {0.05F, 0.375F, 0.7F};
    const Orvex::Material* materials[3] = {tagged, plain, special};
    for (int i = 0; i < 3; ++i)
    {
        AddQuad(renderers, "Quad", left[i], 0.25F, 0.25F, 0.5F, materials[i]);
    }
    Renderer::ProcessPendingSceneUpdates(false);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 0, 1));
    // Columns inside the three quads: 32 * 0.175 gives 5, the middle is 16, and 32 * 0.825 gives
    // 26.
    const int x[3] = {int(kSize * 0.175F), kSize / 2, int(kSize * 0.825F)};
    struct Case
    {
        const char* what;
        const char* tag;
        // Indexed by quad and then by channel. With the tag, the untagged quad matches no
        // sub-shader and stays black like the background. With an empty tag all three take the
        // first sub-shader, blue.
        int colors[3][3];
    } cases[] = {
        {"the tag picks", "RenderType", {{0, 0, 255}, {0, 0, 0}, {255, 255, 0}}},
        {"without a tag the first sub-shader", "", {{0, 0, 255}, {0, 0, 255}, {0, 0, 255}}},
    };

    // A disabled camera renders standalone; a replacement render sends no render messages.
    camera.SetEnabled(false);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a message sent in one can't be mistaken for one of the next.
        s_PreRenders = s_PostRenders = 0;
        // Needs no cull result from the test, unlike the Render helper, which passes its own to
        // the camera.
        camera.StandaloneRender(0, replacement, CoreString(c.tag));
        EXPECT_EQ(0, s_PreRenders);
        EXPECT_EQ(0, s_PostRenders);
        // The render put back the target bound before it.
        RenderTexture::BindTarget(camera.GetTargetTexture());
        const std::vector<UInt8> pixels = Read();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(IsRGBA(Pixel(pixels, x[i], kSize / 2), c.colors[i][0], c.colors[i][1], c.colors[i][2], 255))
                << "quad " << i;
        }
    }

    // Without one the materials' own shaders draw, and the messages are sent.
    s_PreRenders = s_PostRenders = 0;
    // Same disabled camera and no replacement: one message of each kind shows that it was the
    // replacement that held them back before.
    camera.StandaloneRender(0, nullptr, CoreString());
    EXPECT_EQ(1, s_PreRenders);
    EXPECT_EQ(1, s_PostRenders);
    RenderTexture::BindTarget(camera.GetTargetTexture());
    EXPECT_TRUE(IsRGBA(Pixel(Read(), x[1], kSize / 2), 255, 0, 0, 255));

    // The camera's own replacement shader is used by its ordinary culling.
    camera.SetEnabled(true);
    // From here the replacement belongs to the camera and applies to ordinary renders until it is
    // reset.
    camera.SetReplacementShader(replacement, CoreString("RenderType"));
    Render(camera);
    {
        const std::vector<UInt8> pixels = Read();
        EXPECT_TRUE(IsRGBA(Pixel(pixels, x[0], kSize / 2), 0, 0, 255, 255));
        // The untagged quad is missing here too: black is the clear colour, not a colour of either
        // shader.
        EXPECT_TRUE(IsRGBA(Pixel(pixels, x[1], kSize / 2), 0, 0, 0, 255));
        EXPECT_TRUE(IsRGBA(Pixel(pixels, x[2], kSize / 2), 255, 255, 0, 255));
    }
    camera.ResetReplacementShader();
    Camera::SetFireOnRenderHooks(nullptr, nullptr);
    RenderTexture::BindTarget(nullptr);
}

namespace ForwardRenderingTestsDetail
{
// The base pass shows whether the camera's depth texture holds something nearer than the far
// plane at its pixel (red) or not (black); the shadow caster only writes depth.
std::string DepthProbeShader()
{
    // Builds one program text around a fragment body; both passes share the vertex half, so their
    // quads land on the same pixels.
    auto program = [](const char* fragment) {
        return std::string(R"("#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
uniform highp mat4 glstate_matrix_mvp;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform highp sampler2D _CameraDepthTexture;
out lowp vec4 fragColor;
void main() { )") +
               fragment + R"( }
#endif
")";
    };
    // Wraps that text in a pass and uses it for both programs, with the pass tags that separate
    // the base pass from the shadow caster.
    auto pass = [&](const char* tags, const char* fragment) {
        return std::string("    Pass {\n        Tags { ") + tags + " }\n        Cull Off\n" +
               "        Program \"vp\" { SubProgram \"gles3\" { " + program(fragment) + " } }\n" +
               "        Program \"fp\" { SubProgram \"gles3\" { " + program(fragment) + " } }\n    }\n";
    };
    // Dividing the pixel position by 32.0 gives the texture coordinate of the same pixel in the
    // depth texture. A cleared texel holds the far plane's 1.0 and fails d < 0.999, so it shows
    // black.
    return std::string("Shader \"Test/DepthProbe\" {\nSubShader {\n") +
           pass("", "float d = texture(_CameraDepthTexture, gl_FragCoord.xy / 32.0).r; "
                    "fragColor = vec4(d < 0.999 ? 1.0 : 0.0, 0.0, 0.0, 1.0);") +
           pass("\"LightMode\" = \"ShadowCaster\"", "fragColor = vec4(0.0);") + "}\n}\n";
}

struct DepthCapture
{
    std::vector<int> events;
    std::string bound; // the name of the target bound after the depth texture
};
// The event runner is a plain function, so the capture reaches it through this pointer.
DepthCapture* s_DepthCapture = nullptr;
void CaptureDepthEvents(Camera&, int event)
{
    // Used without a null check: the pointer has to be set before the runner is installed and
    // cleared only after it is removed.
    s_DepthCapture->events.push_back(event);
    if (event != kCameraEventAfterDepthTexture)
        return;
    // Asked at this event because the depth texture is still the bound target then; later steps
    // bind others.
    RenderTexture* target = RenderTexture::GetCurrentTarget();
    s_DepthCapture->bound = target != nullptr ? target->GetName() : "";
}
} // namespace ForwardRenderingTestsDetail

// Renders with and without the depth mode and checks the events, the bound target and, through the
// probe shader, which quads wrote depth.
TEST_F(ForwardRendering, ACameraAskingForADepthTextureDrawsItsOpaqueShadowCastersFirst)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(DepthProbeShader().c_str());
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* opaque = Track(Orvex::Material::NewForShader(shader, 0));
    // The two materials share one shader, so the queue alone decides whether a quad is drawn into
    // the depth texture.
    opaque->SetCustomRenderQueue(2000);
    Orvex::Material* transparent = Track(Orvex::Material::NewForShader(shader, 0));
    transparent->SetCustomRenderQueue(3000);
    TestMeshRenderers renderers;
    AddQuad(renderers, "Left", 0.1F, 0.25F, 0.3F, 0.5F, opaque);
    AddQuad(renderers, "Right", 0.6F, 0.25F, 0.3F, 0.5F, transparent);

    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 1, 1));
    DepthCapture capture;
    s_DepthCapture = &capture;
    SetCameraEventRunner(&CaptureDepthEvents);
    const int y = kSize / 2;

    // Without the mode no depth texture is drawn.
    Render(camera);
    // The probe's colours are not checked in this render, since no depth texture was made for it
    // to sample.
    EXPECT_TRUE(std::find(capture.events.begin(), capture.events.end(), int(kCameraEventBeforeDepthTexture)) ==
                capture.events.end());

    // With it the opaque quad's caster is in the depth texture, the transparent one's is not.
    camera.SetDepthTextureMode(kDepthTextureModeDepth);
    // Drops the first render's events, so the depth events can be expected at the very front.
    capture.events.clear();
    Render(camera);
    SetCameraEventRunner(nullptr);
    // Guards the two accesses by index below.
    ASSERT_GE(capture.events.size(), 2U);
    EXPECT_EQ(int(kCameraEventBeforeDepthTexture), capture.events[0]);
    EXPECT_EQ(int(kCameraEventAfterDepthTexture), capture.events[1]);
    EXPECT_EQ("Camera DepthTexture", capture.bound);
    const std::vector<UInt8> image = Read();
    // Column 8 lies in the left quad, pixels 3.2 to 12.8, and column 24 in the right one, pixels
    // 19.2 to 28.8.
    EXPECT_TRUE(IsRGBA(Pixel(image, int(kSize * 0.25F), y), 255, 0, 0, 255));
    // Black, not the blue background: the transparent quad was drawn, but found nothing nearer
    // than the far plane in the depth texture.
    EXPECT_TRUE(IsRGBA(Pixel(image, int(kSize * 0.75F), y), 0, 0, 0, 255));
    EXPECT_TRUE(IsRGBA(Pixel(image, 1, 1), 0, 0, 255, 255));
    s_DepthCapture = nullptr;
    RenderTexture::BindTarget(nullptr);
}

// Uses two quads of the same red on either side of the opaque border, so a difference in the final
// colours can only come from when the filter ran.
TEST_F(ForwardRendering, AfterOpaqueImageFiltersChangeTheOpaqueImageBeforeTheTransparentObjectsDraw)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddQuad(renderers, "Opaque", 0.1F, 0.25F, 0.3F, 0.5F, NewUnlit(ColorRGBA(1, 0, 0, 1), 2000));
    AddQuad(renderers, "Transparent", 0.6F, 0.25F, 0.3F, 0.5F, NewUnlit(ColorRGBA(1, 0, 0, 1), 3000));
    s_SwapRedGreen = NewSwizzle("grba");
    s_FilterCalls.clear();

    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 1, 1));
    Behaviour* filtering = AddFilteringComponent(camera);
    // The last flag puts the filter among the opaque ones, which the size check below confirms;
    // the final filters elsewhere pass false.
    camera.AddImageFilter(ImageFilter{filtering, &SwapRedGreen, false, true});
    ASSERT_EQ(1u, camera.GetOpaqueImageFilters().size());

    // The opaque red quad turns green; the transparent one, drawn after, stays red; the background
    // (blue) keeps its blue.
    Render(camera);
    RenderTexture::BindTarget(camera.GetTargetTexture());
    const std::vector<UInt8> pixels = Read();
    const int y = kSize / 2;
    EXPECT_TRUE(IsRGBA(Pixel(pixels, int(kSize * 0.25F), y), 0, 255, 0, 255));
    // Had the filter run at the end, this quad would be green like the other one.
    EXPECT_TRUE(IsRGBA(Pixel(pixels, int(kSize * 0.75F), y), 255, 0, 0, 255));
    EXPECT_TRUE(IsRGBA(Pixel(pixels, 1, 1), 0, 0, 255, 255));
    ASSERT_EQ(1u, s_FilterCalls.size());
    EXPECT_EQ(camera.GetTargetTexture(), s_FilterCalls[0].destination);
    // The filter reads a separate texture, as it can't sample the target it is writing, and leaves
    // its result where the transparent objects draw next.
    EXPECT_NE(camera.GetTargetTexture(), s_FilterCalls[0].source);
    camera.RemoveImageFilter(ImageFilter{filtering, &SwapRedGreen, false, true});
    RenderTexture::BindTarget(nullptr);
}

// Renders two faces into a cubemap asset and reads its pixels back, with a third face as the proof
// that unmasked ones are not written.
TEST_F(ForwardRendering, ACubemapAssetGetsTheMaskedFacesReadBackIntoItsPixels)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    // A wall filling the +Z face of a camera five units in front of it.
    AddQuad(renderers, "Wall", -50.0F, -50.0F, 100.0F, 100.0F, NewUnlit(ColorRGBA(1, 0, 0, 1), 2000));
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 1, 1));
    camera.SetOrthographic(false);
    // Keeps the far plane well behind the wall.
    camera.SetFar(100.0F);
    RenderTexture* flat = camera.GetTargetTexture();

    const int size = 16;
    Cubemap* cube =
        Track(static_cast<Cubemap*>(Object::Produce(ClassID(Cubemap), 0, kMemBaseObject, kCreateObjectDefault)));
    cube->InitializeDefaults();
    ASSERT_TRUE(cube->Reinitialize(size, size, kTexFormatARGB32, 0, 6, 1, 0));
    cube->SetIsReadable(true);
    // Faces 4 (+Z, the wall) and 5 (-Z, nothing but the background); the others keep their pixels.
    EXPECT_TRUE(RenderCameraToCubemap(camera, cube, 0b110000));
    struct Case
    {
        int face;
        // The row for face 0 expects zero in every channel, alpha included. A face that had been
        // rendered would have an alpha of 255.
        int r, g, b, a;
    } cases[] = {{4, 255, 0, 0, 255}, {5, 0, 0, 255, 255}, {0, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "face " << c.face);
        std::vector<Color32> pixels(size_t(size) * size);
        ASSERT_TRUE(cube->GetPixels(0, 0, size, size, 0, pixels.data(), c.face));
        // Element 8 * 16 + 8 = 136. The centre is checked, away from the borders of the face.
        const Color32& centre = pixels[size_t(size / 2) * size + size / 2];
        // Put in RGBA order by name, so the check does not depend on how the asset's format orders
        // its bytes.
        const UInt8 rgba[4] = {centre.r, centre.g, centre.b, centre.a};
        EXPECT_TRUE(IsRGBA(rgba, c.r, c.g, c.b, c.a));
    }
    EXPECT_EQ(flat, camera.GetTargetTexture());
    RenderTexture::BindTarget(nullptr);
}

// Covers the path from an ordinary camera render through the billboard hook to the device's
// built-in values.
TEST_F(ForwardRendering, ACamerasSetUpGivesTheBillboardsItsViewAndPosition)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 0, 1));
    // Three different coordinates, one of them negative, so that swapped or sign-flipped
    // components would be noticed.
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(3.0F, 4.0F, -5.0F));
    BuiltinShaderParamValues& values = Device().GetBuiltinParamValues();
    // Cleared first, so that values left by an earlier render can't pass the checks.
    values.GetVector(kShaderVecBillboardCameraParams) = Vector4f(0, 0, 0, 0);
    // The scene is empty; the values come from the camera's set-up and need no billboard to be
    // drawn.
    Render(camera, false);
    const Vector4f params = values.GetVector(kShaderVecBillboardCameraParams);
    EXPECT_EQ(3.0F, params.x);
    EXPECT_EQ(4.0F, params.y);
    EXPECT_EQ(-5.0F, params.z);
    // Without a quality level asking for it, billboards face the camera's plane.
    EXPECT_FALSE(GetShaderPassContext().keywords.IsEnabled(ShaderKeywordIndexFor("BILLBOARD_FACE_CAMERA_POS")));
    RenderTexture::BindTarget(nullptr);
}

// Calls RunReplacementPass by itself on a cull result, with the target set up by hand, so no other
// camera step contributes to the image.
TEST_F(ForwardRendering, AReplacementPassDrawsTheVisibleRenderersWithTheSubShadersTheirTagsPick)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    Shader* opaque = LoadShader(("Shader \"Test/TaggedGreen\" {\n" +
                                 ColorSubShader("\"RenderType\" = \"Opaque\"", "0.0, 1.0, 0.0, 1.0") + "}\n")
                                    .c_str());
    Shader* untagged =
        LoadShader(("Shader \"Test/PlainGreen\" {\n" + ColorSubShader("", "0.0, 1.0, 0.0, 1.0") + "}\n").c_str());
    // It has a single sub-shader and draws white, while the materials' own shaders draw green; a
    // green pixel would mean that the replacement was not used.
    Shader* replacement = LoadShader(
        ("Shader \"Test/Normals\" {\n" + ColorSubShader("\"RenderType\" = \"Opaque\"", "1.0, 1.0, 1.0, 1.0") + "}\n")
            .c_str());
    ASSERT_TRUE(opaque != nullptr && untagged != nullptr && replacement != nullptr);
    TestMeshRenderers renderers;
    AddQuad(renderers, "Left", 0.1F, 0.25F, 0.3F, 0.5F, Track(Orvex::Material::NewForShader(opaque, 0)));
    AddQuad(renderers, "Right", 0.6F, 0.25F, 0.3F, 0.5F, Track(Orvex::Material::NewForShader(untagged, 0)));
    Renderer::ProcessPendingSceneUpdates(false);
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 0, 1));
    CullResults results;
    camera.Cull(results);
    // Both quads must be visible, so the one missing from the image is left out by its tag and not
    // by culling.
    ASSERT_EQ(2U, results.visibleNodes.size());

    // Into the camera's target, cleared to black: the tagged quad in white, the other left out.
    CameraRenderingParams params;
    // The values are the camera's own, so the quads fall on the same pixels as in an ordinary
    // render.
    params.worldToCamera = camera.GetWorldToCameraMatrix();
    params.projection = camera.GetProjectionMatrix();
    params.position = camera.GetPosition();
    // Binds the camera's target and sets its matrices, so it has to come before the clear and the
    // pass.
    SetupCameraRender(camera, GetShaderPassContext(), params, kRenderFlagSetupTarget);
    ClearCameraTarget(camera, false);
    RunReplacementPass(results.visibleNodes.data(), int(results.visibleNodes.size()), *replacement, "RenderType",
                       GetShaderPassContext());
    const std::vector<UInt8> pixels = Read();
    const int y = kSize / 2;
    EXPECT_TRUE(IsRGBA(Pixel(pixels, int(kSize * 0.25F), y), 255, 255, 255, 255));
    // The untagged quad matches no sub-shader, and the pixel keeps the black of the clear.
    EXPECT_TRUE(IsRGBA(Pixel(pixels, int(kSize * 0.75F), y), 0, 0, 0, 255));
    RenderTexture::BindTarget(nullptr);
}

// Checks that a camera that doesn't clear colour passes the target's earlier content through its
// filters, for both clear modes that keep it.
TEST_F(ForwardRendering, ACameraKeepingItsTargetsColourFiltersACopyOfIt)
{
    using namespace ForwardRenderingTestsDetail;
    ForwardCameraRenderSteps steps;
    TestMeshRenderers renderers;
    AddQuad(renderers, "Quad", 0.25F, 0.25F, 0.5F, 0.5F, NewUnlit(ColorRGBA(0, 0, 1, 1), 2000));
    s_SwapRedGreen = NewSwizzle("grba");
    s_FilterCalls.clear();
    TestCameras cameras;
    Camera& camera = NewCamera(cameras, ColorRGBA(0, 0, 0, 1));
    Behaviour* filtering = AddFilteringComponent(camera);
    camera.AddImageFilter(ImageFilter{filtering, &SwapRedGreen, false, false});
    for (int clearFlags : {kCameraClearDepthOnly, kCameraClearNothing})
    {
        SCOPED_TRACE(testing::Message() << "clear flags " << clearFlags);
        // What an earlier camera left in the target: red.
        RenderTexture::BindTarget(camera.GetTargetTexture());
        // The target is bound by hand here, without a camera's set-up, so the viewport is set to
        // cover all of it before the clear.
        Device().SetViewport(RectInt{0, 0, kSize, kSize});
        // Red is neither the camera's background nor the quad's colour, so after the swap a green
        // pixel can only come from the earlier content.
        ClearRenderTarget(kGfxClearAll, ColorRGBA(1, 0, 0, 1), 1.0F, 0, GetShaderPassContext());
        camera.SetClearFlags(clearFlags);
        Render(camera);
        RenderTexture::BindTarget(camera.GetTargetTexture());
        const std::vector<UInt8> pixels = Read();
        // The red around the quad went through the filter (green); the quad stays blue (over a
        // depth buffer the camera cleared: a camera that clears nothing keeps no depth of it).
        EXPECT_TRUE(IsRGBA(Pixel(pixels, 2, 2), 0, 255, 0, 255));
        // The quad's pixel is checked only in the mode where the camera clears depth.
        if (clearFlags == kCameraClearDepthOnly)
        {
            EXPECT_TRUE(IsRGBA(Pixel(pixels, kSize / 2, kSize / 2), 0, 0, 255, 255));
        }
    }
    // Taken out before the component and the camera it was added to go away.
    camera.RemoveImageFilter(ImageFilter{filtering, &SwapRedGreen, false, false});
    RenderTexture::BindTarget(nullptr);
}
