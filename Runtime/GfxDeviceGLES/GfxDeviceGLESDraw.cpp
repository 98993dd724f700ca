// The OpenGL ES device's draw path: index and vertex buffers over pooled GL buffers, vertex
// declarations, DrawBuffers from the vertex input set-up to the GL draw calls and their
// statistics, and draws without geometry.
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDeviceGLES/DataBufferGLES.h"
#include "Runtime/GfxDeviceGLES/DrawBufferGLES.h"
#include "Runtime/GfxDeviceGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDeviceGLES/GlslGpuProgramGLES.h"

#include <algorithm>
#include <cstring>

namespace GfxDeviceGLESDrawDetail
{
// Map flags: write, explicit flushing, no synchronisation; the first also drops the old contents.
const GLbitfield kMapInvalidating = 0x3A;
// Differs from the mask above only in 0x08, GL_MAP_INVALIDATE_BUFFER_BIT, so a stream write keeps
// what earlier writes left elsewhere in the buffer.
const GLbitfield kMapUnsynchronized = 0x32;

// Turns an index or vertex count into primitives for the statistics. Incomplete primitives are
// dropped: 8 triangle indices give 2. A quad counts as two triangles, so 8 quad vertices give 4.
// The strip cases test the count first because the unsigned subtraction would wrap for short
// strips.
UInt32 PrimitiveCount(int topology, UInt32 count)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count >= 2 ? count - 2 : 0;
        case kPrimitiveQuads: return (count / 4) * 2;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count >= 1 ? count - 1 : 0;
        case kPrimitivePoints: return count;
        default: return 0;
    }
}

// Levels 0, 1, 5 and those above 13 answer false; for them DrawBuffers draws points without
// touching the point size capability.
bool IsES3OrDesktopLevel(int level)
{
    return (level >= 2 && level <= 4) || (level >= 6 && level <= 13);
}

// Every kind other than vertex is booked as an index upload.
void CountUpload(GfxDeviceFrameCounters& counters, GfxBufferKind kind, size_t bytes)
{
    if (kind == kGfxBufferVertex)
    {
        counters.vertexBufferUploads += 1;
        counters.vertexBufferUploadBytes += UInt32(bytes);
    }
    else
    {
        counters.indexBufferUploads += 1;
        counters.indexBufferUploadBytes += UInt32(bytes);
    }
}
} // namespace GfxDeviceGLESDrawDetail

// --- Buffers -------------------------------------------------------------------------------------

int DrawBufferUsageForMode(GfxBufferKind kind, int usageMode)
{
    // Vertex modes 0 to 3 equal the pool's usage values directly, while index modes 0 to 2 are
    // shifted to start at kDataBufferIndexStatic, so index mode 1 becomes kDataBufferIndexStatic +
    // 1. Modes outside the range fall back to the dynamic usage of their kind.
    if (kind == kGfxBufferVertex)
        return usageMode >= 0 && usageMode <= 3 ? usageMode : int(kDataBufferVertexDynamic);
    return usageMode >= 0 && usageMode <= 2 ? usageMode + int(kDataBufferIndexStatic) : int(kDataBufferIndexDynamic);
}

// Guarantees a GL buffer of at least the given size that is not in use. A buffer that is too small
// or in use is handed back and another is acquired, so the old contents do not carry over and the
// caller has to write what it needs.
void DrawBufferStateGLES::EnsureStorage(size_t bytes)
{
    if (buffer != nullptr && (buffer->GetSize() < bytes || buffer->IsInUse()))
    {
        buffer->Release();
        buffer = nullptr;
    }
    if (buffer == nullptr)
        buffer = DataBufferPoolGLES::Get().Acquire(bytes, usage, false);
    if (usage == kDataBufferCopy)
        buffer->EnsureSize(bytes);
}

// Gives the GL buffer back and frees the client-side copy. Calling it twice is harmless, since the
// pointer is cleared after the first release.
void DrawBufferStateGLES::Release()
{
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
    shadow.clear_dealloc();
    mapped = false;
}

// The kind alone selects the cast, and everything that is not an index buffer is taken for a
// VertexBufferGLES. Callers may pass null and get null back.
DrawBufferStateGLES* GetDrawBufferState(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    if (buffer->GetKind() == kGfxBufferIndex)
        return &static_cast<IndexBufferGLES*>(buffer)->state;
    return &static_cast<VertexBufferGLES*>(buffer)->state;
}

