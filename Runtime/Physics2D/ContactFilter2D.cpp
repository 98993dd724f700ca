/*
 * Answers Box2D's question whether two fixtures may touch, and passes the begin, pre-solve and end
 * of a contact to the effectors of the colliders on either side. An effector's rule looks one way
 * only, from its own collider to the other, so the filter asks it in both directions and needs
 * both to agree. The begin step adds a record to the list of an effector that tracks contacts, and
 * the end step finds it again by the contact's address.
 */
#include "Runtime/Physics2D/ContactFilter2D.h"

#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"

#include <box2d/box2d.h>

namespace ContactFilter2DDetail
{
// The collider is stored as an integer in the fixture's user data. A fixture without one gives
// null, which callers have to check.
Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

int LayerOf(const Collider2D& collider)
{
    const Orvex::GameObject* gameObject = collider.GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

// True only when the effector is in use, present and set to use its mask. With any of these
// missing, the layer matrix keeps the decision.
bool MasksByEffector(const Collider2D& collider)
{
    const Effector2D* effector = collider.GetAttachedEffector();
    return collider.GetUsedByEffector() && effector != nullptr && effector->GetUseColliderMask();
}

// Describes the contact from one side. That side must have a collider, which callers check first;
// the other side may lack one, and its body is then taken from the fixture.
EffectorContact2D MakeRecord(b2Contact& contact, bool thisIsA)
{
    b2Fixture* self = thisIsA ? contact.GetFixtureA() : contact.GetFixtureB();
    b2Fixture* other = thisIsA ? contact.GetFixtureB() : contact.GetFixtureA();
    Collider2D* selfCollider = ColliderOf(self);
    Collider2D* otherCollider = ColliderOf(other);
    EffectorContact2D record;
    record.body = selfCollider->GetFirstFixtureBody();
    record.collider = selfCollider;
    record.fixture = self;
    record.childIndex = thisIsA ? contact.GetChildIndexA() : contact.GetChildIndexB();
    record.otherBody = otherCollider != nullptr ? otherCollider->GetFirstFixtureBody() : other->GetBody();
    record.otherCollider = otherCollider;
    record.otherFixture = other;
    record.otherChildIndex = thisIsA ? contact.GetChildIndexB() : contact.GetChildIndexA();
    record.contact = &contact;
    record.isFixtureA = thisIsA;
    return record;
}
} // namespace ContactFilter2DDetail

bool EffectorRule(const Collider2D& self, const Collider2D& other)
{
    using namespace ContactFilter2DDetail;
    if (!self.GetUsedByEffector())
        return true;
    const Effector2D* effector = self.GetAttachedEffector();
    // A collider marked as used by an effector but without one attached refuses everything.
    if (effector == nullptr || effector->RefusesContacts())
        return false;
    const int layer = LayerOf(other);
    // Each layer is one bit of the mask: a mask of 16 (1 << 4) accepts layer 4 only.
    if ((effector->GetColliderMask() & (1U << layer)) == 0)
        return false;
    const b2Body* otherBody = other.GetFirstFixtureBody();
    return otherBody != nullptr && otherBody->GetType() != b2_staticBody;
}

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    using namespace ContactFilter2DDetail;
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* a = ColliderOf(fixtureA);
    Collider2D* b = ColliderOf(fixtureB);
    if (a == nullptr || b == nullptr || !a->GetEnabled() || !b->GetEnabled())
        return false;
    // One masking collider is enough to set the matrix aside for the pair. Both directions are
    // then asked, and a collider not used by an effector simply agrees.
    if (!MasksByEffector(*a) && !MasksByEffector(*b))
    {
        if (Physics2DSettings* settings = GetPhysics2DSettingsIfExists();
            settings != nullptr && settings->GetIgnoreLayerCollision(LayerOf(*a), LayerOf(*b)))
            return false;
    }
    else if (!EffectorRule(*a, *b) || !EffectorRule(*b, *a))
        return false;
    // Without a manager there are no ignored pairs, so the contact is allowed.
    const Physics2DManager* manager = GetPhysics2DManager();
    return manager == nullptr || !manager->IsIgnoredPair(a, b);
}

void EffectorBegin(b2Contact& contact)
{
    using namespace ContactFilter2DDetail;
    for (int direction = 0; direction < 2; ++direction)
    {
        const bool thisIsA = direction == 0;
        Collider2D* self = ColliderOf(thisIsA ? contact.GetFixtureA() : contact.GetFixtureB());
        if (self == nullptr || !self->GetUsedByEffector() || self->GetAttachedEffector() == nullptr)
            continue;
        Effector2D& effector = *self->GetAttachedEffector();
        EffectorContact2D record = MakeRecord(contact, thisIsA);
        // A disabled effector still gets its record, so its list is right if it is enabled while
        // the contact lasts; only the callback waits for it to be enabled. The list takes a copy
        // first, so changes the callback makes to the record do not reach it.
        if (effector.TracksContacts())
            effector.GetContacts().push_back(record);
        if (effector.GetEnabled())
            effector.OnContactBegin(record);
    }
}

void EffectorPreSolve(b2Contact& contact)
{
    using namespace ContactFilter2DDetail;
    for (int direction = 0; direction < 2; ++direction)
    {
        const bool thisIsA = direction == 0;
        Collider2D* self = ColliderOf(thisIsA ? contact.GetFixtureA() : contact.GetFixtureB());
        if (self == nullptr || !self->GetUsedByEffector() || self->GetAttachedEffector() == nullptr ||
            !self->GetAttachedEffector()->GetEnabled())
            continue;
        EffectorContact2D record = MakeRecord(contact, thisIsA);
        self->GetAttachedEffector()->OnContactPreSolve(record);
    }
}

void EffectorEnd(b2Contact& contact)
{
    using namespace ContactFilter2DDetail;
    for (b2Fixture* fixture : {contact.GetFixtureA(), contact.GetFixtureB()})
    {
        Collider2D* collider = ColliderOf(fixture);
        // Unlike the begin step, this does not ask whether the effector is in use or tracking,
        // because either may have changed since the record was added.
        if (collider == nullptr || collider->GetAttachedEffector() == nullptr)
            continue;
        dynamic_array<EffectorContact2D>& contacts = collider->GetAttachedEffector()->GetContacts();
        for (auto it = contacts.begin(); it != contacts.end(); ++it)
        {
            if (it->contact == &contact)
            {
                // Erasing invalidates the iterator, so the search ends at once. If both colliders
                // share an effector it holds two records of this contact, and each pass of the
                // outer loop removes one.
                contacts.erase(it);
                break;
            }
        }
    }
}
