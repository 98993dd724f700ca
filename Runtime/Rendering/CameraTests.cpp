/*
 * Checks a camera's rectangle, aspect, matrices, point conversions, rendering path, validity and
 * stored form against worked-out values. Tests that need a fixed size install a TestScreen first,
 * then make either a LooseCamera, which has no game object, or cameras from TestCameras, which
 * have a transform and are known to the render manager. Table-driven tests make a fresh camera for
 * each row, so no setting leaks into the next. The serialization tests share one set of distinct
 * values, written through setters, spelled out as bytes and read back through getters. Two kinds
 * of state outlive a single camera and are put back by hand: the graphics caps and the render
 * textures that tests produce.
 */
#include "Runtime/Rendering/Camera.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectSerializeTestSupport.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Tools/TestSupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace CameraTests
{
// The initializer runs before main, which registers the environment early enough for gtest to set
// it up ahead of the first test. The pointer itself is not read afterwards.
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

// Makes a camera that is not attached to a game object, so it has no transform to take a position
// from. The caller owns the result and has to end it with DestroySingleObject.
Camera* NewLooseCamera()
{
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
    // Puts in the values that DefaultsAreTheDocumentedOnes lists; the other tests rely on them for
    // whatever they do not set, such as near 0.3, far 1000 and a field of view of 60.
    camera->InitializeDefaults();
    return camera;
}

// Owns one loose camera for the length of a scope, so it is destroyed even when an ASSERT leaves
// the test early. Do not copy it: both copies would destroy the same camera.
struct LooseCamera
{
    Camera* camera = NewLooseCamera();
    ~LooseCamera() { DestroySingleObject(camera); }
};

// Compares component by component, so a failure shows which axis is off. A tolerance of 0 asks for
// exact equality.
void ExpectNear(const Vector3f& expected, const Vector3f& actual, float tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << what;
}

TEST(CameraTest, PixelRectFollowsViewportAndTargetSize)
{
    struct Case
    {
        int screenWidth, screenHeight;
        Rectf viewport;
        RectInt expected;
        float aspect;
    };
    // The rectangle is the viewport scaled by the screen and cut to it, and the aspect comes from
    // the cut rectangle. First row: x runs from 512 to 1536 and is cut at 1024, leaving a width of
    // 512. Second row: x runs from -250 to 250 and is cut at 0, leaving 250 by 500 and an aspect
    // of 0.5.
    const Case cases[] = {
        {1024, 768, Rectf(0.5F, 0.5F, 1.0F, 1.0F), RectInt{512, 384, 512, 384}, 512.0F / 384.0F},
        // Left of the target: x is clamped, the right edge stays where the viewport puts it.
        {1000, 500, Rectf(-0.25F, 0.0F, 0.5F, 1.0F), RectInt{0, 0, 250, 500}, 0.5F},
        {1000, 500, Rectf(0.0F, 0.0F, 1.0F, 1.0F), RectInt{0, 0, 1000, 500}, 2.0F},
        // No height: the aspect falls back to 1.
        {1000, 500, Rectf(0.0F, 0.0F, 1.0F, 0.0F), RectInt{0, 0, 1000, 0}, 1.0F},
        {0, 0, Rectf(0.0F, 0.0F, 1.0F, 1.0F), RectInt{0, 0, 0, 0}, 1.0F},
    };
    for (const Case& c : cases)
    {
        // Declared before the camera, so the screen is still in place when the camera is destroyed
        // at the end of the row.
        TestScreen screen(c.screenWidth, c.screenHeight);
        LooseCamera loose;
        loose.camera->SetNormalizedViewportRect(c.viewport);
        const RectInt rect = loose.camera->GetScreenViewportRectInt();
        EXPECT_EQ(c.expected.x, rect.x) << c.viewport.x;
        EXPECT_EQ(c.expected.y, rect.y) << c.viewport.y;
        EXPECT_EQ(c.expected.width, rect.width) << c.viewport.x;
        EXPECT_EQ(c.expected.height, rect.height) << c.viewport.y;
        EXPECT_FLOAT_EQ(c.aspect, loose.camera->GetAspect());
    }
}

TEST(CameraTest, TargetTextureAndDisplaySizeTheRect)
{
    TestScreen screen(1024, 768, 2);
    TestCameras cameras;
    // Produced directly rather than through TestCameras, so the test has to destroy it itself at
    // the end.
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    target->SetWidth(300);
    target->SetHeight(200);
    Camera& offscreen = cameras.Add("Offscreen", 0.0F, target);
    // The screen is 1024 wide, so 300 can only come from the target. The aspect follows it too:
    // 300 / 200 = 1.5.
    EXPECT_EQ(300.0F, offscreen.GetScreenViewportRect().width);
    EXPECT_FLOAT_EQ(1.5F, offscreen.GetAspect());

    // The second display of the test screen is half the screen's size.
    Camera& second = cameras.Add("Second");
    second.SetTargetDisplay(1);
    EXPECT_EQ(512.0F, second.GetScreenViewportRect().width);
    second.SetTargetDisplay(0);
    EXPECT_EQ(1024.0F, second.GetScreenViewportRect().width);

    // An explicit aspect stays until it is reset.
    second.SetAspect(3.0F);
    // Halving the viewport would give an aspect of 512 / 768 if it were still derived. It stays 3,
    // and the derived value only shows once ResetAspect has been called.
    second.SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 0.5F, 1.0F));
    EXPECT_FLOAT_EQ(3.0F, second.GetAspect());
    second.ResetAspect();
    EXPECT_FLOAT_EQ(512.0F / 768.0F, second.GetAspect());
    DestroySingleObject(target);
}

