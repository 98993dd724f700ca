// Per-camera light culling.
#include "Runtime/Lighting/LightCulling.h"

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Kernel/Logging/LogAssert.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/PolygonClipping.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCullData.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace LightCullingDetail
{
// Minimum number of lights per block requested when the local lights are split, so that a short
// light list is not spread over many tiny jobs.
const int kMinLightsPerCullingBlock = 16;

// Everything the block jobs and the combine step share. ScheduleLocalLightCulling allocates it
// because the jobs outlive that call, and CombineLocalLightBlocks deletes it. The pointers are
// borrowed: what they point at must stay alive and unmoved until the fence is synced.
struct LocalLightJobData
{
    const SceneCullingParameters* parameters;
    const Vector4f* spheres;
    SceneLight* const* lights;
    const ShadowCullData* shadowData;
    LocalLightCullingOutput* output;
    BlockRange blocks[kMaxJobsPerLoop];
    // One entry per block, written only by that block's job. The combine step needs the counts
    // because each block fills just the front of its own range in the output arrays.
    int visibleCounts[kMaxJobsPerLoop];
    int fadeCounts[kMaxJobsPerLoop];
    int blockCount;
};

// Tests one block of lights against the culling planes. A light lands in the visible list, in the
// fade list or in neither. Results are packed at the start of the block's own range of the shared
// arrays, so blocks never write the same element and need no lock.
void LocalLightBlockJob(void* userData, UInt32 blockIndex)
{
    LocalLightJobData& data = *static_cast<LocalLightJobData*>(userData);
    const BlockRange& block = data.blocks[blockIndex];
    LocalLightCullingOutput& output = *data.output;
    int* visible = output.visible.data() + block.startIndex;
    int* fade = output.fade.data() + block.startIndex;
    float* weights = output.fadeWeights.data() + block.startIndex;
    int visibleCount = 0;
    int fadeCount = 0;
    for (int i = block.startIndex; i < block.startIndex + block.rangeSize; ++i)
    {
        LightRectRecord& rect = output.rects[size_t(i)];
        // Cleared for each light, since only a visible spot or point light gets a rectangle below.
        // AddLocalCulledLights relies on this flag and not on the rectangle's contents.
        rect.valid = false;
        const Vector4f& sphere = data.spheres[i];
        const float radius = sphere.w;
        const float outside = DistanceOutsidePlanes(Vector3f(sphere.x, sphere.y, sphere.z),
                                                    data.parameters->cullingPlanes, data.parameters->cullingPlaneCount);
        // Up to one radius outside, the sphere still touches the volume and the light is visible.
        // Between one and two radii it is kept with a falling weight, and from two radii on it is
        // dropped.
        if (outside < radius)
        {
            // Stores the index into the camera's local lights, not the position within the block,
            // so that it still fits spheres and rects after the lists are compacted.
            visible[visibleCount++] = i;
            const LightRecord& record = data.lights[i]->GetRecord();
            if (record.type == kLightSpot || record.type == kLightPoint)
                rect.valid = ComputeLightScreenRect(*data.shadowData, record, rect);
        }
        else if (outside < 2.0F * radius)
        {
            fade[fadeCount] = i;
            // Runs from 1 at one radius down towards 0 at two. With radius 10 and a distance of 12
            // the weight is 1 - 2 / 10 = 0.8. A zero radius never gets here, as both distance
            // tests are then the same.
            weights[fadeCount] = 1.0F - (outside - radius) / radius;
            ++fadeCount;
        }
    }
    data.visibleCounts[blockIndex] = visibleCount;
    data.fadeCounts[blockIndex] = fadeCount;
}

// Closes the gaps the blocks left and frees the job data, so it has to run after the last block.
// Copying forwards in place works because blocks are taken in ascending order and none yields more
// entries than its range holds: the write position never passes the read position. The lights stay
// in index order.
void CombineLocalLightBlocks(void* userData)
{
    LocalLightJobData* data = static_cast<LocalLightJobData*>(userData);
    LocalLightCullingOutput& output = *data->output;
    int visibleTotal = 0;
    int fadeTotal = 0;
    for (int b = 0; b < data->blockCount; ++b)
    {
        const int start = data->blocks[b].startIndex;
        for (int i = 0; i < data->visibleCounts[b]; ++i)
            output.visible[size_t(visibleTotal++)] = output.visible[size_t(start + i)];
        for (int i = 0; i < data->fadeCounts[b]; ++i)
        {
            output.fade[size_t(fadeTotal)] = output.fade[size_t(start + i)];
            output.fadeWeights[size_t(fadeTotal)] = output.fadeWeights[size_t(start + i)];
            ++fadeTotal;
        }
    }
    // The arrays were sized for all lights. Cutting them to the totals is what makes their size()
    // the number of results that AddLocalCulledLights reads.
    output.visible.resize_uninitialized(size_t(visibleTotal));
    output.fade.resize_uninitialized(size_t(fadeTotal));
    output.fadeWeights.resize_uninitialized(size_t(fadeTotal));
    ORVEX_DELETE(data, kMemTempJobAlloc);
}

// The five points of a spot light's bounding pyramid: the apex, then the four far corners.
void GetSpotPyramidPoints(const LightRecord& record, Vector3f points[5])
{
    const Vector3f position = record.GetPosition();
    const Vector3f forward = record.localToWorld.GetAxisZ();
    const Vector3f right = record.localToWorld.GetAxisX();
    const Vector3f up = record.localToWorld.GetAxisY();
    // Half the side of the pyramid's square base: a range of 10 and a cotangent of 2 give 5. A
    // cotangent of zero would divide by zero, so the four far corners then fall together on the
    // axis.
    const float h = record.spotCotangent != 0.0F ? record.range / record.spotCotangent : 0.0F;
    const Vector3f far = position + forward * record.range;
    points[0] = position;
    // The corners go round the base in order. ComputeLightScreenRect builds its faces from these
    // indices and needs neighbours to share an edge.
    points[1] = far - right * h - up * h;
    points[2] = far + right * h - up * h;
    points[3] = far + right * h + up * h;
    points[4] = far - right * h + up * h;
}

// Turns one spot or point light into a culled light, deriving bounds, plane crossings and shadow
// eligibility from its view depth. The flag and rectangle passed in are a starting point: the
// tests below may take the light off screen again.
void FillLocalCulledLight(const Plane& nearPlane, const ShadowCullData& shadowData, bool shadowsPossible,
                          const LightRecord& record, const Vector4f& sphere, const Rectf& rect, bool onScreen,
                          int lightIndex, float fade, CulledLight& light)
{
    // The list entry owns this reference, and CulledLightList::Clear gives it back. The cast is
    // needed because taking a reference changes the record, which is otherwise only read here.
    const_cast<LightRecord&>(record).Retain();
    light.record = const_cast<LightRecord*>(&record);
    light.shadowSlot = nullptr;
    light.onScreen = onScreen;
    light.offScreen = !onScreen;
    light.screenRect = rect;
    light.lightIndex = lightIndex;
    light.fade = fade;
    light.position = record.GetPosition();
    light.range = record.range;
    light.importance = LightImportanceWithoutShadows(record);
    light.bakeType = GetLightBakeType(record);
    light.cullingMask = record.cullingMask;
    light.hasCookie = record.hasCookie;
    light.renderMode = record.renderMode;
    light.type = record.type;

    const Vector3f center(sphere.x, sphere.y, sphere.z);
    const float radius = sphere.w;
    // The plane passes through the camera position, so this distance is the sphere centre's depth
    // along the view direction. The clip distances can be compared with it directly.
    const float c = nearPlane.GetDistanceToPoint(center);
    const float nearLimit = shadowData.nearClip * 1.001F;
    const float farLimit = shadowData.farClip * 0.999F;
    float nearestDepth;
    if (record.type == kLightPoint)
    {
        light.bounds = AABB(center, Vector3f(radius, radius, radius));
        // The radius is widened by 27 percent and the limits by a tenth of a percent, so a light
        // that only just misses a clip plane still counts as crossing it.
        light.crossesNearPlane = c - 1.27F * radius <= nearLimit;
        light.crossesFarPlane = c + 1.27F * radius >= farLimit;
        nearestDepth = c - radius;
    }
    else
    {
        Vector3f points[5];
        GetSpotPyramidPoints(record, points);
        float minDepth = std::numeric_limits<float>::infinity();
        float maxDepth = -std::numeric_limits<float>::infinity();
        MinMaxAABB box;
        for (const Vector3f& point : points)
        {
            const float depth = nearPlane.GetDistanceToPoint(point);
            minDepth = std::min(minDepth, depth);
            maxDepth = std::max(maxDepth, depth);
            box.Encapsulate(point);
        }
        light.crossesNearPlane = minDepth <= nearLimit;
        light.crossesFarPlane = maxDepth >= farLimit;
        // Neither the pyramid nor the sphere can reach nearer than its own minimum, so the larger
        // of the two is the tighter bound. A spot at depth 100.5 shining away from the camera has
        // 100.5 here, although its sphere reaches nearer.
        nearestDepth = std::max(minDepth, c - radius);
        if (nearestDepth > shadowData.farClip)
        {
            // Only onScreen and the rectangle change. The light stays in the section of the list
            // it was added to and in that section's count, so readers must check onScreen as well.
            light.onScreen = false;
            light.screenRect = Rectf();
        }
        light.bounds = AABB(box);
    }

    // Judged by the nearest point of the light: at depth 30 with range 4 the nearest depth is 26,
    // too far for a shadow distance of 15. Whether the light casts shadows at all is not looked at
    // here.
    if (nearestDepth >= shadowData.shadowDistance)
        light.shadowsInView = false;
    else
    {
        light.shadowsInView = shadowsPossible;
        if (light.shadowsInView && shadowData.useCullSphere)
        {
            // Two spheres are apart when their centres are further from each other than the sum of
            // the radii. Comparing squares saves the root, and this cheap test runs before the one
            // on the bounds.
            const float reach = radius + shadowData.cullSphereRadius;
            if (SqrMagnitude(center - shadowData.cullSphereCenter) > reach * reach ||
                !IsObjectWithinShadowRange(shadowData, light.bounds))
                light.shadowsInView = false;
        }
    }
    // A mixed light out of shadow range is all in the lightmaps here.
    if (light.bakeType == kLightBakeMixed && !light.shadowsInView)
    {
        light.onScreen = false;
        light.screenRect = Rectf();
    }
}
} // namespace LightCullingDetail

