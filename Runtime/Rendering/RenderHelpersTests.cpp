/*
 * Checks the rendering helpers against values worked out by hand: pixel rounding, frustum planes,
 * the rect projection, the half-texel shift and the refusal to unproject through an empty rect.
 * Most tests call one pure function on small inputs or a table of cases. The device test instead
 * runs a GfxDeviceNull through setting matrices, updating the planes, and leaving a saved scope,
 * and its steps depend on that order.
 */
#include "Runtime/Rendering/RenderHelpers.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace RenderHelpersTests
{
TEST(RenderHelpersTest, RectsRoundToWholePixels)
{
    struct Case
    {
        Rectf rect;
        RectInt pixels;
    };
    // In the first case the left edge is floor(1.0) = 1 and the right edge int(11.2) = 11, so the
    // width is 10. In the negative case x is floor(-0.1) = -1 and the right edge int(1.9) = 1, so
    // the width is 2.
    const Case cases[] = {
        {Rectf(0.5F, 0.5F, 10.2F, 10.2F), RectInt{1, 1, 10, 10}},
        {Rectf(0.0F, 0.0F, 1024.0F, 768.0F), RectInt{0, 0, 1024, 768}},
        {Rectf(0.4F, 1.6F, 9.4F, 2.0F), RectInt{0, 2, 10, 2}},
        // Negative corners round down; the far edges are truncated.
        {Rectf(-0.6F, -1.5F, 2.0F, 3.0F), RectInt{-1, -1, 2, 3}},
        {Rectf(3.0F, 3.0F, 0.0F, 0.0F), RectInt{3, 3, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pixels, RoundRectToPixels(c.rect)) << c.rect.x << " " << c.rect.width;
}

// The bottom row of the identity is (0, 0, 0, 1), so every plane is that row plus or minus one
// unit row. The normals already have length 1, which is why exact comparison works.
TEST(RenderHelpersTest, IdentityMatrixGivesTheUnitClipCube)
{
    Plane planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(Matrix4x4f::identity, planes);
    const Vector3f normals[kFrustumPlaneCount] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                                  Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        EXPECT_EQ(normals[i], planes[i].m_Normal) << i;
        EXPECT_EQ(1.0F, planes[i].m_Distance) << i;
    }
}

TEST(RenderHelpersTest, FrustumPlanesFaceInwards)
{
    Matrix4x4f projection;
    projection.SetPerspective(60.0F, 1.5F, 1.0F, 100.0F);
    Plane planes[kFrustumPlaneCount];
    ExtractFrustumPlanes(projection, planes);
    // A point inside the view (the camera looks down -z) is in front of every plane; one behind
    // the far plane is behind the far plane only.
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f(0.0F, 0.0F, -50.0F)), 0.0F) << i;
    // The planes lie at z = -1 and z = -100, so -150 is past the far one and -0.5 is still in
    // front of the near one.
    EXPECT_LT(planes[kFrustumPlaneFar].GetDistanceToPoint(Vector3f(0.0F, 0.0F, -150.0F)), 0.0F);
    EXPECT_LT(planes[kFrustumPlaneNear].GetDistanceToPoint(Vector3f(0.0F, 0.0F, -0.5F)), 0.0F);
}

