// Baked lighting reaching lit draws through the forward loop on the OpenGL ES device (Mesa,
// headless): a sphere between red and blue light probes, its ambient term the probes' blend at its
// centre, and a plane showing its baked lightmap; each compared with its golden picture (`./dev
// golden` renews them). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbes.h"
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

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace LightProbeRenderingTests
{
// Initialised at namespace scope, so the environment is registered before the tests start, as
// googletest requires; nothing reads the pointer afterwards.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// The ambient term of the probes, evaluated with the world normal (first order).
#define ORVEX_PROBE_LIT_PROGRAM                                                                                     \
    "#version 300 es\n"                                                                                             \
    "#ifdef VERTEX\n"                                                                                               \
    "in highp vec4 in_POSITION0;\n"                                                                                 \
    "in highp vec3 in_NORMAL0;\n"                                                                                   \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                      \
    "out highp vec3 normal;\n"                                                                                      \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; normal = in_NORMAL0; }\n"                       \
    "#endif\n"                                                                                                      \
    "#ifdef FRAGMENT\n"                                                                                             \
    "precision highp float;\n"                                                                                      \
    "uniform vec4 orvex_SHAr;\n"                                                                                    \
    "uniform vec4 orvex_SHAg;\n"                                                                                    \
    "uniform vec4 orvex_SHAb;\n"                                                                                    \
    "in highp vec3 normal;\n"                                                                                       \
    "out lowp vec4 fragColor;\n"                                                                                    \
    "void main() {\n"                                                                                               \
    "  vec4 n = vec4(normalize(normal), 1.0);\n"                                                                    \
    "  fragColor = vec4(clamp(vec3(dot(orvex_SHAr, n), dot(orvex_SHAg, n), dot(orvex_SHAb, n)), 0.0, 1.0), 1.0);\n" \
    "}\n"                                                                                                           \
    "#endif\n"

// The baked lightmap at the second texture coordinates, shown as it is.
#define ORVEX_LIGHTMAPPED_PROGRAM                                                         \
    "#version 300 es\n"                                                                   \
    "#ifdef VERTEX\n"                                                                     \
    "in highp vec4 in_POSITION0;\n"                                                       \
    "in highp vec2 in_TEXCOORD1;\n"                                                       \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                            \
    "uniform highp vec4 orvex_LightmapST;\n"                                              \
    "out highp vec2 uv;\n"                                                                \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD1 * " \
    "orvex_LightmapST.xy + orvex_LightmapST.zw; }\n"                                      \
    "#endif\n"                                                                            \
    "#ifdef FRAGMENT\n"                                                                   \
    "precision mediump float;\n"                                                          \
    "uniform sampler2D orvex_Lightmap;\n"                                                 \
    "in highp vec2 uv;\n"                                                                 \
    "out lowp vec4 fragColor;\n"                                                          \
    "void main() { fragColor = vec4(texture(orvex_Lightmap, uv).rgb, 1.0); }\n"           \
    "#endif\n"

// Both programs get the same text, whose VERTEX and FRAGMENT sections hold the two stages. The
// text sits inside a quoted shader string, so it must contain no double quote, and it follows the
// opening quote directly because GLSL ES wants the version line first. Cull Off shows the plane
// whichever way its triangles wind.
const char* const kLightmappedShader =
    "Shader \"Test/Lightmapped\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_LIGHTMAPPED_PROGRAM "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_LIGHTMAPPED_PROGRAM "\" } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// The vertex stage passes the mesh normal on untransformed, so it is a world normal only while the
// renderer is not rotated; the tests build their spheres in place for that. No Cull state is named
// here, so the winding of the mesh matters.
const char* const kProbeLitShader = "Shader \"Test/ProbeLit\" {\n"
                                    "SubShader {\n"
                                    "  Pass {\n"
                                    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
                                    "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_PROBE_LIT_PROGRAM "\" } }\n"
                                    "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_PROBE_LIT_PROGRAM "\" } }\n"
                                    "  }\n"
                                    "}\n"
                                    "Fallback Off\n"
                                    "}\n";

