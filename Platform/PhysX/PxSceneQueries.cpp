// The scene's queries: rays against every kind of geometry (meshes, height fields, capsules), the
// box overlap, the scene's raycast with its filters and hit delivery, and batched raycasts.
#include "Platform/PhysX/PxSceneDetail.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace physx
{
namespace scene_detail
{
// Collects the actors whose broadphase boxes overlap a box.
struct ActorCollector : btBroadphaseAabbCallback
{
    internal::KitVector<PxRigidActor*> actors;
    bool process(const btBroadphaseProxy* proxy) override
    {
        // Collision objects without a user pointer stand for no actor and are left out, so the
        // list holds no null pointers.
        if (PxRigidActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)))
            actors.push_back(actor);
        return true;
    }
};
} // namespace scene_detail

namespace scene_detail
{
// The ray against one triangle (both sides): distance and barycentric u, v (the point is
// (1 - u - v) a + u b + v c).
bool RayHitsTriangle(const PxVec3& origin, const PxVec3& direction, const PxVec3& a, const PxVec3& b, const PxVec3& c,
                     float& distance, float& u, float& v)
{
    // Solves origin + t direction = a + u ab + v ac by Cramer's rule. The three unknowns share one
    // determinant, and the cheap rejections on u and v come before the distance is worked out.
    const PxVec3 ab = b - a, ac = c - a;
    const PxVec3 p = direction.cross(ac);
    const float determinant = ab.dot(p);
    // A determinant near zero means the ray runs parallel to the triangle's plane or the triangle
    // has no area; dividing by it would give meaningless values. Taking the absolute value is what
    // lets both sides be hit.
    if (std::fabs(determinant) < 1e-12F)
        return false;
    const float inverse = 1.0F / determinant;
    const PxVec3 s = origin - a;
    // u and v are written before the hit is certain, so a false return can leave them changed. The
    // callers pass temporaries and copy them only when the hit is accepted.
    u = s.dot(p) * inverse;
    if (u < 0.0F || u > 1.0F)
        return false;
    const PxVec3 q = s.cross(ab);
    v = direction.dot(q) * inverse;
    // With u and v both at least 0, a sum above 1 lies beyond the edge from b to c: u = 0.7 and v
    // = 0.6 pass their own tests but miss the triangle.
    if (v < 0.0F || u + v > 1.0F)
        return false;
    distance = ac.dot(q) * inverse;
    // A negative distance is a triangle behind the origin. The upper limit is left to the caller.
    return distance >= 0.0F;
}

// Nearest triangle a ray meets, through the library's tree for triangle meshes and over the hull's
// triangles for convex meshes (a start inside a convex mesh meets it at 0).
struct NearestTriangle : btTriangleCallback
{
    // Three vertex indices per triangle. Both pointers are borrowed from the mesh's core, which
    // has to outlive the search.
    const PxU32* triangles;
    const PxVec3* vertices;
    PxVec3 origin, direction;
    float limit;
    bool found = false;
    float distance = 0.0F, u = 0.0F, v = 0.0F;
    PxU32 face = 0;

