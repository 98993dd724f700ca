/*
 * Checks how a pass's render state turns literals and property values into device state
 * descriptions, how it caches device states under keys, and how stage parameters are packed. Each
 * test fills a PassState, puts values into the fixture's property sheet and compares the
 * descriptions or what a recording device received. Tests that collect referenced properties do so
 * before they ask whether the state depends on outside properties, because that step sorts a
 * shader's own properties from foreign ones. The fixture makes its device current before its sheet
 * and context are built.
 */
#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace PassStateApplyTestsDetail
{
using Fragmatic::ShaderStateValue;

// Keeps the state pointers themselves rather than their contents, so a test can tell a reused
// cached state from an equal new one by comparing addresses.
class StateRecordingDevice : public ShaderProgramTestDevice
{
public:
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override
    {
        stencilStates.push_back(state);
        stencilRefs.push_back(stencilRef);
    }
    // Kept apart from stencilRefs so that a test can see whether the reference came with a full
    // stencil state or alone.
    void SetStencilRef(int stencilRef) override { referenceOnly.push_back(stencilRef); }
    void SetBlendState(const DeviceBlendState* state) override { blendStates.push_back(state); }
    void SetShadersThreadable(const ShaderPassPrograms& programs, const GpuProgramParameters* const* parameters,
                              const ShaderPropertySheet& properties) override
    {
        ++shaderSets;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
            lastValues[stage] = programs.values[stage];
    }

    std::vector<const DeviceStencilState*> stencilStates;
    std::vector<int> stencilRefs;
    std::vector<int> referenceOnly;
    std::vector<const DeviceBlendState*> blendStates;
    int shaderSets = 0;
    const UInt8* lastValues[kShaderTypeCount] = {};
};

class PassStateApply : public ::testing::Test
{
protected:
    PassStateApply() : m_Current(&device), sheet(kMemShader) {}

    // The pair holds the literal 0 and a property id, and the value is looked up when descriptions
    // are built. A name found in no sheet therefore reads as 0.
    static ShaderStateValue FromProperty(const char* name)
    {
        return ShaderStateValue{0.0F, FastPropertyName(name).GetID()};
    }

    // Must stay declared before m_Current, which takes its address. Members are built in
    // declaration order and destroyed in reverse, so the device outlives the scope that refers to
    // it.
    StateRecordingDevice device;

private:
    ScopedCurrentGfxDevice m_Current;

protected:
    ShaderPropertySheet sheet;
    ShaderPassContext context;
};
} // namespace PassStateApplyTestsDetail
using PassStateApplyTestsDetail::PassStateApply;
using PassStateApplyTestsDetail::StateRecordingDevice;

TEST_F(PassStateApply, PropertyValuesAreTruncatedThenClampedIntoTheirRanges)
{
    Fragmatic::PassState state;
    state.blend[Fragmatic::kBlendSrcFactor] = FromProperty("_SrcBlend");
    state.blend[Fragmatic::kBlendColorMask] = FromProperty("_ColorMask");
    state.blend[Fragmatic::kBlendColorOp] = FromProperty("_MissingOp"); // found nowhere: 0
    state.depth[Fragmatic::kDepthTest] = FromProperty("_ZTest");
    state.raster[Fragmatic::kRasterCull] = FromProperty("_Cull");
    state.raster[Fragmatic::kRasterDepthBias] = FromProperty("_Bias");
    state.stencil[Fragmatic::kStencilFront][Fragmatic::kStencilPassOp] = FromProperty("_StencilOp");
    // Above the range: 11.7 truncates to 11 and is then clamped to 10.
    sheet.SetFloat(FastPropertyName("_SrcBlend").GetID(), 11.7F);
    sheet.SetFloat(FastPropertyName("_ColorMask").GetID(), -3.0F);
    sheet.SetFloat(FastPropertyName("_ZTest").GetID(), 4.9F);
    // Truncation goes toward zero, so -0.5 is already 0 before any clamping.
    sheet.SetFloat(FastPropertyName("_Cull").GetID(), -0.5F);
    // The depth bias may be negative: -1.7 becomes -1, where rounding down would give -2 and a
    // clamp at zero would give 0.
    sheet.SetFloat(FastPropertyName("_Bias").GetID(), -1.7F);
    // The global sheet serves what the material lacks.
    context.properties.SetFloat(FastPropertyName("_StencilOp").GetID(), 9.0F);

    const Fragmatic::PassStateDescriptions d = state.BuildDescriptions(&sheet, &context.properties, nullptr);
    EXPECT_EQ(10, d.blend.srcBlend);
    EXPECT_EQ(0U, d.blend.renderTargetWriteMask);
    EXPECT_EQ(0, d.blend.blendOp);
    EXPECT_EQ(0, d.blend.dstBlend); // the literal default: Zero
    EXPECT_EQ(4, d.depth.depthFunc);
    EXPECT_EQ(0, d.raster.cullMode);
    EXPECT_EQ(-1, d.raster.depthBias);
    // The value 9 comes from the context's sheet, as the material has no _StencilOp, and is
    // clamped to 7.
    EXPECT_EQ(7, d.stencil.stencilPassOpFront);
    // Setting a single stencil operation is enough to switch the stencil on.
    EXPECT_EQ(1, d.stencil.stencilEnable);

    // Literals only: the device defaults, stencil off.
    const Fragmatic::PassStateDescriptions plain = Fragmatic::PassState().BuildDescriptions(nullptr, nullptr, nullptr);
    // 15 is binary 1111, so all four channel bits of the write mask are set.
    EXPECT_EQ(15U, plain.blend.renderTargetWriteMask);
    EXPECT_EQ(1, plain.blend.srcBlend);
    EXPECT_EQ(2, plain.depth.depthFunc);
    EXPECT_EQ(2, plain.raster.cullMode);
    EXPECT_EQ(0, plain.stencil.stencilEnable);
    EXPECT_EQ(255, plain.stencil.readMask);
}

