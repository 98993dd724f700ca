// Dynamic batching and geometry jobs of the device base class: every back end draws through them
// with its own buffers and dynamic VBO.
#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Time/Clock.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateGeometry.h"
#include "Runtime/GfxDevice/TransformBatchVertices.h"

#include <numeric>

namespace GfxDeviceBatchingDetail
{
// The job system may not run (tools, early start-up): jobs then run on the calling thread.
void ScheduleOrRun(JobBatchDispatcher* dispatcher, JobFence& fence, JobFunc* job, void* userData,
                   const JobFence& dependency)
{
    // Both paths keep one contract: the job starts only after the dependency is done, and syncing
    // the fence afterwards is enough to know the job has finished.
    if (dispatcher == nullptr)
    {
        // The dependency is const, so the wait works on a copy. It must come before the job, which
        // may read what the dependency produces.
        JobFence dependencyCopy = dependency;
        SyncFence(dependencyCopy);
        job(userData, 0);
        // The job has already finished, so the fence is emptied and a later sync has nothing to
        // wait for.
        fence.Clear();
        return;
    }
    dispatcher->ScheduleJobDepends(fence, job, userData, dependency);
}

// Every channel the batch reads from the mesh has its stream, and the mesh holds the vertices.
bool SourceHoldsVertices(const DynamicBatchSource& source, const VertexChannelsLayout& batch, UInt32 firstVertex,
                         UInt32 vertexCount)
{
    // The sum is widened to 64 bits because two large 32-bit values could wrap to a small number
    // and pass the test.
    if (static_cast<UInt64>(firstVertex) + vertexCount > source.vertexCount)
        return false;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& channel = source.channels.channels[c];
        // A channel the batch wants but the mesh lacks passes, since it needs no source stream.
        // The stream number is range-checked before it is used as an index into the streams.
        if (batch.channels[c].IsValid() && channel.IsValid() &&
            (channel.stream >= kMaxVertexStreams || source.streams[channel.stream] == nullptr))
            return false;
    }
    return true;
}
}

// --- Dynamic batching ----------------------------------------------------------------------------

void GfxDevice::BeginDynamicBatching(const VertexInputBindings& bindings, UInt32 channelMask, UInt32 stride,
                                     VertexDeclaration* declaration, UInt32 vertexCount, UInt32 indexCount,
                                     GfxPrimitiveType topology)
{
    // All batch state lives in m_Batching until EndDynamicBatching, so one batch is open per
    // device at a time. The counts given here are upper limits that DynamicBatchMesh checks each
    // mesh against.
    DynamicBatchingState& b = m_Batching;
    b.startTicks = GetAbsoluteTicks();
    b.bindings = bindings;
    b.channelMask = channelMask;
    b.stride = stride;
    b.declaration = declaration;
    b.expectedVertexCount = vertexCount;
    b.topology = topology;
    // A quad becomes two triangles, so four indices need room for six: 8 quad indices reserve 12.
    // The chunk is then requested as triangles, while b.topology stays quads so that
    // DynamicBatchMesh knows it has to convert.
    b.indexCapacity = topology == kPrimitiveQuads ? indexCount / 4 * 6 : indexCount;
    b.verticesWritten = 0;
    b.indicesWritten = 0;
    b.meshesBatched = 0;
    b.chunk.Reset();
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // When no chunk is available the batch stays closed, and both DynamicBatchMesh and
    // EndDynamicBatching return at once. Callers need no check of their own, but nothing is drawn.
    b.open = GetDynamicVBO().GetChunk(stride, vertexCount, b.indexCapacity, chunkTopology, &b.chunk);
    b.vertexCursor = b.open ? static_cast<UInt8*>(b.chunk.vertexData) : nullptr;
    b.indexCursor = b.open ? b.chunk.indexData : nullptr;
}

