// Shader and program objects of GLWrapperGLES: compiling, linking, their failure reports and
// deleting them so that a deleted program is never left bound.
#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <vector>

namespace GLShadersDetail
{
bool IsNoObject(GLuint name)
{
    return name == 0 || name == kGLUnsetName;
}
} // namespace GLShadersDetail

// Returns the shader whether or not it compiled; CheckShader finds out. No length is passed, so
// the source has to end with a null character.
GLuint GLWrapperGLES::CompileShader(int stage, const char* source)
{
    const GLuint shader = gl.glCreateShader(GLTranslateGLES::ShaderStage(stage));
    gl.glShaderSource(shader, 1, &source, nullptr);
    gl.glCompileShader(shader);
    return shader;
}

// On failure prints what is known, deletes the shader and leaves kGLUnsetName in the caller's
// variable, so the caller has nothing to clean up.
bool GLWrapperGLES::CheckShader(GLuint& shader)
{
    GLint status = 0;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength == 0)
    {
        ErrorString("GLSL compilation failed, no infolog provided");
    }
    else
    {
        GLint sourceLength = 0;
        gl.glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &sourceLength);
        // If the driver has a log but returns no source, nothing is printed and the shader is
        // still deleted.
        if (sourceLength > 0)
        {
            // The extra zeroed byte keeps the text terminated whatever the driver writes within
            // the given length.
            std::vector<char> source(size_t(sourceLength) + 1, '\0');
            gl.glGetShaderSource(shader, sourceLength, nullptr, source.data());
            GLint type = 0;
            gl.glGetShaderiv(shader, GL_SHADER_TYPE, &type);
            const int stage = GLTranslateGLES::ShaderStageFromGL(GLenum(type));
            // A type outside the known stages prints as an empty name instead of being passed on
            // as a stage number.
            const char* stageName =
                stage >= 0 && stage < kGLShaderStageCount ? GLTranslateGLES::ShaderStageName(stage) : "";
            // The driver's own log follows the stage: it says what is wrong.
            std::vector<char> log(size_t(logLength) + 1, '\0');
            gl.glGetShaderInfoLog(shader, logLength, nullptr, log.data());
            PrintConsole("-------- Shader compilation failed\n");
            PrintLongText(source.data());
            PrintConsole("-------- failed compiling:\n");
            PrintLongText(stageName);
            PrintLongText(log.data());
        }
    }
    DeleteShader(shader);
    return false;
}

void GLWrapperGLES::DeleteShader(GLuint& shader)
{
    if (GLShadersDetail::IsNoObject(shader))
        return;
    gl.glDeleteShader(shader);
    shader = kGLUnsetName;
}

GLuint GLWrapperGLES::CreateProgram()
{
    return gl.glCreateProgram();
}

// Attaches the stages that are not 0 but does not link, so attribute locations can still be set
// before LinkProgram.
GLuint GLWrapperGLES::CreateProgramWithStages(GLuint vertex, GLuint tessControl, GLuint tessEvaluation, GLuint geometry,
                                              GLuint fragment)
{
    const GLuint program = gl.glCreateProgram();
    // Program binaries come with ES 3 and the desktop levels of this layer.
    if (GetGraphicsCaps().gles.isES3OrDesktop)
        gl.glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, 1);
    for (GLuint shader : {vertex, tessControl, tessEvaluation, geometry, fragment})
    {
        if (shader != 0)
            gl.glAttachShader(program, shader);
    }
    return program;
}

// Unlike the version with several stages this one links at once, so the caller goes straight to
// CheckProgram.
GLuint GLWrapperGLES::CreateComputeProgram(GLuint compute)
{
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, compute);
    gl.glLinkProgram(program);
    return program;
}

void GLWrapperGLES::LinkProgram(GLuint program)
{
    gl.glLinkProgram(program);
}

// Works like CheckShader: a program that failed to link is reported, deleted and marked as unset
// in the caller's variable.
bool GLWrapperGLES::CheckProgram(GLuint& program)
{
    GLint status = 0;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    if (status == 1)
        return true;

    GLint logLength = 0;
    gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &logLength);
    if (logLength > 0)
    {
        std::vector<char> log(size_t(logLength) + 1, '\0');
        gl.glGetProgramInfoLog(program, logLength, nullptr, log.data());
        ErrorString(FormatString("-------- GLSL link error: %s\n\n", log.data()));
    }
    else
    {
        ErrorString("-------- GLSL link failed, no info log provided.");
    }
    DeleteProgram(program);
    return false;
}

void GLWrapperGLES::DeleteProgram(GLuint& program)
{
    if (GLShadersDetail::IsNoObject(program))
        return;
    // GL only marks a program in use for deletion, so it is unbound first. The cached name is
    // cleared too: GL may reuse the number for a new program, and the cache would then take that
    // one as already in use.
    if (m_Program == program)
    {
        m_Program = 0;
        m_ProgramHasTessellation = false;
        gl.glUseProgram(0);
    }
    gl.glDeleteProgram(program);
    program = kGLUnsetName;
}
