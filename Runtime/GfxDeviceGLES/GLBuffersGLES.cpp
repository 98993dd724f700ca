// Buffer objects of GLWrapperGLES: creation and updates through the buffer-update target, copies,
// clears and deletion that leaves no cached binding behind.
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/GLWrapperGLES.h"

#include <algorithm>
#include <cstring>

namespace GLBuffersDetail
{
// Drivers that want every buffer on its own target (Mali) keep natural targets; the others
// create and update every buffer through one target, so that no draw binding is disturbed.
int UpdateTarget(int target)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.isMali)
        return target;
    // Only the value 2 selects the copy-write target; any other value means the array target.
    return gles.bufferUpdateTarget == 2 ? int(kGLBufferCopyWrite) : int(kGLBufferArray);
}

const UInt32 kZeroWord = 0;
} // namespace GLBuffersDetail

// Takes a kGLBuffer index and returns the GL enum of the target really bound, which can differ
// from the one asked for. Callers must pass that returned enum to the GL call that follows.
GLenum GLWrapperGLES::BindBuffer(GLuint buffer, int target)
{
    target = GLBuffersDetail::UpdateTarget(target);
    // The element array binding belongs to the bound vertex array object, so it has its own bind
    // method. UpdateTarget lets this index through only on Mali.
    if (target == kGLBufferElementArray)
        BindElementArrayBuffer(buffer);
    else
        BindBufferTarget(target, buffer);
    return m_Translate->BufferTarget(target);
}

void GLWrapperGLES::UnbindBuffer(int target)
{
    target = GLBuffersDetail::UpdateTarget(target);
    // Cache and GL are cleared together, whichever buffer was bound, so that they keep agreeing.
    m_Buffers[target] = 0;
    gl.glBindBuffer(m_Translate->BufferTarget(target), 0);
}

// Null data allocates storage with undefined contents. The new buffer stays bound to the update
// target on return.
GLuint GLWrapperGLES::CreateBuffer(int target, size_t size, const void* data, GLenum hint)
{
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    const GLenum glTarget = BindBuffer(buffer, target);
    gl.glBufferData(glTarget, GLsizeiptr(size), data, hint);
    return buffer;
}

// Replaces the whole storage, so the size may change; BufferSubData has to stay within the size
// set here.
void GLWrapperGLES::BufferData(GLuint buffer, int target, size_t size, const void* data, GLenum hint)
{
    gl.glBufferData(BindBuffer(buffer, target), GLsizeiptr(size), data, hint);
}

void GLWrapperGLES::BufferSubData(GLuint buffer, int target, size_t offset, size_t size, const void* data)
{
    gl.glBufferSubData(BindBuffer(buffer, target), GLintptr(offset), GLsizeiptr(size), data);
}

// The pointer is valid until UnmapBuffer. Flush and unmap bind the buffer again by name, so other
// buffers may be bound in between.
void* GLWrapperGLES::MapBufferRange(GLuint buffer, int target, size_t offset, size_t length, GLbitfield access)
{
    return gl.glMapBufferRange(BindBuffer(buffer, target), GLintptr(offset), GLsizeiptr(length), access);
}

void GLWrapperGLES::UnmapBuffer(GLuint buffer, int target)
{
    gl.glUnmapBuffer(BindBuffer(buffer, target));
}

// The offset counts from the start of the mapped range, not of the buffer: with a range mapped at
// 256, offset 16 flushes from byte 272.
void GLWrapperGLES::FlushMappedBufferRange(GLuint buffer, int target, size_t offset, size_t length)
{
    gl.glFlushMappedBufferRange(BindBuffer(buffer, target), GLintptr(offset), GLsizeiptr(length));
}

void GLWrapperGLES::CopyBufferSubData(GLuint source, GLuint destination, size_t readOffset, size_t writeOffset,
                                      size_t size)
{
    // Source and destination need two different targets at once, so this bypasses UpdateTarget,
    // which could fold both into one.
    BindBufferTarget(kGLBufferCopyWrite, destination);
    BindBufferTarget(kGLBufferCopyRead, source);
    gl.glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, GLintptr(readOffset), GLintptr(writeOffset),
                           GLsizeiptr(size));
}

