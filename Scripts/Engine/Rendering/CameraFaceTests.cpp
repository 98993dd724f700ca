#include "Scripts/Engine/Rendering/Rendering.h"

#include "Platform/Kestro/Exception.h"
#include "Runtime/Core/Modules/IPhysics2D.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Mono/Testing/MonoTestSupport.h"
#include "Runtime/Physics/Testing/PhysicsTestSupport.h"
#include "Runtime/Rendering/Testing/RenderingTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace CameraFaceTests
{
// Runs during static initialisation, before gtest starts the tests.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::GeometryUtility;
using ScriptPlane = OrvexEngine::Plane;
using ScriptCamera = OrvexEngine::Camera;
using ScriptVector3 = OrvexEngine::Vector3;

// The class and message of what the call raised; "" when it raised nothing.
std::string Raised(const std::function<void()>& call)
{
    Kestro::Exception* raised = Kestro::CatchExceptions(call);
    if (raised == nullptr)
        return "";
    // The tests compare this whole string, because null references come with three different
    // messages: an empty one for a wrapper without its engine object, "(null)" for a null array,
    // and the full sentence for a null camera.
    return std::string(ScriptingClassGetName(raised->GetClass())) + ": " + raised->GetMessageUTF8();
}

class CameraFace : public PhysicsTest
{
protected:
    // Tests compare these pointers directly, which relies on a camera giving the same wrapper
    // every time.
    ScriptCamera* Script(Camera& camera) { return static_cast<ScriptCamera*>(GetScriptingWrapper(&camera)); }

    MonoTest::ScopedMonoManager m_Mono{"OrvexEngine.dll"};
    // The width and height are chosen to differ, so swapping them shows: the aspect is 200 / 100 =
    // 2.
    TestScreen m_Screen{200, 100};
    TestCameras m_Cameras;
};
} // namespace CameraFaceTests
using CameraFaceTests::CameraFace;

TEST_F(CameraFace, AllCamerasFillTheArrayAndNullTheRestOrRefuseAShortOne)
{
    using namespace CameraFaceTests;
    m_Cameras.Add("back", -1.0F);
    m_Cameras.Add("front", 1.0F);
    ASSERT_EQ(2, ScriptCamera::get_allCamerasCount());

    // The array is first filled with live wrappers, so the nulls expected in entries 2 to 4 must
    // have been written by the call.
    Kestro::ArrayRef<ScriptCamera*> five = Kestro::ArrayRef<ScriptCamera*>::New(5);
    for (std::int32_t i = 0; i < 5; ++i)
        five.SetAt(i, Script(m_Cameras.Add(("stale " + std::to_string(i)).c_str())));
    // The stale cameras joined the lists: drop them again.
    for (std::int32_t i = 0; i < 5; ++i)
        static_cast<Camera*>(ScriptingObjectGetCachedPtr(five.GetAt(i)))->SetEnabled(false);
    // The result is the number of cameras, 2, not the array's length of 5.
    EXPECT_EQ(2, ScriptCamera::GetAllCameras(five));
    EXPECT_EQ("back", CameraName(*static_cast<Camera*>(ScriptingObjectGetCachedPtr(five.GetAt(0)))));
    EXPECT_EQ("front", CameraName(*static_cast<Camera*>(ScriptingObjectGetCachedPtr(five.GetAt(1)))));
    for (std::int32_t i = 2; i < 5; ++i)
        EXPECT_EQ(nullptr, five.GetAt(i)) << i;

    // An exact fit is enough; no spare entry is needed.
    Kestro::ArrayRef<ScriptCamera*> exact = Kestro::ArrayRef<ScriptCamera*>::New(2);
    EXPECT_EQ(2, ScriptCamera::GetAllCameras(exact));
    EXPECT_NE(nullptr, exact.GetAt(1));
    EXPECT_EQ(2, ScriptCamera::get_allCameras().Length());

    Kestro::ArrayRef<ScriptCamera*> shortArray = Kestro::ArrayRef<ScriptCamera*>::New(1);
    EXPECT_EQ("ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. "
              "Use Camera.allCamerasCount to get the needed size.",
              Raised([&] { ScriptCamera::GetAllCameras(shortArray); }));
    // The size is checked before anything is written, so the refused array isn't left partly
    // filled.
    EXPECT_EQ(nullptr, shortArray.GetAt(0));
    EXPECT_EQ("NullReferenceException: (null)", Raised([&] { ScriptCamera::GetAllCameras(nullptr); }));
}