// Appends one mesh to the open chunk. Every test that can reject the mesh comes before the first
// write, so a mesh left out leaves the cursors and counts as they were and later meshes can still
// be added.
void GfxDevice::DynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchSource& source, UInt32 firstVertex,
                                 UInt32 vertexCount, const UInt16* indices, UInt32 indexCount, UInt32 transformFlags)
{
    using namespace GfxDeviceBatchingDetail;
    DynamicBatchingState& b = m_Batching;
    if (!b.open)
        return;

    // The batch's layout follows from its channels and the mesh's formats; a mesh that would give
    // another stride, or whose vertices are not all there, is left out.
    VertexChannelsLayout layout;
    const UInt32 stride = BuildDynamicBatchLayout(b.channelMask, source.channels, layout);
    if (stride == 0 || stride != b.stride || !SourceHoldsVertices(source, layout, firstVertex, vertexCount))
    {
        LogOnce("Dynamic batching left out a mesh whose vertices do not fit the batch's layout.", kError);
        return;
    }

    // Declared at function scope because indices is pointed at its data below and is read until
    // the index copy is done.
    dynamic_array<UInt16> quadIndices(kMemTempAlloc);
    if (b.topology == kPrimitiveQuads)
    {
        quadIndices.reserve(indexCount / 4 * 6);
        // Each quad 0 1 2 3 becomes 0 1 2 and 0 2 3, which keeps its winding. Writing the test as
        // q + 3 avoids unsigned underflow for counts below 3, and drops an incomplete quad at the
        // end: 6 indices give one quad.
        for (UInt32 q = 0; q + 3 < indexCount; q += 4)
        {
            const UInt16 i0 = indices[q], i1 = indices[q + 1], i2 = indices[q + 2], i3 = indices[q + 3];
            const UInt16 triangles[6] = {i0, i1, i2, i0, i2, i3};
            quadIndices.insert(quadIndices.end(), triangles, triangles + 6);
        }
        indices = quadIndices.data();
        indexCount = static_cast<UInt32>(quadIndices.size());
    }

    // Never write past what the chunk was sized for: a mesh that does not fit is left out.
    const bool joinStrip = b.topology == kPrimitiveTriangleStrip && b.indicesWritten > 0 && indexCount > 0;
    // Counts the extra strip indices before anything is written. A first strip of 3 needs 3 + 1
    // for padding = 4, and a following strip of 4 needs 4 + 2 for the join = 6.
    const UInt32 needed =
        indexCount + (joinStrip ? 2 : 0) + (b.topology == kPrimitiveTriangleStrip ? (indexCount & 1) : 0);
    if (b.verticesWritten + vertexCount > b.expectedVertexCount || b.indicesWritten + needed > b.indexCapacity)
        return;

    // Source indices count from the start of the mesh, but only the vertices from firstVertex on
    // are copied. The subtraction may wrap, and the 16-bit additions below wrap back: with nothing
    // written and firstVertex 1 the offset is 65535, and index 1 becomes 0.
    const UInt16 offset = static_cast<UInt16>(b.verticesWritten - firstVertex);
    UInt16* out = b.indexCursor;
    if (joinStrip)
    {
        // Two degenerate triangles join the strips.
        *out++ = b.indexCursor[-1];
        *out++ = static_cast<UInt16>(indices[0] + offset);
    }
    for (UInt32 i = 0; i < indexCount; ++i)
        *out++ = static_cast<UInt16>(indices[i] + offset);
    // Padding keeps the index count even after each strip. A strip of 3 takes 4 places and the
    // join 2 more, so the next mesh starts at position 6; an odd start would flip the facing of
    // its triangles.
    if (b.topology == kPrimitiveTriangleStrip && (indexCount & 1) != 0)
    {
        // Every mesh starts with even winding.
        *out = out[-1];
        ++out;
    }
    // Taken from the pointers so that join and padding indices are counted as well. The next strip
    // relies on this count being above zero before it reads the index behind the cursor.
    const UInt32 written = static_cast<UInt32>(out - b.indexCursor);
    b.indexCursor = out;
    b.indicesWritten += written;

    // The vertices are transformed by the mesh's matrix as they are written, which is why
    // EndDynamicBatching can draw the whole batch with one identity matrix.
    WriteDynamicBatchVertices(b.vertexCursor, layout, b.stride, matrix, source, firstVertex, vertexCount,
                              transformFlags);
    b.vertexCursor += static_cast<size_t>(vertexCount) * b.stride;
    // Must follow the index copy, because the offset above is built from the number of vertices
    // before this mesh.
    b.verticesWritten += vertexCount;
    b.meshesBatched += 1;
}

// Hands the written part of the chunk back, draws it in one call and adds the batch to the frame
// counters.
void GfxDevice::EndDynamicBatching(int transformType)
{
    DynamicBatchingState& b = m_Batching;
    if (!b.open)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    // The chunk was sized for the expected counts; the release passes what was really written,
    // which is less when meshes were left out. It comes before the draw, and the handle is reset
    // only after the draw has used it.
    vbo.ReleaseChunk(b.chunk, b.verticesWritten, b.indicesWritten);
    SetWorldMatrixAndType(Matrix4x4f::identity.GetPtr(), transformType);
    vbo.DrawChunk(b.chunk, b.bindings, b.channelMask, b.declaration, nullptr, 0);
    b.chunk.Reset();

    const int n = static_cast<int>(b.indicesWritten);
    int primitives = 0;
    // Quads were written as triangles, so they are counted in threes too. Strip counts include the
    // degenerate triangles of joins and padding: 10 indices count as 8.
    switch (b.topology)
    {
        case kPrimitiveTriangles:
        case kPrimitiveQuads: primitives = n / 3; break;
        case kPrimitiveTriangleStrip: primitives = n - 2; break;
        case kPrimitiveLines: primitives = n / 2; break;
        case kPrimitiveLineStrip: primitives = n - 1; break;
        case kPrimitivePoints: primitives = n; break;
    }
    GfxDeviceFrameCounters& c = m_Stats.counters;
    c.dynamicBatches += 1;
    c.dynamicBatchedDrawCalls += b.meshesBatched;
    // The strip formulas go negative for an empty batch, for example 0 - 2, so the value is
    // clamped before it is added to the counter.
    c.dynamicBatchedTriangles += primitives > 0 ? primitives : 0;
    c.dynamicBatchedVertices += b.verticesWritten;
    c.dynamicBatchingTicks += GetAbsoluteTicks() - b.startTicks;
    b.open = false;
}

