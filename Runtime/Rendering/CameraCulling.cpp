// Camera culling: the camera's custom cull (script messages, culling groups, renderer lists, level
// of detail) and the scene culling it ends with, whose per-renderer work runs on job workers.
#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/GlobalCallbacks.h"
#include "Runtime/Core/Kernel/Threads/SpinWait.h"
#include "Runtime/Core/Math/Float4Simd.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Managers/TimeManager.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Objects/Messages/MessageRegistry.h"
#include "Runtime/Rendering/Camera.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingGroup.h"
#include "Runtime/Rendering/CullingJobScheduling.h"
#include "Runtime/Rendering/LODGroupManager.h"
#include "Runtime/Rendering/RenderHelpers.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Shaders/ShaderTags.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace CameraCullingDetail
{
ILightCulling* s_LightCulling = nullptr;
IOcclusionCulling* s_OcclusionCulling = nullptr;
IExtraRendererList* s_ExtraRendererList = nullptr;
Camera::FireOnPreCullHook s_FireOnPreCull = nullptr;

// Lists are cut into ranges of at least this many nodes.
const int kMinNodesPerCullJob = 256;

// Every job of one scene culling and what they share. Lives until their fence passed.
//
// One round of jobs culls the lists and writes the visible records. The ranges of the lists are
// dealt out in blocks, one for every thread that runs jobs: a thread takes the ranges of its own
// block first and then what is left of the others', so that the same worker culls the same nodes
// and writes the same records culling after culling, from its own cache, while a thread that
// starts late or is interrupted leaves its part to the others. A range's visible indices go to a
// scratch array (a list's first range: straight into the list). The thread that culls the last
// range lays out where every range's indices and records go; then each thread places and records
// ranges, its own block's first again.
struct SceneCullJobs
{
    struct CullRange
    {
        int list;
        int start;
        int size;
        int visibleCount;
    };

    // Where a range's visible indices and records go, laid out once every range is culled.
    struct RangePlace
    {
        int listOffset;   // of its indices in the list's visible indices
        int recordOffset; // of its records in the visible records
    };

    // What a range leaves for the gathering after the jobs, usually nothing: the flags below say
    // whether any range left something, so that nobody reads every range's notes for nothing.
    struct RangeNotes
    {
        dynamic_array<int> remembered{kMemTempJobAlloc}; // record positions wanting "OnWillRenderObject" or a type list
        dynamic_array<int> newlyVisible{kMemTempJobAlloc}; // handles of the scene's nodes its renderers must be told of
    };

    // A thread's block of ranges, up to end: the next one to cull and the next one to record.
    struct alignas(64) Block
    {
        int end = 0;
        std::atomic<int> nextCull{0};
        std::atomic<int> nextRecord{0};
    };

    static constexpr int kMaxRanges = kRendererListCount * kMaxCullingRangesPerList;
    static constexpr int kMaxBlocks = 64;

    CullResults* results = nullptr;
    const SceneCullingParameters* parameters = nullptr;
    CullRange cullRanges[kMaxRanges];
    int cullRangeCount = 0;
    RangePlace places[kMaxRanges];
    // One per range in use, made once the ranges are cut (a small scene has one).
    dynamic_array<RangeNotes> notes{kMemTempJobAlloc};
    // Per list, where its ranges' visible indices wait in the scratch array.
    int scratchStart[kRendererListCount] = {};
    dynamic_array<int> scratch{kMemTempJobAlloc};
    Block blocks[kMaxBlocks];
    int blockCount = 0;
    // Per list, whether its nodes are the scene's, which know whether their renderers are clean
    // (the others' renderers are asked).
    bool sceneList[kRendererListCount] = {};
    bool typeHasCallbacks[kRendererTypeCount] = {};
    // The scene whose nodes the jobs mark visible as they find them (lists 0 and 1, from the
    // handle of each list's first node), or null: then the scene's callback marks them after the
    // jobs.
    RendererScene* markScene = nullptr;
    int markFirstHandle[kRendererListCount] = {};

    alignas(64) std::atomic<int> rangesCulled{0};
    // Set once the ranges' places are laid out, by the thread that culled the last range.
    alignas(64) std::atomic<bool> laidOut{false};
    // Set (only ever to true) by a range that remembered records or newly visible nodes, or met a
    // renderer whose transform info was still to be refreshed.
    alignas(64) std::atomic<bool> anyRemembered{false};
    std::atomic<bool> anyNewlyVisible{false};
    std::atomic<bool> sawDirty{false};
};

// The prepared planes of one culling held for a run of boxes, their absolute normals taken once:
// IntersectAABBBlockPlanes term for term (the same results), without a call and the loads and
// absolute values of the planes for every box.
class PlaneBlockTest
{
public:
    explicit PlaneBlockTest(const CullingParameters& parameters)
        : m_BlockCount(std::min(parameters.preparedPlaneCount / 4, kMaxBlocks))
    {
        for (int block = 0; block < m_BlockCount; ++block)
        {
            const float* planes = parameters.preparedPlanes + block * 16;
            m_X[block] = simd::Load(planes);
            m_Y[block] = simd::Load(planes + 4);
            m_Z[block] = simd::Load(planes + 8);
            m_D[block] = simd::Load(planes + 12);
            m_AbsX[block] = simd::Abs(m_X[block]);
            m_AbsY[block] = simd::Abs(m_Y[block]);
            m_AbsZ[block] = simd::Abs(m_Z[block]);
        }
    }

    bool Intersects(const AABB& box) const
    {
        const simd::float4 zero = simd::Splat(0.0F);
        for (int block = 0; block < m_BlockCount; ++block)
        {
            const simd::float4 reach = m_X[block] * box.m_Center.x + m_Y[block] * box.m_Center.y +
                                       m_Z[block] * box.m_Center.z + m_D[block] + m_AbsX[block] * box.m_Extent.x +
                                       m_AbsY[block] * box.m_Extent.y + m_AbsZ[block] * box.m_Extent.z;
            if (simd::AnyLess(reach, zero))
                return false;
        }
        return true;
    }

private:
    static constexpr int kMaxBlocks = (kMaxCullingPlanes + 3) / 4;
    simd::float4 m_X[kMaxBlocks], m_Y[kMaxBlocks], m_Z[kMaxBlocks], m_D[kMaxBlocks];
    simd::float4 m_AbsX[kMaxBlocks], m_AbsY[kMaxBlocks], m_AbsZ[kMaxBlocks];
    int m_BlockCount;
};

// Four boxes at a time against every plane: the boxes' centres and extents are transposed into the
// lanes, and each plane's terms are added in IntersectAABBBlockPlanes' order, so every lane's sum
// is the one that test makes for its box. Planes that only repeat the last one (the padding of the
// prepared blocks) are not tested again.
class PlaneBoxTest4
{
public:
    explicit PlaneBoxTest4(const CullingParameters& parameters)
    {
        const int lanes = std::min(parameters.preparedPlaneCount, kMaxPlanes);
        const float* blocks = parameters.preparedPlanes;
        auto lane = [&](int plane, int component) { return blocks[(plane / 4) * 16 + component * 4 + plane % 4]; };
        m_PlaneCount = lanes;
        while (m_PlaneCount > 1)
        {
            bool repeats = true;
            for (int component = 0; component < 4; ++component)
            {
                const float a = lane(m_PlaneCount - 1, component);
                const float b = lane(m_PlaneCount - 2, component);
                repeats = repeats && std::memcmp(&a, &b, sizeof(float)) == 0;
            }
            if (!repeats)
                break;
            --m_PlaneCount;
        }
        for (int plane = 0; plane < m_PlaneCount; ++plane)
        {
            Terms& terms = m_Planes[plane];
            terms.x = simd::Splat(lane(plane, 0));
            terms.y = simd::Splat(lane(plane, 1));
            terms.z = simd::Splat(lane(plane, 2));
            terms.d = simd::Splat(lane(plane, 3));
            terms.absX = simd::Abs(terms.x);
            terms.absY = simd::Abs(terms.y);
            terms.absZ = simd::Abs(terms.z);
        }
    }

    // Bit i set: boxes[i] meets every plane (four boxes, read as 24 consecutive floats).
    int InsideMask(const AABB* boxes) const
    {
        static_assert(sizeof(AABB) == 6 * sizeof(float), "boxes are read as packed floats");
        const float* f = reinterpret_cast<const float*>(boxes);
        simd::float4 cx, cy, cz, ex, ey, ez;
#if defined(__SSE__)
        // Per pair of boxes three vectors: [c0 c0 c0 e0] [e0 e0 c1 c1] [c1 e1 e1 e1].
        const __m128 a = _mm_loadu_ps(f), b = _mm_loadu_ps(f + 4), c = _mm_loadu_ps(f + 8);
        const __m128 d = _mm_loadu_ps(f + 12), e = _mm_loadu_ps(f + 16), g = _mm_loadu_ps(f + 20);
        const __m128 xy0 = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 2, 1, 0)); // c0x c0y c1x c1y
        const __m128 xy1 = _mm_shuffle_ps(d, e, _MM_SHUFFLE(3, 2, 1, 0));
        const __m128 ze0 = _mm_shuffle_ps(a, c, _MM_SHUFFLE(1, 0, 3, 2)); // c0z e0x c1z e1x
        const __m128 ze1 = _mm_shuffle_ps(d, g, _MM_SHUFFLE(1, 0, 3, 2));
        const __m128 ee0 = _mm_shuffle_ps(b, c, _MM_SHUFFLE(3, 2, 1, 0)); // e0y e0z e1y e1z
        const __m128 ee1 = _mm_shuffle_ps(e, g, _MM_SHUFFLE(3, 2, 1, 0));
        cx = _mm_shuffle_ps(xy0, xy1, _MM_SHUFFLE(2, 0, 2, 0));
        cy = _mm_shuffle_ps(xy0, xy1, _MM_SHUFFLE(3, 1, 3, 1));
        cz = _mm_shuffle_ps(ze0, ze1, _MM_SHUFFLE(2, 0, 2, 0));
        ex = _mm_shuffle_ps(ze0, ze1, _MM_SHUFFLE(3, 1, 3, 1));
        ey = _mm_shuffle_ps(ee0, ee1, _MM_SHUFFLE(2, 0, 2, 0));
        ez = _mm_shuffle_ps(ee0, ee1, _MM_SHUFFLE(3, 1, 3, 1));
#else
        cx = simd::float4{f[0], f[6], f[12], f[18]};
        cy = simd::float4{f[1], f[7], f[13], f[19]};
        cz = simd::float4{f[2], f[8], f[14], f[20]};
        ex = simd::float4{f[3], f[9], f[15], f[21]};
        ey = simd::float4{f[4], f[10], f[16], f[22]};
        ez = simd::float4{f[5], f[11], f[17], f[23]};
#endif
        const simd::float4 zero = simd::Splat(0.0F);
        int outside = 0;
        for (int plane = 0; plane < m_PlaneCount; ++plane)
        {
            const Terms& t = m_Planes[plane];
            const simd::float4 reach = t.x * cx + t.y * cy + t.z * cz + t.d + t.absX * ex + t.absY * ey + t.absZ * ez;
            outside |= LessMask(reach, zero);
        }
        return ~outside & 0xF;
    }