TEST(CameraTest, ConversionsAgreeWithTheViewDirection)
{
    TestScreen screen(800, 600);
    TestCameras cameras;
    // Both projections run through the same checks, because a perspective projection divides by
    // the distance and an orthographic one does not, yet screen x, y and z must mean the same in
    // both.
    for (bool orthographic : {false, true})
    {
        Camera& camera = cameras.Add(orthographic ? "Orthographic" : "Perspective");
        camera.SetOrthographic(orthographic);
        Transform& transform = *camera.GetGameObject().QueryTransform();
        transform.SetPosition(Vector3f(1.0F, 2.0F, -10.0F));
        // A tilt about all three axes, so that a swapped axis or a wrong sign in the view matrix
        // cannot cancel out. The components are not of unit length as written, hence the
        // Normalize.
        transform.SetRotation(Normalize(Quaternionf(0.2F, -0.3F, 0.1F, 0.9F)));

        // A point straight ahead lands in the middle of the screen, at its distance.
        const Vector3f ahead =
            transform.GetPosition() + transform.TransformDirection(Vector3f(0.0F, 0.0F, 1.0F)) * 25.0F;
        Vector3f screenPoint;
        ASSERT_TRUE(camera.WorldToScreenPoint(ahead, screenPoint));
        // 400, 300 is the middle of the 800 by 600 screen. The z is the distance along the view
        // direction in world units, here 25, and not a depth between 0 and 1.
        ExpectNear(Vector3f(400.0F, 300.0F, 25.0F), screenPoint, 1e-2F, "ahead");

        // A ray through a screen point passes back through that point.
        const Ray ray = camera.ScreenPointToRay(Vector2f(123.0F, 456.0F));
        EXPECT_NEAR(1.0F, Magnitude(ray.m_Direction), 1e-5F);
        ASSERT_TRUE(camera.WorldToScreenPoint(ray.GetPoint(37.0F), screenPoint));
        // Only x and y are compared: the z at 37 units along the ray depends on where the ray
        // starts and how far it leans from the view direction.
        EXPECT_NEAR(123.0F, screenPoint.x, 1e-2F);
        EXPECT_NEAR(456.0F, screenPoint.y, 1e-2F);

        // Screen to world and back.
        Vector3f world;
        ASSERT_TRUE(camera.ScreenToWorldPoint(Vector3f(700.0F, 50.0F, 12.0F), world));
        ASSERT_TRUE(camera.WorldToScreenPoint(world, screenPoint));
        ExpectNear(Vector3f(700.0F, 50.0F, 12.0F), screenPoint, 1e-2F, "screen round trip");
        // Viewport coordinates are screen coordinates divided by the screen size, with z
        // unchanged: 700 / 800 = 0.875, 50 / 600 = 1/12, and 12 stays 12.
        ExpectNear(Vector3f(0.875F, 1.0F / 12.0F, 12.0F), camera.WorldToViewportPoint(world), 1e-4F, "viewport");
        ExpectNear(world, camera.ViewportToWorldPoint(Vector3f(0.875F, 1.0F / 12.0F, 12.0F)), 1e-3F, "viewport back");
    }
}

