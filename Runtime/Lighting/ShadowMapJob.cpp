// The matrices of a light's shadow map and the cascades its casters are drawn into.
#include "Runtime/Lighting/ShadowMapJob.h"

#include "Runtime/Core/Math/Geometry/FrustumUtility.h"
#include "Runtime/Core/Math/Geometry/Intersection.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/ShadowCasterCullingPlanes.h"
#include "Runtime/Lighting/ShadowCullData.h"

#include <algorithm>
#include <cmath>

namespace ShadowMapJobDetail
{
// Clip space to texture space on x, y and z.
Matrix4x4f BiasMatrix()
{
    // Each axis is halved and shifted by a half, so clip -1 becomes 0, 0 becomes 0.5 and 1 becomes
    // 1.
    Matrix4x4f bias;
    bias.SetScale(Vector3f(0.5F, 0.5F, 0.5F));
    bias.Get(0, 3) = 0.5F;
    bias.Get(1, 3) = 0.5F;
    bias.Get(2, 3) = 0.5F;
    return bias;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out;
    MultiplyMatrices4x4(a, b, out);
    return out;
}

// Gives a failed cascade finite camera matrices in place of whatever was half computed. Its
// worldToShadow is the identity that ComputeCascade set before it could fail.
void MarkInvalid(ShadowCascade& cascade)
{
    cascade.lightCameraToWorld = Matrix4x4f::identity;
    cascade.projection.SetOrtho(-1.0F, 1.0F, -1.0F, 1.0F, 0.1F, 10.0F);
    cascade.valid = false;
}

// Steps of one cascade; false leaves it invalid.
bool ComputeCascade(const DirectionalShadowInputs& inputs, const DirectionalShadowResult& result, int k,
                    ShadowCascade& cascade)
{
    const ShadowCullData& cull = *inputs.cull;
    cascade.worldToShadow = Matrix4x4f::identity;
    cascade.splitSphereCenter = Vector3f::zero;
    // This radius means that no sphere was fitted. It is replaced only when the slice is handled
    // in view space.
    cascade.splitSphereRadius = -1e9F;
    if (!inputs.casterBounds.IsValid())
        return false;

    // The frustum the slices are cut from, and how far its range reaches. Its far corners lie at the
    // shadow distance itself: corners at a far plane of 1e7 scaled down by the shadow distance would
    // be lost to float rounding.
    const bool stable = inputs.projection != 0;
    bool viewSpace = false;
    float rangeFactor = 1.0F;
    Matrix4x4f source = cull.shadowClipToWorld;
    const float farPlane = cull.shadowDistance;
    // Written as a negated comparison so that a NaN distance is rejected too. From here on
    // depthRange is positive and can be divided by.
    if (!(farPlane > cull.projectionNear))
        return false;
    if (stable)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertFull(inputs.cameraProjection, inverse);
        // A near corner: its distance over its depth is the far corners' too.
        const Vector4f corner = inverse.MultiplyPoint4(Vector3f(1.0F, 1.0F, -1.0F));
        // Both values are divisors below. If either is unusable, the cascade falls back to the
        // world-space corners and gets no sphere.
        if (std::fabs(corner.w) > 1e-7F && cull.projectionNear > 0.0F)
        {
            const float r = Magnitude(Vector3f(corner.x, corner.y, corner.z) / corner.w) / cull.projectionNear;
            const float u = GetShadowSphereOffsetFactor(inputs.orthographicCamera, inputs.fieldOfView);
            // Picks the depth at which the far corners lie on a sphere centred at u times the
            // shadow distance along the view axis and ending exactly at that distance. It is the
            // positive root of r²f² - 2uf - (1 - 2u) = 0. With u = 0 and a square 90 degree view,
            // r is 1.732 and f is 0.577: corners at depth 57.7 are 100 units from the camera.
            rangeFactor = (u + std::sqrt(u * u + r * r * (1.0F - 2.0F * u))) / (r * r);
            source = inverse;
            viewSpace = true;
        }
    }
    const float depthRange = farPlane - cull.projectionNear;
    // The share of the near-to-far range that the splits divide up. With near 1, shadow distance
    // 101 and a range factor of 0.5 it is (50.5 - 1) / 100 = 0.495, so a split at 0.25 falls at
    // depth 1 + 100 * 0.12375 = 13.375. When next to nothing is left, the cascade is invalid.
    const float t = (rangeFactor * cull.shadowDistance - cull.projectionNear) / depthRange;
    if (t <= 1e-5F)
        return false;