private:
    static int LessMask(simd::float4 a, simd::float4 b)
    {
#if defined(__SSE__)
        return _mm_movemask_ps(_mm_cmplt_ps(a, b));
#else
        const simd::int4 less = a < b;
        return (less[0] & 1) | (less[1] & 2) | (less[2] & 4) | (less[3] & 8);
#endif
    }

    struct Terms
    {
        simd::float4 x, y, z, d, absX, absY, absZ;
    };
    static constexpr int kMaxPlanes = 4 * ((kMaxCullingPlanes + 3) / 4);
    Terms m_Planes[kMaxPlanes];
    int m_PlaneCount;
};

// Inlined into the culling loop: a call per visible node costs more than its tests.
[[gnu::always_inline]] inline bool IsNodeVisibleWithinPlanes(const SceneCullingParameters& parameters,
                                                             const SceneNode& node, const AABB& bounds);

// Where a range's visible indices are written: a list's first range into the list itself (where
// the occlusion query's candidates are narrowed in place), the others into the scratch array.
int* CulledIndices(SceneCullJobs& jobs, const SceneCullJobs::CullRange& range)
{
    if (range.start == 0)
        return jobs.results->visibleLists[range.list].indices;
    return jobs.scratch.data() + jobs.scratchStart[range.list] + range.start;
}

