#pragma once
// Test support for 2D physics: the module's manager published, fresh 2D settings in slot 16, the
// body, joint and effector bases registered under their class IDs (the player registers none) and
// a test collider that builds a box or an edge fixture from its transform. Everything made through
// the fixture is destroyed after the test, and the world is made anew, so tests run in any order.
//   class MyTest : public Physics2DTest {};
//   TEST_F(MyTest, X)
//   {
//       Rigidbody2D& body = NewBody("crate", Vector3f(0, 5, 0));
//       TestCollider2D& box = AddCollider(body.GetGameObject(), TestCollider2D::kBox, Vector2f(1, 1));
//       Step(50);
//   }

#include "Runtime/Objects/BaseClasses/ClassRegistry.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>

#include <vector>

// A collider of one box (size, centred on the transform) or one edge along the transform's X axis
// (size.x long). Test classes take IDs the engine list leaves free below the derivation matrix's
// bound, so that derivation from Collider2D holds for them.
class TestCollider2D : public Collider2D
{
    ORVEX_DECLARE_OBJECT_CLASS_WITH_ID(TestCollider2D, Collider2D, 310)

public:
    enum Shape
    {
        kBox,
        kEdge
    };

    explicit TestCollider2D(MemoryLabel label) : Collider2D(label) {}
    static Object* Create(MemoryLabel label, ObjectCreationMode) { return ORVEX_NEW(TestCollider2D, label)(label); }

    Shape shape = kBox;
    Vector2f size{1, 1};
    float density = 1.0F;
    // Boxes side by side along the transform's X axis, each size wide, spacing apart (centre to
    // centre), centred on the transform as a row.
    int boxCount = 1;
    float spacing = 2.0F;
    int createCount = 0;

protected:
    void CreateFixtures(int) override
    {
        ++createCount;
        Matrix4x4f pose;
        b2Body* body = nullptr;
        ComputeBodyPose(pose, body, nullptr);
        if (body == nullptr)
            return;
        const float hx = size.x * 0.5F;
        const float hy = size.y * 0.5F;
        b2PolygonShape box;
        b2EdgeShape edge;
        b2FixtureDef definition;
        definition.density = density;
        if (shape == kBox)
        {
            // The box's centre, turn and axis lengths from the pose (small boxes stay unwelded).
            const Vector3f axisX = pose.MultiplyVector3(Vector3f(1, 0, 0));
            const Vector3f axisY = pose.MultiplyVector3(Vector3f(0, 1, 0));
            const float scaleX = std::sqrt(axisX.x * axisX.x + axisX.y * axisX.y);
            const float scaleY = std::sqrt(axisY.x * axisY.x + axisY.y * axisY.y);
            for (int i = 0; i < boxCount; ++i)
            {
                const float offset = (float(i) - float(boxCount - 1) * 0.5F) * spacing;
                const Vector3f centre = pose.MultiplyPoint3(Vector3f(offset, 0, 0));
                box.SetAsBox(hx * scaleX, hy * scaleY, b2Vec2(centre.x, centre.y), std::atan2(axisX.y, axisX.x));
                definition.shape = &box;
                AddFixture(*body, definition);
            }
            FinishFixtures(pose, *body);
            return;
        }
        else
        {
            const Vector3f a = pose.MultiplyPoint3(Vector3f(-hx, 0, 0));
            const Vector3f b = pose.MultiplyPoint3(Vector3f(hx, 0, 0));
            edge.SetTwoSided(b2Vec2(a.x, a.y), b2Vec2(b.x, b.y));
            definition.shape = &edge;
        }
        AddFixture(*body, definition);
        FinishFixtures(pose, *body);
    }
};