    Vector3f corners[8];
    GetFrustumCorners(source, corners);
    // In view space the camera stands at the origin: the far corners lie on the rays through the near
    // ones, at the shadow distance.
    if (viewSpace)
    {
        // Corners 0 to 3 are the near ones and i + 4 is the far corner on the same ray. With near
        // 0.5 and far 50 each near corner is scaled by 100.
        for (int i = 0; i < 4; ++i)
            corners[i + 4] = corners[i] * (farPlane / cull.projectionNear);
    }
    const float fromFraction = t * inputs.splits.fractions[k];
    const float toFraction = t * inputs.splits.fractions[k + 1];
    Vector3f slice[8];
    LerpFrustumCorners(corners, fromFraction, toFraction, slice);
    cascade.nearDistance = cull.projectionNear + depthRange * fromFraction;
    cascade.farDistance = cull.projectionNear + depthRange * toFraction;

    // The light camera behind the casters.
    const Vector3f right = inputs.lightToWorld.GetAxisX();
    const Vector3f up = inputs.lightToWorld.GetAxisY();
    const Vector3f forward = inputs.lightToWorld.GetAxisZ();
    const float reach = Magnitude(inputs.casterBounds.GetExtent());
    // Only a provisional origin. The extents below are measured from it and added back when the
    // centre is built, so the final camera position does not depend on the factor 1.2.
    Vector3f eye = inputs.casterBounds.GetCenter() - forward * (reach * 1.2F);

    // The light bounds widen only the depth range. The width and height of the map come from the
    // camera slice alone.
    MinMaxAABB depthBox = inputs.casterBounds;
    if (inputs.lightBounds.IsValid())
        depthBox.Encapsulate(inputs.lightBounds);
    float zMin = std::numeric_limits<float>::infinity();
    float zMax = -zMin;
    for (int i = 0; i < 8; ++i)
    {
        // The three bits of i choose min or max per axis, so i = 5 is the corner with max x, min y
        // and max z.
        const Vector3f p((i & 1) ? depthBox.m_Max.x : depthBox.m_Min.x, (i & 2) ? depthBox.m_Max.y : depthBox.m_Min.y,
                         (i & 4) ? depthBox.m_Max.z : depthBox.m_Min.z);
        const float z = Dot(p - eye, forward);
        zMin = std::min(zMin, z);
        zMax = std::max(zMax, z);
    }
    const float depthCenter = (zMin + zMax) * 0.5F;
    const float halfDepth = (zMax - zMin) * 0.5F;

    float xMin = std::numeric_limits<float>::infinity();
    float xMax = -xMin;
    float yMin = xMin;
    float yMax = -xMin;
    if (viewSpace)
    {
        Vector3f center;
        float radius = 0.0F;
        // The slice is in view space here and derives from the projection alone, so its sphere
        // keeps the same radius while the camera moves or turns. That keeps the texel size
        // constant, which the snapping below relies on.
        BoundingSphereOfFrustumSlice(slice, center, radius);
        // View space looks along negative z, so -center.z is the depth of the sphere's centre and
        // adding the radius gives its farthest depth. This has to use the view-space centre, not
        // the world one.
        cascade.farDistance = std::min(radius - center.z, cull.shadowDistance);
        const Vector3f world = inputs.cameraToWorld.MultiplyPoint3(center);
        cascade.splitSphereCenter = world;
        cascade.splitSphereRadius = radius;
        const float x = Dot(world - eye, right);
        const float y = Dot(world - eye, up);
        xMin = x - radius;
        xMax = x + radius;
        yMin = y - radius;
        yMax = y + radius;
    }
    else
    {
        // The slice's corners bound what the cascade must cover.
        for (const Vector3f& p : slice)
        {
            const float x = Dot(p - eye, right);
            const float y = Dot(p - eye, up);
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
        }
    }
    float width = xMax - xMin;
    float height = yMax - yMin;
    if (result.cascadeCount > 1)
    {
        // Ten texels of margin for filtering across the tile's edge.
        width += width / float(result.tileWidth) * 10.0F;
        height += height / float(result.tileHeight) * 10.0F;
    }
    // Computed after the margin is added, so the size matches the projection. A width of 100 on a
    // 1000 texel tile grows to 101 and gives texels of 0.101.
    cascade.texelSizeX = width / float(result.tileWidth);
    cascade.texelSizeY = height / float(result.tileHeight);

