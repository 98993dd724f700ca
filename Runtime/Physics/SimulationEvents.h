#pragma once
// What the main scene's reports become on the engine's side: the physics manager copies each
// trigger and contact report into these records while the kit reports (inside the fixed step's
// fetch), and sends the physics messages from them after the step. A collision message carries a
// ContactReport (parameter kind kCollisionMessageParameter); its side byte says which of the two
// parties receives it, and CollisionFromReport builds what that party sees.
//
//   "OnCollisionEnter" to side 0 (the body of actor 0, else collider 0), then to side 1;
//   side 1 sees the other's normals (negated) and the relative velocity as stored; side 0 the
//   stored normals and the relative velocity negated.

#include "Runtime/Core/Kernel/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Vector3.h"

class Collider;
class Object;

// The message-mask bit of a game object with an "OnTriggerStay" receiver.
constexpr UInt32 kTriggerStayReceiverMask = 0x200;
// A pair reports at most this many contact points.
constexpr UInt32 kMaxContactPointsPerPair = 16;

struct ContactPointRecord
{
    // Null when that shape was removed.
    Collider* collider0;
    Collider* collider1;
    Vector3f point;
    Vector3f normal;
};

struct ContactReport
{
    // Touch found 0x4, persists 0x8, lost 0x10.
    UInt32 events;
    // The receiving side, set before each send.
    UInt8 side;
    // The bodies of the two actors (null for static actors) and the colliders of the two shapes.
    Object* body0;
    Object* body1;
    Collider* collider0;
    Collider* collider1;
    // The sum over the kept points of normal x impulse.
    Vector3f impulse;
    // Linear velocity of actor 0 minus that of actor 1 (0 for actors that are not dynamic).
    Vector3f relativeVelocity;
    // Points of the manager's point list.
    UInt32 firstPoint;
    UInt32 pointCount;
    const ContactPointRecord* points;
};

// One contact as a receiver sees it.
struct CollisionContact
{
    Vector3f point;
    Vector3f normal;
    SInt32 thisColliderInstanceID;
    SInt32 otherColliderInstanceID;
};

// What the receiving side of a report sees: the other party's body and collider.
struct CollisionView
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    Object* rigidbody;
    Collider* collider;
    dynamic_array<CollisionContact> contacts;
};

// The view of the report's current side (a missing collider gives instance ID 0).
void CollisionFromReport(const ContactReport& report, CollisionView& view);
