/*
 * Turns rects into viewports and orthographic projections, derives frustum planes from matrices,
 * and converts points between world and screen. The rect helpers build on each other:
 * RoundRectToPixels feeds the viewport, and BuildRectOrthoMatrix feeds LoadPixelRectOrtho, which
 * SetFullScreenPixelViewport uses for the whole screen. The device holds the shared state: its
 * matrices are set here, and UpdateDeviceFrustumPlanes recomputes its planes from them. The two
 * Saved classes copy matrices when built, then restore them and refresh the planes when destroyed.
 */
#include "Runtime/Rendering/RenderHelpers.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RenderingScreen.h"

#include <cmath>
#include <cstring>

// Sizes come from the rounded edges, not from the rounded width, so rects that share an edge at
// non-negative coordinates neither overlap nor leave a gap. For x 0.4 and width 9.4 the left edge
// is floor(0.9) = 0 and the right edge int(10.3) = 10, which gives width 10.
RectInt RoundRectToPixels(const Rectf& rect)
{
    RectInt pixels;
    pixels.x = int(std::floor(rect.x + 0.5F));
    pixels.y = int(std::floor(rect.y + 0.5F));
    pixels.width = int(rect.x + rect.width + 0.5F) - pixels.x;
    pixels.height = int(rect.y + rect.height + 0.5F) - pixels.y;
    return pixels;
}

void SetViewportFromRect(GfxDevice& device, const Rectf& rect)
{
    device.SetViewport(RoundRectToPixels(rect));
}

// Elements 12 to 14 are the translation. For x 10 and width 200, x = 10 gives 0.1 - 1.1 = -1 and x
// = 210 gives 2.1 - 1.1 = 1. Width and height are divisors and must not be 0.
Matrix4x4f BuildRectOrthoMatrix(float x, float y, float width, float height)
{
    Matrix4x4f matrix;
    std::memset(matrix.m_Data, 0, sizeof(matrix.m_Data));
    matrix[0] = 2.0F / width;
    matrix[5] = 2.0F / height;
    // Near -1 and far 100 span 101 units: z = 1 maps to (-2 - 99) / 101 = -1, and z = -100 to (200
    // - 99) / 101 = 1.
    matrix[10] = -2.0F / 101.0F;
    matrix[12] = -(2.0F * x + width) / width;
    matrix[13] = -(2.0F * y + height) / height;
    matrix[14] = -99.0F / 101.0F;
    matrix[15] = 1.0F;
    return matrix;
}

// While this is false, ApplyHalfTexelOffset leaves the pixel-rect projection as it is and
// LoadFullScreenOrtho keeps its corner at (0, 0).
bool DeviceNeedsHalfTexelOffset()
{
    return false;
}

void ApplyHalfTexelOffset(bool needsOffset, int flipMode, Matrix4x4f& matrix, bool targetFlipped)
{
    if (!needsOffset)
        return;
    float offset;
    if (flipMode == 1)
        offset = targetFlipped ? 0.5F : -0.5F;
    else
        offset = targetFlipped ? -0.5F : 0.5F;
    // Element 0 is the clip distance of one pixel in a pixel-rect projection, so half of it is
    // half a pixel: for width 200 it is 0.01 and the shift 0.005. The shift is the same everywhere
    // because w stays 1 in an orthographic projection.
    matrix[12] -= 0.5F * matrix[0];
    matrix[13] -= matrix[5] * offset;
}

namespace RenderHelpersDetail
{
// Render surfaces of this platform's devices are never stored flipped.
const bool kTargetsFlipped = false;
} // namespace RenderHelpersDetail

void LoadPixelRectOrtho(GfxDevice& device, const Rectf& rect, bool resetView, int flipMode)
{
    Matrix4x4f projection = BuildRectOrthoMatrix(rect.x, rect.y, rect.width, rect.height);
    ApplyHalfTexelOffset(DeviceNeedsHalfTexelOffset(), flipMode, projection, RenderHelpersDetail::kTargetsFlipped);
    device.SetProjectionMatrix(projection.GetPtr());
    if (resetView)
        device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

void SetFullScreenPixelViewport(GfxDevice& device)
{
    int width = 0;
    int height = 0;
    GetRenderingScreen().GetScreenSize(width, height);
    device.SetViewport(RectInt{0, 0, width, height});
    // The projection covers the same rect as the viewport, so one unit is one pixel and (0, 0) is
    // the viewport's corner.
    LoadPixelRectOrtho(device, Rectf(0.0F, 0.0F, float(width), float(height)), true, 0);
}

void LoadFullScreenOrtho(GfxDevice& device, float zNear, float zFar, bool noHalfTexelOffset)
{
    float left = 0.0F;
    float bottom = 0.0F;
    if (DeviceNeedsHalfTexelOffset() && !noHalfTexelOffset)
    {
        RectInt viewport;
        device.GetViewport(viewport);
        // An empty viewport would make the divisions below divide by 0, so it leaves the corner
        // unshifted.
        if (viewport.width > 0 && viewport.height > 0)
        {
            left = 0.5F / float(viewport.width);
            bottom = 0.5F / float(viewport.height);
            if (RenderHelpersDetail::kTargetsFlipped)
                bottom = -bottom;
        }
    }
    Matrix4x4f projection;
    // Both edges move together, so the visible area stays 1 x 1 whatever the offset.
    projection.SetOrtho(left, left + 1.0F, bottom, bottom + 1.0F, zNear, zFar);
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
}

// A point is inside when -w <= x <= w, and likewise for y and z, so each plane is w plus or minus
// one coordinate and faces inwards. For i = 3 the row is 1 and the sign negative, which gives the
// top plane; the loop's order must therefore match FrustumPlaneIndex.
void ExtractFrustumPlanes(const Matrix4x4f& matrix, Plane outPlanes[kFrustumPlaneCount])
{
    // Plane i combines row 3 with row i / 2, added for even i and subtracted for odd i.
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        const int row = i / 2;
        const float sign = (i & 1) ? -1.0F : 1.0F;
        float values[4];
        for (int column = 0; column < 4; ++column)
            values[column] = matrix.Get(3, column) + sign * matrix.Get(row, column);
        const Vector3f normal(values[0], values[1], values[2]);
        const float length = Magnitude(normal);
        // The distance is scaled with the normal, so plane distances come out in the matrix's
        // input units. A normal of length 0 gives an all-zero plane instead of a division by 0.
        const float scale = length > 0.0F ? 1.0F / length : 0.0F;
        outPlanes[i] = Plane(normal * scale, values[3] * scale);
    }
}

