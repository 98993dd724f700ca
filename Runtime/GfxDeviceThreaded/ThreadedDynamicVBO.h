#pragma once
// The client's dynamic vertex buffer: producers fill a chunk's vertices and indices in staging
// memory on their own thread; releasing the chunk streams the bytes to the worker, which writes
// them into a chunk of the real device's buffer, and drawing it is a record the worker performs
// on that chunk. While the client does not record (its thread holds the real device) every call
// goes to the real device's buffer at once.

#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDeviceClient;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                  DynamicVBOChunkHandle* chunk) override;
    void ReleaseChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount) override;
    void DrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                   VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges, int subRangeCount) override;

    // The real buffer's record of a chunk the real device made (the geometry jobs' chunks), read
    // once the client has waited for the worker to release it (GfxDevice::SyncGeometryJob waits);
    // the client makes no records of its own.
    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create) override;

    UInt32 GetReleasedVertexCount() const { return m_ReleasedVertices; }

protected:
    // The client never owns device buffers.
    void* AllocateVertexSpace(UInt32, const DynamicVBOChunkHandle&) override { return nullptr; }
    void* AllocateIndexSpace(UInt32, const DynamicVBOChunkHandle&) override { return nullptr; }
    void DrawChunkRanges(const DynamicVBOChunkHandle&, const VertexInputBindings&, UInt32, VertexDeclaration*,
                         DrawBuffersRange*, int, UInt32) override
    {
    }
    void CommitChunk(const DynamicVBOChunkHandle&, UInt32, UInt32) override {}

private:
    void FreeStaging();

    GfxDeviceClient& m_Client;
    dynamic_array<UInt8> m_Vertices;
    dynamic_array<UInt16> m_Indices;
    UInt32 m_ReleasedVertices;
    UInt32 m_ReleasedIndices;
    UInt32 m_Stride;
    GfxPrimitiveType m_Topology;
    bool m_IndicesRequested;
    bool m_ChunkValid;
};