    // Snapped to whole texels, so that a moving camera does not make the shadow's edges crawl.
    Vector3f center = eye + right * ((xMin + xMax) * 0.5F) + up * ((yMin + yMax) * 0.5F) + forward * depthCenter;
    // Removing the remainder moves the centre to a multiple of the texel size along each light
    // axis: with texels of 0.25, a position of 10.6 becomes 10.5. The remainder is taken in
    // double, where far from the origin a float would have few digits left for it.
    const double a = double(Dot(center, right));
    const double b = double(Dot(center, up));
    center -=
        right * float(std::fmod(a, double(cascade.texelSizeX))) + up * float(std::fmod(b, double(cascade.texelSizeY)));
    // Taken from the snapped centre, so the eye moves in the same whole-texel steps. The near and
    // far distances below fit this position: with a half depth of 5 the eye is 5.5 before the
    // centre, the box spans 0.5 to 10.5, and the planes lie at 0.5 and 11.
    eye = center - forward * (halfDepth * 1.1F);
    cascade.lightCameraToWorld.SetPositionAndBasis(eye, right, up, forward);
    // A positive offset pulls the near plane back towards the light, even behind the eye: half
    // depth 5 and offset 3 give -2.5. Negative offsets are ignored.
    cascade.orthographicNear = 0.1F * halfDepth - std::max(0.0F, inputs.shadowNearPlaneOffset);
    cascade.orthographicFar = 2.2F * halfDepth;
    cascade.projection.SetOrtho(-width * 0.5F, width * 0.5F, -height * 0.5F, height * 0.5F, cascade.orthographicNear,
                                cascade.orthographicFar);
    Matrix4x4f viewToWorld;
    // The view matrix looks along negative z, so its third axis is the reversed light direction,
    // while lightCameraToWorld keeps the direction itself.
    viewToWorld.SetPositionAndBasis(eye, right, up, -forward);
    Matrix4x4f::InvertGeneral3D(viewToWorld, cascade.worldToView);
    cascade.viewProjection = Multiply(cascade.projection, cascade.worldToView);
    cascade.worldToShadow = Multiply(BiasMatrix(), cascade.viewProjection);
    return true;
}
} // namespace ShadowMapJobDetail

