/*
 * Runs the raycasters against real 3D and 2D physics. The base fixture puts a physics manager in
 * the manager table and creates the raycaster's script; the 2D fixture adds a collider class and a
 * new 2D world on top of it. Each test builds its own scene, casts by calling Raycast directly and
 * checks the list of hits. Teardown undoes the shared registrations, so that later tests do not
 * meet them.
 */
#include "Scripts/UI/EventSystems/Raycasters.h"

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptingAPI.h"
#include "Runtime/Mono/Testing/BridgeTestEnvironment.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Testing/Physics2DTestSupport.h"
#include "Scripts/Engine/Physics/Physics.h"
#include "Scripts/UI/Testing/UITestScripts.h"
#include "Scripts/UI/Testing/UITestSupport.h"

#include <gtest/gtest.h>

namespace RaycastersTests
{
// Initialised before main runs, so the environment is registered before the first test starts.
const ::testing::Environment* const s_Environment = BridgeTestEnvironment::AddOnce();

using OrvexEngine::Camera;
using OrvexEngine::GameObject;
using OrvexEngine::Vector2;
using OrvexEngine::Vector3;
using OrvexEngine::EventSystems::EventSystem;
using OrvexEngine::EventSystems::Physics2DRaycaster;
using OrvexEngine::EventSystems::PhysicsRaycaster;
using OrvexEngine::EventSystems::PointerEventInfo;
using OrvexEngine::EventSystems::RaycasterRegistry;
using OrvexEngine::EventSystems::UIRaycastHit;

// The 3D physics in the manager table, for colliders the raycaster finds.
class Raycasters : public UIFrameTest
{
protected:
    void SetUp() override
    {
        UIFrameTest::SetUp();
        m_Physics = static_cast<PhysicsManager*>(
            Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Physics->InitializeDefaults();
        SetManagerInTable(PhysicsManager::kManagerTableSlot, m_Physics);
        m_Physics->PostLoad(kPostLoadCreatedFromCode);
        m_Physics->SetTransformMessagesEnabled(true);
        // With its script known, adding the raycaster brings the camera it requires.
        m_Script = CreateMonoScriptForClass(Kestro::ClassOf<PhysicsRaycaster*>());
    }

    void TearDown() override
    {
        // The base teardown runs while the physics manager still exists. The table slot is then
        // cleared before the manager is destroyed, so the table never points at a destroyed
        // object.
        UIFrameTest::TearDown();
        DestroySingleObject(m_Script);
        SetManagerInTable(PhysicsManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Physics);
    }

    // A unit box at the point.
    GameObject* Box(const char* name, Vector3 position)
    {
        GameObject* box = Make(name);
        box->get_transform()->set_position(position);
        Add<OrvexEngine::BoxCollider>(box);
        return box;
    }

    PhysicsManager* m_Physics = nullptr;
    MonoScript* m_Script = nullptr;
};

// Follows one raycaster through enabling, a repeated Register, disabling, a repeated Unregister
// and enabling again; the count never leaves 0 or 1.
TEST_F(Raycasters, EnabledRaycastersAreListedOnce)
{
    // Adding the component enables it, which registers it without an explicit call.
    auto* raycaster = Add<UITestScripts::ListedRaycaster>(Make("raycaster"));
    EXPECT_EQ(1, RaycasterRegistry::All().Count());
    RaycasterRegistry::Register(raycaster);
    EXPECT_EQ(1, RaycasterRegistry::All().Count());
    raycaster->set_enabled(false);
    EXPECT_EQ(0, RaycasterRegistry::All().Count());
    RaycasterRegistry::Unregister(raycaster);
    EXPECT_EQ(0, RaycasterRegistry::All().Count());
    raycaster->set_enabled(true);
    EXPECT_EQ(raycaster, RaycasterRegistry::All().GetAt(0));
}

TEST_F(Raycasters, PhysicsHitsComeNearestFirstAfterTheHitsAlreadyListed)
{
    // The boxes are made in the order far, near, middle, so neither creation order nor its reverse
    // would pass for nearest first. The fourth box is 40 units to the side, off the ray.
    GameObject* far = Box("far", Vector3{0, 0, 30});
    GameObject* near = Box("near", Vector3{0, 0, 10});
    GameObject* middle = Box("middle", Vector3{0, 0, 20});
    Box("aside", Vector3{40, 0, 20});
    auto* raycaster = Add<PhysicsRaycaster>(Make("raycaster"));
    // The camera came with it.
    Camera* camera = raycaster->get_eventCamera();
    ASSERT_TRUE(OrvexEngine::Object::op_Implicit(camera));
    EXPECT_EQ(camera->get_gameObject(), raycaster->get_gameObject());
    // Both the culling mask and the event mask have every bit set, so their AND is -1 as well.
    EXPECT_EQ(-1, raycaster->get_effectiveLayerMask());
    // A negative fraction tells truncation from flooring: -1.5 truncates to -1 but would floor to
    // -2.
    UITestSupport::s_CameraDepths[camera->GetInstanceID()] = -1.5F;
    EXPECT_EQ(-1, raycaster->get_cameraDepth());

    PointerEventInfo* pointer = PointerEventInfo::New(Add<EventSystem>(Make("events")));
    pointer->set_position(Vector2{0.2F, 0.1F});
    Kestro::ListRef<UIRaycastHit> hits = Kestro::ListRef<UIRaycastHit>::New();
    // Two blank entries stand for hits of an earlier raycaster. They must stay in front, so the
    // new hits take slots and indices 2, 3 and 4.
    hits.Add(UIRaycastHit{});
    hits.Add(UIRaycastHit{});
    raycaster->Raycast(pointer, hits);
    ASSERT_EQ(5, hits.Count());
    const GameObject* expected[] = {near, middle, far};
    for (int i = 0; i < 3; ++i)
    {
        const UIRaycastHit hit = hits.GetAt(2 + i);
        EXPECT_EQ(expected[i], hit.m_HitObject) << i;
        EXPECT_EQ(static_cast<float>(2 + i), hit.m_Index);
        EXPECT_EQ(raycaster, hit.m_Raycaster);
        // The unit boxes have their front faces at z 9.5, 19.5 and 29.5, and the ray starts at z
        // -500, which gives 509.5, 519.5 and 529.5. The normal of a front face points back along
        // the ray, hence z -1.
        EXPECT_NEAR(509.5F + 10.0F * static_cast<float>(i), hit.m_Distance, 1e-3F);
        EXPECT_NEAR(-1.0F, hit.m_WorldNormal.z, 1e-5F);
        EXPECT_EQ(0.2F, hit.m_ScreenPosition.x);
    }
}

TEST_F(Raycasters, WithoutItsOwnCameraTheMainCameraServesAndWithoutAnyNothingIsHit)
{
    Box("box", Vector3{0, 0, 10});
    auto* raycaster = Add<PhysicsRaycaster>(Make("raycaster"));
    // The call in the argument makes the raycaster store its camera first, so what follows checks
    // that a stored but destroyed camera is dropped.
    OrvexEngine::Object::DestroyImmediate(raycaster->get_eventCamera());
    PointerEventInfo* pointer = PointerEventInfo::New(Add<EventSystem>(Make("events")));
    Kestro::ListRef<UIRaycastHit> hits = Kestro::ListRef<UIRaycastHit>::New();

    EXPECT_EQ(nullptr, raycaster->get_eventCamera());
    EXPECT_EQ(-1, raycaster->get_effectiveLayerMask());
    EXPECT_EQ(PhysicsRaycaster::kNoEventCameraDepth, raycaster->get_cameraDepth());
    raycaster->Raycast(pointer, hits);
    EXPECT_EQ(0, hits.Count());

    // The main camera appears only after a failed lookup; the raycaster finds it because a miss is
    // not remembered.
    UITestSupport::s_MainCamera = Add<Camera>(Make("main camera"));
    EXPECT_EQ(UITestSupport::s_MainCamera, raycaster->get_eventCamera());
    raycaster->Raycast(pointer, hits);
    // The first cast added nothing, so this single hit comes from the second.
    EXPECT_EQ(1, hits.Count());
}
// A 2D world with the test's 2D collider class, for the 2D raycaster.
class Raycasters2D : public Raycasters
{
protected:
    void SetUp() override
    {
        Raycasters::SetUp();
        ClassRegistry& registry = GetClassRegistry();
        // The collider class must be registered before Sprite can produce one, and the derivation
        // matrix rebuilt so that the class counts as a Collider2D.
        registry.RegisterClassType(TestCollider2D::kClassID, ClassID(Collider2D), "TestCollider2D",
                                   int(sizeof(TestCollider2D)), &TestCollider2D::Create, false);
        registry.BuildDerivationMatrix();
        // Initialize runs only when no world exists yet. The world is replaced in either case, so
        // no bodies are left over from an earlier test.
        if (Physics2DWorld::Get() == nullptr)
            Physics2DWorld::Initialize();
        Physics2DWorld::DestroyWorld();
        Physics2DWorld::CreateWorld(b2Vec2(0.0F, -9.81F));
        m_Script2D = CreateMonoScriptForClass(Kestro::ClassOf<Physics2DRaycaster*>());
    }

