// Compute programs, compute buffers and their counters, random-write targets and the barriers
// that order shader writes before later uses. Every resource carries the write generation of its
// last shader write or upload; a barrier kind remembers the generation at which it was last
// issued, so a barrier is sent only when a resource is newer than the last one of its kind.

#include "Runtime/Core/Kernel/Logging/FormatString.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDeviceGLES/TexturesGLES.h"

#include <cstring>
#include <string>

namespace
{
const int kMaxRandomWriteTargets = 8;
// The shared atomic counter buffer holds this many 4-byte counters, 1024 bytes in all. A counter's
// byte offset divided by 4 is its index in m_AtomicSlots, so offset 1020 maps to slot 255 and
// offset 1024 is refused.
const int kAtomicSlotCount = 256;
// Marks an output bind point as an image unit instead of a storage buffer binding.
// UpdateComputeResources tests the bit and strips it: 0x80000003 means image unit 3.
const UInt32 kImageBindingBit = 0x80000000U;

bool HasCompute()
{
    return GetGraphicsCaps().hasComputeShaders;
}
} // namespace

// Returns null for id 0 and for an id that is not in the map, so callers need one null test for
// both. Constant buffers live in a map of their own and are not found here.
ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return nullptr;
    const auto found = m_ComputeBuffers.find(buffer);
    return found != m_ComputeBuffers.end() ? found->second : nullptr;
}

// --- Programs -----------------------------------------------------------------------------------

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const UInt8* code, size_t codeSize)
{
    ComputeProgramHandle handle;
    if (!HasCompute() || code == nullptr || codeSize == 0)
        return handle;
    // The code arrives as a pointer and a length with no promise of a terminating zero, so it is
    // copied into a string before c_str() goes to the compiler.
    const std::string source(reinterpret_cast<const char*>(code), codeSize);
    GLuint shader = m_GL.CompileShader(kGLShaderStageCompute, source.c_str());
    if (shader == 0 || !m_GL.CheckShader(shader))
        return handle;
    GLuint program = m_GL.CreateComputeProgram(shader);
    m_GL.DeleteShader(shader);
    GLint linked = GL_FALSE;
    m_GL.gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_GL.DeleteProgram(program);
        return handle;
    }
    // The record is made only after the link succeeded, so a handle that comes back valid has a
    // linked program behind it. The earlier exits return the handle with no record set.
    ComputeProgramGLES* record = new ComputeProgramGLES();
    record->program = program;
    m_State.BindProgram(program, false, 0);
    // The parameters found here are what SetComputeUniform later searches by name id.
    ReflectGLSLUniforms(m_GL, program, record->parameters, nullptr);
    handle.object = record;
    return handle;
}

// Clears the caller's handle through the reference, so destroying the same handle twice does
// nothing the second time. Copies of the handle are not cleared and must not be used afterwards,
// since the record they point to is deleted.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (!program.IsValid())
        return;
    ComputeProgramGLES* record = static_cast<ComputeProgramGLES*>(program.object);
    m_GL.DeleteProgram(record->program);
    delete record;
    program.object = nullptr;
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z)
{
    if (!program.IsValid())
        return;
    m_State.BindProgram(static_cast<ComputeProgramGLES*>(program.object)->program, false, 0);
    // Binding the resources only queued their barriers. The mask is set to the dispatch set before
    // the flush, and the flush comes before glDispatchCompute, so that earlier shader writes are
    // ordered ahead of what this dispatch reads.
    m_BarrierIssueMask = kBarrierDispatchSet;
    FlushPendingBarriers();
    m_GL.gl.glDispatchCompute(GLuint(x), GLuint(y), GLuint(z));
}

// --- Uniforms -----------------------------------------------------------------------------------

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle program, int nameID, const void* data, size_t size)
{
    // Finds the parameter by name id in the reflected list, converts it and hands it to
    // SetComputeUniformParam. A name the program does not have is ignored without a message.
    if (!program.IsValid())
        return;
    const ComputeProgramGLES* record = static_cast<const ComputeProgramGLES*>(program.object);
    for (const ValueParameter& value : record->parameters.GetValueParams())
    {
        if (value.nameID != nameID)
            continue;
        // The reflection keeps a vector's components as columns of one row; the setters take them as
        // rows of one column.
        const bool matrix = value.isMatrix != 0 || value.rows > 1;
        // A float3 is reflected as 1 row by 3 columns and is passed on as 3 rows by 1 column,
        // which selects the vec3 setter. A 4x4 matrix keeps its 4 rows and 4 columns.
        const ComputeUniformParamGLES parameter = {value.dataType, value.index, value.arraySize,
                                                   matrix ? int(value.rows) : int(value.columns),
                                                   matrix ? int(value.columns) : 1};
        SetComputeUniformParam(program, parameter, size, data);
        return;
    }
}