// Returns 0 both for a null buffer and for one without storage. DrawBuffers relies on this to skip
// indexed ranges that have no GL buffer.
GLuint GetGLBufferName(GfxBuffer* buffer)
{
    const DrawBufferStateGLES* state = GetDrawBufferState(buffer);
    return state != nullptr && state->buffer != nullptr ? state->buffer->GetBuffer() : 0;
}

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    GfxBuffer* buffer = ORVEX_NEW(IndexBufferGLES, kMemGfxDevice)(kDataBufferIndexStatic);
    RegisterGfxBuffer(*this, buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    GfxBuffer* buffer = ORVEX_NEW(VertexBufferGLES, kMemGfxDevice)(kDataBufferVertexStatic);
    RegisterGfxBuffer(*this, buffer);
    return buffer;
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Undoes the registration made at creation while the object still exists.
    UnregisterGfxBuffer(buffer);
    ORVEX_DELETE(buffer, kMemGfxDevice);
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int usageMode, int updateMode, size_t size, const void* data,
                                 UInt32 flags)
{
    (void)flags;
    DrawBufferStateGLES* state = GetDrawBufferState(buffer);
    if (state == nullptr)
        return;
    state->updateMode = updateMode;
    // The pool hands out buffers by usage, so a changed mode gives up the present one and lets
    // EnsureStorage acquire a match below.
    if (usageMode != state->usageMode)
    {
        state->usageMode = usageMode;
        state->usage = DrawBufferUsageForMode(buffer->GetKind(), usageMode);
        if (state->buffer != nullptr)
            state->buffer->Release();
        state->buffer = nullptr;
    }
    state->size = size;
    state->EnsureStorage(size);
    // With null data the storage is still set up at the new size, but it does not count as an
    // upload.
    state->buffer->Upload(0, size, data);
    if (data != nullptr)
        GfxDeviceGLESDrawDetail::CountUpload(m_Stats.counters, buffer->GetKind(), size);
}

// Hands out memory for a range of the buffer, to be closed with EndBufferWrite. Where buffers can
// be mapped, dynamic and stream buffers return mapped GL memory and other modes return null.
// Elsewhere the pointer leads into the shadow copy, which EndBufferWrite uploads.
void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    using namespace GfxDeviceGLESDrawDetail;
    DrawBufferStateGLES* state = GetDrawBufferState(buffer);
    // Rejecting an offset past the end first keeps the unsigned subtractions below from wrapping.
    if (state == nullptr || state->mapped || offset > state->size)
        return nullptr;
    // Size 0 means everything from the offset on: for a 1024-byte buffer and offset 256 that is
    // 768 bytes. An explicit 800 at the same offset would be refused.
    if (size == 0)
        size = state->size - offset;
    // The caller writes the whole range: it must lie inside the buffer.
    if (size > state->size - offset)
        return nullptr;
    if (GetGraphicsCaps().gles.hasMapBufferRange)
    {
        GLbitfield access = 0;
        if (state->usageMode == kGfxBufferUsageDynamic)
        {
            // The mapping does not wait for the GPU, so a buffer still in use is exchanged first.
            // The mask also discards the old contents of the whole buffer, not just of the range.
            state->EnsureStorage(offset + size);
            access = kMapInvalidating;
        }
        else if (state->usageMode == kGfxBufferUsageStream)
        {
            // A stream is filled front to back. Offset 0 starts a new round and may switch to
            // another buffer; later offsets must stay in the same one, or the data already written
            // this round would be lost.
            if (offset == 0)
                state->EnsureStorage(state->size);
            else if (state->buffer == nullptr)
                return nullptr;
            access = kMapUnsynchronized;
        }
        else
        {
            return nullptr;
        }
        void* pointer = state->buffer->Map(offset, size, access);
        if (pointer == nullptr)
            return nullptr;
        state->mapped = true;
        state->writeOffset = offset;
        state->writeSize = size;
        return pointer;
    }
    // The mapped flag stays false on this path, which tells EndBufferWrite to upload from the
    // shadow copy.
    state->shadow.resize_uninitialized(state->size);
    state->writeOffset = offset;
    state->writeSize = size;
    return state->shadow.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    DrawBufferStateGLES* state = GetDrawBufferState(buffer);
    if (state == nullptr)
        return;
    // Nothing past the range that was handed out was written.
    bytesWritten = std::min(bytesWritten, state->writeSize);
    // A second call without a new BeginBufferWrite is thereby limited to 0 bytes.
    state->writeSize = 0;
    if (state->mapped)
    {
        // The mapping was made with explicit flushing, so GL only takes over the bytes flushed
        // here, and that has to happen before the unmap.
        state->buffer->FlushMapped(0, bytesWritten);
        state->buffer->Unmap();
        state->mapped = false;
    }
    else
    {
        if (state->writeOffset > state->shadow.size())
            return;
        bytesWritten = std::min(bytesWritten, state->shadow.size() - state->writeOffset);
        state->EnsureStorage(state->writeOffset + bytesWritten);
        state->buffer->Upload(state->writeOffset, bytesWritten, state->shadow.data() + state->writeOffset);
        // Static buffers are not expected to be rewritten often, so their client copy is freed;
        // other modes keep the allocation for the next write.
        if (state->usageMode == kGfxBufferUsageStatic)
            state->shadow.clear_dealloc();
    }
    GfxDeviceGLESDrawDetail::CountUpload(m_Stats.counters, buffer->GetKind(), bytesWritten);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    // The label goes to the GL buffer held at this moment and is not remembered, so storage
    // acquired later is not labelled by this call.
    const GLuint glBuffer = GetGLBufferName(buffer);
    if (glBuffer != 0 && name != nullptr)
        m_GL.ObjectLabel(kGLLabelBuffer, glBuffer, 0, name);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

