/*
 * Answers point, ray and circle-sweep queries against the Box2D world in terms of colliders rather
 * than fixtures. The entry points at the end normalise their arguments, build a FixtureFilter and
 * pass it to a callback object. Box2D reports fixtures to that object, which filters them and
 * merges them by collider, so a collider made of several fixtures gives one result. Ray and circle
 * hits are ordered by fraction before the first maxHits are copied out. The 3D ray query uses the
 * 2D ray only to find candidates, then tests the point where the ray crosses each candidate's
 * plane.
 */
#include "Runtime/Physics2D/Physics2DQueries.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"

#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Physics2DQueriesDetail
{
// Replaces an infinite distance, since infinity times a zero component is NaN: along (1, 0) the
// end would be (inf, NaN).
constexpr float kFarDistance = 100000.0F;
// A ray whose squared length is not above this counts as a point: it is not cast and its hits get
// a zero normal.
constexpr float kMinSegmentLengthSquared = 1.4210855e-14F;
constexpr float kMinCircleRadius = 0.0001F;
// A sweep fraction: a touch no later than this counts as present at the start.
constexpr float kTouchTolerance = 1.1920929e-6F;
// Applied both to the depth a whole ray covers and to the z of its unit direction.
constexpr float kParallelTolerance = 1e-6F;

// Relies on the fixture's user data holding a Collider2D pointer. Zero comes back as null, which
// the filter rejects.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

// The collider must have a GameObject. Pass checks that first, so colliders in a result list can
// be given to this.
float DepthOf(const Collider2D& collider)
{
    return collider.GetGameObject().QueryTransform()->GetPosition().z;
}

// Must run before a FixtureFilter is built, because the filter compares against the bounds as they
// stand and would reject everything if they were reversed.
void NormaliseDepths(float& minDepth, float& maxDepth)
{
    const float far = std::numeric_limits<float>::max();
    if (minDepth == -std::numeric_limits<float>::infinity())
        minDepth = -far;
    if (maxDepth == std::numeric_limits<float>::infinity())
        maxDepth = far;
    // Bounds given in reverse order are accepted: (5, -3) becomes (-3, 5).
    if (!(minDepth < maxDepth))
        std::swap(minDepth, maxDepth);
}

// A zero vector stays zero instead of dividing by zero, so a cast without a direction ends where
// it starts.
Vector2f Normalised(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0F ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0F, 0.0F);
}

// The filter every query applies; the collider when the fixture passes, else null.
struct FixtureFilter
{
    int layerMask;
    float minDepth;
    float maxDepth;

    // The null checks come before the layer and depth tests, which both read the GameObject. When
    // no settings exist, sensors pass.
    Collider2D* Pass(b2Fixture* fixture) const
    {
        const Physics2DSettings* settings = GetPhysics2DSettingsIfExists();
        if (fixture->IsSensor() && settings != nullptr && !settings->GetQueriesHitTriggers())
            return nullptr;
        Collider2D* collider = ColliderOf(fixture);
        if (collider == nullptr || collider->GetGameObjectPtr() == nullptr)
            return nullptr;
        // Masking with 31 keeps the shift within the 32 bits of the mask. Layer 3, for example,
        // tests bit value 8.
        if ((UInt32(layerMask) & (1U << (collider->GetGameObject().GetLayer() & 31))) == 0)
            return nullptr;
        const float depth = DepthOf(*collider);
        // Both bounds are inclusive, so a collider exactly at the minimum or maximum depth passes.
        if (depth < minDepth || depth > maxDepth)
            return nullptr;
        return collider;
    }
};

bool StartInColliders()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsIfExists();
    return settings == nullptr || settings->GetQueriesStartInColliders();
}

