#pragma once
// The dynamic vertex buffer over device buffers that the back ends create
// (GfxDevice::CreateDynamicVBO). Buffer mode 2 sub-allocates: successive chunks share one large
// buffer (each starting at a multiple of its vertex stride) until one does not fit, and a buffer
// too small for a chunk grows to the next power of two. Modes 1 and 4 give every chunk the next
// buffer, sized exactly. Every buffer is created with the mode as its usage; buffers are reused
// every frame and live as long as the VBO.
//
//   DynamicVBO* vbo = ORVEX_NEW(GenericDynamicVBO, kMemGfxDevice)(device, 2, 1048576, 65536);

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

class GenericDynamicVBO : public DynamicVBO
{
public:
    enum BufferMode
    {
        kBufferPerChunk = 1,
        kSharedBuffers = 2,
        kBufferPerChunkStream = 4,
    };

    GenericDynamicVBO(GfxDevice& device, int bufferMode, UInt32 minVertexBufferSize, UInt32 minIndexBufferSize);
    ~GenericDynamicVBO() override;

    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& chunk, bool create) override;
    void StartFrame(UInt16 previousFrame) override;

    int GetBufferMode() const { return m_BufferMode; }
    size_t GetVertexBufferCount() const { return m_Vertices.buffers.size(); }
    size_t GetIndexBufferCount() const { return m_Indices.buffers.size(); }
    // Bytes the VBO gave the buffer (0 for a buffer it does not hold).
    UInt32 GetBufferSize(const GfxBuffer* buffer) const;

protected:
    void* AllocateVertexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk) override;
    void* AllocateIndexSpace(UInt32 bytes, const DynamicVBOChunkHandle& chunk) override;
    void DrawChunkRanges(const DynamicVBOChunkHandle& chunk, const VertexInputBindings& bindings, UInt32 channelMask,
                         VertexDeclaration* declaration, DrawBuffersRange* ranges, int rangeCount,
                         UInt32 stride) override;
    void CommitChunk(const DynamicVBOChunkHandle& chunk, UInt32 vertexCount, UInt32 indexCount) override;

private:
    struct SizedBuffer
    {
        GfxBuffer* buffer;
        UInt32 size;
    };

    // The vertex or the index side: its buffers, the one written now and where.
    struct BufferList
    {
        dynamic_array<SizedBuffer> buffers{kMemDefault};
        SInt32 current = -1;
        UInt32 writeOffset = 0;
        UInt32 minSize = 0;
        GfxBufferKind kind = kGfxBufferVertex;
    };

    void* AllocateSpace(BufferList& list, UInt32 bytes, UInt32 stride, GfxBuffer*& outBuffer);

    GfxDevice& m_Device;
    int m_BufferMode;
    BufferList m_Vertices;
    BufferList m_Indices;
    DynamicVBOChunkRecords m_Records;
};
