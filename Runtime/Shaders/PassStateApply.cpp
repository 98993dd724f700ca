/*
 * Turns a pass's state values into device state objects and applies them together with the chosen
 * programs. State objects are cached per pass under a key, normally the hash of the property
 * values the state reads, so an entry is built once and then found by key. Apply selects variants
 * first, hands over programs and parameters by one of two device paths, then sets the render
 * states and the stencil reference. For threadable devices the parameter values are first packed
 * into one byte buffer that the stages point into.
 */
#include "Runtime/Core/Hashing/Hash32.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Shaders/PassState.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertyLookup.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>

namespace PassStateApplyDetail
{
// Part of every hashed key, so changing it changes the keys of all non-empty lists; an empty list
// keeps key 0.
constexpr UInt32 kRenderStateHashSeed = 0x9747b28c;
// Key buffers up to this many values stay on the stack.
constexpr size_t kStackKeyValues = 124 * 4;

// The fraction is dropped before clamping: with the range 0 to 10, 5.9 gives 5, -0.5 gives 0 and
// 12.7 gives 10.
int TruncateClamp(float value, int low, int high)
{
    return std::clamp(static_cast<int>(value), low, high);
}

// A value read from a property makes the group non-default even if it currently evaluates to the
// default, so this answer does not depend on the material.
bool IsDefaultGroup(const Fragmatic::ShaderStateValue* group)
{
    if (!group[Fragmatic::kStencilComparison].IsLiteral() || group[Fragmatic::kStencilComparison].value != 8.0F)
        return false;
    for (int op = Fragmatic::kStencilPassOp; op < Fragmatic::kStencilGroupValueCount; ++op)
    {
        if (!group[op].IsLiteral() || group[op].value != 0.0F)
            return false;
    }
    return true;
}

// Expects the four values in StencilGroupValue order, already evaluated.
void FillFace(const float* values, UInt8& comparison, UInt8& pass, UInt8& fail, UInt8& depthFail)
{
    comparison = UInt8(TruncateClamp(values[Fragmatic::kStencilComparison], 0, 8));
    pass = UInt8(TruncateClamp(values[Fragmatic::kStencilPassOp], 0, 7));
    fail = UInt8(TruncateClamp(values[Fragmatic::kStencilFailOp], 0, 7));
    depthFail = UInt8(TruncateClamp(values[Fragmatic::kStencilDepthFailOp], 0, 7));
}
} // namespace PassStateApplyDetail

