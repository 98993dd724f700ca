#pragma once
// The shader packer: turns shader source text, whose sub-programs carry their GLSL inline, into
// what a shader asset stores: the text with each inline program replaced by the index of its
// compiled entry ("GpuProgramIndex N"), and the entries packed into one LZ4-compressed block
// (identical programs share an entry). A sub-program's platform names its program type: "gles3"
// GLSL ES 3.00, "gles" GLSL ES 1.00, "glcore" desktop GLSL.
//
//   PackedShader packed;
//   ShaderPackProblem problem;
//   if (!PackShaderSource(source, packed, problem))
//       printf("%s:%d: %s\n", file, problem.line, problem.message.c_str());

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Shaders/FragmaticParseObjects.h"

#include <string>
#include <vector>

struct PackedShader
{
    std::string name; // the name the text declares
    std::string text;
    dynamic_array<UInt8> compressed{kMemShader};
    UInt32 decompressedSize = 0; // 0 without programs
};

struct ShaderPackProblem
{
    int line = -1;
    std::string message;
};

struct ShaderPackOptions
{
    // Compiles the GLSL of every sub-program (its vertex and its fragment stage, as the device
    // splits them) and refuses shaders that can never be used (one that falls back to itself, a
    // pass that uses a pass of its own shader): the data build finds what the player would only
    // meet at run time. A GLSL error gives the line in the source file.
    bool compilePrograms = false;
    // Compiles every "gles3" sub-program's stage (its program's: "vp" vertex, "fp" fragment) to
    // SPIR-V for the Metal device and stores it beside the GLSL: a sub-program "metal" with the
    // same keywords follows each, of program type 23 (vertex) or 24 (fragment). A GLSL error gives
    // the line in the source file.
    bool spirvPrograms = false;
};

// False, with the first error of the text (a syntax error stops at once; errors the parse goes on
// after count too), when the source has errors.
bool PackShaderSource(const std::string& source, PackedShader& packed, ShaderPackProblem& problem,
                      const ShaderPackOptions& options = ShaderPackOptions());

// One compiled entry as the engine reads it back (the program type given; the program's bytes
// when given, else the sub-program's text).
std::vector<UInt8> WriteSubProgramEntry(const Fragmatic::ParserSubProgram& subProgram, int programType,
                                        const std::string* programBytes = nullptr);
// The table of entries followed by the entries.
std::vector<UInt8> WriteSubProgramData(const std::vector<std::vector<UInt8>>& entries);
// The program type of a platform string; 0 when it names none of the OpenGL kinds.
int ProgramTypeForPlatform(const std::string& platform);
