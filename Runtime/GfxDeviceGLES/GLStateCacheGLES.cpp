// The state cache of GLWrapperGLES: cached setters, draws, clears and the full state reset.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLContextTableGLES.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>

namespace GLStateCacheDetail
{
// The three matrix change bits of the device.
const UInt32 kAllMatrixChangeBits = 7;

// Levels 6 to 13 inclusive count as desktop GL; 5 and 14 do not.
bool IsDesktopLevel(int level)
{
    return level >= 6 && level <= 13;
}

// Covers levels 2 to 4. ResetState sets the unpack row length when this or IsDesktopLevel holds,
// so levels 1 and 5, which lie in neither range, go without that call. Plain OpenGL ES 2.0 does
// not accept GL_UNPACK_ROW_LENGTH.
bool IsES3Level(int level)
{
    return level >= 2 && level <= 4;
}
} // namespace GLStateCacheDetail

// Sends glEnable unless the cache is valid and the capability's bit is already set. While
// ResetState has the cache marked invalid the call goes out whatever the bit says, and the bit is
// still recorded for later comparisons.
void GLWrapperGLES::Enable(int capability)
{
    // The 1 is widened before the shift, because shifting a 32-bit value by 32 or more is
    // undefined. The index must lie in 0 to 63; index 3 gives the mask 8.
    const UInt64 bit = UInt64(1) << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) != 0)
        return;
    m_EnabledCaps |= bit;
    gl.glEnable(GLTranslateGLES::Capability(capability));
}

// The mirror of Enable. ResetState zeroes the mask, so a capability it does not touch reads as off
// afterwards and disabling it sends nothing.
void GLWrapperGLES::Disable(int capability)
{
    const UInt64 bit = UInt64(1) << capability;
    if (m_CacheValid && (m_EnabledCaps & bit) == 0)
        return;
    m_EnabledCaps &= ~bit;
    gl.glDisable(GLTranslateGLES::Capability(capability));
}

// Asks the driver, not the cache. The name must be one that yields a single integer, since GL
// writes into one GLint. A query that GL rejects leaves the initial 0 as the result.
GLint GLWrapperGLES::GetInteger(GLenum name) const
{
    GLint value = 0;
    gl.glGetIntegerv(name, &value);
    return value;
}

void GLWrapperGLES::UseProgram(GLuint program, bool hasTessellation)
{
    const bool same = m_CacheValid && m_Program == program;
    // Stored before the early return because the draws read it: the same program passed with
    // another flag changes the mode of the next draw without a GL call.
    m_ProgramHasTessellation = hasTessellation;
    if (same)
        return;
    m_Program = program;
    gl.glUseProgram(program);
}

void GLWrapperGLES::DrawArrays(int topology, int first, int count, int instances)
{
    // GL accepts only patches while a tessellation program is in use, so the topology argument is
    // ignored for such a program.
    const GLenum mode = m_ProgramHasTessellation ? GLenum(GL_PATCHES) : GLTranslateGLES::Topology(topology);
    // Counts of 0 and 1 take the plain draw. So does a higher count when instancing is not
    // supported: 5 instances are then drawn once.
    if (instances >= 2 && GetGraphicsCaps().hasInstancing)
        gl.glDrawArraysInstanced(mode, first, count, instances);
    else
        gl.glDrawArrays(mode, first, count);
}

void GLWrapperGLES::DrawElements(int topology, intptr_t indexOffset, int count, int baseVertex, int instances)
{
    const GLenum mode = m_ProgramHasTessellation ? GLenum(GL_PATCHES) : GLTranslateGLES::Topology(topology);
    // With an element array buffer bound, GL reads this pointer as a byte offset into that buffer.
    // The indices are 16 bits wide, so index number 100 starts at offset 200.
    const void* indices = reinterpret_cast<const void*>(indexOffset);
    const bool instanced = instances >= 2 && GetGraphicsCaps().hasInstancing;
    // A base vertex of 0 adds nothing to the indices, so it takes the plain entry points below
    // even where base-vertex draws exist.
    if (baseVertex != 0 && GetGraphicsCaps().gles.hasDrawBaseVertex)
    {
        if (instanced)
            gl.glDrawElementsInstancedBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, instances, baseVertex);
        else
            gl.glDrawElementsBaseVertex(mode, count, GL_UNSIGNED_SHORT, indices, baseVertex);
        return;
    }
    // Without base-vertex draws the base vertex is not applied.
    if (instanced)
        gl.glDrawElementsInstanced(mode, count, GL_UNSIGNED_SHORT, indices, instances);
    else
        gl.glDrawElements(mode, count, GL_UNSIGNED_SHORT, indices);
}