TEST(CameraTest, PointsInTheCameraPlaneDoNotProject)
{
    TestScreen screen(800, 600);
    LooseCamera loose;
    // Starts as ones so that the check below shows the failing call writes zero, rather than
    // leaving the output as it was.
    Vector3f screenPoint(1.0F, 1.0F, 1.0F);
    // Without a transform the camera looks along z from the origin, so a point with z = 0 lies in
    // its own plane, where the perspective divide has no result.
    EXPECT_FALSE(loose.camera->WorldToScreenPoint(Vector3f(5.0F, 0.0F, 0.0F), screenPoint));
    ExpectNear(Vector3f::zero, screenPoint, 0.0F, "in the plane");
}

TEST(CameraTest, CheckConsistencyKeepsPathAndClipPlanesInRange)
{
    struct Case
    {
        bool orthographic;
        float nearIn, farIn;
        int pathIn;
        float nearOut, farOut;
        int pathOut;
    };
    // A perspective near plane is raised to at least 0.01, while an orthographic one may stay at
    // 0.001. A far plane not beyond the near one is moved to 0.01 past it: near 0.3 and far 0.2
    // give far 0.31. The path is clamped to -1..3, so 7 becomes 3 and -5 becomes -1.
    const Case cases[] = {
        {false, 0.001F, 1000.0F, 1, 0.01F, 1000.0F, 1}, {true, 0.001F, 1000.0F, 1, 0.001F, 1000.0F, 1},
        {false, 0.3F, 0.2F, 1, 0.3F, 0.31F, 1},         {false, 0.3F, 1000.0F, 7, 0.3F, 1000.0F, 3},
        {false, 0.3F, 1000.0F, -5, 0.3F, 1000.0F, -1},
    };
    for (const Case& c : cases)
    {
        LooseCamera loose;
        loose.camera->SetOrthographic(c.orthographic);
        loose.camera->SetNear(c.nearIn);
        loose.camera->SetFar(c.farIn);
        loose.camera->SetRenderingPath(c.pathIn);
        loose.camera->CheckConsistency();
        EXPECT_FLOAT_EQ(c.nearOut, loose.camera->GetNear()) << c.nearIn;
        EXPECT_FLOAT_EQ(c.farOut, loose.camera->GetFar()) << c.farIn;
        EXPECT_EQ(c.pathOut, loose.camera->GetRenderingPath()) << c.pathIn;
    }
}