// Checks the data size against the parameter's shape, then picks the GL setter by type, columns
// and rows. The glProgramUniform calls name their program, so it need not be the bound one and the
// cached program binding stays as it was.
void GfxDeviceGLES::SetComputeUniformParam(ComputeProgramHandle program, const ComputeUniformParamGLES& p, size_t size,
                                           const void* data)
{
    if (!program.IsValid() || data == nullptr)
        return;
    // Sizes are compared in 4-byte elements. A float3 array of 2 expects 1 * 3 * 2 = 6: 24 bytes
    // fit exactly, 32 bytes give 8 and set the first 6 with a warning, and 16 bytes give 4 and set
    // nothing, because GL would read past the end of the data.
    const int expected = p.columns * p.rows * p.arraySize;
    const int given = int(size / 4);
    if (given > expected)
        WarningString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas only %i were "
                                   "expected. The excess data is being discarded.",
                                   given, expected));
    else if (given < expected)
    {
        ErrorString(FormatString("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. "
                                 "Could not set uniform.",
                                 given, expected));
        return;
    }
    const GLuint glProgram = static_cast<const ComputeProgramGLES*>(program.object)->program;
    const GLint location = p.location;
    const GLsizei count = GLsizei(p.arraySize);
    GLEntryPointsGLES& gl = m_GL.gl;
    // Type 0 is float and type 1 is signed int; any other value falls through to the unsigned
    // setters at the end.
    if (p.type == 0)
    {
        const GLfloat* f = static_cast<const GLfloat*>(data);
        if (p.columns == 1)
        {
            switch (p.rows)
            {
                case 1: gl.glProgramUniform1fv(glProgram, location, count, f); break;
                case 2: gl.glProgramUniform2fv(glProgram, location, count, f); break;
                case 3: gl.glProgramUniform3fv(glProgram, location, count, f); break;
                case 4: gl.glProgramUniform4fv(glProgram, location, count, f); break;
                default: break;
            }
            return;
        }
        typedef void(GL_APIENTRY * MatrixSetter)(GLuint, GLint, GLsizei, GLboolean, const GLfloat*);
        // Indexed by columns - 2, then rows - 2, following GL's naming of columns before rows: 3
        // columns by 4 rows is setters[1][2], the 3x4 setter. The pointers come from the device's
        // entry points, so the table is filled on each call.
        MatrixSetter setters[3][3] = {
            {gl.glProgramUniformMatrix2fv, gl.glProgramUniformMatrix2x3fv, gl.glProgramUniformMatrix2x4fv},
            {gl.glProgramUniformMatrix3x2fv, gl.glProgramUniformMatrix3fv, gl.glProgramUniformMatrix3x4fv},
            {gl.glProgramUniformMatrix4x2fv, gl.glProgramUniformMatrix4x3fv, gl.glProgramUniformMatrix4fv},
        };
        // Keeps both indices inside the table. A shape outside 2 to 4 sets nothing.
        if (p.columns >= 2 && p.columns <= 4 && p.rows >= 2 && p.rows <= 4)
            setters[p.columns - 2][p.rows - 2](glProgram, location, count, GL_FALSE, f);
        return;
    }
    if (p.type == 1)
    {
        const GLint* v = static_cast<const GLint*>(data);
        switch (p.rows)
        {
            case 1: gl.glProgramUniform1iv(glProgram, location, count, v); break;
            case 2: gl.glProgramUniform2iv(glProgram, location, count, v); break;
            case 3: gl.glProgramUniform3iv(glProgram, location, count, v); break;
            case 4: gl.glProgramUniform4iv(glProgram, location, count, v); break;
            default: break;
        }
        return;
    }
    const GLuint* u = static_cast<const GLuint*>(data);
    switch (p.rows)
    {
        case 1: gl.glProgramUniform1uiv(glProgram, location, count, u); break;
        case 2: gl.glProgramUniform2uiv(glProgram, location, count, u); break;
        case 3: gl.glProgramUniform3uiv(glProgram, location, count, u); break;
        case 4: gl.glProgramUniform4uiv(glProgram, location, count, u); break;
        default: break;
    }
}