namespace Fragmatic
{
// Literals return before any lookup, so the sheets and built-in values matter only for named
// properties.
float PassState::Evaluate(const ShaderStateValue& value, const ShaderPropertySheet* sheet,
                          const ShaderPropertySheet* globalSheet, const BuiltinShaderParamValues* builtins) const
{
    if (value.IsLiteral())
        return value.value;
    PropertySource source = {-1, kPropertySourceNoName};
    return *GetShaderFloatProperty(value.nameID, sheet, globalSheet, builtins, source);
}

// Reads values without touching the cache. The cull mode has to be settled before the stencil
// part, which uses it to decide the faces the general group applies to.
PassStateDescriptions PassState::BuildDescriptions(const ShaderPropertySheet* sheet,
                                                   const ShaderPropertySheet* globalSheet,
                                                   const BuiltinShaderParamValues* builtins) const
{
    using namespace PassStateApplyDetail;
    auto value = [&](const ShaderStateValue& v) { return Evaluate(v, sheet, globalSheet, builtins); };
    PassStateDescriptions out;

    out.blend.renderTargetWriteMask = UInt32(TruncateClamp(value(blend[kBlendColorMask]), 0, 15));
    out.blend.srcBlend = UInt8(TruncateClamp(value(blend[kBlendSrcFactor]), 0, 10));
    out.blend.dstBlend = UInt8(TruncateClamp(value(blend[kBlendDstFactor]), 0, 10));
    out.blend.srcBlendAlpha = UInt8(TruncateClamp(value(blend[kBlendSrcFactorAlpha]), 0, 10));
    out.blend.dstBlendAlpha = UInt8(TruncateClamp(value(blend[kBlendDstFactorAlpha]), 0, 10));
    out.blend.blendOp = UInt8(TruncateClamp(value(blend[kBlendColorOp]), 0, 35));
    out.blend.blendOpAlpha = UInt8(TruncateClamp(value(blend[kBlendAlphaOp]), 0, 35));
    out.blend.alphaToMask = value(blend[kBlendAlphaToMask]) != 0.0F ? 1 : 0;

    out.depth.depthWrite = value(depth[kDepthWrite]) != 0.0F ? 1 : 0;
    out.depth.depthFunc = UInt8(TruncateClamp(value(depth[kDepthTest]), 0, 8));

    out.raster.cullMode = TruncateClamp(value(raster[kRasterCull]), 0, 2);
    // The constant bias loses its fraction (1.9 becomes 1), while the slope bias below keeps it.
    out.raster.depthBias = static_cast<SInt32>(value(raster[kRasterDepthBias]));
    out.raster.slopeScaledDepthBias = value(raster[kRasterSlopeDepthBias]);

    // The masks are not clamped but reduced to their low eight bits: 255 stays 255, 256 becomes 0
    // and -1 becomes 255.
    out.stencil.readMask = UInt8(static_cast<int>(value(stencilReadMask)));
    out.stencil.writeMask = UInt8(static_cast<int>(value(stencilWriteMask)));
    const ShaderStateValue* front = stencil[kStencilFront];
    const ShaderStateValue* back = stencil[kStencilBack];
    // A non-default general group replaces the front or back group even if that group has values
    // of its own. With cull 2 it takes the front, and the back group still applies as written.
    if (!IsDefaultGroup(stencil[kStencilGeneral]))
    {
        if (out.raster.cullMode == 1)
            back = stencil[kStencilGeneral];
        else if (out.raster.cullMode == 2)
            front = stencil[kStencilGeneral];
        else
            front = back = stencil[kStencilGeneral];
    }
    float values[kStencilGroupValueCount];
    // A face with a default group is not written here, and one non-default face is enough to
    // enable stencil for the whole state.
    if (!IsDefaultGroup(front))
    {
        for (int i = 0; i < kStencilGroupValueCount; ++i)
            values[i] = value(front[i]);
        FillFace(values, out.stencil.stencilFuncFront, out.stencil.stencilPassOpFront, out.stencil.stencilFailOpFront,
                 out.stencil.stencilZFailOpFront);
        out.stencil.stencilEnable = 1;
    }
    if (!IsDefaultGroup(back))
    {
        for (int i = 0; i < kStencilGroupValueCount; ++i)
            values[i] = value(back[i]);
        FillFace(values, out.stencil.stencilFuncBack, out.stencil.stencilPassOpBack, out.stencil.stencilFailOpBack,
                 out.stencil.stencilZFailOpBack);
        out.stencil.stencilEnable = 1;
    }
    return out;
}

// The key is trusted to stand for the values: if an entry with it exists, the sheets are not read,
// so the caller must pass a different key when a value the state reads has changed.
void PassState::EnsureDeviceStates(GfxDevice& device, UInt32 key, const ShaderPropertySheet* sheet,
                                   const ShaderPropertySheet* globalSheet)
{
    for (const PassDeviceStates& entry : m_DeviceStates)
    {
        if (entry.key == key)
            return;
    }
    const PassStateDescriptions descriptions = BuildDescriptions(sheet, globalSheet, &device.GetBuiltinParamValues());
    PassDeviceStates entry;
    entry.key = key;
    entry.blend = device.CreateBlendState(descriptions.blend);
    entry.depth = device.CreateDepthState(descriptions.depth);
    entry.raster = device.CreateRasterState(descriptions.raster);
    entry.stencil = device.CreateStencilState(descriptions.stencil);
    m_DeviceStates.push_back(entry);
}

// The pointer goes into the cache array, so it must not be kept across a call to
// EnsureDeviceStates, which may move the entries. An unknown key gets the first entry made, so the
// order of creation matters.
const PassDeviceStates* PassState::FindDeviceStates(UInt32 key) const
{
    for (const PassDeviceStates& entry : m_DeviceStates)
    {
        if (entry.key == key)
            return &entry;
    }
    return m_DeviceStates.empty() ? nullptr : &m_DeviceStates[0];
}

const VertexInputBindings* PassState::Apply(GfxDevice& device, UInt32 key, const ShaderPropertySheet& sheet,
                                            ShaderPassContext& context, ShaderOwner* owner)
{
    SubProgram* chosen[kShaderTypeCount] = {};
    // The answer can be ignored because on failure the array already holds the error shader's
    // variants, or nulls. The render states set below are still this pass's own.
    SelectStagePrograms(owner, chosen, context);

    const GpuProgramParameters* parameters[kShaderTypeCount] = {};
    if (device.IsThreadable())
    {
        // The stage values in programs point into this buffer, so it has to live until
        // SetShadersThreadable returns.
        dynamic_array<UInt8> values(kMemTempAlloc);
        ShaderPassPrograms programs;
        // A device that records a list of calls patches some values when the list plays again.
        ShaderPassValuePatches* patches = nullptr;
        ShaderPassValuePatches recordedPatches;
        if (device.IsRecording())
            patches = &recordedPatches;
        PackStageParameters(values, programs, parameters, chosen, sheet, context, &device.GetBuiltinParamValues(),
                            patches);
        programs.patches = patches;
        static_cast<GfxThreadableDevice&>(device).SetShadersThreadable(programs, parameters, context.properties);
    }
    else
    {
        ShaderPassPrograms programs;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (chosen[stage] == nullptr)
                continue;
            programs.programs[stage] = chosen[stage]->GetGpuProgram();
            parameters[stage] = chosen[stage]->GetParameters();
        }
        // This path packs nothing: the device gets the material sheet itself along with each
        // stage's parameter set.
        device.SetShadersMainThread(programs, sheet, parameters);
    }

