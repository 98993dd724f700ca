// The GI fixture scene lit by one directional light, solved by the runtime manager from albedo its
// renderers' meta passes rendered, and drawn on the OpenGL ES device (Mesa, headless): the floor
// (left) and the red wall (right) lit directly and by their blocks of the realtime lightmap atlas,
// and two spheres lit by the realtime light probes near the wall and far from it; compared with the
// golden picture (`./dev golden` renews it). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GI/Enlighten/GIDebugDrawing.h"
#include "Runtime/GI/Enlighten/GIInputs.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/Enlighten/GIMetaPassRendering.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/ForwardObjectLighting.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Skybox.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace GIRenderingTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// Guids differ in A alone, so the surfaces, their inputs and the probe set need different values
// to stay apart.
Geo::GeoGuid Guid(UInt32 value)
{
    Geo::GeoGuid guid;
    guid.A = value;
    guid.B = 0xf1c;
    return guid;
}

class GIRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        // When the base class skips or fails, no manager or settings object is made. TearDown
        // still runs then, which is why it asks for the device before it undoes anything.
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        // The tables are process-wide. What they held is remembered so that TearDown can put it
        // back for later tests.
        m_PreviousSettings = PeekManagerTable(LightmapSettings::kManagerTableSlot);
        m_PreviousRender = PeekManagerTable(RenderSettings::kManagerTableSlot);
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->InitializeDefaults();
        SetManagerInTable(LightmapSettings::kManagerTableSlot, m_Settings);
        m_Render = static_cast<RenderSettings*>(
            Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Render->InitializeDefaults();
        // Flat grey ambient is the fixture's starting point; a test that wants the scene lit by
        // its light alone sets the intensity to 0.
        m_Render->SetAmbientMode(kAmbientFlat);
        m_Render->SetAmbientColors(ColorRGBA(0.5F, 0.5F, 0.5F, 1), ColorRGBA(0.5F, 0.5F, 0.5F, 1),
                                   ColorRGBA(0.5F, 0.5F, 0.5F, 1));
        m_Render->SetAmbientIntensity(1.0F);
        SetManagerInTable(RenderSettings::kManagerTableSlot, m_Render);
    }
    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            // The manager goes first, while the settings it was updated from are still installed.
            // It is null when a test deleted it itself.
            if (m_Manager != nullptr)
                ORVEX_DELETE(m_Manager, kMemGI);
            // The albedo callback is a global setting, so it is cleared rather than left for the
            // next test's manager.
            SetGIAlbedoRenderFunction(nullptr);
            RenderTexture::BindTarget(nullptr);
            // The previous managers return to the table before the test's own are destroyed, so
            // the table never points at a destroyed object.
            SetManagerInTable(LightmapSettings::kManagerTableSlot, m_PreviousSettings);
            SetManagerInTable(RenderSettings::kManagerTableSlot, m_PreviousRender);
            DestroySingleObject(m_Settings);
            DestroySingleObject(m_Render);
            for (Enlighten::PrecomputedSystem& system : m_Systems)
                system.Release();
            DeleteFileOrDirectory("mem:/gi_rendering");
        }
        // The base class goes last, after everything above has let go of its device objects.
        MaterialDeviceTest::TearDown();
    }

    Object* m_PreviousSettings = nullptr;
    Object* m_PreviousRender = nullptr;
    LightmapSettings* m_Settings = nullptr;
    RenderSettings* m_Render = nullptr;
    EnlightenRuntimeManager* m_Manager = nullptr;
    // Filled by PrecomputeSystems in the test, element 0 for the floor and 1 for the wall, and
    // released in TearDown. The runtime manager doesn't use these objects; it loads the files
    // written from them.
    Enlighten::PrecomputedSystem m_Systems[2];
};
} // namespace GIRenderingTestsDetail
using GIRenderingTestsDetail::GIRendering;

namespace GIRenderingTestsDetail
{
// Lit directly by the main directional light and indirectly by the realtime lightmap (RGBM decoded
// with the lightmap's decode values), the surface's colour over both; its meta pass is the
// project's.
#define ORVEX_GI_LIT_PROGRAM                                                                           \
    "#version 300 es\n"                                                                                \
    "#ifdef VERTEX\n"                                                                                  \
    "in highp vec4 in_POSITION0;\n"                                                                    \
    "in highp vec3 in_NORMAL0;\n"                                                                      \
    "in highp vec2 in_TEXCOORD1;\n"                                                                    \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                         \
    "uniform highp vec4 orvex_DynamicLightmapST;\n"                                                    \
    "out highp vec2 uv;\n"                                                                             \
    "out highp vec3 normal;\n"                                                                         \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; normal = in_NORMAL0;\n"            \
    "  uv = in_TEXCOORD1 * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw; }\n"               \
    "#endif\n"                                                                                         \
    "#ifdef FRAGMENT\n"                                                                                \
    "precision highp float;\n"                                                                         \
    "uniform sampler2D orvex_DynamicLightmap;\n"                                                       \
    "uniform vec4 orvex_DynamicLightmap_HDR;\n"                                                        \
    "uniform lowp vec4 _Color;\n"                                                                      \
    "uniform highp vec4 _WorldSpaceLightPos0;\n"                                                       \
    "uniform lowp vec4 _LightColor0;\n"                                                                \
    "in highp vec2 uv;\n"                                                                              \
    "in highp vec3 normal;\n"                                                                          \
    "out lowp vec4 fragColor;\n"                                                                       \
    "void main() { vec4 c = texture(orvex_DynamicLightmap, uv);\n"                                     \
    "  vec3 indirect = pow(orvex_DynamicLightmap_HDR.x * c.a, orvex_DynamicLightmap_HDR.y) * c.rgb;\n" \
    "  float lambert = max(0.0, dot(normalize(normal), normalize(_WorldSpaceLightPos0.xyz)));\n"       \
    "  fragColor = vec4(_Color.rgb * (_LightColor0.rgb * lambert + indirect), 1.0); }\n"               \
    "#endif\n"