    // Keeps the hit only if it is within the limit and strictly nearer than the one held, so the
    // triangles may come in any order and the first of two equally near ones stays.
    void Test(PxU32 index)
    {
        const PxVec3& a = vertices[triangles[index * 3]];
        const PxVec3& b = vertices[triangles[index * 3 + 1]];
        const PxVec3& c = vertices[triangles[index * 3 + 2]];
        float t, tu, tv;
        if (RayHitsTriangle(origin, direction, a, b, c, t, tu, tv) && t <= limit && (!found || t < distance))
        {
            found = true;
            distance = t;
            u = tu;
            v = tv;
            face = index;
        }
    }
    // The library's own copy of the vertices is ignored and the triangle is read again by its
    // index, so the tree must number the triangles in the same order as the core's index array.
    void processTriangle(btVector3*, int, int triangleIndex) override { Test(PxU32(triangleIndex)); }
};

bool RayHitsMesh(const PxGeometry& geometry, const PxVec3& origin, const PxVec3& direction, float maxDistance,
                 float& distance, PxU32& face, float& u, float& v, PxVec3& normal)
{
    const bool triangleMesh = geometry.type == PxGeometryType::kTriangleMesh;
    const PxMeshCore& core = *(triangleMesh ? geometry.triangleMesh->getCore() : geometry.convexMesh->getCore());
    NearestTriangle nearest;
    nearest.triangles = core.triangles.data();
    nearest.vertices = core.vertices.data();
    nearest.origin = origin;
    nearest.direction = direction;
    nearest.limit = maxDistance;
    const PxU32 count = PxU32(core.triangles.size() / 3);
    if (!triangleMesh)
    {
        // Inside the hull: every face plane has the origin behind it.
        bool inside = count > 0;
        // Stops at the first plane that has the origin in front of it. A hull without triangles
        // starts as not inside, so it falls through to the search and reports no hit.
        for (PxU32 i = 0; i < count && inside; ++i)
        {
            const PxVec3& a = core.vertices[core.triangles[i * 3]];
            // The normal is left at its raw length because only the sign of the product counts.
            // The test relies on the hull's triangles being wound so that this cross product
            // points outwards.
            const PxVec3 n =
                (core.vertices[core.triangles[i * 3 + 1]] - a).cross(core.vertices[core.triangles[i * 3 + 2]] - a);
            // Zero counts as behind, so an origin exactly on a face is treated as inside.
            inside = n.dot(origin - a) <= 0.0F;
        }
        if (inside)
        {
            distance = 0.0F;
            // A start inside enters through no triangle, so the face is marked as none and the
            // normal simply opposes the ray.
            face = 0xFFFFFFFF;
            u = v = 0.0F;
            normal = -direction;
            return true;
        }
        for (PxU32 i = 0; i < count; ++i)
            nearest.Test(i);
    }
    else
    {
        // The library takes an end point instead of a length, so the reach is capped to keep that
        // point finite when the caller passes a huge or infinite distance. The exact limit is
        // still applied in Test.
        const float reach = std::min(maxDistance, 1e7F);
        core.tree->performRaycast(&nearest, internal::ToBt(origin), internal::ToBt(origin + direction * reach));
    }
    if (!nearest.found)
        return false;
    distance = nearest.distance;
    face = nearest.face;
    u = nearest.u;
    v = nearest.v;
    // The normal is worked out once, for the winning triangle, and not for every candidate.
    const PxVec3& a = core.vertices[core.triangles[face * 3]];
    PxVec3 n = (core.vertices[core.triangles[face * 3 + 1]] - a).cross(core.vertices[core.triangles[face * 3 + 2]] - a);
    const float length = n.magnitude();
    // A zero-length normal cannot be scaled to unit length; the reversed ray direction stands in
    // for it.
    n = length > 0.0F ? n * (1.0F / length) : -direction;
    // The normal faces the ray.
    normal = n.dot(direction) > 0.0F ? -n : n;
    return true;
}
// The nearest of a height field's triangles a ray meets (in the field's frame), walking the cells
// under the ray's path from where it enters the grid's box: the first cell with a hit holds the
// nearest one. The face index is 2 x (row x (columns - 1) + column), plus 1 for a cell's second
// triangle.
bool RayHitsHeightField(const PxGeometry& geometry, const PxVec3& origin, const PxVec3& direction, float maxDistance,
                        float& distance, PxU32& face, float& u, float& v, PxVec3& normal)
{
    const PxHeightField& field = *geometry.heightField;
    const PxU32 rows = field.getNbRows(), columns = field.getNbColumns();
    const float rs = geometry.rowScale, cs = geometry.columnScale, hs = geometry.heightScale;
    // Rows run along x and columns along z, both from 0, with heights along y. Five rows at a
    // scale of 2 span x from 0 to 8. The walk below relies on positive row and column scales.
    const PxVec3 boxMin(0.0F, field.getMinHeight() * hs, 0.0F);
    const PxVec3 boxMax(float(rows - 1) * rs, field.getMaxHeight() * hs, float(columns - 1) * cs);
    // The stretch of the ray inside the box.
    float enter = 0.0F, exit = std::min(maxDistance, 1e30F);
    // Each axis narrows the stretch from enter to exit. Since enter starts at 0, an origin already
    // inside the box begins its walk where it stands.
    for (int axis = 0; axis < 3; ++axis)
    {
        const float o = axis == 0 ? origin.x : (axis == 1 ? origin.y : origin.z);
        const float d = axis == 0 ? direction.x : (axis == 1 ? direction.y : direction.z);
        const float lo = axis == 0 ? boxMin.x : (axis == 1 ? boxMin.y : boxMin.z);
        const float hi = axis == 0 ? boxMax.x : (axis == 1 ? boxMax.y : boxMax.z);
        // A ray parallel to this pair of planes never crosses them: it is either between them all
        // along or misses the box, and dividing by d is avoided.
        if (std::fabs(d) < 1e-12F)
        {
            if (o < lo || o > hi)
                return false;
            continue;
        }
        float t0 = (lo - o) / d, t1 = (hi - o) / d;
        if (t0 > t1)
            std::swap(t0, t1);
        enter = std::max(enter, t0);
        exit = std::min(exit, t1);
        if (enter > exit)
            return false;
    }
    const auto vertex = [&](PxU32 r, PxU32 c) {
        return PxVec3(float(r) * rs, field.getHeight(r, c) * hs, float(c) * cs);
    };
    const PxVec3 start = origin + direction * enter;
    // Cells are numbered 0 to rows - 2, so a start on the far edge has to be pulled back: with
    // five rows at a scale of 2, x = 8 gives 4 and is clamped to 3. This needs at least two rows
    // and two columns, or the clamp's bounds would be reversed.
    int r = std::clamp(int(std::floor(start.x / rs)), 0, int(rows) - 2);
    int c = std::clamp(int(std::floor(start.z / cs)), 0, int(columns) - 2);
    // A zero component gets a step of -1, which is never taken because its next crossing is set to
    // infinity below.
    const int stepR = direction.x > 0.0F ? 1 : -1, stepC = direction.z > 0.0F ? 1 : -1;
    const float inf = std::numeric_limits<float>::infinity();
    // The distance along the ray between two neighbouring row lines: a scale of 2 and a
    // direction.x of 0.5 give 4.
    const float deltaR = std::fabs(direction.x) > 1e-12F ? rs / std::fabs(direction.x) : inf;
    const float deltaC = std::fabs(direction.z) > 1e-12F ? cs / std::fabs(direction.z) : inf;
    // Distance to the next row line, measured from the ray's origin and not from start, so it
    // compares directly with exit. Going up, that line is r + 1; going down, it is r. With a scale
    // of 2, r = 1, origin.x = -1 and direction.x = 0.5 it is (4 + 1) / 0.5 = 10.
    float nextR = deltaR == inf ? inf : ((float(r + (stepR > 0 ? 1 : 0)) * rs - origin.x) / direction.x);
    float nextC = deltaC == inf ? inf : ((float(c + (stepC > 0 ? 1 : 0)) * cs - origin.z) / direction.z);
    // Each pass tests one cell, then moves one row or one column in a fixed direction, so the loop
    // ends with a hit, past exit or off the grid.
    for (;;)
    {
        const PxVec3 corners[4] = {vertex(PxU32(r), PxU32(c)), vertex(PxU32(r + 1), PxU32(c)),
                                   vertex(PxU32(r), PxU32(c + 1)), vertex(PxU32(r + 1), PxU32(c + 1))};
        // Both triangles share the diagonal from corner 1 to corner 2. Their winding makes the
        // cross product point towards +y, and this order also fixes what u, v and the face index
        // mean.
        const PxVec3* triangles[2][3] = {{&corners[0], &corners[2], &corners[1]},
                                         {&corners[1], &corners[2], &corners[3]}};
        bool found = false;
        for (int k = 0; k < 2; ++k)
        {
            float t, tu, tv;
            // The test uses the whole ray from its origin, so t is already the distance to report
            // and needs no offset by enter.
            if (RayHitsTriangle(origin, direction, *triangles[k][0], *triangles[k][1], *triangles[k][2], t, tu, tv) &&
                t <= maxDistance && (!found || t < distance))
            {
                found = true;
                distance = t;
                u = tu;
                v = tv;
                // There are columns - 1 cells in a row. With five columns, the second triangle of
                // row 2, column 3 is 2 x (2 x 4 + 3) + 1 = 23.
                face = 2U * (PxU32(r) * (columns - 1) + PxU32(c)) + PxU32(k);
                PxVec3 n = (*triangles[k][1] - *triangles[k][0]).cross(*triangles[k][2] - *triangles[k][0]);
                const float length = n.magnitude();
                n = length > 0.0F ? n * (1.0F / length) : -direction;
                // Turned to face the ray, so a ray from below the field gets a normal pointing
                // down.
                normal = n.dot(direction) > 0.0F ? -n : n;
            }
        }
        if (found)
            return true;
        // The line crossed first decides the next cell. On a tie the column moves first and the
        // row on the following pass, so a ray through a shared corner still visits the cell beyond
        // it. If both are infinite, for a vertical ray, the other branch ends the walk.
        if (nextR < nextC)
        {
            if (nextR > exit)
                return false;
            r += stepR;
            nextR += deltaR;
        }
        else
        {
            if (nextC > exit)
                return false;
            c += stepC;
            nextC += deltaC;
        }
        // Checked before the next pass reads the heights of r + 1 and c + 1. The indices are
        // signed so that stepping below 0 shows up here.
        if (r < 0 || c < 0 || r > int(rows) - 2 || c > int(columns) - 2)
            return false;
    }
}
} // namespace scene_detail