// The range's visible nodes of the scene's lists are marked while they are still in the cache.
void MarkRangeVisible(SceneCullJobs& jobs, int index, const int* visible, int count)
{
    const int list = jobs.cullRanges[index].list;
    if (jobs.markScene == nullptr || (list != kStaticRenderers && list != kDynamicRenderers))
        return;
    dynamic_array<int>& newlyVisible = jobs.notes[index].newlyVisible;
    jobs.markScene->MarkVisible(visible, count, jobs.markFirstHandle[list], newlyVisible);
    if (!newlyVisible.empty())
        jobs.anyNewlyVisible.store(true, std::memory_order_relaxed);
}

void CullOneRange(SceneCullJobs& jobs, int index)
{
    SceneCullJobs::CullRange& range = jobs.cullRanges[index];
    const SceneCullingParameters& parameters = *jobs.parameters;
    const RendererCullData& list = parameters.renderers[range.list];
    int* out = CulledIndices(jobs, range);
    int visible = 0;
    if (range.list == kStaticRenderers && jobs.results->usesOcclusion)
    {
        // The static nodes the occlusion query left, narrowed in place by the same tests.
        const int candidates = jobs.results->visibleLists[kStaticRenderers].size;
        for (int i = 0; i < candidates; ++i)
        {
            const int node = out[i];
            if (node >= 0 && node < list.count && IsNodeVisible(parameters, list.nodes[node], list.bounds[node]))
                out[visible++] = node;
        }
        range.visibleCount = visible;
        MarkRangeVisible(jobs, index, out, visible);
        return;
    }
    // The planes first, four boxes at a time: most nodes fail them, and then their node records
    // need not be read.
    const PlaneBoxTest4 planes4(parameters);
    const int end = range.start + range.size;
    int i = range.start;
    for (; i + 4 <= end; i += 4)
    {
        for (int inside = planes4.InsideMask(list.bounds + i); inside != 0; inside &= inside - 1)
        {
            const int node = i + __builtin_ctz(unsigned(inside));
            if (IsNodeVisibleWithinPlanes(parameters, list.nodes[node], list.bounds[node]))
                out[visible++] = node;
        }
    }
    const PlaneBlockTest planes(parameters);
    for (; i < end; ++i)
    {
        if (planes.Intersects(list.bounds[i]) && IsNodeVisibleWithinPlanes(parameters, list.nodes[i], list.bounds[i]))
            out[visible++] = i;
    }
    range.visibleCount = visible;
    MarkRangeVisible(jobs, index, out, visible);
}

// Once every range is culled: the lists take their sizes, every range its places, and the records
// their room (taken before culling: nothing is allocated).
void LayOutRanges(SceneCullJobs& jobs)
{
    CullResults& results = *jobs.results;
    int written[kRendererListCount] = {};
    int records = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        // Ranges are in list order: a list's records follow the ones of the lists before it.
        for (int r = 0; r < jobs.cullRangeCount; ++r)
        {
            const SceneCullJobs::CullRange& range = jobs.cullRanges[r];
            if (range.list != list)
                continue;
            jobs.places[r] = {written[list], records};
            written[list] += range.visibleCount;
            records += range.visibleCount;
        }
        results.visibleLists[list].size = written[list];
    }
    results.visibleNodes.resize_uninitialized(size_t(records));

    const GlobalCallbacks& callbacks = GetGlobalCallbacks();
    for (int type = 0; type < kRendererTypeCount; ++type)
        jobs.typeHasCallbacks[type] = callbacks.rendererTypeCulled[type].GetCount() > 0;
}