// Gathers the colliders containing one point. The caller's list is held by reference and doubles
// as the record of what was found, so it must outlive the query.
class OverlapPointQuery2D final : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, const FixtureFilter& filter, dynamic_array<Collider2D*>& results)
        : m_Point(point), m_Filter(filter), m_Results(results)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        Collider2D* collider = m_Filter.Pass(fixture);
        if (collider == nullptr || std::find(m_Results.begin(), m_Results.end(), collider) != m_Results.end())
            return true;
        // The tree query works on bounds that Box2D enlarges, so the exact shape still has to be
        // tested. Edges and chains enclose no area and never contain a point.
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), b2Vec2(m_Point.x, m_Point.y)))
            m_Results.push_back(collider);
        // True keeps the tree query going; false would end it at this fixture.
        return true;
    }

private:
    Vector2f m_Point;
    FixtureFilter m_Filter;
    dynamic_array<Collider2D*>& m_Results;
};

// Depths already normalised.
int RunOverlapPoint(const Vector2f& point, const FixtureFilter& filter, dynamic_array<Collider2D*>& colliders)
{
    colliders.clear();
    b2World* world = GetPhysics2DWorld();
    if (world == nullptr)
        return 0;
    OverlapPointQuery2D query(point, filter, colliders);
    b2AABB bounds;
    // A box of zero size: the fixtures reported are those whose bounds contain the point.
    bounds.lowerBound = bounds.upperBound = b2Vec2(point.x, point.y);
    world->QueryAABB(&query, bounds);
    // Lowest z first. Colliders at equal depth come in no particular order.
    std::sort(colliders.begin(), colliders.end(),
              [](const Collider2D* a, const Collider2D* b) { return DepthOf(*a) < DepthOf(*b); });
    return int(colliders.size());
}

