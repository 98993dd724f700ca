#pragma once
// The immediate-mode stream of a device: begin a primitive, set vertex attributes, append
// vertices, end. Vertices are 88 bytes (position, normal, colour, four 3-component texture
// coordinates) written into dynamic-VBO chunks or the stream's own 768-vertex buffer; a full
// buffer is drawn and the primitive continues (a triangle strip keeps its last two vertices).

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"

class GfxDevice;
class MeshVertexFormat;
struct MeshVertexFormatService;

struct ImmediateVertexData
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertexData) == 88, "an immediate-mode vertex is 88 bytes");

class ImmediateGeometry
{
public:
    enum
    {
        kVertexStride = 88,
        kMaxVertices = 768,
        kBufferBytes = kVertexStride * kMaxVertices, // 67584
        kQuadCount = kMaxVertices / 4,               // 192
        kQuadIndexCount = kQuadCount * 6,            // 1152
    };

    ImmediateGeometry(GfxDevice& device, bool useDynamicVBO, bool alternateInputNumbering);
    ~ImmediateGeometry();
    ImmediateGeometry(const ImmediateGeometry&) = delete;
    ImmediateGeometry& operator=(const ImmediateGeometry&) = delete;

    void Begin(GfxPrimitiveType topology, const VertexInputBindings* bindings);
    void Vertex(float x, float y, float z);
    void End();
    // Position 0, normal 0, colour (1, 1, 1, 1), texture coordinates 0.
    void ResetCurrentVertex();
    // Deletes the own buffers through the device.
    void ReleaseBuffers();

    ImmediateVertexData& CurrentVertex() { return m_Current; }
    bool IsOpen() const { return m_WritePointer != nullptr; }
    bool UsesDynamicVBO() const { return m_UseDynamicVBO; }
    const VertexChannelsLayout& GetLayout() const { return m_Layout; }
    // The vertex format of the stream's vertex (null in a build without the mesh layer).
    MeshVertexFormat* GetVertexFormat() const { return m_VertexFormat; }
    const VertexInputBindings& GetDefaultBindings() const { return m_DefaultBindings; }
    GfxBuffer* GetQuadIndexBuffer() const { return m_QuadIndexBuffer; }

    // The 16-bit indices drawing quad q as the triangles (b+1, b+2, b), (b+2, b+3, b), b = 4q.
    static void FillQuadIndices(UInt16* indices, int quadCount);

private:
    void OpenWrite();
    void Flush();
    VertexDeclaration* GetDeclaration();

    GfxDevice& m_Device;
    VertexInputBindings m_Bindings;
    VertexInputBindings m_DefaultBindings;
    VertexChannelsLayout m_Layout;
    UInt32 m_LayoutChannelMask;
    const MeshVertexFormatService* m_FormatService; // the one that made the format
    MeshVertexFormat* m_VertexFormat;
    GfxBuffer* m_VertexBuffer;
    GfxBuffer* m_QuadIndexBuffer;
    UInt8* m_WritePointer;
    DynamicVBOChunkHandle m_Chunk;
    ImmediateVertexData m_Current;
    ImmediateVertexData m_Saved;
    int m_VertexCount;
    GfxPrimitiveType m_Topology;
    bool m_UseDynamicVBO;
};

// Primitives of a topology for a vertex count: triangles n/3, strip n-2, quads n/4, lines n/2,
// line strip n-1, points n (never below 0).
int GetPrimitiveCount(GfxPrimitiveType topology, int vertexCount);
