#pragma once
// A stand-in GL implementation for tests that need a driver with a chosen set of entry points,
// strings, integers and extensions, and no context. While it lives it answers every entry-point
// lookup (ResolveGLEntryPoint) and records the names asked for. The query functions
// (glGetString, glGetStringi, glGetIntegerv) answer from its fields; every other exported name
// resolves to a distinct address that must never be called.
//
//   FakeGLDriver driver;
//   driver.version = "OpenGL ES 2.0 Vendor 1.2";
//   driver.extensions = {"GL_OES_texture_3D"};
//   GLWrapperGLES gl;
//   gl.LoadEntryPoints(1);

#include "Runtime/GfxDeviceGLES/GLEntryPointsGLES.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class FakeGLDriver
{
public:
    FakeGLDriver();
    ~FakeGLDriver();
    FakeGLDriver(const FakeGLDriver&) = delete;
    FakeGLDriver& operator=(const FakeGLDriver&) = delete;

    // Names the lookup finds; with exportAll every name is found.
    bool exportAll = true;
    std::set<std::string> exported;

    std::string vendor = "Fake Vendor";
    std::string renderer = "Fake Renderer";
    std::string version = "OpenGL ES 3.0 Fake 1.0";
    std::vector<std::string> extensions;
    // When set, GL_EXTENSIONS answers this text instead of the list joined with blanks.
    bool useExtensionString = false;
    std::string extensionString;
    // glGetIntegerv answers; names not listed write nothing.
    std::map<GLenum, GLint> integers;

    // Every name looked up, in order.
    std::vector<std::string> lookedUp;

    // The address the lookup answers for an exported name (its own for the query functions).
    void* AddressOf(const std::string& name);

private:
    static void* Resolve(const char* name);
    static const GLubyte* GL_APIENTRY GetString(GLenum name);
    static const GLubyte* GL_APIENTRY GetStringi(GLenum name, GLuint index);
    static void GL_APIENTRY GetIntegerv(GLenum name, GLint* value);

    std::map<std::string, int> m_Addresses;
    std::vector<char> m_Stand;
    std::string m_JoinedExtensions;
};