// The camera at z = 10 looking down -z, at a device (with OpenGL's clip depth, as on OpenGL ES)
// whose frustum planes the helpers keep.
TEST(RenderHelpersTest, TheDevicesFrustumPlanesFollowItsMatricesAndTheirRestoring)
{
    ScopedGraphicsCaps caps;
    // The near plane is taken as row 3 plus row 2, which fits a clip depth from -w to w, so the
    // depth convention is chosen before the device gets its projection.
    GetGraphicsCaps().usesOpenGLTextureCoords = true;
    GfxDeviceNull device;
    Matrix4x4f projection;
    projection.SetPerspective(60.0F, 1.0F, 1.0F, 100.0F);
    Matrix4x4f view;
    // Moving the world by -10 along z is the view of a camera at z = 10.
    view.SetTranslate(Vector3f(0.0F, 0.0F, -10.0F));
    device.SetProjectionMatrix(projection.GetPtr());
    device.SetViewMatrix(view.GetPtr());
    // Setting the matrices has not filled in the planes: the near normal has no z part until the
    // update below.
    EXPECT_EQ(0.0F, device.GetFrustumPlanes()[kFrustumPlaneNear].m_Normal.z);

    UpdateDeviceFrustumPlanes(device);
    Plane expected[kFrustumPlaneCount];
    // The expected planes start from the device's form of the projection, as the helper does,
    // because it may differ from the matrix that was set. The cast only views the 16 floats as the
    // array the constructor takes.
    Matrix4x4f deviceProjection(*reinterpret_cast<const float(*)[16]>(device.GetDeviceProjectionMatrix()));
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(deviceProjection, view, viewProjection);
    ExtractFrustumPlanes(viewProjection, expected);
    // This pointer is read again after each scope below without being fetched anew, so the test
    // relies on it showing the device's current planes.
    const Plane* planes = device.GetFrustumPlanes();
    for (int i = 0; i < kFrustumPlaneCount; ++i)
    {
        EXPECT_NEAR(expected[i].m_Distance, planes[i].m_Distance, 1e-5F) << i;
        EXPECT_NEAR(1.0F, Magnitude(planes[i].m_Normal), 1e-5F) << i;
    }
    // In world space: the origin is 10 in front of the camera, inside; z = 9.5 is nearer than the
    // near plane and z = -95 beyond the far plane.
    for (int i = 0; i < kFrustumPlaneCount; ++i)
        EXPECT_GT(planes[i].GetDistanceToPoint(Vector3f::zero), 0.0F) << i;
    // The near plane is at z = 10 - 1 = 9 and faces -z, so z = 9.5 is 0.5 behind it. The far plane
    // is at 10 - 100 = -90, which puts -95 outside.
    EXPECT_NEAR(-0.5F, planes[kFrustumPlaneNear].GetDistanceToPoint(Vector3f(0.0F, 0.0F, 9.5F)), 1e-3F);
    EXPECT_LT(planes[kFrustumPlaneFar].GetDistanceToPoint(Vector3f(0.0F, 0.0F, -95.0F)), 0.0F);

    // Matrices changed inside a saved scope come back with their planes.
    for (int scope = 0; scope < 2; ++scope)
    {
        SCOPED_TRACE(scope);
        {
            // Scope 0 builds the class that saves all three matrices and scope 1 the one for view
            // and projection. The pointers let one of them exist per pass, and the closing brace
            // destroys it, which triggers the restore.
            std::unique_ptr<SavedDeviceMatrices> all(scope == 0 ? new SavedDeviceMatrices(device) : nullptr);
            std::unique_ptr<SavedDeviceViewProjection> viewOnly(scope == 1 ? new SavedDeviceViewProjection(device)
                                                                           : nullptr);
            device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
            UpdateDeviceFrustumPlanes(device);
            // The identity view puts the camera at the origin and the near plane at z = -1, so the
            // origin is now behind it. This proves that the planes really changed before the
            // restore is checked.
            EXPECT_LT(device.GetFrustumPlanes()[kFrustumPlaneNear].GetDistanceToPoint(Vector3f::zero), 0.0F);
        }
        EXPECT_NEAR(expected[kFrustumPlaneNear].m_Distance, planes[kFrustumPlaneNear].m_Distance, 1e-5F);
        EXPECT_GT(planes[kFrustumPlaneNear].GetDistanceToPoint(Vector3f::zero), 0.0F);
    }
}

TEST(RenderHelpersTest, RectOrthoMapsTheRectOntoClipSpace)
{
    const Matrix4x4f matrix = BuildRectOrthoMatrix(10.0F, 20.0F, 200.0F, 100.0F);
    // The low corner lies on the near plane at z = 1 and the high corner on the far plane at z =
    // -100, so two points cover both ends of all three axes.
    const Vector4f low = matrix.MultiplyPoint4(Vector3f(10.0F, 20.0F, 1.0F));
    const Vector4f high = matrix.MultiplyPoint4(Vector3f(210.0F, 120.0F, -100.0F));
    EXPECT_FLOAT_EQ(-1.0F, low.x);
    EXPECT_FLOAT_EQ(-1.0F, low.y);
    EXPECT_FLOAT_EQ(-1.0F, low.z);
    EXPECT_FLOAT_EQ(1.0F, high.x);
    EXPECT_FLOAT_EQ(1.0F, high.y);
    EXPECT_FLOAT_EQ(1.0F, high.z);
    EXPECT_EQ(1.0F, low.w);
}

// The need for an offset is passed in directly, so the arithmetic is tested even though
// DeviceNeedsHalfTexelOffset returns false. When it applies, x is -0.5 * 2 = -1; y is -2 or 2, and
// changing either the flip mode or the target reverses its sign.
TEST(RenderHelpersTest, HalfTexelOffsetFollowsFlipModeAndTarget)
{
    struct Case
    {
        bool needed;
        int flipMode;
        bool flipped;
        float x, y;
    };
    // Base matrix: [0] = 2, [5] = 4, translations 0.
    const Case cases[] = {
        {false, 1, true, 0.0F, 0.0F}, {true, 1, true, -1.0F, -2.0F},  {true, 1, false, -1.0F, 2.0F},
        {true, 0, true, -1.0F, 2.0F}, {true, 0, false, -1.0F, -2.0F},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f matrix = Matrix4x4f::identity;
        matrix[0] = 2.0F;
        matrix[5] = 4.0F;
        ApplyHalfTexelOffset(c.needed, c.flipMode, matrix, c.flipped);
        EXPECT_EQ(c.x, matrix[12]) << c.flipMode << c.flipped;
        EXPECT_EQ(c.y, matrix[13]) << c.flipMode << c.flipped;
    }
}

TEST(RenderHelpersTest, EmptyRectsDoNotUnproject)
{
    // A start value other than zero shows that the failing call writes the result.
    Vector3f world(1.0F, 1.0F, 1.0F);
    // A width of 0 is enough despite the height of 10. With identity matrices w is 1 and the
    // distance is -0.95, so the empty rect is the only reason to fail.
    EXPECT_FALSE(UnprojectScreenPoint(Vector3f(5.0F, 5.0F, 1.0F), Matrix4x4f::identity, Matrix4x4f::identity,
                                      RectInt{0, 0, 0, 10}, world));
    EXPECT_EQ(Vector3f::zero, world);
}
} // namespace RenderHelpersTests
