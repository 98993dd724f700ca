#pragma once
// The convex volume of the positions that can cast a shadow into the shadowed part of a view: the
// frustum planes that face the light, and one plane along each silhouette edge of the frustum as
// the light sees it, at most 10 planes in all. Anything fully outside one of them casts no shadow
// into the view.
//
//   ShadowCasterCullingPlanes planes;
//   const bool skip[6] = {};
//   CalculateShadowCasterCullingPlanes(false, data.shadowCullPlanes, data.clipToWorld, data.cameraPosition, 1.0F,
//                                      data.shadowDistance / data.projectionFar, kLightDirectional, forward, planes,
//                                      skip);
//
// Frustum planes come as left, right, bottom, top, near, far with inward normals.

#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"

struct ShadowCasterCullingPlanes
{
    enum
    {
        kMaxPlanes = 10
    };
    Plane planes[kMaxPlanes];
    int count = 0;
};

// lightKind 1: directional, the light vector is the direction the light travels; any other value:
// positional, the light vector is its world position. skipMask leaves out planes (and their edges).
void CalculateShadowCasterCullingPlanes(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                                        const Vector3f& cameraPosition, float nearScale, float farScale, int lightKind,
                                        const Vector3f& lightVector, ShadowCasterCullingPlanes& out,
                                        const bool skipMask[6]);

// The plane through the frustum edge shared by planes a and b (plane c bounds the edge) and the
// light; false when the edge and the light give no plane.
bool AddSilhouetteEdgePlane(bool orthographic, const Plane frustumPlanes[6], const Matrix4x4f& clipToWorld,
                            const Vector3f& cameraPosition, int a, int b, int c, int lightKind,
                            const Vector3f& lightVector, Plane& out, float nearScale, float farScale);
