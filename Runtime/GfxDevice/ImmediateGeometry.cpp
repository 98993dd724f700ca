/*
 * Gathers vertices one at a time into mapped memory and draws them when the memory is full or the
 * primitive ends. Begin opens the memory, Vertex copies the current attributes into it, and Flush
 * hands it back and draws; when a buffer fills, Vertex flushes, reopens and goes on. A non-null
 * m_WritePointer is the open state that these steps share, so calls made while it is null do
 * nothing. The GfxDevice functions at the end forward to the device's stream, and ImmediateShape
 * builds its solids from those same calls.
 */
#include "Runtime/GfxDevice/ImmediateGeometry.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MeshVertexFormatService.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace ImmediateGeometryDetail
{
// Holds just the pointer, so the installed service has to outlive each stream that has picked it
// up.
std::atomic<const MeshVertexFormatService*> s_FormatService{nullptr};
}

void SetMeshVertexFormatService(const MeshVertexFormatService* service)
{
    ImmediateGeometryDetail::s_FormatService.store(service);
}

const MeshVertexFormatService* GetMeshVertexFormatService()
{
    return ImmediateGeometryDetail::s_FormatService.load();
}

// Integer division drops an unfinished primitive: 26 vertices make 6 quads. A strip of one vertex
// would give -1, which becomes 0, and a topology not listed also gives 0; Flush skips the draw in
// these cases.
int GetPrimitiveCount(GfxPrimitiveType topology, int n)
{
    int count = 0;
    switch (topology)
    {
        case kPrimitiveTriangles: count = n / 3; break;
        case kPrimitiveTriangleStrip: count = n - 2; break;
        case kPrimitiveQuads: count = n / 4; break;
        case kPrimitiveLines: count = n / 2; break;
        case kPrimitiveLineStrip: count = n - 1; break;
        case kPrimitivePoints: count = n; break;
    }
    return count > 0 ? count : 0;
}

// The format service is read once, here. A stream made while the slot is empty stays without a
// vertex format for its whole life, even if a service is installed later.
ImmediateGeometry::ImmediateGeometry(GfxDevice& device, bool useDynamicVBO, bool alternateInputNumbering)
    : m_Device(device), m_LayoutChannelMask(0), m_FormatService(GetMeshVertexFormatService()), m_VertexFormat(nullptr),
      m_VertexBuffer(nullptr), m_QuadIndexBuffer(nullptr), m_WritePointer(nullptr), m_VertexCount(0),
      m_Topology(kPrimitiveTriangles), m_UseDynamicVBO(useDynamicVBO)
{
    // Channels that the loop below does not fill stay zero, the same value GetDeclaration uses for
    // a channel that is left out.
    std::memset(&m_Layout, 0, sizeof(m_Layout));
    static const int kChannels[7] = {kShaderChannelVertex,    kShaderChannelNormal,    kShaderChannelColor,
                                     kShaderChannelTexCoord0, kShaderChannelTexCoord1, kShaderChannelTexCoord2,
                                     kShaderChannelTexCoord3};
    // Byte offsets into ImmediateVertexData: three floats of position end at 12, the normal at 24,
    // four colour floats at 40, then 12 bytes for each texture coordinate up to 88. They must
    // change together with that struct.
    static const UInt8 kOffsets[7] = {0, 12, 24, 40, 52, 64, 76};
    static const UInt8 kDimensions[7] = {3, 3, 4, 3, 3, 3, 3};
    // Entry i belongs to kChannels[i], so by default normals go to input 2 and colours to input 1.
    static const int kInputs[7] = {0, 2, 1, 4, 5, 6, 7};
    static const int kAlternateInputs[7] = {12, 13, 14, 15, 16, 17, 18};
    m_DefaultBindings.Reset();
    for (int i = 0; i < 7; ++i)
    {
        m_Layout.channels[kChannels[i]] = ChannelInfo{0, kOffsets[i], kChannelFormatFloat, kDimensions[i]};
        m_DefaultBindings.Bind(kChannels[i], alternateInputNumbering ? kAlternateInputs[i] : kInputs[i]);
        m_LayoutChannelMask |= 1U << kChannels[i];
    }
    if (m_FormatService != nullptr)
        m_VertexFormat = m_FormatService->createFormat(m_Layout, kMemGfxDevice);
    m_Bindings = m_DefaultBindings;
    ResetCurrentVertex();
    m_Saved = m_Current;
}

// Only the vertex format is given back here, through the service that made it. The buffers are
// left to ReleaseBuffers, which has to run while the device can still delete them.
ImmediateGeometry::~ImmediateGeometry()
{
    if (m_VertexFormat != nullptr)
        m_FormatService->destroyFormat(m_VertexFormat, kMemGfxDevice);
}

