/*
 * Turns one GLSL text into a SPIR-V module for each wanted stage, with reflection of the stage's
 * uniforms, samplers and vertex inputs. Each stage is parsed as its own glslang shader, then the
 * shaders are linked in one program whose bindings and locations are mapped before code and
 * reflection are taken from it, so both carry the same numbers. Small helpers adapt the version
 * line beforehand and shorten glslang's logs afterwards. A failure returns before any stage is
 * appended, which leaves the caller's list empty.
 */
#include "Platform/Metal/MTLSpirv.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

// glslang is built without run-time type information: this file is compiled without the
// sanitizer's checks of dynamic types (see the folder's CMake file).
namespace MTLShaderCompilerDetail
{
// The first "ERROR: <string>:<line>: <message>" of a compiler log, as "<line>: <message>".
std::string FirstError(const std::string& log)
{
    size_t at = log.find("ERROR: ");
    // A log without the marker is passed on whole; an empty one still gives the caller a message.
    if (at == std::string::npos)
        return log.empty() ? "the program does not compile" : log;
    at += 7;
    const size_t end = log.find('\n', at);
    std::string entry = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t colon = entry.find(':');
    // An early colon ends glslang's string number: "0:12: 'x' : undeclared" has it at 1 and
    // becomes "12: 'x' : undeclared". A later colon belongs to the message, as in "Linking vertex
    // stage: ...", and stays.
    if (colon != std::string::npos && colon < 4)
        entry = entry.substr(colon + 1);
    return entry;
}

// Both version strings are 15 characters on one line, so the line numbers in glslang's errors
// still fit the caller's source. Other version lines pass unchanged.
std::string WithVersionForSpirv(const std::string& source)
{
    const std::string old = "#version 300 es";
    const size_t at = source.find(old);
    if (at == std::string::npos)
        return source;
    std::string text = source;
    text.replace(at, old.size(), "#version 310 es");
    return text;
}
} // namespace MTLShaderCompilerDetail

