// One shadowed light's casters, culled on job workers.
#include "Runtime/Lighting/LightShadowCasterCulling.h"

#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Sphere.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCasterCullingPlanes.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/RenderHelpers.h"

#include <cmath>
#include <cstring>

namespace LightShadowCasterCullingDetail
{
// Per-light work is small and lights can be many: ranges are larger than a camera's.
const int kMinNodesPerShadowCullJob = 4096;

// The extra test against the light's own volume. kShapeNone leaves it out, also for a spot or
// point light scheduled without a sphere.
enum LocalShape
{
    kShapeNone,
    kShapeSpotFrustum,
    kShapeSphere,
};

// A run of nodes in one renderer list, culled by one job. The job packs its hits from start
// onwards and reports their number in visibleCount; the gaps this leaves between ranges are closed
// by CombineRanges.
struct CullRange
{
    int list;
    int start;
    int size;
    int visibleCount;
};

// Shared by all jobs of one light: they only read it, apart from each job's own range entry. It
// lives on the heap because the jobs outlast the scheduling call, and CombineRanges deletes it.
struct ShadowCullJobData
{
    LightShadowCasters* casters = nullptr;
    ShadowCasterFilter filter;
    int shape = kShapeNone;
    Plane spotPlanes[6];
    Matrix4x4f spotMatrix;
    Sphere sphere;
    CullRange ranges[kRendererListCount * kMaxCullingRangesPerList];
    int rangeCount = 0;
};

// Tests the world box first, as it needs no matrix work, and the tighter local box only for nodes
// that pass. Expects a node with a renderer.
bool PassesSpotFrustum(const ShadowCullJobData& data, const SceneNode& node, const AABB& bounds)
{
    if (!IntersectAABBPlaneBounds(bounds, data.spotPlanes, 6))
        return false;
    // The world box of a rotated renderer is loose: its own box against the planes in its space.
    const RendererTransformInfo& info = node.renderer->GetTransformInfoNoUpdate();
    Matrix4x4f toLocalClip;
    // Planes taken from this product lie in the renderer's local space, so the local box can be
    // tested without being transformed.
    MultiplyMatrices4x4(data.spotMatrix, info.worldMatrix, toLocalClip);
    Plane local[kFrustumPlaneCount];
    ExtractFrustumPlanes(toLocalClip, local);
    return IntersectAABBPlaneBounds(info.localAABB, local, 6);
}

void CullRangeJob(void* userData, UInt32 index)
{
    ShadowCullJobData& data = *static_cast<ShadowCullJobData*>(userData);
    CullRange& range = data.ranges[index];
    const SceneCullingParameters& parameters = data.casters->parameters;
    const RendererCullData& list = parameters.renderers[range.list];
    // Each job writes only within its own range's slots, as it can never have more hits than nodes
    // looked at, so the jobs need no lock.
    int* out = data.casters->lists[range.list].indices + range.start;
    int visible = 0;
    for (int i = range.start; i < range.start + range.size; ++i)
    {
        const SceneNode& node = list.nodes[i];
        const AABB& bounds = list.bounds[i];
        // IsShadowCaster rejects nodes without a renderer, so it has to come before the spot test,
        // which dereferences it.
        if (!IsNodeVisible(parameters, node, bounds) || !IsShadowCaster(data.filter, node, bounds))
            continue;
        if (data.shape == kShapeSpotFrustum && !PassesSpotFrustum(data, node, bounds))
            continue;
        if (data.shape == kShapeSphere && !IntersectAABBSphere(bounds, data.sphere))
            continue;
        out[visible++] = i;
    }
    range.visibleCount = visible;
}

// Runs after all range jobs and closes the gaps. With ranges starting at 0 and 5000 and 10 and 20
// hits, the second range's indices move to slots 10 to 29 and the list's size becomes 30. The
// ranges of a list must be stored in ascending order, or a move could overwrite hits not yet
// moved.
void CombineRanges(void* userData)
{
    ShadowCullJobData* data = static_cast<ShadowCullJobData*>(userData);
    int written[kRendererListCount] = {};
    for (int r = 0; r < data->rangeCount; ++r)
    {
        const CullRange& range = data->ranges[r];
        int* indices = data->casters->lists[range.list].indices;
        // Source and target can overlap when few nodes were dropped, hence memmove. A list's first
        // range starts at 0 and is already in place.
        if (written[range.list] != range.start && range.visibleCount > 0)
            std::memmove(indices + written[range.list], indices + range.start,
                         sizeof(int) * size_t(range.visibleCount));
        written[range.list] += range.visibleCount;
    }
    for (int list = 0; list < kRendererListCount; ++list)
        data->casters->lists[list].size = written[list];
    // The last use of the job data; nothing may touch it once this has run.
    ORVEX_DELETE(data, kMemTempJobAlloc);
}
} // namespace LightShadowCasterCullingDetail