TEST(CameraTest, DeferredPathsNeedAPlainPerspectiveCameraAndTheDevice)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    // The caps are global and held here by reference, so a full copy is kept and put back at the
    // end. Keep the checks in between as EXPECT: a failed ASSERT would return before the restore
    // and leave changed caps to later tests.
    const GraphicsCaps saved = caps;
    caps.hasDeferredShading = true;
    caps.hasDeferredLighting = true;
    caps.hasRenderToTexture = true;
    struct Case
    {
        int path;
        bool orthographic;
        bool oblique;
        bool deviceHasShading;
        int expected;
    };
    // Paths 2 and 3 survive only with a plain perspective projection; an orthographic or oblique
    // camera, or a device without deferred shading for path 3, falls back to 1. Path 0 needs none
    // of this and stays 0 even for an orthographic camera.
    const Case cases[] =
        {
            {3, false, false, true, 3},  {2, false, false, true, 2},  {3, true, false, true, 1},
            {3, false, true, true, 1},   {3, false, false, false, 1}, {0, true, false, true, 0},
            {-1, false, false, true, 1}, // no player settings: forward
        };
    for (const Case& c : cases)
    {
        // Set again for each row, since the row before may have switched it off.
        caps.hasDeferredShading = c.deviceHasShading;
        LooseCamera loose;
        loose.camera->SetRenderingPath(c.path);
        loose.camera->SetOrthographic(c.orthographic);
        if (c.oblique)
        {
            Matrix4x4f projection = loose.camera->GetProjectionMatrix();
            // This element is zero in a plain perspective projection, so any other value there
            // makes the matrix oblique while the camera's other settings stay perspective.
            projection[2] = 0.25F;
            loose.camera->SetProjectionMatrix(projection);
        }
        EXPECT_EQ(c.expected, loose.camera->CalculateRenderingPath()) << c.path << " " << c.orthographic;
    }
    caps = saved;
}

TEST(CameraTest, MatricesFollowTheirValuesUntilSetExplicitly)
{
    TestScreen screen(400, 200);
    LooseCamera loose;
    Camera& camera = *loose.camera;
    // Lets the aspect follow the 400 by 200 screen, which gives the 2.0 used in the expected
    // matrix. The field of view and clip planes there are the camera's defaults.
    camera.ResetAspect();
    Matrix4x4f expected;
    expected.SetPerspective(60.0F, 2.0F, 0.3F, 1000.0F);
    EXPECT_EQ(0, std::memcmp(expected.m_Data, camera.GetProjectionMatrix().m_Data, sizeof(expected.m_Data)));

    camera.SetOrthographic(true);
    camera.SetOrthographicSize(2.0F);
    const Matrix4x4f& orthographic = camera.GetProjectionMatrix();
    // The size is half the height: 2 up and 2 * 2 = 4 across, so the scales are 1/4 and 1/2.
    // Element 15 is 1 because an orthographic projection has no perspective divide.
    EXPECT_FLOAT_EQ(0.25F, orthographic[0]);
    EXPECT_FLOAT_EQ(0.5F, orthographic[5]);
    EXPECT_FLOAT_EQ(1.0F, orthographic[15]);

    // An oblique projection leaves the non-oblique one alone; a plain one replaces it.
    const Matrix4x4f nonOblique = camera.GetNonObliqueProjectionMatrix();
    Matrix4x4f oblique = orthographic;
    oblique[2] = 0.5F;
    camera.SetProjectionMatrix(oblique);
    EXPECT_EQ(0, std::memcmp(nonOblique.m_Data, camera.GetNonObliqueProjectionMatrix().m_Data, sizeof(oblique.m_Data)));
    EXPECT_EQ(0.5F, camera.GetProjectionMatrix()[2]);
    // A value change no longer reaches an explicit projection, until it is reset.
    camera.SetOrthographicSize(4.0F);
    EXPECT_EQ(0.5F, camera.GetProjectionMatrix()[2]);
    camera.ResetProjectionMatrix();
    // The size of 4 set while the explicit matrix was in force takes effect now: half the width is
    // 4 * 2 = 8, so the scale is 1/8.
    EXPECT_FLOAT_EQ(0.125F, camera.GetProjectionMatrix()[0]);
    EXPECT_EQ(0.0F, camera.GetProjectionMatrix()[2]);

    // Clip distances read back from a custom frustum.
    Matrix4x4f frustum;
    frustum.SetPerspective(50.0F, 1.0F, 2.0F, 80.0F);
    camera.SetProjectionMatrix(frustum);
    // The distances are worked out from the matrix: the camera's own near and far are still 0.3
    // and 1000. The far tolerance is wider because a far distance is more sensitive to rounding in
    // the matrix.
    EXPECT_NEAR(2.0F, camera.GetProjectionNear(), 1e-4F);
    EXPECT_NEAR(80.0F, camera.GetProjectionFar(), 1e-2F);
    // Only the near plane moves, from 2 to 5; the field of view, aspect and far plane of the
    // custom frustum must come through unchanged.
    const Matrix4x4f moved = camera.CalculateProjectionWithNearPlane(5.0F);
    Matrix4x4f expectedMoved;
    expectedMoved.SetPerspective(50.0F, 1.0F, 5.0F, 80.0F);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expectedMoved[i], moved[i], 1e-3F) << i;
}