namespace scene_detail
{
// The ray (in the capsule's frame: its segment from (-h, 0, 0) to (h, 0, 0), radius r) against the
// capsule: the nearest of its cylinder and its two end spheres. A start inside meets it at 0 with
// the normal against the ray.
bool RayHitsLocalCapsule(const PxVec3& origin, const PxVec3& direction, float r, float h, float limit, float& distance,
                         PxVec3& normal)
{
    // The point of the segment nearest to the origin; the origin is inside the capsule when it is
    // no farther than r from it. This one test covers the cylinder and both end spheres.
    const float nearestX = std::clamp(origin.x, -h, h);
    const PxVec3 offset = origin - PxVec3(nearestX, 0.0F, 0.0F);
    if (offset.dot(offset) <= r * r)
    {
        distance = 0.0F;
        normal = -direction;
        return true;
    }
    bool found = false;
    // The cylinder: y^2 + z^2 = r^2 between the end planes.
    const float a = direction.y * direction.y + direction.z * direction.z;
    // Here a is the squared part of the direction across the axis. A ray along the axis has none,
    // would divide by zero and can only enter through an end sphere.
    if (a > 1e-12F)
    {
        const float b = origin.y * direction.y + origin.z * direction.z;
        const float c = origin.y * origin.y + origin.z * origin.z - r * r;
        // The quadratic is a t^2 + 2 b t + c = 0 with b already halved, hence no factors of 2 or
        // 4. The smaller root is the entry.
        const float discriminant = b * b - a * c;
        if (discriminant >= 0.0F)
        {
            const float t = (-b - std::sqrt(discriminant)) / a;
            const float x = origin.x + direction.x * t;
            // An entry beyond -h or h is on the endless cylinder but not on the capsule; the
            // spheres decide there.
            if (t >= 0.0F && t <= limit && x >= -h && x <= h)
            {
                found = true;
                distance = t;
                // The offset from the axis has length r at the surface, so dividing by r makes it
                // a unit normal.
                normal = PxVec3(0.0F, origin.y + direction.y * t, origin.z + direction.z * t) * (1.0F / r);
            }
        }
    }
    // The end spheres.
    for (float end : {-h, h})
    {
        const PxVec3 centre(end, 0.0F, 0.0F);
        const PxVec3 relative = origin - centre;
        // The leading coefficient is left out because the direction has unit length. Whole spheres
        // can be tested: the part hidden in the cylinder is never met before the capsule's real
        // surface.
        const float b = relative.dot(direction);
        const float c = relative.dot(relative) - r * r;
        const float discriminant = b * b - c;
        // The origin is known to be outside both spheres, so b > 0 means the ray moves away from
        // this one.
        if (b > 0.0F || discriminant < 0.0F)
            continue;
        const float t = -b - std::sqrt(discriminant);
        if (t < 0.0F || t > limit || (found && t >= distance))
            continue;
        found = true;
        distance = t;
        normal = (relative + direction * t) * (1.0F / r);
    }
    return found;
}
} // namespace scene_detail