// Sets the tile layout first, because ComputeCascade reads the cascade count and tile size from
// the result, then computes the cascades and maps each valid one into its tile.
void ComputeDirectionalShadowCascades(const DirectionalShadowInputs& inputs, DirectionalShadowResult& result)
{
    using namespace ShadowMapJobDetail;
    const int count = std::clamp(inputs.splits.count, 1, 4);
    result.cascadeCount = count;
    // Two cascades sit side by side and four form a 2 by 2 grid. A 2048 by 2048 map thus gives
    // tiles of 1024 by 2048 or 1024 by 1024.
    result.columns = count == 4 || count == 2 ? 2 : 1;
    result.rows = count == 4 ? 2 : 1;
    // At least one texel, since the tile size is a divisor when texel sizes are computed.
    result.tileWidth = std::max(inputs.mapWidth / result.columns, 1);
    result.tileHeight = std::max(inputs.mapHeight / result.rows, 1);
    for (int k = 0; k < 4; ++k)
    {
        result.cascades[k] = ShadowCascade();
        result.worldToShadow[k] = Matrix4x4f();
        std::fill(result.worldToShadow[k].GetPtr(), result.worldToShadow[k].GetPtr() + 16, 0.0F);
        // No squared distance is below minus infinity, so no point can count as inside the sphere
        // of an unused cascade.
        result.splitSpheres[k] = Vector4f(0.0F, 0.0F, 0.0F, -std::numeric_limits<float>::infinity());
    }
    for (int k = 0; k < count; ++k)
    {
        ShadowCascade& cascade = result.cascades[k];
        cascade.valid = ComputeCascade(inputs, result, k, cascade);
        if (!cascade.valid)
            MarkInvalid(cascade);
        // The sphere is stored with its squared radius. A cascade without one keeps the centre at
        // zero and a radius of -1e9, which squares to 1e18.
        const float radius = cascade.splitSphereRadius;
        result.splitSpheres[k] = Vector4f(cascade.splitSphereCenter.x, cascade.splitSphereCenter.y,
                                          cascade.splitSphereCenter.z, radius * radius);
    }

    // Each cascade's tile of the atlas.
    bool filled[4] = {};
    for (int k = 0; k < count; ++k)
    {
        if (!result.cascades[k].valid)
            continue;
        const int column = k % result.columns;
        const int row = k / result.columns;
        Matrix4x4f tile;
        // The tile transform shrinks the 0 to 1 texture coordinates and shifts them, so it is
        // multiplied on last. For cascade 3 of a 2 by 2 grid, u becomes 0.5u + 0.5 and v likewise,
        // while depth is unchanged.
        tile.SetScale(Vector3f(1.0F / float(result.columns), 1.0F / float(result.rows), 1.0F));
        tile.Get(0, 3) = float(column) / float(result.columns);
        tile.Get(1, 3) = float(row) / float(result.rows);
        result.worldToShadow[k] = Multiply(tile, result.cascades[k].worldToShadow);
        filled[k] = true;
    }
    // Slots without a tile take the matrix of the first valid cascade, so a lookup through any of
    // them still lands in a drawn tile. If none is valid, slot 3 is itself zero and all four
    // matrices stay zero.
    int first = 3;
    for (int k = 0; k < 4; ++k)
    {
        if (filled[k])
        {
            first = k;
            break;
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        if (!filled[k])
            result.worldToShadow[k] = result.worldToShadow[first];
    }
}

void CalculateCascadeCasterCullingPlanes(const DirectionalShadowInputs& inputs, const ShadowCascade& cascade, int k,
                                         int cascadeCount, ShadowCasterCullingPlanes& out)
{
    const ShadowCullData& cull = *inputs.cull;
    Plane frustum[6];
    std::copy(cull.shadowCullPlanes, cull.shadowCullPlanes + 6, frustum);
    // Planes 4 and 5 are near and far, moved here to the cascade's own limits. With a near clip of
    // 0.3 and a cascade starting at 20.3, the near plane moves 20 units inward; a cascade ending
    // at 40 of a shadow distance of 100 brings the far plane in by 60.
    frustum[4].m_Distance -= cascade.nearDistance - cull.nearClip;
    frustum[5].m_Distance += cascade.farDistance - cull.shadowDistance;
    const bool skip[6] = {true, true, true, true, k == 0, k == cascadeCount - 1};
    // The far corners scale from the shadow distance's own (from the camera for a perspective view,
    // from the near plane for an orthographic one).
    const float nearPlane = cull.projectionNear;
    const float farScale = inputs.orthographicCamera
                               ? (cascade.farDistance - nearPlane) / std::max(cull.shadowDistance - nearPlane, 1e-6F)
                               : cascade.farDistance / std::max(cull.shadowDistance, 1e-6F);
    CalculateShadowCasterCullingPlanes(inputs.orthographicCamera, frustum, cull.shadowClipToWorld, cull.position,
                                       cascade.nearDistance / nearPlane, farScale, kLightDirectional,
                                       inputs.lightToWorld.GetAxisZ(), out, skip);
}

// Writes one mask per caster in which bit k means that cascade k draws it, the bit
// RenderShadowCasters tests. A single cascade without the stable projection has nothing to
// separate, so every caster gets 1.
void CullShadowCastersPerCascade(const DirectionalShadowInputs& inputs, const DirectionalShadowResult& result,
                                 const AABB* casterBounds, int casterCount, int* masks)
{
    const int count = result.cascadeCount;
    const bool stable = inputs.projection != 0;
    const int all = (1 << count) - 1;
    if (count == 1 && !stable)
    {
        for (int i = 0; i < casterCount; ++i)
            masks[i] = 1;
        return;
    }
    const Vector3f right = inputs.lightToWorld.GetAxisX();
    const Vector3f up = inputs.lightToWorld.GetAxisY();
    Vector3f spheres[4];
    ShadowCasterCullingPlanes planes[4];
    for (int k = 0; k < count; ++k)
    {
        const ShadowCascade& cascade = result.cascades[k];
        // An invalid cascade gets neither a sphere nor planes, so the loop below must skip it as
        // well. Its bit stays set, which has no effect because RenderShadowMapCommand does not
        // draw invalid cascades.
        if (!cascade.valid)
            continue;
        // The centre is projected onto the light's right and up axes, and z holds the radius, not
        // a coordinate.
        if (stable)
            spheres[k] = Vector3f(Dot(right, cascade.splitSphereCenter), Dot(up, cascade.splitSphereCenter),
                                  cascade.splitSphereRadius);
        if (count > 1)
            CalculateCascadeCasterCullingPlanes(inputs, cascade, k, count, planes[k]);
    }
    for (int i = 0; i < casterCount; ++i)
    {
        int mask = all;
        const AABB& box = casterBounds[i];
        for (int k = 0; k < count; ++k)
        {
            const ShadowCascade& cascade = result.cascades[k];
            if (!cascade.valid)
                continue;
            if (stable)
            {
                // The caster's bounding sphere is compared with the cascade's as two circles seen
                // along the light. Depth is ignored, so a caster far up towards the light is kept.
                // Offsets of 3 and 4 with radii of 1 and 3 give 25 > 16, and the bit is cleared.
                const float dy = Dot(up, box.m_Center) - spheres[k].y;
                const float dx = Dot(right, box.m_Center) - spheres[k].x;
                const float reach = Magnitude(box.m_Extent) + spheres[k].z;
                if (dy * dy + dx * dx > reach * reach)
                    mask &= ~(1 << k);
            }
            // The planes exist only when there are several cascades, and the test is skipped for
            // casters the circle has already ruled out.
            if (count > 1 && (mask & (1 << k)) != 0 &&
                !IntersectAABBPlaneBounds(box, planes[k].planes, planes[k].count))
                mask &= ~(1 << k);
        }
        masks[i] = mask;
    }
}

float LocalShadowNearPlane(float shadowNearPlane, float range)
{
    // The light's setting applies unless it is below a floor of 1% of the range, itself capped at
    // 0.1. A range of 5 gives a floor of 0.05 and a range of 50 gives 0.1.
    return std::max(shadowNearPlane, std::min(0.1F, 0.01F * range));
}

void ComputePointShadowFaces(const Vector3f& position, float range, float shadowNearPlane, PointShadowFaces& out)
{
    // Each row holds the view's x, y and z axes. The view looks against its z axis, so the faces
    // run +x, -x, +y, -y, +z, -z, as the directions below show. The order must match the face
    // index used when binding the cube map.
    static const Vector3f kBases[6][3] = {
        {Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0)},
        {Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0)},
        {Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1)},
        {Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1)},
    };
    out.nearPlane = LocalShadowNearPlane(shadowNearPlane, range);
    // One percent beyond the range, so that geometry right at the range is not cut off by the far
    // plane.
    out.farPlane = 1.01F * range;
    Matrix4x4f translation;
    translation.SetTranslate(-position);
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f basis;
        // The axes go in as rows and are applied after the translation, so a world position is
        // first made relative to the light and then rotated into the face.
        basis.SetBasisTransposed(kBases[face][0], kBases[face][1], kBases[face][2]);
        out.views[face] = ShadowMapJobDetail::Multiply(basis, translation);
        out.directions[face] = -kBases[face][2];
        // A square 90 degree view covers exactly one face of the cube, so the six together leave
        // no gap.
        out.projections[face].SetPerspective(90.0F, 1.0F, out.nearPlane, out.farPlane);
    }
}

