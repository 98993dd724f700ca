// Per-object light lists on job workers.
#include "Runtime/Lighting/PerObjectLights.h"

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Sphere.h"
#include "Runtime/Lighting/ForwardLights.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/ShaderAssets/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"

#include <algorithm>
#include <vector>

namespace PerObjectLightsDetail
{
// One pair test is one light against one node. CalculatePerObjectLights uses this figure to decide
// how many jobs the work is worth.
const int kPairTestsPerJob = 500;
// The comparison against this value is strict: queue 2500 still counts as opaque, 2501 does not.
const float kTransparentQueueStart = 2500;

// Shared by all jobs of one calculation. CalculatePerObjectLights allocates and fills it, and
// CombinePerObjectLights deletes it. The jobs run without locks because each writes only to its
// own pair list and to the offsets and flags of its own nodes. The nodes, the lights and the
// output are only pointed to, so they have to outlive the jobs.
struct JobData
{
    const VisibleNode* nodes;
    const CulledLightList* lights;
    int renderingPath;
    LightProbePresence probes;
    PerObjectLightsOutput* out;
    // Filled completely before the jobs are scheduled and only read by them. The vector packs its
    // flags into shared words, so writing it from several jobs would be a data race.
    std::vector<bool> receivers;
    // The offsets of every node, relative to its job's own pairs until the combine step.
    dynamic_array<int> offsets;
    // One list per job, so that appending needs no lock.
    dynamic_array<RendererLightEntry> jobPairs[kMaxJobsPerLoop];
    BlockRange ranges[kMaxJobsPerLoop];
    int rangeCount;
    JobData() : offsets(kMemTempJobAlloc)
    {
        for (dynamic_array<RendererLightEntry>& pairs : jobPairs)
            pairs.set_memory_label(kMemTempJobAlloc);
    }
};

// Tells whether mixed lights should be left out for a renderer because their light already reaches
// it from baked data. A static lightmap index below 0xFFFE settles it. Otherwise, unless the
// rendering path is 0, a renderer without either lightmap counts when its probe usage is backed by
// existing data: usage 1 needs tetrahedra, usage 2 needs only probes.
bool HasBakedLighting(const BaseRenderer& renderer, int renderingPath, const LightProbePresence& probes)
{
    const UInt16 staticIndex = renderer.GetLightmapIndex();
    if (staticIndex < 0xFFFE)
        return true;
    if (renderingPath == 0)
        return false;
    const int usage = renderer.GetLightProbeUsage();
    const bool probeLit = (usage == 1 && probes.tetrahedraPresent) || (usage == 2 && probes.probesPresent);
    const UInt16 dynamicIndex = renderer.GetLightmapIndexDynamic();
    return probeLit && staticIndex >= 0xFFFE && dynamicIndex >= 0xFFFE;
}

// Rejects with the cheap world box test first and builds the cone's matrices only for nodes that
// pass.
bool SpotReachesNode(const CulledLight& light, const RendererTransformInfo& info)
{
    if (!IntersectAABBAABB(info.worldAABB, light.bounds))
        return false;
    const LightRecord& record = *light.record;
    // The spot's cone as a frustum in the node's own space.
    Matrix4x4f projection;
    // The near plane grows with the range but never drops below 1e-4, since a perspective
    // projection needs a near distance above zero: range 20 gives 2e-4, range 5 gives 1e-4.
    projection.SetPerspectiveCotan(record.spotCotangent, std::max(1e-4F, record.range * 1e-5F), record.range);
    Matrix4x4f flip;
    // The projection looks down negative z while the light shines along its positive z, so z is
    // mirrored in between.
    flip.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    Matrix4x4f lightClip;
    MultiplyMatrices4x4(projection, flip, lightClip);
    Matrix4x4f toLight;
    MultiplyMatrices4x4(lightClip, record.worldToLocal, toLight);
    Matrix4x4f nodeToClip;
    // The full chain is node to world, world to light, mirror, projection. Planes extracted from
    // it lie in the node's own space, so the tight local box can be tested without transforming
    // it.
    MultiplyMatrices4x4(toLight, info.worldMatrix, nodeToClip);
    Plane planes[6];
    ExtractFrustumPlanes(nodeToClip, planes);
    return IntersectAABBFrustum(info.localAABB, planes);
}

bool PointReachesNode(const CulledLight& light, const RendererTransformInfo& info)
{
    const Sphere sphere(light.position, light.range);
    if (!IntersectAABBSphere(info.worldAABB, sphere))
        return false;
    // The world box of a rotated node is larger than the node, so the sphere can touch that box
    // and still miss. The second test uses the local box with its transform.
    return IntersectTransformedAABBSphere(info.localAABB, info.worldMatrix, TransformType(info.transformType), sphere);
}

void PerObjectLightsJob(void* userData, UInt32 rangeIndex)
{
    JobData& data = *static_cast<JobData*>(userData);
    const BlockRange& range = data.ranges[rangeIndex];
    dynamic_array<RendererLightEntry>& pairs = data.jobPairs[rangeIndex];
    const CulledLightList& list = *data.lights;
    // The list is ordered as directional, on-screen spot, on-screen point, off-screen spot,
    // off-screen point. With counts 1, 2, 3 and 1 the starts are 1, 3, 6 and 7, so light 4 is a
    // point light and light 6 a spot.
    const int spotStart = list.directionalCount;
    const int pointStart = spotStart + list.onScreenSpotCount;
    const int offSpotStart = pointStart + list.onScreenPointCount;
    const int offPointStart = offSpotStart + list.offScreenSpotCount;
    const int lightCount = int(list.lights.size());

    for (int n = range.startIndex; n < range.startIndex + range.rangeSize; ++n)
    {
        const size_t first = pairs.size();
        // Written before the receiver check, so a node without lights also has a valid offset,
        // equal to that of the next node in the job.
        data.offsets[size_t(n)] = int(first);
        UInt8& hasLights = data.out->hasLights[size_t(n)];
        if (!data.receivers[size_t(n)])
        {
            hasLights = 0;
            continue;
        }
        const VisibleNode& node = data.nodes[n];
        const RendererTransformInfo& info = *node.transformInfo;
        const UInt32 layerBit = 1U << UInt32(node.renderer->GetLayer());
        const bool baked = HasBakedLighting(*node.renderer, data.renderingPath, data.probes);
        for (int l = 0; l < lightCount; ++l)
        {
            const CulledLight& light = list.lights[size_t(l)];
            if ((baked && light.bakeType == kLightBakeMixed) || (light.cullingMask & layerBit) == 0)
                continue;
            float weight;
            // Directional lights skip the reach tests and have no distance falloff. A shadow type
            // other than 0 weighs 16 times as much, which moves such a light towards the front.
            if (l < spotStart)
                weight = light.record->shadowType != 0 ? 16.0F : 1.0F;
            else
            {
                const bool spot = (l < pointStart) || (l >= offSpotStart && l < offPointStart);
                if (spot ? !SpotReachesNode(light, info) : !PointReachesNode(light, info))
                    continue;
                weight = ObjectLightAttenuation(SqrMagnitude(info.worldAABB.m_Center - light.position), light.range);
            }
            pairs.push_back({l, light.importance * weight + LightRenderModeBias(light.renderMode)});
        }
        if (pairs.size() > first)
        {
            // Only this node's part of the list is sorted, strongest light first, so a consumer
            // with a light limit can take the first entries.
            std::sort(pairs.begin() + first, pairs.end(),
                      [](const RendererLightEntry& a, const RendererLightEntry& b) { return a.key > b.key; });
            hasLights = 1;
        }
        else
            hasLights = 0;
    }
}

// Joins the job lists after all jobs are done. Each offset grows by the number of pairs from
// earlier jobs: if job 0 found 3 pairs, offset 2 in job 1 becomes 5.
void CombinePerObjectLights(void* userData)
{
    JobData* data = static_cast<JobData*>(userData);
    PerObjectLightsOutput& out = *data->out;
    size_t total = 0;
    for (int r = 0; r < data->rangeCount; ++r)
        total += data->jobPairs[r].size();
    out.pairs.clear();
    out.pairs.reserve(total);
    const size_t nodeCount = data->offsets.size();
    out.offsets.resize_uninitialized(nodeCount + 1);
    for (int r = 0; r < data->rangeCount; ++r)
    {
        const BlockRange& range = data->ranges[r];
        const int base = int(out.pairs.size());
        for (int n = range.startIndex; n < range.startIndex + range.rangeSize; ++n)
            out.offsets[size_t(n)] = data->offsets[size_t(n)] + base;
        out.pairs.insert(out.pairs.end(), data->jobPairs[r].begin(), data->jobPairs[r].end());
    }
    // The extra last entry lets node n's pairs be read as offsets[n] up to offsets[n + 1], for the
    // last node too.
    out.offsets[nodeCount] = int(total);
    // This is the last use of the job data; nothing may touch it once this function has run.
    ORVEX_DELETE(data, kMemTempJobAlloc);
}
} // namespace PerObjectLightsDetail