    void TearDown() override
    {
        // The base teardown comes first and the collider class is unregistered last, followed by
        // another rebuild of the derivation matrix. The new world leaves later tests an empty one.
        Raycasters::TearDown();
        DestroySingleObject(m_Script2D);
        Physics2DWorld::DestroyWorld();
        Physics2DWorld::CreateWorld(b2Vec2(0.0F, -9.81F));
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(TestCollider2D::kClassID);
        registry.BuildDerivationMatrix();
    }

    // A sprite-sized 2D box collider on a new game object at the point.
    GameObject* Sprite(const char* name, Vector3 position)
    {
        GameObject* sprite = Make(name);
        sprite->get_transform()->set_position(position);
        // The collider is a native class, so it is attached to the native object behind the script
        // object and not through Add.
        auto* native = static_cast<Orvex::GameObject*>(ScriptingObjectGetCachedPtr(sprite));
        auto* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // Size 2 reaches one unit to each side of the centre, so the pointer at (0.2, 0.1) falls
        // inside the sprite at the origin and misses the one at x 40.
        collider->size = Vector2f(2, 2);
        native->AddComponentInternal(*collider);
        return sprite;
    }

    MonoScript* m_Script2D = nullptr;
};

TEST_F(Raycasters2D, TheTwoDimensionalRaycasterFindsTheSpriteUnderTheClick)
{
    GameObject* sprite = Sprite("sprite", Vector3{0, 0, 10});
    Sprite("aside", Vector3{40, 0, 10});
    auto* raycaster = Add<Physics2DRaycaster>(Make("raycaster"));
    ASSERT_TRUE(OrvexEngine::Object::op_Implicit(raycaster->get_eventCamera()));
    PointerEventInfo* pointer = PointerEventInfo::New(Add<EventSystem>(Make("events")));
    pointer->set_position(Vector2{0.2F, 0.1F});
    Kestro::ListRef<UIRaycastHit> hits = Kestro::ListRef<UIRaycastHit>::New();
    raycaster->Raycast(pointer, hits);
    ASSERT_EQ(1, hits.Count());
    const UIRaycastHit hit = hits.GetAt(0);
    EXPECT_EQ(sprite, hit.m_HitObject);
    EXPECT_EQ(raycaster, hit.m_Raycaster);
    EXPECT_EQ(0.2F, hit.m_ScreenPosition.x);
    // The tolerance is half the collider's width: it accepts a hit point anywhere across the
    // sprite.
    EXPECT_NEAR(0.0F, hit.m_WorldPosition.x, 1.0F);
}
} // namespace RaycastersTests
