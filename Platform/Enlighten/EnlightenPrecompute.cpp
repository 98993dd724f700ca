/*
 * Cuts rectangular surfaces into clusters and works out how much light each cluster and each probe
 * receives from the clusters it faces. PrecomputeSystems checks the whole scene first, then builds
 * the blocks of each system, and only then computes form factors, because those read the clusters
 * of the other systems too. PrecomputeProbeSet runs on finished systems and weighs their clusters
 * with the same PatchFactor. The sourceSystem index in a factor or weight is a position in the
 * sourceSystems list of the same core, so list and indices must be built in the same order.
 */
#include "Platform/Enlighten/EnlightenPrecompute.h"

#include <cmath>

namespace Enlighten
{
namespace
{
constexpr float kPi = 3.14159265358979F;

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Cross(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The share of light leaving a small patch j (area a) that reaches a patch at i, point to disc.
float PatchFactor(const Cluster& target, const Cluster& source)
{
    float d[3] = {source.position[0] - target.position[0], source.position[1] - target.position[1],
                  source.position[2] - target.position[2]};
    const float r2 = Dot(d, d);
    // Coinciding centres have no direction between them; they exchange nothing, and the division
    // by r below never meets zero.
    if (r2 <= 0.0F)
        return 0.0F;
    const float r = std::sqrt(r2);
    for (float& c : d)
        c /= r;
    const float cosTarget = Dot(target.normal, d);
    const float cosSource = -Dot(source.normal, d);
    // Both patches must face each other. This is judged from the two normals alone, without
    // looking at what lies between them.
    if (cosTarget <= 0.0F || cosSource <= 0.0F)
        return 0.0F;
    // The source area in the denominator keeps the factor below 1 when patches come close, where a
    // plain inverse square would grow without limit. Two patches squarely facing at distance 1,
    // the source of area 1, give 1 / (3.14 + 1), about 0.24.
    return cosTarget * cosSource * source.area / (kPi * r2 + source.area);
}
}

// The texture is let go through its own Release, the blocks through DeleteBlock. Resetting the
// struct afterwards leaves no pointer to freed memory behind.
void PrecomputedSystem::Release()
{
    DeleteBlock(inputWorkspace);
    DeleteBlock(visibility);
    DeleteBlock(core);
    DeleteBlock(materials);
    if (directionality != nullptr)
        directionality->Release();
    *this = PrecomputedSystem();
}

bool PrecomputeSystems(const PrecomputeSurface* surfaces, int count, PrecomputedSystem* systems)
{
    if (count <= 0 || uint32_t(count) > kMaxSourceSystems)
        return false;
    // This pass only checks, so a refused scene leaves systems untouched. The sum is 64-bit and
    // tested after each surface, so it cannot wrap; a negative side counts as 0 here and is
    // refused by the condition below.
    uint64_t total = 0;
    for (int s = 0; s < count; ++s)
    {
        const PrecomputeSurface& surface = surfaces[s];
        total += uint64_t(surface.resolutionU > 0 ? surface.resolutionU : 0) *
                 uint64_t(surface.resolutionV > 0 ? surface.resolutionV : 0);
        if (total > kMaxPrecomputeClusters || surface.resolutionU <= 0 || surface.resolutionV <= 0 ||
            uint32_t(surface.resolutionU) > kMaxTextureSide || uint32_t(surface.resolutionV) > kMaxTextureSide ||
            uint64_t(surface.resolutionU) * uint64_t(surface.resolutionV) > kMaxClusters)
            return false;
    }
    // The pointers in systems are overwritten without being released, so the entries must not own
    // blocks on entry.
    for (int s = 0; s < count; ++s)
    {
        const PrecomputeSurface& surface = surfaces[s];
        PrecomputedSystem& system = systems[s];
        system.inputWorkspace = NewBlock<InputWorkspace>();
        system.inputWorkspace->guid = surface.guid;
        const int w = surface.resolutionU, h = surface.resolutionV;
        system.inputWorkspace->clusters.Resize(size_t(w) * size_t(h));
        float normal[3];
        // The cross product gives both the facing side and the area: edges (2,0,0) and (0,3,0)
        // yield (0,0,6), so the area is 6 and the normal +Z. Swapping the two edges would turn the
        // surface round.
        Cross(surface.edgeU, surface.edgeV, normal);
        const float area = std::sqrt(Dot(normal, normal));
        for (float& c : normal)
            c /= area;
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                Cluster& cluster = system.inputWorkspace->clusters[size_t(y) * w + x];
                // Clusters sit at cell centres: with w = 4, u takes 0.125, 0.375, 0.625 and 0.875.
                const float u = (float(x) + 0.5F) / float(w), v = (float(y) + 0.5F) / float(h);
                for (int c = 0; c < 3; ++c)
                {
                    cluster.position[c] = surface.origin[c] + surface.edgeU[c] * u + surface.edgeV[c] * v;
                    cluster.normal[c] = normal[c];
                }
                cluster.area = area / float(w * h);
            }
        }
        system.visibility = NewBlock<VisibilityData>();
        system.visibility->guid = surface.guid;
        system.visibility->visibility.Resize(system.inputWorkspace->clusters.Size());
        system.core = NewBlock<RadSystemCore>();
        system.core->guid = surface.guid;
        system.core->outputWidth = system.core->albedoWidth = w;
        system.core->outputHeight = system.core->albedoHeight = h;
        system.core->clusterCount = uint32_t(w * h);
        system.core->outputClusters.Resize(size_t(w) * h);
        system.core->albedoClusters.Resize(size_t(w) * h);
        // One cluster per texel in the same row order as the cluster array, so both maps are the
        // identity and no texel is left empty.
        for (int i = 0; i < w * h; ++i)
            system.core->outputClusters[i] = system.core->albedoClusters[i] = i;
        system.materials = NewBlock<ClusterAlbedoWorkspaceMaterialData>();
        system.materials->guid = surface.guid;
        system.materials->instances.PushBack(surface.materialInstance);
        system.materials->clusterInstances.Resize(size_t(w) * h);
        system.directionality = Geo::GeoRGBXTexture::Create();
        system.directionality->Resize(w, h);
        // The dominant incoming direction of a flat surface is its normal, packed to 0..255.
        for (int i = 0; i < w * h; ++i)
        {
            // A normal component of -1 is stored as 0, 0 as 128 and 1 as 255.
            uint8_t* texel = system.directionality->GetPixels() + i * 4;
            for (int c = 0; c < 3; ++c)
                texel[c] = uint8_t(std::lround((normal[c] * 0.5F + 0.5F) * 255.0F));
            texel[3] = 255;
        }
    }

