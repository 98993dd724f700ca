#pragma once
// The physics manager, the colliders and the rigid body belong to the physics library, and the 2D settings and
// collider base to the 2D physics library, which the object model's test program does not link. Its tests still load
// the physics manager into its slot and pose components as colliders, so the program registers these stand-ins under
// the classes' IDs and names. Include it in one source of the program only (it defines the classes' registration
// functions).

#include "Runtime/Objects/BaseClasses/GameManager.h"
#include "Runtime/Objects/Behaviour/Behaviour.h"
#include "Runtime/Objects/GameObject/Component.h"

namespace ObjectsTestStandIns
{
class PhysicsManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(PhysicsManager, GlobalGameManager)
    explicit PhysicsManager(MemoryLabel label) : GlobalGameManager(label) {}
};

class Collider : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider, Orvex::Component)
    explicit Collider(MemoryLabel label) : Component(label) {}
};

class BoxCollider : public Collider
{
    ORVEX_DECLARE_OBJECT_CLASS(BoxCollider, Collider)
    explicit BoxCollider(MemoryLabel label) : Collider(label) {}
};

class Rigidbody : public Orvex::Component
{
    ORVEX_DECLARE_OBJECT_CLASS(Rigidbody, Orvex::Component)
    explicit Rigidbody(MemoryLabel label) : Component(label) {}
};

class Physics2DSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(Physics2DSettings, GlobalGameManager)
    explicit Physics2DSettings(MemoryLabel label) : GlobalGameManager(label) {}
};

class Collider2D : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Collider2D, Behaviour)
    explicit Collider2D(MemoryLabel label) : Behaviour(label) {}
};
} // namespace ObjectsTestStandIns

ORVEX_IMPLEMENT_CLASS(PhysicsManager, ObjectsTestStandIns::PhysicsManager, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Collider, ObjectsTestStandIns::Collider, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(BoxCollider, ObjectsTestStandIns::BoxCollider, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Rigidbody, ObjectsTestStandIns::Rigidbody, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_CLASS(Physics2DSettings, ObjectsTestStandIns::Physics2DSettings, nullptr, nullptr, nullptr)
ORVEX_IMPLEMENT_ABSTRACT_CLASS(Collider2D, ObjectsTestStandIns::Collider2D, nullptr, nullptr, nullptr)
