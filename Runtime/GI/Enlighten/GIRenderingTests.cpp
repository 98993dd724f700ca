// The GI fixture scene solved by the runtime manager and drawn with its realtime lightmap on the
// OpenGL ES device (Mesa, headless): the floor (left) and the red wall (right) each show their
// block of the shared irradiance atlas; compared with the golden picture (`./dev golden` renews
// it). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIDataWriter.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/RenderSettings.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace GIRenderingTestsDetail
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// The realtime lightmap at the second texture coordinates, RGBM decoded with the lightmap's
// decode values and shown as it is.
#define ORVEX_REALTIME_LIGHTMAPPED_PROGRAM                                                                      \
    "#version 300 es\n"                                                                                         \
    "#ifdef VERTEX\n"                                                                                           \
    "in highp vec4 in_POSITION0;\n"                                                                             \
    "in highp vec2 in_TEXCOORD1;\n"                                                                             \
    "uniform highp mat4 glstate_matrix_mvp;\n"                                                                  \
    "uniform highp vec4 orvex_DynamicLightmapST;\n"                                                             \
    "out highp vec2 uv;\n"                                                                                      \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD1 * "                       \
    "orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw; }\n"                                              \
    "#endif\n"                                                                                                  \
    "#ifdef FRAGMENT\n"                                                                                         \
    "precision mediump float;\n"                                                                                \
    "uniform sampler2D orvex_DynamicLightmap;\n"                                                                \
    "uniform vec4 orvex_DynamicLightmap_HDR;\n"                                                                 \
    "in highp vec2 uv;\n"                                                                                       \
    "out lowp vec4 fragColor;\n"                                                                                \
    "void main() { vec4 c = texture(orvex_DynamicLightmap, uv);\n"                                              \
    "  fragColor = vec4(pow(orvex_DynamicLightmap_HDR.x * c.a, orvex_DynamicLightmap_HDR.y) * c.rgb, 1.0); }\n" \
    "#endif\n"

const char* const kRealtimeLightmappedShader =
    "Shader \"Test/RealtimeLightmapped\" {\n"
    "SubShader {\n"
    "  Pass {\n"
    "    Tags { \"LightMode\" = \"ForwardBase\" }\n"
    "    Cull Off\n"
    "    Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_REALTIME_LIGHTMAPPED_PROGRAM "\" } }\n"
    "    Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_REALTIME_LIGHTMAPPED_PROGRAM "\" } }\n"
    "  }\n"
    "}\n"
    "Fallback Off\n"
    "}\n";

Geo::GeoGuid Guid(UInt32 value)
{
    Geo::GeoGuid guid;
    guid.A = value;
    guid.B = 0xf1c;
    return guid;
}

Hash128 s_FloorGuid, s_WallGuid;

bool RenderFlatAlbedo(const Hash128& guid, int width, int height, UInt8* albedo, UInt8* emission, bool)
{
    const UInt8 floor[4] = {204, 204, 204, 255}, wall[4] = {204, 26, 26, 255};
    for (int i = 0; i < width * height; ++i)
    {
        std::memcpy(albedo + i * 4, guid == s_WallGuid ? wall : floor, 4);
        std::memset(emission + i * 4, 0, 4);
    }
    return true;
}

class GIRendering : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        m_PreviousSettings = PeekManagerTable(LightmapSettings::kManagerTableSlot);
        m_PreviousRender = PeekManagerTable(RenderSettings::kManagerTableSlot);
        m_Settings = static_cast<LightmapSettings*>(
            Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->InitializeDefaults();
        SetManagerInTable(LightmapSettings::kManagerTableSlot, m_Settings);
        m_Render = static_cast<RenderSettings*>(
            Object::Produce(ClassID(RenderSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Render->InitializeDefaults();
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
            if (m_Manager != nullptr)
                ORVEX_DELETE(m_Manager, kMemGI);
            SetGIAlbedoRenderFunction(nullptr);
            RenderTexture::BindTarget(nullptr);
            SetManagerInTable(LightmapSettings::kManagerTableSlot, m_PreviousSettings);
            SetManagerInTable(RenderSettings::kManagerTableSlot, m_PreviousRender);
            DestroySingleObject(m_Settings);
            DestroySingleObject(m_Render);
            for (Enlighten::PrecomputedSystem& system : m_Systems)
                system.Release();
            DeleteFileOrDirectory("mem:/gi_rendering");
        }
        MaterialDeviceTest::TearDown();
    }

    Object* m_PreviousSettings = nullptr;
    Object* m_PreviousRender = nullptr;
    LightmapSettings* m_Settings = nullptr;
    RenderSettings* m_Render = nullptr;
    EnlightenRuntimeManager* m_Manager = nullptr;
    Enlighten::PrecomputedSystem m_Systems[2];
};
} // namespace GIRenderingTestsDetail
using GIRenderingTestsDetail::GIRendering;