TEST_F(PassStateApply, AGeneralStencilGroupStandsInForTheFacesDrawn)
{
    struct Case
    {
        float cull;
        bool front, back;
    };
    // Cull 0 draws both faces, 1 only the back and 2 only the front. The general group must reach
    // exactly the faces that are drawn.
    for (const Case& c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}})
    {
        SCOPED_TRACE(c.cull);
        Fragmatic::PassState state;
        state.raster[Fragmatic::kRasterCull] = Fragmatic::ShaderStateValue::Literal(c.cull);
        state.stencil[Fragmatic::kStencilGeneral][Fragmatic::kStencilComparison] =
            Fragmatic::ShaderStateValue::Literal(3);
        state.stencil[Fragmatic::kStencilGeneral][Fragmatic::kStencilPassOp] = Fragmatic::ShaderStateValue::Literal(2);
        const GfxStencilState s = state.BuildDescriptions(nullptr, nullptr, nullptr).stencil;
        EXPECT_EQ(1, s.stencilEnable);
        // A culled face keeps comparison 8 and operation 0 instead of the general group's 3 and 2.
        // With cull 1, the front therefore reads 8 and 0 and the back 3 and 2.
        EXPECT_EQ(c.front ? 3 : 8, s.stencilFuncFront);
        EXPECT_EQ(c.front ? 2 : 0, s.stencilPassOpFront);
        EXPECT_EQ(c.back ? 3 : 8, s.stencilFuncBack);
        EXPECT_EQ(c.back ? 2 : 0, s.stencilPassOpBack);
    }
}

TEST_F(PassStateApply, RenderStateKeysHashTheListedValues)
{
    dynamic_array<int> ids(kMemTempAlloc);
    // With no ids listed the key is 0, whatever the sheet holds.
    EXPECT_EQ(0U, Fragmatic::ComputeRenderStateKey(ids, &sheet, nullptr));
    ids.push_back(FastPropertyName("_SrcBlend").GetID());
    ids.push_back(FastPropertyName("_DstBlend").GetID());
    // Only the first id gets a value. The second is in no sheet and still takes its place in the
    // hash as 0.
    sheet.SetFloat(ids[0], 5.0F);
    const UInt32 first = Fragmatic::ComputeRenderStateKey(ids, &sheet, nullptr);
    // The key covers the raw floats in the order of the id list, here 5 followed by 0, so
    // reordering the ids would change it.
    const float values[2] = {5.0F, 0.0F};
    EXPECT_EQ(MurmurHash2A(values, sizeof(values), 0x9747b28c), first);
    sheet.SetFloat(ids[1], 10.0F);
    EXPECT_NE(first, Fragmatic::ComputeRenderStateKey(ids, &sheet, nullptr));
}

TEST_F(PassStateApply, ApplyingSetsTheStatesOfTheKeyAndTheStencilReference)
{
    Fragmatic::Pass* pass = MakeTestPass(nullptr);
    Fragmatic::PassState& state = pass->GetState();
    state.blend[Fragmatic::kBlendSrcFactor] = FromProperty("_SrcBlend");
    state.stencilRef = FromProperty("_Ref");
    // Left empty on purpose: neither _SrcBlend nor _Ref has a default here, which makes them
    // outside properties for this state.
    ShaderPropertySheet defaults(kMemShader);
    dynamic_array<int> shaderWide(kMemTempAlloc);
    state.CollectReferencedProperties(defaults, shaderWide);
    ASSERT_TRUE(state.DependsOnOutsideProperties());

    sheet.SetFloat(FastPropertyName("_SrcBlend").GetID(), 5.0F);
    sheet.SetFloat(FastPropertyName("_Ref").GetID(), 3.9F);
    // The key 1234 does not decide the entry, because the state reads outside properties. The last
    // part of the test gets this same blend state back with key 0 once _SrcBlend is 5 again.
    const VertexInputBindings* bindings = state.Apply(device, 1234, sheet, context, nullptr);
    EXPECT_NE(nullptr, bindings);
    EXPECT_EQ(1, device.shaderSets);
    ASSERT_EQ(1U, device.blendStates.size());
    EXPECT_EQ(5, device.blendStates[0]->sourceState.srcBlend);
    // The reference is truncated like the other values, 3.9 to 3.
    EXPECT_EQ((std::vector<int>{3}), device.stencilRefs);

    // Another value, another entry; the first value again reuses its entry.
    sheet.SetFloat(FastPropertyName("_SrcBlend").GetID(), 1.0F);
    state.Apply(device, 0, sheet, context, nullptr);
    EXPECT_EQ(1, device.blendStates.back()->sourceState.srcBlend);
    const int entries = state.GetDeviceStateCount();
    sheet.SetFloat(FastPropertyName("_SrcBlend").GetID(), 5.0F);
    state.Apply(device, 0, sheet, context, nullptr);
    EXPECT_EQ(entries, state.GetDeviceStateCount());
    // Equal addresses show that the entry itself was found again, not that an equal one was built.
    EXPECT_EQ(device.blendStates[0], device.blendStates.back());

    // Paths that own the stencil buffer hand the reference alone.
    context.setStencilState = false;
    state.Apply(device, 0, sheet, context, nullptr);
    // The full stencil call is skipped and the same truncated reference, 3, arrives through
    // SetStencilRef.
    EXPECT_EQ((std::vector<int>{3}), device.referenceOnly);
    pass->Release();
}