// --- Constant buffers ---------------------------------------------------------------------------

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const UInt32* sizes, ComputeBufferID* outBuffers)
{
    for (int i = 0; i < count; ++i)
    {
        // The output is zeroed before the capability test, so without compute support the caller
        // gets ids of 0, which the destroy and update methods skip.
        outBuffers[i] = 0;
        if (!HasCompute())
            continue;
        const ComputeBufferID id = CreateComputeBufferID();
        m_ComputeConstantBuffers[id] = DataBufferPoolGLES::Get().Acquire(sizes[i], kDataBufferUniform, false);
        outBuffers[i] = id;
    }
}

// Ids that are 0 or not in the map are skipped, so an id listed twice is released once.
void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, const ComputeBufferID* buffers)
{
    for (int i = 0; i < count; ++i)
    {
        const auto found = buffers[i] != 0 ? m_ComputeConstantBuffers.find(buffers[i]) : m_ComputeConstantBuffers.end();
        if (found == m_ComputeConstantBuffers.end())
            continue;
        found->second->Release();
        m_ComputeConstantBuffers.erase(found);
        // The caller's entry is set to 0 through the const pointer, so the array must be writable
        // memory. A second call with the same array then finds nothing to release.
        const_cast<ComputeBufferID*>(buffers)[i] = 0;
    }
}

// Uploads the buffers whose bit is set in dirtyMask and binds those with a bind point of 0 or
// more. With a mask of 5, buffers 0 and 2 receive new data, while buffer 1 is bound with the
// contents it already had.
void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeBufferID* buffers, UInt32 dirtyMask,
                                                 size_t dataSize, const UInt8* data, const UInt32* sizes,
                                                 const UInt32* offsets, const int* bindPoints)
{
    (void)dataSize;
    for (int i = 0; i < count; ++i)
    {
        if (bindPoints[i] < 0)
            continue;
        const auto found = m_ComputeConstantBuffers.find(buffers[i]);
        if (found == m_ComputeConstantBuffers.end())
            continue;
        // The mask has 32 bits, and shifting a 32-bit value by 32 or more is undefined, so the
        // index is tested before the shift.
        if (i < 32 && (dirtyMask & (1U << i)) != 0)
        {
            // A buffer still in use is exchanged for another one from the pool instead of being
            // overwritten, so work already submitted keeps the contents it was given.
            if (found->second->IsInUse())
            {
                found->second->Release();
                found->second = DataBufferPoolGLES::Get().Acquire(sizes[i], kDataBufferUniform, false);
            }
            found->second->Upload(0, sizes[i], data + offsets[i]);
        }
        // The GL buffer is asked for after the upload step, because the exchange above may have
        // replaced the object behind this id.
        m_GL.BindUniformBuffer(bindPoints[i], found->second->GetBuffer());
    }
}

// --- Compute buffers ----------------------------------------------------------------------------

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, UInt32 flags)
{
    // An id that already exists keeps its buffer; creating it again changes nothing.
    if (!HasCompute() || buffer == 0 || m_ComputeBuffers.count(buffer) != 0)
        return;
    ComputeBufferGLES* record = new ComputeBufferGLES();
    record->data = DataBufferPoolGLES::Get().Acquire(count * stride, kDataBufferCompute, true);
    record->count = count;
    record->stride = stride;
    record->flags = flags;
    // Append and counter buffers get a 4-byte home for their count. The count stays there while
    // the buffer holds no slot in the shared atomic counter buffer; BindComputeBuffer moves it in
    // and out.
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
        record->counter = DataBufferPoolGLES::Get().Acquire(4, kDataBufferCompute, true);
    m_ComputeBuffers[buffer] = record;
}