// Records the vertices of one draw into the bound transform feedback buffers, so
// BindTransformFeedbackBuffer and UseProgram have to come first. GL refuses a program change
// between begin and end, and begin takes only points, lines or triangles as its mode.
void GLWrapperGLES::DrawCapture(int topology, int count)
{
    gl.glBeginTransformFeedback(GLTranslateGLES::Topology(topology));
    DrawArrays(topology, 0, count, 1);
    gl.glEndTransformFeedback();
}

// The vertex and instance counts come from the buffer bound through BindDrawIndirectBuffer. The
// offset is in bytes into that buffer and GL requires a multiple of 4.
void GLWrapperGLES::DrawArraysIndirect(int topology, intptr_t offset)
{
    gl.glDrawArraysIndirect(GLTranslateGLES::Topology(topology), reinterpret_cast<const void*>(offset));
}

// Sends the clear values of the requested bits and then one glClear. The values are not cached, so
// they go out on each call. GL applies the write masks and the scissor to clears: after ResetState
// depth writes are off, and a depth clear changes nothing until they are turned on.
void GLWrapperGLES::Clear(GLbitfield bits, const ColorRGBA& color, float depth, int stencil)
{
    if (bits == 0)
        return;
    if (bits & GL_COLOR_BUFFER_BIT)
        gl.glClearColor(color.r, color.g, color.b, color.a);
    if (bits & GL_DEPTH_BUFFER_BIT)
    {
        // OpenGL ES has just the float form of this call, while older desktop GL has just the
        // double form.
        if (GetGraphicsCaps().gles.hasClearDepthf)
            gl.glClearDepthf(depth);
        else
            gl.glClearDepth(depth);
    }
    if (bits & GL_STENCIL_BUFFER_BIT)
        gl.glClearStencil(stencil);
    gl.glClear(bits);
}

// Keeps one remembered buffer per generic target, and m_Translate supplies the GL enum. The target
// indexes m_Buffers without a range check.
void GLWrapperGLES::BindBufferTarget(int genericTarget, GLuint buffer)
{
    if (m_CacheValid && m_Buffers[genericTarget] == buffer)
        return;
    m_Buffers[genericTarget] = buffer;
    gl.glBindBuffer(m_Translate->BufferTarget(genericTarget), buffer);
}

void GLWrapperGLES::BindElementArrayBuffer(GLuint buffer)
{
    // The comparison is made here as well as in BindBufferTarget so that a redundant bind returns
    // before the matrix bits are marked.
    if (m_CacheValid && m_Buffers[kGLBufferElementArray] == buffer)
        return;
    BindBufferTarget(kGLBufferElementArray, buffer);
    // The bits belong to the device and are reached through a pointer that may be null, in which
    // case the bind is not reported. ResetState binds through BindBufferTarget and so marks
    // nothing.
    if (m_MatrixChangeBits != nullptr)
        *m_MatrixChangeBits |= GLStateCacheDetail::kAllMatrixChangeBits;
}

void GLWrapperGLES::BindDrawIndirectBuffer(GLuint buffer)
{
    BindBufferTarget(kGLBufferDrawIndirect, buffer);
}

// Shared by the four indexed setters. The cache array must be the one that belongs to the target,
// because its slot is the sole thing compared. The point is not range checked, and
// glBindBufferBase binds the whole buffer.
void GLWrapperGLES::BindIndexedBuffer(int target, GLuint* cache, int point, GLuint buffer)
{
    if (m_CacheValid && cache[point] == buffer)
        return;
    cache[point] = buffer;
    gl.glBindBufferBase(m_Translate->BufferTarget(target), GLuint(point), buffer);
}

void GLWrapperGLES::BindUniformBuffer(int point, GLuint buffer)
{
    BindIndexedBuffer(kGLBufferUniform, m_UniformBuffers, point, buffer);
}

void GLWrapperGLES::BindTransformFeedbackBuffer(int point, GLuint buffer)
{
    BindIndexedBuffer(kGLBufferTransformFeedback, m_TransformFeedbackBuffers, point, buffer);
}