class Raycast2DQuery final : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& start, const Vector2f& end, const FixtureFilter& filter,
                   dynamic_array<RaycastHit2D>& results)
        : m_Start(start), m_End(end), m_Filter(filter), m_Results(results)
    {
    }

    // Works in two passes: colliders containing the start are added as hits at fraction zero, then
    // the ray is cast and ReportFixture adds or improves hits. With forceStartIn the first pass
    // runs whatever the settings say.
    int Run(bool forceStartIn)
    {
        b2World* world = GetPhysics2DWorld();
        if (world == nullptr)
            return 0;
        const Vector2f delta = m_End - m_Start;
        const float lengthSquared = delta.x * delta.x + delta.y * delta.y;
        if (forceStartIn || StartInColliders())
        {
            dynamic_array<Collider2D*> inside(kMemTempAlloc);
            RunOverlapPoint(m_Start, m_Filter, inside);
            Vector2f normal(0.0F, 0.0F);
            // No surface is crossed at the start, so the normal points back along the ray: from
            // (0, 0) to (4, 0) it is (-4, 0) * 1/4 = (-1, 0).
            if (lengthSquared > kMinSegmentLengthSquared)
                normal = (m_Start - m_End) * (1.0F / std::sqrt(lengthSquared));
            for (Collider2D* collider : inside)
                m_Results.push_back(RaycastHit2D{m_Start, m_Start, normal, 0.0F, 0.0F, collider});
        }
        // Box2D's ray cast needs a segment of non-zero length. For a point only the overlap hits
        // remain, and at equal fractions they need no sorting.
        if (lengthSquared > kMinSegmentLengthSquared)
        {
            world->RayCast(this, b2Vec2(m_Start.x, m_Start.y), b2Vec2(m_End.x, m_End.y));
            std::sort(m_Results.begin(), m_Results.end(),
                      [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
        }
        return int(m_Results.size());
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        Collider2D* collider = m_Filter.Pass(fixture);
        // A return of -1 makes Box2D ignore the fixture and carry on with the ray unchanged.
        if (collider == nullptr)
            return -1.0F;
        const Vector2f hitPoint(point.x, point.y);
        const Vector2f offset = hitPoint - m_Start;
        const float distance = fraction > 0.0F ? std::sqrt(offset.x * offset.x + offset.y * offset.y) : 0.0F;
        // Box2D reports fixtures in tree order, not by distance, so a later fixture of the same
        // collider may be nearer and take over the hit. A hit from the start overlap has fraction
        // 0 and cannot be beaten.
        for (RaycastHit2D& hit : m_Results)
        {
            if (hit.collider != collider)
                continue;
            if (fraction < hit.fraction)
            {
                hit.point = hitPoint;
                hit.normal = Vector2f(normal.x, normal.y);
                hit.distance = distance;
                hit.fraction = fraction;
            }
            return 1.0F;
        }
        m_Results.push_back(
            RaycastHit2D{hitPoint, hitPoint, Vector2f(normal.x, normal.y), distance, fraction, collider});
        // The ray is never clipped: every fixture along it is seen.
        return 1.0F;
    }

private:
    Vector2f m_Start;
    Vector2f m_End;
    FixtureFilter m_Filter;
    dynamic_array<RaycastHit2D>& m_Results;
};

// Copies the first hits out, scaling fractions back for an infinite distance.
int CopyHits(const dynamic_array<RaycastHit2D>& found, bool infinite, RaycastHit2D* hits, int maxHits)
{
    // Returns the number written, never more than maxHits; entries beyond it are left untouched.
    // As the list is sorted, the nearest hits are the ones kept.
    const int count = std::min(int(found.size()), maxHits);
    for (int i = 0; i < count; ++i)
    {
        hits[i] = found[i];
        // The cast ran over kFarDistance, so its fraction times that length is a distance: 0.0004
        // becomes 40.
        if (infinite)
            hits[i].fraction *= kFarDistance;
    }
    return count;
}

// A circle swept from start to end against the fixtures in its swept bounds.
class CircleCast2DQuery final : public b2QueryCallback
{
public:
    // A fixture found in the swept bounds. A childIndex of -1 means that no hit is known yet; the
    // other values count only once it is set.
    struct Candidate
    {
        b2Fixture* fixture;
        int childIndex;
        float fraction;
        float distance;
        Vector2f centroid;
    };

    CircleCast2DQuery(const Vector2f& start, const Vector2f& end, float radius, const FixtureFilter& filter,
                      dynamic_array<RaycastHit2D>& results)
        : m_Start(start), m_End(end), m_Filter(filter), m_Results(results), m_Candidates(kMemDynamicArray)
    {
        m_Circle.m_radius = radius;
        m_Circle.m_p.SetZero();
        b2AABB atStart;
        b2AABB atEnd;
        m_Circle.ComputeAABB(&atStart, b2Transform(b2Vec2(start.x, start.y), b2Rot(0.0F)), 0);
        m_Circle.ComputeAABB(&atEnd, b2Transform(b2Vec2(end.x, end.y), b2Rot(0.0F)), 0);
        // The union of the circle's bounds at both ends covers the whole straight sweep. On a
        // diagonal it also takes in fixtures well off the path, which the time of impact test
        // drops.
        m_Bounds.Combine(atStart, atEnd);
        m_Sweep.localCenter.SetZero();
        m_Sweep.c0 = b2Vec2(start.x, start.y);
        m_Sweep.c = b2Vec2(end.x, end.y);
        // The angles stay zero: the circle only moves, so the sweep is a straight line from start
        // to end.
        m_Sweep.a0 = m_Sweep.a = 0.0F;
        m_Sweep.alpha0 = 0.0F;
    }

    // Only collects. The exact sweep is left to Run, which works through the list once the tree
    // query has ended.
    bool ReportFixture(b2Fixture* fixture) override
    {
        if (m_Filter.Pass(fixture) != nullptr)
            m_Candidates.push_back(Candidate{fixture, -1, 0.0F, 0.0F, Vector2f(0.0F, 0.0F)});
        return true;
    }

    // Goes through three stages: collect fixtures in the swept bounds, find each one's earliest
    // time of impact, then compute contacts and merge them by collider. Both lists are cleared
    // first, so the results hold this run only.
    int Run(bool forceStartIn)
    {
        m_Results.clear();
        m_Candidates.clear();
        b2World* world = GetPhysics2DWorld();
        if (world == nullptr)
            return 0;
        world->QueryAABB(this, m_Bounds);
        const bool startIn = forceStartIn || StartInColliders();
        const b2Transform startTransform(b2Vec2(m_Start.x, m_Start.y), b2Rot(0.0F));
        size_t kept = 0;
        for (size_t c = 0; c < m_Candidates.size(); ++c)
        {
            Candidate candidate = m_Candidates[c];
            const b2Body& body = *candidate.fixture->GetBody();
            const b2Shape& shape = *candidate.fixture->GetShape();
            b2TOIInput input;
            // The proxy refers to the circle's centre instead of copying it, so the circle has to
            // stay alive and unchanged during the sweeps.
            input.proxyA.Set(&m_Circle, 0);
            input.sweepA = m_Sweep;
            input.sweepB.localCenter = body.GetLocalCenter();
            // Equal start and end values hold the body still; only the circle moves during the
            // sweep.
            input.sweepB.c0 = input.sweepB.c = body.GetWorldCenter();
            input.sweepB.a0 = input.sweepB.a = body.GetAngle();
            input.sweepB.alpha0 = 0.0F;
            input.tMax = 1.0F;
            // A chain has one child for each of its edges; the earliest hit among the children is
            // kept.
            for (int child = 0; child < shape.GetChildCount(); ++child)
            {
                input.proxyB.Set(&shape, child);
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                bool hit = false;
                // A touch after the start is a hit. One at the very start counts when starting
                // inside is allowed, or when the shapes merely touch without overlapping there. A
                // true overlap counts only when starting inside is allowed.
                if (output.state == b2TOIOutput::e_touching)
                    hit = output.t > kTouchTolerance || startIn ||
                          !b2TestOverlap(&m_Circle, 0, &shape, child, startTransform, body.GetTransform());
                else if (output.state == b2TOIOutput::e_overlapped)
                    hit = startIn;
                if (!hit)
                    continue;
                // The hit time is a fraction of the sweep: from (0, 0) to (10, 0) with t = 0.25
                // the centroid is (2.5, 0) and the distance 2.5.
                const float t = output.state == b2TOIOutput::e_overlapped ? 0.0F : output.t;
                candidate.centroid = m_Start * (1.0F - t) + m_End * t;
                const Vector2f travelled = candidate.centroid - m_Start;
                candidate.distance = std::sqrt(travelled.x * travelled.x + travelled.y * travelled.y);
                candidate.fraction = t;
                candidate.childIndex = child;
                // Later children are swept only up to this time, so one that replaces the hit
                // cannot be further along.
                input.tMax = t;
            }
            // Compacts the list in place. The write position never passes the read position, and
            // the candidate is a copy, so no unread entry is overwritten.
            if (candidate.childIndex >= 0)
                m_Candidates[kept++] = candidate;
        }
        m_Candidates.resize_uninitialized(kept);
        if (kept == 0)
            return 0;
        std::sort(m_Candidates.begin(), m_Candidates.end(),
                  [](const Candidate& a, const Candidate& b) { return a.fraction < b.fraction; });
        // Candidates come in rising fraction, so the first of a collider's fixtures to give a
        // contact supplies its hit, and the results end up nearest first. A fixture without a
        // contact leaves the place to a later one.
        for (const Candidate& candidate : m_Candidates)
        {
            Collider2D* collider = ColliderOf(candidate.fixture);
            RaycastHit2D* existing = nullptr;
            for (RaycastHit2D& hit : m_Results)
            {
                if (hit.collider == collider)
                    existing = &hit;
            }
            RaycastHit2D computed;
            if (existing != nullptr && !(existing->fraction > candidate.fraction))
                continue;
            if (!ComputeHit(candidate, computed))
                continue;
            if (existing != nullptr)
                *existing = computed;
            else
                m_Results.push_back(computed);
        }
        return int(m_Results.size());
    }

private:
    // The contact between the circle at the hit and the candidate's child: its first point and
    // the normal from the collider towards the circle.
    bool ComputeHit(const Candidate& candidate, RaycastHit2D& hit) const
    {
        const b2Transform castTransform(b2Vec2(candidate.centroid.x, candidate.centroid.y), b2Rot(0.0F));
        const b2Transform& bodyTransform = candidate.fixture->GetBody()->GetTransform();
        const b2Shape& shape = *candidate.fixture->GetShape();
        b2Manifold manifold;
        // The collide functions may return early without a contact, and the count is what tells
        // that apart.
        manifold.pointCount = 0;
        b2WorldManifold world;
        bool castIsA = false;
        switch (shape.GetType())
        {
            case b2Shape::e_circle:
                // This function takes two circles and the cast one goes in as shape A. In the
                // other cases the collider is shape A.
                b2CollideCircles(&manifold, &m_Circle, castTransform, static_cast<const b2CircleShape*>(&shape),
                                 bodyTransform);
                castIsA = true;
                break;
            case b2Shape::e_polygon:
                b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(&shape), bodyTransform,
                                          &m_Circle, castTransform);
                break;
            case b2Shape::e_edge:
                b2CollideEdgeAndCircle(&manifold, static_cast<const b2EdgeShape*>(&shape), bodyTransform, &m_Circle,
                                       castTransform);
                break;
            case b2Shape::e_chain:
            {
                b2EdgeShape edge;
                // The collide function takes a single edge, so the child that was hit is copied
                // out of the chain.
                static_cast<const b2ChainShape&>(shape).GetChildEdge(&edge, candidate.childIndex);
                b2CollideEdgeAndCircle(&manifold, &edge, bodyTransform, &m_Circle, castTransform);
                break;
            }
            default: return false;
        }
        if (manifold.pointCount <= 0)
            return false;
        // Transforms and radii have to go in the same A and B order as in the collide call, or the
        // points and the normal would belong to the wrong shapes.
        if (castIsA)
            world.Initialize(&manifold, castTransform, m_Circle.m_radius, bodyTransform, shape.m_radius);
        else
            world.Initialize(&manifold, bodyTransform, shape.m_radius, castTransform, m_Circle.m_radius);
        Vector2f normal(world.normal.x, world.normal.y);
        // Box2D's normal points from A to B. With the cast circle as A that is towards the
        // collider, so it is turned round.
        if (castIsA)
            normal = -normal;
        hit.centroid = candidate.centroid;
        hit.point = Vector2f(world.points[0].x, world.points[0].y);
        hit.normal = normal;
        hit.distance = candidate.distance;
        hit.fraction = candidate.fraction;
        hit.collider = ColliderOf(candidate.fixture);
        return true;
    }

    Vector2f m_Start;
    Vector2f m_End;
    FixtureFilter m_Filter;
    dynamic_array<RaycastHit2D>& m_Results;
    dynamic_array<Candidate> m_Candidates;
    b2CircleShape m_Circle;
    b2Sweep m_Sweep;
    b2AABB m_Bounds;
};
} // namespace Physics2DQueriesDetail

