#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/CommandLine.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLDebugGLES.h"
#include "Runtime/GfxDeviceGLES/GraphicsCapsGLES.h"

#include <cstring>

static_assert(sizeof(GLEntryPointsGLES) == kGLEntryPointCount * sizeof(void*), "the table holds only entry points");

namespace GLWrapperDetail
{
GLWrapperGLES* s_CurrentWrapper = nullptr;

bool IsESLevel(int level)
{
    return level >= 1 && level <= 4;
}

bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}

// Fills an empty slot from a fallback name; the first name found wins.
template<typename Function>
void Fallback(Function& slot, const char* name)
{
    if (slot == nullptr)
        slot = reinterpret_cast<Function>(ResolveGLEntryPoint(name));
}

// Takes the name whenever the implementation has it, even over a filled slot.
template<typename Function>
void Prefer(Function& slot, const char* name)
{
    if (void* function = ResolveGLEntryPoint(name))
        slot = reinterpret_cast<Function>(function);
}

// Whether the name stands as a whole blank-separated token in the list.
bool ContainsToken(const char* list, const char* name)
{
    const size_t nameLength = std::strlen(name);
    if (nameLength == 0)
        return false;
    const char* p = list;
    while (*p != '\0')
    {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (size_t(end - p) == nameLength && std::memcmp(p, name, nameLength) == 0)
            return true;
        p = end;
    }
    return false;
}
} // namespace GLWrapperDetail

GLWrapperGLES* GetCurrentGLWrapper()
{
    return GLWrapperDetail::s_CurrentWrapper;
}

GLWrapperGLES::GLWrapperGLES()
    : gl(), m_Program(0), m_ProgramHasTessellation(false), m_Framebuffers(), m_Buffers(), m_UniformBuffers(),
      m_TransformFeedbackBuffers(), m_StorageBuffers(), m_AtomicCounterBuffers(), m_VertexArray(0), m_Attribs(),
      m_EnabledAttribs(0), m_CullMode(0), m_PatchVertices(0), m_StencilState(nullptr), m_StencilRef(0),
      m_EnabledCaps(0), m_Wireframe(false), m_ActiveUnit(0), m_Textures(), m_TextureDimensions(), m_Samplers(),
      m_Context(nullptr), m_CacheValid(false), m_MatrixChangeBits(nullptr), m_VertexInputDirty(nullptr)
{
    m_Translate = ORVEX_NEW(GLTranslateGLES, kMemGfxDevice)();
    m_Debug = ORVEX_NEW(GLDebugGLES, kMemGfxDevice)(*this);
    for (int& dimension : m_TextureDimensions)
        dimension = 2;
    RecordCurrentContext();
}

GLWrapperGLES::~GLWrapperGLES()
{
    ORVEX_DELETE(m_Translate, kMemGfxDevice);
    ORVEX_DELETE(m_Debug, kMemGfxDevice);
    if (GLWrapperDetail::s_CurrentWrapper == this)
        GLWrapperDetail::s_CurrentWrapper = nullptr;
}

void GLWrapperGLES::RecordCurrentContext()
{
    m_Context = GetCurrentGLContext();
    m_Thread = std::this_thread::get_id();
}

void GLWrapperGLES::Init(int& apiLevel)
{
    RecordCurrentContext();
    GLWrapperDetail::s_CurrentWrapper = this;
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.gles.apiLevel = apiLevel;
    LoadEntryPoints(apiLevel);
    DetectGLESCaps(*this, caps, apiLevel);
    m_Translate->Build(caps, apiLevel);
    // The array-buffer re-bind hook belongs here; no capability of this system asks for it.
    DetectRenderTextureFormats(*this, caps);
    if (caps.gles.debugOutputEnabled)
        m_Debug->Enable();
}