PerObjectLightsOutput::PerObjectLightsOutput()
    : pairs(kMemTempJobAlloc), offsets(kMemTempJobAlloc), hasLights(kMemTempJobAlloc)
{
}

// Outside the two deferred paths every renderer takes forward lights. In them, one material that
// the deferred pass cannot draw is enough: a queue above 2500, no usable shader, or no subshader
// for the path. A renderer with no materials returns false.
bool IsForwardLightReceiver(const BaseRenderer& renderer, int renderingPath)
{
    if (renderingPath != kCameraRenderPathDeferredLighting && renderingPath != kCameraRenderPathDeferredShading)
        return true;
    const int shaderPath =
        renderingPath == kCameraRenderPathDeferredLighting ? kRenderPathPrepass : kRenderPathDeferred;
    for (int i = 0; i < renderer.GetMaterialCount(); ++i)
    {
        const PPtr<Orvex::Material> reference = renderer.GetMaterial(i);
        Orvex::Material* material = reference.operator->();
        if (material == nullptr)
            material = Orvex::Material::GetDefault();
        if (material == nullptr)
            continue;
        if (material->GetRenderQueue() > PerObjectLightsDetail::kTransparentQueueStart)
            return true;
        Shader* shader = material->GetShader();
        const Fragmatic::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->GetPathSubShader(shaderPath) < 0)
            return true;
    }
    return false;
}