// The ambient term of the light probes, evaluated with the world normal (first order).
#define ORVEX_GI_PROBE_LIT_PROGRAM                                                                                  \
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

// The same source is given to both stages; its VERTEX and FRAGMENT blocks select the part each one
// compiles.
const char* const kProbeLitShader =
    "Shader \"Test/GIProbeLit\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_GI_PROBE_LIT_PROGRAM "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_GI_PROBE_LIT_PROGRAM "\" } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

// The project's meta-pass surface with a forward pass that shows its GI lighting before it.
std::string GILitShaderSource(const std::string& metaDiffuse)
{
    std::string source = metaDiffuse;
    // The new pass goes in front of the first existing one, so the meta pass moves from index 0 to
    // 1. The source must contain this exact text with its indentation: without a match, insert
    // gets npos and throws.
    const size_t pass = source.find("    Pass {");
    source.insert(pass, "    Pass {\n"
                        "        Tags { \"LightMode\" = \"ForwardBase\" }\n"
                        "        Cull Off\n"
                        "        Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_GI_LIT_PROGRAM "\" } }\n"
                        "        Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_GI_LIT_PROGRAM "\" } }\n"
                        "    }\n");
    const size_t name = source.find("Shader \"GI/Meta Diffuse\"");
    // The replaced text, quotes included, is 24 characters long. The new name keeps this shader
    // apart from the project's own; a source without that name passes through unrenamed.
    if (name != std::string::npos)
        source.replace(name, 24, "Shader \"Test/GILit\"");
    return source;
}

// A sphere of that radius around the centre, in rings and segments.
void SetSphere(Mesh& mesh, const Vector3f& center, float radius)
{
    // Gives 13 rows of 17 vertices, 221 in all. The last vertex of each row repeats the position
    // of the first, closing the sphere without wrapping indices.
    const int rings = 12, segments = 16;
    std::vector<Vector3f> positions, normals;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            // Theta runs from the +Y pole at 0 to the -Y pole at pi, and phi once round the Y
            // axis. The resulting direction has unit length, so it serves as the normal as well as
            // the offset from the centre.
            const float theta = 3.14159265F * float(r) / float(rings);
            const float phi = 2.0F * 3.14159265F * float(s) / float(segments);
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            normals.push_back(n);
            positions.push_back(center + n * radius);
        }
    std::vector<UInt32> indices;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            // One row is segments + 1 = 17 vertices. For r = 1 and s = 2, a is 19 and b is 36,
            // giving triangles 19, 36, 20 and 20, 36, 37. In the first and last rings one triangle
            // of each pair collapses at the pole and covers no pixels.
            const UInt32 a = UInt32(r * (segments + 1) + s), b = a + UInt32(segments + 1);
            indices.insert(indices.end(), {a, b, a + 1, a + 1, b, b + 1});
        }
    mesh.SetVertices(positions.data(), UInt32(positions.size()));
    mesh.SetNormals(normals.data(), int(normals.size()));
    mesh.SetTriangles(indices.data(), UInt32(indices.size()), 0);
}
} // namespace GIRenderingTestsDetail