// The range's visible indices move to their place in the list, and their records are written.
void RecordOneRange(SceneCullJobs& jobs, int index)
{
    const SceneCullJobs::CullRange& range = jobs.cullRanges[index];
    const SceneCullJobs::RangePlace place = jobs.places[index];
    CullResults& results = *jobs.results;
    const SceneCullingParameters& parameters = *jobs.parameters;
    const SceneNode* nodes = parameters.renderers[range.list].nodes;
    const bool sceneList = jobs.sceneList[range.list];
    const int count = range.visibleCount;
    int* placed = results.visibleLists[range.list].indices + place.listOffset;
    const int* visible = CulledIndices(jobs, range);
    if (visible != placed && count > 0)
        std::memcpy(placed, visible, sizeof(int) * size_t(count));
    VisibleNode* records = results.visibleNodes.data() + place.recordOffset;
    bool sawDirty = false;
    bool remembered = false;
    for (int i = 0; i < count; ++i)
    {
        const SceneNode& node = nodes[visible[i]];
        BaseRenderer* renderer = node.renderer;
        VisibleNode& record = records[i];
        int type;
        if (sceneList && node.transformState == kSceneTransformClean)
        {
            // The scene knows the renderer is clean and its type: the renderer is not read.
            type = node.rendererType;
        }
        else
        {
            sawDirty |= renderer->IsTransformDirty() || renderer->IsBoundsDirty();
            type = renderer->GetRendererType();
        }
        record.transformInfo = &renderer->GetTransformInfoNoUpdate();
        record.renderer = renderer;
        record.lodFade = 0.0F;
        if (node.lodMask != 0 && node.lodDataSet >= 0 && node.lodDataSet < parameters.lodDataCount)
        {
            const LODDataRecord& lod = parameters.lodData[node.lodDataSet];
            if (node.lodGroup >= 0 && node.lodGroup < lod.groupCount)
                record.lodFade = ComputeLODFade(node.lodGroup, node.lodMask, lod.states, lod.fades);
        }
        if (node.wantsOnWillRenderObject || (type < kRendererTypeCount && jobs.typeHasCallbacks[type]))
        {
            jobs.notes[index].remembered.push_back(place.recordOffset + i);
            remembered = true;
        }
    }
    if (sawDirty)
        jobs.sawDirty.store(true, std::memory_order_relaxed);
    if (remembered)
        jobs.anyRemembered.store(true, std::memory_order_relaxed);
}

// The next range of the thread's own block that the step (culling or recording) has not taken,
// else one of the blocks after it; -1 when every range is taken.
int TakeRange(SceneCullJobs& jobs, int home, std::atomic<int> SceneCullJobs::Block::*next)
{
    for (int k = 0; k < jobs.blockCount; ++k)
    {
        SceneCullJobs::Block& block = jobs.blocks[(home + k) % jobs.blockCount];
        std::atomic<int>& counter = block.*next;
        // A look first: an empty block's counter is only read, and its line stays shared.
        if (counter.load(std::memory_order_relaxed) >= block.end)
            continue;
        const int index = counter.fetch_add(1, std::memory_order_relaxed);
        if (index < block.end)
            return index;
    }
    return -1;
}

void CullAndRecordJob(void* userData, UInt32)
{
    SceneCullJobs& jobs = *static_cast<SceneCullJobs*>(userData);
    const int home = GetJobQueueCurrentThreadNumber() % jobs.blockCount;
    for (int index = TakeRange(jobs, home, &SceneCullJobs::Block::nextCull); index >= 0;
         index = TakeRange(jobs, home, &SceneCullJobs::Block::nextCull))
    {
        CullOneRange(jobs, index);
        if (jobs.rangesCulled.fetch_add(1, std::memory_order_acq_rel) + 1 == jobs.cullRangeCount)
        {
            LayOutRanges(jobs);
            jobs.laidOut.store(true, std::memory_order_release);
        }
    }
    // Every range is taken, by threads running this job: the last of them is a few microseconds
    // away.
    for (int round = 1; !jobs.laidOut.load(std::memory_order_acquire); ++round)
        SpinWait(round);
    for (int index = TakeRange(jobs, home, &SceneCullJobs::Block::nextRecord); index >= 0;
         index = TakeRange(jobs, home, &SceneCullJobs::Block::nextRecord))
        RecordOneRange(jobs, index);
}

// After the jobs: the renderers that scripts or per-type callbacks want, in list order.
void GatherRememberedRenderers(void* userData)
{
    SceneCullJobs& jobs = *static_cast<SceneCullJobs*>(userData);
    CullResults& results = *jobs.results;
    if (!jobs.anyRemembered.load(std::memory_order_relaxed))
        return;
    for (int r = 0; r < jobs.cullRangeCount; ++r)
    {
        const SceneCullJobs::RangePlace place = jobs.places[r];
        const int list = jobs.cullRanges[r].list;
        for (int position : jobs.notes[r].remembered)
        {
            const VisibleNode& record = results.visibleNodes[position];
            const int listPosition = place.listOffset + (position - place.recordOffset);
            const SceneNode& node =
                jobs.parameters->renderers[list].nodes[results.visibleLists[list].indices[listPosition]];
            if (node.wantsOnWillRenderObject)
                results.willRenderObjectRenderers.push_back(record.renderer);
            const int type = record.renderer->GetRendererType();
            if (type < kRendererTypeCount && jobs.typeHasCallbacks[type])
                results.visibleByRendererType[type].push_back(record.renderer);
        }
    }
}

bool IsOutsideLayerDistance(const SceneCullingParameters& parameters, int layer, const AABB& bounds);

