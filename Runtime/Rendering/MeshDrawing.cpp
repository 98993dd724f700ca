/*
 * Draws sub-meshes, whole meshes and geometry made by the vertex program through the current
 * GfxDevice, and draws nothing when there is none. DrawMeshWithChannels is the common path: it
 * fetches the mesh's buffers for the wanted channels, clamps the sub-mesh index and issues one
 * DrawBuffers call. DrawMeshWithMatrix wraps that path in a temporary change of the device's view
 * and world matrices, and DrawMeshImmediate falls back on it unless the renderer type copies
 * through the dynamic buffer. The two procedural draws take no mesh; they check the device's
 * capabilities and count themselves in the frame statistics.
 */
#include "Runtime/Rendering/MeshDrawing.h"

#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Meshes/ChannelLayout.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

// With 3 sub-meshes, index 7 becomes 2 and index -4 becomes 0. With none, index 0 first becomes -1
// and then 0, so a result of 0 does not prove that a sub-mesh exists.
int ClampSubMeshIndex(const Mesh& mesh, int subMeshIndex)
{
    const int count = int(mesh.CountSubMeshes());
    if (subMeshIndex >= count)
        subMeshIndex = count - 1;
    return subMeshIndex < 0 ? 0 : subMeshIndex;
}

bool IsTessellationActive()
{
    // Either stage alone is enough, and without a device the answer is false.
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && (device->IsShaderActive(kShaderHull) || device->IsShaderActive(kShaderDomain));
}

void DrawMeshWithChannels(const VertexInputBindings* channels, Mesh& mesh, int subMeshIndex, Mesh* additionalStreams)
{
    GfxDevice* device = GetGfxDevice();
    // The count is checked here because the clamp below would turn any index into 0 even for a
    // mesh that has no sub-mesh 0.
    if (device == nullptr || mesh.CountSubMeshes() == 0)
        return;
    const UInt32 wanted = channels != nullptr ? channels->channelMask : mesh.GetChannelMask();
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, wanted, additionalStreams))
        return;
    // The bound hull and domain programs are looked at here, so the pass has to be activated
    // before this call for the sub-mesh to match the primitives the programs expect.
    const SubMesh subMesh =
        mesh.GetSubMeshForDraw(UInt32(ClampSubMeshIndex(mesh, subMeshIndex)), IsTessellationActive());
    const DrawBuffersRange range = subMesh.GetDrawRange();
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                        channels);
}

void DrawMeshBuffers(const MeshBuffers& buffers, Mesh& mesh, const VertexInputBindings* channels, int subMeshIndex)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const SubMesh subMesh =
        mesh.GetSubMeshForDraw(UInt32(ClampSubMeshIndex(mesh, subMeshIndex)), IsTessellationActive());
    const DrawBuffersRange range = subMesh.GetDrawRange();
    // Only a range with neither indices nor vertices is skipped; one with either count above 0
    // still reaches the device.
    if (range.indexCount == 0 && range.vertexCount == 0)
        return;
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                        channels);
}

