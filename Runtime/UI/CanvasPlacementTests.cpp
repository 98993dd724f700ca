/*
 * Tests how a canvas lays out its rect transform in overlay, camera and world-space mode, and the
 * utility functions that compare, measure, hit-test and snap points. The canvas tests first create
 * a Screen, which fixes the size at 640 x 960, and then their RootCanvas helpers. Locals are
 * destroyed in reverse order, so canvases and cameras go while the screen manager still exists.
 * Most expected values are worked out from that screen size and the canvas's scale factor.
 */
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/RectTransform.h"
#include "Runtime/Objects/Testing/ObjectModelTestEnvironment.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerInterface/ScreenManager.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransformUtility.h"

#include <gtest/gtest.h>

#include <cmath>

namespace CanvasPlacementTests
{
const ::testing::Environment* const s_Environment = ObjectModelTestEnvironment::AddOnce();

class FixedScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 960; }
};

// A 640 x 960 screen for the screen manager and the cameras while it lives.
struct Screen
{
    // Being a member, it is set up before the constructor body and torn down after the destructor
    // body, so it outlives the screen manager on both sides.
    TestScreen rendering{640, 960};
    Screen()
    {
        // The factory has to be in place before InitializeScreenManager, which otherwise would not
        // come up with the fixed size.
        SetScreenManagerFactory([]() -> ScreenManager* { return ORVEX_NEW(FixedScreen, kMemManager)(); });
        InitializeScreenManager();
    }
    ~Screen()
    {
        // The manager goes first; resetting the factory afterwards keeps FixedScreen out of later
        // tests.
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }
};

// A root canvas on a game object with a rect transform, destroyed with the helper.
struct RootCanvas
{
    Orvex::GameObject* gameObject = nullptr;
    UI::Canvas* canvas = nullptr;
    // The same object as rect, seen through its base type, so a change made through either pointer
    // shows in both.
    Transform* transform = nullptr;
    UI::RectTransform* rect = nullptr;

    // Builds the object piece by piece: the rect transform is attached before the canvas that
    // drives it, and the render mode is set before the canvas joins the game object.
    explicit RootCanvas(int mode, Transform* parent = nullptr)
    {
        gameObject = NewTestGameObject("Canvas", false, false);
        rect = static_cast<UI::RectTransform*>(
            Object::Produce(ClassID(RectTransform), 0, kMemBaseObject, kCreateObjectDefault));
        rect->InitializeDefaults();
        gameObject->AddComponentInternal(*rect);
        transform = rect;
        canvas = static_cast<UI::Canvas*>(Object::Produce(ClassID(Canvas), 0, kMemBaseObject, kCreateObjectDefault));
        canvas->InitializeDefaults();
        canvas->SetRenderMode(mode);
        gameObject->AddComponentInternal(*canvas);
        if (parent != nullptr)
            transform->SetParent(parent, Transform::kLinksOnly);
    }
    ~RootCanvas()
    {
        // A canvas under a parent is left alone, because destroying the parent's hierarchy takes
        // it along; destroying it here too would do so twice.
        if (transform->GetParent() == nullptr)
            DestroyTestHierarchy(gameObject);
    }
};

void ExpectVector(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}
} // namespace CanvasPlacementTests

using namespace CanvasPlacementTests;