void ComputeSpotShadowMatrices(const LightRecord& light, Matrix4x4f& view, Matrix4x4f& projection,
                               Matrix4x4f& worldToShadow)
{
    Matrix4x4f flip;
    // Light space looks along positive z and the projection expects negative z, so the axis is
    // mirrored after worldToLocal.
    flip.SetScale(Vector3f(1.0F, 1.0F, -1.0F));
    view = ShadowMapJobDetail::Multiply(flip, light.worldToLocal);
    projection.SetPerspectiveCotan(light.spotCotangent, LocalShadowNearPlane(light.shadowNearPlane, light.range),
                                   light.range);
    worldToShadow =
        ShadowMapJobDetail::Multiply(ShadowMapJobDetail::BiasMatrix(), ShadowMapJobDetail::Multiply(projection, view));
}

// Decides whether two casters can share a batch. A fade of exactly 0 matches only 0, and negative
// fades match only negative ones within 1e-6, so neither kind mixes with positive fades.
bool ShadowCasterLODFadesMatch(float a, float b)
{
    if (a == 0.0F || b == 0.0F)
        return a == 0.0F && b == 0.0F;
    if (a < 0.0F || b < 0.0F)
        return a < 0.0F && b < 0.0F && std::fabs(a - b) <= 1e-6F;
    // Positive fades are compared in steps of a sixteenth: 0.45 and 0.49 both give 6 and match,
    // while 0.52 gives 7. The cast truncates towards zero, so fades below 0.125 all share step 0.
    return int(a * 16.0F - 0.99999994F) == int(b * 16.0F - 0.99999994F);
}
