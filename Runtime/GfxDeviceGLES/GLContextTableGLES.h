#pragma once
// The GL contexts the device has made current, each with its own record: the context's
// framebuffer cache (with its default, back-buffer framebuffer) and the default vertex array
// object that the state reset binds. Framebuffer objects and vertex arrays are not shared between
// contexts, so each keeps its own.

#include "Runtime/GfxDeviceGLES/GLIncludesGLES.h"

#include <cstddef>
#include <map>

class FramebufferCacheDeviceGLES;
class FramebufferCacheGLES;
class GLWrapperGLES;
struct RenderSurfaceGLES;

struct GLContextRecordGLES
{
    FramebufferCacheGLES* framebuffers = nullptr;
    GLuint defaultVertexArray = 0; // created with the record when vertex arrays are used
};

class GLContextTableGLES
{
public:
    GLContextTableGLES() = default;
    ~GLContextTableGLES();
    GLContextTableGLES(const GLContextTableGLES&) = delete;
    GLContextTableGLES& operator=(const GLContextTableGLES&) = delete;

    // The device steps that new framebuffer caches run (null: none).
    void SetFramebufferDevice(FramebufferCacheDeviceGLES* device) { m_Device = device; }

    // Key 1 selects the main record (the first one created) once there is one. Any other key
    // selects its record, created on first use. Then resets the GL state through this table.
    GLContextRecordGLES& MakeCurrent(GLWrapperGLES& gl, void* key);

    // The current record's vertex array; made again when GL no longer knows the name.
    GLuint DefaultVertexArray(GLWrapperGLES& gl);
    GLuint DefaultFramebuffer() const;
    GLContextRecordGLES* Current() const { return m_Current; }
    FramebufferCacheGLES* CurrentFramebufferCache() const;
    size_t GetCount() const { return m_Records.size(); }

    // Every cache but the releasing one queues the surface's framebuffers for removal.
    void NotifySurfaceRelease(FramebufferCacheGLES* releasing, RenderSurfaceGLES* surface);
    // Deletes every cache's framebuffers and blit program and binds each record's vertex array;
    // no record is current afterwards.
    void ReleaseAll(GLWrapperGLES& gl);
    // After a context loss: every cache forgets its framebuffers without a GL call.
    void ForgetAll();
    // Deletes every record with its cache and vertex array; the table is empty afterwards.
    void Destroy(GLWrapperGLES& gl);

private:
    std::map<void*, GLContextRecordGLES> m_Records;
    void* m_CurrentKey = nullptr;
    GLContextRecordGLES* m_Current = nullptr;
    void* m_MainKey = nullptr;
    GLContextRecordGLES* m_Main = nullptr;
    FramebufferCacheDeviceGLES* m_Device = nullptr;
};
