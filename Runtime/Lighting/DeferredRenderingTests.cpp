// The deferred shading path on the OpenGL ES device (Mesa, headless): a perspective camera over a
// plane with boxes, lit by a directional, two point and a spot light, drawn forward and deferred
// into an off-screen target and read back; the shared helpers of the deferred loops; the render
// path materials. Device tests are skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/DeferredLightPass.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/ReflectionProbes.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Lighting/ShadowPass.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Objects/Managers/QualitySettings.h"
#include "Runtime/Objects/Resources/BuiltinResourceManager.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraDepthTextures.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/DeferredRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/ImageFilterBlit.h"
#include "Runtime/Rendering/RenderPathShaderMaterials.h"
#include "Runtime/Rendering/RenderPaths.h"
#include "Runtime/Rendering/RenderingCommandBuffer.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/ShaderAssets/ScriptMapper.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/BuiltinTextures.h"
#include "Runtime/TextureAssets/Cubemap.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Runtime/TextureAssets/TempBufferPool.h"
#include "Runtime/TextureAssets/Texture2D.h"
#include "Runtime/Textures/ImagePNG.h"
#include "Runtime/Textures/RasterImage.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace DeferredRenderingTests
{
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// How many entries of the capture carry the message.
int CountMessages(const LogCapture& log, const std::string& message)
{
    int count = 0;
    for (const LogCapture::Entry& entry : log.Entries())
        count += entry.message == message ? 1 : 0;
    return count;
}

std::string ReadSource(const char* path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

#define ORVEX_PLAIN_PROGRAM                                              \
    "#version 300 es\n"                                                  \
    "#ifdef VERTEX\n"                                                    \
    "in highp vec4 in_POSITION0;\n"                                      \
    "uniform highp mat4 glstate_matrix_mvp;\n"                           \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n"                                                           \
    "#ifdef FRAGMENT\n"                                                  \
    "out lowp vec4 fragColor;\n"                                         \
    "void main() { fragColor = vec4(1.0); }\n"                           \
    "#endif\n"
#define ORVEX_PLAIN_PASS                                                              \
    " Pass { Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_PLAIN_PROGRAM "\" } }" \
    " Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_PLAIN_PROGRAM "\" } } }"
// A shader of one pass, too few for the deferred shading setting, and two of enough passes.
const char* const kOnePassShader = "Shader \"Test/OnePass\" { SubShader {" ORVEX_PLAIN_PASS "} Fallback Off }";
const char* const kTwoPassShader =
    "Shader \"Test/TwoPass\" { SubShader {" ORVEX_PLAIN_PASS ORVEX_PLAIN_PASS "} Fallback Off }";
const char* const kOtherTwoPassShader =
    "Shader \"Test/OtherTwoPass\" { SubShader {" ORVEX_PLAIN_PASS ORVEX_PLAIN_PASS ORVEX_PLAIN_PASS "} Fallback Off }";

struct TestGraphicsSettings
{
    TestGraphicsSettings()
        : settings(static_cast<GraphicsSettings*>(
              Object::Produce(ClassID(GraphicsSettings), 0, kMemBaseObject, kCreateObjectDefault)))
    {
        settings->Reset();
        SetManagerInTable(GraphicsSettings::kManagerTableSlot, settings);
    }
    ~TestGraphicsSettings()
    {
        SetManagerInTable(GraphicsSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(settings);
    }
    void SetShader(int kind, Shader* shader)
    {
        settings->GetBuiltinShaderSettingForWriting(kind).m_Shader.SetInstanceID(
            shader != nullptr ? shader->GetInstanceID() : 0);
    }
    GraphicsSettings* settings;
};
} // namespace DeferredRenderingTests

TEST(DeferredLayerStencil, ExcludedLayersGetTheFourHighBitsInLayerOrder)
{
    struct Case
    {
        const char* name;
        UInt32 excluded;
        std::vector<std::pair<int, int>> layerBits; // layer, expected bit (-1: none)
        int count;
    };
    const Case cases[] = {
        {"no lights", 0, {{0, -1}, {5, -1}, {31, -1}}, 0},
        {"five layers",
         (1U << 2) | (1U << 4) | (1U << 9) | (1U << 20) | (1U << 31),
         {{2, 3}, {4, 2}, {9, 1}, {20, 0}, {31, -1}, {3, -1}},
         5},
        {"one layer", 1U << 8, {{8, 3}, {9, -1}}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LayerStencilTable table;
        AssignLayerStencilBits(c.excluded, table);
        EXPECT_EQ(SInt32(c.excluded), table.GetExcludedMask());
        EXPECT_EQ(c.count, table.GetExcludedCount());
        for (const auto& layerBit : c.layerBits)
            EXPECT_EQ(layerBit.second, table.GetLayerBit(layerBit.first)) << "layer " << layerBit.first;
    }
}

TEST(DeferredLayerStencil, ALightMasksOnlyTheExcludedLayersThatHaveBits)
{
    LayerStencilTable table;
    // Layers 1..5 excluded somewhere: 1..4 get bits 3..0, layer 5 none.
    AssignLayerStencilBits(0x3EU, table);
    EXPECT_EQ(0u, LightLayerStencilMask(0xFFFFFFFFU, table));
    // Everything but layers 2 (bit 2) and 5 (no bit).
    EXPECT_EQ(1u << 2, LightLayerStencilMask(~((1U << 2) | (1U << 5)), table));
    // Everything but layers 1 and 4.
    EXPECT_EQ((1u << 3) | (1u << 0), LightLayerStencilMask(~((1U << 1) | (1U << 4)), table));
    // A light on no layer at all masks every layer with a bit.
    EXPECT_EQ(15u, LightLayerStencilMask(0, table));
}

TEST(DeferredLightPassRules, LightKindsStencilReferencesAndVolumeMeshes)
{
    EXPECT_EQ(0, DeferredLightKind(kDeferredLightPoint, false, 0));
    EXPECT_EQ(1, DeferredLightKind(kDeferredLightSpot, true, 1));
    EXPECT_EQ(2, DeferredLightKind(kDeferredLightDirectional, true, 2));
    EXPECT_EQ(2, DeferredLightKind(kDeferredLightArea, false, 0));
    EXPECT_EQ(1, DeferredLightPassCount(1));
    EXPECT_EQ(2, DeferredLightPassCount(2));

    EXPECT_EQ(192, GBufferStencilReference(false, false, -1));
    EXPECT_EQ(128, GBufferStencilReference(true, false, -1));
    EXPECT_EQ(128 + 64 + 32 + 8, GBufferStencilReference(false, true, 3));
    EXPECT_EQ(128 + 1, GBufferStencilReference(true, false, 0));
    EXPECT_TRUE(IsLitByLightProbes(1, true, true));
    EXPECT_FALSE(IsLitByLightProbes(1, true, false));
    EXPECT_TRUE(IsLitByLightProbes(2, true, false));
    EXPECT_FALSE(IsLitByLightProbes(2, false, false));
    EXPECT_FALSE(IsLitByLightProbes(0, true, true));

    EXPECT_STREQ("icosahedron.fbx", PointLightVolumeMeshName(0.25F));
    EXPECT_STREQ("icosahedron.fbx", PointLightVolumeMeshName(0.1F));
    EXPECT_STREQ("icosphere.fbx", PointLightVolumeMeshName(0.2501F));
}

TEST(DeferredReflectionRules, ProbesDrawByImportanceThenSizeAndByWhereTheyLie)
{
    DeferredReflectionProbe small;
    small.boxSize = Vector3f(1.02F, 1.02F, 1.02F);
    DeferredReflectionProbe large;
    large.boxSize = Vector3f(4, 4, 4);
    DeferredReflectionProbe important;
    important.boxSize = Vector3f(1, 1, 1);
    important.importance = 2;
    EXPECT_TRUE(ReflectionProbeDrawLess(&large, &small));
    EXPECT_FALSE(ReflectionProbeDrawLess(&small, &large));
    EXPECT_TRUE(ReflectionProbeDrawLess(&small, &important));
    EXPECT_TRUE(ReflectionProbeDrawLess(nullptr, &important));

    struct Case
    {
        const char* name;
        float depth;
        float radius;
        int draw;
    };
    // Near plane 1, far plane 100.
    const Case cases[] = {
        {"spans both planes", 50.0F, 60.0F, kReflectionDrawQuad},
        {"strictly between", 50.0F, 10.0F, kReflectionDrawMarkedCube},
        {"touches the near plane", 5.0F, 4.5F, kReflectionDrawCubeInside},
        {"reaches past the far plane only", 95.0F, 10.0F, kReflectionDrawCubeBeyondFar},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.draw, ClassifyReflectionProbe(c.depth, c.radius, 1.0F, 100.0F)) << c.name;
}

TEST(DeferredLightPassRules, ExcludedLayersAreTheComplementOfWhatEveryLightAffects)
{
    DeferredLightPass& pass = GetDeferredLightPassOfLighting();
    EXPECT_EQ(0u, pass.GetExcludedLayers());
    TestLight all(kLightPoint);
    all.Register();
    EXPECT_EQ(0u, pass.GetExcludedLayers());
    TestLight some(kLightPoint);
    some.record->cullingMask = ~((1U << 3) | (1U << 7));
    some.Register();
    TestLight none(kLightPoint);
    none.record->cullingMask = 0; // lights nothing: left out of the AND
    none.Register();
    EXPECT_EQ((1u << 3) | (1u << 7), pass.GetExcludedLayers());
}

class RenderPathMaterials : public MaterialDeviceTest
{};

TEST_F(RenderPathMaterials, TooFewPassesLogOnEveryCallAndAValidSwitchKeepsTheMaterial)
{
    using namespace DeferredRenderingTests;
    Shader* one = LoadShader(kOnePassShader);
    Shader* two = LoadShader(kTwoPassShader);
    Shader* other = LoadShader(kOtherTwoPassShader);
    ASSERT_TRUE(one != nullptr && two != nullptr && other != nullptr);
    BuiltinShaderSettings setting;
    PPtr<Orvex::Material> slot;

    // No shader: nothing happens.
    EnsureRenderPathMaterial(setting, slot, 2);
    EXPECT_EQ(nullptr, slot.Dereference());

    setting.m_Shader.SetInstanceID(one->GetInstanceID());
    for (int call = 0; call < 2; ++call)
    {
        LogCapture log;
        log.AllowAnyErrors();
        EnsureRenderPathMaterial(setting, slot, 2);
        EXPECT_EQ(1, CountMessages(log, "This custom render path shader needs to have at least 2 passes.")) << call;
        EXPECT_EQ(nullptr, slot.Dereference());
    }

    setting.m_Shader.SetInstanceID(two->GetInstanceID());
    EnsureRenderPathMaterial(setting, slot, 2);
    Orvex::Material* material = slot.Dereference();
    ASSERT_NE(nullptr, material);
    Track(material);
    EXPECT_EQ(two, material->GetShader());
    EXPECT_EQ(UInt32(kHideFlagsDroppedComponent), material->GetHideFlags());

    setting.m_Shader.SetInstanceID(other->GetInstanceID());
    EnsureRenderPathMaterial(setting, slot, 2);
    EXPECT_EQ(material, slot.Dereference());
    EXPECT_EQ(other, material->GetShader());

    // Back to the one-pass shader: logged, and the material made earlier stays.
    setting.m_Shader.SetInstanceID(one->GetInstanceID());
    LogCapture log;
    log.AllowAnyErrors();
    EnsureRenderPathMaterial(setting, slot, 2);
    EXPECT_EQ(1, CountMessages(log, "This custom render path shader needs to have at least 2 passes."));
    EXPECT_EQ(material, slot.Dereference());
    EXPECT_EQ(other, material->GetShader());
}

namespace DeferredRenderingTests
{
const int kWidth = 96;

// The camera events of the last render, in order.
std::vector<int> s_Events;
// What the G-buffer pass had bound: the names and formats of the colour targets.
std::vector<std::pair<std::string, int>> s_GBufferTargets;
// The names of the loop's built-in render targets 10 to 13 after the G-buffer pass.
std::vector<std::string> s_GBufferSlots;
RenderTexture* s_GBufferLightingTarget = nullptr;
void RecordEvent(Camera&, int event)
{
    s_Events.push_back(event);
    if (event != kCameraEventAfterGBuffer)
        return;
    s_GBufferTargets.clear();
    s_GBufferSlots.clear();
    for (int slot = 10; slot <= 13; ++slot)
    {
        RenderTexture* texture = GetLoopBuiltinRenderTarget(slot);
        s_GBufferSlots.push_back(texture != nullptr ? texture->GetName() : "none");
    }
    for (int i = 0; i < 4; ++i)
    {
        RenderTexture* target = RenderTexture::GetCurrentTarget(i);
        s_GBufferTargets.push_back(target != nullptr
                                       ? std::make_pair(std::string(target->GetName()), target->GetColorFormat())
                                       : std::make_pair(std::string("none"), -1));
    }
    s_GBufferLightingTarget = RenderTexture::GetCurrentTarget(3);
}

// Installs the recorder for a scope.
struct EventRecording
{
    EventRecording()
    {
        s_Events.clear();
        SetCameraEventRunner(&RecordEvent);
    }
    ~EventRecording() { SetCameraEventRunner(nullptr); }
};

bool HasEvent(int event)
{
    return std::find(s_Events.begin(), s_Events.end(), event) != s_Events.end();
}

const int kHeight = 64;

// A temporary-render-texture pool for a scope, unless one stands.
struct TemporaryPool
{
    TemporaryPool() : own(GetTempBufferPool() == nullptr)
    {
        if (own)
            CreateTempBufferPool();
    }
    ~TemporaryPool()
    {
        if (own)
            DestroyTempBufferPool();
    }
    bool own;
};

// The scene's surface shader with the lit shader's shadow-caster pass, so that its boxes cast.
std::string CastingSurfaceSource()
{
    const std::string surface = ReadSource(ORVEX_SOURCE_DIR "/Runtime/Lighting/Testing/DeferredDiffuse.shader");
    const std::string lit = ReadSource(ORVEX_SOURCE_DIR "/Data/Shaders/Lit-ShadowedDiffuse.shader");
    const std::string tail = "\n}\nFallback Off\n}";
    const size_t caster = lit.rfind("    Pass {\n        Tags { \"LightMode\" = \"ShadowCaster\" }");
    const size_t litEnd = lit.rfind(tail);
    const size_t surfaceEnd = surface.rfind(tail);
    if (caster == std::string::npos || litEnd == std::string::npos || surfaceEnd == std::string::npos)
        return std::string();
    return surface.substr(0, surfaceEnd) + "\n" + lit.substr(caster, litEnd - caster) + surface.substr(surfaceEnd);
}

// Shadows on at the quality level, the shadow passes installed and a temporary pool, for a scope.
struct ShadowsOn
{
    ShadowsOn()
    {
        previousShadows = GetShadowPassSteps();
        InstallShadowPasses();
        previousQuality = PeekManagerTable(QualitySettings::kManagerTableSlot);
        quality = static_cast<QualitySettings*>(
            Object::Produce(ClassID(QualitySettings), 0, kMemBaseObject, kCreateObjectDefault));
        quality->InitializeDefaults();
        QualitySetting& level = quality->GetLevelsForWriting()[size_t(quality->GetCurrentIndex())];
        level.shadows = 1;
        level.shadowResolution = 1;
        level.shadowProjection = 1;
        level.shadowCascades = 1;
        level.shadowDistance = 30.0F;
        level.pixelLightCount = 4;
        SetManagerInTable(QualitySettings::kManagerTableSlot, quality);
    }
    ~ShadowsOn()
    {
        SetManagerInTable(QualitySettings::kManagerTableSlot, previousQuality);
        DestroySingleObject(quality);
        SetShadowPassSteps(previousShadows);
    }
    const ShadowPassSteps* previousShadows = nullptr;
    Object* previousQuality = nullptr;
    QualitySettings* quality = nullptr;
    TemporaryPool pool;
};

// The scene of the path comparisons: a plane, five boxes, a directional light that casts shadows,
// two point lights and a spot light, every light per pixel; a perspective camera above it drawing
// into an off-screen target with a depth-stencil surface.
class DeferredScene : public MaterialDeviceTest
{
protected:
    void SetUp() override
    {
        MaterialDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        UseDefaultBackBuffer();
        m_Steps = std::make_unique<ForwardCameraRenderSteps>();
        m_PreviousCulling = GetLightCulling();
        m_PreviousLighting = GetForwardObjectLighting();
        m_PreviousLightPass = GetDeferredLightPass();
        SetLightCulling(&GetCameraLightCulling());
        SetForwardObjectLighting(&GetForwardLoopLighting());
        SetDeferredLightPass(&GetDeferredLightPassOfLighting());
        for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx", "Cube.fbx"})
        {
            Mesh* mesh = m_Renderers.NewMesh(name);
            ASSERT_TRUE(BuildPrimitiveMesh(name, *mesh));
            SetLightVolumeMesh(name, mesh->GetInstanceID());
        }
        m_Deferred = LoadProjectShader("Internal-DeferredShading.shader");
        ASSERT_TRUE(m_Deferred != nullptr && m_Deferred->IsSupported());
        m_Settings.reset(new TestGraphicsSettings());
        m_Settings->SetShader(GraphicsSettings::kDeferred, m_Deferred);
        m_PrePass = LoadProjectShader("Internal-PrePassLighting.shader");
        ASSERT_TRUE(m_PrePass != nullptr && m_PrePass->IsSupported());
        m_Settings->SetShader(GraphicsSettings::kLegacyDeferred, m_PrePass);
        m_Surface = LoadShader(ReadSource(ORVEX_SOURCE_DIR "/Runtime/Lighting/Testing/DeferredDiffuse.shader"));
        ASSERT_TRUE(m_Surface != nullptr && m_Surface->IsSupported());
    }

    void TearDown() override
    {
        if (m_Device != nullptr)
        {
            RenderTexture::BindTarget(nullptr);
            SetLightCulling(m_PreviousCulling);
            SetForwardObjectLighting(m_PreviousLighting);
            SetDeferredLightPass(m_PreviousLightPass);
            for (const char* name : {"icosahedron.fbx", "icosphere.fbx", "pyramid.fbx", "Cube.fbx"})
                SetLightVolumeMesh(name, 0);
        }
        m_Cameras.reset();
        m_Steps.reset();
        m_Lights.clear();
        m_Settings.reset();
        MaterialDeviceTest::TearDown();
    }

    Orvex::Material* NewSurface(const ColorRGBA& color)
    {
        Orvex::Material* material = Track(Orvex::Material::NewForShader(m_Surface, 0));
        material->SetColor(FastPropertyName::AssignID("_Color"), color);
        return material;
    }

    void AddShape(const char* shape, const Vector3f& position, const Vector3f& scale, const ColorRGBA& color)
    {
        Mesh* mesh = m_Renderers.NewMesh(shape);
        ASSERT_TRUE(BuildPrimitiveMesh(shape, *mesh));
        MeshRenderer& renderer = m_Renderers.Add(shape, mesh, {NewSurface(color)->GetInstanceID()});
        Transform* transform = renderer.GetGameObject().QueryTransform();
        transform->SetPosition(position);
        transform->SetLocalScale(scale);
    }

    TestLight& AddLight(int type, const Vector3f& position, const Quaternionf& rotation, const ColorRGBA& color,
                        float range, float spotAngle = 30.0F)
    {
        m_Lights.emplace_back(new TestLight(type));
        TestLight& light = *m_Lights.back();
        light.record->color = color;
        light.record->renderMode = kLightRenderImportant;
        light.record->range = range;
        light.record->spotAngle = spotAngle;
        light.record->localToWorld.SetTRS(position, rotation, Vector3f(1, 1, 1));
        light.Update();
        light.Register();
        return light;
    }

    // The plane, the boxes and the four lights.
    void BuildScene()
    {
        AddShape("Plane.fbx", Vector3f(0, 0, 0), Vector3f(1, 1, 1), ColorRGBA(0.8F, 0.8F, 0.8F, 1));
        const ColorRGBA colors[5] = {ColorRGBA(0.9F, 0.3F, 0.3F, 1), ColorRGBA(0.3F, 0.9F, 0.3F, 1),
                                     ColorRGBA(0.3F, 0.4F, 0.9F, 1), ColorRGBA(0.9F, 0.8F, 0.3F, 1),
                                     ColorRGBA(0.8F, 0.4F, 0.9F, 1)};
        const Vector3f positions[5] = {Vector3f(-2.5F, 0.5F, 0.5F), Vector3f(-0.8F, 0.75F, 1.5F),
                                       Vector3f(1.0F, 0.5F, 0.0F), Vector3f(2.6F, 1.0F, 1.8F),
                                       Vector3f(0.2F, 0.4F, -1.6F)};
        for (int i = 0; i < 5; ++i)
            AddShape("Cube.fbx", positions[i], Vector3f(1, positions[i].y * 2.0F, 1), colors[i]);

        Quaternionf down;
        LookRotationToQuaternion(Normalize(Vector3f(0.4F, -1.0F, 0.6F)), Vector3f(0, 1, 0), down);
        TestLight& sun = AddLight(kLightDirectional, Vector3f::zero, down, ColorRGBA(1.0F, 0.95F, 0.85F, 1), 10.0F);
        sun.record->intensity = 0.6F;
        sun.record->shadowType = 1;
        sun.Update();
        AddLight(kLightPoint, Vector3f(-1.8F, 1.2F, -0.6F), Quaternionf::identity, ColorRGBA(1.0F, 0.4F, 0.2F, 1),
                 3.0F);
        AddLight(kLightPoint, Vector3f(2.0F, 0.8F, -0.8F), Quaternionf::identity, ColorRGBA(0.2F, 0.6F, 1.0F, 1), 2.5F);
        Quaternionf spotDown;
        LookRotationToQuaternion(Normalize(Vector3f(0.1F, -1.0F, 0.3F)), Vector3f(0, 0, 1), spotDown);
        AddLight(kLightSpot, Vector3f(0.0F, 4.0F, 0.2F), spotDown, ColorRGBA(0.9F, 1.0F, 0.6F, 1), 6.0F, 50.0F);
    }

    // The scene of the golden pictures: BuildScene with boxes that cast, the sun, the spot light and
    // the first point light casting hard and full shadows (the quality level's shadows on).
    void BuildShadowedScene()
    {
        const std::string source = CastingSurfaceSource();
        ASSERT_FALSE(source.empty());
        m_Surface = LoadShader(source);
        ASSERT_TRUE(m_Surface != nullptr && m_Surface->IsSupported());
        BuildScene();
        for (size_t i : {size_t(0), size_t(1), size_t(3)})
        {
            m_Lights[i]->record->shadowType = 1;
            m_Lights[i]->record->shadowStrength = 1.0F;
            m_Lights[i]->Update();
        }
    }

    static bool HasShadowMaps()
    {
        const GraphicsCaps& caps = GetGraphicsCaps();
        return caps.supportsRenderTextureFormat[kRTFormatShadowMap] || caps.supportsRenderTextureFormat[kRTFormatDepth];
    }

    // The spot light low beside the boxes, so that their shadows fall onto the plane in view.
    void PlaceSpotBesideTheBoxes()
    {
        TestLight& spot = *m_Lights[3];
        const Vector3f position(-3.5F, 2.2F, -1.5F);
        Quaternionf toward;
        LookRotationToQuaternion(Normalize(Vector3f(0.5F, 0.0F, 0.8F) - position), Vector3f(0, 1, 0), toward);
        spot.record->localToWorld.SetTRS(position, toward, Vector3f(1, 1, 1));
        spot.record->range = 9.0F;
        spot.record->spotAngle = 70.0F;
        spot.Update();
    }

    // The screen-space shadow collector, found by name as the built-in resource it is.
    void LoadShadowCollector()
    {
        const SInt32 collectorID =
            GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-PrePassCollectShadows.shader");
        ASSERT_NE(0, collectorID);
        Shader* collector = Track(
            LoadPackedShaderSource(ReadProjectShaderSource("Internal-PrePassCollectShadows.shader"), collectorID));
        ASSERT_TRUE(collector != nullptr && collector->IsSupported());
    }

    Camera& NewCamera(int path)
    {
        m_Target = Track(NewTestRenderTarget(kWidth, kHeight));
        Camera& camera = m_Cameras->Add("Camera", 0.0F, m_Target);
        Quaternionf look;
        LookRotationToQuaternion(Normalize(Vector3f(0.0F, -0.55F, 1.0F)), Vector3f(0, 1, 0), look);
        camera.GetGameObject().QueryTransform()->SetPositionAndRotation(Vector3f(0.0F, 3.5F, -6.5F), look);
        camera.SetFov(50.0F);
        camera.SetNear(0.3F);
        camera.SetFar(30.0F);
        camera.SetClearFlags(kCameraClearSolidColor);
        camera.SetBackgroundColor(ColorRGBA(0.1F, 0.1F, 0.15F, 1));
        camera.SetRenderingPath(path);
        return camera;
    }

    void Render(Camera& camera)
    {
        Renderer::ProcessPendingSceneUpdates(false);
        CullResults results;
        camera.Cull(results);
        ASSERT_TRUE(results.isValid);
        camera.Render(results, GetShaderPassContext(), kRenderFlagSetupTarget);
    }

    std::vector<UInt8> ReadPixels()
    {
        std::vector<UInt8> pixels(size_t(kWidth) * kHeight * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kWidth, kHeight, pixels.data()));
        return pixels;
    }

    // The camera's picture through the engine's screenshot capture, compared with its golden one.
    ::testing::AssertionResult MatchesGolden(const char* name)
    {
        const std::string picture = m_Folder.Path() + "/" + name;
        RequestScreenshot(picture, 1);
        CaptureScreenshotIfRequested();
        WaitForScreenshotWriter();
        return MatchesGoldenImage(picture, std::string(ORVEX_SOURCE_DIR "/Runtime/Lighting/Golden/") + name,
                                  {3, 0.002, GetGraphicsCaps().rendererString});
    }

    TestTemporaryFolder m_Folder;
    std::unique_ptr<ForwardCameraRenderSteps> m_Steps;
    TestMeshRenderers m_Renderers;
    std::unique_ptr<TestCameras> m_Cameras = std::make_unique<TestCameras>();
    std::vector<std::unique_ptr<TestLight>> m_Lights;
    std::unique_ptr<TestGraphicsSettings> m_Settings;
    Shader* m_Deferred = nullptr;
    Shader* m_PrePass = nullptr;
    Shader* m_Surface = nullptr;
    RenderTexture* m_Target = nullptr;
    ILightCulling* m_PreviousCulling = nullptr;
    IForwardObjectLighting* m_PreviousLighting = nullptr;
    IDeferredLightPass* m_PreviousLightPass = nullptr;
};

// No channel more than 6 apart in all but one pixel in a hundred.
::testing::AssertionResult AgreeNearlyEverywhere(const std::vector<UInt8>& a, const std::vector<UInt8>& b)
{
    int differing = 0;
    int largest = 0;
    for (size_t i = 0; i < a.size(); i += 4)
    {
        int difference = 0;
        for (int c = 0; c < 3; ++c)
            difference = std::max(difference, std::abs(int(a[i + c]) - int(b[i + c])));
        largest = std::max(largest, difference);
        differing += difference > 6 ? 1 : 0;
    }
    if (differing <= kWidth * kHeight / 100)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, by up to " << largest;
}
} // namespace DeferredRenderingTests
using DeferredRenderingTests::DeferredScene;

// The three paths draw the scene with the same lights and the same shadows (the sun's, the spot
// light's and a point light's); each picture matches its golden one, and both deferred ones stay
// within a few levels of the forward one (G-buffer precision) nearly everywhere.
TEST_F(DeferredScene, TheThreePathsMatchTheirShadowedGoldenPicturesAndEachOther)
{
    using namespace DeferredRenderingTests;
    if (!HasShadowMaps())
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    ShadowsOn shadows;
    ASSERT_NO_FATAL_FAILURE(BuildShadowedScene());
    Camera& camera = NewCamera(kCameraRenderPathForward);
    ASSERT_EQ(kCameraRenderPathDeferredShading,
              (camera.SetRenderingPath(kCameraRenderPathDeferredShading), camera.CalculateRenderingPath()));

    EventRecording events;
    camera.SetRenderingPath(kCameraRenderPathForward);
    Render(camera);
    const std::vector<UInt8> forward = ReadPixels();
    EXPECT_FALSE(HasEvent(kCameraEventBeforeGBuffer));
    EXPECT_TRUE(MatchesGolden("deferred-scene-forward.png"));

    camera.SetRenderingPath(kCameraRenderPathDeferredShading);
    s_Events.clear();
    Render(camera);
    const std::vector<UInt8> deferred = ReadPixels();
    // The G-buffer, the lights and the final pass ran, in that order.
    const int order[] = {kCameraEventBeforeGBuffer, kCameraEventAfterGBuffer,    kCameraEventBeforeLighting,
                         kCameraEventAfterLighting, kCameraEventBeforeFinalPass, kCameraEventAfterFinalPass};
    std::vector<int> deferredEvents;
    for (int event : s_Events)
    {
        if (event >= kCameraEventBeforeGBuffer && event <= kCameraEventAfterFinalPass)
            deferredEvents.push_back(event);
    }
    EXPECT_EQ(std::vector<int>(std::begin(order), std::end(order)), deferredEvents);
    EXPECT_TRUE(MatchesGolden("deferred-scene-shading.png"));

    EXPECT_TRUE(AgreeNearlyEverywhere(forward, deferred));

    camera.SetRenderingPath(kCameraRenderPathDeferredLighting);
    s_Events.clear();
    Render(camera);
    const std::vector<UInt8> prePass = ReadPixels();
    EXPECT_TRUE(HasEvent(kCameraEventAfterLighting));
    EXPECT_TRUE(MatchesGolden("deferred-scene-lighting.png"));
    EXPECT_TRUE(AgreeNearlyEverywhere(forward, prePass));
}

// The G-buffer's four targets; an HDR camera lights straight into its own target and runs the
// final pass's events without a final pass; an empty opaque list still clears, lights and composes.
TEST_F(DeferredScene, GBufferTargetsHdrCamerasAndAnEmptyOpaqueList)
{
    using namespace DeferredRenderingTests;
    const int kARGB2101010 = 8;
    const int normalsFormat = GetGraphicsCaps().supportsRenderTextureFormat[kARGB2101010] ? kARGB2101010 : 0;
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    AddLight(kLightPoint, Vector3f(0, 1, 0), Quaternionf::identity, ColorRGBA(1, 1, 1, 1), 3.0F);
    EventRecording events;

    // Nothing to draw: the G-buffer is still made and the lights and the final pass run; the
    // picture is the background.
    Render(camera);
    const int order[] = {kCameraEventBeforeGBuffer, kCameraEventAfterGBuffer,    kCameraEventBeforeLighting,
                         kCameraEventAfterLighting, kCameraEventBeforeFinalPass, kCameraEventAfterFinalPass};
    for (int event : order)
        EXPECT_TRUE(HasEvent(event)) << event;
    const std::vector<std::pair<std::string, int>> expected = {{"Deferred GBuffer", 0},
                                                               {"Deferred GBuffer", 0},
                                                               {"Deferred GBuffer", normalsFormat},
                                                               {"Deferred GBuffer", normalsFormat}};
    EXPECT_EQ(expected, s_GBufferTargets);
    EXPECT_EQ(std::vector<std::string>(4, "Deferred GBuffer"), s_GBufferSlots);
    // The slots are empty again once the camera is done.
    EXPECT_EQ(nullptr, GetLoopBuiltinRenderTarget(10));
    const std::vector<UInt8> empty = ReadPixels();
    for (size_t i = 0; i < empty.size(); i += 4)
    {
        ASSERT_NEAR(26, empty[i], 1) << i;
        ASSERT_NEAR(38, empty[i + 2], 1) << i;
    }

    // An HDR camera: the lighting target is the camera's own (its high-range temporary, copied into
    // the target at the end), lights add into it straight, and both final events run without a
    // final pass; its picture is the low-range one.
    const SInt32 blitID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
    ASSERT_NE(0, blitID);
    Shader* blit = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), blitID));
    ASSERT_TRUE(blit != nullptr && blit->IsSupported());
    TemporaryPool pool;
    BuildScene();
    Render(camera);
    const std::vector<UInt8> lowRange = ReadPixels();
    camera.SetHDR(true);
    s_Events.clear();
    s_GBufferLightingTarget = nullptr;
    Render(camera);
    ASSERT_TRUE(camera.IsHDRActive());
    ASSERT_NE(nullptr, s_GBufferLightingTarget);
    EXPECT_NE(m_Target, s_GBufferLightingTarget);
    EXPECT_EQ(Device().GetDefaultHDRRTFormat(), s_GBufferLightingTarget->GetColorFormat());
    EXPECT_TRUE(HasEvent(kCameraEventBeforeFinalPass));
    EXPECT_TRUE(HasEvent(kCameraEventAfterFinalPass));
    EXPECT_TRUE(AgreeNearlyEverywhere(lowRange, ReadPixels()));
    ForgetBlitCopyMaterial();
}