void GLWrapperGLES::BindStorageBuffer(int point, GLuint buffer)
{
    BindIndexedBuffer(kGLBufferShaderStorage, m_StorageBuffers, point, buffer);
}

void GLWrapperGLES::BindAtomicCounterBuffer(int point, GLuint buffer)
{
    BindIndexedBuffer(kGLBufferAtomicCounter, m_AtomicCounterBuffers, point, buffer);
}

GLuint GLWrapperGLES::CreateVertexArray()
{
    GLuint vertexArray = 0;
    gl.glGenVertexArrays(1, &vertexArray);
    return vertexArray;
}

// Clears the caller's name, so it cannot be used again by mistake. Deleting 0 is silently ignored
// by GL.
void GLWrapperGLES::DeleteVertexArray(GLuint& vertexArray)
{
    gl.glDeleteVertexArrays(1, &vertexArray);
    // GL falls back to vertex array 0 when the bound one is deleted.
    if (m_VertexArray == vertexArray)
        m_VertexArray = 0;
    vertexArray = 0;
}

void GLWrapperGLES::BindVertexArray(GLuint vertexArray)
{
    if (m_CacheValid && m_VertexArray == vertexArray)
        return;
    m_VertexArray = vertexArray;
    gl.glBindVertexArray(vertexArray);
}

// GL answers false for 0 and also for a name from CreateVertexArray that has not been bound yet,
// since the object comes into being at its first bind.
bool GLWrapperGLES::IsVertexArray(GLuint vertexArray)
{
    return gl.glIsVertexArray(vertexArray) == GL_TRUE;
}

void GLWrapperGLES::EnableVertexAttribArray(int index)
{
    // One bit per attribute in a 32-bit mask, so the index must lie in 0 to 31.
    const UInt32 bit = UInt32(1) << index;
    if (m_CacheValid && (m_EnabledAttribs & bit) != 0)
        return;
    m_EnabledAttribs |= bit;
    gl.glEnableVertexAttribArray(GLuint(index));
}

// Enables the attribute, then sends its layout if the packed record differs from the remembered
// one. The enable comes before the comparison because a disabled attribute keeps its record:
// enabling it again with the same layout costs one call.
void GLWrapperGLES::SetVertexAttrib(int index, GLuint buffer, int kind, int components, int type, int stride,
                                    intptr_t offset)
{
    EnableVertexAttribArray(index);
    // The last field packs three values: kind in bits 0 and 1, components minus one in bits 2 and
    // 3, type from bit 4. Kind 1 with 4 components and type 2 gives 1 + 12 + 32 = 45.
    const VertexAttribRecordGLES record = {UInt32(offset), UInt32(stride), buffer,
                                           UInt32(kind & 3) | (UInt32((components - 1) & 3) << 2) |
                                               (UInt32(type & 7) << 4)};
    if (m_CacheValid && m_Attribs[index] == record)
        return;
    m_Attribs[index] = record;
    // Has to come before the pointer call, because GL stores the buffer bound to GL_ARRAY_BUFFER
    // at that moment as the attribute's source.
    BindBufferTarget(kGLBufferArray, buffer);
    const GLenum glType = m_Translate->VertexComponentType(type);
    const void* pointer = reinterpret_cast<const void*>(offset);
    if (kind == kGLAttribInteger)
        gl.glVertexAttribIPointer(GLuint(index), components, glType, stride, pointer);
    else if (kind == kGLAttribFloat || kind == kGLAttribNormalized)
        gl.glVertexAttribPointer(GLuint(index), components, glType, kind == kGLAttribNormalized ? GL_TRUE : GL_FALSE,
                                 stride, pointer);
}

void GLWrapperGLES::DisableVertexAttrib(int index)
{
    const UInt32 bit = UInt32(1) << index;
    if (m_CacheValid && (m_EnabledAttribs & bit) == 0)
        return;
    m_EnabledAttribs &= ~bit;
    gl.glDisableVertexAttribArray(GLuint(index));
}

void GLWrapperGLES::SetPatchVertices(int count)
{
    if (m_CacheValid && m_PatchVertices == count)
        return;
    m_PatchVertices = count;
    gl.glPatchParameteri(GL_PATCH_VERTICES, count);
}