// --- Draws ---------------------------------------------------------------------------------------

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const VertexInputBindings* bindings)
{
    using namespace GfxDeviceGLESDrawDetail;
    if (declaration == nullptr || ranges == nullptr || rangeCount <= 0)
        return;
    const VertexDeclarationGLES& vertexLayout = *static_cast<VertexDeclarationGLES*>(declaration);
    VertexInputBindings noInputs;
    noInputs.Reset();
    const VertexInputBindings& inputs = bindings != nullptr ? *bindings : noInputs;
    const GraphicsCaps& caps = GetGraphicsCaps();

    // The vertex input set-up takes one vertex count for all ranges, so the largest is passed,
    // capped to what an int can hold.
    UInt32 largestVertexCount = 0;
    for (int i = 0; i < rangeCount; ++i)
        largestVertexCount = std::max(largestVertexCount, ranges[i].vertexCount);
    const int defaultStreamVertices = int(std::min<UInt32>(largestVertexCount, 0x7FFFFFFF));

    const bool baseVertexDraws = caps.gles.hasDrawBaseVertex;
    // With base-vertex draws a single set-up serves all ranges, because each draw call passes its
    // own base vertex.
    if (baseVertexDraws)
        SetVertexInputGLES(*this, m_GL, inputs, vertexLayout, streams, streamCount, 0, defaultStreamVertices);
    BeforeDrawCall();

    const GLuint indexName = GetGLBufferName(indexBuffer);
    bool inputBound = baseVertexDraws;
    UInt32 boundBaseVertex = 0;
    GfxDeviceFrameCounters& counters = m_Stats.counters;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        if (range.topology < kPrimitiveTriangles || range.topology > kPrimitivePoints)
            continue;
        // An index buffer without contents has no GL buffer: its offset would be read as a
        // pointer into client memory, so nothing is drawn or counted.
        if (indexBuffer != nullptr && indexName == 0)
            continue;
        UInt32 baseVertex = range.baseVertex;
        if (!baseVertexDraws)
        {
            // Without base-vertex draws the attribute pointers start at the base vertex instead.
            if (!inputBound || range.baseVertex != boundBaseVertex)
            {
                SetVertexInputGLES(*this, m_GL, inputs, vertexLayout, streams, streamCount, int(range.baseVertex),
                                   defaultStreamVertices);
                inputBound = true;
                boundBaseVertex = range.baseVertex;
            }
            // The attribute pointers already include the base vertex; passing it to the draw as
            // well would add it twice.
            baseVertex = 0;
        }
        // A mismatch is only logged, and the range is still drawn.
        if (m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(kShaderGeometry) &&
            m_CurrentProgram->GetGeometryInputTopology() != range.topology)
            LogOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                    kError);

        const bool points = range.topology == kPrimitivePoints && IsES3OrDesktopLevel(m_ApiLevel);
        if (points)
            m_GL.Enable(kGLCapProgramPointSize);
        if (indexBuffer != nullptr)
        {
            m_GL.BindElementArrayBuffer(indexName);
            // With an element array buffer bound, GL takes this argument as a byte offset into it,
            // hence the pointer-sized integer.
            m_GL.DrawElements(range.topology, intptr_t(range.firstIndexByte), int(range.indexCount), int(baseVertex),
                              int(range.instanceCount));
        }
        else
        {
            m_GL.DrawArrays(range.topology, int(range.firstVertex), int(range.vertexCount), int(range.instanceCount));
        }
        if (points)
            m_GL.Disable(kGLCapProgramPointSize);

        // Instances are not multiplied in: 36 triangle indices count as 12 primitives however many
        // instances are drawn.
        const UInt32 primitives =
            PrimitiveCount(range.topology, indexBuffer != nullptr ? range.indexCount : range.vertexCount);
        counters.drawCalls += 1;
        counters.primitives += primitives;
        counters.primitivesSecond += primitives;
        counters.vertices += range.vertexCount;
        // Each range adds a draw call, but a whole call to this method adds at most one batch.
        if (i == 0)
            counters.batches += 1;
    }

    // Records the use once the draws are issued; EnsureStorage asks IsInUse before it writes into
    // a buffer again.
    if (DrawBufferStateGLES* state = GetDrawBufferState(indexBuffer))
    {
        if (state->buffer != nullptr)
            state->buffer->RecordUse();
    }
    for (int i = 0; i < streamCount; ++i)
    {
        if (DrawBufferStateGLES* state = GetDrawBufferState(streams[i].buffer))
        {
            if (state->buffer != nullptr)
                state->buffer->RecordUse();
        }
    }
    m_State.constantBuffers.MarkUsed();
}

// Sets up no vertex input and leaves the statistics alone. BeforeDrawCall is still needed for the
// render target, the matrices and the uniform buffers.
void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (topology < kPrimitiveTriangles || topology > kPrimitivePoints)
        return;
    BeforeDrawCall();
    m_GL.DrawArrays(topology, 0, vertexCount, instanceCount);
}
