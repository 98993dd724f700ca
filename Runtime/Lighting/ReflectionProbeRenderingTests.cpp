// A realtime reflection probe rendered on the OpenGL ES device (Mesa, headless): three coloured
// quads around it, one face a frame, read back face by face after the eighth frame. Skipped, saying
// why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CubemapFiltering.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace ReflectionProbeRenderingTests
{
// Registered during static initialisation, before the test run begins.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// GLSL for both stages in one literal; the VERTEX and FRAGMENT sections separate them. The uniform
// _Color must carry the same name as the property in the shader below, or the walls' colours would
// not arrive. Alpha is fixed at 1.
#define ORVEX_COLOR_PROGRAM                                              \
    "#version 300 es\n"                                                  \
    "#ifdef VERTEX\n"                                                    \
    "in highp vec4 in_POSITION0;\n"                                      \
    "uniform highp mat4 glstate_matrix_mvp;\n"                           \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n"                                                           \
    "#ifdef FRAGMENT\n"                                                  \
    "precision mediump float;\n"                                         \
    "uniform lowp vec4 _Color;\n"                                        \
    "out lowp vec4 fragColor;\n"                                         \
    "void main() { fragColor = vec4(_Color.rgb, 1.0); }\n"               \
    "#endif\n"

// The probe's cube seen along the sphere's normal.
#define ORVEX_MIRROR_PROGRAM                                                                    \
    "#version 300 es\n"                                                                         \
    "#ifdef VERTEX\n"                                                                           \
    "in highp vec4 in_POSITION0;\n"                                                             \
    "in highp vec3 in_NORMAL0;\n"                                                               \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                  \
    "out highp vec3 normal;\n"                                                                  \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; normal = in_NORMAL0; }\n"   \
    "#endif\n"                                                                                  \
    "#ifdef FRAGMENT\n"                                                                         \
    "precision mediump float;\n"                                                                \
    "uniform lowp samplerCube orvex_SpecCube0;\n"                                               \
    "in highp vec3 normal;\n"                                                                   \
    "out lowp vec4 fragColor;\n"                                                                \
    "void main() { fragColor = vec4(texture(orvex_SpecCube0, normalize(normal)).rgb, 1.0); }\n" \
    "#endif\n"

// Cull Off draws the sphere's triangles whatever their winding. The program looks up the cube by
// the object-space normal, which equals the world direction only because the sphere is never
// rotated.
const char* const kMirrorShader = "Shader \"Test/ProbeMirror\" {\n"
                                  "SubShader {\n"
                                  "  Pass {\n"
                                  "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
                                  "    Cull Off\n"
                                  "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_MIRROR_PROGRAM "\" } }\n"
                                  "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_MIRROR_PROGRAM "\" } }\n"
                                  "  }\n"
                                  "}\n"
                                  "Fallback Off\n"
                                  "}\n";

// Cull Off matters here: the probe looks at the walls from inside, and a quad turned away from it
// would otherwise vanish from its face.
const char* const kColorShader = "Shader \"Test/ProbeColor\" {\n"
                                 "Properties { _Color (\"Colour\", Color) = (1, 1, 1, 1) }\n"
                                 "SubShader {\n"
                                 "  Pass {\n"
                                 "    Cull Off\n"
                                 "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_COLOR_PROGRAM "\" } }\n"
                                 "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_COLOR_PROGRAM "\" } }\n"
                                 "  }\n"
                                 "}\n"
                                 "Fallback Off\n"
                                 "}\n";

class ReflectionProbeRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        // The probe's cube filtering relies on built-in shaders. Each is loaded from the project's
        // source under the instance ID that the built-in resource manager gives for its name, so a
        // lookup by that ID finds it.
        for (const char* name : {"Internal-CubeBlend.shader", "Internal-CubeBlur.shader", "Internal-CubeCopy.shader"})
        {
            const SInt32 id = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), name);
            ASSERT_NE(0, id) << name;
            Shader* shader = Track(LoadPackedShaderSource(ReadProjectShaderSource(name), id));
            ASSERT_TRUE(shader != nullptr && shader->IsSupported()) << name;
        }
        // The manager table is shared by the whole process, so the former entry is kept and put
        // back in TearDown.
        m_PreviousQuality = PeekManagerTable(QualitySettings::kManagerTableSlot);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Quality->InitializeDefaults();
        // Switches realtime probes on for the current quality level, so the tests do not depend on
        // that level's default.
        m_Quality->GetLevelsForWriting()[size_t(m_Quality->GetCurrentIndex())].realtimeReflectionProbes = true;
        SetManagerInTable(QualitySettings::kManagerTableSlot, m_Quality);
    }
    // googletest calls TearDown even after a skipped SetUp, hence the test for a device.
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // Unbinds first, so that no texture is destroyed while it is still the render target.
            RenderTexture::BindTarget(nullptr);
            // The registry outlives this fixture, while m_Probe is a member of it; a record left
            // in the list would dangle in the next test.
            m_Registry.RemoveProbe(m_Probe);
            m_Registry.ReleaseRenderResources();
            // No ReflectionProbe component stands behind this bare record, so no destructor frees
            // the realtime texture and the fixture has to.
            if (Object* texture = Object::IDToPointer(m_Probe.realtimeTexture))
                DestroySingleObject(texture);
            ReleaseCubemapFilterMaterials();
            // The table gets its old entry back before the test's settings are destroyed, so it
            // never points at a deleted object.
            SetManagerInTable(QualitySettings::kManagerTableSlot, m_PreviousQuality);
            DestroySingleObject(m_Quality);
        }
        MaterialDeviceTest::TearDown();
    }

    // Reads mip 0 of one cube face as four bytes per pixel: a face of 16 by 16 gives 1024 bytes.
    // Faces are numbered +X, -X, +Y, -Y, +Z, -Z. It leaves no target bound, so a caller has to
    // bind its own again.
    std::vector<UInt8> ReadFace(RenderTexture& cube, int face)
    {
        const int size = cube.GetWidth();
        std::vector<UInt8> pixels(size_t(size) * size * 4);
        EXPECT_TRUE(RenderTexture::BindTarget(&cube, 0, face));
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
        RenderTexture::BindTarget(nullptr);
        return pixels;
    }

    Object* m_PreviousQuality = nullptr;
    QualitySettings* m_Quality = nullptr;
    // The registry the forward loop reads.
    ReflectionProbes& m_Registry = GetReflectionProbes();
    // A record without a component: the tests fill its fields directly, before they hand it to the
    // registry.
    ReflectionProbeData m_Probe;
};
} // namespace ReflectionProbeRenderingTests

using ReflectionProbeRenderingTests::ReflectionProbeRendering;