LightShadowCasters::LightShadowCasters()
{
    for (dynamic_array<int>& list : indices)
        list.set_memory_label(kMemTempAlloc);
}

LightShadowCasters::~LightShadowCasters()
{
    // Running jobs hold a pointer to this object and write into its index arrays, so they must
    // finish before the members go.
    SyncLightShadowCasterCulling(*this);
}

bool IsShadowCaster(const ShadowCasterFilter& filter, const SceneNode& node, const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (renderer == nullptr || renderer->GetCastShadows() == 0)
        return false;
    // Static lightmap indices above 0xFFFD mean no lightmap.
    if (filter.excludeLightmapped && renderer->GetLightmapIndex() <= 0xFFFD)
        return false;
    // The range check must precede both the shift, which is undefined for a negative or too large
    // layer, and the lookup in the distance table.
    if (node.layer < 0 || node.layer >= kCullingLayerCount || (filter.layerMask & (1U << node.layer)) == 0)
        return false;
    const ShadowCullData& data = *filter.shadowData;
    const float distance = data.layerCullDistances[node.layer];
    // A distance of 0 means the layer has no limit of its own.
    if (distance == 0.0F)
        return true;
    // The spherical test measures to the box's centre alone, so a large box whose centre is just
    // outside is dropped.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.position) <= distance * distance;
    const Vector3f& n = data.shadowCullPlanes[kFrustumPlaneFar].m_Normal;
    const Vector3f& e = bounds.m_Extent;
    // Half the box's size along the plane normal, which keeps a box that still touches the limit.
    // With n = (0, 0, -1), a viewAxisBase of 0, distance 50 and a z extent of 2, a centre at z =
    // 52 gives exactly 0 and stays, while 53 gives -1 and goes.
    const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
    return Dot(n, bounds.m_Center) + distance + data.viewAxisBase + reach >= 0.0F;
}

bool ExcludesLightmappedCasters(const LightRecord& light, int renderingPath)
{
    const bool mixed = light.type != kLightBakeOnly && light.baked && light.lightmappingMode == kLightmappingMixed;
    // For every path value other than 1, lightmapped renderers stay casters even of a mixed light.
    return mixed && renderingPath == 1;
}

void SetupLightShadowCulling(const CulledLight& light, const ShadowCullData& shadowData,
                             const SceneCullingParameters& camera, SceneCullingParameters& out)
{
    const LightRecord& record = *light.record;
    const bool directional = record.type == kLightDirectional;
    // The same argument carries a direction or a position; the light type passed along tells the
    // plane calculation which one it is.
    const Vector3f lightVector = directional ? record.GetForward() : record.GetPosition();
    ShadowCasterCullingPlanes planes;
    const bool skip[6] = {};
    // The frustum's far corners are the shadow distance's own.
    CalculateShadowCasterCullingPlanes(camera.orthographic, shadowData.shadowCullPlanes, shadowData.shadowClipToWorld,
                                       shadowData.position, 1.0F, 1.0F, record.type, lightVector, planes, skip);
    // The whole copy comes first, because it would overwrite the light's planes if it came after
    // them.
    out = camera;
    out.cullingPlaneCount = planes.count;
    for (int i = 0; i < planes.count; ++i)
        out.cullingPlanes[i] = planes.planes[i];
    // Derived from the planes just written, so it has to be redone after any change to them.
    out.preparedPlaneCount = PrepareBlockPlanes(out.cullingPlanes, out.cullingPlaneCount, out.preparedPlanes);
    // Layer distances are the caster filter's.
    out.layerCull = kLayerCullNone;
    out.layerDistanceMask = 0;
    // Otherwise the copy would still point to the camera's own visible lists.
    out.visibleLists = nullptr;
}

Matrix4x4f CalculateSpotShadowCullMatrix(const LightRecord& light)
{
    Matrix4x4f projection;
    // The near plane sits just in front of the light, since a perspective projection cannot have
    // it at distance 0.
    projection.SetPerspectiveCotan(light.spotCotangent, 1e-4F, light.range);
    Matrix4x4f flip;
    // The spot shines along its local +z while the projection looks down -z, so z is mirrored
    // between the two: a point 5 units ahead goes in as -5.
    flip.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    Matrix4x4f view;
    MultiplyMatrices4x4(flip, light.worldToLocal, view);
    Matrix4x4f matrix;
    MultiplyMatrices4x4(projection, view, matrix);
    return matrix;
}