void GLWrapperGLES::LoadEntryPoints(int apiLevel)
{
    using GLWrapperDetail::Fallback;
    using GLWrapperDetail::Prefer;

    gl = GLEntryPointsGLES();
    for (int slot = 0; slot < kGLCoreEntryPointCount; ++slot)
        SetGLEntryPoint(gl, slot, ResolveGLEntryPoint(kGLEntryPointNames[slot]));

    Fallback(gl.glPatchParameteri, "glPatchParameteriOES");
    Fallback(gl.glPatchParameteri, "glPatchParameteriEXT");
    Fallback(gl.glPatchParameterfv, "glPatchParameterfvOES");
    Fallback(gl.glPatchParameterfv, "glPatchParameterfvEXT");
    Fallback(gl.glBufferStorage, "glBufferStorage");
    Fallback(gl.glBufferStorage, "glBufferStorageEXT");

    Prefer(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleEXT");
    Fallback(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleEXT");
    Fallback(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleIMG");
    Fallback(gl.glFramebufferTexture2DMultisample, "glFramebufferTexture2DMultisampleIMG");
    Fallback(gl.glResolveMultisampleFramebuffer, "glResolveMultisampleFramebufferAPPLE");
    Fallback(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleAPPLE");
    Fallback(gl.glRenderbufferStorageMultisample, "glRenderbufferStorageMultisampleNV");

    // Debug output, labels and groups: the KHR names at ES levels, the plain names on desktop.
    const char* debugSuffix = GLWrapperDetail::IsESLevel(apiLevel)        ? "KHR"
                              : GLWrapperDetail::IsDesktopLevel(apiLevel) ? ""
                                                                          : nullptr;
    if (debugSuffix != nullptr)
    {
        const int debugSlots[] = {kGLSlot_glDebugMessageControl, kGLSlot_glDebugMessageCallback,
                                  kGLSlot_glDebugMessageInsert,  kGLSlot_glObjectLabel,
                                  kGLSlot_glGetObjectLabel,      kGLSlot_glPushDebugGroup,
                                  kGLSlot_glPopDebugGroup};
        for (int slot : debugSlots)
        {
            if (GetGLEntryPoint(gl, slot) == nullptr)
                SetGLEntryPoint(gl, slot,
                                ResolveGLEntryPoint((std::string(kGLEntryPointNames[slot]) + debugSuffix).c_str()));
        }
    }
    Fallback(gl.glDebugMessageControl, "glDebugMessageControlARB");
    Fallback(gl.glDebugMessageCallback, "glDebugMessageCallbackARB");
    Fallback(gl.glDebugMessageInsert, "glDebugMessageInsertARB");

    Fallback(gl.glPushGroupMarker, "glPushGroupMarkerEXT");
    Fallback(gl.glPopGroupMarker, "glPopGroupMarkerEXT");
    Fallback(gl.glLabelObjectEXT, "glLabelObjectEXT");
    Fallback(gl.glGetObjectLabelEXT, "glGetObjectLabelEXT");

    Fallback(gl.glGenQueries, "glGenQueriesEXT");
    Fallback(gl.glDeleteQueries, "glDeleteQueriesEXT");
    Fallback(gl.glBeginQuery, "glBeginQueryEXT");
    Fallback(gl.glEndQuery, "glEndQueryEXT");
    Fallback(gl.glQueryCounter, "glQueryCounterEXT");
    Fallback(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vEXT");
    Fallback(gl.glGetQueryObjectuiv, "glGetQueryObjectuivEXT");
    Fallback(gl.glQueryCounter, "glQueryCounterNV");
    Fallback(gl.glGetQueryObjectui64v, "glGetQueryObjectui64vNV");

    // Names that only an extension provides, each looked up only while its slot is empty.
    auto fallbackWith = [this](const char* extension, auto& slot, const char* name) {
        if (slot == nullptr && HasExtension(extension))
            Fallback(slot, name);
    };
    fallbackWith("GL_OES_texture_3D", gl.glTexImage3D, "glTexImage3DOES");
    fallbackWith("GL_OES_texture_3D", gl.glTexSubImage3D, "glTexSubImage3DOES");
    fallbackWith("GL_OES_vertex_array_object", gl.glBindVertexArray, "glBindVertexArrayOES");
    fallbackWith("GL_OES_vertex_array_object", gl.glDeleteVertexArrays, "glDeleteVertexArraysOES");
    fallbackWith("GL_OES_vertex_array_object", gl.glGenVertexArrays, "glGenVertexArraysOES");
    // The second extension is consulted only when the first is absent.
    auto fallbackEither = [this](auto& slot, const char* extension, const char* name, const char* otherExtension,
                                 const char* otherName) {
        if (slot != nullptr)
            return;
        if (HasExtension(extension))
            Fallback(slot, name);
        else if (HasExtension(otherExtension))
            Fallback(slot, otherName);
    };
    fallbackWith("GL_EXT_disjoint_timer_query", gl.glGenQueries, "glGenQueriesEXT");
    fallbackEither(gl.glDrawBuffers, "GL_EXT_draw_buffers", "glDrawBuffersEXT", "GL_NV_draw_buffers",
                   "glDrawBuffersNV");
    fallbackWith("GL_NV_read_buffer", gl.glReadBuffer, "glReadBufferNV");
    fallbackWith("GL_NV_framebuffer_blit", gl.glBlitFramebuffer, "glBlitFramebufferNV");
    // Discarding takes the same arguments as invalidating here.
    fallbackWith("GL_EXT_discard_framebuffer", gl.glInvalidateFramebuffer, "glDiscardFramebufferEXT");
    fallbackWith("GL_EXT_map_buffer_range", gl.glMapBufferRange, "glMapBufferRangeEXT");
    fallbackWith("GL_EXT_map_buffer_range", gl.glFlushMappedBufferRange, "glFlushMappedBufferRangeEXT");
    fallbackWith("GL_EXT_map_buffer_range", gl.glUnmapBuffer, "glUnmapBufferOES");
    fallbackWith("GL_EXT_map_buffer_range", gl.glUnmapBuffer, "glUnmapBufferEXT");
    fallbackWith("GL_OES_map_buffer", gl.glMapBuffer, "glMapBufferOES");
    fallbackWith("GL_OES_map_buffer", gl.glUnmapBuffer, "glUnmapBufferOES");
    fallbackWith("GL_OES_get_program_binary", gl.glGetProgramBinary, "glGetProgramBinaryOES");
    fallbackWith("GL_OES_get_program_binary", gl.glProgramBinary, "glProgramBinaryOES");
    if (gl.glDrawElementsBaseVertex == nullptr || gl.glDrawElementsInstancedBaseVertex == nullptr)
    {
        if (HasExtension("GL_OES_draw_elements_base_vertex"))
        {
            Fallback(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexOES");
            Fallback(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexOES");
        }
        else if (HasExtension("GL_EXT_draw_elements_base_vertex"))
        {
            Fallback(gl.glDrawElementsBaseVertex, "glDrawElementsBaseVertexEXT");
            Fallback(gl.glDrawElementsInstancedBaseVertex, "glDrawElementsInstancedBaseVertexEXT");
        }
    }
    fallbackEither(gl.glTexPageCommitment, "GL_ARB_sparse_texture", "glTexPageCommitmentARB", "GL_EXT_sparse_texture",
                   "glTexPageCommitmentEXT");
    fallbackWith("GL_EXT_texture_storage", gl.glTexStorage2D, "glTexStorage2DEXT");
    fallbackWith("GL_EXT_texture_storage", gl.glTexStorage3D, "glTexStorage3DEXT");
    fallbackEither(gl.glBlendBarrier, "GL_KHR_blend_equation_advanced", "glBlendBarrierKHR",
                   "GL_NV_blend_equation_advanced", "glBlendBarrierNV");
}

bool GLWrapperGLES::HasExtension(const char* name) const
{
    if (HasCommandLineArgument("no-extensions"))
        return false;
    if (GetGraphicsCaps().gles.apiLevel == 1)
    {
        if (gl.glGetString == nullptr)
            return false;
        const char* extensions = reinterpret_cast<const char*>(gl.glGetString(GL_EXTENSIONS));
        // Whole names only: a name may first appear as the beginning of a longer one.
        return extensions != nullptr && GLWrapperDetail::ContainsToken(extensions, name);
    }
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return false;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (extension != nullptr && std::strcmp(extension, name) == 0)
            return true;
    }
    return false;
}

std::string GLWrapperGLES::GetExtensionsString() const
{
    if (GetGraphicsCaps().gles.apiLevel == 1)
        return GetString(3);
    std::string text;
    if (gl.glGetIntegerv == nullptr || gl.glGetStringi == nullptr)
        return text;
    GLint count = 0;
    gl.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        const char* extension = reinterpret_cast<const char*>(gl.glGetStringi(GL_EXTENSIONS, GLuint(i)));
        text += ' ';
        text += extension != nullptr ? extension : "";
    }
    return text;
}

std::string GLWrapperGLES::GetString(int index) const
{
    if (gl.glGetString == nullptr)
        return std::string();
    const char* text = reinterpret_cast<const char*>(gl.glGetString(GLenum(GL_VENDOR + index)));
    return text != nullptr ? std::string(text) : std::string();
}

void GLWrapperGLES::Submit(int mode)
{
    if (mode == 0)
        gl.glFlush();
    else if (mode == 1)
        gl.glFinish();
}

int GLWrapperGLES::ObjectLabel(int kind, GLuint object, GLsizei length, const char* label)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (!gles.hasDebugLabels)
        return 0;
    const GLenum glKind = m_Translate->ObjectLabelKind(kind);
    if (gles.debugOutputKHR)
        gl.glObjectLabel(glKind, object, length == 0 ? -1 : length, label);
    else
        gl.glLabelObjectEXT(glKind, object, length, label);
    return 1;
}

void GLWrapperGLES::GetObjectLabel(int kind, GLuint object, GLsizei bufferSize, GLsizei* length, char* label)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (!gles.hasDebugLabels)
        return;
    const GLenum glKind = m_Translate->ObjectLabelKind(kind);
    if (gles.debugOutputKHR)
        gl.glGetObjectLabel(glKind, object, bufferSize, length, label);
    else
        gl.glGetObjectLabelEXT(glKind, object, bufferSize, length, label);
}
