/*
 * Tests the spheres of all registered groups against one camera's planes and distance thresholds,
 * then tells each group that targets this camera what changed. Work is flattened first: the
 * groups' spheres are laid end to end in one index range, which jobs cut evenly and write back as
 * one state byte per sphere. After the fence, the main thread compares those bytes with the last
 * reported ones and hands the differences to the installed sink. Registry and sink are file-wide
 * pointers that may be null, so group destruction and culling check them first.
 */
#include "Runtime/Rendering/CullingGroup.h"

#include "Runtime/Core/Jobs/BlockRange.h"
#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Kernel/Startup/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Core/Math/Geometry/Sphere.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Rendering/CullResults.h"
#include "Runtime/Rendering/CullingJobScheduling.h"

#include <algorithm>

namespace CullingGroupDetail
{
CullingGroupRegistry* s_Registry = nullptr;
ICullingGroupEventSink* s_Sink = nullptr;

void CreateCullingGroupRegistry(void*)
{
    s_Registry = ORVEX_NEW(CullingGroupRegistry, kMemRenderer)();
}

void DestroyCullingGroupRegistry(void*)
{
    ORVEX_DELETE(s_Registry, kMemRenderer);
    // Null tells groups destroyed after shutdown that there is no registry left to leave.
    s_Registry = nullptr;
}

RuntimeInitializeAndCleanup s_CullingGroupRegistration(&CreateCullingGroupRegistry, &DestroyCullingGroupRegistry);

// Flags, combined per group and camera. With neither set, the job only clears the visible bits.
enum WorkMode
{
    kModeVisibility = 1 << 0,
    kModeDistance = 1 << 1,
};
} // namespace CullingGroupDetail

// The sphere tests of one culling: per group what its jobs need, and the concatenated sphere
// ranges cut into equal job ranges.
struct CullingGroupJobs
{
    // Snapshot of one group for the jobs. The pointers are borrowed from the group and its caller,
    // so neither may change or free them before the fence is synced.
    struct Work
    {
        const CullingSphere* spheres;
        int count;
        // Where this group's spheres start in the concatenated range: groups of 300 and 400
        // spheres start at 0 and 300.
        int firstGlobalIndex;
        int mode;
        Vector3f referencePoint;
        const float* bands;
        int bandCount;
        UInt8 beyondLastBandVisible;
        UInt8* states;
    };

    const CullingParameters* parameters;
    dynamic_array<Work> work;
    int spheresPerJob;
    int totalSpheres;

    CullingGroupJobs() : parameters(nullptr), work(kMemTempJobAlloc), spheresPerJob(0), totalSpheres(0) {}

    // Writes the whole state byte, which also clears the visible bit, so this has to run before
    // Visibility.
    static void DistanceBands(const Work& w, int first, int end)
    {
        for (int i = first; i < end; ++i)
        {
            const CullingSphere& sphere = w.spheres[i];
            const Vector3f centre(sphere.x, sphere.y, sphere.z);
            const float metric = SqrMagnitude(centre - w.referencePoint) - sphere.radius * sphere.radius;
            // Counts the thresholds exceeded, without an early exit. With squared thresholds 100
            // and 400, a metric of 224 gives band 1 and 1599 gives band 2, the band count.
            int band = 0;
            for (int t = 0; t < w.bandCount; ++t)
                band += metric > w.bands[t] ? 1 : 0;
            w.states[i] = UInt8(band);
        }
    }

    void Visibility(const Work& w, int first, int end) const
    {
        for (int i = first; i < end; ++i)
        {
            const CullingSphere& sphere = w.spheres[i];
            const bool visible =
                IntersectSphereBlockPlanes(Sphere(Vector3f(sphere.x, sphere.y, sphere.z), sphere.radius),
                                           parameters->preparedPlanes, parameters->preparedPlaneCount);
            // Replaces bit 7 only, so the band just computed survives.
            w.states[i] = UInt8((w.states[i] & ~kCullingGroupVisible) | (visible ? kCullingGroupVisible : 0));
        }
    }