TEST(CameraTest, ValidityNeedsAVisibleViewportAndClipRange)
{
    struct Case
    {
        Rectf viewport;
        float nearClip, farClip;
        bool orthographic;
        float size;
        bool valid;
    };
    // The viewport rows are empty, start at the right edge, or end at the left edge (x from -1 to
    // 0), so none covers any of the target. Equal clip planes leave no depth range. Near 0 fails
    // for perspective, but an orthographic camera may have its near plane behind it, as with -1;
    // in return its size must not be 0.
    const Case cases[] = {
        {Rectf(0, 0, 1, 1), 0.3F, 1000.0F, false, 5.0F, true},  {Rectf(0, 0, 0, 1), 0.3F, 1000.0F, false, 5.0F, false},
        {Rectf(1, 0, 1, 1), 0.3F, 1000.0F, false, 5.0F, false}, {Rectf(-1, 0, 1, 1), 0.3F, 1000.0F, false, 5.0F, false},
        {Rectf(0, 0, 1, 1), 5.0F, 5.0F, false, 5.0F, false},    {Rectf(0, 0, 1, 1), 0.0F, 10.0F, false, 5.0F, false},
        {Rectf(0, 0, 1, 1), -1.0F, 10.0F, true, 5.0F, true},    {Rectf(0, 0, 1, 1), 0.3F, 10.0F, true, 0.0F, false},
    };
    for (const Case& c : cases)
    {
        LooseCamera loose;
        loose.camera->SetNormalizedViewportRect(c.viewport);
        loose.camera->SetNear(c.nearClip);
        loose.camera->SetFar(c.farClip);
        loose.camera->SetOrthographic(c.orthographic);
        loose.camera->SetOrthographicSize(c.size);
        // CheckConsistency is deliberately absent from these steps: by the rules tested above it
        // would turn far 5 with near 5 into 5.01, and the row would no longer describe an empty
        // range.
        EXPECT_EQ(c.valid, loose.camera->IsValidToRender()) << c.viewport.x << " " << c.nearClip;
    }
}

// --- Serialized form -----------------------------------------------------------------------------

void SetDistinctValues(Camera& camera)
{
    // The flags, clip planes, field of view, size, mask and path all differ from the defaults, so
    // a field that is skipped on reading shows up. Anything set here has to change in
    // DistinctValueBytes and ExpectDistinctValues as well. The target eye and the stereo values
    // are left alone and appear in the bytes as their defaults.
    camera.SetClearFlags(2);
    camera.SetBackgroundColor(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F));
    camera.SetNormalizedViewportRect(Rectf(0.125F, 0.25F, 0.5F, 0.75F));
    camera.SetNear(0.5F);
    camera.SetFar(250.0F);
    camera.SetFov(45.0F);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(7.0F);
    camera.SetDepth(-2.0F);
    camera.SetCullingMask(0x00F0F00Fu);
    camera.SetRenderingPath(3);
    camera.SetTargetDisplay(1);
    camera.SetHDR(true);
}