// The tests of a node whose bounds meet the planes: renderer, layer mask, level of detail, layer
// distance.
[[gnu::always_inline]] inline bool IsNodeVisibleWithinPlanes(const SceneCullingParameters& parameters,
                                                             const SceneNode& node, const AABB& bounds)
{
    if (node.renderer == nullptr || node.layer < 0 || node.layer >= kCullingLayerCount)
        return false;
    if ((parameters.cullingMask & (1U << node.layer)) == 0)
        return false;
    if (node.lodMask != 0 && node.lodDataSet >= 0 && node.lodDataSet < parameters.lodDataCount)
    {
        const LODDataRecord& lod = parameters.lodData[node.lodDataSet];
        if (node.lodGroup >= 0 && node.lodGroup < lod.groupCount && (lod.states[node.lodGroup] & node.lodMask) == 0)
            return false;
    }
    return (parameters.layerDistanceMask & (1U << node.layer)) == 0 ||
           !IsOutsideLayerDistance(parameters, node.layer, bounds);
}

bool IsOutsideLayerDistance(const SceneCullingParameters& parameters, int layer, const AABB& bounds)
{
    if (parameters.layerCull == kLayerCullPlanar)
    {
        const Plane& far = parameters.cullingPlanes[kFrustumPlaneFar];
        const Vector3f& n = far.m_Normal;
        const Vector3f& c = bounds.m_Center;
        const Vector3f& e = bounds.m_Extent;
        const float reach = std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z;
        return Dot(n, c) + parameters.layerCullDistances[layer] + reach < 0.0F;
    }
    if (parameters.layerCull == kLayerCullSpherical)
    {
        const float distance = parameters.layerCullDistances[layer];
        if (distance <= 0.0F)
            return false;
        const float reach = distance + Magnitude(bounds.m_Extent);
        return SqrMagnitude(bounds.m_Center - parameters.cameraPosition) > reach * reach;
    }
    return false;
}
} // namespace CameraCullingDetail

bool IsNodeVisible(const SceneCullingParameters& parameters, const SceneNode& node, const AABB& bounds)
{
    // The planes first: most nodes fail them, and then their node records need not be read.
    return IntersectAABBBlockPlanes(bounds, parameters.preparedPlanes, parameters.preparedPlaneCount) &&
           CameraCullingDetail::IsNodeVisibleWithinPlanes(parameters, node, bounds);
}

// --- Shadow casters ------------------------------------------------------------------------------------

namespace CameraCullingDetail
{
struct ShadowCasterJobs
{
    SceneCullingParameters parameters;
    ShadowCasterCulling* out = nullptr;
    SceneCullJobs::CullRange ranges[kRendererListCount * kMaxCullingRangesPerList];
    int rangeCount = 0;
};

void ShadowCasterRangeJob(void* userData, UInt32 index)
{
    ShadowCasterJobs& jobs = *static_cast<ShadowCasterJobs*>(userData);
    SceneCullJobs::CullRange& range = jobs.ranges[index];
    const RendererCullData& list = jobs.parameters.renderers[range.list];
    int* out = jobs.out->lists[range.list].indices + range.start;
    int visible = 0;
    for (int i = range.start; i < range.start + range.size; ++i)
    {
        const SceneNode& node = list.nodes[i];
        if (node.renderer != nullptr && node.renderer->GetCastShadows() != 0 &&
            IsNodeVisible(jobs.parameters, node, list.bounds[i]))
            out[visible++] = i;
    }
    range.visibleCount = visible;
}

void CombineShadowCasterRanges(void* userData)
{
    ShadowCasterJobs& jobs = *static_cast<ShadowCasterJobs*>(userData);
    int written[kRendererListCount] = {};
    for (int r = 0; r < jobs.rangeCount; ++r)
    {
        const SceneCullJobs::CullRange& range = jobs.ranges[r];
        int* indices = jobs.out->lists[range.list].indices;
        if (written[range.list] != range.start && range.visibleCount > 0)
            std::memmove(indices + written[range.list], indices + range.start,
                         sizeof(int) * size_t(range.visibleCount));
        written[range.list] += range.visibleCount;
    }
    for (int list = 0; list < kRendererListCount; ++list)
        jobs.out->lists[list].size = written[list];
}
} // namespace CameraCullingDetail

ShadowCasterCulling::ShadowCasterCulling()
{
    for (dynamic_array<int>& list : indices)
        list.set_memory_label(kMemTempJobAlloc);
}

void CullShadowCasterNodes(const SceneCullingParameters& camera, const Plane* planes, int planeCount,
                           ShadowCasterCulling& out)
{
    using namespace CameraCullingDetail;
    ShadowCasterJobs* jobs = ORVEX_NEW(ShadowCasterJobs, kMemTempJobAlloc)();
    jobs->parameters = camera;
    jobs->out = &out;
    SceneCullingParameters& parameters = jobs->parameters;
    parameters.cullingPlaneCount = std::clamp(planeCount, 0, kMaxCullingPlanes);
    for (int i = 0; i < parameters.cullingPlaneCount; ++i)
        parameters.cullingPlanes[i] = planes[i];
    parameters.preparedPlaneCount =
        PrepareBlockPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, parameters.preparedPlanes);
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const int count = parameters.renderers[list].count;
        out.indices[list].resize_uninitialized(size_t(count));
        out.lists[list] = {out.indices[list].data(), 0, count};
        if (count == 0)
            continue;
        BlockRange ranges[kMaxCullingRangesPerList];
        const int rangeCount = ConfigureCullingRanges(ranges, count, kMinNodesPerCullJob);
        for (int r = 0; r < rangeCount; ++r)
            jobs->ranges[jobs->rangeCount++] = {list, ranges[r].startIndex, ranges[r].rangeSize, 0};
    }
    JobFence fence;
    if (jobs->rangeCount > 0)
        ScheduleCullingJobs(fence, &ShadowCasterRangeJob, jobs, jobs->rangeCount, &CombineShadowCasterRanges);
    SyncCullingJobs(fence);
    GetGlobalCallbacks().afterSceneCulling.Invoke(out.lists, parameters.renderers);
    ORVEX_DELETE(jobs, kMemTempJobAlloc);
}