// Objects are compared by address, not by content. The state must therefore stay alive while it is
// the current one, and editing it in place would go unnoticed. Passing another reference with the
// same object sends the whole set again.
void GLWrapperGLES::SetStencilState(const DeviceStencilStateGLES* state, int reference)
{
    // Compared even while the cache is not valid: the reset forgets the last object instead.
    if (state == m_StencilState && reference == m_StencilRef)
        return;
    m_StencilState = state;
    m_StencilRef = reference;
    const GfxStencilState& source = state->sourceState;
    // Going through Enable and Disable keeps the capability mask right and saves the call when the
    // test is already in the wanted state.
    if (source.stencilEnable)
        Enable(kGLCapStencilTest);
    else
        Disable(kGLCapStencilTest);
    // Every level of this system has two-sided stencil.
    gl.glStencilFuncSeparate(GL_FRONT, state->frontFunction, reference, source.readMask);
    gl.glStencilOpSeparate(GL_FRONT, state->frontFail, state->frontDepthFail, state->frontPass);
    gl.glStencilFuncSeparate(GL_BACK, state->backFunction, reference, source.readMask);
    gl.glStencilOpSeparate(GL_BACK, state->backFail, state->backDepthFail, state->backPass);
    // Sets the write mask of both faces at once.
    gl.glStencilMask(source.writeMask);
}