// Carries the ray into the shape's frame, tests it there by the kind of geometry, and rotates the
// normal back. The pose only rotates and moves, so the local distance holds in the world as well
// and the position is taken from the world ray. Actor, shape and flags are left for the caller to
// fill in.
bool PxRaycastGeometry(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& origin,
                       const PxVec3& unitDirection, float maxDistance, PxRaycastHit& hit)
{
    using namespace scene_detail;
    // Written as a negated comparison so that NaN is refused along with negative distances; an
    // infinite distance is let through.
    if (!(maxDistance >= 0.0F) || !origin.isFinite() || !unitDirection.isFinite())
        return false;
    const PxVec3 localOrigin = pose.transformInv(origin);
    const PxVec3 localDirection = pose.q.rotateInv(unitDirection);
    PxVec3 localNormal;
    float distance;
    if (geometry.type == PxGeometryType::kBox)
    {
        int axis;
        float side;
        if (!RayHitsLocalBox(localOrigin, localDirection, geometry.halfExtents, maxDistance, distance, axis, side))
            return false;
        // An axis of -1 means the ray starts inside the box, so there is no face to take a normal
        // from.
        if (axis < 0)
            localNormal = -localDirection;
        else
        {
            localNormal = PxVec3(0.0F, 0.0F, 0.0F);
            (axis == 0 ? localNormal.x : (axis == 1 ? localNormal.y : localNormal.z)) = side;
        }
    }
    else if (geometry.type == PxGeometryType::kSphere)
    {
        const float r = geometry.radius;
        const float b = localOrigin.dot(localDirection);
        const float c = localOrigin.dot(localOrigin) - r * r;
        // Once this case is gone the origin is strictly outside, so with b <= 0 the smaller root
        // below cannot be negative.
        if (c <= 0.0F)
        {
            distance = 0.0F;
            localNormal = -localDirection;
        }
        else
        {
            const float discriminant = b * b - c;
            if (b > 0.0F || discriminant < 0.0F)
                return false;
            // From 5 units away, heading straight at a sphere of radius 2: b = -5, c = 21, the
            // discriminant is 4 and the distance 5 - 2 = 3.
            distance = -b - std::sqrt(discriminant);
            if (distance > maxDistance)
                return false;
            localNormal = (localOrigin + localDirection * distance) * (1.0F / r);
        }
    }
    else if (geometry.type == PxGeometryType::kCapsule)
    {
        if (!RayHitsLocalCapsule(localOrigin, localDirection, geometry.radius, geometry.halfHeight, maxDistance,
                                 distance, localNormal))
            return false;
    }
    else if (geometry.type == PxGeometryType::kTriangleMesh || geometry.type == PxGeometryType::kConvexMesh ||
             geometry.type == PxGeometryType::kHeightField)
    {
        // These kinds also give a face and barycentric coordinates, so they fill the hit here; the
        // simpler kinds share the ending below, which does not write u and v.
        PxU32 face;
        float u, v;
        const bool met =
            geometry.type == PxGeometryType::kHeightField
                ? RayHitsHeightField(geometry, localOrigin, localDirection, maxDistance, distance, face, u, v,
                                     localNormal)
                : RayHitsMesh(geometry, localOrigin, localDirection, maxDistance, distance, face, u, v, localNormal);
        if (!met)
            return false;
        hit.distance = distance;
        hit.position = origin + unitDirection * distance;
        hit.normal = pose.q.rotate(localNormal);
        // Convex meshes name no triangle.
        hit.faceIndex = geometry.type != PxGeometryType::kConvexMesh ? face : 0xFFFFFFFF;
        hit.u = u;
        hit.v = v;
        return true;
    }
    else
        return false;
    hit.distance = distance;
    hit.position = origin + unitDirection * distance;
    hit.normal = pose.q.rotate(localNormal);
    hit.faceIndex = 0xFFFFFFFF;
    return true;
}