class Physics2DTest : public ::testing::Test
{
protected:
    Physics2DTest()
    {
        ClassRegistry& registry = GetClassRegistry();
        registry.RegisterClassType(Rigidbody2D::kClassID, ClassID(Behaviour), "Rigidbody2D", int(sizeof(Rigidbody2D)),
                                   &Rigidbody2D::Create, false);
        registry.RegisterClassType(Joint2D::kClassID, ClassID(Behaviour), "Joint2D", int(sizeof(Joint2D)),
                                   &Joint2D::Create, false);
        registry.RegisterClassType(Effector2D::kClassID, ClassID(Behaviour), "Effector2D", int(sizeof(Effector2D)),
                                   &Effector2D::Create, false);
        registry.RegisterClassType(TestCollider2D::kClassID, ClassID(Collider2D), "TestCollider2D",
                                   int(sizeof(TestCollider2D)), &TestCollider2D::Create, false);
        registry.BuildDerivationMatrix();
        // A fresh world for every test.
        Physics2DWorld::DestroyWorld();
        Physics2DWorld::CreateWorld(b2Vec2(0.0F, -9.81F));
        Physics2DModuleStart();
        m_Settings = static_cast<Physics2DSettings*>(
            Object::Produce(ClassID(Physics2DSettings), 0, kMemBaseObject, kCreateObjectDefault));
        m_Settings->InitializeDefaults();
        SetManagerInTable(Physics2DSettings::kManagerTableSlot, m_Settings);
        m_Settings->PostLoad(kPostLoadCreatedFromCode);
    }

    ~Physics2DTest() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyTestHierarchy(*it);
        m_GameObjects.clear();
        SetManagerInTable(Physics2DSettings::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Settings);
        Physics2DModuleShutdown();
        Physics2DWorld::DestroyWorld();
        Physics2DWorld::CreateWorld(b2Vec2(0.0F, -9.81F));
        ClassRegistry& registry = GetClassRegistry();
        registry.UnregisterClassType(TestCollider2D::kClassID);
        registry.UnregisterClassType(Effector2D::kClassID);
        registry.UnregisterClassType(Joint2D::kClassID);
        registry.UnregisterClassType(Rigidbody2D::kClassID);
        registry.BuildDerivationMatrix();
    }

    Physics2DManager& Manager() { return *GetPhysics2DManager(); }
    b2World& World() { return *GetPhysics2DWorld(); }
    Physics2DSettings& Settings() { return *m_Settings; }

    Orvex::GameObject& NewObject(const char* name, const Vector3f& position, Transform* parent = nullptr)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name);
        Transform& transform = *gameObject->QueryTransform();
        if (parent != nullptr)
            transform.SetParent(parent, Transform::kLocalValuesStay);
        else
            m_GameObjects.push_back(gameObject);
        transform.SetPosition(position);
        return *gameObject;
    }

    template<typename T>
    T& AddComponent(Orvex::GameObject& gameObject)
    {
        T* component = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        gameObject.AddComponentInternal(*component);
        return *component;
    }

    // A game object with a body component and its Box2D body.
    Rigidbody2D& NewBody(const char* name, const Vector3f& position, b2BodyType type = b2_dynamicBody)
    {
        Rigidbody2D& body = AddComponent<Rigidbody2D>(NewObject(name, position));
        body.CreateBody(type);
        return body;
    }

    TestCollider2D& AddCollider(Orvex::GameObject& gameObject, TestCollider2D::Shape shape, const Vector2f& size)
    {
        TestCollider2D* collider = static_cast<TestCollider2D*>(
            Object::Produce(TestCollider2D::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        collider->shape = shape;
        collider->size = size;
        gameObject.AddComponentInternal(*collider);
        return *collider;
    }

    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            Manager().Simulate();
    }

    // Whether any contact of the world joins the two colliders and touches.
    bool Touching(const Collider2D& a, const Collider2D& b)
    {
        for (b2Contact* contact = World().GetContactList(); contact != nullptr; contact = contact->GetNext())
        {
            const uintptr_t ua = contact->GetFixtureA()->GetUserData().pointer;
            const uintptr_t ub = contact->GetFixtureB()->GetUserData().pointer;
            const bool pair =
                (ua == uintptr_t(&a) && ub == uintptr_t(&b)) || (ua == uintptr_t(&b) && ub == uintptr_t(&a));
            if (pair && contact->IsTouching() && contact->IsEnabled())
                return true;
        }
        return false;
    }

private:
    Physics2DSettings* m_Settings = nullptr;
    std::vector<Orvex::GameObject*> m_GameObjects;
};
