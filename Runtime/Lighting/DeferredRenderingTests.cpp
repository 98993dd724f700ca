// The deferred shading path on the OpenGL ES device (Mesa, headless): a perspective camera over a
// plane with boxes, lit by a directional, two point and a spot light, drawn forward and deferred
// into an off-screen target and read back; the shared helpers of the deferred loops; the render
// path materials. Device tests are skipped, saying why, where no EGL display can be opened.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/ScreenshotCapture.h"
#include "Runtime/Lighting/CameraLightCulling.h"
#include "Runtime/Lighting/DeferredLightPass.h"
#include "Runtime/Lighting/ForwardLoopLighting.h"
#include "Runtime/Lighting/Testing/TestLight.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/BaseClasses/ManagerTable.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/CameraRendering.h"
#include "Runtime/Rendering/DeferredRendering.h"
#include "Runtime/Rendering/GraphicsSettings.h"
#include "Runtime/Rendering/RenderPathShaderMaterials.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/TextureAssets/RenderTexture.h"
#include "Tools/TestSupport/GoldenImages.h"
#include "Tools/TestSupport/LogCapture.h"
#include "Tools/TestSupport/TestTemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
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

#define ORVEX_PLAIN_PROGRAM                                                  \
    "#version 300 es\n"                                                      \
    "#ifdef VERTEX\n"                                                        \
    "in highp vec4 in_POSITION0;\n"                                          \
    "uniform highp mat4 glstate_matrix_mvp;\n"                               \
    "void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"     \
    "#endif\n"                                                               \
    "#ifdef FRAGMENT\n"                                                      \
    "out lowp vec4 fragColor;\n"                                             \
    "void main() { fragColor = vec4(1.0); }\n"                               \
    "#endif\n"
#define ORVEX_PLAIN_PASS                                                                 \
    " Pass { Program \"vp\" { SubProgram \"gles3\" { \"" ORVEX_PLAIN_PROGRAM "\" } }" \
    " Program \"fp\" { SubProgram \"gles3\" { \"" ORVEX_PLAIN_PROGRAM "\" } } }"
// A shader of one pass, too few for the deferred shading setting, and two of enough passes.
const char* const kOnePassShader = "Shader \"Test/OnePass\" { SubShader {" ORVEX_PLAIN_PASS "} Fallback Off }";
const char* const kTwoPassShader =
    "Shader \"Test/TwoPass\" { SubShader {" ORVEX_PLAIN_PASS ORVEX_PLAIN_PASS "} Fallback Off }";
const char* const kOtherTwoPassShader = "Shader \"Test/OtherTwoPass\" { SubShader {" ORVEX_PLAIN_PASS
                                        ORVEX_PLAIN_PASS ORVEX_PLAIN_PASS "} Fallback Off }";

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
        {"five layers", (1U << 2) | (1U << 4) | (1U << 9) | (1U << 20) | (1U << 31),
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

    EXPECT_STREQ("icosahedron.fbx", PointLightVolumeMeshName(0.25F));
    EXPECT_STREQ("icosahedron.fbx", PointLightVolumeMeshName(0.1F));
    EXPECT_STREQ("icosphere.fbx", PointLightVolumeMeshName(0.2501F));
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
{
};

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