    // The states the front end makes from the literals and global values, when nothing made them
    // before this first draw.
    if (m_DeviceStates.empty())
        EnsureDeviceStates(device, 0, nullptr, &context.properties);
    // Such a property may take its value from the global sheet, which can change between draws, so
    // the caller's key is replaced by one hashed from the current values. A new combination adds a
    // cache entry; a known one is reused.
    if (m_DependsOnOutsideProperties)
    {
        key = ComputeRenderStateKey(m_ReferencedProperties, &sheet, &context.properties);
        EnsureDeviceStates(device, key, &sheet, &context.properties);
    }
    // The lookup comes after both calls that may add entries, so the pointer stays valid while the
    // states are set.
    if (const PassDeviceStates* states = FindDeviceStates(key))
    {
        device.SetBlendState(states->blend);
        device.SetDepthState(states->depth);
        device.SetRasterState(states->raster);
        const int reference =
            static_cast<int>(Evaluate(stencilRef, &sheet, &context.properties, &device.GetBuiltinParamValues()));
        // With the flag off, the stencil state already on the device stays and only the reference
        // changes.
        if (context.setStencilState)
            device.SetStencilState(states->stencil, reference);
        else
            device.SetStencilRef(reference);
    }
    // With no vertex variant, as when a GLSL fragment variant holds both stages, the caller gets
    // null.
    return chosen[kShaderVertex] != nullptr ? chosen[kShaderVertex]->GetChannelBindings() : nullptr;
}

