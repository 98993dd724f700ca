/*
 * Gives producers staging memory for dynamic geometry and turns releasing and drawing a chunk into
 * records for the worker. The order is GetChunk, fill, ReleaseChunk, DrawChunk. One pair of
 * staging arrays, one stride and one topology serve the whole object, so a second GetChunk before
 * the release would overwrite the first chunk's state. GetChunk, ReleaseChunk and DrawChunk each
 * ask first whether the client is serializing and otherwise forward to the real device.
 */
#include "Runtime/GfxDeviceThreaded/ThreadedDynamicVBO.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDeviceThreaded/GfxDeviceClient.h"

ThreadedDynamicVBO::ThreadedDynamicVBO(GfxDeviceClient& client)
    : m_Client(client), m_Vertices(kMemTempAlloc), m_Indices(kMemTempAlloc), m_ReleasedVertices(0),
      m_ReleasedIndices(0), m_Stride(0), m_Topology(kPrimitiveTriangles), m_IndicesRequested(false), m_ChunkValid(false)
{
}

bool ThreadedDynamicVBO::GetChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                                  DynamicVBOChunkHandle* chunk)
{
    if (!m_Client.IsSerializing())
        return GetRealGfxDevice()->GetDynamicVBO().GetChunk(stride, vertexCount, indexCount, topology, chunk);
    m_Stride = stride;
    m_Topology = topology;
    *chunk = NewChunkHandle(*this);
    bool ok = true;
    if (vertexCount != 0)
    {
        // The size is in bytes: a stride of 32 and 4 vertices give 128. The contents are left
        // uninitialized, so the producer must write each vertex it later releases.
        m_Vertices.resize_uninitialized(size_t(stride) * vertexCount);
        chunk->vertexData = m_Vertices.data();
        ok &= chunk->vertexData != nullptr;
    }
    // Remembered so that ReleaseChunk can tell a chunk without indices, which is drawn, from one
    // whose indices were asked for but not written.
    m_IndicesRequested = indexCount != 0;
    if (indexCount != 0)
    {
        m_Indices.resize_uninitialized(indexCount);
        chunk->indexData = m_Indices.data();
        ok &= chunk->indexData != nullptr;
    }
    m_ChunkValid = ok;
    return ok;
}

void ThreadedDynamicVBO::ReleaseChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount)
{
    if (!m_Client.IsSerializing())
    {
        GetRealGfxDevice()->GetDynamicVBO().ReleaseChunk(chunk, vertexCount, indexCount);
        return;
    }
    // Stored before the early exit below, because DrawChunk reads the vertex count to skip a chunk
    // that was released empty.
    m_ReleasedVertices = vertexCount;
    m_ReleasedIndices = indexCount;
    m_ChunkValid = false;
    // Nothing to draw: no vertices, or indices asked for but none written.
    if (vertexCount == 0 || (indexCount == 0 && m_IndicesRequested))
    {
        FreeStaging();
        return;
    }
    m_Client.GetWriter().WriteDynamicVBOReleaseChunk(m_Stride, vertexCount, indexCount, m_Topology, chunk,
                                                     m_Vertices.data(), m_Indices.data());
    m_Client.GetWriter().Submit();
    // The pointers handed out by GetChunk dangle from here on.
    FreeStaging();
}

void ThreadedDynamicVBO::DrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings,
                                   UInt32 channelMask, VertexDeclaration* declaration,
                                   const DynamicVBOSubRange* subRanges, int subRangeCount)
{
    if (!m_Client.IsSerializing())
    {
        GetRealGfxDevice()->GetDynamicVBO().DrawChunk(chunk, bindings, channelMask, ResolveClientObject(declaration),
                                                      subRanges, subRangeCount);
        return;
    }
    m_Client.BeforeDrawCall();
    // With sub-ranges the first one's vertex count decides; without them the count of the last
    // release does.
    if (subRanges != nullptr && subRangeCount > 0 ? subRanges[0].vertexCount == 0 : m_ReleasedVertices == 0)
        return;
    // The declaration goes into the record unresolved, unlike on the direct path above. A null
    // pointer with a count of 3 and a valid pointer with a count of 0 both go out as null and 0.
    m_Client.GetWriter().WriteDynamicVBODrawChunk(chunk, bindings, channelMask, declaration,
                                                  subRangeCount > 0 ? subRanges : nullptr,
                                                  subRanges != nullptr ? subRangeCount : 0);
    m_Client.GetWriter().Submit();
}

DynamicVBOChunk* ThreadedDynamicVBO::GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create)
{
    GfxDevice* real = GetRealGfxDevice();
    // The last test keeps the lookup from coming back to this client when it is itself the
    // published real device.
    if (create || real == nullptr || real == &static_cast<GfxDevice&>(m_Client))
        return nullptr;
    return real->GetDynamicVBO().GetChunkRecord(chunk, false);
}

void ThreadedDynamicVBO::FreeStaging()
{
    m_Vertices.clear_dealloc();
    m_Indices.clear_dealloc();
    m_IndicesRequested = false;
}