void ImmediateGeometry::ReleaseBuffers()
{
    if (m_VertexBuffer != nullptr)
        m_Device.DeleteBuffer(m_VertexBuffer);
    if (m_QuadIndexBuffer != nullptr)
        m_Device.DeleteBuffer(m_QuadIndexBuffer);
    // With null pointers a second call does nothing, and the next Begin or quad draw creates its
    // buffer anew.
    m_VertexBuffer = nullptr;
    m_QuadIndexBuffer = nullptr;
}

void ImmediateGeometry::ResetCurrentVertex()
{
    std::memset(&m_Current, 0, sizeof(m_Current));
    for (float& c : m_Current.color)
        c = 1.0F;
}

// Both triangles keep the quad's winding and share the edge from b to b+2. Quad 1 has b = 4 and
// gives 5, 6, 4, 6, 7, 4. The last of 192 quads ends at index 767, well inside 16 bits.
void ImmediateGeometry::FillQuadIndices(UInt16* indices, int quadCount)
{
    for (int q = 0; q < quadCount; ++q)
    {
        const UInt16 b = static_cast<UInt16>(4 * q);
        UInt16* out = indices + 6 * q;
        out[0] = b + 1;
        out[1] = b + 2;
        out[2] = b;
        out[3] = b + 2;
        out[4] = b + 3;
        out[5] = b;
    }
}

// On failure the write pointer stays null, which leaves the stream closed: the following Vertex
// and End calls are then ignored.
void ImmediateGeometry::OpenWrite()
{
    m_WritePointer = nullptr;
    if (m_UseDynamicVBO)
    {
        // The final vertex count is not known yet, so room for a full buffer is requested and
        // Flush reports how much was used.
        if (m_Device.GetDynamicVBO().GetChunk(kVertexStride, kMaxVertices, 0, m_Topology, &m_Chunk))
            m_WritePointer = static_cast<UInt8*>(m_Chunk.vertexData);
        else
            m_Chunk.Reset();
    }
    else
    {
        m_WritePointer = static_cast<UInt8*>(m_Device.BeginBufferWrite(m_VertexBuffer, 0, 0));
    }
}

void ImmediateGeometry::Begin(GfxPrimitiveType topology, const VertexInputBindings* bindings)
{
    // A Begin inside an open primitive is ignored; the first one goes on with its own topology and
    // bindings.
    if (IsOpen())
        return;
    if (!m_UseDynamicVBO && m_VertexBuffer == nullptr)
    {
        m_VertexBuffer = m_Device.CreateVertexBuffer();
        if (m_VertexBuffer == nullptr)
            return;
        // Null data only sets the size; the vertices arrive later through the mapped pointer.
        m_Device.UpdateBuffer(m_VertexBuffer, kGfxBufferUsageDynamic, 1, kBufferBytes, nullptr, 0);
    }
    // The bindings are copied, so the caller's object need not live until End.
    m_Bindings = bindings != nullptr ? *bindings : m_DefaultBindings;
    m_Topology = topology;
    m_VertexCount = 0;
    // Must follow the assignment of m_Topology, which OpenWrite passes on when it asks for a
    // chunk.
    OpenWrite();
    ResetCurrentVertex();
}

// The result depends on the bindings of the current Begin, so Flush asks for it at each draw.
VertexDeclaration* ImmediateGeometry::GetDeclaration()
{
    if (m_VertexFormat != nullptr)
        return m_FormatService->getVertexDeclaration(m_VertexFormat, m_Device, m_Bindings.channelMask);
    // Without the mesh layer: the stream's own channels that the program uses.
    VertexChannelsLayout layout = m_Layout;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((m_Bindings.channelMask & (1U << c)) == 0)
            layout.channels[c] = ChannelInfo{0, 0, 0, 0};
    }
    return m_Device.GetVertexDeclaration(layout);
}