// The stored form of the values above, after the base's game-object reference and enabled byte.
StoredBytes DistinctValueBytes(bool bigEndian)
{
    // Written by hand in the field order of the type tree below. The Align calls follow the
    // enabled byte, the orthographic flag and the occlusion culling flag, the same fields that
    // carry 0x4000 in that tree.
    StoredBytes bytes(bigEndian);
    bytes.Int32(0).Value(SInt64(0)); // m_GameObject: none
    bytes.Value(UInt8(1)).Align();   // m_Enabled
    bytes.Value(UInt32(2));
    bytes.Value(0.1F).Value(0.2F).Value(0.3F).Value(0.4F);
    bytes.Value(0.125F).Value(0.25F).Value(0.5F).Value(0.75F);
    bytes.Value(0.5F).Value(250.0F).Value(45.0F);
    bytes.Value(UInt8(1)).Align();
    bytes.Value(7.0F).Value(-2.0F).Value(UInt32(0x00F0F00Fu)).Int32(3);
    bytes.Int32(0).Value(SInt64(0)); // m_TargetTexture: none
    bytes.Int32(1).Int32(3);         // target display, eye
    // HDR and occlusion culling sit next to each other as single bytes and are padded together, so
    // there is no Align between them.
    bytes.Value(UInt8(1)).Value(UInt8(1)).Align();
    // Stereo convergence, separation and mirror mode. The mirror byte ends the data without
    // padding.
    bytes.Value(10.0F).Value(0.022F).Value(UInt8(0));
    return bytes;
}

// The reading counterpart of SetDistinctValues, used after both byte orders. Occlusion culling was
// not set there; it is checked because its byte follows HDR directly and would expose a shift.
void ExpectDistinctValues(Camera& camera)
{
    EXPECT_EQ(2u, camera.GetClearFlags());
    EXPECT_EQ(ColorRGBA(0.1F, 0.2F, 0.3F, 0.4F), camera.GetBackgroundColor());
    EXPECT_EQ(Rectf(0.125F, 0.25F, 0.5F, 0.75F), camera.GetNormalizedViewportRect());
    EXPECT_EQ(0.5F, camera.GetNear());
    EXPECT_EQ(250.0F, camera.GetFar());
    EXPECT_EQ(45.0F, camera.GetFov());
    EXPECT_TRUE(camera.GetOrthographic());
    EXPECT_EQ(7.0F, camera.GetOrthographicSize());
    EXPECT_EQ(-2.0F, camera.GetDepth());
    EXPECT_EQ(0x00F0F00Fu, camera.GetCullingMask());
    EXPECT_EQ(3, camera.GetRenderingPath());
    EXPECT_EQ(1, camera.GetTargetDisplay());
    EXPECT_TRUE(camera.GetHDR());
    EXPECT_TRUE(camera.GetOcclusionCulling());
}

TEST(CameraTest, DefaultsAreTheDocumentedOnes)
{
    LooseCamera loose;
    const Camera& camera = *loose.camera;
    EXPECT_EQ(1u, camera.GetClearFlags());
    EXPECT_EQ(ColorRGBA(49.0F / 255.0F, 77.0F / 255.0F, 121.0F / 255.0F, 5.0F / 255.0F), camera.GetBackgroundColor());
    // Pins the quotient 49 / 255 as a decimal too, so the stored number is checked and not just
    // the same division done twice.
    EXPECT_FLOAT_EQ(0.19215687F, camera.GetBackgroundColor().r);
    EXPECT_FLOAT_EQ(0.019607844F, camera.GetBackgroundColor().a);
    EXPECT_EQ(Rectf(0.0F, 0.0F, 1.0F, 1.0F), camera.GetNormalizedViewportRect());
    EXPECT_EQ(0.3F, camera.GetNear());
    EXPECT_EQ(1000.0F, camera.GetFar());
    EXPECT_EQ(60.0F, camera.GetFov());
    EXPECT_EQ(5.0F, camera.GetOrthographicSize());
    EXPECT_EQ(0xFFFFFFFFu, camera.GetCullingMask());
    // No path of its own: with no player settings to ask, CalculateRenderingPath turns this into
    // 1, as the deferred test shows.
    EXPECT_EQ(-1, camera.GetRenderingPath());
    EXPECT_EQ(3, camera.GetTargetEye());
    EXPECT_EQ(10.0F, camera.GetStereoConvergence());
    EXPECT_EQ(0.022F, camera.GetStereoSeparation());
}

