/*
 * Warms up collections on a recording device and checks which passes were applied, with which
 * keywords and in whose frame. The drawable passes of the test shader differ in their source blend
 * factor, so a recorded entry such as "5 [FOG_LINEAR]" names both the pass and the keyword set.
 * The device reads the keywords through a pointer to the fixture's context, the same one that
 * WarmUp modifies, at the moment a blend state is set. The number of draws comes from the null
 * device's dynamic vertex buffer.
 */
#include "Runtime/ShaderPasses/ShaderVariantCollection.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Null/GfxDeviceNull.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace ShaderVariantCollectionTests
{
// Initialised before the tests start, since a Google Test environment has to be registered before
// RUN_ALL_TESTS.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Each pass blends with a source factor of its own, so the blend states applied name the passes.
// The first sub-shader is for detailed rendering only (level of detail 300).
const char* const kWarmShader = R"(Shader "Test/Warm" {
SubShader { LOD 300
  Pass { Tags { "LightMode"="ForwardBase" } Blend SrcAlpha Zero
    Program "vp" { SubProgram "gles3" { "a" } } Program "fp" { SubProgram "gles3" { "a" } } }
}
SubShader { LOD 100
  Pass { Tags { "LightMode"="Always" } Blend One Zero
    Program "vp" { SubProgram "gles3" { "a" } } Program "fp" { SubProgram "gles3" { "a" } } }
  Pass { Tags { "LightMode"="ForwardBase" } Blend DstColor Zero
    Program "vp" { SubProgram "gles3" { "a" } } Program "fp" { SubProgram "gles3" { "a" } } }
  GrabPass { Tags { "LightMode"="Vertex" } }
}
})";

// Records, for every pass applied, its source blend factor and the keywords it was applied with,
// and the frames begun and ended.
class WarmUpDevice : public ShaderProgramTestDevice
{
public:
    void SetBlendState(const DeviceBlendState* state) override
    {
        // The keywords are turned into text at once, because WarmUp overwrites them for the next
        // variant and restores them at the end.
        applied.push_back(std::to_string(state->sourceState.srcBlend) + " [" + context->keywords.ToString() + "]");
    }
    void BeginFrame() override
    {
        ++framesBegun;
        // Passed on after counting, so that the base device still knows whether a frame is open,
        // which the warm-up asks before beginning one.
        ShaderProgramTestDevice::BeginFrame();
    }
    void EndFrame() override
    {
        ++framesEnded;
        ShaderProgramTestDevice::EndFrame();
    }
    // Lets a test play a device that cannot render, on which the warm-up must not begin a frame.
    bool IsValidState() override { return valid; }

    const ShaderPassContext* context = nullptr;
    std::vector<std::string> applied;
    int framesBegun = 0;
    int framesEnded = 0;
    bool valid = true;
};

class ShaderVariantCollectionTest : public ::testing::Test
{
protected:
    ShaderVariantCollectionTest() : m_Current(&device)
    {
        // Grab passes need render textures.
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().npotSupportCopy = 1;
        device.context = &context;
        shader = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
        // An ASSERT_ macro returns from the function it is in and cannot be used in a constructor,
        // so a parse failure is recorded here and the test goes on.
        EXPECT_TRUE(shader->SetScriptTextAndReparse(CoreString(kWarmShader)));
        // No variant in these tests uses this keyword, so finding it after a warm-up shows that
        // the context's keywords were restored.
        context.keywords = TestKeywords("KEPT");
    }
    ~ShaderVariantCollectionTest() override
    {
        // The destructor's body runs before the members are destroyed, so the shader goes while
        // the device is still current.
        DestroySingleObject(shader);
        // The limit is global, so a value left by one test would change which sub-shader the next
        // one finds.
        Fragmatic::SetGlobalMaximumShaderLOD(m_SavedLOD);
    }

    int Draws() { return static_cast<NullDynamicVBO&>(device.GetDynamicVBO()).GetDrawCount(); }

    WarmUpDevice device;
    ShaderPassContext context;
    Shader* shader = nullptr;

private:
    ScopedGraphicsCaps m_Caps;
    ScopedCurrentGfxDevice m_Current;
    int m_SavedLOD = Fragmatic::GetGlobalMaximumShaderLOD();
};

