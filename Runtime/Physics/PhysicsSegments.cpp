// The segment batch of the raycast module: one broadphase gathering over the bounds of the whole
// batch, then each segment against those candidates only, nearest solid hit kept.

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Math/Geometry/AABB.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsRaycast.h"

#include <algorithm>
#include <cmath>

namespace PhysicsSegmentsDetail
{
// Widens boxes that would otherwise be flat or just touching, so rounding does not lose them
// before the exact test.
constexpr float kMargin = 1e-5F;

inline physx::PxVec3 ToPx(const Vector3f& v)
{
    return physx::PxVec3(v.x, v.y, v.z);
}

// Inclusive box overlap: on every axis the centres are at most the sum of the extents apart.
inline bool Overlap(const Vector3f& centreA, const Vector3f& extentsA, const Vector3f& centreB,
                    const Vector3f& extentsB)
{
    for (int i = 0; i < 3; ++i)
    {
        // Touching counts: with centres 3 apart and extents 1 and 2 the boxes overlap. One
        // separated axis is enough to rule the pair out.
        if (std::fabs(centreA[i] - centreB[i]) > extentsA[i] + extentsB[i])
            return false;
    }
    return true;
}

// World box of a candidate as centre and half size, held at the same index as the candidate
// itself.
struct CandidateBounds
{
    Vector3f centre;
    Vector3f extents;
};
} // namespace PhysicsSegmentsDetail

// A query filter used as a collector: preFilter notes every shape that passes and then rejects it,
// so the scene does no exact tests. The caller's buffer must hold limit entries and outlive this
// object, since the shapes other than height fields are written straight into it.
CollectBroadphaseTerrain::CollectBroadphaseTerrain(int layerMask, bool hitTriggers, physx::PxOverlapHit* candidates,
                                                   int limit)
    : CastFilter(physx::PxQueryHitType::kTouch, nullptr, layerMask, hitTriggers), heightFields(kMemTempAlloc),
      others(kMemDynamicArray), m_Limit(limit)
{
    // preFilter adds no more than this, so the list need not grow in the middle of the query.
    heightFields.reserve(size_t(limit));
    // The others fill the caller's buffer in place: its whole length wrapped, then emptied.
    others.assign_external(candidates, candidates + limit);
    // Size 0 with the room for limit entries kept; preFilter stops at the limit, so pushes stay
    // inside the caller's memory.
    others.resize_uninitialized(0);
}

physx::PxQueryHitType CollectBroadphaseTerrain::preFilter(const physx::PxFilterData& filterData,
                                                          const physx::PxShape* shape, const physx::PxRigidActor* actor,
                                                          physx::PxU16& hitFlags)
{
    // The base filter decides first; what it rejects never becomes a candidate.
    if (CastFilter::preFilter(filterData, shape, actor, hitFlags) == physx::PxQueryHitType::kNone)
        return physx::PxQueryHitType::kNone;
    physx::PxOverlapHit entry;
    entry.actor = const_cast<physx::PxRigidActor*>(actor);
    entry.shape = const_cast<physx::PxShape*>(shape);
    // Height fields are kept apart because Merge gives them precedence when places run short.
    dynamic_array<physx::PxOverlapHit>& list =
        shape->getGeometryType() == physx::PxGeometryType::kHeightField ? heightFields : others;
    // Each list has its own cap, so up to twice the limit can be held until Merge cuts the total
    // down. Shapes past the cap are dropped without notice.
    if (int(list.size()) < m_Limit)
        list.push_back(entry);
    // The scene tests nothing and reports nothing.
    return physx::PxQueryHitType::kNone;
}

// Call it once the query is done. Afterwards the buffer given to the constructor holds the
// returned number of candidates, height fields included.
int CollectBroadphaseTerrain::Merge()
{
    return MergeSegmentCandidates(others.data(), int(others.size()), heightFields.data(), int(heightFields.size()),
                                  m_Limit);
}

// Joins the two lists in the buffer, which must hold limit entries. The height fields fill the
// places from the end backwards, and if the total exceeds the limit they overwrite the last of the
// others. With others A, B, C, height fields T0, T1 and limit 4, the end is 4: T0 goes to place 3
// and T1 to place 2 over C, giving A, B, T1, T0.
int MergeSegmentCandidates(physx::PxOverlapHit* buffer, int otherCount, const physx::PxOverlapHit* heightFields,
                           int heightCount, int limit)
{
    const int total = heightCount + otherCount;
    const int end = std::min(limit, total);
    // Never more than end, because the total includes all height fields; the index below therefore
    // stays at 0 or above.
    const int written = std::min(heightCount, limit);
    for (int i = 0; i < written; ++i)
        buffer[end - 1 - i] = heightFields[i];
    return end;
}