// A sphere of that radius around the centre, in rings and segments.
void SetSphere(Mesh& mesh, const Vector3f& center, float radius)
{
    const int rings = 16;
    const int segments = 24;
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    // Both loops run one step past the count: the last column repeats the first at phi = 2 pi, and
    // each pole is a whole row of coinciding points. That makes 17 * 25 = 425 vertices, and the
    // index loops can use a + 1 and b without wrapping.
    for (int r = 0; r <= rings; ++r)
    {
        const float theta = 3.14159265F * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s)
        {
            const float phi = 2.0F * 3.14159265F * float(s) / float(segments);
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            positions.push_back(center + n * radius);
        }
    }
    std::vector<UInt32> indices;
    for (int r = 0; r < rings; ++r)
    {
        for (int s = 0; s < segments; ++s)
        {
            const UInt32 a = UInt32(r * (segments + 1) + s);
            const UInt32 b = a + UInt32(segments + 1);
            // Two triangles per patch, with a and b on neighbouring rings. At theta = pi / 2, phi
            // = 0 the edges run along (0, -1, 0) and (0, 0, 1), whose cross product (-1, 0, 0)
            // points into the sphere; another index order would turn the faces over. The largest
            // index is 15 * 25 + 23 + 26 = 424, the last vertex.
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    }
    mesh.SetVertices(positions.data(), UInt32(positions.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetTriangles(indices.data(), UInt32(indices.size()), 0);
}

// The matrix that maps position - d to the first three barycentric weights of the tetrahedron
// (a, b, c, d), as four columns of three (the fourth unused).
void SetInnerCellMatrix(ProbeCell& cell, const Vector3f& a, const Vector3f& b, const Vector3f& c, const Vector3f& d)
{
    // The four weights add up to 1, so position - d is the weighted sum of these three edges
    // alone, and inverting them gives the weights of a, b and c. That of d is 1 minus the other
    // three.
    const Vector3f e[3] = {a - d, b - d, c - d};
    // The inverse of the matrix whose columns are e[0], e[1], e[2]: its rows are the cross products
    // of pairs of columns over the determinant.
    const Vector3f rows[3] = {Cross(e[1], e[2]), Cross(e[2], e[0]), Cross(e[0], e[1])};
    // The four corners must not lie in one plane, as the determinant is then zero. Its sign may be
    // either, since the rows are divided by the signed value. The corners of AddRedAndBlueProbes
    // give 64.
    const float determinant = Dot(e[0], rows[0]);
    for (int row = 0; row < 3; ++row)
    {
        // Stored column by column: row 1 of column 2 goes to matrix[7]. Elements 9 to 11 are not
        // written.
        for (int column = 0; column < 3; ++column)
            cell.matrix[column * 3 + row] = rows[row][column] / determinant;
    }
}

class ProbeLitRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp only leaves that function, so it has to be
        // checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        // The culling, the object lighting and the settings manager are shared beyond this test,
        // so the previous ones are kept for TearDown before they are replaced.
        m_PreviousCulling = GetLightCulling();
        m_PreviousLighting = GetForwardObjectLighting();
        SetLightCulling(&GetCameraLightCulling());
        SetForwardObjectLighting(&GetForwardLoopLighting());
        m_PreviousSettings = PeekManagerTable(LightmapSettings::kManagerTableSlot);
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->InitializeDefaults();
        SetManagerInTable(LightmapSettings::kManagerTableSlot, m_Settings);
    }
    void TearDown() override
    {
        // googletest calls TearDown even when SetUp skipped, and without a device there is nothing
        // to put back.
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            SetLightCulling(m_PreviousCulling);
            SetForwardObjectLighting(m_PreviousLighting);
            // The old manager goes back into the table before m_Settings is destroyed, so the
            // table never holds a dead object. The probes go after the settings that refer to
            // them.
            SetManagerInTable(LightmapSettings::kManagerTableSlot, m_PreviousSettings);
            DestroySingleObject(m_Settings);
            if (m_Probes != nullptr)
                DestroySingleObject(m_Probes);
        }
        MaterialDeviceTest::TearDown();
    }

    // Two red probes on the left and two blue ones on the right, in one cell around the view; each
    // is brighter towards its own side.
    void AddRedAndBlueProbes()
    {
        m_Probes =
            static_cast<LightProbes*>(Object::Produce(ClassID(LightProbes), 0, kMemBaseObject, kCreateObjectDefault));
        // The corners average to (0.5, 0.5, 0), where each probe weighs 0.25. Taking the inverse
        // from SetInnerCellMatrix, position - d is (-2, 0, -2) there and the first weight (-2 *
        // -8) / 64 = 0.25.
        const Vector3f corners[4] = {Vector3f(-1.5F, -1.5F, 0.0F), Vector3f(-1.5F, 2.5F, 0.0F),
                                     Vector3f(2.5F, 0.5F, -2.0F), Vector3f(2.5F, 0.5F, 2.0F)};
        for (int i = 0; i < 4; ++i)
        {
            const bool red = i < 2;
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            // Coefficients lie channel after channel, so this points at the first one of red (0)
            // or blue (2). Entry 0 is the constant part and entry 3 varies with x: negative makes
            // a probe brighter to the left, positive to the right.
            float* channel = sh.m_Coefficients + (red ? 0 : 2) * SphericalHarmonicsL2::kCoefficientsPerChannel;
            channel[0] = 0.6F;
            channel[3] = red ? -0.4F : 0.4F;
            m_Probes->GetPositions().push_back(corners[i]);
            // One zero ray per probe keeps the three lists the same length; the spheres drawn here
            // have their centres inside the cell.
            m_Probes->GetHullRays().push_back(Vector3f::zero);
            m_Probes->GetBakedCoefficients().push_back(sh);
        }
        ProbeCell cell;
        // The indices have to follow the order of the corners given to the matrix below, as weight
        // k belongs to probe indices[k].
        for (int i = 0; i < 4; ++i)
            cell.indices[i] = i;
        SetInnerCellMatrix(cell, corners[0], corners[1], corners[2], corners[3]);
        m_Probes->GetCells().push_back(cell);
        m_Settings->SetLightProbes(m_Probes);
    }

    ILightCulling* m_PreviousCulling = nullptr;
    IForwardObjectLighting* m_PreviousLighting = nullptr;
    Object* m_PreviousSettings = nullptr;
    // This and m_Probes are created by the fixture and destroyed in TearDown; the m_Previous
    // pointers are only borrowed. m_Probes stays null in a test that adds no probes.
    LightmapSettings* m_Settings = nullptr;
    LightProbes* m_Probes = nullptr;
};
} // namespace LightProbeRenderingTests

