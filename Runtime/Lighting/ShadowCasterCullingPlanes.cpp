/*
 * Builds the caster volume in three passes over one shared set of per-plane flags. The first pass
 * decides for each frustum plane whether it faces the light and whether its edges may be used, and
 * lists the facing ones. The next two walk the edges between neighbouring side planes and then
 * those around the near and far caps, adding a plane wherever exactly one of the two neighbours
 * faces the light. The flags must be complete before any edge is looked at, and the order of the
 * passes decides which planes survive when the list fills up.
 */
#include "Runtime/Lighting/ShadowCasterCullingPlanes.h"

#include "Runtime/Lighting/LightManager.h"

#include <cmath>

namespace ShadowCasterCullingPlanesDetail
{
// These values index the frustum planes, the skip mask and the direction table alike, so their
// order must match the callers' plane order.
enum
{
    kLeft = 0,
    kRight = 1,
    kBottom = 2,
    kTop = 3,
    kNear = 4,
    kFar = 5,
};

// One clip-space direction of length 1 per plane index (constant data: nothing to initialise).
const Vector3f kFaceDirections[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0),  Vector3f(0, -1, 0),
                                     Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes around the frustum: left, bottom, right, top.
const int kSideRing[4] = {kLeft, kBottom, kRight, kTop};

// Unprojects with the homogeneous divide; a w too close to zero gives the origin instead of huge
// or infinite coordinates.
Vector3f ClipToWorld(const Matrix4x4f& clipToWorld, const Vector3f& clip)
{
    const Vector4f p = clipToWorld.MultiplyPoint4(clip);
    if (std::fabs(p.w) <= 1e-7F)
        return Vector3f::zero;
    return Vector3f(p.x / p.w, p.y / p.w, p.z / p.w);
}

// Finds a frustum corner in world space and pulls it to the shadowed depth. In perspective it
// slides along the ray from the camera: with a far scale of 0.2, a corner at depth 100 ends at
// depth 20. Orthographic edges are parallel, so there the corner slides from the near corner with
// the same x and y, and a near corner stays where it is.
Vector3f EdgeEnd(bool orthographic, const Matrix4x4f& clipToWorld, const Vector3f& cameraPosition, const Vector3f& clip,
                 float nearScale, float farScale)
{
    const float scale = clip.z < 0.0F ? nearScale : farScale;
    const Vector3f world = ClipToWorld(clipToWorld, clip);
    if (!orthographic)
        return cameraPosition + (world - cameraPosition) * scale;
    const Vector3f nearPoint = ClipToWorld(clipToWorld, Vector3f(clip.x, clip.y, -1.0F));
    return nearPoint + (world - nearPoint) * scale;
}
} // namespace ShadowCasterCullingPlanesDetail

bool AddSilhouetteEdgePlane(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                            const Vector3f& cameraPosition, int a, int b, int c, int lightKind,
                            const Vector3f& lightVector, Plane& out, float nearScale, float farScale)
{
    using namespace ShadowCasterCullingPlanesDetail;
    // Three directions on different axes add up to a corner of the clip cube. Left, bottom and far
    // give p = (-1, -1, -1) and q = (-1, -1, 1), the two ends of the left-bottom edge.
    const Vector3f p = kFaceDirections[a] + kFaceDirections[b] - kFaceDirections[c];
    const Vector3f q = kFaceDirections[a] + kFaceDirections[b] + kFaceDirections[c];
    const Vector3f pWorld = EdgeEnd(orthographic, clipToWorld, cameraPosition, p, nearScale, farScale);
    const Vector3f qWorld = EdgeEnd(orthographic, clipToWorld, cameraPosition, q, nearScale, farScale);
    Vector3f edge = qWorld - pWorld;
    Vector3f normal;
    if (lightKind == kLightDirectional)
    {
        const float length = Magnitude(edge);
        // With unit length the threshold below measures the angle between edge and light, whatever
        // the edge's length. A degenerate edge becomes zero and is rejected there.
        edge = length > 1e-5F ? edge / length : Vector3f::zero;
        normal = Cross(edge, lightVector);
    }
    else
        normal = Cross(edge, lightVector - pWorld);
    const float length = Magnitude(normal);
    // An edge parallel to the light, or in line with a positional light, spans no plane with it.
    if (length < 0.001F)
        return false;
    normal = normal / length;
    // The cross product's sign depends on the edge's direction, so the normal is turned to the
    // side of the two planes' inward normals.
    if (Dot(normal, frustumPlanes[a].m_Normal + frustumPlanes[b].m_Normal) < 0.0F)
        normal = -normal;
    out = Plane(normal, -Dot(normal, pWorld));
    return true;
}

void CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                                        const Vector3f& cameraPosition, float nearScale, float farScale, int lightKind,
                                        const Vector3f& lightVector, ShadowCasterCullingPlanes& out,
                                        const bool skipMask[6])
{
    using namespace ShadowCasterCullingPlanesDetail;
    out.count = 0;
    Plane planes[6];
    bool facing[6];
    bool usable[6];
    const auto full = [&]() { return out.count >= ShadowCasterCullingPlanes::kMaxPlanes; };

    for (int i = 0; i < 6; ++i)
    {
        planes[i] = frustumPlanes[i];
        // Normals point inwards, so a negative value means that directional light leaves the
        // frustum through this plane. Light along +z gives -1 for a far plane with normal (0, 0,
        // -1), which is kept; the near plane gives +1 and is left out, so casters behind the
        // camera still count.
        const float t = Dot(planes[i].m_Normal, lightVector);
        bool candidate;
        if (lightKind == kLightDirectional)
        {
            facing[i] = t < 0.0F;
            usable[i] = true;
            candidate = facing[i];
        }
        else
        {
            // Signed distance of the light from the plane, positive inside. For a near plane at z
            // = 0.5 and a light at z = 0.495 it is -0.005: the plane still faces the light, its
            // distance moves from -0.5 to -0.495, and its edges are not used.
            const float s = t + planes[i].m_Distance;
            facing[i] = false;
            usable[i] = true;
            candidate = s > -0.01F;
            if (candidate)
            {
                facing[i] = true;
                // The light lies almost in this plane, so a plane through it and one of the edges
                // would nearly repeat the plane itself.
                if (s < 0.01F)
                    usable[i] = false;
                // The light just behind the plane: the plane moves to pass through it.
                if (s < 0.0F)
                    planes[i].m_Distance = -t;
            }
        }
        if (candidate && !skipMask[i])
        {
            out.planes[out.count++] = planes[i];
            if (full())
                return;
        }
    }

    for (int j = 0; j < 4; ++j)
    {
        const int a = kSideRing[j];
        const int b = kSideRing[(j + 1) % 4];
        if (skipMask[a] || facing[a] == facing[b] || !usable[a] || !usable[b])
            continue;
        Plane plane;
        // The far plane only names the axis along which the side edge runs. The local copies can
        // be passed although some may have moved, because only their normals are read.
        if (AddSilhouetteEdgePlane(orthographic, planes, clipToWorld, cameraPosition, a, b, kFar, lightKind,
                                   lightVector, plane, nearScale, farScale))
        {
            out.planes[out.count++] = plane;
            // More edges can qualify than the array holds, so the list is checked after each
            // append and simply ends at the limit.
            if (full())
                return;
        }
    }

    for (int cap : {int(kNear), int(kFar)})
    {
        // Only the cap's own mask entry counts here, so the far cap keeps its edges even when all
        // the sides are masked.
        if (skipMask[cap])
            continue;
        for (int l = 0; l < 4; ++l)
        {
            const int a = kSideRing[l];
            // The next side in the ring is perpendicular to this one and so bounds the edge it
            // shares with the cap.
            const int next = kSideRing[(l + 1) % 4];
            if (facing[cap] == facing[a] || !usable[cap] || !usable[a])
                continue;
            Plane plane;
            if (AddSilhouetteEdgePlane(orthographic, planes, clipToWorld, cameraPosition, cap, a, next, lightKind,
                                       lightVector, plane, nearScale, farScale))
            {
                out.planes[out.count++] = plane;
                if (full())
                    return;
            }
        }
    }
}