bool CompileGLSLToSpirv(const std::string& source, const MTLCompileOptions& options, std::vector<CompiledStage>& stages,
                        std::string& error, std::string& warnings)
{
    using namespace MTLShaderCompilerDetail;
    static std::once_flag s_Initialized;
    // Process-wide setup must precede any parse; concurrent first callers wait here until it is
    // done.
    std::call_once(s_Initialized, [] { glslang::InitializeProcess(); });
    stages.clear();
    warnings.clear();
    const std::string text = WithVersionForSpirv(source);
    const bool hasVertex = text.find("#ifdef VERTEX") != std::string::npos;
    const bool hasFragment = text.find("#ifdef FRAGMENT") != std::string::npos;
    struct Stage
    {
        MTLFunctionType type;
        EShLanguage language;
        const char* preamble;
        const char* label;
        std::string name;
    };
    std::vector<Stage> wanted;
    const bool sections = hasVertex || hasFragment;
    // With sections, a stage needs its own section and must not be excluded by onlyStage. Without
    // sections, the text is compiled only as the stage onlyStage names; if it names neither, the
    // list stays empty and the call fails.
    if ((sections ? hasVertex : options.onlyStage == MTLFunctionTypeVertex) &&
        options.onlyStage != MTLFunctionTypeFragment)
        wanted.push_back(
            {MTLFunctionTypeVertex, EShLangVertex, "#define VERTEX 1\n", "vertex", options.vertexFunctionName});
    if ((sections ? hasFragment : options.onlyStage == MTLFunctionTypeFragment) &&
        options.onlyStage != MTLFunctionTypeVertex)
        wanted.push_back({MTLFunctionTypeFragment, EShLangFragment, "#define FRAGMENT 1\n", "fragment",
                          options.fragmentFunctionName});
    if (wanted.empty())
    {
        error = "the text has no stage to compile";
        return false;
    }

    const EShMessages messages = EShMessages(EShMsgSpvRules | EShMsgVulkanRules);
    std::vector<std::unique_ptr<glslang::TShader>> shaders;
    // The program keeps plain pointers to the shaders. Declared after them, it is destroyed first.
    glslang::TProgram program;
    for (const Stage& stage : wanted)
    {
        auto shader = std::make_unique<glslang::TShader>(stage.language);
        // glslang keeps these pointers instead of copying the text, so the array and the text must
        // live until parse returns.
        const char* strings[] = {text.c_str()};
        shader->setStrings(strings, 1);
        shader->setPreamble(stage.preamble);
        // The source's function is main, while the module's entry point carries the name from the
        // options.
        shader->setEntryPoint(stage.name.c_str());
        shader->setSourceEntryPoint("main");
        shader->setEnvInput(glslang::EShSourceGlsl, stage.language, glslang::EShClientVulkan, 100);
        shader->setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_3);
        shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_3);
        shader->setEnvInputVulkanRulesRelaxed();
        shader->setAutoMapBindings(true);
        shader->setAutoMapLocations(true);
        // The reflection loop below looks the block up by this same name; if the two differ,
        // blockSize stays 0.
        shader->setGlobalUniformBlockName("orvex_Globals");
        shader->setGlobalUniformSet(0);
        shader->setGlobalUniformBinding(0);
        // One base for both kinds keeps samplers clear of the block's binding 0 and lets the
        // reflection below recognise them by number.
        shader->setShiftBinding(glslang::EResSampler, kMTLTextureBindingBase);
        shader->setShiftBinding(glslang::EResTexture, kMTLTextureBindingBase);
        // A text without a version line is GLSL ES 3.10 (the first version SPIR-V takes).
        const bool versioned = text.find("#version") != std::string::npos;
        // The 310 ES defaults are forced only on a text without a version line; otherwise its own
        // line decides.
        if (!shader->parse(GetDefaultResources(), 310, EEsProfile, !versioned, false, messages))
        {
            error = std::string(stage.label) + ":" + FirstError(shader->getInfoLog());
            return false;
        }
        const std::string log = shader->getInfoLog();
        if (!log.empty())
            warnings += std::string(stage.label) + ": " + log;
        // Moving the unique_ptr afterwards does not move the shader, so the program's pointer
        // stays valid.
        program.addShader(shader.get());
        shaders.push_back(std::move(shader));
    }
    // Mapping works on the linked program and fills in bindings and locations the text leaves out;
    // reflection has to come after it.
    if (!program.link(messages) || !program.mapIO())
    {
        error = std::string("link:") + FirstError(program.getInfoLog());
        return false;
    }
    program.buildReflection(EShReflectionDefault | EShReflectionSeparateBuffers | EShReflectionAllBlockVariables);
    for (const Stage& stage : wanted)
    {
        CompiledStage compiled{stage.type, stage.name, {}, {}};
        glslang::SpvOptions spv;
        spv.disableOptimizer = true;
        glslang::GlslangToSpv(*program.getIntermediate(stage.language), compiled.spirv, &spv);
        SpirvReflection& reflection = compiled.reflection;
        // Reflection covers the whole program, with one bit per stage: vertex (0) gives mask 1,
        // fragment (4) gives 16.
        const EShLanguageMask mask = EShLanguageMask(1 << stage.language);
        for (int i = 0; i < program.getNumUniformBlocks(); ++i)
        {
            const glslang::TObjectReflection& block = program.getUniformBlock(i);
            if (block.name == "orvex_Globals" && (block.stages & mask) != 0)
                reflection.blockSize = uint32_t(std::max(block.size, 0));
        }
        for (int i = 0; i < program.getNumUniformVariables(); ++i)
        {
            const glslang::TObjectReflection& uniform = program.getUniform(i);
            if ((uniform.stages & mask) == 0)
                continue;
            // A sampler's reflected offset is negative and is stored as 0, so offset means
            // something only for block members. A size below 1 counts as one element.
            SpirvReflection::Uniform entry{uniform.name, uint32_t(std::max(uniform.offset, 0)), uniform.glDefineType,
                                           std::max(uniform.size, 1), uniform.getBinding()};
            // Loose uniforms are members of the block; samplers are objects of their own.
            if (uniform.offset >= 0 && uniform.index >= 0)
                reflection.uniforms.push_back(entry);
            else if (uniform.getBinding() >= int(kMTLTextureBindingBase))
                reflection.samplers.push_back(entry);
        }
        // Inputs are read from the finished words, so their locations are the mapped ones.
        // Fragment stages keep an empty list.
        if (stage.type == MTLFunctionTypeVertex)
            ReadSpirvInputs(compiled.spirv, reflection.inputs);
        stages.push_back(std::move(compiled));
    }
    return true;
}