TEST_F(GIRendering, RealtimeLightmapsOfTheSolvedSceneMatchTheGoldenPicture)
{
    using namespace GIRenderingTestsDetail;
    // The pool is global: it is made here if absent, and taken down at the end only in that case,
    // so a pool made by someone else survives the test.
    const bool ownPool = GetTempBufferPool() == nullptr;
    if (ownPool)
        CreateTempBufferPool();
    // The runtime's start installed the lighting's light culling and forward lighting.
    ASSERT_NE(nullptr, GetLightCulling());
    ASSERT_NE(nullptr, GetForwardObjectLighting());
    // Lit by its light alone: no sky.
    m_Render->SetAmbientIntensity(0.0F);

    const std::string folder = "mem:/gi_rendering/GI/Level";
    // Each surface is an origin, two edges and a texel count along each edge. The floor has 4
    // texels along z and 8 along x, the wall 4 up and 4 along z, so a texel covers one unit on
    // both. The edges' cross products point along +y for the floor and +x for the wall, matching
    // the quads' normals below.
    Enlighten::PrecomputeSurface surfaces[2] = {
        {Guid(1), Guid(11), {0, 0, 0}, {0, 0, 4}, {8, 0, 0}, 4, 8},
        {Guid(2), Guid(12), {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, 4, 4},
    };
    ASSERT_TRUE(Enlighten::PrecomputeSystems(surfaces, 2, m_Systems));
    Shader* lit = LoadShader(GILitShaderSource(ReadProjectShaderSource("GI-MetaDiffuse.shader")));
    ASSERT_TRUE(lit != nullptr && lit->IsSupported());
    const int color = FastPropertyName::AssignID("_Color");
    Orvex::Material* white = Track(Orvex::Material::NewForShader(lit, 0));
    white->SetColor(color, ColorRGBA(0.8F, 0.8F, 0.8F, 1));
    Orvex::Material* red = Track(Orvex::Material::NewForShader(lit, 0));
    // Red outweighs green and blue eight to one on the wall, while the floor is neutral. A red
    // tint on the floor must therefore come from the wall's bounce.
    red->SetColor(color, ColorRGBA(0.8F, 0.1F, 0.1F, 1));

    // The floor's block: texels 0-3 across, 0-7 up of the 16 x 16 atlas; the wall's: 8-11, 0-3. The
    // second coordinates are the atlas's; each renderer's area in its system undoes its block.
    TestMeshRenderers renderers;
    // Position and size place the quad in the picture, apart from its place in the solved scene.
    // The uv corners are block texels over 16: the wall's 8-12 across become 0.5-0.75. Its
    // inSystem value maps them back to the whole system, 0.5 * 4 - 2 = 0 and 0.75 * 4 - 2 = 1.
    const struct
    {
        const char* name;
        float x, y, width, height;
        Vector3f normal;
        Vector2f uv0, uv1;
        Vector4f inSystem;
        Orvex::Material* material;
    } quads[2] = {{"Floor", 0.05F, 0.05F, 0.4F, 0.6F, Vector3f(0, 1, 0), Vector2f(0, 0), Vector2f(0.25F, 0.5F),
                   Vector4f(4, 2, 0, 0), white},
                  {"Wall", 0.55F, 0.25F, 0.4F, 0.4F, Vector3f(1, 0, 0), Vector2f(0.5F, 0), Vector2f(0.75F, 0.25F),
                   Vector4f(4, 4, -2, 0), red}};
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash.bytes[0] = 0xa7;
    mapping.GetSystemAtlases().push_back(atlas);
    for (int i = 0; i < 2; ++i)
    {
        Mesh* mesh = renderers.NewMesh(quads[i].name);
        SetQuad(*mesh, quads[i].x, quads[i].y, quads[i].width, quads[i].height);
        const Vector2f a = quads[i].uv0, b = quads[i].uv1;
        // The corners run round the quad from a, changing x first, in step with the order of the
        // quad's vertices.
        const Vector2f uv[4] = {a, Vector2f(b.x, a.y), b, Vector2f(a.x, b.y)};
        mesh->SetUVs(1, uv, 4);
        const Vector3f normals[4] = {quads[i].normal, quads[i].normal, quads[i].normal, quads[i].normal};
        mesh->SetNormals(normals, 4);
        MeshRenderer& renderer = renderers.Add(quads[i].name, mesh, {quads[i].material->GetInstanceID()});
        // Index 0 is the one atlas pushed above, whose textures the renderer samples.
        renderer.SetLightmapIndexDynamic(0);

        EnlightenSystemInformation system;
        // Texel offsets in the atlas, which must agree with the uv corners: the wall's 0.5 * 16 =
        // 8. The blocks share the bottom row, so y keeps its default.
        system.atlasOffsetX = i == 0 ? 0 : 8;
        system.rendererIndex = UInt32(i);
        system.rendererSize = 1;
        system.inputSystemHash = GuidToHash(m_Systems[i].core->guid);
        system.radiositySystemHash = system.inputSystemHash;
        // The radiosity hash differs from the input hash in its last byte, 0xe0 or 0xe1. Code that
        // confuses the two hashes then finds no data instead of passing by luck.
        system.radiositySystemHash.bytes[15] = UInt8(0xe0 + i);
        mapping.GetSystems().push_back(system);
        EnlightenRendererInformation information;
        information.renderer.SetInstanceID(renderer.GetInstanceID());
        information.dynamicLightmapSTInSystem = quads[i].inSystem;
        // Links the renderer to its system by index, while rendererIndex and rendererSize above
        // link the system to its run of renderers. Both directions rely on the two lists being
        // filled in the same order.
        information.systemId = i;
        mapping.GetRenderers().push_back(information);
        ASSERT_TRUE(WriteGISystemFiles(folder, system.radiositySystemHash, m_Systems[i]));
    }
    // Renderers were pushed straight into the list, so the lookup by renderer has to be rebuilt
    // before the manager uses the mapping.
    mapping.RebuildRendererIndex();

    // Two realtime probes, beside the wall and at the floor's far end, each shown by a sphere.
    LightProbes* probes =
        static_cast<LightProbes*>(Object::Produce(ClassID(LightProbes), 0, kMemBaseObject, kCreateObjectDefault));
    Track(probes);
    // In the solved scene's units: the wall stands at x = 0, so the first probe is half a unit
    // from it and the second seven. The fourth value pads each row and isn't copied into the probe
    // list.
    const float positions[2][4] = {{0.5F, 1, 2, 0}, {7, 1, 2, 0}};
    ProbeSetRange range;
    range.hash.bytes[0] = 0x5e;
    range.count = 2;
    probes->GetProbeSets().push_back(range);
    for (const float* position : positions)
        probes->GetPositions().push_back(Vector3f(position[0], position[1], position[2]));
    m_Settings->SetLightProbes(probes);
    Enlighten::RadProbeSetCore* probeCore = Enlighten::PrecomputeProbeSet(Guid(30), positions, 2, m_Systems, 2);
    ASSERT_NE(nullptr, probeCore);
    ASSERT_TRUE(WriteGIProbeSetFiles(folder, range.hash, *probeCore, positions, 2));
    // The probe core was needed to write the files and is freed at once; the manager loads its own
    // copy from the folder.
    Enlighten::DeleteBlock(probeCore);
    Shader* probeLit = LoadShader(kProbeLitShader);
    ASSERT_TRUE(probeLit != nullptr && probeLit->IsSupported());
    Orvex::Material* probeMaterial = Track(Orvex::Material::NewForShader(probeLit, 0));
    for (int i = 0; i < 2; ++i)
    {
        Mesh* sphere = renderers.NewMesh(i == 0 ? "Near" : "Far");
        // The spheres sit in the top strip of the picture: y 0.84 with radius 0.12 spans 0.72 to
        // 0.96, clear of both quads, which end at 0.65. Their place on screen is unrelated to the
        // probes' positions in the solved scene.
        SetSphere(*sphere, Vector3f(i == 0 ? 0.25F : 0.75F, 0.84F, 0.0F), 0.12F);
        MeshRenderer& renderer = renderers.Add(i == 0 ? "Near" : "Far", sphere, {probeMaterial->GetInstanceID()});
        renderer.SetLightProbeUsage(2);
        renderer.SetLightProbeHint(i);
    }

    // The light shines down at 45 degrees toward -x: onto the floor and the face of the wall.
    Orvex::GameObject& sun = renderers.AddEmpty("Sun");
    // Rotating +z by this gives x = 2 * 0.7071 * -0.5 and y = -2 * 0.7071 * 0.5, the direction
    // (-0.707, -0.707, 0). Floor and wall thus get the same cosine of 0.707.
    sun.QueryTransform()->SetRotation(Quaternionf(0.5F, -0.5F, 0.0F, 0.70710678F));
    Light* light = AddTestComponent<Light>(sun);
    light->SetType(kLightDirectional);
    light->SetIntensity(1.0F);
    light->PostLoad(kPostLoadCreatedFromCode);

    // Set before the manager's first update so that the systems' albedo is drawn by the renderers'
    // meta passes from the start.
    SetGIAlbedoRenderFunction(&RenderSystemAlbedoWithMetaPass);
    m_Manager = ORVEX_NEW(EnlightenRuntimeManager, kMemGI)();
    m_Manager->SetProcessorCountForTests(2);
    // Loads what the mapping describes from the folder, so the files, the renderer index and the
    // probes must all be in place by now.
    m_Manager->UpdateFromLightmapSettings(folder.c_str());
    // The solve is spread over update frames, and light needs repeated solves to bounce; the
    // checks below read the state after 16.
    for (int frame = 0; frame < 16; ++frame)
        m_Manager->Update();
    // These fail early if the light was not collected, no lightmap was bound or the near probe
    // stayed dark, rather than leaving just a mismatched picture.
    ASSERT_EQ(1u, m_Manager->GetLightCount());
    ASSERT_NE(0u, m_Settings->GetDynamicLightmapTextureIDs(0).lightmap);
    ASSERT_GT(m_Manager->GetProbeOutput()[0].values[0], 0.0F);

    const int size = 64;
    ForwardCameraRenderSteps steps;
    TestCameras cameras;
    Camera& camera = AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(size, size)), ColorRGBA(0, 0, 0, 1));
    // Renderers and transforms made above reach the scene here; culling comes after it so that it
    // sees them.
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(Device().CaptureScreenshot(0, 0, size, size, pixels.data()));
    // Row 0 is the bottom of the picture. The camera shows the unit square on 64 pixels, so a unit
    // position times 64 gives the pixel.
    auto at = [&](int x, int y) { return &pixels[(size_t(y) * size + x) * 4]; };
    // The floor beside the wall (its bottom rows) takes more red from the wall's bounce than its
    // far end; the light reaches both. The probe beside the wall is redder than the far one.
    const UInt8* near = at(12, 6);
    // On screen the floor's height stands for its 8 units away from the wall. Row 6 lies about 0.7
    // units from it and row 38 about 7.4.
    const UInt8* far = at(12, 38);
    // The floor's albedo is neutral, so red minus green leaves the tint of the bounced light. The
    // margin of 3 keeps rounding from passing as a difference.
    EXPECT_GT(int(near[0]) - int(near[1]), int(far[0]) - int(far[1]) + 3);
    EXPECT_GT(int(far[1]), 20);
    // The sphere centres fall at (0.25 * 64, 0.84 * 64), about (16, 54), and at (48, 54).
    const UInt8* nearProbe = at(16, 54);
    const UInt8* farProbe = at(48, 54);
    EXPECT_GT(int(nearProbe[0]) - int(nearProbe[1]), int(farProbe[0]) - int(farProbe[1]));

    TestTemporaryFolder temporary;
    const std::string picture = temporary.Path() + "/gi-realtime-lightmaps.png";
    RequestScreenshot(picture, 1);
    CaptureScreenshotIfRequested();
    // The picture is written in the background; comparing before the writer ends could read a
    // missing or partial file.
    WaitForScreenshotWriter();
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/GI/Golden/gi-realtime-lightmaps.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));

    ORVEX_DELETE(m_Manager, kMemGI);
    // Cleared so that TearDown does not delete the manager a second time. It was deleted before
    // the probes and the pool were taken away.
    m_Manager = nullptr;
    m_Settings->SetLightProbes(nullptr);
    if (ownPool)
    {
        GetTempBufferPool()->ReleaseAll();
        DestroyTempBufferPool();
    }
}