void CalculatePerObjectLights(JobFence& fence, int renderingPath, const VisibleNode* nodes, int nodeCount,
                              const CulledLightList& lights, PerObjectLightsOutput& out,
                              const LightProbePresence& probes)
{
    using namespace PerObjectLightsDetail;
    const int lightCount = int(lights.lights.size());
    // With nothing to test, no job is scheduled and the output is left as it was, so its arrays
    // are not sized for the nodes.
    if (nodeCount == 0 || lightCount == 0)
        return;

    JobData* data = ORVEX_NEW(JobData, kMemTempJobAlloc)();
    data->nodes = nodes;
    data->lights = &lights;
    data->renderingPath = renderingPath;
    data->probes = probes;
    data->out = &out;
    const SInt64 pairTests = SInt64(lightCount) * nodeCount;
    // Rounds up: 10 lights and 120 nodes make 1200 tests, so 3 jobs of 40 nodes each. The product
    // is 64-bit because two large counts could overflow an int.
    const int jobs = int((pairTests + kPairTestsPerJob - 1) / kPairTestsPerJob);
    const int nodesPerJob = std::max(1, nodeCount / std::max(1, jobs));
    data->rangeCount = ConfigureBlockRangesWithMinIndices(data->ranges, nodeCount, nodesPerJob);
    data->offsets.resize_uninitialized(size_t(nodeCount));
    for (int r = 0; r < data->rangeCount; ++r)
        data->jobPairs[r].reserve(size_t(5 * data->ranges[r].rangeSize));
    out.hasLights.resize_uninitialized(size_t(nodeCount));
    data->receivers.resize(size_t(nodeCount));
    // Materials and shaders are looked up here on the calling thread, so the jobs need only the
    // finished flags.
    for (int n = 0; n < nodeCount; ++n)
        data->receivers[size_t(n)] = IsForwardLightReceiver(*nodes[n].renderer, renderingPath);
    ScheduleCullingJobs(fence, &PerObjectLightsJob, data, data->rangeCount, &CombinePerObjectLights);
}