// Removes the places that still refer to the buffer before the record is deleted: its atomic slot,
// which holds a raw pointer, and any random-write target, which holds the id.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID buffer)
{
    const auto found = m_ComputeBuffers.find(buffer);
    if (found == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES* record = found->second;
    record->data->Release();
    if (record->counter != nullptr)
        record->counter->Release();
    // The slot is cleared only if it still points to this record, so that a counter belonging to
    // another buffer is not dropped.
    if (record->slot >= 0 && m_AtomicSlots[record->slot] == record)
        m_AtomicSlots[record->slot] = nullptr;
    for (int i = 0; i < kMaxRandomWriteTargets; ++i)
    {
        if (m_RandomWriteBuffers[i] == buffer)
            m_RandomWriteBuffers[i] = 0;
    }
    delete record;
    m_ComputeBuffers.erase(found);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(buffer);
    if (record == nullptr || data == nullptr)
        return;
    // Replacing the data buffer avoids writing over contents that are still in use, and also
    // covers data larger than the present buffer.
    if (record->data->IsInUse() || record->data->GetSize() < size)
    {
        record->data->Release();
        record->data = DataBufferPoolGLES::Get().Acquire(size, kDataBufferCompute, false);
    }
    else
    {
        // A buffer that is kept may have pending shader writes, which must be ordered before the
        // upload or they could land on top of the new data. A buffer fresh from the pool takes the
        // other branch and needs no such barrier.
        IssueBarrierNow(record->writeGeneration, kBarrierBufferUpdate);
    }
    record->data->Upload(0, size, data);
    record->writeGeneration = m_WriteGeneration;
    AddPendingBarrier(record->writeGeneration, kBarrierBufferUpdate);
}

// Copies the buffer's contents back to the CPU. If the mapping fails, the destination is left
// untouched.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(buffer);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // A request larger than the buffer is cut to the buffer's size, and the rest of the
    // destination is not written.
    size = std::min(size, record->data->GetSize());
    // The barrier is issued at once and not queued, because the mapping below reads the buffer
    // before any dispatch or draw would flush the queue.
    IssueBarrierNow(record->writeGeneration, kBarrierBufferUpdate);
    const void* mapped = record->data->Map(0, size, GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    record->data->Unmap();
}

// Copies the 4-byte count of an append or counter buffer into another buffer, for example as the
// instance count of indirect arguments. It does nothing until the source's counter has been bound
// once, since counterBinding is negative before that.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination,
                                           UInt32 destinationOffset)
{
    ComputeBufferGLES* from = FindComputeBuffer(source);
    ComputeBufferGLES* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr || from->counterBinding < 0 || from->counter == nullptr ||
        m_AtomicCounterBuffer == nullptr || size_t(destinationOffset) + 4 > to->data->GetSize())
        return;
    // Both possible sources of the count and the destination may have unordered writes, so all
    // three are settled before the copy runs.
    IssueBarrierNow(from->writeGeneration, kBarrierBufferUpdate);
    IssueBarrierNow(from->counterGeneration, kBarrierAtomicCounter);
    IssueBarrierNow(to->writeGeneration, kBarrierBufferUpdate);
    // While the source holds its slot, the current count is in the shared buffer and its own
    // counter buffer may be stale. After another buffer has taken the slot, the count has been
    // copied home and is read from there.
    if (from->slot >= 0 && m_AtomicSlots[from->slot] == from)
        to->data->CopyFrom(*m_AtomicCounterBuffer, size_t(from->counterOffset), destinationOffset, 4);
    else
        to->data->CopyFrom(*from->counter, 0, destinationOffset, 4);
}