TEST(CanvasPlacement, AnOverlayCoversTheScreenAtItsScaleFactor)
{
    Screen screen;
    RootCanvas overlay(UI::Canvas::kScreenSpaceOverlay);
    // A quarter turn about z and a stretched anchor are put in on purpose: the checks below expect
    // the overlay layout to have overwritten both, without an explicit DriveRectTransform call.
    overlay.transform->SetLocalRotation(Quaternionf(0.0F, 0.0F, 0.7071068F, 0.7071068F));
    overlay.rect->SetAnchorMax(Vector2f(1.0F, 1.0F));
    overlay.canvas->SetScaleFactor(2.0F);

    EXPECT_EQ(Vector2f(0.0F, 0.0F), overlay.rect->GetAnchorMin());
    EXPECT_EQ(Vector2f(0.0F, 0.0F), overlay.rect->GetAnchorMax());
    EXPECT_EQ(Vector2f(0.5F, 0.5F), overlay.rect->GetPivot());
    // The size is in canvas units: 640 / 2 by 960 / 2 at scale factor 2.
    EXPECT_EQ(Vector2f(320.0F, 480.0F), overlay.rect->GetSizeDelta());
    EXPECT_EQ(Vector3f(2.0F, 2.0F, 1.0F), overlay.transform->GetLocalScale());
    // The position is in screen pixels, the centre of 640 x 960. It equals the size above only
    // because the scale factor happens to be 2.
    EXPECT_EQ(Vector2f(320.0F, 480.0F), overlay.rect->GetAnchoredPosition());
    EXPECT_EQ(Quaternionf::identity, overlay.transform->GetRotation());

    // The overlay projection maps the canvas's rectangle to the clip square.
    const Matrix4x4f projection = overlay.canvas->GetOverlayMatrix();
    // The corners are half the canvas size, 320 / 2 and 480 / 2, measured from the centred pivot;
    // they must land on the corners of the clip square.
    ExpectVector(Vector3f(-1.0F, -1.0F, 0.0F), projection.MultiplyPoint3(Vector3f(-160.0F, -240.0F, 0.0F)), 1e-5F);
    ExpectVector(Vector3f(1.0F, 1.0F, 0.0F), projection.MultiplyPoint3(Vector3f(160.0F, 240.0F, 0.0F)), 1e-5F);

    // A world-space canvas keeps its own layout.
    RootCanvas world(UI::Canvas::kWorldSpace);
    world.rect->SetSizeDelta(Vector2f(7.0F, 9.0F));
    // Even a forced layout with camera placement must leave the size and the unit scale of a
    // world-space canvas untouched.
    world.canvas->DriveRectTransform(true);
    EXPECT_EQ(Vector2f(7.0F, 9.0F), world.rect->GetSizeDelta());
    EXPECT_EQ(Vector3f(1.0F, 1.0F, 1.0F), world.transform->GetLocalScale());
}

TEST(CanvasPlacement, ACameraCanvasFillsTheViewAtItsPlaneDistance)
{
    Screen screen;
    TestCameras cameras;
    Camera& camera = cameras.Add("Camera");
    camera.SetFov(60.0F);
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(1.0F, 2.0F, 3.0F));

    RootCanvas canvas(UI::Canvas::kScreenSpaceCamera);
    canvas.canvas->SetWorldCamera(PPtr<Camera>(&camera));
    canvas.canvas->SetPlaneDistance(100.0F);
    canvas.canvas->DriveRectTransform(true);
    // World units per pixel: at distance 100 a 60 degree view is 2 * 100 * tan(30°) = 115.47 high,
    // and 115.47 / 960 gives about 0.1203. The literal on the next line guards the formula itself.
    const float expected = float(2.0 * 100.0 * std::tan(M_PI / 6.0) / 960.0);
    EXPECT_NEAR(0.1203F, expected, 1e-4F);
    ExpectVector(Vector3f(expected, expected, expected), canvas.transform->GetLocalScale(), 1e-6F);
    EXPECT_EQ(Vector2f(640.0F, 960.0F), canvas.rect->GetSizeDelta());
    // The unrotated camera looks along +z, so z is 3 + 100.
    ExpectVector(Vector3f(1.0F, 2.0F, 103.0F), canvas.transform->GetPosition(), 1e-4F);

    // Without camera placement the canvas stays where it is; the placement stage moves it.
    camera.GetGameObject().QueryTransform()->SetPosition(Vector3f(0.0F, 0.0F, 0.0F));
    canvas.canvas->DriveRectTransform(false);
    ExpectVector(Vector3f(1.0F, 2.0F, 103.0F), canvas.transform->GetPosition(), 1e-4F);
    canvas.canvas->UpdateCameraPlacement();
    ExpectVector(Vector3f(0.0F, 0.0F, 100.0F), canvas.transform->GetPosition(), 1e-4F);

    // A camera of zero pixel height leaves the scale at the scale factor.
    camera.SetNormalizedViewportRect(Rectf(0.0F, 0.0F, 1.0F, 0.0F));
    // With no pixel height there is no units-per-pixel ratio to divide out, so the scale factor is
    // used unchanged on the three axes.
    canvas.canvas->SetScaleFactor(1.5F);
    canvas.canvas->DriveRectTransform(true);
    EXPECT_EQ(Vector3f(1.5F, 1.5F, 1.5F), canvas.transform->GetLocalScale());
}

// The camera is a child of the canvas it draws. Placing the canvas in front of the camera would
// carry the camera along, and each update would push both further away, so the position must stay
// exactly as set.
TEST(CanvasPlacement, ACanvasAboveItsOwnCameraIsNeverMoved)
{
    Screen screen;
    RootCanvas canvas(UI::Canvas::kScreenSpaceCamera);
    canvas.transform->SetPosition(Vector3f(5.0F, 0.0F, 0.0F));
    Orvex::GameObject* holder = NewTestGameObject("Camera", true, false);
    holder->QueryTransform()->SetParent(canvas.transform, Transform::kLinksOnly);
    Camera* camera = static_cast<Camera*>(Object::Produce(ClassID(Camera), 0, kMemBaseObject, kCreateObjectDefault));
    camera->InitializeDefaults();
    holder->AddComponentInternal(*camera);
    canvas.canvas->SetWorldCamera(PPtr<Camera>(camera));

    canvas.canvas->DriveRectTransform(true);
    canvas.canvas->UpdateCameraPlacement();
    EXPECT_EQ(Vector3f(5.0F, 0.0F, 0.0F), canvas.transform->GetPosition());
}

