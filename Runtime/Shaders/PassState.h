#pragma once
// The render state of one pass: its blend, depth, raster and stencil values, each a literal or
// the name of a float property, and the programs of its stages with what they learned about
// failing variants. Choosing the variants for a draw (SelectStagePrograms) falls back to the error
// shader's programs when the pass has none that run, and tells the pass's shader so.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/ShaderProgram.h"

class GfxDevice;
class GpuProgramParameters;
class ShaderPropertySheet;
struct BuiltinShaderParamValues;
struct ShaderPassContext;
struct ShaderPassPrograms;
struct ShaderPassValuePatches;

namespace Fragmatic
{
// A render-state value: the literal, or the current float value of the property nameID names.
struct ShaderStateValue
{
    float value = 0.0F;
    int nameID = -1; // -1: the literal

    static ShaderStateValue Literal(float value) { return ShaderStateValue{value, -1}; }
    bool IsLiteral() const { return nameID == -1; }
};

enum BlendStateValue
{
    kBlendSrcFactor = 0,
    kBlendDstFactor,
    kBlendSrcFactorAlpha,
    kBlendDstFactorAlpha,
    kBlendColorOp,
    kBlendAlphaOp,
    kBlendColorMask,
    kBlendAlphaToMask,
    kBlendValueCount,
};
enum DepthStateValue
{
    kDepthWrite = 0,
    kDepthTest,
    kDepthValueCount,
};
enum RasterStateValue
{
    kRasterCull = 0,
    kRasterDepthBias,
    kRasterSlopeDepthBias,
    kRasterValueCount,
};
// Stencil comparisons and operations come in three groups: the general one (for the faces that
// are drawn), front faces and back faces.
enum StencilGroup
{
    kStencilGeneral = 0,
    kStencilFront,
    kStencilBack,
    kStencilGroupCount,
};
enum StencilGroupValue
{
    kStencilComparison = 0,
    kStencilPassOp,
    kStencilFailOp,
    kStencilDepthFailOp,
    kStencilGroupValueCount,
};

// Blend factors and operations as shader text numbers them.
enum BlendFactor
{
    kBlendFactorZero = 0,
    kBlendFactorOne = 1,
    kBlendFactorDstColor = 2,
    kBlendFactorSrcColor = 3,
    kBlendFactorOneMinusDstColor = 4,
    kBlendFactorSrcAlpha = 5,
    kBlendFactorOneMinusSrcColor = 6,
    kBlendFactorDstAlpha = 7,
    kBlendFactorOneMinusDstAlpha = 8,
    kBlendFactorSrcAlphaSaturate = 9,
    kBlendFactorOneMinusSrcAlpha = 10,
};
// Operations: 0 add, 1 subtract, 2 reverse subtract, 3 min, 4 max, 5 to 20 logical operations,
// 21 to 35 advanced blend equations.

// The shader a pass belongs to, as far as choosing programs reports to it.
class ShaderOwner
{
public:
    virtual ~ShaderOwner() = default;
    // Device programs of some variants failed: the shader's sub-shaders are checked again.
    virtual void QueueForSupportRecheck() = 0;
    // The pass has nothing that runs and nothing failed: the shader becomes the error shader.
    virtual void QueueForErrorShader() = 0;
};

// The device state objects of one combination of the property values a pass state reads.
struct PassDeviceStates
{
    UInt32 key;
    const DeviceBlendState* blend;
    const DeviceDepthState* depth;
    const DeviceRasterState* raster;
    const DeviceStencilState* stencil;
};

// The device descriptions of a pass state's values, each a literal or a float property looked up
// in the material's sheet, the global sheet, then the device's built-in values (null: none).
// Integer values are truncated toward zero, then clamped: colour mask 0..15, factors 0..10,
// operations 0..35, depth test 0..8, cull 0..2, stencil comparisons 0..8 and operations 0..7. A
// general stencil group that is not the default stands in for the faces drawn: the back faces
// with cull 1, the front faces with cull 2, both with cull 0.
struct PassStateDescriptions
{
    GfxBlendState blend;
    GfxDepthState depth;
    GfxRasterState raster;
    GfxStencilState stencil;
};

class PassState
{
public:
    enum
    {
        // Failed variants after which one selection stops trying others.
        kMaxSelectionFailures = 10
    };

    // Literal defaults: colour mask 15, factors One/Zero/One/Zero, operations 0, alpha-to-mask
    // off; depth write on, test 2; cull 2, no biases; stencil masks 255, comparisons 8 (always),
    // operations 0 (keep); stencil reference 0.
    PassState();
    ~PassState();
    PassState(const PassState&) = delete;
    PassState& operator=(const PassState&) = delete;

    ShaderStateValue blend[kBlendValueCount];
    ShaderStateValue depth[kDepthValueCount];
    ShaderStateValue raster[kRasterValueCount];
    ShaderStateValue stencilReadMask;
    ShaderStateValue stencilWriteMask;
    ShaderStateValue stencil[kStencilGroupCount][kStencilGroupValueCount];
    ShaderStateValue stencilRef;

