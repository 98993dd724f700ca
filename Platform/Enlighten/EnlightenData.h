#pragma once
// The GI kit's precomputed data blocks, one per data part of a system or probe set, and their
// readers and writers. A system is a set of clusters (small surface patches with a position, a
// normal and an area); its radiosity core maps the output and albedo texels onto clusters and
// holds the form factors that carry light from clusters (of this system or another one named by
// GUID) to its clusters. A probe set's core weighs clusters into each probe.
//
// Every block starts with a magic word, a version and the owner's GUID, little-endian. Readers
// check every count against the kit's limits before allocating and grow their arrays only as far
// as data actually arrives, so a damaged block fails with null and never over-allocates.
//
//   Geo::MemoryStream stream;
//   Enlighten::WriteRadSystemCore(stream, core);
//   stream.SetPosition(0);
//   Enlighten::RadSystemCore* copy = Enlighten::ReadRadSystemCore(stream, 4);
//   Enlighten::DeleteRadSystemCore(copy);

#include "Platform/Enlighten/GeoArray.h"

#include <new>

namespace Enlighten
{
// Limits of every block.
enum : uint32_t
{
    kMaxClusters = 1u << 16,
    kMaxTextureSide = 2048,
    kMaxSourceSystems = 1024,
    kMaxFormFactors = 1u << 24,
    kMaxMaterialInstances = 1u << 12,
    kMaxProbes = 1u << 16,
};

struct Cluster
{
    float position[3];
    float normal[3];
    float area;
};

// Light reaching target cluster of this system from source cluster of source system (an index
// into the core's source systems); the factor already holds the geometry and the visibility.
struct FormFactor
{
    uint32_t targetCluster;
    uint32_t sourceSystem;
    uint32_t sourceCluster;
    float factor;
};

struct ProbeWeight
{
    uint32_t probe;
    uint32_t sourceSystem;
    uint32_t sourceCluster;
    float weight;
};

struct InputWorkspace
{
    Geo::GeoGuid guid;
    Geo::GeoArray<Cluster> clusters;
};

// How much of the sky and of each light's direction each cluster sees (1: open, 0: shut).
struct VisibilityData
{
    Geo::GeoGuid guid;
    Geo::GeoArray<float> visibility;
};

struct RadSystemCore
{
    Geo::GeoGuid guid; // the system's GUID
    int32_t outputWidth = 0, outputHeight = 0;
    int32_t albedoWidth = 0, albedoHeight = 0;
    uint32_t clusterCount = 0;
    Geo::GeoArray<int32_t> outputClusters;     // per output texel: its cluster or -1
    Geo::GeoArray<int32_t> albedoClusters;     // per albedo texel: its cluster or -1
    Geo::GeoArray<Geo::GeoGuid> sourceSystems; // index 0 is the system itself
    Geo::GeoArray<FormFactor> formFactors;
};

// Which material instance (by hash) each cluster belongs to.
struct ClusterAlbedoWorkspaceMaterialData
{
    Geo::GeoGuid guid;
    Geo::GeoArray<Geo::GeoGuid> instances;
    Geo::GeoArray<uint32_t> clusterInstances;
};

struct RadProbeSetCore
{
    Geo::GeoGuid guid; // the probe set's GUID
    uint32_t probeCount = 0;
    Geo::GeoArray<Geo::GeoGuid> sourceSystems;
    Geo::GeoArray<ProbeWeight> weights;
};

// Readers: a new block, or null when the stream does not hold a whole, valid one. The section
// mask selects optional parts; every part of this kit's blocks is required, so it is not used.
InputWorkspace* ReadInputWorkspace(Geo::IGeoStream& stream, uint32_t sections);
VisibilityData* ReadVisibilityData(Geo::IGeoStream& stream);
RadSystemCore* ReadRadSystemCore(Geo::IGeoStream& stream, uint32_t sections);
ClusterAlbedoWorkspaceMaterialData* ReadClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, uint32_t sections);
RadProbeSetCore* ReadRadProbeSetCore(Geo::IGeoStream& stream, uint32_t sections);

bool WriteInputWorkspace(Geo::IGeoStream& stream, const InputWorkspace& block);
bool WriteVisibilityData(Geo::IGeoStream& stream, const VisibilityData& block);
bool WriteRadSystemCore(Geo::IGeoStream& stream, const RadSystemCore& block);
bool WriteClusterAlbedoWorkspaceMaterialData(Geo::IGeoStream& stream, const ClusterAlbedoWorkspaceMaterialData& block);
bool WriteRadProbeSetCore(Geo::IGeoStream& stream, const RadProbeSetCore& block);

// New empty blocks and their release through the kit's allocator (null does nothing).
template<typename Block>
Block* NewBlock()
{
    void* memory = GEO_ALLOCATE(sizeof(Block), alignof(Block), "Enlighten block");
    return memory != nullptr ? new (memory) Block() : nullptr;
}
template<typename Block>
void DeleteBlock(Block* block)
{
    if (block == nullptr)
        return;
    block->~Block();
    GEO_FREE(block, "Enlighten block");
}

// The size of one of the core's textures: kind 0 the output, kind 1 the albedo and emission
// inputs; false for other kinds.
bool GetTextureSize(const RadSystemCore* core, int kind, int& width, int& height);
}

namespace Geo
{
// An RGBX image of 8-bit channels that loads and saves itself.
class GeoRGBXTexture : public IGeoReleasable
{
public:
    static GeoRGBXTexture* Create();
    void Release() override;

    // Replaces the image with the one the stream holds (version -1: the current one); false, the
    // image left empty, when the stream does not hold a whole one.
    bool Load(IGeoStream& stream, int version);
    bool Save(IGeoStream& stream) const;

    bool Resize(int width, int height);
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    uint8_t* GetPixels() { return m_Pixels.Data(); }
    const uint8_t* GetPixels() const { return m_Pixels.Data(); }

private:
    GeoRGBXTexture() = default;
    ~GeoRGBXTexture() override = default;

    int m_Width = 0;
    int m_Height = 0;
    GeoArray<uint8_t> m_Pixels;
};
}