// Without lights the deferred lighting path still publishes a light buffer: a 16 x 16 one cleared
// to white for a low-range camera (2^-0, no light) and to black for an HDR one (no light added), so
// both pictures show the objects lit by the ambient alone.
TEST_F(DeferredScene, DeferredLightingWithoutLightsMakesAFakeLightBufferOfNoLight)
{
    using namespace DeferredRenderingTests;
    static std::string s_Name;
    static int s_Width = 0;
    static std::vector<UInt8> s_Pixels;
    SetCameraEventRunner([](Camera&, int event) {
        if (event != kCameraEventAfterLighting)
            return;
        RenderTexture* buffer = RenderTexture::GetCurrentTarget();
        s_Name = buffer != nullptr && buffer == GetLoopBuiltinRenderTarget(8) ? buffer->GetName() : "none";
        s_Width = buffer != nullptr ? buffer->GetWidth() : 0;
        s_Pixels.assign(16 * 16 * 4, 0);
        GetGfxDevice()->CaptureScreenshot(0, 0, 16, 16, s_Pixels.data());
    });
    // An HDR camera draws through a temporary copied into its target.
    const SInt32 blitID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
    ASSERT_NE(0, blitID);
    Shader* blit = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), blitID));
    ASSERT_TRUE(blit != nullptr && blit->IsSupported());
    AddShape("Plane.fbx", Vector3f(0, 0, 0), Vector3f(1, 1, 1), ColorRGBA(0.8F, 0.8F, 0.8F, 1));
    Camera& camera = NewCamera(kCameraRenderPathDeferredLighting);
    std::vector<UInt8> pictures[2];
    for (bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "HDR" : "low range");
        s_Name.clear();
        camera.SetHDR(hdr);
        Render(camera);
        EXPECT_EQ(hdr, camera.IsHDRActive());
        EXPECT_EQ("Fake Light Buffer", s_Name);
        EXPECT_EQ(16, s_Width);
        const UInt8 expected = hdr ? 0 : 255;
        EXPECT_EQ(std::vector<UInt8>(s_Pixels.size(), expected), s_Pixels);
        pictures[hdr ? 1 : 0] = ReadPixels();
    }
    SetCameraEventRunner(nullptr);
    EXPECT_TRUE(AgreeNearlyEverywhere(pictures[0], pictures[1]));
}

