/*
 * Turns parsed shader text into a RuntimeShader, working from the outside in: the shader's default
 * properties, its sub-shaders, their passes, then each pass's state and stage programs. Property
 * names become interned ids on the way, so the runtime objects hold ids where the parse objects
 * hold text. Other shaders, for use-passes, the fallback and dependencies, are reached through the
 * owner's resolver. A sub-shader that cannot be completed is left out while the rest go on, and
 * the number left after the fallback is joined decides whether the caller gets a shader.
 */
#include "Runtime/Shaders/FragmaticBuild.h"

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/FragmaticParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace Fragmatic
{
namespace FragmaticBuildDetail
{
// Finds nothing: shaders built without an owner name no other shader.
class NoShaders : public ShaderResolver
{
public:
    bool FindShader(const std::string&, RuntimeShader*& outShader) override
    {
        outShader = nullptr;
        return false;
    }
};

// The static NoShaders holds no state, so one instance serves every build without an owner, and
// callers can use the result without testing for null.
ShaderResolver& ResolverOf(ShaderBuildOwner* owner)
{
    static NoShaders s_None;
    return owner != nullptr ? owner->GetResolver() : s_None;
}

// A name id of -1 marks a literal. A value taken from a property carries the property's id and 0
// as its number, so \"Ref 3\" becomes {3, -1} and \"Ref [_Ref]\" becomes {0, id of _Ref}.
ShaderStateValue Convert(const ParserValue& value)
{
    return value.IsLiteral() ? ShaderStateValue{value.value, -1} : ShaderStateValue{0.0F, value.nameID};
}

void ConvertStencilGroup(const ParserStencilGroup& group, ShaderStateValue (&out)[kStencilGroupValueCount])
{
    out[kStencilComparison] = Convert(group.comparison);
    out[kStencilPassOp] = Convert(group.pass);
    out[kStencilFailOp] = Convert(group.fail);
    out[kStencilDepthFailOp] = Convert(group.depthFail);
}

bool IsLiteralOne(const ParserValue& value)
{
    return value.IsLiteral() && value.value == 1.0F;
}

// Besides filling the pass's state this reads its tags and adds to its read properties, so the
// tags must be in place before the call.
void ConvertRenderState(const ParserState& state, Pass& pass)
{
    PassState& out = pass.GetState();
    out.raster[kRasterCull] = Convert(state.cull);
    out.raster[kRasterDepthBias] = Convert(state.offsetUnits);
    out.raster[kRasterSlopeDepthBias] = Convert(state.offsetFactor);
    out.blend[kBlendSrcFactor] = Convert(state.blendSource);
    out.blend[kBlendDstFactor] = Convert(state.blendDestination);
    out.blend[kBlendSrcFactorAlpha] = Convert(state.blendSourceAlpha);
    out.blend[kBlendDstFactorAlpha] = Convert(state.blendDestinationAlpha);
    out.blend[kBlendColorOp] = Convert(state.blendOperation);
    out.blend[kBlendAlphaOp] = Convert(state.blendOperationAlpha);
    out.blend[kBlendColorMask] = Convert(state.colorMask);
    out.blend[kBlendAlphaToMask] = Convert(state.alphaToMask);
    out.depth[kDepthTest] = Convert(state.depthTest);
    out.depth[kDepthWrite] = Convert(state.depthWrite);
    out.stencilRef = Convert(state.stencilReference);
    out.stencilReadMask = Convert(state.stencilReadMask);
    out.stencilWriteMask = Convert(state.stencilWriteMask);
    ConvertStencilGroup(state.stencil, out.stencil[kStencilGeneral]);
    ConvertStencilGroup(state.stencilFront, out.stencil[kStencilFront]);
    ConvertStencilGroup(state.stencilBack, out.stencil[kStencilBack]);

    // A shadow caster's literal offset of 1, 1 is dropped: the caster pass biases on its own.
    if (IsLiteralOne(state.offsetFactor) && IsLiteralOne(state.offsetUnits) &&
        FindTagValue(pass.GetTags(), kShaderTagLightMode) == kShaderTagShadowCaster)
    {
        // Both numbers must be literal ones and the pass a shadow caster: \"Offset 1, 2\", or an
        // offset read from a property, is kept as written.
        out.raster[kRasterDepthBias] = ShaderStateValue::Literal(0);
        out.raster[kRasterSlopeDepthBias] = ShaderStateValue::Literal(0);
    }
    // Only ordinary names are recorded: ids from 0x40000000 up carry a built-in kind in their top
    // bits, and -1 names nothing.
    if (!state.stencilReference.IsLiteral() && state.stencilReference.nameID >= 0 &&
        state.stencilReference.nameID < 0x40000000)
        pass.GetReadProperties().insert(state.stencilReference.nameID);
}

// The steps depend on each other: tags first, since the state conversion looks at LightMode, then
// the programs, which add what they read to the same property set as the stencil reference.
Pass* ConvertPass(const ParserPass& parsed, ShaderBuildOwner* owner)
{
    Pass* pass = ORVEX_NEW(Pass, kMemShader)();
    // The set starts empty, so that it ends up holding just what this pass's state and programs
    // add.
    pass->GetReadProperties().clear();
    for (const auto& tag : parsed.state.tags)
        pass->GetTags().insert(tag);
    // \"Lighting On\" implies the Vertex light mode, but a LightMode written in the pass takes
    // precedence.
    if (parsed.state.lighting && pass->GetTags().count(kShaderTagLightMode) == 0)
        pass->GetTags()[kShaderTagLightMode] = kShaderTagVertex;
    ConvertRenderState(parsed.state, *pass);
    pass->SetName(parsed.state.name);
    for (int slot = 0; slot < kParserProgramSlotCount; ++slot)
    {
        if (parsed.programs[slot] == nullptr)
            continue;
        Program* program = BuildStageProgram(*parsed.programs[slot], slot, parsed.state.gpuProgramID,
                                             &pass->GetReadProperties(), owner);
        pass->GetState().SetProgram(slot, program);
        // Gives up the reference held since the build; from here the program belongs to the pass's
        // state.
        program->Release();
    }
    // Runs after the loop, when the programs of all stages are in place.
    pass->GetState().RemoveExcludedVariants();
    return pass;
}

Pass* ConvertGrabPass(const ParserGrabPass& parsed)
{
    Pass* pass = ORVEX_NEW(Pass, kMemShader)();
    pass->SetKind(Pass::kGrabPass);
    pass->SetName(parsed.name);
    for (const auto& tag : parsed.tags)
        pass->GetTags().insert(tag);
    // Without a texture name the grab pass keeps the name it was constructed with.
    if (!parsed.textureName.empty())
        pass->SetGrabTextureName(FastPropertyName::AssignID(parsed.textureName.c_str()));
    return pass;
}

// Appends the named passes of the other shader; false when there are none.
bool AddUsedPasses(const ParserUsePass& parsed, SubShader& subShader, ShaderErrors& errors, ShaderBuildOwner* owner)
{
    // The last slash is the divider because shader names may contain slashes:
    // \"Legacy/With/Slash/BASE\" gives shader \"Legacy/With/Slash\" and pass \"BASE\". A slash at
    // position 0 would leave the shader name empty and is refused too.
    const size_t slash = parsed.reference.rfind('/');
    if (slash == std::string::npos || slash == 0)
    {
        errors.AddError("UsePass: unable to separate shader/passname part in '" + parsed.reference + "'", -1, false);
        return false;
    }
    // At most the first 255 characters of the shader name are looked up.
    const std::string shaderName = parsed.reference.substr(0, std::min<size_t>(slash, 255));
    const std::string passName = parsed.reference.substr(slash + 1);
    RuntimeShader* shader = nullptr;
    // A shader that is not found, or has no sub-shaders, adds no message of its own.
    if (!ResolverOf(owner).FindShader(shaderName, shader) || shader == nullptr || shader->GetSubShaderCount() == 0)
        return false;
    std::vector<Pass*> passes;
    // Only the other shader's first sub-shader is searched. Several passes may share the name, and
    // then all of them are added.
    shader->GetSubShader(0).CollectPassesNamed(passName, passes);
    for (Pass* pass : passes)
        subShader.AddPass(pass);
    return !passes.empty();
}

// Null when any use-pass yields nothing: the whole sub-shader is given up, with the passes already
// converted, rather than run with one missing.
SubShader* ConvertSubShader(const ParserSubShader& parsed, ShaderErrors& errors, ShaderBuildOwner* owner)
{
    SubShader* subShader = ORVEX_NEW(SubShader, kMemShader)();
    for (const auto& basePass : parsed.passes)
    {
        switch (basePass->GetKind())
        {
            case ParserBasePass::kNormal:
                if (Pass* pass = ConvertPass(static_cast<const ParserPass&>(*basePass), owner))
                    subShader->AddPass(pass);
                break;
            case ParserBasePass::kGrabPass:
                subShader->AddPass(ConvertGrabPass(static_cast<const ParserGrabPass&>(*basePass)));
                break;
            case ParserBasePass::kUsePass:
                if (!AddUsedPasses(static_cast<const ParserUsePass&>(*basePass), *subShader, errors, owner))
                {
                    ORVEX_DELETE(subShader, kMemShader);
                    return nullptr;
                }
                break;
        }
    }
    for (const auto& tag : parsed.tags)
        subShader->GetTags().insert(tag);
    subShader->SetLOD(parsed.lod);
    return subShader;
}

// Interns each property's name and enters its default under the setter for its kind. A color is
// always flagged as gamma, while vectors, floats and ranges are flagged only when the declaration
// carries the gamma flag.
void FillDefaultProperties(const ParserShader& parsed, ShaderPropertySheet& sheet)
{
    for (const ParserProperty& property : parsed.properties)
    {
        const int nameID = FastPropertyName::AssignID(property.name.c_str());
        const bool gamma = (property.flags & kParserPropertyGamma) != 0;
        const Vector4f vector(property.values[0], property.values[1], property.values[2], property.values[3]);
        switch (property.kind)
        {
            case kParserPropertyColor: sheet.SetVector(nameID, vector, kPropertyGammaColor); break;
            case kParserPropertyVector:
                sheet.SetVector(nameID, vector, gamma ? kPropertyGammaColor : kPropertyPlain);
                break;
            case kParserPropertyFloat:
            case kParserPropertyRange:
                sheet.SetFloat(nameID, property.values[0], gamma ? kPropertyGammaColor : kPropertyPlain);
                break;
            case kParserPropertyTexture:
            {
                // The default texture is stored as the id of its name, not as a texture.
                const TexturePropertyDeclaration declaration = {
                    property.textureDimension, FastPropertyName::AssignID(property.defaultTextureName.c_str())};
                sheet.AddTextureProperty(nameID, &declaration);
                break;
            }
            default: break;
        }
    }
}
} // namespace FragmaticBuildDetail

// Never returns null, but the shader may come back without sub-shaders; the caller has to check
// the count and owns the result.
RuntimeShader* BuildRuntimeShader(const ParserShader& parsed, ShaderErrors& errors, ShaderBuildOwner* owner)
{
    using namespace FragmaticBuildDetail;
    RuntimeShader* shader = ORVEX_NEW(RuntimeShader, kMemShader)();
    std::string fallback;
    if (!parsed.fallback.empty())
    {
        // A shader naming itself gets a warning and is built as if it had no fallback, since
        // following the name would lead back to itself.
        if (parsed.fallback == parsed.name)
            errors.AddError(FormatString("can't fallback to the same shader name '%s'", parsed.name.c_str()), 0, true);
        else
            fallback = parsed.fallback;
    }
    shader->GetDependencies() = parsed.dependencies;
    FillDefaultProperties(parsed, shader->GetDefaultProperties());
    for (const auto& parsedSubShader : parsed.subShaders)
    {
        if (SubShader* subShader = ConvertSubShader(*parsedSubShader, errors, owner))
            shader->AddSubShader(subShader);
    }
    ShaderResolver& resolver = ResolverOf(owner);
    // The fallback comes after the shader's own sub-shaders, which therefore stand before it in
    // the list.
    shader->SetFallback(fallback, resolver);
    shader->ResolveDependencies(resolver);
    return shader;
}

RuntimeShader* CreateShaderFromSource(const char* text, size_t length, std::unique_ptr<ParserShader>& parsed,
                                      ShaderErrors& errors, int renderer, ShaderBuildOwner* owner)
{
    // Entries from an earlier use of the same object are lost here.
    errors.Clear();
    parsed = ParseShaderText(text, length, renderer, errors);
    // Errors in the text stop the build before any runtime object is made.
    if (parsed == nullptr || errors.HasErrors())
        return nullptr;
    RuntimeShader* shader = BuildRuntimeShader(*parsed, errors, owner);
    // Errors added while building, such as a malformed UsePass, do not fail the shader by
    // themselves: one usable sub-shader is enough.
    if (shader->GetSubShaderCount() > 0)
        return shader;
    if (!parsed->fallbackOff)
    {
        if (owner == nullptr || owner->IsPersistent())
            errors.AddError("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)", -1,
                            true);
        else
            errors.AddError("Shader is not supported. Are you creating a fixed function shader using Material(string) "
                            "constructor?",
                            -1, true);
    }
    // The empty shader is freed here; the parse result stays with the caller.
    ORVEX_DELETE(shader, kMemShader);
    return nullptr;
}
}
