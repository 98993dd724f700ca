#pragma once
// CollisionListener2D: what Box2D tells the engine about contacts during a step. Here it hands
// each contact to the effector rules (ContactFilter2D.h); the contact messages built from them are
// reported after the step (ReportContacts).

#include <box2d/b2_world_callbacks.h>

class Collider2D;

class CollisionListener2D final : public b2ContactListener
{
public:
    // A collider's contact state: 5 pending exit (exit messages will be sent), 0 dropped.
    enum ColliderMark
    {
        kMarkDropped = 0,
        kMarkPendingExit = 5,
    };

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // The contacts of a collider whose fixtures go away.
    void MarkCollider(Collider2D& collider, ColliderMark mark);
    // Sends the contact messages gathered during the step; none are gathered yet.
    void ReportContacts();

    int GetBeginCount() const { return m_BeginCount; }
    int GetEndCount() const { return m_EndCount; }

private:
    int m_BeginCount = 0;
    int m_EndCount = 0;
};