// A light's kind decides which pixels its stencil test lets through: a real-time light lights every
// G-buffer object; a mixed baked light (kind 1) only those with neither a baked lightmap nor light
// probes (stencil bits 7 and 6), so the lightmapped quad keeps its baked light alone.
TEST_F(DeferredScene, AMixedLightLightsOnlyObjectsWithoutBakedLighting)
{
    using namespace DeferredRenderingTests;
    for (const char* side : {"left", "right"})
    {
        Mesh* quad = m_Renderers.NewMesh("Quad.fbx");
        ASSERT_TRUE(BuildPrimitiveMesh("Quad.fbx", *quad));
        MeshRenderer& renderer = m_Renderers.Add(side, quad, {NewSurface(ColorRGBA(1, 1, 1, 1))->GetInstanceID()});
        const bool left = std::string(side) == "left";
        renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(left ? -0.55F : 0.55F, 0, 0));
        if (left)
            renderer.SetLightmapIndex(0);
    }
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    camera.GetGameObject().QueryTransform()->SetPositionAndRotation(Vector3f(0, 0, -2.0F), Quaternionf::identity);
    TestLight& sun = AddLight(kLightDirectional, Vector3f::zero, Quaternionf::identity, ColorRGBA(1, 1, 1, 1), 10.0F);
    struct Case
    {
        const char* name;
        bool baked;
        bool leftLit;
    };
    const Case cases[] = {{"real time", false, true}, {"mixed", true, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        sun.record->baked = c.baked;
        sun.record->lightmappingMode = kLightmappingMixed;
        sun.Update();
        Render(camera);
        const std::vector<UInt8> pixels = ReadPixels();
        const UInt8* left = &pixels[(size_t(kHeight / 2) * kWidth + kWidth / 2 - 10) * 4];
        const UInt8* right = &pixels[(size_t(kHeight / 2) * kWidth + kWidth / 2 + 10) * 4];
        EXPECT_GT(right[0], 200);
        if (c.leftLit)
            EXPECT_GT(left[0], 200);
        else
            EXPECT_LT(left[0], 10);
    }
}