TEST_F(CameraFace, TheMainCameraIsTheFirstEnabledOneTaggedMainCamera)
{
    using namespace CameraFaceTests;
    Camera& untagged = m_Cameras.Add("untagged");
    // An enabled camera exists, but without the tag it doesn't count.
    EXPECT_EQ(nullptr, ScriptCamera::get_main());
    Camera& first = m_Cameras.Add("first");
    Camera& second = m_Cameras.Add("second");
    // Both get the tag number that get_main looks for, so there are two candidates.
    first.GetGameObject().SetTag(5);
    second.GetGameObject().SetTag(5);
    ScriptCamera* main = ScriptCamera::get_main();
    ASSERT_NE(nullptr, main);
    EXPECT_EQ(main, ScriptCamera::get_main());
    EXPECT_NE(Script(untagged), main);

    // Which of the two comes first is left open: the test takes whichever was found, disables it
    // and expects the other.
    Camera& found = *static_cast<Camera*>(ScriptingObjectGetCachedPtr(main));
    found.SetEnabled(false);
    EXPECT_EQ(Script(&found == &first ? second : first), ScriptCamera::get_main());
    first.SetEnabled(false);
    second.SetEnabled(false);
    // The untagged camera is still enabled, and there is no falling back to it.
    EXPECT_EQ(nullptr, ScriptCamera::get_main());
}

TEST_F(CameraFace, PropertiesAndPointConversionsReadTheCamera)
{
    using namespace CameraFaceTests;
    Camera& camera = m_Cameras.Add("eye");
    ScriptCamera* script = Script(camera);
    EXPECT_FLOAT_EQ(0.3F, script->get_nearClipPlane());
    EXPECT_FLOAT_EQ(1000.0F, script->get_farClipPlane());
    // -1 has all 32 bits set, so both masks start with every layer included.
    EXPECT_EQ(-1, script->get_cullingMask());
    EXPECT_EQ(-1, script->get_eventMask());
    EXPECT_EQ(OrvexEngine::CameraClearFlags::Skybox, script->get_clearFlags());
    EXPECT_EQ(nullptr, script->get_targetTexture());
    script->set_depth(-3.0F);
    EXPECT_EQ(-3.0F, camera.GetDepth());
    EXPECT_EQ(100, script->get_pixelHeight());
    EXPECT_FLOAT_EQ(2.0F, script->get_aspect());
    const OrvexEngine::Rect rect = script->get_pixelRect();
    EXPECT_EQ(200.0F, rect.m_Width);

    // The corners of the screen map to 0 and 1, while z passes through unchanged, here as 7.
    const ScriptVector3 lowerLeft = script->ScreenToViewportPoint(ScriptVector3{0, 0, 7});
    const ScriptVector3 upperRight = script->ScreenToViewportPoint(ScriptVector3{200, 100, 7});
    EXPECT_EQ((ScriptVector3{0, 0, 7}), lowerLeft);
    EXPECT_EQ((ScriptVector3{1, 1, 7}), upperRight);

    // z takes no part in the ray.
    const OrvexEngine::Ray flat = script->ScreenPointToRay(ScriptVector3{50, 20, 0});
    const OrvexEngine::Ray deep = script->ScreenPointToRay(ScriptVector3{50, 20, 50});
    EXPECT_EQ(flat.m_Origin, deep.m_Origin);
    EXPECT_EQ(flat.m_Direction, deep.m_Direction);
    // An untouched camera looks along positive z.
    EXPECT_LT(0.0F, flat.m_Direction.z);

    // The matrices are the camera's own.
    const OrvexEngine::Matrix4x4 projection = script->get_projectionMatrix();
    // A comparison byte for byte, so the script matrix must have the same element order as the
    // engine's, not just equal values somewhere.
    EXPECT_EQ(0, std::memcmp(&projection, &camera.GetProjectionMatrix(), sizeof(projection)));

    // A point straight ahead lands in the middle of the screen, at 200 / 2 and 100 / 2, and its z
    // is the distance from the camera, 10. The tolerance allows for rounding in the matrix steps.
    const ScriptVector3 screen = script->WorldToScreenPoint(ScriptVector3{0, 0, 10});
    EXPECT_NEAR(100.0F, screen.x, 1e-3F);
    EXPECT_NEAR(50.0F, screen.y, 1e-3F);
    EXPECT_NEAR(10.0F, screen.z, 1e-3F);
}

