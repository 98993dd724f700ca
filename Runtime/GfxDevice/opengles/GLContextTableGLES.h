#pragma once
// The GL contexts the device has made current, each with its own record: the context's default
// framebuffer (its back buffer) and the default vertex array object that the state reset binds.
// Framebuffer objects and vertex arrays are not shared between contexts, so each keeps its own.

#include "Runtime/GfxDevice/opengles/GLIncludesGLES.h"

#include <map>

class GLWrapperGLES;

struct GLContextRecordGLES
{
    GLuint defaultFramebuffer = 0;
    GLuint defaultVertexArray = 0; // created with the record when vertex arrays are used
};

class GLContextTableGLES
{
public:
    GLContextTableGLES() = default;
    GLContextTableGLES(const GLContextTableGLES&) = delete;
    GLContextTableGLES& operator=(const GLContextTableGLES&) = delete;

    // Key 1 selects the main record (the first one created) once there is one. Any other key
    // selects its record, created on first use. Then resets the GL state through this table.
    GLContextRecordGLES& MakeCurrent(GLWrapperGLES& gl, void* key);

    // The current record's vertex array; made again when GL no longer knows the name.
    GLuint DefaultVertexArray(GLWrapperGLES& gl);
    GLuint DefaultFramebuffer() const { return m_Current != nullptr ? m_Current->defaultFramebuffer : 0; }
    GLContextRecordGLES* Current() const { return m_Current; }

    // Deletes every record's vertex array; the table is empty afterwards.
    void Destroy(GLWrapperGLES& gl);

private:
    std::map<void*, GLContextRecordGLES> m_Records;
    void* m_CurrentKey = nullptr;
    GLContextRecordGLES* m_Current = nullptr;
    void* m_MainKey = nullptr;
    GLContextRecordGLES* m_Main = nullptr;
};