// With reflections on, the default reflection is drawn into "Deferred Reflections" between the
// reflection events before the lights, and a probe's box joins it; the scene's surfaces have no
// specular colour, so the picture stays the one without reflections.
TEST_F(DeferredScene, ReflectionsDrawIntoTheirOwnTextureBeforeTheLights)
{
    using namespace DeferredRenderingTests;
    static std::string s_Bound;
    SetCameraEventRunner([](Camera&, int event) {
        s_Events.push_back(event);
        if (event == kCameraEventBeforeReflections)
        {
            RenderTexture* bound = RenderTexture::GetCurrentTarget();
            s_Bound = bound != nullptr ? bound->GetName() : "none";
        }
    });
    Shader* reflections = LoadProjectShader("Internal-DeferredReflections.shader");
    ASSERT_TRUE(reflections != nullptr && reflections->IsSupported());
    m_Settings->SetShader(GraphicsSettings::kDeferredReflections, reflections);
    if (!HasShadowMaps())
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    ShadowsOn shadows;
    ASSERT_NO_FATAL_FAILURE(BuildShadowedScene());
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    // A baked probe without a texture whose box holds the whole view, and a small one inside it.
    // The small box reaches a little past the scene box's faces: on the faces themselves, whether
    // a pixel's position rebuilt from depth lies inside would be left to float rounding, which
    // devices round differently.
    ReflectionProbeData whole;
    whole.boxSize = Vector3f(200, 200, 200);
    ReflectionProbeData small;
    small.boxSize = Vector3f(1.02F, 1.02F, 1.02F);
    small.localToWorld.SetTranslate(Vector3f(1.0F, 0.5F, 0.0F));
    GetReflectionProbes().AddProbe(whole);
    GetReflectionProbes().AddProbe(small);
    s_Events.clear();
    Render(camera);
    GetReflectionProbes().RemoveProbe(small);
    GetReflectionProbes().RemoveProbe(whole);
    SetCameraEventRunner(nullptr);
    EXPECT_EQ("Deferred Reflections", s_Bound);
    const auto position = [](int event) {
        return std::find(s_Events.begin(), s_Events.end(), event) - s_Events.begin();
    };
    ASSERT_TRUE(HasEvent(kCameraEventBeforeReflections) && HasEvent(kCameraEventAfterReflections));
    EXPECT_LT(position(kCameraEventAfterGBuffer), position(kCameraEventBeforeReflections));
    EXPECT_LT(position(kCameraEventAfterReflections), position(kCameraEventBeforeLighting));
    EXPECT_TRUE(MatchesGolden("deferred-scene-shading.png"));

    // Mode 0 turns them off.
    m_Settings->settings->GetBuiltinShaderSettingForWriting(GraphicsSettings::kDeferredReflections).m_Mode = 0;
    SetCameraEventRunner(&RecordEvent);
    s_Events.clear();
    Render(camera);
    SetCameraEventRunner(nullptr);
    EXPECT_FALSE(HasEvent(kCameraEventBeforeReflections));
}