// --- CullResults --------------------------------------------------------------------------------------

CullResults::CullResults()
    : visibleNodes(kMemTempJobAlloc), willRenderObjectRenderers(kMemTempJobAlloc), lodData(kMemTempJobAlloc),
      extraNodes(kMemTempJobAlloc), extraBounds(kMemTempJobAlloc)
{
    for (dynamic_array<int>& indices : visibleIndices)
        indices.set_memory_label(kMemTempJobAlloc);
    for (dynamic_array<BaseRenderer*>& list : visibleByRendererType)
        list.set_memory_label(kMemTempJobAlloc);
}

CullResults::~CullResults()
{
    SyncJobs();
    if (occlusionQuery != nullptr && CameraCullingDetail::s_OcclusionCulling != nullptr)
        CameraCullingDetail::s_OcclusionCulling->ReleaseQuery(occlusionQuery);
    occlusionQuery = nullptr;
    if (lights != nullptr && CameraCullingDetail::s_LightCulling != nullptr)
        CameraCullingDetail::s_LightCulling->Release(*this);
}

void CullResults::SyncJobs()
{
    SyncCullingJobs(occlusionFence);
    SyncCullingJobs(shadowCasterFence);
    if (CameraCullingDetail::s_LightCulling != nullptr)
        CameraCullingDetail::s_LightCulling->SyncJobs(*this);
}

ILightCulling* GetLightCulling()
{
    return CameraCullingDetail::s_LightCulling;
}

void SetLightCulling(ILightCulling* culling)
{
    CameraCullingDetail::s_LightCulling = culling;
}

IOcclusionCulling* GetOcclusionCulling()
{
    return CameraCullingDetail::s_OcclusionCulling;
}

void SetOcclusionCulling(IOcclusionCulling* culling)
{
    CameraCullingDetail::s_OcclusionCulling = culling;
    if (RendererScene* scene = GetRendererScenePtr())
        scene->RequestRebuild();
}

IExtraRendererList* GetExtraRendererList()
{
    return CameraCullingDetail::s_ExtraRendererList;
}

void SetExtraRendererList(IExtraRendererList* list)
{
    CameraCullingDetail::s_ExtraRendererList = list;
}

// --- Camera -------------------------------------------------------------------------------------------

void Camera::SetFireOnPreCullHook(FireOnPreCullHook hook)
{
    CameraCullingDetail::s_FireOnPreCull = hook;
}

void Camera::CalculateCullingParameters(SceneCullingParameters& parameters)
{
    parameters.worldToClip = GetWorldToClipMatrix();
    parameters.position = GetPosition();
    const float baseDistance =
        CalculateFrustumPlanes(parameters.cullingPlanes, parameters.worldToClip, m_FarClip, false);

    parameters.orthographic = m_Orthographic;
    parameters.cameraPosition = parameters.position;
    parameters.fieldOfView = m_FieldOfView;
    parameters.orthographicSize = m_OrthographicSize;
    parameters.cameraPixelHeight = int(GetScreenViewportRect().height);
    parameters.cullingPlaneCount = 6;
    parameters.preparedPlaneCount =
        PrepareBlockPlanes(parameters.cullingPlanes, parameters.cullingPlaneCount, parameters.preparedPlanes);
    parameters.cullingMask = m_CullingMask.bits;
    parameters.layerCull = kLayerCullNone;
    parameters.layerDistanceMask = 0;
    for (int layer = 0; layer < kCullingLayerCount; ++layer)
    {
        if (m_LayerCullDistances[layer] != 0.0F)
            parameters.layerDistanceMask |= 1U << layer;
    }
    parameters.cameraForward = -GetCameraToWorldMatrix().GetAxisZ();

    if (m_LayerCullSpherical)
    {
        std::memcpy(parameters.layerCullDistances, m_LayerCullDistances, sizeof(parameters.layerCullDistances));
        parameters.layerCull = kLayerCullSpherical;
        return;
    }
    for (int layer = 0; layer < kCullingLayerCount; ++layer)
    {
        const float distance = m_LayerCullDistances[layer] != 0.0F ? m_LayerCullDistances[layer] : m_FarClip;
        parameters.layerCullDistances[layer] = baseDistance + distance;
    }
    parameters.layerCull = kLayerCullPlanar;
}