using LightProbeRenderingTests::ProbeLitRendering;

TEST_F(ProbeLitRendering, SphereBetweenRedAndBlueProbesMatchesItsGoldenPicture)
{
    using namespace LightProbeRenderingTests;
    const int size = 64;
    AddRedAndBlueProbes();
    ASSERT_TRUE(m_Settings->HasLightProbeTetrahedra());
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(kProbeLitShader);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    TestMeshRenderers renderers;
    Mesh* sphere = renderers.NewMesh("Sphere");
    // Centred where the four probes weigh the same, so red and blue have equal constant parts, 2 *
    // 0.25 * 0.6 = 0.3 each. The difference between the two sides comes from the x terms alone,
    // -0.2 for red and 0.2 for blue.
    SetSphere(*sphere, Vector3f(0.5F, 0.5F, 0.0F), 0.4F);
    MeshRenderer& renderer = renderers.Add("Sphere", sphere, {material->GetInstanceID()});
    // Usage 1 blends the probes of the cell around the renderer; the test of two renderers uses 2,
    // which takes a single probe by index.
    renderer.SetLightProbeUsage(1);

    TestCameras cameras;
    Camera& camera =
        AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(size, size)), ColorRGBA(0.1F, 0.1F, 0.1F, 1));
    // Comes before the culling so that the renderer just added and its settings are in the scene
    // that is culled.
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    // The walk found the cell and kept it for the next frame.
    EXPECT_EQ(0, renderer.GetLightProbeHint());

    std::vector<UInt8> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
    // Red towards the left, blue towards the right.
    const UInt8* left = &pixels[(size_t(size / 2) * size + size_t(size / 4)) * 4];
    // Samples sit at pixels (16, 32) and (48, 32), both well inside the sphere, which spans about
    // 6 to 58 of the 64 pixels. Its normals lean left at the first and right at the second.
    const UInt8* right = &pixels[(size_t(size / 2) * size + size_t(size * 3 / 4)) * 4];
    EXPECT_GT(int(left[0]), int(left[2]) + 40);
    EXPECT_GT(int(right[2]), int(right[0]) + 40);

    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/light-probe-sphere.png";
    RequestScreenshot(picture, 1);
    // The capture reads the target still bound from the render, so unbinding waits until after it.
    // The writer has to finish as well, or the comparison could open an incomplete file.
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/light-probe-sphere.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}