TEST_F(ShaderVariantCollectionTest, EachVariantIsDrawnOnceWithTheFirstSubShaderThatHasItsLightMode)
{
    ASSERT_TRUE(shader->IsSupported());
    // A diagonal of 3 matches neither the identity nor the 2 of the full-screen projection, so a
    // matrix left behind by the warm-up cannot pass for this one.
    const float projection[16] = {3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1};
    device.SetProjectionMatrix(projection);

    ShaderVariantCollection collection;
    // Variants of one shader are drawn in the order they were added, which is why the light mode
    // added first comes first in the expected list.
    collection.Add(*shader, kLightModeForwardBase, TestKeywords("FOG_LINEAR"));
    collection.Add(*shader, kLightModeAlways, ShaderKeywordSet());
    collection.Add(*shader, kLightModeVertex, ShaderKeywordSet());       // a grab pass: not drawn
    collection.Add(*shader, kLightModeShadowCaster, ShaderKeywordSet()); // no such pass
    collection.Add(*shader, kLightModeCount, ShaderKeywordSet());        // no such light mode
    collection.WarmUp(context);

    // SrcAlpha (5) of the detailed sub-shader, then One (1) of the other.
    EXPECT_EQ((std::vector<std::string>{"5 [FOG_LINEAR]", "1 []"}), device.applied);
    // Five variants are listed and two drawn; the other three are dropped one by one without
    // stopping the rest.
    EXPECT_EQ(2, Draws());
    // One degenerate triangle at the origin.
    const NullDynamicVBO& vbo = static_cast<NullDynamicVBO&>(device.GetDynamicVBO());
    ASSERT_EQ(3U, vbo.GetReleasedVertexCount());
    // Nine floats are three vertices of three coordinates each.
    const float zeros[9] = {};
    EXPECT_EQ(0, std::memcmp(zeros, vbo.GetVertexData(), sizeof(zeros)));
    // Its own frame, keywords and matrices end with it.
    EXPECT_EQ(1, device.framesBegun);
    EXPECT_EQ(1, device.framesEnded);
    EXPECT_EQ("KEPT", context.keywords.ToString());
    EXPECT_EQ(0, std::memcmp(projection, device.GetProjectionMatrix(), sizeof(projection)));
    EXPECT_TRUE(collection.IsWarmedUp());

    // Only once.
    collection.WarmUp(context);
    // The count stays at 2 because the second call returns at the warmed-up flag.
    EXPECT_EQ(2, Draws());
}

TEST_F(ShaderVariantCollectionTest, TheGlobalLevelOfDetailChoosesTheSubShaderAndAnOpenFrameIsUsed)
{
    // 200 lies between the two levels, so the sub-shader of level 300 is left out and the
    // ForwardBase pass has to come from the one of level 100.
    Fragmatic::SetGlobalMaximumShaderLOD(200);
    device.BeginFrame();
    ShaderVariantCollection collection;
    collection.Add(*shader, kLightModeForwardBase, ShaderKeywordSet());
    collection.WarmUp(context);
    // DstColor (2) of the sub-shader within the limit.
    EXPECT_EQ((std::vector<std::string>{"2 []"}), device.applied);
    // The one frame begun is the test's own, and none has been ended: the warm-up neither opened a
    // frame nor closed this one.
    EXPECT_EQ(1, device.framesBegun);
    EXPECT_EQ(0, device.framesEnded);
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
}

TEST_F(ShaderVariantCollectionTest, NothingIsDrawnEmptyOrOnADeviceThatCannotRenderOrForAShaderThatWent)
{
    ShaderVariantCollection empty;
    empty.WarmUp(context);
    // An empty collection counts as warmed up after the call, although no frame was begun for it.
    EXPECT_TRUE(empty.IsWarmedUp());
    EXPECT_EQ(0, device.framesBegun);

    // With no frame open and the state invalid, the warm-up gives up before applying a pass, even
    // though a variant is listed.
    device.valid = false;
    ShaderVariantCollection invalid;
    invalid.Add(*shader, kLightModeAlways, ShaderKeywordSet());
    invalid.WarmUp(context);
    EXPECT_EQ(0, device.framesBegun);
    EXPECT_TRUE(device.applied.empty());

    // The device can render again, so only the destroyed shader is left as a reason for drawing
    // nothing.
    device.valid = true;
    Shader* gone = static_cast<Shader*>(Object::Produce(ClassID(Shader), 0, kMemBaseObject, kCreateObjectDefault));
    ShaderVariantCollection destroyed;
    destroyed.Add(*gone, kLightModeAlways, ShaderKeywordSet());
    // Destroyed after Add, so the collection holds an ID that no longer leads to a shader.
    DestroySingleObject(gone);
    destroyed.WarmUp(context);
    EXPECT_TRUE(device.applied.empty());
    // The device is shared by the three collections, so this zero covers all of them.
    EXPECT_EQ(0, Draws());
}
} // namespace ShaderVariantCollectionTests