void Camera::CustomCull(const CullingArguments& arguments, CullResults& results)
{
    using namespace CameraCullingDetail;
    if (m_IsCulling)
    {
        ErrorStringObject("Recursive culling with the same camera is not possible.", this);
        return;
    }
    if (!IsValidToRender())
        return;

    // The guard stands before any script hears of this culling, so that a script culling this
    // camera again from "OnPreCull" is refused instead of recursing.
    m_IsCulling = true;
    Orvex::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr)
    {
        MessageData data;
        gameObject->SendMessage(kOnPreCull, data);
    }
    if (s_FireOnPreCull != nullptr)
        s_FireOnPreCull(*this);

    gameObject = GetGameObjectPtr();
    const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy() && GetEnabled();
    if (!active && (arguments.flags & kCullEvenWhenDisabled) == 0)
    {
        m_IsCulling = false;
        return;
    }

    RendererScene& scene = GetRendererScene();
    scene.RebuildIfDirty();
    SceneCullingParameters& parameters = results.sceneCullParameters;
    void* occlusionHandle = nullptr;
    if ((arguments.flags & kCullUseOcclusion) != 0 && s_OcclusionCulling != nullptr)
        occlusionHandle = scene.GetOcclusionHandle();
    CalculateCullingParameters(parameters);
    parameters.visibleLists = results.visibleLists;
    parameters.optionA = arguments.optionA;
    results.optionB = arguments.optionB;
    parameters.occlusionHandle = occlusionHandle;
    parameters.visibilityBuffer = scene.GetVisibilityBuffer();
    parameters.stereoFrustum = GetStereoEnabled();
    parameters.cullLightsAndShadows = (arguments.flags & kCullLightsAndShadows) != 0;
    parameters.renderingPath = CalculateRenderingPath();
    parameters.forward = parameters.renderingPath == kCameraRenderPathForward;
    results.usesOcclusion = occlusionHandle != nullptr;
    // Room for the static nodes the query leaves.
    results.visibleIndices[kStaticRenderers].resize_uninitialized(size_t(scene.GetStaticNodeCount()));
    results.visibleLists[kStaticRenderers] = {results.visibleIndices[kStaticRenderers].data(), 0,
                                              scene.GetStaticNodeCount()};
    parameters.renderers[kStaticRenderers] = {scene.GetBoundsArray(), scene.GetNodes(), scene.GetStaticNodeCount()};

    // The occlusion query: six jobs when there are workers enough, else one.
    if (results.usesOcclusion)
    {
        const int jobCount = GetJobQueueThreadCount() >= 3 && arguments.optionA == 0 ? 6 : 1;
        results.occlusionQuery = s_OcclusionCulling->ScheduleQuery(parameters, results, jobCount);
    }

    CullingGroup::CullAndSendEvents(parameters, GetInstanceID());

    RendererScene::ProcessPendingUpdates(false);
    scene.UpdateDirtyBounds();

    // The renderer lists and room for their visible indices.
    IntermediateNodeList& sceneIntermediate = scene.GetIntermediateRenderers();
    RendererCullData* lists = parameters.renderers;
    lists[kStaticRenderers] = {scene.GetBoundsArray(), scene.GetNodes(), scene.GetStaticNodeCount()};
    lists[kDynamicRenderers] = {scene.GetDynamicBounds(), scene.GetDynamicNodes(), scene.GetDynamicNodeCount()};
    lists[kSceneIntermediateRenderers] = {sceneIntermediate.bounds.data(), sceneIntermediate.nodes.data(),
                                          sceneIntermediate.GetCount()};
    lists[kCameraIntermediateRenderers] = {m_IntermediateRenderers.bounds.data(), m_IntermediateRenderers.nodes.data(),
                                           m_IntermediateRenderers.GetCount()};
    if (s_ExtraRendererList != nullptr)
        s_ExtraRendererList->FillRendererList(*this, results.extraNodes, results.extraBounds);
    lists[kExtraRenderers] = {results.extraBounds.data(), results.extraNodes.data(), int(results.extraNodes.size())};
    for (int list = 0; list < kRendererListCount; ++list)
    {
        // The occlusion query writes list 0 already.
        if (list == kStaticRenderers && results.usesOcclusion)
            continue;
        results.visibleIndices[list].resize_uninitialized(size_t(lists[list].count));
        results.visibleLists[list].indices = results.visibleIndices[list].data();
        results.visibleLists[list].size = 0;
        results.visibleLists[list].reservedSize = lists[list].count;
    }

    // Level of detail, one record per registry.
    TimeManager* time = GetTimeManagerIfExists();
    const float deltaTime = time != nullptr ? time->GetDeltaTime() : 0.0F;
    dynamic_array<LODGroupManager*> managers(kMemTempAlloc);
    GetLODGroupManagers(managers);
    results.lodData.resize(managers.size());
    for (size_t i = 0; i < managers.size(); ++i)
        managers[i]->UpdateForCamera(results.lodData[i], parameters, this, deltaTime);
    parameters.lodData = results.lodData.data();
    parameters.lodDataCount = int(results.lodData.size());

    // The arguments' replacement shader, else the camera's own.
    if (arguments.replacementShader != nullptr)
    {
        results.replacementShader = arguments.replacementShader;
        results.replacementTag = arguments.replacementTag;
    }
    else
    {
        results.replacementShader = GetReplacementShader();
        results.replacementTag = results.replacementShader != nullptr && !m_ReplacementTag.empty()
                                     ? LookupShaderTagID(m_ReplacementTag.c_str())
                                     : -1;
    }

    if (parameters.cullLightsAndShadows && s_LightCulling != nullptr)
        s_LightCulling->PrepareShadowCulling(*this, results);

    CullScene(*this, results);
    results.isValid = true;
    m_IsCulling = false;
}