void ScheduleLightShadowCasterCulling(const CulledLight& light, const ShadowCullData& shadowData,
                                      const SceneCullingParameters& camera, const Vector4f* localSphere,
                                      LightShadowCasters& casters)
{
    using namespace LightShadowCasterCullingDetail;
    // Jobs of an earlier schedule may still be writing to the arrays released below.
    SyncLightShadowCasterCulling(casters);
    for (int list = 0; list < kRendererListCount; ++list)
    {
        // Cleared before the path check, so a call that schedules nothing leaves empty lists and
        // not those of the last light.
        casters.indices[list].clear_dealloc();
        casters.lists[list] = {};
    }
    if (camera.renderingPath == 0)
        return;
    SetupLightShadowCulling(light, shadowData, camera, casters.parameters);

    const LightRecord& record = *light.record;
    ShadowCullJobData* data = ORVEX_NEW(ShadowCullJobData, kMemTempJobAlloc)();
    data->casters = &casters;
    // Only the address is kept, so the caller's shadow data must outlive the jobs.
    data->filter.shadowData = &shadowData;
    data->filter.excludeLightmapped = ExcludesLightmappedCasters(record, camera.renderingPath);
    // A layer must be in both masks: camera 0110 and light 0011 leave only 0010.
    data->filter.layerMask = camera.cullingMask & record.cullingMask;
    // For a spot the sphere only switches the test on; its values go unused, as the frustum comes
    // from the light's record.
    if (localSphere != nullptr && record.type == kLightSpot)
    {
        data->shape = kShapeSpotFrustum;
        data->spotMatrix = CalculateSpotShadowCullMatrix(record);
        ExtractFrustumPlanes(data->spotMatrix, data->spotPlanes);
    }
    else if (localSphere != nullptr && record.type == kLightPoint)
    {
        data->shape = kShapeSphere;
        data->sphere = Sphere(Vector3f(localSphere->x, localSphere->y, localSphere->z), localSphere->w);
    }

    for (int list = 0; list < kRendererListCount; ++list)
    {
        const int count = casters.parameters.renderers[list].count;
        if (count <= 0)
            continue;
        // Room for the case that every node is visible. The entries can stay uninitialised because
        // readers stop at the list's size, which counts only written ones.
        casters.indices[list].resize_uninitialized(size_t(count));
        // The pointer is taken after the resize, which may move the array. The size stays 0 until
        // CombineRanges sets it.
        casters.lists[list] = {casters.indices[list].data(), 0, count};
        BlockRange ranges[kMaxCullingRangesPerList];
        const int rangeCount = ConfigureCullingRanges(ranges, count, kMinNodesPerShadowCullJob);
        for (int r = 0; r < rangeCount; ++r)
            data->ranges[data->rangeCount++] = {list, ranges[r].startIndex, ranges[r].rangeSize, 0};
    }
    if (data->rangeCount == 0)
    {
        // Without ranges no combine step will run to free the data, so it is freed here.
        ORVEX_DELETE(data, kMemTempJobAlloc);
        return;
    }
    // From here on the data belongs to the jobs and must not be used by this function again.
    ScheduleCullingJobs(casters.fence, &CullRangeJob, data, data->rangeCount, &CombineRanges);
}

void SyncLightShadowCasterCulling(LightShadowCasters& casters)
{
    SyncCullingJobs(casters.fence);
}

// Reads the finished lists, so the light's culling must be synced first. Casters are gathered per
// type across all lists, and each type's callbacks get one call with the whole array.
void InvokeShadowCasterCallbacks(const IndexList lists[kRendererListCount],
                                 const RendererCullData renderers[kRendererListCount], Camera* camera)
{
    if (camera == nullptr)
        return;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    bool wanted[kRendererTypeCount] = {};
    bool any = false;
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        // Counting the listeners up front avoids walking the casters when nobody listens, and
        // leaves out types without a listener otherwise.
        wanted[type] = callbacks.rendererTypeCulled[type].GetCount() > 0;
        any = any || wanted[type];
    }
    if (!any)
        return;
    dynamic_array<BaseRenderer*> byType[kRendererTypeCount];
    for (dynamic_array<BaseRenderer*>& list : byType)
        list.set_memory_label(kMemDynamicArray);
    for (int list = 0; list < kRendererListCount; ++list)
    {
        for (int i = 0; i < lists[list].size; ++i)
        {
            BaseRenderer* renderer = renderers[list].nodes[lists[list].indices[i]].renderer;
            // A missing renderer becomes type -1, which the range check below drops together with
            // unknown types.
            const int type = renderer != nullptr ? renderer->GetRendererType() : -1;
            if (type >= 0 && type < kRendererTypeCount && wanted[type])
                byType[type].push_back(renderer);
        }
    }
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        // Types with listeners but no visible caster get no call, so a callback never sees an
        // empty array.
        if (!byType[type].empty())
            callbacks.rendererTypeCulled[type].Invoke(byType[type].data(), int(byType[type].size()), *camera);
    }
}