TEST(CameraTest, BinaryFormIsTheVersion2LayoutInEitherByteOrder)
{
    LooseCamera written;
    SetDistinctValues(*written.camera);
    const std::vector<UInt8> bytes = WriteObjectBytes(*written.camera);
    // Compared with bytes made without the camera's own code, since a mistake shared by writing
    // and reading would pass a plain round trip. The expected bytes are little-endian, so this
    // holds on a little-endian host.
    EXPECT_EQ(DistinctValueBytes(false).Bytes(), bytes);

    LooseCamera native;
    // The count read must equal the size, which shows that no field was left over or missed even
    // if the values happen to match.
    EXPECT_EQ(bytes.size(), ReadObjectBytes(*native.camera, bytes));
    ExpectDistinctValues(*native.camera);

    LooseCamera swapped;
    const std::vector<UInt8> bigEndian = DistinctValueBytes(true).Bytes();
    EXPECT_EQ(bigEndian.size(), ReadObjectBytes(*swapped.camera, bigEndian, kSwapEndianess, true));
    ExpectDistinctValues(*swapped.camera);
}

TEST(CameraTest, TypeTreeNamesFieldsWithTheirFlags)
{
    LooseCamera loose;
    TypeTree tree;
    BuildObjectTypeTree(*loose.camera, tree);
    // Indentation shows nesting, and the order is the stored order. Names are part of the format,
    // spaces and odd capitals included: the converting read finds fields by them, so a renamed
    // field needs its former name still accepted, as "is ortho graphic" is in the test below.
    EXPECT_EQ("Base Camera v2 0x8000\n"
              " m_GameObject PPtr<GameObject> 0x10041\n"
              "  m_FileID int 0x10041\n"
              "  m_PathID SInt64 0x10041\n"
              " m_Enabled UInt8 0x4101\n"
              " m_ClearFlags unsigned int 0x800\n"
              " m_BackGroundColor ColorRGBA 0x200800\n"
              "  r float 0x200800\n"
              "  g float 0x200800\n"
              "  b float 0x200800\n"
              "  a float 0x200800\n"
              " m_NormalizedViewPortRect Rectf v2\n"
              "  x float\n"
              "  y float\n"
              "  width float\n"
              "  height float\n"
              " near clip plane float\n"
              " far clip plane float\n"
              " field of view float 0x800\n"
              " orthographic bool 0x4000\n"
              " orthographic size float\n"
              " m_Depth float\n"
              " m_CullingMask BitField v2\n"
              "  m_Bits unsigned int 0x400001\n"
              " m_RenderingPath int\n"
              " m_TargetTexture PPtr<RenderTexture>\n"
              "  m_FileID int 0x1\n"
              "  m_PathID SInt64 0x1\n"
              " m_TargetDisplay int\n"
              " m_TargetEye int\n"
              " m_HDR bool\n"
              " m_OcclusionCulling bool 0x4000\n"
              " m_StereoConvergence float\n"
              " m_StereoSeparation float\n"
              " m_StereoMirrorMode bool\n",
              DescribeTypeTree(tree));
}

// Data of earlier versions: a version-1 mask and the field's former name.
struct Version1BitField
{
    UInt32 bits;
    // The same type name as the current mask, with no version stated. The converting read can
    // therefore tell it from the camera's version 2 field and upgrade it.
    static const char* GetTypeString() { return "BitField"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(bits, "m_Bits");
    }
};