TEST_F(CameraFace, ACameraWithoutItsEngineObjectRaisesTheEmptyNullReference)
{
    using namespace CameraFaceTests;
    // Allocated without a constructor call, so the wrapper has no engine camera behind it.
    ScriptCamera* script = static_cast<ScriptCamera*>(Kestro::Object::New(Kestro::ClassOf<ScriptCamera*>()));
    EXPECT_EQ("NullReferenceException: ", Raised([&] { script->get_depth(); }));
    EXPECT_EQ("NullReferenceException: ", Raised([&] { script->ScreenPointToRay(ScriptVector3{}); }));
}

TEST_F(CameraFace, EventRaysHitOnlyTheCamerasLayersAndNeverLayerTwo)
{
    using namespace CameraFaceTests;
    Camera& camera = m_Cameras.Add("eye");
    ScriptCamera* script = Script(camera);
    // The box on layer 2 stands at z 5, right in front of the one on layer 3 at z 10. A ray that
    // didn't leave out layer 2 would stop at the nearer box.
    NewBox("ignored", Vector3f(0, 0, 5), Vector3f(4, 4, 1), 2);
    BoxCollider* far = NewBox("far", Vector3f(0, 0, 10), Vector3f(4, 4, 1), 3);
    const OrvexEngine::Ray ray{ScriptVector3{0, 0, 0}, ScriptVector3{0, 0, 2}};

    // The mask passed in names layer 2 alone, yet the box on layer 3 is hit: the camera's own
    // masks decide, not this argument.
    OrvexEngine::GameObject* hit = script->RaycastTry(ray, 100.0F, 1 << 2);
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(GetScriptingWrapper(&far->GetGameObject()), hit);

    struct Case
    {
        const char* name;
        OrvexEngine::Ray ray;
        float distance;
        std::int32_t eventMask;
    };
    // A distance of 6 gets past the ignored box at 5 but not to the far one at 10. The degenerate
    // direction is too short to give a usable ray. The last mask clears only bit 3, the far box's
    // layer.
    const Case misses[] = {
        {"a zero distance", ray, 0.0F, -1},
        {"a distance too short to reach", ray, 6.0F, -1},
        {"a degenerate direction", OrvexEngine::Ray{ScriptVector3{}, ScriptVector3{0, 0, 1e-6F}}, 100.0F, -1},
        {"an event mask without the layer", ray, 100.0F, ~(1 << 3)},
    };
    for (const Case& miss : misses)
    {
        // Set in every round, so no case depends on the mask left by the one before.
        script->set_eventMask(miss.eventMask);
        EXPECT_EQ(nullptr, script->RaycastTry(miss.ray, miss.distance, -1)) << miss.name;
    }
    // This test publishes no 2D world, and the query then answers null.
    EXPECT_EQ(nullptr, script->RaycastTry2D(ray, 100.0F, -1));
}

namespace CameraFaceTests
{
// A 2D world that records the query it was asked and hits the given object.
struct RecordingPhysics2D final : IPhysics2D
{
    // Returns the number of hits, 1 or 0, and keeps the arguments of the latest query. Every query
    // is counted, misses included, so a test can tell a miss from a query that was never made.
    int Raycast(const Vector3f& origin, const Vector3f& direction, float distance, int layerMask) override
    {
        ++asked;
        seenOrigin = origin;
        seenDirection = direction;
        seenDistance = distance;
        seenMask = layerMask;
        return target != nullptr ? 1 : 0;
    }
    Orvex::GameObject* GetRaycastHitGameObject() override { return target; }

    // Not owned; null makes every query a miss.
    Orvex::GameObject* target = nullptr;
    int asked = 0;
    Vector3f seenOrigin, seenDirection;
    float seenDistance = 0.0F;
    int seenMask = 0;
};
} // namespace CameraFaceTests

