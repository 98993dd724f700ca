#include "Tools/ShaderPacker/GLSLCompileCheck.h"

#include "Runtime/GfxDevice/GpuProgram.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <cstdlib>
#include <mutex>

// glslang is built without run-time type information: this file is compiled without the
// sanitizer's checks of dynamic types (see the folder's CMake file).
namespace GLSLCompileCheckDetail
{
// The first "ERROR: <string>:<line>: <message>" of a compiler log, as line and message.
bool FirstCompileError(const std::string& log, int& line, std::string& message)
{
    size_t at = log.find("ERROR: ");
    if (at == std::string::npos)
        return false;
    at += 7;
    const size_t end = log.find('\n', at);
    std::string entry = log.substr(at, end == std::string::npos ? std::string::npos : end - at);
    line = 0;
    const size_t colon = entry.find(':');
    const size_t second = colon == std::string::npos ? std::string::npos : entry.find(':', colon + 1);
    if (second != std::string::npos)
    {
        line = std::atoi(entry.substr(colon + 1, second - colon - 1).c_str());
        entry = entry.substr(second + 1);
    }
    const size_t first = entry.find_first_not_of(' ');
    message = first == std::string::npos ? entry : entry.substr(first);
    return true;
}

} // namespace GLSLCompileCheckDetail

bool CompileGLSLProgramText(const std::string& text, int programType, int& line, std::string& message)
{
    static std::once_flag s_Initialized;
    std::call_once(s_Initialized, [] { glslang::InitializeProcess(); });
    const bool es = programType == kShaderGpuProgramGLES || programType == kShaderGpuProgramGLES3;
    const struct
    {
        EShLanguage language;
        const char* define;
        const char* name;
    } stages[] = {
        {EShLangVertex, "#define VERTEX 1\n", "vertex"},
        {EShLangFragment, "#define FRAGMENT 1\n", "fragment"},
    };
    for (const auto& stage : stages)
    {
        glslang::TShader shader(stage.language);
        const char* strings[] = {text.c_str()};
        shader.setStrings(strings, 1);
        shader.setPreamble(stage.define);
        // Without a #version the device compiles GLSL ES 1.00 or desktop GLSL 1.10.
        const bool parsed = shader.parse(GetDefaultResources(), es ? 100 : 110, es ? EEsProfile : ENoProfile, false,
                                         false, EShMsgDefault);
        if (!parsed)
        {
            std::string error;
            if (!GLSLCompileCheckDetail::FirstCompileError(shader.getInfoLog(), line, error))
                error = "the program does not compile";
            message = std::string("GLSL error in the ") + stage.name + " stage: " + error;
            return false;
        }
    }
    return true;
}
