/*
 * Fills a pass with its default state, holds one reference-counted program per stage, and picks
 * the variants a draw uses. Keyword sets excluded by one stage's program are merged into a list
 * for the whole pass, and pruning by that list is applied to all stages. SelectStagePrograms
 * alternates choosing and pruning until a round brings no new failure or the limit is reached,
 * then answers with the pass's own variants or the error shader's. The property and blend checks
 * read the state values without changing them.
 */
#include "Runtime/Shaders/PassState.h"

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace PassStateDetail
{
// Keeps the order of first appearance. That order matters for property ids, because
// ComputeRenderStateKey hashes the values in list order.
void AddUnique(dynamic_array<int>& list, int value)
{
    for (int existing : list)
    {
        if (existing == value)
            return;
    }
    list.push_back(value);
}

// Several stages can report the same set, since a failure in SelectStagePrograms is recorded in
// every stage's program; the search keeps one copy.
void AddUniqueSet(dynamic_array<ShaderKeywordSet>& list, const ShaderKeywordSet& set)
{
    for (const ShaderKeywordSet& existing : list)
    {
        if (existing == set)
            return;
    }
    list.push_back(set);
}

// The literal of a value as an integer; false for a value taken from a property.
bool LiteralInt(const Fragmatic::ShaderStateValue& value, int& out)
{
    // On false, out is left untouched, so the -1 that IsBlendSupported starts from survives for a
    // value read from a property.
    if (!value.IsLiteral())
        return false;
    out = static_cast<int>(value.value);
    return true;
}

// Both ends are included, and -1, used for an operation that is not literal, lies outside the
// ranges asked about here.
bool InRange(int value, int low, int high)
{
    return value >= low && value <= high;
}

// The capability record keeps the blend features the back ends fill under layout names: the
// second and third blend flags are same-side colour factors and separate alpha factors, the
// fourth logical operations.
bool HasSameSideColorFactors(const GraphicsCaps& caps)
{
    return caps.hasBlendFlag1;
}
bool HasSeparateAlphaBlend(const GraphicsCaps& caps)
{
    return caps.hasBlendFlag2;
}
bool HasLogicalBlendOps(const GraphicsCaps& caps)
{
    return caps.hasBlendFlag3;
}
}

