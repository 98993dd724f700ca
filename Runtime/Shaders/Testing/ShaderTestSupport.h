#pragma once
// Test support for shaders: a null device whose GPU programs do what their code says, and
// builders of programs, passes and sub-shaders from short descriptions.
//
// Program code words (separated by blanks):
//   "fail"        the device makes the program, but it does not run
//   "none"        the device makes no program at all
//   "glsl"        the program is of the GLSL kind (vertex and fragment stages in one program)
//   "param:_Name" the program reads the property _Name (a vector)
// Anything else makes a program that runs.
//
//   ShaderProgramTestDevice device;
//   ScopedCurrentGfxDevice current(&device);
//   Fragmatic::Program* vertex = MakeTestProgram(kShaderVertex, {{"", "ok"}, {"FOG_LINEAR", "fail"}});

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderProgram.h"

#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

class TestGpuProgram : public GpuProgram
{
public:
    TestGpuProgram(bool supported, int implementation)
    {
        m_NotSupported = !supported;
        m_Implementation = implementation;
    }
    const UInt8* ApplyGpuProgram(const UInt8* valueRecord) override { return valueRecord; }
};

class ShaderProgramTestDevice : public GfxDeviceNull
{
public:
    GpuProgram* CreateGpuProgram(int programType, const char* source, size_t sourceLength,
                                 GpuProgramOutput& output) override
    {
        ++createdPrograms;
        std::istringstream words(std::string(source != nullptr ? source : "", sourceLength));
        bool supported = true;
        int implementation = kGpuProgramImplementationNone;
        std::string word;
        while (words >> word)
        {
            if (word == "none")
                return nullptr;
            if (word == "fail")
                supported = false;
            else if (word == "glsl")
                implementation = kGpuProgramImplementationGLSL;
            else if (word.rfind("param:", 0) == 0)
                output.GetParameters().AddValueParam(word.c_str() + 6, 0, 0, 4, -1, nullptr);
        }
        output.GetChannelBindings().Bind(kShaderChannelVertex, 0);
        return ORVEX_NEW(TestGpuProgram, kMemGfxDevice)(supported, implementation);
    }

    void SetGpuProgramName(GpuProgram* program, const char* name) override { programNames.push_back(name); }
    void DestroySubProgram(ShaderSubProgram* subProgram) override { ++destroyedSubPrograms; }

    int createdPrograms = 0;
    int destroyedSubPrograms = 0;
    std::vector<std::string> programNames;
};

// The keywords of a space-separated list.
inline ShaderKeywordSet TestKeywords(const char* names)
{
    ShaderKeywordSet set;
    set.SetFromString(names);
    return set;
}

struct TestVariant
{
    const char* keywords;
    const char* code;
};

// A program of the stage with the variants in order (reference count 1, for the caller).
inline Fragmatic::Program* MakeTestProgram(int stage, std::initializer_list<TestVariant> variants,
                                           ShaderPropertyIDSet* passProperties = nullptr)
{
    Fragmatic::Program* program = ORVEX_NEW(Fragmatic::Program, kMemShader)(static_cast<int>(variants.size()), stage);
    for (const TestVariant& variant : variants)
    {
        const std::string code(variant.code);
        program->AddVariant(ORVEX_NEW(ShaderSubProgram, kMemShader)(
            kShaderGpuProgramGLES3, TestKeywords(variant.keywords), code.data(), code.size(), passProperties));
    }
    return program;
}

// Gives the stage's program to the pass (the pass keeps its own reference).
inline void SetTestProgram(Fragmatic::Pass& pass, int stage, std::initializer_list<TestVariant> variants)
{
    Fragmatic::Program* program = MakeTestProgram(stage, variants, &pass.GetReadProperties());
    pass.GetState().SetProgram(stage, program);
    program->Release();
}

// A pass with a vertex and a fragment program that run, its "LIGHTMODE" tag (none for null) and
// its name (reference count 1, for the caller).
inline Fragmatic::Pass* MakeTestPass(const char* lightMode, const char* name = "")
{
    Fragmatic::Pass* pass = ORVEX_NEW(Fragmatic::Pass, kMemShader)();
    pass->SetName(name);
    if (lightMode != nullptr)
        pass->GetTags()[kShaderTagLightMode] = LookupShaderTagID(lightMode);
    SetTestProgram(*pass, kShaderVertex, {{"", "ok"}});
    SetTestProgram(*pass, kShaderFragment, {{"", "ok"}});
    pass->ValidateLightMode();
    return pass;
}

// A sub-shader with a pass per light mode (nullptr for a pass without the tag).
inline Fragmatic::SubShader* MakeTestSubShader(std::initializer_list<const char*> lightModes)
{
    Fragmatic::SubShader* subShader = ORVEX_NEW(Fragmatic::SubShader, kMemShader)();
    for (const char* lightMode : lightModes)
        subShader->AddPass(MakeTestPass(lightMode));
    return subShader;
}

// Makes the pass unsupported on a device without same-side colour blend factors (the caps switch
// hasBlendFlag1): its source factor is SrcColor.
inline void UseSourceColorBlend(Fragmatic::Pass& pass)
{
    pass.GetState().blend[Fragmatic::kBlendSrcFactor] =
        Fragmatic::ShaderStateValue::Literal(Fragmatic::kBlendFactorSrcColor);
}

// Records what program selection tells the shader.
class TestShaderOwner : public Fragmatic::ShaderOwner
{
public:
    void QueueForSupportRecheck() override { ++supportRechecks; }
    void QueueForErrorShader() override { ++errorShaderRequests; }

    int supportRechecks = 0;
    int errorShaderRequests = 0;
};