TEST_F(PassStateApply, StateOfTheShadersOwnPropertiesUsesTheCallersKeyOrTheFirstEntry)
{
    Fragmatic::Pass* pass = MakeTestPass(nullptr);
    Fragmatic::PassState& state = pass->GetState();
    state.depth[Fragmatic::kDepthTest] = FromProperty("_ZTest");
    ShaderPropertySheet defaults(kMemShader);
    // A default value makes _ZTest one of the shader's own properties, so the state does not
    // depend on outside ones and the key passed by the caller is used.
    defaults.SetFloat(FastPropertyName("_ZTest").GetID(), 4.0F);
    dynamic_array<int> shaderWide(kMemTempAlloc);
    state.CollectReferencedProperties(defaults, shaderWide);
    ASSERT_FALSE(state.DependsOnOutsideProperties());

    // Creates the first entry, under key 0 and with the default depth test 4. Later lookups with
    // an unknown key land on it, so it has to be made first.
    state.EnsureDeviceStates(device, 0, &defaults, nullptr);
    sheet.SetFloat(FastPropertyName("_ZTest").GetID(), 6.0F);
    // shaderWide was filled by CollectReferencedProperties, so the key hashes the sheet's _ZTest
    // value of 6.
    const UInt32 key = Fragmatic::ComputeRenderStateKey(shaderWide, &sheet, nullptr);
    state.EnsureDeviceStates(device, key, &sheet, nullptr);
    EXPECT_EQ(4, state.FindDeviceStates(0)->depth->sourceState.depthFunc);
    EXPECT_EQ(6, state.FindDeviceStates(key)->depth->sourceState.depthFunc);
    // An unknown key falls back to the first entry.
    EXPECT_EQ(state.FindDeviceStates(0), state.FindDeviceStates(key + 1));
    pass->Release();
}

TEST_F(PassStateApply, StageValuesArePackedOneAfterAnotherInOneBuffer)
{
    Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
    SetTestProgram(*pass, kShaderVertex, {{"", "param:_VertexValue"}});
    SetTestProgram(*pass, kShaderFragment, {{"", "param:_FragmentValue"}});
    ShaderKeywordSet actual;
    int status = 0;
    Fragmatic::SubProgram* stages[kShaderTypeCount] = {};
    stages[kShaderVertex] = pass->GetState().GetProgram(kShaderVertex)->GetVariant(ShaderKeywordSet(), actual, status);
    stages[kShaderFragment] =
        pass->GetState().GetProgram(kShaderFragment)->GetVariant(ShaderKeywordSet(), actual, status);
    ASSERT_NE(nullptr, stages[kShaderVertex]);

    dynamic_array<UInt8> buffer(kMemTempAlloc);
    ShaderPassPrograms programs;
    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    Fragmatic::PackStageParameters(buffer, programs, parameters, stages, sheet, context, nullptr);
    // Stages without a sub-program must come out null in all three arrays, not merely unused.
    for (int stage : {kShaderNone, kShaderGeometry, kShaderHull, kShaderDomain})
    {
        EXPECT_EQ(nullptr, programs.programs[stage]);
        EXPECT_EQ(nullptr, programs.values[stage]);
        EXPECT_EQ(nullptr, parameters[stage]);
    }
    // The vertex stage is packed first, so its values begin exactly at the start of the buffer.
    EXPECT_EQ(buffer.data(), programs.values[kShaderVertex]);
    EXPECT_GT(programs.values[kShaderFragment], programs.values[kShaderVertex]);
    // Strictly less: the fragment values must have at least one byte of the buffer left to them.
    EXPECT_LT(programs.values[kShaderFragment], buffer.data() + buffer.size());
    pass->Release();
}
