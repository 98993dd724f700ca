#pragma once
// The device's per-frame dynamic vertex and index buffer: callers take a chunk, write vertices and
// 16-bit indices into it, release it with the counts they wrote and draw it. A device creates its
// own (GfxDevice::CreateDynamicVBO) and keeps it for its life.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

struct VertexInputBindings;

class DynamicVBO
{
public:
    virtual ~DynamicVBO() = default;

    // Room for vertexCount vertices of the stride and indexCount indices; false when it cannot be
    // had (the chunk stays invalid).
    virtual bool GetChunk(UInt32 stride, UInt32 vertexCount, UInt32 indexCount, GfxPrimitiveType topology,
                          DynamicVBOChunkHandle* outChunk) = 0;
    // Ends the writing; the counts are what was actually written.
    virtual void ReleaseChunk(const DynamicVBOChunkHandle& chunk, UInt32 actualVertices, UInt32 actualIndices) = 0;
    // Draws the released chunk; without ranges the whole chunk in its topology.
    virtual void DrawChunk(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                           VertexDeclaration* declaration, const DrawBuffersRange* ranges, int rangeCount) = 0;
    // Once per frame, with the frame id.
    virtual void Update(int frame) {}
    virtual int GetPendingFrameCount() const { return 0; }
};