int Raycast2D(const Vector2f& origin, const Vector2f& direction, float distance, int layerMask, float minDepth,
              float maxDepth, RaycastHit2D* hits, int maxHits)
{
    using namespace Physics2DQueriesDetail;
    if (maxHits <= 0)
        return 0;
    const Vector2f unit = Normalised(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float d = infinite ? kFarDistance : distance;
    Vector2f end = origin + unit * d;
    const Vector2f delta = end - origin;
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y);
    // Catches finite distances too large to square: 1e30 overflows the length to infinity, and the
    // ray is then cut to kFarDistance.
    if (!std::isfinite(length))
        end = origin + unit * kFarDistance;
    NormaliseDepths(minDepth, maxDepth);
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(origin, end, FixtureFilter{layerMask, minDepth, maxDepth}, found);
    // False leaves it to the settings whether colliders around the origin count.
    query.Run(false);
    return CopyHits(found, infinite, hits, maxHits);
}

int CircleCast2D(const Vector2f& origin, float radius, const Vector2f& direction, float distance, int layerMask,
                 float minDepth, float maxDepth, RaycastHit2D* hits, int maxHits)
{
    using namespace Physics2DQueriesDetail;
    // Written as a negated comparison so that a NaN radius is turned away too.
    if (!(radius > kMinCircleRadius) || maxHits <= 0)
        return 0;
    const Vector2f unit = Normalised(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float d = infinite ? kFarDistance : distance;
    // A distance or origin that is no number sweeps nowhere.
    if (std::isnan(d) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return 0;
    NormaliseDepths(minDepth, maxDepth);
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    CircleCast2DQuery query(origin, origin + unit * d, radius, FixtureFilter{layerMask, minDepth, maxDepth}, found);
    query.Run(false);
    return CopyHits(found, infinite, hits, maxHits);
}

int OverlapPoint2D(const Vector2f& point, int layerMask, float minDepth, float maxDepth,
                   dynamic_array<Collider2D*>& colliders)
{
    using namespace Physics2DQueriesDetail;
    // The depths are by-value copies, so putting them in order here does not affect the caller.
    NormaliseDepths(minDepth, maxDepth);
    return RunOverlapPoint(point, FixtureFilter{layerMask, minDepth, maxDepth}, colliders);
}

int GetRayIntersectionAll2D(const Ray& ray, float distance, int layerMask, dynamic_array<RaycastHit2D>& hits)
{
    using namespace Physics2DQueriesDetail;
    hits.clear();
    const Vector3f& origin = ray.m_Origin;
    Vector3f direction = ray.m_Direction;
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    direction = length > 0.0F ? direction / length : Vector3f(0.0F, 0.0F, 0.0F);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float d = infinite ? kFarDistance : distance;
    // The depth the ray reaches. From z = -10 along (0, 0, 1) over a distance of 20 it is 10, so
    // colliders at depths from -10 to 10 qualify.
    const float endZ = origin.z + d * direction.z;
    // A ray that stays at one depth crosses no collider plane. The negated comparison also turns
    // away a NaN depth.
    if (!(std::fabs(origin.z - endZ) > kParallelTolerance) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return 0;

    float minDepth = origin.z;
    float maxDepth = endZ;
    NormaliseDepths(minDepth, maxDepth);
    const Vector2f start(origin.x, origin.y);
    const Vector2f planar(direction.x, direction.y);
    dynamic_array<RaycastHit2D> found(kMemTempAlloc);
    Raycast2DQuery query(start, start + planar * d, FixtureFilter{layerMask, minDepth, maxDepth}, found);
    // Colliders at the start must count here whatever the settings say: a ray straight along z
    // projects to a single point, and the overlap at that point is then the only source of
    // candidates.
    if (query.Run(true) == 0)
        return 0;

    // Nearest first along the ray.
    const bool forward = endZ > origin.z;
    // A ray towards higher z meets the lowest depth first, one towards lower z the highest. The
    // fractions from the planar cast say nothing about this order.
    std::sort(found.begin(), found.end(), [forward](const RaycastHit2D& a, const RaycastHit2D& b) {
        return forward ? DepthOf(*a.collider) < DepthOf(*b.collider) : DepthOf(*a.collider) > DepthOf(*b.collider);
    });
    // A long ray can pass the earlier depth check and still be too flat to divide by: a z of 1e-7
    // over 100000 covers 0.01 in depth, yet its candidates are skipped here.
    for (RaycastHit2D& hit : found)
    {
        // Where the ray crosses the collider's plane.
        if (std::fabs(direction.z) <= kParallelTolerance)
            continue;
        // The distance along the unit direction to the collider's depth: from (0, 0, -8) along
        // (0.6, 0, 0.8) to depth 0 it is 8 / 0.8 = 10, which puts the crossing at (6, 0).
        const float e = (DepthOf(*hit.collider) - origin.z) / direction.z;
        // A collider at the origin's own depth gives zero and is left out.
        if (!(e > 0.0F))
            continue;
        const Vector2f point = start + planar * e;
        // The planar ray may touch the outline somewhere other than at this depth, so the collider
        // counts only if it contains the crossing point itself.
        if (!hit.collider->OverlapPoint(point))
            continue;
        hit.point = point;
        hit.distance = hit.fraction = infinite ? e : e / distance;
        hits.push_back(hit);
    }
    return int(hits.size());
}