// Works on axis-aligned boxes alone: the broadphase picks the actors, then each shape's world
// bounds are compared with the query box. A rotated or round shape therefore counts as soon as its
// bounds do. Each shape that passes gives one hit, so an actor can appear several times.
PxU32 PxScene::overlapBox(const PxVec3& centre, const PxVec3& halfExtents, PxOverlapHit* buffer, PxU32 bufferSize,
                          const PxQueryFilterData& filterData, PxQueryFilterCallback* filter) const
{
    using namespace scene_detail;
    if (!centre.isFinite() || !halfExtents.isFinite())
        return 0;
    Flush();
    const PxVec3 min = centre - halfExtents, max = centre + halfExtents;
    // The actors are gathered first and filtered afterwards, so the filter callback runs outside
    // the broadphase's own walk.
    ActorCollector collector;
    m_Core->broadphase->aabbTest(internal::ToBt(min), internal::ToBt(max), collector);
    const bool preFilter = filter != nullptr && (filterData.flags & kPxQueryPreFilter);
    // With neither the static nor the dynamic flag set the mask is 0 and every actor is passed
    // over.
    const PxU32 actorTypes = ((filterData.flags & kPxQueryStatic) ? PxU32(kPxActorRigidStatic) : 0U) |
                             ((filterData.flags & kPxQueryDynamic) ? PxU32(kPxActorRigidDynamic) : 0U);
    PxU32 written = 0;
    for (PxRigidActor* actor : collector.actors)
    {
        if (!(actor->getType() & actorTypes))
            continue;
        const PxTransform actorPose = actor->getGlobalPose();
        for (PxShape* shape : actor->m_Shapes)
        {
            if (!(shape->getFlags() & kPxShapeSceneQuery))
                continue;
            const PxBounds3 bounds = PxGetWorldBounds(shape->getGeometry(), actorPose * shape->getLocalPose(), 1.0F);
            // The boxes are apart if they are apart on one axis. The comparisons are strict, so
            // faces that just touch count as an overlap.
            if (bounds.minimum.x > max.x || bounds.maximum.x < min.x || bounds.minimum.y > max.y ||
                bounds.maximum.y < min.y || bounds.minimum.z > max.z || bounds.maximum.z < min.z)
                continue;
            if (preFilter)
            {
                // The filter may write hit flags, but an overlap discards them. Touch and block
                // are treated alike; only kNone drops the shape.
                PxU16 flags = 0;
                if (filter->preFilter(filterData.data, shape, actor, flags) == PxQueryHitType::kNone)
                    continue;
            }
            // A full buffer drops further hits while the filter is still asked about them. The
            // count returned is what was written, so one equal to bufferSize does not tell whether
            // more shapes overlapped.
            if (written < bufferSize)
            {
                buffer[written].actor = actor;
                buffer[written].shape = shape;
                ++written;
            }
        }
    }
    return written;
}