TEST_F(ProbeLitRendering, LightmappedPlaneMatchesItsGoldenPicture)
{
    using namespace LightProbeRenderingTests;
    const int size = 64;
    ForwardCameraRenderSteps steps;
    // The baked lightmap: a 4 x 4 fixture, warm at the bottom left, cool at the top right.
    std::vector<UInt8> texels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            // The steps stay within a byte for x and y up to 3: texel (0, 0) is (255, 60, 40) and
            // texel (3, 3) is (75, 180, 220).
            const UInt8 texel[4] = {UInt8(255 - x * 60), UInt8(60 + y * 40), UInt8(40 + (x + y) * 30), 255};
            std::memcpy(&texels[size_t(y * 4 + x) * 4], texel, 4);
        }
    }
    dynamic_array<UInt8> png(kMemTempAlloc);
    // The row pitch is 4 texels of 4 bytes, 16. PNG is lossless, so the colours reach the texture
    // unchanged.
    ASSERT_TRUE(EncodeImageToPNG(RasterView(4, 4, 16, kTexFormatRGBA32, texels.data()), png));
    Texture2D* lightmap = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
    ASSERT_TRUE(lightmap->LoadImage(png.data(), png.size(), 0, false));
    // Without filtering each texel is a flat block of about 12.8 pixels, so a sample near a corner
    // reads one exact texel instead of a mix.
    lightmap->SetFilterMode(kTexFilterNearest);
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap);
    m_Settings->SetLightmaps(&data, 1);
    // Makes sure that index 0, which the renderer is given below, leads to this texture before
    // anything is drawn.
    ASSERT_EQ(UInt32(lightmap->GetTextureID()), m_Settings->GetLightmapTextureIDs(0).lightmap);

    Shader* shader = LoadShader(kLightmappedShader);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    TestMeshRenderers renderers;
    Mesh* plane = renderers.NewMesh("Plane");
    SetQuad(*plane, 0.1F, 0.1F, 0.8F, 0.8F);
    // The second set covers the whole lightmap, which the shader reads as in_TEXCOORD1; the
    // corners run round from (0, 0).
    const Vector2f uv1[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    plane->SetUVs(1, uv1, 4);
    MeshRenderer& renderer = renderers.Add("Plane", plane, {material->GetInstanceID()});
    renderer.SetLightmapIndex(0);

    TestCameras cameras;
    Camera& camera =
        AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(size, size)), ColorRGBA(0.1F, 0.1F, 0.1F, 1));
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
    // The lightmap's corners: warm at the plane's lower left, cool at its upper right.
    const UInt8* lowerLeft = &pixels[(size_t(9) * size + 9) * 4];
    const UInt8* upperRight = &pixels[(size_t(size - 10) * size + size_t(size - 10)) * 4];
    // The plane covers 0.1 to 0.9 of the view. Pixel 9 lies at 9.5 / 64 = 0.148, which is 0.06
    // across the plane and so in texel 0; pixel 54 is 0.94 across, in texel 3. Red then leads blue
    // by about 215 at the lower left, and blue leads red by about 145 at the upper right.
    EXPECT_GT(int(lowerLeft[0]), int(lowerLeft[2]) + 100);
    EXPECT_GT(int(upperRight[2]), int(upperRight[0]) + 100);

    TestTemporaryFolder folder;
    const std::string picture = folder.Path() + "/lightmapped-plane.png";
    RequestScreenshot(picture, 1);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/lightmapped-plane.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}

// Two renderers of one material, each lit by its own probe (by index), draw with their own probes:
// their lights are alike, but their ambient terms differ, so they do not share a draw's state.
TEST_F(ProbeLitRendering, RenderersOfOneMaterialKeepTheirOwnProbes)
{
    using namespace LightProbeRenderingTests;
    const int size = 64;
    AddRedAndBlueProbes();
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(kProbeLitShader);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    TestMeshRenderers renderers;
    for (int i = 0; i < 2; ++i)
    {
        Mesh* sphere = renderers.NewMesh(i == 0 ? "Red" : "Blue");
        // The spheres span 0.05 to 0.45 and 0.55 to 0.95 across, so they do not overlap and each
        // sample belongs to one renderer.
        SetSphere(*sphere, Vector3f(i == 0 ? 0.25F : 0.75F, 0.5F, 0.0F), 0.2F);
        MeshRenderer& renderer = renderers.Add(i == 0 ? "Red" : "Blue", sphere, {material->GetInstanceID()});
        renderer.SetLightProbeUsage(2);
        // With usage 2 the hint is the index of a probe, not of a cell: 0 is a red one, 2 a blue
        // one.
        renderer.SetLightProbeHint(i == 0 ? 0 : 2);
    }
    TestCameras cameras;
    Camera& camera =
        AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(size, size)), ColorRGBA(0.1F, 0.1F, 0.1F, 1));
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
    const UInt8* left = &pixels[(size_t(size / 2) * size + size_t(size / 4)) * 4];
    const UInt8* right = &pixels[(size_t(size / 2) * size + size_t(size * 3 / 4)) * 4];
    // Both samples lie near the middle of a sphere, where the normal has almost no x part, so the
    // constant term decides the colour. The red probe has no blue coefficient and the blue one no
    // red, so drawing both spheres with one probe's state would fail one of the two checks.
    EXPECT_GT(int(left[0]), int(left[2]) + 40);
    EXPECT_GT(int(right[2]), int(right[0]) + 40);
    RenderTexture::BindTarget(nullptr);
}
