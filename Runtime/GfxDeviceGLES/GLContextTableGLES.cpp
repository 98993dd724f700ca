/*
 * Keeps one record per context key and tracks which is current. MakeCurrent finds or creates the
 * record and then resets the GL state; the other queries read the current record and give 0 or
 * null when there is none. The current and main pointers point into the map, whose elements stay
 * in place as others are added. ReleaseAll keeps the records for later use, while Destroy removes
 * them.
 */
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/FramebufferCacheGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

GLContextTableGLES::~GLContextTableGLES()
{
    // Without GL: the records' objects went with their contexts, or Destroy ran first.
    for (auto& entry : m_Records)
        ORVEX_DELETE(entry.second.framebuffers, kMemGfxDevice);
}

GLContextRecordGLES& GLContextTableGLES::MakeCurrent(GLWrapperGLES& gl, void* key)
{
    // After keys A and B, key 1 selects A's record and stores A as the current key. Before a main
    // record exists, key 1 is looked up like any other key and its record becomes the main one.
    if (key == reinterpret_cast<void*>(1) && m_Main != nullptr)
    {
        m_CurrentKey = m_MainKey;
        m_Current = m_Main;
    }
    else if (m_Current == nullptr || key != m_CurrentKey)
    {
        // Reached only on a change of key or when nothing is current; a repeated key skips the
        // lookup but still gets the state reset.
        auto found = m_Records.find(key);
        if (found == m_Records.end())
        {
            found = m_Records.emplace(key, GLContextRecordGLES()).first;
            GLContextRecordGLES& record = found->second;
            record.framebuffers = ORVEX_NEW(FramebufferCacheGLES, kMemGfxDevice)(gl, &record, m_Device);
            if (GetGraphicsCaps().gles.useVertexArrayObjects)
            {
                // A generated name becomes a vertex array only when first bound; until then GL
                // would not recognise it and the reset below would make another one.
                record.defaultVertexArray = gl.CreateVertexArray();
                gl.BindVertexArray(record.defaultVertexArray);
            }
            if (m_Main == nullptr)
            {
                m_MainKey = key;
                m_Main = &record;
            }
        }
        m_CurrentKey = key;
        m_Current = &found->second;
    }
    // Must follow the selection above, because the reset reads the default objects of the current
    // record from this table.
    gl.ResetState(this);
    return *m_Current;
}

GLuint GLContextTableGLES::DefaultVertexArray(GLWrapperGLES& gl)
{
    if (m_Current == nullptr)
        return 0;
    // A name from before a context loss is unknown to GL, so it is replaced here on the next
    // request.
    if (GetGraphicsCaps().gles.useVertexArrayObjects && !gl.IsVertexArray(m_Current->defaultVertexArray))
        m_Current->defaultVertexArray = gl.CreateVertexArray();
    return m_Current->defaultVertexArray;
}

GLuint GLContextTableGLES::DefaultFramebuffer() const
{
    return m_Current != nullptr && m_Current->framebuffers != nullptr ? m_Current->framebuffers->GetDefaultFramebuffer()
                                                                      : 0;
}

FramebufferCacheGLES* GLContextTableGLES::CurrentFramebufferCache() const
{
    return m_Current != nullptr ? m_Current->framebuffers : nullptr;
}

void GLContextTableGLES::NotifySurfaceRelease(FramebufferCacheGLES* releasing, RenderSurfaceGLES* surface)
{
    for (auto& entry : m_Records)
    {
        // The releasing cache is skipped because it is the one handling the surface already; the
        // others only queue the work.
        if (entry.second.framebuffers != nullptr && entry.second.framebuffers != releasing)
            entry.second.framebuffers->QueueSurfaceRelease(surface);
    }
}

void GLContextTableGLES::ReleaseAll(GLWrapperGLES& gl)
{
    for (auto& entry : m_Records)
    {
        if (entry.second.framebuffers != nullptr)
            entry.second.framebuffers->Destroy();
        if (GetGraphicsCaps().gles.useVertexArrayObjects)
            gl.BindVertexArray(entry.second.defaultVertexArray);
    }
    // With no current record, the next MakeCurrent searches the map even for the same key. The
    // main record stays, so key 1 still works.
    m_Current = nullptr;
    m_CurrentKey = nullptr;
}

void GLContextTableGLES::ForgetAll()
{
    for (auto& entry : m_Records)
    {
        if (entry.second.framebuffers != nullptr)
            entry.second.framebuffers->Forget();
    }
}

void GLContextTableGLES::Destroy(GLWrapperGLES& gl)
{
    for (auto& entry : m_Records)
    {
        if (entry.second.framebuffers != nullptr)
        {
            entry.second.framebuffers->Destroy();
            ORVEX_DELETE(entry.second.framebuffers, kMemGfxDevice);
            entry.second.framebuffers = nullptr;
        }
        if (entry.second.defaultVertexArray != 0)
            gl.DeleteVertexArray(entry.second.defaultVertexArray);
    }
    // Clearing the map leaves both record pointers dangling, so they are nulled with their keys.
    // The next record created becomes the main one.
    m_Records.clear();
    m_Current = m_Main = nullptr;
    m_CurrentKey = m_MainKey = nullptr;
}