// Binds the storage buffer and, if it has a counter, brings that counter into its slot of the
// shared atomic buffer. A negative bindPoint skips the storage binding, and a negative
// counterBinding or counterOffset skips the counter part. Barriers are queued here for the coming
// draw or dispatch, except where a counter must be copied straight away.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int bindPoint, int counterBinding, int counterOffset,
                                      bool resetCounter, bool markUsed, bool written)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    if (bindPoint >= 0)
        m_GL.BindStorageBuffer(bindPoint, record->data->GetBuffer());
    if (markUsed)
        record->data->RecordUse();
    // This must come before the generation is raised below: the barrier concerns the previous
    // write, not the one the coming shader will make.
    AddPendingBarrier(record->writeGeneration, kBarrierShaderStorage);
    if ((record->flags & kComputeBufferIndirectArguments) != 0)
        AddPendingBarrier(record->writeGeneration, kBarrierCommand);
    if (written)
    {
        // The shader has not run yet when its buffer is bound, so its write is recorded as one
        // generation past the current one. The next use then sees a resource newer than the
        // barriers issued up to now.
        record->writeGeneration = m_WriteGeneration + 1;
        record->data->MarkModified();
    }
    if (counterBinding < 0 || counterOffset < 0 || record->counter == nullptr || counterOffset / 4 >= kAtomicSlotCount)
        return;
    record->counterBinding = counterBinding;
    record->counterOffset = counterOffset;
    if (m_AtomicCounterBuffer == nullptr)
        m_AtomicCounterBuffer =
            DataBufferPoolGLES::Get().Acquire(kAtomicSlotCount * 4, kDataBufferTransformFeedback, true);
    // Offset 20 is slot 5. The slot is derived from the offset alone, so two buffers with the same
    // offset take turns in it.
    const int slot = counterOffset / 4;
    ComputeBufferGLES* occupant = m_AtomicSlots[slot];
    if (occupant != nullptr && occupant != record)
    {
        // The slot's counter goes home before another one takes its place.
        IssueBarrierNow(occupant->counterGeneration, kBarrierAtomicCounter);
        occupant->counter->CopyFrom(*m_AtomicCounterBuffer, size_t(slot) * 4, 0, 4);
        m_AtomicSlots[slot] = nullptr;
        occupant->slot = -1;
    }
    // Kept aside because the old slot is needed for the copy, the reset and the release below,
    // after which record->slot is overwritten.
    const int previousSlot = record->slot;
    if (m_AtomicSlots[slot] == record)
    {
        // The count is already in place and is next touched by the shader, so a queued barrier is
        // enough. The other branch copies the count immediately and therefore needs its barrier
        // issued at once.
        AddPendingBarrier(record->counterGeneration, kBarrierAtomicCounter);
    }
    else
    {
        IssueBarrierNow(record->counterGeneration, kBarrierAtomicCounter);
        // A counter that still owns another slot has its current value there. Moving from offset 8
        // to offset 20 copies bytes 8 to 11 of the shared buffer to 20 to 23; without a slot, the
        // value comes from the counter's own buffer.
        if (previousSlot >= 0 && m_AtomicSlots[previousSlot] == record)
            m_AtomicCounterBuffer->CopyFrom(*m_AtomicCounterBuffer, size_t(previousSlot) * 4, size_t(slot) * 4, 4);
        else
            m_AtomicCounterBuffer->CopyFrom(*record->counter, 0, size_t(slot) * 4, 4);
    }
    // Zeroes every place the count can be read from: its own buffer, the slot it is leaving and
    // the slot it is entering. Random-write targets ask for this reset, while buffers bound
    // through UpdateComputeResources keep their count.
    if (resetCounter)
    {
        const UInt32 zero = 0;
        record->counter->Upload(0, 4, &zero);
        if (previousSlot >= 0 && m_AtomicSlots[previousSlot] == record)
            m_AtomicCounterBuffer->Upload(size_t(previousSlot) * 4, 4, &zero);
        m_AtomicCounterBuffer->Upload(size_t(slot) * 4, 4, &zero);
    }
    record->counterGeneration = m_WriteGeneration;
    // The old slot is given up only now, because the copy and the reset above test that the record
    // still owns it. When the slot has not changed there is nothing to give up.
    if (previousSlot >= 0 && previousSlot != slot && m_AtomicSlots[previousSlot] == record)
        m_AtomicSlots[previousSlot] = nullptr;
    m_AtomicSlots[slot] = record;
    record->slot = slot;
    // The whole shared buffer is bound, and the shader reaches its counter by the byte offset it
    // declared.
    m_GL.BindAtomicCounterBuffer(counterBinding, m_AtomicCounterBuffer->GetBuffer());
}

// --- Random-write targets -----------------------------------------------------------------------

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // Tracks the highest index set so far, so that binding and clearing stop there. It is -1 when
    // no target is set.
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteTextures[index] = texture;
    // An index holds either a texture or a buffer; setting one removes the other, here and in
    // SetRandomWriteTargetBuffer.
    m_RandomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_RandomWriteHighest = std::max(m_RandomWriteHighest, index);
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteTextures[index] = 0;
}

// Afterwards BindRandomWriteTargets has no entries to visit. The buffers and textures themselves
// are left alone.
void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        m_RandomWriteTextures[i] = 0;
        m_RandomWriteBuffers[i] = 0;
    }
    m_RandomWriteHighest = -1;
}

// Binds a render texture for shader reads and writes at an image unit. An unknown texture, or one
// without a GL object, is skipped silently, while a format that cannot be used for random writes
// gives a warning.
void GfxDeviceGLES::BindImageTexture(TextureID texture, int unit)
{
    TextureRecordGLES* record = FindTextureGLES(texture);
    const int format = record != nullptr ? record->renderTextureFormat : -1;
    if (record == nullptr || record->texture == 0)
        return;
    if (format < 0 || format >= kRenderTextureFormatCount || !GetGraphicsCaps().supportsRandomWrite[format])
    {
        WarningString("Bad render texture format for random writes: Not supported as GL image unit format.");
        return;
    }
    // As with storage buffers, the barrier is queued against the previous write before the
    // generation is moved past the current one.
    AddPendingBarrier(record->writeGeneration, kBarrierShaderImageAccess);
    record->writeGeneration = m_WriteGeneration + 1;
    // Mip level 0 is bound with the layered flag on, so the shader can address all layers or
    // slices of a 3D, cube or array texture.
    m_GL.gl.glBindImageTexture(GLuint(unit), record->texture, 0, GL_TRUE, 0, GL_READ_WRITE,
                               m_GL.GetTranslate().GetFormat(record->formatRow).internalFormat);
}