TEST_F(CameraFace, The2DRayQueryAsksThePublishedWorldWithTheCamerasLayers)
{
    using namespace CameraFaceTests;
    Camera& camera = m_Cameras.Add("eye");
    ScriptCamera* script = Script(camera);
    // 0x0F AND 0x0D is 1101 in binary, which is 0x0D; taking out bit 2 for layer 2 leaves 1001,
    // the 0x09 expected below.
    script->set_cullingMask(0x0F);
    script->set_eventMask(0x0D);
    const OrvexEngine::Ray ray{ScriptVector3{1, 2, 3}, ScriptVector3{0, 0, 4}};

    RecordingPhysics2D world;
    world.target = &camera.GetGameObject();
    // Publishes a local object, so it has to be withdrawn before the test returns, or the pointer
    // would outlive it.
    SetIPhysics2D(&world);
    EXPECT_EQ(GetScriptingWrapper(&camera.GetGameObject()), script->RaycastTry2D(ray, 50.0F, -1));
    EXPECT_EQ(1, world.asked);
    EXPECT_EQ(Vector3f(1, 2, 3), world.seenOrigin);
    // The direction of length 4 arrives with length 1, while the distance stays 50 and isn't
    // scaled by the ray's length.
    EXPECT_EQ(Vector3f(0, 0, 1), world.seenDirection);
    EXPECT_EQ(50.0F, world.seenDistance);
    // Culling mask AND event mask, without "Ignore Raycast" (layer 2), whatever the caller passed.
    EXPECT_EQ(0x09, world.seenMask);

    // Too short a distance or a degenerate direction never asks the world; a miss gives null.
    EXPECT_EQ(nullptr, script->RaycastTry2D(ray, 0.0F, -1));
    EXPECT_EQ(nullptr, script->RaycastTry2D(OrvexEngine::Ray{ScriptVector3{}, ScriptVector3{0, 1e-6F, 0}}, 50.0F, -1));
    // Still 1: the two calls above returned before reaching the world.
    EXPECT_EQ(1, world.asked);
    world.target = nullptr;
    EXPECT_EQ(nullptr, script->RaycastTry2D(ray, 50.0F, -1));
    EXPECT_EQ(2, world.asked);
    SetIPhysics2D(nullptr);
}

TEST_F(CameraFace, PreCullCallbacksRunInTheOrderAdded)
{
    using namespace CameraFaceTests;
    ScriptCamera* script = Script(m_Cameras.Add("eye"));
    // Firing with no callbacks added must simply do nothing.
    ScriptCamera::FireOnPreCull(script);
    // Static, so the lambdas can use it without capturing anything. It keeps its contents between
    // runs of the test, hence the clear.
    static std::vector<std::string> s_Calls;
    s_Calls.clear();
    ScriptCamera::AddPreCullCallback(ScriptCamera::CameraCallback::New([](ScriptCamera*) { s_Calls.push_back("a"); }));
    ScriptCamera::AddPreCullCallback(ScriptCamera::CameraCallback::New([](ScriptCamera*) { s_Calls.push_back("b"); }));
    ScriptCamera::FireOnPreCull(script);
    // The post-render event has its own callbacks: "a" and "b" must not run a second time.
    ScriptCamera::FireOnPostRender(script);
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), s_Calls);

    // An equal delegate takes "a" out; one added while the callbacks run is called from the next
    // camera on.
    ScriptCamera::RemovePreCullCallback(
        ScriptCamera::CameraCallback::New([](ScriptCamera*) { s_Calls.push_back("never added"); }));
    // The lambda above equals nothing in the list, so removing it changed nothing. Taking "a" out
    // needs the stored delegate itself, which is the first entry.
    ScriptCamera::s_PreCullCallbacks = ScriptCamera::CameraCallback::Remove(
        ScriptCamera::s_PreCullCallbacks, ScriptCamera::s_PreCullCallbacks.GetInvocationAt(0));
    ScriptCamera::AddPreCullCallback(ScriptCamera::CameraCallback::New([](ScriptCamera*) {
        s_Calls.push_back("c");
        ScriptCamera::AddPreCullCallback(
            ScriptCamera::CameraCallback::New([](ScriptCamera*) { s_Calls.push_back("d"); }));
    }));
    s_Calls.clear();
    ScriptCamera::FireOnPreCull(script);
    // "c" added "d" during this firing, but the firing goes through the list as it was at its
    // start.
    EXPECT_EQ((std::vector<std::string>{"b", "c"}), s_Calls);
    s_Calls.clear();
    ScriptCamera::FireOnPreCull(script);
    // "d" runs once. "c" has added another "d" meanwhile, which would first run on a third firing.
    EXPECT_EQ((std::vector<std::string>{"b", "c", "d"}), s_Calls);
    // The list is static and would carry these callbacks into later tests.
    ScriptCamera::s_PreCullCallbacks = nullptr;
}

