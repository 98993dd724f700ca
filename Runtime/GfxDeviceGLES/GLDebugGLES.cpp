/*
 * Routes driver messages to the console. Enable sets the filters and registers
 * GLDebugOutputCallback with the address of the call-site record; the driver later hands that
 * address back with each message, and the callback turns the enums into words and prints one line.
 * The GLDebugGLES object must therefore outlive the registration.
 */
#include "Runtime/GfxDeviceGLES/GLDebugGLES.h"

#include "Runtime/Core/Kernel/Logging/PrintConsole.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <cstring>

namespace GLDebugDetail
{
// Unknown enums give an empty string, not null, so the result can go straight to %s. The two
// functions below do the same.
const char* SourceName(GLenum source)
{
    switch (source)
    {
        case GL_DEBUG_SOURCE_API: return "OpenGL";
        case GL_DEBUG_SOURCE_WINDOW_SYSTEM: return "Windows";
        case GL_DEBUG_SOURCE_SHADER_COMPILER: return "Shader Compiler";
        case GL_DEBUG_SOURCE_THIRD_PARTY: return "Third Party";
        case GL_DEBUG_SOURCE_APPLICATION: return "Application";
        case GL_DEBUG_SOURCE_OTHER: return "Other";
        default: return "";
    }
}

const char* TypeName(GLenum type)
{
    switch (type)
    {
        case GL_DEBUG_TYPE_ERROR: return "error";
        case GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR: return "deprecated behavior";
        case GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR: return "undefined behavior";
        case GL_DEBUG_TYPE_PORTABILITY: return "portability";
        case GL_DEBUG_TYPE_PERFORMANCE: return "performance";
        case GL_DEBUG_TYPE_OTHER: return "message";
        case GL_DEBUG_TYPE_MARKER: return "marker";
        case GL_DEBUG_TYPE_PUSH_GROUP: return "push group";
        case GL_DEBUG_TYPE_POP_GROUP: return "pop group";
        default: return "";
    }
}

const char* SeverityName(GLenum severity)
{
    switch (severity)
    {
        case GL_DEBUG_SEVERITY_HIGH: return "high";
        case GL_DEBUG_SEVERITY_MEDIUM: return "medium";
        case GL_DEBUG_SEVERITY_LOW: return "low";
        case GL_DEBUG_SEVERITY_NOTIFICATION: return "notification";
        default: return "";
    }
}
} // namespace GLDebugDetail

void GLDebugGLES::Enable()
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    GLEntryPointsGLES& gl = m_Owner.gl;
    // The general output switch came with KHR_debug; the older ARB extension has only the
    // synchronous one.
    if (gles.debugOutputKHR)
        m_Owner.Enable(kGLCapDebugOutput);
    // Synchronous output runs the callback inside the GL call that caused it, so the call-site
    // record still describes that call.
    m_Owner.Enable(kGLCapDebugOutputSynchronous);

    m_CallSite = GLCallSite();
    gl.glDebugMessageCallback(&GLDebugOutputCallback, &m_CallSite);
    // Order matters, as a later control call overrides an earlier one: first everything is turned
    // on, then the noisy kinds are turned off.
    gl.glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    gl.glDebugMessageControl(GL_DONT_CARE, GL_DEBUG_TYPE_OTHER, GL_DEBUG_SEVERITY_LOW, 0, nullptr, GL_FALSE);
    if (gles.debugOutputKHR)
    {
        // Notification severity exists only with KHR_debug, hence the check around this filter.
        const GLenum quiet[] = {GL_DEBUG_TYPE_OTHER, GL_DEBUG_TYPE_PUSH_GROUP, GL_DEBUG_TYPE_POP_GROUP};
        for (GLenum type : quiet)
            gl.glDebugMessageControl(GL_DONT_CARE, type, GL_DEBUG_SEVERITY_NOTIFICATION, 0, nullptr, GL_FALSE);
    }
}

void GLDebugGLES::InsertMessage(const char* text)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (!gles.debugOutputEnabled)
        return;
    // Enable turns off both of these severities for this type, so the text reaches the driver
    // without being printed on the console. Length -1 means that the text ends at its null.
    m_Owner.gl.glDebugMessageInsert(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_OTHER, 0,
                                    gles.debugOutputKHR ? GL_DEBUG_SEVERITY_NOTIFICATION : GL_DEBUG_SEVERITY_LOW, -1,
                                    text);
}

void GL_APIENTRY GLDebugOutputCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                       const GLchar* message, const void* userParam)
{
    const GLCallSite* site = static_cast<const GLCallSite*>(userParam);
    const char* entryPoint = site != nullptr && site->entryPoint != nullptr ? site->entryPoint : "";
    const char* file = site != nullptr && site->file != nullptr ? site->file : "";
    const long line = site != nullptr ? site->line : 0;
    // A known harmless warning of one driver family about clears.
    if (id == 131222 && GetGraphicsCaps().gles.isTegra && std::strcmp(entryPoint, "glClear") == 0)
        return;
    // The length is not used; the message is printed up to its null. The id is printed as signed,
    // so 0xFFFFFFFF appears as -1.
    PrintConsole("OPENGL DEBUG: %s: %s(%s) %d: %s (%s:%ld, %s)\n", GLDebugDetail::SourceName(source),
                 GLDebugDetail::TypeName(type), GLDebugDetail::SeverityName(severity), int(id),
                 message != nullptr ? message : "", file, line, entryPoint);
}