namespace Fragmatic
{
// The program slots must start null, because SetProgram and the destructor release whatever a slot
// holds.
PassState::PassState()
    : m_Programs{}, m_ExcludedSets(kMemShader), m_ProgramFailure(false), m_ReferencedProperties(kMemShader),
      m_DependsOnOutsideProperties(false), m_DeviceStates(kMemShader)
{
    // The entries follow the order of BlendStateValue, so 15 lands on kBlendColorMask (index 6)
    // and the final 0 on kBlendAlphaToMask. Reordering the enum means reordering this list.
    const float blendDefaults[kBlendValueCount] = {
        kBlendFactorOne, kBlendFactorZero, kBlendFactorOne, kBlendFactorZero, 0, 0, 15, 0};
    for (int i = 0; i < kBlendValueCount; ++i)
        blend[i] = ShaderStateValue::Literal(blendDefaults[i]);
    depth[kDepthWrite] = ShaderStateValue::Literal(1);
    depth[kDepthTest] = ShaderStateValue::Literal(2);
    raster[kRasterCull] = ShaderStateValue::Literal(2);
    raster[kRasterDepthBias] = ShaderStateValue::Literal(0);
    raster[kRasterSlopeDepthBias] = ShaderStateValue::Literal(0);
    stencilReadMask = ShaderStateValue::Literal(255);
    stencilWriteMask = ShaderStateValue::Literal(255);
    for (int group = 0; group < kStencilGroupCount; ++group)
    {
        stencil[group][kStencilComparison] = ShaderStateValue::Literal(8);
        // Relies on the operations directly following kStencilComparison in the enum.
        for (int op = kStencilPassOp; op < kStencilGroupValueCount; ++op)
            stencil[group][op] = ShaderStateValue::Literal(0);
    }
    stencilRef = ShaderStateValue::Literal(0);
}

// Gives back the reference that SetProgram took for each filled slot.
PassState::~PassState()
{
    for (Program*& program : m_Programs)
    {
        if (program != nullptr)
            program->Release();
        program = nullptr;
    }
}

void PassState::SetProgram(int stage, Program* program)
{
    if (stage < 0 || stage >= kShaderTypeCount || program == nullptr)
        return;
    // The slot keeps its former program here. Nothing in the class resets the flag, so from now on
    // SelectStagePrograms answers false for this pass.
    if (!program->IsUsable())
    {
        m_ProgramFailure = true;
        return;
    }
    // Retain comes before Release so that setting the program already in the slot cannot drop its
    // last reference.
    program->Retain();
    if (m_Programs[stage] != nullptr)
        m_Programs[stage]->Release();
    m_Programs[stage] = program;
    // The sets are only gathered here; variants of the other stages stay until
    // RemoveExcludedVariants runs.
    for (const ShaderKeywordSet& set : program->GetExcludedSets())
        PassStateDetail::AddUniqueSet(m_ExcludedSets, set);
    program->UpdateShadowFlag();
}

void PassState::RemoveExcludedVariants()
{
    if (m_ExcludedSets.empty())
        return;
    for (Program* program : m_Programs)
    {
        if (program == nullptr)
            continue;
        // Every stage is pruned by the pass's whole list, so a set that came from the fragment
        // program also removes the matching vertex variants.
        program->RemoveVariantsIn(m_ExcludedSets);
        if (!program->IsUsable())
            m_ProgramFailure = true;
    }
}

bool PassState::HasShadowVariants() const
{
    for (const Program* program : m_Programs)
    {
        if (program != nullptr && program->HasShadowVariants())
            return true;
    }
    return false;
}

// Changes the pass as well as the outputs: failures add to the excluded sets, remove variants for
// later draws too, and may set m_ProgramFailure.
bool PassState::SelectStagePrograms(ShaderOwner* owner, SubProgram* outPrograms[kShaderTypeCount],
                                    const ShaderPassContext& context)
{
    const ShaderKeywordSet& requested = context.keywords;
    // Neither counter is reset between rounds, so the limit applies to the whole call. With no
    // failure the first round ends at 0 == 0; with one, the round prunes, sets failuresPruned to
    // 1, and a second round without failures ends at 1 == 1.
    int failures = 0;
    int failuresPruned = 0;
    bool gaveUp = false;
    for (;;)
    {
        ShaderKeywordSet actual;
        for (int slot = 0; slot < kShaderTypeCount; ++slot)
            outPrograms[slot] = nullptr;
        for (int slot = 0; slot < kShaderTypeCount;)
        {
            Program* program = m_Programs[slot];
            if (program == nullptr)
            {
                ++slot;
                continue;
            }
            int status = kVariantFound;
            outPrograms[slot] = program->GetVariant(requested, actual, status);
            // Any other status moves on, even with a null variant; whether the pass can draw is
            // judged after the loop.
            if (status != kVariantFailed)
            {
                ++slot;
                continue;
            }
            ++failures;
            // One stage's failure excludes both sets from all stages, and the walk restarts at
            // slot 0, so choices made before the exclusion are not kept beside later ones.
            for (Program* stage : m_Programs)
            {
                if (stage == nullptr)
                    continue;
                stage->AddExcludedSet(requested);
                stage->AddExcludedSet(actual);
            }
            // At the tenth failure the walk goes on to the next slot instead of restarting, which
            // guarantees that it ends.
            if (failures >= kMaxSelectionFailures)
            {
                gaveUp = true;
                ++slot;
                continue;
            }
            for (int i = 0; i < kShaderTypeCount; ++i)
                outPrograms[i] = nullptr;
            slot = 0;
        }
        if (failures == failuresPruned)
            break;
        // Variants of excluded keywords go from every stage: a stage's choice may be among them,
        // so the choices are made again unless the selection was given up.
        for (Program* program : m_Programs)
        {
            if (program == nullptr)
                continue;
            for (const ShaderKeywordSet& set : program->GetExcludedSets())
                PassStateDetail::AddUniqueSet(m_ExcludedSets, set);
        }
        RemoveExcludedVariants();
        failuresPruned = failures;
        if (gaveUp)
            break;
    }

    const SubProgram* vertex = outPrograms[kShaderVertex];
    const SubProgram* fragment = outPrograms[kShaderFragment];
    // A GLSL program holds both stages, so a fragment variant of that kind stands alone.
    const bool fragmentHoldsBoth = fragment != nullptr && fragment->GetGpuProgram() != nullptr &&
                                   fragment->GetGpuProgram()->GetImplementation() == kGpuProgramImplementationGLSL;
    // Having given up fails the pass even if a vertex variant was found, since the pruning just
    // done may have removed the chosen variants.
    if (!m_ProgramFailure && !gaveUp && (vertex != nullptr || fragmentHoldsBoth))
        return true;

    // Drops pointers that may name removed variants. They stay null when there is no error shader
    // or it has no passes, and the answer is still false.
    for (int slot = 0; slot < kShaderTypeCount; ++slot)
        outPrograms[slot] = nullptr;
    const RuntimeShader* errorShader = GetErrorRuntimeShader();
    if (errorShader != nullptr && errorShader->GetSubShaderCount() > 0)
    {
        const SubShader& subShader = errorShader->GetSubShader(errorShader->GetActiveSubShaderIndex());
        if (subShader.GetPassCount() > 0)
        {
            const PassState& errorState = subShader.GetPass(0)->GetState();
            for (int slot = 0; slot < kShaderTypeCount; ++slot)
            {
                Program* program = errorState.GetProgram(slot);
                if (program == nullptr || program->GetVariantCount() == 0)
                    continue;
                // The first variant is taken whatever the keywords. This path bypasses GetVariant,
                // so the device program is requested explicitly.
                outPrograms[slot] = program->GetVariantAt(0);
                outPrograms[slot]->EnsureDeviceProgram();
            }
        }
    }
    if (owner != nullptr)
    {
        // Only failures of this call count: a pass whose m_ProgramFailure was set earlier and that
        // meets no new failure asks for the error shader.
        if (failures > 0)
            owner->QueueForSupportRecheck();
        else
            owner->QueueForErrorShader();
    }
    return false;
}

void PassState::CollectReferencedProperties(const ShaderPropertySheet& defaults, dynamic_array<int>& shaderWide)
{
    // The pass's own list is rebuilt on each call, while shaderWide is only added to, so it can
    // gather the ids of several passes.
    m_ReferencedProperties.clear();
    m_DependsOnOutsideProperties = false;
    auto collect = [&](const ShaderStateValue& value) {
        if (value.IsLiteral() || IsBuiltinPropertyNameID(value.nameID))
            return;
        PassStateDetail::AddUnique(m_ReferencedProperties, value.nameID);
        // A property that exists in the defaults but not as a float also counts as outside.
        if (defaults.FindProperty(value.nameID, kPropertyGroupFloat) == -1)
            m_DependsOnOutsideProperties = true;
    };
    for (const ShaderStateValue& value : blend)
        collect(value);
    for (const ShaderStateValue& value : depth)
        collect(value);
    for (const ShaderStateValue& value : raster)
        collect(value);
    // The stencil reference needs no entry because Apply evaluates it on each call, apart from the
    // cached state objects.
    collect(stencilReadMask);
    collect(stencilWriteMask);
    for (const auto& group : stencil)
    {
        for (const ShaderStateValue& value : group)
            collect(value);
    }
    for (int nameID : m_ReferencedProperties)
        PassStateDetail::AddUnique(shaderWide, nameID);
}

bool PassState::IsBlendSupported() const
{
    using namespace PassStateDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    int src = -1, dst = -1, srcAlpha = -1, dstAlpha = -1, op = -1, opAlpha = -1;
    const bool hasSrc = LiteralInt(blend[kBlendSrcFactor], src);
    const bool hasDst = LiteralInt(blend[kBlendDstFactor], dst);
    const bool hasSrcAlpha = LiteralInt(blend[kBlendSrcFactorAlpha], srcAlpha);
    const bool hasDstAlpha = LiteralInt(blend[kBlendDstFactorAlpha], dstAlpha);
    const bool hasOp = LiteralInt(blend[kBlendColorOp], op);
    const bool hasOpAlpha = LiteralInt(blend[kBlendAlphaOp], opAlpha);

    // Only a factor naming its own side's colour counts: source 3 (SrcColor) does, while source 2
    // (DstColor) with destination 0 does not.
    const bool sameSideColor = (hasSrc && (src == kBlendFactorSrcColor || src == kBlendFactorOneMinusSrcColor)) ||
                               (hasDst && (dst == kBlendFactorDstColor || dst == kBlendFactorOneMinusDstColor));
    if (sameSideColor && !HasSameSideColorFactors(caps))
        return false;
    // A pair is compared only when both halves are literal. Source One (1) with alpha source
    // SrcAlpha (5) needs separate alpha blending; if either came from a property, that pair would
    // not be judged.
    const bool separateAlpha = (hasSrc && hasSrcAlpha && src != srcAlpha) ||
                               (hasDst && hasDstAlpha && dst != dstAlpha) || (hasOp && hasOpAlpha && op != opAlpha);
    if (separateAlpha && !HasSeparateAlphaBlend(caps))
        return false;
    for (int operation : {hasOp ? op : -1, hasOpAlpha ? opAlpha : -1})
    {
        if (InRange(operation, 1, 2) && !caps.hasBlendSubtract)
            return false;
        if (InRange(operation, 3, 4) && !caps.hasBlendMinMax)
            return false;
    }
    if (hasOp && InRange(op, 5, 20) && !HasLogicalBlendOps(caps))
        return false;
    // An advanced colour operation needs the same alpha operation when that is literal: 21 with
    // the default alpha operation 0 is refused even on a device with advanced blending.
    if (hasOp && InRange(op, 21, 35) && (!caps.hasAdvancedBlend || (hasOpAlpha && opAlpha != op)))
        return false;
    // Catches the reverse case, such as colour operation 0 with alpha operation 25, which the
    // check above skips because the colour operation is not advanced.
    if (hasOpAlpha && InRange(opAlpha, 21, 35) && hasOp && op != opAlpha)
        return false;
    return true;
}
}