namespace scene_detail
{
// A filtered hit into the block (which drops the buffered touches behind it and shortens the ray)
// or into the touches (handed on whenever the buffer fills).
void TakeHit(PxRaycastCallback& hits, const PxRaycastHit& hit, PxQueryHitType type, float& limit, bool& touched,
             bool& goOn)
{
    if (type == PxQueryHitType::kBlock)
    {
        // No comparison with an earlier block is needed: the shape tests were given the current
        // limit, so a new block cannot lie behind the old one.
        hits.block = hit;
        hits.hasBlock = true;
        // This is the raycast's own limit, passed by reference, so later nodes and shapes beyond
        // the block are skipped.
        limit = hit.distance;
        // Compacts in place and keeps the order: touches at 2, 7 and 4 with a block at 5 leave 2
        // and 4. Only touches still in the buffer are affected, not those already handed on.
        PxU32 kept = 0;
        for (PxU32 t = 0; t < hits.nbTouches; ++t)
        {
            if (hits.touches[t].distance <= limit)
                hits.touches[kept++] = hits.touches[t];
        }
        hits.nbTouches = kept;
    }
    else if (hits.maxNbTouches > 0)
    {
        // Reached only when the callback has room for touches; otherwise a touch is dropped and
        // does not count towards the raycast's result.
        touched = true;
        // There is always a free place here, because the buffer is emptied as soon as it fills.
        hits.touches[hits.nbTouches++] = hit;
        if (hits.nbTouches == hits.maxNbTouches)
        {
            const PxU32 count = hits.nbTouches;
            // Reset before the call, so the same touches are not handed on again when the raycast
            // ends.
            hits.nbTouches = 0;
            // A false answer ends the whole raycast, not just this shape.
            goOn = hits.processTouches(hits.touches, count);
        }
    }
}

// A hit found by a shape's own ray test, through the filters into the block or the touches.
void DeliverHit(PxRaycastCallback& hits, PxRaycastHit hit, PxShape* shape, PxRigidActor* actor, PxU16 hitFlags,
                const PxQueryFilterData& filterData, PxQueryFilterCallback* filter, bool preFilter, bool postFilter,
                float& limit, bool& touched, bool& goOn)
{
    // A copy for this hit, so what the filter changes does not carry over to the next shape.
    PxU16 flags = hitFlags;
    PxQueryHitType type = PxQueryHitType::kBlock;
    if (preFilter)
    {
        type = filter->preFilter(filterData.data, shape, actor, flags);
        if (type == PxQueryHitType::kNone)
            return;
    }
    // Filled in before the post filter runs, since it may read them; ShaderFilter reaches the
    // shape through the hit.
    hit.actor = actor;
    hit.shape = shape;
    hit.flags = flags;
    if (postFilter)
    {
        // The post filter's answer replaces the pre filter's, so it can turn a touch into a block
        // or the reverse.
        type = filter->postFilter(filterData.data, hit);
        if (type == PxQueryHitType::kNone)
            return;
    }
    TakeHit(hits, hit, type, limit, touched, goOn);
}
} // namespace scene_detail