// --- Lists ----------------------------------------------------------------------------------------

CulledLightList::CulledLightList() : lights(kMemTempJobAlloc) {}

CulledLightList::~CulledLightList()
{
    Clear();
}

// The records must be released before the array is emptied, as the entries hold the only pointers
// to those references. Also run by the destructor, so a culled light's record is held no longer
// than its list.
void CulledLightList::Clear()
{
    for (CulledLight& light : lights)
        ThreadSharedObject::Release(light.record, kMemRenderer);
    lights.clear();
    hasMainLight = false;
    directionalCount = 0;
    onScreenSpotCount = 0;
    onScreenPointCount = 0;
    offScreenSpotCount = 0;
    offScreenPointCount = 0;
    directionalShadows = false;
}

LocalLightCullingOutput::LocalLightCullingOutput()
    : visible(kMemTempJobAlloc), fade(kMemTempJobAlloc), fadeWeights(kMemTempJobAlloc), rects(kMemTempJobAlloc)
{
}

// The bake-only type counts as fully baked whatever its baked flag says. For other types the
// lightmapping mode matters only once the light is marked as baked.
int GetLightBakeType(const LightRecord& record)
{
    if (record.type == kLightBakeOnly)
        return kLightBakeFull;
    if (!record.baked)
        return kLightBakeRealtime;
    return record.lightmappingMode == kLightmappingMixed ? kLightBakeMixed : kLightBakeFull;
}