void CullScene(Camera& camera, CullResults& results)
{
    using namespace CameraCullingDetail;
    SceneCullingParameters& parameters = results.sceneCullParameters;
    SceneCullJobs* jobs = ORVEX_NEW(SceneCullJobs, kMemTempJobAlloc)();
    jobs->results = &results;
    jobs->parameters = &parameters;
    RendererScene& scene = GetRendererScene();
    jobs->sceneList[kStaticRenderers] = parameters.renderers[kStaticRenderers].nodes == scene.GetNodes();
    jobs->sceneList[kDynamicRenderers] = parameters.renderers[kDynamicRenderers].nodes == scene.GetDynamicNodes();
    if (jobs->sceneList[kStaticRenderers] && jobs->sceneList[kDynamicRenderers])
    {
        jobs->markScene = &scene;
        jobs->markFirstHandle[kDynamicRenderers] = scene.GetStaticNodeCount();
    }

    // Room for a record of every node the lists hold is taken here, so that laying out the records
    // only sets the size: this thread's heap hands the same memory out culling after culling, warm
    // in the caches, where a worker's heap would give each culling memory last touched long ago.
    // The scratch array of the visible indices likewise.
    int nodeCount = 0;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        jobs->scratchStart[list] = nodeCount;
        nodeCount += parameters.renderers[list].count;
    }
    results.visibleNodes.reserve(size_t(nodeCount));

    // 1. The ranges: every non-empty list cut into ranges of at least 256 nodes.
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const int count = parameters.renderers[list].count;
        if (count == 0)
            continue;
        if (list == kStaticRenderers && results.usesOcclusion)
        {
            jobs->cullRanges[jobs->cullRangeCount++] = {list, 0, count, 0};
            continue;
        }
        BlockRange ranges[kMaxCullingRangesPerList];
        const int rangeCount = ConfigureCullingRanges(ranges, count, kMinNodesPerCullJob);
        for (int r = 0; r < rangeCount; ++r)
            jobs->cullRanges[jobs->cullRangeCount++] = {list, ranges[r].startIndex, ranges[r].rangeSize, 0};
    }
    jobs->notes.resize(size_t(jobs->cullRangeCount));
    for (int r = 0; r < jobs->cullRangeCount; ++r)
    {
        if (jobs->cullRanges[r].start > 0)
        {
            jobs->scratch.resize_uninitialized(size_t(nodeCount));
            break;
        }
    }

    // 2. The jobs, one for every thread that runs jobs, each with its block of ranges. A culling of
    // one range (a scene of a few hundred renderers) runs here: a worker would first have to wake
    // and start, and the calling thread would only wait for it.
    const int jobCount = CalculateCullingJobCount(jobs->cullRangeCount);
    jobs->blockCount = std::clamp(jobCount, 1, SceneCullJobs::kMaxBlocks);
    for (int b = 0; b < jobs->blockCount; ++b)
    {
        SceneCullJobs::Block& block = jobs->blocks[b];
        const int first = b * jobs->cullRangeCount / jobs->blockCount;
        block.end = (b + 1) * jobs->cullRangeCount / jobs->blockCount;
        block.nextCull.store(first, std::memory_order_relaxed);
        block.nextRecord.store(first, std::memory_order_relaxed);
    }
    const UInt32 dirtyMarks = BaseRenderer::GetDirtyMarkCount();
    if (jobs->cullRangeCount == 0)
        LayOutRanges(*jobs);
    else if (jobs->cullRangeCount == 1 && !results.usesOcclusion)
        RunCullingJobsHere(&CullAndRecordJob, jobs, 1, &GatherRememberedRenderers);
    else
        ScheduleCullingJobs(results.sceneCullingFence, &CullAndRecordJob, jobs, jobCount, &GatherRememberedRenderers,
                            &results.occlusionFence, kJobModeImmediate);

    // 3. Lights.
    if (parameters.cullLightsAndShadows && s_LightCulling != nullptr)
        s_LightCulling->CullLights(camera, results);

    // 4. Visibility bookkeeping and the other listeners of culling.
    SyncCullingJobs(results.sceneCullingFence);
    if (jobs->markScene != nullptr)
    {
        // The jobs marked the scene's nodes: its callback only tells the renderers newly visible,
        // static ones first, both lists in their order.
        dynamic_array<int> newlyVisible(kMemTempAlloc);
        for (int r = 0; jobs->anyNewlyVisible.load(std::memory_order_relaxed) && r < jobs->cullRangeCount; ++r)
        {
            for (int handle : jobs->notes[r].newlyVisible)
                newlyVisible.push_back(handle);
        }
        scene.SetPremarkedCulling(results.visibleLists, &newlyVisible);
        GetGlobalCallbacks().afterSceneCulling.Invoke(results.visibleLists, parameters.renderers);
        scene.SetPremarkedCulling(nullptr, nullptr);
    }
    else
        GetGlobalCallbacks().afterSceneCulling.Invoke(results.visibleLists, parameters.renderers);

    // 5. The per-type lists.
    for (int type = 0; type < kRendererTypeCount; ++type)
    {
        const dynamic_array<BaseRenderer*>& visible = results.visibleByRendererType[type];
        if (!visible.empty())
            GetGlobalCallbacks().rendererTypeCulled[type].Invoke(visible.data(), int(visible.size()), camera);
    }
    const bool recordsStale = jobs->sawDirty.load(std::memory_order_relaxed);
    ORVEX_DELETE(jobs, kMemTempJobAlloc);

    // 6. Scripts: renderers removed meanwhile leave the scene after the camera.
    if (!results.willRenderObjectRenderers.empty())
    {
        scene.SetLocked(true);
        for (BaseRenderer* renderer : results.willRenderObjectRenderers)
            renderer->SendWillRenderObject();
        scene.SetLocked(false);
    }

    // 7. The scripts (and the became-visible handlers) may have moved what they draw: the records of
    // renderers marked dirty are refreshed. Nothing was marked when the count did not move and every
    // renderer was clean when its record was written.
    if (recordsStale || BaseRenderer::GetDirtyMarkCount() != dirtyMarks)
    {
        for (VisibleNode& record : results.visibleNodes)
        {
            BaseRenderer& renderer = *record.renderer;
            if (renderer.IsTransformDirty() || renderer.IsBoundsDirty())
                record.transformInfo = &renderer.GetTransformInfo();
        }
    }

    // 8. Shadow casters.
    if (parameters.cullLightsAndShadows && s_LightCulling != nullptr)
        s_LightCulling->CullShadowCasters(camera, results);
}