    void RunSegment(const Work& w, int first, int end) const
    {
        using namespace CullingGroupDetail;
        if ((w.mode & kModeDistance) != 0)
            DistanceBands(w, first, end);
        if ((w.mode & kModeVisibility) != 0)
            Visibility(w, first, end);
        else if ((w.mode & kModeDistance) == 0)
        {
            for (int i = first; i < end; ++i)
                w.states[i] = UInt8(w.states[i] & ~kCullingGroupVisible);
        }
        // Beyond the last band a sphere is invisible unless the group says otherwise (a group
        // without bands has no "beyond").
        if (w.bandCount > 0 && w.beyondLastBandVisible == 0)
        {
            for (int i = first; i < end; ++i)
            {
                // With two bands, bands 0 and 1 keep their visibility and band 2 loses it. The
                // band bits stay, so the distance is still reported.
                if ((w.states[i] & kCullingGroupBandMask) >= w.bandCount)
                    w.states[i] = UInt8(w.states[i] & ~kCullingGroupVisible);
            }
        }
    }

    // Maps a slice of the concatenated range back to each group's own indices. With 300 and 400
    // spheres and 350 per job, job 0 takes all of the first group and 0-49 of the second; job 1
    // finds first 350 >= last 300 for the first group, skips it, and takes 50-399 of the second.
    // Slices never overlap, so no two jobs write the same state byte.
    static void Job(void* userData, UInt32 jobIndex)
    {
        const CullingGroupJobs& jobs = *static_cast<const CullingGroupJobs*>(userData);
        const int begin = int(jobIndex) * jobs.spheresPerJob;
        const int end = std::min(begin + jobs.spheresPerJob, jobs.totalSpheres);
        for (const Work& w : jobs.work)
        {
            const int first = std::max(begin, w.firstGlobalIndex) - w.firstGlobalIndex;
            const int last = std::min(end, w.firstGlobalIndex + w.count) - w.firstGlobalIndex;
            if (first < last)
                jobs.RunSegment(w, first, last);
        }
    }
};

CullingGroup::CullingGroup(UInt32 scriptObjectHandle)
    : m_ScriptObjectHandle(scriptObjectHandle), m_RegistryIndex(-1), m_TargetCamera(0), m_Spheres(nullptr),
      m_SphereCount(0), m_States(kMemRenderer), m_PreviousStates(kMemRenderer), m_ReferencePoint(Vector3f::zero),
      m_Bands(kMemRenderer), m_BandCount(0), m_BeyondLastBandVisible(1), m_StateChangedHandle(0)
{
}

CullingGroup::~CullingGroup()
{
    if (m_RegistryIndex != -1 && CullingGroupDetail::s_Registry != nullptr)
        CullingGroupDetail::s_Registry->Remove(*this);
    // The sink is called while both handles are still set, since it is handed only the group to
    // find them; they are zeroed afterwards.
    if (CullingGroupDetail::s_Sink != nullptr)
        CullingGroupDetail::s_Sink->ReleaseHandles(*this);
    m_StateChangedHandle = 0;
    m_ScriptObjectHandle = 0;
}

void CullingGroup::SetSpheres(const CullingSphere* spheres, int count)
{
    m_Spheres = spheres;
    // A null array or a negative count gives an empty group, which the jobs skip.
    m_SphereCount = spheres != nullptr ? std::max(count, 0) : 0;
    m_States.resize(size_t(m_SphereCount), 0);
    m_PreviousStates.resize(size_t(m_SphereCount), 0);
    // resize sets only added elements, so the fill is what resets the states kept from an earlier
    // set.
    std::fill(m_States.begin(), m_States.end(), UInt8(0));
    std::fill(m_PreviousStates.begin(), m_PreviousStates.end(), UInt8(0));
}

void CullingGroup::SetDistanceBands(const float* thresholds, int count)
{
    // Stored squared: the jobs compare squared distances.
    m_Bands.clear();
    for (int i = 0; i < count; ++i)
        m_Bands.push_back(thresholds[i] * thresholds[i]);
    // The highest band equals the band count and has to fit in seven bits, hence at most 127;
    // further thresholds are stored but not compared.
    m_BandCount = std::min(int(m_Bands.size()), int(kCullingGroupBandMask));
}

