/*
 * Checks which clear route is taken and what the quads contain, using a device that records calls
 * instead of drawing. The fixture makes that device current and can build a clear shader in which
 * each pass has its own source blend factor, so the recorded factor tells which pass was applied.
 * Each test makes its calls and then reads the recorded lists.
 */
#include "Runtime/ShaderPasses/RenderTargetHelpers.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/Testing/ShaderTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace RenderTargetHelpersTestsDetail
{
// Binds a 64 x 64 colour surface when constructed, which gives ClearRenderTarget a target size to
// compare the viewport with. Clear flags and blend factors pile up over a test, while the vertex
// list holds only the latest primitive.
class ClearRecordingDevice : public ShaderProgramTestDevice
{
public:
    ClearRecordingDevice()
    {
        surface.width = 64;
        surface.height = 64;
        surface.colorSurface = 1;
        RenderTargetSetup setup = {};
        setup.color[0] = &surface;
        setup.colorCount = 1;
        SetRenderTargets(setup);
    }
    void Clear(UInt32 clearFlags, const ColorRGBA& color, float depth, int stencil) override
    {
        clears.push_back(clearFlags);
    }
    void SetBlendState(const DeviceBlendState* state) override { blendSources.push_back(state->sourceState.srcBlend); }
    void ImmediateBegin(GfxPrimitiveType topology, const VertexInputBindings* bindings) override
    {
        // Only quads are counted, but a primitive of any topology empties the vertex list, so
        // index 0 is the first vertex of the latest draw.
        quads += topology == kPrimitiveQuads ? 1 : 0;
        vertices.clear();
    }
    void ImmediateTexCoordAll(float x, float y, float z) override { lastTexCoord = Vector2f(x, y); }
    void ImmediateVertex(float x, float y, float z) override
    {
        // A vertex takes the texture coordinate set last, so a coordinate sent after its vertex
        // would show up on the next one.
        vertices.push_back({x, y, z, lastTexCoord.x, lastTexCoord.y});
    }
    void ImmediateEnd() override {}

    struct Vertex
    {
        float x, y, z, u, v;
    };
    RenderSurfaceBase surface = {};
    std::vector<UInt32> clears;
    std::vector<int> blendSources;
    std::vector<Vertex> vertices;
    Vector2f lastTexCoord;
    int quads = 0;
};

class RenderTargetHelpers : public ::testing::Test
{
protected:
    RenderTargetHelpers() : m_Current(&device) {}

    // A shader whose single sub-shader has the passes, pass i blending with source factor i.
    void BuildClearShader(int passCount)
    {
        Fragmatic::SubShader* subShader = ORVEX_NEW(Fragmatic::SubShader, kMemShader)();
        for (int i = 0; i < passCount; ++i)
        {
            Fragmatic::Pass* pass = MakeTestPass(nullptr);
            pass->GetState().blend[Fragmatic::kBlendSrcFactor] = Fragmatic::ShaderStateValue::Literal(float(i));
            subShader->AddPass(pass);
        }
        shader.AddSubShader(subShader);
        // The selection has to follow the adding of the sub-shader, because ClearWithQuadUsing
        // draws nothing unless the active index names an existing sub-shader.
        shader.UpdateSubShaderSelection();
    }

    ClearRecordingDevice device;
    Fragmatic::RuntimeShader shader;
    ShaderPassContext context;

private:
    // Declared after the device, so the device is fully built before it becomes current and
    // outlives this scope.
    ScopedCurrentGfxDevice m_Current;
    ScopedGraphicsCaps m_Caps;
};
} // namespace RenderTargetHelpersTestsDetail
using RenderTargetHelpersTestsDetail::RenderTargetHelpers;