// --- Geometry jobs -------------------------------------------------------------------------------

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc* job, const GeometryJobRecord* records, int count)
{
    JobBatchDispatcher* dispatcher = nullptr;
    alignas(JobBatchDispatcher) unsigned char dispatcherStorage[sizeof(JobBatchDispatcher)];
    // The dispatcher is built in place only if there is a job queue; otherwise the pointer stays
    // null and ScheduleOrRun runs each job on this thread.
    if (GetJobQueue() != nullptr)
        dispatcher = new (dispatcherStorage) JobBatchDispatcher();
    m_GeometryJobs.reserve(128);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobRecord& record = records[i];
        // The low bits of the fence handle select the slot, so SyncGeometryJob finds the same slot
        // again from the handle alone.
        const UInt32 slotIndex = record.fence & VersionedIndexPool::kIndexMask;
        if (m_GeometryJobs.size() <= slotIndex)
            m_GeometryJobs.resize(slotIndex + 1);
        // The reference is taken after the resize, because growing the array may move the slots.
        GeometryJobSlot& slot = m_GeometryJobs[slotIndex];
        GeometryJobOutput& output = *record.output;
        output.vertexData = nullptr;
        output.indexData = nullptr;
        output.vertexSize = record.vertexBytes;
        output.indexSize = record.indexBytes;
        if (record.vertexBuffer != nullptr)
        {
            output.vertexData = BeginBufferWrite(record.vertexBuffer, record.vertexOffset, record.vertexBytes);
            // The slot remembers a buffer only if its mapping succeeded, so the sync never ends a
            // write that did not begin. The job is scheduled either way and has to cope with a
            // null pointer.
            if (output.vertexData != nullptr)
            {
                slot.mappedVertexBuffer = record.vertexBuffer;
                slot.mappedVertexBytes = record.vertexBytes;
            }
        }
        if (record.indexBuffer != nullptr)
        {
            output.indexData = BeginBufferWrite(record.indexBuffer, record.indexOffset, record.indexBytes);
            if (output.indexData != nullptr)
            {
                slot.mappedIndexBuffer = record.indexBuffer;
                slot.mappedIndexBytes = record.indexBytes;
            }
        }
        // The job receives the address of the caller's output, which must therefore stay alive
        // until the job has been synced.
        GfxDeviceBatchingDetail::ScheduleOrRun(dispatcher, slot.fence, job, &output, record.dependency);
    }
    if (dispatcher != nullptr)
        dispatcher->~JobBatchDispatcher(); // kicks the batch
}

