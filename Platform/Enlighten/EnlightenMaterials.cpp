/*
 * Keeps the albedo and emission of a system's clusters and fills the buffers that hold them.
 * Images are averaged per cluster into a workspace, and the update functions carry the workspace's
 * colours over into the buffers. Emission can also come from a material instance: it is first
 * marked dynamic, then given a colour, and the next UpdateEmissiveBuffer applies it to the
 * instance's clusters. Buffers and workspaces live in memory the caller provides, sized by the
 * matching Calc function.
 */
#include "Platform/Enlighten/EnlightenMaterials.h"

#include <new>
#include <vector>

namespace Enlighten
{
// The header plus one colour per cluster in a single allocation; 0 stands for a null workspace.
size_t CalcAlbedoBufferSize(const InputWorkspace* workspace)
{
    return workspace == nullptr ? 0 : sizeof(AlbedoBuffer) + workspace->clusters.Size() * sizeof(Colour);
}

// The memory must hold at least CalcAlbedoBufferSize bytes and stays the caller's. It is cleared
// before the header is constructed, so the colours start at zero.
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

// Two colours per cluster, for the averaged albedo and emission, and per instance one emission
// colour and one dynamic flag. With 3 clusters and 2 instances that is 8 colours and 2 flags
// behind the header.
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
    // Clearing everything leaves each instance not dynamic, so emission comes from the cluster
    // averages until an instance is marked.
    std::memset(memory, 0, CalcDynamicMaterialWorkspaceSize(materials));
    DynamicMaterialWorkspace* workspace = new (memory) DynamicMaterialWorkspace();
    workspace->clusterCount = uint32_t(materials->clusterInstances.Size());
    workspace->instanceCount = uint32_t(materials->instances.Size());
    return workspace;
}

namespace
{
// Averages the texels of each cluster; false when the image does not match the core.
bool AverageClusters(const RadSystemCore* core, const TextureParameters& texture, float scale, Colour* out,
                     uint32_t clusterCount)
{
    // All sizes must agree before anything is written: the image is indexed with the core's albedo
    // map, and out has room for clusterCount colours. On a mismatch out stays untouched.
    if (core == nullptr || texture.pixels == nullptr || texture.width != core->albedoWidth ||
        texture.height != core->albedoHeight || core->clusterCount != clusterCount)
        return false;
    std::vector<float> weights(clusterCount, 0.0F);
    for (uint32_t i = 0; i < clusterCount; ++i)
        out[i] = Colour{0, 0, 0, 0};
    for (int y = 0; y < texture.height; ++y)
    {
        for (int x = 0; x < texture.width; ++x)
        {
            const int32_t cluster = core->albedoClusters[size_t(y) * texture.width + x];
            // A texel mapped to -1 counts in neither the sum nor the weight. Any other index must
            // be below clusterCount, as it is used directly on out and weights.
            if (cluster < 0)
                continue;
            // Rows are rowBytes apart, which may be more than width * 4; each texel is four bytes.
            const uint8_t* texel = texture.pixels + ptrdiff_t(y) * texture.rowBytes + x * 4;
            Colour& c = out[cluster];
            c.r += texel[0] * scale;
            c.g += texel[1] * scale;
            c.b += texel[2] * scale;
            // Alpha is always brought to 0..1, whatever the scale, so an emission maximum changes
            // just the colour channels.
            c.a += texel[3] / 255.0F;
            weights[cluster] += 1.0F;
        }
    }
    for (uint32_t i = 0; i < clusterCount; ++i)
    {
        // Two texels with red 255 and 0 at scale 1/255 sum to 1 and average to 0.5. A cluster
        // without texels stays zero instead of dividing by zero.
        if (weights[i] > 0.0F)
            out[i] = Colour{out[i].r / weights[i], out[i].g / weights[i], out[i].b / weights[i], out[i].a / weights[i]};
    }
    return true;
}

// Accepts the all-ones GUID and nothing else; with any other filter the callers change nothing and
// return 0.
bool MatchesFilter(const Geo::GeoGuid& filter)
{
    return filter.A == ~0u && filter.B == ~0u && filter.C == ~0u && filter.D == ~0u;
}
}