// A reflections texture the device cannot make is said, with its format, and the frame goes on
// without reflections: the lights still draw, and the picture is the one drawn with reflections
// off (probes without a texture add nothing either way).
TEST_F(DeferredScene, AReflectionsTextureThatCannotBeMadeIsSaidAndTheLightsStillDraw)
{
    using namespace DeferredRenderingTests;
    Shader* reflections = LoadProjectShader("Internal-DeferredReflections.shader");
    ASSERT_TRUE(reflections != nullptr && reflections->IsSupported());
    m_Settings->SetShader(GraphicsSettings::kDeferredReflections, reflections);
    BuildScene();
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    ReflectionProbeData whole;
    whole.boxSize = Vector3f(200, 200, 200);
    GetReflectionProbes().AddProbe(whole);
    BuiltinShaderSettings& setting =
        m_Settings->settings->GetBuiltinShaderSettingForWriting(GraphicsSettings::kDeferredReflections);
    setting.m_Mode = 0;
    Render(camera);
    const std::vector<UInt8> withoutReflections = ReadPixels();
    setting.m_Mode = 1;

    // Once the G-buffer stands, the device renders no colour format the reflections could take.
    ScopedGraphicsCaps caps;
    static std::vector<int> s_Events;
    s_Events.clear();
    SetCameraEventRunner([](Camera&, int event) {
        s_Events.push_back(event);
        if (event != kCameraEventAfterGBuffer)
            return;
        for (int format : {int(kRTFormatARGB32), 8, int(kRTFormatARGBHalf)})
            GetGraphicsCaps().supportsRenderTextureFormat[format] = false;
    });
    {
        LogCapture log;
        log.ExpectError("RenderTexture.Create failed: format unsupported.");
        log.ExpectError("Failed to create RenderTexture with format 0");
        Render(camera);
        EXPECT_EQ(1, CountMessages(log, "Failed to create RenderTexture with format 0"));
    }
    SetCameraEventRunner(nullptr);
    GetReflectionProbes().RemoveProbe(whole);
    const auto has = [](int event) { return std::find(s_Events.begin(), s_Events.end(), event) != s_Events.end(); };
    EXPECT_FALSE(has(kCameraEventBeforeReflections));
    EXPECT_TRUE(has(kCameraEventAfterLighting));
    EXPECT_TRUE(AgreeNearlyEverywhere(withoutReflections, ReadPixels()));
}

// A camera that asks for depth-normals on a deferred path gets them from the loop: the texture is
// bound as "_CameraDepthNormalsTexture" once the opaque objects are drawn, and the floor's pixels
// hold an upward normal (seen from above: y of the encoding above one half) and a depth.
TEST_F(DeferredScene, DeferredCamerasGetTheirDepthNormalsFromTheLoop)
{
    using namespace DeferredRenderingTests;
    // The built-in shader, under its reserved instance ID, as the player has it.
    const SInt32 id =
        GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-CombineDepthNormals.shader");
    ASSERT_NE(0, id);
    Shader* combine = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-CombineDepthNormals.shader"), id));
    ASSERT_TRUE(combine != nullptr && combine->IsSupported());
    static std::vector<UInt8> s_Pixels;
    static std::string s_Name;
    s_Pixels.clear();
    s_Name.clear();
    SetCameraEventRunner([](Camera&, int event) {
        if (event != kCameraEventBeforeImageEffectsOpaque || !s_Pixels.empty())
            return;
        const int id = FastPropertyName::AssignID("_CameraDepthNormalsTexture");
        ShaderPropertySheet& globals = GetShaderPassContext().properties;
        const int index = globals.FindPropertyIndex(id, kPropertyGroupTexture);
        const TexturePropertyRecord* record = index >= 0 ? globals.GetTextureRecord(index) : nullptr;
        RenderTexture* texture =
            record != nullptr ? dynamic_cast<RenderTexture*>(FindTextureByID(record->textureID)) : nullptr;
        s_Name = texture != nullptr ? texture->GetName() : "none";
        if (texture == nullptr)
            return;
        RenderTexture::BindTarget(texture);
        s_Pixels.assign(size_t(kWidth) * kHeight * 4, 0);
        GetGfxDevice()->CaptureScreenshot(0, 0, kWidth, kHeight, s_Pixels.data());
    });
    AddShape("Plane.fbx", Vector3f(0, 0, 0), Vector3f(1, 1, 1), ColorRGBA(0.8F, 0.8F, 0.8F, 1));
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    camera.SetDepthTextureMode(kDepthTextureModeDepthNormals);
    Render(camera);
    SetCameraEventRunner(nullptr);
    EXPECT_EQ("Camera DepthNormals", s_Name);
    ASSERT_FALSE(s_Pixels.empty());
    // The floor fills the lower half of the view.
    const UInt8* floor = &s_Pixels[(size_t(kHeight / 4) * kWidth + kWidth / 2) * 4];
    EXPECT_GT(floor[1], 140) << int(floor[0]) << " " << int(floor[1]);
    EXPECT_NEAR(128, floor[0], 8);
    EXPECT_TRUE(floor[2] > 0 || floor[3] > 0);
}

// The deferred light pass draws a light whose map the shadow passes made with its shadows: the
// directional light's (its map, or its screen-space shadows collected from the loop's depth), the
// spot light's and a point light's (its cube map) boxes darken the plane behind them (down to
// 1 - shadow strength), nothing gets brighter, and the shadowed picture repeats.
TEST_F(DeferredScene, TheLightPassDrawsDirectionalSpotAndPointLightsWithTheirShadowMaps)
{
    using namespace DeferredRenderingTests;
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatShadowMap] &&
        !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    const std::string source = CastingSurfaceSource();
    ASSERT_FALSE(source.empty());
    m_Surface = LoadShader(source);
    ASSERT_TRUE(m_Surface != nullptr && m_Surface->IsSupported());
    ShadowsOn shadows;
    BuildScene();
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    const auto setShadows = [&](size_t lit, int type) {
        for (size_t i = 0; i < m_Lights.size(); ++i)
        {
            m_Lights[i]->record->shadowType = i == lit ? type : 0;
            m_Lights[i]->record->shadowStrength = 1.0F;
            m_Lights[i]->Update();
        }
    };
    // The spot light moves beside the boxes; the sun stands high: each of its boxes throws a short
    // shadow of a few pixels.
    PlaceSpotBesideTheBoxes();
    ASSERT_NO_FATAL_FAILURE(LoadShadowCollector());
    // The shadow texture the last light (the sun, the main light) drew with.
    static std::string s_ShadowTexture;
    SetCameraEventRunner([](Camera&, int event) {
        if (event != kCameraEventAfterLighting)
            return;
        const int id = FastPropertyName::AssignID("_ShadowMapTexture");
        ShaderPropertySheet& globals = GetShaderPassContext().properties;
        const int index = globals.FindPropertyIndex(id, kPropertyGroupTexture);
        const TexturePropertyRecord* record = index >= 0 ? globals.GetTextureRecord(index) : nullptr;
        Texture* texture = record != nullptr ? FindTextureByID(record->textureID) : nullptr;
        s_ShadowTexture = texture != nullptr ? texture->GetName() : "none";
    });
    // Light index, whether screen-space shadows are on.
    const std::pair<size_t, bool> cases[] = {{0, false}, {0, true}, {3, false}, {1, false}};
    for (const auto& c : cases)
    {
        const size_t lit = c.first;
        SCOPED_TRACE(testing::Message() << "light " << lit << ", screen-space " << c.second);
        // A point light's map is a cube of a float or half format.
        const GraphicsCaps& caps = GetGraphicsCaps();
        if (lit == 1 && !(caps.hasRenderToCubemap &&
                          (caps.supportsRenderTextureFormat[14] || caps.supportsRenderTextureFormat[12] ||
                           caps.supportsRenderTextureFormat[15])))
            continue;
        m_Settings->settings->SetUseScreenSpaceShadows(c.second);
        ASSERT_EQ(lit == 0 ? kLightDirectional : (lit == 3 ? kLightSpot : kLightPoint), m_Lights[lit]->record->type);
        setShadows(lit, 1);
        s_ShadowTexture.clear();
        Render(camera);
        const std::vector<UInt8> shadowed = ReadPixels();
        if (lit == 0)
        {
            EXPECT_EQ(c.second, s_ShadowTexture == "Screenspace ShadowMap") << s_ShadowTexture;
        }
        setShadows(lit, 0);
        Render(camera);
        const std::vector<UInt8> unshadowed = ReadPixels();

        int darker = 0;
        int brighter = 0;
        for (size_t i = 0; i < shadowed.size(); i += 4)
        {
            int difference = 0;
            for (int c = 0; c < 3; ++c)
                difference += int(unshadowed[i + c]) - int(shadowed[i + c]);
            darker += difference > 12 ? 1 : 0;
            brighter += difference < -6 ? 1 : 0;
        }
        EXPECT_GT(darker, 20) << "the boxes' shadows are missing";
        EXPECT_EQ(0, brighter);

        setShadows(lit, 1);
        Render(camera);
        EXPECT_EQ(shadowed, ReadPixels()) << "the shadowed picture is not repeatable";
    }
    SetCameraEventRunner(nullptr);
    m_Settings->settings->SetUseScreenSpaceShadows(false);
}

namespace DeferredRenderingTests
{
// Per pixel, how much darker (the channels' sum) the first picture is than the second.
std::vector<int> Darkening(const std::vector<UInt8>& shadowed, const std::vector<UInt8>& unshadowed)
{
    std::vector<int> darkening(shadowed.size() / 4, 0);
    for (size_t i = 0; i < darkening.size(); ++i)
    {
        for (int c = 0; c < 3; ++c)
            darkening[i] += int(unshadowed[i * 4 + c]) - int(shadowed[i * 4 + c]);
    }
    return darkening;
}
} // namespace DeferredRenderingTests