void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc* job, const GeometryJobRecord* records, int count,
                                               GfxPrimitiveType topology, DynamicVBOChunkHandle* outChunk)
{
    if (count <= 0)
        return;
    UInt32 commonStride = 0;
    for (int i = 0; i < count; ++i)
    {
        const UInt32 stride = records[i].vertexStride;
        // The shared chunk has a single stride that every record's stride divides: 12 and 8 give
        // 24. Records with stride 0 take no part.
        if (stride != 0)
            commonStride = commonStride == 0 ? stride : std::lcm(commonStride, stride);
    }

    // Each job's vertices start at the next multiple of its own stride.
    dynamic_array<size_t> vertexOffsets(static_cast<size_t>(count), kMemTempAlloc);
    dynamic_array<size_t> indexOffsets(static_cast<size_t>(count), kMemTempAlloc);
    size_t totalBytes = 0;
    size_t totalIndices = 0;
    for (int i = 0; i < count; ++i)
    {
        const size_t stride = records[i].vertexStride;
        if (stride != 0)
            totalBytes = (totalBytes + stride - 1) / stride * stride;
        vertexOffsets[i] = totalBytes;
        totalBytes += stride * records[i].vertexCount;
        indexOffsets[i] = totalIndices;
        totalIndices += records[i].indexCount;
    }

    DynamicVBOChunkHandle chunk;
    const bool any = totalBytes > 0 || totalIndices > 0;
    if (any && commonStride != 0)
    {
        // Rounds the byte total up to whole vertices of the common stride: 56 bytes at stride 24
        // make 3 vertices.
        const UInt32 vertices = static_cast<UInt32>((totalBytes + commonStride - 1) / commonStride);
        if (!GetDynamicVBO().GetChunk(commonStride, vertices, static_cast<UInt32>(totalIndices), topology, &chunk))
            chunk.Reset();
    }
    m_GeometryJobChunk = chunk;
    if (outChunk != nullptr)
        *outChunk = chunk;

    const UInt32 firstSlotIndex = records[0].fence & VersionedIndexPool::kIndexMask;
    if (m_GeometryJobs.size() <= firstSlotIndex)
        m_GeometryJobs.resize(firstSlotIndex + 1);
    // The whole group is tracked in the first record's slot, with one fence and the counts for
    // releasing the chunk. Syncing the first record's handle is what waits for these jobs and
    // releases the chunk.
    GeometryJobSlot& slot = m_GeometryJobs[firstSlotIndex];
    slot.chunkVertexCount = commonStride != 0 ? static_cast<UInt32>((totalBytes + commonStride - 1) / commonStride) : 0;
    slot.chunkIndexCount = static_cast<UInt32>(totalIndices);

    dynamic_array<JobListItem> jobs(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobRecord& record = records[i];
        GeometryJobOutput& output = *record.output;
        const bool hasVertices = record.vertexCount > 0 && chunk.vertexData != nullptr;
        const bool hasIndices = record.indexCount > 0 && chunk.indexData != nullptr;
        output.vertexData = hasVertices ? static_cast<UInt8*>(chunk.vertexData) + vertexOffsets[i] : nullptr;
        output.indexData = hasIndices ? chunk.indexData + indexOffsets[i] : nullptr;
        // Sizes are vertex and index counts here, whereas ScheduleGeometryJobs passes bytes.
        output.vertexSize = record.vertexCount;
        output.indexSize = record.indexCount;
        if (GetJobQueue() == nullptr)
            job(&output, 0);
        else
            jobs.push_back(JobListItem{job, &output});
    }
    if (!jobs.empty())
        ScheduleJobList(slot.fence, jobs.data(), static_cast<int>(jobs.size()));
}

// Waits for a slot's jobs, then gives back the memory they wrote to. The wait comes first in each
// branch, because unmapping or releasing earlier would take the memory from a running job. The
// slot's records are cleared afterwards, so a second sync does not give anything back twice.
void GfxDevice::SyncGeometryJobSlot(UInt32 slotIndex)
{
    if (slotIndex >= m_GeometryJobs.size())
        return;
    GeometryJobSlot& slot = m_GeometryJobs[slotIndex];
    if (slot.mappedVertexBuffer != nullptr || slot.mappedIndexBuffer != nullptr)
    {
        SyncFence(slot.fence);
        if (slot.mappedVertexBuffer != nullptr)
            EndBufferWrite(slot.mappedVertexBuffer, slot.mappedVertexBytes);
        if (slot.mappedIndexBuffer != nullptr)
            EndBufferWrite(slot.mappedIndexBuffer, slot.mappedIndexBytes);
        slot.mappedVertexBuffer = nullptr;
        slot.mappedIndexBuffer = nullptr;
        slot.mappedVertexBytes = 0;
        slot.mappedIndexBytes = 0;
    }
    else if (slot.chunkVertexCount != 0 || slot.chunkIndexCount != 0)
    {
        SyncFence(slot.fence);
        // The counts are set even when no chunk could be had, so the handle is checked before it
        // is released.
        if (DynamicVBO::IsHandleValid(GetDynamicVBO(), m_GeometryJobChunk))
            GetDynamicVBO().ReleaseChunk(m_GeometryJobChunk, slot.chunkVertexCount, slot.chunkIndexCount);
        m_GeometryJobChunk.Reset();
        slot.chunkVertexCount = 0;
        slot.chunkIndexCount = 0;
    }
    else
    {
        SyncFence(slot.fence);
    }
}

void GfxDevice::SyncGeometryJob(UInt32 fence)
{
    // Handles carry a version, so one that was already released fails here and cannot touch a slot
    // that has since been reused.
    if (!m_GeometryJobFences.IsValid(fence))
        return;
    m_GeometryJobFences.Release(fence);
    SyncGeometryJobSlot(fence & VersionedIndexPool::kIndexMask);
}

void GfxDevice::SyncAllGeometryJobs()
{
    // Goes through the slots rather than the handles, so all memory is given back before every
    // handle is invalidated.
    for (UInt32 i = 0; i < m_GeometryJobs.size(); ++i)
        SyncGeometryJobSlot(i);
    m_GeometryJobFences.ReleaseAll();
}
