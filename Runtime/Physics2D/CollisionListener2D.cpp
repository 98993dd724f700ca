#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Physics2D/ContactFilter2D.h"

#include <box2d/box2d.h>

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    ++m_BeginCount;
    EffectorBegin(*contact);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    ++m_EndCount;
    EffectorEnd(*contact);
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    EffectorPreSolve(*contact);
}

void CollisionListener2D::MarkCollider(Collider2D&, ColliderMark)
{
    // Contact messages are not gathered yet, so there is no record of the collider to mark.
}

void CollisionListener2D::ReportContacts() {}