namespace GIRenderingTestsDetail
{
// The project's meta-pass surface with a colour and an emission colour.
class GIMetaRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (GetTempBufferPool() == nullptr)
        {
            CreateTempBufferPool();
            // Remembers that the pool is this fixture's to destroy. It stays false when SetUp
            // returned early, so TearDown then leaves the pool alone.
            m_OwnPool = true;
        }
        m_Shader = LoadShader(ReadProjectShaderSource("GI-MetaDiffuse.shader"));
        ASSERT_TRUE(m_Shader != nullptr && m_Shader->IsSupported());
    }
    void TearDown() override
    {
        // Pooled buffers belong to the device, so they are released while it still exists.
        if (m_OwnPool)
        {
            GetTempBufferPool()->ReleaseAll();
            DestroyTempBufferPool();
        }
        RenderTexture::BindTarget(nullptr);
        // The skybox's meshes live in this test's device: the next test makes them again.
        if (m_Device != nullptr)
            Skybox::ReleaseBuffers();
        MaterialDeviceTest::TearDown();
    }

    // The colours feed the meta pass's albedo and emission, and the flags decide whether emission
    // is drawn at all. The material is tracked, so the caller doesn't destroy it.
    Orvex::Material* NewSurface(const ColorRGBA& color, const ColorRGBA& emission, UInt32 lightmapFlags)
    {
        Orvex::Material* material = Track(Orvex::Material::NewForShader(m_Shader, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), color);
        material->SetColor(FastPropertyName::AssignID("_EmissionColor"), emission);
        material->SetLightmapFlags(lightmapFlags);
        return material;
    }
    // A unit quad whose second texture coordinates cover the whole layout.
    MeshRenderer& AddQuad(const char* name, Orvex::Material* material)
    {
        Mesh* mesh = m_Renderers.NewMesh(name);
        SetQuad(*mesh, 0, 0, 1, 1);
        const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        mesh->SetUVs(1, uv, 4);
        // A null material becomes instance ID 0, leaving the renderer with an empty material slot.
        return m_Renderers.Add(name, mesh, {material != nullptr ? material->GetInstanceID() : 0});
    }

    Shader* m_Shader = nullptr;
    bool m_OwnPool = false;
    TestMeshRenderers m_Renderers;
};