void GLWrapperGLES::SetPolygonMode(bool wireframe)
{
    // OpenGL ES has no glPolygonMode. The request is dropped before m_Wireframe is touched.
    if (!GetGraphicsCaps().gles.isDesktopGL)
        return;
    if (m_CacheValid && m_Wireframe == wireframe)
        return;
    m_Wireframe = wireframe;
    if (wireframe)
    {
        // GL uses a separate enable for the depth offset of polygons drawn as lines, so it is
        // switched together with the mode.
        Enable(kGLCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    }
    else
    {
        Disable(kGLCapPolygonOffsetLine);
        gl.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    }
}

void GLWrapperGLES::SetCullMode(int mode)
{
    if (m_CacheValid && m_CullMode == mode)
        return;
    m_CullMode = mode;
    // Mode 0 turns culling off, 1 culls front faces and 2 back faces. Switching off leaves GL's
    // face choice alone, yet going from 0 back to 2 sends glCullFace again, since just the last
    // mode is remembered.
    if (mode == 0)
    {
        Disable(kGLCapCullFace);
    }
    else if (mode == 1 || mode == 2)
    {
        gl.glCullFace(mode == 1 ? GL_FRONT : GL_BACK);
        Enable(kGLCapCullFace);
    }
}

// Brings GL and the cache to the same known defaults. With the cache marked invalid, the setters
// send their calls whatever was remembered, and optional state is touched only where the
// capabilities report it. The context table may be null; framebuffer 0 and vertex array 0 are then
// used.
void GLWrapperGLES::ResetState(GLContextTableGLES* contexts)
{
    using namespace GLStateCacheDetail;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = caps.gles;
    const int level = gles.apiLevel;

    RecordCurrentContext();
    // Must come before the setters below. With a valid cache they would skip values that merely
    // look unchanged, although GL may have been altered directly.
    m_CacheValid = false;
    m_EnabledCaps = 0;

    Disable(kGLCapDepthTest);
    Disable(kGLCapBlend);
    Disable(kGLCapStencilTest);
    Disable(kGLCapPolygonOffsetFill);
    Disable(kGLCapScissorTest);
    if (gles.hasSRGBWriteControl)
        Disable(kGLCapFramebufferSRGB);
    Enable(kGLCapDither);
    if (gles.isDesktopGL && gles.maxSamples > 1)
        Enable(kGLCapMultisample);
    if (gles.isDesktopGL)
        Enable(kGLCapTextureCubeMapSeamless);

    // A draw that enables the depth test without choosing a function would pass no fragment.
    gl.glDepthFunc(GL_NEVER);
    gl.glDepthMask(GL_FALSE);
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
    gl.glBlendEquationSeparate(GL_FUNC_ADD, GL_FUNC_ADD);

    for (GLenum face : {GLenum(GL_FRONT), GLenum(GL_BACK)})
    {
        gl.glStencilFuncSeparate(face, GL_ALWAYS, 0, 255);
        gl.glStencilOpSeparate(face, GL_KEEP, GL_KEEP, GL_KEEP);
    }
    gl.glStencilMask(255);
    m_StencilState = nullptr;
    m_StencilRef = 0;

    SetCullMode(2);
    gl.glFrontFace(GL_CW);
    if (gles.isDesktopGL)
        SetPolygonMode(false);

    // The driver may report more units than the cache has room for, so the smaller number bounds
    // the loops.
    const int unitCount = std::min<int>(caps.maxTextureUnits, kGLMaxTextureUnits);
    for (GLuint& sampler : m_Samplers)
        sampler = kGLUnsetName;
    if (gles.hasSamplerObjects)
    {
        for (int unit = 0; unit < unitCount; ++unit)
        {
            m_Samplers[unit] = 0;
            gl.glBindSampler(GLuint(unit), 0);
        }
    }

    // Targets that are not bound below keep this marker, so their first real bind is not mistaken
    // for a repeat.
    for (GLuint& buffer : m_Buffers)
        buffer = kGLUnsetName;
    BindBufferTarget(kGLBufferArray, 0);
    BindBufferTarget(kGLBufferElementArray, 0);
    if (gles.hasQueryBufferObject)
        BindBufferTarget(kGLBufferQuery, 0);
    if (gles.hasIndirectParameters)
        BindBufferTarget(kGLBufferIndirectParameters, 0);
    if (gles.hasDrawIndirect)
        BindBufferTarget(kGLBufferDrawIndirect, 0);
    if (gles.hasCopyBuffer)
    {
        BindBufferTarget(kGLBufferCopyRead, 0);
        BindBufferTarget(kGLBufferCopyWrite, 0);
    }

    if (gles.hasUniformBuffers)
    {
        for (int point = 0; point < std::min<int>(gles.maxUniformBufferBindings, kGLMaxUniformBufferPoints); ++point)
            BindIndexedBuffer(kGLBufferUniform, m_UniformBuffers, point, 0);
    }
    // No real count is -1, so the first SetPatchVertices after the reset is sent.
    m_PatchVertices = -1;
    if (caps.hasTransformFeedback)
    {
        for (int point = 0; point < std::min<int>(gles.maxTransformFeedbackBuffers, kGLMaxTransformFeedbackPoints);
             ++point)
            BindIndexedBuffer(kGLBufferTransformFeedback, m_TransformFeedbackBuffers, point, 0);
    }
    if (caps.hasComputeShaders)
    {
        for (int point = 0; point < std::min<int>(gles.maxShaderStorageBufferBindings, kGLMaxStorageBufferPoints);
             ++point)
            BindIndexedBuffer(kGLBufferShaderStorage, m_StorageBuffers, point, 0);
        for (int point = 0; point < std::min<int>(gles.maxAtomicCounterBufferBindings, kGLMaxAtomicCounterPoints);
             ++point)
            BindIndexedBuffer(kGLBufferAtomicCounter, m_AtomicCounterBuffers, point, 0);
        BindBufferTarget(kGLBufferDispatchIndirect, 0);
    }

    m_Program = kGLUnsetName;
    UseProgram(0, false);

    m_ActiveUnit = -1;
    // Counts down so that unit 0 is handled last and is the active one afterwards.
    for (int unit = unitCount - 1; unit >= 0; --unit)
    {
        m_Textures[unit] = 0;
        BindTextureOnUnit(unit, 0, 2);
    }

    if (IsDesktopLevel(level) || IsES3Level(level))
        gl.glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // An alignment of 1 means rows without padding: three RGB pixels of 8 bits per channel take 9
    // bytes, where GL's default of 4 would expect 12.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    m_Framebuffers[0] = kGLUnsetName;
    BindFramebuffer(0, contexts != nullptr ? contexts->DefaultFramebuffer() : 0);
    m_Framebuffers[1] = kGLUnsetName;
    BindFramebuffer(1, 0);

    // Without a context table the context's own vertex array 0 is the default.
    const GLuint vertexArray = contexts != nullptr ? contexts->DefaultVertexArray(*this) : 0;
    if (gles.useVertexArrayObjects)
    {
        m_VertexArray = kGLUnsetName;
        BindVertexArray(vertexArray);
    }

    // Attribute enables are part of the bound vertex array, so this has to follow the bind above.
    // The calls go straight to GL, and the mask is cleared in one step after the loop.
    for (int index = 0; index < std::min<int>(gles.maxVertexAttribs, kGLMaxVertexAttribs); ++index)
        gl.glDisableVertexAttribArray(GLuint(index));
    m_EnabledAttribs = 0;
    for (VertexAttribRecordGLES& record : m_Attribs)
        record = VertexAttribRecordGLES();

    // Set last: from here on the setters trust what has been recorded.
    m_CacheValid = true;
}