// --- Steps ----------------------------------------------------------------------------------------

void CollectLights(UInt32 cameraCullingMask, dynamic_array<SceneLight*>& directionalLights,
                   dynamic_array<SceneLight*>& localLights, dynamic_array<Vector4f>& spheres,
                   dynamic_array<int>& shadowFlags)
{
    // Appends to the arrays without clearing them. localLights, spheres and shadowFlags grow
    // together, one entry each per local light, so that one index fits all three.
    for (SceneLight& light : GetLightManager())
    {
        const LightRecord& record = light.GetRecord();
        if (!IsLightUsable(record, cameraCullingMask))
            continue;
        switch (record.type)
        {
            case kLightDirectional: directionalLights.push_back(&light); break;
            case kLightSpot:
            case kLightPoint:
            {
                // A point light's sphere is its range. A spot's is centred on the light too, with
                // the range scaled by the record's factor.
                const float radius = record.type == kLightSpot ? record.range * record.spotSphereFactor : record.range;
                spheres.push_back(Vector4f(record.GetPosition(), radius));
                localLights.push_back(&light);
                shadowFlags.push_back(record.shadowType != 0 ? 1 : 0);
                break;
            }
            default: ErrorStringInstanceID("Unsupported light type", light.instanceID); break;
        }
    }
}