    // Form factors from every cluster of every system to every cluster it sees; the open rest of
    // each cluster's hemisphere is its sky visibility.
    for (int t = 0; t < count; ++t)
    {
        PrecomputedSystem& target = systems[t];
        // The system itself is source 0, and the others follow in surface order. The mapping from
        // source to s below has to repeat exactly this order.
        target.core->sourceSystems.PushBack(surfaces[t].guid);
        for (int s = 0; s < count; ++s)
            if (s != t)
                target.core->sourceSystems.PushBack(surfaces[s].guid);
        for (uint32_t i = 0; i < target.core->clusterCount; ++i)
        {
            float total = 0.0F;
            const size_t first = target.core->formFactors.Size();
            for (uint32_t source = 0; source < uint32_t(count); ++source)
            {
                // With t = 2 and four systems, sources 0, 1, 2, 3 stand for systems 2, 0, 1, 3.
                const int s = source == 0 ? t : (int(source) <= t ? int(source) - 1 : int(source));
                const InputWorkspace& from = *systems[s].inputWorkspace;
                for (uint32_t j = 0; j < from.clusters.Size(); ++j)
                {
                    if (s == t && j == i)
                        continue;
                    const float factor = PatchFactor(target.inputWorkspace->clusters[i], from.clusters[j]);
                    // Tiny factors are dropped to keep the list short. They are left out of total
                    // as well, so their share counts as open sky.
                    if (factor > 1e-6F)
                    {
                        target.core->formFactors.PushBack(FormFactor{i, source, j, factor});
                        total += factor;
                    }
                }
            }
            // The factors of a closed surrounding add up to 1 at most.
            if (total > 1.0F)
            {
                // The factors of one target cluster are pushed consecutively, so everything from
                // first onward belongs to cluster i. A total of 1.25 divides each of them by 1.25
                // and leaves no sky.
                for (size_t f = first; f < target.core->formFactors.Size(); ++f)
                    target.core->formFactors[f].factor /= total;
                total = 1.0F;
            }
            target.visibility->visibility[i] = 1.0F - total;
        }
    }
    return true;
}

// The systems must already have been filled by PrecomputeSystems, since their cores and clusters
// are read here. The caller owns the returned block; null means a count was out of range. Zero
// probes are accepted and give a core without weights.
RadProbeSetCore* PrecomputeProbeSet(const Geo::GeoGuid& guid, const float (*positions)[4], int probeCount,
                                    const PrecomputedSystem* systems, int systemCount)
{
    if (probeCount < 0 || uint32_t(probeCount) > kMaxProbes || systemCount <= 0 ||
        uint32_t(systemCount) > kMaxSourceSystems)
        return nullptr;
    RadProbeSetCore* core = NewBlock<RadProbeSetCore>();
    core->guid = guid;
    core->probeCount = uint32_t(probeCount);
    // Sources are listed in the order of systems, so the index s can be stored directly as
    // sourceSystem.
    for (int s = 0; s < systemCount; ++s)
        core->sourceSystems.PushBack(systems[s].core->guid);
    for (int p = 0; p < probeCount; ++p)
    {
        float total = 0.0F;
        const size_t first = core->weights.Size();
        for (int s = 0; s < systemCount; ++s)
        {
            const InputWorkspace& from = *systems[s].inputWorkspace;
            for (uint32_t j = 0; j < from.clusters.Size(); ++j)
            {
                // A probe is a small sphere: it sees a cluster from every side it faces.
                Cluster probe = {{positions[p][0], positions[p][1], positions[p][2]}, {0, 0, 0}, 0};
                float d[3] = {from.clusters[j].position[0] - probe.position[0],
                              from.clusters[j].position[1] - probe.position[1],
                              from.clusters[j].position[2] - probe.position[2]};
                const float length = std::sqrt(Dot(d, d));
                if (length <= 0.0F)
                    continue;
                // Turning the probe's normal towards the cluster makes the target cosine 1, so
                // only the cluster's own facing, its area and the distance matter.
                for (int c = 0; c < 3; ++c)
                    probe.normal[c] = d[c] / length;
                const float weight = PatchFactor(probe, from.clusters[j]);
                if (weight > 1e-6F)
                {
                    core->weights.PushBack(ProbeWeight{uint32_t(p), uint32_t(s), j, weight});
                    total += weight;
                }
            }
        }
        // Weights are only scaled down, never up: a probe that sees little keeps a total below 1.
        if (total > 1.0F)
            for (size_t f = first; f < core->weights.Size(); ++f)
                core->weights[f].weight /= total;
    }
    return core;
}
}