TEST_F(ReflectionProbeRendering, ProbeAmongThreeQuadsShowsThemOnItsFacesAfterTheEighthFrameGolden)
{
    using namespace ReflectionProbeRenderingTests;
    // The walls stand 3 units from the probe along +x, +y and +z, and the negative sides stay
    // empty. A face that is swapped, mirrored to the opposite side or never rendered therefore
    // shows up as a wrong colour.
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(kColorShader);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    // The quad is centred on its origin and reaches 2 units each way. A cube face sees 3 units
    // each way at distance 3, so a wall fills the middle two thirds of its face and background
    // remains around it.
    SetQuad(*quad, -2.0F, -2.0F, 4.0F, 4.0F);
    // The quad lies in the xy plane. 0.70710678 is the sine and cosine of 45 degrees, so the first
    // rotation is 90 degrees about y and turns the quad across the x axis; the second is 90
    // degrees about x, for the wall above. The blue wall needs none.
    const struct
    {
        ColorRGBA color;
        Vector3f position;
        Quaternionf rotation;
    } walls[] = {
        {ColorRGBA(1, 0, 0, 1), Vector3f(3, 0, 0), Quaternionf(0.0F, 0.70710678F, 0.0F, 0.70710678F)},
        {ColorRGBA(0, 1, 0, 1), Vector3f(0, 3, 0), Quaternionf(0.70710678F, 0.0F, 0.0F, 0.70710678F)},
        {ColorRGBA(0, 0, 1, 1), Vector3f(0, 0, 3), Quaternionf::identity},
    };
    for (const auto& wall : walls)
    {
        Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), wall.color);
        MeshRenderer& renderer = renderers.Add("Wall", quad, {material->GetInstanceID()});
        Transform& transform = *renderer.GetGameObject().QueryTransform();
        transform.SetPosition(wall.position);
        transform.SetRotation(wall.rotation);
    }
    // Brings the walls' new places into the scene before the probe renders it.
    Renderer::ProcessPendingSceneUpdates(false);

    m_Probe.mode = kReflectionProbeRealtime;
    m_Probe.resolution = 16;
    m_Probe.clearFlags = 2;
    // Black makes a face without a wall read zero in each colour channel, as the table below
    // expects.
    m_Probe.backgroundColor = ColorRGBA(0, 0, 0, 1);
    m_Probe.nearClip = 0.1F;
    m_Probe.farClip = 20.0F;
    m_Registry.AddProbe(m_Probe);
    // With 1 as the second argument the work is spread over frames, as the loop below counts; the
    // other test passes 2 and has its cube after a single call.
    m_Registry.ScheduleRender(m_Probe, 1, 0, false);
    // Each call stands for one frame. The render must report completion on the eighth call and no
    // sooner, that is, two calls after the six that the faces take.
    for (int frame = 1; frame <= 8; ++frame)
        EXPECT_EQ(frame == 8, m_Registry.ProcessRequests()) << frame;

    // The registry creates the texture and leaves only its ID in the record. The check is an
    // ASSERT because the pointer is used below.
    RenderTexture* realtime = PPtr<RenderTexture>::FromInstanceID(m_Probe.realtimeTexture).Dereference();
    ASSERT_NE(nullptr, realtime);
    EXPECT_TRUE(m_Probe.realtimeTextureValid);
    // +X red, +Y green, +Z blue; the other faces see the background. The six faces side by side make
    // the picture.
    const int size = realtime->GetWidth();
    // One row per face in the order of the face index, so the coloured rows are 0, 2 and 4.
    const int expected[6][3] = {{255, 0, 0}, {0, 0, 0}, {0, 255, 0}, {0, 0, 0}, {0, 0, 255}, {0, 0, 0}};
    // One image six faces wide: 96 by 16 pixels, or 6144 bytes, for faces of 16.
    std::vector<UInt8> strip(size_t(size) * 6 * size * 4);
    for (int face = 0; face < 6; ++face)
    {
        const std::vector<UInt8> pixels = ReadFace(*realtime, face);
        // The centre pixel looks straight along the face's axis, well inside the wall. For size 16
        // its byte offset is (8 * 16 + 8) * 4 = 544.
        const UInt8* centre = &pixels[(size_t(size / 2) * size + size_t(size / 2)) * 4];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(expected[face][c], int(centre[c]), 8) << "face " << face << " channel " << c;
        // Copied row by row, because a strip row is six times as long as a face row. Row 1 of face
        // 2 starts at (96 + 32) * 4 = 512.
        for (int y = 0; y < size; ++y)
            std::memcpy(&strip[(size_t(y) * 6 * size + size_t(face) * size) * 4], &pixels[size_t(y) * size * 4],
                        size_t(size) * 4);
    }
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(6 * size, size, 6 * size * 4, kTexFormatRGBA32, strip.data()), png));
    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/realtime-probe-faces.png";
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the comparison reads it. The folder object must live until then too.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/realtime-probe-faces.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}

