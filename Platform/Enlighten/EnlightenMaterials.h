#pragma once
// The material side of a system: the albedo and emission that reach its clusters. The dynamic
// material workspace keeps each cluster's albedo and emission as last sampled from the engine's
// textures and each material instance's emissive colour; UpdateAlbedoBuffer and
// UpdateEmissiveBuffer bring the buffers the solve reads up to date from it. Each block is built
// in memory the caller allocated with the size its Calc function gives.
//
//   void* memory = allocate(CalcAlbedoBufferSize(workspace));
//   AlbedoBuffer* albedo = CreateAlbedoBuffer(workspace, memory);

#include "Platform/Enlighten/EnlightenData.h"

namespace Enlighten
{
struct Colour
{
    float r, g, b, a;
};

// Per-cluster colours: count records after the header.
struct AlbedoBuffer
{
    uint32_t clusterCount;
    uint32_t reserved[3];
    Colour* Colours() { return reinterpret_cast<Colour*>(this + 1); }
    const Colour* Colours() const { return reinterpret_cast<const Colour*>(this + 1); }
};
struct EmissiveBuffer
{
    uint32_t clusterCount;
    uint32_t reserved[3];
    Colour* Colours() { return reinterpret_cast<Colour*>(this + 1); }
    const Colour* Colours() const { return reinterpret_cast<const Colour*>(this + 1); }
};

// Cluster albedo, cluster emission (from the textures), then per instance its emissive colour and
// whether it is dynamic (the colour replaces the texture's emission).
struct DynamicMaterialWorkspace
{
    uint32_t clusterCount;
    uint32_t instanceCount;
    uint32_t reserved[2];
    Colour* ClusterAlbedo() { return reinterpret_cast<Colour*>(this + 1); }
    Colour* ClusterEmission() { return ClusterAlbedo() + clusterCount; }
    Colour* InstanceEmission() { return ClusterEmission() + clusterCount; }
    uint32_t* InstanceDynamic() { return reinterpret_cast<uint32_t*>(InstanceEmission() + instanceCount); }
};

size_t CalcAlbedoBufferSize(const InputWorkspace* workspace);
AlbedoBuffer* CreateAlbedoBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcEmissiveBufferSize(const InputWorkspace* workspace);
EmissiveBuffer* CreateEmissiveBuffer(const InputWorkspace* workspace, void* memory);
size_t CalcDynamicMaterialWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
DynamicMaterialWorkspace* CreateDynamicMaterialWorkspace(const ClusterAlbedoWorkspaceMaterialData* materials,
                                                         void* memory);

// An RGBA8 image of the system's albedo or emission, at the core's albedo size.
struct TextureParameters
{
    const uint8_t* pixels;
    int width;
    int height;
    int rowBytes;
};

// Averages each cluster's texels (the core's albedo texel map) into the workspace and updates the
// buffer; 1 on success, 0 when the sizes disagree. Albedo bytes are linear 0..1; emission bytes
// are fixed point up to maximum.
int InitialiseAlbedoBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                      const ClusterAlbedoWorkspaceMaterialData* materials, const RadSystemCore* core,
                                      const TextureParameters& texture, int mode, AlbedoBuffer* buffer);
int InitialiseEmissiveBufferFromTexture(DynamicMaterialWorkspace* workspace,
                                        const ClusterAlbedoWorkspaceMaterialData* materials, const RadSystemCore* core,
                                        const TextureParameters& texture, float maximum, int mode,
                                        EmissiveBuffer* buffer);
size_t CalcMaterialGuidsLookupWorkspaceSize(const ClusterAlbedoWorkspaceMaterialData* materials);
// Makes the instance's emission a colour of its own (filters: the all-ones GUID matches any);
// 1 when the instance exists.
int InitialiseMaterialEmissiveAsDynamic(DynamicMaterialWorkspace* workspace,
                                        const ClusterAlbedoWorkspaceMaterialData* materials,
                                        const Geo::GeoGuid& instance, const Geo::GeoGuid& filterA,
                                        const Geo::GeoGuid& filterB, void* lookupWorkspace);
int SetMaterialEmissiveColour(DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                              const Geo::GeoGuid& instance, const Geo::GeoGuid& filterA, const Geo::GeoGuid& filterB,
                              const Colour& colour, void* lookupWorkspace);

// Copies the workspace's albedo (and emission, dynamic instances' colour in place of the
// texture's) into the buffer; false when the sizes disagree.
bool UpdateAlbedoBuffer(const DynamicMaterialWorkspace* workspace, const ClusterAlbedoWorkspaceMaterialData* materials,
                        AlbedoBuffer* buffer);
bool UpdateEmissiveBuffer(const DynamicMaterialWorkspace* workspace,
                          const ClusterAlbedoWorkspaceMaterialData* materials, EmissiveBuffer* buffer);
}