void CullingGroup::CullAndSendEvents(const CullingParameters& parameters, SInt32 cameraInstanceID)
{
    using namespace CullingGroupDetail;
    CullingGroupRegistry* registry = s_Registry;
    if (registry == nullptr || registry->GetCount() == 0)
        return;

    // Lives on this stack frame and is passed to the jobs by address, so the sync below must come
    // before it goes out of scope.
    CullingGroupJobs jobs;
    jobs.parameters = &parameters;
    for (int g = 0; g < registry->GetCount(); ++g)
    {
        CullingGroup& group = registry->Get(g);
        if (group.m_SphereCount == 0)
            continue;
        CullingGroupJobs::Work w;
        w.spheres = group.m_Spheres;
        w.count = group.m_SphereCount;
        w.firstGlobalIndex = jobs.totalSpheres;
        // Groups of other cameras get no visibility test but still have their bands refreshed, so
        // their current states change on every camera's cull.
        w.mode = (group.m_TargetCamera == cameraInstanceID ? kModeVisibility : 0) |
                 (group.m_BandCount != 0 ? kModeDistance : 0);
        w.referencePoint = group.m_ReferencePoint;
        // A transform that resolves takes precedence over the fixed point. It is read here, before
        // scheduling, so the jobs see only a copied position.
        if (Transform* transform = group.m_ReferenceTransform.Dereference())
            w.referencePoint = transform->GetPosition();
        w.bands = group.m_Bands.data();
        w.bandCount = group.m_BandCount;
        w.beyondLastBandVisible = group.m_BeyondLastBandVisible;
        w.states = group.m_States.data();
        jobs.work.push_back(w);
        jobs.totalSpheres += w.count;
    }
    if (jobs.totalSpheres > 0)
    {
        const int jobCount = CalculateJobCountWithMinIndices(jobs.totalSpheres, 256);
        // Rounded up so that the jobs cover every sphere: 700 spheres in 3 jobs give 234 each, and
        // the last one is clamped to 232.
        jobs.spheresPerJob = (jobs.totalSpheres + jobCount - 1) / jobCount;
        JobFence fence;
        ScheduleCullingJobs(fence, &CullingGroupJobs::Job, &jobs, jobCount, nullptr);
        SyncCullingJobs(fence);
    }

    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    // A group may leave the registry from its own event handler: walk by index and re-check.
    for (int g = 0; g < registry->GetCount(); ++g)
    {
        CullingGroup& group = registry->Get(g);
        // Previous states of skipped groups stay untouched, so their changes are measured against
        // what their own camera last reported.
        if (group.m_TargetCamera != cameraInstanceID)
            continue;
        for (int pass = 0; pass < 2; ++pass)
        {
            events.clear();
            for (int i = 0; i < group.m_SphereCount; ++i)
            {
                const UInt8 current = group.m_States[i];
                const UInt8 previous = group.m_PreviousStates[i];
                if (current == previous)
                    continue;
                if (pass == 0 && (current & kCullingGroupVisible) == 0)
                    continue;
                CullingGroupEvent event = {i, previous, current, {0, 0}};
                events.push_back(event);
                // Marks the change as reported. This is also what keeps the second pass from
                // sending the visible spheres of the first again.
                group.m_PreviousStates[i] = current;
            }
            if (s_Sink != nullptr)
                s_Sink->SendEvents(group, events.data(), int(events.size()));
        }
    }
}

CullingGroupRegistry::CullingGroupRegistry() : m_Groups(kMemRenderer) {}

void CullingGroupRegistry::Add(CullingGroup& group)
{
    // Adding a registered group again does nothing, so a group holds at most one place.
    if (group.m_RegistryIndex != -1)
        return;
    group.m_RegistryIndex = int(m_Groups.size());
    m_Groups.push_back(&group);
}

void CullingGroupRegistry::Remove(CullingGroup& group)
{
    const int index = group.m_RegistryIndex;
    // Ignores a group that is not registered (index -1) or whose index does not lead back to it.
    if (index < 0 || index >= int(m_Groups.size()) || m_Groups[index] != &group)
        return;
    CullingGroup* last = m_Groups.back();
    m_Groups[index] = last;
    last->m_RegistryIndex = index;
    m_Groups.pop_back();
    // Has to come after the index of the moved group is written: when the removed group is itself
    // the last one, that write hits this same field.
    group.m_RegistryIndex = -1;
}

// Usable only between the startup and cleanup callbacks, as the pointer is dereferenced unchecked.
CullingGroupRegistry& GetCullingGroupRegistry()
{
    return *CullingGroupDetail::s_Registry;
}

ICullingGroupEventSink* GetCullingGroupEventSink()
{
    return CullingGroupDetail::s_Sink;
}

// Takes no ownership: the sink must outlive its installation, and null stops delivery.
void SetCullingGroupEventSink(ICullingGroupEventSink* sink)
{
    CullingGroupDetail::s_Sink = sink;
}
