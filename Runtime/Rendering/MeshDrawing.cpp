#include "Runtime/Rendering/MeshDrawing.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexInputBindings.h"
#include "Runtime/Meshes/Mesh.h"

int ClampSubMeshIndex(const Mesh& mesh, int subMeshIndex)
{
    const int count = int(mesh.CountSubMeshes());
    if (subMeshIndex >= count)
        subMeshIndex = count - 1;
    return subMeshIndex < 0 ? 0 : subMeshIndex;
}

bool IsTessellationActive()
{
    GfxDevice* device = GetGfxDevice();
    return device != nullptr && (device->IsShaderActive(kShaderHull) || device->IsShaderActive(kShaderDomain));
}

void DrawMeshWithChannels(const VertexInputBindings* channels, Mesh& mesh, int subMeshIndex, Mesh* additionalStreams)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || mesh.CountSubMeshes() == 0)
        return;
    const UInt32 wanted = channels != nullptr ? channels->channelMask : mesh.GetChannelMask();
    MeshBuffers buffers;
    if (!mesh.GetMeshBuffers(buffers, wanted, additionalStreams))
        return;
    const SubMesh subMesh =
        mesh.GetSubMeshForDraw(UInt32(ClampSubMeshIndex(mesh, subMeshIndex)), IsTessellationActive());
    const DrawBuffersRange range = subMesh.GetDrawRange();
    device->DrawBuffers(buffers.indexBuffer, buffers.streams, buffers.streamCount, &range, 1, buffers.vertexDeclaration,
                        channels);
}
