#pragma once
// CollisionListener2D: what Box2D tells the engine about contacts during a step. Each contact is
// handed to the effector rules (ContactFilter2D.h) and folded, per pair of colliders, into one
// contact record with a state, however many fixtures of the two touch. After the step the manager
// calls ReportContacts, which turns the records into "OnCollisionEnter2D" / "Stay2D" / "Exit2D"
// (the record as a kCollision2DMessageParameter) or "OnTriggerEnter2D" / "Stay2D" / "Exit2D" (the
// other collider) for the rigidbodies and colliders involved, and updates or drops the records.
//
//   void OnCollision(Object* receiver, int, MessageData& data)
//   {
//       const ContactRecord2D& record = *data.GetPointer<ContactRecord2D>();
//       Collider2D* other = record.flipped ? record.colliderB : record.colliderA;
//   }
//
// Main thread, inside Physics2DManager::Simulate.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector2.h"

#include <box2d/b2_world_callbacks.h>
#include <sparsehash/dense_hash_map>

#include <cstddef>

class Collider2D;
class Rigidbody2D;

// One pair of colliders in contact (a plain value: the message list holds copies).
struct ContactRecord2D
{
    enum State
    {
        kDropped = 0,      // removed without message
        kEnter = 1,        // began this step
        kExit = 2,         // ended, exit is reported
        kEnterAndExit = 3, // began and ended before being reported
        kStay = 4,
        kPendingExit = 5, // the fixtures of a collider were rebuilt: exit unless touched again
    };

    Rigidbody2D* rigidbodyA;
    Rigidbody2D* rigidbodyB;
    Collider2D* colliderA;
    Collider2D* colliderB;
    SInt32 pointCount;
    SInt32 touchingCount;
    Vector2f normal; // from A to B
    Vector2f points[2];
    float separations[2];
    Vector2f relativeVelocity; // at point 0, B minus A
    SInt32 state;
    UInt8 flipped; // seen from collider A's side (while A's side receives its messages)
    UInt8 trigger;
    UInt8 reported;
    UInt8 enabled;
};

// A contact record as one side sees it (the script Collision2D is built from this): with flipped
// set, collider A's side sees collider B as the collider it met, else B's side sees A; the normal
// and relative velocity are turned to that side.
struct Collision2DView
{
    Rigidbody2D* rigidbody;
    Collider2D* collider;
    Collider2D* otherCollider;
    Vector2f normal;
    Vector2f relativeVelocity;
    int pointCount;
    Vector2f points[2];
    bool enabled;
};
Collision2DView ViewCollision2D(const ContactRecord2D& record);

// The contact flag that keeps a contact disabled until it ends (Box2D leaves the bit unused).
constexpr UInt32 kContactKeptDisabledFlag = 0x40;
bool IsContactKeptDisabled(const b2Contact& contact);
void SetContactKeptDisabled(b2Contact& contact, bool keep);

class CollisionListener2D final : public b2ContactListener
{
public:
    // A collider's contact state: 5 pending exit (exit messages will be sent), 0 dropped.
    enum ColliderMark
    {
        kMarkDropped = ContactRecord2D::kDropped,
        kMarkPendingExit = ContactRecord2D::kPendingExit,
    };

    // The colliders of a pair, lower instance ID first. The IDs are kept beside the pointers so
    // that the map never reads a collider to hash its key.
    struct Key
    {
        Collider2D* first;
        Collider2D* second;
        SInt32 firstID;
        SInt32 secondID;
        bool operator==(const Key& other) const { return first == other.first && second == other.second; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const { return HashPair(key.firstID, key.secondID); }
    };
    // The first steps of Bob Jenkins' 32-bit integer hash of a, with b mixed in at the second.
    static UInt32 HashPair(SInt32 a, SInt32 b);

    CollisionListener2D();
    CollisionListener2D(const CollisionListener2D&) = delete;
    CollisionListener2D& operator=(const CollisionListener2D&) = delete;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;
    void PreSolve(b2Contact* contact, const b2Manifold* oldManifold) override;

    // Every live record of the collider takes the mark; every record already queued for messages
    // is dropped.
    void MarkCollider(Collider2D& collider, ColliderMark mark);
    // A rigidbody going away: records keep its colliders but no longer name it.
    void ForgetRigidbody(const Rigidbody2D& rigidbody);
    // Sends the contact messages gathered during the step.
    void ReportContacts();
    // Drops every record (the world is being replaced).
    void Clear();

    // The record of a pair, or null (for tools and tests).
    const ContactRecord2D* FindRecord(const Collider2D& a, const Collider2D& b) const;
    size_t GetRecordCount() const { return m_Contacts.size(); }

    int GetBeginCount() const { return m_BeginCount; }
    int GetEndCount() const { return m_EndCount; }

private:
    typedef google::dense_hash_map<Key, ContactRecord2D, KeyHash> ContactMap;

    static Key MakeKey(Collider2D* a, Collider2D* b);
    static Key KeyOf(b2Contact& contact);
    void SendMessages(size_t index);

    ContactMap m_Contacts;
    dynamic_array<ContactRecord2D> m_Messages;
    int m_BeginCount = 0;
    int m_EndCount = 0;
};
