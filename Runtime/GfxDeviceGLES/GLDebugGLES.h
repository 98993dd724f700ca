#pragma once
// GL debug output: installs the driver's message callback when the capabilities enable debug
// output, and prints each driver message as one console line
//   OPENGL DEBUG: <source>: <type>(<severity>) <id>: <message> (<file>:<line>, <entry point>)
// The call site is empty unless a caller fills it before a GL call.

#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

class GLWrapperGLES;

struct GLCallSite
{
    const char* entryPoint; // may be null
    const char* file;       // may be null
    int line;
};

class GLDebugGLES
{
public:
    explicit GLDebugGLES(GLWrapperGLES& owner) : m_Owner(owner), m_CallSite() {}

    // Turns the driver's messages on (all but the low-severity "other" ones) and installs the
    // callback, with the call-site record as its user data.
    void Enable();
    // Sends an application message through the driver, only while debug output is enabled.
    void InsertMessage(const char* text);

    GLCallSite& CallSite() { return m_CallSite; }

private:
    GLWrapperGLES& m_Owner;
    GLCallSite m_CallSite;
};

void GL_APIENTRY GLDebugOutputCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                       const GLchar* message, const void* userParam);
