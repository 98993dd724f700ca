#pragma once
// Test support for 3D physics: a physics manager in its manager-table slot for the test's life,
// game objects with box colliders, and a restart of the physics kit (for start-up tests and a kit
// made to fail). The test program starts the object model (ObjectModelTestEnvironment, or the
// bridge's environment for the script face), whose class callbacks start and stop the kit.
//   class MyTest : public PhysicsTest {};
//   TEST_F(MyTest, X)
//   {
//       BoxCollider* box = NewBox("tile", Vector3f(0, 0, 5));
//       ...                                   // every game object made here is destroyed after the test
//   }

#include "Platform/PhysX/PxExtensions.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/GameObject/Transform/Transform.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <gtest/gtest.h>

#include <vector>

// Stops the kit and starts it again, optionally with one of its creations made to fail; the next
// restart (or the destructor) brings it back whole.
class PhysicsRestart
{
public:
    explicit PhysicsRestart(physx::PxCreationFailure failure = physx::PxCreationFailure::kNone)
    {
        PhysicsManager::CleanupPhysics();
        physx::PxSetCreationFailureForTesting(failure);
        PhysicsManager::InitializePhysics();
        physx::PxSetCreationFailureForTesting(physx::PxCreationFailure::kNone);
    }
    ~PhysicsRestart()
    {
        PhysicsManager::CleanupPhysics();
        PhysicsManager::InitializePhysics();
    }
    PhysicsRestart(const PhysicsRestart&) = delete;
    PhysicsRestart& operator=(const PhysicsRestart&) = delete;
};

class PhysicsTest : public ::testing::Test
{
protected:
    void SetUp() override { InstallManager(); }

    void TearDown() override
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyTestHierarchy(*it);
        m_GameObjects.clear();
        RemoveManager();
    }

    // A fresh manager with its defaults in slot 9 (the previous one destroyed).
    PhysicsManager& InstallManager()
    {
        RemoveManager();
        m_Manager = static_cast<PhysicsManager*>(
            Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->InitializeDefaults();
        SetManagerInTable(PhysicsManager::kManagerTableSlot, m_Manager);
        m_Manager->PostLoad(kPostLoadCreatedFromCode);
        return *m_Manager;
    }

    void RemoveManager()
    {
        if (m_Manager == nullptr)
            return;
        SetManagerInTable(PhysicsManager::kManagerTableSlot, nullptr);
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
    }

    // An active game object at the position (a root), with a box collider of the size.
    BoxCollider* NewBox(const char* name, const Vector3f& position, const Vector3f& size = Vector3f(1, 1, 1),
                        UInt32 layer = 0, bool active = true)
    {
        Orvex::GameObject* gameObject = NewTestGameObject(name, true, false);
        m_GameObjects.push_back(gameObject);
        gameObject->SetLayer(layer);
        gameObject->QueryTransform()->SetLocalPosition(position);
        BoxCollider* box =
            static_cast<BoxCollider*>(Object::Produce(ClassID(BoxCollider), 0, kMemBaseObject, kCreateObjectDefault));
        box->InitializeDefaults();
        box->SetSize(size);
        gameObject->AddComponentInternal(*box);
        if (active)
            gameObject->Activate();
        return box;
    }

    static Transform& TransformOf(Collider& collider) { return *collider.GetGameObject().QueryTransform(); }

    static PhysicsManager& Manager() { return GetPhysicsManager(); }

    // Static actors in the main scene.
    static physx::PxU32 StaticActorCount()
    {
        physx::PxScene* scene = GetPxScene();
        return scene != nullptr ? scene->getNbActors(physx::kPxActorRigidStatic) : 0;
    }

    PhysicsManager* m_Manager = nullptr;
    std::vector<Orvex::GameObject*> m_GameObjects;
};