// Stores the averages in the workspace first, then copies them to the buffer. Returns 1 on success
// and 0 otherwise; if the second step fails, the workspace already holds the new averages.
int InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                      const ClusterAlbedoWorkspaceMaterialData* materials, const RadSystemCore* core,
                                      const TextureParameters& texture, int, AlbedoBuffer* buffer)
{
    if (workspace == nullptr ||
        !AverageClusters(core, texture, 1.0F / 255.0F, workspace->ClusterAlbedo(), workspace->clusterCount))
        return 0;
    return UpdateAlbedoBuffer(workspace, materials, buffer) ? 1 : 0;
}

int InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                        const ClusterAlbedoWorkspaceMaterialData* materials, const RadSystemCore* core,
                                        const TextureParameters& texture, float maximum, int, EmissiveBuffer* buffer)
{
    // A full byte maps to the maximum: with a maximum of 8, byte 255 becomes 8 and byte 51 becomes
    // 1.6.
    if (workspace == nullptr ||
        !AverageClusters(core, texture, maximum / 255.0F, workspace->ClusterEmission(), workspace->clusterCount))
        return 0;
    return UpdateEmissiveBuffer(workspace, materials, buffer) ? 1 : 0;
}

size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials)
{
    return materials == nullptr ? 0 : 16 + materials->instances.Size() * sizeof(uint32_t);
}

int InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                        const ClusterAlbedoWorkspaceMaterialData* materials,
                                        const Geo::GeoGuid& instance, const Geo::GeoGuid& filterA,
                                        const Geo::GeoGuid& filterB, void*)
{
    if (workspace == nullptr || materials == nullptr || !MatchesFilter(filterA) || !MatchesFilter(filterB))
        return 0;
    int found = 0;
    // Runs on after a match, so every entry with this GUID is marked. Both counts bound the loop,
    // as it indexes the workspace and the material data together.
    for (uint32_t i = 0; i < workspace->instanceCount && i < materials->instances.Size(); ++i)
    {
        if (materials->instances[i] == instance)
        {
            // From now on the instance's own colour replaces the averages of its clusters. In a
            // fresh workspace that colour is zero until SetMaterialEmissiveColour is called.
            workspace->InstanceDynamic()[i] = 1;
            found = 1;
        }
    }
    return found;
}

int SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                              const Geo::GeoGuid& instance, const Geo::GeoGuid& filterA, const Geo::GeoGuid& filterB,
                              const Colour& colour, void*)
{
    if (workspace == nullptr || materials == nullptr || !MatchesFilter(filterA) || !MatchesFilter(filterB))
        return 0;
    int found = 0;
    for (uint32_t i = 0; i < workspace->instanceCount && i < materials->instances.Size(); ++i)
    {
        // An instance not yet marked dynamic is skipped, so without
        // InitialiseMaterialEmissiveAsDynamic the result is 0 and no colour is stored.
        if (materials->instances[i] == instance && workspace->InstanceDynamic()[i] != 0)
        {
            // Changes the workspace alone; the emissive buffer follows at the next
            // UpdateEmissiveBuffer.
            workspace->InstanceEmission()[i] = colour;
            found = 1;
        }
    }
    return found;
}

bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* buffer)
{
    if (workspace == nullptr || materials == nullptr || buffer == nullptr ||
        workspace->clusterCount != buffer->clusterCount)
        return false;
    // The cast is there to call the accessors; the workspace is only read.
    DynamicMaterialWorkspace* w = const_cast<DynamicMaterialWorkspace*>(workspace);
    std::memcpy(buffer->Colours(), w->ClusterAlbedo(), sizeof(Colour) * buffer->clusterCount);
    return true;
}

bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer)
{
    // The material data is indexed by cluster below, so its count must match too, which
    // UpdateAlbedoBuffer does not need.
    if (workspace == nullptr || materials == nullptr || buffer == nullptr ||
        workspace->clusterCount != buffer->clusterCount ||
        materials->clusterInstances.Size() != workspace->clusterCount)
        return false;
    DynamicMaterialWorkspace* w = const_cast<DynamicMaterialWorkspace*>(workspace);
    for (uint32_t i = 0; i < buffer->clusterCount; ++i)
    {
        const uint32_t instance = materials->clusterInstances[i];
        // Chooses per cluster: if clusters 0 and 1 belong to instances 0 and 1 and just instance 1
        // is dynamic, cluster 0 takes its averaged emission and cluster 1 the colour of instance
        // 1. An index past the instances falls back to the average.
        buffer->Colours()[i] = instance < w->instanceCount && w->InstanceDynamic()[instance] != 0
                                   ? w->InstanceEmission()[instance]
                                   : w->ClusterEmission()[i];
    }
    return true;
}
}