// Stands for older camera data with just two fields. One Transfer serves both to build the type
// tree and to write the bytes, so the description and the data cannot disagree.
struct FormerCameraLayout
{
    Version1BitField mask;
    bool orthographic = true;
    // Has to name the camera's own type, because the tree built from this struct is what the
    // converting read matches against a real camera.
    static const char* GetTypeString() { return "Camera"; }
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(mask, "m_CullingMask");
        // The former name of the field now stored as "orthographic". The value is true while the
        // camera's default is false, so the check fails if the old name is not recognised.
        transfer.Transfer(orthographic, "is ortho graphic");
        transfer.Align();
    }
};

TEST(CameraTest, ConvertingReadUpgradesFormerMasksAndNames)
{
    struct Case
    {
        UInt32 stored;
        UInt32 read;
    };
    // A version 1 mask with bit 0x20 set gains all of the upper 16 bits: 0x21 becomes 0xFFFF0021.
    // Without that bit the mask is kept as stored, as 0x1 shows.
    const Case cases[] = {{0x20u, 0xFFFF0020u}, {0x1u, 0x1u}, {0x21u, 0xFFFF0021u}};
    for (const Case& c : cases)
    {
        FormerCameraLayout layout;
        layout.mask.bits = c.stored;
        TypeTree tree;
        BuildValueTree(layout, tree);
        const std::vector<UInt8> bytes =
            WriteBytes(0, [&](BinaryWriteTransfer& transfer) { layout.Transfer(transfer); });
        LooseCamera loose;
        // Reads by the tree of the old layout instead of the camera's own, so fields are matched
        // by name and type and not by position.
        ReadObjectConverted(*loose.camera, tree, bytes);
        EXPECT_EQ(c.read, loose.camera->GetCullingMask()) << c.stored;
        EXPECT_TRUE(loose.camera->GetOrthographic());
        // Fields the data lacks keep their values.
        EXPECT_EQ(60.0F, loose.camera->GetFov());
    }
}

TEST(CameraTest, ReleasingTheTargetTextureFallsBackToTheScreen)
{
    TestScreen screen(640, 480);
    TestCameras cameras;
    RenderTexture* target =
        static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemBaseObject, kCreateObjectDefault));
    Camera& camera = cameras.Add("Mirror", 0.0F, target);
    // A camera with a target texture is listed apart from the on-screen ones; the count drops to 0
    // once the release takes the target away.
    EXPECT_EQ(1u, GetRenderManager().GetOffscreenCameras().size());

    LogCapture log;
    // Announced before the call that logs it, so that the capture takes the message as expected.
    log.ExpectError("Releasing render texture that is set as Camera.targetTexture!");
    GetRenderManager().OnRenderTextureReleased(nullptr, target);
    EXPECT_EQ(nullptr, camera.GetTargetTexture());
    EXPECT_EQ(0u, GetRenderManager().GetOffscreenCameras().size());
    // With no target left, the rectangle is sized by the 640 by 480 screen again.
    EXPECT_EQ(640.0F, camera.GetScreenViewportRect().width);

    // A persistent target stays the target; only its surfaces are forgotten.
    target->SetIsPersistent(true);
    camera.SetTargetTexture(target);
    GetRenderManager().OnRenderTextureReleased(nullptr, target);
    EXPECT_EQ(target, camera.GetTargetTexture());
    // The camera keeps the texture but not the surfaces it had looked up from it, which no longer
    // exist after the release.
    EXPECT_EQ(nullptr, camera.GetTargetColorSurface(0));
    target->SetIsPersistent(false);
    // Detached before the texture is destroyed, because the camera lives until TestCameras goes
    // out of scope and would otherwise still refer to it.
    camera.SetTargetTexture(nullptr);
    DestroySingleObject(target);
}
} // namespace CameraTests