// Binds the targets for a draw and then flushes the barriers they queued. A texture goes to the
// image unit of its index, a buffer to the storage binding of its index.
void GfxDeviceGLES::BindRandomWriteTargets()
{
    const size_t storageBuffers = m_CurrentParameters != nullptr ? m_CurrentParameters->GetBufferParams().size() : 0;
    for (int i = 0; i <= m_RandomWriteHighest; ++i)
    {
        if (m_RandomWriteTextures[i] != 0)
        {
            BindImageTexture(m_RandomWriteTextures[i], i);
        }
        else if (m_RandomWriteBuffers[i] != 0 && storageBuffers > size_t(i))
        {
            const BufferParameter& entry = m_CurrentParameters->GetBufferParams()[size_t(i)];
            BindComputeBuffer(m_RandomWriteBuffers[i], i, entry.value0, entry.value1, true, false, true);
        }
    }
    FlushPendingBarriers();
}

// --- Resources of a dispatch --------------------------------------------------------------------

void GfxDeviceGLES::UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                           const UInt32* samplers, int inputBufferCount,
                                           const ComputeBufferID* inputBuffers, const int* inputBindPoints,
                                           const int* inputCounters, int outputBufferCount,
                                           const ComputeBufferID* outputBuffers, const int* outputBindPoints,
                                           const int* outputCounters)
{
    // Binds the textures, input buffers and output buffers of a kernel and queues their barriers.
    // Nothing is flushed here; DispatchComputeProgram does that just before the dispatch, so this
    // call has to come first.
    if (!HasCompute())
        return;
    for (int i = 0; i < textureCount; ++i)
    {
        TextureRecordGLES* record = textures[i] != 0 ? FindTextureGLES(textures[i]) : nullptr;
        if (record == nullptr || record->texture == 0)
            continue;
        AddPendingBarrier(record->writeGeneration, kBarrierTextureFetch);
        const int sampler = samplers != nullptr ? int(samplers[i]) : kSamplerNone;
        m_State.BindTexture(record->texture, record->dimension, textureBindPoints[i], sampler);
    }
    // Counters come as {binding, byte offset} pairs, one per buffer; none without the array.
    const auto counterBinding = [](const int* counters, int i) { return counters != nullptr ? counters[2 * i] : -1; };
    const auto counterOffset = [](const int* counters, int i) {
        return counters != nullptr ? counters[2 * i + 1] : -1;
    };
    // Inputs are marked as used and not as written; outputs below are the reverse, which moves
    // their write generation forward.
    for (int i = 0; i < inputBufferCount; ++i)
        BindComputeBuffer(inputBuffers[i], inputBindPoints[i], counterBinding(inputCounters, i),
                          counterOffset(inputCounters, i), false, true, false);
    for (int i = 0; i < outputBufferCount; ++i)
    {
        const UInt32 binding = UInt32(outputBindPoints[i]);
        // With the image bit set, the entry in outputBuffers is really a texture id and the
        // remaining bits are the image unit.
        if ((binding & kImageBindingBit) != 0)
            BindImageTexture(TextureID(outputBuffers[i]), int(binding & ~kImageBindingBit));
        else
            BindComputeBuffer(outputBuffers[i], int(binding), counterBinding(outputCounters, i),
                              counterOffset(outputCounters, i), false, false, true);
    }
}

// Draws without vertex data, taking the draw arguments from a compute buffer that a shader may
// have filled.
void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID argumentsBuffer,
                                             UInt32 argumentsOffset)
{
    ComputeBufferGLES* arguments = FindComputeBuffer(argumentsBuffer);
    if (!HasCompute() || arguments == nullptr)
        return;
    // The draw reads its arguments as commands.
    AddPendingBarrier(arguments->writeGeneration, kBarrierCommand);
    // The mask is chosen before BeforeDrawCall, so that the barriers issued for this draw are
    // those an indirect draw needs, the command barrier queued above among them.
    m_BarrierIssueMask = kBarrierIndirectDrawSet;
    BeforeDrawCall();
    arguments->data->RecordUse();
    m_GL.BindBuffer(arguments->data->GetBuffer(), kGLBufferDrawIndirect);
    // With a buffer bound as the indirect draw buffer, GL takes the pointer argument as a byte
    // offset into it.
    m_GL.gl.glDrawArraysIndirect(GLTranslateGLES::Topology(topology),
                                 reinterpret_cast<const void*>(uintptr_t(argumentsOffset)));
}