TEST_F(GIRendering, RealtimeLightmapsOfTheSolvedSceneMatchTheGoldenPicture)
{
    using namespace GIRenderingTestsDetail;
    const std::string folder = "mem:/gi_rendering/GI/Level";
    Enlighten::PrecomputeSurface surfaces[2] = {
        {Guid(1), Guid(11), {0, 0, 0}, {0, 0, 4}, {8, 0, 0}, 4, 8},
        {Guid(2), Guid(12), {0, 0, 0}, {0, 4, 0}, {0, 0, 4}, 4, 4},
    };
    ASSERT_TRUE(Enlighten::PrecomputeSystems(surfaces, 2, m_Systems));
    EnlightenSceneMapping& mapping = m_Settings->GetEnlightenSceneMapping();
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = 16;
    atlas.atlasHash.bytes[0] = 0xa7;
    mapping.GetSystemAtlases().push_back(atlas);
    for (int i = 0; i < 2; ++i)
    {
        EnlightenSystemInformation system;
        system.atlasOffsetX = i == 0 ? 0 : 8;
        system.inputSystemHash = GuidToHash(m_Systems[i].core->guid);
        system.radiositySystemHash = system.inputSystemHash;
        system.radiositySystemHash.bytes[15] = UInt8(0xe0 + i);
        mapping.GetSystems().push_back(system);
        ASSERT_TRUE(WriteGISystemFiles(folder, system.radiositySystemHash, m_Systems[i]));
    }
    s_FloorGuid = mapping.GetSystems()[0].inputSystemHash;
    s_WallGuid = mapping.GetSystems()[1].inputSystemHash;
    SetGIAlbedoRenderFunction(&RenderFlatAlbedo);
    m_Manager = ORVEX_NEW(EnlightenRuntimeManager, kMemGI)();
    m_Manager->SetProcessorCountForTests(2);
    m_Manager->UpdateFromLightmapSettings(folder.c_str());
    for (int frame = 0; frame < 10; ++frame)
        m_Manager->Update();
    ASSERT_NE(0u, m_Settings->GetDynamicLightmapTextureIDs(0).lightmap);

    const int size = 64;
    ForwardCameraRenderSteps steps;
    Shader* shader = LoadShader(kRealtimeLightmappedShader);
    ASSERT_TRUE(shader != nullptr && shader->IsSupported());
    Orvex::Material* material = Track(Orvex::Material::NewForShader(shader, 0));
    TestMeshRenderers renderers;
    // The floor's block: texels 0-3 across, 0-7 up of the 16 x 16 atlas; the wall's: 8-11, 0-3.
    Mesh* floor = renderers.NewMesh("Floor");
    SetQuad(*floor, 0.05F, 0.1F, 0.4F, 0.8F);
    const Vector2f floorUV[4] = {Vector2f(0, 0), Vector2f(0.25F, 0), Vector2f(0.25F, 0.5F), Vector2f(0, 0.5F)};
    floor->SetUVs(1, floorUV, 4);
    Mesh* wall = renderers.NewMesh("Wall");
    SetQuad(*wall, 0.55F, 0.3F, 0.4F, 0.4F);
    const Vector2f wallUV[4] = {Vector2f(0.5F, 0), Vector2f(0.75F, 0), Vector2f(0.75F, 0.25F), Vector2f(0.5F, 0.25F)};
    wall->SetUVs(1, wallUV, 4);
    renderers.Add("Floor", floor, {material->GetInstanceID()}).SetLightmapIndexDynamic(0);
    renderers.Add("Wall", wall, {material->GetInstanceID()}).SetLightmapIndexDynamic(0);

    TestCameras cameras;
    Camera& camera = AddUnitSquareCamera(cameras, Track(NewTestRenderTarget(size, size)), ColorRGBA(0, 0, 0, 1));
    Renderer::ProcessPendingSceneUpdates(false);
    CullResults results;
    camera.Cull(results);
    camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    std::vector<UInt8> pixels(size_t(size) * size * 4);
    ASSERT_TRUE(m_Device->CaptureScreenshot(0, 0, size, size, pixels.data()));
    // The floor beside the wall (its bottom rows) is tinted red, its far end is grey.
    const UInt8* near = &pixels[(size_t(9) * size + 12) * 4];
    const UInt8* far = &pixels[(size_t(54) * size + 12) * 4];
    EXPECT_GT(int(near[0]), int(near[1]) + 5);
    EXPECT_LE(int(far[0]), int(far[1]) + 5);
    EXPECT_GT(int(far[1]), 20);

    TestTemporaryFolder temporary;
    const std::string picture = temporary.Path() + "/gi-realtime-lightmaps.png";
    RequestScreenshot(picture, 1);
    CaptureScreenshotIfRequested();
    WaitForScreenshotWriter();
    RenderTexture::BindTarget(nullptr);
    EXPECT_TRUE(MatchesGoldenImage(picture, ORVEX_SOURCE_DIR "/Runtime/GI/Golden/gi-realtime-lightmaps.png",
                                   {3, 0.0, GetGraphicsCaps().rendererString}));
}