TEST_F(CameraFace, FrustumPlanesOfTheIdentityAreTheUnitCubesFacesFacingIn)
{
    using namespace CameraFaceTests;
    OrvexEngine::Matrix4x4 identity{};
    identity.m00 = identity.m11 = identity.m22 = identity.m33 = 1.0F;
    // With the identity matrix the visible volume is the cube from -1 to 1 on each axis.
    Kestro::ArrayRef<ScriptPlane> planes = GeometryUtility::CalculateFrustumPlanes(identity);
    ASSERT_EQ(6, planes.Length());
    // The order is fixed: for x, y and z in turn, the plane at -1 and then the plane at 1. Each
    // normal points into the cube, so a point inside has a positive value for normal times point
    // plus distance.
    const ScriptVector3 normals[] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (std::int32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(normals[i], planes.GetAt(i).m_Normal) << i;
        EXPECT_FLOAT_EQ(1.0F, planes.GetAt(i).m_Distance) << i;
    }

    OrvexEngine::Bounds inside{ScriptVector3{0, 0, 0}, ScriptVector3{0.5F, 0.5F, 0.5F}};
    // Against the plane with normal (-1, 0, 0) and distance 1, the centre at x 3 gives -3 + 1 =
    // -2, more than the box's 0.5 can make up, so the box is wholly outside.
    OrvexEngine::Bounds outside{ScriptVector3{3, 0, 0}, ScriptVector3{0.5F, 0.5F, 0.5F}};
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, inside));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, outside));
    // Without planes nothing can rule a box out, so even the outside one passes.
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(Kestro::ArrayRef<ScriptPlane>::New(0), outside));

    // Fewer than six planes would be written past the array's end: refused.
    EXPECT_EQ("ArgumentException: The array must hold at least 6 planes.", Raised([&] {
                  GeometryUtility::Internal_ExtractPlanes(Kestro::ArrayRef<ScriptPlane>::New(5), identity);
              }));
    // 24 floats take the same 96 bytes as six planes of four floats, so only a check of the item
    // type can refuse this array.
    EXPECT_EQ("ArgumentException: The array does not hold planes.", Raised([&] {
                  GeometryUtility::INTERNAL_CALL_TestPlanesAABB(
                      Kestro::ArrayRef<ScriptPlane>(Kestro::ArrayRef<float>::New(24).Get()), inside);
              }));
    EXPECT_EQ("NullReferenceException: (null)", Raised([&] { GeometryUtility::TestPlanesAABB(nullptr, inside); }));
}

TEST_F(CameraFace, TheCamerasFrustumPlanesSeeWhatIsInFrontOfIt)
{
    using namespace CameraFaceTests;
    ScriptCamera* script = Script(m_Cameras.Add("eye"));
    Kestro::ArrayRef<ScriptPlane> planes = GeometryUtility::CalculateFrustumPlanes(script);
    // Ten units ahead lies between the default clip planes at 0.3 and 1000; the mirrored box is
    // behind the near plane.
    OrvexEngine::Bounds ahead{ScriptVector3{0, 0, 10}, ScriptVector3{1, 1, 1}};
    OrvexEngine::Bounds behind{ScriptVector3{0, 0, -10}, ScriptVector3{1, 1, 1}};
    EXPECT_TRUE(GeometryUtility::TestPlanesAABB(planes, ahead));
    EXPECT_FALSE(GeometryUtility::TestPlanesAABB(planes, behind));
    EXPECT_EQ("NullReferenceException: Object reference not set to an instance of an object.",
              Raised([&] { GeometryUtility::CalculateFrustumPlanes(static_cast<ScriptCamera*>(nullptr)); }));
}