// Gives the data buffers back to the pool and empties the maps, so the ids handed out before are
// no longer found.
void GfxDeviceGLES::DestroyComputeResources()
{
    for (auto& buffer : m_ComputeBuffers)
    {
        buffer.second->data->Release();
        if (buffer.second->counter != nullptr)
            buffer.second->counter->Release();
        delete buffer.second;
    }
    m_ComputeBuffers.clear();
    for (auto& buffer : m_ComputeConstantBuffers)
        buffer.second->Release();
    m_ComputeConstantBuffers.clear();
    if (m_AtomicCounterBuffer != nullptr)
        m_AtomicCounterBuffer->Release();
    m_AtomicCounterBuffer = nullptr;
    // The slots hold raw pointers to the records deleted above, so they are cleared along with
    // them.
    std::fill(std::begin(m_AtomicSlots), std::end(m_AtomicSlots), nullptr);
}

// --- Reflection of a kernel's parameters -----------------------------------------------------------

namespace
{
ComputeUniformGLES UniformFromValue(const ValueParameter& value)
{
    return ComputeUniformGLES{value.nameID,    value.dataType,  value.index,
                              value.arraySize, int(value.rows), int(value.columns)};
}

// Word 0 is the name id and word 2 the binding or unit; textures also use word 3 for the sampler
// unit and word 4 for the sampler kind.
ComputeResourceEntryGLES Entry(int nameID, int word2, int word3 = 0, int word4 = 0)
{
    return ComputeResourceEntryGLES{{nameID, -1, word2, word3, word4}};
}

// Separates image uniforms from samplers and plain values, which share the same list of active
// uniforms.
bool IsImageType(GLenum type)
{
    switch (type)
    {
        case GL_IMAGE_2D:
        case GL_IMAGE_3D:
        case GL_IMAGE_CUBE:
        case GL_IMAGE_2D_ARRAY:
        case GL_INT_IMAGE_2D:
        case GL_INT_IMAGE_3D:
        case GL_INT_IMAGE_CUBE:
        case GL_INT_IMAGE_2D_ARRAY:
        case GL_UNSIGNED_INT_IMAGE_2D:
        case GL_UNSIGNED_INT_IMAGE_3D:
        case GL_UNSIGNED_INT_IMAGE_CUBE:
        case GL_UNSIGNED_INT_IMAGE_2D_ARRAY: return true;
        default: return false;
    }
}

// The image uniforms of the program with the units the shader gave them.
std::vector<std::pair<int, int>> ReflectImages(GLWrapperGLES& gl, GLuint program)
{
    std::vector<std::pair<int, int>> images;
    GLint count = 0;
    gl.gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    char name[256];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        name[0] = '\0';
        gl.gl.glGetActiveUniform(program, GLuint(i), sizeof(name), &length, &size, &type, name);
        if (!IsImageType(type))
            continue;
        const GLint location = gl.gl.glGetUniformLocation(program, name);
        // The unit stays -1 when the uniform has no location. Otherwise it is the uniform's own
        // value, since an image uniform stores the number of its unit.
        GLint unit = -1;
        if (location >= 0)
            gl.gl.glGetUniformiv(program, location, &unit);
        images.push_back({AssignShaderPropertyNameID(name), unit});
    }
    return images;
}
} // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle program, int kernelIndex, void* constantBuffers,
                                                   void* uniforms, void* resources)
{
    (void)kernelIndex;
    // The three pointers are untyped and are cast below without a check, so the caller must pass
    // exactly the types named in those casts.
    if (!program.IsValid() || constantBuffers == nullptr || uniforms == nullptr || resources == nullptr)
        return;
    std::vector<ComputeConstantBufferGLES>& buffers =
        *static_cast<std::vector<ComputeConstantBufferGLES>*>(constantBuffers);
    std::vector<ComputeUniformGLES>& uniformList = *static_cast<std::vector<ComputeUniformGLES>*>(uniforms);
    ComputeKernelResourcesGLES& kernel = *static_cast<ComputeKernelResourcesGLES*>(resources);
    // In build mode the kernel's lists are created from the linked program. Otherwise they already
    // exist, and only their bindings and units are brought in line with what the program reports.
    const bool build = kernel.mode == ComputeKernelResourcesGLES::kBuild;
    if (build)
    {
        kernel.storageBuffers.clear();
        kernel.storageBufferKinds.clear();
        kernel.textures.clear();
        kernel.images.clear();
    }
    // The bindings are rebuilt in both modes, so they are cleared in both.
    kernel.constantBufferBindings.clear();

    const GLuint glProgram = static_cast<const ComputeProgramGLES*>(program.object)->program;
    m_State.BindProgram(glProgram, false, 0);
    GpuProgramParameters reflected;
    ReflectGLSLUniforms(m_GL, glProgram, reflected, nullptr);

    for (const ValueParameter& value : reflected.GetValueParams())
        uniformList.push_back(UniformFromValue(value));

    GLuint blockIndex = 0;
    for (const ConstantBufferParameters& block : reflected.GetConstantBuffers())
    {
        // The reflection bound each block at the binding point of its index.
        GLint binding = block.bindPoint;
        // The running index relies on the reflection listing the blocks in GL's block order; both
        // must advance together.
        m_GL.gl.glGetActiveUniformBlockiv(glProgram, blockIndex++, GL_UNIFORM_BLOCK_BINDING, &binding);
        auto found = std::find_if(buffers.begin(), buffers.end(),
                                  [&](const ComputeConstantBufferGLES& b) { return b.nameID == block.nameID; });
        if (found == buffers.end())
        {
            buffers.push_back(ComputeConstantBufferGLES{block.nameID, block.size, {}});
            // The iterator is fetched again because push_back may move the vector's storage.
            found = buffers.end() - 1;
        }
        // Buffers are shared by name id across calls with the same list. The first kernel that has
        // the block fills in its members, and later ones leave them as they are.
        if (found->members.empty())
        {
            for (const ValueParameter& member : block.values)
                found->members.push_back(UniformFromValue(member));
        }
        kernel.constantBufferBindings.push_back(Entry(block.nameID, binding));
    }

    for (const TextureParameter& texture : reflected.GetTextureParams())
    {
        const int samplerUnit = texture.samplerUnit;
        const int samplerKind = samplerUnit < 0 ? -1 : texture.dimension;
        if (build)
        {
            kernel.textures.push_back(Entry(texture.nameID, texture.textureUnit, samplerUnit, samplerKind));
            continue;
        }
        auto update = [&](std::vector<ComputeResourceEntryGLES>& list) {
            for (ComputeResourceEntryGLES& entry : list)
            {
                if (entry.words[0] != texture.nameID)
                    continue;
                entry.words[2] = texture.textureUnit;
                entry.words[3] = samplerUnit < 0 ? -1 : samplerUnit;
                entry.words[4] = samplerKind;
                return true;
            }
            return false;
        };
        // A name missing from the texture list is looked up among the images, so an image entry
        // can also receive a texture's units.
        if (!update(kernel.textures))
            update(kernel.images);
    }

    const dynamic_array<BufferParameter>& storage = reflected.GetBufferParams();
    if (build)
    {
        for (const BufferParameter& block : storage)
        {
            if (block.nameID == -1)
                continue; // a binding point no block uses
            kernel.storageBuffers.push_back(Entry(block.nameID, block.bindPoint));
            kernel.storageBufferKinds.push_back({4, 0});
        }
    }
    else
    {
        // Walks from the last entry to the first, so erasing one shifts only entries already
        // visited. Testing i before the decrement ends the loop correctly for an unsigned index,
        // including an empty list.
        for (size_t i = kernel.storageBuffers.size(); i-- > 0;)
        {
            ComputeResourceEntryGLES& entry = kernel.storageBuffers[i];
            const auto found = std::find_if(storage.begin(), storage.end(), [&](const BufferParameter& b) {
                return b.nameID != -1 && b.nameID == entry.words[1];
            });
            if (found == storage.end())
            {
                // The compiler dropped a buffer the kernel never touches.
                kernel.storageBuffers.erase(kernel.storageBuffers.begin() + ptrdiff_t(i));
                // The kinds are matched to the buffers by position, so both lists must lose the
                // same index.
                if (i < kernel.storageBufferKinds.size())
                    kernel.storageBufferKinds.erase(kernel.storageBufferKinds.begin() + ptrdiff_t(i));
                continue;
            }
            // Only the low 16 bits take the new binding and the high half is kept: 0x00020005 with
            // bind point 3 becomes 0x00020003.
            entry.words[2] = int((UInt32(entry.words[2]) & 0xFFFF0000U) | (UInt32(found->bindPoint) & 0xFFFFU));
            if (i < kernel.storageBufferKinds.size())
                kernel.storageBufferKinds[i].second = found->bindPoint;
        }
    }

    for (const std::pair<int, int>& image : ReflectImages(m_GL, glProgram))
    {
        if (build)
        {
            kernel.images.push_back(Entry(image.first, image.second));
            continue;
        }
        // The loop does not stop at the first match, so all entries with this name get the unit.
        // Entries the program does not report keep the unit they had.
        for (ComputeResourceEntryGLES& entry : kernel.images)
        {
            if (entry.words[0] == image.first)
                entry.words[2] = image.second;
        }
    }
}
