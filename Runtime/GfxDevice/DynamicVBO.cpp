/*
 * Hands out per-frame chunks of vertex and index space, tracks each in a record found through its
 * handle, and turns records into draw ranges. A chunk goes through GetChunk, ReleaseChunk and
 * DrawChunk in that order, while the derived buffer supplies the memory, the commit and the draw
 * call. Handles combine an id with a frame number from counters shared by all buffers, so
 * AdvanceFrame expires every main-thread handle at once. Records are kept by frame parity and must
 * be cleared through StartFrame with the number of the frame that ended.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/Core/Kernel/Threads/ThreadId.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <atomic>

namespace DynamicVBODetail
{
// Shared by every dynamic VBO: the frame number and the chunk ids of the frame. Handles may be made
// from several threads within a frame, so the chunk counter is atomic.
std::atomic<UInt32> s_FrameId{0};
std::atomic<SInt32> s_ChunkCounter{0};
// Handles of a VBO made off the main thread (a device worker's) carry only this frame bit and
// count on their own.
SInt32 s_OffThreadChunkCounter = 0;
// Bit 31 marks off-thread handles. Frame numbers are masked to the lower 31 bits, so a main-thread
// handle can't carry the mark by accident.
const UInt32 kOffThreadFrame = 0x80000000U;
const UInt32 kFrameMask = 0x7FFFFFFFU;

// Draw ranges of one DrawChunk live on the stack up to this many.
const int kStackRanges = 1984 / sizeof(DrawBuffersRange);
}

DynamicVBO::DynamicVBO()
    : m_QuadIndices(kMemTempAlloc), m_LastChunkOk(false), m_CreatedOffMainThread(!CurrentThreadIsMainThread())
{
}

DynamicVBO::~DynamicVBO() = default;

// Returns the number before the increment, which is the frame that ended. The reset and the
// increment are separate steps, so no chunk may be requested meanwhile: a handle made between them
// would pair the old frame with an id counted from 0 again.
UInt32 DynamicVBO::AdvanceFrame()
{
    DynamicVBODetail::s_ChunkCounter.store(0);
    return DynamicVBODetail::s_FrameId.fetch_add(1);
}

UInt32 DynamicVBO::GetFrameId()
{
    return DynamicVBODetail::s_FrameId.load();
}

DynamicVBOChunkHandle DynamicVBO::NewChunkHandle(const DynamicVBO& vbo)
{
    using namespace DynamicVBODetail;
    DynamicVBOChunkHandle handle;
    if (vbo.m_CreatedOffMainThread)
    {
        handle.id = s_OffThreadChunkCounter++;
        handle.frame = kOffThreadFrame;
    }
    else
    {
        // The counter is shared by all main-thread buffers, so the ids one buffer sees can have
        // gaps.
        handle.id = s_ChunkCounter.fetch_add(1);
        handle.frame = s_FrameId.load() & kFrameMask;
    }
    return handle;
}

bool DynamicVBO::IsHandleValid(const DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk)
{
    using namespace DynamicVBODetail;
    if (chunk.id == -1)
        return false;
    return vbo.m_CreatedOffMainThread || (chunk.frame & kOffThreadFrame) != 0 ||
           chunk.frame == (s_FrameId.load() & kFrameMask);
}

// Turns false once ReleaseChunk has rewritten the topology to triangles, so a converted chunk is
// not converted again.
bool DynamicVBO::EmulatesQuads(const DynamicVBOChunk& record) const
{
    return record.topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads;
}

bool DynamicVBO::GetChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                          DynamicVBOChunkHandle* chunk)
{
    // A handle still valid in this frame keeps its id, and its record is started over.
    if (!IsHandleValid(*this, *chunk))
        *chunk = NewChunkHandle(*this);
    chunk->vertexData = nullptr;
    chunk->indexData = nullptr;
    DynamicVBOChunk* record = GetChunkRecord(*chunk, true);
    if (record == nullptr)
    {
        m_LastChunkOk = false;
        return false;
    }
    *record = DynamicVBOChunk();
    record->hasIndices = indexCount != 0;
    record->stride = stride;
    record->vertexCount = vertexCount;
    record->indexCount = indexCount;
    record->topology = topology;

    // Quads without device support: the indices are written here and turned into triangles in
    // device memory when the chunk is released.
    // Sizes beyond what 32 bits address cannot be had.
    bool ok = indexCount <= 0x7FFFFFFFU;
    // The limit keeps this product in 32 bits: 0x7FFFFFFF indices give 0xFFFFFFFE bytes, while
    // 0x80000000 would wrap to 0.
    UInt32 deviceIndexBytes = ok ? 2 * indexCount : 0;
    if (ok && EmulatesQuads(*record))
    {
        // The buffer has a single scratch array, so an emulated quad chunk must be released before
        // the next one is requested.
        m_QuadIndices.resize_uninitialized(indexCount);
        chunk->indexData = m_QuadIndices.data();
        deviceIndexBytes = 0;
    }
    // Multiplied in 64 bits because 0x10000 * 0x10000 would wrap to 0 in 32 bits and pass the
    // check.
    const UInt64 vertexBytes = static_cast<UInt64>(stride) * vertexCount;
    if (vertexBytes > 0xFFFFFFFFU)
        ok = false;
    else if (ok && vertexBytes != 0)
    {
        chunk->vertexData = AllocateVertexSpace(static_cast<UInt32>(vertexBytes), *chunk);
        ok = chunk->vertexData != nullptr;
    }
    if (ok && deviceIndexBytes != 0)
    {
        chunk->indexData = static_cast<UInt16*>(AllocateIndexSpace(deviceIndexBytes, *chunk));
        ok = chunk->indexData != nullptr;
    }
    if (!ok)
    {
        // Reached with neither, one or both spaces allocated, so CommitChunk must accept zero
        // counts in each of these states.
        CommitChunk(*chunk, 0, 0);
        // Nothing of it may be drawn.
        record->vertexCount = 0;
        record->indexCount = 0;
        chunk->vertexData = nullptr;
        chunk->indexData = nullptr;
    }
    m_LastChunkOk = ok;
    return ok;
}

void DynamicVBO::ReleaseChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount)
{
    DynamicVBOChunk* record = GetChunkRecord(chunk, false);
    if (record == nullptr)
        return;
    // More than the chunk was sized for cannot have been written.
    record->vertexCount = std::min(vertexCount, record->vertexCount);
    record->indexCount = std::min(indexCount, record->indexCount);

    if (EmulatesQuads(*record))
    {
        // Without indices the vertices themselves form the quads, in order.
        const UInt32 n = record->hasIndices ? record->indexCount : record->vertexCount;
        if (n != 0)
        {
            // An incomplete last quad is dropped: 6 indices give 1 quad. Each quad needs 6 indices
            // of 2 bytes, hence the 12 below.
            const UInt32 quads = n / 4;
            UInt16* out = quads != 0 ? static_cast<UInt16*>(AllocateIndexSpace(quads * 12, chunk)) : nullptr;
            for (UInt32 q = 0; out != nullptr && q < quads; ++q)
            {
                UInt16 v[4];
                for (UInt32 k = 0; k < 4; ++k)
                    v[k] = record->hasIndices ? m_QuadIndices[4 * q + k] : static_cast<UInt16>(4 * q + k);
                // Both triangles share the diagonal v0-v2 and keep the quad's winding: 7 6 5 4
                // becomes 7 6 5 and 7 5 4.
                const UInt16 triangles[6] = {v[0], v[1], v[2], v[0], v[2], v[3]};
                std::memcpy(out + 6 * q, triangles, sizeof(triangles));
            }
            // If no space was had, the count is 0 while hasIndices is set to true, and that pair
            // makes DrawChunk skip the chunk instead of drawing its bare vertices.
            record->indexCount = out != nullptr ? quads * 6 : 0;
            record->topology = kPrimitiveTriangles;
            record->hasIndices = true;
        }
        m_QuadIndices.clear_dealloc();
    }
    CommitChunk(chunk, record->vertexCount, record->indexCount);
}

void DynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                           VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges, int subRangeCount)
{
    using namespace DynamicVBODetail;
    const DynamicVBOChunk* record = GetChunkRecord(chunk, false);
    if (record == nullptr || record->vertexCount == 0 || (record->hasIndices && record->indexCount == 0))
        return;

    // Declared outside the branch because subRanges may point to it until the end of the function.
    const DynamicVBOSubRange whole = {record->stride, 0, record->vertexCount, 0, record->indexCount};
    if (subRanges == nullptr || subRangeCount <= 0)
    {
        subRanges = &whole;
        subRangeCount = 1;
    }
    DrawBuffersRange stackRanges[kStackRanges];
    dynamic_array<DrawBuffersRange> heapRanges(kMemTempAlloc);
    DrawBuffersRange* ranges = stackRanges;
    if (subRangeCount > kStackRanges)
    {
        heapRanges.resize_uninitialized(static_cast<size_t>(subRangeCount));
        ranges = heapRanges.data();
    }
    for (int i = 0; i < subRangeCount; ++i)
    {
        // Sub-ranges are not clamped to the chunk, so the caller must keep them inside it. For
        // converted quads they count triangle indices: the second quad starts at index 6.
        const DynamicVBOSubRange& sub = subRanges[i];
        DrawBuffersRange& range = ranges[i];
        range = DrawBuffersRange{record->topology, 0, 0, 0, 0, sub.vertexCount, 0};
        if (record->hasIndices)
        {
            range.firstIndexByte = sub.firstIndex * 2;
            range.indexCount = sub.indexCount;
            range.baseVertex = sub.firstVertex;
        }
        else
        {
            range.firstVertex = sub.firstVertex;
        }
    }
    // Only the first sub-range's stride is passed on, so all sub-ranges of one call must share it.
    DrawChunkRanges(chunk, bindings, channelMask, declaration, ranges, subRangeCount, subRanges[0].vertexStride);
}

void DynamicVBO::StartFrame(UInt16 previousFrame)
{
    DynamicVBODetail::s_OffThreadChunkCounter = 0;
}

// --- Chunk records -------------------------------------------------------------------------------

DynamicVBOChunkRecords::DynamicVBOChunkRecords()
    : m_Frames{dynamic_array<DynamicVBOChunk>(kMemRenderer), dynamic_array<DynamicVBOChunk>(kMemRenderer)},
      m_OffThread(kMemRenderer)
{
    m_Frames[0].reserve(64);
    m_Frames[1].reserve(64);
    m_OffThread.reserve(64);
}

// The handle's frame picks an array by parity but is not compared, so frames 6 and 8 reach the
// same one; IsHandleValid is what tells them apart. The returned pointer lasts only until a
// creating call grows that array.
DynamicVBOChunk* DynamicVBOChunkRecords::Get(const DynamicVBOChunkHandle& chunk, bool create)
{
    if (chunk.id < 0)
        return nullptr;
    dynamic_array<DynamicVBOChunk>& records =
        (chunk.frame & DynamicVBODetail::kOffThreadFrame) != 0 ? m_OffThread : m_Frames[chunk.frame & 1];
    const size_t id = static_cast<size_t>(chunk.id);
    if (id >= records.size())
    {
        if (!create)
            return nullptr;
        records.resize(id + 1);
    }
    return &records[id];
}

void DynamicVBOChunkRecords::StartFrame(UInt16 previousFrame)
{
    m_OffThread.clear();
    // The low bit is all that matters here, so a frame number cut to 16 bits still selects the
    // right array.
    m_Frames[previousFrame & 1].clear();
}
