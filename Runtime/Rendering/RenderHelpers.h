#pragma once
// Small helpers of the rendering code: pixel rects from float rects, orthographic projections for
// pixel rects and full-screen passes, frustum planes from a matrix, scoped saving of the device's
// matrices, and projecting world points to the screen and back through camera matrices.
//   RectInt viewport = RoundRectToPixels(camera.GetScreenViewportRect());
//   Vector3f screen;
//   if (ProjectWorldPoint(point, cameraToWorld, worldToClip, viewport, screen)) ...

#include "Runtime/Core/Math/Geometry/Plane.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// x' = floor(x + 0.5), y' = floor(y + 0.5); the far edges are truncated after adding 0.5 and the
// sizes taken from them.
RectInt RoundRectToPixels(const Rectf& rect);
// RoundRectToPixels, then the device's viewport.
void SetViewportFromRect(GfxDevice& device, const Rectf& rect);

// The orthographic projection of the rect with near -1 and far 100.
Matrix4x4f BuildRectOrthoMatrix(float x, float y, float width, float height);
// Whether the device must shift pixel-exact orthographic drawing by half a texel: never on OpenGL
// ES and Metal, which sample at texel centres.
bool DeviceNeedsHalfTexelOffset();
// Shifts the projection by half a texel when `needsOffset`: x by half a pixel to the left, y by half
// a pixel whose direction depends on the flip mode and on whether the target is flipped.
void ApplyHalfTexelOffset(bool needsOffset, int flipMode, Matrix4x4f& matrix, bool targetFlipped);
// BuildRectOrthoMatrix of the rect as the device's projection; with resetView the view becomes the
// identity.
void LoadPixelRectOrtho(GfxDevice& device, const Rectf& rect, bool resetView, int flipMode);
// The viewport over the whole screen and a pixel-rect projection over it, identity view.
void SetFullScreenPixelViewport(GfxDevice& device);
// The orthographic projection of [0, 1] x [0, 1] with the near and far planes; identity view.
void LoadFullScreenOrtho(GfxDevice& device, float zNear, float zFar, bool noHalfTexelOffset);

enum FrustumPlaneIndex
{
    kFrustumPlaneLeft = 0,
    kFrustumPlaneRight,
    kFrustumPlaneBottom,
    kFrustumPlaneTop,
    kFrustumPlaneNear,
    kFrustumPlaneFar,
    kFrustumPlaneCount,
};
// The planes of a clip matrix (rows r0..r3: left r3 + r0, right r3 - r0, bottom r3 + r1, top
// r3 - r1, near r3 + r2, far r3 - r2), each normalised by its normal's length.
void ExtractFrustumPlanes(const Matrix4x4f& matrix, Plane outPlanes[kFrustumPlaneCount]);

// The planes of the device's projection times its view, stored in the device.
void UpdateDeviceFrustumPlanes(GfxDevice& device);

// The point on the screen: x and y inside the pixel rect, z its distance in front of the camera.
// False (and (0, 0, 0)) when the point's clip w is about 0.
bool ProjectWorldPoint(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                       const RectInt& rect, Vector3f& outScreen);
// The world point under the screen point at the distance screen.z in front of the camera. False
// (and (0, 0, 0)) when the clip-to-world matrix cannot unproject it.
bool UnprojectScreenPoint(const Vector3f& screen, const Matrix4x4f& cameraToWorld, const Matrix4x4f& clipToWorld,
                          const RectInt& rect, Vector3f& outWorld);

// Restores the device's projection, view and world matrices, in that order, when it goes, and the
// device's frustum planes with them.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    float m_World[16];
    float m_View[16];
    float m_Projection[16];
};

// The same for the projection and view matrices only.
class SavedDeviceViewProjection
{
public:
    explicit SavedDeviceViewProjection(GfxDevice& device);
    ~SavedDeviceViewProjection();
    SavedDeviceViewProjection(const SavedDeviceViewProjection&) = delete;
    SavedDeviceViewProjection& operator=(const SavedDeviceViewProjection&) = delete;

private:
    GfxDevice& m_Device;
    float m_View[16];
    float m_Projection[16];
};