// Every rendering path darkens the same pixels for every shadowed light: the sun through its map
// and through its collected screen-space shadows, the spot light through its map and a point light
// through its cube map, with hard and soft shadows. Each path's shadow is there (the boxes darken
// the plane), nothing gets brighter, and no pixel one path clearly darkens is left lit by another
// beyond a few pixels at the shadows' edges (the deferred paths rebuild positions from depth).
TEST_F(DeferredScene, EveryPathDarkensTheSamePixelsUnderEachShadowedLight)
{
    using namespace DeferredRenderingTests;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.supportsRenderTextureFormat[kRTFormatShadowMap] && !caps.supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    const bool cubeShadows =
        caps.hasRenderToCubemap && (caps.supportsRenderTextureFormat[14] || caps.supportsRenderTextureFormat[12] ||
                                    caps.supportsRenderTextureFormat[15]);
    const std::string source = CastingSurfaceSource();
    ASSERT_FALSE(source.empty());
    m_Surface = LoadShader(source);
    ASSERT_TRUE(m_Surface != nullptr && m_Surface->IsSupported());
    ShadowsOn shadows;
    QualitySetting& level = shadows.quality->GetLevelsForWriting()[size_t(shadows.quality->GetCurrentIndex())];
    BuildScene();
    PlaceSpotBesideTheBoxes();
    ASSERT_NO_FATAL_FAILURE(LoadShadowCollector());
    Camera& camera = NewCamera(kCameraRenderPathForward);
    const auto setShadows = [&](size_t lit, int type) {
        for (size_t i = 0; i < m_Lights.size(); ++i)
        {
            m_Lights[i]->record->shadowType = i == lit ? type : 0;
            m_Lights[i]->record->shadowStrength = 1.0F;
            m_Lights[i]->Update();
        }
    };
    // An HDR camera lights through the other pass of each deferred light shader.
    const SInt32 blitID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
    ASSERT_NE(0, blitID);
    Shader* blit = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), blitID));
    ASSERT_TRUE(blit != nullptr && blit->IsSupported());
    struct Case
    {
        const char* name;
        size_t light;
        bool screenSpace;
        bool hdr;
    };
    const Case cases[] = {{"sun through its map", 0, false, false},
                          {"sun through screen-space shadows", 0, true, false},
                          {"spot light", 3, false, false},
                          {"point light", 1, false, false},
                          {"sun through screen-space shadows, HDR camera", 0, true, true},
                          {"spot light, HDR camera", 3, false, true}};
    const int paths[] = {kCameraRenderPathForward, kCameraRenderPathDeferredShading, kCameraRenderPathDeferredLighting};
    const char* const pathNames[] = {"forward", "deferred shading", "deferred lighting"};
    for (const Case& c : cases)
    {
        if (c.light == 1 && !cubeShadows)
            continue;
        for (int type : {1, 2})
        {
            SCOPED_TRACE(testing::Message() << c.name << (type == 2 ? ", soft" : ", hard"));
            m_Settings->settings->SetUseScreenSpaceShadows(c.screenSpace);
            level.shadows = type;
            camera.SetHDR(c.hdr);
            std::vector<int> darkening[3];
            for (int p = 0; p < 3; ++p)
            {
                SCOPED_TRACE(pathNames[p]);
                camera.SetRenderingPath(paths[p]);
                ASSERT_EQ(paths[p], camera.CalculateRenderingPath());
                setShadows(c.light, type);
                Render(camera);
                const std::vector<UInt8> shadowed = ReadPixels();
                setShadows(c.light, 0);
                Render(camera);
                darkening[p] = Darkening(shadowed, ReadPixels());
                const int darker =
                    int(std::count_if(darkening[p].begin(), darkening[p].end(), [](int value) { return value > 12; }));
                const int brighter =
                    int(std::count_if(darkening[p].begin(), darkening[p].end(), [](int value) { return value < -6; }));
                EXPECT_GT(darker, 20) << "the boxes' shadows are missing";
                EXPECT_EQ(0, brighter);
            }
            for (int p = 1; p < 3; ++p)
            {
                int differing = 0;
                for (size_t i = 0; i < darkening[0].size(); ++i)
                {
                    const int a = darkening[0][i];
                    const int b = darkening[p][i];
                    differing += (a > 12 && b < 4) || (b > 12 && a < 4) ? 1 : 0;
                }
                // The golden pictures' share of pixels that may differ.
                EXPECT_LE(differing, kWidth * kHeight / 500)
                    << pathNames[p] << " darkens other pixels than forward: " << differing;
            }
        }
    }
    m_Settings->settings->SetUseScreenSpaceShadows(false);
}

// The sun's shadow does not depend on how far the camera sees beyond the shadow distance: a map or
// sky camera with its far plane at 1e7 darkens the same pixels as one whose far plane is 30, on the
// forward and both deferred paths. (The shadow frustum's corners come from the shadow distance; had
// they been scaled down from the far plane, float rounding would have lost the shadow.)
TEST_F(DeferredScene, TheSunsShadowStaysWithAFarPlaneFarBeyondTheShadowDistance)
{
    using namespace DeferredRenderingTests;
    if (!HasShadowMaps())
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    ShadowsOn shadows;
    ASSERT_NO_FATAL_FAILURE(BuildShadowedScene());
    // Only the sun casts.
    for (size_t i = 1; i < m_Lights.size(); ++i)
    {
        m_Lights[i]->record->shadowType = 0;
        m_Lights[i]->Update();
    }
    Camera& camera = NewCamera(kCameraRenderPathForward);
    const auto sunShadow = [&]() {
        m_Lights[0]->record->shadowType = 1;
        m_Lights[0]->Update();
        Render(camera);
        const std::vector<UInt8> shadowed = ReadPixels();
        m_Lights[0]->record->shadowType = 0;
        m_Lights[0]->Update();
        Render(camera);
        std::vector<int> darkening = Darkening(shadowed, ReadPixels());
        for (int& value : darkening)
            value = value > 12 ? 1 : 0;
        return darkening;
    };
    for (int path : {kCameraRenderPathForward, kCameraRenderPathDeferredShading, kCameraRenderPathDeferredLighting})
    {
        SCOPED_TRACE(testing::Message() << "path " << path);
        camera.SetRenderingPath(path);
        camera.SetFar(30.0F);
        const std::vector<int> nearby = sunShadow();
        EXPECT_GT(std::count(nearby.begin(), nearby.end(), 1), 20);
        for (float far : {1e5F, 1e6F, 1e7F})
        {
            SCOPED_TRACE(testing::Message() << "far plane " << far);
            camera.SetFar(far);
            const std::vector<int> distant = sunShadow();
            int differing = 0;
            for (size_t i = 0; i < nearby.size(); ++i)
                differing += nearby[i] != distant[i] ? 1 : 0;
            EXPECT_LE(differing, kWidth * kHeight / 500)
                << "of " << std::count(nearby.begin(), nearby.end(), 1) << " shadowed pixels";
        }
    }
}

// Both deferred loops write the camera's shadow fade before they draw, shadowed lights or not: the
// stable fit's sphere centre with type 1, the close fit's camera position with type 0.
TEST_F(DeferredScene, BothDeferredLoopsWriteTheCamerasShadowFade)
{
    using namespace DeferredRenderingTests;
    ShadowsOn shadows;
    QualitySetting& level = shadows.quality->GetLevelsForWriting()[size_t(shadows.quality->GetCurrentIndex())];
    BuildScene();
    // No light draws a shadow, so only the loops themselves write the fade.
    m_Lights.front()->record->shadowType = 0;
    m_Lights.front()->Update();
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    Vector4f& written = Device().GetBuiltinParamValues().GetVector(kShaderVecShadowFadeCenterAndType);
    for (int path : {kCameraRenderPathDeferredShading, kCameraRenderPathDeferredLighting})
    {
        for (int projection : {0, 1})
        {
            SCOPED_TRACE(testing::Message() << "path " << path << ", projection " << projection);
            level.shadowProjection = projection;
            camera.SetRenderingPath(path);
            written = Vector4f(-1.0F, -1.0F, -1.0F, -1.0F);
            Render(camera);
            Vector4f expected;
            float shadowDistance = 0.0F;
            float fadeDistance = 0.0F;
            EXPECT_EQ(projection == 1, CalculateShadowFadeCenterAndType(camera, GetCurrentShadowQuality(), expected,
                                                                        shadowDistance, fadeDistance));
            EXPECT_EQ(projection == 1 ? 1.0F : 0.0F, written.w);
            for (int i = 0; i < 4; ++i)
                EXPECT_FLOAT_EQ(expected[i], written[i]) << i;
            if (projection == 0)
            {
                EXPECT_FLOAT_EQ(camera.GetPosition().y, written.y);
            }
        }
    }
}

