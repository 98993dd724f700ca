/*
 * Turns Box2D's contact callbacks into the enter, stay and exit messages that game objects
 * receive. Each pair of colliders shares one record, however many of their fixtures touch, and the
 * callbacks move that record through its states while PreSolve fills in the geometry.
 * ReportContacts then copies what is due into a message list, advances or erases the records, and
 * only afterwards sends the messages. Colliders that lose their fixtures and rigidbodies that go
 * away are marked or cleared in both the records and the list, because message handlers can cause
 * either while sending is under way.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Objects/BaseClasses/ClassTypeRecord.h"
#include "Runtime/Objects/GameObject/GameObject.h"
#include "Runtime/Objects/Messages/EngineMessages.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactFilter2D.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DWorld.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <box2d/box2d.h>

#include <utility>

namespace CollisionListener2DDetail
{
// The contact's flag word: a member Box2D keeps protected, reached through a member pointer taken
// in a derived class.
struct ContactFlagsAccess : b2Contact
{
    // The member is declared in b2Contact, so the pointer has the base class's type and works on
    // any contact; no ContactFlagsAccess object is ever made.
    static uint32 b2Contact::*Flags() { return &ContactFlagsAccess::m_flags; }
};

Collider2D* ColliderOf(b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer);
}

bool Usable(const Collider2D* collider)
{
    return collider != nullptr && collider->GetEnabled() && collider->GetGameObjectPtr() != nullptr &&
           collider->GetGameObject().IsActiveInHierarchy();
}

// The Box2D body whose motion a collider follows: its rigidbody's, else the ground body.
const b2Body* MotionBody(const Rigidbody2D* rigidbody)
{
    if (rigidbody != nullptr && rigidbody->GetBody() != nullptr)
        return rigidbody->GetBody();
    return GetPhysics2DGroundBody();
}

b2Vec2 PointVelocity(const b2Body* body, const b2Vec2& point)
{
    if (body == nullptr)
        return b2Vec2(0.0F, 0.0F);
    const b2Vec2 v = body->GetLinearVelocity();
    const float w = body->GetAngularVelocity();
    const b2Vec2 r = point - body->GetWorldCenter();
    // This is v + w × r in the plane. With v = (1, 0), w = 2 and r = (0, 3) the result is (1 − 6,
    // 0) = (−5, 0).
    return b2Vec2(v.x - w * r.y, v.y + w * r.x);
}

// A rigidbody without a Box2D body counts as awake.
bool Awake(const Rigidbody2D* rigidbody)
{
    return rigidbody != nullptr && (rigidbody->GetBody() == nullptr || rigidbody->GetBody()->IsAwake());
}

bool SameGameObject(const Rigidbody2D* rigidbody, const Collider2D* collider)
{
    return rigidbody != nullptr && collider != nullptr && rigidbody->GetGameObjectPtr() == collider->GetGameObjectPtr();
}
} // namespace CollisionListener2DDetail

Collision2DView ViewCollision2D(const ContactRecord2D& record)
{
    Collision2DView view;
    // SendMessages sets flipped for receivers on A's side. The view's rigidbody and collider are
    // then B's, the party that was hit, and otherCollider is the receiver's own. The stored normal
    // and velocity run from A's point of view to B, so they change sign with the side.
    const bool flipped = record.flipped != 0;
    view.rigidbody = flipped ? record.rigidbodyB : record.rigidbodyA;
    view.collider = flipped ? record.colliderB : record.colliderA;
    view.otherCollider = flipped ? record.colliderA : record.colliderB;
    view.normal = flipped ? -record.normal : record.normal;
    view.relativeVelocity = flipped ? -record.relativeVelocity : record.relativeVelocity;
    // The view holds two points, so the count is clamped to 0 to 2.
    view.pointCount = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    view.points[0] = record.points[0];
    view.points[1] = record.points[1];
    view.enabled = record.enabled != 0;
    return view;
}

bool IsContactKeptDisabled(const b2Contact& contact)
{
    return (contact.*CollisionListener2DDetail::ContactFlagsAccess::Flags() & kContactKeptDisabledFlag) != 0;
}

void SetContactKeptDisabled(b2Contact& contact, bool keep)
{
    uint32& flags = contact.*CollisionListener2DDetail::ContactFlagsAccess::Flags();
    // Clearing the flag does not enable the contact again; EndContact does that itself.
    flags = keep ? (flags | kContactKeptDisabledFlag) : (flags & ~kContactKeptDisabledFlag);
    if (keep)
        contact.SetEnabled(false);
}

UInt32 CollisionListener2D::HashPair(SInt32 a, SInt32 b)
{
    const UInt32 first = UInt32(a);
    const UInt32 second = UInt32(b);
    UInt32 h = first * 4097U + 0x7ED55D16U;
    // Both uses of h on the right read the value from before the assignment, and all arithmetic
    // wraps at 32 bits. The result depends on the order of the ids, which is why MakeKey sorts
    // them first.
    h = h ^ second ^ 0xC761C23CU ^ (h >> 19);
    h = (h * 33U + 0xE9F8CC1DU) ^ (h * 16896U + 0xACCF6200U);
    return h;
}

CollisionListener2D::CollisionListener2D() : m_Messages(kMemDynamicArray)
{
    // The map reserves these two keys to mark free and erased slots, so neither may ever be
    // inserted as a real pair. The deleted key has to be set before anything is erased.
    m_Contacts.set_empty_key(Key{nullptr, nullptr, 0, 0});
    Collider2D* deleted = reinterpret_cast<Collider2D*>(intptr_t(-1));
    m_Contacts.set_deleted_key(Key{deleted, deleted, -1, -1});
}

CollisionListener2D::Key CollisionListener2D::MakeKey(Collider2D* a, Collider2D* b)
{
    SInt32 idA = a != nullptr ? a->GetInstanceID() : 0;
    SInt32 idB = b != nullptr ? b->GetInstanceID() : 0;
    // Sorting by instance ID gives a pair one key whichever way round it is asked for: ids 40 and
    // 12 are always stored as 12, 40. A null collider counts as 0.
    if (idB < idA)
    {
        std::swap(a, b);
        std::swap(idA, idB);
    }
    return Key{a, b, idA, idB};
}

CollisionListener2D::Key CollisionListener2D::KeyOf(b2Contact& contact)
{
    using namespace CollisionListener2DDetail;
    return MakeKey(ColliderOf(contact.GetFixtureA()), ColliderOf(contact.GetFixtureB()));
}

void CollisionListener2D::BeginContact(b2Contact* contact)
{
    using namespace CollisionListener2DDetail;
    ++m_BeginCount;
    EffectorBegin(*contact);
    Collider2D* colliderA = ColliderOf(contact->GetFixtureA());
    Collider2D* colliderB = ColliderOf(contact->GetFixtureB());
    // A fixture without a collider gets no record, which also keeps the reserved empty key from
    // being inserted.
    if (colliderA == nullptr || colliderB == nullptr)
        return;
    const Key key = MakeKey(colliderA, colliderB);
    ContactMap::iterator it = m_Contacts.find(key);
    bool revive = false;
    if (it == m_Contacts.end())
    {
        it = m_Contacts.insert(std::make_pair(key, ContactRecord2D{})).first;
    }
    else
    {
        ContactRecord2D& existing = it->second;
        existing.enabled = contact->IsEnabled() ? 1 : 0;
        // Another fixture pair of the same two colliders only raises the count. A collider with
        // two fixtures resting on a box yields one enter and a count of 2, and the exit waits
        // until both have ended.
        if (existing.state == ContactRecord2D::kEnter || existing.state == ContactRecord2D::kStay)
        {
            ++existing.touchingCount;
            return;
        }
        // A pending exit means the fixtures were rebuilt since the pair last touched. Going on as
        // a stay hides the rebuild from receivers, and reported keeps its value so that a later
        // end is still classed correctly.
        revive = existing.state == ContactRecord2D::kPendingExit;
    }
    ContactRecord2D& record = it->second;
    if (!revive)
        record.reported = 0;
    record.enabled = contact->IsEnabled() ? 1 : 0;
    record.touchingCount = 1;
    // The sides follow this contact's fixtures, not the sorted key, whose order may be the
    // reverse.
    record.rigidbodyA = colliderA->GetAttachedRigidbody(0);
    record.rigidbodyB = colliderB->GetAttachedRigidbody(0);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.flipped = 0;
    record.state = revive ? ContactRecord2D::kStay : ContactRecord2D::kEnter;
    record.trigger = (contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor()) ? 1 : 0;
    // Box2D does not call PreSolve for sensors, so trigger records keep no points and zero
    // velocity.
    record.pointCount = 0;
    record.relativeVelocity = Vector2f(0.0F, 0.0F);
}

void CollisionListener2D::PreSolve(b2Contact* contact, const b2Manifold*)
{
    using namespace CollisionListener2DDetail;
    ContactMap::iterator it = m_Contacts.find(KeyOf(*contact));
    // Box2D enables a contact again at each update, so one that is kept disabled must be switched
    // off anew every step. Effectors are not asked about it.
    if (IsContactKeptDisabled(*contact))
        contact->SetEnabled(false);
    else
        EffectorPreSolve(*contact);
    if (it == m_Contacts.end())
        return;
    ContactRecord2D& record = it->second;
    record.enabled = contact->IsEnabled() ? 1 : 0;
    // Exited and dropped records keep their last geometry, so an exit message still describes the
    // final touch.
    if (record.state != ContactRecord2D::kEnter && record.state != ContactRecord2D::kStay &&
        record.state != ContactRecord2D::kPendingExit)
        return;
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    const b2Manifold* manifold = contact->GetManifold();
    // When several fixture pairs belong to one record, the pair handled last overwrites the
    // geometry of the others.
    record.pointCount = manifold->pointCount;
    b2WorldManifold world;
    world.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    record.normal = Vector2f(world.normal.x, world.normal.y);
    // Both slots are copied whatever the count; only the first pointCount entries mean anything.
    for (int i = 0; i < 2; ++i)
    {
        record.points[i] = Vector2f(world.points[i].x, world.points[i].y);
        record.separations[i] = world.separations[i];
    }
    // The velocity is taken at the first point only, as B's minus A's. With A at rest and B
    // falling at (0, −3) it is (0, −3).
    const b2Vec2 point = world.points[0];
    const b2Vec2 velocity =
        PointVelocity(MotionBody(record.rigidbodyB), point) - PointVelocity(MotionBody(record.rigidbodyA), point);
    record.relativeVelocity = Vector2f(velocity.x, velocity.y);
}

void CollisionListener2D::EndContact(b2Contact* contact)
{
    using namespace CollisionListener2DDetail;
    ++m_EndCount;
    EffectorEnd(*contact);
    // Box2D keeps the contact object while the fixtures' bounding boxes overlap, so without this
    // reset a disabled state would carry over to the next touch.
    SetContactKeptDisabled(*contact, false);
    contact->SetEnabled(true);
    ContactMap::iterator it = m_Contacts.find(KeyOf(*contact));
    if (it == m_Contacts.end())
        return;
    ContactRecord2D& record = it->second;
    if (--record.touchingCount > 0)
        return;
    // An exit goes out only if both colliders are still enabled and active. A pending exit is left
    // alone so that a rebuilt fixture can revive it. A pair that begins and ends before any report
    // has reported at 0 and becomes kEnterAndExit, so receivers get both messages.
    if (Usable(record.colliderA) && Usable(record.colliderB))
    {
        if (record.state != ContactRecord2D::kDropped && record.state != ContactRecord2D::kPendingExit)
            record.state = record.reported ? ContactRecord2D::kExit : ContactRecord2D::kEnterAndExit;
    }
    else
        record.state = ContactRecord2D::kDropped;
}

void CollisionListener2D::MarkCollider(Collider2D& collider, ColliderMark mark)
{
    for (ContactMap::iterator it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        ContactRecord2D& record = it->second;
        // The mark is stored directly as a state, so the values of ColliderMark must match those
        // of the record's states. A dropped record stays dropped and cannot become a pending exit.
        if (record.state != ContactRecord2D::kDropped &&
            (record.colliderA == &collider || record.colliderB == &collider))
            record.state = mark;
    }
    for (ContactRecord2D& record : m_Messages)
    {
        // Queued messages are dropped whichever mark was given. Entries are changed but never
        // removed, because SendMessages may be working through the list by index.
        if (record.colliderA == &collider || record.colliderB == &collider)
            record.state = ContactRecord2D::kDropped;
    }
}

void CollisionListener2D::ForgetRigidbody(const Rigidbody2D& rigidbody)
{
    // Only the pointers are cleared. The record lives on, and SendMessages leaves out a side whose
    // rigidbody is null.
    auto forget = [&rigidbody](ContactRecord2D& record) {
        if (record.rigidbodyA == &rigidbody)
            record.rigidbodyA = nullptr;
        if (record.rigidbodyB == &rigidbody)
            record.rigidbodyB = nullptr;
    };
    for (ContactMap::iterator it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
        forget(it->second);
    for (ContactRecord2D& record : m_Messages)
        forget(record);
}

void CollisionListener2D::Clear()
{
    // The records vanish without any exit messages.
    m_Contacts.clear();
    m_Messages.clear();
}

const ContactRecord2D* CollisionListener2D::FindRecord(const Collider2D& a, const Collider2D& b) const
{
    // The casts are needed only because the key holds non-const pointers; nothing is modified, and
    // the order of the arguments does not matter.
    ContactMap::const_iterator it = m_Contacts.find(MakeKey(const_cast<Collider2D*>(&a), const_cast<Collider2D*>(&b)));
    return it != m_Contacts.end() ? &it->second : nullptr;
}

void CollisionListener2D::ReportContacts()
{
    using namespace CollisionListener2DDetail;
    m_Messages.clear();
    // Messages are collected first and sent after the loop, since a handler may destroy fixtures
    // and so change the records being iterated. Erasing inside the loop needs a map that marks the
    // slot as deleted and leaves the iterator able to advance.
    for (ContactMap::iterator it = m_Contacts.begin(); it != m_Contacts.end(); ++it)
    {
        ContactRecord2D& record = it->second;
        switch (record.state)
        {
            // The list stores copies, so the same record can be queued twice with different
            // states.
            case ContactRecord2D::kEnterAndExit:
                record.state = ContactRecord2D::kEnter;
                m_Messages.push_back(record);
                record.state = ContactRecord2D::kExit;
                m_Messages.push_back(record);
                m_Contacts.erase(it);
                break;
            case ContactRecord2D::kPendingExit:
                record.state = ContactRecord2D::kExit;
                m_Messages.push_back(record);
                m_Contacts.erase(it);
                break;
            case ContactRecord2D::kExit:
                m_Messages.push_back(record);
                m_Contacts.erase(it);
                break;
            case ContactRecord2D::kEnter:
            case ContactRecord2D::kStay:
                record.reported = 1;
                // An enter is always queued, but a stay only while at least one side has an awake
                // rigidbody. Sleeping pairs stay recorded and fall silent.
                if (record.state == ContactRecord2D::kEnter || Awake(record.rigidbodyA) || Awake(record.rigidbodyB))
                    m_Messages.push_back(record);
                // This must follow the push, so that the queued copy still says enter.
                record.state = ContactRecord2D::kStay;
                break;
            // Dropped records end here without a message.
            default: m_Contacts.erase(it); break;
        }
    }
    // The list does not grow while messages go out (marks only change states), so indices hold.
    for (size_t i = 0; i < m_Messages.size(); ++i)
        SendMessages(i);
    m_Messages.clear();
}

void CollisionListener2D::SendMessages(size_t index)
{
    using namespace CollisionListener2DDetail;
    // A copy fixes the message kind and the receivers before any handler runs, since handlers can
    // change the entry in the list.
    const ContactRecord2D first = m_Messages[index];
    const int state = first.state;
    const MessageDescriptor* message = nullptr;
    if (first.trigger)
        message = state == ContactRecord2D::kEnter  ? &kOnTriggerEnter2D
                  : state == ContactRecord2D::kExit ? &kOnTriggerExit2D
                                                    : &kOnTriggerStay2D;
    else
        message = state == ContactRecord2D::kEnter  ? &kOnCollisionEnter2D
                  : state == ContactRecord2D::kExit ? &kOnCollisionExit2D
                                                    : &kOnCollisionStay2D;

    // Receivers in order, with the side each is on (true: A's side).
    Orvex::Component* receivers[4];
    bool sideA[4];
    int count = 0;
    if (first.rigidbodyA != nullptr)
    {
        receivers[count] = first.rigidbodyA;
        sideA[count++] = true;
    }
    // A collider on its rigidbody's own game object is left out, so that object is addressed once.
    // A collider on a child object is a receiver of its own.
    if (first.colliderA != nullptr && !SameGameObject(first.rigidbodyA, first.colliderA))
    {
        receivers[count] = first.colliderA;
        sideA[count++] = true;
    }
    if (first.rigidbodyB != nullptr)
    {
        receivers[count] = first.rigidbodyB;
        sideA[count++] = false;
    }
    if (first.colliderB != nullptr && !SameGameObject(first.rigidbodyB, first.colliderB))
    {
        receivers[count] = first.colliderB;
        sideA[count++] = false;
    }

    const Physics2DSettings* settings = GetPhysics2DSettingsIfExists();
    // Without a settings object every receiver is served, whatever earlier handlers did.
    const bool changeStops = settings != nullptr && settings->GetChangeStopsCallbacks();
    for (int i = 0; i < count; ++i)
    {
        ContactRecord2D& record = m_Messages[index];
        MessageData data;
        if (first.trigger)
            data = MessageData::Pointer(sideA[i] ? record.colliderB : record.colliderA, ClassID(Collider2D));
        else
        {
            // The flag is set anew for each receiver because all of them are handed the same
            // record. The pointer leads into the message list, which ReportContacts clears after
            // sending, so it holds only during the message.
            record.flipped = sideA[i] ? 1 : 0;
            data = MessageData::Pointer(&record, kCollision2DMessageParameter);
        }
        receivers[i]->SendMessage(*message, data);
        // The state is read back from the list, not from the copy, to notice a handler that
        // destroyed one of the colliders' fixtures. The remaining receivers are then skipped if
        // the setting asks for it.
        const int now = m_Messages[index].state;
        if (i + 1 < count && changeStops && (now == ContactRecord2D::kDropped || now == ContactRecord2D::kPendingExit))
            break;
    }
}