TEST(RectTransformUtility, ComparesVectorsWithinARelativeTolerance)
{
    struct Case
    {
        Vector2f a, b;
        bool equal;
    };
    // The cases bracket the tolerance. Around 1000 a difference of 0.0005 passes and 0.002 fails;
    // around zero 0.00007 passes and 0.0001 fails, so the allowance grows with the values but does
    // not shrink to nothing. One component out of tolerance is enough to make the vectors differ.
    const Case cases[] = {
        {Vector2f(1000.0F, 0.0F), Vector2f(1000.0005F, 0.0F), true},
        {Vector2f(0.0F, 0.0F), Vector2f(0.0F, 0.0001F), false},
        {Vector2f(0.0F, 0.0F), Vector2f(0.00007F, -0.00007F), true},
        {Vector2f(1000.0F, 5.0F), Vector2f(1000.002F, 5.0F), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, CompareApproximately(c.a, c.b)) << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y;

    const Vector3f square[4] = {Vector3f(0, 0, 0), Vector3f(0, 10, 0), Vector3f(10, 10, 0), Vector3f(10, 0, 0)};
    // A point inside the quad has distance zero; the next one lies 3 to the right of the edge at x
    // = 10.
    EXPECT_EQ(0.0F, DistanceToQuad(square, Vector3f(5, 5, 0)));
    EXPECT_EQ(3.0F, DistanceToQuad(square, Vector3f(13, 5, 0)));
    // Both ends coincide, so the segment has no direction; the result is the distance to that
    // point, 5 for a 3-4-5 triangle.
    EXPECT_EQ(5.0F, DistancePointToSegment(Vector3f(3, 4, 0), Vector3f(0, 0, 0), Vector3f(0, 0, 0)));
}

TEST(RectTransformUtility, TestsScreenPointsAndSnapsToPixels)
{
    Screen screen;
    RootCanvas overlay(UI::Canvas::kScreenSpaceOverlay);
    overlay.canvas->DriveRectTransform(true);
    // The canvas rectangle from (0, 0): move the canvas so its rect starts at the origin.
    overlay.rect->SetPivot(Vector2f(0.0F, 0.0F));
    // These values replace the driven layout, so no further DriveRectTransform may follow; the
    // rectangle now spans 0 to 100 and 0 to 50.
    overlay.rect->SetAnchoredPosition(Vector2f(0.0F, 0.0F));
    overlay.rect->SetSizeDelta(Vector2f(100.0F, 50.0F));

    // Without a camera a point on the edge is inside.
    for (Vector2f edge : {Vector2f(100.0F, 25.0F), Vector2f(0.0F, 20.0F), Vector2f(50.0F, 50.0F), Vector2f(0.0F, 0.0F)})
        EXPECT_TRUE(UI::RectangleContainsScreenPoint(edge, overlay.rect, nullptr)) << edge.x << "," << edge.y;
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(Vector2f(100.5F, 20.0F), overlay.rect, nullptr));
    // A null rect transform contains nothing.
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(Vector2f(1.0F, 1.0F), nullptr, nullptr));

    // Snapping goes to the nearest whole pixel, not down: 10.4 becomes 10 and 3.6 becomes 4.
    const Vector2f snapped = UI::PixelAdjustPoint(Vector2f(10.4F, 3.6F), overlay.transform, overlay.canvas);
    EXPECT_NEAR(10.0F, snapped.x, 1e-5F);
    EXPECT_NEAR(4.0F, snapped.y, 1e-5F);
    EXPECT_EQ(Vector2f(10.4F, 3.6F), UI::PixelAdjustPoint(Vector2f(10.4F, 3.6F), overlay.transform, nullptr));

    const Rectf none = UI::PixelAdjustRect(nullptr, overlay.canvas);
    EXPECT_EQ(0.0F, none.width);
    EXPECT_EQ(0.0F, none.height);

    RootCanvas world(UI::Canvas::kWorldSpace);
    // Snapping applies to screen-space canvases; in world space the point comes back unchanged.
    EXPECT_EQ(Vector2f(10.4F, 3.6F), UI::PixelAdjustPoint(Vector2f(10.4F, 3.6F), world.transform, world.canvas));
}
