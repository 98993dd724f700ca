/*
 * Keeps a record for each context key, holding that context's default vertex array, and tracks the
 * current one. The first key seen becomes the main one, and from then on key 1 selects it as well.
 * m_Current and m_Main point into m_Records, so adding a record must not move the others.
 */
#include "Runtime/GfxDevice/opengles/GLContextTableGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GLWrapperGLES.h"

GLContextRecordGLES& GLContextTableGLES::MakeCurrent(GLWrapperGLES& gl, void* key)
{
    if (key == reinterpret_cast<void*>(1) && m_Main != nullptr)
    {
        m_CurrentKey = m_MainKey;
        m_Current = m_Main;
    }
    else if (m_Current == nullptr || key != m_CurrentKey)
    {
        auto found = m_Records.find(key);
        if (found == m_Records.end())
        {
            found = m_Records.emplace(key, GLContextRecordGLES()).first;
            if (GetGraphicsCaps().gles.useVertexArrayObjects)
            {
                // A generated name becomes a vertex array only when first bound; until then GL
                // would not recognise it and the reset below would make another one.
                found->second.defaultVertexArray = gl.CreateVertexArray();
                gl.BindVertexArray(found->second.defaultVertexArray);
            }
            if (m_Main == nullptr)
            {
                m_MainKey = key;
                m_Main = &found->second;
            }
        }
        m_CurrentKey = key;
        m_Current = &found->second;
    }
    // Runs on every call, even for an unchanged key, and after m_Current is set, since the reset
    // is handed this table.
    gl.ResetState(this);
    return *m_Current;
}

GLuint GLContextTableGLES::DefaultVertexArray(GLWrapperGLES& gl)
{
    if (m_Current == nullptr)
        return 0;
    // Replaces a name GL does not recognise as a vertex array.
    if (GetGraphicsCaps().gles.useVertexArrayObjects && !gl.IsVertexArray(m_Current->defaultVertexArray))
        m_Current->defaultVertexArray = gl.CreateVertexArray();
    return m_Current->defaultVertexArray;
}

void GLContextTableGLES::Destroy(GLWrapperGLES& gl)
{
    for (auto& entry : m_Records)
    {
        if (entry.second.defaultVertexArray != 0)
            gl.DeleteVertexArray(entry.second.defaultVertexArray);
    }
    m_Records.clear();
    // These pointed into the records just cleared; null makes DefaultVertexArray return 0.
    m_Current = m_Main = nullptr;
    m_CurrentKey = m_MainKey = nullptr;
}
