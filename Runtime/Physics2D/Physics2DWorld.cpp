/*
 * Keeps one static manager object with a Box2D world inside it; the world can be torn down and
 * rebuilt while the manager, its listeners and its filter stay. Initialize and Shutdown handle the
 * manager and the player-loop stages, CreateWorld and DestroyWorld only the inner world. Since
 * ResetIfEmpty swaps the world, a world or ground body pointer must be fetched again rather than
 * kept across it.
 */
#include "Runtime/Physics2D/Physics2DWorld.h"

#include "Runtime/Core/Kernel/Memory/Memory.h"
#include "Runtime/Core/Modules/IPhysics2D.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PlayerLoopCallbacks.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/box2d.h>

namespace Physics2DWorldDetail
{
Physics2DWorld* s_World = nullptr;

// The stages reach the manager published now, so that module start-up and the settings class may
// come in either order.
void FixedSimulate()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->Simulate();
}

void AfterFixedSteps()
{
    if (IPhysics2D* physics = GetIPhysics2D())
        physics->Interpolate();
}
} // namespace Physics2DWorldDetail

void JointDestructionListener2D::SayGoodbye(b2Joint* joint)
{
    // Box2D calls this for joints that go with a body, not for an explicit DestroyJoint. Joints
    // without user data, such as the constraint joints of Rigidbody2D, are passed over.
    if (Joint2D* component = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
        component->ForgetJoint();
}

Physics2DWorld* Physics2DWorld::Get()
{
    return Physics2DWorldDetail::s_World;
}

b2World* GetPhysics2DWorld()
{
    Physics2DWorld* world = Physics2DWorld::Get();
    return world != nullptr ? world->GetWorld() : nullptr;
}

b2Body* GetPhysics2DGroundBody()
{
    Physics2DWorld* world = Physics2DWorld::Get();
    return world != nullptr ? world->GetGroundBody() : nullptr;
}

void Physics2DWorld::Initialize()
{
    using namespace Physics2DWorldDetail;
    if (s_World != nullptr)
        return;
    s_World = ORVEX_NEW(Physics2DWorld, kMemPhysics)();
    // CreateWorld finds the manager through Get(), so s_World has to be set first.
    CreateWorld(b2Vec2(0.0F, -9.81F));
    PlayerLoopCallbacks& stages = GetPlayerLoopCallbacks();
    stages.physics2DAfterFixedSteps = &AfterFixedSteps;
    stages.physics2DFixedSimulate = &FixedSimulate;
}

void Physics2DWorld::Shutdown()
{
    using namespace Physics2DWorldDetail;
    if (s_World == nullptr)
        return;
    PlayerLoopCallbacks& stages = GetPlayerLoopCallbacks();
    stages.physics2DAfterFixedSteps = nullptr;
    stages.physics2DFixedSimulate = nullptr;
    DestroyWorld();
    ORVEX_DELETE(s_World, kMemPhysics);
    s_World = nullptr;
}

void Physics2DWorld::CreateWorld(const b2Vec2& gravity)
{
    Physics2DWorld* self = Get();
    if (self == nullptr || self->m_World != nullptr)
        return;
    self->m_World = new b2World(gravity);
    self->m_World->SetContactListener(&self->m_Listener);
    self->m_World->SetContactFilter(&self->m_Filter);
    self->m_World->SetDestructionListener(&self->m_Destruction);
    b2BodyDef ground;
    self->m_GroundBody = self->m_World->CreateBody(&ground);
}

void Physics2DWorld::DestroyWorld()
{
    Physics2DWorld* self = Get();
    if (self == nullptr || self->m_World == nullptr)
        return;
    // Deleting a b2World does not call the destruction listener. Destroying the ground body first
    // lets joints attached to it tell their components.
    self->m_World->DestroyBody(self->m_GroundBody);
    delete self->m_World;
    self->m_Listener.Clear();
    self->m_World = nullptr;
    self->m_GroundBody = nullptr;
}

void Physics2DWorld::ResetIfEmpty()
{
    Physics2DWorld* self = Get();
    if (self == nullptr || self->m_World == nullptr)
        return;
    b2World& world = *self->m_World;
    // The ground body itself counts as one. Fixtures or joints on it also keep the world alive.
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || self->m_GroundBody->GetFixtureList() != nullptr ||
        self->m_GroundBody->GetJointList() != nullptr)
        return;
    Vector2f gravity(0.0F, -9.81F);
    if (Physics2DSettings* settings = GetPhysics2DSettingsIfExists())
        gravity = settings->GetGravity();
    DestroyWorld();
    CreateWorld(b2Vec2(gravity.x, gravity.y));
}