void UpdateDeviceFrustumPlanes(GfxDevice& device)
{
    // The device's own form of the projection is preferred, and the projection as set is used only
    // when there is none.
    const float* deviceProjection = device.GetDeviceProjectionMatrix();
    Matrix4x4f projection;
    std::memcpy(projection.m_Data, deviceProjection != nullptr ? deviceProjection : device.GetProjectionMatrix(),
                sizeof(projection.m_Data));
    Matrix4x4f view;
    std::memcpy(view.m_Data, device.GetViewMatrix(), sizeof(view.m_Data));
    Matrix4x4f viewProjection;
    // The view is applied first and the projection second, so the planes come out in world space.
    MultiplyMatrices4x4(projection, view, viewProjection);
    Plane planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(viewProjection, planes);
    device.SetFrustumPlanes(planes);
}

// Points behind the camera still succeed, with a negative z, so callers that need visible points
// must test z. With rect x 0 and width 200, a clip x / w of 0.5 lands at 150. The point is read
// again after outScreen is written, so the two must be different objects.
bool ProjectWorldPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                       const RectInt& rect, Vector3f& outScreen)
{
    const Vector4f clip = worldToClip.MultiplyPoint4(point);
    if (std::fabs(clip.w) <= 1e-7F)
    {
        outScreen = Vector3f::zero;
        return false;
    }
    const float inverseW = 1.0F / clip.w;
    outScreen.x = float(rect.x) + float(rect.width) * (clip.x * inverseW + 1.0F) * 0.5F;
    outScreen.y = float(rect.y) + float(rect.height) * (clip.y * inverseW + 1.0F) * 0.5F;
    // The camera looks along its negative z axis, hence the minus sign.
    outScreen.z = -Dot(cameraToWorld.GetAxisZ(), point - cameraToWorld.GetPosition());
    return true;
}

bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& rect, Vector3f& outWorld)
{
    // Set first so that each failing return leaves zero. The screen point is read afterwards, so
    // it must not be the same object as outWorld.
    outWorld = Vector3f::zero;
    // An empty rect has no points to unproject (the divisions below would give no number).
    if (rect.width == 0 || rect.height == 0)
        return false;
    // The depth 0.95 only picks some point on the line under the pixel; the real depth is applied
    // at the end from screen.z.
    const Vector3f normalized(2.0F * (screen.x - float(rect.x)) / float(rect.width) - 1.0F,
                              2.0F * (screen.y - float(rect.y)) / float(rect.height) - 1.0F, 0.95F);
    const Vector4f clip = clipToWorld.MultiplyPoint4(normalized);
    if (std::fabs(clip.w) <= 1e-7F)
        return false;
    const Vector3f onPlane(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w);
    const Vector3f cameraPosition = cameraToWorld.GetPosition();
    const Vector3f axisZ = cameraToWorld.GetAxisZ();
    const Vector3f fromCamera = onPlane - cameraPosition;
    const float distance = -Dot(axisZ, fromCamera);
    // The perspective case divides by this distance, so a value near 0 is refused.
    if (std::fabs(distance) < 1e-6F)
        return false;
    // A bottom row of exactly (0, 0, 0, 1) means w stays 1, so the view lines are parallel instead
    // of meeting at the camera.
    const bool orthographic = clipToWorld.Get(3, 0) == 0.0F && clipToWorld.Get(3, 1) == 0.0F &&
                              clipToWorld.Get(3, 2) == 0.0F && clipToWorld.Get(3, 3) == 1.0F;
    // With the point found at distance 40 and screen.z 10, the orthographic case moves it 30 back
    // towards the camera along the axis, while the perspective case scales the ray from the camera
    // by 0.25.
    if (orthographic)
        outWorld = onPlane - axisZ * (screen.z - distance);
    else
        outWorld = cameraPosition + fromCamera * (screen.z / distance);
    return true;
}

// Only a reference to the device is kept, so the device must outlive this object.
SavedDeviceMatrices::SavedDeviceMatrices(GfxDevice& device) : m_Device(device)
{
    std::memcpy(m_World, device.GetWorldMatrix(), sizeof(m_World));
    std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
    std::memcpy(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection));
}

SavedDeviceMatrices::~SavedDeviceMatrices()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // The planes were not saved but are recomputed, so this must come after the projection and
    // view are back.
    UpdateDeviceFrustumPlanes(m_Device);
}

SavedDeviceViewProjection::SavedDeviceViewProjection(GfxDevice& device) : m_Device(device)
{
    std::memcpy(m_View, device.GetViewMatrix(), sizeof(m_View));
    std::memcpy(m_Projection, device.GetProjectionMatrix(), sizeof(m_Projection));
}

SavedDeviceViewProjection::~SavedDeviceViewProjection()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    // As above, the planes follow from the two restored matrices, so they are refreshed last.
    UpdateDeviceFrustumPlanes(m_Device);
}
