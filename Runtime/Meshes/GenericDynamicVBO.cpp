/*
 * Hands out space for short-lived vertex and index data in device buffers and draws from it.
 * Allocation picks a buffer, sizes it and maps the space at the write offset; CommitChunk then
 * records that offset in the chunk's record, moves it on and ends the write; DrawChunkRanges adds
 * the recorded offsets to the ranges. Vertices and indices use the same code over two separate
 * buffer lists. The write offset moves on at commit, so a chunk has to be committed before the
 * next one is allocated.
 */
#include "Runtime/Meshes/GenericDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

#include <algorithm>

namespace GenericDynamicVBODetail
{
// Rounds up by whole-number division: 72 with a multiple of 20 gives 91 / 20 * 20 = 80. A multiple
// of 0 would divide by zero and leaves the value alone. The sum must fit in 32 bits.
UInt32 RoundUp(UInt32 value, UInt32 multiple)
{
    return multiple == 0 ? value : (value + multiple - 1) / multiple * multiple;
}

// The smallest power of two at or above the value (the value is at most 2^31).
UInt32 NextPowerOfTwo(UInt32 value)
{
    UInt32 result = 1;
    // Above 2^31 the shift would run out of bits and leave 0, and the loop would not end.
    // AllocateSpace checks for this before calling.
    while (result < value)
        result <<= 1;
    return result;
}
}

GenericDynamicVBO::GenericDynamicVBO(GfxDevice& device, int bufferMode, UInt32 minVertexBufferSize,
                                     UInt32 minIndexBufferSize)
    : m_Device(device), m_BufferMode(bufferMode)
{
    m_Vertices.minSize = minVertexBufferSize;
    m_Vertices.kind = kGfxBufferVertex;
    m_Vertices.buffers.reserve(8);
    m_Indices.minSize = minIndexBufferSize;
    m_Indices.kind = kGfxBufferIndex;
    m_Indices.buffers.reserve(8);
}

GenericDynamicVBO::~GenericDynamicVBO()
{
    for (BufferList* list : {&m_Vertices, &m_Indices})
    {
        for (const SizedBuffer& entry : list->buffers)
            m_Device.DeleteBuffer(entry.buffer);
        list->buffers.clear_dealloc();
    }
}

DynamicVBOChunk* GenericDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create)
{
    return m_Records.Get(chunk, create);
}

UInt32 GenericDynamicVBO::GetBufferSize(const GfxBuffer* buffer) const
{
    for (const BufferList* list : {&m_Vertices, &m_Indices})
    {
        for (const SizedBuffer& entry : list->buffers)
        {
            if (entry.buffer == buffer)
                return entry.size;
        }
    }
    return 0;
}

void* GenericDynamicVBO::AllocateSpace(BufferList& list, UInt32 bytes, UInt32 stride, GfxBuffer*& outBuffer)
{
    using namespace GenericDynamicVBODetail;
    // One buffer per chunk: current starts at -1, so the first chunk takes buffer 0 and later ones
    // the buffer after.
    if (m_BufferMode != kSharedBuffers)
    {
        ++list.current;
        list.writeOffset = 0;
    }
    else if (list.current == -1)
    {
        list.current = 0;
    }
    else
    {
        // Each chunk starts at a multiple of its vertex stride (index data too, kept 16-bit aligned).
        list.writeOffset = RoundUp(list.writeOffset, stride);
        if (list.kind == kGfxBufferIndex)
            list.writeOffset = RoundUp(list.writeOffset, 2);
        // Added in 64 bits, so a large request cannot wrap and seem to fit. A chunk that would end
        // exactly at the buffer's end moves on as well.
        const UInt64 end = static_cast<UInt64>(bytes) + list.writeOffset;
        if (end >= list.buffers[list.current].size)
        {
            ++list.current;
            list.writeOffset = 0;
        }
    }

    if (list.current >= static_cast<SInt32>(list.buffers.size()))
    {
        GfxBuffer* buffer =
            list.kind == kGfxBufferVertex ? m_Device.CreateVertexBuffer() : m_Device.CreateIndexBuffer();
        if (buffer == nullptr)
        {
            // Steps back to the last buffer that exists, or to -1 with none, so the next call does
            // not index past the list.
            list.current = static_cast<SInt32>(list.buffers.size()) - 1;
            return nullptr;
        }
        // Size 0 marks a buffer without storage; the sizing below gives it some.
        list.buffers.push_back(SizedBuffer{buffer, 0});
    }
    SizedBuffer& entry = list.buffers[list.current];

    const UInt32 wanted = std::max(bytes, list.minSize);
    UInt32 size = entry.size;
    // Shared buffers only grow, and only for a chunk at offset 0: further in, the fit check has
    // already found room. The other modes resize whenever the size differs, so a reused buffer can
    // also shrink.
    if (m_BufferMode == kSharedBuffers)
    {
        if (size < wanted)
            size = wanted <= 0x80000000U ? NextPowerOfTwo(wanted) : wanted;
    }
    else
    {
        size = wanted;
    }
    if (size != entry.size)
    {
        m_Device.UpdateBuffer(entry.buffer, m_BufferMode, 1, size, nullptr, 0);
        entry.size = size;
    }
    if (entry.size < bytes)
        return nullptr;
    void* data = m_Device.BeginBufferWrite(entry.buffer, list.writeOffset, bytes);
    // Set only once mapping worked. CommitChunk ends the write for the buffers it finds in the
    // record, and drawing stops without a vertex buffer.
    if (data != nullptr)
        outBuffer = entry.buffer;
    return data;
}