// Texels are 4 bytes each, row after row with no padding. Coordinates are not checked, so x and y
// must lie inside the image.
const UInt8* TexelAt(const std::vector<UInt8>& image, int width, int x, int y)
{
    return &image[(size_t(y) * width + x) * 4];
}
} // namespace GIRenderingTestsDetail
using GIRenderingTestsDetail::GIMetaRendering;
using GIRenderingTestsDetail::TexelAt;

TEST_F(GIMetaRendering, RendersTheRenderersAlbedoAtTwiceTheSizeThenDilatesAndHalvesIt)
{
    Orvex::Material* red = NewSurface(ColorRGBA(1, 0, 0, 1), ColorRGBA(0, 0, 0, 1), 0);
    MeshRenderer& renderer = AddQuad("Red", red);
    // The renderer fills the left half of the layout.
    const AlbedoRendererRecord record = {renderer.GetInstanceID(), Vector4f(0.5F, 1, 0, 0), Vector4f(1, 1, 0, 0)};
    const int width = 4, height = 2;
    // The buffer starts as 0xcd, so the zeros expected below prove that empty texels are written
    // and not just skipped.
    std::vector<UInt8> albedo(size_t(width) * height * 4, 0xcd);
    ASSERT_TRUE(RenderAlbedo(2 * width, 2 * height, &record, 1, albedo.data(), 1, 1, kGIMetaAlbedo, 1, nullptr));
    for (int y = 0; y < height; ++y)
    {
        // Covered: the colour held to the pass's maximum of 0.97, fully covered.
        for (int x = 0; x < 2; ++x)
        {
            // 0.97 * 255 = 247.35, hence 247 with one step of rounding either way.
            const UInt8* texel = TexelAt(albedo, width, x, y);
            EXPECT_NEAR(247, int(texel[0]), 1) << x << "," << y;
            EXPECT_EQ(0, int(texel[1]));
            EXPECT_EQ(255, int(texel[3]));
        }
        // One dilated column at twice the size is half of the next texel; the last stays empty.
        EXPECT_NEAR(123, int(TexelAt(albedo, width, 2, y)[0]), 1);
        EXPECT_NEAR(127, int(TexelAt(albedo, width, 2, y)[3]), 1);
        EXPECT_EQ(0, int(TexelAt(albedo, width, 3, y)[3]));
    }

    // Without post-processing the read-back comes as it is, at the size rendered.
    std::vector<UInt8> raw(size_t(width) * height * 4);
    // Here the target is the output size, and texel 2 stays empty because no dilation runs.
    ASSERT_TRUE(RenderAlbedo(width, height, &record, 1, raw.data(), 1, 1, kGIMetaAlbedo, 0, nullptr));
    EXPECT_EQ(255, int(TexelAt(raw, width, 1, 0)[3]));
    EXPECT_EQ(0, int(TexelAt(raw, width, 2, 1)[3]));
}

TEST_F(GIMetaRendering, EmissionDrawsOnlyMaterialsEmissiveAsTheFlagsAsk)
{
    struct Case
    {
        UInt32 lightmapFlags;
        int renderFlags;
        bool drawn;
    };
    // Flag 1 answers a realtime request and flag 2 a baked one, while 4 turns emission off
    // whatever else is set. So 2 is drawn once baked emission is asked for as well, and 7, with
    // all three bits, is not drawn even then.
    const Case cases[] = {
        {1, kGIMetaRealtimeEmission, true},
        {1 | 4, kGIMetaRealtimeEmission, false},
        {2, kGIMetaRealtimeEmission, false},
        {2, kGIMetaRealtimeEmission | kGIMetaBakedEmission, true},
        {7, kGIMetaRealtimeEmission | kGIMetaBakedEmission, false},
    };
    for (const Case& c : cases)
    {
        // Quads of earlier cases stay in the scene, but the record names just the new renderer, so
        // they add nothing to this image.
        MeshRenderer& renderer =
            AddQuad("Glow", NewSurface(ColorRGBA(1, 1, 1, 1), ColorRGBA(0, 1, 0, 1), c.lightmapFlags));
        const AlbedoRendererRecord record = {renderer.GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};
        std::vector<UInt8> emission(2 * 2 * 4, 0xcd);
        ASSERT_TRUE(RenderEmission(4, 4, &record, 1, emission.data(), 1, 0, c.renderFlags, 1, nullptr));
        const UInt8* texel = TexelAt(emission, 2, 1, 1);
        if (c.drawn)
        {
            EXPECT_EQ(0, int(texel[0])) << c.lightmapFlags;
            EXPECT_EQ(255, int(texel[1])) << c.lightmapFlags;
            EXPECT_EQ(255, int(texel[3])) << c.lightmapFlags;
        }
        else
        {
            // Alpha is coverage: zero means that nothing was drawn there, which a black emission
            // with full alpha would not show.
            EXPECT_EQ(0, int(texel[3])) << c.lightmapFlags << " drawn";
        }
    }
}

TEST_F(GIMetaRendering, AMaterialWithoutAMetaPassIsLeftOutAndSaysSo)
{
    // The error shader has no Meta pass, and neither has the default material here.
    Orvex::Material* plain = Track(Orvex::Material::NewForShader(Shader::GetErrorShader(), 0));
    MeshRenderer& renderer = AddQuad("Plain", plain);
    // An id that names no renderer (here the material) contributes nothing either.
    const AlbedoRendererRecord records[2] = {
        {renderer.GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)},
        {plain->GetInstanceID(), Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)},
    };
    // -1 stands for no meta pass; the project's surface shader has it as its first pass, index 0.
    EXPECT_EQ(-1, FindMetaPass(*plain));
    EXPECT_EQ(0, FindMetaPass(*NewSurface(ColorRGBA(1, 1, 1, 1), ColorRGBA(0, 0, 0, 1), 0)));
    LogCapture log;
    std::vector<UInt8> albedo(4 * 4 * 4, 0xcd);
    // Rendering still succeeds with nothing to draw, and the buffer comes back empty instead of
    // keeping its 0xcd fill.
    ASSERT_TRUE(RenderAlbedo(4, 4, records, 2, albedo.data(), 0, 0, kGIMetaAlbedo, 1, nullptr));
    // Byte 3 of every 4 is the alpha, so this walks the coverage of all 16 texels.
    for (size_t i = 3; i < albedo.size(); i += 4)
        ASSERT_EQ(0, int(albedo[i])) << i / 4;
    int lines = 0;
    for (const LogCapture::ConsoleLine& line : log.ConsoleLines())
    {
        if (line.text == "GI: material does not have Meta pass, and could not find default material. Object will not "
                         "be affecting GI.\n")
            ++lines;
    }
    // Once for each of the two draws (filled and wireframe).
    EXPECT_EQ(2, lines);
}

