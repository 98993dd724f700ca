#include "Platform/Enlighten/EnlightenMaterials.h"

#include <new>

namespace Enlighten
{
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return workspace == nullptr ? 0 : sizeof(AlbedoBuffer) + workspace->clusters.Size() * sizeof(Colour);
}

AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, CalcAlbedoBufferSize(workspace));
    AlbedoBuffer* buffer = new (memory) AlbedoBuffer();
    buffer->clusterCount = uint32_t(workspace->clusters.Size());
    return buffer;
}

size_t CalcEmissiveBufferSize(const InputWorkspace* workspace)
{
    return workspace == nullptr ? 0 : sizeof(EmissiveBuffer) + workspace->clusters.Size() * sizeof(Colour);
}

EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory)
{
    if (workspace == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, CalcEmissiveBufferSize(workspace));
    EmissiveBuffer* buffer = new (memory) EmissiveBuffer();
    buffer->clusterCount = uint32_t(workspace->clusters.Size());
    return buffer;
}

size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    if (materials == nullptr)
        return 0;
    return sizeof(DynamicMaterialWorkspace) + materials->clusterInstances.Size() * 2 * sizeof(Colour) +
           materials->instances.Size() * (sizeof(Colour) + sizeof(uint32_t));
}

DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials,
                                                         void* memory)
{
    if (materials == nullptr || memory == nullptr)
        return nullptr;
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materials));
    DynamicMaterialWorkspace* workspace = new (memory) DynamicMaterialWorkspace();
    workspace->clusterCount = uint32_t(materials->clusterInstances.Size());
    workspace->instanceCount = uint32_t(materials->instances.Size());
    return workspace;
}

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* buffer)
{
    if (workspace == nullptr || materials == nullptr || buffer == nullptr ||
        workspace->clusterCount != buffer->clusterCount)
        return false;
    DynamicMaterialWorkspace* w = const_cast<DynamicMaterialWorkspace*>(workspace);
    std::memcpy(buffer->Colours(), w->ClusterAlbedo(), sizeof(Colour) * buffer->clusterCount);
    return true;
}

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer)
{
    if (workspace == nullptr || materials == nullptr || buffer == nullptr ||
        workspace->clusterCount != buffer->clusterCount ||
        materials->clusterInstances.Size() != workspace->clusterCount)
        return false;
    DynamicMaterialWorkspace* w = const_cast<DynamicMaterialWorkspace*>(workspace);
    for (uint32_t i = 0; i < buffer->clusterCount; ++i)
    {
        const uint32_t instance = materials->clusterInstances[i];
        buffer->Colours()[i] = instance < w->instanceCount && w->InstanceDynamic()[instance] != 0
                                   ? w->InstanceEmission()[instance]
                                   : w->ClusterEmission()[i];
    }
    return true;
}
}