// The values are hashed in list order, so keys are comparable only between calls with the same ids
// in the same order.
UInt32 ComputeRenderStateKey(const dynamic_array<int>& propertyIDs, const ShaderPropertySheet* sheet,
                             const ShaderPropertySheet* globalSheet)
{
    using namespace PassStateApplyDetail;
    // With no properties to read, all materials share key 0, the same key Apply uses for the
    // states it makes on a first draw.
    if (propertyIDs.empty())
        return 0;
    float stackValues[kStackKeyValues];
    dynamic_array<float> heapValues(kMemTempAlloc);
    float* values = stackValues;
    // The stack array holds 496 floats; a list of 497 ids goes to the temporary heap array, which
    // must be declared outside this block to outlive it.
    if (propertyIDs.size() > kStackKeyValues)
    {
        heapValues.resize_uninitialized(propertyIDs.size());
        values = heapValues.data();
    }
    for (size_t i = 0; i < propertyIDs.size(); ++i)
    {
        PropertySource source = {-1, kPropertySourceNoName};
        values[i] = *GetShaderFloatProperty(propertyIDs[i], sheet, globalSheet, nullptr, source);
    }
    // The hash covers the bytes of the floats, so 0.0 and -0.0 give different keys although they
    // compare equal.
    return MurmurHash2A(values, propertyIDs.size() * sizeof(float), kRenderStateHashSeed);
}

// Appends after whatever the buffer already holds. The value pointers in outPrograms are valid
// only until the buffer next grows or is freed.
void PackStageParameters(dynamic_array<UInt8>& buffer, ShaderPassPrograms& outPrograms,
                         const GpuProgramParameters* outParameters[kShaderTypeCount],
                         SubProgram* const stagePrograms[kShaderTypeCount], const ShaderPropertySheet& sheet,
                         const ShaderPassContext& context, const BuiltinShaderParamValues* builtins,
                         ShaderPassValuePatches* patches)
{
    size_t offsets[kShaderTypeCount] = {};
    // Needed beside the offsets because 0 is a real offset: the first stage packed into an empty
    // buffer starts there.
    bool present[kShaderTypeCount] = {};
    const ShaderPropertySheetLookup lookup(&sheet, &context.properties, builtins);
    dynamic_array<UInt8> stageValues(kMemTempAlloc);
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        // Each stage's outputs are cleared first, so a skipped stage carries nothing over from an
        // earlier use of the structures.
        outPrograms.programs[stage] = nullptr;
        outPrograms.values[stage] = nullptr;
        outPrograms.valueSizes[stage] = 0;
        outParameters[stage] = nullptr;
        SubProgram* program = stagePrograms[stage];
        if (program == nullptr)
            continue;
        outPrograms.programs[stage] = program->GetGpuProgram();
        GpuProgramParameters* parameters = program->GetParameters();
        outParameters[stage] = parameters;
        // A variant without a parameter set still passes on its program, with null values and size
        // 0.
        if (parameters == nullptr)
            continue;
        // The offset is taken before appending: if the first stage adds 64 bytes to an empty
        // buffer and the next 32, their offsets are 0 and 64.
        offsets[stage] = buffer.size();
        present[stage] = true;
        if (patches != nullptr)
        {
            // The lists point straight into the caller's patch record for this stage, so what
            // PrepareValues adds to them remains after this local goes away.
            ValuePatchLists lists;
            for (int group = 0; group < 5; ++group)
                lists.lists[group] = &patches->lists[stage][group];
            parameters->PrepareValues(lookup, stageValues, &lists, &patches->usesDefaultTexture[stage]);
        }
        else
            parameters->PrepareValues(lookup, stageValues, nullptr, nullptr);
        buffer.insert(buffer.end(), stageValues.begin(), stageValues.end());
        outPrograms.valueSizes[stage] = UInt32(stageValues.size());
    }
    // Pointers only now: appending may have moved the buffer.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (present[stage])
            outPrograms.values[stage] = buffer.data() + offsets[stage];
    }
}

// Gives every pass of every sub-shader, not just the active one, an entry under the same key. The
// key therefore has to stand for the property values of all passes, as gathered in the shader-wide
// list of CollectReferencedProperties, and not for one pass alone.
void RuntimeShader::EnsureDeviceStates(GfxDevice& device, UInt32 key, const ShaderPropertySheet* sheet,
                                       const ShaderPropertySheet* globalSheet)
{
    for (SubShader* subShader : m_SubShaders)
    {
        for (int i = 0; i < subShader->GetPassCount(); ++i)
            subShader->GetPass(i)->GetState().EnsureDeviceStates(device, key, sheet, globalSheet);
    }
}
}