void* GenericDynamicVBO::AllocateVertexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk)
{
    DynamicVBOChunk* record = GetChunkRecord(chunk, false);
    return record != nullptr ? AllocateSpace(m_Vertices, bytes, record->stride, record->vertexBuffer) : nullptr;
}

void* GenericDynamicVBO::AllocateIndexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk)
{
    DynamicVBOChunk* record = GetChunkRecord(chunk, false);
    return record != nullptr ? AllocateSpace(m_Indices, bytes, record->stride, record->indexBuffer) : nullptr;
}

void GenericDynamicVBO::CommitChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount)
{
    DynamicVBOChunk* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return;
    // The offset advances by the counts committed, so space reserved but not used goes to the next
    // chunk. Indices take 2 bytes each.
    const UInt32 vertexBytes = vertexCount * record->stride;
    const UInt32 indexBytes = indexCount * 2;
    record->vertexByteOffset = m_Vertices.writeOffset;
    m_Vertices.writeOffset += vertexBytes;
    record->indexByteOffset = m_Indices.writeOffset;
    m_Indices.writeOffset += indexBytes;
    if (record->vertexBuffer != nullptr)
        m_Device.EndBufferWrite(record->vertexBuffer, vertexBytes);
    if (record->indexBuffer != nullptr)
        m_Device.EndBufferWrite(record->indexBuffer, indexBytes);
}

void GenericDynamicVBO::DrawChunkRanges(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings,
                                        UInt32 channelMask, VertexDeclaration* declaration, DrawBuffersRange* ranges,
                                        int rangeCount, UInt32 stride)
{
    const DynamicVBOChunk* record = GetChunkRecord(chunk, false);
    if (record == nullptr || record->vertexBuffer == nullptr || stride == 0)
        return;
    // The chunk's place in its buffer, in whole vertices (chunks start at multiples of their stride).
    const UInt32 firstChunkVertex = (record->vertexByteOffset + stride - 1) / stride;
    UInt32 vertexEnd = 0;
    for (int i = 0; i < rangeCount; ++i)
    {
        DrawBuffersRange& range = ranges[i];
        // Indices count from the chunk's own first vertex, so an indexed range moves by baseVertex
        // and a plain one by firstVertex. A chunk at byte 80 with stride 20 moves by 4.
        if (record->hasIndices)
        {
            range.firstIndexByte += record->indexByteOffset;
            range.baseVertex += firstChunkVertex;
        }
        else
        {
            range.firstVertex += firstChunkVertex;
        }
        // The highest vertex end over all ranges tells AddDefaultStreams how many vertices its
        // streams have to cover.
        vertexEnd = std::max(vertexEnd, range.firstVertex + range.baseVertex + range.vertexCount);
    }
    VertexStreamSource streams[3] = {{record->vertexBuffer, stride}};
    const int streamCount = AddDefaultStreams(m_Device, streams, 1, vertexEnd, bindings.channelMask, channelMask);
    m_Device.DrawBuffers(record->hasIndices ? record->indexBuffer : nullptr, streams, streamCount, ranges, rangeCount,
                         declaration, &bindings);
}

void GenericDynamicVBO::StartFrame(UInt16 previousFrame)
{
    DynamicVBO::StartFrame(previousFrame);
    m_Records.StartFrame(previousFrame);
    // Back to the first buffers; index data goes on where it stopped until its buffer is full.
    if (m_Vertices.current != -1)
        m_Vertices.current = 0;
    if (m_Indices.current != -1)
        m_Indices.current = 0;
    m_Vertices.writeOffset = 0;
}
