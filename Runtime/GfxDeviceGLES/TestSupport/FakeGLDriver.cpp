#include "Runtime/GfxDeviceGLES/TestSupport/FakeGLDriver.h"

namespace FakeGLDriverDetail
{
FakeGLDriver* s_Active = nullptr;
}

FakeGLDriver::FakeGLDriver() : m_Stand(4096)
{
    FakeGLDriverDetail::s_Active = this;
    SetGLEntryPointResolver(&Resolve);
}

FakeGLDriver::~FakeGLDriver()
{
    // The resolver goes first, because Resolve uses s_Active without a null check.
    SetGLEntryPointResolver(nullptr);
    FakeGLDriverDetail::s_Active = nullptr;
}

void* FakeGLDriver::AddressOf(const std::string& name)
{
    if (name == "glGetString")
        return reinterpret_cast<void*>(&GetString);
    if (name == "glGetStringi")
        return reinterpret_cast<void*>(&GetStringi);
    if (name == "glGetIntegerv")
        return reinterpret_cast<void*>(&GetIntegerv);
    // A name gets its number at its first lookup and keeps it, so repeated lookups give the same
    // address. The first name gets byte 0 of m_Stand, the next byte 1; past 4096 names the modulo
    // would make addresses repeat.
    auto found = m_Addresses.find(name);
    if (found == m_Addresses.end())
        found = m_Addresses.emplace(name, int(m_Addresses.size())).first;
    return &m_Stand[size_t(found->second) % m_Stand.size()];
}

void* FakeGLDriver::Resolve(const char* name)
{
    FakeGLDriver* driver = FakeGLDriverDetail::s_Active;
    driver->lookedUp.emplace_back(name);
    if (!driver->exportAll && driver->exported.count(name) == 0)
        return nullptr;
    return driver->AddressOf(name);
}

const GLubyte* GL_APIENTRY FakeGLDriver::GetString(GLenum name)
{
    FakeGLDriver* driver = FakeGLDriverDetail::s_Active;
    const std::string* text = nullptr;
    switch (name)
    {
        case GL_VENDOR: text = &driver->vendor; break;
        case GL_RENDERER: text = &driver->renderer; break;
        case GL_VERSION: text = &driver->version; break;
        case GL_EXTENSIONS:
            if (driver->useExtensionString)
            {
                text = &driver->extensionString;
                break;
            }
            // The joined text lives in a member so that the returned pointer outlasts this call;
            // the next query that joins the list rewrites it.
            driver->m_JoinedExtensions.clear();
            for (const std::string& extension : driver->extensions)
            {
                if (!driver->m_JoinedExtensions.empty())
                    driver->m_JoinedExtensions += ' ';
                driver->m_JoinedExtensions += extension;
            }
            text = &driver->m_JoinedExtensions;
            break;
        default: return nullptr;
    }
    return reinterpret_cast<const GLubyte*>(text->c_str());
}

const GLubyte* GL_APIENTRY FakeGLDriver::GetStringi(GLenum name, GLuint index)
{
    FakeGLDriver* driver = FakeGLDriverDetail::s_Active;
    if (name != GL_EXTENSIONS || index >= driver->extensions.size())
        return nullptr;
    return reinterpret_cast<const GLubyte*>(driver->extensions[index].c_str());
}

void GL_APIENTRY FakeGLDriver::GetIntegerv(GLenum name, GLint* value)
{
    FakeGLDriver* driver = FakeGLDriverDetail::s_Active;
    // Answered from the list before the map is searched, so an entry for this name in integers has
    // no effect.
    if (name == GL_NUM_EXTENSIONS)
    {
        *value = GLint(driver->extensions.size());
        return;
    }
    auto found = driver->integers.find(name);
    if (found != driver->integers.end())
        *value = found->second;
}