// Expects an open stream and leaves it closed. The memory is handed back even when there are too
// few vertices for a primitive; only the draw is skipped.
void ImmediateGeometry::Flush()
{
    const int n = m_VertexCount;
    const int primitives = GetPrimitiveCount(m_Topology, n);
    VertexDeclaration* declaration = GetDeclaration();
    if (m_UseDynamicVBO)
    {
        DynamicVBO& vbo = m_Device.GetDynamicVBO();
        vbo.ReleaseChunk(m_Chunk, n, 0);
        if (primitives > 0)
            vbo.DrawChunk(m_Chunk, m_Bindings, m_LayoutChannelMask, declaration, nullptr, 0);
        m_Chunk.Reset();
    }
    else
    {
        // The write must end before the draw reads the buffer. With 24 vertices, 2112 bytes are
        // reported as written.
        m_Device.EndBufferWrite(m_VertexBuffer, static_cast<size_t>(n) * kVertexStride);
        if (primitives > 0)
        {
            GfxBuffer* indexBuffer = nullptr;
            GfxPrimitiveType topology = m_Topology;
            UInt32 indexCount = 0;
            if (m_Topology == kPrimitiveQuads && !GetGraphicsCaps().hasNativeQuads)
            {
                // Built at the first quad draw for the full 192 quads and then reused; smaller
                // draws use just the front of it.
                if (m_QuadIndexBuffer == nullptr)
                {
                    m_QuadIndexBuffer = m_Device.CreateIndexBuffer();
                    if (m_QuadIndexBuffer != nullptr)
                    {
                        UInt16 indices[kQuadIndexCount];
                        FillQuadIndices(indices, kQuadCount);
                        m_Device.UpdateBuffer(m_QuadIndexBuffer, kGfxBufferUsageStatic, 1, sizeof(indices), indices, 0);
                    }
                }
                indexBuffer = m_QuadIndexBuffer;
                topology = kPrimitiveTriangles;
                // Rounds down to whole quads: 26 vertices give 26 / 4 * 6 = 36 indices, and the
                // last two vertices are not referenced.
                indexCount = static_cast<UInt32>(n / 4 * 6);
            }
            const VertexStreamSource stream = {m_VertexBuffer, kVertexStride};
            const DrawBuffersRange range = {topology, 0, indexCount, 0, 0, static_cast<UInt32>(n), 0};
            m_Device.DrawBuffers(indexBuffer, &stream, 1, &range, 1, declaration, &m_Bindings);
        }
    }
    m_WritePointer = nullptr;
    m_VertexCount = 0;
}

void ImmediateGeometry::Vertex(float x, float y, float z)
{
    if (!IsOpen())
        return;
    m_Current.position[0] = x;
    m_Current.position[1] = y;
    m_Current.position[2] = z;
    // The whole current vertex is copied and m_Current is not reset, so colour, normal and texture
    // coordinates carry over to the following vertices.
    std::memcpy(m_WritePointer, &m_Current, kVertexStride);
    m_WritePointer += kVertexStride;
    ++m_VertexCount;
    // The count already includes this vertex, so this keeps number 767. Number 768 is still in
    // m_Current when the buffer is flushed, and together they restart the strip without reading
    // back memory that was handed over.
    if (m_VertexCount == kMaxVertices - 1 && m_Topology == kPrimitiveTriangleStrip)
        m_Saved = m_Current;
    // 768 is a multiple of 2, 3 and 4, so a full buffer does not cut a line, triangle or quad of a
    // list in two.
    if (m_VertexCount < kMaxVertices)
        return;

    // Full: draw it and go on in a fresh buffer; a strip continues from its last two vertices.
    Flush();
    OpenWrite();
    if (IsOpen() && m_Topology == kPrimitiveTriangleStrip)
    {
        // The new buffer starts at vertex 766 counted from 0. That number is even, so the
        // alternating winding of the strip stays the same; an odd kMaxVertices would flip it.
        std::memcpy(m_WritePointer, &m_Saved, kVertexStride);
        std::memcpy(m_WritePointer + kVertexStride, &m_Current, kVertexStride);
        m_WritePointer += 2 * kVertexStride;
        m_VertexCount = 2;
    }
}

// If the last vertex just filled a buffer, this flushes the freshly opened one, which holds too
// little for a primitive and is not drawn.
void ImmediateGeometry::End()
{
    if (!IsOpen())
        return;
    Flush();
}

// --- The device's immediate-mode operations ------------------------------------------------------

void GfxDevice::ImmediateBegin(GfxPrimitiveType topology, const VertexInputBindings* bindings)
{
    if (m_Immediate != nullptr)
        m_Immediate->Begin(topology, bindings);
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_Immediate != nullptr)
        m_Immediate->Vertex(x, y, z);
}

// Applies to vertices appended afterwards. Begin resets the attributes, so a value set before it
// is lost.
void GfxDevice::ImmediateNormal(float x, float y, float z)
{
    if (m_Immediate == nullptr)
        return;
    float* normal = m_Immediate->CurrentVertex().normal;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

void GfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    if (m_Immediate == nullptr)
        return;
    float* color = m_Immediate->CurrentVertex().color;
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}

void GfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int unit = 0; unit < 4; ++unit)
        ImmediateTexCoord(unit, x, y, z);
}

void GfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    // texCoords has four entries, so other units are ignored.
    if (m_Immediate == nullptr || unit < 0 || unit > 3)
        return;
    float* uv = m_Immediate->CurrentVertex().texCoords[unit];
    uv[0] = x;
    uv[1] = y;
    uv[2] = z;
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate != nullptr)
        m_Immediate->End();
}

namespace ImmediateShapeDetail
{
// The twenty vertices of a regular dodecahedron around the unit sphere, as (r, azimuth, z) rings.
void DodecahedronVertex(int i, float out[3])
{
    // Each ring lies on the unit sphere, up to rounding: 0.607 and 0.795 squared add up to about
    // 1, as do 0.982 and 0.188.
    static const float kZ[4] = {0.795F, 0.188F, -0.188F, -0.795F};
    static const float kR[4] = {0.607F, 0.982F, 0.982F, 0.607F};
    static const float kAzimuthStart[4] = {0.0F, 0.0F, 36.0F, 36.0F};
    // Takes i from 0 to 19, five to a ring. Vertex 7 is in ring 1 at 0 + 2 * 72 = 144 degrees.
    const int ring = i / 5;
    const float degrees = kAzimuthStart[ring] + 72.0F * static_cast<float>(i % 5);
    const float radians = degrees * 3.14159265358979F / 180.0F;
    out[0] = kR[ring] * std::cos(radians);
    out[1] = kR[ring] * std::sin(radians);
    out[2] = kZ[ring];
}

// The twelve pentagons as five vertex indices each: the top, five around the top ring, five
// around the bottom ring, the bottom.
void DodecahedronFace(int face, int out[5])
{
    // The bottom face lists its ring backwards, 19 down to 15, so that it winds counter-clockwise
    // seen from outside, like the other faces.
    if (face == 0 || face == 11)
    {
        const int base = face == 0 ? 0 : 15;
        for (int k = 0; k < 5; ++k)
            out[k] = base + (face == 0 ? k : 4 - k);
        return;
    }
    const int i = (face - 1) % 5;
    // Wraps round to close the ring: face 5 has i = 4 and j = 0 and becomes 4, 9, 14, 5, 0.
    const int j = (i + 1) % 5;
    if (face <= 5)
    {
        const int upper[5] = {i, 5 + i, 10 + i, 5 + j, j};
        std::memcpy(out, upper, sizeof(upper));
    }
    else
    {
        const int lower[5] = {10 + i, 15 + i, 15 + j, 10 + j, 5 + j};
        std::memcpy(out, lower, sizeof(lower));
    }
}
}

// Draws a cube for shape 0 and a dodecahedron for shape 1; other values log an error and append
// nothing. Call it outside a Begin and End pair: within one, its own Begin is ignored, its
// vertices join the open primitive and its End closes that primitive.
void GfxDevice::ImmediateShape(float x, float y, float z, float scale, int shape)
{
    const float s = scale;
    if (shape == 0)
    {
        // Corners are one unit from the centre on each axis, so scale is half the cube's edge
        // length.
        static const float kCorners[24][3] = {
            {+1, -1, -1}, {-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, // z-
            {-1, -1, +1}, {+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}, // z+
            {-1, +1, -1}, {-1, -1, -1}, {-1, -1, +1}, {-1, +1, +1}, // x-
            {+1, -1, -1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}, // x+
            {-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}, {-1, -1, +1}, // y-
            {+1, +1, -1}, {-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, // y+
        };
        ImmediateBegin(kPrimitiveQuads, nullptr);
        ImmediateNormal(0.0F, 0.0F, 0.0F);
        for (const float* c : kCorners)
            ImmediateVertex(x + c[0] * s, y + c[1] * s, z + c[2] * s);
        ImmediateEnd();
        return;
    }
    if (shape == 1)
    {
        const float radius = s * 1.258408F;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        ImmediateNormal(0.0F, 0.0F, 0.0F);
        for (int f = 0; f < 12; ++f)
        {
            int face[5];
            ImmediateShapeDetail::DodecahedronFace(f, face);
            float p[5][3];
            for (int k = 0; k < 5; ++k)
                ImmediateShapeDetail::DodecahedronVertex(face[k], p[k]);
            // Splits the pentagon into a fan around p[0]: (0, 1, 2), (0, 2, 3), (0, 3, 4). Twelve
            // faces make 108 vertices, which fit in one buffer.
            for (int t = 1; t <= 3; ++t)
            {
                const float* corners[3] = {p[0], p[t], p[t + 1]};
                for (const float* c : corners)
                    ImmediateVertex(x + c[0] * radius, y + c[1] * radius, z + c[2] * radius);
            }
        }
        ImmediateEnd();
        return;
    }
    ErrorString("Unknown ImmediateShape");
}