void DrawMeshImmediate(const VertexInputBindings* channels, Mesh& mesh, UInt32 channelMask)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const int renderer = int(device->GetRenderer());
    if (renderer != kGfxRendererImmediateCopy0 && renderer != kGfxRendererImmediateCopy18)
    {
        // On this path channelMask plays no part: the channels come from the bindings, or from the
        // mesh itself when there are none, and only sub-mesh 0 is drawn.
        DrawMeshWithChannels(channels, mesh, 0, nullptr);
        return;
    }
    // The mesh's channels of the mask, packed one after another in channel order.
    const VertexData& vertices = mesh.GetVertexData();
    // Channels the mesh lacks drop out of the mask, so the packed layout has no gaps for them.
    const UInt32 mask = channelMask & vertices.GetChannelMask();
    VertexChannelsLayout packed = {};
    UInt32 stride = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        if ((mask & (1U << channel)) == 0 || !info.IsValid())
            continue;
        // Each channel starts where the previous one ended, all in stream 0. A channel of 12 bytes
        // followed by one of 8 gets offsets 0 and 12, and the stride ends at 20.
        packed.channels[channel] = {0, UInt8(stride), info.format, info.dimension};
        // Only the low four bits of the dimension count as components, here and in the copy below;
        // both sizes must be worked out the same way or the channels would overlap.
        stride += UInt32(GetVertexChannelFormatSize(info.format)) * (info.dimension & 0xF);
    }
    const UInt32 vertexCount = vertices.GetVertexCount();
    const UInt32 indexCount = UInt32(mesh.GetIndexBuffer().size() / sizeof(UInt16));
    // These cases leave before a chunk is requested, so no chunk is taken that would then go
    // unreleased.
    if (stride == 0 || vertexCount == 0 || mesh.CountSubMeshes() == 0)
        return;
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const GfxPrimitiveType topology = GfxPrimitiveType(mesh.GetSubMesh(0).topology);
    if (!vbo.GetChunk(stride, vertexCount, indexCount, topology, &chunk))
        return;
    UInt8* out = static_cast<UInt8*>(chunk.vertexData);
    const UInt8* data = vertices.GetDataPtr();
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
    {
        // Channels skipped while packing kept their zero-initialised entry, and the validity test
        // passes over them here as well.
        const ChannelInfo& target = packed.channels[channel];
        if (!target.IsValid())
            continue;
        const ChannelInfo& source = vertices.GetChannel(channel);
        const StreamInfo& stream = vertices.GetStream(source.stream);
        const UInt32 size = UInt32(GetVertexChannelFormatSize(source.format)) * (source.dimension & 0xF);
        // Copies one channel for all vertices before the next, from the source's own stream and
        // stride to the packed stride. With stride 20 and offset 12, vertex 2 is written at byte
        // 52.
        for (UInt32 v = 0; v < vertexCount; ++v)
            std::memcpy(out + v * stride + target.offset, data + stream.offset + v * stream.stride + source.offset,
                        size);
    }
    if (indexCount > 0)
        std::memcpy(chunk.indexData, mesh.GetIndexBuffer().data(), indexCount * sizeof(UInt16));
    // The chunk is released with the counts written into it once both copies are done, and only
    // then drawn.
    vbo.ReleaseChunk(chunk, vertexCount, indexCount);
    VertexInputBindings bindings;
    if (channels != nullptr)
        bindings = *channels;
    else
        bindings.Reset();
    vbo.DrawChunk(chunk, bindings, GetChannelMask(packed), device->GetVertexDeclaration(packed), nullptr, 0);
}

void DrawMeshWithMatrix(const VertexInputBindings* channels, Mesh& mesh, const Matrix4x4f& worldMatrix,
                        int subMeshIndex, int transformType)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    float savedView[16];
    float savedWorld[16];
    // The matrices are copied by value, so the setters below cannot change what is put back at the
    // end.
    std::memcpy(savedView, device->GetViewMatrix(), sizeof(savedView));
    std::memcpy(savedWorld, device->GetWorldMatrix(), sizeof(savedWorld));
    RenderManager* manager = GetRenderManagerPtr();
    // Without a render manager or a current camera the device keeps the view it already has.
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        device->SetViewMatrix(camera->GetWorldToCameraMatrix().GetPtr());
    device->SetWorldMatrixAndType(worldMatrix.GetPtr(), transformType);
    // Any negative index, not just -1, takes the branch that draws every sub-mesh.
    if (subMeshIndex >= 0)
        DrawMeshWithChannels(channels, mesh, subMeshIndex, nullptr);
    else
    {
        for (int i = 0; i < int(mesh.CountSubMeshes()); ++i)
            DrawMeshWithChannels(channels, mesh, i, nullptr);
    }
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

void DrawProcedural(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    // Counts of 0 and 1 pass without the capability, since only 2 or more need real instancing.
    if (instanceCount >= 2 && !GetGraphicsCaps().hasInstancing)
    {
        ErrorString("Can't do instanced Graphics.DrawProcedural");
        return;
    }
    device->DrawNullGeometry(topology, vertexCount, instanceCount);
    device->GetFrameStats().counters.drawCalls += 1;
    // Every instance runs all the vertices: 100 vertices in 3 instances add 300.
    device->GetFrameStats().counters.vertices += UInt32(vertexCount) * UInt32(instanceCount);
}

void DrawProceduralIndirect(GfxPrimitiveType topology, ComputeBufferID argumentsBuffer, UInt32 argumentsOffset)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (!caps.hasInstancing || !caps.gles.hasDrawIndirect)
    {
        ErrorString("Can't do indirect Graphics.DrawProcedural");
        return;
    }
    // Buffer id 0 stands for no buffer; the capabilities are checked first, so a device without
    // indirect draws reports that error even for id 0.
    if (argumentsBuffer == 0)
    {
        ErrorString("Graphics.DrawProcedural with invalid buffer");
        return;
    }
    device->DrawNullGeometryIndirect(topology, argumentsBuffer, argumentsOffset);
    // Only the draw call is counted, because the vertex and instance counts are in the device
    // buffer and not known here.
    device->GetFrameStats().counters.drawCalls += 1;
}