// Walks the broadphase's trees depth first with one stack, testing the shapes of each leaf's
// actor. Every block shortens the limit, which prunes the rest of the walk. Touches arrive in the
// order of the walk and are not sorted by distance.
bool PxScene::raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxRaycastCallback& hits,
                      PxU16 hitFlags, const PxQueryFilterData& filterData, PxQueryFilterCallback* filter) const
{
    using namespace scene_detail;
    // Cleared before the arguments are checked, so a refused ray does not leave an earlier query's
    // results behind. finalizeQuery is called on the refused path as well.
    hits.hasBlock = false;
    hits.nbTouches = 0;
    if (!(distance >= 0.0F) || !origin.isFinite() || !unitDirection.isFinite())
    {
        hits.finalizeQuery();
        return false;
    }
    Flush();
    PxSceneCore& scene = *m_Core;
    const bool preFilter = filter != nullptr && (filterData.flags & kPxQueryPreFilter);
    const bool postFilter = filter != nullptr && (filterData.flags & kPxQueryPostFilter);
    const PxU32 actorTypes = ((filterData.flags & kPxQueryStatic) ? PxU32(kPxActorRigidStatic) : 0U) |
                             ((filterData.flags & kPxQueryDynamic) ? PxU32(kPxActorRigidDynamic) : 0U);
    const PxVec3 inverse(1.0F / unitDirection.x, 1.0F / unitDirection.y, 1.0F / unitDirection.z);
    // An infinite distance becomes the largest finite float.
    float limit = std::min(distance, kMaxFloat);
    bool touched = false;
    bool goOn = true;

    // The stack belongs to the scene, so only one raycast at a time may be under way on it, and
    // filters and touch callbacks must not start another on the same scene.
    auto& stack = scene.stack;
    stack.clear();
    float enter;
    // The broadphase keeps two trees: actors that moved lately and those that stayed.
    for (const btDbvt& tree : scene.broadphase->m_sets)
    {
        const btDbvtNode* root = tree.m_root;
        if (root != nullptr && RayHitsBox(origin, inverse, FromBtVolumeMin(root), FromBtVolumeMax(root), limit, enter))
            stack.push_back(root);
    }
    while (!stack.empty() && goOn)
    {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        // The limit may have shrunk since the node was pushed.
        if (!RayHitsBox(origin, inverse, FromBtVolumeMin(node), FromBtVolumeMax(node), limit, enter))
            continue;
        if (node->isinternal())
        {
            const btDbvtNode* childA = node->childs[0];
            const btDbvtNode* childB = node->childs[1];
            float enterA, enterB;
            const bool a = RayHitsBox(origin, inverse, FromBtVolumeMin(childA), FromBtVolumeMax(childA), limit, enterA);
            const bool b = RayHitsBox(origin, inverse, FromBtVolumeMin(childB), FromBtVolumeMax(childB), limit, enterB);
            // The nearer child is visited first, so that blocks shrink the limit early.
            if (a && b)
            {
                const bool aFirst = enterA <= enterB;
                // The stack gives back the last node pushed, so the farther child goes in first.
                stack.push_back(aFirst ? childB : childA);
                stack.push_back(aFirst ? childA : childB);
            }
            else if (a)
                stack.push_back(childA);
            else if (b)
                stack.push_back(childB);
            continue;
        }
        const btBroadphaseProxy* proxy = static_cast<const btBroadphaseProxy*>(node->data);
        PxRigidActor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (actor == nullptr || !(actor->getType() & actorTypes))
            continue;
        const PxTransform actorPose = actor->getGlobalPose();
        for (PxShape* shape : actor->m_Shapes)
        {
            // A touch callback may have asked to stop during an earlier shape of this actor; the
            // outer loop checks only between nodes.
            if (!goOn)
                break;
            if (!(shape->getFlags() & kPxShapeSceneQuery))
                continue;
            const PxGeometryType geometryType = shape->getGeometryType();
            if (geometryType != PxGeometryType::kBox)
            {
                PxRaycastHit meshHit;
                if (!PxRaycastGeometry(shape->getGeometry(), actorPose * shape->getLocalPose(), origin, unitDirection,
                                       limit, meshHit))
                    continue;
                // The limit and goOn go by reference, so a block or a stop here takes effect from
                // the next shape on.
                DeliverHit(hits, meshHit, shape, actor, hitFlags, filterData, filter, preFilter, postFilter, limit,
                           touched, goOn);
                continue;
            }
            // Boxes, the most common shapes, are tested here without the general path's pose work.
            const PxTransform& local = shape->getLocalPose();
            const bool moved = !local.q.isIdentity() || local.p.x != 0.0F || local.p.y != 0.0F || local.p.z != 0.0F;
            const PxTransform pose = moved ? actorPose * local : actorPose;
            // Without rotation the ray only needs shifting, and the box's normals are already
            // world normals.
            const bool axisAligned = pose.q.isIdentity();
            float hitDistance;
            int axis;
            float side;
            PxVec3 localOrigin, localDirection;
            if (axisAligned)
            {
                localOrigin = origin - pose.p;
                localDirection = unitDirection;
            }
            else
            {
                localOrigin = pose.transformInv(origin);
                localDirection = pose.q.rotateInv(unitDirection);
            }
            if (!RayHitsLocalBox(localOrigin, localDirection, shape->getGeometry().halfExtents, limit, hitDistance,
                                 axis, side))
                continue;
            // The same sequence as in DeliverHit, but the pre filter runs before the hit is built,
            // so a rejected box costs no position or normal.
            PxU16 flags = hitFlags;
            PxQueryHitType type = PxQueryHitType::kBlock;
            if (preFilter)
            {
                type = filter->preFilter(filterData.data, shape, actor, flags);
                if (type == PxQueryHitType::kNone)
                    continue;
            }
            PxRaycastHit hit;
            hit.actor = actor;
            hit.shape = shape;
            hit.flags = flags;
            hit.distance = hitDistance;
            hit.position = origin + unitDirection * hitDistance;
            if (axis < 0)
                hit.normal = -unitDirection;
            else
            {
                PxVec3 normal(0.0F, 0.0F, 0.0F);
                (axis == 0 ? normal.x : (axis == 1 ? normal.y : normal.z)) = side;
                hit.normal = axisAligned ? normal : pose.q.rotate(normal);
            }
            if (postFilter)
            {
                type = filter->postFilter(filterData.data, hit);
                if (type == PxQueryHitType::kNone)
                    continue;
            }
            scene_detail::TakeHit(hits, hit, type, limit, touched, goOn);
        }
    }
    // Hands on the touches that never filled the buffer. The answer is ignored because the walk is
    // already over.
    if (hits.nbTouches > 0)
    {
        const PxU32 count = hits.nbTouches;
        hits.nbTouches = 0;
        hits.processTouches(hits.touches, count);
    }
    hits.finalizeQuery();
    // touched stays set even if a block later removed the touches, which does not alter the result
    // because hasBlock is set then.
    return hits.hasBlock || touched;
}

// Batch queries.

PxBatchQuery* PxScene::createBatchQuery(const PxBatchQueryDesc& description)
{
    if (!description.isValid())
    {
        internal::ReportError(kPxInvalidParameter, __FILE__, __LINE__,
                              "PxScene::createBatchQuery: the batch query description is not valid.");
        return nullptr;
    }
    PxBatchQuery* query = internal::New<PxBatchQuery>(*this, description);
    // The scene keeps a list of its batch queries; release takes the query out again.
    if (query != nullptr)
        m_Core->batchQueries.push_back(query);
    return query;
}

void PxBatchQuery::release()
{
    auto& queries = m_Scene.getCore().batchQueries;
    // Removed from the scene's list before the object is deleted, so the list never holds a
    // dangling pointer. The caller's pointer is invalid afterwards.
    queries.erase(std::remove(queries.begin(), queries.end(), this), queries.end());
    internal::Delete(this);
}