// The G-buffer objects take their own blend of reflection probes unless the loop's reflections
// draw the probes: then both slots hold the black cube map. What the last object's passes saw is
// read when the G-buffer pass ends; the normals pass of the lighting loop always takes the
// object's own probes.
TEST_F(DeferredScene, GBufferObjectsTakeTheirOwnReflectionProbesUnlessTheReflectionsDrawThem)
{
    using namespace DeferredRenderingTests;
    static Vector4f s_BoxMax;
    static UInt32 s_Cube = 0;
    static int s_BoxMaxIndex = -1;
    static int s_CubeIndex = -1;
    ASSERT_TRUE(BuiltinShaderParams::FindVector("orvex_SpecCube0_BoxMax", &s_BoxMaxIndex));
    ASSERT_TRUE(BuiltinShaderParams::FindTexture("orvex_SpecCube0", &s_CubeIndex));
    SetCameraEventRunner([](Camera&, int event) {
        if (event != kCameraEventAfterGBuffer)
            return;
        BuiltinShaderParamValues& values = GetGfxDevice()->GetBuiltinParamValues();
        s_BoxMax = values.GetVector(s_BoxMaxIndex);
        s_Cube = UInt32(values.textures[s_CubeIndex].textureID);
    });
    Shader* reflections = LoadProjectShader("Internal-DeferredReflections.shader");
    ASSERT_TRUE(reflections != nullptr && reflections->IsSupported());

    Mesh* mesh = m_Renderers.NewMesh("Cube.fbx");
    ASSERT_TRUE(BuildPrimitiveMesh("Cube.fbx", *mesh));
    MeshRenderer& renderer =
        m_Renderers.Add("Cube.fbx", mesh, {NewSurface(ColorRGBA(0.8F, 0.8F, 0.8F, 1))->GetInstanceID()});
    renderer.GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0F, 0.5F, 0.0F));
    ReflectionProbeData probe;
    probe.boxSize = Vector3f(4, 4, 4);
    probe.localToWorld.SetTranslate(Vector3f(1.0F, 0.5F, 0.0F));
    GetReflectionProbes().AddProbe(probe);
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);

    const struct
    {
        int path;
        bool reflections;
        int usage;
        bool ownProbe;
    } cases[] = {
        {kCameraRenderPathDeferredShading, false, 1, true},
        {kCameraRenderPathDeferredShading, false, 0, false},
        {kCameraRenderPathDeferredShading, true, 1, false},
        {kCameraRenderPathDeferredLighting, true, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "path " << c.path << ", reflections " << c.reflections << ", usage "
                                        << c.usage);
        m_Settings->SetShader(GraphicsSettings::kDeferredReflections, reflections);
        m_Settings->settings->GetBuiltinShaderSettingForWriting(GraphicsSettings::kDeferredReflections).m_Mode =
            c.reflections ? 1 : 0;
        renderer.SetReflectionProbeUsage(c.usage);
        camera.SetRenderingPath(c.path);
        s_BoxMax = Vector4f(-1, -1, -1, -1);
        s_Cube = 0;
        Render(camera);
        if (c.ownProbe)
        {
            EXPECT_FLOAT_EQ(3.0F, s_BoxMax.x);
            EXPECT_FLOAT_EQ(2.5F, s_BoxMax.y);
            EXPECT_FLOAT_EQ(2.0F, s_BoxMax.z);
        }
        else if (c.reflections)
        {
            EXPECT_EQ(UInt32(GetBlackCubeTextureID()), s_Cube);
            EXPECT_EQ(0.0F, s_BoxMax.x);
        }
        else
        {
            // The registry's default reflection: an endless box.
            EXPECT_TRUE(std::isinf(s_BoxMax.x));
        }
    }
    GetReflectionProbes().RemoveProbe(probe);
    SetCameraEventRunner(nullptr);
}

namespace DeferredRenderingTests
{
#define ORVEX_COLOR_PROGRAM(color)                                       \
    "#version 300 es\n"                                                  \
    "#ifdef VERTEX\n"                                                    \
    "in highp vec4 in_POSITION0;\n"                                      \
    "uniform highp mat4 glstate_matrix_mvp;\n"                           \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n" \
    "#endif\n"                                                           \
    "#ifdef FRAGMENT\n"                                                  \
    "out lowp vec4 fragColor;\n"                                         \
    "void main() { fragColor = " color "; }\n"                           \
    "#endif\n"
#define ORVEX_COLOR_PASS(tags, color)                                                  \
    " Pass { " tags " Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_COLOR_PROGRAM( \
        color) "\" } }"                                                                \
               " Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_COLOR_PROGRAM(color) "\" } } }"
// An opaque surface without a deferred pass: the deferred loops leave it to the forward loop.
const char* const kForwardOnlyShader =
    "Shader \"Test/ForwardOnly\" { SubShader { Tags { \"RenderType\" = \"Opaque\" }" ORVEX_COLOR_PASS(
        "Tags { \"LightMode\" = \"ForwardBase\" }", "vec4(1.0)") "} Fallback Off }";
// The depth-normals replacement: opaque surfaces come out red.
const char* const kRedDepthNormalsShader =
    "Shader \"Hidden/Camera-DepthNormalTexture\" { SubShader { Tags { \"RenderType\" = \"Opaque\" }" ORVEX_COLOR_PASS(
        "", "vec4(1.0, 0.0, 0.0, 1.0)") "} Fallback Off }";
} // namespace DeferredRenderingTests

// The objects a deferred loop leaves to the forward loop are drawn into the loop's depth-normals
// texture afterwards by the depth-normals replacement shader, in both deferred paths; without the
// camera asking for depth-normals nothing is made.
TEST_F(DeferredScene, ObjectsLeftToTheForwardLoopJoinTheDepthNormalsOfTheLoop)
{
    using namespace DeferredRenderingTests;
    const SInt32 id =
        GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-CombineDepthNormals.shader");
    ASSERT_NE(0, id);
    Shader* combine = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-CombineDepthNormals.shader"), id));
    ASSERT_TRUE(combine != nullptr && combine->IsSupported());
    Shader* forwardOnly = LoadShader(kForwardOnlyShader);
    ASSERT_TRUE(forwardOnly != nullptr && forwardOnly->IsSupported());
    Shader* replacement = LoadShader(kRedDepthNormalsShader);
    ASSERT_TRUE(replacement != nullptr && replacement->IsSupported());
    Object* previousMapper = PeekManagerTable(ScriptMapper::kManagerTableSlot);
    ScriptMapper* mapper = Track(
        static_cast<ScriptMapper*>(Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault)));
    SetManagerInTable(ScriptMapper::kManagerTableSlot, mapper);
    mapper->GetShaders().Add(PPtr<Shader>(replacement), CoreString(replacement->GetName()));

    static std::vector<UInt8> s_Pixels;
    s_Pixels.clear();
    SetCameraEventRunner([](Camera&, int event) {
        if (event != kCameraEventBeforeImageEffectsOpaque)
            return;
        RenderTexture* texture = GetLoopBuiltinRenderTarget(kTargetSlotDepthNormals);
        if (texture == nullptr)
            return;
        RenderTexture* bound = RenderTexture::GetCurrentTarget();
        RenderTexture::BindTarget(texture);
        s_Pixels.assign(size_t(kWidth) * kHeight * 4, 0);
        GetGfxDevice()->CaptureScreenshot(0, 0, kWidth, kHeight, s_Pixels.data());
        RenderTexture::BindTarget(bound);
    });
    AddShape("Plane.fbx", Vector3f(0, 0, 0), Vector3f(1, 1, 1), ColorRGBA(0.8F, 0.8F, 0.8F, 1));
    // A box drawn by the forward loop in the middle of the floor.
    Mesh* mesh = m_Renderers.NewMesh("Cube.fbx");
    ASSERT_TRUE(BuildPrimitiveMesh("Cube.fbx", *mesh));
    Orvex::Material* material = Track(Orvex::Material::NewForShader(forwardOnly, 0));
    MeshRenderer& box = m_Renderers.Add("Cube.fbx", mesh, {material->GetInstanceID()});
    box.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 0.5F, 0.0F));
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    Vector3f boxPixel;
    ASSERT_TRUE(camera.WorldToScreenPoint(Vector3f(0.0F, 0.5F, -0.5F), boxPixel));
    Vector3f floorPixel;
    ASSERT_TRUE(camera.WorldToScreenPoint(Vector3f(-3.0F, 0.0F, -2.0F), floorPixel));
    const auto at = [](const Vector3f& pixel) {
        return &s_Pixels[(size_t(int(pixel.y)) * kWidth + size_t(int(pixel.x))) * 4];
    };

    for (int path : {kCameraRenderPathDeferredShading, kCameraRenderPathDeferredLighting})
    {
        SCOPED_TRACE(testing::Message() << "path " << path);
        camera.SetRenderingPath(path);
        camera.SetDepthTextureMode(kDepthTextureModeDepthNormals);
        s_Pixels.clear();
        Render(camera);
        ASSERT_FALSE(s_Pixels.empty());
        const UInt8* boxTexel = at(boxPixel);
        EXPECT_EQ(255, boxTexel[0]);
        EXPECT_EQ(0, boxTexel[1]);
        EXPECT_EQ(0, boxTexel[2]);
        // The floor keeps its combined depth and normal.
        const UInt8* floorTexel = at(floorPixel);
        EXPECT_GT(floorTexel[1], 140) << int(floorTexel[0]) << " " << int(floorTexel[1]);

        camera.SetDepthTextureMode(0);
        s_Pixels.clear();
        Render(camera);
        EXPECT_TRUE(s_Pixels.empty());
    }
    SetCameraEventRunner(nullptr);
    SetManagerInTable(ScriptMapper::kManagerTableSlot, previousMapper);
}

// A deferred camera of the back buffer draws through a temporary whose depth-stencil surface its
// G-buffer shares, copied into the back buffer at the end: the picture is the one the same camera
// draws into a target texture of the screen's size.
TEST_F(DeferredScene, ADeferredCameraOfTheBackBufferDrawsThroughATemporaryItsGBufferShares)
{
    using namespace DeferredRenderingTests;
    if (!m_Context->HasDefaultFramebuffer())
        GTEST_SKIP() << "the driver gives the context no default framebuffer";
    const int kSide = 64;
    TestScreen screen(kSide, kSide);
    TemporaryPool pool;
    const SInt32 blitID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
    ASSERT_NE(0, blitID);
    Shader* blit = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), blitID));
    ASSERT_TRUE(blit != nullptr && blit->IsSupported());
    BuildScene();
    Camera& camera = NewCamera(kCameraRenderPathDeferredShading);
    RenderTexture* square = Track(NewTestRenderTarget(kSide, kSide));
    const auto read = [&]() {
        std::vector<UInt8> pixels(size_t(kSide) * kSide * 4);
        EXPECT_TRUE(Device().CaptureScreenshot(0, 0, kSide, kSide, pixels.data()));
        return pixels;
    };
    camera.SetTargetTexture(square);
    Render(camera);
    RenderTexture::BindTarget(square);
    const std::vector<UInt8> expected = read();

    // The context's pbuffer, sized as the display tells the back buffer's surfaces.
    if (!Device().IsInsideFrame())
        Device().BeginFrame();
    for (RenderSurfaceBase* surface :
         {Device().GetBackBufferColorSurface().object, Device().GetBackBufferDepthSurface().object})
    {
        ASSERT_NE(nullptr, surface);
        surface->width = kSide;
        surface->height = kSide;
    }
    camera.SetTargetTexture(nullptr);
    EventRecording events;
    Render(camera);
    EXPECT_TRUE(HasEvent(kCameraEventAfterGBuffer));
    RenderTexture::BindTarget(nullptr);
    const std::vector<UInt8> drawn = read();
    int differing = 0;
    for (size_t i = 0; i < drawn.size(); i += 4)
    {
        for (int c = 0; c < 3; ++c)
            differing += std::abs(int(drawn[i + c]) - int(expected[i + c])) > 3 ? 1 : 0;
    }
    EXPECT_LE(differing, kSide * kSide / 100);
    // The scene is not background only.
    EXPECT_NE(drawn[(size_t(kSide / 4) * kSide + kSide / 2) * 4], drawn[(size_t(kSide - 2) * kSide + 2) * 4]);
    ForgetBlitCopyMaterial();
}

