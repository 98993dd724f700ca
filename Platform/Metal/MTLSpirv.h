#pragma once
// SPIR-V as the Metal-shaped layer reads and makes it: a module's entry points and resource
// bindings, the descriptor set its stage takes in a pipeline, and GLSL compiled to it.

#include "Platform/Metal/MTLDevice.h"

#include <string>
#include <vector>

struct SpirvEntryPoint
{
    MTLFunctionType stage;
    std::string name;
};

// Checks a module's header and instruction lengths (outside data: a damaged module is refused,
// never read past its end) and lists its vertex and fragment entry points and the binding numbers
// of its resources, sorted. False with the reason otherwise.
bool ReadSpirvModule(const void* data, size_t size, std::vector<uint32_t>& words, std::vector<SpirvEntryPoint>& entries,
                     std::vector<uint32_t>& bindings, std::string& why);
// Every DescriptorSet decoration of the module becomes the set.
void SetSpirvDescriptorSets(std::vector<uint32_t>& words, uint32_t set);

// What a compiled stage reads, for the parameter lists of its program.
struct SpirvReflection
{
    struct Uniform
    {
        std::string name;
        uint32_t offset; // bytes into the stage's uniform block
        int glType;      // the OpenGL type enumerant (GL_FLOAT_VEC4, GL_FLOAT_MAT4, GL_SAMPLER_2D, ...)
        int arraySize;
        int binding; // samplers: the binding (texture index + 16)
    };
    struct Input
    {
        std::string name;
        uint32_t location;
    };
    uint32_t blockSize = 0; // bytes of the uniform block (0 without loose uniforms)
    std::vector<Uniform> uniforms;
    std::vector<Uniform> samplers;
    std::vector<Input> inputs;
};

struct CompiledStage
{
    MTLFunctionType stage;
    std::string name;
    std::vector<uint32_t> spirv;
    SpirvReflection reflection;
};

// The vertex inputs of a module (OpName and Location of its Input variables).
void ReadSpirvInputs(const std::vector<uint32_t>& words, std::vector<SpirvReflection::Input>& inputs);

// The stages of a GLSL text (its "#ifdef VERTEX" and "#ifdef FRAGMENT" sections, each compiled
// with its name defined) compiled together, so that their varyings meet by name, with the relaxed
// Vulkan rules: loose uniforms go into one block at binding 0, samplers take bindings from 16 in
// the order they are declared. A "#version 300 es" line is read as "310 es", the first version
// with SPIR-V; a text without one is GLSL ES 3.10. False with "<stage>:<line>: <message>".
bool CompileGLSLToSpirv(const std::string& source, const MTLCompileOptions& options, std::vector<CompiledStage>& stages,
                        std::string& error, std::string& warnings);