// The fixture scene with real renderers: the floor and the wall are quads whose meta pass draws
// their materials' colours. Changing the wall from red to green turns the floor's bounce beside it
// green within the update frames, with the system data left loaded as it was.
TEST_F(GIRendering, ChangingTheWallsColourChangesTheFloorsBounceWithoutReloading)
{
    using namespace GIRenderingTestsDetail;
    const bool ownPool = GetTempBufferPool() == nullptr;
    if (ownPool)
        CreateTempBufferPool();
    const std::string folder = "mem:/gi_rendering/GI/Level";
    // The same floor and wall as in the golden picture test: the wall stands on the floor's x = 0
    // edge, where the floor's first texels lie.
    Enlighten::PrecomputeSurface surfaces[2] = {
        {Guid(1), Guid(11), {0, 0, 0}, {0, 0, 4}, {8, 0, 0}, 4, 8},
        {Guid(2), Guid(12), {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, 4, 4},
    };
    ASSERT_TRUE(Enlighten::PrecomputeSystems(surfaces, 2, m_Systems));
    Shader* shader = LoadShader(ReadProjectShaderSource("GI-MetaDiffuse.shader"));
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    const int color = FastPropertyName::AssignID("_Color");
    Orvex::Material* white = Track(Orvex::Material::NewForShader(shader, 0));
    white->SetColor(color, ColorRGBA(0.8F, 0.8F, 0.8F, 1));
    Orvex::Material* wallMaterial = Track(Orvex::Material::NewForShader(shader, 0));
    wallMaterial->SetColor(color, ColorRGBA(0.8F, 0.1F, 0.1F, 1));
    TestMeshRenderers renderers;
    MeshRenderer* quads[2];
    for (int i = 0; i < 2; ++i)
    {
        Mesh* mesh = renderers.NewMesh(i == 0 ? "Floor" : "Wall");
        SetQuad(*mesh, 0, 0, 1, 1);
        // Each quad covers its system's whole layout with coordinates 0-1, so the renderer's area
        // in the system can keep its default.
        const Vector2f uv[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
        mesh->SetUVs(1, uv, 4);
        quads[i] = &renderers.Add(i == 0 ? "Floor" : "Wall", mesh, {(i == 0 ? white : wallMaterial)->GetInstanceID()});
    }

    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash.bytes[0] = 0xa7;
    mapping.GetSystemAtlases().push_back(atlas);
    Hash128 radiosity[2];
    for (int i = 0; i < 2; ++i)
    {
        EnlightenSystemInformation system;
        system.atlasOffsetX = i == 0 ? 0 : 8;
        system.rendererIndex = UInt32(i);
        system.rendererSize = 1;
        system.inputSystemHash = GuidToHash(m_Systems[i].core->guid);
        system.radiositySystemHash = system.inputSystemHash;
        system.radiositySystemHash.bytes[15] = UInt8(0xe0 + i);
        // Kept because the manager's output textures are looked up by radiosity hash.
        radiosity[i] = system.radiositySystemHash;
        mapping.GetSystems().push_back(system);
        EnlightenRendererInformation renderer;
        renderer.renderer.SetInstanceID(quads[i]->GetInstanceID());
        renderer.systemId = i;
        mapping.GetRenderers().push_back(renderer);
        ASSERT_TRUE(WriteGISystemFiles(folder, system.radiositySystemHash, m_Systems[i]));
    }
    mapping.RebuildRendererIndex();
    SetGIAlbedoRenderFunction(&RenderSystemAlbedoWithMetaPass);
    m_Manager = ORVEX_NEW(EnlightenRuntimeManager, kMemGI)();
    m_Manager->SetProcessorCountForTests(2);
    m_Manager->UpdateFromLightmapSettings(folder.c_str());

    // The floor's texel beside the wall, decoded red and green.
    auto floorBeside = [&](int channel) {
        // Texel 0 is the floor's corner at the wall, as the floor's block starts at the atlas
        // origin. Red and green share the texel's RGBM multiplier, so their order holds without
        // decoding. A missing or unreadable texture gives -1 for both channels, which fails the
        // strict comparisons.
        Texture2D* texture = m_Manager->GetSystemOutputTexture(radiosity[0], 0);
        Color32 texels[16 * 16];
        if (texture == nullptr || !texture->GetPixels(0, 0, 16, 16, 0, texels, 0))
            return -1;
        return int(channel == 0 ? texels[0].r : texels[0].g);
    };
    for (int frame = 0; frame < 12; ++frame)
        m_Manager->Update();
    EXPECT_GT(floorBeside(0), floorBeside(1));
    // The number of loaded systems, compared again at the end to show that none was added or
    // dropped by the colour change.
    const int loads = int(m_Manager->GetSystemCount());

    wallMaterial->SetColor(color, ColorRGBA(0.1F, 0.8F, 0.1F, 1));
    // The wall's new colour is reported by renderer, which makes its system's albedo get drawn
    // again. The call must return true, meaning the renderer was found in a loaded system.
    ASSERT_TRUE(m_Manager->MarkRendererAlbedoDirty(quads[1]->GetInstanceID()));
    for (int frame = 0; frame < 12; ++frame)
        m_Manager->Update();
    EXPECT_GT(floorBeside(1), floorBeside(0));
    EXPECT_EQ(loads, int(m_Manager->GetSystemCount()));

    if (ownPool)
    {
        GetTempBufferPool()->ReleaseAll();
        DestroyTempBufferPool();
    }
}

namespace GIRenderingTestsDetail
{
// A sky pass of one flat colour.
std::string FlatSkyPass(const char* color)
{
    // The colour is pasted into a vec4 in the shader text, so it must be three comma-separated
    // components such as "0.0, 0.0, 1.0". The finished program serves as both the vertex and the
    // fragment source.
    const std::string program = std::string("\"#version 300 es\n"
                                            "#ifdef VERTEX\n"
                                            "in highp vec4 in_POSITION0;\n"
                                            "uniform highp mat4 glstate_matrix_mvp;\n"
                                            "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"
                                            "#endif\n"
                                            "#ifdef FRAGMENT\n"
                                            "precision mediump float;\n"
                                            "out lowp vec4 fragColor;\n"
                                            "void main() { fragColor = vec4(") +
                                color + ", 1.0); }\n#endif\n\"";
    return "    Pass {\n        Program \"vp\" { SubProgram \"gles3\" { " + program +
           " } }\n        Program \"fp\" { SubProgram \"gles3\" { " + program + " } }\n    }\n";
}
} // namespace GIRenderingTestsDetail

// A six-pass skybox is captured face by face, each cube face drawn with its own pass: +X with
// pass 2, -X 3, +Y 4, -Y 5, +Z 0 and -Z 1; the colours arrive linear and scaled by the intensity.
TEST_F(GIMetaRendering, SixPassSkyboxFillsEachEnvironmentFaceWithItsPass)
{
    using namespace GIRenderingTestsDetail;
    // Both tables are indexed by pass, not by face. Six different colours make a swapped pair of
    // faces visible.
    const char* const colors[6] = {"0.0, 0.0, 1.0", "0.0, 1.0, 0.0", "1.0, 0.0, 0.0",
                                   "1.0, 1.0, 0.0", "1.0, 0.0, 1.0", "0.0, 1.0, 1.0"};
    const float expected[6][3] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    std::string text = "Shader \"Test/Six Sky\" {\nSubShader {\n    Cull Off\n    ZWrite Off\n";
    for (const char* color : colors)
        text += FlatSkyPass(color);
    text += "}\nFallback Off\n}\n";
    Shader* shader = LoadShader(text);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* sky = Track(Orvex::Material::NewForShader(shader, 0));
    // Six passes are what select the capture with one pass per face.
    ASSERT_EQ(6, sky->CountPasses());
    RenderSettings* settings = Track(static_cast<RenderSettings*>(
        Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault)));
    settings->InitializeDefaults();
    settings->SetAmbientMode(kAmbientSkybox);
    settings->SetSkyboxMaterial(sky->GetInstanceID());
    settings->SetAmbientIntensity(1.0F);

    const int r = 8;
    // Six faces of 8 x 8 texels with 4 floats each, 1536 in all. The -1 fill is a value no
    // captured colour has, so a texel left unwritten fails.
    std::vector<float> faces(size_t(6) * r * r * 4, -1.0F);
    ASSERT_TRUE(CaptureGIEnvironment(settings, r, faces.data()));
    const int passOfFace[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
    {
        // The first texel, one inside the face (27 is row 3, column 3) and the last, so a pass
        // that covers just part of a face is caught.
        for (int texel : {0, 27, 63})
        {
            const float* value = &faces[(size_t(face) * r * r + texel) * 4];
            for (int c = 0; c < 3; ++c)
                EXPECT_FLOAT_EQ(expected[passOfFace[face]][c], value[c]) << "face " << face << " texel " << texel;
            EXPECT_FLOAT_EQ(1.0F, value[3]);
        }
    }
    // Twice the intensity: a full channel becomes 2^2.2.
    settings->SetAmbientIntensity(2.0F);
    ASSERT_TRUE(CaptureGIEnvironment(settings, r, faces.data()));
    // Face 4 is +Z, drawn with pass 0, which is blue; so channel 2 of its first texel is read,
    // expected near 4.59.
    EXPECT_NEAR(std::pow(2.0F, 2.2F), faces[(size_t(4) * r * r) * 4 + 2], 1e-4F);
}

// A sky brighter than 1 is captured into half-float faces where the device renders them and keeps
// its range; on 8-bit faces it is clamped to 1.
TEST_F(GIMetaRendering, ABrightSkyKeepsItsRangeInHalfFloatFaces)
{
    using namespace GIRenderingTestsDetail;
    std::string text = "Shader \"Test/Bright Sky\" {\nSubShader {\n    Cull Off\n    ZWrite Off\n";
    for (int pass = 0; pass < 6; ++pass)
        text += FlatSkyPass("2.0, 0.5, 0.0");
    text += "}\nFallback Off\n}\n";
    Shader* shader = LoadShader(text);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* sky = Track(Orvex::Material::NewForShader(shader, 0));
    RenderSettings* settings = Track(static_cast<RenderSettings*>(
        Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault)));
    settings->InitializeDefaults();
    settings->SetAmbientMode(kAmbientSkybox);
    settings->SetSkyboxMaterial(sky->GetInstanceID());
    settings->SetAmbientIntensity(1.0F);

    // A reference to the global caps: the test switches half-float support off through it and must
    // switch it back on.
    GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGBHalf]) << "Mesa renders half-float targets";
    const int r = 4;
    std::vector<float> faces(size_t(6) * r * r * 4, -1.0F);
    struct Case
    {
        bool halfFloat;
        float red;
    };
    // Red 2.0 becomes 2^2.2, about 4.59, in half-float faces, while 8-bit faces hold it at 1
    // before the conversion.
    for (const Case& each : {Case{true, std::pow(2.0F, 2.2F)}, Case{false, 1.0F}})
    {
        caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = each.halfFloat;
        const bool captured = CaptureGIEnvironment(settings, r, faces.data());
        // Restored before the assertion, since a failed assertion returns at once and would leave
        // the flag off for later tests.
        caps.supportsRenderTextureFormat[kRTFormatARGBHalf] = true;
        ASSERT_TRUE(captured);
        for (int face = 0; face < 6; ++face)
        {
            // Texel 5 of a 4 x 4 face is row 1, column 1, away from the edges.
            const float* value = &faces[size_t(face) * r * r * 4 + 5 * 4];
            EXPECT_NEAR(each.red, value[0], 2e-2F) << "half " << each.halfFloat << " face " << face;
            // Green lies below 1 and comes out near 0.21 with either format, so switching formats
            // affects just the range. The tolerance allows for 8-bit steps.
            EXPECT_NEAR(GammaToLinear(0.5F), value[1], 1e-2F) << "half " << each.halfFloat << " face " << face;
            EXPECT_FLOAT_EQ(0.0F, value[2]);
            EXPECT_FLOAT_EQ(1.0F, value[3]);
        }
    }
}