void GLWrapperGLES::ClearBufferData(GLuint buffer, int target)
{
    gl.glClearBufferData(BindBuffer(buffer, target), GL_R32UI, GL_RED, GL_UNSIGNED_INT, &GLBuffersDetail::kZeroWord);
}

void GLWrapperGLES::ClearBufferSubData(GLuint buffer, int target, size_t offset, size_t size)
{
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (gles.hasClearBufferObject)
    {
        // GL repeats the single zero word over the range. With the R32UI format, offset and size
        // must be multiples of 4.
        gl.glClearBufferSubData(BindBuffer(buffer, target), GL_R32UI, GLintptr(offset), GLsizeiptr(size), GL_RED,
                                GL_UNSIGNED_INT, &GLBuffersDetail::kZeroWord);
    }
    else if (gles.hasMapBufferRange)
    {
        void* words = MapBufferRange(buffer, target, offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        if (words != nullptr)
            std::memset(words, 0, size / 4 * 4);
        UnmapBuffer(buffer, target);
    }
}

void GLWrapperGLES::DeleteBuffer(GLuint& buffer)
{
    // A deleted variable holds kGLUnsetName, so deleting through it twice does nothing the second
    // time.
    if (buffer == 0 || buffer == kGLUnsetName)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& gles = caps.gles;
    // GL may hand a deleted name out again, and a cache entry left behind would then claim that
    // the new buffer is already bound.
    auto unbind = [this, buffer](int target) {
        if (m_Buffers[target] != buffer)
            return;
        m_Buffers[target] = 0;
        gl.glBindBuffer(m_Translate->BufferTarget(target), 0);
    };
    unbind(kGLBufferArray);
    // Tested before unbind, which zeroes the entry. The vertex input is marked dirty because its
    // index buffer binding has gone.
    if (m_Buffers[kGLBufferElementArray] == buffer)
    {
        unbind(kGLBufferElementArray);
        if (m_VertexInputDirty != nullptr)
            *m_VertexInputDirty = true;
    }
    // The optional targets are visited only where the capability exists, since their enums are
    // errors elsewhere.
    if (gles.hasQueryBufferObject)
        unbind(kGLBufferQuery);
    if (gles.hasIndirectParameters)
        unbind(kGLBufferIndirectParameters);
    if (gles.hasCopyBuffer)
    {
        unbind(kGLBufferCopyRead);
        unbind(kGLBufferCopyWrite);
    }
    if (caps.hasComputeShaders)
        unbind(kGLBufferDispatchIndirect);
    if (gles.hasDrawIndirect)
        unbind(kGLBufferDrawIndirect);

    // Indexed points are cached one by one, and a buffer can sit on several: one bound at points 0
    // and 3 gets two calls here.
    auto unbindPoints = [this, buffer](int target, GLuint* cache, int count) {
        for (int point = 0; point < count; ++point)
        {
            if (cache[point] != buffer)
                continue;
            cache[point] = 0;
            gl.glBindBufferBase(m_Translate->BufferTarget(target), GLuint(point), 0);
        }
    };
    unbindPoints(kGLBufferUniform, m_UniformBuffers, kGLMaxUniformBufferPoints);
    unbindPoints(kGLBufferTransformFeedback, m_TransformFeedbackBuffers, kGLMaxTransformFeedbackPoints);
    unbindPoints(kGLBufferShaderStorage, m_StorageBuffers, kGLMaxStorageBufferPoints);
    unbindPoints(kGLBufferAtomicCounter, m_AtomicCounterBuffers, kGLMaxAtomicCounterPoints);

    // Comes last, because the steps above compare the caches with the name that is still held.
    gl.glDeleteBuffers(1, &buffer);
    buffer = kGLUnsetName;
}
