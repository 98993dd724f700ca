#pragma once
// The GI kit's precompute: a scene's surfaces become systems of clusters with the form factors
// between every pair of clusters that face each other, across all systems of the scene. Each
// surface is a rectangle (origin, two edges) cut into resolutionU x resolutionV clusters, one per
// output and albedo texel; probes weigh the clusters they see.
//
//   Enlighten::PrecomputeSurface surfaces[2] = {...};
//   Enlighten::PrecomputedSystem systems[2];
//   Enlighten::PrecomputeSystems(surfaces, 2, systems);

#include "Platform/Enlighten/EnlightenData.h"

namespace Enlighten
{
struct PrecomputeSurface
{
    Geo::GeoGuid guid;             // the system's GUID
    Geo::GeoGuid materialInstance; // the one material instance of the surface
    float origin[3];
    float edgeU[3];
    float edgeV[3];
    int resolutionU;
    int resolutionV;
};

// One system's data blocks, owned (Release frees them).
struct PrecomputedSystem
{
    InputWorkspace* inputWorkspace = nullptr;
    VisibilityData* visibility = nullptr;
    RadSystemCore* core = nullptr;
    ClusterAlbedoWorkspaceMaterialData* materials = nullptr;
    Geo::GeoRGBXTexture* directionality = nullptr;

    void Release();
};

// The form factors join every pair of clusters, so a scene's clusters are bounded as a whole.
enum : uint32_t
{
    kMaxPrecomputeClusters = 2048
};

// Fills one PrecomputedSystem per surface; false (nothing kept) for a surface without clusters
// or beyond the kit's limits (kMaxPrecomputeClusters over all surfaces).
bool PrecomputeSystems(const PrecomputeSurface* surfaces, int count, PrecomputedSystem* systems);

// A probe set whose probes at the positions (x, y, z, unused) weigh every cluster of the systems
// that faces them.
RadProbeSetCore* PrecomputeProbeSet(const Geo::GeoGuid& guid, const float (*positions)[4], int probeCount,
                                    const PrecomputedSystem* systems, int systemCount);
}