// Writes at most one record per segment, packed in segment order, and returns their number;
// segmentIndex tells which segment a record belongs to, as misses leave no gap. The hits array
// needs room for as many records as there are segments.
int PhysXRaycast::IntersectSegments(const dynamic_array<SegmentRecord>& segments, SegmentHit* hits, int layerMask,
                                    bool includeDynamic, int candidateLimit, int triggerMode, bool acceptZero)
{
    using namespace PhysicsSegmentsDetail;
    physx::PxScene* scene = GetPxScene();
    // Leaves before anything is allocated, so there is nothing to free on this path.
    if (candidateLimit < 1 || scene == nullptr || segments.empty())
        return 0;

    // Inverted at first, so that the first segment sets both corners.
    Vector3f min(INFINITY, INFINITY, INFINITY), max(-INFINITY, -INFINITY, -INFINITY);
    for (const SegmentRecord& segment : segments)
    {
        min = Min(Min(min, segment.start), segment.end);
        max = Max(Max(max, segment.start), segment.end);
    }
    // A batch along one axis has no thickness across it: from (0, 0, -5) to (0, 0, 10) the X half
    // size would be 0 and is now 1e-5.
    min -= Vector3f(kMargin, kMargin, kMargin);
    max += Vector3f(kMargin, kMargin, kMargin);

    // Both buffers are as large as the limit: the limit is the caller's, so is their size.
    physx::PxOverlapHit* candidates = static_cast<physx::PxOverlapHit*>(
        ORVEX_MALLOC_ALIGNED(kMemTempAlloc, sizeof(physx::PxOverlapHit) * size_t(candidateLimit), 4));
    CandidateBounds* bounds = static_cast<CandidateBounds*>(
        ORVEX_MALLOC_ALIGNED(kMemTempAlloc, sizeof(CandidateBounds) * size_t(candidateLimit), 4));
    int candidateCount;
    {
        // The inner scope ends the collector, which still wraps the candidate buffer, before that
        // buffer is freed.
        CollectBroadphaseTerrain collector(layerMask, ResolveQueryHitTriggers(triggerMode), candidates, candidateLimit);
        // The pre-filter flag is what makes the scene call the collector; without it no candidate
        // would be noted.
        const physx::PxU16 flags =
            includeDynamic ? physx::PxU16(physx::kPxQueryStatic | physx::kPxQueryDynamic | physx::kPxQueryPreFilter)
                           : physx::PxU16(physx::kPxQueryStatic | physx::kPxQueryPreFilter);
        const Vector3f centre = (min + max) * 0.5F, half = (max - min) * 0.5F;
        // No hit buffer is passed and the result is ignored: the candidates arrive through the
        // collector alone.
        scene->overlapBox(ToPx(centre), ToPx(half), nullptr, 0,
                          physx::PxQueryFilterData(physx::PxFilterData(0, 0, 0, 0), flags), &collector);
        candidateCount = collector.Merge();
    }
    for (int i = 0; i < candidateCount; ++i)
    {
        const physx::PxShape& shape = *candidates[i].shape;
        // The factor 1.0 leaves the box as it is; the margin is added below as a fixed length
        // instead.
        const physx::PxBounds3 box = physx::PxGetWorldBounds(shape.getGeometry(), shape.getWorldPose(), 1.0F);
        bounds[i].centre = Vector3f(box.getCenter().x, box.getCenter().y, box.getCenter().z);
        bounds[i].extents =
            Vector3f(box.getExtents().x + kMargin, box.getExtents().y + kMargin, box.getExtents().z + kMargin);
    }

    int written = 0;
    for (size_t s = 0; s < segments.size(); ++s)
    {
        const SegmentRecord& segment = segments[s];
        const Vector3f middle = (segment.start + segment.end) * 0.5F;
        const Vector3f half = Abs(segment.end - segment.start) * 0.5F;
        bool any = false;
        // A cheap pass first: a segment near no candidate is dropped before the square root and
        // the exact tests.
        for (int i = 0; i < candidateCount && !any; ++i)
            any = Overlap(middle, half, bounds[i].centre, bounds[i].extents);
        if (!any)
            continue;
        const Vector3f delta = segment.end - segment.start;
        const float length = Magnitude(delta);
        // Keeps the division below away from zero and from lengths too small to give a dependable
        // direction.
        if (length <= 1e-6F)
            continue;
        const Vector3f direction = delta / length;
        const Vector3f padded = half + Vector3f(kMargin, kMargin, kMargin);
        // Holds the squared distance from the start, which orders hits just as well without a
        // root.
        float best = INFINITY;
        SegmentHit found{};
        bool hasBest = false;
        for (int i = 0; i < candidateCount; ++i)
        {
            if (!Overlap(middle, padded, bounds[i].centre, bounds[i].extents))
                continue;
            const physx::PxShape& shape = *candidates[i].shape;
            physx::PxRaycastHit hit;
            if (!physx::PxRaycastGeometry(shape.getGeometry(), shape.getWorldPose(), ToPx(segment.start),
                                          ToPx(direction), length, hit))
                continue;
            // A start inside the shape meets it at distance 0: that counts only when asked for.
            if (!(acceptZero ? hit.distance > -1.0F : hit.distance > 0.0F))
                continue;
            const Vector3f point(hit.position.x, hit.position.y, hit.position.z);
            const float squared = SqrMagnitude(point - segment.start);
            const Collider* collider = static_cast<const Collider*>(shape.userData);
            // A trigger is passed over and does not block the solid shape behind it, though it has
            // taken up a candidate place. With equal distances the earlier candidate stays.
            if (!(squared < best) || collider == nullptr || collider->GetIsTrigger())
                continue;
            best = squared;
            hasBest = true;
            // Without a rigid body the collider's own ID stands in, so the body ID is filled in
            // either way.
            const Object* body = collider->GetRigidbody();
            found = SegmentHit{SInt32(s), point, Vector3f(hit.normal.x, hit.normal.y, hit.normal.z),
                               collider->GetInstanceID(),
                               body != nullptr ? body->GetInstanceID() : collider->GetInstanceID()};
        }
        if (hasBest)
            hits[written++] = found;
    }
    // There is no return between the allocations and this point, so both buffers are freed on
    // every path that made them.
    FreeWithLabel(candidates, kMemTempAlloc);
    FreeWithLabel(bounds, kMemTempAlloc);
    return written;
}