namespace DeferredRenderingTests
{
// The baked lightmap at the second texture coordinates, as it is.
#define ORVEX_LIGHTMAP_PROGRAM                                                            \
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
// The object's first reflection probe along its normal.
#define ORVEX_PROBE_MIRROR_PROGRAM                                                              \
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
#define ORVEX_FORWARD_ONLY_SHADER(name, program)                                        \
    "Shader \"" name "\" { SubShader { Pass { Tags { \"LightMode\" = \"ForwardBase\" }" \
    " Program \"vp\" { SubProgram \"gles3\" { \"" program "\" } }"                      \
    " Program \"fp\" { SubProgram \"gles3\" { \"" program "\" } } } } Fallback Off }"
const char* const kLightmapShader = ORVEX_FORWARD_ONLY_SHADER("Test/LightmapOnly", ORVEX_LIGHTMAP_PROGRAM);
const char* const kProbeMirrorShader = ORVEX_FORWARD_ONLY_SHADER("Test/ProbeMirrorOnly", ORVEX_PROBE_MIRROR_PROGRAM);

// Six faces of distinct colours, face after face.
int s_FaceTexel = 0;
void FillFaceColor(UInt8* texel, int, int, int width, int height)
{
    static const UInt8 kFaces[6][3] = {{230, 60, 40}, {40, 200, 80}, {240, 230, 220},
                                       {30, 30, 40},  {60, 90, 230}, {220, 180, 40}};
    const int face = std::min(5, s_FaceTexel++ / (width * height));
    texel[0] = kFaces[face][0];
    texel[1] = kFaces[face][1];
    texel[2] = kFaces[face][2];
    texel[3] = 255;
}
} // namespace DeferredRenderingTests

// One HDR scene with every piece of the forward loop's lighting: the sun's shadow on the plane, a
// lightmapped panel and a sphere that mirrors a reflection probe. The forward picture matches its
// golden one, and deferred shading draws the same scene within a few levels nearly everywhere (the
// panel and the sphere have no deferred pass, so the forward loop draws them in both paths).
TEST_F(DeferredScene, AnHDRSceneWithAShadowALightmapAndAProbeMatchesItsGoldenPictureInBothPaths)
{
    using namespace DeferredRenderingTests;
    if (!GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatShadowMap] &&
        !GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatDepth])
        GTEST_SKIP() << "the device has no shadow-map render-texture format";
    const std::string source = CastingSurfaceSource();
    ASSERT_FALSE(source.empty());
    m_Surface = LoadShader(source);
    ASSERT_TRUE(m_Surface != nullptr && m_Surface->IsSupported());
    ShadowsOn shadows;
    shadows.quality->GetLevelsForWriting()[size_t(shadows.quality->GetCurrentIndex())].antiAliasing = 0;
    const SInt32 blitID = GetBuiltinResourceManager().FindInstanceID(ClassID(Shader), "Internal-BlitCopy.shader");
    ASSERT_NE(0, blitID);
    Shader* blit = Track(LoadPackedShaderSource(ReadProjectShaderSource("Internal-BlitCopy.shader"), blitID));
    ASSERT_TRUE(blit != nullptr && blit->IsSupported());
    BuildScene();
    // Only the sun casts, hard and full.
    for (size_t i = 0; i < m_Lights.size(); ++i)
    {
        m_Lights[i]->record->shadowType = i == 0 ? 1 : 0;
        m_Lights[i]->record->shadowStrength = 1.0F;
        m_Lights[i]->Update();
    }

    // A 4 x 4 lightmap, warm at the bottom left, cool at the top right, on a panel at the back.
    Object* previousLightmaps = PeekManagerTable(LightmapSettings::kManagerTableSlot);
    LightmapSettings* lightmaps = Track(static_cast<LightmapSettings*>(
        Object::Produce(ClassID(LightmapSettings), 0, kMemBaseObject, kCreateObjectDefault)));
    lightmaps->InitializeDefaults();
    SetManagerInTable(LightmapSettings::kManagerTableSlot, lightmaps);
    std::vector<UInt8> texels(4 * 4 * 4);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            const UInt8 texel[4] = {UInt8(255 - x * 60), UInt8(60 + y * 40), UInt8(40 + (x + y) * 30), 255};
            std::memcpy(&texels[size_t(y * 4 + x) * 4], texel, 4);
        }
    }
    dynamic_array<UInt8> png(kMemTempAlloc);
    ASSERT_TRUE(EncodeImageToPNG(RasterView(4, 4, 16, kTexFormatRGBA32, texels.data()), png));
    Texture2D* lightmap = Track(Texture2D::CreateFromCode(kPostLoadCreatedFromCode, kMemBaseObject));
    ASSERT_TRUE(lightmap->LoadImage(png.data(), png.size(), 0, false));
    lightmap->SetFilterMode(kTexFilterNearest);
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap);
    lightmaps->SetLightmaps(&data, 1);
    Shader* lightmapShader = LoadShader(kLightmapShader);
    ASSERT_TRUE(lightmapShader != nullptr && lightmapShader->IsSupported());
    Mesh* panel = m_Renderers.NewMesh("Panel");
    const Vector3f corners[4] = {{-4.5F, 0.0F, 3.5F}, {-2.0F, 0.0F, 3.5F}, {-2.0F, 2.5F, 3.5F}, {-4.5F, 2.5F, 3.5F}};
    const Vector2f uv1[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(1, 1), Vector2f(0, 1)};
    const UInt32 indices[6] = {0, 2, 1, 0, 3, 2};
    panel->SetVertices(corners, 4);
    panel->SetUVs(1, uv1, 4);
    panel->SetTriangles(indices, 6, 0);
    m_Renderers.Add("Panel", panel, {Track(Orvex::Material::NewForShader(lightmapShader, 0))->GetInstanceID()})
        .SetLightmapIndex(0);

    // A custom probe of six coloured faces around a mirror sphere.
    s_FaceTexel = 0;
    Cubemap* faces = Track(BuildBuiltinCubemap("Probe Faces", 8, kTexFormatRGBA32, &FillFaceColor, 0));
    ASSERT_NE(nullptr, faces);
    ReflectionProbeData probe;
    probe.mode = kReflectionProbeCustom;
    probe.customTexture = faces->GetInstanceID();
    probe.boxSize = Vector3f(3, 3, 3);
    probe.localToWorld.SetTranslate(Vector3f(1.9F, 1.2F, -1.8F));
    GetReflectionProbes().AddProbe(probe);
    Shader* mirrorShader = LoadShader(kProbeMirrorShader);
    ASSERT_TRUE(mirrorShader != nullptr && mirrorShader->IsSupported());
    Mesh* sphere = m_Renderers.NewMesh("Sphere.fbx");
    ASSERT_TRUE(BuildPrimitiveMesh("Sphere.fbx", *sphere));
    MeshRenderer& ball =
        m_Renderers.Add("Sphere.fbx", sphere, {Track(Orvex::Material::NewForShader(mirrorShader, 0))->GetInstanceID()});
    ball.GetGameObject().QueryTransform()->SetPosition(Vector3f(1.9F, 1.2F, -1.8F));
    ball.GetGameObject().QueryTransform()->SetLocalScale(Vector3f(1.2F, 1.2F, 1.2F));
    ball.SetReflectionProbeUsage(1);

    Camera& camera = NewCamera(kCameraRenderPathForward);
    camera.SetHDR(true);
    Render(camera);
    EXPECT_TRUE(camera.IsHDRActive());
    const std::vector<UInt8> forward = ReadPixels();
    EXPECT_TRUE(MatchesGolden("deferred-scene-hdr-forward.png"));

    camera.SetRenderingPath(kCameraRenderPathDeferredShading);
    Render(camera);
    const std::vector<UInt8> deferred = ReadPixels();
    EXPECT_TRUE(AgreeNearlyEverywhere(forward, deferred));

    // Without the sun's shadow the plane gets brighter in both paths.
    m_Lights[0]->record->shadowType = 0;
    m_Lights[0]->Update();
    for (int path : {kCameraRenderPathForward, kCameraRenderPathDeferredShading})
    {
        camera.SetRenderingPath(path);
        Render(camera);
        const std::vector<UInt8> unshadowed = ReadPixels();
        const std::vector<UInt8>& shadowed = path == kCameraRenderPathForward ? forward : deferred;
        int darker = 0;
        for (size_t i = 0; i < shadowed.size(); i += 4)
            darker += int(unshadowed[i]) + unshadowed[i + 1] + unshadowed[i + 2] - shadowed[i] - shadowed[i + 1] -
                                  shadowed[i + 2] >
                              12
                          ? 1
                          : 0;
        EXPECT_GT(darker, 20) << "path " << path << ": the sun's shadow is missing";
    }

    GetReflectionProbes().RemoveProbe(probe);
    SetManagerInTable(LightmapSettings::kManagerTableSlot, previousLightmaps);
    ForgetBlitCopyMaterial();
}
