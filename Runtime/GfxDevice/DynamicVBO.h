#pragma once
// The device's per-frame dynamic vertex and index buffer. Producers of geometry rebuilt every
// frame (immediate mode, dynamic batches, sprites, text, UI) take a chunk, write vertices and
// 16-bit indices into it, release it with the counts they wrote and draw it:
//
//   DynamicVBOChunkHandle chunk;
//   if (vbo.GetChunk(stride, vertexCount, indexCount, kPrimitiveTriangles, &chunk))
//   {
//       ... write chunk.vertexData and chunk.indexData ...
//       vbo.ReleaseChunk(chunk, verticesWritten, indicesWritten);
//       vbo.DrawChunk(chunk, bindings, channelMask, declaration, nullptr, 0);
//   }
//
// Chunks live for one frame. This base keeps the chunk bookkeeping, the frame numbering and the
// emulation of quads on devices without them; a concrete buffer (the mesh layer's
// GenericDynamicVBO over device buffers, the null device's in memory) provides the space, the
// commit and the draw. A device creates its own (GfxDevice::CreateDynamicVBO) and keeps it.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct VertexInputBindings;

// What the buffer knows of a chunk.
struct DynamicVBOChunk
{
    bool hasIndices = false;
    UInt32 stride = 0;
    UInt32 vertexCount = 0;
    UInt32 indexCount = 0;
    SInt32 topology = -1;
    GfxBuffer* vertexBuffer = nullptr; // device buffers the chunk lives in
    GfxBuffer* indexBuffer = nullptr;
    UInt32 vertexByteOffset = 0; // where the committed data starts in them
    UInt32 indexByteOffset = 0;
};

// Part of a chunk to draw, in vertices and indices of the chunk.
struct DynamicVBOSubRange
{
    UInt32 vertexStride;
    UInt32 firstVertex;
    UInt32 vertexCount;
    UInt32 firstIndex;
    UInt32 indexCount;
};

class DynamicVBO
{
public:
    DynamicVBO();
    virtual ~DynamicVBO();
    DynamicVBO(const DynamicVBO&) = delete;
    DynamicVBO& operator=(const DynamicVBO&) = delete;

    // Room for vertexCount vertices of the stride and indexCount indices in this frame. An
    // invalid handle (none yet, or one of an earlier frame) is replaced by a new one. False when
    // the space cannot be had: both pointers are then null and the producer skips drawing.
    virtual bool GetChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                          DynamicVBOChunkHandle* chunk);
    // Ends the writing; the counts are what was actually written (quads become triangles here on
    // devices without them).
    virtual void ReleaseChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount);
    // Draws the released chunk: without sub-ranges the whole chunk. A chunk without vertices, or
    // with indices but none written, draws nothing.
    virtual void DrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                           VertexDeclaration* declaration, const DynamicVBOSubRange* subRanges, int subRangeCount);
    // Once per frame (GfxDevice::DynamicVBOFrameUpdate) with the id of the frame that ended.
    virtual void StartFrame(UInt16 previousFrame);
    // The record of a handle's chunk, made when asked to create; null when there is none.
    virtual DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create) { return nullptr; }

    bool WasLastChunkOk() const { return m_LastChunkOk; }
    bool IsCreatedOffMainThread() const { return m_CreatedOffMainThread; }

    // Starts the next frame of every dynamic VBO: chunk ids count from 0 again. Returns the id of
    // the frame that ended; the player loop passes it to GfxDevice::DynamicVBOFrameUpdate.
    static UInt32 AdvanceFrame();
    static UInt32 GetFrameId();
    // A fresh handle of the current frame (no pointers yet).
    static DynamicVBOChunkHandle NewChunkHandle(const DynamicVBO& vbo);
    // The handle names a chunk of the current frame (or of a VBO off the main thread, whose
    // handles never expire).
    static bool IsHandleValid(const DynamicVBO& vbo, const DynamicVBOChunkHandle& chunk);

protected:
    // Writable space for the chunk's vertices or indices; null when it cannot be had.
    virtual void* AllocateVertexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk) = 0;
    virtual void* AllocateIndexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk) = 0;
    // One draw call over the ranges (first index in bytes, vertices counted from the chunk).
    virtual void DrawChunkRanges(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings,
                                 UInt32 channelMask, VertexDeclaration* declaration, DrawBuffersRange* ranges,
                                 int rangeCount, UInt32 stride) = 0;
    // The chunk's data is final: the counts written.
    virtual void CommitChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount) = 0;

private:
    bool EmulatesQuads(const DynamicVBOChunk& record) const;

    dynamic_array<UInt16> m_QuadIndices; // indices of a quad chunk while it is written
    bool m_LastChunkOk;
    bool m_CreatedOffMainThread;
};

// The chunk records of a concrete buffer: one array per frame parity, one for handles made off the
// main thread. A frame's records are emptied when the frame after it starts.
class DynamicVBOChunkRecords
{
public:
    DynamicVBOChunkRecords();

    // Record id of the handle's array; with create, the array grows to hold it (fresh records).
    DynamicVBOChunk* Get(const DynamicVBOChunkHandle& chunk, bool create);
    void StartFrame(UInt16 previousFrame);

private:
    dynamic_array<DynamicVBOChunk> m_Frames[2];
    dynamic_array<DynamicVBOChunk> m_OffThread;
};