// After the probe's render a sphere at its place, drawn with the probe's cube along its normals:
// the walls' colours on the sides that face them.
TEST_F(ReflectionProbeRendering, ReflectiveSphereSamplesTheProbeGolden)
{
    using namespace ReflectionProbeRenderingTests;
    // The order carries the test: the probe renders the walls first, and the sphere is added only
    // afterwards, so the cube does not contain the sphere that later reflects it.
    ForwardCameraRenderSteps steps;
    Shader* color = LoadShader(kColorShader);
    Shader* mirror = LoadShader(kMirrorShader);
    ASSERT_TRUE(color != nullptr && color->IsSupported() && mirror != nullptr && mirror->IsSupported());
    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    SetQuad(*quad, -2.0F, -2.0F, 4.0F, 4.0F);
    // Red on the right (+x), blue behind the sphere as the camera sees it (+z).
    const struct
    {
        ColorRGBA color;
        Vector3f position;
        Quaternionf rotation;
    } walls[] = {
        {ColorRGBA(1, 0, 0, 1), Vector3f(3, 0, 0), Quaternionf(0.0F, 0.70710678F, 0.0F, 0.70710678F)},
        {ColorRGBA(0, 0, 1, 1), Vector3f(0, 0, 3), Quaternionf::identity},
    };
    for (const auto& wall : walls)
    {
        Orvex::Material* material = Track(Orvex::Material::NewForShader(color, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), wall.color);
        MeshRenderer& renderer = renderers.Add("Wall", quad, {material->GetInstanceID()});
        renderer.GetGameObject().QueryTransform()->SetPosition(wall.position);
        renderer.GetGameObject().QueryTransform()->SetRotation(wall.rotation);
    }
    Renderer::ProcessPendingSceneUpdates(false);
    m_Probe.mode = kReflectionProbeRealtime;
    m_Probe.resolution = 32;
    m_Probe.clearFlags = 2;
    // Equal channels of 0.2, about 51 of 255, tell the probe's background apart from both walls
    // and from the camera's black.
    m_Probe.backgroundColor = ColorRGBA(0.2F, 0.2F, 0.2F, 1);
    m_Probe.nearClip = 0.1F;
    m_Probe.farClip = 20.0F;
    m_Registry.AddProbe(m_Probe);
    m_Registry.ScheduleRender(m_Probe, 2, 0, false);
    // The return value is not needed here; the flag checked next tells whether the cube can be
    // used.
    m_Registry.ProcessRequests();
    ASSERT_TRUE(m_Probe.realtimeTextureValid);

    // A sphere where the probe stood, seen from -z.
    Mesh* sphere = renderers.NewMesh("Sphere");
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    const int rings = 16, segments = 24;
    // Both loops include their end value: 17 rows of 25 make 425 vertices. The last column repeats
    // the positions of the first, which closes the sphere.
    for (int r = 0; r <= rings; ++r)
    {
        for (int s = 0; s <= segments; ++s)
        {
            // theta runs from the top pole to the bottom one and phi once around the y axis. For r
            // = 8 and s = 0 the normal is (1, 0, 0), facing the red wall.
            const float theta = 3.14159265F * float(r) / float(rings);
            const float phi = 2.0F * 3.14159265F * float(s) / float(segments);
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            // The unit normal scaled to a radius of 0.5, centred on the origin.
            positions.push_back(n * 0.5F);
        }
    }
    std::vector<UInt32> indices;
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            // a is a vertex and b the one below it in the next row. For r = 1 and s = 2 they are
            // 27 and 52, giving the triangles 27, 52, 28 and 28, 52, 53. The loops stop one short
            // of the vertex loops, so the highest index is 424. At the poles one triangle of each
            // pair has no area and draws nothing.
            const UInt32 a = UInt32(r * (segments + 1) + s);
            const UInt32 b = a + UInt32(segments + 1);
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    sphere->SetVertices(positions.data(), UInt32(positions.size()));
    sphere->SetNormals(normals.data(), int(normals.size()));
    sphere->SetTriangles(indices.data(), UInt32(indices.size()), 0);
    Orvex::Material* mirrorMaterial = Track(Orvex::Material::NewForShader(mirror, 0));
    MeshRenderer& ball = renderers.Add("Sphere", sphere, {mirrorMaterial->GetInstanceID()});
    ball.SetReflectionProbeUsage(1);

    const int size = 64;
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera", 0.0F, Track(NewTestRenderTarget(size, size)));
    // The sphere's near side is 1.5 from the camera. The far plane at 1.9 lets its front through
    // but cuts off the blue wall, 5 away, so blue in the picture could only come from the probe's
    // cube.
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0, 0, -2));
    camera.SetNear(0.1F);
    camera.SetFar(1.9F);
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    // Needed a second time, since the sphere joined after the first call and culling would
    // otherwise work without it.
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    // Reads the camera's target while it is still bound, so the unbinding has to come after it.
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
    RenderTexture::BindTarget(nullptr);
    // The sphere's right rim faces the red wall; its left rim sees the probe's grey background.
    const UInt8* right = &pixels[(size_t(size / 2) * size + size_t(size / 2 + 13)) * 4];
    const UInt8* left = &pixels[(size_t(size / 2) * size + size_t(size / 2 - 13)) * 4];
    // Grey has equal red and blue, so a lead of 60 for red needs the wall's colour. On the left,
    // near-equal channels mean no wall, and a value above 30 rules out the camera's black
    // background and an empty cube.
    EXPECT_GT(int(right[0]), int(right[2]) + 60);
    EXPECT_NEAR(int(left[0]), int(left[2]), 10);
    EXPECT_GT(int(left[0]), 30);

    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(size, size, size * 4, kTexFormatRGBA32, pixels.data()), png));
    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/reflective-sphere.png";
    // As in the test above, the temporary stream closes the file before it is compared.
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/reflective-sphere.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}