// A directional light has no place or reach, so its bounds are infinite and its rectangle is the
// whole viewport. Light index, position, range and plane crossings are not written, so the entry
// must be a fresh one that still has its defaults.
void FillDirectionalCulledLight(const LightRecord& record, CulledLight& light)
{
    const float inf = std::numeric_limits<float>::infinity();
    const_cast<LightRecord&>(record).Retain();
    light.record = const_cast<LightRecord*>(&record);
    light.shadowsInView = true;
    light.onScreen = true;
    light.offScreen = false;
    light.bounds = AABB(Vector3f::zero, Vector3f(inf, inf, inf));
    light.screenRect = Rectf(0.0F, 0.0F, 1.0F, 1.0F);
    light.bakeType = GetLightBakeType(record);
    light.cullingMask = record.cullingMask;
    light.hasCookie = record.hasCookie;
    light.renderMode = record.renderMode;
    light.type = record.type;
    light.fade = 1.0F;
    light.importance = LightImportanceWithoutShadows(record);
}

void AddDirectionalCulledLights(SceneLight* const* lights, int count, CulledLightList& list)
{
    list.directionalShadows = false;
    // A negative index means there is no directional light. Otherwise the chosen light goes in
    // first and the loop skips it, leaving the others in their collected order.
    const int main = FindMostImportantLight(lights, count);
    list.hasMainLight = main >= 0;
    if (main >= 0)
        FillDirectionalCulledLight(lights[main]->GetRecord(), list.lights.emplace_back());
    for (int i = 0; i < count; ++i)
    {
        const LightRecord& record = lights[i]->GetRecord();
        if (record.shadowType != 0)
            list.directionalShadows = true;
        if (i != main)
            FillDirectionalCulledLight(record, list.lights.emplace_back());
    }
    // Uses the size of the whole list, so the list has to be empty on entry and the local lights
    // must be added afterwards.
    list.directionalCount = int(list.lights.size());
}

void ScheduleLocalLightCulling(JobFence& fence, const SceneCullingParameters& parameters, const Vector4f* spheres,
                               SceneLight* const* localLights, int count, const ShadowCullData& shadowData,
                               LocalLightCullingOutput& output)
{
    using namespace LightCullingDetail;
    // Leaves the fence and the output untouched, so an empty output reads as no results.
    if (count == 0)
        return;
    // Sized for the worst case before any job starts: a block may put all its lights in either
    // list, and growing an array while jobs write to it would move it under them.
    output.visible.resize_uninitialized(size_t(count));
    output.fade.resize_uninitialized(size_t(count));
    output.fadeWeights.resize_uninitialized(size_t(count));
    output.rects.resize(size_t(count));

    LocalLightJobData* data = ORVEX_NEW(LocalLightJobData, kMemTempJobAlloc)();
    data->parameters = &parameters;
    data->spheres = spheres;
    data->lights = localLights;
    data->shadowData = &shadowData;
    data->output = &output;
    data->blockCount = ConfigureBlockRangesWithMinIndices(data->blocks, count, kMinLightsPerCullingBlock);
    ScheduleCullingJobs(fence, &LocalLightBlockJob, data, data->blockCount, &CombineLocalLightBlocks);
}