TEST_F(RenderTargetHelpers, AWholeViewportUsesTheDeviceClear)
{
    device.SetViewport(RectInt{0, 0, 64, 64});
    EXPECT_EQ(1, ClearRenderTarget(kGfxClearColor | kGfxClearDepth, ColorRGBA(1, 0, 0, 1), 1.0F, 0, context));
    EXPECT_EQ((std::vector<UInt32>{kGfxClearColor | kGfxClearDepth}), device.clears);

    // Offset by one pixel: the quad path, which finds no clear shader among the resources here.
    device.SetViewport(RectInt{1, 0, 63, 64});
    {
        LogCapture log;
        // The expected error is the evidence that the quad route was entered, since the answer 0
        // alone would also fit a missing device.
        log.ExpectError("The resource Internal-Clear.shader could not be loaded from the resource file!");
        EXPECT_EQ(0, ClearRenderTarget(kGfxClearColor, ColorRGBA(1, 0, 0, 1), 1.0F, 0, context));
    }
    // Still the one clear from the first call: the partial viewport did not reach the device's
    // clear.
    EXPECT_EQ(1U, device.clears.size());
    // A device whose clear keeps to the viewport clears anyway.
    GetGraphicsCaps().clearHonorsViewport = true;
    // The viewport is still the partial one, so the capability alone changes the answer from 0 to
    // 1.
    EXPECT_EQ(1, ClearRenderTarget(kGfxClearColor, ColorRGBA(1, 0, 0, 1), 1.0F, 0, context));
}

TEST_F(RenderTargetHelpers, TheQuadClearDrawsThePassOfTheFlags)
{
    BuildClearShader(8);
    // The extra bit 8 lies outside the mask and must not matter: colour and stencil alone select
    // pass 5.
    ClearWithQuadUsing(&shader, kGfxClearColor | kGfxClearStencil | 8, ColorRGBA(0, 1, 0, 1), context);
    ASSERT_EQ(1, device.quads);
    EXPECT_EQ((std::vector<int>{5}), device.blendSources);
    ASSERT_EQ(4U, device.vertices.size());
    EXPECT_FLOAT_EQ(-100.0F, device.vertices[0].z);
    EXPECT_FLOAT_EQ(1.0F, device.vertices[2].x);
    EXPECT_FLOAT_EQ(1.0F, device.vertices[2].y);
    // The device's matrices come back.
    const float* projection = device.GetProjectionMatrix();
    // Inside the orthographic scope this element is 2, so reading 1 shows that the earlier matrix
    // was put back.
    EXPECT_FLOAT_EQ(1.0F, projection[0]);
}

TEST_F(RenderTargetHelpers, AClearShaderWithoutEightPassesDrawsNothing)
{
    // The pass for a colour clear would exist among seven as well; it is the count check that
    // turns the shader down.
    BuildClearShader(7);
    ClearWithQuadUsing(&shader, kGfxClearColor, ColorRGBA(0, 1, 0, 1), context);
    EXPECT_EQ(0, device.quads);
    // No blend state was recorded, so the shader was refused before a pass was applied and not
    // merely before the quad.
    EXPECT_TRUE(device.blendSources.empty());
}

TEST_F(RenderTargetHelpers, FullScreenQuadsFlipTheirTextureCoordinates)
{
    // The two maxima differ, so a mix-up of u and v would be noticed.
    DrawFullScreenQuad(device, nullptr, true, 0.5F, 0.75F);
    ASSERT_EQ(4U, device.vertices.size());
    // Bottom-left corner: (0, vMax) when flipped.
    EXPECT_FLOAT_EQ(0.0F, device.vertices[0].u);
    EXPECT_FLOAT_EQ(0.75F, device.vertices[0].v);
    // Vertex 2 is the top-right corner: u is uMax = 0.5, and v is 0 because the flip moved vMax to
    // the bottom edge.
    EXPECT_FLOAT_EQ(0.5F, device.vertices[2].u);
    EXPECT_FLOAT_EQ(0.0F, device.vertices[2].v);
    EXPECT_FLOAT_EQ(0.1F, device.vertices[0].z);
    DrawFullScreenQuad(device, nullptr, false, 1.0F, 1.0F);
    EXPECT_FLOAT_EQ(0.0F, device.vertices[0].v);
}