// Only queues the ray; nothing is cast until execute. A ray's place in the queue is also the index
// of its result.
void PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDirection, float distance, PxU16 maxTouchHits,
                           PxU16 hitFlags, const PxQueryFilterData& filterData, void* userData)
{
    // This cap also bounds how many results execute writes, so the result buffer needs room for
    // maxRaycastsPerExecute entries.
    if (m_Queued.size() >= m_Desc.maxRaycastsPerExecute)
    {
        internal::ReportError(kPxInvalidOperation, __FILE__, __LINE__,
                              "PxBatchQuery::raycast: more rays than the batch query takes at once.");
        return;
    }
    m_Queued.push_back(QueuedRay{origin, unitDirection, distance, maxTouchHits, hitFlags, filterData, userData});
}

namespace scene_detail
{
// A batch query's shaders as the scene query's filter: they see the shapes' query filter data.
class ShaderFilter : public PxQueryFilterCallback
{
public:
    explicit ShaderFilter(const PxBatchQueryDesc& description) : m_Desc(description) {}
    PxQueryHitType preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*,
                             PxU16& hitFlags) override
    {
        // A missing shader counts as a block. The raycast asks only when the ray's filter flags
        // call for this stage, so setting a shader alone does not make it run.
        return m_Desc.preFilterShader != nullptr
                   ? m_Desc.preFilterShader(filterData, shape->getQueryFilterData(), nullptr, 0, hitFlags)
                   : PxQueryHitType::kBlock;
    }
    PxQueryHitType postFilter(const PxFilterData& filterData, const PxRaycastHit& hit) override
    {
        return m_Desc.postFilterShader != nullptr
                   ? m_Desc.postFilterShader(filterData, hit.shape->getQueryFilterData(), nullptr, 0, hit)
                   : PxQueryHitType::kBlock;
    }

private:
    // Held by reference, so the description must outlive the filter; execute passes the batch
    // query's own.
    const PxBatchQueryDesc& m_Desc;
};

// Gathers one ray's touches into its stretch of the shared touch buffer.
class BatchTouches : public PxRaycastCallback
{
public:
    // room is what remains of the shared buffer, wanted is this ray's own maximum. The base gets a
    // buffer of a single touch, so TakeHit passes each touch to processTouches at once.
    BatchTouches(PxRaycastHit* buffer, PxU32 room, PxU32 wanted)
        : PxRaycastCallback(m_One, 1), m_Buffer(buffer), m_Room(room), m_Wanted(wanted)
    {
    }
    bool processTouches(const PxRaycastHit* hits, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            // Tested before the room, so touches beyond the ray's own maximum are not an overflow.
            // With 2 wanted and room for 2, a third touch is ignored; with 4 wanted and room for
            // 2, it sets overflow.
            if (kept == m_Wanted)
                continue;
            if (kept == m_Room)
            {
                overflow = true;
                continue;
            }
            m_Buffer[kept++] = hits[i];
        }
        // Goes on even when no more touches can be kept, because the ray still has to find its
        // nearest block.
        return true;
    }
    PxU32 kept = 0;
    bool overflow = false;

private:
    PxRaycastHit m_One[1];
    PxRaycastHit* m_Buffer;
    PxU32 m_Room;
    PxU32 m_Wanted;
};
} // namespace scene_detail

void PxBatchQuery::execute()
{
    scene_detail::ShaderFilter filter(m_Desc);
    PxRaycastQueryResult* results = m_Desc.queryMemory.userRaycastResultBuffer;
    PxRaycastHit* touches = m_Desc.queryMemory.userRaycastTouchBuffer;
    PxU32 touchesUsed = 0;
    // Without a touch buffer there is no room, so a ray that wants touches and meets one reports
    // an overflow.
    const PxU32 touchRoom = touches != nullptr ? m_Desc.queryMemory.raycastTouchBufferSize : 0;
    for (std::size_t i = 0; i < m_Queued.size(); ++i)
    {
        const QueuedRay& ray = m_Queued[i];
        PxRaycastQueryResult& result = results[i];
        // Rays share the buffer in queue order, each starting where the one before ended: with
        // room for 10 and 3 kept by the first ray, the second starts at index 3 with room for 7.
        scene_detail::BatchTouches hits(touches != nullptr ? touches + touchesUsed : nullptr, touchRoom - touchesUsed,
                                        ray.maxTouchHits);
        m_Scene.raycast(ray.origin, ray.direction, ray.distance, hits, ray.hitFlags, ray.filterData, &filter);
        result.block = hits.block;
        result.hasBlock = hits.hasBlock;
        // Must be set before touchesUsed moves on, or it would point at the next ray's stretch.
        result.touches = hits.kept > 0 ? touches + touchesUsed : nullptr;
        result.nbTouches = hits.kept;
        result.userData = ray.userData;
        result.queryStatus = hits.overflow ? kPxBatchQueryOverflow : kPxBatchQuerySuccess;
        touchesUsed += hits.kept;
    }
    // Empties the queue, so the next batch fills the results and the touch buffer from the start
    // again.
    m_Queued.clear();
}
} // namespace physx