void AddLocalCulledLights(const ShadowCullData& shadowData, SceneLight* const* localLights, const Vector4f* spheres,
                          LocalLightCullingOutput& output, CulledLightList& list)
{
    using namespace LightCullingDetail;
    // Goes through the camera position, not the near clip distance, so that distances to it are
    // view depths.
    const Plane nearPlane(shadowData.viewDirection, -Dot(shadowData.position, shadowData.viewDirection));
    const bool shadowsPossible = shadowData.nearClip < shadowData.shadowDistance;

    // On-screen lights with a rectangle; visible ones without one go to the end of the fade list.
    int* onScreenCounts[2] = {&list.onScreenSpotCount, &list.onScreenPointCount};
    const int types[2] = {kLightSpot, kLightPoint};
    const size_t visibleCount = output.visible.size();
    for (int pass = 0; pass < 2; ++pass)
    {
        int count = 0;
        // Runs over the lights once per type, which puts all spots before all points without a
        // sort. The block jobs' index order is kept within each type.
        for (size_t v = 0; v < visibleCount; ++v)
        {
            const int index = output.visible[v];
            const LightRecord& record = localLights[index]->GetRecord();
            if (record.type != types[pass])
                continue;
            const LightRectRecord& rect = output.rects[size_t(index)];
            if (!rect.valid)
            {
                // Queued for the off-screen loop below, which must therefore run second. Weight 1
                // keeps the light at full strength, and being appended it follows the lights that
                // really fade. This changes output, so one output serves a single call.
                output.fade.push_back(index);
                output.fadeWeights.push_back(1.0F);
            }
            else if (rect.rect.width > 1e-5F && rect.rect.height > 1e-5F)
            {
                FillLocalCulledLight(nearPlane, shadowData, shadowsPossible, record, spheres[index], rect.rect, true,
                                     index, 1.0F, list.lights.emplace_back());
                ++count;
            }
        }
        *onScreenCounts[pass] = count;
    }

    int* offScreenCounts[2] = {&list.offScreenSpotCount, &list.offScreenPointCount};
    for (int pass = 0; pass < 2; ++pass)
    {
        int count = 0;
        for (size_t f = 0; f < output.fade.size(); ++f)
        {
            const int index = output.fade[f];
            const LightRecord& record = localLights[index]->GetRecord();
            if (record.type != types[pass])
                continue;
            FillLocalCulledLight(nearPlane, shadowData, shadowsPossible, record, spheres[index], Rectf(), false, index,
                                 output.fadeWeights[f], list.lights.emplace_back());
            ++count;
        }
        *offScreenCounts[pass] = count;
    }
}

