// Which renderers take per-object light lists, with materials of shaders built for the OpenGL ES
// device (Mesa, headless). Skipped, saying why, where no EGL display can be opened.
#include "Runtime/Lighting/PerObjectLights.h"
#include "Runtime/Materials/Testing/MaterialTestSupport.h"
#include "Runtime/Renderers/Testing/RendererTestSupport.h"
#include "Runtime/Rendering/Camera.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace PerObjectLightsDeviceTests
{
// Initialised before main starts the tests, because googletest wants global environments
// registered before the run begins.
const ::testing::Environment* const s_Environment = MaterialTestEnvironment::AddOnce();

// TEST_F pastes the fixture's name into a new class name, so it needs a plain identifier; the
// using declaration after the namespace provides it.
class ForwardReceivers : public MaterialDeviceTest
{};
} // namespace PerObjectLightsDeviceTests
using PerObjectLightsDeviceTests::ForwardReceivers;

// Which renderers still take forward lights under the deferred paths: materials drawn after the
// opaque queue, or shaders without a pass for the path.
TEST_F(ForwardReceivers, DeferredPathsLeaveForwardLightsToRenderersTheyCannotDraw)
{
// One pass as shader text. MODE is joined by literal concatenation, so it must be a string
// literal, not a variable. Both programs carry the same source, and the VERTEX and FRAGMENT
// sections keep the stages apart.
#define ORVEX_TEST_PASS(MODE)                                                                                     \
    "  Pass { Tags { \"LightMode\" = \"" MODE "\" }\n"                                                            \
    "    Program \"vp\" { SubProgram \"gles3\" { \"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n" \
    "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"  \
    "#endif\n#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n#endif\n\" } }\n" \
    "    Program \"fp\" { SubProgram \"gles3\" { \"#version 300 es\n#ifdef VERTEX\nin highp vec4 in_POSITION0;\n" \
    "uniform highp mat4 glstate_matrix_mvp;\nvoid main() { gl_Position = glstate_matrix_mvp * in_POSITION0; }\n"  \
    "#endif\n#ifdef FRAGMENT\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n#endif\n\" } }\n" \
    "  }\n"
    // Builds a one-sub-shader shader and returns the instance ID of a material for it, which is
    // how the renderers below take their materials. Fallback Off keeps another shader from
    // supplying the pass a case needs to be absent. The check is an EXPECT because ASSERT macros
    // cannot be used in a function that returns a value.
    const auto shader = [this](const char* name, const char* queue, const char* passes) {
        std::string source = std::string("Shader \"") + name + "\" {\nSubShader {\n  Tags { \"Queue\" = \"" + queue +
                             "\" }\n" + passes + "}\nFallback Off\n}\n";
        Shader* loaded = LoadShader(source);
        EXPECT_TRUE(loaded != nullptr && loaded->IsSupported()) << name;
        return Track(Orvex::Material::NewForShader(loaded, 0))->GetInstanceID();
    };
    // All four shaders have a ForwardBase pass, so the cases differ only in the queue and in which
    // deferred pass, if any, stands beside it.
    const SInt32 prepassOpaque =
        shader("Test/PrepassOpaque", "Geometry", ORVEX_TEST_PASS("ForwardBase") ORVEX_TEST_PASS("PrepassBase"));
    const SInt32 prepassTransparent =
        shader("Test/PrepassTransparent", "Transparent", ORVEX_TEST_PASS("ForwardBase") ORVEX_TEST_PASS("PrepassBase"));
    const SInt32 deferredShading =
        shader("Test/DeferredShading", "Geometry", ORVEX_TEST_PASS("ForwardBase") ORVEX_TEST_PASS("Deferred"));
    const SInt32 forwardOnly = shader("Test/ForwardOnly", "Geometry", ORVEX_TEST_PASS("ForwardBase"));
#undef ORVEX_TEST_PASS

    TestMeshRenderers renderers;
    Mesh* quad = renderers.NewMesh("Quad");
    SetQuad(*quad, 0.0F, 0.0F, 1.0F, 1.0F);
    struct Case
    {
        const char* name;
        std::vector<SInt32> materials;
        int path;
        bool receiver;
    };
    const int lighting = kCameraRenderPathDeferredLighting;
    // The rows pin the rule from both sides. PrepassBase satisfies only deferred lighting and
    // Deferred only deferred shading, so swapping the path turns false into true. With two
    // materials, one that the path cannot draw is enough: {prepassOpaque, forwardOnly} is a
    // receiver, {prepassOpaque, prepassOpaque} is not.
    const Case cases[] = {
        {"opaque with the path's pass", {prepassOpaque}, lighting, false},
        {"the same, forward", {prepassOpaque}, kCameraRenderPathForward, true},
        {"the same, vertex lit", {prepassOpaque}, kCameraRenderPathVertexLit, true},
        {"the same, deferred shading (no deferred pass)", {prepassOpaque}, kCameraRenderPathDeferredShading, true},
        {"a deferred-shading shader", {deferredShading}, kCameraRenderPathDeferredShading, false},
        {"the same, deferred lighting", {deferredShading}, lighting, true},
        {"transparent with the path's pass", {prepassTransparent}, lighting, true},
        {"no pass for the path", {forwardOnly}, lighting, true},
        {"a forward material after one of the path", {prepassOpaque, forwardOnly}, lighting, true},
        {"two of the path", {prepassOpaque, prepassOpaque}, lighting, false},
    };
    for (const Case& c : cases)
    {
        // Each row gets its own renderer on the shared quad. The query needs no camera or culling,
        // and EXPECT lets the remaining rows run after a mismatch.
        MeshRenderer& renderer = renderers.Add(c.name, quad, c.materials);
        EXPECT_EQ(c.receiver, IsForwardLightReceiver(renderer, c.path)) << c.name;
    }
}