    // --- Programs --------------------------------------------------------------------------------
    // Keeps a usable program (one more reference) in the stage's slot, with its excluded sets and
    // shadow flag; an unusable one is not kept and marks the program failure.
    void SetProgram(int stage, Program* program);
    Program* GetProgram(int stage) const
    {
        return stage >= 0 && stage < kShaderTypeCount ? m_Programs[stage] : nullptr;
    }
    // Some stage was left without a usable program.
    bool HasProgramFailure() const { return m_ProgramFailure; }
    const dynamic_array<ShaderKeywordSet>& GetExcludedSets() const { return m_ExcludedSets; }
    // Removes the variants of every pass-level excluded set from every stage; a stage left with
    // none marks the program failure.
    void RemoveExcludedVariants();
    // Some stage has shadow-receiving variants.
    bool HasShadowVariants() const;

    // The variants to draw with for the context's keywords, one per stage slot (null where a
    // stage has none). Variants whose device programs fail are excluded and others tried, up to
    // kMaxSelectionFailures per selection. Answers false when the pass cannot draw with its own
    // programs: the outputs are then the error shader's, and the owner (may be null) hears of it.
    bool SelectStagePrograms(ShaderOwner* owner, SubProgram* outPrograms[kShaderTypeCount],
                             const ShaderPassContext& context);

    // --- Render state ----------------------------------------------------------------------------
    // Gathers the non-built-in property ids the blend, depth, raster and stencil values read
    // (stencil reference excluded), each once, into the state's list and the shader-wide list,
    // and notes whether any is not a float of the shader's default properties.
    void CollectReferencedProperties(const ShaderPropertySheet& defaults, dynamic_array<int>& shaderWide);
    const dynamic_array<int>& GetReferencedProperties() const { return m_ReferencedProperties; }
    bool DependsOnOutsideProperties() const { return m_DependsOnOutsideProperties; }

    // Whether the device blends as the literal blend values ask (values taken from properties are
    // known only at draw time and are not judged).
    bool IsBlendSupported() const;

    // --- Device states and application -----------------------------------------------------------
    // The value of one state value: its literal, or the float property's current value (0 when
    // no sheet has it).
    float Evaluate(const ShaderStateValue& value, const ShaderPropertySheet* sheet,
                   const ShaderPropertySheet* globalSheet, const BuiltinShaderParamValues* builtins) const;
    PassStateDescriptions BuildDescriptions(const ShaderPropertySheet* sheet, const ShaderPropertySheet* globalSheet,
                                            const BuiltinShaderParamValues* builtins) const;
    // Makes the device's state objects for the key once (cached for the pass's life).
    void EnsureDeviceStates(GfxDevice& device, UInt32 key, const ShaderPropertySheet* sheet,
                            const ShaderPropertySheet* globalSheet);
    // The cache entry of the key, else the first one (null when there is none).
    const PassDeviceStates* FindDeviceStates(UInt32 key) const;
    int GetDeviceStateCount() const { return static_cast<int>(m_DeviceStates.size()); }

    // Applies the pass: chooses the stage variants for the context's keywords and hands them with
    // their parameter values to the device, then the blend, depth, raster and stencil states of
    // the key (recomputed when the state reads properties the shader does not own), and the
    // stencil reference. Answers the vertex variant's channel bindings, or null.
    const VertexInputBindings* Apply(GfxDevice& device, UInt32 key, const ShaderPropertySheet& sheet,
                                     ShaderPassContext& context, ShaderOwner* owner);

private:
    Program* m_Programs[kShaderTypeCount];
    dynamic_array<ShaderKeywordSet> m_ExcludedSets;
    bool m_ProgramFailure;
    dynamic_array<int> m_ReferencedProperties;
    bool m_DependsOnOutsideProperties;
    dynamic_array<PassDeviceStates> m_DeviceStates;
};

// The hash of the float values of the listed property ids (material sheet, then global sheet),
// 0 for an empty list: the key of a material's device states.
UInt32 ComputeRenderStateKey(const dynamic_array<int>& propertyIDs, const ShaderPropertySheet* sheet,
                             const ShaderPropertySheet* globalSheet);

// Appends the parameter values of each stage's variant (material sheet, context's global sheet,
// the device's built-in values) to the buffer, and points each stage's values into it; stages
// without a variant get nothing. The programs and parameter sets of the variants are filled in.
// With patches, each stage's values that a recording device patches are listed there too.
void PackStageParameters(dynamic_array<UInt8>& buffer, ShaderPassPrograms& outPrograms,
                         const GpuProgramParameters* outParameters[kShaderTypeCount],
                         SubProgram* const stagePrograms[kShaderTypeCount], const ShaderPropertySheet& sheet,
                         const ShaderPassContext& context, const BuiltinShaderParamValues* builtins,
                         ShaderPassValuePatches* patches = nullptr);
}