// The debug view puts the texture in the lower-left corner inside a one-texel frame: orange
// around a texture at its own size, white around one scaled into the screen.
TEST_F(GIMetaRendering, DebugTextureViewDrawsTheTextureInsideItsFrame)
{
    Object* previousMapper = PeekManagerTable(ScriptMapper::kManagerTableSlot);
    ScriptMapper* mapper = Track(
        static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault)));
    // The debug drawing finds its shaders by name through the installed mapper, so a mapper
    // holding the project's three shaders replaces the current one for this test.
    SetManagerInTable(ScriptMapper::kManagerTableSlot, mapper);
    for (const char* file :
         {"Unlit-Color.shader", "Internal-GIDebugTextureUV.shader", "Internal-GIDebugUV1sAsPositions.shader"})
    {
        Shader* shader = LoadShader(ReadProjectShaderSource(file));
        ASSERT_TRUE(shader != nullptr && shader->IsSupported()) << file;
        mapper->GetShaders().Add(PPtr<Shader>(shader), CoreString(shader->GetName()));
    }
    // Shaders were added one by one, so the name index is rebuilt before the first lookup.
    mapper->GetShaders().RebuildNameIndex();

    Texture2D* texture =
        Track(static_cast<Texture2D*>(Object::Produce(ClassID(Texture2D), 0, kMemBaseObject, kCreateObjectDefault)));
    texture->Reinitialize(4, 2, kTexFormatRGBA32, 0, 1, -1, 0);
    // One texel for each of the 4 x 2; the full red has no green, which sets it apart from both
    // frame colours.
    std::vector<Color32> red(8, Color32(255, 0, 0, 255));
    texture->SetPixelsRGBA32(0, red.data(), 8);
    texture->Apply(false, false);

    const int size = 64;
    RenderTexture* target = Track(NewTestRenderTarget(size, size));
    RasterImage image(size, size, kTexFormatRGBA32);
    auto at = [&](int x, int y) { return image.GetRow(y) + x * 4; };
    struct Case
    {
        float screenFraction;
        // At its own size the texture fills columns 5-8 and rows 5-6, so the frame ends at column
        // 9 and row 7. Scaled to 54 x 27 it fills columns 5-58 and rows 5-31, putting the frame's
        // end at 59 and 32.
        int frameRight, frameTop; // the frame's last column and row
        UInt8 frameRed, frameGreen;
    };
    // Own size: 4 x 2 at (5, 5) in a 6 x 4 frame. Scaled into 64 x 64: A = B = 54, so 54 x 27.
    for (const Case& c : {Case{0.0F, 9, 7, 242, 184}, Case{1.0F, 59, 32, 255, 255}})
    {
        ASSERT_TRUE(RenderTexture::BindTarget(target));
        Device().SetViewport(RectInt{0, 0, size, size});
        // Cleared to black for each case, so the larger view is not judged on pixels left by the
        // smaller one.
        Device().Clear(kGfxClearAll, ColorRGBA(0, 0, 0, 1), 1.0F, 0);
        DrawDebugTextureView(texture, 1, nullptr, 1, c.screenFraction, size, size);
        ASSERT_TRUE(Device().ReadbackImage(image, 0, 0, size, size, 0, 0));
        SCOPED_TRACE(c.screenFraction);
        // (3, 3) lies just outside the frame's first corner at (4, 4); the pixel past the opposite
        // corner is checked in the same way below. Together they hold the frame to one texel.
        EXPECT_EQ(0, int(at(3, 3)[0]));
        EXPECT_NEAR(c.frameRed, int(at(4, 4)[0]), 2);
        EXPECT_NEAR(c.frameGreen, int(at(4, 4)[1]), 2);
        EXPECT_NEAR(c.frameGreen, int(at(c.frameRight, c.frameTop)[1]), 2);
        EXPECT_EQ(0, int(at(c.frameRight + 1, c.frameTop + 1)[0]));
        // The texture: red inside the frame, to its last texel.
        EXPECT_EQ(255, int(at(5, 5)[0]));
        EXPECT_EQ(0, int(at(5, 5)[1]));
        // One step inside the frame's last corner is the texture's last pixel, (8, 6) or (58, 31).
        // Red there without green shows that the frame does not overlap the texture.
        EXPECT_EQ(255, int(at(c.frameRight - 1, c.frameTop - 1)[0]));
        EXPECT_EQ(0, int(at(c.frameRight - 1, c.frameTop - 1)[1]));
    }
    RenderTexture::BindTarget(nullptr);
    // The debug materials outlast a draw call, so they are dropped while the shaders they were
    // made from still exist and before the previous mapper returns.
    DestroyGIDebugMaterials();
    SetManagerInTable(ScriptMapper::kManagerTableSlot, previousMapper);
}