// Clips every face of the bounding shape and takes the extent of what is left after projection.
// Returns the validity without storing it in rect.valid. On false the rectangle may hold
// infinities and must not be used.
bool ComputeLightScreenRect(const ShadowCullData& shadowData, const LightRecord& record, LightRectRecord& rect)
{
    // Room for the larger case, a cube's six faces of four corners. A spot needs 16: a base of
    // four and four triangles. Faces lie one after another, and counts tells where each ends.
    Vector3f points[24];
    int counts[6];
    int faceCount = 0;
    if (record.type == kLightSpot)
    {
        Vector3f pyramid[5];
        LightCullingDetail::GetSpotPyramidPoints(record, pyramid);
        // -1 marks the missing fourth corner of a triangle.
        const int faces[5][4] = {{1, 2, 3, 4}, {0, 1, 2, -1}, {0, 2, 3, -1}, {0, 3, 4, -1}, {0, 4, 1, -1}};
        int n = 0;
        for (const auto& face : faces)
        {
            counts[faceCount] = 0;
            for (int corner : face)
            {
                if (corner < 0)
                    continue;
                points[n++] = pyramid[corner];
                ++counts[faceCount];
            }
            ++faceCount;
        }
    }
    else
    {
        const Vector3f c = record.GetPosition();
        const float r = record.range;
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        int n = 0;
        for (const auto& face : faces)
        {
            // Bits 0, 1 and 2 of a corner's number choose the positive side in x, y and z, so
            // corner 5 is (+r, -r, +r). The cube follows the world axes.
            for (int corner : face)
                points[n++] = c + Vector3f((corner & 1) ? r : -r, (corner & 2) ? r : -r, (corner & 4) ? r : -r);
            counts[faceCount++] = 4;
        }
    }

    const Vector3f& dir = shadowData.viewDirection;
    const float k = Dot(shadowData.position + dir * shadowData.nearClip, dir);
    // The small offset grows with the range and the plane's distance, to stay above rounding
    // error. A camera at the origin with near clip 0.3 and a light of range 10 clips at about
    // 0.301. Clipping has to come before the division by w, which would mirror points behind the
    // camera.
    const Plane clipPlane(dir, -k - 1e-4F * (record.range + std::fabs(k)));

    // Starts inverted, so that the first point sets all four limits. If every face is clipped away
    // they stay inverted and the result is false.
    float minX = std::numeric_limits<float>::infinity();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    dynamic_array<Vector3f> clipped(kMemTempAlloc);
    dynamic_array<Vector3f> caps(kMemTempAlloc);
    const Vector3f* face = points;
    for (int f = 0; f < faceCount; ++f)
    {
        clipped.clear();
        if (ClipPolygonByPlane(face, counts[f], clipPlane, clipped, caps))
        {
            for (const Vector3f& point : clipped)
            {
                const Vector4f projected = shadowData.cameraWorldToClip.MultiplyPoint4(point);
                float x = 0.0F;
                float y = 0.0F;
                // A w this close to zero cannot be divided by, so the point counts as the screen
                // centre.
                if (std::fabs(projected.w) > 1e-7F)
                {
                    x = projected.x / projected.w;
                    y = projected.y / projected.w;
                }
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
        face += counts[f];
    }
    // Maps -1..1 to 0..1: limits of -0.5 and 0.5 give a start of 0.25 and a width of 0.5. The
    // result is not clamped, so it may reach past the screen edges. Extent in one direction is
    // enough to return true.
    rect.rect = Rectf((minX + 1.0F) * 0.5F, (minY + 1.0F) * 0.5F, (maxX - minX) * 0.5F, (maxY - minY) * 0.5F);
    return maxX > minX || maxY > minY;
}

void CullLightsForCamera(const ShadowCullData& shadowData, const SceneCullingParameters& parameters,
                         UInt32 cameraCullingMask, CulledLightList& list, dynamic_array<Vector4f>* spheres)
{
    list.Clear();
    if (GetLightManager().IsEmpty())
        return;

    dynamic_array<SceneLight*> directional(kMemTempAlloc);
    dynamic_array<SceneLight*> local(kMemTempAlloc);
    dynamic_array<Vector4f> ownSpheres(kMemTempAlloc);
    dynamic_array<Vector4f>& localSpheres = spheres != nullptr ? *spheres : ownSpheres;
    localSpheres.clear();
    dynamic_array<int> shadowFlags(kMemTempAlloc);
    CollectLights(cameraCullingMask, directional, local, localSpheres, shadowFlags);
    // Must come before the local lights, as the directional count is taken from the size of the
    // list.
    AddDirectionalCulledLights(directional.data(), int(directional.size()), list);

    if (local.empty())
        return;
    LocalLightCullingOutput output;
    JobFence fence;
    ScheduleLocalLightCulling(fence, parameters, localSpheres.data(), local.data(), int(local.size()), shadowData,
                              output);
    // The workers read the local arrays and write output, all of which live in this scope. Nothing
    // may read output or leave the function before this wait.
    SyncCullingJobs(fence);
    AddLocalCulledLights(shadowData, local.data(), localSpheres.data(), output, list);
}
