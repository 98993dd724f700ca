#pragma once
// Physics2DWorld: the one Box2D world of the process with its ground body, contact listener and
// contact filter. It is made when the 2D settings class is initialised (gravity (0, -9.81) until
// settings are loaded) and destroyed when that class is cleaned up. Initialising it also fills
// the two 2D stages of the player loop, which step and interpolate through the published
// IPhysics2D (nothing happens while no module is published).
//
//   if (b2World* world = GetPhysics2DWorld()) world->GetBodyCount();
//
// Main thread only.

#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"

class b2World;
class b2Body;
struct b2Vec2;

// Tells joint components when Box2D destroys their joints together with a body.
class JointDestructionListener2D final : public b2DestructionListener
{
public:
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}
};

class Physics2DWorld
{
public:
    static void Initialize();
    static void Shutdown();
    // After an unload: a world left with only its ground body (no fixture, no joint) is replaced by
    // a fresh one with the settings' gravity, so nothing of the previous scene lingers in it.
    static void ResetIfEmpty();

    static void CreateWorld(const b2Vec2& gravity);
    static void DestroyWorld();

    static Physics2DWorld* Get();

    b2World* GetWorld() const { return m_World; }
    b2Body* GetGroundBody() const { return m_GroundBody; }
    CollisionListener2D& GetListener() { return m_Listener; }
    ContactFilter2D& GetFilter() { return m_Filter; }

private:
    b2World* m_World = nullptr;
    b2Body* m_GroundBody = nullptr;
    CollisionListener2D m_Listener;
    ContactFilter2D m_Filter;
    JointDestructionListener2D m_Destruction;
};

// Null while no world exists.
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
